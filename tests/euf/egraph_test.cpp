/*
 * Checks the E-graph on small fixed scenarios: how terms become shared cells, how merges spread by
 * congruence, how conflicts and implied literals are explained, and how backtracking restores the
 * state. Most tests use the solver of the EgraphTest fixture, while those that vary a setting or
 * the input build a fresh solver per case. The usual path is to tell atoms, push constraints on
 * them, call check, then read a conflict or the implied literals; a constraint on an atom that was
 * not told raises an error. Proofs handed out by the solver are released by the test that asked
 * for them. The last tests damage cells directly and expect the invariant checks to stop the
 * process.
 */
#include <algorithm>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/qnumber.h"
#include "foundation/check.h"
#include "theories/euf/egraph.h"
#include "egraph_probe.h"
#include "euf_test_util.h"

namespace bron {
namespace {

using euf::EqNode;
using euf::Solver;

// Remembers every equality the graph reports.
struct RecordingPropagator : euf::EqPropagator {
    bool propagate(Term_ const* a, Term_ const* b, std::size_t) override
    {
        heard.emplace_back(a, b);
        return true;
    }
    // Pairs in the order of the calls, with the sides as the graph gave them; a reader that does
    // not care about sides has to compare them without order.
    std::vector<std::pair<Term_ const*, Term_ const*>> heard;
};

// One term manager, signature and solver per test, with helpers that shorten telling atoms and
// reading conflicts.
struct EgraphTest : ::testing::Test {
    EgraphTest() : sig(tm), g(&tm) {}
    // Returns the atom so that a test can name and tell it in one expression. Telling must come
    // before push_constraint.
    Term_ const* tell(Term_ const* atom)
    {
        g.tell_atom(atom);
        return atom;
    }
    Term_ const* integer(std::string const& name)
    {
        return tm.make_constant(tm.make_symbol(name, tm.get_integer_type()));
    }
    Term_ const* num(long v) { return tm.make_number(QNumber(v)); }
    // Returns the conflict as a set, which loses its order, so the first atom is kept in the
    // member first. With a proof argument the caller takes over the proof and must release it;
    // without one it is released here.
    std::set<Term_ const*> conflict_atoms(bool* first_negated = nullptr, euf::EqProof** proof = nullptr)
    {
        std::vector<Term_ const*> atoms;
        bool neg = false;
        euf::EqProof* p = g.get_conflict(atoms, neg);
        if (first_negated != nullptr) {
            *first_negated = neg;
        }
        // An empty conflict leaves first as it was.
        if (!atoms.empty()) {
            first = atoms[0];
        }
        if (proof != nullptr) {
            *proof = p;
        } else {
            proof::Proof::release(p);
        }
        return std::set<Term_ const*>(atoms.begin(), atoms.end());
    }

