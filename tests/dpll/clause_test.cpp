/*
 * Pins down the clause record and the proof nodes built on it: field limits, printed form, block
 * reuse and reference counts. Clause_new hands out a clause with one reference, and release gives
 * one back, so the tests pair them by hand. Clauses come either from the plain Clause_new or from
 * an arena whose blocks outlive it. Proof nodes take over the references passed to them, so
 * releasing the top of a chain releases what hangs below it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "dpll/clause.h"
#include "dpll/dpll_proof.h"
#include "foundation/exception.h"

namespace bron {
namespace dpll {
namespace {

TEST(Clause, SizeLimitIsExact)
{
    // Repeating one literal is enough, since Clause_new does not merge duplicates. The limit is
    // 2^24 - 1 = 16777215 literals; one more must throw, and the message names both sizes.
    std::vector<Lit> lits(Clause::MAX_SIZE, mk_lit(1));
    Clause* c = Clause_new(false, 0, lits, false, false);
    EXPECT_EQ(16777215u, c->size());
    release(c);
    lits.push_back(mk_lit(2));
    try {
        Clause_new(false, 0, lits, false, false);
        FAIL();
    } catch (Exception const& e) {
        EXPECT_STREQ("max clause size exceeded (size: 16777216, max: 16777215)", e.what());
    }
}

TEST(Clause, RecordFields)
{
    // The abstraction has one bit per variable modulo 32, whatever the sign: 3 and 35 both give
    // bit 3, and 4 gives bit 4.
    std::vector<Lit> lits{mk_lit(3), mk_lit(35, true), mk_lit(4)};
    Clause* c = Clause_new(false, 7, lits, false, true);
    EXPECT_EQ(1u, c->refcount());
    EXPECT_EQ(0u, c->lbd());
    EXPECT_EQ(7, c->id());
    EXPECT_FALSE(c->learnt());
    EXPECT_TRUE(c->theory());
    EXPECT_EQ((1u << 3) | (1u << 4), c->abstraction()); // 3 and 35 share a bit
    // The value saturates instead of wrapping: 300 is stored as 255, not as 300 - 256 = 44.
    c->set_lbd(300);
    EXPECT_EQ(255u, c->lbd());
    EXPECT_EQ(3u, c->size());
    c->retain();
    EXPECT_EQ(2u, c->refcount());
    EXPECT_TRUE(c->theory()); // flags survive count changes
    release(c);
    EXPECT_EQ(1u, c->refcount());
    release(c);

    Clause* l = Clause_new(true, -3, lits, true, false);
    EXPECT_EQ(-3, l->id());
    EXPECT_TRUE(l->learnt());
    EXPECT_EQ(0.0f, l->activity());
    l->set_activity(2.5f);
    EXPECT_EQ(2.5f, l->activity());
    EXPECT_EQ(0u, l->state());
    EXPECT_EQ(-1, l->guard());
    release(l);

    // A guard variable is left out of the abstraction. Guard 35 leaves bit 3 set by variable 3,
    // while guard 4 clears bit 4, as no other literal maps there.
    Clause* e = Clause_new(true, 1, lits, false, false);
    e->set_guard(35);
    EXPECT_EQ((1u << 3) | (1u << 4), e->abstraction());
    e->set_guard(3);
    EXPECT_EQ((1u << 3) | (1u << 4), e->abstraction()); // 35 still sets bit 3
    e->set_guard(4);
    EXPECT_EQ(1u << 3, e->abstraction());
    release(e);
}

TEST(Clause, Printing)
{
    struct Case {
        bool ext;
        int id;
        std::vector<Lit> lits;
        bool learnt;
        bool theory;
        unsigned state;
        char const* text;
    };
    // The rows fix the L and T suffixes for learnt and theory clauses, ~ for a negated literal,
    // and the state letter: 0 prints A, 2 prints I, and 9 prints none.
    std::vector<Case> cases = {
        {false, -1, {}, false, false, 0, "C-1( S:A L:-1 lrnt:0)"},
        {false, 4, {mk_lit(2), mk_lit(0, true)}, true, true, 0, "C4LT(2 ~0 S:A L:-1 lrnt:1)"},
        {true, 5, {mk_lit(1)}, false, false, 2, "C5(1 S:I L:-1 lrnt:0)"},
        {true, 6, {mk_lit(1)}, false, false, 9, "C6(1 S: L:-1 lrnt:0)"},
    };
    for (auto const& k : cases) {
        Clause* c = Clause_new(k.ext, k.id, k.lits, k.learnt, k.theory);
        // Only clauses created with ext true get a state; the other rows expect the A of state 0.
        if (k.ext) {
            c->set_state(k.state);
        }
        std::ostringstream out;
        out << *c;
        EXPECT_EQ(k.text, out.str());
        release(c);
    }
    std::ostringstream out;
    std::vector<Lit> none;
    out << outlits{none} << "|" << outlits{std::vector<Lit>{mk_lit(3, true), mk_lit(0)}};
    EXPECT_EQ("|~3 0", out.str());
}

TEST(Clause, ArenaBlocksAreRecycledBySizeAndOutliveTheirOwner)
{
    std::unique_ptr<ClauseArena, ClauseArena::Orphan> arena(new ClauseArena());
    std::vector<Lit> three{mk_lit(1), mk_lit(2, true), mk_lit(3)};
    std::vector<Lit> four{mk_lit(1), mk_lit(2), mk_lit(3), mk_lit(4)};
    Clause* a = Clause_new(arena.get(), false, 1, three, false, false);
    Clause* b = Clause_new(arena.get(), false, 2, four, true, false);
    release(a);
    // The freed three-literal block serves the next clause of its size only.
    Clause* c = Clause_new(arena.get(), false, 3, four, false, false);
    Clause* d = Clause_new(arena.get(), false, 4, three, false, true);
    // Only the addresses are compared here; the clause behind a is gone, and d now lives in its
    // block. That is also why a is missing from the releases at the end.
    EXPECT_NE(a, c);
    EXPECT_EQ(a, d);
    EXPECT_EQ(4, d->id());
    EXPECT_TRUE(d->theory());
    EXPECT_EQ(three, std::vector<Lit>(d->begin(), d->end()));
    // Longer than an arena block: from the C library, released the same way.
    std::vector<Lit> long_lits(200, mk_lit(5));
    Clause* e = Clause_new(arena.get(), true, 5, long_lits, false, false);
    EXPECT_EQ(200u, e->size());
    EXPECT_EQ(-1, e->guard());
    // More clauses than one chunk holds, each intact.
    std::vector<Clause*> many;
    for (int i = 0; i < 100000; ++i) {
        many.push_back(Clause_new(arena.get(), false, i, std::vector<Lit>{mk_lit(i), mk_lit(i + 1, true)}, false, false));
    }
    for (int i = 0; i < 100000; ++i) {
        ASSERT_EQ(i, many[i]->id());
        ASSERT_EQ(mk_lit(i + 1, true), (*many[i])[1]);
    }
    b->retain();
    release(b);
    // The owner goes first; the blocks stay valid until their last release.
    arena.reset();
    EXPECT_EQ(4u, b->size());
    EXPECT_TRUE(b->learnt());
    for (Clause* m : many) {
        release(m);
    }
    for (Clause* m : {b, c, d, e}) {
        release(m);
    }
}

// Counts destructor runs, so the test can tell when the last reference to a node went.
struct Counted : bron::proof::Proof {
    int* deleted;
    explicit Counted(int* d) : deleted(d) {}
    ~Counted() override { ++*deleted; }
};

TEST(ProofNodes, ReleasingAChainReleasesItsSubgraph)
{
    Clause* c = Clause_new(false, 1, {mk_lit(0), mk_lit(1)}, false, false);
    // The second reference is for hyp, which takes it over without raising the count.
    c->retain();
    auto* hyp = new proof::ClauseHyp(c);
    int deleted = 0;
    auto* shared = new Counted(&deleted);
    auto* chain1 = new proof::BooleanResolutionChain(hyp);
    // Each chain takes over one reference, so shared goes from 1 to 3 before its creator lets go.
    // Releasing chain1 then leaves 1, and chain2 drops the last.
    shared->retain();
    chain1->add_to_chain(mk_lit(1), shared);
    shared->retain();
    auto* chain2 = new proof::BooleanResolutionChain(shared);
    bron::proof::Proof::release(shared); // creator lets go
    EXPECT_EQ(2u, c->refcount());
    bron::proof::Proof::release(chain1);
    EXPECT_EQ(0, deleted);          // still held by chain2
    EXPECT_EQ(1u, c->refcount());   // the hypothesis released its clause
    EXPECT_EQ(mk_lit(0), (*c)[0]);  // and the engine's copy survives
    bron::proof::Proof::release(chain2);
    EXPECT_EQ(1, deleted);
    release(c);

    Clause* u = Clause_new(false, 2, {mk_lit(4)}, false, false);
    // No retain here: the hypothesis gets the only reference to u, so releasing the chain frees
    // chain, hypothesis and clause.
    auto* a = new proof::AssumptionHyp(u);
    EXPECT_NE(nullptr, dynamic_cast<proof::ClauseHyp*>(a));
    auto* empty_chain = new proof::BooleanResolutionChain(a);
    EXPECT_TRUE(empty_chain->chain.empty());
    EXPECT_EQ(a, empty_chain->first);
    bron::proof::Proof::release(empty_chain);
    // Releasing null must do nothing.
    bron::proof::Proof::release(nullptr);
}

} // namespace
} // namespace dpll
} // namespace bron
