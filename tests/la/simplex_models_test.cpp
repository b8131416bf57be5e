// Disequalities, rational models and the read-only queries of the simplex.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/la/simplex_fixtures.h"
#include "tests/la/simplex_probe.h"
#include "theories/la/simplex.h"

namespace bron {
namespace la {
namespace {

using namespace fixtures;

TEST(SimplexDiseq, BothSidesInfeasibleGiveSortedConflictAndLaNeq)
{
    for (bool proofs : {false, true}) {
        Solver s(proofs, 0);
        s.tell_lower_bound(1, 1, DNumber(3, 0));
        s.tell_upper_bound(2, 1, DNumber(3, 0));
        s.tell_diseq_bound(5, 1, DNumber(3, 0));
        ASSERT_TRUE(s.push_constraint(1));
        ASSERT_TRUE(s.push_constraint(2));
        ASSERT_TRUE(s.push_constraint(5));
        const std::string bounds = SimplexProbe::var_bounds(s)[1].to_str();
        EXPECT_TRUE(s.check(true)) << "an approximate check leaves disequalities out";
        EXPECT_FALSE(s.check(false));
        EXPECT_EQ(s.conflict_, (std::vector<int>{1, 2, 5}));
        EXPECT_TRUE(s.in_conflict_);
        EXPECT_EQ(SimplexProbe::var_bounds(s)[1].to_str(), bounds) << "no temporary bound stays";
        EXPECT_EQ(SimplexProbe::cur_beta(s)[1], DNumber(3, 0));
        if (proofs) {
            LaProof* p = s.get_conflict_proof();
            auto* neq = dynamic_cast<LaNeq*>(p);
            ASSERT_NE(neq, nullptr);
            EXPECT_EQ(neq->constraint, 5);
            EXPECT_EQ(p->refcount(), 2);
            // The < half meets x >= 3 with the disequality's upper side, the > half x <= 3 with its lower.
            auto* lt = dynamic_cast<LaComb*>(neq->lt_proof);
            auto* gt = dynamic_cast<LaComb*>(neq->gt_proof);
            ASSERT_TRUE(lt && gt);
            EXPECT_EQ(dynamic_cast<LaHyp*>(lt->premise2)->side, -1);
            EXPECT_EQ(dynamic_cast<LaHyp*>(gt->premise2)->side, 1);
            proof::Proof::release(p);
        }
    }
}

TEST(SimplexDiseq, CheckKeepsAssignmentAndBounds)
{
    // s = x + y; x, y in [0, 2]; s != 0 holds only away from the origin.
    Solver s(false, 0);
    s.tell_equation(100, defn(3, {{1, 1}, {1, 2}}));
    s.tell_lower_bound(1, 1, DNumber(0, 0));
    s.tell_upper_bound(2, 1, DNumber(2, 0));
    s.tell_lower_bound(3, 2, DNumber(0, 0));
    s.tell_upper_bound(4, 2, DNumber(2, 0));
    s.tell_diseq_bound(5, 3, DNumber(0, 0));
    for (int id = 1; id <= 5; ++id) {
        ASSERT_TRUE(s.push_constraint(id));
    }
    EXPECT_TRUE(s.check(false));
    EXPECT_EQ(SimplexProbe::cur_beta(s)[3], DNumber(0, 0)) << "the check does not move the assignment";
    EXPECT_TRUE(SimplexProbe::changed_vars(s).empty());
    for (int v = 1; v <= 3; ++v) {
        EXPECT_EQ(SimplexProbe::var_bounds(s)[v].elements_.size(), v == 3 ? 1u : 3u);
    }
    s.adjust_model_for_disequalities();
    EXPECT_NE(SimplexProbe::cur_beta(s)[3], DNumber(0, 0));
    EXPECT_EQ(SimplexProbe::cur_beta(s)[3], SimplexProbe::cur_beta(s)[1] + SimplexProbe::cur_beta(s)[2]);
    EXPECT_EQ(SimplexProbe::var_bounds(s)[3].elements_.size(), 1u) << "the search's bounds are gone";
    s.build_model({});
    QNumber x, y, sum;
    ASSERT_TRUE(s.get_value(1, &x) && s.get_value(2, &y) && s.get_value(3, &sum));
    EXPECT_EQ(sum, x + y);
    EXPECT_NE(sum, q(0));
}

TEST(SimplexModel, DeltaFromBoundsAndCollisions)
{
    // x in [4, 5) at <5,-1>: delta 1 puts x at 4.
    Solver s(false, 0);
    s.tell_lower_bound(1, 1, DNumber(4, 0));
    s.tell_upper_bound(2, 1, DNumber(5, -1));
    ASSERT_TRUE(s.push_constraint(1) && s.push_constraint(2));
    SimplexProbe::cur_beta(s)[1] = SimplexProbe::saved_beta(s)[1] = DNumber(5, -1);
    s.build_model({});
    QNumber v;
    ASSERT_TRUE(s.get_value(1, &v));
    EXPECT_EQ(v, q(4));

    // <1,0> and <0,1> collide at delta 1; delta 1/2 separates them.
    Solver t(false, 0);
    t.tell_lower_bound(1, 1, DNumber(0, 0));
    t.tell_upper_bound(2, 1, DNumber(1, 0));
    t.tell_lower_bound(3, 2, DNumber(1, 0));
    ASSERT_TRUE(t.push_constraint(1) && t.push_constraint(2) && t.push_constraint(3));
    SimplexProbe::cur_beta(t)[1] = SimplexProbe::saved_beta(t)[1] = DNumber(0, 1);
    SimplexProbe::cur_beta(t)[2] = SimplexProbe::saved_beta(t)[2] = DNumber(1, 0);
    t.build_model({});
    QNumber a, b;
    ASSERT_TRUE(t.get_value(1, &a) && t.get_value(2, &b));
    EXPECT_EQ(a, q(1, 2));
    EXPECT_EQ(b, q(1));
    EXPECT_FALSE(t.get_value(7, &a));
}

TEST(SimplexModel, EquationsAlreadyZeroNeverCollide)
{
    Solver s(false, 0);
    s.tell_lower_bound(1, 1, DNumber(2, 0));
    s.tell_lower_bound(2, 2, DNumber(2, 0));
    ASSERT_TRUE(s.push_constraint(1) && s.push_constraint(2));
    ASSERT_TRUE(s.check(false));
    Equation zero; // x1 - x2 = 0 holds already
    zero.add_var(q(1), 1);
    zero.add_var(q(-1), 2);
    Equation other; // x1 - 2 = 0 also holds
    other.add_var(q(1), 1);
    other.add_const(q(-2));
    EXPECT_TRUE(s.eval_to_zero(zero, SimplexProbe::cur_beta(s)));
    EXPECT_TRUE(s.eval_to_zero(other, SimplexProbe::cur_beta(s)));
    s.build_model({zero, other});
    QNumber v;
    ASSERT_TRUE(s.get_value(1, &v));
    EXPECT_EQ(v, q(2));
}

TEST(SimplexModel, ExhaustedSearchRaisesInsteadOfBreakingADisequality)
{
    Solver s(false, 0);
    s.tell_lower_bound(1, 1, DNumber(3, 0));
    s.tell_upper_bound(2, 1, DNumber(3, 0));
    s.tell_diseq_bound(3, 1, DNumber(3, 0));
    ASSERT_TRUE(s.push_constraint(1) && s.push_constraint(2) && s.push_constraint(3));
    ASSERT_TRUE(s.check(true));
    try {
        s.build_model({});
        FAIL() << "a model breaking x != 3 was returned";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "build_model: too many iterations");
    }
    EXPECT_EQ(SimplexProbe::var_bounds(s)[1].elements_.size(), 3u);
    EXPECT_TRUE(SimplexProbe::adjusted_vars(s).empty());
}

TEST(SimplexModel, EliminatedVariablesTakeTheirEquationsValues)
{
    // s = x + y with x unconstrained: x is eliminated and valued through s and y.
    Solver s(false, 0);
    s.tell_equation(100, defn(3, {{1, 1}, {1, 2}}));
    s.tell_lower_bound(1, 3, DNumber(5, 0));
    s.tell_lower_bound(2, 2, DNumber(1, 0));
    ASSERT_TRUE(s.push_constraint(1) && s.push_constraint(2));
    ASSERT_TRUE(s.check(false));
    ASSERT_TRUE(s.tableau_.is_eliminated(1));
    DNumber x, y, sum;
    ASSERT_TRUE(s.get_abstract_value(1, &x) && s.get_abstract_value(2, &y) && s.get_abstract_value(3, &sum));
    EXPECT_EQ(sum, x + y);
    EXPECT_FALSE(s.get_abstract_value(1000, &x));
    EXPECT_FALSE(s.are_equal(1, 1000));
    EXPECT_TRUE(s.are_equal(3, 3));
    s.build_model({});
    QNumber mx, my, ms;
    ASSERT_TRUE(s.get_value(1, &mx) && s.get_value(2, &my) && s.get_value(3, &ms));
    EXPECT_EQ(ms, mx + my);
}

TEST(SimplexModel, RepeatedModelsLeaveTheAssignmentAndBoundMapsAsTheyAre)
{
    // Each model read one map a slot past the other's end, which grew that
    // map to twice its size; with one map's size between the other's and
    // twice it, the two then doubled each other at every model: an
    // incremental run building a model at each check ran out of time and
    // memory after a few dozen. The setups leave the maps of different sizes
    // the way a run does (a bound told and taken back before any check
    // values its variable alone).
    struct Case {
        const char* what;
        int forgotten;             // a variable whose only bound is told and taken back first (0: none)
        std::vector<int> bounded;  // variables with a lower bound of their own number
        std::vector<int> row_vars; // row variables, each the sum of the bounded ones
    };
    const std::vector<Case> cases = {
        {"a forgotten variable past the bounded ones", 3, {1, 2}, {}},
        {"a forgotten variable past one bounded", 3, {2}, {}},
        {"a forgotten variable far past the bounded ones", 9, {1, 2, 3, 4, 5}, {}},
        {"a forgotten variable and a row", 3, {1}, {2}},
        {"a row variable past the bounded ones", 0, {1, 2}, {3}},
        {"only bounded ones", 0, {1, 2, 3}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Solver s(false, 0);
        int id = 1;
        if (c.forgotten != 0) {
            s.tell_lower_bound(id, c.forgotten, DNumber(1, 0));
            s.retract_bound(id++);
        }
        for (int r : c.row_vars) {
            std::vector<std::pair<long, int>> sum;
            for (int b : c.bounded) {
                sum.push_back({1, b});
            }
            s.tell_equation(100 + r, defn(r, sum));
        }
        for (int b : c.bounded) {
            s.tell_lower_bound(id, b, DNumber(b, 0));
            ASSERT_TRUE(s.push_constraint(id++));
        }
        ASSERT_TRUE(s.check(false));
        s.build_model({});
        const size_t values = SimplexProbe::cur_beta(s).size();
        const size_t bounds = SimplexProbe::var_bounds(s).size();
        for (int round = 2; round <= 12; ++round) {
            s.build_model({});
            if (SimplexProbe::cur_beta(s).size() != values || SimplexProbe::var_bounds(s).size() != bounds) {
                ADD_FAILURE() << "after " << round << " models the maps hold " << SimplexProbe::cur_beta(s).size()
                              << " values and " << SimplexProbe::var_bounds(s).size() << " bounds, not " << values
                              << " and " << bounds;
                break;
            }
        }
        QNumber total;
        for (int b : c.bounded) {
            QNumber v;
            ASSERT_TRUE(s.get_value(b, &v));
            EXPECT_GE(v, q(b));
            total += v;
        }
        for (int r : c.row_vars) {
            QNumber v;
            ASSERT_TRUE(s.get_value(r, &v));
            EXPECT_EQ(v, total);
        }
    }
}

TEST(SimplexQueries, BoundsFloorsAndStack)
{
    Solver s(false, 0);
    s.tell_lower_bound(4, 1, DNumber(1, 0));
    s.tell_equal_bound(2, 2, DNumber(7, 0));
    s.tell_diseq_bound(9, 1, DNumber(2, 0));
    ASSERT_TRUE(s.push_constraint(4) && s.push_constraint(2) && s.push_constraint(9));
    EXPECT_EQ(s.get_constraints_on_stack(), (std::vector<int>{2, 4, 9}));
    EXPECT_EQ(s.constraint_stack_end() - s.constraint_stack_begin(), 4);
    EXPECT_EQ(*s.constraint_stack_begin(), std::make_pair(4, 1));
    DNumber b;
    EXPECT_EQ(*s.get_lower_bound(2, &b), DNumber(7, 0));
    EXPECT_TRUE(s.get_upper_bound(1, &b)->is_plus_inf());
    s.tell_equation(100, defn(3, {{1, 1}}));
    s.add_equation(100);
    EXPECT_EQ(SimplexProbe::constraint_stack(s).back(), std::make_pair(100, -1));
    EXPECT_EQ(s.pop_constraint(), 100);
    EXPECT_EQ(s.pop_constraint(), 9);
    EXPECT_EQ(s.active_diseqs_.size(), 0u);
    SimplexProbe::cur_beta(s)[1] = DNumber(3, -1);
    QNumber f;
    ASSERT_TRUE(s.get_floor_value(1, &f));
    EXPECT_EQ(f, q(2));
}

TEST(SimplexRestore, UneliminatedRowHoldsAfterRestore)
{
    // s = x + y with x unconstrained, so x is eliminated (x = s - y). A bound
    // told on x after a push moved y (current values only) brings x back; the
    // check then fails and restores: x's row must hold in both assignments.
    Solver s(false, 0);
    s.tell_equation(100, defn(3, {{1, 1}, {1, 2}}));
    s.tell_lower_bound(1, 3, DNumber(0, 0));
    s.tell_upper_bound(2, 2, DNumber(10, 0));
    s.tell_lower_bound(3, 2, DNumber(4, 0));
    ASSERT_TRUE(s.push_constraint(1) && s.push_constraint(2));
    ASSERT_TRUE(s.check(false));
    ASSERT_TRUE(s.tableau_.is_eliminated(1));
    ASSERT_TRUE(s.push_constraint(3));
    s.tell_upper_bound(4, 1, DNumber(-20, 0));
    ASSERT_FALSE(s.tableau_.is_eliminated(1));
    EXPECT_GE(SimplexProbe::auto_greedy_threshold(s), s.tableau_.get_num_variables());
    ASSERT_TRUE(s.push_constraint(4));
    EXPECT_FALSE(s.check(false)) << "x = s - y >= -10";
    for (Values* values : {&SimplexProbe::cur_beta(s), &SimplexProbe::saved_beta(s)}) {
        EXPECT_EQ((*values)[3], (*values)[1] + (*values)[2]);
    }
    s.pop_constraint();
    s.pop_constraint();
    EXPECT_TRUE(s.check(false));
    EXPECT_EQ(SimplexProbe::cur_beta(s)[3], SimplexProbe::cur_beta(s)[1] + SimplexProbe::cur_beta(s)[2]);
}

// Stops the pivoting loop after a given number of polls.
class StopAfter : public TerminationTest {
public:
    explicit StopAfter(int n) : left_(n) {}
    int operator()() const override
    {
        if (--left_ < 0) {
            throw terminated("stop");
        }
        return 0;
    }

private:
    mutable int left_;
};

TEST(SimplexDiseq, InterruptionRemovesTemporaryBoundsAndRestoresValues)
{
    // Row s = x - y with x, y in [0, 4] and s != 0 at s = 0: the sides pivot.
    for (int stop = 0; stop < 6; ++stop) {
        for (bool search : {false, true}) {
            Solver s(false, 0);
            s.deduction_level_ = 2;
            s.tell_equation(100, defn(3, {{1, 1}, {-1, 2}}));
            s.tell_lower_bound(1, 1, DNumber(0, 0));
            s.tell_upper_bound(2, 1, DNumber(4, 0));
            s.tell_lower_bound(3, 2, DNumber(0, 0));
            s.tell_upper_bound(4, 2, DNumber(4, 0));
            s.tell_diseq_bound(5, 3, DNumber(0, 0));
            s.tell_upper_bound(6, 3, DNumber(9, 0));
            for (int id = 1; id <= 6; ++id) {
                ASSERT_TRUE(s.push_constraint(id));
            }
            ASSERT_TRUE(s.check(true));
            std::vector<std::string> bounds;
            Values before = SimplexProbe::cur_beta(s);
            for (int v = 1; v <= 3; ++v) {
                bounds.push_back(SimplexProbe::var_bounds(s)[v].to_str());
            }
            StopAfter stopper(stop);
            s.termination_test_ = &stopper;
            bool interrupted = false;
            try {
                if (search) {
                    s.adjust_model_for_disequalities();
                } else {
                    s.check(false);
                }
            } catch (const TerminationTest::terminated&) {
                interrupted = true;
            }
            for (int v = 1; v <= 3; ++v) {
                EXPECT_EQ(SimplexProbe::var_bounds(s)[v].to_str(), bounds[v - 1]) << stop << search;
            }
            EXPECT_EQ(SimplexProbe::cur_beta(s)[3], SimplexProbe::cur_beta(s)[1] - SimplexProbe::cur_beta(s)[2]);
            if (interrupted && !search) {
                for (int v = 1; v <= 3; ++v) {
                    EXPECT_EQ(SimplexProbe::cur_beta(s)[v], before[v]);
                }
            }
            EXPECT_EQ(s.deduction_level_, 2);
        }
    }
}

} // namespace
} // namespace la
} // namespace bron