    // Declared before sig and g, which are built from it: members are initialised in this order
    // and destroyed in reverse, so the terms outlive the solver.
    TermManager tm;
    testutil::EufSignature sig;
    Solver g;
    // The leading atom of the last conflict read by conflict_atoms, the one its first_negated flag
    // speaks about.
    Term_ const* first = nullptr;
};

// A term is a cell whose car is its symbol and whose cdr is its argument list, ended by nil_node.
// A constant such as a has no arguments, so its cdr is nil_node itself.
TEST_F(EgraphTest, CellsAreSharedAndCurried)
{
    Term_ const* a = sig.c("a");
    Term_ const* b = sig.c("b");
    // The second argument lets the call create a missing node; with false an absent node raises an
    // error.
    EqNode* na = g.node_of_term(a, true);
    EXPECT_EQ(na, g.node_of_term(a, true));
    EXPECT_EQ(EqNode::TERM, na->kind());
    EXPECT_EQ(&EqNode::nil_node, na->cdr);
    EXPECT_EQ(EqNode::SYMB, na->car->kind());
    EqNode* gab = g.node_of_term(sig.G(a, b), true);
    EXPECT_EQ(gab, g.node_of_term(sig.G(a, b), true));
    EqNode* fb = g.node_of_term(sig.F(b), true);
    // The argument list (b) of f(b) is the tail of the list (a b) of g(a, b).
    EXPECT_EQ(fb->cdr, gab->cdr->cdr);
    EXPECT_EQ(EqNode::CONS, fb->cdr->kind());
    // An existing cell keeps its term.
    EXPECT_EQ(fb, g.cons(fb->car, fb->cdr, a));
    EXPECT_EQ(sig.F(b), fb->term);
}

TEST_F(EgraphTest, TermIteIsAConstantWithItsOwnSymbol)
{
    Term_ const* p = tm.make_constant(tm.make_symbol("q", tm.get_bool_type()));
    Term_ const* ite = tm.make_term_ite(p, sig.c("a"), sig.c("b"));
    EqNode* n = g.node_of_term(ite, true);
    EXPECT_EQ(&EqNode::nil_node, n->cdr);
    long key = 0;
    ASSERT_TRUE(g.get_node_symbol_id(ite, key));
    // The key of an ite is its negated term id, so id 7 gives -7. The cast precedes the minus
    // because negating an unsigned id would wrap around.
    EXPECT_EQ(-static_cast<long>(ite->get_id()), key);
    EXPECT_FALSE(g.get_node_symbol_id(sig.c("zz"), key));
    EXPECT_TRUE(g.equivalent_symbol_nodes(sig.c("y1"), sig.c("y2")));
}

TEST_F(EgraphTest, CongruenceIsHeardAndImplied)
{
    RecordingPropagator rec;
    // Set before the first assertion, so that no merge goes unheard.
    g.set_eq_propagator(&rec);
    Term_ const* a = sig.c("a");
    Term_ const* b = sig.c("b");
    Term_ const* e = tell(sig.eq(a, b));
    tell(sig.eq(sig.F(a), sig.F(b)));
    Term_ const* pa = tell(sig.P(a));
    Term_ const* pb = tell(sig.P(b));
    g.push_checkpoint();
    g.push_constraint(pa, true);
    g.push_constraint(e, true);
    EXPECT_TRUE(g.check());
    EXPECT_EQ(g.get_representative(sig.F(a)), g.get_representative(sig.F(b)));
    // The callback hears f(a) = f(b) (and p(a) = p(b)), never the asserted a = b.
    std::set<std::set<Term_ const*>> heard;
    // The inner sets drop the order of the sides: f(b) = f(a) counts as f(a) = f(b).
    for (auto& h : rec.heard) {
        heard.insert({h.first, h.second});
    }
    EXPECT_EQ(1u, heard.count({sig.F(a), sig.F(b)}));
    EXPECT_EQ(0u, heard.count({a, b}));
    // p(b) is implied true, and explained by p(a) and a = b.
    std::vector<std::pair<Term_ const*, bool>> implied;
    Term_ const* t;
    bool neg;
    std::size_t pos;
    // The queue is drained until the call returns false. Other told atoms may be implied as well,
    // so the test looks for p(b) among the results instead of expecting it alone.
    while (g.get_next_implied(&t, &neg, &pos)) {
        implied.emplace_back(t, neg);
        // pos is a position on the undo stack, so it cannot lie beyond the current top.
        EXPECT_LE(pos, g.undo_stack_size());
    }
    EXPECT_NE(implied.end(), std::find(implied.begin(), implied.end(), std::make_pair(pb, false)));
    std::vector<Term_ const*> atoms;
    // Starts as true so that the check for false below shows the call has written it.
    bool first_negated = true;
    proof::Proof::release(g.get_implied_reason(pb, false, atoms, first_negated));
    EXPECT_EQ((std::set<Term_ const*>{pa, e}), std::set<Term_ const*>(atoms.begin(), atoms.end()));
    EXPECT_FALSE(first_negated);
    // Asserting it twice records nothing more.
    std::size_t size = g.undo_stack_size();
    g.push_constraint(e, true);
    EXPECT_EQ(size, g.undo_stack_size());
}

// From a = b and b = c follows a = c, which contradicts a != c. The proof has the same shape: an
// EqNeq for the broken disequality over an EqTrans with the two hypotheses as steps.
TEST_F(EgraphTest, TransitivityConflictWithProof)
{
    g.proofs_enabled_ = true;
    Term_ const* a = sig.c("a");
    Term_ const* b = sig.c("b");
    Term_ const* c = sig.c("c");
    Term_ const* ab = tell(sig.eq(a, b));
    Term_ const* bc = tell(sig.eq(b, c));
    Term_ const* ac = tell(sig.eq(a, c));
    g.push_constraint(ab, true);
    g.push_constraint(bc, true);
    EXPECT_TRUE(g.check());
    g.push_constraint(ac, false);
    EXPECT_FALSE(g.check());
    bool neg = false;
    euf::EqProof* p = nullptr;
    EXPECT_EQ((std::set<Term_ const*>{ab, bc, ac}), conflict_atoms(&neg, &p));
    // The violated disequality leads the conflict, and the negated flag belongs to it.
    EXPECT_EQ(ac, first);
    EXPECT_TRUE(neg);
    // The pointers taken from here on look into the tree of p and own nothing; the one release of
    // p at the end covers them.
    auto* n = dynamic_cast<euf::EqNeq*>(p);
    ASSERT_NE(nullptr, n);
    EXPECT_EQ(ac, n->atom);
    auto* tr = dynamic_cast<euf::EqTrans*>(n->proof);
    ASSERT_NE(nullptr, tr);
    ASSERT_EQ(2u, tr->steps.size());
    for (euf::EqProof* s : tr->steps) {
        EXPECT_NE(nullptr, dynamic_cast<euf::EqHyp*>(s));
    }
    proof::Proof::release(p);
}

// g(a, a) and g(b, a) differ in the first argument alone. Slot 0 therefore holds the hypothesis a
// = b, and slot 1 is null because both sides already have the same argument a.
TEST_F(EgraphTest, CongruenceExplanationHasOneSlotPerArgument)
{
    g.proofs_enabled_ = true;
    Term_ const* a = sig.c("a");
    Term_ const* b = sig.c("b");
    Term_ const* ab = tell(sig.eq(a, b));
    Term_ const* ne = tell(sig.eq(sig.G(a, a), sig.G(b, a)));
    g.push_constraint(ab, true);
    g.push_constraint(ne, false);
    ASSERT_FALSE(g.check());
    euf::EqProof* p = nullptr;
    EXPECT_EQ((std::set<Term_ const*>{ab, ne}), conflict_atoms(nullptr, &p));
    auto* n = dynamic_cast<euf::EqNeq*>(p);
    ASSERT_NE(nullptr, n);
    auto* cg = dynamic_cast<euf::EqCongr*>(n->proof);
    ASSERT_NE(nullptr, cg);
    ASSERT_EQ(2u, cg->args.size());
    EXPECT_NE(nullptr, dynamic_cast<euf::EqHyp*>(cg->args[0]));
    EXPECT_EQ(nullptr, cg->args[1]);
    proof::Proof::release(p);
}

// x = 1, y = 2 and x = y put two different numerals into one class. No disequality was asserted,
// so no conflict atom is negated and the proof ends in an EqNumericNeq naming the two numerals.
TEST_F(EgraphTest, DistinctNumeralsClash)
{
    g.proofs_enabled_ = true;
    Term_ const* x = integer("x");
    Term_ const* y = integer("y");
    Term_ const* x1 = tell(tm.make_equal(x, num(1)));
    Term_ const* y2 = tell(tm.make_equal(y, num(2)));
    Term_ const* xy = tell(tm.make_equal(x, y));
    g.push_constraint(x1, true);
    g.push_constraint(y2, true);
    // A numeral becomes the root of its class.
    EXPECT_EQ(num(1), g.get_representative(x));
    g.push_constraint(xy, true);
    ASSERT_FALSE(g.check());
    bool neg = true;
    euf::EqProof* p = nullptr;
    EXPECT_EQ((std::set<Term_ const*>{x1, y2, xy}), conflict_atoms(&neg, &p));
    EXPECT_FALSE(neg);
    auto* nn = dynamic_cast<euf::EqNumericNeq*>(p);
    ASSERT_NE(nullptr, nn);
    // Compared as sets, since either numeral may be on the left.
    EXPECT_EQ((std::set<Term_ const*>{num(1), num(2)}), (std::set<Term_ const*>{nn->left, nn->right}));
    proof::Proof::release(p);
    std::vector<Term_ const*> out;
    // The clash comes from the numerals themselves, so there is no asserted disequality between x
    // and y to collect.
    EXPECT_FALSE(g.collect_disequalities(x, y, out));
    EXPECT_TRUE(out.empty());
}

// Denying x <= y demands x > y. With 3 and 5 that fails, with 5 and 3 it holds, and with 4 and 4
// it fails because equal values satisfy x <= y.
TEST_F(EgraphTest, NegatedLeqAgainstNumerals)
{
    struct Case {
        long x, y;
        bool consistent;
    };
    for (Case k : {Case{3, 5, false}, Case{5, 3, true}, Case{4, 4, false}}) {
        // A manager and solver of its own per case, so the values given to x and y in one case do
        // not reach the next.
        TermManager m;
        Solver s(&m);
        s.proofs_enabled_ = true;
        Term_ const* x = m.make_constant(m.make_symbol("x", m.get_integer_type()));
        Term_ const* y = m.make_constant(m.make_symbol("y", m.get_integer_type()));
        Term_ const* xv = m.make_equal(x, m.make_number(QNumber(k.x)));
        Term_ const* yv = m.make_equal(y, m.make_number(QNumber(k.y)));
        Term_ const* leq = m.make_leq(x, y);
        for (Term_ const* t : {xv, yv, leq}) {
            s.tell_atom(t);
        }
        s.push_constraint(xv, true);
        s.push_constraint(yv, true);
        s.push_constraint(leq, false);
        EXPECT_EQ(k.consistent, s.check()) << k.x << " " << k.y;
        if (!k.consistent) {
            std::vector<Term_ const*> atoms;
            bool neg = false;
            euf::EqProof* p = s.get_conflict(atoms, neg);
            EXPECT_EQ(leq, atoms[0]);
            EXPECT_TRUE(neg);
            EXPECT_EQ((std::set<Term_ const*>{xv, yv, leq}), std::set<Term_ const*>(atoms.begin(), atoms.end()));
            // With 4 and 4, x and y are in the same class, and the test leaves the kind of proof
            // open for that case.
            if (k.x != k.y) {
                EXPECT_NE(nullptr, dynamic_cast<euf::EqNumericRel*>(p));
            }
            proof::Proof::release(p);
        }
    }
}

// p(a) true and p(b) false agree until a = b is asserted. The merge then makes the two
// applications congruent, which would join true with false.
TEST_F(EgraphTest, PredicateFalseAgainstImpliedTrue)
{
    Term_ const* a = sig.c("a");
    Term_ const* b = sig.c("b");
    Term_ const* pa = tell(sig.P(a));
    Term_ const* pb = tell(sig.P(b));
    Term_ const* ab = tell(sig.eq(a, b));
    g.push_constraint(pa, true);
    g.push_constraint(pb, false);
    EXPECT_TRUE(g.check());
    g.push_constraint(ab, true);
    ASSERT_FALSE(g.check());
    bool neg = false;
    EXPECT_EQ((std::set<Term_ const*>{pa, pb, ab}), conflict_atoms(&neg));
    // p(b) is the literal asserted false, so it leads the conflict and is the one marked negated.
    EXPECT_EQ(pb, first);
    EXPECT_TRUE(neg);
}

// An equality atom is a term too: asserting it merges its sides and merges
// the atom with its truth value, and each merge has a hypothesis of its own.
// A Boolean path through the atom must end at true or false, not at a side.
TEST_F(EgraphTest, HypothesesOfEqualityAtomsJoinWhatTheyMerge)
{
    // With true, x = 1 and x = y imply y = 1; with false, x != 1 and x = y imply y != 1. The
    // second run needs the path through the atom x = 1 to end at false.
    for (bool polarity : {true, false}) {
        Solver s(&tm);
        s.proofs_enabled_ = true;
        Term_ const* x = integer("x");
        Term_ const* y = integer("y");
        Term_ const* x1 = tm.make_equal(x, num(1));
        Term_ const* y1 = tm.make_equal(y, num(1));
        Term_ const* xy = tm.make_equal(x, y);
        for (Term_ const* t : {x1, y1, xy}) {
            s.tell_atom(t);
        }
        s.push_constraint(x1, polarity);
        s.push_constraint(xy, true);
        ASSERT_TRUE(s.check()) << polarity;
        std::vector<Term_ const*> atoms;
        bool first_negated = false;
        // The second argument is the negation flag: y = 1 is implied false exactly when x = 1 was
        // asserted false.
        euf::EqProof* p = s.get_implied_reason(y1, !polarity, atoms, first_negated);
        std::set<Term_ const*> hyps;
        // An empty string means the proof checks out; the call also collects the hypotheses used,
        // which must be the two asserted atoms and nothing else.
        EXPECT_EQ("", testutil::check_eq_proof(tm, p, hyps)) << polarity;
        EXPECT_EQ((std::set<Term_ const*>{x1, xy}), hyps) << polarity;
        proof::Proof::release(p);
    }
}

// f(a) != f(b) rules out a = b, since equal arguments would make the applications equal. Level 1
// leaves this implication unreported, while level 2 reports a = b as implied false.
TEST_F(EgraphTest, DeductionLevelDecidesFalseImplications)
{
    for (int level : {1, 2}) {
        TermManager m;
        testutil::EufSignature s2(m);
        Solver s(&m);
        s.deduction_level_ = level;
        Term_ const* a = s2.c("a");
        Term_ const* b = s2.c("b");
        Term_ const* e1 = s2.eq(a, b);
        Term_ const* e2 = s2.eq(s2.F(a), s2.F(b));
        s.tell_atom(e1);
        s.tell_atom(e2);
        s.push_constraint(e2, false);
        std::vector<std::pair<Term_ const*, bool>> implied;
        Term_ const* t;
        bool neg;
        // A null position is accepted when the caller has no later use for it.
        while (s.get_next_implied(&t, &neg, nullptr)) {
            implied.emplace_back(t, neg);
        }
        EXPECT_EQ(level == 2, !implied.empty()) << level;
        for (auto& i : implied) {
            EXPECT_TRUE(i.second);
        }
    }
}

// Merging happens while the constraint is pushed, so a and b share a representative even before
// check is called, and backtracking has to part them again.
TEST_F(EgraphTest, BacktrackUndoesDownToTheCheckpoint)
{
    Term_ const* a = sig.c("a");
    Term_ const* b = sig.c("b");
    Term_ const* ab = tell(sig.eq(a, b));
    g.push_checkpoint();
    // Read after push_checkpoint, so it includes the entry of the checkpoint itself. Backtracking
    // removes that entry too, hence base - 1 below.
    std::size_t base = g.undo_stack_size();
    g.push_constraint(ab, true);
    EXPECT_EQ(g.get_representative(a), g.get_representative(b));
    g.backtrack(1);
    EXPECT_EQ(base - 1, g.undo_stack_size());
    EXPECT_NE(g.get_representative(a), g.get_representative(b));
    EXPECT_EQ(0u, g.checkpoint_depth());
}

TEST_F(EgraphTest, KeptAtomsAreReToldWithinTheLimit)
{
    // With this flag, atoms told inside a checkpoint survive backtracking: they are told again
    // instead of being forgotten.
    g.keep_told_ = true;
    Term_ const* e1 = sig.eq(sig.c("a"), sig.c("b"));
    Term_ const* e2 = sig.eq(sig.c("b"), sig.c("c"));
    g.push_checkpoint(); // level 1
    g.tell_atom(e1);
    g.push_checkpoint(); // level 2
    g.tell_atom(e2);
    // Limit 0: re-told at once.
    g.backtrack(1);
    // find_node looks a node up without creating it, so a non-null answer means e2 was told again.
    EXPECT_NE(nullptr, g.find_node(e2));
    EXPECT_EQ(1u, g.stats.atoms_retold);
    // Limit 2: atoms of level 1 stay pending while the depth is below it.
    g.set_backtrack_keep_told_checkpoint_limit(2);
    g.backtrack(1);
    // Depth is now 0, below the limit of 2, so neither atom has a node; both wait in pending_told.
    EXPECT_EQ(nullptr, g.find_node(e1));
    EXPECT_EQ(nullptr, g.find_node(e2));
    EXPECT_FALSE(g.pending_told().empty());
    g.push_checkpoint();
    // The new checkpoint brings the depth to 1, and both come back: e2 had been told again at
    // level 1, so it belongs there with e1.
    EXPECT_NE(nullptr, g.find_node(e1));
    EXPECT_NE(nullptr, g.find_node(e2));
    // Lowering the limit drops the pending atoms of the levels above it.
    g.backtrack(1);
    g.set_backtrack_keep_told_checkpoint_limit(0);
    g.push_checkpoint();
    // e1 was dropped from the pending atoms, so reaching level 1 again does not revive it.
    EXPECT_EQ(nullptr, g.find_node(e1));
}

// Retracting an atom the graph has never seen unwinds the undo stack to nothing, including the
// entries for true and false that a fresh graph starts with. The graph must remain usable
// afterwards.
TEST_F(EgraphTest, RetractingAnUnknownAtomEmptiesTheStack)
{
    tell(sig.eq(sig.c("a"), sig.c("b")));
    g.retract_atom(sig.c("never"));
    EXPECT_EQ(0u, g.undo_stack_size());
    // The true and false nodes come back on demand.
    Term_ const* p = tell(sig.P(sig.c("a")));
    g.push_constraint(p, false);
    EXPECT_TRUE(g.check());
}

// Fills the undo stack, backtracks and fills it again with the same nodes. An equal chunk count
// shows that the second pass took no additional chunks.
TEST_F(EgraphTest, UndoChunksAreReused)
{
    std::vector<Term_ const*> cs;
    // Enough nodes to spill over into a second chunk, which is checked below; with a single chunk
    // the comparison at the end would prove little.
    for (int i = 0; i < 1000; ++i) {
        cs.push_back(sig.c("k" + std::to_string(i)));
    }
    g.push_checkpoint();
    for (Term_ const* c : cs) {
        g.node_of_term(c, true);
    }
    std::size_t chunks = g.undo_stack().chunk_count();
    EXPECT_GE(chunks, 2u);
    g.backtrack(1);
    g.push_checkpoint();
    for (Term_ const* c : cs) {
        g.node_of_term(c, true);
    }
    EXPECT_EQ(chunks, g.undo_stack().chunk_count());
}

TEST_F(EgraphTest, ClassQueries)
{
    Term_ const* a = sig.c("a");
    Term_ const* none = sig.c("none");
    // Starts non-empty to show that the query clears the vector even for a term without a node.
    std::vector<Term_ const*> out{a};
    g.get_congruence_class(none, out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(nullptr, g.get_representative(none));
    EXPECT_TRUE(g.congruence_class_begin(none) == g.congruence_class_end(none));
    // A term without a node takes part in no disequality, so nothing keeps the two apart.
    EXPECT_FALSE(g.unmergeable_terms(a, none));
    g.node_of_term(a, true);
    auto it = g.congruence_class_begin(a);
    EXPECT_EQ(a, *it);
    ++it;
    EXPECT_TRUE(it == g.congruence_class_end(a));
    // Disequalities between two classes after a conflict.
    Term_ const* b = sig.c("b");
    Term_ const* ab = tell(sig.eq(a, b));
    g.push_constraint(ab, false);
    EXPECT_TRUE(g.unmergeable_terms(a, b));
    // The asserted a != b is reported by its atom, and out then holds exactly that atom.
    EXPECT_TRUE(g.collect_disequalities(a, b, out));
    EXPECT_EQ(std::vector<Term_ const*>{ab}, out);
}

// A fresh graph already holds true and false. Each contributes a symbol entry and a cell entry,
// true first, so the expected text can be built from their symbols and term ids.
TEST_F(EgraphTest, DumpOfAFreshGraph)
{
    std::ostringstream out;
    g.debug_dump(out);
    Term_ const* t = tm.make_true();
    Term_ const* f = tm.make_false();
    std::ostringstream want;
    want << "BEGIN EUF DUMP\nUNDO STACK\n"
         << "SYMBOL[" << t->get_symbol()->get_id() << "]: " << t->get_symbol()->get_name() << "\n"
         << "CONS: 1 0\n"
         << "SYMBOL[" << f->get_symbol()->get_id() << "]: " << f->get_symbol()->get_name() << "\n"
         << "CONS: 3 0\n"
         << "\nCONGRUENCE CLASSES:\n";
    // Classes are printed by ascending term id. Which of the two constants has the smaller id is
    // up to the term manager, so the order is worked out here.
    for (Term_ const* x : std::min(t, f, [](Term_ const* p, Term_ const* q) { return p->get_id() < q->get_id(); }) == t
                              ? std::vector<Term_ const*>{t, f}
                              : std::vector<Term_ const*>{f, t}) {
        want << "--- " << x->get_id() << " ---\n" << x->get_id() << " \n------------\n";
    }
    want << "END EUF DUMP\n";
    EXPECT_EQ(want.str(), out.str());
}

// Covers an atom asserted without being told, a lookup that may not create its node, and the
// explanation of an atom that was told but is not implied.
TEST_F(EgraphTest, BrokenPreconditionsRaiseAnInternalError)
{
    Term_ const* e = sig.eq(sig.c("a"), sig.c("b"));
    EXPECT_THROW(g.push_constraint(e, true), Solver::error);
    EXPECT_THROW(g.node_of_term(sig.c("a"), false), Solver::error);
    std::vector<Term_ const*> atoms;
    bool neg;
    tell(e);
    // Not implied: explaining it fails loudly instead of answering garbage.
    EXPECT_THROW(g.get_implied_reason(e, false, atoms, neg), Solver::error);
}

// Explaining an older implied literal keeps everything asserted after it.
TEST_F(EgraphTest, ExplainingAnOlderImplicationKeepsLaterAssertions)
{
    g.keep_told_ = true;
    g.proofs_enabled_ = true;
    Term_ const* a = sig.c("a");
    Term_ const* b = sig.c("b");
    Term_ const* c = sig.c("c");
    Term_ const* d = sig.c("d");
    Term_ const* ab = tell(sig.eq(a, b));
    Term_ const* pa = tell(sig.P(a));
    Term_ const* fab = tell(sig.P(b));
    Term_ const* cd = tell(sig.eq(c, d));
    Term_ const* bc = tell(sig.eq(b, c));
    Term_ const* ad = tell(sig.eq(a, d));
    g.push_checkpoint();
    g.push_constraint(pa, true);
    g.push_constraint(ab, true);
    std::size_t pos = 0;
    Term_ const* t = nullptr;
    bool neg = false;
    bool found = false;
    while (g.get_next_implied(&t, &neg, &pos)) {
        found = found || t == fab;
        // Stops at p(b) so that pos stays the position of this implication; another call could
        // overwrite it.
        if (t == fab) {
            break;
        }
    }
    ASSERT_TRUE(found);
    g.push_checkpoint();
    g.push_constraint(cd, false);
    g.push_constraint(bc, true);
    std::vector<Term_ const*> atoms;
    bool first_negated = true;
    proof::Proof::release(g.get_implied_reason(fab, pos, false, atoms, first_negated));
    EXPECT_EQ((std::set<Term_ const*>{pa, ab}), std::set<Term_ const*>(atoms.begin(), atoms.end()));
    // c != d and b = c still hold: a = d conflicts.
    EXPECT_TRUE(g.check());
    // a = b and b = c are in force, so a = d would give c = d against c != d. Had the explanation
    // lost the later assertions, this would be consistent.
    g.push_constraint(ad, true);
    EXPECT_FALSE(g.check());
}

// Each invariant check stops a checked build on a state broken on purpose:
// f(a), f(b), g(a, c) with a = b asserted, then one field spoilt.
struct EgraphInvariantTest : EgraphTest {
    // Congruence puts f(a) and f(b) into one class, apart from the class of a and b. The tests
    // therefore have two classes of more than one member to damage.
    EgraphInvariantTest()
    {
        a = sig.c("a");
        fa = g.node_of_term(sig.F(a), true);
        fb = g.node_of_term(sig.F(sig.c("b")), true);
        g.node_of_term(sig.G(a, sig.c("c")), true);
        g.push_checkpoint();
        g.push_constraint(tell(sig.eq(a, sig.c("b"))), true);
        // The graph must pass before it is damaged, so that a later failure comes from the damage.
        g.check_invariants();
    }
    Term_ const* a;
    EqNode* fa;
    EqNode* fb;
};

TEST_F(EgraphInvariantTest, BrokenStatesStopACheckedBuild)
{
    if (!checked_build) {
        GTEST_SKIP() << "release build: no checks";
    }
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // EXPECT_DEATH runs its statement in a child process, so the damage never reaches this one.
    // That is why na can be spoilt repeatedly and the graph still passes at the end.
    EqNode* na = g.find_node(a);
    ASSERT_EQ(fa->root, fb->root);
    // Closes a's ring on itself although b is in the same class, so a walk round the ring misses a
    // member.
    EXPECT_DEATH((na->next = na, g.check_invariants()), "steps");
    // fa belongs to the class of f(a) and f(b), so it cannot be the root of a.
    EXPECT_DEATH((na->root = fa, g.check_invariants()), "root");
    // f(a) and f(b) have the same signature once a = b holds. The cell that is congruent to itself
    // is the one expected in the signature table, so its entry is the one to remove.
    EqNode* cell = fa->congruent_to == fa ? fa : fb;
    EXPECT_DEATH((euf::EgraphProbe::forget_signature(g, cell), g.check_invariants()), "signature_table_");
    // Taking away two leaves the low bit unchanged and upsets the count alone; the next line sets
    // the low bit instead, so the two checks are tried apart.
    EXPECT_DEATH((na->root->use_count -= 2, g.check_invariants()), "uses_count");
    EXPECT_DEATH((na->root->use_count |= 1u, g.check_invariants()), "use_count & 1u");
    // The unbroken graph passes, also after backtracking.
    g.backtrack(1);
    g.check_invariants();
}

// Checkpoints skip a graph unchanged since the last check, and wait for
// changes worth a share of a bigger one: a checkpoint after enough of them
// (new nodes), and the check of a full assignment after any, find a ring
// broken before.
TEST_F(EgraphInvariantTest, CheckpointAfterChangesChecksAgain)
{
    if (!checked_build) {
        GTEST_SKIP() << "release build: no checks";
    }
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EqNode* na = g.find_node(a);
    // Adds n constants that the fixture does not use. Writing na->next directly is not a change
    // the graph notices, so these new nodes supply the changes that make it check again.
    auto grow = [this](int n) {
        for (int i = 0; i < n; ++i) {
            g.node_of_term(sig.c("d" + std::to_string(i)), true);
        }
    };
    // Sixteen new nodes are enough for push_checkpoint to check this small graph and find the
    // broken ring.
    EXPECT_DEATH((na->next = na, grow(16), g.push_checkpoint()), "steps");
    // A single new node suffices here, since this check runs after any change. It starts from the
    // unbroken graph, as the damage above stayed in its child process.
    EXPECT_DEATH((na->next = na, grow(1), g.check_invariants_if_changed()), "steps");
}

} // namespace
} // namespace bron
