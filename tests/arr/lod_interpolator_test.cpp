// Interpolants of single array lemmas from the colours of their atoms.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"
#include "itp/atom_classifier.h"
#include "itp/theory_atom_classifier.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/arr/array_interpolator.h"
#include "theories/arr/array_lemma_proof.h"
#include "theories/arr/unsimplified_read.h"

namespace bron {
namespace {

using itp::TheoryAtomClassifier;

// Builds proofs of single array lemmas, colours their atoms by hand and checks the formula that
// arr::Interpolator returns. Side says where place puts an atom: in A, in B, in both, or in
// neither. Colouring comes before the call, because the interpolator looks up the atoms of the
// proof in the classifier it is given. The expected result is false for a lemma on the A side,
// true for one on the B side, and a formula over shared symbols where the two are mixed by
// substitution.
enum Side { NONE, A, B, AB };

// The order of the members matters: the solver takes conf and tm, AU is built from u, and w from
// a, i and v.
struct ArrayInterpolatorTest : ::testing::Test {
    Configuration conf;
    TermManager tm;
    DpllSolver solver{&conf.dpll, &tm};
    itp::AtomClassifier groups;
    arr::Interpolator itp{&tm};
    DataType const* u = tm.get_simple_type("U", false);
    DataType const* AU = tm.get_array_type(u, u);
    Term_ const* a = var("a", AU);
    Term_ const* i = var("i", u);
    Term_ const* j = var("j", u);
    Term_ const* v = var("v", u);
    Term_ const* w = tm.make_array_write(a, i, v);

