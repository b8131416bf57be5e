// The lazy bit-vector back end: its atom map and clause sink, the solver's
// telling, assuming and checking protocol, interface equalities, conflicts
// and their proofs, model values and statistics. A random test checks every
// conflict alone by brute force and every satisfiable answer's model.

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dpll/dpll_proof.h"
#include "fixed_theory_eq.h"
#include "foundation/configuration.h"
#include "foundation/qnumber.h"
#include "proof/proof_manager.h"
#include "simplify/std_term_simplifier.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/bv/bv_atom_map.h"
#include "theories/bv/bv_lazy_proof.h"
#include "theories/bv/bv_lazy_sink.h"
#include "theories/bv/bv_lazy_solver.h"
#include "theories/euf/interface_equality.h"
#include "theory/theory_combination_chain.h"

namespace bron {
namespace {

using bv::BvLit;
using bv::lazy::AtomMap;
using bv::lazy::BvProof;
using bv::lazy::LazyBVSolverInterface;

using testutil::FixedEq;

// A literal list in a fixed order, to compare conflicts as sets.
std::vector<TheoryLit> sorted(std::vector<TheoryLit> v)
{
    // The order by word() has no meaning of its own; it only makes two lists with the same
    // literals compare equal. The vector is taken by value, so the caller's list keeps its order.
    std::sort(v.begin(), v.end(), [](TheoryLit a, TheoryLit b) { return a.word() < b.word(); });
    return v;
}

TEST(BvAtomMap, BacktrackPointsRemovalAndRepeats)
{
    TermManager tm;
    Term_ const* a[4];
    for (int i = 0; i < 4; ++i) {
        a[i] = tm.make_constant(tm.make_symbol("a" + std::to_string(i), tm.get_bool_type()));
    }
    AtomMap m;
    // A literal's variable index is its magnitude minus 2, whatever its sign: 2 gives 0, -7 gives
    // 5 and 4 gives 2. The constant bits fall on index -1, below the real variables.
    m.add_atom(a[0], bv::l_false); // a constant bit: index -1
    m.add_atom(a[1], 2);           // variable 0
    m.push_backtrack_point();
    m.add_atom(a[2], -7);          // variable 5
    m.push_backtrack_point();
    m.add_atom(a[3], 4);           // variable 2: an older variable reused
    EXPECT_EQ(5, m.get_max_var());
    // This pop returns to the maximum saved by the second push, which was 5. Atom a[3] was added
    // after that push but sits on variable 2, so it survives and has to be removed by hand.
    m.pop_backtrack_point();
    // Only variables above the saved maximum 5 go.
    EXPECT_TRUE(m.has_atom(a[3]));
    m.remove_atom(a[3]);
    // Removing an atom that is already gone must change nothing.
    m.remove_atom(a[3]);
    EXPECT_FALSE(m.has_atom(a[3]));
    EXPECT_EQ(nullptr, m.atom_of(2));
    EXPECT_EQ(5, m.get_max_var());
    // The first push saved the maximum 0, so variable 5 goes with a[2], while a[0] on index -1 and
    // a[1] on variable 0 stay.
    m.pop_backtrack_point();
    EXPECT_FALSE(m.has_atom(a[2]));
    EXPECT_EQ(nullptr, m.atom_of(5));
    EXPECT_EQ(bv::l_false, m.lit_of(a[0]));
    EXPECT_EQ(a[0], m.atom_of(-1));
    EXPECT_EQ(a[1], m.atom_of(0));
    EXPECT_EQ(2u, m.size());
}

TEST(BvAtomMap, DifferentClausificationLoggedAndIgnored)
{
    TermManager tm;
    Term_ const* p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    std::ostringstream text;
    Logger log;
    log.out = &text;
    log.verbosity = 1;
    log.enable_section("BV");
    AtomMap m;
    m.set_logger(&log);
    m.add_atom(p, 3);
    // Adding the same pair again is silent. Only a different literal for a known atom is logged,
    // and the first literal, 3, is kept.
    m.add_atom(p, 3);
    EXPECT_EQ("", text.str());
    m.add_atom(p, -9);
    EXPECT_EQ(3, m.lit_of(p));
    EXPECT_NE(std::string::npos, text.str().find("already seen with a different clausification"));
}

TEST(BvLazySink, TrueClausesDroppedFalseBitsLeftOut)
{
    Configuration conf;
    DpllSolver dpll(&conf.dpll, nullptr);
    bv::lazy::LazyClauseSink sink(&dpll);
    BvLit const v = sink.new_atom();
    BvLit const w = sink.new_atom();
    EXPECT_EQ(2, v);
    BvLit proxy = 0;
    EXPECT_FALSE(sink.get_proxy(nullptr, &proxy));
    // A clause with a true bit holds anyway, so it is neither passed on nor counted. The buffer is
    // still emptied, or its literals would leak into the next clause.
    sink.clause = {v, bv::l_true};
    sink.add_clause();
    EXPECT_EQ(0u, sink.get_num_clauses());
    EXPECT_TRUE(sink.clause.empty());
    // Without the false bit this is (-v, w). Together with the unit clause (v) added next, it
    // forces w to be true.
    sink.clause = {bv::l_false, -v, w};
    sink.add_clause();
    sink.clause = {v};
    sink.add_clause();
    EXPECT_EQ(2u, sink.get_num_clauses());
    // Variable 1 of the inner solver is w, whose literal is 3. Assuming it true agrees with the
    // clauses, and assuming it false contradicts them.
    EXPECT_TRUE(dpll.solve(std::vector<dpll::Lit>{dpll::mk_lit(1, false)}));
    EXPECT_FALSE(dpll.solve(std::vector<dpll::Lit>{dpll::mk_lit(1, true)}));
    // Only false bits: the empty clause, counted.
    sink.clause = {bv::l_false, bv::l_false};
    sink.add_clause();
    EXPECT_EQ(3u, sink.get_num_clauses());
    // The empty clause makes the solver unsatisfiable even with no assumptions.
    EXPECT_FALSE(dpll.solve());
}

// Shared set-up for the solver tests: a term manager, a configuration and three 4-bit constants.
// The solver is declared after conf and tm, so it is destroyed before the two objects whose
// addresses it was given.
struct LazySolverTest : ::testing::Test {
    Configuration conf;
    TermManager tm;
    std::unique_ptr<LazyBVSolverInterface> s;
    Term_ const* x;
    Term_ const* y;
    Term_ const* z;

