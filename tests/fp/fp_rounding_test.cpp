// Rounding modes as terms in the interval solver: the lemmas that give every
// rounding-mode term one of the four modes, the check of the assumed
// rounding-mode equalities by congruence closure, the proofs it leaves and
// their export, and the refusal of bit-vector operands it cannot bind.

#include "foundation/configuration.h"
#include "proof/proof_manager.h"
#include "simplify/std_term_simplifier.h"
#include "terms/term_manager.h"
#include "theories/fp/acdcl_solver.h"
#include "theories/fp/fp_rounding_proof.h"
#include "tests/fp/fp_test_value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace bron;
using namespace bron::fp;

namespace {

class FpRoundingTest : public ::testing::Test {
protected:
    FpRoundingTest() { tm.simplifier = &simplifier; }

    TermManager tm;
    StdTermSimplifier simplifier{&tm};
    Configuration conf;
    const Term_* x = tm.make_constant(tm.make_symbol("x", tm.get_fp_type(8, 23)));
    const Term_* y = tm.make_constant(tm.make_symbol("y", tm.get_fp_type(8, 23)));
    const Term_* r = rm_var("r");
    const Term_* s = rm_var("s");
    const Term_* rne = tm.make_fprounding_even();
    const Term_* rtz = tm.make_fprounding_zero();

