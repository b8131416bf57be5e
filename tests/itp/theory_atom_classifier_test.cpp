// The A/B view of a theory lemma: sides filled from the groups of the
// lemma's atoms, split equalities, and the classification of terms.
#include <gtest/gtest.h>

#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"
#include "foundation/qnumber.h"
#include "itp/atom_classifier.h"
#include "itp/eq_itp_map.h"
#include "itp/eq_subst_interpolator.h"
#include "itp/theory_atom_classifier.h"
#include "terms/term_manager.h"

namespace bron {
namespace {

using itp::TheoryAtomClassifier;

// Group 0 (A) holds a = f(b), group 1 (B) holds b = c; d belongs to no group.
struct TheoryClassifierTest : ::testing::Test {
    // Members initialise in this order: the solver takes conf.dpll and tm, and the constants below
    // call constant(), which needs tm and u. Moving a line above what it uses would read an
    // unbuilt member.
    Configuration conf;
    TermManager tm;
    DpllSolver solver{&conf.dpll, &tm};
    itp::AtomClassifier groups;
    DataType const* u = tm.get_simple_type("U", false);
    Symbol const* f = tm.make_symbol("f", tm.get_function_type({u}, u));
    Term_ const* a = constant("a");
    Term_ const* b = constant("b");
    Term_ const* c = constant("c");
    Term_ const* d = constant("d");
    Term_ const* a_fb = tm.make_equal(a, tm.make_term(f, {b}));
    Term_ const* b_c = tm.make_equal(b, c);

