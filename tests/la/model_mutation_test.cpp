// Model mutation: shared values of interface variables move apart inside
// intervals that keep every bound and the integrality of integer variables.
#include <gtest/gtest.h>

#include <set>

#include "tests/la/simplex_fixtures.h"
#include "tests/la/simplex_probe.h"
#include "theories/la/model_mutation.h"

namespace bron {
namespace la {
namespace {

using namespace fixtures;

// Interface variables 1..n in no row, each in [lo, hi], all at value.
struct Free {
    Solver s{false, 0};
    Free(int n, const DNumber& lo, const DNumber& hi, const DNumber& value)
    {
        for (int v = 1; v <= n; ++v) {
            if (!lo.is_inf()) {
                s.tell_lower_bound(2 * v, v, lo);
            }
            s.tell_upper_bound(2 * v + 1, v, hi);
            s.interface_vars_.insert(v);
        }
        for (int id = 2; id <= 2 * n + 1; ++id) {
            if (s.constraints_.find(id) != s.constraints_.end()) {
                EXPECT_TRUE(s.push_constraint(id));
            }
        }
        for (int v = 1; v <= n; ++v) {
            s.update(v, value, SimplexProbe::cur_beta(s));
        }
        EXPECT_TRUE(s.check(false));
    }
};

// x3 = c * x1, told as the solver's equation 100 with x3 basic.
void tell_scaled_row(Solver& s, const QNumber& c)
{
    Equation e;
    e.add_var(c, 1);
    e.add_var(q(-1), 3);
    e.set_basic_word(3);
    s.tell_equation(100, e);
}

TEST(ModelMutation, FreeVariables)
{
    const DNumber none = DNumber::minus_inf;
    struct Case {
        int n;
        DNumber lo, hi, value;
        bool integer;
        std::vector<DNumber> expected;
    } cases[] = {
        {2, DNumber(0, 0), DNumber(10, 0), DNumber(5, 0), false, {DNumber(0, 0), DNumber(5, 0)}},
        {2, DNumber(0, 0), DNumber(10, 0), DNumber(0, 0), false, {DNumber(0, 1), DNumber(0, 0)}},
        {2, DNumber(0, 0), DNumber(10, 0), DNumber(3, 0), true, {DNumber(0, 0), DNumber(3, 0)}},
        {3, DNumber(0, 0), DNumber(10, 0), DNumber(7, 0), false, {DNumber(0, 0), DNumber(0, 1), DNumber(7, 0)}},
        // No lower limit: below every value met.
        {2, none, DNumber(10, 0), DNumber(4, 0), false, {DNumber(3, 0), DNumber(4, 0)}},
        // An integer interval that rounds to nothing: the value stays.
        {2, DNumber(QNumber(1L, 3L)), DNumber(QNumber(2L, 3L)), DNumber(QNumber(1L, 2L)), true,
         {DNumber(QNumber(1L, 2L)), DNumber(QNumber(1L, 2L))}},
    };
    for (const Case& c : cases) {
        Free f(c.n, c.lo, c.hi, c.value);
        IntSet ints;
        if (c.integer) {
            ints.vars = {1, 2, 3};
        }
        f.s.do_model_mutation(ints);
        for (int v = 1; v <= c.n; ++v) {
            EXPECT_EQ(SimplexProbe::cur_beta(f.s)[v], c.expected[v - 1]) << "x" << v << " from " << c.value;
            EXPECT_EQ(SimplexProbe::saved_beta(f.s)[v], SimplexProbe::cur_beta(f.s)[v]);
        }
        EXPECT_TRUE(SimplexProbe::changed_vars(f.s).empty());
    }
}

TEST(ModelMutation, IntegerRowsBlockCandidates)
{
    // b = 1/2 x1 with b integer in [0, 5]; x1, x2 integers at 2; x4 holds 0.
    Solver s(false, 0);
    tell_scaled_row(s, q(1, 2));
    s.tell_lower_bound(1, 3, DNumber(0, 0));
    s.tell_upper_bound(2, 3, DNumber(5, 0));
    s.tell_lower_bound(3, 2, DNumber(0, 0));
    s.tell_upper_bound(4, 2, DNumber(10, 0));
    s.tell_lower_bound(5, 4, DNumber(0, 0));
    s.tell_lower_bound(6, 1, DNumber(-50, 0));
    for (int id = 1; id <= 6; ++id) {
        ASSERT_TRUE(s.push_constraint(id));
    }
    s.update(1, DNumber(2, 0), SimplexProbe::cur_beta(s));
    s.update(2, DNumber(2, 0), SimplexProbe::cur_beta(s));
    ASSERT_TRUE(s.check(false));
    ASSERT_TRUE(s.tableau_.is_basic(3));
    for (int v : {1, 2, 3, 4}) {
        s.interface_vars_.insert(v);
    }
    s.do_model_mutation(IntSet{{1, 2, 3, 4}});
    // x1: 0 is taken by x4, 1 makes b = 1/2, 2 is its own value, 3 makes b = 3/2: it ends at 4.
    EXPECT_EQ(SimplexProbe::cur_beta(s)[1], DNumber(4, 0));
    EXPECT_EQ(SimplexProbe::cur_beta(s)[3], DNumber(2, 0));
    EXPECT_EQ(SimplexProbe::cur_beta(s)[2], DNumber(2, 0)) << "x2 is alone in its class by now";
    EXPECT_EQ(SimplexProbe::cur_beta(s)[4], DNumber(0, 0));
}

TEST(ModelMutation, EliminatedIntegersStayIntegral)
{
    // b = 1/2 x1 with b integer and unbounded, so eliminated; x1, x2 integers
    // in [-9, 9] share 0. x1's first candidate -9 would make b = -9/2.
    Solver s(false, 0);
    tell_scaled_row(s, q(1, 2));
    for (int v : {1, 2}) {
        s.tell_lower_bound(2 * v, v, DNumber(-9, 0));
        s.tell_upper_bound(2 * v + 1, v, DNumber(9, 0));
    }
    for (int id = 2; id <= 5; ++id) {
        ASSERT_TRUE(s.push_constraint(id));
    }
    ASSERT_TRUE(s.check(false));
    ASSERT_TRUE(s.tableau_.is_eliminated(3));
    s.interface_vars_.insert(1);
    s.interface_vars_.insert(2);
    s.do_model_mutation(IntSet{{1, 2, 3}});
    EXPECT_EQ(SimplexProbe::cur_beta(s)[1], DNumber(-8, 0));
    EXPECT_EQ(SimplexProbe::cur_beta(s)[2], DNumber(0, 0));
    DNumber b;
    ASSERT_TRUE(s.get_abstract_value(3, &b));
    EXPECT_EQ(b, DNumber(-4, 0));
}

TEST(ModelMutation, CandidatesAreBoundedForRealsAndIntegers)
{
    // b = x1 / 1000 integer: only every 1000th value of x1 keeps b integral,
    // so the first 100 candidates all fail and x1 keeps its value.
    for (bool integer : {false, true}) {
        Solver s(false, 0);
        tell_scaled_row(s, q(1, 1000));
        s.tell_lower_bound(1, 1, DNumber(0, 0));
        s.tell_upper_bound(2, 1, DNumber(1000000, 0));
        s.tell_lower_bound(3, 2, DNumber(0, 0));
        s.tell_upper_bound(4, 3, DNumber(1000000, 0));
        for (int id = 1; id <= 4; ++id) {
            ASSERT_TRUE(s.push_constraint(id));
        }
        ASSERT_TRUE(s.check(false));
        s.interface_vars_.insert(1);
        s.interface_vars_.insert(2);
        IntSet ints{{3}};
        if (integer) {
            ints.vars.insert(1);
        }
        s.do_model_mutation(ints);
        EXPECT_EQ(SimplexProbe::cur_beta(s)[1], DNumber(0, 0)) << integer;
        EXPECT_EQ(SimplexProbe::cur_beta(s)[3], DNumber(0, 0));
    }
}

TEST(ModelMutation, StaleCheckEntriesDoNotBlockMoves)
{
    Free f(2, DNumber(0, 0), DNumber(10, 0), DNumber(5, 0));
    SimplexProbe::to_check(f.s).insert(1); // within its bounds: stale
    f.s.do_model_mutation(IntSet{});
    EXPECT_EQ(SimplexProbe::cur_beta(f.s)[1], DNumber(0, 0));
}

} // namespace
} // namespace la
} // namespace bron
