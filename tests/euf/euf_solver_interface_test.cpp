/*
 * Drives the solver through the calls a search engine makes: tell an atom, open a level, assume
 * literals, check, then fetch conflicts, implied literals or explanations. Assumed literals wait
 * in a queue until check pushes them into the E-graph, and cancel_until drops both queued and
 * pushed ones. Equalities also travel between solvers, in as ScriptedEq objects and out to a
 * Receiver through a propagator. In both directions a copy is kept and the sender's explanation is
 * asked for later.
 */
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dpll/dpll_proof.h"
#include "foundation/configuration.h"
#include "theories/euf/euf_solver_interface.h"
#include "theories/euf/interface_equality.h"
#include "theory/theory_eq_propagator.h"
#include "euf_test_util.h"

namespace bron {
namespace {

// Counts its polls.
struct CountingTermination : TerminationTest {
    // Returns the running count, so the result is nonzero from the first poll on. The counter is
    // mutable because the operator is const.
    int operator()() const override { return ++calls; }
    mutable int calls = 0;
};

// Another solver's equality, explained by fixed literals.
struct ScriptedEq : TheoryEq {
    // Copies share the destroyed counter, so it sums the destructions of the original and its
    // copies. It must outlive them all, including a copy the solver still holds.
    ScriptedEq(Term_ const* a, Term_ const* b, std::vector<TheoryLit> why, int* destroyed)
        : TheoryEq(a, b), why(std::move(why)), destroyed(destroyed)
    {
    }
    ~ScriptedEq() override { ++*destroyed; }
    bool explain(std::vector<TheoryLit>& out, dpll::proof::TheoryProof**) override
    {
        // Overwrites out instead of appending to it.
        out = why;
        return true;
    }
    TheoryEq* new_copy() const override { return new ScriptedEq(first, second, why, destroyed); }
    std::vector<TheoryLit> why;
    int* destroyed;
};

// A receiver of the solver's equalities.
struct Receiver : TheorySolver {
    explicit Receiver(TermManager* tm) : TheorySolver(tm) {}
    ~Receiver() override
    {
        for (TheoryEq* e : got) {
            TheoryEq::destroy(e);
        }
    }
    bool assume(TheoryEq* eq) override
    {
        // Takes its own copy, so the entries in got stay usable whatever the sender does with its
        // object. The destructor above releases them.
        got.push_back(eq->new_copy());
        return true;
    }
    std::vector<TheoryEq*> got;
};

struct EufSolverTest : ::testing::Test {
    EufSolverTest() : sig(tm), s(&conf.theory.euf, &tm) {}
    Term_ const* tell(Term_ const* atom)
    {
        s.tell_atom(atom);
        return atom;
    }
    std::set<TheoryLit, bool (*)(TheoryLit, TheoryLit)> set_of(std::vector<TheoryLit> const& v)
    {
        // Literals are ordered by their word so they can be compared regardless of order.
        // Duplicates collapse, so a test that cares about the count must check the size
        // separately.
        std::set<TheoryLit, bool (*)(TheoryLit, TheoryLit)> r([](TheoryLit x, TheoryLit y) { return x.word() < y.word(); });
        r.insert(v.begin(), v.end());
        return r;
    }