    // Registers one atom in each group, then names group 0 as the A side, which leaves group 1 as
    // B.
    TheoryClassifierTest()
    {
        groups.set_solver(&solver);
        groups.add_atom(var_of(a_fb), 0);
        groups.add_atom(var_of(b_c), 1);
        groups.set_A_groups({0});
    }
    Term_ const* constant(char const* name) { return tm.make_constant(tm.make_symbol(name, u)); }
    // Returns the solver variable that stands for t. The tests ask for the same atom again after
    // the constructor did, and rely on getting the variable registered in the groups.
    int var_of(Term_ const* t)
    {
        int v;
        solver.make_proxy(t, &v);
        return v;
    }
    // Builds a lemma directly with Clause_new, without handing it to the solver. The caller owns
    // it and ends its use with dpll::release.
    dpll::Clause* clause(std::vector<dpll::Lit> const& lits) { return dpll::Clause_new(false, 0, lits, false, false); }
};

TEST_F(TheoryClassifierTest, FreshClassifierKnowsOnlyTrue)
{
    TheoryAtomClassifier k(&groups);
    EXPECT_EQ(TheoryAtomClassifier::AB_COMMON, k.classify_atom(tm.make_true()));
    EXPECT_EQ(TheoryAtomClassifier::UNKNOWN, k.classify_atom(a));
    // 1 = 2 holds no symbol from either side, so as a plain term it counts as common. With the
    // flag set, the same term is UNKNOWN, so the two calls differ by the flag alone.
    Term_ const* numbers = tm.make_equal(tm.make_number(QNumber(1)), tm.make_number(QNumber(2)));
    EXPECT_EQ(TheoryAtomClassifier::AB_COMMON, k.classify(numbers, false));
    EXPECT_EQ(TheoryAtomClassifier::UNKNOWN, k.classify(numbers, true));
    // A value outside the enumeration still gets a printable name instead of failing.
    EXPECT_EQ("UNKNOWN", k.to_str(static_cast<TheoryAtomClassifier::status>(7)));
    EXPECT_EQ("AB_MIXED", k.to_str(TheoryAtomClassifier::AB_MIXED));
    // Colorable is wider than local: a common term may be used on the A side, whereas an A-local
    // one may not appear on B.
    EXPECT_TRUE(k.is_A_colorable(TheoryAtomClassifier::AB_COMMON));
    EXPECT_FALSE(k.is_B_colorable(TheoryAtomClassifier::A_LOCAL));
}

TEST_F(TheoryClassifierTest, LemmaAtomsFillTheSides)
{
    TheoryAtomClassifier k(&groups);
    Term_ const* mixed = tm.make_equal(a, c);
    // The lemma reads: not a = f(b), or not b = c, or a = c. Through their groups the first atom
    // gives a, f and b to A, the second gives b and c to B. So a is seen by A alone, c by B alone
    // and b by both. The atom a = c is in no group.
    dpll::Clause* lemma = clause({dpll::mk_lit(var_of(a_fb), true), dpll::mk_lit(var_of(b_c), true),
                                  dpll::mk_lit(var_of(mixed))});
    k.add_clause(*lemma, false);
    EXPECT_EQ(TheoryAtomClassifier::A_LOCAL, k.classify(a, false));
    EXPECT_EQ(TheoryAtomClassifier::B_LOCAL, k.classify(c, false));
    EXPECT_EQ(TheoryAtomClassifier::AB_COMMON, k.classify(b, false));
    // Here the verdict is built from the parts: a is A-local and c is B-local, so their equality
    // is mixed.
    EXPECT_EQ(TheoryAtomClassifier::AB_MIXED, k.classify(mixed, false));
    // One unseen part is enough to make the whole term UNKNOWN, although a itself is known to be
    // A-local.
    EXPECT_EQ(TheoryAtomClassifier::UNKNOWN, k.classify(tm.make_equal(a, d), false));
    EXPECT_EQ(TheoryAtomClassifier::A_LOCAL, k.classify_atom(a_fb));
    // classify_atom asks about the atom as recorded, not about its parts, so a = c is UNKNOWN here
    // while classify calls it mixed.
    EXPECT_EQ(TheoryAtomClassifier::UNKNOWN, k.classify_atom(mixed));
    // Without the flag no equality is split; with it the positive one is.
    EXPECT_EQ(TheoryAtomClassifier::UNKNOWN, k.classify_symbol(tm.make_symbol("e", u)));
    // Splitting the positive literal a = c makes its two sides atoms in their own right, each on
    // the side where its symbols were seen. Before this call only their occurrence as terms was
    // known.
    k.add_clause(*lemma, true);
    EXPECT_EQ(TheoryAtomClassifier::A_LOCAL, k.classify_atom(a));
    EXPECT_EQ(TheoryAtomClassifier::B_LOCAL, k.classify_atom(c));
    dpll::release(lemma);
}

// The flag is set as in the split above, so the sign of the literal is what keeps a from becoming
// an atom.
TEST_F(TheoryClassifierTest, NegativeEqualitiesAreNeverSplit)
{
    TheoryAtomClassifier k(&groups);
    Term_ const* mixed = tm.make_equal(a, c);
    dpll::Clause* lemma = clause({dpll::mk_lit(var_of(mixed), true)});
    k.add_clause(*lemma, true);
    EXPECT_EQ(TheoryAtomClassifier::UNKNOWN, k.classify_atom(a));
    dpll::release(lemma);
}

TEST_F(TheoryClassifierTest, AtomOnBothSidesIsB)
{
    // The constructor already put this atom into group 0, so it now sits in both groups. The A
    // groups are set again after the change, and the classifier is filled only after that; the tie
    // goes to B.
    groups.add_atom(var_of(a_fb), 1);
    groups.set_A_groups({0});
    TheoryAtomClassifier k(&groups);
    k.add_atom(var_of(a_fb));
    EXPECT_EQ(TheoryAtomClassifier::B_LOCAL, k.classify_atom(a_fb));
    // An explicit A atom becomes a temporary A atom of the groups.
    int v = var_of(tm.make_equal(d, d));
    k.add_A_atom(tm.make_equal(d, d));
    EXPECT_TRUE(groups.atom_is_of_A(v));
}

TEST_F(TheoryClassifierTest, TermItesAreOpaque)
{
    Term_ const* p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    Term_ const* ite = tm.make_term_ite(p, a, c);
    TheoryAtomClassifier k(&groups);
    // Both branches are known, one on each side, yet the ite stays UNKNOWN: it is not judged by
    // its branches, which would make it mixed.
    k.add_A_atom(a);
    k.add_B_atom(c);
    EXPECT_EQ(TheoryAtomClassifier::UNKNOWN, k.classify(ite, false));
    // Once added itself, the ite is A-local as a single unit, even though its branch c was given
    // to B.
    k.add_A_atom(ite);
    EXPECT_EQ(TheoryAtomClassifier::A_LOCAL, k.classify(ite, false));
    // Its condition was never taken in.
    EXPECT_EQ(TheoryAtomClassifier::UNKNOWN, k.classify(p, false));
}

TEST_F(TheoryClassifierTest, FlipSwapsTheSides)
{
    TheoryAtomClassifier k(&groups);
    k.add_A_atom(a);
    k.add_B_atom(c);
    // flip returns a classifier of its own with A and B exchanged. What is common, such as true,
    // has no side to swap and stays common.
    TheoryAtomClassifier flipped = k.flip();
    EXPECT_EQ(TheoryAtomClassifier::B_LOCAL, flipped.classify(a, false));
    EXPECT_EQ(TheoryAtomClassifier::A_LOCAL, flipped.classify(c, false));
    EXPECT_EQ(TheoryAtomClassifier::AB_COMMON, flipped.classify_atom(tm.make_true()));
}

// Splits give each installed lemma classifier a = c on A and b = c on B.
TEST_F(TheoryClassifierTest, SplitEqualitiesReachTheInstalledClassifier)
{
    itp::EqItpMap map(&tm);
    Term_ const* mixed = tm.make_equal(a, c);
    // The third field is the middle term: a = c is split into a = b for A and c = b for B. The
    // split is stored before any classifier is installed, so set_classifier has to pass it on.
    map.insert(mixed, itp::EqItpInfo{a, c, b});
    TheoryAtomClassifier k(&groups);
    map.set_classifier(&k);
    EXPECT_EQ(TheoryAtomClassifier::A_LOCAL, k.classify(a, false));
    EXPECT_EQ(TheoryAtomClassifier::B_LOCAL, k.classify(c, false));
    EXPECT_EQ(TheoryAtomClassifier::AB_COMMON, k.classify(b, false));
    // A new split of the same equality replaces the old one and reaches k at once.
    map.insert(mixed, itp::EqItpInfo{a, c, d});
    // Splits are keyed by the equality, so the second insert leaves one entry. It now means a = d
    // for A and c = d for B, which puts d on both sides.
    EXPECT_EQ(1u, map.splits.size());
    EXPECT_EQ(d, map.splits.find(mixed)->second.c);
    EXPECT_EQ(TheoryAtomClassifier::AB_COMMON, k.classify(d, false));
    // Installing the same classifier again does nothing; null only uninstalls.
    TheoryAtomClassifier fresh(&groups);
    map.set_classifier(nullptr);
    EXPECT_EQ(nullptr, map.classifier);
    map.set_classifier(&fresh);
    // fresh was installed after both inserts, so it can know d only from the split kept in the
    // map.
    EXPECT_EQ(TheoryAtomClassifier::AB_COMMON, fresh.classify(d, false));
}

} // namespace
} // namespace bron

