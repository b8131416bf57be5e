// The LA interpolator on hand-built integer proofs: tightened bounds with and
// without floors, equality combinations, branch-and-bound lemmas and trees,
// their errors, and their exported rules. Mixed tightenings are checked on
// real proofs, through the environment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"
#include "itp/atom_classifier.h"
#include "itp/theory_atom_classifier.h"
#include "la/la_itp_check.h"
#include "proof/proof_manager.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/la/la_interpolator.h"
#include "theories/la/la_itp_mapper.h"
#include "theories/la/linear_term_mapper.h"
#include "theories/laz/laz_proof.h"
#include "theory/theory_eq.h"

namespace bron {
namespace {

using la::Interpolator;
using la::LaComb;
using la::LaHyp;

// Feeds hand-built integer proofs to the LA interpolator and compares the printed result, or the
// error text, with the expected one. A test makes atoms, gets their constraint ids from the term
// mapper, puts the atoms on side A or B in the classifier k, and builds a proof that cites the
// ids. The interpolator works from the mapper and from k, so k must be filled before an
// interpolant is asked for. Later fields take pointers to earlier ones, so their declaration order
// matters. The last test exports proofs as named rules instead of interpolating them.
struct LaZItpTest : ::testing::Test {
    Configuration conf;
    TermManager tm;
    DpllSolver solver{&conf.dpll, &tm};
    itp::AtomClassifier groups;
    // The side classifier below reads the solver of its groups on construction.
    bool groups_ready = (groups.set_solver(&solver), true);
    la::LinearTermMapper terms{&tm};
    hsh::HashMap<int, TheoryEq*> teqs;
    la::LaItpMapper mapper{&tm, &terms, teqs};
    itp::TheoryAtomClassifier k{&groups};
    Term_ const* x = integer("x");
    Term_ const* y = integer("y");
    Term_ const* z = integer("z");

