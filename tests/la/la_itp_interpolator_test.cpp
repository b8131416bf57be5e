// The LA interpolator on hand-built proofs: the term mapper's number spaces,
// summaries and their terms, the walk's errors, split lemmas, and a long
// simplex-shaped chain walked without recursion.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <string>
#include <vector>

#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"
#include "itp/atom_classifier.h"
#include "itp/eq_itp_map.h"
#include "itp/theory_atom_classifier.h"
#include "la/la_itp_check.h"
#include "proof/proof_manager.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/la/la_interpolator.h"
#include "theories/la/la_itp_mapper.h"
#include "theories/la/linear_term_mapper.h"
#include "theory/theory_eq.h"

namespace bron {
namespace {

using la::Interpolator;
using la::LaComb;
using la::LaHyp;

// Shared setup for proofs built by hand. Later members are constructed from the addresses of
// earlier ones (solver from conf and tm, mapper from tm and terms), so the declaration order
// matters: it makes the earlier ones exist first and be destroyed last.
struct LaItpTest : ::testing::Test {
    Configuration conf;
    TermManager tm;
    DpllSolver solver{&conf.dpll, &tm};
    itp::AtomClassifier groups;
    la::LinearTermMapper terms{&tm};
    hsh::HashMap<int, TheoryEq*> teqs;
    la::LaItpMapper mapper{&tm, &terms, teqs};

