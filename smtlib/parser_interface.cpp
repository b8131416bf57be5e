// Services shared by both SMT-LIB readers: the token-text slot, the input
// hook of the generated scanners and the per-call storage of the parsers.
#include "smtlib/parser_interface.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace bron {

char* ParserInterface::str_alloc::str_dup(const char* text, int len)
{
    // A text of at most 255 bytes fits, as the terminator needs the last byte; while the slot is
    // taken, further texts go to malloc.
    if (!in_use && len >= 0 && len < static_cast<int>(sizeof(buffer))) {
        in_use = true;
        std::memcpy(buffer, text, static_cast<std::size_t>(len));
        buffer[len] = '\0';
        return buffer;
    }
    std::size_t n = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(n + 1));
    if (copy == nullptr) {
        throw std::bad_alloc();
    }
    std::memcpy(copy, text, n);
    copy[n] = '\0';
    return copy;
}

void ParserInterface::str_alloc::release(char* text)
{
    // The address alone tells the two kinds apart, so a text must go back to the str_alloc that
    // made it.
    if (text == buffer) {
        in_use = false;
    } else {
        std::free(text);
    }
}

std::size_t ParserInterface::flex_get_input(std::istream& in, char* buf, std::size_t max)
{
    std::size_t total = 0;
    // Whatever the stream has buffered, else one blocking character at a time.
    while (max > 0) {
        std::streamsize got = in.readsome(buf, static_cast<std::streamsize>(max));
        if (got > 0 || in.eof()) {
            return total + static_cast<std::size_t>(got > 0 ? got : 0);
        }
        // With nothing buffered, get blocks for one character; that may refill the stream's
        // buffer, and the next readsome then takes the rest without waiting.
        int c = in.get();
        if (in.fail() || in.bad()) {
            return total;
        }
        *buf++ = static_cast<char>(c);
        --max;
        ++total;
    }
    return total;
}

void ParseArena::grow_stacks(void** states, std::size_t state_size, void** values, std::size_t value_size,
                             std::size_t used, std::size_t n)
{
    std::vector<char> new_states(n * state_size);
    std::vector<char> new_values(n * value_size);
    // Both new blocks exist before anything changes, so bad_alloc leaves the old stacks usable.
    // The copy precedes the swaps because *states may already point into state_stack.
    std::memcpy(new_states.data(), *states, used * state_size);
    std::memcpy(new_values.data(), *values, used * value_size);
    state_stack.swap(new_states);
    value_stack.swap(new_values);
    *states = state_stack.data();
    *values = value_stack.data();
}

void ParseArena::release()
{
    for (auto& o : objects) {
        o.second(o.first);
    }
    objects.clear();
    for (char* t : texts) {
        std::free(t);
    }
    texts.clear();
}

bool parse_count(const char* text, unsigned long limit, unsigned long* out)
{
    unsigned long v = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
        unsigned long d = static_cast<unsigned long>(*p - '0');
        // Tests v * 10 + d > limit without wrapping; d > limit goes first so that limit - d cannot
        // wrap either. With limit 25, "26" fails at v = 2, d = 6 because 2 > 19 / 10 = 1.
        if (d > limit || v > (limit - d) / 10) {
            return false;
        }
        v = v * 10 + d;
    }
    *out = v;
    return true;
}

} // namespace bron
