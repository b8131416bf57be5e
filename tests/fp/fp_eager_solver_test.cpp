// The eager floating-point solver against the main SAT engine alone: atoms
// tied to their circuits, interface equalities with their proxies,
// explanations and conflicts, retraction of shared circuits, the FP/BV
// combination, and model values read back from the bits.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"
#include "simplify/std_term_simplifier.h"
#include "terms/term.h"
#include "theories/bv/eager_bv_solver_interface.h"
#include "theories/euf/interface_equality.h"
#include "theories/fp/fp_bv_combination.h"
#include "theories/fp/fp_eager_solver.h"
#include "theories/fp/fp_model_eval.h"

namespace bron {
namespace {

// An equality with a fixed explanation; `holds` false makes explain fail.
struct FixedEq : TheoryEq {
    FixedEq(Term_ const* a, Term_ const* b, std::vector<TheoryLit> r, bool holds = true)
        : TheoryEq(a, b), reasons(std::move(r)), holds(holds)
    {
    }
    bool explain(std::vector<TheoryLit>& out, dpll::proof::TheoryProof**) override
    {
        out.insert(out.end(), reasons.begin(), reasons.end());
        return holds;
    }
    TheoryEq* new_copy() const override { return new FixedEq(*this); }
    std::vector<TheoryLit> reasons;
    bool holds;
};

struct FpEagerSolverTest : ::testing::Test {
    Configuration conf;
    TermManager tm;
    DpllSolver dpll{&conf.dpll, &tm};
    std::unique_ptr<fp::FpBvEagerSolver> s;
    DataType const* type = tm.get_fp_type(3, 3);
    Term_ const* x = var("x");
    Term_ const* y = var("y");
    Term_ const* p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));

    FpEagerSolverTest() { s.reset(new fp::FpBvEagerSolver(&conf.theory.fp, &tm, &dpll)); }
    Term_ const* var(char const* name) { return tm.make_constant(tm.make_symbol(name, type)); }
    Term_ const* num(long bits) { return tm.make_fp_bits_number(QNumber(bits), 3, 3); }
    // An atom told with its two sides notified as interface terms.
    Term_ const* tell_with_interface(Term_ const* a, Term_ const* b)
    {
        Term_ const* atom = tm.make_fp_lt(a, b);
        EXPECT_EQ(std::make_pair(true, true), s->tell_atom(atom));
        s->notify_interface_term(a);
        s->notify_interface_term(b);
        return atom;
    }
    // Adds the unit; false when the engine finds the clauses unsatisfiable at once.
    bool assign(Term_ const* atom, bool value)
    {
        std::vector<dpll::Lit> unit{dpll::mk_lit(dpll.term_to_var().find(atom)->second, !value)};
        return dpll.do_add_clause(unit);
    }
};

TEST_F(FpEagerSolverTest, AtomsAndRefusals)
{
    std::ostringstream text;
    Logger log;
    log.out = &text;
    log.verbosity = 4;
    log.enable_section("FP");
    s->set_logger(&log);
    Term_ const* i = tm.make_constant(tm.make_symbol("i", tm.get_integer_type()));
    EXPECT_EQ(std::make_pair(false, false), s->tell_atom(tm.make_equal(i, i)));
    EXPECT_NE(std::string::npos, text.str().find("FP:BV - don't have to handle this!: Bool")) << text.str();
    // x < y and y < x cannot both hold: the engine alone finds it.
    s->tell_atom(tm.make_fp_lt(x, y));
    s->tell_atom(tm.make_fp_lt(y, x));
    std::vector<dpll::Lit> both{dpll::mk_lit(dpll.term_to_var().find(tm.make_fp_lt(x, y))->second, false)};
    ASSERT_TRUE(dpll.do_add_clause(both));
    both = {dpll::mk_lit(dpll.term_to_var().find(tm.make_fp_lt(y, x))->second, false)};
    dpll.do_add_clause(both);
    EXPECT_FALSE(dpll.solve());
    EXPECT_FALSE(s->has_lemmas());
    EXPECT_THROW(s->get_conflict_proof(), TheorySolver::error);
    // With proofs on, the first atom is refused and nothing is encoded.
    conf.proof_generation = true;
    fp::FpBvEagerSolver proofs(&conf.theory.fp, &tm, &dpll);
    try {
        proofs.tell_atom(tm.make_fp_isnan(x));
        FAIL();
    } catch (Exception const& e) {
        EXPECT_STREQ("eager fp solver does not support proof generation", e.what());
    }
    EXPECT_EQ(nullptr, proofs.get_model_value(x));
}

