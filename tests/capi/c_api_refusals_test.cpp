// Calls of the C interface that the state of the environment or the values
// passed make meaningless: each gives its error value and a message, never a
// crash or an answer that reads as a real one, and the environment answers
// right afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api/brontal.h"
#include "capi/capi_checkers.h"
#include "plain_dpll_engine.h"

namespace {

bron_env make_env(std::vector<std::pair<char const*, char const*>> const& options)
{
    bron_env e = capitest::env_with(options);
    EXPECT_FALSE(BRON_ERROR_ENV(e));
    EXPECT_FALSE(BRON_ERROR_TERM(bron_from_smtlib2(e, "(declare-fun p () Bool)(declare-fun q () Bool)")));
    return e;
}

bron_term term(bron_env e, char const* text) { return bron_from_string(e, text); }

// The unsat-assumption list, or null when refused.
bool unsat_assumptions_refused(bron_env e)
{
    size_t n = 0;
    bron_term* list = bron_get_unsat_assumptions(e, &n);
    bron_free(list);
    return list == nullptr;
}

// Unsat under p with (not p) in a point, then that point popped.
bool popped_unsat_assumptions_refused(bron_env e)
{
    EXPECT_EQ(0, bron_push_backtrack_point(e));
    EXPECT_EQ(0, bron_assert_formula(e, term(e, "(not p)")));
    bron_term a = term(e, "p");
    EXPECT_EQ(BRON_UNSAT, bron_solve_with_assumptions(e, &a, 1));
    EXPECT_EQ(0, bron_pop_backtrack_point(e));
    return unsat_assumptions_refused(e);
}

struct Row {
    char const* what;
    std::vector<std::pair<char const*, char const*>> options;
    // Brings the environment to the state and makes the call: true when refused.
    std::function<bool(bron_env)> refused;
    char const* message;
};

TEST(CApiRefusals, MeaninglessCallsAreRefusedWithAMessage)
{
    std::vector<Row> rows = {
        // An empty list would say the assertions alone are unsatisfiable.
        {"unsat assumptions after sat", {},
         [](bron_env e) {
             bron_term a = term(e, "p");
             EXPECT_EQ(BRON_SAT, bron_solve_with_assumptions(e, &a, 1));
             return unsat_assumptions_refused(e);
         },
         "the environment status is not UNSAT"},
        {"unsat assumptions before any check", {}, unsat_assumptions_refused, "the environment status is not UNSAT"},
        // The list named p, which the assertions left after the pop admit.
        {"unsat assumptions after the pop of the checked point", {}, popped_unsat_assumptions_refused,
         "the environment status is not UNSAT"},
        // The search called the missing function: a jump to null.
        {"external engine without its functions", {},
         [](bron_env e) {
             static bron_external_dpll_engine empty{};
             return bron_set_external_dpll_engine(e, &empty) != 0;
         },
         "external SAT engine without a new_var function"},
        {"external engine missing one function", {},
         [](bron_env e) {
             plain_dpll engine;
             plain_dpll_init(&engine);
             engine.base.model_value = nullptr;
             bool refused = bron_set_external_dpll_engine(e, &engine.base) != 0;
             plain_dpll_free(&engine);
             return refused;
         },
         "external SAT engine without a model_value function"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.what);
        bron_env e = make_env(row.options);
        EXPECT_TRUE(row.refused(e));
        EXPECT_STREQ(row.message, bron_last_error_message(e));
        // Still answering, and unsat with p and not p.
        EXPECT_EQ(0, bron_push_backtrack_point(e));
        EXPECT_EQ(0, bron_assert_formula(e, term(e, "q")));
        EXPECT_EQ(BRON_SAT, bron_solve(e));
        EXPECT_EQ(0, bron_assert_formula(e, term(e, "(and p (not p))")));
        EXPECT_EQ(BRON_UNSAT, bron_solve(e)) << bron_last_error_message(e);
        bron_destroy_env(e);
    }
}

// The calls refused above, in the states where they have an answer.
TEST(CApiRefusals, TheSameCallsAnswerWhereTheyMeanSomething)
{
    bron_env e = make_env({{"interpolation", "true"}});
    int a = bron_create_itp_group(e);
    EXPECT_EQ(0, bron_set_itp_group(e, a));
    EXPECT_EQ(0, bron_assert_formula(e, term(e, "(and p q)")));
    int b = bron_create_itp_group(e);
    EXPECT_EQ(0, bron_set_itp_group(e, b));
    EXPECT_EQ(0, bron_assert_formula(e, term(e, "(not p)")));
    EXPECT_EQ(BRON_UNSAT, bron_solve(e));
    bron_term itp = bron_get_interpolant(e, &a, 1);
    ASSERT_FALSE(BRON_ERROR_TERM(itp)) << bron_last_error_message(e);
    // (and p q) implies it, and it contradicts (not p).
    for (char const* check : {"(and (and p q) (not itp))", "(and itp (not p))"}) {
        bron_env o = make_env({});
        EXPECT_FALSE(BRON_ERROR_TERM(bron_from_smtlib2(o, "(declare-fun itp () Bool)")));
        bron_term copy = bron_make_copy_from(o, itp, e);
        bron_term name = term(o, "itp");
        bron_term f = bron_apply_substitution(o, term(o, check), 1, &name, &copy);
        EXPECT_EQ(0, bron_assert_formula(o, f)) << check;
        EXPECT_EQ(BRON_UNSAT, bron_solve(o)) << check;
        bron_destroy_env(o);
    }
    bron_destroy_env(e);

    // A point pushed and popped after the check takes nothing the answer
    // rests on.
    for (bool point_after : {false, true}) {
        SCOPED_TRACE(point_after ? "point pushed and popped after the check" : "right after the check");
        e = make_env({});
        EXPECT_EQ(0, bron_assert_formula(e, term(e, "(not p)")));
        bron_term assumed[] = {term(e, "p"), term(e, "q")};
        EXPECT_EQ(BRON_UNSAT, bron_solve_with_assumptions(e, assumed, 2));
        if (point_after) {
            EXPECT_EQ(0, bron_push_backtrack_point(e));
            EXPECT_EQ(0, bron_assert_formula(e, term(e, "q")));
            EXPECT_EQ(0, bron_pop_backtrack_point(e));
        }
        size_t n = 0;
        bron_term* failed = bron_get_unsat_assumptions(e, &n);
        ASSERT_NE(nullptr, failed) << bron_last_error_message(e);
        ASSERT_EQ(1u, n);
        EXPECT_EQ(assumed[0].ptr, failed[0].ptr);
        bron_free(failed);
        bron_destroy_env(e);
    }

    e = make_env({});
    plain_dpll engine;
    plain_dpll_init(&engine);
    EXPECT_EQ(0, bron_set_external_dpll_engine(e, &engine.base)) << bron_last_error_message(e);
    EXPECT_EQ(0, bron_assert_formula(e, term(e, "(or p q)")));
    EXPECT_EQ(BRON_SAT, bron_solve(e));
    EXPECT_EQ(0, bron_assert_formula(e, term(e, "(and (not p) (not q))")));
    EXPECT_EQ(BRON_UNSAT, bron_solve(e));
    bron_destroy_env(e);
    plain_dpll_free(&engine);
}

} // namespace