    Configuration conf;
    TermManager tm;
    testutil::EufSignature sig;
    EufSolverInterface s;
};

TEST_F(EufSolverTest, OwnershipAndAlienTerms)
{
    Term_ const* a = sig.c("a");
    Term_ const* b = sig.c("b");
    Term_ const* x = tm.make_constant(tm.make_symbol("x", tm.get_integer_type()));
    Term_ const* q = tm.make_constant(tm.make_symbol("q", tm.get_bool_type()));
    struct Case {
        Term_ const* atom;
        bool owns;
        bool wants;
    };
    // tell_atom answers with the pair owns, wants. An equality of two constants is wanted but not
    // owned, one with an application inside is owned as well, and an arithmetic atom is neither.
    for (Case c : {Case{sig.eq(a, b), false, true}, Case{sig.eq(sig.F(a), b), true, true}, Case{sig.P(a), true, true},
                   Case{tm.make_leq(x, tm.make_number(QNumber(1))), false, false}}) {
        EXPECT_EQ(std::make_pair(c.owns, c.wants), s.tell_atom(c.atom)) << c.atom->to_str();
    }
    // The solver was given a pointer to these settings, so the change takes effect without
    // building a new solver.
    conf.theory.euf.accept_all_atoms = true;
    EXPECT_EQ(std::make_pair(false, true), s.tell_atom(tm.make_leq(x, x)));
    EXPECT_TRUE(s.is_alien(q));
    EXPECT_FALSE(s.is_alien(sig.F(a)));
    EXPECT_FALSE(s.is_alien(a));
    EXPECT_TRUE(s.is_alien(tm.make_number(QNumber(3))));
    EXPECT_FALSE(s.is_alien(x));
    // An equality is alien here because of its number side, whereas x alone is not.
    EXPECT_TRUE(s.is_alien(tm.make_equal(x, tm.make_number(QNumber(3)))));
    EXPECT_FALSE(s.is_alien(sig.eq(a, sig.F(b))));
    EXPECT_STREQ("euf", s.get_name());
    EXPECT_TRUE(s.is_euf_extension());
}

TEST_F(EufSolverTest, AConflictStopsThePushingOfTheQueue)
{
    CountingTermination term;
    s.set_termination_test(&term);
    Term_ const* a = sig.c("a");
    Term_ const* b = sig.c("b");
    Term_ const* c = sig.c("c");
    Term_ const* ab = tell(sig.eq(a, b));
    Term_ const* bc = tell(sig.eq(b, c));
    Term_ const* ac = tell(sig.eq(a, c));
    Term_ const* pa = tell(sig.P(a));
    EXPECT_TRUE(s.check(false));
    // With nothing queued, check does not poll the termination test at all.
    EXPECT_EQ(0, term.calls);
    s.new_decision_level();
    s.assume(TheoryLit(ab, false));
    s.assume(TheoryLit(bc, false));
    // a = b and b = c already imply a = c, so this negated literal closes the conflict and p(a)
    // behind it is left unpushed.
    s.assume(TheoryLit(ac, true));
    s.assume(TheoryLit(pa, false));
    EXPECT_FALSE(s.check(true));
    EXPECT_EQ(1, term.calls);
    std::vector<TheoryLit> conflict;
    s.get_conflict(conflict);
    ASSERT_EQ(3u, conflict.size());
    // The violated disequality comes first, followed by the equalities that contradict it.
    EXPECT_EQ(TheoryLit(ac, true), conflict[0]);
    EXPECT_EQ(set_of({TheoryLit(ab, false), TheoryLit(bc, false), TheoryLit(ac, true)}), set_of(conflict));
    // The rest of the queue is dropped by the backtrack.
    s.cancel_until(0);
    EXPECT_TRUE(s.check(false));
    EXPECT_NE(s.get_solver()->get_representative(a), s.get_solver()->get_representative(b));
}

TEST_F(EufSolverTest, ImpliedLiteralsAreExplainedOnlyWhenForced)
{
    Term_ const* a = sig.c("a");
    Term_ const* b = sig.c("b");
    Term_ const* ab = tell(sig.eq(a, b));
    Term_ const* pa = tell(sig.P(a));
    Term_ const* pb = tell(sig.P(b));
    s.new_decision_level();
    // p(a) is false and a = b, so p(b) must be false by congruence.
    s.assume(TheoryLit(pa, true));
    s.assume(TheoryLit(ab, false));
    ASSERT_TRUE(s.check(true));
    TheoryLit l;
    std::vector<TheoryLit> implied;
    // A default-constructed literal marks the end of the implied ones.
    while ((l = s.get_next_implied()) != TheoryLit()) {
        implied.push_back(l);
    }
    // Literals already assigned may come back too: the manager skips them.
    ASSERT_EQ(1u, set_of(implied).count(TheoryLit(pb, true)));
    // The literal in out is just a marker. It must survive the unforced request, which returns
    // false, and be gone after the forced one, whose result is compared as a whole.
    std::vector<TheoryLit> out{TheoryLit(a, false)};
    EXPECT_FALSE(s.get_explanation(TheoryLit(pb, true), false, out));
    EXPECT_EQ(1u, out.size());
    ASSERT_TRUE(s.get_explanation(TheoryLit(pb, true), true, out));
    // p(a) entered negated: its literal is the one the search assigned.
    EXPECT_EQ(set_of({TheoryLit(pa, true), TheoryLit(ab, false)}), set_of(out));
    // A literal this solver never implied fails loudly.
    EXPECT_THROW(s.get_explanation(TheoryLit(sig.eq(b, a), false), true, out), TheorySolver::error);
}

TEST_F(EufSolverTest, ReceivedEqualitiesAreReplacedByTheirSendersReasons)
{
    Term_ const* a = sig.c("a");
    Term_ const* b = sig.c("b");
    Term_ const* c = sig.c("c");
    Term_ const* r1 = tm.make_constant(tm.make_symbol("r1", tm.get_bool_type()));
    Term_ const* bc = tell(sig.eq(b, c));
    // a = b from the other solver and b = c give f(a) = f(c), which the negation of this atom will
    // contradict.
    Term_ const* fa_fc = tell(sig.eq(sig.F(a), sig.F(c)));
    s.tell_atom(sig.F(b));
    int destroyed = 0;
    ScriptedEq eq(a, b, {TheoryLit(r1, false)}, &destroyed);
    s.new_decision_level();
    s.assume(&eq);
    // Builds the atom for the received pair again. The solver files its copy under the positive
    // literal of that atom.
    Term_ const* e = make_interface_equality(&tm, a, b);
    ASSERT_NE(nullptr, s.get_teq(TheoryLit(e, false)));
    s.assume(TheoryLit(bc, false));
    s.assume(TheoryLit(fa_fc, true));
    ASSERT_FALSE(s.check(false));
    std::vector<TheoryLit> conflict;
    s.get_conflict(conflict);
    EXPECT_EQ(TheoryLit(fa_fc, true), conflict[0]);
    // The received equality does not appear in the conflict: its sender's reason r1 stands in its
    // place.
    EXPECT_EQ(set_of({TheoryLit(fa_fc, true), TheoryLit(bc, false), TheoryLit(r1, false)}), set_of(conflict));
    // Assuming the atom itself drops the stored copy; its negation would not.
    s.cancel_until(0);
    // The stored copy outlives both the backtrack and the negated literal. The positive literal
    // destroys it, which makes the count 1, since eq itself is still alive on the stack.
    s.assume(TheoryLit(e, true));
    EXPECT_NE(nullptr, s.get_teq(TheoryLit(e, false)));
    s.assume(TheoryLit(e, false));
    EXPECT_EQ(nullptr, s.get_teq(TheoryLit(e, false)));
    EXPECT_EQ(1, destroyed);
}

TEST_F(EufSolverTest, DerivedEqualitiesReachOtherSolversAndExplainThemselves)
{
    TheoryEqPropagator prop;
    Receiver other(&tm);
    prop.subscribe(&s);
    prop.subscribe(&other);
    s.set_eq_propagator(&prop);
    Term_ const* a = sig.c("a");
    Term_ const* b = sig.c("b");
    Term_ const* ab = tell(sig.eq(a, b));
    // f(a) and f(b) must be in the graph before a = b is asserted, or there would be no congruence
    // to derive.
    s.tell_atom(sig.F(a));
    s.tell_atom(sig.F(b));
    s.new_decision_level();
    s.assume(TheoryLit(ab, false));
    ASSERT_TRUE(s.check(true));
    // One equality arrives, the derived f(a) = f(b). The asserted a = b is not sent.
    ASSERT_EQ(1u, other.got.size());
    // Compared as sets because the two sides may come in either order.
    EXPECT_EQ((std::set<Term_ const*>{sig.F(a), sig.F(b)}),
              (std::set<Term_ const*>{other.got[0]->first, other.got[0]->second}));
    std::vector<TheoryLit> why;
    dpll::proof::TheoryProof* proof = nullptr;
    ASSERT_TRUE(other.got[0]->explain(why, &proof));
    EXPECT_EQ(std::vector<TheoryLit>{TheoryLit(ab, false)}, why);
    // explain leaves the caller with a proof to release.
    proof::Proof::release(proof);
    // Once the classes are apart again the equality can no longer be explained.
    s.cancel_until(0);
    EXPECT_FALSE(other.got[0]->explain(why, nullptr));
}

} // namespace
} // namespace bron
