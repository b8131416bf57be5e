// Texts handed to the JVM must be modified UTF-8 whatever bytes the library
// holds, and come back from the JVM as the same bytes; texts from the JVM
// reach the library as UTF-8, or not at all.
#include <gtest/gtest.h>

#include "lib/native/source/libbrontal5j/java_text.h"

using bron::jni::modified_utf8;
using bron::jni::standard_utf8;

namespace {

struct TextCase {
    const char* in;
    const char* out;
};

// The JVM's form of the unpaired surrogate U+DC00 + b that stands for byte b.
std::string stray(unsigned char b)
{
    return {'\xED', static_cast<char>(0xB0 | (b >> 6)), static_cast<char>(0x80 | (b & 0x3F))};
}

// The text through the JVM's form and back is the same bytes.
void expect_round_trip(std::string const& bytes)
{
    std::string java = modified_utf8(bytes.c_str());
    std::string back = "stale";
    const char* why = standard_utf8(java.c_str(), back);
    EXPECT_EQ(nullptr, why) << bytes;
    EXPECT_EQ(bytes, back) << bytes;
}

TEST(ModifiedUtf8, KeepsUtf8AndSpellsEveryOtherByteAsAHalf)
{
    const TextCase cases[] = {
        {"plain ascii", "plain ascii"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xE4\xB8\xAD", "\xE4\xB8\xAD"},
        {"\xED\x9F\xBF", "\xED\x9F\xBF"},
        {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        // A four-byte character becomes its surrogate pair.
        {"\xF0\x9F\x98\x80", "\xED\xA0\xBD\xED\xB8\x80"},
    };
    for (TextCase const& c : cases) {
        EXPECT_EQ(c.out, modified_utf8(c.in)) << c.in;
    }
    const std::pair<const char*, std::string> bytes[] = {
        {"\x80", stray(0x80)},
        {"a\xFF" "b", "a" + stray(0xFF) + "b"},
        {"\xE2\x82", stray(0xE2) + stray(0x82)},
        {"\xC1\x81", stray(0xC1) + stray(0x81)},
        {"\xE0\x80\x80", stray(0xE0) + stray(0x80) + stray(0x80)},
        {"\xF4\x90\x80\x80", stray(0xF4) + stray(0x90) + stray(0x80) + stray(0x80)},
        {"\xF8\x88\x80\x80\x80", stray(0xF8) + stray(0x88) + stray(0x80) + stray(0x80) + stray(0x80)},
        {"\xC3" "A", stray(0xC3) + "A"},
        // The JVM's own encodings of NUL and of a surrogate pair are not
        // UTF-8: read as a NUL or a character they would come back otherwise.
        {"a\xC0\x80z", "a" + stray(0xC0) + stray(0x80) + "z"},
        {"\xED\xA0\xBD\xED\xB8\x80", stray(0xED) + stray(0xA0) + stray(0xBD) + stray(0xED) + stray(0xB8) + stray(0x80)},
    };
    for (auto const& c : bytes) {
        EXPECT_EQ(c.second, modified_utf8(c.first)) << c.first;
        expect_round_trip(c.first);
    }
    EXPECT_EQ("", modified_utf8(nullptr));
}

TEST(ModifiedUtf8, EveryTextComesBackAsTheSameBytes)
{
    for (unsigned a = 1; a < 256; ++a) {
        for (unsigned b = 0; b < 256; ++b) {
            std::string text{static_cast<char>(a), static_cast<char>(b)};
            expect_round_trip(b == 0 ? text.substr(0, 1) : text);
        }
    }
    // Longer texts over the bytes where the UTF-8 forms change.
    const unsigned char edges[] = {0x41, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0,
                                   0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xFF};
    const std::size_t n = sizeof edges;
    for (std::size_t i = 0; i < n * n * n * n; ++i) {
        std::string text;
        for (std::size_t k = i, j = 0; j < 4; ++j, k /= n) {
            text += static_cast<char>(edges[k % n]);
        }
        expect_round_trip(text);
    }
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
        // A pair whose low half is one that also stands for a byte.
        {"\xED\xA0\xBD\xED\xB3\xBF", "\xF0\x9F\x93\xBF"},
    };
    for (TextCase const& c : kept) {
        std::string out = "stale";
        EXPECT_EQ(nullptr, standard_utf8(c.in, out)) << c.in;
        EXPECT_EQ(c.out, out) << c.in;
        // And back to the JVM's form unchanged.
        EXPECT_EQ(c.in, modified_utf8(out.c_str())) << c.in;
    }
    // Halves U+DC80 to U+DCFF are the bytes the library handed out.
    const std::pair<std::string, std::string> bytes[] = {
        {stray(0xFF), "\xFF"},
        {"a" + stray(0xC3) + "A", "a\xC3" "A"},
        {stray(0xE2) + stray(0x82), "\xE2\x82"},
        {stray(0xE2) + stray(0x82) + "\xC2\xAC", "\xE2\x82\xC2\xAC"},
        {stray(0xC0) + stray(0x80), "\xC0\x80"},
        // A character after a byte does not join it.
        {stray(0xE2) + "\xC2\x82", "\xE2\xC2\x82"},
    };
    for (auto const& c : bytes) {
        std::string out;
        EXPECT_EQ(nullptr, standard_utf8(c.first.c_str(), out)) << c.first;
        EXPECT_EQ(c.second, out) << c.first;
    }
    const char* const nul = "NUL character in a string passed to Brontal";
    const char* const unpaired = "Unpaired surrogate in a string passed to Brontal";
    const std::pair<std::string, const char*> refused[] = {
        {"a\xC0\x80z", nul},
        {"\xC0\x80", nul},
        {"x\xED\xA0\xBD", unpaired},
        {"\xED\xB8\x80x", unpaired},
        {"\xED\xA0\xBD\xED\xA0\xBD\xED\xB8\x80", unpaired},
        {"\xED\xA0\xBDz", unpaired},
        // U+DC41: no byte below 0x80 is ever spelled as a half.
        {"\xED\xB1\x81", unpaired},
        // Halves spelling a character (or its start) were never handed out:
        // the character itself would come back in their place.
        {stray(0xC3) + stray(0xA9), unpaired},
        {stray(0xE2) + stray(0x82) + stray(0xAC), unpaired},
        {stray(0xED) + stray(0x9F) + stray(0xBF), unpaired},
        {stray(0xF0) + stray(0x9F) + stray(0x98) + stray(0x80), unpaired},
    };
    for (auto const& c : refused) {
        std::string out;
        const char* why = standard_utf8(c.first.c_str(), out);
        ASSERT_NE(nullptr, why) << c.first;
        EXPECT_STREQ(c.second, why) << c.first;
    }
}

} // namespace