    Term_ const* integer(std::string const& name)
    {
        return tm.make_constant(tm.make_symbol(name, tm.get_integer_type()));
    }
    Term_ const* num(long n) { return tm.make_number(QNumber(n)); }
    Term_ const* times(long n, Term_ const* t) { return tm.make_times(num(n), t); }
    Term_ const* plus(Term_ const* a, Term_ const* b) { return tm.make_plus(a, b); }
    // a1 * t1 + a2 * t2 in the interpolator's order (increasing variable).
    Term_ const* sum2(long a1, Term_ const* t1, long a2, Term_ const* t2)
    {
        // Coefficient and term are swapped together, so the value of the sum stays the same and
        // only its printed order changes.
        if (terms.variable(t2, false) < terms.variable(t1, false)) {
            std::swap(a1, a2);
            std::swap(t1, t2);
        }
        return plus(times(a1, t1), times(a2, t2));
    }
    // The constraint id under which proofs cite the atom; the linear form that the mapper fills in
    // along the way is dropped.
    int id(Term_ const* atom)
    {
        la::LinearTerm lt;
        return terms.map_term(atom, false, &lt, true);
    }
    LaHyp* hyp(int c)
    {
        LaHyp* h = new LaHyp();
        h->constraint = c;
        return h;
    }
    // Runs a fresh interpolator over the sides currently in k. An Exception comes back as text
    // after "error: ", so a table of cases can compare results and failures as plain strings;
    // anything else thrown fails the test.
    std::string interpolant(Interpolator::Mode mode, bool use_floor, proof::Proof* p)
    {
        Interpolator itp(&tm, nullptr, &mapper, mode, use_floor);
        try {
            return itp.get_interpolant(&k, p)->to_str();
        } catch (Exception const& e) {
            return std::string("error: ") + e.what();
        }
    }
    // The text of terms built as the interpolator builds them, without simplification.
    template <typename F>
    std::string raw(F build)
    {
        // The flag belongs to the shared term manager, so the earlier value is put back for the
        // terms made afterwards. Without this switch a sum such as 0 + 1*x could be folded and no
        // longer match the interpolator's text.
        const bool was = tm.simplification_enabled;
        tm.set_simplification(false);
        std::string s = build()->to_str();
        tm.set_simplification(was);
        return s;
    }
};

// All on A: 2x + 2y >= -3 tightened by 2 is x + y + 1 >= 0, with floors or without.
TEST_F(LaZItpTest, TighteningAllOnA)
{
    // As a sum this is 2x + 2y + 3 >= 0. Dividing by 2 gives x + y + 3/2 >= 0, and since x + y is
    // an integer the constant rounds down to 1.
    Term_ const* bound = tm.make_leq(num(-3), plus(times(2, x), times(2, y)));
    k.add_A_atom(bound);
    const int b = id(bound);
    // The coefficient list of a tightening is one shorter than its id list: the last id counts
    // with coefficient 1, so a single id needs an empty list.
    auto* p = new laz::LaZTighteningProof({b}, {}, QNumber(2), 9999);
    std::string expected = raw([&] { return tm.make_leq(num(0), plus(sum2(1, x, 1, y), num(1))); });
    EXPECT_EQ(expected, interpolant(Interpolator::SINGLE_SUMMARY, false, p));
    EXPECT_EQ(expected, interpolant(Interpolator::SINGLE_SUMMARY, true, p));
    // With divisor 0 nothing is divided.
    auto* undivided = new laz::LaZTighteningProof({b}, {}, QNumber(0), 9999);
    EXPECT_EQ(raw([&] { return tm.make_leq(num(0), plus(sum2(2, x, 2, y), num(3))); }),
              interpolant(Interpolator::SINGLE_SUMMARY, false, undivided));
    // All on B: nothing of A.
    itp::TheoryAtomClassifier on_b(&groups);
    // A second classifier holds the same atom on B, so the one proof object can be interpolated
    // from the other side while k still has it on A.
    on_b.add_B_atom(bound);
    Interpolator itp(&tm, nullptr, &mapper, Interpolator::SINGLE_SUMMARY, true);
    EXPECT_EQ(tm.make_true(), itp.get_interpolant(&on_b, p));
    // Released only here because the same proof serves several interpolants above.
    proof::Proof::release(p);
    proof::Proof::release(undivided);
}

TEST_F(LaZItpTest, EqualityCombinations)
{
    // 2x + 4y is even and 3 is odd, so this equality alone has no integer solution.
    Term_ const* eq_a = tm.make_equal(plus(times(2, x), times(4, y)), num(3));
    Term_ const* eq_b = tm.make_equal(z, num(0));
    const int ca = id(eq_a);
    const int cb = id(eq_b);
    struct Case {
        std::vector<int> ids;
        bool y_shared;
        std::string expected;
    };
    // What is left of A's equality once x, local to A, is dropped modulo 2: 2x vanishes and 3
    // becomes 1, giving 4y congruent to 1. No integer y satisfies it, but it speaks only of y.
    std::string congruence = raw([&] { return tm.make_int_modular_congruence(QNumber(2), times(4, y), num(1)); });
    // With no equality from A the answer is true. With A's equality it is false as long as y is
    // local to A, and the congruence once B has y too; B's z = 0 changes nothing.
    for (Case const& c : std::vector<Case>{{{}, false, "`true`"},
                                           {{cb}, false, "`true`"},
                                           {{ca}, false, "`false`"},
                                           {{ca, cb}, false, "`false`"},
                                           {{ca, cb}, true, congruence}}) {
        // Starts from empty sides, so that y does not stay shared from an earlier case.
        k = itp::TheoryAtomClassifier(&groups);
        k.add_A_atom(eq_a);
        k.add_B_atom(eq_b);
        if (c.y_shared) {
            // This atom is not part of the proof; it only makes y known to B.
            k.add_B_atom(tm.make_leq(y, num(7)));
        }
        // Unlike a tightening, this rule wants one coefficient for each id.
        laz::LaZEqSubProof p(c.ids, std::vector<QNumber>(c.ids.size(), QNumber(1)));
        EXPECT_EQ(c.expected, interpolant(Interpolator::SINGLE_SUMMARY, true, &p)) << c.ids.size() << c.y_shared;
    }
}

TEST_F(LaZItpTest, BranchAndBoundLemmas)
{
    Term_ const* le3 = tm.make_leq(x, num(3));
    Term_ const* ge4 = tm.make_leq(num(4), x);
    Term_ const* on_b = tm.make_leq(z, num(0));
    struct Case {
        std::vector<Term_ const*> a;
        std::vector<Term_ const*> b;
        TheoryLit l1, l2, l3;
        Term_ const* expected;
    };
    // The second argument tells whether the literal is negated, so n3 and n4 are the bounds
    // themselves and x <= 3 or x >= 4 holds for every integer x. nb is the negation of z <= 0.
    TheoryLit n3(le3, false);
    TheoryLit n4(ge4, false);
    TheoryLit nb(on_b, true);
    // A default TheoryLit stands for no third literal. When A holds just x <= 3, the interpolant
    // is its negation: B, denying x >= 4, is left with x <= 3 and contradicts it. When B holds
    // just the third literal, that literal is the interpolant.
    for (Case const& c : std::vector<Case>{{{le3, ge4}, {}, n3, n4, TheoryLit(), tm.make_false()},
                                           {{}, {le3, ge4}, n3, n4, TheoryLit(), tm.make_true()},
                                           {{le3}, {ge4}, n3, n4, TheoryLit(), tm.make_not(le3)},
                                           {{le3, ge4}, {on_b}, n3, n4, nb, tm.make_not(on_b)},
                                           {{le3}, {ge4, on_b}, n3, n4, nb, tm.make_not(le3)}}) {
        k = itp::TheoryAtomClassifier(&groups);
        for (Term_ const* t : c.a) {
            k.add_A_atom(t);
        }
        for (Term_ const* t : c.b) {
            k.add_B_atom(t);
        }
        laz::LaZBBLemma p(c.l1, c.l2, c.l3);
        EXPECT_EQ(c.expected->to_str(), interpolant(Interpolator::SINGLE_SUMMARY, true, &p));
    }
}

// Branch x <= 2 | x >= 3 refuted by 2x >= 5 on A and 2x <= 5 on B.
struct BranchTree {
    laz::LaZInternalBBProof* root = new laz::LaZInternalBBProof();