    const Term_* rm_var(const char* name) { return tm.make_constant(tm.make_symbol(name, tm.get_fprounding_type())); }
    const Term_* num(double d)
    {
        return tm.make_fp_bits_number(fp_test_value(d, IEEEFloat::format(8, 23)).get_bits(), 8, 23);
    }
    // Tells and assumes each literal.
    void assume_all(FpAcdclSolver& solver, const std::vector<TheoryLit>& lits)
    {
        for (TheoryLit l : lits) {
            solver.tell_atom(l.atom());
            solver.assume(l);
        }
    }
};

TEST_F(FpRoundingTest, LemmasForSymbolicRoundingTerms)
{
    FpAcdclSolver solver(&conf.theory.fp, &tm);
    // Constants only: nothing to give.
    solver.tell_atom(tm.make_fp_lt(tm.make_fp_add(rne, x, y), x));
    EXPECT_FALSE(solver.has_lemmas());
    // r new in the first atom is listed once, known in the second twice.
    solver.tell_atom(tm.make_fp_lt(tm.make_fp_add(r, x, y), x));
    solver.tell_atom(tm.make_fp_lt(tm.make_fp_mul(r, x, y), y));
    int count = 0;
    while (solver.has_lemmas()) {
        std::vector<TheoryLit> out;
        const TheoryLemmaInfo info = solver.get_lemma(out);
        ++count;
        EXPECT_EQ(info.handle, static_cast<const void*>(r));
        EXPECT_EQ(info.flags, 41u);
        EXPECT_EQ(info.dependency, nullptr);
        const Term_* modes[] = {rne, rtz, tm.make_fprounding_plus_inf(), tm.make_fprounding_minus_inf()};
        ASSERT_EQ(out.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(out[i], TheoryLit(tm.make_equal(r, modes[i]), false));
        }
        proof::Proof* p = solver.get_lemma_proof(info.handle);
        const auto* lemma = dynamic_cast<const FpRoundingLemma*>(p);
        ASSERT_NE(lemma, nullptr);
        EXPECT_EQ(lemma->term, r);
        EXPECT_EQ(p->refcount(), 1);
        proof::Proof::release(p);
    }
    EXPECT_EQ(count, 3);
}

TEST_F(FpRoundingTest, LemmaGivenInsideAPointIsGivenAgainAfterItsPop)
{
    // A lemma given inside a point leaves with it (its equalities are atoms
    // made there); the atoms it was made for may stay.
    FpAcdclSolver solver(&conf.theory.fp, &tm);
    const Term_* a1 = tm.make_fp_lt(tm.make_fp_add(r, x, y), x);
    const Term_* a2 = tm.make_fp_lt(tm.make_fp_mul(s, tm.make_fp_add(r, x, y), x), y);
    auto given = [&]() {
        std::vector<const void*> handles;
        while (solver.has_lemmas()) {
            std::vector<TheoryLit> out;
            handles.push_back(solver.get_lemma(out).handle);
        }
        std::sort(handles.begin(), handles.end());
        handles.erase(std::unique(handles.begin(), handles.end()), handles.end());
        return handles;
    };
    std::vector<const void*> both{r, s};
    std::sort(both.begin(), both.end());
    solver.tell_atom(a1);
    solver.tell_atom(a2);
    solver.push_backtrack_point();
    EXPECT_EQ(given(), both);
    solver.pop_backtrack_point();
    EXPECT_EQ(given(), both);
    // Given below every point: nothing to give again.
    solver.push_backtrack_point();
    solver.pop_backtrack_point();
    EXPECT_FALSE(solver.has_lemmas());
    // r stays named by a1 when a2 goes; s goes with a2.
    solver.push_backtrack_point();
    solver.push_backtrack_point();
    solver.tell_atom(a2);
    EXPECT_EQ(given(), both);
    solver.retract_atom(a2);
    solver.pop_backtrack_point();
    EXPECT_EQ(given(), std::vector<const void*>{r});
    solver.retract_atom(a1);
    solver.pop_backtrack_point();
    EXPECT_FALSE(solver.has_lemmas());
}

TEST_F(FpRoundingTest, RecognisingRoundingEqualities)
{
    FpAcdclSolver solver(&conf.theory.fp, &tm);
    struct Case {
        const Term_* atom;
        bool is_eq;
        const Term_* term;
        int mode;
    } const cases[] = {
        {tm.make_equal(r, rtz), true, r, 1},      {tm.make_equal(tm.make_fprounding_minus_inf(), s), true, s, 3},
        {tm.make_equal(r, s), true, nullptr, 4},  {tm.make_equal(rne, rtz), true, nullptr, 4},
        {tm.make_equal(x, y), false, nullptr, 0}, {tm.make_fp_equal(x, y), false, nullptr, 0},
    };
    for (const Case& c : cases) {
        const Term_* t = nullptr;
        IEEEFloat::rounding_mode m = IEEEFloat::ROUND_EVEN;
        ASSERT_EQ(solver.is_rounding_eq(TheoryLit(c.atom, true), &t, &m), c.is_eq) << c.atom->to_str();
        if (c.is_eq) {
            EXPECT_EQ(t, c.term) << c.atom->to_str();
            EXPECT_EQ(static_cast<int>(m), c.mode) << c.atom->to_str();
        }
    }
}

TEST_F(FpRoundingTest, RoundingCheck)
{
    const TheoryLit r_rne(tm.make_equal(r, rne), false), r_rtz(tm.make_equal(r, rtz), false);
    const TheoryLit r_s(tm.make_equal(r, s), false), not_s_rne(tm.make_equal(s, rne), true);
    const TheoryLit rne_rtz(tm.make_equal(rne, rtz), false);
    struct Case {
        const char* what;
        std::vector<TheoryLit> lits;
        // The conflict, in any order; empty when the rounding check passes.
        std::vector<TheoryLit> conflict;
    } const cases[] = {
        {"r = RNE and r = RTZ", {r_rne, r_rtz}, {r_rne, r_rtz}},
        {"r = s, r = RNE, s != RNE", {r_s, r_rne, not_s_rne}, {r_s, r_rne, not_s_rne}},
        // Judged by the constants, never an empty conflict.
        {"a true RNE = RTZ", {r_rne, rne_rtz}, {rne_rtz}},
        {"a false RNE = RTZ", {r_rne, rne_rtz.negation()}, {}},
        {"r = s, r = RNE", {r_s, r_rne}, {}},
    };
    for (bool proofs : {false, true}) {
        conf.proof_generation = proofs;
        for (const Case& c : cases) {
            FpAcdclSolver solver(&conf.theory.fp, &tm);
            // An earlier conflict of the solver is no part of the next one.
            assume_all(solver,
                       {TheoryLit(tm.make_fp_lt(x, num(1.0)), false), TheoryLit(tm.make_fp_lt(num(2.0), x), false)});
            ASSERT_FALSE(solver.check(false));
            proof::Proof::release(solver.get_conflict_proof());
            solver.new_decision_level();
            assume_all(solver, c.lits);
            const bool passed = solver.check(false);
            std::vector<TheoryLit> conflict;
            solver.get_conflict(conflict);
            if (c.conflict.empty()) {
                // The interval conflict at level 0 remains; the rounding check passed.
                EXPECT_FALSE(passed) << c.what;
                EXPECT_EQ(conflict.size(), 2u) << c.what;
                proof::Proof::release(solver.get_conflict_proof());
                continue;
            }
            EXPECT_FALSE(passed) << c.what;
            EXPECT_EQ(conflict.size(), c.conflict.size()) << c.what;
            for (TheoryLit l : c.conflict) {
                EXPECT_NE(std::find(conflict.begin(), conflict.end(), l), conflict.end()) << c.what;
            }
            proof::Proof* p = solver.get_conflict_proof();
            EXPECT_EQ(dynamic_cast<FpRoundingEqProof*>(p) != nullptr, proofs) << c.what;
            proof::Proof::release(p);
            // The status stays: the next check judges again.
            EXPECT_FALSE(solver.check(false)) << c.what;
            proof::Proof::release(solver.get_conflict_proof());
        }
    }
}

TEST_F(FpRoundingTest, RoundingSolverMadeOnFirstUse)
{
    // The only atom naming r is retracted before any check: the rounding
    // equalities still meet a rounding solver.
    FpAcdclSolver solver(&conf.theory.fp, &tm);
    const Term_* atom = tm.make_fp_lt(tm.make_fp_add(r, x, y), x);
    solver.tell_atom(atom);
    solver.retract_atom(atom);
    const TheoryLit r_rne(tm.make_equal(r, rne), false), r_rtz(tm.make_equal(r, rtz), false);
    for (TheoryLit l : {r_rne, r_rtz}) {
        solver.assume(l);
    }
    EXPECT_FALSE(solver.check(false));
    std::vector<TheoryLit> conflict;
    solver.get_conflict(conflict);
    EXPECT_EQ(conflict.size(), 2u);
}

TEST_F(FpRoundingTest, SearchConflictUnderFixedRoundingMode)
{
    // x + y rounds up to 2^24 + 2 only toward positive: under RTZ no model.
    conf.proof_generation = true;
    FpAcdclSolver solver(&conf.theory.fp, &tm);
    const TheoryLit fix(tm.make_equal(r, rtz), false);
    const TheoryLit a(tm.make_fp_equal(x, num(16777216.0)), false), b(tm.make_fp_equal(y, num(1.0)), false);
    const TheoryLit c(tm.make_fp_equal(tm.make_fp_add(r, x, y), num(16777218.0)), false);
    assume_all(solver, {fix, a, b, c});
    ASSERT_FALSE(solver.check(false));
    std::vector<TheoryLit> conflict;
    solver.get_conflict(conflict);
    EXPECT_NE(std::find(conflict.begin(), conflict.end(), fix), conflict.end());
    proof::Proof* p = solver.get_conflict_proof();
    const auto* wrapped = dynamic_cast<const FpIntervalSymbolicRounding*>(p);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_NE(wrapped->proof, nullptr);
    // The atom lists r twice (known when told), so its fixing literal comes twice.
    EXPECT_EQ(wrapped->atoms, (std::vector<const Term_*>{fix.atom(), fix.atom()}));
    EXPECT_EQ(rounding_proof_child(p), wrapped->proof);
    proof::Proof::release(p);
}

TEST_F(FpRoundingTest, ExportOfRoundingProofs)
{
    const TheoryLit fix(tm.make_equal(r, rtz), false);
    std::vector<TheoryLit> fixing{fix};
    FpIntervalHyp* refutation = new FpIntervalHyp(TheoryLit(tm.make_fp_lt(x, y), false));
    proof::Proof* nodes[] = {new FpRoundingLemma(r), new FpRoundingEqProof(nullptr, nullptr),
                             new FpIntervalSymbolicRounding(refutation, fixing)};
    ProofManager pm(&tm, nullptr, nullptr, refutation);
    // Other kinds, and a symbolic-rounding node before its interval proof, are not converted here.
    EXPECT_EQ(rounding_external_proof(&pm, refutation), nullptr);
    EXPECT_EQ(rounding_proof_child(nodes[0]), nullptr);
    EXPECT_EQ(rounding_external_proof(&pm, nodes[2]), nullptr);
    ExternalProof* inner = pm.new_ExternalProof("fp-hyp", 0, nullptr);
    pm.store_in_cache(rounding_proof_child(nodes[2]), inner);
    struct Expected {
        const char* rule;
        std::vector<ExternalProof*> premises;
    } const expected[] = {
        {"fp-rounding-lemma", {pm.get_term_proof(r)}},
        {"fp-rounding-eqproof", {}},
        {"fp-rounding-proof", {inner, pm.get_term_proof(fix.atom())}},
    };
    for (int i = 0; i < 3; ++i) {
        ExternalProof* e = rounding_external_proof(&pm, nodes[i]);
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->get_name(), expected[i].rule);
        ASSERT_EQ(e->get_arity(), expected[i].premises.size());
        for (std::size_t k = 0; k < e->get_arity(); ++k) {
            EXPECT_EQ(e->get_child(k), expected[i].premises[k]) << expected[i].rule;
        }
        // Converted once.
        EXPECT_EQ(rounding_external_proof(&pm, nodes[i]), e);
    }
    for (proof::Proof* p : nodes) {
        proof::Proof::release(p);
    }
    proof::Proof::release(refutation);
}

TEST_F(FpRoundingTest, BitVectorOperandsRefused)
{
    FpAcdclSolver solver(&conf.theory.fp, &tm);
    const Term_* v = tm.make_constant(tm.make_symbol("v", tm.get_bv_type(32)));
    const Term_* free_bits = tm.make_fp_from_ieeebv(8, 23, v);
    try {
        solver.tell_atom(tm.make_fp_lt(free_bits, x));
        ADD_FAILURE() << "accepted";
    } catch (const TheorySolver::error& e) {
        EXPECT_NE(std::string(e.what()).find("no numeral"), std::string::npos) << e.what();
    }
    // A numeral's bits are known.
    const Term_* one = tm.make_bv_number(QNumber(0x3f800000), 32);
    EXPECT_EQ(solver.tell_atom(tm.make_fp_lt(tm.make_fp_from_ieeebv(8, 23, one), x)), std::make_pair(true, true));
}

} // namespace
