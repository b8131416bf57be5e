// Bit-vector interpolation of conflicts given as literal lists: the mode
// table, the splitting of AB-mixed equalities, the refusals, the evident
// interpolants of each method, the bit level's own corner cases, the debug
// dumps' refusal of links, and random QF_BV conflicts (widths 1 to 8)
// interpolated in every mode, with and without proof simplification, each
// interpolant checked by the library (A implies I, I and B unsatisfiable, I
// over shared symbols only).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "api/environment.h"
#include "dpll/clause.h"
#include "dpll/dpll_proof.h"
#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"
#include "itp/atom_classifier.h"
#include "itp/eq_itp_map.h"
#include "itp/theory_atom_classifier.h"
#include "simplify/std_term_simplifier.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/bv/bv_itp_bit.h"
#include "theories/bv/bv_itp_driver.h"
#include "theories/bv/bv_itp_eq_subst.h"
#include "theories/bv/bv_itp_lia.h"
#include "theories/bv/bv_itp_lia_encoder.h"
#include "theories/bv/bv_lazy_proof.h"
#include "theories/euf/interface_equality.h"

namespace bron {
namespace {

using bv::lazy::BvConflict;
using bv::lazy::Interpolator;

struct DriverTest : ::testing::Test {
    TermManager tm;
    StdTermSimplifier simplifier{&tm};
    Configuration conf;
    DpllSolver solver{&conf.dpll, &tm};
    itp::AtomClassifier groups;
    std::unique_ptr<itp::TheoryAtomClassifier> k;