    BranchTree(LaZItpTest& t, Term_ const* var, int ca, int cb, bool uses_branches = true)
    {
        const int v = t.terms.variable(var, false);
        // These ids are chosen by hand and not by the mapper: they tie the root's two terms to the
        // leaves that cite them as hypotheses.
        root->constraint1 = 1001;
        root->constraint2 = 1002;
        root->term1.sum.add_var(QNumber(1), v);
        root->term1.relation = la::LinearTerm::LE;
        root->term1.constant = QNumber(2);
        root->term2.sum.add_var(QNumber(1), v);
        root->term2.relation = la::LinearTerm::GE;
        root->term2.constant = QNumber(3);
        // The null coefficient counts as 1. Twice x <= 2 gives 2x <= 4, which clashes with 2x >=
        // 5. Without uses_branches the leaves cite only ca and cb, so they do not depend on the
        // split being placed.
        root->branch1 = new LaComb(new QNumber(2), t.hyp(uses_branches ? 1001 : cb), nullptr, t.hyp(ca), 0, 0, 0);
        // Twice x >= 3 gives 2x >= 6, against 2x <= 5.
        root->branch2 = new LaComb(new QNumber(2), t.hyp(uses_branches ? 1002 : ca), nullptr, t.hyp(cb), 0, 0, 0);
    }
    // Releasing the root is the only cleanup, so tests must not release the tree themselves.
    ~BranchTree() { proof::Proof::release(root); }
};

TEST_F(LaZItpTest, BranchTrees)
{
    Term_ const* ga = tm.make_leq(num(5), times(2, x));
    Term_ const* gb = tm.make_leq(times(2, x), num(5));
    const int ca = id(ga);
    const int cb = id(gb);
    BranchTree tree(*this, x, ca, cb);
    // x seen by both: the split is B's, both cases are refuted against B.
    k.add_A_atom(ga);
    k.add_B_atom(gb);
    std::string both = interpolant(Interpolator::SINGLE_SUMMARY, true, tree.root);
    // Position 0 means that the conjunction is the outermost operator, not just somewhere inside.
    EXPECT_EQ(0u, both.find("(`and`")) << both;
    EXPECT_NE(std::string::npos, both.find("x")) << both;
    // A branch on a variable only A has is A's: one of the cases holds.
    k = itp::TheoryAtomClassifier(&groups);
    k.add_A_atom(ga);
    k.add_A_atom(gb);
    EXPECT_EQ(0u, interpolant(Interpolator::SINGLE_SUMMARY, true, tree.root).find("(`or`"));
    // A branch over a variable neither side has cannot be placed (the leaves do without it).
    k = itp::TheoryAtomClassifier(&groups);
    k.add_A_atom(ga);
    k.add_B_atom(gb);
    BranchTree unplaced(*this, z, ca, cb, false);
    EXPECT_EQ("error: impossible to classify BB constraint in LaZInternalBBProof",
              interpolant(Interpolator::SINGLE_SUMMARY, true, unplaced.root));
    // One branch only A sees, the other only B: no side owns the split.
    Term_ const* w = integer("w");
    // Added to the sides already set, so y is now local to A and w to B.
    k.add_A_atom(tm.make_leq(y, num(0)));
    k.add_B_atom(tm.make_leq(w, num(0)));
    BranchTree torn(*this, y, ca, cb, false);
    // The sum is emptied first because add_var extends what is there; otherwise the second term
    // would still mention y. Its relation and constant stay, giving w >= 3 beside y <= 2.
    torn.root->term2.sum = la::Equation();
    torn.root->term2.sum.add_var(QNumber(1), terms.variable(w, false));
    EXPECT_EQ("error: incompatible BB constraints in LaZInternalBBProof",
              interpolant(Interpolator::SINGLE_SUMMARY, true, torn.root));
    // A branch constraint that is no bound has no literal.
    torn.root->term2 = torn.root->term1;
    // Both terms are now over y, so the two sides agree again and the failure can only come from
    // the relation.
    torn.root->term2.relation = la::LinearTerm::EQ;
    EXPECT_EQ("error: unknown constraint in LaZInternalBBProof",
              interpolant(Interpolator::SINGLE_SUMMARY, true, torn.root));
}

TEST_F(LaZItpTest, Errors)
{
    Term_ const* mixed = tm.make_equal(x, z);
    Term_ const* a_eq = tm.make_equal(x, num(1));
    k.add_A_atom(a_eq);
    // Bare variables can be given to a side too. With x on A and z on B, the atom x = z belongs to
    // neither side alone.
    k.add_A_atom(x);
    k.add_B_atom(z);
    const int cm = id(mixed);
    const int ca = id(a_eq);
    // No atom was mapped to 777, so looking it up must fail.
    laz::LaZEqSubProof unknown({ca, 777}, {QNumber(1), QNumber(1)});
    laz::LaZEqSubProof ab_mixed({ca, cm}, {QNumber(1), QNumber(1)});
    // One id without a coefficient is an error here, though it is the normal form for a
    // tightening.
    laz::LaZEqSubProof short_coeffs({ca}, {});
    laz::LaZBBLemma bb_mixed(TheoryLit(mixed, false), TheoryLit(a_eq, false), TheoryLit());
    laz::LaZConflict conflict({ca});
    auto* tight_unknown = new laz::LaZTighteningProof({777}, {}, QNumber(1), 9999);
    auto* tight_mixed = new laz::LaZTighteningProof({cm, ca}, {QNumber(1)}, QNumber(1), 9999);
    struct Case {
        proof::Proof* p;
        bool use_floor;
        char const* message;
    };
    // The same unknown id is reported by the tightening rule with floors and by LaHyp without
    // them, so the flag changes which step meets the bad id first. The mixed atom is reported by
    // LaHyp either way.
    for (Case const& c : std::vector<Case>{{&unknown, true, "unknown constraint in LaZEqSubProof"},
                                           {&ab_mixed, true, "AB-mixed term in LaZEqSubProof"},
                                           {&short_coeffs, true, "malformed LaZEqSubProof"},
                                           {&bb_mixed, true, "AB-mixed term in LaZBBLemma"},
                                           {&conflict, true, "Unrecognized proof rule: PN4bron5proof5ProofE"},
                                           {tight_unknown, true, "unknown constraint in LaZTighteningProof"},
                                           {tight_unknown, false, "unknown constraint in LaHyp"},
                                           {tight_mixed, true, "AB-mixed term in LaHyp"},
                                           {tight_mixed, false, "AB-mixed term in LaHyp"}}) {
        EXPECT_EQ(std::string("error: ") + c.message, interpolant(Interpolator::SINGLE_SUMMARY, c.use_floor, c.p));
    }
    proof::Proof::release(tight_unknown);
    proof::Proof::release(tight_mixed);
}

using itpcheck::rule_text;

TEST_F(LaZItpTest, ExportedRules)
{
    Term_ const* eq = tm.make_equal(x, times(2, y));
    Term_ const* bound = tm.make_leq(num(1), x);
    Term_ const* ga = tm.make_leq(num(5), times(2, x));
    Term_ const* gb = tm.make_leq(times(2, x), num(5));
    const int ce = id(eq);
    const int cb = id(bound);
    // Stands for (-1 * eq + 1 * bound) / 2: the given coefficient goes to the first id, and the
    // last id takes the implied 1.
    auto* tight = new laz::LaZTighteningProof({ce, cb}, {QNumber(-1)}, QNumber(2), 9999);
    auto* dioph = new laz::LaZEqSubProof({ce, cb}, {QNumber(3), QNumber(-2)});
    auto* lemma2 = new laz::LaZBBLemma(TheoryLit(bound, false), TheoryLit(eq, true), TheoryLit());
    auto* lemma3 = new laz::LaZBBLemma(TheoryLit(bound, false), TheoryLit(eq, true), TheoryLit(ga, false));
    BranchTree tree(*this, x, id(ga), id(gb));
    laz::LaZConflict conflict({ce});
    Interpolator itp(&tm, nullptr, &mapper, Interpolator::SINGLE_SUMMARY, true);
    ProofManager pm(&tm, &solver, nullptr, tight);
    std::string e = eq->to_str();
    std::string b = bound->to_str();
    // The exported rule starts with the divisor, then lists pairs of coefficient and hypothesis,
    // with the implied 1 written out.
    EXPECT_EQ("la-tight(2, -1, " + e + ", 1, " + b + ")", rule_text(itp.get_external_proof(&pm, tight)));
    // The text form puts the last id first, without a coefficient, and leaves out the divisor.
    EXPECT_EQ("(LATIGHTHYP: " + std::to_string(cb) + " -1*" + std::to_string(ce) + " )", itp.proof_to_str(tight));
    EXPECT_EQ("la-dioph(3, " + e + ", -2, " + b + ")", rule_text(itp.get_external_proof(&pm, dioph)));
    EXPECT_EQ("la-branch-and-bound-lemma(" + b + ", (`not` " + e + "))",
              rule_text(itp.get_external_proof(&pm, lemma2)));
    // The third literal becomes a child only when it is set; lemma2 above exports just two.
    EXPECT_EQ(3u, itp.get_external_proof(&pm, lemma3)->get_arity());
    ExternalProof* bb = itp.get_external_proof(&pm, tree.root);
    EXPECT_EQ("la-branch-and-bound", std::string(bb->get_name()));
    ASSERT_EQ(4u, bb->get_arity());
    // The exporter builds a branch constraint as a sum that starts from 0, hence 0 + 1*x.
    std::string le2 = raw([&] { return tm.make_leq(plus(num(0), times(1, x)), num(2)); });
    EXPECT_EQ(le2, rule_text(bb->get_child(0)));
    // Inside the leaf the hand-made id 1001 has been replaced by the constraint it names, while ca
    // exports as its original atom.
    EXPECT_EQ("la-comb(2, la-hyp(" + le2 + "), 1, la-hyp(" + ga->to_str() + "))", rule_text(bb->get_child(1)));
    // Child 3 refutes the second case; its child 0 is the coefficient 2, so the hypothesis x >= 3
    // is child 1.
    EXPECT_EQ("la-hyp(" + raw([&] { return tm.make_leq(num(3), plus(num(0), times(1, x))); }) + ")",
              rule_text(bb->get_child(3)->get_child(1)));
    try {
        itp.get_external_proof(&pm, &conflict);
        // Reached only if the export returns, so a missing exception fails the test too.
        ADD_FAILURE() << "an integer conflict without proof was exported";
    } catch (Interpolator::error const& err) {
        EXPECT_EQ("proof export: integer conflict without a proof", std::string(err.what()));
    }
    // Only the proofs made with new are released here; tree releases its own root and conflict
    // lives on the stack.
    for (proof::Proof* p : std::initializer_list<proof::Proof*>{tight, dioph, lemma2, lemma3}) {
        proof::Proof::release(p);
    }
}

} // namespace
} // namespace bron