namespace bron {
namespace {

// A holds a = c and g(a); B holds c = d and g(d): a is A-local, d B-local,
// c and g common.
struct EqSubstTest : TheoryClassifierTest {
    Symbol const* g = tm.make_symbol("g", tm.get_function_type({u}, u));
    Term_ const* ga = tm.make_term(g, {a});
    Term_ const* gd = tm.make_term(g, {d});
    // The interpolator below is given a pointer to sides, so sides must be declared first. The
    // constructor body fills it afterwards, and the atoms of the base fixture's groups are not
    // added to it.
    TheoryAtomClassifier sides{&groups};
    itp::EqSubstInterpolator interpolator{&tm, &sides};

    EqSubstTest()
    {
        sides.add_A_atom(tm.make_equal(a, c));
        sides.add_A_atom(ga);
        sides.add_B_atom(tm.make_equal(c, d));
        sides.add_B_atom(gd);
    }
};

TEST_F(EqSubstTest, EmptySideGivesTrue)
{
    EXPECT_EQ(tm.make_true(), interpolator.inline_equalities({}));
    // With no A literals the result is true, whatever B contains.
    EXPECT_EQ(tm.make_true(), interpolator.get_interpolant({}, {TheoryLit(tm.make_equal(c, d), false)}));
    EXPECT_FALSE(interpolator.check_good(nullptr, {}));
    // A plain constant qualifies; an application such as g(a) does not.
    EXPECT_TRUE(interpolator.as_constant(a));
    EXPECT_FALSE(interpolator.as_constant(ga));
}

TEST_F(EqSubstTest, LocalConstantsGiveWayToCommonRoots)
{
    // A is a = c together with g(a) != c. The constant a is A-local and equal to the common c, so
    // c can take its place: g(a) != c becomes g(c) != c, which uses common symbols alone.
    std::vector<TheoryLit> A{TheoryLit(tm.make_equal(a, c), false), TheoryLit(tm.make_equal(ga, c), true)};
    Term_ const* itp = interpolator.get_interpolant(A, {});
    ASSERT_NE(nullptr, itp);
    EXPECT_EQ(TheoryAtomClassifier::AB_COMMON, sides.classify(itp, false)) << itp->to_str();
    // a no longer occurs: replacing it changes nothing.
    EXPECT_EQ(itp, tm.substitute(itp, {a}, {d})) << itp->to_str();
}

TEST_F(EqSubstTest, BSideTriedWhenANeverTurnsCommon)
{
    Term_ const* a2 = constant("a2");
    // Registering a2 makes it A-local. The single A literal is a != a2, and no equality ties
    // either constant to a common term, so inline_equalities gives null for A.
    sides.add_A_atom(a2);
    std::vector<TheoryLit> A{TheoryLit(tm.make_equal(a, a2), true)};
    std::vector<TheoryLit> B{TheoryLit(tm.make_equal(d, c), false), TheoryLit(tm.make_equal(gd, c), false)};
    EXPECT_EQ(nullptr, interpolator.inline_equalities(A));
    Term_ const* itp = interpolator.get_interpolant(A, B);
    ASSERT_NE(nullptr, itp);
    // From B, d = c turns g(d) = c into g(c) = c. Since this describes B, the interpolant is its
    // negation, hence the not at the top.
    EXPECT_EQ(tm.get_not_symbol(), itp->get_symbol());
    EXPECT_EQ(TheoryAtomClassifier::AB_COMMON, sides.classify(itp, false)) << itp->to_str();
}

} // namespace
} // namespace bron
