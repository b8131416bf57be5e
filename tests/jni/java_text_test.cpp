// Texts handed to the JVM must be modified UTF-8 whatever bytes the library
// holds; texts from the JVM reach the library as UTF-8, or not at all.
#include <gtest/gtest.h>

#include "lib/native/source/libbrontal5j/java_text.h"

using bron::jni::modified_utf8;
using bron::jni::standard_utf8;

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

TEST(StandardUtf8, JoinsSurrogatePairsAndRefusesWhatUtf8CannotHold)
{
    const TextCase kept[] = {
        {"", ""},
        {"plain ascii", "plain ascii"},
        {"caf\xC3\xA9 \xE4\xB8\xAD", "caf\xC3\xA9 \xE4\xB8\xAD"},
        {"\xEF\xBF\xBF", "\xEF\xBF\xBF"},
        // U+1F600 and U+10FFFF, the last character, from their surrogate pairs.
        {"s\xED\xA0\xBD\xED\xB8\x80!", "s\xF0\x9F\x98\x80!"},
        {"\xED\xAF\xBF\xED\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"\xED\xA0\x80\xED\xB0\x80", "\xF0\x90\x80\x80"},
    };
    for (TextCase const& c : kept) {
        std::string out = "stale";
        EXPECT_EQ(nullptr, standard_utf8(c.in, out)) << c.in;
        EXPECT_EQ(c.out, out) << c.in;
        // And back to the JVM's form unchanged.
        EXPECT_EQ(c.in, modified_utf8(out.c_str())) << c.in;
    }
    const TextCase refused[] = {
        {"a\xC0\x80z", "NUL character in a string passed to Brontal"},
        {"\xC0\x80", "NUL character in a string passed to Brontal"},
        {"x\xED\xA0\xBD", "Unpaired surrogate in a string passed to Brontal"},
        {"\xED\xB8\x80x", "Unpaired surrogate in a string passed to Brontal"},
        {"\xED\xA0\xBD\xED\xA0\xBD\xED\xB8\x80", "Unpaired surrogate in a string passed to Brontal"},
        {"\xED\xA0\xBDz", "Unpaired surrogate in a string passed to Brontal"},
    };
    for (TextCase const& c : refused) {
        std::string out;
        const char* why = standard_utf8(c.in, out);
        ASSERT_NE(nullptr, why) << c.in;
        EXPECT_STREQ(c.out, why) << c.in;
    }
}

} // namespace
