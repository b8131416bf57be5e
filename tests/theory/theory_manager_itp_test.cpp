// The theory manager's interpolation of lemmas and combination chains, over
// a solver whose interpolants and proof splits are scripted.
#include <gtest/gtest.h>

#include <map>

#include "dpll/dpll_proof.h"
#include "itp/atom_classifier.h"
#include "itp/eq_itp_map.h"
#include "itp/theory_atom_classifier.h"
#include "theories/euf/interface_equality.h"
#include "theory/theory_combination_chain.h"
#include "theory_test_util.h"

namespace bron {
namespace {

// Answers each proof node with its scripted interpolant; a node in `split`
// is cut into two fresh nodes after recording the split of its equality.
struct ItpSolver : testutil::FakeSolver {
    ItpSolver(TermManager* tm, std::vector<std::string>* journal) : FakeSolver(tm, "itp", journal) {}

    Term_ const* get_theory_interpolant(itp::TheoryAtomClassifier*, proof::Proof* p) override
    {
        return interpolants.at(p);
    }
    std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryAtomClassifier*, proof::Proof* p,
                                                              itp::EqItpMap& map) override
    {
        auto cut = split.find(p);
        proof::Proof* first = new proof::Proof();
        if (cut == split.end()) {
            interpolants[first] = interpolants.at(p);
            return {first, nullptr};
        }
        map.insert(cut->second.first, cut->second.second);
        proof::Proof* second = new proof::Proof();
        interpolants[first] = halves.at(p).first;
        interpolants[second] = halves.at(p).second;
        return {first, second};
    }

    std::map<proof::Proof const*, Term_ const*> interpolants;
    std::map<proof::Proof const*, std::pair<Term_ const*, itp::EqItpInfo>> split;
    std::map<proof::Proof const*, std::pair<Term_ const*, Term_ const*>> halves;
};

// Group 0 (A) holds a <= b, group 1 (B) holds c <= b; the query's A is group 0.
struct ChainTest : ::testing::Test, testutil::ManagerFixture {
    itp::AtomClassifier groups;
    std::unique_ptr<ItpSolver> solver;
    Term_ const* a;
    Term_ const* b;
    Term_ const* c;

