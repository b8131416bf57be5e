/*
 * Checks how strings are cut into tokens at delimiter characters or white space, and how a
 * character class is stripped from both ends. The table test goes through cut(), which collects
 * the tokens of a handle into a vector, while the white space test drives a tokenizer
 * implementation directly through its iterators.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "foundation/tokenizer.h"

namespace bron {
namespace {

using Tokens = std::vector<std::string>;

Tokens cut(const std::string& source, const char* delims, std::size_t limit)
{
    str::Tokenizer tok = str::get_tokenizer(source, delims, limit);
    return Tokens(tok.begin(), tok.end());
}

TEST(Tokenizer, CutsAtSingleDelimiters)
{
    struct Case {
        const char* source;
        const char* delims;
        std::size_t limit;
        Tokens expected;
    };
    // The limit is the number of cuts, with 0 for no limit: "key=x=y" with limit 1 gives "key" and
    // "x=y". Neighbouring, leading and trailing delimiters yield empty tokens, and an empty source
    // yields one empty token.
    const Case cases[] = {
        {"a,b,,c", ",", 0, {"a", "b", "", "c"}},
        {"a,", ",", 0, {"a", ""}},
        {",a", ",", 0, {"", "a"}},
        {"", ",", 0, {""}},
        {"abc", ",", 0, {"abc"}},
        {"key=x=y", "=", 1, {"key", "x=y"}},
        {"key=x=y", "=", 0, {"key", "x", "y"}},
        {"key=x=y", "=", 5, {"key", "x", "y"}},
        {"key=", "=", 1, {"key", ""}},
        {"a;b,c", ",;", 0, {"a", "b", "c"}},
        {"a,b", "", 0, {"a,b"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, cut(c.source, c.delims, c.limit)) << c.source << " at " << c.delims;
    }
}

TEST(Tokenizer, WhiteSpaceTokenizer)
{
    const std::string source = "a  b\tc\n";
    str::Tokenizer::TokenizerImpl<str::Tokenizer::IsSpace> tok(source);
    Tokens tokens;
    for (str::TokenIterator it = tok.begin(); it != tok.end(); ++it) {
        tokens.push_back(*it);
    }
    EXPECT_EQ((Tokens{"a", "", "b", "c", ""}), tokens);
    // It runs once: afterwards it stays at the end.
    EXPECT_EQ(std::string::npos, tok.next_pos());
}

TEST(Tokenizer, HandleWithoutTokenizerIsEmpty)
{
    str::Tokenizer none;
    EXPECT_TRUE(none.begin() == none.end());
    const std::string source = "x,y";
    str::Tokenizer tok = str::get_tokenizer(source, ",");
    // Moving an empty handle in drops the tokenizer that tok held, so its range becomes empty too.
    tok = std::move(none);
    EXPECT_TRUE(tok.begin() == tok.end());
}

TEST(Strip, RemovesTheClassAtBothEndsOnly)
{
    const std::pair<const char*, const char*> cases[] = {
        {"  a b \t", "a b"}, {" \t \n", ""}, {"", ""}, {"x", "x"}, {"\tkey = v  ", "key = v"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.second, str::strip(c.first, isspace)) << '"' << c.first << '"';
    }
    EXPECT_EQ("b", str::strip("aaba", [](int c) { return c == 'a' ? 1 : 0; }));
    // Where char is signed this byte is negative, a value isspace must not be given unconverted.
    EXPECT_EQ("\xe9", str::strip(" \xe9 ", isspace));
}

} // namespace
} // namespace bron
