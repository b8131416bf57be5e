// Rewrites any byte string into modified UTF-8, the only form NewStringUTF
// and ThrowNew accept, and the JVM's texts into the UTF-8 the library and
// every other caller use; a text the library hands out comes back to it as
// the same bytes.
#include "lib/native/source/libbrontal5j/java_text.h"

namespace bron {
namespace jni {

namespace {

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Appends a UTF-16 code unit in the three-byte form.
void put_unit(std::string& out, unsigned u)
{
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
}

// The UTF-16 unit of the three-byte form at s, or 0x10000 for anything else.
unsigned three_byte_unit(const unsigned char* s)
{
    if ((s[0] & 0xF0) != 0xE0 || !continuation(s[1]) || !continuation(s[2])) {
        return 0x10000;
    }
    return ((s[0] & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
}

} // namespace

const char* standard_utf8(const char* text, std::string& out)
{
    const char* const unpaired = "Unpaired surrogate in a string passed to Brontal";
    out.clear();
    bool stray_bytes = false;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    while (*s) {
        unsigned char c = s[0];
        if (c == 0xC0 && s[1] == 0x80) {
            return "NUL character in a string passed to Brontal";
        }
        unsigned u = three_byte_unit(s);
        unsigned low = u >= 0xD800 && u <= 0xDBFF ? three_byte_unit(s + 3) : 0x10000;
        if (low >= 0xDC00 && low <= 0xDFFF) {
            unsigned cp = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
            s += 6;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            out += static_cast<char>(u & 0xFF);
            stray_bytes = true;
            s += 3;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            return unpaired;
        } else {
            out += static_cast<char>(c);
            s += 1;
        }
    }
    // Halves that spell bytes which read as a character (or begin one) stand
    // for no bytes the library handed out: taking them would let two strings
    // name the same thing.
    if (stray_bytes && modified_utf8(out.c_str()) != text) {
        return unpaired;
    }
    return nullptr;
}

std::string modified_utf8(const char* text)
{
    std::string out;
    if (!text) {
        return out;
    }
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    while (*s) {
        unsigned char c = s[0];
        if (c < 0x80) {
            out += static_cast<char>(c);
            s += 1;
        } else if (c >= 0xC2 && c <= 0xDF && continuation(s[1])) {
            out.append(reinterpret_cast<const char*>(s), 2);
            s += 2;
        } else if (c >= 0xE0 && c <= 0xEF && continuation(s[1]) && continuation(s[2])
                   && (c != 0xE0 || s[1] >= 0xA0) && (c != 0xED || s[1] < 0xA0)) {
            out.append(reinterpret_cast<const char*>(s), 3);
            s += 3;
        } else if (c >= 0xF0 && c <= 0xF4 && continuation(s[1]) && continuation(s[2]) && continuation(s[3])
                   && (c != 0xF0 || s[1] >= 0x90) && (c != 0xF4 || s[1] < 0x90)) {
            unsigned cp = ((c & 0x07u) << 18) | ((s[1] & 0x3Fu) << 12) | ((s[2] & 0x3Fu) << 6) | (s[3] & 0x3Fu);
            cp -= 0x10000;
            put_unit(out, 0xD800 | (cp >> 10));
            put_unit(out, 0xDC00 | (cp & 0x3FF));
            s += 4;
        } else {
            // Not UTF-8 here (a stray byte, an overlong form, an encoded
            // surrogate or NUL): the byte itself, as a half no character has.
            put_unit(out, 0xDC00 | c);
            s += 1;
        }
    }
    return out;
}

} // namespace jni
} // namespace bron
