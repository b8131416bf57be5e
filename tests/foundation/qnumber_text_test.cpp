#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "foundation/exception.h"
#include "foundation/hashtable.h"
#include "foundation/qnumber.h"

namespace bron {
namespace {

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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QNumber x = QNumber::from_str(c.text);
        EXPECT_EQ(c.value, x.to_str());
        EXPECT_EQ(c.small, x.is_small());
    }
}

TEST(QNumberText, RefusesMalformedTextWithTheWholeInput)
{
    const char* const bad[] = {"+5", "abc", "1/0", "-3/0", "0/0", ".", "1.2.3", "1e", "1ex", "1e2.5", "e5",
                               "1/", "1e99999999999999999999", "1e99999999999", "1e-99999999999", "4\xc3\xa9"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        try {
            QNumber::from_str(text);
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string("invalid argument to Number::from_str: ") + text, e.what());
        }
    }
}

TEST(QNumberText, PrintsBothForms)
{
    EXPECT_EQ("-7/2", QNumber(-7, 2).to_str());
    EXPECT_EQ("5", QNumber(5).to_str());
    EXPECT_EQ("-7/2", as_big(QNumber(-7, 2)).to_str());
    EXPECT_EQ("18446744073709551616", (QNumber(1L << 62) * QNumber(4)).to_str());
    EXPECT_EQ("-1/18446744073709551616", (QNumber(-1) / (QNumber(1L << 62) * QNumber(4))).to_str());
}

TEST(QNumberText, EqualValuesHashAlikeInEitherForm)
{
    Hasher<QNumber> h;
    EXPECT_EQ((1UL << 32) + 2, h(QNumber(1)));
    const QNumber big = QNumber(1L << 62) * QNumber(4);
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
        EXPECT_EQ(1u, keys.count(as_big(QNumber(i, 7)))) << i;
    }
}

} // namespace
} // namespace bron
