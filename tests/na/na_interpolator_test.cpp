// Interpolants of non-linear lemmas from the sides of their atoms.
#if BRON_LINUX_BUILD

#include <gtest/gtest.h>

#include <string>

#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"
#include "itp/atom_classifier.h"
#include "itp/theory_atom_classifier.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/na/na_interpolator.h"
#include "theories/na/na_proof.h"

namespace bron {
namespace {

// Checks that na::Interpolator answers for a lemma as a whole, judged by the sides its atoms are
// on. Each case fills a fresh TheoryAtomClassifier through place, then asks for the interpolant,
// from a proof object in the first test and from a bare clause in the second. Lemmas that fit one
// side must give a constant, and the rest must throw. AB puts an atom on both sides, NONE on
// neither.
enum Side { NONE, A, B, AB };

struct NaInterpolatorTest : ::testing::Test {
    Configuration conf;
    // Must stay above solver, itp and the terms: members initialise in declaration order, and
    // these all use tm.
    TermManager tm;
    DpllSolver solver{&conf.dpll, &tm};
    itp::AtomClassifier groups;
    na::Interpolator itp{&tm};
    Term_ const* x = var("x");
    Term_ const* y = var("y");
    Term_ const* a1 = tm.make_leq(x, tm.make_number(QNumber(1)));
    Term_ const* a2 = tm.make_leq(y, tm.make_number(QNumber(2)));
    Term_ const* a3 = tm.make_equal(tm.make_times(x, y), tm.make_number(QNumber(3)));

    NaInterpolatorTest() { groups.set_solver(&solver); }
    Term_ const* var(const char* name) { return tm.make_constant(tm.make_symbol(name, tm.get_rational_type())); }
    static void place(itp::TheoryAtomClassifier& k, Term_ const* atom, Side s)
    {
        if (s == A || s == AB) {
            k.add_A_atom(atom);
        }
        if (s == B || s == AB) {
            k.add_B_atom(atom);
        }
    }
};

TEST_F(NaInterpolatorTest, OneSidedLemmasGetConstants)
{
    struct Case {
        Side s1, s2;
        bool negate_first;
        // False when both atoms are in A, true when both are in B, a shared atom counting for
        // either. With AB, AB both readings fit and false is expected, so A wins.
        Term_ const* expected;
    } const cases[] = {
        {AB, AB, false, tm.make_false()}, {A, AB, false, tm.make_false()}, {AB, A, true, tm.make_false()},
        {B, AB, false, tm.make_true()},   {AB, B, true, tm.make_true()},   {B, B, true, tm.make_true()},
    };
    for (Case const& c : cases) {
        itp::TheoryAtomClassifier k(&groups);
        place(k, a1, c.s1);
        place(k, a2, c.s2);
        na::MulBoundLemma proof({TheoryLit(a1, c.negate_first), TheoryLit(a2, false)});
        EXPECT_EQ(c.expected, itp.get_interpolant(&k, &proof)) << c.s1 << " " << c.s2;
    }
}

TEST_F(NaInterpolatorTest, MixedOrUnknownLemmasAreRefusedWithTheClause)
{
    struct Case {
        // With {NONE, NONE, true} the clause holds a1 alone, so s2 has no bearing on it.
        Side s1, s2;
        bool single;
    } const cases[] = {{A, B, false}, {B, NONE, false}, {NONE, NONE, true}};
    for (Case const& c : cases) {
        itp::TheoryAtomClassifier k(&groups);
        place(k, a1, c.s1);
        place(k, a3, c.s2);
        // Negated so that the message opens with "(not "; a3 is the only equality, so " (= " shows
        // whether it was printed.
        std::vector<TheoryLit> clause{TheoryLit(a1, true)};
        if (!c.single) {
            clause.push_back(TheoryLit(a3, false));
        }
        try {
            itp.get_lemma_interpolant(&k, clause);
            ADD_FAILURE() << "no error for " << c.s1 << " " << c.s2;
        } catch (na::Interpolator::error const&) {
            ADD_FAILURE() << "the interpolator's own error class";
        } catch (Exception const& e) {
            std::string text = e.what();
            EXPECT_EQ(0u, text.find("uncolorable NA lemma: [ (not ")) << text;
            // Every literal is named, the positive ones bare.
            EXPECT_EQ(c.single, text.find(" (= ") == std::string::npos) << text;
            EXPECT_EQ(']', text.back());
        }
    }
}

} // namespace
} // namespace bron

#endif
