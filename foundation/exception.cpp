/*
 * Keeps an error's text in a stream and hands it out through a cached string that the next what or
 * get_msg call overwrites.
 */
#include "foundation/exception.h"

namespace bron {

Exception::Exception(const std::string& text)
{
    msg << text;
    dump_msg_and_raise_assertion();
}

Exception::Exception(const Exception& other) : std::exception(other)
{
    // A string stream cannot be copied, so the text is carried over.
    msg << other.get_msg();
    dump_msg_and_raise_assertion();
}

Exception::~Exception() = default;

const char* Exception::what() const noexcept
{
    try {
        msg_copy = msg.str();
        return msg_copy.c_str();
    } catch (...) {
        return "";
    }
}

const std::string& Exception::get_msg() const
{
    msg_copy = msg.str();
    return msg_copy;
}

void Exception::dump_msg_and_raise_assertion() {}

} // namespace bron
