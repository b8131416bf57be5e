// Proof compression: hand-made proofs with known redundancy, the engine's
// refutations before and after (each checked by replaying it), and a proof
// deep enough that a recursive walk would exhaust the stack.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "dpll/dpll_probe.h"
#include "dpll/dpll_proof.h"
#include "dpll/dpll_solver.h"
#include "dpll/dpll_test_util.h"
#include "dpll/proof_checker.h"
#include "proof/proof_simplifier.h"

namespace bron {
namespace {

namespace dp = dpll::proof;
using dpll::mk_lit;
using proof::Proof;
using proof::ProofSimplifier;

dp::ClauseHyp* hyp(std::vector<dpll::Lit> const& lits)
{
    return new dp::ClauseHyp(dpll::Clause_new(false, 0, lits, false, false));
}

// Whether p refutes, accepting every leaf.
std::string fault_of(Proof const* p)
{
    testutil::ProofChecker check;
    auto any = [](std::vector<dpll::Lit> const&) { return true; };
    check.input_ok = check.theory_ok = check.assumption_ok = any;
    check.refutes(p);
    return check.fault;
}

// The distinct leaves under p.
std::vector<Proof const*> leaves(Proof const* p)
{
    std::vector<Proof const*> out;
    std::vector<Proof const*> stack{p};
    while (!stack.empty()) {
        Proof const* n = stack.back();
        stack.pop_back();
        if (auto* c = dynamic_cast<dp::BooleanResolutionChain const*>(n)) {
            stack.push_back(c->first);
            for (auto const& s : c->chain) {
                stack.push_back(s.second);
            }
        } else if (std::find(out.begin(), out.end(), n) == out.end()) {
            out.push_back(n);
        }
    }
    return out;
}

TEST(ProofSimplifier, LeafRootComesBackWithOneMoreReference)
{
    dp::ClauseHyp* h = hyp({});
    ProofSimplifier s;
    Proof* out = s.simplify(h);
    EXPECT_EQ(h, out);
    EXPECT_EQ(2, h->refcount());
    Proof::release(out);
    Proof::release(h);
}

// x resolved at the root and again below: the inner resolution on x is
// redundant, and the premise holding the negated pivot there is dropped.
TEST(ProofSimplifier, PivotResolvedTwiceOnAPathIsRecycled)
{
    dpll::Lit x = mk_lit(0), y = mk_lit(1);
    dp::ClauseHyp* c1 = hyp({x, y});
    dp::ClauseHyp* c2 = hyp({dpll::neg(x), y});
    dp::ClauseHyp* c3 = hyp({dpll::neg(y), x});
    dp::ClauseHyp* c4 = hyp({dpll::neg(x)});
    std::vector<Proof*> inputs{c1, c2, c3, c4};
    for (Proof* p : inputs) {
        p->retain(); // kept by the test
    }
    // A chain whose second step's literal is negated binarises with the
    // step premise first.
    auto* root = new dp::BooleanResolutionChain(c2);
    root->add_to_chain(x, c1);
    root->add_to_chain(dpll::neg(y), c3);
    root->add_to_chain(dpll::neg(x), c4);
    ASSERT_EQ("", fault_of(root));
    ProofSimplifier s;
    Proof* out = s.simplify(root);
    EXPECT_NE(root, out);
    EXPECT_EQ("", fault_of(out));
    auto kept = leaves(out);
    EXPECT_EQ(3u, kept.size());
    EXPECT_EQ(kept.end(), std::find(kept.begin(), kept.end(), c2));
    EXPECT_EQ(2, c2->refcount()); // the input and the test; the binary proof is gone
    Proof::release(root);
    EXPECT_EQ(1, c2->refcount());
    Proof::release(out);
    for (Proof* p : inputs) {
        EXPECT_EQ(1, p->refcount());
        Proof::release(p);
    }
}

TEST(ProofSimplifier, RegularProofIsReturnedUnchanged)
{
    dpll::Lit x = mk_lit(0), y = mk_lit(1);
    dp::ClauseHyp* c1 = hyp({x, y});
    dp::ClauseHyp* c2 = hyp({dpll::neg(x), y});
    dp::ClauseHyp* c3 = hyp({dpll::neg(y)});
    c1->retain();
    auto* left = new dp::BooleanResolutionChain(c1);
    left->add_to_chain(dpll::neg(x), c2);
    auto* root = new dp::BooleanResolutionChain(c3);
    root->add_to_chain(y, left);
    ProofSimplifier s;
    Proof* out = s.simplify(root);
    EXPECT_EQ(root, out);
    EXPECT_EQ(2, root->refcount());
    EXPECT_EQ(1, left->refcount());
    EXPECT_EQ(2, c1->refcount());
    Proof::release(out);
    Proof::release(root);
    Proof::release(c1);
}

// The engine's refutations of random formulas stay refutations of the same
// clauses when compressed, and some of them do get smaller.
TEST(ProofSimplifier, EngineRefutationsStaySound)
{
    std::mt19937 rng(99);
    int changed = 0;
    for (int round = 0; round < 60; ++round) {
        int vars = 20 + static_cast<int>(rng() % 10);
        testutil::Cnf f;
        for (int i = 0; i < vars * 9 / 2; ++i) {
            std::vector<dpll::Lit> c;
            for (int k = 0; k < 3; ++k) {
                c.push_back(mk_lit(static_cast<int>(rng() % vars), rng() % 2 != 0));
            }
            f.push_back(c);
        }
        testutil::Engine e;
        e.conf.proof_generation = true;
        e.conf.dpll.proof_simplification = round % 2 == 0;
        e.make(vars);
        e.add_all(f);
        if (e.s->solve()) {
            continue;
        }
        Proof* raw = DpllProbe::unsat_proof_root(*e.s);
        ProofSimplifier s;
        Proof* out = s.simplify(raw);
        changed += out != raw;
        EXPECT_EQ("", testutil::refutation_fault(out, vars, f, {}, {})) << "round " << round;
        Proof::release(out);
        // Through the engine: compressed once, then handed out unchanged.
        Proof* first = e.s->get_unsat_proof();
        EXPECT_EQ(first, e.s->get_unsat_proof());
        EXPECT_EQ(e.conf.dpll.proof_simplification ? out == raw : true, first == raw) << "round " << round;
        EXPECT_EQ("", testutil::refutation_fault(first, vars, f, {}, {})) << "round " << round;
    }
    EXPECT_GT(changed, 0);
}

// A refutation that turns a into b and back, one nested chain per level:
// deep enough that a recursive walk would exhaust the stack, and so
// redundant that nearly all of it is erased.
TEST(ProofSimplifier, DeepProofsNeedNoRecursion)
{
    const int depth = 200000;
    dpll::Lit a = mk_lit(0), b = mk_lit(1);
    Proof* below = hyp({a});
    dpll::Lit holds = a;
    for (int i = 0; i < depth; ++i) {
        dpll::Lit next = holds == a ? b : a;
        auto* c = new dp::BooleanResolutionChain(hyp({dpll::neg(holds), next}));
        c->add_to_chain(holds, below);
        below = c;
        holds = next;
    }
    auto* root = new dp::BooleanResolutionChain(hyp({dpll::neg(holds)}));
    root->add_to_chain(holds, below);
    ProofSimplifier s;
    Proof* out = s.simplify(root);
    EXPECT_NE(root, out);
    EXPECT_EQ("", fault_of(out));
    EXPECT_GE(4u, leaves(out).size());
    Proof::release(root);
    Proof::release(out);
}

} // namespace
} // namespace bron