    DriverTest()
    {
        tm.simplifier = &simplifier;
        tm.set_simplification(true);
        groups.set_solver(&solver);
        k.reset(new itp::TheoryAtomClassifier(&groups));
    }
    Term_ const* bv(std::string const& name, std::size_t w)
    {
        return tm.make_constant(tm.make_symbol(name, tm.get_bv_type(w)));
    }
    Term_ const* num(long v, std::size_t w) { return tm.make_bv_number(QNumber(v), w); }
    TheoryLit A(Term_ const* atom, bool negated = false)
    {
        k->add_A_atom(atom);
        return TheoryLit(atom, negated);
    }
    TheoryLit B(Term_ const* atom, bool negated = false)
    {
        k->add_B_atom(atom);
        return TheoryLit(atom, negated);
    }
    std::string error_of(std::function<void()> const& f)
    {
        try {
            f();
        } catch (Exception const& e) {
            return e.what();
        }
        return "";
    }
    // 1 satisfiable, 0 unsatisfiable, by the library's own bit-vector solver.
    int sat(Term_ const* f)
    {
        Configuration c;
        Environment env(c, &tm);
        env.assert_formula(f);
        return env.check();
    }
    // The symbols of t that are not interpreted.
    void symbols(Term_ const* t, std::vector<Symbol const*>& out)
    {
        std::vector<Term_ const*> stack{t};
        hsh::HashSet<Term_ const*> seen;
        while (!stack.empty()) {
            Term_ const* u = stack.back();
            stack.pop_back();
            if (!seen.insert(u).second) {
                continue;
            }
            if (u->get_arity() == 0 && tm.is_constant(u->get_symbol())) {
                out.push_back(u->get_symbol());
            }
            for (std::size_t i = 0; i < u->get_arity(); ++i) {
                stack.push_back(u->get_child(i));
            }
        }
    }
    Term_ const* conj(BvConflict const& lits, bool want_B)
    {
        Term_ const* r = tm.make_true();
        for (TheoryLit l : lits) {
            if (bv::lazy::literal_on_B(&tm, k.get(), l) == want_B) {
                r = tm.make_and(r, bv::lazy::literal_formula(&tm, l));
            }
        }
        return r;
    }
    // A => I, I and B unsatisfiable, I over shared symbols.
    void check_interpolant(Term_ const* I, BvConflict const& lits, std::string const& what)
    {
        ASSERT_NE(nullptr, I) << what;
        EXPECT_EQ(0, sat(tm.make_and(conj(lits, false), tm.make_not(I)))) << what;
        EXPECT_EQ(0, sat(tm.make_and(conj(lits, true), I))) << what;
        std::vector<Symbol const*> syms;
        symbols(I, syms);
        for (Symbol const* s : syms) {
            EXPECT_TRUE(k->classify_symbol(s) == itp::TheoryAtomClassifier::AB_COMMON)
                << what << ": " << s->get_name() << " in " << I->to_str();
        }
    }
};

TEST_F(DriverTest, ModeTableAndMethods)
{
    struct Case {
        int option;
        Interpolator::Mode mode;
        bool lia;
        bool eq_subst;
    };
    for (Case c : std::vector<Case>{{0, 0, true, true},
                                    {1, 3, true, false},
                                    {2, 4, false, false},
                                    {3, 1, true, true},
                                    {4, 2, false, true},
                                    {-1, 0, true, true},
                                    {5, 0, true, true}}) {
        Interpolator::Mode m = Interpolator::mode_of_option(c.option);
        EXPECT_EQ(c.mode, m) << c.option;
        Interpolator itp(&tm, m, false);
        EXPECT_EQ(c.lia, itp.has_lia()) << c.option;
        EXPECT_EQ(c.eq_subst, itp.has_eq_subst()) << c.option;
    }
}

TEST_F(DriverTest, SplitMixedEqualities)
{
    Term_ const* a = bv("a", 4);
    Term_ const* b = bv("b", 4);
    Term_ const* c = bv("c", 4);
    Term_ const* s = bv("s", 4);
    TheoryLit la = A(tm.make_bv_ult(a, s));
    TheoryLit lb = B(tm.make_bv_ult(s, b));
    Interpolator itp(&tm, 0, false);
    itp::EqItpMap map(&tm);
    // No mixed equality: the same literals in the same order; nothing gives nothing.
    EXPECT_EQ((BvConflict{la, lb}), itp.split_mixed_proof(k.get(), {la, lb}, map));
    EXPECT_EQ(BvConflict{}, itp.split_mixed_proof(k.get(), {}, map));
    // A positive mixed equality at k becomes (a = c), (b = c) at k, k + 1.
    Term_ const* mixed = tm.make_equal(a, b);
    map.insert(mixed, itp::EqItpInfo{a, b, c});
    BvConflict out = itp.split_mixed_proof(k.get(), {la, TheoryLit(mixed, false), lb}, map);
    EXPECT_EQ((BvConflict{la, TheoryLit(make_interface_equality(&tm, a, c), false),
                          TheoryLit(make_interface_equality(&tm, b, c), false), lb}),
              out);
    EXPECT_EQ("can't handle negated AB-mixed equality",
              error_of([&] { itp.split_mixed_proof(k.get(), {TheoryLit(mixed, true)}, map); }));
    // An atom over A-local and B-local symbols that the map does not split.
    EXPECT_EQ("splitting of AB-mixed terms not supported",
              error_of([&] { itp.split_mixed_proof(k.get(), {TheoryLit(tm.make_bv_ult(a, b), false)}, map); }));
}

TEST_F(DriverTest, BadClassification)
{
    Term_ const* x = bv("x", 4);
    Term_ const* y = bv("y", 4);
    BvConflict lits{TheoryLit(tm.make_equal(x, y), true)};
    const std::string expected = "Bad classification for lit (not (= x y)): UNKNOWN";
    for (int mode = 0; mode < 5; ++mode) {
        Interpolator itp(&tm, mode, false);
        EXPECT_EQ(expected, error_of([&] { itp.get_interpolant(k.get(), lits); })) << mode;
        EXPECT_EQ(expected, error_of([&] { itp.dump_interpolation_problem(k.get(), lits); })) << mode;
    }
}

TEST_F(DriverTest, EvidentInterpolants)
{
    Term_ const* a = bv("a", 4);
    Term_ const* b = bv("b", 4);
    Term_ const* s = bv("s", 4);
    Term_ const* t = bv("t", 4);
    TheoryLit a_lt_s = A(tm.make_bv_ult(a, s));
    TheoryLit s_lt_a = A(tm.make_bv_ult(s, a));
    TheoryLit b_lt_s = B(tm.make_bv_ult(b, s));
    TheoryLit s_lt_b = B(tm.make_bv_ult(s, b));
    TheoryLit s_lt_t = A(tm.make_bv_ult(s, t));
    TheoryLit t_le_s = B(tm.make_equal(s, t));
    bv::lazy::LiaInterpolator lia(&tm);
    struct Case {
        char const* what;
        BvConflict lits;
        Term_ const* expected;
    };
    std::vector<Case> cases{
        {"no A literal", {b_lt_s, s_lt_b}, tm.make_true()},
        {"no B literal", {a_lt_s, s_lt_a}, tm.make_false()},
        {"A over shared symbols", {s_lt_t, t_le_s}, tm.make_bv_ult(s, t)},
    };
    for (Case const& c : cases) {
        lia.init(k.get(), c.lits);
        Term_ const* got = lia.get_interpolant(false);
        EXPECT_EQ(c.expected, got) << c.what << ": " << (got ? got->to_str() : "null");
        EXPECT_EQ(nullptr, lia.get_A_encoding()) << c.what; // nothing encoded
    }
    // B over shared symbols, A not: the negation of B.
    BvConflict mixed{a_lt_s, s_lt_a, t_le_s};
    lia.init(k.get(), mixed);
    EXPECT_EQ(tm.make_not(tm.make_equal(s, t)), lia.get_interpolant(false));
    // Equality substitution: every literal common goes to B, and the empty A side gives true.
    Term_ const* u = bv("u", 4);
    k->add_A_atom(tm.make_equal(s, u));
    k->add_B_atom(tm.make_equal(s, u));
    bv::lazy::EqSubstInterpolator subst(&tm);
    std::vector<TheoryLit> As;
    std::vector<TheoryLit> Bs;
    TheoryLit common(tm.make_equal(s, u), false);
    EXPECT_EQ(tm.make_true(), subst.get_interpolant(k.get(), {common, TheoryLit(common.atom(), true)}));
    subst.partition({common, a_lt_s}, As, Bs);
    EXPECT_EQ(std::vector<TheoryLit>{a_lt_s}, As);
    EXPECT_EQ(std::vector<TheoryLit>{common}, Bs);
}

TEST_F(DriverTest, SharedConstantAndSharedTerm)
{
    // a < s + t and s + t < a... on the A side; B says s + t is 0 and t is 1.
    Term_ const* a = bv("a", 4);
    Term_ const* b = bv("b", 4);
    Term_ const* s = bv("s", 4);
    Term_ const* t = bv("t", 4);
    Term_ const* st = tm.make_bv_add(s, t);
    BvConflict lits{A(tm.make_equal(a, st)), A(tm.make_bv_ult(a, num(3, 4))), B(tm.make_equal(b, st)),
                    B(tm.make_bv_ult(num(5, 4), b))};
    ASSERT_EQ(0, sat(tm.make_and(conj(lits, false), conj(lits, true))));
    bv::lazy::LiaInterpolator lia(&tm);
    lia.init(k.get(), lits);
    ASSERT_NE(nullptr, lia.get_encoder());
    // s and t are one variable each on both sides; s + t is one ".shared" constant.
    TermManager* pm = lia.get_private_manager();
    Symbol const* shared = pm->get_symbol(".shared");
    ASSERT_NE(nullptr, shared);
    EXPECT_EQ(st, lia.get_encoder()->get_var_map()[pm->make_constant(shared)]);
    EXPECT_EQ(nullptr, pm->get_symbol(".shared_0"));
    Term_ const* I = lia.get_interpolant(false);
    check_interpolant(I, lits, "shared sum");
    for (int mode = 0; mode < 5; ++mode) {
        Interpolator itp(&tm, mode, false);
        check_interpolant(itp.get_interpolant(k.get(), lits), lits, "mode " + std::to_string(mode));
    }
}

// The LA(Z) method's nested checks poll the caller's termination test, the
// first one too (it once ran unstoppable); without a stop they answer.
TEST_F(DriverTest, LiaChecksStopWhenTheCallerStops)
{
    Term_ const* a = bv("a", 4);
    Term_ const* b = bv("b", 4);
    Term_ const* s = bv("s", 4);
    BvConflict lits{A(tm.make_equal(a, s)), A(tm.make_bv_ult(a, num(3, 4))), B(tm.make_equal(b, s)),
                    B(tm.make_bv_ult(num(5, 4), b))};
    struct Stop : TerminationTest {
        int operator()() const override { throw terminated("caller"); }
    } stop;
    Interpolator itp(&tm, 3, false);
    itp.set_termination_test(&stop);
    EXPECT_THROW(itp.get_interpolant(k.get(), lits), TerminationTest::terminated);
    itp.set_termination_test(nullptr);
    check_interpolant(itp.get_interpolant(k.get(), lits), lits, "after the stop");
}

TEST_F(DriverTest, BitLevelCorners)
{
    Term_ const* a = bv("a", 4);
    Term_ const* b = bv("b", 4);
    Term_ const* s = bv("s", 4);
    bv::lazy::BitInterpolator bits(&tm, false);
    // No A literal: true, and nothing is retracted.
    BvConflict no_A{B(tm.make_bv_ult(b, s)), B(tm.make_bv_ult(s, b))};
    EXPECT_EQ(tm.make_true(), bits.get_interpolant(k.get(), no_A));
    // A literal the clausifier folds to false: false without a search; a B one: true.
    tm.set_simplification(false); // left for the clausifier to fold
    TheoryLit a_false = A(tm.make_bv_ult(a, num(0, 4)));
    TheoryLit b_false = B(tm.make_bv_ult(b, num(0, 4)));
    tm.set_simplification(true);
    TheoryLit a_any = A(tm.make_bv_ult(a, s));
    TheoryLit b_any = B(tm.make_bv_ult(s, b));
    EXPECT_EQ(tm.make_false(), bits.get_interpolant(k.get(), {a_false, b_any}));
    EXPECT_EQ(tm.make_true(), bits.get_interpolant(k.get(), {a_any, b_false}));
    // A set that is not a conflict: the private search finds a model.
    EXPECT_EQ("bit-level encoding of the conflict is satisfiable",
              error_of([&] { bits.get_interpolant(k.get(), {a_any, b_any}); }));
    // The same leaf in several atoms; an AB_COMMON literal goes to B.
    TheoryLit common = A(tm.make_bv_ult(s, num(2, 4)));
    k->add_B_atom(common.atom());
    BvConflict lits{A(tm.make_bv_ult(a, s)), A(tm.make_equal(a, num(7, 4))), common};
    Term_ const* I = bits.get_interpolant(k.get(), lits);
    check_interpolant(I, lits, "bit level");
}

TEST_F(DriverTest, BitLevelProofWalkRefusals)
{
    // Groups 0 (A) and 1 (B) over variables only A has, only B, both, neither.
    DpllSolver engine(&conf.dpll, &tm);
    itp::AtomClassifier sides;
    sides.set_solver(&engine);
    sides.new_group_index();
    sides.new_group_index();
    const int va = engine.new_var();
    const int vb = engine.new_var();
    const int vs = engine.new_var();
    const int vn = engine.new_var();
    sides.add_atom(va, 0);
    sides.add_atom(vb, 1);
    sides.add_atom(vs, 0);
    sides.add_atom(vs, 1);
    sides.set_A_groups({0});
    auto hyp = [&](std::vector<dpll::Lit> const& lits, int group) {
        dpll::Clause* c = dpll::Clause_new(false, 0, lits, false, false);
        if (group >= 0) {
            sides.add_clause(c, group);
        }
        return new dpll::proof::ClauseHyp(c);
    };
    auto chain = [&](proof::Proof* first, dpll::Lit pivot, proof::Proof* premise) {
        auto* r = new dpll::proof::BooleanResolutionChain(first);
        r->add_to_chain(pivot, premise);
        return r;
    };
    using dpll::mk_lit;
    struct Case {
        char const* what;
        proof::Proof* root; // null: the missing root itself
        std::string error;
    };
    std::vector<Case> cases{
        {"no root", nullptr, "Unknown proof step in resolution"},
        {"not a resolution step", new bv::lazy::BvProof({}), "Unknown proof step in resolution"},
        {"missing premise", chain(hyp({mk_lit(va)}, 0), mk_lit(va), nullptr), "Unknown proof step in resolution"},
        {"clause in no group", hyp({mk_lit(va)}, -1), "Hypothesis belongs neither to A nor to B"},
        {"pivot in no group", chain(hyp({mk_lit(vn)}, 0), mk_lit(vn), hyp({mk_lit(vn, true)}, 1)),
         "Unclassified pivot variable"},
        {"shared variable that is no leaf bit", hyp({mk_lit(va), mk_lit(vs)}, 0),
         "Unknown bit variable in hypothesis: " + std::to_string(vs)},
    };
    bv::lazy::BitInterpolator bits(&tm, false);
    for (Case const& c : cases) {
        bits.set_groups(nullptr);
        EXPECT_EQ("no bit-level interpolation in progress", error_of([&] { bits.get_bit_interpolant(c.root); }))
            << c.what;
        bits.set_groups(&sides);
        EXPECT_EQ(c.error, error_of([&] { bits.get_bit_interpolant(c.root); })) << c.what;
        proof::Proof::release(c.root);
    }
    // A well-formed refutation of A clauses alone: their partial interpolants are 0, the result false.
    bits.set_groups(&sides);
    proof::Proof* fine = chain(hyp({mk_lit(va)}, 0), mk_lit(va), hyp({mk_lit(va, true)}, 0));
    EXPECT_EQ(tm.make_false(), bits.get_bit_interpolant(fine));
    proof::Proof::release(fine);
    bits.set_groups(nullptr);
}

TEST_F(DriverTest, DumpsRefuseLinks)
{
    char dir_template[] = "/tmp/bv_itp_dumpXXXXXX";
    char* dir = mkdtemp(dir_template);
    ASSERT_NE(nullptr, dir);
    char old[4096];
    ASSERT_NE(nullptr, getcwd(old, sizeof old));
    ASSERT_EQ(0, chdir(dir));
    const std::string target = std::string(dir) + "/target";
    {
        std::ofstream(target) << "keep";
    }
    ASSERT_EQ(0, symlink(target.c_str(), "itp_query.1.smt"));
    Term_ const* a = bv("a", 4);
    Term_ const* s = bv("s", 4);
    BvConflict lits{A(tm.make_bv_ult(a, s)), B(tm.make_bv_ult(s, a))};
    Interpolator itp(&tm, 0, false);
    EXPECT_NE("", error_of([&] { itp.dump_interpolation_problem(k.get(), lits); }));
    std::ifstream in(target);
    std::string kept;
    in >> kept;
    EXPECT_EQ("keep", kept);
    // The next dumps are plain files of ours, with the layout's lines.
    itp.dump_interpolation_problem(k.get(), lits);
    std::ifstream query("itp_query.2.smt");
    std::string text((std::istreambuf_iterator<char>(query)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, text.find("; A\n(assert (! (bvult a s) :interpolation-group .gA))\n; B\n"));
    EXPECT_NE(std::string::npos, text.find("(check-sat)\n"));
    itp.dump_interpolation_check(k.get(), lits, tm.make_bv_ult(s, num(15, 4)));
    EXPECT_EQ(0, access("a_implies_itp.1.smt", R_OK));
    EXPECT_EQ(0, access("b_and_itp.1.smt", R_OK));
    for (char const* f : {"itp_query.1.smt", "itp_query.2.smt", "a_implies_itp.1.smt", "b_and_itp.1.smt", "target"}) {
        std::remove(f);
    }
    ASSERT_EQ(0, chdir(old));
    rmdir(dir);
}

TEST_F(DriverTest, DefinitionsOverSharedBits)
{
    // The bitwise definitions make Boolean atoms over the bits of s on both
    // sides, tied by ".shared" integers; the refutation runs congruences
    // through those atoms. Their interpolant used to fail inside the integer
    // stack (a Boolean path ending at an integer).
    Term_ const* a = bv("a", 3);
    Term_ const* b = bv("b", 3);
    Term_ const* s = bv("s", 3);
    Term_ const* t = bv("t", 3);
    BvConflict lits{
        A(tm.make_bv_slt(tm.make_bv_lshr(tm.make_bv_add(t, tm.make_bv_neg(s)), num(1, 3)), tm.make_bv_not(t))),
        B(tm.make_equal(s, b)),
        A(tm.make_bv_ult(num(6, 3), tm.make_bv_and(s, a))),
        B(tm.make_bv_ult(tm.make_bv_not(b), tm.make_bv_and(b, tm.make_bv_not(s))), true),
        A(tm.make_bv_slt(tm.make_bv_neg(t), tm.make_bv_neg(a))),
        B(tm.make_bv_slt(tm.make_bv_not(tm.make_bv_and(s, b)), b))};
    ASSERT_EQ(0, sat(tm.make_and(conj(lits, false), conj(lits, true))));
    bv::lazy::LiaInterpolator lia(&tm);
    lia.init(k.get(), lits);
    ASSERT_EQ(nullptr, lia.get_trivial_interpolant());
    ASSERT_NE(lia.get_private_manager()->make_true(), lia.get_A_definitions());
    check_interpolant(lia.get_interpolant(true), lits, "with definitions");
}

// Random literals over A-local, B-local and shared constants of one width,
// until the two sides together are unsatisfiable.
struct RandomConflicts : DriverTest {
    std::mt19937 rng{20261214};

    Term_ const* pick(std::vector<Term_ const*> const& pool) { return pool[rng() % pool.size()]; }
    Term_ const* term(std::vector<Term_ const*> const& pool, std::size_t w, int depth)
    {
        if (depth == 0 || rng() % 3 == 0) {
            return rng() % 4 == 0 ? num(static_cast<long>(rng() % (1UL << w)), w) : pick(pool);
        }
        Term_ const* x = term(pool, w, depth - 1);
        Term_ const* y = term(pool, w, depth - 1);
        switch (rng() % 9) {
        case 0:
            return tm.make_bv_add(x, y);
        case 1:
            return tm.make_bv_sub(x, y);
        case 2:
            return tm.make_bv_mul(x, num(static_cast<long>(rng() % (1UL << w)), w));
        case 3:
            return tm.make_bv_and(x, y);
        case 4:
            return tm.make_bv_or(x, num(static_cast<long>(rng() % (1UL << w)), w));
        case 5:
            return tm.make_bv_lshr(x, num(static_cast<long>(rng() % w), w));
        case 6:
            return tm.make_bv_neg(x);
        case 7:
            return tm.make_bv_not(x);
        default:
            return tm.make_bv_udiv(x, num(static_cast<long>(1 + rng() % ((1UL << w) - 1)), w));
        }
    }
    TheoryLit literal(std::vector<Term_ const*> const& pool, std::size_t w, bool side_B)
    {
        Term_ const* x = term(pool, w, 2);
        Term_ const* y = term(pool, w, 1);
        Term_ const* atom = nullptr;
        switch (rng() % 4) {
        case 0:
            atom = tm.make_equal(x, y);
            break;
        case 1:
            atom = tm.make_bv_ult(x, y);
            break;
        case 2:
            atom = tm.make_bv_ule(x, y);
            break;
        default:
            atom = tm.make_bv_slt(x, y);
            break;
        }
        return side_B ? B(atom, rng() % 4 == 0) : A(atom, rng() % 4 == 0);
    }
};

// The same ten conflicts for each mode; every case runs on its own.
class RandomConflictsByMode : public RandomConflicts, public ::testing::WithParamInterface<int> {};

TEST_P(RandomConflictsByMode, CheckedByTheLibrary)
{
    const int mode = GetParam();
    int conflicts = 0;
    int by_lia = 0;
    for (int round = 0; conflicts < 10 && round < 400; ++round) {
        const std::size_t w = 1 + round % 8;
        const std::string tag = std::to_string(round);
        std::vector<Term_ const*> shared{bv("s" + tag, w), bv("t" + tag, w)};
        std::vector<Term_ const*> pa{bv("a" + tag, w), shared[0], shared[1]};
        std::vector<Term_ const*> pb{bv("b" + tag, w), shared[0], shared[1]};
        BvConflict lits;
        Term_ const* all = tm.make_true();
        for (int i = 0; i < 3; ++i) {
            lits.push_back(literal(pa, w, false));
            lits.push_back(literal(pb, w, true));
        }
        bool folded = false;
        for (TheoryLit l : lits) {
            folded = folded || l.atom() == tm.make_true() || l.atom() == tm.make_false();
            all = tm.make_and(all, bv::lazy::literal_formula(&tm, l));
        }
        if (folded || sat(all) != 0) {
            continue;
        }
        ++conflicts;
        for (bool simplification : {false, true}) {
            Interpolator itp(&tm, mode, simplification);
            std::string what = "round " + tag + " width " + std::to_string(w) + " mode " + std::to_string(mode) +
                               (simplification ? " simplified" : "");
            check_interpolant(itp.get_interpolant(k.get(), lits), lits, what);
        }
        if (mode == 3) {
            // The LA(Z) method alone: what it answers is an interpolant too.
            bv::lazy::LiaInterpolator lia(&tm);
            lia.init(k.get(), lits);
            Term_ const* I = lia.get_interpolant(false);
            if (I != nullptr && lia.get_trivial_interpolant() == nullptr) {
                ++by_lia;
                check_interpolant(I, lits, "LA(Z) round " + tag);
            }
        }
    }
    EXPECT_EQ(10, conflicts);
    if (mode == 3) {
        EXPECT_GT(by_lia, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, RandomConflictsByMode, ::testing::Range(0, 5));

TEST_F(DriverTest, SubstitutionBeforeOrAfterTheBitLevel)
{
    // A says s = t; B refutes it only through products, which the integer
    // encoding leaves to definitions it does not use.
    Term_ const* a = bv("a", 1);
    Term_ const* s = bv("s", 1);
    Term_ const* t = bv("t", 1);
    Term_ const* x = bv("x", 1);
    BvConflict lits{A(tm.make_equal(a, s)), A(tm.make_equal(a, t)),
                    B(tm.make_equal(tm.make_bv_mul(s, x), tm.make_bv_mul(t, x)), true)};
    bv::lazy::LiaInterpolator lia(&tm);
    lia.init(k.get(), lits);
    EXPECT_EQ(nullptr, lia.get_interpolant(false));
    // With the definitions, under the search budget: whatever comes back is checked.
    ASSERT_NE(lia.get_private_manager()->make_true(), lia.get_B_definitions());
    Term_ const* with_defs = lia.get_interpolant(true);
    if (with_defs != nullptr) {
        check_interpolant(with_defs, lits, "with definitions");
    }
    bv::lazy::EqSubstInterpolator subst(&tm);
    Term_ const* by_subst = subst.get_interpolant(k.get(), lits);
    ASSERT_NE(nullptr, by_subst);
    Interpolator mode1(&tm, 1, false);
    EXPECT_EQ(by_subst, mode1.get_interpolant(k.get(), lits));
    Interpolator mode3(&tm, 3, false);
    Term_ const* by_bits = mode3.get_interpolant(k.get(), lits);
    EXPECT_NE(by_subst, by_bits);
    check_interpolant(by_bits, lits, "mode 3");
}

} // namespace
} // namespace bron
