// Texts handed to the JVM must be modified UTF-8 whatever bytes the library holds.
#include <gtest/gtest.h>

#include "lib/native/source/libbrontal5j/java_text.h"

using bron::jni::modified_utf8;

namespace {

struct TextCase {
    const char* in;
    const char* out;
};

const char* const replacement = "\xEF\xBF\xBD";

TEST(ModifiedUtf8, KeepsWellFormedTextAndRewritesTheRest)
{
    std::string r = replacement;
    const TextCase cases[] = {
        {"plain ascii", "plain ascii"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xE4\xB8\xAD", "\xE4\xB8\xAD"},
        // The JVM's own forms: encoded NUL and surrogate halves.
        {"a\xC0\x80z", "a\xC0\x80z"},
        {"\xED\xA0\xBD\xED\xB8\x80", "\xED\xA0\xBD\xED\xB8\x80"},
        // A four-byte character becomes its surrogate pair.
        {"\xF0\x9F\x98\x80", "\xED\xA0\xBD\xED\xB8\x80"},
    };
    for (TextCase const& c : cases) {
        EXPECT_EQ(c.out, modified_utf8(c.in)) << c.in;
    }
    const std::pair<const char*, std::string> bad[] = {
        {"\x80", r},
        {"a\xFF" "b", "a" + r + "b"},
        {"\xE2\x82", r + r},
        {"\xC1\x81", r + r},
        {"\xE0\x80\x80", r + r + r},
        {"\xF4\x90\x80\x80", r + r + r + r},
        {"\xF8\x88\x80\x80\x80", r + r + r + r + r},
        {"\xC3" "A", r + "A"},
    };
    for (auto const& c : bad) {
        EXPECT_EQ(c.second, modified_utf8(c.first)) << c.first;
    }
    EXPECT_EQ("", modified_utf8(nullptr));
}

} // namespace
