/*
 * Exercises registration, value checking, command-line parsing and help listings of an option
 * parser through its public calls. The usual path is to construct a parser with a boolean style,
 * register options, feed values through parse_option or parse_args, and then read them back
 * through the typed getters or compare the rendered help text exactly. Table-driven tests build a
 * fresh parser for each row, so no stored value or priority leaks from one row into the next. An
 * option has to be registered before a value is parsed for it, because an unregistered key raises
 * an error.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/option_parser.h"

namespace bron {
namespace {

// Turns a throw into a comparable string: a refused setting yields the message of the error, an
// accepted one the marker "(accepted)". A value that is wrongly accepted therefore shows up as a
// text mismatch instead of passing unnoticed. Other exception types are not caught and fail the
// calling test.
std::string error_text(OptionParser& p, const std::string& key, const std::string& value, int priority = 0)
{
    try {
        p.parse_option(key, value, priority);
    } catch (OptionParser::error& e) {
        return e.what();
    }
    return "(accepted)";
}

// A double represents each int exactly, so one column can hold the expected bools, ints and
// floats. It is read only for accepted rows; refused rows carry a 0 that is never compared.
struct ValueCase {
    OptionType kind;
    std::string text;
    bool accepted;
    double expected; // bools as 0/1; ignored for strings and flags
};

TEST(OptionParser, ValueTextIsCheckedAgainstTheKind)
{
    // This is 10 to the power -401, far below the smallest positive float. Such a value has to
    // come out as 0 and be accepted, in contrast to the 1 followed by 39 zeros further down, which
    // exceeds the largest float (about 3.4e38) and is refused.
    const std::string long_zeros = "0." + std::string(400, '0') + "1";
    // Some rows pin down lenient corners: a lone "-" is an accepted int and a lone "." an accepted
    // float, both with value 0. A sign is allowed for OPT_INT only, and exponents are refused for
    // ints and floats alike. 4294967297 is 2^32 + 1, which would turn into a harmless looking 1 if
    // it were cut to 32 bits.
    const ValueCase cases[] = {
        {OPT_BOOL, "true", true, 1},
        {OPT_BOOL, "false", true, 0},
        {OPT_BOOL, "True", false, 0},
        {OPT_BOOL, "1", false, 0},
        {OPT_BOOL, "yes", false, 0},
        {OPT_BOOL, "", false, 0},
        {OPT_UINT, "0", true, 0},
        {OPT_UINT, "0042", true, 42},
        {OPT_UINT, "2147483647", true, 2147483647},
        {OPT_UINT, "-1", false, 0},
        {OPT_UINT, "+1", false, 0},
        {OPT_UINT, " 1", false, 0},
        {OPT_UINT, "1e3", false, 0},
        {OPT_UINT, "", false, 0},
        // Too large for the stored int: refused rather than wrapped.
        {OPT_UINT, "2147483648", false, 0},
        {OPT_UINT, "4294967297", false, 0},
        {OPT_UINT, "99999999999999999999999", false, 0},
        {OPT_INT, "-1", true, -1},
        {OPT_INT, "-", true, 0},
        {OPT_INT, "17", true, 17},
        {OPT_INT, "-2147483648", true, -2147483648.0},
        {OPT_INT, "-2147483649", false, 0},
        {OPT_INT, "2147483648", false, 0},
        {OPT_INT, "1-", false, 0},
        {OPT_INT, "--1", false, 0},
        {OPT_FLOAT, "1.5", true, 1.5},
        {OPT_FLOAT, ".5", true, 0.5},
        {OPT_FLOAT, "5.", true, 5},
        {OPT_FLOAT, ".", true, 0},
        {OPT_FLOAT, "7", true, 7},
        {OPT_FLOAT, "0.1", true, static_cast<double>(0.1f)},
        {OPT_FLOAT, long_zeros, true, 0},
        {OPT_FLOAT, "1.5.2", false, 0},
        {OPT_FLOAT, "-1.0", false, 0},
        {OPT_FLOAT, "1e3", false, 0},
        {OPT_FLOAT, "", false, 0},
        {OPT_FLOAT, "1" + std::string(39, '0'), false, 0},
        {OPT_STR, "", true, 0},
        {OPT_STR, " any text = ", true, 0},
        {OPT_FLAG, "", true, 0},
        {OPT_FLAG, "x", false, 0},
        {OPT_ENUM, "fast", false, 0}, // no values registered
    };
    for (const ValueCase& c : cases) {
        // Cutting the text to 40 characters keeps the row with 400 zeros readable in a failure
        // message.
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " text '" + c.text.substr(0, 40) + "'");
        OptionParser p(BOOL_STYLE_VALUE);
        // ASSERT rather than EXPECT, because the checks below dereference get_option("o"), which
        // is null for an unregistered key.
        ASSERT_TRUE(p.add_option("o", c.kind, "help"));
        if (!c.accepted) {
            // The message repeats the refused text in full, so for an empty text it ends in
            // "value: " with the trailing blank. The option must also stay unset: a value is
            // checked before anything is stored.
            EXPECT_EQ("bad value for option: o, value: " + c.text, error_text(p, "o", c.text));
            EXPECT_FALSE(p.get_option("o")->is_set());
            continue;
        }
        EXPECT_TRUE(p.parse_option("o", c.text, 0));
        // For options of other kinds get_flag_option answers whether a value was set, not what it
        // is. It is true even for the row that stores the bool "false".
        EXPECT_TRUE(p.get_flag_option("o"));
        bool b = false;
        int i = 0;
        float f = 0;
        std::string s;
        switch (c.kind) {
        case OPT_BOOL:
            ASSERT_TRUE(p.get_bool_option("o", b));
            EXPECT_EQ(c.expected != 0, b);
            break;
        case OPT_UINT:
        case OPT_INT:
            ASSERT_TRUE(p.get_int_option("o", i));
            // The int is widened to double for this comparison, which loses nothing, so
            // -2147483648 is compared exactly.
            EXPECT_EQ(c.expected, i);
            break;
        case OPT_FLOAT:
            ASSERT_TRUE(p.get_float_option("o", f));
            // Both sides are compared as floats. The row for 0.1 was built from 0.1f, so narrowing
            // it here gives back the very float the parser should store.
            EXPECT_EQ(static_cast<float>(c.expected), f);
            break;
        case OPT_STR:
            ASSERT_TRUE(p.get_str_option("o", s));
            EXPECT_EQ(c.text, s);
            break;
        // An accepted flag has no value to fetch, so the get_flag_option check above is all there
        // is to test. The enumeration row is refused and never gets here.
        default:
            break;
        }
    }
}

TEST(OptionParser, StringValueEndsAtItsFirstNul)
{
    OptionParser p(BOOL_STYLE_VALUE);
    p.add_option("s", OPT_STR, "");
    // The explicit length of 3 carries the nul into the std::string. Built from the plain literal,
    // the string would already end after "a" and the test would show nothing.
    p.parse_option("s", std::string("a\0b", 3), 0);
    std::string s;
    ASSERT_TRUE(p.get_str_option("s", s));
    EXPECT_EQ("a", s);
}

TEST(OptionParser, EnumerationTakesOnlyItsValueNames)
{
    OptionParser p(BOOL_STYLE_VALUE);
    p.add_option("mode", OPT_ENUM, "The mode.");
    EXPECT_TRUE(p.add_enum_value("mode", "fast", 2, "quick"));
    EXPECT_TRUE(p.add_enum_value("mode", "exact", 5, "slow"));
    // A repeated value name, an unknown key and an option that is no enumeration are all reported
    // by a false result, not by an exception. Callers that ignore the result will not notice a
    // lost value.
    EXPECT_FALSE(p.add_enum_value("mode", "fast", 9, "again"));
    EXPECT_FALSE(p.add_enum_value("nope", "x", 1, ""));
    p.add_option("n", OPT_UINT, "");
    EXPECT_FALSE(p.add_enum_value("n", "x", 1, ""));

    EXPECT_EQ("bad value for option: mode, value: medium", error_text(p, "mode", "medium"));
    p.parse_option("mode", "exact", 0);
    int v = 0;
    // An enumeration is read through the int getter, which yields the number registered with the
    // name: 5 for "exact", not its position in the list.
    ASSERT_TRUE(p.get_int_option("mode", v));
    EXPECT_EQ(5, v);
}

TEST(OptionParser, PriorityDecidesWhetherAValueReplacesTheStoredOne)
{
    struct Case {
        int second_priority;
        bool replaced;
    };
    // A smaller number is the stronger priority, and equal ones let the later setting win. With 1
    // stored at priority 1, a setting at priority 2 is dropped, while those at 1 and 0 replace it.
    const Case cases[] = {{2, false}, {1, true}, {0, true}};
    for (const Case& c : cases) {
        OptionParser p(BOOL_STYLE_VALUE);
        p.add_option("x", OPT_UINT, "");
        p.parse_option("x", "1", 1);
        EXPECT_TRUE(p.parse_option("x", "2", c.second_priority)); // success either way
        int v = 0;
        p.get_int_option("x", v);
        EXPECT_EQ(c.replaced ? 2 : 1, v) << "priority " << c.second_priority;
        // The priority is replaced together with the value, so later settings are measured against
        // the winner. A dropped setting leaves both as they were.
        EXPECT_EQ(c.replaced ? c.second_priority : 1, p.get_option("x")->get_priority());
    }
}

TEST(OptionParser, IgnoredSettingIsStillCheckedAgainstTheKind)
{
    OptionParser p(BOOL_STYLE_VALUE);
    p.add_option("x", OPT_UINT, "");
    p.parse_option("x", "1", 0);
    // Priority 3 would lose against the stored 0, yet the bad text still raises the error. The
    // kind check must not be skipped for settings that would be dropped anyway.
    EXPECT_EQ("bad value for option: x, value: -5", error_text(p, "x", "-5", 3));
}

TEST(OptionParser, UnknownKeyIsRefused)
{
    OptionParser p(BOOL_STYLE_VALUE);
    // Errors from parse_option have no command-line part in their message; those raised by
    // parse_args do, as the command-line tests below expect.
    EXPECT_EQ("unknown option: nope, value: 1", error_text(p, "nope", "1"));
}

TEST(OptionParser, ErrorKeepsItsParts)
{
    OptionParser::error e("bad option format", "x", "v", "-x=v");
    EXPECT_STREQ("bad option format: x, value: v, command-line: -x=v", e.what());
    EXPECT_EQ("x", e.name);
    EXPECT_EQ("v", e.value);
    EXPECT_EQ("-x=v", e.command_line);
    // A copy has to carry its own usable message, because exceptions may be copied while they are
    // thrown or caught by value.
    OptionParser::error copy(e);
    EXPECT_STREQ(e.what(), copy.what());
}

TEST(OptionParser, GetterOfAnotherKindRefuses)
{
    OptionParser p(BOOL_STYLE_VALUE);
    p.add_option("u", OPT_UINT, "");
    p.add_option("b", OPT_BOOL, "");
    p.add_option("f", OPT_FLOAT, "");
    p.add_option("s", OPT_STR, "");
    p.parse_option("u", "7", 0);
    p.parse_option("b", "true", 0);
    p.parse_option("f", "2.5", 0);
    p.parse_option("s", "txt", 0);

    // Each output starts with a value that differs from what the options hold, so a getter that
    // writes before it refuses is caught by the checks at the end.
    bool b = false;
    int i = -1;
    float f = -1;
    std::string s = "untouched";
    EXPECT_FALSE(p.get_bool_option("u", b));
    EXPECT_FALSE(p.get_int_option("b", i));
    EXPECT_FALSE(p.get_int_option("f", i));
    // No conversion takes place between kinds: the stored 7 would fit a float, but the float
    // getter still refuses it.
    EXPECT_FALSE(p.get_float_option("u", f));
    EXPECT_FALSE(p.get_str_option("u", s));
    EXPECT_FALSE(p.get_int_option("s", i));
    EXPECT_FALSE(b);
    EXPECT_EQ(-1, i);
    EXPECT_EQ(-1, f);
    EXPECT_EQ("untouched", s);
    EXPECT_FALSE(p.get_int_option("missing", i));
}

TEST(OptionParser, UnsetOptionLeavesGetterOutputAlone)
{
    OptionParser p(BOOL_STYLE_VALUE);
    p.add_option("u", OPT_UINT, "");
    // Since a failing getter does not touch its output, a caller can load a default beforehand and
    // ignore the result. The command-line test below depends on this for x.
    int i = 33;
    EXPECT_FALSE(p.get_int_option("u", i));
    EXPECT_EQ(33, i);
    EXPECT_FALSE(p.get_flag_option("u"));
}

TEST(OptionParser, RegistrationKeepsTheFirstOfAKey)
{
    OptionParser p(BOOL_STYLE_VALUE);
    p.add_option("early", OPT_BOOL, "no group");
    // Options registered before any title belong to group 0. Each new title opens the next index,
    // so "First:" is 1 and "Second:" is 2.
    p.set_cur_help_group("First:");
    EXPECT_TRUE(p.add_option("a", OPT_UINT, "first help"));
    p.set_cur_help_group("Second:");
    // The refused second "a" changes neither kind, help nor group of the first, and it uses up no
    // number: "early" is followed by "a" with 2 and "key" with 3.
    EXPECT_FALSE(p.add_option("a", OPT_STR, "second help"));
    EXPECT_TRUE(p.add_option("key", "name", OPT_BOOL, "keyed"));

    const Option* a = p.get_option("a");
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(2, a->get_number());
    EXPECT_EQ(1, a->get_group());
    EXPECT_EQ(OPT_UINT, a->get_kind());
    EXPECT_EQ("first help", p.get_option_help("a"));
    EXPECT_EQ(0, p.get_option("early")->get_group());
    EXPECT_EQ(3, p.get_option("key")->get_number());
    EXPECT_EQ(2, p.get_option("key")->get_group());
    EXPECT_EQ("name", p.get_option("key")->get_name());

    // Going back to a known title reuses its index.
    p.set_cur_help_group("First:");
    p.add_option("b", OPT_BOOL, "");
    EXPECT_EQ(1, p.get_option("b")->get_group());
}

TEST(OptionParser, QueriesAndRemoval)
{
    OptionParser p(BOOL_STYLE_VALUE);
    p.add_option("x", OPT_FLOAT, "old");
    p.add_option("y", OPT_BOOL, "");
    // Starts as a kind other than that of x, so that the write through the pointer is visible. A
    // null pointer is allowed when the caller only wants to know whether the key exists.
    OptionType kind = OPT_BOOL;
    EXPECT_TRUE(p.has_option("x", &kind));
    EXPECT_EQ(OPT_FLOAT, kind);
    EXPECT_TRUE(p.has_option("x", nullptr));
    EXPECT_FALSE(p.has_option("z", &kind));
    EXPECT_EQ(nullptr, p.get_option("z"));

    EXPECT_TRUE(p.set_option_help("x", "new"));
    EXPECT_FALSE(p.set_option_help("z", "new"));
    EXPECT_EQ("new", p.get_option_help("x"));
    // An unknown key gives an empty help text, which cannot be told apart from an option
    // registered without help.
    EXPECT_EQ("", p.get_option_help("z"));

    p.parse_option("y", "false", 0);
    hsh::HashSet<std::string> set;
    // Only options that have a value are collected: y counts although its value is false, while x
    // is registered but unset and stays out.
    p.get_options_set(set);
    EXPECT_EQ(1u, set.size());
    EXPECT_NE(set.end(), set.find("y"));

    EXPECT_TRUE(p.del_option("x"));
    EXPECT_FALSE(p.del_option("x"));
    EXPECT_FALSE(p.has_option("x", nullptr));
}

TEST(OptionParser, OptionCopyIsDeep)
{
    OptionParser p(BOOL_STYLE_VALUE);
    p.add_option("e", OPT_ENUM, "");
    p.add_enum_value("e", "a", 1, "");
    // The copy is taken while the enumeration has one value. Adding "b" to the parser's own option
    // afterwards must not show in the copy, which it would if both shared one list of values.
    Option copy(*p.get_option("e"));
    p.add_enum_value("e", "b", 2, "");
    EXPECT_EQ(1u, copy.get_enum_values()->size());
    // Assignment has to replace everything in an option of another kind, including a value list it
    // did not have before.
    Option assigned("other", OPT_BOOL, "", 0, 9);
    assigned = copy;
    EXPECT_EQ(1u, assigned.get_enum_values()->size());
    EXPECT_EQ(OPT_ENUM, assigned.get_kind());
}

//-----------------------------------------------------------------------------
// Command lines
//-----------------------------------------------------------------------------

struct ArgsCase {
    OptionBoolStyle style;
    std::vector<std::string> args; // without the program name
    std::string error;             // empty: accepted
    std::string bool_value;        // expected value of b afterwards ("" = unset)
    int x;                         // expected value of x afterwards (-1 = unset)
};

TEST(OptionParser, CommandLinesFollowTheBooleanStyle)
{
    // The command line accepts "TRUE" and "False", although parse_option refuses "True". Arguments
    // take effect one by one: in the row with -x=1 and -q=2, x keeps its 1 after the unknown q
    // raised the error. Prefixes are already split off when an error is built, so -no_x=4 is
    // reported for x, with the whole argument as the command-line part. In the plus-minus style,
    // options with a value need the "+".
    const ArgsCase cases[] = {
        {BOOL_STYLE_VALUE, {"-b=TRUE"}, "", "true", -1},
        {BOOL_STYLE_VALUE, {"-b=False", "-x=3"}, "", "false", 3},
        {BOOL_STYLE_VALUE, {"-b"}, "bad option format: b, value: , command-line: -b", "", -1},
        {BOOL_STYLE_VALUE, {"-b=yes"}, "bad option format: b, value: yes, command-line: -b=yes", "", -1},
        {BOOL_STYLE_VALUE, {"-x=1", "-q=2"}, "unknown option: q, value: 2, command-line: -q=2", "", 1},
        {BOOL_STYLE_VALUE, {"-x=y"}, "bad option format: x, value: y, command-line: -x=y", "", -1},
        {BOOL_STYLE_DASH_NO, {"-b"}, "", "true", -1},
        {BOOL_STYLE_DASH_NO, {"-no_b"}, "", "false", -1},
        {BOOL_STYLE_DASH_NO, {"-b=true"}, "bad option format: b, value: true, command-line: -b=true", "", -1},
        {BOOL_STYLE_DASH_NO, {"-no_x=4"}, "bad option format: x, value: 4, command-line: -no_x=4", "", -1},
        {BOOL_STYLE_DASH_NO, {"-x=4"}, "", "", 4},
        {BOOL_STYLE_PLUS_MINUS, {"+b"}, "", "true", -1},
        {BOOL_STYLE_PLUS_MINUS, {"-b"}, "", "false", -1},
        {BOOL_STYLE_PLUS_MINUS, {"+x=5"}, "", "", 5},
        {BOOL_STYLE_PLUS_MINUS, {"-x=5"}, "bad option format: x, value: 5, command-line: -x=5", "", -1},
        {BOOL_STYLE_VALUE, {"+x=5"}, "", "", -1}, // not an option in this style
    };
    for (const ArgsCase& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) {
            joined += a + " ";
        }
        SCOPED_TRACE("style " + std::to_string(c.style) + ": " + joined);
        OptionParser p(c.style);
        p.add_option("b", OPT_BOOL, "");
        p.add_option("x", OPT_UINT, "");
        // The pointers refer to the strings in the table row, which outlive the parse. The first
        // entry stands for the program name, which parse_args does not treat as an argument.
        std::vector<const char*> argv = {"prog"};
        for (const std::string& a : c.args) {
            argv.push_back(a.c_str());
        }
        std::vector<std::string> rest;
        std::string error;
        try {
            // The error is kept rather than checked on the spot, so that the state left behind by
            // a failed parse can be examined below.
            p.parse_args(static_cast<int>(argv.size()), argv.data(), rest, 0);
        } catch (OptionParser::error& e) {
            error = e.what();
        }
        EXPECT_EQ(c.error, error);
        bool b = false;
        if (c.bool_value.empty()) {
            // An empty expectation means that b was never set, which differs from being set to
            // false; get_flag_option tells the two apart.
            EXPECT_FALSE(p.get_flag_option("b"));
        } else {
            ASSERT_TRUE(p.get_bool_option("b", b));
            EXPECT_EQ(c.bool_value == "true", b);
        }
        int x = -1;
        // The result can be ignored, because x keeps its -1 when the option is unset, which is
        // what the table uses for that case.
        p.get_int_option("x", x);
        EXPECT_EQ(c.x, x);
    }
}

TEST(OptionParser, CommandLineKeepsPlainArgumentsInOrder)
{
    OptionParser p(BOOL_STYLE_VALUE);
    p.add_option("x", OPT_UINT, "");
    const char* argv[] = {"prog", "a", "-x=1", "b"};
    std::vector<std::string> rest;
    p.parse_args(4, argv, rest, 0);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), rest);
    int x = 0;
    ASSERT_TRUE(p.get_int_option("x", x));
    EXPECT_EQ(1, x);

    // A count of 1 covers the program name alone and a count of 0 not even that. Both must be
    // accepted and produce no arguments; clearing first makes sure the emptiness is due to these
    // calls.
    rest.clear();
    p.parse_args(1, argv, rest, 0);
    p.parse_args(0, argv, rest, 0);
    EXPECT_TRUE(rest.empty());
}

TEST(OptionParser, CommandLineFindsOptionsByNameNotKey)
{
    OptionParser p(BOOL_STYLE_VALUE);
    // With a separate name, the command line matches "short" while the getters use "the.key".
    // Options registered without a name are found on the command line by their key.
    p.add_option("the.key", "short", OPT_UINT, "");
    const char* argv[] = {"prog", "-short=4"};
    std::vector<std::string> rest;
    p.parse_args(2, argv, rest, 0);
    int v = 0;
    ASSERT_TRUE(p.get_int_option("the.key", v));
    EXPECT_EQ(4, v);
}

TEST(OptionParser, SplitOption)
{
    struct Case {
        OptionBoolStyle style;
        std::string arg, name, value, prefix;
    };
    // The "no_" prefix is split off only in the dash-no style, and a bare "-no" without the
    // underscore is an ordinary name. The value starts after the first "=", so "-a=b=c" gives the
    // value "b=c". No option is registered here: splitting works on the text alone.
    const Case cases[] = {
        {BOOL_STYLE_DASH_NO, "-no_abc=1", "abc", "1", "no_"},
        {BOOL_STYLE_VALUE, "-no_abc=1", "no_abc", "1", ""},
        {BOOL_STYLE_VALUE, "-a=b=c", "a", "b=c", ""},
        {BOOL_STYLE_VALUE, "-a", "a", "", ""},
        {BOOL_STYLE_DASH_NO, "-no", "no", "", ""},
    };
    for (const Case& c : cases) {
        OptionParser p(c.style);
        std::string name, value, prefix;
        p.split_option(c.arg, name, value, prefix);
        EXPECT_EQ(c.name, name) << c.arg;
        EXPECT_EQ(c.value, value) << c.arg;
        EXPECT_EQ(c.prefix, prefix) << c.arg;
    }
}

//-----------------------------------------------------------------------------
// Help listings
//-----------------------------------------------------------------------------

std::string help(const OptionParser& p, OptionPrintOrder order, OptionPrintStyle style, const std::string& title = "")
{
    std::ostringstream out;
    p.print_help(out, title, order, style);
    return out.str();
}

TEST(OptionParser, HelpStylesTabAndBelow)
{
    OptionParser p(BOOL_STYLE_VALUE);
    p.add_option("zeta", OPT_UINT, "Last.");
    p.add_option("alpha", OPT_BOOL, "First.");
    // A non-empty title gets a line of its own, and an empty one prints nothing, as the next check
    // shows. OPT_UINT is listed as INT, just like OPT_INT.
    EXPECT_EQ("Title\n -zeta=INT\tLast.\n -alpha=BOOL\tFirst.\n", help(p, ORDER_REGISTRATION, PRINT_TAB, "Title"));
    EXPECT_EQ(" -alpha=BOOL\n          First.\n -zeta=INT\n          Last.\n", help(p, ORDER_NAME, PRINT_BELOW));
    // An unknown order compares nothing as less; the listing still holds both.
    const std::string unordered = help(p, static_cast<OptionPrintOrder>(9), PRINT_TAB);
    EXPECT_NE(std::string::npos, unordered.find(" -zeta=INT\tLast.\n"));
    EXPECT_NE(std::string::npos, unordered.find(" -alpha=BOOL\tFirst.\n"));
}

TEST(OptionParser, HelpPrefixesAndSuffixesFollowKindAndStyle)
{
    struct Case {
        OptionBoolStyle style;
        OptionType kind;
        std::string head;
    };
    // The boolean style changes the head of OPT_BOOL only. The other kinds keep the dash and the
    // name of their kind, except for a flag, which takes no value and shows none.
    const Case cases[] = {
        {BOOL_STYLE_DASH_NO, OPT_BOOL, " -[no_]o"},  {BOOL_STYLE_PLUS_MINUS, OPT_BOOL, " (+|-)o"},
        {BOOL_STYLE_VALUE, OPT_BOOL, " -o=BOOL"},    {BOOL_STYLE_DASH_NO, OPT_INT, " -o=INT"},
        {BOOL_STYLE_DASH_NO, OPT_FLOAT, " -o=FLOAT"}, {BOOL_STYLE_DASH_NO, OPT_STR, " -o=STR"},
        {BOOL_STYLE_DASH_NO, OPT_ENUM, " -o=ENUM"},  {BOOL_STYLE_DASH_NO, OPT_FLAG, " -o"},
    };
    for (const Case& c : cases) {
        OptionParser p(c.style);
        p.add_option("o", c.kind, "h");
        EXPECT_EQ(c.head + "\th\n", help(p, ORDER_REGISTRATION, PRINT_TAB));
    }
}

TEST(OptionParser, HelpColumnsWrapLongTexts)
{
    OptionParser p(BOOL_STYLE_VALUE);
    // W = 4 + 4 ("=INT"), so the help column is 69 characters wide.
    // A text of exactly 69 characters stays on one line; 70 are wrapped.
    p.add_option("abcd", OPT_UINT, std::string(68, 'x') + " y");
    // Shorter heads are padded to the same column: blank, dash, eight characters and a blank make
    // 11, which leaves 69 of 80 for the help.
    p.add_option("ab", OPT_UINT, std::string(69, 'z'));
    p.add_option("c", OPT_STR, "one\n\ntwo");
    const std::string indent(11, ' ');
    // Wrapped text is written word by word with a blank after each, hence the trailing blanks
    // after the x run and after "y". Text that fits is written as it stands, without one. The
    // empty line inside the help of c still receives its indent.
    EXPECT_EQ(" -abcd=INT " + std::string(68, 'x') + " \n" + indent + "y \n" + " -ab=INT   " +
                  std::string(69, 'z') + "\n" + " -c=STR    one\n" + indent + "\n" + indent + "two\n",
              help(p, ORDER_REGISTRATION, PRINT_COLUMNS));

    // A first word longer than the column leaves an empty first line.
    OptionParser q(BOOL_STYLE_VALUE);
    // Here W is 5 ("a=INT"), so the indent is 8 and the column 72 wide. The word of 80 characters
    // does not fit, but it is never cut.
    q.add_option("a", OPT_UINT, std::string(80, 'w'));
    EXPECT_EQ(" -a=INT \n        " + std::string(80, 'w') + " \n", help(q, ORDER_REGISTRATION, PRINT_COLUMNS));
}

TEST(OptionParser, WidestBooleanInDashNoStyleTouchesItsHelp)
{
    OptionParser p(BOOL_STYLE_DASH_NO);
    p.add_option("flagname", OPT_BOOL, "Help.");
    EXPECT_EQ(" -[no_]flagnameHelp.\n", help(p, ORDER_REGISTRATION, PRINT_COLUMNS));
}

TEST(OptionParser, HelpByGroupCarriesTitlesAndEnumValues)
{
    OptionParser p(BOOL_STYLE_VALUE);
    p.add_option("loose", OPT_BOOL, "No group.");
    p.set_cur_help_group("Main:");
    p.add_option("m", OPT_ENUM, "Mode.");
    p.add_enum_value("m", "slow", 1, "careful");
    p.add_enum_value("m", "fast", 0, "quick");
    p.add_option("a", OPT_UINT, "A.");
    // Each group starts with an empty line, and group 0 has no title to print after it. Sorting by
    // name applies inside a group, so "a" precedes "m", and also to the enumeration values, where
    // "fast" precedes "slow" although it was added later.
    EXPECT_EQ("\n -loose=BOOL\tNo group.\n\nMain:\n -a=INT\tA.\n"
              " -m=ENUM\tMode.\nPossible values:\n- fast : quick\n- slow : careful\n",
              help(p, ORDER_GROUP_NAME, PRINT_TAB));
}

TEST(OptionParser, HelpOrdersByKind)
{
    OptionParser p(BOOL_STYLE_VALUE);
    p.add_option("s", OPT_STR, "");
    p.add_option("b2", OPT_BOOL, "");
    p.add_option("i", OPT_UINT, "");
    p.add_option("b1", OPT_BOOL, "");
    // Kinds come in the sequence bool, uint, string whatever the registration. The two bools show
    // the second criterion: b2 was registered first and leads here, while b1 leads when names
    // decide.
    EXPECT_EQ(" -b2=BOOL\t\n -b1=BOOL\t\n -i=INT\t\n -s=STR\t\n", help(p, ORDER_KIND_REGISTRATION, PRINT_TAB));
    EXPECT_EQ(" -b1=BOOL\t\n -b2=BOOL\t\n -i=INT\t\n -s=STR\t\n", help(p, ORDER_KIND_NAME, PRINT_TAB));
}

TEST(OptionParser, HelpSortsLongListings)
{
    OptionParser p(BOOL_STYLE_VALUE);
    std::string expected;
    for (int k = 40; k >= 1; --k) {
        // Adding 100 gives all names three digits, from o101 to o140, so that text order equals
        // number order; otherwise "o10" would sort before "o2". Registering them backwards makes
        // sure the sort has work to do.
        p.add_option("o" + std::to_string(100 + k), OPT_FLAG, "");
    }
    for (int k = 1; k <= 40; ++k) {
        expected += " -o" + std::to_string(100 + k) + "\t\n";
    }
    EXPECT_EQ(expected, help(p, ORDER_NAME, PRINT_TAB));
}

} // namespace
} // namespace bron
