#ifndef BRON_FOUNDATION_EXCEPTION_H
#define BRON_FOUNDATION_EXCEPTION_H

#include <exception>
#include <sstream>
#include <string>

namespace bron {

// The library's one error type. The message can be extended with << after
// construction, so raise sites can format values into it before throwing.
class Exception : public std::exception {
public:
    explicit Exception(const std::string& text);
    Exception(const Exception& other);
    ~Exception() override;

    const char* what() const noexcept override;
    const std::string& get_msg() const;

    template <typename T>
    Exception& operator<<(const T& value)
    {
        msg << value;
        return *this;
    }

protected:
    // Called last by both constructors; a place to break on in a debugger.
    void dump_msg_and_raise_assertion();

private:
    std::ostringstream msg;
    mutable std::string msg_copy;
};

} // namespace bron

// Declares a component's nested error class.
#define BRON_NESTED_ERROR(Name)                                              \
    class Name : public ::bron::Exception {                                  \
    public:                                                                  \
        explicit Name(const std::string& text) : ::bron::Exception(text) {}  \
        ~Name() override = default;                                          \
    }

#endif
