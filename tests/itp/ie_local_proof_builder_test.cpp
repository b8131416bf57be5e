// Ie-local proofs: the engine's refutations of random clause sets over A
// atoms, B atoms and mixed atoms (of no group, over both sides' symbols),
// rewritten and checked twice: still a refutation of the same clauses, and
// every resolution on a mixed atom binary and canonical.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "dpll/dpll_proof.h"
#include "dpll/dpll_solver.h"
#include "dpll/dpll_test_util.h"
#include "dpll/proof_checker.h"
#include "foundation/configuration.h"
#include "itp/atom_classifier.h"
#include "itp/ie_local_proof_builder.h"
#include "terms/term_manager.h"

namespace bron {
namespace {

namespace dp = dpll::proof;
using dpll::mk_lit;
using itp::IeLocalProofBuilder;
using proof::Proof;

const int PER_SIDE = 4;
const int MIXED = 4;

// Variables 0..3 are A atoms, 4..7 B atoms, 8..11 mixed: a_i <=> b_i.
struct IeLocalTest : ::testing::Test {
    Configuration conf;
    TermManager tm;
    std::unique_ptr<DpllSolver> solver;
    itp::AtomClassifier classifier;

    IeLocalTest()
    {
        conf.proof_generation = true;
        solver.reset(new DpllSolver(&conf.dpll, &tm));
        classifier.set_solver(solver.get());
        classifier.new_group_index();
        classifier.new_group_index();
        std::vector<Term_ const*> a, b;
        for (int side = 0; side < 2; ++side) {
            for (int i = 0; i < PER_SIDE; ++i) {
                std::string name = (side == 0 ? "a" : "b") + std::to_string(i);
                Term_ const* t = tm.make_constant(tm.make_symbol(name, tm.get_bool_type()));
                (side == 0 ? a : b).push_back(t);
                classifier.add_atom(proxy(t), side);
            }
        }
        for (int i = 0; i < MIXED; ++i) {
            proxy(tm.make_iff(a[i], b[(i + 1) % PER_SIDE]));
        }
    }
    int proxy(Term_ const* t)
    {
        int v = -1;
        solver->make_proxy(t, &v);
        return v;
    }
    bool mixed(dpll::Lit l) { return dpll::var(l) >= 2 * PER_SIDE; }

    static dp::ClauseHyp* hyp(std::vector<dpll::Lit> const& lits)
    {
        return new dp::ClauseHyp(dpll::Clause_new(false, 0, lits, false, false));
    }