TEST_F(FpEagerSolverTest, InterfaceEqualities)
{
    Term_ const* bx = tm.make_constant(tm.make_symbol("bx", tm.get_bv_type(4)));
    Term_ const* one = num(0x0c);
    Term_ const* two = num(0x10);
    FixedEq early(x, y, {TheoryLit(p, false)});
    // Before any interface term, nothing is done.
    EXPECT_TRUE(s->assume(&early));
    EXPECT_EQ(TheoryLit(), s->get_next_implied());
    tell_with_interface(x, y);
    struct Row {
        Term_ const* a;
        Term_ const* b;
        bool accepted;
        bool proxy;
    } const rows[] = {
        {bx, bx, true, false},   // another theory's sort: no effect
        {one, one, true, false}, // folds to true: no proxy
        {one, two, false, false}, // two different numerals: a conflict of the explanation alone
        {x, y, true, true},
    };
    for (Row const& r : rows) {
        FixedEq eq(r.a, r.b, {TheoryLit(p, false)});
        int const vars = dpll.next_var();
        EXPECT_EQ(r.accepted, s->assume(&eq)) << r.a->to_str() << " = " << r.b->to_str();
        EXPECT_EQ(r.accepted, s->check(false));
        if (!r.accepted) {
            std::vector<TheoryLit> conflict;
            s->get_conflict(conflict);
            EXPECT_EQ(std::vector<TheoryLit>{TheoryLit(p, false)}, conflict);
            EXPECT_TRUE(s->check(false));
        }
        EXPECT_EQ(r.proxy, dpll.next_var() > vars);
    }
    // The proxy is named by the equality term, queued once, explained on demand.
    Term_ const* q = make_interface_equality(&tm, x, y);
    Term_ const* proxy = s->get_proxy(q);
    ASSERT_NE(nullptr, proxy);
    EXPECT_EQ(".fpteq" + std::to_string(q->get_id()), proxy->get_symbol()->get_name());
    FixedEq eq(x, y, {TheoryLit(p, false)});
    int const vars = dpll.next_var();
    EXPECT_TRUE(s->assume(&eq));
    EXPECT_EQ(vars, dpll.next_var()) << "the proxy is reused, not bit-blasted again";
    TheoryLit const implied = s->get_next_implied();
    EXPECT_EQ(TheoryLit(proxy, false), implied);
    EXPECT_EQ(TheoryLit(), s->get_next_implied());
    EXPECT_FALSE(dpll.decision_var(dpll.term_to_var().find(proxy)->second));
    std::vector<TheoryLit> out;
    EXPECT_FALSE(s->get_explanation(implied, false, out));
    EXPECT_TRUE(s->get_explanation(implied, true, out));
    EXPECT_EQ(std::vector<TheoryLit>{TheoryLit(p, false)}, out);
    // An equality that cannot be explained never becomes an empty conflict or reason.
    FixedEq lost(one, two, {}, false);
    EXPECT_FALSE(s->assume(&lost));
    EXPECT_THROW(s->get_conflict(out), TheorySolver::error);
    FixedEq unexplained(x, y, {}, false);
    EXPECT_TRUE(s->assume(&unexplained));
    EXPECT_THROW(s->get_next_implied(), TheorySolver::error);
}

TEST_F(FpEagerSolverTest, ProxiesTheEngineHasAssigned)
{
    tell_with_interface(x, y);
    FixedEq eq(x, y, {TheoryLit(p, true)});
    EXPECT_TRUE(s->assume(&eq));
    TheoryLit q = s->get_next_implied();
    ASSERT_NE(TheoryLit(), q);
    // Made false: a conflict at the next check, ending with the negated proxy.
    ASSERT_TRUE(assign(q.atom(), false));
    EXPECT_TRUE(s->assume(&eq));
    EXPECT_FALSE(s->check(false));
    std::vector<TheoryLit> conflict;
    s->get_conflict(conflict);
    EXPECT_EQ((std::vector<TheoryLit>{TheoryLit(p, true), q.negation()}), conflict);
    // A pending conflict goes when the level falls; a level above changes nothing else.
    s->new_decision_level();
    EXPECT_TRUE(s->assume(&eq));
    s->cancel_until(5);
    EXPECT_FALSE(s->check(false));
    s->cancel_until(0);
    EXPECT_TRUE(s->check(false));
    // Made true: not queued.
    Term_ const* z = var("z");
    tell_with_interface(x, z);
    FixedEq other(x, z, {});
    EXPECT_TRUE(s->assume(&other));
    TheoryLit r = s->get_next_implied();
    ASSERT_TRUE(assign(r.atom(), true));
    EXPECT_TRUE(s->assume(&other));
    EXPECT_EQ(TheoryLit(), s->get_next_implied());
}

// The proxy's name never collides with a user's declaration.
TEST_F(FpEagerSolverTest, ProxiesGetUnusedNames)
{
    Term_ const* q = make_interface_equality(&tm, x, y);
    tm.make_symbol(".fpteq" + std::to_string(q->get_id()), tm.get_bool_type());
    tell_with_interface(x, y);
    FixedEq eq(x, y, {});
    EXPECT_TRUE(s->assume(&eq));
    EXPECT_EQ(".fpteq" + std::to_string(q->get_id()) + "_0", std::string(s->get_proxy(q)->get_symbol()->get_name()));
}