    void SetUp() override
    {
        build();
        solver.reset(new ItpSolver(&tm, &journal));
        groups.set_solver(engine.get());
        a = int_const("a");
        b = int_const("b");
        c = int_const("c");
        groups.add_atom(var(tm.make_leq(a, b)), 0);
        groups.add_atom(var(tm.make_leq(c, b)), 1);
        groups.set_A_groups({0});
        mgr->set_classifier(&groups);
    }
    // A theory proof of the scripted solver with the given interpolant.
    dpll::proof::TheoryProof* piece(Term_ const* itp)
    {
        proof::Proof* p = new proof::Proof();
        solver->interpolants[p] = itp;
        return new dpll::proof::TheoryProof(solver.get(), p);
    }
    std::string error_of(std::function<void()> const& f)
    {
        try {
            f();
        } catch (Exception const& e) {
            return e.what();
        }
        return "(no error)";
    }
};

TEST_F(ChainTest, StepsFoldByTheColourOfTheirEquality)
{
    Term_ const* i_base = bool_const("Ibase");
    Term_ const* i_b = bool_const("Ib");
    Term_ const* i_a = bool_const("Ia");
    itp::TheoryAtomClassifier tac(&groups);
    auto* chain = new proof::TheoryCombinationChain(piece(i_base));
    dpll::proof::TheoryProof whole(solver.get(), chain);
    EXPECT_EQ(i_base, mgr->get_theory_interpolant(&tac, &whole));

    // b = c is B-pure (AND), a = b lies in A's symbols only (OR).
    chain->add_to_chain(new TheoryEq(b, c), piece(i_b));
    chain->add_to_chain(new TheoryEq(a, b), piece(i_a));
    Term_ const* got = mgr->get_theory_interpolant(&tac, &whole);
    EXPECT_EQ(tm.make_or(tm.make_and(i_base, i_b), i_a), got);
}

TEST_F(ChainTest, SplitStepContributesBothHalvesInOrder)
{
    Term_ const* i_base = bool_const("Ibase");
    Term_ const* i_1 = bool_const("I1");
    Term_ const* i_2 = bool_const("I2");
    itp::TheoryAtomClassifier tac(&groups);
    auto* chain = new proof::TheoryCombinationChain(piece(i_base));
    dpll::proof::TheoryProof* step = piece(nullptr);
    Term_ const* mixed = make_interface_equality(&tm, a, c);
    solver->split[step->proof] = {mixed, itp::EqItpInfo{a, c, b}};
    solver->halves[step->proof] = {i_1, i_2};
    chain->add_to_chain(new TheoryEq(a, c), step);
    dpll::proof::TheoryProof whole(solver.get(), chain);
    // a = b is A (OR with I1), c = b is B (AND with I2).
    EXPECT_EQ(tm.make_and(tm.make_or(i_base, i_1), i_2), mgr->get_theory_interpolant(&tac, &whole));

    // Splitting the chain cuts it in two and hands the split to the caller.
    itp::EqItpMap map(&tm);
    auto parts = mgr->split_mixed_proof(&tac, &whole, map);
    ASSERT_NE(nullptr, parts.first);
    EXPECT_EQ(nullptr, parts.second);
    auto* first = dynamic_cast<proof::TheoryCombinationChain*>(parts.first->proof);
    ASSERT_NE(nullptr, first);
    ASSERT_EQ(2u, first->chain.size());
    EXPECT_EQ(1u, map.splits.size());
    proof::Proof::release(parts.first);
}

TEST_F(ChainTest, Failures)
{
    itp::TheoryAtomClassifier tac(&groups);
    Term_ const* d = int_const("d");
    Term_ const* e = int_const("e");
    auto* chain = new proof::TheoryCombinationChain(piece(bool_const("I")));
    chain->add_to_chain(new TheoryEq(d, e), piece(bool_const("J")));
    dpll::proof::TheoryProof whole(solver.get(), chain);
    EXPECT_EQ("AB-mixed TheoryEq has not been split", error_of([&] { mgr->get_theory_interpolant(&tac, &whole); }));

    dpll::proof::TheoryProof card(nullptr, new proof::Proof());
    EXPECT_EQ("interpolation not supported for cardinality constraints",
              error_of([&] { mgr->get_theory_interpolant(&tac, &card); }));

    mgr->set_classifier(nullptr);
    itp::EqItpMap map(&tm);
    EXPECT_EQ("no AtomClassifier available", error_of([&] { mgr->get_theory_interpolant(&tac, &whole); }));
    EXPECT_EQ("no AtomClassifier available", error_of([&] { mgr->split_mixed_proof(&tac, &whole, map); }));
}

// New atoms of a lemma that asks for it are filed like their dependency,
// or in every group whose symbols they fit.
TEST_F(ChainTest, NewLemmaAtomsAreFiledInGroups)
{
    Term_ const* dep = tm.make_leq(c, b);
    Term_ const* follows = tm.make_leq(b, c);
    Term_ const* fits_a = tm.make_leq(b, a);
    TheoryLemmaInfo info;
    info.flags = TLEMMA_CLASSIFY_ATOMS | TLEMMA_DECISION_DEPENDENCY;
    info.dependency = dep;
    ManagerFixture::solver(0).lemmas.push_back({{TheoryLit(follows, false)}, info});
    info.dependency = nullptr;
    ManagerFixture::solver(0).lemmas.push_back({{TheoryLit(fits_a, false)}, info});
    std::vector<dpll::Lit> out;
    bool x;
    bool y;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(mgr->has_lemmas());
        mgr->get_lemma(out, &x, &y);
    }
    int v_follows = engine->term_to_var().find(follows)->second;
    int v_fits = engine->term_to_var().find(fits_a)->second;
    EXPECT_FALSE(groups.has_atom(v_follows, 0));
    EXPECT_TRUE(groups.has_atom(v_follows, 1));
    EXPECT_TRUE(groups.has_atom(v_fits, 0));
    EXPECT_FALSE(groups.has_atom(v_fits, 1));
    // Without the flag a new atom stays out of every group.
    info.flags = 0;
    Term_ const* other = tm.make_leq(a, tm.make_plus(a, b));
    ManagerFixture::solver(0).lemmas.push_back({{TheoryLit(other, false)}, info});
    ASSERT_TRUE(mgr->has_lemmas());
    mgr->get_lemma(out, &x, &y);
    int v_other = engine->term_to_var().find(other)->second;
    EXPECT_FALSE(groups.has_atom(v_other, 0));
    EXPECT_FALSE(groups.has_atom(v_other, 1));
}

} // namespace
} // namespace bron
