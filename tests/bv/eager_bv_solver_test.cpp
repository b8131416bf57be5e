// The eager bit-vector solver against the main SAT engine alone: atoms,
// unit lemmas, interface equalities with their explanations and conflicts,
// and model values read back from the bits.

#include <gtest/gtest.h>

#include <sstream>

#include "dpll/dpll_solver.h"
#include "fixed_theory_eq.h"
#include "foundation/configuration.h"
#include "simplify/std_term_simplifier.h"
#include "terms/term.h"
#include "theories/bv/bv_lazy_solver.h"
#include "theories/bv/bv_solver_interface.h"
#include "theories/bv/eager_bv_solver_interface.h"
#include "theories/bv/eager_model_evaluator.h"
#include "theories/bv/word_clausifier.h"
#include "theories/euf/interface_equality.h"

namespace bron {
namespace {

using bv::BvLit;

using testutil::FixedEq;

struct EagerSolverTest : ::testing::Test {
    Configuration conf;
    TermManager tm;
    DpllSolver dpll{&conf.dpll, &tm};
    std::unique_ptr<bv::eager::EagerBVSolverInterface> s;
    Term_ const* x;
    Term_ const* y;
    Term_ const* p;

    EagerSolverTest()
    {
        tm.simplification_enabled = false;
        make_solver();
        x = bv("x", 4);
        y = bv("y", 4);
        p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    }
    void make_solver() { s.reset(new bv::eager::EagerBVSolverInterface(&conf.theory.bv, &tm, &dpll)); }
    Term_ const* bv(char const* name, std::size_t w) { return tm.make_constant(tm.make_symbol(name, tm.get_bv_type(w))); }
    std::pair<bool, bool> tell(Term_ const* atom)
    {
        int v;
        dpll.make_proxy(atom, &v);
        return s->tell_atom(atom);
    }
    // An atom told with two interface terms notified on its account.
    Term_ const* tell_with_interface(Term_ const* a, Term_ const* b)
    {
        Term_ const* atom = tm.make_bv_ule(a, b);
        tell(atom);
        s->notify_interface_term(a);
        s->notify_interface_term(b);
        return atom;
    }
};

TEST_F(EagerSolverTest, AtomsConstantAtomsAndRefusals)
{
    for (int mode : {0, 1}) {
        conf.theory.bv.bit_blast_mode = mode;
        make_solver();
        Term_ const* self = tm.make_bv_ult(x, x);
        EXPECT_EQ(std::make_pair(true, true), tell(self)) << mode;
        if (mode == 1) {
            ASSERT_TRUE(s->has_lemmas());
            std::vector<TheoryLit> lemma;
            TheoryLemmaInfo info = s->get_lemma(lemma);
            EXPECT_EQ(std::vector<TheoryLit>{TheoryLit(self, true)}, lemma);
            EXPECT_EQ(1u, info.flags);
            EXPECT_EQ(self, info.handle);
        }
        EXPECT_FALSE(s->has_lemmas());
        // Told again: accepted at once, nothing new.
        int const vars = dpll.next_var();
        EXPECT_EQ(std::make_pair(true, true), s->tell_atom(self));
        EXPECT_EQ(vars, dpll.next_var());
        EXPECT_FALSE(s->has_lemmas());
        s->retract_atom(self);
    }
    // Atoms of other theories are refused with a log line.
    std::ostringstream text;
    Logger log;
    log.out = &text;
    log.verbosity = 4;
    log.enable_section("BV");
    s->set_logger(&log);
    Term_ const* i = tm.make_constant(tm.make_symbol("i", tm.get_integer_type()));
    EXPECT_EQ(std::make_pair(false, false), s->tell_atom(tm.make_equal(i, i)));
    EXPECT_NE(std::string::npos, text.str().find("BV:Interface - don't have to handle this!: Bool")) << text.str();
    EXPECT_FALSE(s->should_handle(p));
    EXPECT_TRUE(s->should_handle(tm.make_equal(x, y)));
}

// The equality layer reasons over an equality of two constants; its bits
// only follow it. Deciding them first (they are older than the atom when
// another atom blasted them) fixes values the atoms must then work around.
TEST_F(EagerSolverTest, EqualitiesOfConstantsAreDecidedBeforeBits)
{
    for (int mode : {0, 1}) {
        conf.theory.bv.bit_blast_mode = mode;
        DpllSolver engine{&conf.dpll, &tm};
        bv::eager::EagerBVSolverInterface solver(&conf.theory.bv, &tm, &engine);
        auto tell_here = [&](Term_ const* atom) {
            int v;
            engine.make_proxy(atom, &v);
            solver.tell_atom(atom);
            return v;
        };
        Term_ const* z = bv("z", 4);
        int const ule = tell_here(tm.make_bv_ule(tm.make_bv_add(x, y), z));
        int const eq = tell_here(tm.make_equal(x, z));
        int const sum = tell_here(tm.make_equal(tm.make_bv_add(x, y), z));
        ASSERT_LT(ule, eq);
        std::vector<int> order;
        for (dpll::Lit l = engine.pick_branch_lit(); l != dpll::lit_Undef && order.size() < 3;
             l = engine.pick_branch_lit()) {
            order.push_back(dpll::var(l));
        }
        // Then the older variables in index order: the sum's atom stays behind.
        EXPECT_EQ((std::vector<int>{eq, ule, ule + 1}), order) << mode;
        EXPECT_LT(ule + 1, sum) << mode;
    }
}

TEST_F(EagerSolverTest, ImpliedEqualitiesAndTheirExplanations)
{
    FixedEq eq(x, y, {TheoryLit(p, false)});
    // Before any interface term, nothing is done.
    EXPECT_TRUE(s->assume(&eq));
    EXPECT_EQ(TheoryLit(), s->get_next_implied());
    tell_with_interface(x, y);
    // Assumed twice before it is taken: implied once, the stale entry skipped.
    EXPECT_TRUE(s->assume(&eq));
    EXPECT_TRUE(s->assume(&eq));
    TheoryLit q = s->get_next_implied();
    ASSERT_NE(TheoryLit(), q);
    EXPECT_EQ(TheoryLit(), s->get_next_implied());
    EXPECT_EQ(0u, std::string(q.atom()->get_symbol()->get_name()).find(".bvteq"));
    int const v = dpll.term_to_var().find(q.atom())->second;
    EXPECT_FALSE(dpll.decision_var(v));
    // Delayed: the first request without `now` is declined, the entry kept.
    std::vector<TheoryLit> out{TheoryLit(x, false)};
    EXPECT_FALSE(s->get_explanation(q, false, out));
    EXPECT_TRUE(s->get_explanation(q, true, out));
    EXPECT_EQ(std::vector<TheoryLit>{TheoryLit(p, false)}, out);
    // No entry left: an internal error, never an empty reason.
    EXPECT_THROW(s->get_explanation(q, true, out), TheorySolver::error);
    // Without delaying, the first request hands it over.
    conf.theory.bv.delay_propagated_eqs = false;
    EXPECT_TRUE(s->assume(&eq));
    q = s->get_next_implied();
    EXPECT_TRUE(s->get_explanation(q, false, out));
}

TEST_F(EagerSolverTest, ConflictsOfInterfaceEqualities)
{
    tell_with_interface(x, y);
    // Two different numerals: false outright, the explanation alone.
    FixedEq numerals(tm.make_bv_number(QNumber(1), 4), tm.make_bv_number(QNumber(2), 4), {TheoryLit(p, false)});
    EXPECT_FALSE(s->assume(&numerals));
    EXPECT_FALSE(s->check(false));
    std::vector<TheoryLit> conflict;
    s->get_conflict(conflict);
    EXPECT_EQ(std::vector<TheoryLit>{TheoryLit(p, false)}, conflict);
    EXPECT_TRUE(s->check(false));
    // The equality constant already false: the conflict ends with its negation.
    FixedEq eq(x, y, {TheoryLit(p, true)});
    EXPECT_TRUE(s->assume(&eq));
    TheoryLit q = s->get_next_implied();
    std::vector<dpll::Lit> unit{dpll::mk_lit(dpll.term_to_var().find(q.atom())->second, true)};
    ASSERT_TRUE(dpll.do_add_clause(unit));
    EXPECT_TRUE(s->assume(&eq));
    EXPECT_FALSE(s->check(false));
    conflict.clear();
    s->get_conflict(conflict);
    EXPECT_EQ((std::vector<TheoryLit>{TheoryLit(p, true), q.negation()}), conflict);
    // A pending conflict goes when the level falls.
    s->new_decision_level();
    EXPECT_TRUE(s->assume(&eq));
    s->cancel_until(0);
    EXPECT_TRUE(s->check(false));
}

// Interface equalities stay handled while any atom that notified an
// interface term is live, not only the first one.
TEST_F(EagerSolverTest, InterfaceHandlingLastsWhileAnyNotifyingAtomLives)
{
    Term_ const* z = bv("z", 4);
    Term_ const* first = tell_with_interface(x, y);
    Term_ const* second = tell_with_interface(y, z);
    s->retract_atom(second);
    s->retract_atom(first);
    Term_ const* third = tell_with_interface(x, z);
    Term_ const* fourth = tell_with_interface(y, x);
    s->retract_atom(fourth);
    FixedEq eq(x, z, {});
    EXPECT_TRUE(s->assume(&eq));
    EXPECT_NE(TheoryLit(), s->get_next_implied()) << "the third atom's terms are still live";
    s->retract_atom(third);
    EXPECT_TRUE(s->assume(&eq));
    EXPECT_EQ(TheoryLit(), s->get_next_implied());
}

// The equality constant's name never collides with a user's declaration.
TEST_F(EagerSolverTest, EqualityConstantsGetUnusedNames)
{
    Term_ const* i = make_interface_equality(&tm, x, y);
    tm.make_symbol(".bvteq" + std::to_string(i->get_id()), tm.get_bool_type());
    tell_with_interface(x, y);
    FixedEq eq(x, y, {});
    EXPECT_TRUE(s->assume(&eq));
    TheoryLit q = s->get_next_implied();
    EXPECT_EQ(".bvteq" + std::to_string(i->get_id()) + "_0", std::string(q.atom()->get_symbol()->get_name()));
}

TEST_F(EagerSolverTest, ModelValuesFromBits)
{
    // The environment's simplifier, which folds operators over numerals.
    StdTermSimplifier simplifier(&tm);
    tm.simplifier = &simplifier;
    bv::WordClausifier wc(&tm, nullptr);
    bv::eager::EagerClauseSink sink(&dpll);
    BvLit const v = sink.new_atom();
    wc.set_bits(x, &sink, {v, -v, bv::l_true, bv::l_false});
    sink.clause.assign({v});
    sink.add_clause();
    ASSERT_TRUE(dpll.solve());
    dpll.build_model();
    bv::eager::EagerBVModelEvaluator eval(&tm, &wc, &sink);
    EXPECT_EQ(tm.make_bv_number(QNumber(5), 4), eval(x, true, true, false));
    Term_ const* seven = tm.make_bv_number(QNumber(7), 4);
    EXPECT_EQ(seven, eval(seven, true, true, false));
    EXPECT_EQ(nullptr, eval(y, true, true, false));
    // A compound term without bits is folded from its children's values.
    EXPECT_EQ(tm.make_bv_number(QNumber(12), 4), eval(tm.make_bv_add(x, seven), true, true, false));
    EXPECT_EQ(nullptr, eval(tm.make_bv_add(x, seven), false, true, false));
    // A child of a sort without a value leaves the whole without one.
    Term_ const* i = tm.make_constant(tm.make_symbol("i", tm.get_integer_type()));
    Term_ const* mixed = tm.make_bv_add(x, tm.make_int_to_bv(4, i));
    EXPECT_EQ(nullptr, eval(mixed, true, true, false)) << mixed->to_str();
    // Floating-point and rounding-mode leaves take values of their sorts.
    Term_ const* f = tm.make_constant(tm.make_symbol("f", tm.get_fp_type(5, 10)));
    EXPECT_EQ(tm.make_bv_number(QNumber(0), 16), eval(tm.make_fp_as_ieeebv(f), true, true, false));
    EXPECT_FALSE(tm.simplification_enabled);
    tm.simplifier = nullptr;
}

TEST(BvFront, BackEndByOption)
{
    Configuration conf;
    TermManager tm;
    DpllSolver dpll(&conf.dpll, &tm);
    BVSolverInterface front(&conf.theory.bv, &tm, &dpll);
    EXPECT_STREQ("bv", front.get_name());
    EXPECT_FALSE(front.is_euf_extension());
    EXPECT_NE(nullptr, dynamic_cast<bv::eager::EagerBVSolverInterface*>(front.get_back_end()));
    conf.theory.bv.eager = false;
    BVSolverInterface lazy(&conf.theory.bv, &tm, &dpll);
    EXPECT_NE(nullptr, dynamic_cast<bv::lazy::LazyBVSolverInterface*>(lazy.get_back_end()));
    conf.proof_generation = true;
    conf.theory.bv.eager = true;
    BVSolverInterface proofs(&conf.theory.bv, &tm, &dpll);
    Term_ const* x = tm.make_constant(tm.make_symbol("x", tm.get_bv_type(2)));
    Term_ const* atom = tm.make_bv_ult(x, tm.make_bv_number(QNumber(1), 2));
    try {
        proofs.tell_atom(atom);
        FAIL();
    } catch (Exception const& e) {
        EXPECT_STREQ("eager bv solver does not support proof generation", e.what());
    }
    EXPECT_THROW(proofs.get_lemma_proof(nullptr), Exception);
}

} // namespace
} // namespace bron
