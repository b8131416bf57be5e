// Continued-fraction convergents of tangent points and their two caches.
#if BRON_LINUX_BUILD

#include <gtest/gtest.h>

#include "theories/na/rational_approximation.h"

namespace bron {
namespace {

// The order counts the quotients used: 355/113 expands to 3, 7, 16, so order 2 gives 3 + 1/7 =
// 22/7, and an order past the end gives the exact value. Negative values are cut toward zero, so
// -7/3 starts with -2 and not -3.
TEST(RationalApproximation, Convergents)
{
    struct Case {
        QNumber value;
        unsigned order;
        QNumber expected;
    } const cases[] = {
        {QNumber(355, 113), 1, QNumber(3)},      {QNumber(355, 113), 2, QNumber(22, 7)},
        {QNumber(355, 113), 3, QNumber(355, 113)}, {QNumber(355, 113), 9, QNumber(355, 113)},
        {QNumber(3, 4), 1, QNumber(0)},          {QNumber(3, 4), 2, QNumber(1)},
        {QNumber(3, 4), 3, QNumber(3, 4)},       {QNumber(7, 2), 1, QNumber(3)},
        {QNumber(-7, 3), 1, QNumber(-2)},        {QNumber(-7, 3), 2, QNumber(-7, 3)},
        {QNumber(-7, 2), 1, QNumber(-3)},        {QNumber(5), 1, QNumber(5)},
        {QNumber(0), 4, QNumber(0)},             {QNumber(-4), 3, QNumber(-4)},
    };
    for (Case const& c : cases) {
        // A new cache per case keeps the expansion one row stores for 355/113 from serving the
        // next rows with that value.
        na::RationalApproximationCache cache;
        EXPECT_EQ(c.expected, na::approximate_rational(cache, c.value, c.order)) << c.value << " " << c.order;
        // Asked again: the cached number.
        EXPECT_EQ(c.expected, na::approximate_rational(cache, c.value, c.order));
    }
}

TEST(RationalApproximation, ExpansionsAreKeptAndCut)
{
    na::RationalApproximationCache cache;
    const QNumber pi(355, 113);
    EXPECT_EQ(QNumber(3), na::approximate_rational(cache, pi, 1));
    EXPECT_EQ(QNumber(355, 113), na::approximate_rational(cache, pi, 3));
    // The stored expansion is never replaced by a longer one.
    ASSERT_NE(cache.expansions.end(), cache.expansions.find(pi));
    // Order 1 came first and stored one quotient; the exact answer for order 3 must not depend on
    // that short expansion.
    EXPECT_EQ(1u, cache.expansions.find(pi)->second.quotients.size());

    na::RationalApproximationCache other;
    EXPECT_EQ(QNumber(355, 113), na::approximate_rational(other, pi, 3));
    EXPECT_EQ(QNumber(3), na::approximate_rational(other, pi, 1));
    // Here order 3 came first, and the later request for order 1 leaves all three quotients in
    // place.
    EXPECT_EQ(3u, other.expansions.find(pi)->second.quotients.size());
    // A negative setting read as unsigned: expanded until exact.
    EXPECT_EQ(pi, na::approximate_rational(other, pi, static_cast<unsigned>(-1)));
}

} // namespace
} // namespace bron

#endif
