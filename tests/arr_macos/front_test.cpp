// The macOS array front: back end per mode, lemma numbering and order,
// dropped and ignored lemmas, retraction, proofs and interpolation errors.
#if BRON_MACOS_BUILD

#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "arr_macos_test_util.h"
#include "dpll/dpll_solver.h"
#include "itp/atom_classifier.h"
#include "itp/theory_atom_classifier.h"
#include "simplify/std_term_simplifier.h"
#include "terms/symbol.h"
#include "theories/arr/array_lemma_proof.h"
#include "theories/arr/lod_engine.h"
#include "theory/atom_polarity.h"

namespace bron {
namespace {

using arrmac::Front;

// Every atom occurs with one fixed polarity.
struct FixedPolarity : AtomPolarity {
    // The value is handed back unchanged for whatever atom is asked about, so a test picks the
    // polarity answer here rather than through literals.
    explicit FixedPolarity(int p) : p(p) {}
    void add_literal(Term_ const*, bool) override {}
    int polarity(Term_ const*) const override { return p; }
    int p;
};

// Joins the literals in clause order, each followed by one space and a negated one led by ~. An
// expected string must therefore end in a space as well: a clause of p and not q gives "p ~q ".
std::string lits(std::vector<TheoryLit> const& clause)
{
    std::string s;
    for (TheoryLit l : clause) {
        s += (l.is_negated() ? "~" : "") + l.atom()->to_str() + " ";
    }
    return s;
}

TEST(ArrMacFront, TheModeChoosesTheBackEndAndOtherModesAreRefused)
{
    // The refusal is expected from build(); constructing the Front with a bad mode has to succeed,
    // since that happens outside EXPECT_THROW.
    for (int mode : {-1, 2, 7}) {
        Front f(mode);
        EXPECT_THROW(f.build(), TheorySolver::error) << mode;
    }
    for (int mode : {0, 1}) {
        Front f(mode);
        f.build();
        EXPECT_STREQ("arr", f.front->get_name());
        EXPECT_TRUE(f.front->is_euf_extension());
        // Exactly one of the two accessors is non-null, so code that reaches for the engine must
        // know the mode first.
        EXPECT_EQ(mode == 0, f.front->get_engine() != nullptr);
        EXPECT_EQ(mode == 1, f.front->get_lod() != nullptr);
        Term_ const* e = f.eq(f.arr("a"), f.arr("b"));
        EXPECT_TRUE(f.front->assume(TheoryLit(e, false)));
        // The same pair after the same assumption gets 1 in mode 0 and 2 in mode 1, so callers
        // cannot expect one answer from both back ends.
        EXPECT_EQ(mode == 0 ? 1 : 2, f.front->equal_in_model(f.arr("a"), f.arr("b")));
    }
}

TEST(ArrMacFront, ModeOneForwardsToTheLemmasOnDemandEngine)
{
    Front f(1);
    f.build();
    // The statistics are the engine's own list.
    TheorySolver::Stats stats = f.front->get_stats();
    // The size is asserted, not just expected, because the lines below index up to entry 3.
    ASSERT_EQ(4u, stats.size());
    EXPECT_EQ("write lemmas added", stats[0].first);
    EXPECT_EQ("euf conflicts", stats[3].first);
    // Mode 1 gives a proof even for a null handle. Comparing typeid of the object demands exactly
    // arr::LemmaProof, where a dynamic_cast would let a derived class through.
    proof::Proof* p = f.front->get_lemma_proof(nullptr);
    EXPECT_EQ(typeid(arr::LemmaProof), typeid(*p));
    try {
        f.front->get_theory_interpolant(nullptr, p);
        ADD_FAILURE() << "a bare lemma proof has no interpolant";
    } catch (Exception const& e) {
        // A find result of 0 means the message starts with this text; what follows it is left
        // open.
        EXPECT_EQ(0u, std::string(e.what()).find("unknown proof type: ")) << e.what();
    }
    proof::Proof::release(p);
    f.front->retract_lemma(nullptr);
    // A write lemma comes from the engine itself.
    Term_ const* w = f.wr(f.arr("a"), f.var("i"), f.num(1));
    // The equality is told to euf first and then to the front, so both know the write before the
    // check looks for lemmas.
    f.euf.tell_atom(f.eq(w, f.arr("b")));
    f.front->tell_atom(f.eq(w, f.arr("b")));
    f.front->check(false);
    EXPECT_TRUE(f.front->has_lemmas());
}

TEST(ArrMacFront, ApproximateChecksMakeLemmasOnlyWhenAskedAndNeverExtensionality)
{
    for (bool on_approx : {false, true}) {
        Front f;
        f.conf.theory.arr.check_on_approx = on_approx;
        f.conf.theory.arr.lazy_lemmas = false;
        f.build();
        Term_ const* a = f.arr("a");
        Term_ const* b = f.arr("b");
        Term_ const* w = f.wr(a, f.var("i"), f.num(1));
        f.tell(f.eq(w, b));
        f.tell(f.eq(a, b));
        // Assuming a = b false sets up two arrays that must differ, the very state that calls for
        // extensionality, so its absence below means something.
        f.assume(f.eq(a, b), false);
        EXPECT_TRUE(f.front->check(true));
        // The check answers true in both rounds; whether lemmas were made shows only in
        // has_lemmas(), which must follow the option.
        EXPECT_EQ(on_approx, f.front->has_lemmas());
        for (auto const& p : f.front->get_pending_lemmas()) {
            // Kind 4 marks extensionality. The other kinds may be pending, so the loop rules out
            // this one alone instead of fixing the whole set.
            EXPECT_NE(4, p.second.kind);
        }
        if (!on_approx) {
            EXPECT_TRUE(f.logged("ARR - check(1): true\n"));
            // Having no lemma could also mean that generation ran and found nothing; the missing
            // "gen(" line shows that it did not run.
            EXPECT_FALSE(f.logged("gen("));
        }
    }
}

TEST(ArrMacFront, LemmasLeaveLastMadeFirstWithIdsOfTheirKind)
{
    Front f;
    f.build();
    Term_ const* a = f.arr("a");
    std::vector<Term_ const*> w;
    for (char const* i : {"i1", "i2", "i3"}) {
        // The writes share array and value but differ in index, and each is equated to an array of
        // its own, so they stay three separate terms with one write lemma apiece.
        w.push_back(f.wr(a, f.var(i), f.num(7)));
        f.tell(f.eq(w.back(), f.arr(std::string("b") + i)));
    }
    EXPECT_TRUE(f.front->check(false));
    // The first count is for write lemmas: three were generated, and the next line shows that all
    // three became lemmas.
    EXPECT_TRUE(f.logged("ARR - gen(3/0/0/0)\n"));
    EXPECT_TRUE(f.logged("ARR - lem(3/0/0/0)\n"));
    EXPECT_TRUE(f.logged("ARR - ADDING WRITE LEMMA[ "));
    auto first = f.drain();
    ASSERT_EQ(3u, first.size());
    std::vector<std::uint64_t> handles;
    for (auto const& l : first) {
        handles.push_back(l.second);
        ASSERT_EQ(1u, l.first.size());
    }
    // Ids were given as 0, 1, 2 in order of making, while draining takes the newest first.
    EXPECT_EQ((std::vector<std::uint64_t>{2, 1, 0}), handles);
    // A read of the first write elsewhere: a read-over-write lemma, id 4.
    Term_ const* j = f.var("j");
    f.tell(f.eq(f.rd(w[0], j), f.var("x")));
    f.front->check(false);
    auto second = f.drain();
    ASSERT_EQ(1u, second.size());
    // Three write lemmas left the counter at 3. A read-over-write lemma moves it by 2 and takes
    // the second number, 3 + 1 = 4, so 3 stays unused and the next write lemma gets 5.
    EXPECT_EQ(4u, second[0].second);
    // The clause reads: the indices i1 and j are equal, or a and the write agree at j. Both
    // literals are positive and the index equality comes first; the string fixes that order.
    EXPECT_EQ("(`=_int` i1 j) (`=_int` (`read_int_int` a j) (`read_int_int` (`write_int_int` a i1 7) j)) ",
              lits(second[0].first));
    Term_ const* w4 = f.wr(a, f.var("i4"), f.num(7));
    f.tell(f.eq(w4, f.arr("b4")));
    f.front->check(false);
    auto third = f.drain();
    ASSERT_EQ(1u, third.size());
    EXPECT_EQ(5u, third[0].second);
    // The ids in use are 0, 1, 2, 4 and 5. The size counts stored lemmas, not steps of the
    // counter, so the skipped 3 adds nothing: four write lemmas and one read-over-write lemma.
    EXPECT_EQ("5", std::to_string(f.front->get_lemma_infos().size() + 0));
    EXPECT_EQ("4", f.stat("write lemmas added"));
    EXPECT_EQ("1", f.stat("row lemmas added"));
}

TEST(ArrMacFront, PermanentLemmasOrRemovableOnes)
{
    for (bool permanent : {true, false}) {
        Front f;
        f.conf.theory.arr.permanent_lemma_inst = permanent;
        f.build();
        f.tell(f.eq(f.wr(f.arr("a"), f.var("i"), f.num(1)), f.arr("b")));
        f.front->check(false);
        std::vector<TheoryLit> clause;
        TheoryLemmaInfo info = f.front->get_lemma(clause);
        // The two values differ in a single bit, 25 = 9 + 16, which is set just when the lemma may
        // be removed. The rest of the flags must not depend on the option.
        EXPECT_EQ(permanent ? 9u : 25u, info.flags);
        EXPECT_EQ(nullptr, info.dependency);
    }
}

TEST(ArrMacFront, ReadOverWriteRecordsFoldOrDropByTheirIndexEquality)
{
    Front f;
    // Numerals: 1 = 1 and 1 = 2 fold as the manager builds them.
    StdTermSimplifier simplifier(&f.tm);
    // The simplifier is in place before any term is made, because the folding happens while the
    // index equality is being built.
    f.tm.simplifier = &simplifier;
    f.tm.simplification_enabled = true;
    f.build();
    Term_ const* w = f.wr(f.arr("a"), f.num(1), f.var("e"));
    // (index, clause size; 0 dropped)
    struct Case {
        Term_ const* index;
        // The write is at index 1. Reading at 1 makes the index equality true, which satisfies the
        // clause, so it is dropped; reading at 2 makes it false, so that literal falls out and one
        // is left; j decides nothing and both stay.
        std::size_t size;
    } const cases[] = {{f.num(1), 0}, {f.num(2), 1}, {f.var("j"), 2}};
    // Traced through the cases: index 1 is dropped but takes the counter to 2, index 2 gives id 4
    // - 1 = 3, and j gives id 6 - 1 = 5.
    std::uint64_t id = 0;
    for (Case const& c : cases) {
        std::vector<arr::Solver::RoWLemma> v{{w, c.index}};
        // The result tells whether a lemma was made, so a list whose only record is dropped gives
        // false.
        EXPECT_EQ(c.size != 0, f.front->create_row_lemmas(v, 9, &f.engine().get_stats()));
        auto got = f.drain();
        // The counter moves by 2 also for a dropped lemma.
        id += 2;
        if (c.size == 0) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_EQ(1u, got.size());
        EXPECT_EQ(id - 1, got[0].second);
        EXPECT_EQ(c.size, got[0].first.size());
    }
    // Only lemmas that are really made are counted: two of the three records, although the counter
    // moved for all of them.
    EXPECT_EQ("2", f.stat("row lemmas added"));
}

TEST(ArrMacFront, ConstantArrayRecordsKeepTheirUndecidedSides)
{
    Front f;
    f.build();
    Term_ const* c = f.cst(0);
    Term_ const* x = f.arr("x");
    Term_ const* ceq = f.eq(c, x);
    Term_ const* veq = f.eq(f.num(0), f.var("v"));
    struct Case {
        Term_ const* array_equality;
        Term_ const* value_equality;
        // The array equality stands negated in the clause and the value equality positive. A true
        // value equality thus satisfies the clause and drops it, while a true array equality or a
        // false value equality merely removes its own literal and leaves one.
        std::size_t size; // 0 dropped
    } const cases[] = {{ceq, veq, 2}, {ceq, f.tm.make_true(), 0}, {f.tm.make_true(), veq, 1},
                       {ceq, f.tm.make_false(), 1}};
    for (Case const& k : cases) {
        std::vector<arr::Solver::ConstLemma> v{{k.array_equality, k.value_equality}};
        // No simplifier is set in this test, so the folding seen here comes from the true and
        // false terms placed in the records themselves.
        f.front->create_const_lemmas(v, 9, &f.engine().get_stats());
        auto got = f.drain();
        ASSERT_EQ(k.size == 0 ? 0u : 1u, got.size());
        if (k.size != 0) {
            EXPECT_EQ(k.size, got[0].first.size());
        }
    }
}

TEST(ArrMacFront, ExtensionalityLemmasUseTheFrontsOwnFreshIndex)
{
    for (bool polarity_filter : {true, false}) {
        Front f;
        f.conf.theory.arr.enable_ext_polarity = polarity_filter;
        f.build();
        // The front takes 2 to mean that an atom occurs only positively, as the log message below
        // confirms; with the filter on, that is the ground for ignoring the lemma.
        FixedPolarity positive(2);
        f.front->set_polarity_checker(&positive);
        // A user's constant of the front's name, of the index sort and of another.
        Term_ const* user_k = f.tm.make_constant(f.tm.make_symbol("._fresh_read_idx_0", f.tm.get_integer_type()));
        f.tm.make_symbol("._fresh_read_idx_2", f.tm.get_bool_type());
        Term_ const* a = f.arr("a");
        Term_ const* b = f.arr("b");
        Term_ const* diseq = f.eq(a, b);
        // Both records are the same on purpose: this call does not merge duplicates, and two
        // lemmas come out when the filter is off.
        std::vector<arr::Solver::ExtLemma> v{{a, b, {diseq}}, {a, b, {diseq}}};
        bool made = f.front->create_ext_lemmas(v, 9, &f.engine().get_stats());
        EXPECT_EQ(!polarity_filter, made);
        auto got = f.drain();
        if (polarity_filter) {
            EXPECT_TRUE(got.empty());
            EXPECT_TRUE(f.logged("ARR - IGNORING Ext LEMMA for: (a = b) BECAUSE ALL NEQS OCCUR ONLY POSITIVELY\n"));
            EXPECT_EQ("0", f.stat("ext lemmas added"));
            continue;
        }
        ASSERT_EQ(2u, got.size());
        // As with read-over-write lemmas, each one moves the counter by 2 and takes the odd
        // number: 1 for the first and 3 for the second, drained newest first.
        EXPECT_EQ(3u, got[0].second);
        EXPECT_EQ(1u, got[1].second);
        for (auto const& l : got) {
            ASSERT_EQ(2u, l.first.size());
            EXPECT_EQ(TheoryLit(diseq, false), l.first[0]);
            // The second literal is a negated equality between two reads, so child 0 is a read and
            // child 1 of that read is its index.
            Term_ const* read = l.first[1].atom()->get_child(0);
            Term_ const* k = read->get_child(1);
            // Sharing the user's constant would make the lemma unsound, since that index may be
            // constrained elsewhere. The fresh one must be a different term and still have the
            // integer sort.
            EXPECT_NE(user_k, k);
            EXPECT_EQ(f.tm.get_integer_type(), k->get_symbol()->get_output_type());
            EXPECT_TRUE(l.first[1].is_negated());
        }
        EXPECT_EQ("2", f.stat("ext lemmas added"));
    }
}

TEST(ArrMacFront, RetractionHandsTheInstanceBackOnce)
{
    Front f;
    f.conf.theory.arr.debug_lemmas = true;
    f.build();
    Term_ const* w = f.wr(f.arr("a"), f.var("i"), f.num(1));
    f.tell(f.eq(w, f.arr("b")));
    f.front->check(false);
    auto got = f.drain();
    ASSERT_EQ(1u, got.size());
    // The lemma's atom is the front's: telling and retracting it leaves the engine alone.
    Term_ const* atom = got[0].first[0].atom();
    // Held by reference, so the later lookups see the engine's current counts and not a copy taken
    // here.
    auto const& reads = f.engine().get_reads_map();
    // A third outcome beside the two in AliensAndOwnedAtoms: an array equality of the user gives
    // (true, true) and a passed atom (false, false), while the front's own lemma atom sets only
    // the second half.
    EXPECT_EQ(std::make_pair(false, true), f.tell(atom));
    EXPECT_EQ(1u, reads.find(w)->second.size());
    EXPECT_EQ(1u, reads.find(w)->second.begin()->second);
    f.front->retract_atom(atom);
    // The count is 1 before and after. Had retraction treated the atom as a user's, it would have
    // taken away a use that telling never added.
    EXPECT_EQ(1u, reads.find(w)->second.begin()->second);
    // Empties the log so that the counts below cover the two retractions alone.
    f.text.str("");
    // A handle is the lemma's id cast to a pointer. This id is 0, so the front cannot take a
    // null-looking handle to mean that there is no lemma.
    void* h = reinterpret_cast<void*>(static_cast<std::uintptr_t>(got[0].second));
    f.front->retract_lemma(h);
    // The repeated call must not remove anything more; the removal statistic below stays at 1.
    f.front->retract_lemma(h);
    EXPECT_TRUE(f.logged("ARR - retract_lemma[0]: WRITE LEMMA\nARR - rmv(1/0/0/0/0)\n"));
    EXPECT_EQ("1", f.stat("write lemmas removed"));
    std::string log = f.text.str();
    std::size_t structures = 0;
    for (std::size_t at = log.find("Lemma Structures"); at != std::string::npos;
         at = log.find("Lemma Structures", at + 1)) {
        ++structures;
    }
    EXPECT_EQ(2u, structures);
    // Retracted, the instance is made again.
    f.front->check(false);
    // Retraction also forgets that the instance was done. Otherwise the check would skip it and
    // the solver would lack a lemma it still needs.
    EXPECT_EQ(1u, f.drain().size());
}

TEST(ArrMacFront, ProofsRecordTheInstanceAndInterpolationRefusesExtensionality)
{
    Front f;
    f.build();
    Term_ const* a = f.arr("a");
    Term_ const* b = f.arr("b");
    Term_ const* w = f.wr(a, f.var("i"), f.num(1));
    // b is made after a: the proof names a first whatever the record's order.
    std::vector<arr::Solver::ExtLemma> ext{{b, a, {}}};
    // A write record pairs the write with its index, which is child 1 of the term.
    std::vector<arr::Solver::WriteLemma> wr{{w, w->get_child(1)}};
    std::vector<arr::Solver::RoWLemma> row{{w, f.var("j")}};
    std::vector<arr::Solver::ConstLemma> cl{{f.eq(f.cst(0), a), f.eq(f.num(0), f.var("v"))}};
    arr::Solver::ArrayStats* stats = &f.engine().get_stats();
    f.front->create_ext_lemmas(ext, 9, stats);
    f.front->create_write_lemmas(wr, 9, stats);
    f.front->create_row_lemmas(row, 9, stats);
    f.front->create_const_lemmas(cl, 9, stats);
    auto got = f.drain();
    ASSERT_EQ(4u, got.size());
    for (auto const& l : got) {
        proof::Proof* p = f.front->get_lemma_proof(reinterpret_cast<void*>(static_cast<std::uintptr_t>(l.second)));
        ASSERT_NE(nullptr, p);
        // The caller holds the sole reference, so each pass must end with the release below.
        EXPECT_EQ(1, p->refcount());
        if (auto* e = dynamic_cast<arr::ExtProof*>(p)) {
            EXPECT_EQ(a, e->first);
            EXPECT_EQ(b, e->second);
            try {
                f.front->get_theory_interpolant(nullptr, p);
                ADD_FAILURE() << "extensionality has no interpolant";
            } catch (Exception const& x) {
                // The refusal is specific to the proof's type and is raised as an exception, so a
                // caller cannot mistake it for a trivial interpolant.
                EXPECT_STREQ("unsupported proof type arr::ExtProof", x.what());
            }
        } else if (auto* wp = dynamic_cast<arr::WriteProof*>(p)) {
            EXPECT_EQ(w, wp->write);
        } else if (auto* rp = dynamic_cast<arr::RoWProof*>(p)) {
            EXPECT_EQ(f.var("j"), rp->index);
        } else {
            // The last branch is the catch-all: a proof of an unexpected type makes the cast null
            // and fails here.
            EXPECT_NE(nullptr, dynamic_cast<arr::ConstProof*>(p));
        }
        proof::Proof::release(p);
    }
    // An id that was never handed out raises an error instead of giving a null proof.
    EXPECT_THROW(f.front->get_lemma_proof(reinterpret_cast<void*>(std::uintptr_t(99))), TheorySolver::error);
}

TEST(ArrMacFront, InterpolantsColourTheLemmasOwnAtoms)
{
    Front f;
    // With the manager simplifying, the interpolator must still find the lemmas' own atoms.
    StdTermSimplifier simplifier(&f.tm);
    f.tm.simplifier = &simplifier;
    f.tm.simplification_enabled = true;
    f.build();
    DpllSolver solver(&f.conf.dpll, &f.tm);
    itp::AtomClassifier groups;
    groups.set_solver(&solver);
    Term_ const* w = f.wr(f.arr("a"), f.var("i"), f.var("v"));
    std::vector<arr::Solver::WriteLemma> wr{{w, f.var("i")}};
    std::vector<arr::Solver::RoWLemma> row{{w, f.var("j")}};
    f.front->create_write_lemmas(wr, 9, &f.engine().get_stats());
    f.front->create_row_lemmas(row, 9, &f.engine().get_stats());
    for (auto const& l : f.drain()) {
        for (bool a_side : {true, false}) {
            // A new classifier for each side, so atoms coloured A in the first pass are not also A
            // when the same lemma is coloured B.
            itp::TheoryAtomClassifier k(&groups);
            for (TheoryLit lit : l.first) {
                if (a_side) {
                    k.add_A_atom(lit.atom());
                } else {
                    k.add_B_atom(lit.atom());
                }
            }
            proof::Proof* p =
                f.front->get_lemma_proof(reinterpret_cast<void*>(static_cast<std::uintptr_t>(l.second)));
            // The negated lemma is contradictory by itself. With all its atoms in A, the A part
            // alone is inconsistent and the interpolant is false; with all in B, A contributes
            // nothing and it is true.
            EXPECT_EQ(a_side ? f.tm.make_false() : f.tm.make_true(), f.front->get_theory_interpolant(&k, p));
            proof::Proof::release(p);
        }
    }
}

TEST(ArrMacFront, AliensAndOwnedAtoms)
{
    Front f;
    f.build();
    Term_ const* a = f.arr("a");
    Term_ const* i = f.var("i");
    // g takes an array and h returns one, yet applications of both are expected to be alien:
    // touching an array sort is not enough to belong to the front.
    Symbol const* g = f.tm.make_symbol("g", f.tm.get_function_type({f.array}, f.tm.get_integer_type()));
    Symbol const* h = f.tm.make_symbol("h", f.tm.get_function_type({f.tm.get_integer_type()}, f.array));
    Term_ const* bv = f.tm.make_constant(f.tm.make_symbol("u", f.tm.get_bv_type(2)));
    struct Case {
        Term_ const* t;
        bool alien;
    } const cases[] = {{f.eq(a, f.arr("b")), false}, {f.eq(i, f.num(1)), true}, {f.rd(a, i), false},
                       {f.wr(a, i, i), false},       {f.cst(1), false},         {i, false},
                       {bv, true},                   {f.tm.make_term(g, {a}), true},
                       {f.tm.make_term(h, {i}), true}};
    for (Case const& c : cases) {
        EXPECT_EQ(c.alien, f.front->is_alien(c.t)) << c.t->to_shallow_str();
    }
    EXPECT_EQ(std::make_pair(true, true), f.tell(f.eq(a, f.arr("b"))));
    // The integer equality is alien as an atom even though its side i is not, so the front passes
    // it on and claims no part of it.
    EXPECT_EQ(std::make_pair(false, false), f.tell(f.eq(i, f.num(1))));
    EXPECT_TRUE(f.logged("ARR - tell_atom: (= a b): owned/handled\n"));
    EXPECT_TRUE(f.logged("ARR - tell_atom: (= i 1): pass\n"));
    EXPECT_TRUE(f.front->has_atom(f.eq(a, f.arr("b"))));
}

} // namespace
} // namespace bron

#endif
