/*
 * Checks the defaults of the solver base class, the ownership rules of equalities and proof nodes,
 * and the way equalities travel between solvers. The ownership tests count destructions through an
 * int that the objects point to, so a forgotten release shows up as a count that is too low. The
 * propagator tests share a fixture whose fake solvers write what they receive into one journal,
 * which lets the expected vectors check order as well as content. There an equality goes from its
 * origin to the other subscribers, either at once or as a queued copy that waits for flush.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dpll/dpll_proof.h"
#include "foundation/hashtable.h"
#include "terms/term_manager.h"
#include "theory/theory_combination_chain.h"
#include "theory/theory_eq.h"
#include "theory/theory_eq_propagator.h"
#include "theory/theory_solver.h"
#include "theory_test_util.h"

namespace bron {
namespace {

using testutil::CountedProof;

// Members are initialised in declaration order, so tm must come before the terms built from it.
// Keep x before y as well: the copy test asserts that x has the lower id.
struct Terms {
    TermManager tm;
    Term_ const* x = tm.make_constant(tm.make_symbol("x", tm.get_integer_type()));
    Term_ const* y = tm.make_constant(tm.make_symbol("y", tm.get_integer_type()));
    Term_ const* p = tm.make_leq(x, y);
};

// A solver that overrides nothing but its name.
struct Named : TheorySolver {
    Named(TermManager* tm, const char* n) : TheorySolver(tm), n(n) {}
    const char* get_name() const override { return n; }
    const char* n;
};

// The defaults accept literals and equalities, imply nothing and offer no lemmas or model values,
// so a solver can leave these methods alone until it has something to say. The void calls at the
// end have no result to compare; they pass by returning without an exception.
TEST(TheorySolverBase, NeutralAnswers)
{
    Terms t;
    TheorySolver s(&t.tm);
    EXPECT_STREQ("", s.get_name());
    EXPECT_FALSE(s.is_euf_extension());
    EXPECT_EQ(std::make_pair(false, false), s.tell_atom(t.p));
    EXPECT_TRUE(s.assume(TheoryLit(t.p, true)));
    TheoryEq eq(t.x, t.y);
    EXPECT_TRUE(s.assume(&eq));
    EXPECT_TRUE(s.check(true));
    EXPECT_TRUE(s.check(false));
    EXPECT_EQ(TheoryLit(), s.get_next_implied());
    EXPECT_FALSE(s.has_lemmas());
    EXPECT_EQ(nullptr, s.get_model_value(t.x));
    EXPECT_EQ(-1, s.get_model_value_hint(t.x));
    EXPECT_TRUE(s.get_stats().empty());
    EXPECT_FALSE(s.is_interesting_interface_equality(t.x, t.y));
    EXPECT_EQ(nullptr, s.get_external_proof(nullptr, nullptr));
    s.new_decision_level();
    s.cancel_until(0);
    s.push_backtrack_point();
    s.pop_backtrack_point();
    s.build_model();
    s.notify_interface_term(t.x);
    s.retract_interface_term(t.x);
}

// Unlike the neutral methods, these stand for abilities a solver must supply itself, so the base
// versions throw TheorySolver::error. The texts are compared in full, so rewording a message means
// changing its case here.
TEST(TheorySolverBase, MissingCapabilitiesFailWithTheirMessages)
{
    Terms t;
    // The name matters because two of the expected messages start with it.
    Named s(&t.tm, "la");
    std::vector<TheoryLit> lits;
    // The map is never read by a failing base body; any storage will do.
    alignas(8) char map_storage[64] = {};
    itp::EqItpMap& map = *reinterpret_cast<itp::EqItpMap*>(map_storage);
    struct Case {
        std::string message;
        std::function<void()> call;
    };
    // The lambdas capture by reference and run only in the loop below, so s, t, lits and map must
    // outlive this vector.
    std::vector<Case> cases = {
        {"can't retract atom: (" + std::string(t.p->get_symbol()->get_name()) + " _ _)", [&] { s.retract_atom(t.p); }},
        {"can't be in conflict", [&] { s.get_conflict(lits); }},
        {"can't produce proofs", [&] { s.get_conflict_proof(); }},
        {"can't produce proofs", [&] { s.get_implied_proof(TheoryLit(t.p, false)); }},
        {"can't produce proofs", [&] { s.get_lemma_proof(nullptr); }},
        {"can't explain", [&] { s.get_explanation(TheoryLit(t.p, false), true, lits); }},
        {"can't generate lemmas", [&] { s.get_lemma(lits); }},
        {"can't retract lemmas", [&] { s.retract_lemma(nullptr); }},
        {"can't build abstract model", [&] { s.build_abstract_model(); }},
        {"can't check equality of x and y", [&] { s.equal_in_model(t.x, t.y); }},
        {"can't detect alien terms", [&] { s.is_alien(t.x); }},
        {"la: interpolation not supported", [&] { s.get_theory_interpolant(nullptr, nullptr); }},
        {"la: proof splitting not supported",
         [&] { s.split_mixed_proof(nullptr, nullptr, map); }},
    };
    for (Case const& c : cases) {
        try {
            c.call();
            // Reached only if the call returned normally. The failure is not fatal, so the
            // remaining cases still run; an exception of an unrelated type leaves the loop and
            // fails the test.
            ADD_FAILURE() << "no failure: " << c.message;
        } catch (TheorySolver::error const& e) {
            EXPECT_EQ(c.message, e.what());
        }
    }
    // The throwing methods must leave their output vector untouched.
    EXPECT_TRUE(lits.empty());
}

TEST(TheorySolverBase, SettersStoreAndLoggerIsDeletedOnce)
{
    // Locals are destroyed in reverse order, so both loggers are gone before s. Its destructor
    // must therefore neither delete nor use the logger it was last given.
    Terms t;
    TheorySolver s(&t.tm);
    Logger a;
    Logger b;
    s.set_logger(&a); // deletes the solver's own logger
    s.set_logger(&b); // deletes nothing: ASan would report a double or a foreign delete
}

TEST(TheoryEq, CopyOrdersSidesByIdAndPrints)
{
    Terms t;
    ASSERT_LT(t.x->get_id(), t.y->get_id());
    // Built with the higher id first, so the copy has to swap the sides. Copying that copy must
    // then keep the order.
    TheoryEq eq(t.y, t.x);
    TheoryEq* c = eq.new_copy();
    EXPECT_EQ(t.x, c->first);
    EXPECT_EQ(t.y, c->second);
    TheoryEq* cc = c->new_copy();
    EXPECT_EQ(t.x, cc->first);
    EXPECT_EQ(t.y, cc->second);
    EXPECT_EQ("Teq(= x y)", c->to_str());
    std::vector<TheoryLit> reasons{TheoryLit(t.p, false)};
    dpll::proof::TheoryProof* pr = nullptr;
    // The base equality has no explanation to give: it returns false and changes neither the
    // reasons nor the proof pointer.
    EXPECT_FALSE(c->explain(reasons, &pr));
    EXPECT_EQ(1u, reasons.size());
    EXPECT_EQ(nullptr, pr);
    TheoryEq::destroy(c);
    TheoryEq::destroy(cc);
    TheoryEq::destroy(nullptr);
}

TEST(TheoryEq, HashesBySidesAndKeysATable)
{
    Terms t;
    TheoryEq a(t.x, t.y);
    std::uint64_t idx = t.x->get_id();
    // Rotating the first id by 32 bits puts it in the upper half, so the order of the sides
    // counts. Ids 5 and 7 hash to 5 * 2^32 + 7, while the swapped pair gives 7 * 2^32 + 5.
    EXPECT_EQ(((idx << 32) | (idx >> 32)) + t.y->get_id(), hsh::hash<TheoryEq*>()(&a));
    hsh::HashSet<TheoryEq*, hsh::hash<TheoryEq*>, TheoryEq_eq> set;
    set.insert(&a);
    TheoryEq same(t.x, t.y);
    TheoryEq swapped(t.y, t.x);
    // The lookup succeeds through a different object, so the table compares sides and not
    // addresses. The swapped pair is a different key, which is why both sides must be in the same
    // order before a lookup.
    EXPECT_NE(set.end(), set.find(&same));
    EXPECT_EQ(set.end(), set.find(&swapped));
}

TEST(ProofNodes, SharedNodeLivesUntilItsLastHolder)
{
    int gone = 0;
    CountedProof* shared = new CountedProof(&gone);
    // A chain takes over the reference it is given without adding one. The node starts with one
    // reference and this makes two, one for c1 and one for c2; releasing c1 leaves 1 and releasing
    // c2 destroys the node.
    shared->retain(); // a second holder
    auto* c1 = new dpll::proof::BooleanResolutionChain(shared);
    auto* c2 = new dpll::proof::BooleanResolutionChain(new proof::Proof());
    c2->add_to_chain(dpll::mk_lit(0), shared);
    proof::Proof::release(c1);
    EXPECT_EQ(0, gone);
    EXPECT_EQ(1, shared->refcount());
    proof::Proof::release(c2);
    EXPECT_EQ(1, gone);
    proof::Proof* plain = new proof::Proof();
    plain->retain();
    proof::Proof::release(plain);
    proof::Proof::release(plain);
    proof::Proof::release(nullptr);
}

// An equality that counts the destructions of itself and its copies.
struct CountedEq : TheoryEq {
    CountedEq(Term_ const* a, Term_ const* b, int* gone) : TheoryEq(a, b), gone(gone) {}
    ~CountedEq() override { ++*gone; }
    // Overridden so that copies are counted too. It keeps the sides as they are, whereas the base
    // version orders them by id.
    TheoryEq* new_copy() const override { return new CountedEq(first, second, gone); }
    int* gone;
};

// The chain owns what it is given, so one release must free the base, the step equalities and the
// step proofs. Two counted proofs go, one from the base and one from the first step, along with
// two equalities; null equalities and null proofs are accepted as steps.
TEST(TheoryCombinationChain, ReleasesBaseEqualitiesAndStepProofs)
{
    Terms t;
    int proofs_gone = 0;
    int eqs_gone = 0;
    auto* base = new dpll::proof::TheoryProof(nullptr, new CountedProof(&proofs_gone));
    auto* chain = new proof::TheoryCombinationChain(base);
    chain->add_to_chain(new CountedEq(t.x, t.y, &eqs_gone),
                        new dpll::proof::TheoryProof(nullptr, new CountedProof(&proofs_gone)));
    chain->add_to_chain(new CountedEq(t.x, t.y, &eqs_gone), nullptr); // proofs off in the origin
    chain->add_to_chain(nullptr, nullptr);
    proof::Proof::release(chain);
    EXPECT_EQ(2, proofs_gone);
    EXPECT_EQ(2, eqs_gone);
}

// eq holds a pointer to gone and writes to it when destroyed, so gone must be declared before it.
struct PropagatorFixture : ::testing::Test {
    Terms t;
    std::vector<std::string> journal;
    testutil::FakeSolver euf{&t.tm, "euf", &journal};
    testutil::FakeSolver la{&t.tm, "la", &journal};
    testutil::FakeSolver bv{&t.tm, "bv", &journal};
    TheoryEqPropagator prop;
    int gone = 0;
    CountedEq eq{t.x, t.y, &gone};
};

TEST_F(PropagatorFixture, DeliversDirectlyToEveryoneButTheOrigin)
{
    prop.subscribe(&euf);
    // The origin is the only subscriber, so nobody is asked and the result is true.
    EXPECT_TRUE(prop.propagate(&euf, &eq));
    EXPECT_TRUE(journal.empty());
    prop.subscribe(&la);
    prop.subscribe(&bv);
    la.refuse_eq = true;
    // Direct delivery follows subscription order and stops at the first refusal, so bv is not
    // asked after la refuses.
    EXPECT_FALSE(prop.propagate(&euf, &eq));
    EXPECT_EQ((std::vector<std::string>{"la assume_eq Teq(= x y)"}), journal);
    journal.clear();
    la.refuse_eq = false;
    EXPECT_TRUE(prop.propagate(nullptr, &eq)); // an origin that is not subscribed
    EXPECT_EQ(3u, journal.size());
    EXPECT_EQ(0, gone); // direct delivery copies nothing
    prop.unsubscribe(&la);
    // Unsubscribing a second time has no effect, and the remaining solvers keep their order.
    prop.unsubscribe(&la);
    EXPECT_EQ((std::vector<TheorySolver*>{&euf, &bv}), prop.subscribers());
}

TEST_F(PropagatorFixture, HoldQueuesCopiesAndFlushReportsRefusals)
{
    prop.subscribe(&euf);
    prop.subscribe(&la);
    prop.subscribe(&bv);
    la.refuse_eq = true;
    prop.hold();
    // While held, propagate returns true even though la would refuse, because nobody is asked
    // until flush. Sending the same equality twice queues two copies; duplicates are not merged.
    EXPECT_TRUE(prop.propagate(&euf, &eq));
    EXPECT_TRUE(prop.propagate(&euf, &eq));
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(2u, prop.queued());
    // Unlike direct delivery, flush carries on after a refusal: la refuses the first copy and is
    // skipped for the second, while bv receives both. It also ends the hold and destroys the two
    // copies.
    EXPECT_FALSE(prop.flush());
    EXPECT_EQ(&la, prop.refusing_solver());
    // The refusing solver takes nothing more; the others get everything.
    EXPECT_EQ((std::vector<std::string>{"la assume_eq Teq(= x y)", "bv assume_eq Teq(= x y)",
                                        "bv assume_eq Teq(= x y)"}),
              journal);
    EXPECT_EQ(0u, prop.queued());
    EXPECT_EQ(2, gone);
    EXPECT_FALSE(prop.held());
    journal.clear();
    la.refuse_eq = false;
    EXPECT_TRUE(prop.propagate(&euf, &eq)); // direct again
    EXPECT_EQ(2u, journal.size());
    prop.hold();
    // Flushing an empty queue succeeds, and the earlier refusal by la is no longer reported.
    EXPECT_TRUE(prop.flush());
    EXPECT_EQ(nullptr, prop.refusing_solver());
}

TEST_F(PropagatorFixture, QueuedCopiesAreDestroyedWithThePropagator)
{
    auto* p = new TheoryEqPropagator();
    p->subscribe(&la);
    p->hold();
    p->propagate(&euf, &eq);
    delete p;
    // Only the queued copy has been destroyed at this point, since the fixture's own eq is still
    // alive. Deleting the propagator discards the queue without delivering it, so the journal
    // stays empty.
    EXPECT_EQ(1, gone);
    EXPECT_TRUE(journal.empty());
}

} // namespace
} // namespace bron
