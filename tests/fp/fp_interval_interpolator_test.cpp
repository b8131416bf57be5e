// Interval interpolants on recorded conflict proofs, checked by z3: A implies
// the interpolant, the interpolant and B are unsatisfiable, and only shared
// symbols occur.

#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"
#include "itp/atom_classifier.h"
#include "itp/theory_atom_classifier.h"
#include "smtlib/smtlib2_term_printer.h"
#include "terms/term_manager.h"
#include "theories/fp/fp_interval_domain.h"
#include "theories/fp/fp_interval_interpolator.h"
#include "theories/fp/fp_interval_proof.h"

#include "../z3_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace bron;
using namespace bron::fp;

namespace {

// Hand-builds small single-precision conflicts, turns them into proofs and runs the interpolator
// over them. Each test registers its literals through assume, which files them under A or B and
// gives them a hypothesis proof, then records the deduction steps and interpolates the resulting
// proof, in most cases through check_all_modes. The literal lists serve twice there, to classify
// atoms for the interpolator and to build the scripts for z3. A literal must be assumed before a
// step names it as its reason.
class InterpolationTest : public ::testing::Test {
protected:
    // Later members hold the address of earlier ones: dom takes tm, pm takes both, solver takes
    // conf and tm. Keep this declaration order, since it fixes construction and the reverse
    // destruction.
    TermManager tm;
    FpIntervalDomain dom{&tm};
    FpIntervalProofManager pm{&tm, &dom};
    Configuration conf;
    DpllSolver solver{&conf.dpll, &tm};
    itp::AtomClassifier groups;
    const Term_* x = var("x");
    const Term_* y = var("y");
    std::vector<TheoryLit> a_side, b_side;
    std::vector<FpTLitConstraint*> owned;

    InterpolationTest() { groups.set_solver(&solver); }
    ~InterpolationTest() override
    {
        for (FpTLitConstraint* c : owned) {
            delete c;
        }
    }

    const Term_* var(const char* name) { return tm.make_constant(tm.make_symbol(name, tm.get_fp_type(8, 23))); }
    IEEEFloat num(double d) { return IEEEFloat::from_number(QNumber(mpq_class(d)), {8, 23}, IEEEFloat::ROUND_EVEN); }
    const Term_* numeral(double d) { return tm.make_fp_bits_number(num(d).get_bits(), 8, 23); }
    // Bounds are inclusive, so the tightest upper bound that x < d gives is x <= below(d), one
    // representable value under d.
    IEEEFloat below(double d)
    {
        IEEEFloat v = num(d);
        v.packed_next(false);
        return v;
    }

    // An assumed literal on side A (or B), with its hypothesis.
    FpTLitConstraint& assume(const Term_* atom, bool a)
    {
        // The constraint lives on the heap, so the reference returned here stays valid when later
        // calls make owned grow.
        owned.push_back(new FpTLitConstraint(TheoryLit(atom, false)));
        (a ? a_side : b_side).push_back(owned.back()->lit);
        pm.set_proof(*owned.back());
        return *owned.back();
    }

    std::string script(const Term_* f)
    {
        std::ostringstream out;
        SmtLib2TermPrinter printer(&tm, nullptr, "", "", true, nullptr);
        printer.print_formula(out, f);
        out << "(check-sat)\n";
        return out.str();
    }

    const Term_* conj(const std::vector<TheoryLit>& lits)
    {
        const Term_* f = tm.make_true();
        for (TheoryLit l : lits) {
            f = tm.make_and(f, l.is_negated() ? tm.make_not(l.atom()) : l.atom());
        }
        return f;
    }

    struct Step {
        const FpBoundElement* bound; // null: the conflict itself
        const FpTLitConstraint* reason;
        std::vector<const FpBoundElement*> premises;
    };

    // Records a conflict whose steps go from the top of the trail down, and
    // returns its unsatisfiability proof.
    FpIntervalProof* record(const std::vector<Step>& steps)
    {
        pm.begin_proof();
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const FpBoundElement* b = steps[i].bound == nullptr ? dom.get_bottom() : steps[i].bound;
            // Trail positions count down as the steps are listed: with three steps the conflict
            // gets 2, the next bound 1 and the last 0. A premise therefore has to be listed after
            // the step that uses it.
            pm.add_res_proof(steps.size() - 1 - i, b, b, *steps[i].reason, steps[i].premises);
        }
        pm.end_proof();
        pm.set_unsat_proof();
        return pm.get_unsat_proof();
    }

