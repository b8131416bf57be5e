// The nested check of the theories: answers and models per use, the caller's
// termination test in every check, work budgets, and the guard that keeps a
// use from starting again inside its own check.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api/environment.h"
#include "foundation/termination_test.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theory/nested_solver.h"

namespace bron {
namespace {

// A caller's test that runs an action at each poll.
struct Polled : TerminationTest {
    std::function<void()> action;
    mutable int polls = 0;
    int operator()() const override
    {
        ++polls;
        if (action) {
            action();
        }
        return 0;
    }
};

struct NestedFixture : ::testing::Test {
    Configuration conf;
    Environment outer{conf};
    TermManager* tm = outer.get_manager();

    Term_ const* boolean(std::string const& name) { return tm->make_constant(tm->make_symbol(name, tm->get_bool_type())); }
    Term_ const* integer(std::string const& name)
    {
        return tm->make_constant(tm->make_symbol(name, tm->get_integer_type()));
    }
    Term_ const* num(long n) { return tm->make_number(QNumber(n)); }
    // n + 1 pigeons in n holes: unsatisfiable, but only after conflicts.
    Term_ const* pigeons(int n = 4)
    {
        Term_ const* f = tm->make_true();
        for (int p = 0; p <= n; ++p) {
            Term_ const* some = tm->make_false();
            for (int h = 0; h < n; ++h) {
                some = tm->make_or(some, boolean("p" + std::to_string(p) + "h" + std::to_string(h)));
            }
            f = tm->make_and(f, some);
        }
        for (int h = 0; h < n; ++h) {
            for (int p = 0; p <= n; ++p) {
                for (int q = p + 1; q <= n; ++q) {
                    f = tm->make_and(f, tm->make_or(tm->make_not(boolean("p" + std::to_string(p) + "h" + std::to_string(h))),
                                                    tm->make_not(boolean("p" + std::to_string(q) + "h" + std::to_string(h)))));
                }
            }
        }
        return f;
    }
};

TEST_F(NestedFixture, ProductModelCheckGivesModelValues)
{
    NestedSolver nested(NestedSolver::NA_PRODUCT_MODEL, tm, nullptr);
    Term_ const* x = integer("x");
    Term_ const* y = integer("y");
    nested.assert_formula(tm->make_equal(tm->make_plus(x, y), num(7)));
    nested.assert_formula(tm->make_leq(num(5), x));
    nested.assert_formula(tm->make_leq(num(2), y));
    ASSERT_EQ(1, nested.check());
    EXPECT_EQ(num(5), nested.get_model_value(x));
    EXPECT_EQ(num(2), nested.get_model_value(y));
    // A reset forgets the assertions.
    nested.reset();
    nested.assert_formula(tm->make_leq(x, num(4)));
    ASSERT_EQ(1, nested.check());
}

// The product model check keeps its context across resets: each check sees
// only what was asserted since the last reset, whatever earlier checks
// answered, learnt or were stopped in.
TEST_F(NestedFixture, ProductModelChecksSeeOnlyTheirOwnAssertions)
{
    Polled caller;
    NestedSolver nested(NestedSolver::NA_PRODUCT_MODEL, tm, &caller);
    Term_ const* x = integer("x");
    Term_ const* y = integer("y");
    struct Case {
        std::vector<Term_ const*> asserted;
        int answer;
        long x_value; // checked when satisfiable
    };
    std::vector<Case> cases{
        {{tm->make_equal(tm->make_plus(x, y), num(7)), tm->make_leq(num(5), x), tm->make_leq(num(2), y)}, 1, 5},
        {{tm->make_leq(x, num(4)), tm->make_leq(num(5), x)}, 0, 0},
        {{tm->make_leq(x, num(4)), tm->make_leq(num(4), x)}, 1, 4},
        {{tm->make_equal(x, num(9)), tm->make_equal(tm->make_plus(x, y), num(1))}, 1, 9},
        {{tm->make_equal(tm->make_times(num(2), x), num(1))}, 0, 0},
        {{tm->make_equal(x, num(-3))}, 1, -3},
    };
    for (int stopped = 0; stopped < 2; ++stopped) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            // The first check has no reset before it.
            if (i > 0 || stopped == 1) {
                nested.reset();
            }
            for (Term_ const* f : cases[i].asserted) {
                nested.assert_formula(f);
            }
            if (stopped == 1 && i % 2 == 0) {
                // A check the caller stops half way leaves nothing behind.
                caller.action = [] { throw TerminationTest::terminated("caller"); };
                EXPECT_THROW(nested.check(), TerminationTest::terminated);
                caller.action = nullptr;
                nested.reset();
                for (Term_ const* f : cases[i].asserted) {
                    nested.assert_formula(f);
                }
            }
            ASSERT_EQ(cases[i].answer, nested.check()) << "case " << i << ", stopped " << stopped;
            if (cases[i].answer == 1) {
                EXPECT_EQ(num(cases[i].x_value), nested.get_model_value(x)) << "case " << i;
            }
        }
    }
}

