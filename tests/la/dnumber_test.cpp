/*
 * Checks arithmetic, ordering, rounding and printing of numbers <r,d>, a rational r plus d times
 * an infinitesimal delta, together with plus and minus infinity. Copies share one counted record,
 * which word() identifies, and a write to a shared record must first move the writer to its own.
 * Several tests therefore compare the untouched copy as well as the result. add_scaled is held
 * against the separate multiply and add that it replaces.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "theories/la/dnumber.h"

namespace bron {
namespace la {
namespace {

QNumber q(long n, long d = 1) { return QNumber(n, d); }

TEST(DNumber, AddingToASharedRecordLeavesTheOtherHolder)
{
    DNumber y(q(1), q(2));
    DNumber x;
    x = y;
    EXPECT_EQ(x.word(), y.word());
    // The parts add separately: 1 + 3 = 4 and 2 - 1 = 1. Since y holds the same record, x must
    // leave it before writing, or y would change too.
    x += DNumber(q(3), q(-1));
    EXPECT_EQ(y.to_str(), "<1,2>");
    EXPECT_EQ(x.to_str(), "<4,1>");
    // Unshared now: the next addition writes in place.
    uintptr_t w = x.word();
    x += DNumber(q(1), q(0));
    EXPECT_EQ(x.word(), w);
    EXPECT_EQ(x.to_str(), "<5,1>");

    DNumber z;
    // z starts out as the shared zero. Writing in place would turn every default-constructed
    // number into 7, so the next checks look at a new one and at the count on zero.
    z += DNumber(q(7));
    EXPECT_EQ(DNumber().to_str(), "<0,0>");
    EXPECT_EQ(DNumber::zero.count, 2);
    EXPECT_EQ(z.to_str(), "<7,0>");
}

TEST(DNumber, InfinitiesKeepTheirArithmeticSigns)
{
    DNumber x(q(3));
    x += DNumber::plus_inf;
    EXPECT_TRUE(x.is_plus_inf());
    DNumber m = DNumber::minus_inf;
    m += DNumber(q(5));
    EXPECT_TRUE(m.is_minus_inf());

    DNumber f(q(2), q(1));
    EXPECT_TRUE((f - DNumber::plus_inf).is_minus_inf());
    EXPECT_TRUE((f - DNumber::minus_inf).is_plus_inf());
    EXPECT_TRUE((f + DNumber::minus_inf).is_minus_inf());
    EXPECT_TRUE((DNumber::plus_inf - f).is_plus_inf());
    EXPECT_TRUE((DNumber::plus_inf * q(-2)).is_minus_inf());
    EXPECT_TRUE((DNumber::minus_inf * q(-1, 3)).is_plus_inf());
    EXPECT_TRUE((DNumber::plus_inf * q(4)).is_plus_inf());
    // Scaling an infinity by zero leaves it as it was; it does not become 0.
    EXPECT_TRUE((DNumber::plus_inf * q(0)).is_plus_inf());
    EXPECT_EQ((f * q(-3, 2)).to_str(), "<-3,-3/2>");
}

TEST(DNumber, Comparisons)
{
    EXPECT_EQ(cmp(DNumber::minus_inf, DNumber::plus_inf), -1);
    DNumber x(q(1), q(1));
    EXPECT_EQ(cmp(x, x), 0);
    QNumber huge = QNumber::from_str("10000000000000000000000000000000000000000000000000");
    // However large the finite parts are, they stay strictly between the infinities.
    EXPECT_LT(DNumber::minus_inf, DNumber(huge.neg(), q(-1)));
    EXPECT_GT(DNumber::plus_inf, DNumber(huge, q(1)));
    EXPECT_LT(DNumber(q(1), q(-1)), DNumber(q(1)));
    EXPECT_LT(DNumber(q(1)), DNumber(q(1), q(1)));
    // Delta is smaller than any positive rational, so 1 < 2 decides and the parts 100 and -100 do
    // not matter. The delta part counts only when the rationals are equal, as in the two lines
    // above.
    EXPECT_LT(DNumber(q(1), q(100)), DNumber(q(2), q(-100)));
    EXPECT_EQ(DNumber(q(3, 2), q(0)), DNumber(q(3, 2)));
    EXPECT_EQ(DNumber(), DNumber(0, 0));
}

// Delta moves the floor only when the rational part is an integer: <2,-1> lies just below 2 and
// gives 1, while <7/3,-1> still gives 2.
TEST(DNumber, FloorAndPrintedForms)
{
    struct Case {
        DNumber v;
        long floor;
    } cases[] = {
        {DNumber(q(-3, 2), q(5)), -2}, {DNumber(0, -1), -1}, {DNumber(0, 0), 0},
        {DNumber(2, -1), 1},           {DNumber(2, 0), 2},   {DNumber(2, 1), 2},
        {DNumber(q(7, 3), q(-1)), 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.v.floor(), q(c.floor)) << c.v;
    }
    EXPECT_EQ(DNumber(q(3, 2), q(-1)).to_str(), "<3/2,-1>");
    EXPECT_EQ(DNumber(q(1, 3)).to_str(), "<1/3,0>");
    EXPECT_EQ(DNumber::minus_inf.to_str(), "-INF");
    EXPECT_EQ(DNumber::plus_inf.to_str(), "+INF");
    std::ostringstream out;
    out << DNumber(1, 2);
    EXPECT_EQ(out.str(), "<1,2>");
}

TEST(DNumber, BigPartsSurviveSharing)
{
    QNumber huge = QNumber::from_str("123456789012345678901234567890/7");
    DNumber a(huge, huge);
    DNumber b = a;
    // Both operands are the same record here, so b has to read a's value and detach before storing
    // the doubled parts.
    b += a;
    EXPECT_EQ(b.r(), huge * q(2));
    EXPECT_EQ(a.r(), huge);
}

TEST(DNumber, AddScaledIsAddingTheProduct)
{
    QNumber huge = QNumber::from_str("123456789012345678901234567890/7");
    const std::vector<DNumber> values = {DNumber(),          DNumber(q(3), q(-2)),    DNumber(q(1, 3), q(5, 7)),
                                         DNumber(huge, q(1)), DNumber(q(4), huge),      DNumber::plus_inf,
                                         DNumber::minus_inf};
    const std::vector<QNumber> factors = {q(0), q(1), q(-1), q(2, 3), q(-5, 9), huge, q(0) - huge};
    for (DNumber const& a : values) {
        for (DNumber const& b : values) {
            for (QNumber const& k : factors) {
                // The expected value comes from the two-step form, so the cases that mix
                // infinities, zero factors and big numbers need no table of their own.
                DNumber want = a;
                want += b * k;
                // Unshared, then shared with a copy that must keep its value.
                DNumber x(a.is_inf() ? a : DNumber(a.r(), a.d()));
                x.add_scaled(b, k);
                EXPECT_EQ(full_cmp(x, want), 0) << a << " + " << b << " * " << k;
                const std::string before = a.to_str();
                DNumber y = a;
                y.add_scaled(b, k);
                EXPECT_EQ(full_cmp(y, want), 0) << a << " + " << b << " * " << k;
                EXPECT_EQ(a.to_str(), before);
            }
        }
    }
    // The operand may be the number itself.
    DNumber z(q(2), q(3));
    // Operand and target are one object, so a part must not be overwritten before it is used: 2 +
    // 5*2 = 12 and 3 + 5*3 = 18.
    z.add_scaled(z, q(5));
    EXPECT_EQ(z.to_str(), "<12,18>");
    DNumber big(huge, huge);
    big.add_scaled(big, q(-1));
    EXPECT_EQ(big.to_str(), "<0,0>");
}

#if BRON_MACOS_BUILD
TEST(DNumber, PoolReusesTheLastFreedRecord)
{
    uintptr_t w;
    {
        // The inner block ends a's life, so its record is free by the time b is built and is the
        // first one handed out again.
        DNumber a(q(5));
        w = a.word();
    }
    DNumber b(q(6));
    EXPECT_EQ(b.word(), w);
}
#endif

} // namespace
} // namespace la
} // namespace bron