// An atom whose circuit is part of an earlier atom's drops no bits of it when
// retracted: the earlier atom and a later one still share y, blasted after
// the shared part.
TEST_F(FpEagerSolverTest, RetractingASharedCircuitKeepsItsBits)
{
    for (int mode : {0, 2}) {
        conf.theory.fp.bv.bit_blast_mode = mode;
        s.reset(new fp::FpBvEagerSolver(&conf.theory.fp, &tm, &dpll));
        Term_ const* a = var(mode == 0 ? "a0" : "a2");
        Term_ const* b = var(mode == 0 ? "b0" : "b2");
        Term_ const* outer = tm.make_fp_equal(a, b);
        s->tell_atom(outer);
        s->push_backtrack_point();
        Term_ const* inner = tm.make_fp_isnan(a);
        s->tell_atom(inner);
        s->retract_atom(inner);
        s->pop_backtrack_point();
        Term_ const* later = tm.make_fp_isnan(b);
        s->tell_atom(later);
        // a = b (so neither is NaN) and b is NaN: unsat only if both atoms see the same bits of b.
        std::vector<dpll::Lit> assumptions{dpll::mk_lit(dpll.term_to_var().find(outer)->second, false),
                                           dpll::mk_lit(dpll.term_to_var().find(later)->second, false)};
        EXPECT_FALSE(dpll.solve(assumptions)) << mode;
    }
}

TEST_F(FpEagerSolverTest, ModelValues)
{
    Term_ const* r = tm.make_constant(tm.make_symbol("r", tm.get_fprounding_type()));
    Term_ const* sum = tm.make_fp_add(r, x, y);
    s->tell_atom(tm.make_fp_equal(sum, num(0x0c)));
    s->tell_atom(tm.make_equal(x, num(0x08)));
    s->tell_atom(tm.make_equal(r, tm.make_fprounding_plus_inf()));
    ASSERT_TRUE(assign(tm.make_fp_equal(sum, num(0x0c)), true));
    ASSERT_TRUE(assign(tm.make_equal(x, num(0x08)), true));
    ASSERT_TRUE(assign(tm.make_equal(r, tm.make_fprounding_plus_inf()), true));
    // The engine keeps the model it built when it found the assignment.
    ASSERT_TRUE(dpll.solve());
    EXPECT_EQ(num(0x08), s->get_model_value(x));
    EXPECT_EQ(tm.make_fprounding_plus_inf(), s->get_model_value(r));
    // The values make the sum atom true under IEEE evaluation.
    Term_ const* vy = s->get_model_value(y);
    QNumber bits;
    ASSERT_TRUE(vy != nullptr && tm.is_number(vy->get_symbol(), &bits));
    StdTermSimplifier simplifier(&tm);
    tm.simplifier = &simplifier;
    hsh::HashMap<Term_ const*, IEEEFloat> model;
    model[x] = IEEEFloat::from_bits(QNumber(0x08), IEEEFloat::format(3, 3));
    model[y] = IEEEFloat::from_bits(bits, IEEEFloat::format(3, 3));
    Term_ const* rounded = tm.make_fp_equal(tm.make_fp_add(tm.make_fprounding_plus_inf(), x, y), num(0x0c));
    Term_ const* value = fp::evaluate_with_model(&tm, model, rounded);
    EXPECT_EQ(tm.make_true(), value) << (value == nullptr ? "null" : value->to_str());
    EXPECT_EQ(0, s->equal_in_model(x, x));
    EXPECT_EQ(1, s->equal_in_model(x, sum));
    EXPECT_EQ(2, s->equal_in_model(x, var("unknown")));
    EXPECT_EQ(nullptr, s->get_model_value(p));
    tm.simplifier = nullptr;
}

// A bit-vector operand takes the bit-vector solver's bits through the
// combination; without a combination it is refused and nothing stays cached.
TEST_F(FpEagerSolverTest, BitVectorOperands)
{
    Term_ const* b = tm.make_constant(tm.make_symbol("b", tm.get_bv_type(7)));
    Term_ const* atom = tm.make_fp_isnan(tm.make_fp_from_ieeebv(3, 3, b));
    try {
        s->tell_atom(atom);
        FAIL();
    } catch (Exception const& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("no FP<->BV combination binds it")) << e.what();
    }
    bv::eager::EagerBVSolverInterface bits(&conf.theory.bv, &tm, &dpll);
    FpBvDpllCombination comb(&tm, &dpll, nullptr);
    comb.set_bv_listener(&bits);
    comb.set_fp_listener(s.get());
    bits.set_fp_bv_combination(&comb);
    s->set_fp_bv_combination(&comb);
    s->tell_atom(atom);
    ASSERT_TRUE(assign(atom, true));
    ASSERT_TRUE(dpll.solve());
    // 0 000 001 is no NaN: the bits of b are the bit-vector solver's own.
    Term_ const* bv_atom = tm.make_equal(b, tm.make_bv_number(QNumber(1), 7));
    int v;
    dpll.make_proxy(bv_atom, &v);
    bits.tell_atom(bv_atom);
    EXPECT_FALSE(assign(bv_atom, true) && dpll.solve());
}

} // namespace
} // namespace bron