    // Interpolates p under every mode and checks each answer.
    void check_all_modes(FpIntervalProof* p, const std::vector<const Term_*>& shared)
    {
        // A null clause asks for the empty clause, so a badly recorded proof stops here instead of
        // showing up as a wrong interpolant.
        ASSERT_TRUE(pm.debug_check_unsat_proof(p, nullptr));
        std::vector<const Term_*> checked; // terms are shared: each answer goes to z3 once
        // The six modes pair each of the three algorithms with inlining on and off: mode 3 gives 3
        // % 2 = 1, so off, and 3 / 2 = 1, so SYMMETRIC.
        for (int mode = 0; mode < 6; ++mode) {
            itp::TheoryAtomClassifier k(&groups);
            for (TheoryLit l : a_side) {
                k.add_A_atom(l.atom());
            }
            for (TheoryLit l : b_side) {
                k.add_B_atom(l.atom());
            }
            const itp::Interpolator::Algorithm algs[] = {itp::Interpolator::MCMILLAN, itp::Interpolator::SYMMETRIC,
                                                         itp::Interpolator::MCMILLAN_PRIME};
            FpIntervalInterpolator interp(&tm, mode % 2 == 0, algs[mode / 2]);
            const Term_* itp = interp.get_interpolant(&k, p);
            ASSERT_NE(itp, nullptr) << mode;
            // Only shared symbols.
            std::vector<const Term_*> todo{itp};
            while (!todo.empty()) {
                const Term_* t = todo.back();
                todo.pop_back();
                // Leaves with an uninterpreted symbol are the variables; interpreted leaves such
                // as numerals may occur freely.
                if (t->get_arity() == 0 && !tm.is_interpreted(t->get_symbol())) {
                    EXPECT_NE(std::find(shared.begin(), shared.end(), t), shared.end())
                        << "mode " << mode << ": " << t->to_str() << " in " << itp->to_str();
                }
                for (std::size_t i = 0; i < t->get_arity(); ++i) {
                    todo.push_back(t->get_child(i));
                }
            }
            if (!test::z3_installed() || std::find(checked.begin(), checked.end(), itp) != checked.end()) {
                continue;
            }
            checked.push_back(itp);
            EXPECT_EQ(test::run_z3(script(tm.make_and(conj(a_side), tm.make_not(itp)))), "unsat")
                << "A does not imply " << itp->to_str() << " (mode " << mode << ")";
            EXPECT_EQ(test::run_z3(script(tm.make_and(itp, conj(b_side)))), "unsat")
                << itp->to_str() << " is consistent with B (mode " << mode << ")";
        }
    }
};

TEST_F(InterpolationTest, TwoBoundsOnASharedVariable)
{
    // A: x < 1; B: 2 < x.
    FpTLitConstraint& ca = assume(tm.make_fp_lt(x, numeral(1)), true);
    FpTLitConstraint& cb = assume(tm.make_fp_lt(numeral(2), x), false);
    const FpBoundElement* ex = dom.new_FpBoundElement(false, x, below(1));
    // The conflict cites x <= below(1), which cannot hold with 2 < x; that bound in turn follows
    // from x < 1 alone, so its premise list is empty.
    check_all_modes(record({{nullptr, &cb, {ex}}, {ex, &ca, {}}}), {x});
}

TEST_F(InterpolationTest, ALocalVariableInTheChain)
{
    // A: x < y, y < 1 with y local to A; B: 2 < x.
    FpTLitConstraint& cy = assume(tm.make_fp_lt(y, numeral(1)), true);
    FpTLitConstraint& cxy = assume(tm.make_fp_lt(x, y), true);
    FpTLitConstraint& cb = assume(tm.make_fp_lt(numeral(2), x), false);
    const FpBoundElement* ey = dom.new_FpBoundElement(false, y, below(1));
    IEEEFloat bx = below(1);
    // Two strict steps lie between x and 1: y < 1 gives y <= below(1), and x < y then puts x at
    // least one value lower still.
    bx.packed_next(false);
    const FpBoundElement* ex = dom.new_FpBoundElement(false, x, bx);
    check_all_modes(record({{nullptr, &cb, {ex}}, {ex, &cxy, {ey}}, {ey, &cy, {}}}), {x});
}

