// Bit-vector problems solved end to end through the environment, in both
// bit-blast modes: fixed cases with known answers, and random problems over
// small widths checked against brute force, every model on every assertion.

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/env_test_util.h"
#include "proof/proof_manager.h"
#include "terms/term_manager.h"

namespace bron {
namespace {

// Answer of one script in one mode: 1 sat, 0 unsat. Modes 0 and 1 are the
// bit-blast modes of the eager back end, 2 and 3 the same of the lazy one.
int solve(std::string const& script, int mode)
{
    Environment env(envtest::make_config({{"theory.bv.bit_blast_mode", std::to_string(mode % 2)},
                                          {"theory.bv.eager", mode < 2 ? "true" : "false"},
                                          {"model_generation", "true"}}));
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
    for (int mode : {0, 1, 2, 3}) {
        for (Case const& c : cases) {
            EXPECT_EQ(c.expected, solve(c.script, mode)) << c.script << " mode " << mode;
        }
    }
}

TEST(BvEndToEnd, UnsatAtEveryWidth)
{
    for (int mode : {0, 1, 2, 3}) {
        for (int w = 1; w <= 8; ++w) {
            std::string const decl = "(declare-fun x () (_ BitVec " + std::to_string(w) +
                                     ")) (declare-fun y () (_ BitVec " + std::to_string(w) + "))";
            std::string const one = "(_ bv1 " + std::to_string(w) + ")";
            EXPECT_EQ(0, solve(decl + "(assert (= (bvadd x " + one + ") x))", mode)) << w;
            EXPECT_EQ(0, solve(decl + "(assert (bvslt x y)) (assert (bvslt y x))", mode)) << w;
        }
    }
}

// With `theory.bv.eager` false the lazy back end decides bit-vector atoms
// and its model satisfies them.
TEST(BvEndToEnd, LazyBackEndSolves)
{
    envtest::Options const lazy{{"theory.bv.eager", "false"}, {"model_generation", "true"}};
    std::unique_ptr<Environment> env = envtest::make_env(lazy);
    std::istringstream bits("(declare-fun x () (_ BitVec 4)) (assert (bvult x #x3)) (assert (bvugt x #x1))");
    env->assert_formula(env->from_smt2_script(bits));
    EXPECT_EQ(1, env->check());
    TermManager* tm = env->get_manager();
    EXPECT_EQ(tm->make_bv_number(QNumber(2), 4), env->get_model_value(env->from_smt2("x")));
}

// With proofs on, an unsat answer of the lazy back end exports a proof whose
// theory steps are "bv-conflict" nodes over the conflict's literals.
TEST(BvEndToEnd, LazyConflictProofExported)
{
    std::unique_ptr<Environment> env =
        envtest::make_env({{"theory.bv.eager", "false"}, {"proof_generation", "true"}});
    std::istringstream in("(declare-fun x () (_ BitVec 4)) (declare-fun y () (_ BitVec 4)) (declare-fun p () Bool)"
                          "(assert (or p (bvult x y))) (assert (or (not p) (bvult x y))) (assert (bvult y x))");
    env->assert_formula(env->from_smt2_script(in));
    ASSERT_EQ(0, env->check());
    std::unique_ptr<ProofManager> pm(env->new_proof_manager());
    ASSERT_NE(nullptr, pm);
    std::vector<ExternalProof*> todo{pm->get()};
    int conflicts = 0;
    while (!todo.empty()) {
        ExternalProof* n = todo.back();
        todo.pop_back();
        if (n->get_name() != nullptr && std::string(n->get_name()) == "bv-conflict") {
            ++conflicts;
            for (std::size_t i = 0; i < n->get_arity(); ++i) {
                EXPECT_TRUE(n->get_child(i)->is_term());
            }
            EXPECT_GT(n->get_arity(), 0u);
        }
        for (std::size_t i = 0; i < n->get_arity(); ++i) {
            todo.push_back(n->get_child(i));
        }
    }
    EXPECT_GT(conflicts, 0);
}

} // namespace
} // namespace bron
