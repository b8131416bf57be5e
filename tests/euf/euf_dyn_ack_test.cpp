#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/configuration.h"
#include "theories/euf/euf_solver_interface.h"
#include "egraph_probe.h"
#include "euf_test_util.h"

namespace bron {
namespace {

typedef std::pair<Term_ const*, Term_ const*> TermPair;

// A solver whose E-graph's last explanation the test writes directly, so
// that counting is driven exactly as the check drives it.
struct DynAckTest : ::testing::Test {
    DynAckTest() : sig(tm) {}
    EufSolverInterface& make(int mode, unsigned threshold = 1, unsigned limit = 1000)
    {
        conf.theory.euf.dyn_ack = mode;
        conf.theory.euf.dyn_ack_threshold = threshold;
        conf.theory.euf.dyn_ack_limit = limit;
        s.reset(new EufSolverInterface(&conf.theory.euf, &tm));
        return *s;
    }
    // One counted conflict whose explanation used the pairs.
    void conflict(std::vector<TermPair> const& used, bool at_top = true)
    {
        euf::EgraphProbe::used_congruences(*s->get_solver()) = used;
        euf::EgraphProbe::congruence_at_top(*s->get_solver()) = at_top;
        s->enqueue_dyn_ack_lemmas();
    }
    // Takes the next lemma: (handle, literals).
    std::pair<std::size_t, std::vector<TheoryLit>> next()
    {
        std::vector<TheoryLit> lits;
        TheoryLemmaInfo info = s->get_lemma(lits);
        EXPECT_EQ(2u, info.flags);
        EXPECT_EQ(nullptr, info.dependency);
        return {reinterpret_cast<std::size_t>(info.handle), lits};
    }
    // Whether a clause of equality literals is EUF-valid: its negation is unsatisfiable.
    static bool valid(std::vector<TheoryLit> const& clause)
    {
        std::vector<std::pair<Term_ const*, bool>> negation;
        for (TheoryLit l : clause) {
            negation.emplace_back(l.atom(), l.is_negated());
        }
        return !testutil::brute_force_euf_sat(negation);
    }

