// The checked build's invariant checks of the simplex: each stops the program
// on a state broken by hand, and none fires on the states a check leaves.
#include <gtest/gtest.h>

#include "foundation/check.h"
#include "tests/la/simplex_fixtures.h"
#include "tests/la/simplex_probe.h"
#include "theories/la/simplex.h"

namespace bron {
namespace la {
namespace {

using namespace fixtures;

// x3 = x1 + x2 with x1 in [0, 4], x2 in [1, 5] and x3 >= 3, checked.
struct Checked {
    Solver s{false, 0};
    Checked()
    {
        s.tell_equation(100, defn(3, {{1, 1}, {1, 2}}));
        s.tell_lower_bound(1, 1, DNumber(0, 0));
        s.tell_upper_bound(2, 1, DNumber(4, 0));
        s.tell_lower_bound(3, 2, DNumber(1, 0));
        s.tell_upper_bound(4, 2, DNumber(5, 0));
        s.tell_lower_bound(5, 3, DNumber(3, 0));
        for (int id = 1; id <= 5; ++id) {
            EXPECT_TRUE(s.push_constraint(id));
        }
        EXPECT_TRUE(s.check(false));
    }
    // A variable that is not basic (3 may have pivoted out).
    int nonbasic() const { return s.tableau_.is_basic(1) ? 2 : 1; }
};

class SimplexInvariants : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!checked_build) {
            GTEST_SKIP() << "a release build has no invariant checks";
        }
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

TEST_F(SimplexInvariants, HoldAfterChecks)
{
    Checked c;
    SimplexProbe::check_invariants(c.s, true);
    // A failed check (x1 <= 0 and x2 <= 2 leave x3 below 3): rows still hold.
    c.s.tell_upper_bound(6, 1, DNumber(0, 0));
    c.s.tell_upper_bound(7, 2, DNumber(2, 0));
    ASSERT_TRUE(c.s.push_constraint(6));
    ASSERT_TRUE(c.s.push_constraint(7));
    EXPECT_FALSE(c.s.check(false));
    SimplexProbe::check_invariants(c.s, false);
}

TEST_F(SimplexInvariants, BasicValueOffItsRow)
{
    Checked c;
    const int b = c.s.tableau_.rows().begin()->first;
    EXPECT_DEATH(
        {
            SimplexProbe::cur_beta(c.s)[b] += DNumber(1, 0);
            SimplexProbe::check_invariants(c.s, false);
        },
        "eval_equation");
}

TEST_F(SimplexInvariants, BasicVariableInAnotherRow)
{
    Checked c;
    const int b = c.s.tableau_.rows().begin()->first;
    // A second row naming b: x7 = b.
    Equation e = defn(7, {{1, b}});
    EXPECT_DEATH(
        {
            c.s.tableau_.add_row(7, e);
            SimplexProbe::check_invariants(c.s, false);
        },
        "is_basic|get_col");
}

TEST_F(SimplexInvariants, NonBasicOutOfBounds)
{
    Checked c;
    const int x = c.nonbasic();
    auto move = [&] {
        // Past the upper bound, the row kept in step.
        c.s.update(x, DNumber(9, 0), SimplexProbe::cur_beta(c.s));
        SimplexProbe::check_invariants(c.s, true);
    };
    EXPECT_DEATH(move(), "upper");
}

} // namespace
} // namespace la
} // namespace bron