    LazySolverTest()
    {
        // Terms have to stay as built: the tests tell atoms such as x < 0, which a simplifier
        // could fold to a constant.
        tm.simplification_enabled = false;
        conf.theory.bv.eager = false;
        make_solver();
        x = bv("x", 4);
        y = bv("y", 4);
        z = bv("z", 4);
    }
    // Replaces the solver by an empty one, dropping told atoms, open levels and any conflict.
    // Tests that change conf call it afterwards, so that the new solver is built under the changed
    // options. Terms belong to tm and stay usable.
    void make_solver() { s.reset(new LazyBVSolverInterface(&conf.theory.bv, &tm)); }
    Term_ const* bv(char const* name, std::size_t w) { return tm.make_constant(tm.make_symbol(name, tm.get_bv_type(w))); }
    Term_ const* num(long v) { return tm.make_bv_number(QNumber(v), 4); }
    // Tells and assumes a literal.
    void take(Term_ const* atom, bool negated = false)
    {
        // Telling has to come first, since it gives the atom its literal in the atom map.
        s->tell_atom(atom);
        s->assume(TheoryLit(atom, negated));
    }
    // x and y made interface terms on the account of an atom.
    Term_ const* with_interface()
    {
        // The anchor is told before the notifications because the interface terms hang on it. It
        // is returned so that a test can retract it and see equalities ignored again.
        Term_ const* anchor = tm.make_bv_ule(x, y);
        s->tell_atom(anchor);
        s->notify_interface_term(x);
        s->notify_interface_term(y);
        return anchor;
    }
};

TEST_F(LazySolverTest, ChecksAndLevels)
{
    EXPECT_TRUE(s->check(false)); // nothing told
    // A plain Boolean constant is no bit-vector atom, so it is refused; the comparison told below
    // is accepted.
    EXPECT_EQ(std::make_pair(false, false), s->tell_atom(tm.make_constant(tm.make_symbol("p", tm.get_bool_type()))));
    Term_ const* lt = tm.make_bv_ult(x, y);
    Term_ const* gt = tm.make_bv_ult(y, x);
    EXPECT_EQ(std::make_pair(true, true), s->tell_atom(lt));
    s->tell_atom(gt);
    // x < y goes on level 1 and y < x on level 2, so that the two can be taken back separately.
    s->new_decision_level();
    s->assume(TheoryLit(lt, false));
    s->new_decision_level();
    s->assume(TheoryLit(gt, false));
    // The approximate check may let a contradiction pass; only the full check has to find that x <
    // y and y < x cannot both hold.
    EXPECT_TRUE(s->check(true));
    EXPECT_FALSE(s->check(false));
    std::vector<TheoryLit> out;
    s->get_conflict(out);
    EXPECT_EQ(2u, out.size());
    s->cancel_until(5); // not below the open levels: nothing changes
    EXPECT_FALSE(s->check(false));
    // Level 2 goes and takes y < x with it. The remaining x < y is satisfiable, so the earlier
    // conflict must not linger.
    s->cancel_until(1);
    EXPECT_TRUE(s->check(false));
    Term_ const* a = tm.make_bv_ule(x, y);
    // Back at level 0 nothing is assumed. The new pair, not x <= y and x < y, conflicts without y
    // < x, although that atom is still told.
    s->cancel_until(0);
    take(a, true);
    take(lt);
    EXPECT_FALSE(s->check(false));
}

TEST_F(LazySolverTest, RetoldAtomsAndTwinVariables)
{
    Term_ const* lt = tm.make_bv_ult(x, y);
    s->tell_atom(lt);
    s->tell_atom(lt);
    // Tellings are counted: after two of them the first retraction leaves the atom mapped and the
    // second removes it.
    s->retract_atom(lt);
    EXPECT_TRUE(s->get_atom_map()->has_atom(lt));
    s->retract_atom(lt);
    EXPECT_FALSE(s->get_atom_map()->has_atom(lt));

    // Two atoms on the constant false bit: the second gets a fresh variable
    // tied to the bit by two clauses.
    Term_ const* never1 = tm.make_bv_ult(x, num(0));
    Term_ const* never2 = tm.make_bv_ult(y, num(0));
    s->tell_atom(never1);
    EXPECT_EQ(bv::l_false, s->get_atom_map()->lit_of(never1));
    // Entry 1 of the statistics is the clause count. Of the two tying clauses, one contains the
    // true bit and is dropped; the other forces the fresh variable to false. The count therefore
    // grows by one.
    std::string const clauses_before = s->get_stats()[1].second;
    s->tell_atom(never2);
    BvLit const fresh = s->get_atom_map()->lit_of(never2);
    EXPECT_GE(fresh, 2);
    EXPECT_EQ(std::to_string(std::stoul(clauses_before) + 1), s->get_stats()[1].second); // (v) alone: -lit is true
    s->assume(TheoryLit(never2, false));
    EXPECT_FALSE(s->check(false));
    EXPECT_EQ(std::vector<TheoryLit>{TheoryLit(never2, false)}, s->get_last_conflict());

    // The false-bit atom assumed true is a conflict alone, found without solving.
    make_solver();
    // In the new solver never1 is told first, so it takes the constant bit itself and not a fresh
    // variable.
    s->tell_atom(never1);
    s->assume(TheoryLit(never1, false));
    EXPECT_FALSE(s->check(false));
    std::vector<TheoryLit> out;
    s->get_conflict(out);
    EXPECT_EQ(std::vector<TheoryLit>{TheoryLit(never1, false)}, out);
}

TEST_F(LazySolverTest, BacktrackPointsRemapAtoms)
{
    Term_ const* lt = tm.make_bv_ult(x, y);
    s->tell_atom(lt);
    s->push_backtrack_point();
    Term_ const* gt = tm.make_bv_ult(y, x);
    s->tell_atom(gt);
    EXPECT_TRUE(s->get_atom_map()->has_atom(gt));
    s->pop_backtrack_point();
    EXPECT_FALSE(s->get_atom_map()->has_atom(gt));
    EXPECT_TRUE(s->get_atom_map()->has_atom(lt));
    // After the pop y < x must be mapped anew, and its literal must again carry its meaning: with
    // x < y it has to give a conflict.
    s->tell_atom(gt);
    s->assume(TheoryLit(lt, false));
    s->assume(TheoryLit(gt, false));
    EXPECT_FALSE(s->check(false));

    // A second telling undone by a pop does not count against a later one.
    Term_ const* le = tm.make_bv_ule(y, z);
    s->push_backtrack_point();
    s->tell_atom(le);
    s->tell_atom(le);
    s->pop_backtrack_point();
    s->tell_atom(le);
    // One retraction has to be enough. If the two popped tellings still counted, the total would
    // be three and the atom would stay mapped.
    s->retract_atom(le);
    EXPECT_FALSE(s->get_atom_map()->has_atom(le));
}

TEST_F(LazySolverTest, InterfaceEqualities)
{
    Term_ const* p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    TheoryLit const why(p, false);
    // Before any interface term: ignored.
    FixedEq xy(x, y, {why});
    Term_ const* lt = tm.make_bv_ult(x, y);
    take(lt);
    // x = y contradicts the assumed x < y, yet the check passes, because neither side is an
    // interface term so far.
    EXPECT_TRUE(s->assume(&xy));
    EXPECT_TRUE(s->check(false));

    Term_ const* anchor = with_interface();
    // x = x holds trivially and must add nothing that could cause a conflict.
    FixedEq same(x, x, {why});
    EXPECT_TRUE(s->assume(&same));
    EXPECT_TRUE(s->check(false));
    // x = y against x < y: a conflict through the equality, explained.
    EXPECT_TRUE(s->assume(&xy));
    EXPECT_FALSE(s->check(false));
    std::vector<TheoryLit> out;
    s->get_conflict(out);
    EXPECT_EQ(sorted({TheoryLit(lt, false), why}), sorted(out));

    // Two different numerals: assume fails, the conflict is the explanation.
    FixedEq nums(num(1), num(2), {why});
    EXPECT_FALSE(s->assume(&nums));
    // After a refused equality the check must keep failing, so a caller that goes on to check
    // still learns of the conflict.
    EXPECT_FALSE(s->check(false));
    out.clear();
    s->get_conflict(out);
    EXPECT_EQ(std::vector<TheoryLit>{why}, out);

    // An equality without an explanation cannot make a conflict: never empty.
    FixedEq mute(num(1), num(2), {}, false);
    EXPECT_FALSE(s->assume(&mute));
    out.clear();
    // An empty conflict would claim that the problem is unsatisfiable with nothing assumed, so
    // get_conflict throws instead.
    EXPECT_THROW(s->get_conflict(out), TheorySolver::error);

    // Retracting the anchor makes equalities ignored again.
    s->retract_atom(anchor);
    // The same equality of 1 and 2 was refused above; it is accepted now only because it is
    // ignored.
    EXPECT_TRUE(s->assume(&nums));
}

TEST_F(LazySolverTest, ConflictProofsWithAndWithoutDelay)
{
    conf.proof_generation = true;
    Term_ const* p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    for (bool delay : {true, false}) {
        // The option is set before make_solver, so each pass tests a solver built with its own
        // setting.
        conf.theory.bv.delay_propagated_eqs = delay;
        make_solver();
        with_interface();
        Term_ const* lt = tm.make_bv_ult(x, y);
        Term_ const* gt = tm.make_bv_ult(y, x);
        // x = z plays no part in the contradiction between x < y and y < x. With delay the
        // conflict must name just those two literals; without it the test asks only that there is
        // some proof.
        FixedEq xz(x, z, {TheoryLit(p, false)});
        // z has to be an interface term too, or the equality x = z would be ignored.
        s->notify_interface_term(z);
        take(lt);
        take(gt);
        s->assume(&xz);
        EXPECT_FALSE(s->check(false));
        std::vector<TheoryLit> out;
        s->get_conflict(out);
        proof::Proof* pr = s->get_conflict_proof();
        if (delay) {
            // The literals alone conflict: no equality in the conflict.
            BvProof* b = dynamic_cast<BvProof*>(pr);
            ASSERT_NE(nullptr, b);
            EXPECT_EQ(b->lits, out);
            EXPECT_EQ(sorted({TheoryLit(lt, false), TheoryLit(gt, false)}), sorted(s->get_last_conflict()));
        } else {
            EXPECT_NE(nullptr, pr);
        }
        // The caller owns the proof and releases it. The solver hands it over once, so a second
        // request gives null.
        proof::Proof::release(pr);
        EXPECT_EQ(nullptr, s->get_conflict_proof());

        // A conflict that needs the equality: a chain around the BvProof.
        make_solver();
        with_interface();
        FixedEq xy(x, y, {TheoryLit(p, false)});
        take(lt);
        s->assume(&xy);
        EXPECT_FALSE(s->check(false));
        out.clear();
        s->get_conflict(out);
        EXPECT_EQ(sorted({TheoryLit(lt, false), TheoryLit(p, false)}), sorted(out));
        pr = s->get_conflict_proof();
        auto* chain = dynamic_cast<proof::TheoryCombinationChain*>(pr);
        ASSERT_NE(nullptr, chain) << delay;
        // The chain has one link, for the single equality x = y. Its base is the bit-vector proof,
        // labelled with the solver that made it.
        EXPECT_EQ(1u, chain->chain.size());
        ASSERT_NE(nullptr, dynamic_cast<BvProof*>(chain->base->proof));
        EXPECT_EQ(s.get(), chain->base->solver);
        proof::Proof::release(pr);
    }
}

TEST_F(LazySolverTest, UnlabelledFalseAtomIsAnInternalError)
{
    // Unlabelled atoms hold as facts and not as assumptions. x < 3 and 5 < x leave no value for x,
    // whatever is assumed.
    s->tell_unlabeled_atom(tm.make_bv_ult(x, num(3)));
    s->tell_unlabeled_atom(tm.make_bv_ult(num(5), x));
    // This atom is unrelated to x, so the check has an assumption but cannot rightly blame it.
    take(tm.make_bv_ule(y, z));
    // The inner clauses alone are unsat: no assumption to blame.
    EXPECT_THROW(s->check(false), TheorySolver::error);
}

TEST_F(LazySolverTest, ModelValuesAndStatistics)
{
    TheorySolver::Stats const fresh = s->get_stats();
    ASSERT_EQ(6u, fresh.size());
    char const* const names[] = {"num sat vars",      "num sat clauses",   "dpll restarts",
                                 "dpll decisions",    "dpll propagations", "dpll conflicts"};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(names[i], fresh[i].first);
        // Only the four dpll counts must start at zero; the variable and clause counts are left
        // open.
        if (i >= 2) {
            EXPECT_EQ("0", fresh[i].second);
        }
    }
    StdTermSimplifier simp(&tm);
    // Model values of compound terms are folded by the simplifier, so it has to be attached before
    // they are asked for.
    tm.simplifier = &simp;
    take(tm.make_equal(x, num(3)));
    take(tm.make_equal(y, num(6)));
    Term_ const* unused = tm.make_bv_ult(z, x);
    s->tell_atom(unused); // its bits only: z stays unassigned in the inner model
    ASSERT_TRUE(s->check(false));
    EXPECT_EQ(num(3), s->get_model_value(x));
    EXPECT_EQ(num(7), s->get_model_value(num(7)));
    // A sum never bit-blasted folds from its parts.
    EXPECT_EQ(num(9), s->get_model_value(tm.make_bv_add(x, y)));
    Term_ const* w = bv("w", 4);
    EXPECT_EQ(nullptr, s->get_model_value(w));
    // Alone, w has no value and gives null, but inside a sum it counts as 0: 3 + 0 = 3.
    EXPECT_EQ(num(3), s->get_model_value(tm.make_bv_add(x, w)));
    EXPECT_EQ(nullptr, s->get_model_value(unused));
    // The result 0 means equal, 1 different and 2 unknown. x + x is 3 + 3 = 6, the value of y; x
    // and y are 3 and 6; w has no value to compare.
    EXPECT_EQ(0, s->equal_in_model(tm.make_bv_add(x, x), y));
    EXPECT_EQ(1, s->equal_in_model(x, y));
    EXPECT_EQ(2, s->equal_in_model(x, w));
    EXPECT_NE("0", s->get_stats()[0].second);
    // simp is local to this test and dies before the fixture's tm, so the pointer must not outlive
    // it.
    tm.simplifier = nullptr;
}

// Messages go to the section of the log name, each starting with it and " - ".
TEST_F(LazySolverTest, LogLinesCarryTheLogName)
{
    for (char const* name : {"BV", "FP"}) {
        std::ostringstream text;
        Logger log;
        log.out = &text;
        log.verbosity = 4;
        log.enable_section(name);
        make_solver();
        s->set_logger(&log, name);
        Term_ const* lt = tm.make_bv_ult(x, y);
        take(lt);
        s->check(false);
        std::string const prefix = std::string(name) + " - ";
        EXPECT_NE(std::string::npos, text.str().find(prefix + "tell_atom: ")) << text.str();
        EXPECT_NE(std::string::npos, text.str().find(prefix + "   is represented by ")) << text.str();
        EXPECT_NE(std::string::npos, text.str().find(prefix + "Checking theory, approximation:0")) << text.str();
        // The solver still points to log, which ends with this pass of the loop, so it is
        // destroyed first.
        s.reset();
    }
}

TEST_F(LazySolverTest, ExternalProofAndRefusals)
{
    Term_ const* lt = tm.make_bv_ult(x, y);
    Term_ const* le = tm.make_bv_ule(x, y);
    // x < y together with not x <= y is a real conflict, and it gives the proof one positive and
    // one negated literal.
    BvProof* p = new BvProof({TheoryLit(lt, false), TheoryLit(le, true)});
    DpllSolver dpll(&conf.dpll, &tm);
    {
        // The inner scope ends the proof manager before p is released, since its nodes were made
        // from p.
        ProofManager pm(&tm, &dpll, nullptr, p);
        ExternalProof* node = s->get_external_proof(&pm, p);
        ASSERT_NE(nullptr, node);
        EXPECT_STREQ("bv-conflict", node->get_name());
        ASSERT_EQ(2u, node->get_arity());
        EXPECT_EQ(lt, node->get_child(0)->get_term());
        // A negated literal appears as the negation of its atom, while the positive one above is
        // the atom itself.
        EXPECT_EQ(tm.make_not(le), node->get_child(1)->get_term());
        // Asking again for the same proof must return the same node, not a second copy.
        EXPECT_EQ(node, s->get_external_proof(&pm, p));
    }
    proof::Proof::release(p);
    std::vector<BvLit> bits;
    // A try block is used because the message is compared too. FAIL leaves the test if nothing is
    // thrown.
    try {
        s->fp_bv_comb_get_bits(x, bits);
        FAIL();
    } catch (Exception const& e) {
        EXPECT_STREQ("unsupported", e.what());
    }
    EXPECT_THROW(s->fp_bv_comb_notify_tell(x), Exception);
    EXPECT_STREQ("bv", s->get_name());
}

// Random atoms over two 3-bit variables, assumed in random polarities in
// random levels, with push and pop: every conflict is unsat alone and every
// consistent answer has a model that makes each assumed literal true.
TEST(BvLazyRandom, ConflictsUnsatAloneModelsSatisfy)
{
    // The generator is not reseeded between the two modes, so the second mode sees other atoms
    // than the first.
    std::mt19937 rng(777);
    for (int mode : {0, 1}) {
        Configuration conf;
        conf.theory.bv.bit_blast_mode = mode;
        TermManager tm;
        StdTermSimplifier simp(&tm);
        LazyBVSolverInterface s(&conf.theory.bv, &tm);
        Term_ const* vars[2] = {tm.make_constant(tm.make_symbol("x", tm.get_bv_type(3))),
                                tm.make_constant(tm.make_symbol("y", tm.get_bv_type(3)))};
        auto leaf = [&]() {
            // A leaf is a numeral from 0 to 7 about one time in three, and otherwise x or y.
            return rng() % 3 == 0 ? tm.make_bv_number(QNumber(static_cast<long>(rng() % 8)), 3) : vars[rng() % 2];
        };
        auto term = [&]() {
            Term_ const* a = leaf();
            Term_ const* b = leaf();
            switch (rng() % 4) {
            case 0:
                return tm.make_bv_add(a, b);
            case 1:
                return tm.make_bv_mul(a, b);
            case 2:
                return tm.make_bv_xor(a, b);
            default:
                return a;
            }
        };
        // Evaluates a formula at x = vx, y = vy by replacing both variables and folding the
        // result. Nothing but numerals is left, so it folds to a constant, and comparing with the
        // true term by pointer is enough. The simplifier is detached again at the end, so that
        // atoms built in later rounds reach the solver unsimplified.
        auto value = [&](Term_ const* f, long vx, long vy) {
            hsh::HashMap<Term_ const*, Term_ const*> sub;
            sub[vars[0]] = tm.make_bv_number(QNumber(vx), 3);
            sub[vars[1]] = tm.make_bv_number(QNumber(vy), 3);
            tm.simplifier = &simp;
            tm.simplification_enabled = true;
            std::vector<bool> marks;
            Term_ const* r = tm.substitute(f, sub, marks, true);
            tm.simplification_enabled = false;
            tm.simplifier = nullptr;
            return r == tm.make_true();
        };
        int conflicts = 0;
        int consistent = 0;
        for (int round = 0; round < 60; ++round) {
            s.push_backtrack_point();
            std::vector<TheoryLit> assumed;
            int const n = 2 + static_cast<int>(rng() % 5);
            for (int i = 0; i < n; ++i) {
                Term_ const* a = term();
                Term_ const* b = term();
                Term_ const* atom = rng() % 2 ? tm.make_equal(a, b) : rng() % 2 ? tm.make_bv_ult(a, b) : tm.make_bv_sle(a, b);
                // An atom the solver does not take gets no level and no assumption, and is left
                // out of the later retractions.
                if (!s.tell_atom(atom).first) {
                    continue;
                }
                s.new_decision_level();
                TheoryLit const l(atom, rng() % 2 == 0);
                s.assume(l);
                assumed.push_back(l);
            }
            bool const ok = s.check(false);
            if (ok) {
                ++consistent;
                Term_ const* vx = s.get_model_value(vars[0]);
                Term_ const* vy = s.get_model_value(vars[1]);
                // A variable without a value in the model is read as 0; the assumed literals must
                // hold with that choice too.
                QNumber qx(0);
                QNumber qy(0);
                if (vx != nullptr) {
                    ASSERT_TRUE(tm.is_number(vx->get_symbol(), &qx));
                }
                if (vy != nullptr) {
                    ASSERT_TRUE(tm.is_number(vy->get_symbol(), &qy));
                }
                for (TheoryLit l : assumed) {
                    // A positive literal needs its atom true and a negated one needs it false, so
                    // the value must differ from is_negated().
                    EXPECT_NE(l.is_negated(), value(l.atom(), qx.to_long(), qy.to_long())) << l.atom()->to_str();
                }
            } else {
                ++conflicts;
                std::vector<TheoryLit> out;
                s.get_conflict(out);
                ASSERT_FALSE(out.empty());
                // Two 3-bit variables have 8 * 8 = 64 assignments, few enough to try them all. At
                // each one, at least one literal of the conflict must be false, or the conflict
                // rules out a real solution.
                for (long vx = 0; vx < 8; ++vx) {
                    for (long vy = 0; vy < 8; ++vy) {
                        bool all = true;
                        for (TheoryLit l : out) {
                            all = all && l.is_negated() != value(l.atom(), vx, vy);
                        }
                        EXPECT_FALSE(all) << "conflict satisfied at " << vx << "," << vy;
                    }
                }
            }
            // The assumptions are taken back before their atoms. An atom told twice in a round is
            // in the list twice, so retractions match tellings, and the pop then closes the
            // round's backtrack point.
            s.cancel_until(0);
            for (auto it = assumed.rbegin(); it != assumed.rend(); ++it) {
                s.retract_atom(it->atom());
            }
            s.pop_backtrack_point();
        }
        // Both outcomes must occur often among the 60 rounds, or one half of the checks above
        // would hardly have run.
        EXPECT_GT(conflicts, 10);
        EXPECT_GT(consistent, 10);
    }
}

} // namespace
} // namespace bron
