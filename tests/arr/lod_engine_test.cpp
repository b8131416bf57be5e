// The lemmas-on-demand array engine driven directly: registration, the lemma
// stores, backtracking and the complete check over a scripted model of the
// other theories.
#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/configuration.h"
#include "foundation/qnumber.h"
#include "foundation/sort.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/arr/array_lemma_proof.h"
#include "theories/arr/lod_engine.h"
#include "theories/arr/unsimplified_read.h"
#include "theories/euf/euf_solver_interface.h"
#include "arr/lod_test_util.h"
#if BRON_LINUX_BUILD
#include "dpll/dpll_solver.h"
#include "itp/atom_classifier.h"
#endif

namespace bron {
namespace {

// Tests here play the part of the search. They tell atoms to lod so that terms get registered,
// drain the write and extensionality lemmas this queues, script term values in mc, call check, and
// drain again to see which lemmas those values call for. The two drains are kept apart because
// lemmas of every kind leave through the same has_lemmas and get_lemma pair. Table tests call
// make() at the start of a case, after any change of conf. Clauses are compared literal by
// literal, so an expected term must be the very term the engine built.
typedef std::vector<TheoryLit> Clause;

// The base classes are constructed before these members, so tm is ready when the initialisers call
// var. The constants stay in use across make(), which lets a table test start over and keep its
// terms.
struct LodEngineTest : ::testing::Test, testutil::LodEngineBase {
    Term_ const* a = var("a", AI);
    Term_ const* b = var("b", AI);
    Term_ const* i = var("i", I);
    Term_ const* j = var("j", I);
    Term_ const* k = var("k", I);
    Term_ const* e = var("e", I);

