/*
 * Checks fixed-width arithmetic on arbitrarily large integers against tables of worked results. A
 * bit-vector of width w is held as a number from 0 to 2^w - 1, and signed operations read the
 * upper half as negative. A QNumber has a small, word-sized form and a big one, so most tables run
 * with operands in both and include values around 2^63 and 2^64, where the form changes.
 * Operations write through an output pointer that may also be one of the operands.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "foundation/bvnumber.h"
#include "foundation/exception.h"

namespace bron {
namespace {

// Rebuilds the number from its GMP numerator and denominator, which gives small values the big
// form as well.
QNumber as_big(const QNumber& x)
{
    mpz_class n = x.get_num_mpz(), d = x.get_den_mpz();
    return QNumber(n.get_mpz_t(), d.get_mpz_t(), true);
}

QNumber p2(size_t n)
{
    QNumber r;
    BVNumber::pow2(n, &r);
    return r;
}

using Op = std::function<void(size_t, const QNumber&, const QNumber&, QNumber*)>;

// Every case runs with the operands in the small and in the big form.
TEST(BVNumber, OperatorsOnTheirCases)
{
    // lshl and lshr also have an overload that returns its result, so the bare name would be
    // ambiguous as an Op. The lambda picks the one with an output pointer.
    const Op lshl = [](size_t w, const QNumber& a, const QNumber& b, QNumber* o) { BVNumber::lshl(w, a, b, o); };
    const Op lshr = [](size_t w, const QNumber& a, const QNumber& b, QNumber* o) { BVNumber::lshr(w, a, b, o); };
    struct Case {
        const char* name;
        Op op;
        size_t w;
        QNumber a, b, want;
    };
    const QNumber p63 = p2(63), p64 = p2(64);
    // At width 8, 3 shifted left by 7 is 384, which wraps to 128. 249 stands for -7: divided by 2
    // it gives -3, stored as 253, with remainder -1, stored as 255, so division truncates toward
    // zero and the remainder follows the dividend. -128 divided by -1 wraps back to 128. An
    // arithmetic right shift copies the sign bit: 128 by 1 is 192, and by 9 it is 255.
    const Case cases[] = {
        {"lshl", lshl, 8, 1, 7, 128},
        {"lshl", lshl, 8, 1, 8, 0},
        {"lshl", lshl, 8, 3, 7, 128},
        {"lshl", lshl, 64, 1, 63, p63},
        {"lshl", lshl, 100, 3, 98, p2(99) + p2(98)},
        {"lshl", lshl, 100, 3, 99, p2(99)},
        {"lshl", lshl, 8, 1, p64, 0},
        {"lshr", lshr, 8, 255, 4, 15},
        {"lshr", lshr, 8, 255, 8, 0},
        {"lshr", lshr, 65, p64, 64, 1},
        {"ashr", BVNumber::ashr, 8, 128, 1, 192},
        {"ashr", BVNumber::ashr, 8, 128, 9, 255},
        {"ashr", BVNumber::ashr, 8, 64, 1, 32},
        {"ashr", BVNumber::ashr, 8, 200, 0, 200},
        {"ashr", BVNumber::ashr, 64, p63, 1, p63 + p2(62)},
        {"ashr", BVNumber::ashr, 64, p63, 64, p64 - QNumber(1)},
        {"ashr", BVNumber::ashr, 100, p2(99), 2, p2(99) + p2(98) + p2(97)},
        {"sdiv", BVNumber::sdiv, 8, 249, 2, 253},
        {"sdiv", BVNumber::sdiv, 8, 128, 255, 128},
        {"sdiv", BVNumber::sdiv, 8, 7, 254, 253},
        {"sdiv", BVNumber::sdiv, 8, 249, 254, 3},
        {"sdiv", BVNumber::sdiv, 64, p63, p64 - QNumber(1), p63},
        {"srem", BVNumber::srem, 8, 249, 2, 255},
        {"srem", BVNumber::srem, 8, 7, 254, 1},
        {"srem", BVNumber::srem, 8, 249, 254, 255},
        {"srem", BVNumber::srem, 8, 6, 3, 0},
        {"mul", BVNumber::mul, 8, 16, 16, 0},
        {"mul", BVNumber::mul, 8, 15, 17, 255},
        {"mul", BVNumber::mul, 64, p63, 2, 0},
        {"mul", BVNumber::mul, 64, p63 - QNumber(1), 3, p63 - QNumber(3)},
    };
    for (const Case& c : cases) {
        // Bit 0 of forms selects the big form for a and bit 1 for b, which covers the four
        // combinations.
        for (int forms = 0; forms < 4; ++forms) {
            QNumber a = forms & 1 ? as_big(c.a) : c.a;
            QNumber b = forms & 2 ? as_big(c.b) : c.b;
            SCOPED_TRACE(testing::Message() << c.name << "(" << c.w << ", " << a << ", " << b << ") forms " << forms);
            // 77 is not an expected result in the table, so an operation that leaves out untouched
            // is noticed.
            QNumber out(77);
            c.op(c.w, a, b, &out);
            EXPECT_EQ(c.want, out);
            // The result may be written over an operand.
            QNumber a2 = a;
            // Fails if the operation stores part of its result before it has finished reading the
            // operand. A fresh copy is needed each time because the call overwrites it.
            c.op(c.w, a2, b, &a2);
            EXPECT_EQ(c.want, a2);
            QNumber b2 = b;
            c.op(c.w, a, b2, &b2);
            EXPECT_EQ(c.want, b2);
        }
    }
    EXPECT_EQ(QNumber(128), BVNumber::lshl(8, QNumber(1), QNumber(7)));
    EXPECT_EQ(QNumber(15), BVNumber::lshr(8, QNumber(255), QNumber(4)));
}

TEST(BVNumber, SignedDivisionByZeroIsRefused)
{
    QNumber out;
    // A zero divisor raises an exception instead of producing a value, so callers have to deal
    // with it beforehand.
    EXPECT_THROW(BVNumber::sdiv(8, QNumber(5), QNumber(0), &out), Exception);
    EXPECT_THROW(BVNumber::srem(8, QNumber(5), QNumber(0), &out), Exception);
}

TEST(BVNumber, PowersAndShiftsChangeFormWhereTheWordEnds)
{
    EXPECT_TRUE(p2(61).is_small());
    // 2^62 still fits a signed 64-bit word, whose largest value is 2^63 - 1. 2^63 is the first
    // power that needs the big form.
    EXPECT_TRUE(p2(62).is_small());
    EXPECT_FALSE(p2(63).is_small());
    EXPECT_EQ("9223372036854775808", p2(63).to_str());
    EXPECT_EQ(QNumber(1), p2(0));

    QNumber out;
    BVNumber::bit_left_shift(QNumber(1), 62, &out);
    EXPECT_TRUE(out.is_small());
    EXPECT_EQ(p2(62), out);
    BVNumber::bit_left_shift(QNumber(1), 63, &out);
    EXPECT_FALSE(out.is_small());
    EXPECT_EQ(p2(63), out);
    // A left shift multiplies and keeps the sign: -3 times 4 is -12.
    BVNumber::bit_left_shift(QNumber(-3), 2, &out);
    EXPECT_EQ(-12, out);
    BVNumber::bit_left_shift(as_big(QNumber(5)), 0, &out);
    EXPECT_EQ(5, out);

    BVNumber::bit_right_shift(p2(64), 1, &out);
    EXPECT_FALSE(out.is_small());
    EXPECT_EQ(p2(63), out);
    // The right shift rounds down, not toward zero: -5 / 2 is -2.5 and becomes -3.
    BVNumber::bit_right_shift(QNumber(-5), 1, &out);
    EXPECT_EQ(-3, out);
    // Shifting a 64-bit word by 64 or more is undefined in C++, so these counts need a case of
    // their own: the result is 0 for a positive number and -1 for a negative one.
    BVNumber::bit_right_shift(QNumber(5), 64, &out);
    EXPECT_EQ(0, out);
    BVNumber::bit_right_shift(QNumber(-5), 70, &out);
    EXPECT_EQ(-1, out);
}

TEST(BVNumber, NegationComplementAndTrim)
{
    struct Case {
        long x;
        size_t w;
        long neg, twos, trim;
    };
    // Columns are x, width, then the results of neg, twos_complement and trim. trim reduces modulo
    // 2^w, so 300 becomes 44 and -1 becomes 255. twos_complement maps the negative -1 to 255 but
    // leaves 300 as it is, even though it exceeds the width.
    const Case cases[] = {{0, 8, 0, 0, 0}, {1, 8, 255, 1, 1}, {255, 8, 1, 255, 255}, {300, 8, 0, 300, 44}, {-1, 8, 0, 255, 255},
                          {5, 8, 251, 5, 5}};
    for (const Case& c : cases) {
        for (const QNumber& x : {QNumber(c.x), as_big(QNumber(c.x))}) {
            SCOPED_TRACE(testing::Message() << c.x << " at width " << c.w << (x.is_small() ? " small" : " big"));
            QNumber out;
            // neg is tried only on values that fit 8 bits. The neg entries for 300 and -1 are
            // fillers that nothing reads.
            if (c.x >= 0 && c.x < 256) {
                BVNumber::neg(c.w, x, &out);
                EXPECT_EQ(c.neg, out);
            }
            BVNumber::twos_complement(x, c.w, &out);
            EXPECT_EQ(c.twos, out);
            QNumber t = x;
            BVNumber::trim(t, c.w);
            EXPECT_EQ(c.trim, t);
        }
    }
    QNumber not0;
    // The complement has no width and follows ~x = -x - 1, so ~0 is -1. twos_complement then
    // brings it to 8 bits, giving 255.
    BVNumber::bit_complement(QNumber(0), &not0);
    EXPECT_EQ(-1, not0);
    BVNumber::twos_complement(not0, 8, &not0);
    EXPECT_EQ(255, not0);
    QNumber not_big;
    BVNumber::bit_complement(p2(70), &not_big);
    EXPECT_EQ(p2(70).neg() - QNumber(1), not_big);
    QNumber neg1 = QNumber(-1);
    BVNumber::twos_complement(neg1, 100, &neg1);
    EXPECT_EQ(p2(100) - QNumber(1), neg1);

    QNumber max = QNumber(LONG_MAX);
    BVNumber::trim(max, 64);
    EXPECT_EQ(LONG_MAX, max);
    // 2^70 is a multiple of 2^64, so trimming to 64 bits leaves 5. The largest 64-bit value below
    // must come through unchanged.
    QNumber wide = p2(70) + QNumber(5);
    BVNumber::trim(wide, 64);
    EXPECT_EQ(5, wide);
    QNumber top = p2(64) - QNumber(1);
    BVNumber::trim(top, 64);
    EXPECT_EQ(p2(64) - QNumber(1), top);
}

TEST(BVNumber, BitwiseOperations)
{
    // Has one bit beyond the machine word and a few low bits, so both parts of a big operand
    // matter.
    const QNumber big = p2(70) + QNumber(0b1100);
    struct Case {
        QNumber x, y, and_, or_, xor_;
    };
    // Negative numbers act as if they had endless leading ones: with -1, and returns the other
    // operand, or returns -1, and xor returns the complement -big - 1. In the second row the low
    // bits 1100 xor 1010 give 0110, which is 6 less than 12, hence big - 6.
    const Case cases[] = {
        {0b1100, 0b1010, 0b1000, 0b1110, 0b0110},
        {big, 0b1010, 0b1000, big + QNumber(0b0010), big - QNumber(0b0110)},
        {big, big, big, big, 0},
        {-1, big, big, -1, big.neg() - QNumber(1)},
    };
    for (const Case& c : cases) {
        // The operations are commutative, so the second round swaps the operands and expects the
        // same results, including for mixed small and big forms.
        for (int order = 0; order < 2; ++order) {
            const QNumber& x = order ? c.y : c.x;
            const QNumber& y = order ? c.x : c.y;
            SCOPED_TRACE(testing::Message() << x << " op " << y);
            QNumber out;
            BVNumber::bit_and(x, y, &out);
            EXPECT_EQ(c.and_, out);
            BVNumber::bit_or(x, y, &out);
            EXPECT_EQ(c.or_, out);
            // Xor goes through the general bit_op, which is given both a word-sized function and
            // the GMP one.
            BVNumber::bit_op(x, y, BVNumber::bit_xor_l, mpz_xor, &out);
            EXPECT_EQ(c.xor_, out);
        }
    }
}

TEST(BVNumber, LeadingZeros)
{
    struct Case {
        QNumber x;
        size_t w, want;
    };
    // The result is the width minus the bit length, and 0 if the number is wider than that: 2^63
    // has 64 bits, giving 36 at width 100 and 0 at width 60. Zero has no bits set, so the whole
    // width counts.
    const Case cases[] = {{1, 8, 7}, {0, 100, 100}, {255, 8, 0}, {256, 8, 0}, {1, 64, 63}, {0, 64, 64},
                          {1, 65, 64}, {QNumber(LONG_MAX), 63, 0}, {p2(63), 64, 0}, {p2(63), 100, 36}, {p2(63), 60, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " in " << c.w);
        EXPECT_EQ(c.want, BVNumber::count_leading_zeros(c.x, c.w));
        EXPECT_EQ(c.want, BVNumber::count_leading_zeros(as_big(c.x), c.w));
    }
    EXPECT_EQ(100u, BVNumber::count_leading_zeros(as_big(QNumber(0)), 100));
}

} // namespace
} // namespace bron
