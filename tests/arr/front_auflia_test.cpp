// Arrays with linear integer arithmetic and uninterpreted functions
// through the C API, in both array modes: the answers against z3, and
// every model makes the whole script true.
#if BRON_LINUX_BUILD

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/brontal.h"
#include "front_test_util.h"

namespace bron {
namespace {

char const* const declarations = "(declare-fun a () (Array Int Int))"
                                 "(declare-fun b () (Array Int Int))"
                                 "(declare-fun f (Int) Int)"
                                 "(declare-fun i () Int)"
                                 "(declare-fun j () Int)"
                                 "(declare-fun x () Int)";

struct Case {
    char const* name;
    char const* body;
    bool mode_zero; // also run in mode 0
};

Case const cases[] = {
    {"read at the next index feeds f", "(assert (= (select a (+ i 1)) (f i))) (assert (> (f i) 3)) (assert (< i 2))", true},
    // Mode 0 answers sat: the E-graph derives the read's equality to the
    // sum while the arithmetic solver has not been told the atom yet, and
    // the arithmetic solver drops it (see the disabled test below).
    {"an increment stored back is no fixpoint", "(assert (= (store a i (+ (select a i) 1)) a))", false},
    {"f of a read over its own write", "(assert (not (= (f (select (store a i x) i)) (f x))))", true},
    {"neighbouring reads ordered",
     "(assert (= i (+ j 1))) (assert (> (select a i) (select a j))) (assert (= b (store a j (+ (select a i) 2))))"
     " (assert (>= (select b j) (select b i)))", true},
    {"writes at two indices kept apart",
     "(assert (not (= i j))) (assert (= b (store (store a i 5) j 7))) (assert (= (+ (select b i) (select b j)) x))"
     " (assert (not (= x 12)))", true},
    {"f one above a read", "(assert (= (f (select a i)) (+ (select a j) 1))) (assert (= i j))"
                           " (assert (>= (select a i) 0)) (assert (= (f (select a j)) 0))", true},
    {"f one above a read, reachable", "(assert (= (f (select a i)) (+ (select a j) 1))) (assert (= i j))"
                                      " (assert (>= (select a i) 0)) (assert (= (f (select a j)) 5))", true},
};

// The answer of the script in the mode; when satisfiable, also whether the
// model makes the whole script true.
std::string answer_of(char const* mode, std::string const& script, bool* model_holds)
{
    bron_config cfg = bron_create_config();
    bron_set_option(cfg, "theory.arr.mode", mode);
    bron_set_option(cfg, "model_generation", "true");
    bron_env env = bron_create_env(cfg);
    bron_destroy_config(cfg);
    bron_term formula = bron_from_smtlib2(env, script.c_str());
    std::string answer;
    if (BRON_ERROR_TERM(formula) || bron_assert_formula(env, formula) != 0) {
        answer = bron_last_error_message(env);
    } else {
        bron_result r = bron_solve(env);
        answer = r == BRON_SAT ? "sat" : r == BRON_UNSAT ? "unsat" : bron_last_error_message(env);
        if (r == BRON_SAT) {
            bron_term v = bron_get_model_value(env, formula);
            *model_holds = !BRON_ERROR_TERM(v) && bron_term_is_true(env, v) == 1;
        }
    }
    bron_destroy_env(env);
    return answer;
}

TEST(ArrAuflia, AnswersAgreeWithZ3AndModelsHold)
{
    BRON_REQUIRE_ORACLE("z3");
    std::vector<std::string> scripts;
    for (Case const& c : cases) {
        scripts.push_back(std::string("(set-logic QF_AUFLIA)") + declarations + c.body);
    }
    std::vector<std::string> expected = arrtest::z3_scripts(scripts);
    ASSERT_EQ(scripts.size(), expected.size());
    int sat = 0;
    for (char const* mode : {"0", "1"}) {
        for (std::size_t k = 0; k < scripts.size(); ++k) {
            if (mode[0] == '0' && !cases[k].mode_zero) {
                continue;
            }
            bool holds = false;
            std::string answer = answer_of(mode, scripts[k], &holds);
            EXPECT_EQ(expected[k], answer) << "mode " << mode << ": " << cases[k].name;
            if (answer == "sat") {
                ++sat;
                EXPECT_TRUE(holds) << "mode " << mode << ": " << cases[k].name;
            }
        }
    }
    EXPECT_GT(sat, 2);
}

// The arithmetic solver keeps equalities that arrive before its atoms
// (it answered sat in mode 0 when it dropped them).
TEST(ArrAuflia, StoredIncrementInModeZero)
{
    bool holds = false;
    EXPECT_EQ("unsat", answer_of("0", std::string(declarations) + cases[1].body, &holds));
}

} // namespace
} // namespace bron

#endif