    Term_ const* var(std::string const& name, DataType const* t) { return tm.make_constant(tm.make_symbol(name, t)); }
    Term_ const* num(long v) { return tm.make_number(QNumber(v)); }
    Term_ const* rd(Term_ const* x, Term_ const* idx) { return tm.make_array_read(x, idx); }
    Term_ const* wr(Term_ const* x, Term_ const* idx, Term_ const* v) { return tm.make_array_write(x, idx, v); }
    Term_ const* eq(Term_ const* x, Term_ const* y) { return tm.make_equal(x, y); }
    // Overwrites an earlier value of the same term. A term that is not set again keeps its old
    // value until mc.values is cleared, which matters in tests that loop over cases.
    void set(Term_ const* t, long v) { mc.values[t] = num(v); }
    // Tells an atom that holds the term.
    void tell_term(Term_ const* t) { lod->tell_atom(eq(t, var("h" + std::to_string(t->get_id()), I))); }
    // Used for failure messages. A literal is written as a space, a ~ if it is negated, and its
    // atom, so not p or q reads " ~p q". An empty clause gives an empty string.
    static std::string str(Clause const& c)
    {
        std::string s;
        for (TheoryLit l : c) {
            s += (l.is_negated() ? " ~" : " ") + l.atom()->to_str();
        }
        return s;
    }
    // Takes lemmas until none is pending and keeps the order in which the engine gives them. It
    // expects the flags to be exactly 1, so a test whose lemmas also ask for problem atoms must
    // use drain_flags instead.
    std::vector<Clause> drain(std::vector<std::uint64_t>* ids = nullptr)
    {
        std::vector<Clause> out;
        while (lod->has_lemmas()) {
            out.emplace_back();
            TheoryLemmaInfo info = lod->get_lemma(out.back());
            EXPECT_EQ(1u, info.flags);
            EXPECT_EQ(nullptr, info.dependency);
            if (ids != nullptr) {
                // The handle has a pointer's type but carries a running lemma number here, so it
                // is read back as an integer.
                ids->push_back(reinterpret_cast<std::uintptr_t>(info.handle));
            }
        }
        return out;
    }
    // Every pending lemma, with its flags.
    std::vector<Clause> drain_flags(std::vector<std::uint32_t>& flags)
    {
        std::vector<Clause> out;
        while (lod->has_lemmas()) {
            out.emplace_back();
            flags.push_back(lod->get_lemma(out.back()).flags);
        }
        return out;
    }
    // The match is exact in atom and sign. Where a test does not fix which way round the engine
    // builds an equality, it asks for both orders.
    static bool has(Clause const& c, Term_ const* atom, bool negated)
    {
        return std::find(c.begin(), c.end(), TheoryLit(atom, negated)) != c.end();
    }
    // The write lemma of w.
    Clause write_lemma(Term_ const* w)
    {
        // For w = write(a, i, e) this is the unit clause select(w, i) = e. The read must come from
        // make_unsimplified_read to be the same term as in the engine's lemma, since the clauses
        // are compared by literal.
        return {TheoryLit(eq(arr::make_unsimplified_read(&tm, w, w->get_child(1)), w->get_child(2)), false)};
    }
};

TEST_F(LodEngineTest, WriteThenExtensionalityThenRefinementWithIdsAcrossKinds)
{
    EXPECT_EQ((TheorySolver::Stats{{"write lemmas added", "0"},
                                   {"ext lemmas added", "0"},
                                   {"refinement lemmas added", "0"},
                                   {"euf conflicts", "0"}}),
              lod->get_stats());
    Term_ const* w = wr(a, i, e);
    Term_ const* atom = eq(w, b);
    // The first half of the pair says that the engine owns the atom, the second that it was told.
    // An equality between arrays gives true for both.
    EXPECT_EQ(std::make_pair(true, true), lod->tell_atom(atom));
    Term_ const* r1 = rd(a, j);
    Term_ const* r2 = rd(a, k);
    // Registering plain reads of a queues no lemma of its own: the drain below finds just the two
    // that come from w = b.
    tell_term(r1);
    tell_term(r2);
    std::vector<std::uint64_t> ids;
    std::vector<Clause> first = drain(&ids);
    ASSERT_EQ(2u, first.size());
    EXPECT_EQ(write_lemma(w), first[0]);
    // Extensionality says that the arrays are equal or differ at the witness. The clause is
    // therefore the negated equality of the two witness reads, followed by the array equality
    // itself.
    ASSERT_EQ(2u, first[1].size());
    EXPECT_TRUE(first[1][0].is_negated());
    EXPECT_EQ(TheoryLit(atom, false), first[1][1]);
    Term_ const* witness_read = first[1][0].atom()->get_child(0);
    // Position 0 means that the witness name starts with this prefix, not merely that it contains
    // it.
    EXPECT_EQ(0, std::string(witness_read->get_child(1)->get_symbol()->get_name()).find(".array_witness"));

    set(j, 1), set(k, 1), set(r1, 5), set(r2, 7);
    // j and k both have the value 1, but a[j] is 5 and a[k] is 7, which no array allows. The check
    // answers with a lemma and still returns true, because a refinement lemma is not a conflict.
    EXPECT_TRUE(lod->check(false));
    std::vector<Clause> second = drain(&ids);
    ASSERT_EQ(1u, second.size());
    // The numbering runs on over the two drains, so write, extensionality and refinement lemmas
    // draw from one counter and no id is used twice.
    EXPECT_EQ((std::vector<std::uint64_t>{1, 2, 3}), ids);
    EXPECT_EQ((TheorySolver::Stats{{"write lemmas added", "1"},
                                   {"ext lemmas added", "1"},
                                   {"refinement lemmas added", "1"},
                                   {"euf conflicts", "0"}}),
              lod->get_stats());
}

TEST_F(LodEngineTest, AskingForALemmaWhenNoneIsPendingIsAnError)
{
    Clause c;
    // The error must come before the clause is touched, which is why c is still expected to be
    // empty afterwards.
    EXPECT_THROW(lod->get_lemma(c), arr::ArraySolverLOD::error);
    EXPECT_TRUE(c.empty());
}

TEST_F(LodEngineTest, WriteLemmasComeOutLastRegisteredFirstAndAreLogged)
{
    Logger log;
    std::ostringstream text;
    log.out = &text;
    log.verbosity = 4;
    log.enable_section("ARR");
    lod->set_logger(&log);
    Term_ const* w1 = wr(a, i, e);
    Term_ const* w2 = wr(b, j, e);
    tell_term(rd(w1, k));
    tell_term(rd(w2, k));
    std::vector<Clause> got = drain();
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(write_lemma(w2), got[0]);
    EXPECT_EQ(write_lemma(w1), got[1]);
    EXPECT_NE(std::string::npos, text.str().find("Generate Write Lemma: "));
    // The log names the lemma by the term id of its atom. got[1] is the lemma of w1, the write
    // registered first and handed out last.
    EXPECT_NE(std::string::npos, text.str().find(" ==> " + std::to_string(got[1][0].atom()->get_id()) + " .."));
}

TEST_F(LodEngineTest, TellingAnArrayEqualityTwiceMakesOneWitness)
{
    Term_ const* atom = eq(a, b);
    lod->tell_atom(atom);
    lod->tell_atom(atom);
    // The second telling finds the equality registered, so it adds neither a second lemma nor a
    // second notification.
    EXPECT_EQ(1u, drain().size());
    EXPECT_EQ(1u, mc.notified.size());
    // An atom without array terms is told but not owned.
    EXPECT_EQ(std::make_pair(false, true), lod->tell_atom(eq(i, j)));
}

TEST_F(LodEngineTest, WitnessIsFreshEvenWhenTheUserDeclaredItsName)
{
    Term_ const* atom = eq(a, b);
    // The name is the witness prefix followed by the id of the equality, and the constant exists
    // before the equality is told. A witness looked up by name alone would then be the user's own
    // constant.
    std::string name = ".array_witness" + std::to_string(atom->get_id());
    Term_ const* users = var(name, I);
    lod->tell_atom(atom);
    std::vector<Clause> got = drain();
    ASSERT_EQ(1u, got.size());
    // The path goes from the first literal's atom, the equality of the witness reads, to its left
    // read and on to that read's index.
    Term_ const* witness = got[0][0].atom()->get_child(0)->get_child(1);
    EXPECT_NE(users, witness);
    EXPECT_EQ(I, witness->get_symbol()->get_output_type());
    // Removed and told again, the equality keeps its witness.
    lod->retract_atom(atom);
    lod->tell_atom(atom);
    got = drain();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(witness, got[0][0].atom()->get_child(0)->get_child(1));
}

TEST_F(LodEngineTest, ConstantArrayWitnessReadIsTheElement)
{
    Term_ const* c0 = tm.make_array_const(AI, num(0));
    Term_ const* atom = eq(c0, b);
    lod->tell_atom(atom);
    std::vector<Clause> got = drain();
    ASSERT_EQ(1u, got.size());
    Term_ const* e_atom = got[0][0].atom();
    // Reading the constant array at the witness gives its element, so the atom is 0 = select(b,
    // witness) and not an equality of two reads. Either side may hold the 0.
    EXPECT_TRUE(e_atom->get_child(0) == num(0) || e_atom->get_child(1) == num(0));
}

// A lemma handed out under a backtrack point loses its clause at the pop: a
// term still registered must give it again, a removed one must not.
TEST_F(LodEngineTest, LemmasOfPoppedBacktrackPointsAreQueuedAgain)
{
    struct Case {
        char const* name;
        bool told_before_push;
        bool array_equality;
    };
    for (Case c : {Case{"write at base", true, false}, Case{"write under push", false, false},
                   Case{"equality at base", true, true}, Case{"equality under push", false, true}}) {
        SCOPED_TRACE(c.name);
        make();
        // Both kinds of atom queue exactly one lemma: a = b its extensionality lemma, and the read
        // over write(a, i, e) the write lemma of that write.
        Term_ const* atom = c.array_equality ? eq(a, b) : eq(rd(wr(a, i, e), j), k);
        if (c.told_before_push) {
            lod->tell_atom(atom);
        }
        lod->push_backtrack_point();
        if (!c.told_before_push) {
            lod->tell_atom(atom);
        }
        std::vector<Clause> under = drain();
        ASSERT_EQ(1u, under.size());
        // The retraction comes before the pop, so the pop already finds the term unregistered and
        // has no reason to queue its lemma again.
        if (!c.told_before_push) {
            lod->retract_atom(atom);
        }
        lod->pop_backtrack_point();
        std::vector<Clause> after = drain();
        if (c.told_before_push) {
            // Whole clauses are compared, so the equality must come back with the same witness and
            // not with a new one.
            EXPECT_EQ(under, after);
        } else {
            EXPECT_TRUE(after.empty());
        }
    }
}

TEST_F(LodEngineTest, PendingLemmasOfRemovedTermsAreDroppedAtThePop)
{
    lod->push_backtrack_point();
    Term_ const* atom = eq(rd(wr(a, i, e), j), k);
    lod->tell_atom(atom);
    lod->tell_atom(eq(a, b));
    // The write lemma has not been handed out yet, so the pop has to deal with an entry still in
    // the queue whose term is gone.
    lod->retract_atom(atom);
    lod->pop_backtrack_point();
    std::vector<Clause> got = drain();
    ASSERT_EQ(1u, got.size());
    // Two literals identify the extensionality lemma of a = b, as a write lemma has just one. That
    // equality was not retracted, so its lemma stays although it was told under the popped point.
    EXPECT_EQ(2u, got[0].size());
}

// select(store(a, i, e), j) against select(a, j).
TEST_F(LodEngineTest, ReadThroughAWrite)
{
    struct Case {
        char const* name;
        long vi, vj, vr, vr2;
        bool lemma;
    };
    // In the first case i = j = 1, so the read gets e = 5 and the 7 in a[j] is hidden by the
    // write. In the last, i = 1 and j = 2, so the read passes the write and must equal a[j], yet
    // the values are 5 and 7.
    for (Case c : {Case{"read at the write's own index stops there", 1, 1, 5, 7, false},
                   Case{"reads agree", 1, 2, 5, 5, false}, Case{"reads differ", 1, 2, 5, 7, true}}) {
        SCOPED_TRACE(c.name);
        make();
        Term_ const* w = wr(a, i, e);
        Term_ const* r = rd(w, j);
        Term_ const* r2 = rd(a, j);
        tell_term(r);
        tell_term(r2);
        // Takes out the write lemma, so that the count after the check covers refinement lemmas
        // alone.
        drain();
        mc.values.clear();
        set(i, c.vi), set(j, c.vj), set(e, 5), set(r, c.vr), set(r2, c.vr2);
        EXPECT_TRUE(lod->check(false));
        std::vector<Clause> got = drain();
        ASSERT_EQ(c.lemma ? 1u : 0u, got.size());
        if (c.lemma) {
            // Either the read index is the write index, or the two reads agree.
            EXPECT_EQ(2u, got[0].size()) << str(got[0]);
            EXPECT_TRUE(has(got[0], eq(i, j), false) || has(got[0], eq(j, i), false));
            EXPECT_TRUE(has(got[0], eq(r, r2), false) || has(got[0], eq(r2, r), false));
        }
    }
}

TEST_F(LodEngineTest, IndicesWithEqualValuesGiveTheirNegatedEquality)
{
    Term_ const* r1 = rd(a, i);
    Term_ const* r2 = rd(a, j);
    tell_term(r1);
    tell_term(r2);
    set(i, 3), set(j, 3), set(r1, 1), set(r2, 2);
    lod->check(false);
    std::vector<Clause> got = drain();
    ASSERT_EQ(1u, got.size());
    ASSERT_EQ(2u, got[0].size());
    // The clash rests on i = j being true in the model, so the equality enters negated. Passing a
    // write rests on the indices being different, and there the equality enters positively.
    EXPECT_TRUE(has(got[0], eq(i, j), true));
    EXPECT_TRUE(has(got[0], eq(r1, r2), false));
}

TEST_F(LodEngineTest, ConstantArrayReadEndsWithTheElementEquality)
{
    Term_ const* c0 = tm.make_array_const(AI, num(0));
    Term_ const* w = wr(c0, i, e);
    Term_ const* r = rd(w, j);
    tell_term(r);
    drain();
    set(i, 1), set(j, 2), set(e, 4), set(r, 9);
    // With i = 1 and j = 2 the read passes the write and arrives at the constant array, whose
    // element is 0, while the model gives the read 9. The lemma is j = i or 0 = r.
    lod->check(false);
    std::vector<Clause> got = drain();
    ASSERT_EQ(1u, got.size());
    // The element equality is expected as the last literal and with the element on the left. The
    // index equality before it may be either way round.
    EXPECT_EQ(TheoryLit(eq(num(0), r), false), got[0].back());
    EXPECT_TRUE(has(got[0], eq(j, i), false) || has(got[0], eq(i, j), false));
}

TEST_F(LodEngineTest, NoFreshModelMeansNoWork)
{
    Term_ const* r1 = rd(a, i);
    Term_ const* r2 = rd(a, j);
    tell_term(r1);
    tell_term(r2);
    set(i, 3), set(j, 3), set(r1, 1), set(r2, 2);
    // The values above would call for a lemma, as in the test on indices with equal values. That
    // none appears is due to this switch alone.
    mc.due = false;
    EXPECT_TRUE(lod->check(false));
    EXPECT_TRUE(lod->check(true));
    // The counter stands at 1 after two calls, so the two kinds of check do not both ask for a
    // model.
    EXPECT_EQ(1, mc.computes);
    EXPECT_FALSE(lod->has_lemmas());
}

TEST_F(LodEngineTest, WitnessReadsOfArraysEqualInEufAreNotFed)
{
    for (bool equal : {true, false}) {
        SCOPED_TRACE(equal);
        make();
        Term_ const* atom = eq(a, b);
        lod->tell_atom(atom);
        std::vector<Clause> ext = drain();
        ASSERT_EQ(1u, ext.size());
        Term_ const* e_atom = ext[0][0].atom();
        // The search tells the lemma's atoms: the witness reads become registered.
        lod->tell_atom(e_atom);
        lod->assume(TheoryLit(atom, false));
        // The engine hears a = b as true in both rounds, and only the first also merges the arrays
        // in euf. The different outcome therefore comes from euf's classes and not from the
        // engine's own assumptions.
        if (equal) {
            euf->tell_atom(atom);
            euf->assume(TheoryLit(atom, false));
            ASSERT_TRUE(euf->check(false));
        }
        Term_ const* w = e_atom->get_child(0)->get_child(1);
        set(w, 1), set(e_atom->get_child(0), 1), set(e_atom->get_child(1), 2);
        lod->check(false);
        // The model has a[w] = 1 and b[w] = 2. Once euf holds a and b equal, congruence already
        // covers the two witness reads and no lemma is due. Without the merge, the engine has to
        // give one itself.
        EXPECT_EQ(equal ? 0u : 1u, drain().size());
    }
}

// The constant array's side of the extensionality lemma is its element, no
// read at the witness: a read there must reach its array while the equality
// holds (it was skipped, and a[i] and a[j] kept two values at one index).
TEST_F(LodEngineTest, ConstantArrayElementReadIsFedWhileTheEqualityHolds)
{
    Term_ const* ai = rd(a, i);
    Term_ const* aj = rd(a, j);
    // The element of the constant array is the read a[i] itself, so the extensionality atom is
    // a[i] = select(b, witness).
    Term_ const* atom = eq(b, tm.make_array_const(AI, ai));
    lod->tell_atom(atom);
    std::vector<Clause> ext = drain();
    ASSERT_EQ(1u, ext.size());
    Term_ const* e_atom = ext[0][0].atom();
    // There is no tell_term for ai. It reaches the engine as the element of the constant array and
    // as one side of this atom.
    lod->tell_atom(e_atom);
    tell_term(aj);
    lod->assume(TheoryLit(atom, false));
    euf->tell_atom(atom);
    euf->assume(TheoryLit(atom, false));
    ASSERT_TRUE(euf->check(false));
    // The side that is not ai is the read of b at the witness. Both orders are handled because the
    // equality may be built either way.
    Term_ const* wb = e_atom->get_child(0) == ai ? e_atom->get_child(1) : e_atom->get_child(0);
    set(wb->get_child(1), 7), set(wb, 5), set(i, 1), set(j, 1), set(ai, 5), set(aj, 6);
    // The witness read and a[i] are both 5, so the constant array itself is satisfied. The clash
    // is between a[i] = 5 and a[j] = 6 while i and j both have the value 1.
    lod->check(false);
    std::vector<Clause> got = drain();
    ASSERT_EQ(1u, got.size()) << (got.empty() ? "" : str(got[0]));
    EXPECT_TRUE(has(got[0], eq(aj, ai), false) || has(got[0], eq(ai, aj), false)) << str(got[0]);
}

// EUF keeps arrays apart that no equality names, while the model may make
// them equal: applications over them with different values need the arrays'
// equality as a variable of the search (its extensionality lemma or
// congruence then decides). The model of g(a) = 0, g(b) = 1 had a = b.
TEST_F(LodEngineTest, ApplicationsOverArraysApartMakeTheArraysEqualityAnAtom)
{
    struct Case {
        char const* name;
        long ga, gb; // values of the applications
        long i, j;   // values of the second arguments
        bool joined; // a = b holds in EUF
        bool told;   // a = b is an atom already
        bool atom;   // the check asks for (a = b) as an atom
    };
    // In the first case g(a, 2) = 0 and g(b, 2) = 1, so a and b must differ, and the search needs
    // a = b to decide on. With second arguments 2 and 5 the values may differ anyway, and with a
    // and b joined congruence is EUF's work.
    std::vector<Case> cases = {
        {"different values at one point", 0, 1, 2, 2, false, false, true},
        {"equal values", 3, 3, 2, 2, false, false, false},
        {"different points", 0, 1, 2, 5, false, false, false},
        {"arrays equal in EUF", 0, 1, 2, 2, true, false, false},
        {"the equality is an atom already", 0, 1, 2, 2, false, true, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        mc.values.clear();
        Symbol const* g = tm.make_symbol("g", tm.get_function_type({AI, I}, I));
        Term_ const* ga = tm.make_term(g, {a, i});
        Term_ const* gb = tm.make_term(g, {b, j});
        // The applications go to euf as well as to lod, because the check compares their arguments
        // by EUF's classes.
        for (Term_ const* t : {ga, gb}) {
            Term_ const* atom = eq(t, var("h" + std::to_string(t->get_id()), I));
            lod->tell_atom(atom);
            euf->tell_atom(atom);
        }
        Term_ const* ab = eq(a, b);
        if (c.joined) {
            euf->tell_atom(ab);
            euf->assume(TheoryLit(ab, false));
        }
        ASSERT_TRUE(euf->check(false));
        if (c.told) {
            lod->tell_atom(ab);
            // Telling a = b queues its extensionality lemma. It is removed here so that the check
            // is seen to add nothing.
            drain();
        }
        set(ga, c.ga), set(gb, c.gb), set(i, c.i), set(j, c.j);
        EXPECT_TRUE(lod->check(false));
        std::vector<std::uint32_t> flags;
        std::vector<Clause> got = drain_flags(flags);
        if (!c.atom) {
            EXPECT_TRUE(got.empty()) << str(got.empty() ? Clause() : got[0]);
            continue;
        }
        ASSERT_EQ(1u, got.size());
        // The clause a = b or not a = b is always true and rules nothing out. Its use is to bring
        // the atom into the search.
        EXPECT_EQ((Clause{TheoryLit(ab, false), TheoryLit(ab, true)}), got[0]) << str(got[0]);
        EXPECT_EQ(std::uint32_t(TLEMMA_PROBLEM_CLAUSE | TLEMMA_PROBLEM_ATOMS), flags[0]);
    }
}

TEST_F(LodEngineTest, LevelOrderPutsReadsWithoutALevelLast)
{
    std::vector<Term_ const*> rs;
    hsh::HashMap<Term_ const*, std::int32_t> levels;
    // The level -1 stands for a read without a level. Two of these and two zeros are included to
    // exercise ties.
    std::int32_t given[] = {2, -1, 0, 1, -1, 0};
    for (std::size_t n = 0; n < 6; ++n) {
        rs.push_back(rd(a, var("x" + std::to_string(n), I)));
        levels[rs.back()] = given[n];
    }
    // The comparator keeps a pointer to the map, so levels must outlive it and the sort below.
    arr::ArraySolverLOD::TermLevelLt less{&levels};
    // Checks that no read is before itself, that no two are before each other, and that the order
    // is transitive. A sort may rely on these, and treating -1 as a special case can easily break
    // them.
    for (Term_ const* x : rs) {
        EXPECT_FALSE(less(x, x));
        for (Term_ const* y : rs) {
            EXPECT_FALSE(less(x, y) && less(y, x));
            for (Term_ const* z : rs) {
                if (less(x, y) && less(y, z)) {
                    EXPECT_TRUE(less(x, z));
                }
            }
        }
    }
    std::vector<Term_ const*> sorted = rs;
    sortimpl::sort(sorted.begin(), sorted.size(), less);
    // The levels 2, -1, 0, 1, -1, 0 give the positions 2 and 5 (level 0), 3 (level 1), 0 (level
    // 2), then 1 and 4 without a level. Reads that tie are expected in the order of their
    // creation.
    EXPECT_EQ((std::vector<Term_ const*>{rs[2], rs[5], rs[3], rs[0], rs[1], rs[4]}), sorted);
}

TEST_F(LodEngineTest, ConstantBasesInOneClassNeedAnIndexNoWriteCovers)
{
    struct Case {
        char const* name;
        bool bool_index;
        bool lemma;
    };
    // A 1-bit index has just the values 0 and 1. The two writes put 1 at both, so x can equal the
    // array of ones. Over Int, the single write at p leaves other indices where x is 0 and c1 is
    // 1.
    for (Case c : {Case{"1-bit index, two writes cover it", true, false}, Case{"Int index", false, true}}) {
        SCOPED_TRACE(c.name);
        make();
        DataType const* idx = c.bool_index ? tm.get_bv_type(1) : I;
        DataType const* at = tm.get_array_type(idx, I);
        Term_ const* c0 = tm.make_array_const(at, num(0));
        Term_ const* c1 = tm.make_array_const(at, num(1));
        Term_ const* x = c.bool_index ? wr(wr(c0, tm.make_bv_number(QNumber(1), 1), num(1)), tm.make_bv_number(QNumber(0), 1), num(1))
                                      : wr(c0, var("p", I), num(1));
        Term_ const* atom = eq(x, c1);
        lod->tell_atom(atom);
        drain();
        euf->tell_atom(atom);
        euf->assume(TheoryLit(atom, false));
        ASSERT_TRUE(euf->check(false));
        lod->assume(TheoryLit(atom, false));
        // No values are scripted: the clash comes from two different constant bases in one class,
        // not from the values of reads.
        lod->check(false);
        std::vector<Clause> got = drain();
        // The check may add other lemmas too, so only short clauses that open with the negated
        // equality are counted. The test then asks for at least one or for none, not for an exact
        // number of lemmas.
        std::size_t units = 0;
        for (Clause const& l : got) {
            // ¬(x = c1), and (0 = 1) unless the manager folds it to false.
            units += !l.empty() && l[0] == TheoryLit(atom, true) && l.size() <= 2 ? 1 : 0;
        }
        if (c.lemma) {
            EXPECT_LE(1u, units);
        } else {
            EXPECT_EQ(0u, units);
        }
    }
}

TEST_F(LodEngineTest, WithEufOffAPrivateSolverFindsConflicts)
{
    // Must be set before make(), so that the engine is set up with EUF off.
    conf.theory.euf.enabled = false;
    make();
    Term_ const* c = var("c", AI);
    Term_ const* ab = eq(a, b);
    Term_ const* bc = eq(b, c);
    Term_ const* ac = eq(a, c);
    for (Term_ const* t : {ab, bc, ac}) {
        lod->tell_atom(t);
    }
    // Opens a level above 0, so that cancel_until(0) below has the three assumptions to take back.
    lod->new_decision_level();
    lod->assume(TheoryLit(ab, false));
    lod->assume(TheoryLit(bc, false));
    lod->assume(TheoryLit(ac, true));
    // a = b and b = c force a = c, which is assumed false. All three literals are needed, hence
    // the conflict size of 3.
    EXPECT_FALSE(lod->check(true));
    Clause conflict;
    lod->get_conflict(conflict);
    EXPECT_EQ(3u, conflict.size());
    // Entry 3 is the "euf conflicts" counter, in the order the first test spells out.
    EXPECT_EQ("1", lod->get_stats()[3].second);
    // The shared solver was told nothing.
    EXPECT_EQ(nullptr, euf->get_solver()->find_node(ab));
    lod->cancel_until(0);
    EXPECT_TRUE(lod->check(true));
}

TEST_F(LodEngineTest, LazyLemmasStopAtTheFirstConflictingLevel)
{
    for (bool lazy : {true, false}) {
        SCOPED_TRACE(lazy);
        conf.theory.arr.lazy_lemmas = lazy;
        make();
        Term_ const* r[4] = {rd(a, i), rd(a, j), rd(b, i), rd(b, j)};
        Term_ const* atoms[2] = {eq(r[0], r[1]), eq(r[2], r[3])};
        for (int n = 0; n < 2; ++n) {
            lod->tell_atom(atoms[n]);
            // The two atoms get decision levels 1 and 2, so the two violated pairs of reads belong
            // to different levels.
            lod->new_decision_level();
            lod->assume(TheoryLit(atoms[n], true));
        }
        drain();
        set(i, 1), set(j, 1), set(r[0], 1), set(r[1], 2), set(r[2], 3), set(r[3], 4);
        // i and j are both 1, yet the reads of a are 1 and 2 and those of b are 3 and 4. Both
        // arrays need a lemma; the lazy setting stops after one.
        lod->check(false);
        EXPECT_EQ(lazy ? 1u : 2u, drain().size());
    }
}

TEST_F(LodEngineTest, BooleanIndicesTakeTheirAtomsTruthValues)
{
    // Reads of one Bool-indexed array; a lemma may name only atoms (here
    // p, q and equalities of elements), never a connective or an equivalence.
    struct Case {
        char const* name;
        int p, q; // 1 true, 0 false, -1 no value
        long vr, vr2;
        std::vector<std::pair<char, bool>> lits; // 'p', 'q' or 'r' (the reads' equality), negated
    };
    // With p true and q false, p and not q are both true and select one cell, so reads of 1 and 2
    // need a lemma. With q true, not q is false, the cells are different and the values may
    // differ.
    std::vector<Case> cases = {
        {"p has no value: (p or not p) makes it a variable", -1, 0, 1, 2, {{'p', false}, {'p', true}}},
        {"p and not q select one cell: the reads agree", 1, 0, 5, 5, {}},
        {"p and not q select one cell", 1, 0, 1, 2, {{'p', true}, {'q', false}, {'r', false}}},
        {"p and not q select different cells", 1, 1, 1, 2, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        mc.values.clear();
        // Must be lifted before the reads are built, because their indices are Boolean terms such
        // as not q.
        tm.bool_args_forbidden = false;
        DataType const* ab = tm.get_array_type(tm.get_bool_type(), I);
        Term_ const* x = var("x", ab);
        Term_ const* p = var("p", tm.get_bool_type());
        Term_ const* q = var("q", tm.get_bool_type());
        Term_ const* r = rd(x, p);
        Term_ const* r2 = rd(x, tm.make_not(q));
        tell_term(r);
        tell_term(r2);
        // A -1 leaves the atom out of mc.values altogether, which is how the scripted model says
        // that it has no value.
        for (auto pv : {std::make_pair(p, c.p), std::make_pair(q, c.q)}) {
            if (pv.second >= 0) {
                mc.values[pv.first] = pv.second == 1 ? tm.make_true() : tm.make_false();
            }
        }
        set(r, c.vr), set(r2, c.vr2);
        EXPECT_TRUE(lod->check(false));
        std::vector<std::uint32_t> flags;
        std::vector<Clause> got = drain_flags(flags);
        if (c.lits.empty()) {
            EXPECT_TRUE(got.empty()) << str(got.empty() ? Clause() : got[0]);
            continue;
        }
        ASSERT_EQ(1u, got.size());
        // The size check together with the search for the listed literals leaves no room for an
        // extra one, such as an equivalence between the indices.
        EXPECT_EQ(c.lits.size(), got[0].size()) << str(got[0]);
        for (auto l : c.lits) {
            bool found = l.first == 'r' ? has(got[0], eq(r2, r), l.second) || has(got[0], eq(r, r2), l.second)
                                        : has(got[0], l.first == 'p' ? p : q, l.second);
            EXPECT_TRUE(found) << l.first << " in" << str(got[0]);
        }
        // The atom without a value becomes a problem variable, so that the model keeps its value.
        EXPECT_EQ(c.p < 0 ? std::uint32_t(TLEMMA_PROBLEM_CLAUSE | TLEMMA_PROBLEM_ATOMS)
                          : std::uint32_t(TLEMMA_PROBLEM_CLAUSE),
                  flags[0]);
    }
}

TEST_F(LodEngineTest, BooleanIndicesPastAWriteNameTheAtomsOfEveryIndex)
{
    // A read at p passes a write at (p and q) with p true and q false: with
    // those values the reads must agree, so the lemma is not p, or q, or they agree.
    tm.bool_args_forbidden = false;
    DataType const* ab = tm.get_array_type(tm.get_bool_type(), I);
    Term_ const* x = var("x", ab);
    Term_ const* p = var("p", tm.get_bool_type());
    Term_ const* q = var("q", tm.get_bool_type());
    Term_ const* r = rd(wr(x, tm.make_and(p, q), e), p);
    Term_ const* r2 = rd(x, p);
    tell_term(r);
    tell_term(r2);
    // Discards the earlier lemmas without looking at their flags, where drain would insist on the
    // value 1.
    while (lod->has_lemmas()) {
        Clause skip;
        lod->get_lemma(skip);
    }
    mc.values[p] = tm.make_true();
    mc.values[q] = tm.make_false();
    set(e, 7), set(r, 1), set(r2, 2);
    lod->check(false);
    std::vector<Clause> got = drain();
    ASSERT_EQ(1u, got.size());
    // The literals are made of p and q alone. The write's index, p and q, does not appear as an
    // atom of its own.
    ASSERT_EQ(3u, got[0].size()) << str(got[0]);
    EXPECT_TRUE(has(got[0], p, true)) << str(got[0]);
    EXPECT_TRUE(has(got[0], q, false)) << str(got[0]);
    EXPECT_TRUE(has(got[0], eq(r, r2), false) || has(got[0], eq(r2, r), false)) << str(got[0]);
}

#if BRON_LINUX_BUILD
TEST_F(LodEngineTest, LemmaProofsAreHandedOverOnce)
{
    // Switched on without a new make(), so the running engine has to take this setting from conf.
    conf.proof_generation = true;
    Term_ const* w = wr(a, i, e);
    lod->tell_atom(eq(w, b));
    Clause c;
    lod->get_lemma(c);
    // Passes the proof of the lemma just taken to the caller, who must release it. The engine
    // keeps nothing back, so take_last_proof then returns null.
    arr::LemmaProof* p = lod->get_lemma_proof();
    ASSERT_NE(nullptr, dynamic_cast<arr::WriteProof*>(p));
    EXPECT_EQ(w, static_cast<arr::WriteProof*>(p)->write);
    EXPECT_EQ(i, static_cast<arr::WriteProof*>(p)->index);
    EXPECT_EQ(nullptr, lod->take_last_proof());
    proof::Proof::release(p);
    lod->get_lemma(c);
    p = lod->take_last_proof();
    ASSERT_NE(nullptr, dynamic_cast<arr::ExtProof*>(p));
    EXPECT_EQ(w, static_cast<arr::ExtProof*>(p)->first);
    EXPECT_EQ(b, static_cast<arr::ExtProof*>(p)->second);
    // The proof's index is the witness, the same term at which the lemma's reads are made.
    EXPECT_EQ(c[0].atom()->get_child(0)->get_child(1), static_cast<arr::ExtProof*>(p)->index);
    proof::Proof::release(p);
    // An unclaimed proof is released with the engine.
    Term_ const* r1 = rd(a, j);
    Term_ const* r2 = rd(a, k);
    tell_term(r1);
    tell_term(r2);
    drain();
    set(j, 1), set(k, 1), set(r1, 5), set(r2, 7);
    lod->check(false);
    lod->get_lemma(c);
    p = lod->take_last_proof();
    ASSERT_NE(nullptr, dynamic_cast<arr::RoWProof*>(p));
    // The read-over-write proof stores the lemma's whole clause, with the literals in the same
    // order.
    EXPECT_EQ(c, static_cast<arr::RoWProof*>(p)->clause);
    proof::Proof::release(p);
}

// Interpolation groups: group 0 knows a, i, x; group 1 knows a, j, y.
struct LodGroupTest : LodEngineTest {
    // Uses conf and tm of the base class, which exist by the time this member is built.
    DpllSolver solver{&conf.dpll, &tm};
    itp::AtomClassifier groups;
    Term_ const* x = var("x", I);
    Term_ const* y = var("y", I);
    Term_ const* ra = rd(a, i);
    Term_ const* rb = rd(a, j);

    LodGroupTest()
    {
        groups.set_solver(&solver);
        file(eq(ra, x), 0);
        file(eq(rb, y), 1);
        lod->set_classifier(&groups);
        lod->set_respect_partition(true);
    }
    // Adds groups until index g exists, so filing into group 1 when there are none makes two. The
    // classifier works on solver variables, so the atom first gets its variable from make_proxy.
    void file(Term_ const* atom, int g)
    {
        while (groups.num_groups() <= g) {
            groups.new_group_index();
        }
        int v;
        solver.make_proxy(atom, &v);
        groups.add_atom(v, g);
    }
};

TEST_F(LodGroupTest, ALemmaOutsideEveryGroupIsStillQueued)
{
    tell_term(ra);
    tell_term(rb);
    set(i, 3), set(j, 3), set(ra, 1), set(rb, 2);
    lod->check(false);
    std::vector<Clause> got = drain();
    // The lemma needs i = j, but i is known to group 0 and j to group 1, so no group has both. It
    // must come out all the same, or the check would accept a model with two values at one index.
    ASSERT_EQ(1u, got.size());
    EXPECT_TRUE(has(got[0], eq(i, j), true));
}
#endif

} // namespace
} // namespace bron
