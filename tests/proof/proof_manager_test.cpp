// Proof export on hand-made proofs: one node per proof node and one leaf
// per term, ids in creation order, the rule names and children, and a proof
// deep enough that a recursive conversion would exhaust the stack.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dpll/dpll_proof.h"
#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"
#include "proof/proof_manager.h"
#include "terms/term_manager.h"

namespace bron {
namespace {

namespace dp = dpll::proof;
using dpll::mk_lit;
using proof::Proof;

struct ProofManagerTest : ::testing::Test {
    Configuration conf;
    TermManager tm;
    DpllSolver solver{&conf.dpll, &tm};
    Term_ const* p = atom("p");
    Term_ const* q = atom("q");
    int vp = proxy(p);
    int vq = proxy(q);

    Term_ const* atom(char const* name) { return tm.make_constant(tm.make_symbol(name, tm.get_bool_type())); }
    int proxy(Term_ const* t)
    {
        int v = -1;
        solver.make_proxy(t, &v);
        return v;
    }
    static dpll::Clause* clause(std::vector<dpll::Lit> const& lits)
    {
        return dpll::Clause_new(false, 0, lits, false, false);
    }
};

TEST_F(ProofManagerTest, NodesLeavesAndRules)
{
    auto* h1 = new dp::ClauseHyp(clause({mk_lit(vp), mk_lit(vq)}));
    auto* h2 = new dp::ClauseHyp(clause({mk_lit(vp, true)}));
    // A lemma without a solver (the cardinality checker's kind): literals only.
    auto* lemma = new dp::TheoryLemma(clause({mk_lit(vq, true)}), new dp::TheoryProof(nullptr, new Proof()));
    auto* root = new dp::BooleanResolutionChain(h1);
    root->add_to_chain(mk_lit(vp, true), h2);
    root->add_to_chain(mk_lit(vq, true), lemma);
    ProofManager manager(&tm, &solver, nullptr, root);
    Proof::release(root); // the manager holds it
    ExternalProof* r = manager.get();
    EXPECT_EQ(r, manager.get());
    ASSERT_STREQ("res-chain", r->get_name());
    ASSERT_EQ(5u, r->get_arity());
    EXPECT_EQ(nullptr, r->get_child(5));
    ExternalProof* hyp = r->get_child(0);
    EXPECT_STREQ("clause-hyp", hyp->get_name());
    ASSERT_EQ(2u, hyp->get_arity());
    EXPECT_EQ(p, hyp->get_child(0)->get_term());
    EXPECT_EQ(q, hyp->get_child(1)->get_term());
    // Pivots are exported as the positive atom: the same leaf as in the clause.
    EXPECT_EQ(hyp->get_child(0), r->get_child(1));
    EXPECT_EQ(hyp->get_child(1), r->get_child(3));
    ExternalProof* neg = r->get_child(2);
    ASSERT_EQ(1u, neg->get_arity());
    EXPECT_EQ(tm.make_not(p), neg->get_child(0)->get_term());
    ExternalProof* lem = r->get_child(4);
    EXPECT_STREQ("theory-lemma", lem->get_name());
    ASSERT_EQ(1u, lem->get_arity());
    EXPECT_EQ(tm.make_not(q), lem->get_child(0)->get_term());
    ExternalProof* leaf = hyp->get_child(0);
    EXPECT_TRUE(leaf->is_term());
    EXPECT_EQ(nullptr, leaf->get_name());
    EXPECT_EQ(0u, leaf->get_arity());
    EXPECT_EQ(nullptr, leaf->get_child(0));
    // Ids follow creation: leaves before the node that needs them, the root last.
    EXPECT_LT(leaf->get_id(), hyp->get_id());
    EXPECT_LT(hyp->get_id(), r->get_id());
    EXPECT_LT(lem->get_id(), r->get_id());
}

TEST_F(ProofManagerTest, DeepProofsNeedNoRecursion)
{
    const int depth = 200000;
    auto* to_q = new dp::ClauseHyp(clause({mk_lit(vp, true), mk_lit(vq)}));
    auto* to_p = new dp::ClauseHyp(clause({mk_lit(vq, true), mk_lit(vp)}));
    Proof* below = new dp::ClauseHyp(clause({mk_lit(vp)}));
    dpll::Lit holds = mk_lit(vp);
    for (int i = 0; i < depth; ++i) {
        dp::ClauseHyp* next = holds == mk_lit(vp) ? to_q : to_p;
        next->retain();
        auto* c = new dp::BooleanResolutionChain(next);
        c->add_to_chain(holds, below);
        below = c;
        holds = holds == mk_lit(vp) ? mk_lit(vq) : mk_lit(vp);
    }
    auto* root = new dp::BooleanResolutionChain(new dp::ClauseHyp(clause({dpll::neg(holds)})));
    root->add_to_chain(holds, below);
    Proof::release(to_q);
    Proof::release(to_p);
    ProofManager manager(&tm, &solver, nullptr, root);
    Proof::release(root);
    ExternalProof* r = manager.get();
    ASSERT_NE(nullptr, r);
    EXPECT_STREQ("res-chain", r->get_name());
    // Every chain, four hypotheses and the four literal leaves.
    EXPECT_EQ(static_cast<std::size_t>(depth + 1 + 4 + 4), r->get_id());
}

} // namespace
} // namespace bron
