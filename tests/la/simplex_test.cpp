/*
 * Drives the simplex solver through small hand-made problems and compares its bound stacks,
 * assignments, proofs and printed text with exact expected values. A typical test tells equations
 * and bounds under integer ids, pushes some of those ids, runs a check and pops them again. Two
 * bounds that clash on one variable are refused at the push, while a clash that runs through a row
 * shows only in the check. Either way the solver stays in conflict until a pop, so the order of
 * calls is part of what is tested.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

#include "tests/la/simplex_fixtures.h"
#include "tests/la/simplex_probe.h"
#include "theories/la/simplex.h"

namespace bron {
namespace la {
namespace {

using namespace fixtures;

// The newest element prints first. The one with id -1 and infinite bounds is there before any
// push, so a variable with n pushed elements has a stack of n + 1.
TEST(VariableBounds, PrintedStack)
{
    VariableBounds b;
    EXPECT_EQ(b.to_str(), "{ <-1,0,-INF,+INF> } ");
    b.push_bounds(7, false, DNumber(3, 0), DNumber::plus_inf);
    EXPECT_EQ(b.to_str(), "{ <7,0,<3,0>,+INF> ; <-1,0,-INF,+INF> } ");
}

TEST(Simplex, WeakerBoundPushesNoElement)
{
    Solver s(false, 0);
    s.tell_lower_bound(1, 1, DNumber(3, 0));
    s.tell_lower_bound(2, 1, DNumber(2, 0));
    EXPECT_TRUE(s.push_constraint(1));
    EXPECT_TRUE(s.push_constraint(2));
    // A stack entry pairs the constraint with its variable. Here -1 stands in the variable's
    // place, because x1 >= 2 adds nothing to x1 >= 3 and its pop has no bound to take back.
    EXPECT_EQ(SimplexProbe::constraint_stack(s).back(), std::make_pair(2, -1));
    EXPECT_EQ(s.pop_constraint(), 2);
    EXPECT_EQ(s.lower(1), DNumber(3, 0));
    // No check has run: the push of x1 >= 3 alone moved the current value to 3.
    EXPECT_EQ(SimplexProbe::cur_beta(s)[1], DNumber(3, 0));
    EXPECT_EQ(s.pop_constraint(), 1);
    EXPECT_TRUE(s.lower(1).is_minus_inf());
    EXPECT_EQ(s.num_active_constraints_, 0u);
}

TEST(Simplex, BoundConflictsAtPushTime)
{
    // The second and third cases differ only in the delta part: x1 >= 5 and x1 <= 5 still meet at
    // 5, but <5,-1> means x1 < 5 and leaves no value. In the last case an equality at 4 falls
    // below the lower bound 6.
    struct Case {
        int first_kind;
        DNumber first;
        int second_kind;
        DNumber second;
        bool conflict;
    } cases[] = {
        {RangeConstraint::UPPER_BOUND, DNumber(4, 0), RangeConstraint::LOWER_BOUND, DNumber(5, 0), true},
        {RangeConstraint::LOWER_BOUND, DNumber(5, 0), RangeConstraint::UPPER_BOUND, DNumber(5, 0), false},
        {RangeConstraint::LOWER_BOUND, DNumber(5, 0), RangeConstraint::UPPER_BOUND, DNumber(5, -1), true},
        {RangeConstraint::LOWER_BOUND, DNumber(6, 0), RangeConstraint::EQUAL_BOUND, DNumber(4, 0), true},
    };
    for (const Case& c : cases) {
        Solver s(true, 0);
        s.do_tell_bound(10, 1, c.first, c.first_kind);
        s.do_tell_bound(11, 1, c.second, c.second_kind);
        ASSERT_TRUE(s.push_constraint(10));
        const std::string before = SimplexProbe::var_bounds(s)[1].to_str();
        EXPECT_EQ(s.push_constraint(11), !c.conflict) << c.second;
        if (!c.conflict) {
            continue;
        }
        EXPECT_EQ(s.conflict_, (std::vector<int>{10, 11}));
        EXPECT_TRUE(s.in_conflict_);
        // A refused push must leave the variable's bounds as they were, although the constraint
        // itself stays on the stack until popped.
        EXPECT_EQ(SimplexProbe::var_bounds(s)[1].to_str(), before);
        ASSERT_NE(dynamic_cast<LaComb*>(SimplexProbe::conflict_proof(s)), nullptr);
        size_t entries = SimplexProbe::constraint_stack(s).size();
        EXPECT_FALSE(s.push_constraint(11)); // pending conflict: refused, stack stays balanced
        // An equality takes one entry for each side, even when refused, and a single pop removes
        // both.
        EXPECT_EQ(SimplexProbe::constraint_stack(s).size(), entries + (c.second_kind == RangeConstraint::EQUAL_BOUND ? 2 : 1));
        EXPECT_EQ(s.pop_constraint(), 11);
        EXPECT_FALSE(s.in_conflict_);
        // Constraint 11 was pushed twice, so it takes two pops. The first already ends the
        // conflict, and the second leaves just the entry of constraint 10.
        EXPECT_EQ(s.pop_constraint(), 11);
        EXPECT_EQ(SimplexProbe::constraint_stack(s).size(), 1u);
    }
}

// The two sides of x2 = 4 are separate elements: two on top of the initial one make three, and one
// pop goes back to one.
TEST(Simplex, EqualityPushAndPop)
{
    Solver s(false, 0);
    s.tell_equal_bound(1, 2, DNumber(4, 0));
    EXPECT_TRUE(s.push_constraint(1));
    EXPECT_EQ(SimplexProbe::constraint_stack(s).size(), 2u);
    EXPECT_EQ(SimplexProbe::var_bounds(s)[2].elements_.size(), 3u);
    EXPECT_EQ(s.pop_constraint(), 1);
    EXPECT_TRUE(SimplexProbe::constraint_stack(s).empty());
    EXPECT_EQ(SimplexProbe::var_bounds(s)[2].elements_.size(), 1u);
}

// Row x3 = x1 - x2 (x3 basic): the row conflict and its proof chain.
class RowConflict : public ::testing::Test {
protected:
    RowConflict() : s(true, 0) { s.tell_equation(100, defn(3, {{1, 1}, {-1, 2}})); }
    // Flattens a proof into one string so that its whole shape is compared at once: H with the
    // constraint id for a hypothesis, C(...) for a combination of two premises. It expects a tree
    // of these two kinds only, since a node that is not a LaHyp is read as a LaComb.
    static std::string chain(const proof::Proof* p)
    {
        if (auto h = dynamic_cast<const LaHyp*>(p)) {
            return "H" + std::to_string(h->constraint);
        }
        auto c = dynamic_cast<const LaComb*>(p);
        std::ostringstream out;
        out << "C(" << chain(c->premise1) << "," << *c->coeff2 << "," << chain(c->premise2) << "," << c->row_kind << ","
            << c->bound_sign << "," << c->value_cmp << ")";
        return out.str();
    }
    Solver s;
};

// With x1 <= 2 and x2 >= 0, the row x3 = x1 - x2 gives x3 <= 2, which contradicts x3 >= 5. Bound 8
// fixes x1 but is not needed for this, so the conflict leaves it out.
TEST_F(RowConflict, BelowLowerBound)
{
    s.tell_lower_bound(1, 3, DNumber(5, 0));
    s.tell_upper_bound(2, 1, DNumber(2, 0));
    s.tell_lower_bound(3, 2, DNumber(0, 0));
    s.tell_lower_bound(8, 1, DNumber(2, 0)); // holds x1 at 2
    for (int id : {2, 3, 8}) {
        ASSERT_TRUE(s.push_constraint(id));
    }
    ASSERT_TRUE(s.check(false));
    // The violated bound comes after a successful check, so the failing one has a saved assignment
    // to go back to.
    ASSERT_TRUE(s.push_constraint(1));
    EXPECT_FALSE(s.check(false));
    EXPECT_EQ(s.conflict_, (std::vector<int>{1, 2, 3}));
    // The chain starts from the violated bound H1 and adds one bound per non-basic variable. The
    // fifth field is 1 for x1 and -1 for x2, matching their signs in x1 - x2.
    EXPECT_EQ(chain(SimplexProbe::conflict_proof(s)), "C(C(H1,1,H2,1,1,1),1,H3,1,-1,0)");
    for (int v = 1; v <= 3; ++v) {
        EXPECT_EQ(SimplexProbe::cur_beta(s)[v], SimplexProbe::saved_beta(s)[v]);
    }
    EXPECT_FALSE(s.check(false)); // pending conflict
}

// The mirror case: x1 >= 0 and x2 <= 4 give x3 >= -4, against x3 <= -5. Bound 7 only holds x2 at 4
// and stays out of the conflict. The row kind in the chain is now 2 instead of 1.
TEST_F(RowConflict, AboveUpperBound)
{
    s.tell_upper_bound(4, 3, DNumber(-5, 0));
    s.tell_lower_bound(5, 1, DNumber(0, 0));
    s.tell_upper_bound(6, 2, DNumber(4, 0));
    s.tell_lower_bound(7, 2, DNumber(4, 0));
    for (int id : {5, 6, 7}) {
        ASSERT_TRUE(s.push_constraint(id));
    }
    ASSERT_TRUE(s.check(false));
    ASSERT_TRUE(s.push_constraint(4));
    EXPECT_FALSE(s.check(false));
    EXPECT_EQ(s.conflict_, (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(chain(SimplexProbe::conflict_proof(s)), "C(C(H4,1,H5,2,1,0),1,H6,2,-1,1)");
}

TEST(Simplex, HypothesesAreSharedPerSide)
{
    Solver s(true, 0);
    s.tell_equal_bound(7, 1, DNumber(3, 0));
    LaHyp* up = s.get_or_create_hyp_proof(7, false);
    LaHyp* low = s.get_or_create_hyp_proof(7, true);
    EXPECT_EQ(up->side, -1);
    EXPECT_EQ(low->side, 1);
    EXPECT_EQ(low->constraint, 7);
    EXPECT_EQ(s.get_or_create_hyp_proof(7, false), up);
    // One reference belongs to the solver and two to the calls that returned this object. The loop
    // below gives back the callers' references, and retracting drops the solver's own.
    EXPECT_EQ(up->refcount(), 3);
    for (LaHyp* h : {up, up, low}) {
        proof::Proof::release(h);
    }
    // Retracting releases both sides.
    s.retract_bound(7);
    EXPECT_TRUE(SimplexProbe::hyp_proofs(s).empty());
}

TEST(Simplex, RetractingTheLastBoundResetsTheVariable)
{
    Solver s(false, 0);
    s.tell_equation(100, defn(3, {{1, 1}, {1, 2}}));
    s.tell_lower_bound(1, 1, DNumber(2, 0));
    s.tell_lower_bound(2, 1, DNumber(1, 0));
    s.tell_lower_bound(3, 2, DNumber(1, 0));
    s.tell_lower_bound(4, 3, DNumber(-9, 0));
    ASSERT_TRUE(s.push_constraint(1));
    ASSERT_TRUE(s.check(false));
    // Only x1 >= 2 is pushed; x2 stays at 0, so the row gives 2 + 0 = 2.
    EXPECT_EQ(SimplexProbe::cur_beta(s)[3], DNumber(2, 0));
    s.pop_constraint();
    s.retract_bound(1); // out of tell order: its own id goes, not the last told
    EXPECT_EQ(SimplexProbe::var_constraints(s)[1], (std::vector<int>{2}));
    s.retract_bound(2);
    EXPECT_FALSE(SimplexProbe::var_constraints(s).contains(1));
    // With its last bound gone, x1 returns to zero, and x3 has to follow in both assignments or
    // the row x3 = x1 + x2 would no longer hold.
    EXPECT_EQ(SimplexProbe::cur_beta(s)[1], DNumber());
    EXPECT_EQ(SimplexProbe::saved_beta(s)[1], DNumber());
    EXPECT_EQ(SimplexProbe::cur_beta(s)[3], DNumber());
    EXPECT_EQ(SimplexProbe::saved_beta(s)[3], DNumber());
}

TEST(Simplex, GetExplanationOfAnUnknownIdIsReported)
{
    Solver s(false, 0);
    std::vector<int> out{42};
    EXPECT_FALSE(s.get_explanation(&out, 5));
    EXPECT_EQ(out, (std::vector<int>{42}));
}

// Bounds go to x5 up to xn. For n = 30 that is 26 variables, which becomes the threshold; for n =
// 12 it is only 8, and the threshold stays at 20.
TEST(Simplex, GreedyThresholdCountsConstrainedVariables)
{
    for (int n : {30, 12}) {
        Solver s(false, 0);
        // Slacks n-9..n over 1..n-10: every variable is in the tableau.
        int id = 1;
        for (int k = 0; k < 10; ++k) {
            std::vector<std::pair<long, int>> terms;
            for (int v = 1 + k; v <= n - 10; v += 10) {
                terms.emplace_back(1, v);
            }
            // For n = 12 the sums range over x1 and x2 only, so from k = 2 on no term is found and
            // x1 fills the row.
            if (terms.empty()) {
                terms.emplace_back(1, 1);
            }
            s.tell_equation(1000 + k, defn(n - 9 + k, terms));
        }
        for (int v = 5; v <= n; ++v) {
            s.tell_lower_bound(id++, v, DNumber(0, 0));
        }
        ASSERT_TRUE(s.initialize());
        EXPECT_EQ(SimplexProbe::auto_greedy_threshold(s), n == 30 ? 26u : 20u);
        EXPECT_TRUE(s.tableau_.is_eliminated(1) || !s.tableau_.is_basic(1));
    }
}

TEST(Simplex, StatsAndDebugStatus)
{
    Solver s(false, 0);
    std::vector<std::pair<std::string, std::string>> stats;
    s.get_stats(stats);
    EXPECT_EQ(stats, (std::vector<std::pair<std::string, std::string>>{{"num tableau rows", "0"},
                                                                         {"num tableau variables", "0"}}));
    s.tell_equation(100, defn(3, {{1, 1}, {1, 2}}));
    s.tell_lower_bound(1, 3, DNumber(1, 0));
    s.tell_lower_bound(2, 1, DNumber(0, 0));
    s.tell_upper_bound(3, 2, DNumber(0, 0));
    for (int id : {1, 2, 3}) {
        s.push_constraint(id);
    }
    // x3 starts at 0, below its bound 1. x2 may not rise above 0, so x1 has to rise, which takes
    // the single pivot counted below.
    ASSERT_TRUE(s.check(false));
    stats.clear();
    s.get_stats(stats);
    EXPECT_EQ(stats[2], std::make_pair(std::string("avg tableau row length"), std::string("3")));
    EXPECT_EQ(stats[4], std::make_pair(std::string("num pivot operations"), std::string("1")));
    std::ostringstream printed;
    s.print_stats(printed);
    EXPECT_EQ(printed.str(), "Num of rows in the tableau: 1\nNum of variables: 3\nAvg num of variables in a row: 3\n"
                             "Max num of variables in a row: 3\nProblem density: 1\nNum of pivot operations: 1\n");
    std::ostringstream out;
    s.dump_debug_status(out);
    // The first line under the heading is the top of the stack, constraint 3 on variable 2.
    EXPECT_NE(out.str().find("CONSTRAINTS ON STACK:\n3, 2\n"), std::string::npos);
    EXPECT_NE(out.str().find("LA SOLVER, END DEBUG STATUS"), std::string::npos);
}

} // namespace
} // namespace la
} // namespace bron
