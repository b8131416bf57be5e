/*
 * Checks the arithmetic helpers that rewrite rules use on numerals: all-ones tests, comparisons,
 * powers of two, sums within a width, and literals. Each helper is a static call on RuleValues
 * with no shared state. The chosen values lie on both sides of the 64-bit limit, so small and
 * large numbers must give the same exact answers.
 */
#include <gtest/gtest.h>

#include "foundation/qnumber.h"
#include "simplify/rewrite_rule_values.h"

using bron::QNumber;
using bron::genrules::RuleValues;

namespace {

QNumber big(const char* text) { return QNumber::from_str(text); }

}  // namespace

TEST(RuleValues, AllOnesAtEveryWidth) {
    EXPECT_TRUE(RuleValues::is_all_ones(QNumber(255), 8));
    EXPECT_FALSE(RuleValues::is_all_ones(QNumber(127), 8));
    // All ones at width 9 is 511, so 255 lacks the top bit.
    EXPECT_FALSE(RuleValues::is_all_ones(QNumber(255), 9));
    EXPECT_TRUE(RuleValues::is_all_ones(QNumber(1), 1));
    EXPECT_TRUE(RuleValues::is_all_ones(big("9223372036854775807"), 63));
    EXPECT_TRUE(RuleValues::is_all_ones(big("18446744073709551615"), 64));
    EXPECT_FALSE(RuleValues::is_all_ones(big("18446744073709551614"), 64));
    EXPECT_TRUE(RuleValues::is_all_ones(big("1267650600228229401496703205375"), 100));  // 2^100 - 1
}

TEST(RuleValues, ComparesExactlyInBothForms) {
    EXPECT_EQ(RuleValues::cmp(QNumber(5), QNumber(3)), 1);
    // The large operand is 2^64, one more than the greatest 64-bit unsigned value.
    EXPECT_EQ(RuleValues::cmp(QNumber(3), big("18446744073709551616")), -1);
    EXPECT_EQ(RuleValues::cmp(big("18446744073709551616"), big("18446744073709551616")), 0);
    EXPECT_EQ(RuleValues::cmp_uint(QNumber(8), 8), 0);
    EXPECT_EQ(RuleValues::cmp_uint(QNumber(7), 8), -1);
    EXPECT_EQ(RuleValues::cmp_uint(big("18446744073709551615"), ~0UL), 0);
    EXPECT_EQ(RuleValues::cmp_uint(big("18446744073709551616"), ~0UL), 1);
    EXPECT_EQ(RuleValues::cmp_uint(QNumber(3), ~0UL), -1);
}

TEST(RuleValues, PowersOfTwo) {
    unsigned long n = 99;
    EXPECT_TRUE(RuleValues::is_pow2(QNumber(1), &n));
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(RuleValues::is_pow2(QNumber(8), &n));
    EXPECT_EQ(n, 3u);
    EXPECT_TRUE(RuleValues::is_pow2(big("1267650600228229401496703205376"), &n));
    EXPECT_EQ(n, 100u);
    // A marker value: the final check shows that failed calls leave the output untouched.
    n = 99;
    EXPECT_FALSE(RuleValues::is_pow2(QNumber(0), &n));
    EXPECT_FALSE(RuleValues::is_pow2(QNumber(6), &n));
    EXPECT_FALSE(RuleValues::is_pow2(big("1267650600228229401496703205377"), &n));
    EXPECT_EQ(n, 99u);
}

TEST(RuleValues, SumFitsTheWidth) {
    EXPECT_TRUE(RuleValues::sum_fits(QNumber(1), QNumber(2), 2));   // 3 < 4
    EXPECT_FALSE(RuleValues::sum_fits(QNumber(3), QNumber(3), 2));  // 6 >= 4
    EXPECT_FALSE(RuleValues::sum_fits(QNumber(2), QNumber(2), 2));
    // Twice 2^63 - 1 is 2^64 - 2, which still lies below 2^64.
    EXPECT_TRUE(RuleValues::sum_fits(big("9223372036854775807"), big("9223372036854775807"), 64));
    EXPECT_FALSE(RuleValues::sum_fits(big("18446744073709551615"), QNumber(1), 64));
    // At width 0 the limit is 2^0 = 1, so a sum of 0 fits.
    EXPECT_TRUE(RuleValues::sum_fits(QNumber(0), QNumber(0), 0));
}

TEST(RuleValues, LiteralsInTwosComplement) {
    // Negative literals wrap around: 256 - 1 = 255 at width 8.
    EXPECT_EQ(RuleValues::literal(-1, 8), QNumber(255));
    EXPECT_EQ(RuleValues::literal(2, 8), QNumber(2));
    EXPECT_EQ(RuleValues::literal(0, 1), QNumber(0));
    EXPECT_EQ(RuleValues::literal(-1, 64), big("18446744073709551615"));
}