    Configuration conf;
    TermManager tm;
    testutil::EufSignature sig;
    std::unique_ptr<EufSolverInterface> s;
};

TEST_F(DynAckTest, IdenticalArgumentsGiveNoLiteral)
{
    make(2);
    Term_ const* a = sig.c("a");
    Term_ const* b = sig.c("b");
    Term_ const* c = sig.c("c");
    Term_ const* gab = sig.G(a, b);
    Term_ const* gac = sig.G(a, c);
    conflict({{gab, gac}});
    ASSERT_TRUE(s->has_lemmas());
    auto l = next();
    EXPECT_EQ(1u, l.first);
    std::vector<TheoryLit> expect{TheoryLit(tm.make_equal(b, c), true), TheoryLit(tm.make_equal(gab, gac), false)};
    EXPECT_EQ(expect, l.second);
    EXPECT_TRUE(valid(l.second));
    EXPECT_FALSE(s->has_lemmas());

    proof::Proof* p = s->get_lemma_proof(reinterpret_cast<void*>(l.first));
    auto* d = dynamic_cast<euf::EqDynAck*>(p);
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(gab, d->get_left());
    EXPECT_EQ(gac, d->get_right());
    EXPECT_EQ(1, p->refcount());
    proof::Proof::release(p);
}

TEST_F(DynAckTest, ThresholdCountsConflictsUntilRetraction)
{
    for (unsigned threshold : {1u, 3u}) {
        make(2, threshold);
        TermPair fab(sig.F(sig.c("a")), sig.F(sig.c("b")));
        for (unsigned i = 1; i < threshold; ++i) {
            conflict({fab});
            EXPECT_FALSE(s->has_lemmas()) << threshold;
        }
        conflict({fab});
        ASSERT_TRUE(s->has_lemmas()) << threshold;
        auto l = next();
        EXPECT_TRUE(valid(l.second));
        // Alive: not counted; then retracted: counted again from zero.
        for (unsigned i = 0; i < threshold + 1; ++i) {
            conflict({fab});
        }
        EXPECT_FALSE(s->has_lemmas());
        s->retract_lemma(reinterpret_cast<void*>(l.first));
        for (unsigned i = 1; i < threshold; ++i) {
            conflict({fab});
        }
        EXPECT_FALSE(s->has_lemmas());
        conflict({fab});
        EXPECT_TRUE(s->has_lemmas()) << threshold;
        auto stats = s->get_stats();
        ASSERT_EQ(9u, stats.size());
        EXPECT_EQ(std::make_pair(std::string("dynamic ackermann lemmas generated"), std::string("1")), stats[7]);
        EXPECT_EQ(std::make_pair(std::string("dynamic ackermann lemmas deleted"), std::string("1")), stats[8]);
    }
}

TEST_F(DynAckTest, PastThresholdWithoutLemmaIsNotQueuedAgain)
{
    make(2, 1, 0);
    TermPair f1(sig.F(sig.c("a")), sig.F(sig.c("b")));
    TermPair f2(sig.F(sig.c("c")), sig.F(sig.c("d")));
    conflict({f1, f2});
    // A limit of 0 never blocks counting, but each lemma empties the queue.
    next();
    EXPECT_FALSE(s->has_lemmas());
    conflict({f1, f2});
    EXPECT_FALSE(s->has_lemmas());
}

TEST_F(DynAckTest, ModeOneCountsOnlyTheTopCongruence)
{
    TermPair f1(sig.F(sig.c("a")), sig.F(sig.c("b")));
    TermPair f2(sig.F(sig.c("c")), sig.F(sig.c("d")));
    struct Case {
        int mode;
        bool at_top;
        std::size_t lemmas;
    } cases[] = {{1, true, 1}, {1, false, 0}, {2, false, 2}, {2, true, 2}};
    for (Case const& c : cases) {
        make(c.mode);
        conflict({f1, f2}, c.at_top);
        std::size_t n = 0;
        for (; s->has_lemmas(); ++n) {
            auto l = next();
            if (n == 0) {
                EXPECT_EQ(TheoryLit(tm.make_equal(f1.first, f1.second), false), l.second.back());
            }
        }
        EXPECT_EQ(c.lemmas, n) << c.mode << c.at_top;
    }
}

TEST_F(DynAckTest, PredicateGivesTwoClausesRetractedSeparately)
{
    make(2);
    Term_ const* a = sig.c("a");
    Term_ const* b = sig.c("b");
    Term_ const* pa = sig.P(a);
    Term_ const* pb = sig.P(b);
    TheoryLit ab(tm.make_equal(a, b), true);
    conflict({{pa, pb}});
    auto first = next();
    EXPECT_TRUE(s->has_lemmas());
    auto second = next();
    EXPECT_FALSE(s->has_lemmas());
    EXPECT_EQ(first.first + 1, second.first);
    EXPECT_EQ((std::vector<TheoryLit>{ab, TheoryLit(pa, true), TheoryLit(pb, false)}), first.second);
    EXPECT_EQ((std::vector<TheoryLit>{ab, TheoryLit(pb, true), TheoryLit(pa, false)}), second.second);
    proof::Proof* p = s->get_lemma_proof(reinterpret_cast<void*>(second.first));
    EXPECT_EQ(pb, static_cast<euf::EqProof*>(p)->get_left());
    proof::Proof::release(p);

    // Retracting the first direction frees only its own entry.
    s->retract_lemma(reinterpret_cast<void*>(first.first));
    conflict({{pb, pa}});
    EXPECT_FALSE(s->has_lemmas());
    conflict({{pa, pb}});
    EXPECT_TRUE(s->has_lemmas());
}

TEST_F(DynAckTest, InterpretedApplicationsNeedTheirTag)
{
    make(2);
    auto* arr = tm.get_array_type(sig.u, sig.u);
    Term_ const* m = tm.make_constant(tm.make_symbol("m", arr));
    TermPair reads(tm.make_array_read(m, sig.c("i")), tm.make_array_read(m, sig.c("j")));
    conflict({reads});
    EXPECT_FALSE(s->has_lemmas());
    // Counted past the threshold: stays dropped while its entry lives.
    s->add_dyn_ack_tag(SymbolTag::ARRAY_READ);
    conflict({reads});
    EXPECT_FALSE(s->has_lemmas());

    make(2);
    s->add_dyn_ack_tag(SymbolTag::ARRAY_READ);
    s->add_dyn_ack_tag(SymbolTag::ARRAY_READ);
    conflict({reads});
    ASSERT_TRUE(s->has_lemmas());
    auto l = next();
    EXPECT_EQ(2u, l.second.size());
}

TEST_F(DynAckTest, LimitStopsCountingUntilARetraction)
{
    make(2, 1, 2);
    std::vector<TermPair> pairs;
    for (int i = 0; i < 4; ++i) {
        std::string n = std::to_string(i);
        pairs.emplace_back(sig.F(sig.c("a" + n)), sig.F(sig.c("b" + n)));
    }
    conflict({pairs[0]});
    auto l0 = next();
    conflict({pairs[1]});
    next();
    // Two alive: nothing is counted.
    conflict({pairs[2]});
    EXPECT_FALSE(s->has_lemmas());
    s->retract_lemma(reinterpret_cast<void*>(l0.first));
    conflict({pairs[3]});
    EXPECT_TRUE(s->has_lemmas());
}

// The conflicts of the check feed the counting: the congruence of one
// conflict's explanation is counted at the next conflict of the cheap check.
TEST_F(DynAckTest, ConflictsOfTheCheckFeedTheCounting)
{
    make(2);
    Term_ const* a = sig.c("a");
    Term_ const* b = sig.c("b");
    Term_ const* e = tm.make_equal(a, b);
    Term_ const* fa = sig.F(a);
    Term_ const* fe = tm.make_equal(fa, sig.F(b));
    s->tell_atom(e);
    s->tell_atom(fe);
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(s->has_lemmas());
        s->new_decision_level();
        s->assume(TheoryLit(e, false));
        s->assume(TheoryLit(fe, true));
        EXPECT_FALSE(s->check(true));
        std::vector<TheoryLit> conflict_lits;
        s->get_conflict(conflict_lits);
        s->cancel_until(0);
    }
    ASSERT_TRUE(s->has_lemmas());
    auto l = next();
    EXPECT_EQ((std::vector<TheoryLit>{TheoryLit(e, true), TheoryLit(fe, false)}), l.second);
}

// Transitivity lemmas: a conflict along the chain a = b = c = d with a != d
// yields "a = b and b = c imply a = c" and "b = c and c = d imply b = d",
// whatever the dynamic Ackermann mode, and a retracted lemma is counted anew.
struct TransitivityTest : DynAckTest {
    // Asserts the chain and the disequality of its ends, collects the conflict.
    void chain_conflict()
    {
        for (Term_ const* e : {ab, bc, cd, ad}) {
            s->tell_atom(e);
        }
        s->new_decision_level();
        for (Term_ const* e : {ab, bc, cd}) {
            s->assume(TheoryLit(e, false));
        }
        s->assume(TheoryLit(ad, true));
        EXPECT_FALSE(s->check(false));
        std::vector<TheoryLit> lits;
        s->get_conflict(lits);
        s->cancel_until(0);
    }
    // The lemmas due, each as a set of literal words.
    std::set<std::set<std::uintptr_t>> drain()
    {
        std::set<std::set<std::uintptr_t>> out;
        while (s->has_lemmas()) {
            auto l = next();
            EXPECT_TRUE(valid(l.second));
            handles.push_back(l.first);
            std::set<std::uintptr_t> words;
            for (TheoryLit x : l.second) {
                words.insert(x.word());
            }
            out.insert(words);
        }
        return out;
    }
    std::set<std::uintptr_t> clause(Term_ const* x, Term_ const* y, Term_ const* implied)
    {
        return {TheoryLit(x, true).word(), TheoryLit(y, true).word(), TheoryLit(implied, false).word()};
    }
    Term_ const* a = sig.c("a");
    Term_ const* b = sig.c("b");
    Term_ const* c = sig.c("c");
    Term_ const* d = sig.c("d");
    Term_ const* ab = tm.make_equal(a, b);
    Term_ const* bc = tm.make_equal(b, c);
    Term_ const* cd = tm.make_equal(c, d);
    Term_ const* ad = tm.make_equal(a, d);
    std::vector<std::size_t> handles;
};

TEST_F(TransitivityTest, ChainedEqualitiesGiveLemmasInEveryMode)
{
    for (int mode = 0; mode <= 2; ++mode) {
        handles.clear();
        make(mode);
        chain_conflict();
        std::set<std::set<std::uintptr_t>> expect{clause(ab, bc, tm.make_equal(a, c)), clause(bc, cd, tm.make_equal(b, d))};
        EXPECT_EQ(expect, drain()) << mode;
        // Alive lemmas are not queued again; a retracted one is.
        chain_conflict();
        EXPECT_FALSE(s->has_lemmas()) << mode;
        s->retract_lemma(reinterpret_cast<void*>(handles[0]));
        chain_conflict();
        EXPECT_EQ(1u, drain().size()) << mode;
    }
}

TEST_F(TransitivityTest, ConclusionIsTheToldAtomOfEitherOrientation)
{
    // c = a told: the conclusion of a = b, b = c is that atom, not a second
    // term a = c for the same fact; once retracted, a = c is made.
    Term_ const* ca = tm.make_equal(c, a);
    Term_ const* ac = tm.make_equal(a, c);
    ASSERT_NE(ca, ac);
    make(0);
    s->tell_atom(ca);
    s->tell_atom(ca);
    chain_conflict();
    std::set<std::set<std::uintptr_t>> expect{clause(ab, bc, ca), clause(bc, cd, tm.make_equal(b, d))};
    EXPECT_EQ(expect, drain());
    // Told twice: one retraction keeps it.
    s->retract_atom(ca);
    s->retract_lemma(reinterpret_cast<void*>(handles[0]));
    s->retract_lemma(reinterpret_cast<void*>(handles[1]));
    chain_conflict();
    EXPECT_EQ(expect, drain());
    s->retract_atom(ca);
    for (std::size_t h : {handles[2], handles[3]}) {
        s->retract_lemma(reinterpret_cast<void*>(h));
    }
    chain_conflict();
    expect = {clause(ab, bc, ac), clause(bc, cd, tm.make_equal(b, d))};
    EXPECT_EQ(expect, drain());
}

TEST_F(TransitivityTest, ThresholdAndLimitApply)
{
    make(0, 2, 1);
    chain_conflict();
    EXPECT_FALSE(s->has_lemmas());
    chain_conflict();
    // Both reach the threshold, the limit lets one through.
    EXPECT_EQ(1u, drain().size());
}

TEST_F(TransitivityTest, NoneWithProofsOrInterpolation)
{
    conf.proof_generation = true;
    make(2);
    chain_conflict();
    EXPECT_FALSE(s->has_lemmas());
    conf.proof_generation = false;
    conf.interpolation = true;
    make(2);
    chain_conflict();
    EXPECT_FALSE(s->has_lemmas());
}

} // namespace
} // namespace bron