    ArrayInterpolatorTest() { groups.set_solver(&solver); }
    Term_ const* var(std::string const& name, DataType const* t) { return tm.make_constant(tm.make_symbol(name, t)); }
    void place(TheoryAtomClassifier& k, Term_ const* atom, Side s)
    {
        if (s == A || s == AB) {
            k.add_A_atom(atom);
        }
        if (s == B || s == AB) {
            k.add_B_atom(atom);
        }
    }
    // Returns an empty text when nothing is thrown, so a table can list "" for success. Other
    // exception types are not caught and make the test fail.
    static std::string error_of(std::function<void()> f)
    {
        try {
            f();
        } catch (arr::Interpolator::error const& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(ArrayInterpolatorTest, WriteLemmaTakesTheColourOfItsAtom)
{
    // Must be the same term that the interpolator forms from the write and its index, or the atom
    // would count as uncoloured.
    Term_ const* atom = tm.make_equal(arr::make_unsimplified_read(&tm, w, i), v);
    struct Case {
        Side side;
        Term_ const* itp;
        char const* error;
    };
    // A shared atom is treated like an A atom and gives false. In the NONE case the call throws
    // before got is assigned, so got stays null as the table expects.
    for (Case c : {Case{A, tm.make_false(), ""}, Case{B, tm.make_true(), ""}, Case{AB, tm.make_false(), ""},
                   Case{NONE, nullptr, "uncolored atom found in Array proof"}}) {
        SCOPED_TRACE(c.side);
        TheoryAtomClassifier k(&groups);
        place(k, atom, c.side);
        arr::WriteProof proof(w, i);
        Term_ const* got = nullptr;
        EXPECT_EQ(c.error, error_of([&] { got = itp.get_interpolant(&k, &proof); }));
        EXPECT_EQ(c.itp, got);
    }
}

TEST_F(ArrayInterpolatorTest, TwoAtomLemmas)
{
    Term_ const* s1 = var("s1", u);
    Term_ const* s2 = var("s2", u);
    Term_ const* y = var("y", u);
    Term_ const* p = tm.make_equal(s1, s2);
    Term_ const* q = tm.make_equal(s2, y);
    struct Case {
        char const* name;
        Side first, second;
        char const* error;
    };
    for (Case c : {Case{"shared and B-local", AB, B, ""}, Case{"both A-local", A, A, ""},
                   Case{"A-local and B-local, by substitution", A, B, ""},
                   Case{"one uncoloured", A, NONE, "uncolored atom found in Array proof"}}) {
        SCOPED_TRACE(c.name);
        TheoryAtomClassifier k(&groups);
        place(k, p, c.first);
        place(k, q, c.second);
        // Puts s1 and y into B as well. In the mixed case A has s1 = s2 and B has s2 = y and s1 =
        // y, so s1 and s2 are shared and y is local to B.
        k.add_B_atom(tm.make_equal(s1, y));
        arr::ConstProof proof(p, q);
        Term_ const* got = nullptr;
        EXPECT_EQ(c.error, error_of([&] { got = itp.get_interpolant(&k, &proof); }));
        if (c.first == AB) {
            EXPECT_EQ(tm.make_true(), got);
        } else if (c.second == A) {
            EXPECT_EQ(tm.make_false(), got);
        } else if (c.second == B) {
            // A says s1 = s2 over shared symbols only.
            ASSERT_NE(nullptr, got);
            EXPECT_NE(tm.make_true(), got);
            // The exact formula is left open. It must not be plain true, and it may use only
            // symbols that both sides know.
            EXPECT_EQ(TheoryAtomClassifier::AB_COMMON, k.classify(got, false)) << got->to_str();
        }
    }
}

TEST_F(ArrayInterpolatorTest, UnsupportedProofs)
{
    // Nothing is coloured here, so the errors below come from the kind of proof and not from its
    // atoms.
    TheoryAtomClassifier k(&groups);
    arr::ExtProof ext(a, var("b", AU), i);
    EXPECT_EQ("unsupported proof type arr::ExtProof", error_of([&] { itp.get_interpolant(&k, &ext); }));
    arr::LemmaProof plain;
    std::string text = error_of([&] { itp.get_interpolant(&k, &plain); });
    // The text of typeid names depends on the platform, so the expected message is computed and
    // not written out.
    EXPECT_EQ("unknown proof type: " + std::string(typeid(arr::LemmaProof).name()), text);
}

#if BRON_LINUX_BUILD
TEST_F(ArrayInterpolatorTest, ClauseLemmas)
{
    Term_ const* s1 = var("s1", u);
    Term_ const* s2 = var("s2", u);
    Term_ const* x = var("x", u);
    Term_ const* y = var("y", u);
    Term_ const* pa = tm.make_equal(x, s1);
    Term_ const* pb = tm.make_equal(s2, y);
    Term_ const* shared = tm.make_equal(s1, s2);
    struct Case {
        char const* name;
        std::vector<TheoryLit> clause;
        Term_ const* itp;
        char const* error;
    };
    // Shared literals do not decide the side: with a B-local one beside them the result is true. A
    // clause with both an A-local and a B-local literal is refused here, and so is one whose atom
    // x = y was never coloured.
    std::vector<Case> cases = {
        {"one A-local literal", {TheoryLit(pa, false)}, tm.make_false(), ""},
        {"B-local and shared", {TheoryLit(pb, true), TheoryLit(shared, false)}, tm.make_true(), ""},
        {"A, B and shared", {TheoryLit(pa, true), TheoryLit(pb, true), TheoryLit(shared, false)}, nullptr,
         "uncolorable Array proof"},
        {"uncoloured", {TheoryLit(tm.make_equal(x, y), false)}, nullptr, "uncolorable Array proof"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TheoryAtomClassifier k(&groups);
        k.add_A_atom(pa);
        k.add_B_atom(pb);
        k.add_A_atom(shared);
        k.add_B_atom(shared);
        arr::RoWProof proof(c.clause);
        Term_ const* got = nullptr;
        EXPECT_EQ(c.error, error_of([&] { got = itp.get_interpolant(&k, &proof); }));
        EXPECT_EQ(c.itp, got);
    }
}

TEST_F(ArrayInterpolatorTest, ClauseSplitBySubstitution)
{
    // ¬(x = s1) ∨ ¬(x = s2) ∨ (s1 = s2) with x A-local: A says s1 = s2.
    Term_ const* s1 = var("s1", u);
    Term_ const* s2 = var("s2", u);
    Term_ const* x = var("x", u);
    Term_ const* xs1 = tm.make_equal(x, s1);
    Term_ const* xs2 = tm.make_equal(x, s2);
    Term_ const* s12 = tm.make_equal(s1, s2);
    TheoryAtomClassifier k(&groups);
    k.add_A_atom(xs1);
    k.add_A_atom(xs2);
    // s1 = s2 itself is given to B alone, while s1 and s2 also occur in the A atoms. That makes
    // both constants shared and keeps x local to A.
    k.add_B_atom(s12);
    k.add_B_atom(tm.make_equal(s1, var("y", u)));
    k.add_B_atom(tm.make_equal(s2, var("y", u)));
    std::vector<TheoryLit> clause{TheoryLit(xs1, true), TheoryLit(xs2, true), TheoryLit(s12, false)};
    Term_ const* got = itp.get_lemma_interpolant(&k, clause);
    ASSERT_NE(nullptr, got);
    EXPECT_EQ(TheoryAtomClassifier::AB_COMMON, k.classify(got, false));
}
#else
TEST_F(ArrayInterpolatorTest, ReadOverWriteLemmaFromItsTwoAtoms)
{
    Term_ const* first = tm.make_equal(i, j);
    // The classifier knows atoms as terms, so this equality of the reads of a and w at j must
    // match the one the interpolator builds.
    Term_ const* second = tm.make_equal(tm.make_array_read(a, j), tm.make_array_read(w, j));
    TheoryAtomClassifier k(&groups);
    k.add_A_atom(first);
    k.add_B_atom(first);
    k.add_B_atom(second);
    // In this build the proof is made from the write and the read index, not from a clause, and
    // the interpolator derives the two atoms. One is shared and the other B-local, so the result
    // is true.
    arr::RoWProof proof(w, j);
    EXPECT_EQ(tm.make_true(), itp.get_interpolant(&k, &proof));
}
#endif

} // namespace
} // namespace bron