    // The first place where a resolution on a mixed atom is not binary and
    // canonical, or has a premise that resolves on another kind of atom;
    // empty when there is none.
    std::string ie_local_fault(Proof* root)
    {
        std::vector<Proof*> stack{root};
        hsh::HashSet<Proof*> seen;
        while (!stack.empty()) {
            Proof* n = stack.back();
            stack.pop_back();
            auto* c = dynamic_cast<dp::BooleanResolutionChain*>(n);
            if (c == nullptr || !seen.insert(n).second) {
                continue;
            }
            stack.push_back(c->first);
            bool any_mixed = false;
            for (auto const& s : c->chain) {
                stack.push_back(s.second);
                any_mixed = any_mixed || mixed(s.first);
            }
            if (!any_mixed) {
                continue;
            }
            if (c->chain.size() != 1) {
                return "a chain of several steps resolves on a mixed atom";
            }
            if (dpll::sign(c->chain[0].first) != 0) {
                return "a mixed pivot is negated";
            }
            for (Proof* premise : {c->first, c->chain[0].second}) {
                auto* pc = dynamic_cast<dp::BooleanResolutionChain*>(premise);
                if (pc != nullptr && !pc->chain.empty() && !mixed(pc->chain[0].first)) {
                    return "a premise of a mixed resolution resolves on another atom";
                }
            }
        }
        return "";
    }
};

TEST_F(IeLocalTest, RandomRefutationsBecomeIeLocal)
{
    // BRON_IELOCAL_SEED and BRON_IELOCAL_ROUNDS widen the run by hand.
    char const* seed = std::getenv("BRON_IELOCAL_SEED");
    char const* rounds = std::getenv("BRON_IELOCAL_ROUNDS");
    // Seed 1 meets premises handed back twice by stitches; 2024 a mixed
    // resolution over a premise on another atom.
    std::vector<unsigned> seeds{2024u, 1u};
    if (seed != nullptr) {
        seeds.assign(1, static_cast<unsigned>(std::atoi(seed)));
    }
    int vars = 2 * PER_SIDE + MIXED;
    int rewritten = 0;
    for (unsigned each : seeds) {
        std::mt19937 rng(each);
        for (int round = 0, n = rounds != nullptr ? std::atoi(rounds) : 200; round < n; ++round) {
            testutil::Cnf f;
            for (int i = 0; i < 40; ++i) {
                std::vector<dpll::Lit> c;
                for (int k = 0; k < 3; ++k) {
                    // Mixed atoms in about half of the literals.
                    int v =
                        rng() % 2 == 0 ? 2 * PER_SIDE + static_cast<int>(rng() % MIXED) : static_cast<int>(rng() % 8);
                    c.push_back(mk_lit(v, rng() % 2 != 0));
                }
                f.push_back(c);
            }
            conf.proof_generation = true;
            DpllSolver s(&conf.dpll, &tm);
            // Same variables, same atoms, so the classifier reads the same table.
            for (int v = 0; v < vars; ++v) {
                int got = -1;
                s.make_proxy(solver->var_to_term()[v], &got);
            }
            classifier.set_solver(&s);
            for (auto c : f) {
                s.add_clause_inplace(c, false, true);
            }
            if (s.solve()) {
                classifier.set_solver(solver.get());
                continue;
            }
            auto* root = dynamic_cast<dp::BooleanResolutionChain*>(s.get_unsat_proof());
            ASSERT_NE(nullptr, root);
            std::int32_t before = root->refcount();
            IeLocalProofBuilder builder(&classifier);
            dp::BooleanResolutionChain* out = builder.make_ie_local(root);
            ASSERT_NE(nullptr, out) << "seed " << each << " round " << round;
            rewritten += out != root;
            EXPECT_EQ("", testutil::refutation_fault(out, vars, f, {}, {})) << "seed " << each << " round " << round;
            EXPECT_EQ("", ie_local_fault(out)) << "seed " << each << " round " << round;
            Proof::release(out);
            EXPECT_EQ(before, root->refcount());
            classifier.set_solver(solver.get());
        }
    }
    EXPECT_GT(rewritten, 20);
}

TEST_F(IeLocalTest, ProofWithoutMixedStepsIsKept)
{
    dp::ClauseHyp* x = hyp({mk_lit(0)});
    auto* root = new dp::BooleanResolutionChain(hyp({mk_lit(0, true)}));
    root->add_to_chain(mk_lit(0), x);
    IeLocalProofBuilder builder(&classifier);
    EXPECT_EQ(root, builder.make_ie_local(root));
    EXPECT_EQ(2, root->refcount());
    Proof::release(root);
    Proof::release(root);
}

// A resolution of two leaves on a mixed atom whose step literal is negated
// comes out turned round: the negated pivot in the first premise.
TEST_F(IeLocalTest, MixedResolutionOfLeavesIsCanonical)
{
    dpll::Lit m = mk_lit(2 * PER_SIDE);
    dp::ClauseHyp* holds_m = hyp({m, mk_lit(0)});
    dp::ClauseHyp* holds_not_m = hyp({dpll::neg(m), mk_lit(0)});
    auto* below = new dp::BooleanResolutionChain(holds_m);
    below->add_to_chain(dpll::neg(m), holds_not_m);
    auto* root = new dp::BooleanResolutionChain(hyp({mk_lit(0, true)}));
    root->add_to_chain(mk_lit(0), below);
    IeLocalProofBuilder builder(&classifier);
    dp::BooleanResolutionChain* out = builder.make_ie_local(root);
    ASSERT_NE(nullptr, out);
    EXPECT_NE(root, out);
    EXPECT_EQ("", ie_local_fault(out));
    auto* inner = dynamic_cast<dp::BooleanResolutionChain*>(out->chain.at(0).second);
    ASSERT_NE(nullptr, inner);
    EXPECT_EQ(holds_not_m, inner->first);
    EXPECT_EQ(m, inner->chain.at(0).first);
    EXPECT_EQ(holds_m, inner->chain.at(0).second);
    Proof::release(out);
    Proof::release(root);
}

TEST_F(IeLocalTest, SecondRaisedFormIsRefused)
{
    dp::ClauseHyp* a = hyp({mk_lit(0)});
    dp::ClauseHyp* b = hyp({mk_lit(1)});
    dp::ClauseHyp* c = hyp({mk_lit(2)});
    IeLocalProofBuilder builder(&classifier);
    builder.set_raised(a, a);
    builder.set_raised(a, b);
    builder.set_raised(a, b);
    try {
        builder.set_raised(a, c);
        ADD_FAILURE() << "no error";
    } catch (IeLocalProofBuilder::error const& e) {
        EXPECT_STREQ("set_raised on an already-raised proof", e.what());
    }
    for (Proof* p : std::vector<Proof*>{a, b, c}) {
        Proof::release(p);
    }
}

} // namespace
} // namespace bron