TEST_F(InterpolationTest, BLocalVariableAndAWeakenedMark)
{
    // A: x <= 0.5; B: y < 3, 4 <= x + ... kept linear: B: 1 < y, y <= x.
    FpTLitConstraint& ca = assume(tm.make_fp_le(x, numeral(0.5)), true);
    FpTLitConstraint& cy = assume(tm.make_fp_lt(numeral(1), y), false);
    FpTLitConstraint& cyx = assume(tm.make_fp_le(y, x), false);
    IEEEFloat above1 = num(1);
    // 1 < y gives y >= the value just above 1, and y <= x carries the same bound over to x, so ey
    // and ex use one number.
    above1.packed_next(true);
    const FpBoundElement* ey = dom.new_FpBoundElement(true, y, above1);
    const FpBoundElement* ex = dom.new_FpBoundElement(true, x, above1);
    // The conflict marks a weaker bound on x than the trail's (x > 0.5 only).
    IEEEFloat above_half = num(0.5);
    above_half.packed_next(true);
    const FpBoundElement* ex_weak = dom.new_FpBoundElement(true, x, above_half);
    pm.begin_proof();
    pm.add_res_proof(2, dom.get_bottom(), dom.get_bottom(), ca, {ex_weak});
    // Links the two bounds on x: the conflict was explained with x just above 0.5, while position
    // 1 deduces x just above 1. Without this step the conflict's premise would have nothing to
    // resolve against. The record helper cannot express it, as it passes the same bound twice.
    pm.add_marking_proof(1, ex, ex_weak);
    pm.add_res_proof(1, ex, ex, cyx, {ey});
    pm.add_res_proof(0, ey, ey, cy, {});
    pm.end_proof();
    pm.set_unsat_proof();
    check_all_modes(pm.get_unsat_proof(), {x});
}

TEST_F(InterpolationTest, Failures)
{
    FpIntervalInterpolator interp(&tm, false, itp::Interpolator::MCMILLAN);
    itp::TheoryAtomClassifier k(&groups);
    try {
        interp.get_interpolant(&k, nullptr);
        FAIL();
    } catch (const FpIntervalInterpolator::error& e) {
        EXPECT_STREQ(e.what(), "unknown proof step");
    }
    // A hypothesis nobody classified.
    FpIntervalHyp* h = new FpIntervalHyp(TheoryLit(tm.make_fp_isnan(x), false));
    // The atom was given to neither side of k, so the interpolator cannot tell whether the
    // hypothesis belongs to A or B and must throw rather than guess.
    try {
        interp.get_interpolant(&k, h);
        FAIL();
    } catch (const FpIntervalInterpolator::error& e) {
        EXPECT_STREQ(e.what(), "unclassifiable hyp");
    }
    proof::Proof::release(h);
}

TEST_F(InterpolationTest, SharedHypothesisLeavesInliningToTheProof)
{
    // With inlining on, a hypothesis on both sides makes inlining give up
    // instead of failing the request.
    FpTLitConstraint& ca = assume(tm.make_fp_lt(x, numeral(1)), true);
    FpTLitConstraint& cb = assume(tm.make_fp_lt(numeral(2), x), false);
    b_side.push_back(ca.lit);
    const FpBoundElement* ex = dom.new_FpBoundElement(false, x, below(1));
    FpIntervalProof* p = record({{nullptr, &cb, {ex}}, {ex, &ca, {}}});
    itp::TheoryAtomClassifier k(&groups);
    k.add_A_atom(ca.lit.atom());
    // Adding the atom to both sides is what makes this hypothesis shared; the literal of cb stays
    // on side B only.
    k.add_B_atom(ca.lit.atom());
    k.add_B_atom(cb.lit.atom());
    FpIntervalInterpolator interp(&tm, true, itp::Interpolator::MCMILLAN);
    EXPECT_NE(interp.get_interpolant(&k, p), nullptr);
}

} // namespace