    LaItpTest() { groups.set_solver(&solver); }
    Term_ const* real(std::string const& name) { return tm.make_constant(tm.make_symbol(name, tm.get_rational_type())); }
    Term_ const* num(long n) { return tm.make_number(QNumber(n)); }
    // The constraint id of an atom (or its negation).
    int id(Term_ const* atom, bool negated = false)
    {
        // The linear form is filled in and thrown away, since the tests need the constraint
        // number. The call also registers the atom with terms, which is what lets the mapper find
        // that number later.
        la::LinearTerm lt;
        return terms.map_term(atom, negated, &lt, true);
    }
    // A new leaf whose reference the caller owns. Putting it into a LaComb or LaNeq hands the
    // reference over, so releasing the root is enough; a leaf used as two premises needs a
    // retain() first. Side 0 takes the constraint as it stands, -1 and 1 pick a half of a
    // disequality.
    LaHyp* hyp(int c, int side = 0)
    {
        LaHyp* h = new LaHyp();
        h->constraint = c;
        h->side = side;
        return h;
    }
    std::string error_of(Interpolator& itp, itp::TheoryAtomClassifier* k, proof::Proof* p)
    {
        try {
            itp.get_interpolant(k, p);
        } catch (Exception const& e) {
            return e.what();
        }
        return "";
    }
};

// Numbers below -1 are made up by the mapper, real ones start at 0, and -1 maps to nothing.
// Constraints and variables are counted apart, which is why the fake ones of both kinds start at
// -2.
TEST_F(LaItpTest, MapperNumberSpaces)
{
    Term_ const* x = real("x");
    Term_ const* eq = tm.make_equal(x, num(1));
    TheoryLit l(eq, false);
    EXPECT_EQ(TheoryLit(), mapper.to_lit(-1));
    EXPECT_EQ(nullptr, mapper.to_term(-1));
    // Asking twice for the same literal gives two numbers, -2 and -3, and both lead back to it.
    // The way from the literal to a number yields the first. Fake variables differ: a term gets
    // the same one again.
    EXPECT_EQ(-2, mapper.new_fake_constraint(l));
    EXPECT_EQ(-3, mapper.new_fake_constraint(l));
    EXPECT_EQ(l, mapper.to_lit(-2));
    EXPECT_EQ(l, mapper.to_lit(-3));
    EXPECT_EQ(-2, mapper.to_constraint(l));
    const int v = mapper.get_fake_variable(x);
    EXPECT_EQ(-2, v);
    EXPECT_EQ(v, mapper.get_fake_variable(x));
    EXPECT_EQ(0, mapper.to_variable(x, false));
    EXPECT_EQ(v, mapper.to_variable(x, true));
    EXPECT_EQ(x, mapper.to_term(v));
    // None of these has a linear form: -2 is made up, -1 stands for nothing, and no constraint has
    // been registered as 0 or 5 in this test.
    for (int c : {-2, -1, 0, 5}) {
        EXPECT_THROW(mapper.linear_term(c), Interpolator::error) << c;
    }
    // A told interface equality maps back to its equality term.
    Term_ const* y = real("y");
    TheoryEq e(x, y);
    // teqs holds a pointer to the local e and is filled after the mapper was built, so the
    // look-ups of 7 must come while e is in scope.
    teqs[7] = &e;
    EXPECT_EQ(tm.make_equal(x, y), mapper.to_lit(7).atom());
    EXPECT_EQ(la::LinearTerm::EQ, mapper.linear_term(7).relation);
}

// The two forms stand for 3 - x - y >= 0 and y - z >= 0. y has opposite signs in them, so adding
// them removes it and leaves 3 - x - z >= 0. That step is expected when y is not among B's
// variables. The second half of the test turns single forms into terms.
TEST_F(LaItpTest, SummariesEliminateWhatBCannotSee)
{
    Interpolator itp(&tm, nullptr, &mapper, Interpolator::SINGLE_SUMMARY, true);
    Term_ const* x = real("x");
    Term_ const* y = real("y");
    Term_ const* z = real("z");
    const int vx = terms.variable(x, false);
    const int vy = terms.variable(y, false);
    const int vz = terms.variable(z, false);
    la::Equation e1; // 3 - x - y
    e1.add_var(QNumber(-1), vx);
    e1.add_var(QNumber(-1), vy);
    e1.add_const(QNumber(3));
    la::Equation e2; // y - z
    e2.add_var(QNumber(1), vy);
    e2.add_var(QNumber(-1), vz);
    la::SummaryList l1{{nullptr, &e1}};
    la::SummaryList l2{{nullptr, &e2}};
    hsh::HashSet<Term_ const*> bvars;
    la::SummaryList out;
    itp.combine_eq_coeff_lists(l1, l2, &out, bvars);
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(nullptr, out[0].first);
    EXPECT_TRUE(out[0].second->coeff(vy).is_zero());
    EXPECT_EQ(QNumber(-1), out[0].second->coeff(vx));
    EXPECT_EQ(QNumber(-1), out[0].second->coeff(vz));
    EXPECT_EQ(QNumber(3), *out[0].second->constant());
    // Now B can see y, so it must not be eliminated: both forms are kept, two entries instead of
    // one.
    bvars.insert(y);
    out.clear();
    itp.combine_eq_coeff_lists(l1, l2, &out, bvars);
    EXPECT_EQ(2u, out.size());
    // Forms over epsilon alone, and strictness.
    struct Case {
        int eps;
        long constant;
        Term_ const* expected;
    };
    // A form is read as form >= 0, and variable -1 is a positive epsilon. So -eps >= 0 and -eps -
    // 2 >= 0 are false, while eps >= 0 is true.
    for (Case c : std::vector<Case>{{-1, 0, tm.make_false()}, {1, 0, tm.make_true()}, {-1, -2, tm.make_false()}}) {
        la::Equation e;
        e.add_var(QNumber(c.eps), -1);
        if (c.constant != 0) {
            e.add_const(QNumber(c.constant));
        }
        EXPECT_EQ(c.expected, itp.build_leq_term(&e, true)) << c.eps << " " << c.constant;
    }
    // 3 - x - y - eps >= 0 means x + y < 3. Strictness is expected to come out as a negated term
    // rather than a plain <=.
    la::Equation strict(e1);
    strict.add_var(QNumber(-1), -1);
    Term_ const* t = itp.build_leq_term(&strict, true);
    EXPECT_EQ(tm.get_not_symbol(), t->get_symbol());
    la::Equation empty;
    EXPECT_EQ(tm.make_true(), itp.build_leq_term(&empty, true));
    itp.clear_cache();
}

// A: x <= y (scaled twice), B: 2y + 1 <= 2x... built as nested multipliers
// over one list: each multiplier applies, none is dropped.
TEST_F(LaItpTest, NestedMultipliersAreApplied)
{
    Term_ const* x = real("x");
    Term_ const* y = real("y");
    Term_ const* a_atom = tm.make_leq(x, y);                                                // x - y <= 0
    Term_ const* b_atom = tm.make_leq(tm.make_plus(tm.make_times(num(6), y), num(1)), tm.make_times(num(6), x));
    itp::TheoryAtomClassifier k(&groups);
    k.add_A_atom(a_atom);
    k.add_B_atom(b_atom);
    const int ca = id(a_atom);
    const int cb = id(b_atom);
    // 3 * (2 * (x - y <= 0)) + (6y - 6x <= -1): 0 <= -1.
    LaComb* inner = new LaComb(new QNumber(2), hyp(ca), nullptr, hyp(-1), 0, 0, 0);
    // Both multipliers are needed for x and y to cancel. With the 2 lost, the sum would be 3(x -
    // y) + 6(y - x) = 3(y - x), which is no contradiction.
    LaComb* root = new LaComb(new QNumber(3), inner, nullptr, hyp(cb), 0, 0, 0);
    // One proof serves the three modes, so it is released after the loop. The check is loose on
    // purpose of shape: x has to occur in the interpolant, whatever form a mode gives it.
    for (int mode = 0; mode < 3; ++mode) {
        Interpolator itp(&tm, nullptr, &mapper, static_cast<Interpolator::Mode>(mode), true);
        Term_ const* I = itp.get_interpolant(&k, root);
        EXPECT_NE(std::string::npos, I->to_str().find("x")) << mode << " " << I->to_str();
    }
    proof::Proof::release(root);
}

// a != b with a on A and b on B, refuted through s on both halves: each part
// of the split refutes its disequality from one side's hypotheses and its fake
// ones (their forms add up to a contradiction), whichever way a = b is normalized.
TEST(LaItpSplit, EachPartUsesOneSide)
{
    // The order in which a and b are made can turn the normal form of a = b around, so both orders
    // are run. Each needs its own term manager, because a shared one would already know the terms
    // from the first pass.
    for (bool b_first : {false, true}) {
        Configuration conf;
        TermManager tm;
        DpllSolver solver(&conf.dpll, &tm);
        itp::AtomClassifier groups;
        groups.set_solver(&solver);
        la::LinearTermMapper terms(&tm);
        hsh::HashMap<int, TheoryEq*> teqs;
        la::LaItpMapper mapper(&tm, &terms, teqs);
        auto real = [&](char const* n) { return tm.make_constant(tm.make_symbol(n, tm.get_rational_type())); };
        Term_ const* b = b_first ? real("b") : nullptr;
        Term_ const* a = real("a");
        b = b_first ? b : real("b");
        Term_ const* s = real("s");
        auto id = [&](Term_ const* atom, bool negated = false) {
            la::LinearTerm lt;
            return terms.map_term(atom, negated, &lt, true);
        };
        auto hyp = [](int c, int side) {
            LaHyp* h = new LaHyp();
            h->constraint = c;
            h->side = side;
            return h;
        };
        Interpolator itp(&tm, nullptr, &mapper, Interpolator::SINGLE_SUMMARY, true);
        Term_ const* eq = tm.make_equal(a, b);
        const int ce = id(eq, true);
        const int va = terms.variable(a, false);
        // The < half of a != b reads a - b - eps >= 0 or b - a - eps >= 0.
        const bool a_up = itp.get_as_rhs(ce, -1)->coeff(va).sign() > 0;
        Term_ const* a_le_s = tm.make_leq(a, s);
        Term_ const* s_le_a = tm.make_leq(s, a);
        Term_ const* b_le_s = tm.make_leq(b, s);
        Term_ const* s_le_b = tm.make_leq(s, b);
        // The equality a = b is given to neither side: it is the mixed literal that the split has
        // to deal with.
        itp::TheoryAtomClassifier k(&groups);
        for (Term_ const* t : {a_le_s, s_le_a}) {
            k.add_A_atom(t);
        }
        for (Term_ const* t : {b_le_s, s_le_b}) {
            k.add_B_atom(t);
        }
        auto half = [&](int side, Term_ const* on_a, Term_ const* on_b) {
            return new LaComb(nullptr, new LaComb(nullptr, hyp(ce, side), nullptr, hyp(id(on_a), 0), 0, 0, 0), nullptr,
                              hyp(id(on_b), 0), 0, 0, 0);
        };
        la::LaNeq* root = new la::LaNeq();
        root->constraint = ce;
        // With a_up, the < half gives (a - b - eps) + (s - a) + (b - s) = -eps, and the > half
        // gives (b - a - eps) + (a - s) + (s - b) = -eps. Without a_up the halves trade meaning,
        // so the hypotheses are swapped to make the sums cancel again.
        root->lt_proof = a_up ? half(-1, a_le_s, s_le_b) : half(-1, s_le_a, b_le_s);
        root->gt_proof = a_up ? half(1, s_le_a, b_le_s) : half(1, a_le_s, s_le_b);
        itp::EqItpMap map(&tm);
        auto parts = itp.split_mixed_proof(&k, root, map);
        ASSERT_NE(nullptr, parts.second);
        int part = 0;
        for (proof::Proof* p : {parts.first, parts.second}) {
            ++part;
            la::LaNeq* n = dynamic_cast<la::LaNeq*>(p);
            ASSERT_NE(nullptr, n);
            for (proof::Proof* branch : {n->lt_proof, n->gt_proof}) {
                la::Equation total;
                // Walks a branch with an explicit stack, carrying the product of the multipliers
                // above a node: a leaf below 3 and then 2 counts six times. The weighted leaf
                // forms are added into total.
                std::vector<std::pair<QNumber, proof::Proof*>> stack{{QNumber(1), branch}};
                while (!stack.empty()) {
                    QNumber q = stack.back().first;
                    proof::Proof* x = stack.back().second;
                    stack.pop_back();
                    la::Equation const* form = nullptr;
                    if (LaComb* m = dynamic_cast<LaComb*>(x)) {
                        stack.emplace_back(m->coeff1 != nullptr ? q * *m->coeff1 : q, m->premise1);
                        stack.emplace_back(m->coeff2 != nullptr ? q * *m->coeff2 : q, m->premise2);
                    } else if (la::LaFakeHyp* f = dynamic_cast<la::LaFakeHyp*>(x)) {
                        form = f->expr;
                    } else if (LaHyp* h = dynamic_cast<LaHyp*>(x)) {
                        // The zero constraint adds nothing to the sum, so it is passed over before
                        // a literal is asked for.
                        if (h->constraint == mapper.get_zero_constraint()) {
                            continue;
                        }
                        Term_ const* atom = mapper.to_lit(h->constraint).atom();
                        EXPECT_TRUE(part == 1 ? k.is_A_colorable(k.classify_atom(atom))
                                              : k.is_B_colorable(k.classify_atom(atom)))
                            << part << " " << atom->to_str();
                        form = itp.get_as_rhs(h->constraint, h->side);
                    } else {
                        ADD_FAILURE() << "unexpected node in part " << part;
                    }
                    if (form != nullptr) {
                        for (auto const& vc : *form) {
                            total.add_var(q * vc.coeff, vc.var);
                        }
                        if (form->constant() != nullptr) {
                            total.add_const(q * *form->constant());
                        }
                    }
                }
                // Only epsilon may be left, negative: 0 > 0.
                EXPECT_EQ(1u, total.size()) << b_first << " part " << part << " " << total.to_str(true);
                EXPECT_LT(total.coeff(mapper.get_epsilon_var()).sign(), 0) << total.to_str(true);
            }
        }
        itp.clear_cache();
        // The two parts and the root are separate references, so releasing the root does not stand
        // in for releasing the parts.
        proof::Proof::release(parts.first);
        proof::Proof::release(parts.second);
        proof::Proof::release(root);
    }
}

// The messages are compared in full, so rewording one in the interpolator means changing it here
// too.
TEST_F(LaItpTest, WalkErrors)
{
    Term_ const* x = real("x");
    Term_ const* a_atom = tm.make_leq(x, num(0));
    itp::TheoryAtomClassifier k(&groups);
    k.add_A_atom(a_atom);
    const int ca = id(a_atom);
    Interpolator itp(&tm, nullptr, &mapper, Interpolator::SINGLE_SUMMARY, true);
    // A null proof and a node the walk has no rule for end in the same message, so the text does
    // not tell which of them it met.
    EXPECT_EQ("Unrecognized proof rule: PN4bron5proof5ProofE", error_of(itp, &k, nullptr));
    la::LaUnitLemma unit;
    EXPECT_EQ("Unrecognized proof rule: PN4bron5proof5ProofE", error_of(itp, &k, &unit));
    // A disequality refutation below the root is refused, not walked forever.
    la::LaNeq* neq = new la::LaNeq();
    // ca is an inequality rather than a disequality, which does not matter here: the walk has to
    // stop at a LaNeq sitting under a LaComb.
    neq->constraint = ca;
    neq->lt_proof = hyp(ca);
    neq->gt_proof = hyp(ca);
    LaComb* above = new LaComb(nullptr, neq, nullptr, hyp(ca), 0, 0, 0);
    EXPECT_EQ("LaNeq below the root of a proof", error_of(itp, &k, above));
    proof::Proof::release(above);
    LaHyp* unknown = hyp(99);
    EXPECT_EQ("unknown constraint in LaHyp", error_of(itp, &k, unknown));
    proof::Proof::release(unknown);
    Term_ const* mixed = tm.make_leq(x, real("q"));
    // This classifier has been told of no atom, so it cannot place x <= q on A or on B, and the
    // walk reports the leaf as mixed.
    itp::TheoryAtomClassifier none(&groups);
    LaHyp* h = hyp(id(mixed));
    EXPECT_EQ("AB-mixed term in LaHyp", error_of(itp, &none, h));
    proof::Proof::release(h);
}

// The lemma can be read through its negation: x != y, x <= y and y <= x cannot hold together. The
// expected term is what the atoms on A say to the rest. With le and ge on A they give eq; with eq
// and le on A they give x < y, which is not ge. With all three on A they contradict each other,
// hence false, and with none there is nothing to say, hence true.
TEST_F(LaItpTest, SplitLemmaByItsAtomsOnA)
{
    Term_ const* x = real("x");
    Term_ const* y = real("y");
    la::LaEqSplitLemma lemma;
    lemma.eq = tm.make_equal(x, y);
    lemma.le = tm.make_leq(x, y);
    lemma.ge = tm.make_leq(y, x);
    struct Case {
        bool e, l, g;
        Term_ const* expected;
    };
    std::vector<Case> cases{{true, true, true, tm.make_false()},      {false, false, false, tm.make_true()},
                            {true, false, false, tm.make_not(lemma.eq)}, {false, true, false, lemma.le},
                            {false, false, true, lemma.ge},            {false, true, true, lemma.eq},
                            {true, true, false, tm.make_not(lemma.ge)},  {true, false, true, tm.make_not(lemma.le)}};
    for (Case const& c : cases) {
        itp::TheoryAtomClassifier k(&groups);
        auto put = [&](Term_ const* atom, bool on_a) { on_a ? k.add_A_atom(atom) : k.add_B_atom(atom); };
        put(lemma.eq, c.e);
        put(lemma.le, c.l);
        put(lemma.ge, c.g);
        Interpolator itp(&tm, nullptr, &mapper, Interpolator::SINGLE_SUMMARY, true);
        // The terms are compared by pointer, which relies on the term manager giving back the same
        // object for the same term. The eight cases cover the 2^3 ways to place three atoms.
        EXPECT_EQ(c.expected, itp.get_interpolant(&k, &lemma)) << c.e << c.l << c.g;
    }
}

// x0 <= x1, ..., x(n-1) <= xn on A, then xn + 1 <= x0 on B, as the simplex
// chains them: the A-local variables cancel one by one (bench/la_itp_chain
// times 100000 links).
TEST_F(LaItpTest, LongChainWithoutRecursion)
{
    const int n = 20000;
    std::vector<Term_ const*> xs;
    for (int i = 0; i <= n; ++i) {
        xs.push_back(real("x" + std::to_string(i)));
    }
    itp::TheoryAtomClassifier k(&groups);
    proof::Proof* chain = nullptr;
    for (int i = 0; i < n; ++i) {
        Term_ const* a = tm.make_leq(xs[i], xs[i + 1]);
        k.add_A_atom(a);
        LaHyp* h = hyp(id(a));
        // The chain leans to the left: the proof so far becomes the first premise, so the depth
        // grows with i. A walk that recursed into premises would need about 20000 nested calls.
        chain = chain == nullptr ? static_cast<proof::Proof*>(h) : new LaComb(nullptr, chain, nullptr, h, 1, 1, 0);
    }
    Term_ const* b = tm.make_leq(tm.make_plus(xs[n], num(1)), xs[0]);
    k.add_B_atom(b);
    // The links add up to x0 - xn <= 0, and this hypothesis adds xn - x0 <= -1, which leaves 0 <=
    // -1.
    chain = new LaComb(nullptr, chain, nullptr, hyp(id(b)), 1, 1, 0);
    Interpolator itp(&tm, nullptr, &mapper, Interpolator::SINGLE_SUMMARY, true);
    Term_ const* I = itp.get_interpolant(&k, chain);
    // Counts the uninterpreted leaves by occurrence. x1 to x(n-1) are local to A and must be gone,
    // while x0 and xn are expected once each, hence 2.
    std::vector<Term_ const*> stack{I};
    std::size_t leaves = 0;
    while (!stack.empty()) {
        Term_ const* t = stack.back();
        stack.pop_back();
        if (!tm.is_interpreted(t->get_symbol())) {
            ++leaves;
            EXPECT_TRUE(t == xs[0] || t == xs[n]) << t->to_str();
        }
        for (std::size_t i = 0; i < t->get_arity(); ++i) {
            stack.push_back(t->get_child(i));
        }
    }
    EXPECT_EQ(2u, leaves) << I->to_str();
    proof::Proof::release(chain);
}

using itpcheck::rule_text;

TEST_F(LaItpTest, ExportedRules)
{
    Term_ const* x = real("x");
    Term_ const* le3 = tm.make_leq(x, num(3));
    Term_ const* ge5 = tm.make_leq(num(5), x);
    const int c3 = id(le3);
    const int c5 = id(ge5);
    Interpolator itp(&tm, nullptr, &mapper, Interpolator::SINGLE_SUMMARY, true);
    // The premise only has to be some node: the shape is what is checked.
    la::LaCombImp* imp = new la::LaCombImp(c3, 0, hyp(c5));
    LaHyp* shared = hyp(c5);
    // shared is used as both premises of comb, which takes over a reference for each; this call
    // provides the second.
    shared->retain();
    LaComb* comb = new LaComb(nullptr, shared, nullptr, shared, 0, 0, 0);
    // The same conclusion with side -1 is exported as la-hyp-eq with a coefficient, where side 0
    // above gives a plain la-hyp.
    la::LaCombImp* imp_eq = new la::LaCombImp(c3, -1, hyp(c5));
    ProofManager pm(&tm, &solver, nullptr, imp);
    std::string lt3 = le3->to_str();
    std::string ge = ge5->to_str();
    EXPECT_EQ("la-comb(1, la-hyp((`not` " + lt3 + ")), 1, la-hyp(" + ge + "))",
              rule_text(itp.get_external_proof(&pm, imp)));
    EXPECT_EQ("la-comb(1, la-hyp-eq(1, (`not` " + lt3 + ")), 1, la-hyp(" + ge + "))",
              rule_text(itp.get_external_proof(&pm, imp_eq)));
    ExternalProof* e = itp.get_external_proof(&pm, comb);
    // Children alternate between multiplier and premise, so 1 and 3 are the premises. Equal
    // pointers show that a node used twice is exported once and not copied.
    EXPECT_EQ(e->get_child(1), e->get_child(3));
    EXPECT_EQ("1", rule_text(e->get_child(0)));
    // Failures are errors, not null nodes.
    LaHyp* unknown = hyp(99);
    la::LaUnitLemma unit;
    struct Bad {
        proof::Proof* p;
        char const* message;
    };
    for (Bad b : std::vector<Bad>{{unknown, "proof export: constraint 99 has no literal"},
                                  {&unit, "proof export: unit lemma without a literal"},
                                  {nullptr, "proof export: missing proof node"}}) {
        try {
            itp.get_external_proof(&pm, b.p);
            ADD_FAILURE() << b.message;
        } catch (Interpolator::error const& err) {
            EXPECT_EQ(b.message, std::string(err.what()));
        }
    }
    // unit lives on the stack and must stay out of this list. shared is not listed either, since
    // its two references go with comb.
    for (proof::Proof* p : std::initializer_list<proof::Proof*>{imp, imp_eq, comb, unknown}) {
        proof::Proof::release(p);
    }
}

TEST_F(LaItpTest, ProofPrintout)
{
    Term_ const* x = real("x");
    const int c = id(tm.make_leq(x, num(3)));
    Interpolator itp(&tm, nullptr, &mapper, Interpolator::SINGLE_SUMMARY, true);
    LaHyp* h = hyp(c);
    // The expected text is put together from the current number and form, so the test does not
    // depend on how constraints are numbered.
    EXPECT_EQ("(LAHYP: " + std::to_string(c) + " 0 -> " + itp.get_as_rhs(c, 0)->to_str(true) + ")",
              itp.proof_to_str(h));
    h->retain();
    LaComb* m = new LaComb(nullptr, h, nullptr, h, 0, 0, 0);
    std::string hyp_text = itp.proof_to_str(h);
    EXPECT_EQ("(LACOMB: 1 1\n " + hyp_text + "\n " + hyp_text + ")", itp.proof_to_str(m));
    // A null node is printed here, whereas the interpolant walk and the export throw on it.
    EXPECT_EQ("(UNKNOWN: 0)", itp.proof_to_str(nullptr));
    itp.clear_cache();
    proof::Proof::release(m);
    EXPECT_EQ("", itp.coefflist_to_str({}));
}

// Check files: numbered per call, written only into the given directory, a
// link in their place is neither followed nor replaced.
TEST_F(LaItpTest, CheckFilesGoWhereAsked)
{
    char dir_template[] = "/tmp/la_itp_check_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir_template));
    std::string dir = dir_template;
    Term_ const* x = real("x");
    Term_ const* a_atom = tm.make_leq(x, num(0));
    Term_ const* b_atom = tm.make_leq(num(1), x);
    itp::TheoryAtomClassifier k(&groups);
    k.add_A_atom(a_atom);
    k.add_B_atom(b_atom);
    LaComb* p = new LaComb(nullptr, hyp(id(a_atom)), nullptr, hyp(id(b_atom)), 0, 0, 0);
    Interpolator itp(&tm, nullptr, &mapper, Interpolator::SINGLE_SUMMARY, true);
    Term_ const* I = itp.get_interpolant(&k, p);
    EXPECT_TRUE(itp.debug_dump_interpolation_check(p, I, dir));
    std::string target = dir + "/target";
    { std::ofstream(target) << "keep"; }
    // The link sits at a name the second call will want for one of its files. That call must
    // return false and leave the text of target alone.
    ASSERT_EQ(0, symlink(target.c_str(), (dir + "/la_a.002.smt2").c_str()));
    EXPECT_FALSE(itp.debug_dump_interpolation_check(p, I, dir));
    std::ifstream kept(target);
    std::string word;
    kept >> word;
    EXPECT_EQ("keep", word);
    std::ifstream first(dir + "/la_a_imp_itp.001.smt2");
    std::stringstream text;
    text << first.rdbuf();
    EXPECT_NE(std::string::npos, text.str().find("(assert")) << text.str();
    // A refused file does not hold back the rest: the second call still writes its la_itp file.
    EXPECT_TRUE(std::ifstream(dir + "/la_itp.002.smt2").good());
    // rmdir works on an empty directory alone, so the five names are removed under both numbers.
    // unlink takes away the link and not the file it points to, which is why target is removed
    // separately.
    for (char const* f : {"la_a_imp_itp", "la_b_and_itp", "la_a", "la_b", "la_itp"}) {
        for (char const* n : {".001.smt2", ".002.smt2"}) {
            unlink((dir + "/" + f + n).c_str());
        }
    }
    unlink(target.c_str());
    rmdir(dir.c_str());
    proof::Proof::release(p);
}

} // namespace
} // namespace bron
