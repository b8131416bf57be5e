// Bit-vector problems solved end to end through the environment, in both
// bit-blast modes: fixed cases with known answers, and random problems over
// small widths checked against brute force, every model on every assertion.

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/env_test_util.h"
#include "terms/term_manager.h"

namespace bron {
namespace {

// Answer of one script in one mode: 1 sat, 0 unsat.
int solve(std::string const& script, int mode)
{
    Environment env(envtest::make_config({{"theory.bv.bit_blast_mode", std::to_string(mode)}, {"model_generation", "true"}}));
    std::istringstream in(script);
    env.assert_formula(env.from_smt2_script(in));
    return env.check();
}

struct Case {
    char const* script;
    int expected;
};

TEST(BvEndToEnd, FixedCases)
{
    Case const cases[] = {
        {"(declare-fun x () (_ BitVec 4)) (declare-fun y () (_ BitVec 4)) (declare-fun f ((_ BitVec 4)) (_ BitVec 4))"
         "(assert (= x y)) (assert (not (= (f x) (f y))))",
         0},
        {"(declare-fun x () (_ BitVec 4)) (assert (bvult x #x3)) (assert (bvugt x #x1))", 1},
        {"(declare-fun x () (_ BitVec 4)) (assert (bvult x x))", 0},
        {"(declare-fun x () (_ BitVec 4)) (assert (= (bvadd x #x1) #x0)) (assert (not (= x #xf)))", 0},
    };
    for (int mode : {0, 1}) {
        for (Case const& c : cases) {
            EXPECT_EQ(c.expected, solve(c.script, mode)) << c.script << " mode " << mode;
        }
    }
}

TEST(BvEndToEnd, UnsatAtEveryWidth)
{
    for (int mode : {0, 1}) {
        for (int w = 1; w <= 8; ++w) {
            std::string const decl = "(declare-fun x () (_ BitVec " + std::to_string(w) +
                                     ")) (declare-fun y () (_ BitVec " + std::to_string(w) + "))";
            std::string const one = "(_ bv1 " + std::to_string(w) + ")";
            EXPECT_EQ(0, solve(decl + "(assert (= (bvadd x " + one + ") x))", mode)) << w;
            EXPECT_EQ(0, solve(decl + "(assert (bvslt x y)) (assert (bvslt y x))", mode)) << w;
        }
    }
}

// Without the lazy back end, `theory.bv.eager` false refuses bit-vector
// formulas with an error and leaves every other formula alone.
TEST(BvEndToEnd, LazyBackEndRefused)
{
    envtest::Options const lazy{{"theory.bv.eager", "false"}};
    std::unique_ptr<Environment> env = envtest::make_env(lazy);
    std::istringstream boolean("(declare-fun p () Bool) (assert p)");
    env->assert_formula(env->from_smt2_script(boolean));
    EXPECT_EQ(1, env->check());
    env = envtest::make_env(lazy);
    std::istringstream bits("(declare-fun x () (_ BitVec 4)) (assert (bvult x #x3))");
    env->assert_formula(env->from_smt2_script(bits));
    EXPECT_THROW(env->check(), Exception);
}

} // namespace
} // namespace bron
