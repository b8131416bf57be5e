#ifndef BRON_TESTS_TERMS_TEST_UTIL_H
#define BRON_TESTS_TERMS_TEST_UTIL_H

#include <functional>
#include <string>

#include "foundation/exception.h"

namespace bron {
namespace test {

// The message of the Exception that `f` raises, or "<no error>".
inline std::string error_of(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.what();
    }
    return "<no error>";
}

} // namespace test
} // namespace bron

#endif
