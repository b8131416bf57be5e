/*
 * Drives the array engine directly and checks which lemmas it queues, what they say and when they
 * come back. A typical test builds terms, tells the atoms, takes out the write lemmas with
 * drain(), assumes literals and lets final_check() return what the model still needs. Draining in
 * between keeps the two sources of lemmas apart. Some clauses are also checked by z3 where it is
 * present. Tests that compare settings make a fresh EngineFixture for each case.
 */
#if BRON_LINUX_BUILD

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "theories/arr/array_lemma_proof.h"
#include "simplify/std_term_simplifier.h"
#include "theories/euf/interface_equality.h"
#include "front_test_util.h"

namespace bron {
namespace {

using arrtest::EngineFixture;

struct Lemmas : EngineFixture, ::testing::Test {
    // Every lemma valid by z3, when z3 is there.
    void expect_valid(std::vector<std::vector<TheoryLit>> const& lemmas)
    {
        if (!arrtest::have_z3()) {
            return;
        }
        for (auto const& c : lemmas) {
            // Built only for the failure message; valid_clause() gets the clause itself. false is
            // the neutral start of a disjunction.
            Term_ const* f = tm.make_false();
            for (TheoryLit l : c) {
                f = tm.make_or(f, l.is_negated() ? tm.make_not(l.atom()) : l.atom());
            }
            EXPECT_TRUE(arrtest::valid_clause(&tm, c)) << f->to_str();
        }
    }
    bool holds(std::vector<TheoryLit> const& clause, TheoryLit lit)
    {
        for (TheoryLit l : clause) {
            if (l == lit) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(Lemmas, ChecksThatQueueNothing)
{
    Term_ const* a = arr("a");
    Term_ const* i = idx("i");
    Term_ const* w = wr(a, i, num(1));
    tell(eq(w, arr("b")));
    // The write lemma waits: a full check adds nothing to it.
    lai.set_abstract_model_ready(true);
    lai.check(false);
    ASSERT_EQ(1u, lai.get_pending().size());
    auto lemmas = drain();
    ASSERT_EQ(1u, lemmas.size());
    // The lemma is the unit w[i] = 1. The read is built unsimplified because folding it to the
    // stored value would leave 1 = 1.
    EXPECT_EQ((std::vector<TheoryLit>{TheoryLit(eq(arr::make_unsimplified_read(&tm, w, i), num(1)), false)}),
              lemmas[0]);
    lai.remove_atom(eq(w, arr("b")));
    // Told again after its removal: the write's lemma comes with it.
    tell(eq(rd(w, idx("j")), num(3)));
    EXPECT_EQ(lemmas, drain());
    // A write lemma is retracted by naming the write term itself. Afterwards neither check(true)
    // nor a check(false) without an abstract model brings it back: it takes a full check and a
    // model together.
    lai.retract_lemma(const_cast<Term_*>(w));
    lai.check(true);
    EXPECT_FALSE(lai.has_lemmas());
    lai.set_abstract_model_ready(false);
    lai.check(false);
    EXPECT_FALSE(lai.has_lemmas());
    // With an abstract model the retracted write lemma comes again, alone.
    auto again = final_check();
    ASSERT_EQ(1u, again.size());
    EXPECT_EQ(lemmas[0], again[0]);
}

TEST_F(Lemmas, HandOutGivesFlagsSourceAndTheProofOnce)
{
    conf.proof_generation = true;
    Term_ const* a = arr("a");
    Term_ const* i = idx("i");
    Term_ const* w = wr(a, i, num(1));
    tell(eq(w, a));
    for (bool respect : {false, true}) {
        if (respect) {
            // The first round takes the lemma queued by tell(). Here it is retracted and queued
            // again by a full check that respects the partition.
            lai.retract_lemma(const_cast<Term_*>(w));
            lai.set_respect_partition(true);
            lai.set_abstract_model_ready(true);
            lai.check(false);
        }
        std::vector<TheoryLit> clause;
        TheoryLemmaInfo info = lai.get_lemma(clause);
        // Only the flags differ between the rounds: 9 is 1 + 8, so the second round adds one bit.
        EXPECT_EQ(respect ? 9u : 1u, info.flags);
        EXPECT_EQ(w, info.handle);
        EXPECT_EQ(nullptr, info.dependency);
        proof::Proof* p = lai.get_lemma_proof();
        auto* wp = dynamic_cast<arr::WriteProof*>(p);
        ASSERT_NE(nullptr, wp);
        EXPECT_EQ(w, wp->write);
        EXPECT_EQ(i, wp->index);
        // The proof passes to the caller on the first call, and a second call gets null. The
        // caller then has to release it.
        EXPECT_EQ(nullptr, lai.get_lemma_proof());
        proof::Proof::release(p);
    }
}

TEST_F(Lemmas, ReadOverWriteLemmaIsValidAndNamesTheIndexEquality)
{
    Term_ const* a = arr("a");
    Term_ const* i = idx("i");
    Term_ const* j = idx("j");
    Term_ const* k = idx("k");
    Term_ const* w = wr(a, i, num(1));
    Term_ const* rw = rd(w, j);
    Term_ const* ra = rd(a, k);
    tell(eq(rw, num(5)));
    tell(eq(ra, num(6)));
    drain();
    // This makes j and k one class. If i differs from it, w[j] = a[k], but 5 is not 6; if i equals
    // it, w[j] is 1, not 5. So the model needs a lemma on that index equality.
    assume(eq(j, k));
    assume(eq(rw, num(5)));
    assume(eq(ra, num(6)));
    auto lemmas = final_check();
    ASSERT_FALSE(lemmas.empty());
    bool row = false;
    for (auto const& c : lemmas) {
        row = row || holds(c, TheoryLit(eq(k, i), false)) || holds(c, TheoryLit(eq(j, i), false));
    }
    EXPECT_TRUE(row);
    expect_valid(lemmas);
    TheorySolver::Stats stats = lai.get_stats();
    EXPECT_EQ("row lemmas added", stats[1].first);
    EXPECT_NE("0", stats[1].second);
}

TEST_F(Lemmas, TwoConstantLemmaFoldsToTheArrayDisequality)
{
    // 1 = 2 folds to false as the manager builds it.
    StdTermSimplifier simplifier(&tm);
    tm.simplifier = &simplifier;
    tm.simplification_enabled = true;
    Term_ const* c1 = cst(1);
    Term_ const* c2 = cst(2);
    Term_ const* g = wr(c1, idx("i"), num(5));
    tell(eq(g, c2));
    drain();
    // Away from index i, g reads 1 and c2 reads 2. The literal 1 = 2 is false and drops out,
    // leaving the unit g != c2.
    assume(eq(g, c2));
    auto lemmas = final_check();
    Term_ const* e = make_interface_equality(&tm, g, c2);
    bool unit = false;
    for (auto const& c : lemmas) {
        unit = unit || c == std::vector<TheoryLit>{TheoryLit(e, true)};
    }
    EXPECT_TRUE(unit);
    expect_valid(lemmas);
    // tm outlives the local simplifier, so the pointer must be cleared. No ASSERT stands above, so
    // a failed check cannot skip this line.
    tm.simplifier = nullptr;
}

TEST_F(Lemmas, LazyExtensionalityLimitLetsTwoArgumentLemmasThrough)
{
    // a and three writes over it: one write group of four classes, each an
    // argument of h, nothing known between them: six pairs.
    struct Case {
        bool lazy;
        // 0 means no limit, and with lazy off the value is ignored: both give 4 * 3 / 2 = 6
        // lemmas. A lazy limit of 1 stops at 2, not 1.
        int max;
        std::size_t lemmas;
    } cases[] = {{true, 1, 2}, {false, 1, 6}, {true, 0, 6}};
    for (Case const& c : cases) {
        EngineFixture fresh;
        fresh.conf.theory.arr.lazy_lemmas = c.lazy;
        fresh.conf.theory.arr.max_ext_lemmas = c.max;
        Term_ const* fa = fresh.arr("a");
        std::vector<Term_ const*> fs{fa};
        for (char const* n : {"i", "j", "k"}) {
            fs.push_back(fresh.wr(fa, fresh.idx(n), fresh.num(1)));
        }
        Term_ const* fx = fresh.tm.make_constant(fresh.tm.make_symbol("x", fresh.element));
        for (Term_ const* t : fs) {
            fresh.tell(fresh.eq(fresh.tm.make_uninterpreted_function(fresh.h, {t}), fx));
        }
        fresh.drain();
        auto lemmas = fresh.final_check();
        EXPECT_EQ(c.lemmas, lemmas.size()) << c.lazy << c.max;
        EXPECT_EQ(std::to_string(c.lemmas), fresh.lai.get_stats()[2].second);
    }
}

TEST_F(Lemmas, ArgumentConditionOffStillRelatesArraysUnderFunctions)
{
    // a and three writes over it: one write group. a and w1 are arguments of
    // h, w2 of f, w3 of nothing. The condition keeps the pair under h; off,
    // any two arrays under functions count (w3 still needs none), and the
    // pair under h keeps its lemma: the condition was its only trigger, and
    // off none came, so the model made h(a) and h(w1) one.
    struct Case {
        // The w1 of the comment above is w[0] in the code. On, only a and w[0] share h: one lemma.
        // Off, a, w[0] and w[1] pair up freely: 3 * 2 / 2 = 3.
        bool ext_arg;
        std::size_t lemmas;
    } cases[] = {{true, 1}, {false, 3}};
    for (Case const& c : cases) {
        EngineFixture fresh;
        fresh.conf.theory.arr.enable_ext_arg = c.ext_arg;
        Term_ const* fa = fresh.arr("a");
        std::vector<Term_ const*> w;
        for (char const* n : {"i", "j", "k"}) {
            w.push_back(fresh.wr(fa, fresh.idx(n), fresh.num(1)));
        }
        fresh.tell(fresh.eq(w[2], fa));
        std::vector<Term_ const*> apps{fresh.tm.make_uninterpreted_function(fresh.h, {fa}),
                                       fresh.tm.make_uninterpreted_function(fresh.h, {w[0]}),
                                       fresh.tm.make_uninterpreted_function(fresh.f, {w[1], w[1]})};
        for (Term_ const* app : apps) {
            Term_ const* x =
                fresh.tm.make_constant(fresh.tm.make_symbol("x" + std::to_string(app->get_id()), fresh.element));
            fresh.tell(fresh.eq(app, x));
        }
        fresh.drain();
        auto lemmas = fresh.final_check();
        EXPECT_EQ(c.lemmas, lemmas.size()) << c.ext_arg;
        Term_ const* under_h = fresh.eq(fa, w[0]);
        bool found = false;
        for (auto const& l : lemmas) {
            found = found || holds(l, TheoryLit(under_h, false));
        }
        EXPECT_TRUE(found) << c.ext_arg;
    }
}

TEST_F(Lemmas, WitnessIndexIsTheEnginesOwnWhateverTheUserDeclared)
{
    Term_ const* a = arr("a");
    Term_ const* b = arr("b");
    Term_ const* w = wr(a, idx("i"), num(1));
    tell(eq(b, w));
    tell(eq(a, b));
    drain();
    assume(eq(b, w));
    assume(eq(a, b), false);
    std::vector<Term_ const*> users;
    for (Term_ const* p : {a, b, w}) {
        for (Term_ const* q : {a, b, w}) {
            if (p != q) {
                // The test cannot know which pair the engine will pick or in which order, so names
                // are taken for every ordered pair.
                Term_ const* e = eq(p, q);
                // Same name, index sort and another sort: neither may be taken.
                users.push_back(tm.make_constant(tm.make_symbol(".idx" + std::to_string(e->get_id()), index)));
                tm.make_symbol(".idx" + std::to_string(e->get_id()) + "_", element);
            }
        }
    }
    // b and w are equal, so one lemma against a is enough: e or not g, with g comparing both sides
    // at index k.
    auto lemmas = final_check();
    ASSERT_EQ(1u, lemmas.size());
    ASSERT_EQ(2u, lemmas[0].size());
    Term_ const* g = lemmas[0][1].atom();
    Term_ const* k = g->get_child(0)->get_child(1);
    EXPECT_EQ(index, k->get_symbol()->get_output_type());
    for (Term_ const* u : users) {
        EXPECT_NE(u, k);
    }
    // Valid with the witness bound: no two different arrays agree everywhere.
    Term_ const* e = lemmas[0][0].atom();
    EXPECT_FALSE(lemmas[0][0].is_negated());
    EXPECT_TRUE(lemmas[0][1].is_negated());
    EXPECT_EQ(g, eq(rd(e->get_child(0), k), rd(e->get_child(1), k)));
    // k is new, so the clause is not valid for every k and valid_clause() does not fit. The script
    // says instead that the sides differ though they agree at all indices. b is written as the
    // store, since b = w was assumed.
    if (arrtest::have_z3()) {
        std::string a_text = e->get_child(0) == a ? "a" : "(store a i 1)";
        std::string b_text = e->get_child(1) == a ? "a" : "(store a i 1)";
        std::string script = "(declare-sort I 0)(declare-fun a () (Array I Int))(declare-fun i () I)"
                             "(assert (not (= " + a_text + " " + b_text + ")))"
                             "(assert (forall ((x I)) (= (select " + a_text + " x) (select " + b_text + " x))))";
        EXPECT_EQ("unsat", arrtest::z3_script(script));
    }
}

TEST_F(Lemmas, EqualInModelOnlyForTermsOfOneKnownClass)
{
    Term_ const* a = arr("a");
    Term_ const* b = arr("b");
    tell(eq(a, b));
    assume(eq(a, b));
    EXPECT_TRUE(lai.equal_in_model(a, b));
    // c was never told to the engine, so the answer is false, even for c against itself: false
    // does not mean the terms differ.
    EXPECT_FALSE(lai.equal_in_model(a, arr("c")));
    EXPECT_FALSE(lai.equal_in_model(arr("c"), arr("d")));
    EXPECT_FALSE(lai.equal_in_model(arr("c"), arr("c")));
}

TEST_F(Lemmas, FreshEngineStatistics)
{
    // The order matters: other tests read the row counter at position 1 and the extensionality
    // counter at 2.
    TheorySolver::Stats expected{{"write lemmas added", "0"},
                                 {"row lemmas added", "0"},
                                 {"ext lemmas added", "0"},
                                 {"const lemmas added", "0"}};
    EXPECT_EQ(expected, lai.get_stats());
}

} // namespace
} // namespace bron

#endif
