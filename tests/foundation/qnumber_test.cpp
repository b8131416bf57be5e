/*
 * Checks an exact rational number type that holds its value either in two machine words, the small
 * form, or in GMP integers, the big form, with mpq_class as the reference. as_big produces the
 * second form of a value, and expect_value compares a result with the reference once expect_normal
 * has checked its representation. Most tests run the same cases through both forms, because values
 * must agree across them while the form of a result depends on the operands and the operation.
 */
#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <vector>

#include "foundation/exception.h"
#include "foundation/qnumber.h"

namespace bron {
namespace {

const long kMax = LONG_MAX;      // 2^63 - 1
// Needs a 64-bit long, as do the other limits in these tests; with 32 bits the shift would be
// undefined.
const long kP62 = 1L << 62;      // 2^62

// The same value, held in the big form.
QNumber as_big(const QNumber& x)
{
    mpz_class n = x.get_num_mpz(), d = x.get_den_mpz();
    // The last argument keeps the value in the big form even when it would fit the small one.
    return QNumber(n.get_mpz_t(), d.get_mpz_t(), true);
}

mpq_class mpq(long n, long d = 1)
{
    mpq_class q{mpz_class(n), mpz_class(d)};
    // Reduces the fraction and makes the denominator positive. GMP expects this form for
    // comparison and arithmetic, so a plain pair such as 6/-4 must not get past here. The
    // denominator must not be zero.
    q.canonicalize();
    return q;
}

// The representation invariants that every operation must leave behind.
void expect_normal(const QNumber& x)
{
    if (x.is_small()) {
        // LONG_MIN is barred from both words: its negation does not fit a long, so negating or
        // inverting a small value could otherwise overflow.
        EXPECT_GT(x.small_den(), 0);
        EXPECT_NE(x.small_num(), LONG_MIN);
        EXPECT_NE(x.small_den(), LONG_MIN);
        if (x.small_num() == 0) {
            EXPECT_EQ(1, x.small_den());
        } else {
            mpz_class g;
            mpz_gcd(g.get_mpz_t(), mpz_class(x.small_num()).get_mpz_t(), mpz_class(x.small_den()).get_mpz_t());
            EXPECT_EQ(1, g);
        }
    } else {
        // Canonicalizing a copy and finding both parts unchanged proves that the big form was
        // already reduced and had a positive denominator.
        mpq_class q{mpz_class(x.big_num()), mpz_class(x.big_den())};
        mpq_class c(q);
        c.canonicalize();
        EXPECT_EQ(c.get_num(), q.get_num());
        EXPECT_EQ(c.get_den(), q.get_den());
    }
}

void expect_value(const mpq_class& want, const QNumber& got)
{
    expect_normal(got);
    EXPECT_EQ(want, got.to_mpq()) << "got " << got;
}

TEST(QNumber, ConstructionReducesAndMovesTheSign)
{
    struct Case {
        long n, d;
        long want_n, want_d;
        bool small;
    };
    // The form depends on the words passed in, not on the result: LONG_MIN / LONG_MIN equals 1 and
    // still ends up big. Rows marked as not small leave the wanted words unused.
    const Case cases[] = {
        {6, -4, -3, 2, true},      {0, -5, 0, 1, true},          {-6, -4, 3, 2, true},
        {kMax, kMax, 1, 1, true},  {-kMax, kMax, -1, 1, true},   {7, 1, 7, 1, true},
        {LONG_MIN, 1, 0, 0, false}, {4, LONG_MIN, 0, 0, false}, {LONG_MIN, LONG_MIN, 1, 1, false},
    };
    for (const Case& c : cases) {
        QNumber x(c.n, c.d);
        SCOPED_TRACE(testing::Message() << c.n << "/" << c.d);
        expect_value(mpq(c.n, c.d), x);
        EXPECT_EQ(c.small, x.is_small());
        if (c.small) {
            EXPECT_EQ(c.want_n, x.small_num());
            EXPECT_EQ(c.want_d, x.small_den());
        }
    }
    EXPECT_FALSE(QNumber(LONG_MIN).is_small());
    EXPECT_TRUE(QNumber(kMax).is_small());
}

TEST(QNumber, GmpConstructionUsesTheSmallFormOnlyWithin32Bits)
{
    // 2^40 would fit a word, but a value coming from GMP becomes small only if its parts fit 32
    // bits, so INT_MAX does and INT_MAX + 1 does not. Equality must hold across the two forms all
    // the same.
    QNumber p40(mpq_class(mpz_class(1) << 40));
    EXPECT_FALSE(p40.is_small());
    EXPECT_EQ(QNumber(1L << 40), p40);
    EXPECT_TRUE(QNumber(mpq_class(mpz_class(INT_MAX), mpz_class(3))).is_small());
    EXPECT_FALSE(QNumber(mpz_class(INT_MAX) + 1, mpz_class(1)).is_small());
    // Not reduced on entry: reduced here, in either form.
    QNumber r(mpz_class(6), mpz_class(-4));
    EXPECT_TRUE(r.is_small());
    EXPECT_EQ(QNumber(-3, 2), r);
    mpz_class n(12), d(-8);
    QNumber b(n.get_mpz_t(), d.get_mpz_t(), true);
    EXPECT_FALSE(b.is_small());
    expect_value(mpq(-3, 2), b);
}

// Every pair of boundary values, each in both forms, against mpq_class.
TEST(QNumber, ArithmeticAgreesWithGmpAroundTheWordLimits)
{
    std::vector<QNumber> values;
    // 3037000499 is the largest integer whose square stays below 2^63; the square of 3037000500 no
    // longer fits. Together with the values around 2^62 they put sums and products on either side
    // of the overflow limit.
    const long ints[] = {0, 1, -1, 2, -2, 3, kMax, -kMax, kMax - 1, kP62, -kP62, kP62 - 1, kP62 + 1, -kP62 - 1,
                         3037000499L, 3037000500L, -3037000500L};
    for (long v : ints) {
        values.emplace_back(v);
    }
    values.emplace_back(LONG_MIN);
    values.emplace_back(1, 2);
    values.emplace_back(-7, 2);
    values.emplace_back(1, kMax);
    values.emplace_back(kMax, 2);
    values.emplace_back(-kMax, kP62 + 1);
    values.emplace_back(5, kP62 - 1);
    values.emplace_back(3037000499L, 3037000500L);   // cross products just below and above 2^63
    values.emplace_back(-(1L << 32) - 1, (1L << 31) - 1);
    values.emplace_back(QNumber(1) / QNumber(kP62) / QNumber(2));   // 1/2^63, big
    values.emplace_back(QNumber(kMax) * QNumber(kMax) / QNumber(3)); // big fraction
    // The count is fixed before the loop, which appends to the same vector and would otherwise
    // never end.
    const size_t n = values.size();
    for (size_t i = 0; i < n; ++i) {
        values.push_back(as_big(values[i]));
    }

    for (const QNumber& x : values) {
        for (const QNumber& y : values) {
            SCOPED_TRACE(testing::Message() << "x=" << x << (x.is_small() ? "s" : "b") << " y=" << y
                                            << (y.is_small() ? "s" : "b"));
            const mpq_class a = x.to_mpq(), b = y.to_mpq();
            expect_value(a + b, x + y);
            expect_value(a - b, x - y);
            expect_value(a * b, x * y);
            // A zero divisor throws; that has its own test below.
            if (b != 0) {
                expect_value(a / b, x / y);
            }
            QNumber acc(x);
            acc.self_addmul(x, y);
            expect_value(a + a * b, acc);
            EXPECT_EQ(a < b, x < y);
            EXPECT_EQ(a == b, x == y);
            EXPECT_EQ(a <= b, x <= y);
            EXPECT_EQ(a >= b, x >= y);
            // to_long does not report values outside the range of long, so only integers that
            // survive the round trip are compared with a plain long.
            if (y.is_integral() && y.to_mpq() == mpq_class(y.to_long())) {
                long c = y.to_long();
                EXPECT_EQ(a == b, x == c);
                EXPECT_EQ(a >= b, x >= c);
                EXPECT_EQ(b <= a, c <= x);
                EXPECT_EQ(a < b, x < c);
            }
            if (a == b) {
                // Equal values must hash alike whatever their form, or a hash table could hold the
                // same number twice.
                EXPECT_EQ(Hasher<QNumber>()(x), Hasher<QNumber>()(y));
            }
        }
        expect_value(-x.to_mpq(), x.neg());
        expect_value(abs(x.to_mpq()), abs(x));
        if (!x.is_zero()) {
            expect_value(1 / x.to_mpq(), x.inv());
        }
        mpz_class fl;
        // mpz_fdiv_q rounds towards minus infinity, as floor must: -7/2 gives -4, not -3.
        mpz_fdiv_q(fl.get_mpz_t(), x.to_mpq().get_num_mpz_t(), x.to_mpq().get_den_mpz_t());
        expect_value(mpq_class(fl), x.floor());
    }
}

TEST(QNumber, FormsAtTheEdges)
{
    QNumber up = QNumber(kMax) + QNumber(1);
    EXPECT_FALSE(up.is_small());
    expect_value(mpq_class(mpz_class(1) << 63), up);
    // The result is LONG_MIN, which fits a long but is not allowed in the small form.
    QNumber down = QNumber(-kMax) - QNumber(1);
    EXPECT_FALSE(down.is_small());
    EXPECT_EQ(QNumber(LONG_MIN), down);

    QNumber twice = QNumber(kP62) * QNumber(2);
    EXPECT_FALSE(twice.is_small());
    // The form of a zero product depends on the other operand: the integer 2^63 times 0 stays big,
    // while 1/2^63 times 0 becomes small. Code must therefore ask is_zero and not infer zero from
    // the form.
    QNumber big_zero = twice * QNumber(0);
    EXPECT_FALSE(big_zero.is_small());
    EXPECT_TRUE(big_zero.is_zero());
    expect_value(0, big_zero);
    QNumber tiny = QNumber(1) / twice;
    EXPECT_FALSE(tiny.is_small());
    QNumber small_zero = tiny * QNumber(0);
    EXPECT_TRUE(small_zero.is_small());
    EXPECT_EQ(0, small_zero);

    // Assigning a small value keeps a big target big; a big value makes any target big.
    QNumber target = twice;
    target = QNumber(5);
    EXPECT_FALSE(target.is_small());
    EXPECT_EQ(5, target);
    QNumber s(3);
    s = twice;
    EXPECT_FALSE(s.is_small());
    EXPECT_EQ(twice, s);
    s = s;
    EXPECT_EQ(twice, s);

    EXPECT_EQ(QNumber(1), QNumber(1, 2) + QNumber(1, 2));
    EXPECT_TRUE((QNumber(1, 2) + QNumber(1, 2)).is_small());
    EXPECT_EQ(QNumber(1, 2), QNumber(1, 6) + QNumber(1, 3));
    expect_value(0, QNumber(1, 3) - QNumber(1, 3));
}

TEST(QNumber, SelfOperandsInBothForms)
{
    // With the same object on both sides, an operation must not overwrite a part it still has to
    // read. Doubling 2^62 + 5 also leaves the small range, so the form changes during such a call.
    // x is reset before each step because the previous one replaced it.
    for (const QNumber& start : {QNumber(-7, 3), as_big(QNumber(-7, 3)), QNumber(kP62 + 5), QNumber(3)}) {
        const mpq_class v = start.to_mpq();
        QNumber x = start;
        x += x;
        expect_value(v + v, x);
        x = start;
        x *= x;
        expect_value(v * v, x);
        x = start;
        x -= x;
        expect_value(0, x);
        x = start;
        x /= x;
        expect_value(1, x);
        x = start;
        x.self_addmul(x, x);
        expect_value(v + v * v, x);
    }
}

TEST(QNumber, IntegerDivisionTruncatesInBothForms)
{
    struct Case {
        long a, d, q, r;
    };
    // The quotient is cut towards zero and the remainder takes the sign of the dividend: -7 by 2
    // gives -3 and -1, as -3 * 2 - 1 = -7.
    const Case cases[] = {{-7, 2, -3, -1}, {7, -2, -3, 1}, {7, 2, 3, 1}, {-7, -2, 3, -1}, {6, 3, 2, 0}, {0, 5, 0, 0},
                          {kMax, -1, -kMax, 0}, {kMax, 2, kMax / 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " divmod " << c.d);
        // The two bits of the counter choose the forms: bit 0 makes a big, bit 1 makes d big. Only
        // the round with neither yields a small quotient.
        for (int forms = 0; forms < 4; ++forms) {
            QNumber a = forms & 1 ? as_big(QNumber(c.a)) : QNumber(c.a);
            QNumber d = forms & 2 ? as_big(QNumber(c.d)) : QNumber(c.d);
            QNumber q(99), r(99);
            a.divmod(d, q, r);
            EXPECT_EQ(c.q, q);
            EXPECT_EQ(c.r, r);
            expect_normal(q);
            expect_normal(r);
            EXPECT_EQ(forms == 0, q.is_small());
        }
    }
    // Results may be written over an operand.
    QNumber a(-7), d(2);
    a.divmod(d, d, a);
    EXPECT_EQ(-3, d);
    EXPECT_EQ(-1, a);
    // A big quotient out of big operands.
    QNumber big = QNumber(kMax) * QNumber(4);
    QNumber q, r;
    big.divmod(QNumber(-3), q, r);
    expect_value(mpq_class(mpz_class(kMax) * 4 / -3), q);
    expect_value(mpq_class(mpz_class(kMax) * 4 % -3), r);
}

TEST(QNumber, FloorAndDecompose)
{
    for (const QNumber& x : {QNumber(-7, 2), as_big(QNumber(-7, 2))}) {
        EXPECT_EQ(-4, x.floor());
        QNumber y = x;
        // Unlike floor, self_decompose cuts towards zero: it returns -3 and leaves -1/2 in y,
        // where floor gives -4. Whole part and rest always add up to the old value.
        EXPECT_EQ(-3, y.self_decompose());
        EXPECT_EQ(QNumber(-1, 2), y);
        expect_normal(y);
    }
    for (const QNumber& x : {QNumber(7, 2), as_big(QNumber(7, 2)), QNumber(-5), as_big(QNumber(-5))}) {
        QNumber y = x;
        QNumber whole = y.self_decompose();
        expect_value(x.to_mpq(), whole + y);
        expect_normal(y);
    }
    // This is -2^63 - 1/2. Its floor is one below LONG_MIN and so outside the range of long, while
    // the part cut towards zero is LONG_MIN itself.
    QNumber low = QNumber(LONG_MIN) - QNumber(1, 2);
    EXPECT_EQ(QNumber(LONG_MIN) - QNumber(1), low.floor());
    EXPECT_EQ(QNumber(LONG_MIN), low.self_decompose());
    EXPECT_EQ(QNumber(-1, 2), low);
}

TEST(QNumber, GcdAndLcm)
{
    struct Case {
        long a, b, g, l;
    };
    // Results are never negative. The gcd of 0 and -5 is 5, that of two zeros is 0, and the lcm is
    // 0 as soon as one operand is.
    const Case cases[] = {{0, 0, 0, 0}, {-4, 6, 2, 12}, {0, -5, 5, 0}, {7, 0, 7, 0}, {1, -9, 1, 9}, {12, 18, 6, 36}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
        for (int forms = 0; forms < 4; ++forms) {
            QNumber a = forms & 1 ? as_big(QNumber(c.a)) : QNumber(c.a);
            QNumber b = forms & 2 ? as_big(QNumber(c.b)) : QNumber(c.b);
            EXPECT_EQ(c.g, gcd(a, b));
            EXPECT_EQ(c.l, lcm(a, b));
        }
    }
    // Two odd numbers that differ by 2 have no common factor, so the lcm is their full product,
    // close to 2^124. For 2^62 and 2 the plain product would be too large as well, but the lcm is
    // only 2^62 and stays small.
    QNumber l = lcm(QNumber(kP62 + 1), QNumber(kP62 - 1));
    EXPECT_FALSE(l.is_small());
    expect_value(mpq_class(mpz_class(kP62 + 1) * mpz_class(kP62 - 1)), l);
    EXPECT_TRUE(lcm(QNumber(kP62), QNumber(2)).is_small());
    EXPECT_EQ(gcd(QNumber(LONG_MIN), QNumber(kP62 * -1)), QNumber(kP62));
}

TEST(QNumber, ZeroDivisorsAreRefused)
{
    QNumber q, r;
    EXPECT_THROW(QNumber(1, 0), Exception);
    EXPECT_THROW(QNumber(mpz_class(1), mpz_class(0)), Exception);
    EXPECT_THROW(QNumber(3) / QNumber(0), Exception);
    // Both forms need the check before dividing, since GMP ends the program on a zero divisor
    // instead of throwing.
    EXPECT_THROW(as_big(QNumber(LONG_MIN)) / as_big(QNumber(0)), Exception);
    EXPECT_THROW(QNumber(0).inv(), Exception);
    EXPECT_THROW(as_big(QNumber(0)).inv(), Exception);
    EXPECT_THROW(QNumber(3).divmod(QNumber(0), q, r), Exception);
    EXPECT_THROW(QNumber(LONG_MIN).divmod(QNumber(0), q, r), Exception);
}

TEST(QNumber, IntegerBitQueries)
{
    const QNumber p64 = QNumber(kP62) * QNumber(4);
    // The value is 88 = 64 + 16 + 8, with bits 3, 4 and 6 set. From bit 7 on scan1 finds nothing
    // and returns ULONG_MAX, and clearing bit 4 leaves 72.
    for (const QNumber& x : {QNumber(0b1011000), as_big(QNumber(0b1011000))}) {
        EXPECT_TRUE(x.test_bit(3));
        EXPECT_FALSE(x.test_bit(5));
        EXPECT_FALSE(x.test_bit(200));
        EXPECT_EQ(3u, x.scan1(0));
        EXPECT_EQ(4u, x.scan1(4));
        EXPECT_EQ(ULONG_MAX, x.scan1(7));
        EXPECT_EQ(7u, x.bit_length());
        EXPECT_TRUE(x.less_than_pow2(7));
        EXPECT_FALSE(x.less_than_pow2(6));
        EXPECT_EQ(88, x.to_long());
        EXPECT_TRUE(x.is_int32());
        QNumber y = x;
        y.clear_bit(4);
        EXPECT_EQ(72, y);
        y.clear_bit(100);
        EXPECT_EQ(72, y);
    }
    // Negative numbers are read as two's complement without end, so each high bit of -1 is set.
    EXPECT_TRUE(QNumber(-1).test_bit(100));
    EXPECT_TRUE(p64.test_bit(64));
    EXPECT_EQ(64u, p64.scan1(0));
    EXPECT_EQ(65u, p64.bit_length());
    EXPECT_FALSE(p64.less_than_pow2(64));
    EXPECT_TRUE(p64.less_than_pow2(65));
    // 2^64 has no bit set within the width of a long, so the conversion gives 0 without an error;
    // callers have to check the range first.
    EXPECT_EQ(0, p64.to_long());
    EXPECT_FALSE(p64.is_int32());
    EXPECT_FALSE(QNumber(1L << 31).is_int32());
    EXPECT_TRUE(QNumber(INT_MIN).is_int32());
    EXPECT_FALSE(QNumber(1, 2).is_int32());
    EXPECT_TRUE(QNumber(kMax).less_than_pow2(63));
    EXPECT_FALSE(QNumber(kMax).less_than_pow2(62));
    EXPECT_TRUE((p64 - QNumber(1, 2)).less_than_pow2(64));
    QNumber c = p64 + QNumber(1);
    c.clear_bit(64);
    EXPECT_EQ(1, c);
    // LONG_MIN + 1 has only its top and lowest bits set. Clearing bit 0 leaves LONG_MIN, which
    // forces a change to the big form.
    QNumber m(LONG_MIN + 1);
    m.clear_bit(0);
    EXPECT_EQ(QNumber(LONG_MIN), m);
    EXPECT_FALSE(m.is_small());
}

TEST(QNumber, NumeratorAndDenominator)
{
    for (const QNumber& x : {QNumber(-7, 3), as_big(QNumber(-7, 3))}) {
        EXPECT_EQ(-7, x.get_num());
        EXPECT_EQ(3, x.get_den());
        EXPECT_EQ(-7, x.get_num_mpz());
        EXPECT_EQ(3, x.get_den_mpz());
        EXPECT_EQ(-1, x.sign());
        EXPECT_FALSE(x.is_integral());
    }
    EXPECT_TRUE(as_big(QNumber(1)).is_one());
    EXPECT_TRUE(as_big(QNumber(4)).is_integral());
    EXPECT_EQ(0, as_big(QNumber(0)).sign());
}

#if BRON_MACOS_BUILD
TEST(QNumber, SmallGcdsAreRemembered)
{
    // Has to run first: reducing 6/4 is what fills the cache. The table is indexed by first
    // operand * 1024 + second, and the gcd is entered for both sequences of the operands.
    EXPECT_EQ(QNumber(3, 2), QNumber(6, 4));
    EXPECT_EQ(2u, gcd_cache[6 * 1024 + 4]);
    EXPECT_EQ(2u, gcd_cache[4 * 1024 + 6]);
}
#endif

} // namespace
} // namespace bron
