/*
 * Exercises the text side of QNumber: reading with from_str, printing with to_str and the stream
 * operator, and the hash that has to agree with equality. A number can be held in a small or a big
 * form, which is_small tells apart, and as_big rebuilds a value so that one expectation can be run
 * against both. Printed text and hash are expected to depend on the value alone, never on the form
 * that holds it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <iomanip>
#include <sstream>
#include <string>

#include "foundation/exception.h"
#include "foundation/hashtable.h"
#include "foundation/qnumber.h"

namespace bron {
namespace {

// The locals keep the two GMP integers alive while the constructor reads them through raw mpz
// pointers.
QNumber as_big(const QNumber& x)
{
    mpz_class n = x.get_num_mpz(), d = x.get_den_mpz();
    return QNumber(n.get_mpz_t(), d.get_mpz_t(), true);
}

TEST(QNumberText, ParsesIntegersFractionsAndDecimals)
{
    struct Case {
        const char* text;
        const char* value;
        // Whether the parsed number must be in small form. The written form counts too:
        // 9223372036854775807 is expected small, while the lesser 10000000000/1 is not. The lowest
        // long, -9223372036854775808, is expected big.
        bool small;
    };
    const Case cases[] = {
        {"42", "42", true},
        {"-42", "-42", true},
        {"", "0", true},
        {"-", "0", true},
        {"9223372036854775807", "9223372036854775807", true},
        {"9223372036854775808", "9223372036854775808", false},
        {"-9223372036854775808", "-9223372036854775808", false},
        {"-9223372036854775809", "-9223372036854775809", false},
        {"3/6", "1/2", true},
        {"4/-2", "-2", true},
        {"10000000000/1", "10000000000", false},
        {"1.25", "5/4", true},
        {".5", "1/2", true},
        {"-.5", "-1/2", true},
        {"5.", "5", true},
        {"1.5e2", "150", true},
        {"1.5E-3", "3/2000", true},
        {"15e1", "150", true},
        {"-5e2", "-500", true},
        {"2e+3", "2000", true},
        {"1e2x", "100", true},
        {"1e20", "100000000000000000000", false},
        {"1e-20", "1/100000000000000000000", false},
        {"1e-100000", "", false},
        {"-1.5e100000", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QNumber x = QNumber::from_str(c.text);
        if (*c.value == '\0') {
            continue; // at the exponent bound: read, and too long to spell out here
        }
        EXPECT_EQ(c.value, x.to_str());
        EXPECT_EQ(c.small, x.is_small());
    }
}

TEST(QNumberText, RefusesMalformedTextWithTheWholeInput)
{
    using namespace std::string_literals;
    // The s suffix makes std::string objects that keep their length, so "12\0"s "34" arrives as
    // five characters. The literal is split after \0 because \034 in one piece would read as a
    // single octal escape.
    const std::string bad[] = {"+5", "abc", "1/0", "-3/0", "0/0", ".", "1.2.3", "1e", "1ex", "1e2.5", "e5",
                               "1/", "1e99999999999999999999", "1e99999999999", "1e-99999999999", "4\xc3\xa9",
                               // decimal exponents beyond 10^5 would take seconds and megabytes
                               "1e100001", "1e-100001", "1e100000000", "2.5E-999999",
                               // GMP would stop reading at the NUL
                               "12\0"s "34", "1/2\0"s "x", "1.5\0"s "e3", "\0"s "7"};
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        try {
            QNumber::from_str(text);
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            // Comparing against the whole input also requires the message to carry the bytes that
            // follow a NUL.
            EXPECT_EQ("invalid argument to Number::from_str: " + text, e.get_msg());
        }
    }
}

TEST(QNumberText, PrintsBothForms)
{
    EXPECT_EQ("-7/2", QNumber(-7, 2).to_str());
    EXPECT_EQ("5", QNumber(5).to_str());
    EXPECT_EQ("-7/2", as_big(QNumber(-7, 2)).to_str());
    // 2^62 * 4 is 2^64, past the range of long, so this prints a value that only the big form can
    // hold.
    EXPECT_EQ("18446744073709551616", (QNumber(1L << 62) * QNumber(4)).to_str());
    EXPECT_EQ("-1/18446744073709551616", (QNumber(-1) / (QNumber(1L << 62) * QNumber(4))).to_str());
}

// The printed text does not depend on the stream's base or sign flags, in either form; a field
// width pads the whole number.
TEST(QNumberText, StreamFlagsDoNotChangeTheText)
{
    const QNumber values[] = {QNumber(255), QNumber(-7, 2), QNumber(0), QNumber(LONG_MIN), QNumber(LONG_MAX, 3)};
    for (const QNumber& v : values) {
        for (const QNumber& x : {v, as_big(v)}) {
            std::ostringstream flagged;
            // A built-in 255 would print as 0XFF under these flags.
            flagged << std::hex << std::showpos << std::uppercase << std::showbase << x;
            EXPECT_EQ(v.to_str(), flagged.str()) << x.is_small();
            std::ostringstream padded;
            padded << std::setw(24) << std::setfill('.') << x << "|";
            // -7/2 takes four characters, so twenty dots must precede it. Printing numerator and
            // denominator separately would pad only the first piece, since a width applies to one
            // output.
            EXPECT_EQ(std::string(24 - v.to_str().size(), '.') + v.to_str() + "|", padded.str());
        }
    }
    EXPECT_EQ("255", QNumber(255).to_str());
    EXPECT_EQ("-9223372036854775807/3", QNumber(-LONG_MAX, 3).to_str());
}

TEST(QNumberText, EqualValuesHashAlikeInEitherForm)
{
    Hasher<QNumber> h;
    // Pins one exact hash, so that a changed formula shows up even if equal values still agree.
    EXPECT_EQ((1UL << 32) + 2, h(QNumber(1)));
    const QNumber big = QNumber(1L << 62) * QNumber(4);
    // A value and its negation share a hash here. That is allowed, because only equal keys have to
    // hash alike.
    EXPECT_EQ(h(big), h(big.neg()));
    EXPECT_NE(h(big), h(big + QNumber(1)));
    for (const QNumber& x : {QNumber(0), QNumber(-7, 2), QNumber(LONG_MAX), QNumber(1, LONG_MAX)}) {
        EXPECT_EQ(h(x), h(as_big(x))) << x;
    }
    // Values the small form cannot hold keep the limb hash.
    EXPECT_EQ(h(QNumber(LONG_MIN)), h(QNumber(LONG_MIN).neg()));

    // A key stored in one form is found through the other.
    hsh::HashSet<QNumber> keys;
    for (long i = 0; i < 100; ++i) {
        keys.insert(QNumber(i, 7));
    }
    for (long i = 0; i < 100; ++i) {
        // Finding the key needs both the same hash and equality across the two forms.
        EXPECT_EQ(1u, keys.count(as_big(QNumber(i, 7)))) << i;
    }
}

} // namespace
} // namespace bron