TEST_F(NestedFixture, IntegerRefutationGivesAnInterpolant)
{
    NestedSolver nested(NestedSolver::LIA_INTERPOLATION, tm, nullptr);
    Term_ const* x = integer("x");
    Term_ const* a = integer("a");
    Term_ const* b = integer("b");
    const int ga = nested.new_interpolation_group();
    const int gb = nested.new_interpolation_group();
    nested.set_interpolation_group(ga);
    nested.assert_formula(tm->make_equal(x, tm->make_times(num(2), a)));
    nested.set_interpolation_group(gb);
    nested.assert_formula(tm->make_equal(x, tm->make_plus(tm->make_times(num(2), b), num(1))));
    ASSERT_EQ(0, nested.check());
    Term_ const* itp = nested.get_interpolant({ga});
    ASSERT_NE(nullptr, itp);
    // Over x alone: true for every even x, false for every odd one.
    for (long v = -3; v <= 3; ++v) {
        Environment probe(conf, tm);
        probe.assert_formula(tm->make_equal(x, num(v)));
        probe.assert_formula(itp);
        EXPECT_EQ(v % 2 == 0 ? 1 : 0, probe.check()) << "x = " << v << ", " << itp->to_str();
    }
}

TEST_F(NestedFixture, BudgetGivesUnknownAndTheCallerStillStops)
{
    // The engine polls every hundred conflicts; eight holes take thousands.
    NestedSolver nested(NestedSolver::BV_INTERPOLANT_CHECK, tm, nullptr);
    nested.assert_formula(pigeons(8));
    NestedSolver::Budget tight;
    tight.conflicts = 1;
    EXPECT_EQ(-1, nested.check(tight));
    EXPECT_LT(nested.num_conflicts(), 1000u);
    NestedSolver small(NestedSolver::BV_INTERPOLANT_CHECK, tm, nullptr);
    small.assert_formula(pigeons());
    EXPECT_EQ(0, small.check());
    // The caller's stop is never taken for a spent budget.
    struct Stop : TerminationTest {
        int operator()() const override { throw terminated("caller"); }
    } stop;
    NestedSolver stopped(NestedSolver::BV_INTERPOLANT_CHECK, tm, &stop);
    stopped.assert_formula(pigeons());
    EXPECT_THROW(stopped.check(tight), TerminationTest::terminated);
    EXPECT_THROW(stopped.check(), TerminationTest::terminated);
    stopped.set_termination_test(nullptr);
    EXPECT_EQ(0, stopped.check());
}

// A budget counts the conflicts of its own check, whatever came before, and a
// spent check leaves the context as it was: the engine is not rebuilt (its
// conflicts go on counting), and later checks answer.
TEST_F(NestedFixture, BudgetsCountOneCheckAndKeepTheContext)
{
    NestedSolver nested(NestedSolver::NA_PRODUCT_MODEL, tm, nullptr);
    nested.assert_formula(pigeons(8));
    NestedSolver::Budget budget;
    std::uint64_t before = 0;
    for (std::uint64_t conflicts : {30u, 30u, 70u}) {
        budget.conflicts = conflicts;
        EXPECT_EQ(-1, nested.check(budget));
        EXPECT_TRUE(nested.budget_spent());
        EXPECT_EQ(before + conflicts, nested.num_conflicts());
        before = nested.num_conflicts();
    }
    // Only the engine's bounds stop it: a spent check is no interruption,
    // and the next one needs no replay of the assertions.
    nested.reset_to_base({pigeons(3)});
    EXPECT_EQ(0, nested.check(budget));
    EXPECT_FALSE(nested.budget_spent());
    EXPECT_LT(before, nested.num_conflicts());
    nested.reset_to_base({boolean("p0h0")});
    EXPECT_EQ(1, nested.check(budget));
    EXPECT_FALSE(nested.budget_spent());
}

// Checks started from inside a running check (here from the caller's test,
// which the nested search polls): the same use answers unknown without
// searching, another use answers.
TEST_F(NestedFixture, AUseNeverRunsInsideItself)
{
    Polled caller;
    int inner_same = 2;
    int inner_other = 2;
    caller.action = [&] {
        if (inner_same != 2) {
            return;
        }
        EXPECT_TRUE(NestedSolver::running(NestedSolver::BV_INTERPOLANT_CHECK));
        EXPECT_FALSE(NestedSolver::running(NestedSolver::NA_PRODUCT_MODEL));
        NestedSolver same(NestedSolver::BV_INTERPOLANT_CHECK, tm, nullptr);
        same.assert_formula(tm->make_false());
        inner_same = same.check();
        NestedSolver other(NestedSolver::NA_PRODUCT_MODEL, tm, nullptr);
        other.assert_formula(tm->make_false());
        inner_other = other.check();
    };
    NestedSolver nested(NestedSolver::BV_INTERPOLANT_CHECK, tm, &caller);
    nested.assert_formula(pigeons());
    EXPECT_EQ(0, nested.check());
    EXPECT_GT(caller.polls, 0);
    EXPECT_EQ(-1, inner_same);
    EXPECT_EQ(0, inner_other);
    EXPECT_FALSE(NestedSolver::running(NestedSolver::BV_INTERPOLANT_CHECK));
}

} // namespace
} // namespace bron
