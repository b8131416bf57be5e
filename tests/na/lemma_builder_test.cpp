// The non-linear lemma clauses: their shapes on chosen models, their model
// selection, counters and proofs, and their validity at random points.
#if BRON_LINUX_BUILD

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "na_test_support.h"
#include "theories/na/lemma_builder.h"

namespace bron {
namespace {

using natest::FakeModel;
using natest::Valuation;

// Checks the clauses a lemma builder derives for products, against a fake model whose values a
// test sets by hand. set() replaces those values and empties the cache through which the builder
// reads them; an add call then appends clauses to store and their proofs to proofs, and returns
// how many it added. Tests on chosen values compare clauses, counts, rule names and counters. The
// last test instead gathers clauses from many random models and evaluates them at points where a
// product equals the product of its factors.
struct LemmaFixture : ::testing::Test {
    TermManager tm;
    FakeModel model{&tm};
    na::ModelValueCache cache{&tm, &model};
    na::LemmaBuilder builder{&tm, &cache};
    na::LemmaBuilder::Store store;
    na::LemmaBuilder::Proofs proofs;
    Term_ const* x = var("x");
    Term_ const* y = var("y");
    Term_ const* z = var("z");
    Term_ const* m = var("m");
    Term_ const* zero = num(0);

    // The fixture holds the proofs the builder put into the vector and releases them here. clear()
    // empties the vector after releasing, so no proof is released twice.
    ~LemmaFixture() override
    {
        for (na::NaProof* p : proofs) {
            proof::Proof::release(p);
        }
    }
    Term_ const* var(const char* name) { return tm.make_constant(tm.make_symbol(name, tm.get_rational_type())); }
    Term_ const* num(long n, long d = 1) { return tm.make_number(QNumber(n, d)); }
    // Replaces the whole model: a term left out of the list has no value afterwards. The cache is
    // emptied too, since a value read under the previous model could otherwise still reach the
    // builder.
    void set(std::initializer_list<std::pair<Term_ const*, QNumber>> values)
    {
        model.values.clear();
        cache.clear();
        for (auto const& v : values) {
            model.values[v.first] = v.second;
        }
    }
    // Literal forms as the builder makes them: strict relations negate <=.
    TheoryLit leq(Term_ const* a, Term_ const* b, bool neg = false) { return TheoryLit(tm.make_leq(a, b), neg); }
    TheoryLit eq(Term_ const* a, Term_ const* b, bool neg = false) { return TheoryLit(tm.make_equal(a, b), neg); }
    std::string describe(std::vector<TheoryLit> const& c, Valuation const& vals)
    {
        std::string text;
        for (TheoryLit l : c) {
            text += (l.is_negated() ? "~" : "") + l.atom()->to_str() + " ";
        }
        for (auto const& v : vals) {
            text += v.first->to_str() + "=" + v.second.to_str() + " ";
        }
        return text;
    }
    // Releases the proofs before dropping their pointers. The model, the cache and the builder's
    // counters stay as they are, so a test can build lemmas again for the same values or add up
    // counts over several cases.
    void clear()
    {
        store.clear();
        for (na::NaProof* p : proofs) {
            proof::Proof::release(p);
        }
        proofs.clear();
    }
};

TEST_F(LemmaFixture, SquareZeroLemmasFollowTheModel)
{
    Term_ const* t = tm.make_times(x, x);
    // The expected clauses rely on x*x staying a binary product with the same term as both
    // children.
    ASSERT_EQ(2u, t->get_arity());
    ASSERT_EQ(t->get_child(0), t->get_child(1));
    // Read as clauses: ZL1 is x != 0 or t = 0, ZL3 is t != 0 or x = 0, ZS1 is t <= 0 or x > 0 or x
    // < 0, ZS2 is x <= 0 or t > 0, and ZS3 is x >= 0 or t > 0.
    const std::vector<TheoryLit> ZL1{eq(x, zero, true), eq(t, zero)};
    const std::vector<TheoryLit> ZL3{eq(t, zero, true), eq(x, zero)};
    const std::vector<TheoryLit> ZS1{leq(t, zero), leq(x, zero, true), leq(zero, x, true)};
    const std::vector<TheoryLit> ZS2{leq(x, zero), leq(t, zero, true)};
    const std::vector<TheoryLit> ZS3{leq(zero, x), leq(t, zero, true)};
    // A row lists the clauses its values falsify. For x = 0, t = 1, ZL1 fails because 0 != 0 and 1
    // = 0 are false, and ZS1 because 1 <= 0, 0 > 0 and 0 < 0 are false. For x = -2, t = -1 only
    // ZS3 fails. The true square 3, 9 gives no clause.
    struct Case {
        long xv, tv;
        std::vector<std::vector<TheoryLit>> expected;
    } const cases[] = {
        {0, 1, {ZL1, ZS1}},
        {2, 0, {ZL3, ZS2}},
        {-2, -1, {ZS3}},
        {3, 9, {}},
    };
    for (Case const& c : cases) {
        clear();
        set({{x, QNumber(c.xv)}, {t, QNumber(c.tv)}});
        EXPECT_EQ(c.expected.size(), builder.add_zero_lemmas(t, store, &proofs)) << c.xv << " " << c.tv;
        // Vector equality also fixes the order of the clauses and of the literals inside them.
        EXPECT_EQ(c.expected, store) << c.xv << " " << c.tv;
        ASSERT_EQ(store.size(), proofs.size());
        for (na::NaProof* p : proofs) {
            EXPECT_STREQ("na-mul-zero", p->get_rule_name());
        }
    }
}

TEST_F(LemmaFixture, SquareZeroTestReadsTheFactorTwice)
{
    Term_ const* t = tm.make_times(x, x);
    set({{t, QNumber(0)}});  // x unknown: ZL3 has two unknown statements
    builder.add_zero_lemmas(t, store, &proofs);
    const std::vector<TheoryLit> ZL3{eq(t, zero, true), eq(x, zero)};
    // Other clauses may be added here; only ZL3 is ruled out.
    for (auto const& c : store) {
        EXPECT_NE(ZL3, c);
    }
}

TEST_F(LemmaFixture, TangentAtTheDiagonalOfASquareIsE1Tq1Tq2)
{
    Term_ const* t = tm.make_times(x, x);
    set({{x, QNumber(1)}, {t, QNumber(5)}});
    // The tangent of x*x at 2 is 4x - 4, and x*x - (4x - 4) = (x - 2)^2, so the square lies
    // strictly above it on both sides of 2. At x = 1, t = 5 the three clauses already hold, yet
    // they are expected: this call does not limit itself to violated ones.
    EXPECT_EQ(3u, builder.add_tangent_lemmas(t, QNumber(2), QNumber(2), false, store, &proofs));
    Term_ const* A = num(2);
    Term_ const* T = builder.make_tangent_plane(t, A, A);
    const std::vector<std::vector<TheoryLit>> expected{
        {eq(x, A, true), eq(t, tm.make_times(A, x))},
        {leq(A, x), leq(t, T, true)},
        {leq(x, A), leq(t, T, true)},
    };
    EXPECT_EQ(expected, store);
    for (na::NaProof* p : proofs) {
        EXPECT_STREQ("na-mul-tangent", p->get_rule_name());
    }
}

TEST_F(LemmaFixture, NeutralAndProportionalityOfASquare)
{
    Term_ const* t = tm.make_times(x, x);
    // x = 1 and t = 3 violate U1 (x = 1 -> t = x) and U3's converse is true.
    set({{x, QNumber(1)}, {t, QNumber(3)}});
    EXPECT_EQ(1u, builder.add_neutral_lemmas(t, store, &proofs));
    EXPECT_EQ((std::vector<TheoryLit>{eq(x, num(1), true), eq(t, x)}), store.back());
}

TEST_F(LemmaFixture, SignLemmasOnlyForKnownDifferentValues)
{
    Term_ const* t = tm.make_times(x, y);
    set({{x, QNumber(2)}, {y, QNumber(3)}, {t, QNumber(6)}});
    // The variants are unknown to the model: no sign lemma.
    EXPECT_EQ(0u, builder.add_sign_lemmas(t, store, &proofs));
    EXPECT_TRUE(store.empty());
}

TEST_F(LemmaFixture, BoundLemmaDeclinesUselessMultipliers)
{
    Term_ const* t = tm.make_times(m, x);
    Term_ const* q = tm.make_times(m, z);
    TheoryLit L = leq(x, z);
    set({{m, QNumber(0)}, {x, QNumber(1)}, {z, QNumber(2)}, {t, QNumber(5)}, {q, QNumber(1)}});
    // The values are tempting: x <= z holds with 1 <= 2 while t <= q fails with 5 <= 1. What stops
    // a lemma is the multiplier or the relation: a plain number, a term whose value 0 has no sign,
    // a term without a value, and relation code 3.
    struct Case {
        Term_ const* mult;
        int rel;
    } const cases[] = {{num(2), 1}, {m, 1}, {var("unknown"), 1}, {y, 3}};
    // With y known and positive, the last row can only be declined for its relation code, not for
    // a missing value.
    model.values[y] = QNumber(2);
    for (Case const& c : cases) {
        EXPECT_EQ(0u, builder.add_bound_lemmas(c.mult, x, z, L, c.rel, t, q, store, &proofs));
    }
    EXPECT_TRUE(store.empty());
    EXPECT_TRUE(proofs.empty());
}

TEST_F(LemmaFixture, BoundLemmaDirectAndConverse)
{
    Term_ const* p = tm.make_times(m, x);
    Term_ const* q = tm.make_times(m, z);
    TheoryLit L = leq(x, z);
    // m > 0, x <= z but m*x > m*z: the direct lemma m > 0 and x <= z -> m*x <= m*z.
    set({{m, QNumber(2)}, {x, QNumber(1)}, {z, QNumber(2)}, {p, QNumber(7)}, {q, QNumber(4)}});
    EXPECT_EQ(1u, builder.add_bound_lemmas(m, x, z, L, 1, p, q, store, &proofs));
    // The clause reads m <= 0 or x > z or p <= q, and the model falsifies it: 2 <= 0, 1 > 2 and 7
    // <= 4 are false.
    EXPECT_EQ((std::vector<TheoryLit>{leq(m, zero), L.negation(), leq(p, q)}), store.back());
    // m < 0, x > z, but m*x >= m*z (the mirrored relation) holds: converse
    // m*x >= m*z -> x <= z or m >= 0.
    set({{m, QNumber(-1)}, {x, QNumber(3)}, {z, QNumber(2)}, {p, QNumber(1)}, {q, QNumber(1)}});
    EXPECT_EQ(1u, builder.add_bound_lemmas(m, x, z, L, 1, p, q, store, &proofs));
    // Multiplying by a negative m turns the relation round, so the products appear as q <= p. The
    // clause q > p or x <= z or m >= 0 fails at 1 > 1, 3 <= 2 and -1 >= 0.
    EXPECT_EQ((std::vector<TheoryLit>{leq(q, p, false).negation(), L, leq(zero, m)}), store.back());
    EXPECT_EQ(2u, proofs.size());
    EXPECT_STREQ("na-mul-bound", proofs.back()->get_rule_name());
    auto stats = builder.get_stats();
    // The counters are read by position, so their order matters: zero lemmas first, bound lemmas
    // at index 4, monotonicity last. The count 2 covers both calls above.
    ASSERT_EQ(7u, stats.size());
    EXPECT_EQ(std::make_pair(std::string("num_bound_lemmas"), std::string("2")), stats[4]);
    EXPECT_EQ("num_zero_lemmas", stats[0].first);
    EXPECT_EQ("num_monotonicity_lemmas", stats[6].first);
}

// x*x + y*y >= 2*|x*y| over the products: only the violated side is added.
TEST_F(LemmaFixture, SquareLemmasCutTheConeOfTwoXY)
{
    Term_ const* t = tm.make_times(x, y);
    Term_ const* xx = tm.make_times(x, x);
    Term_ const* yy = tm.make_times(y, y);
    // x and y stay at 1 in these rows, so the values of the three products make the difference. 1
    // + 1 >= 2*1 holds with equality and adds nothing; 1 + 1 >= 2*2 fails for t = 2 and t = -2,
    // and 4 + 0 >= 2*3 fails for t = -3.
    struct Case {
        long xx, yy, t;
        unsigned added;
    } const cases[] = {{1, 1, 1, 0}, {1, 1, 2, 1}, {1, 1, -2, 1}, {0, 0, 0, 0}, {4, 0, -3, 1}};
    for (Case const& c : cases) {
        clear();
        set({{x, QNumber(1)}, {y, QNumber(1)}, {xx, QNumber(c.xx)}, {yy, QNumber(c.yy)}, {t, QNumber(c.t)}});
        EXPECT_EQ(c.added, builder.add_square_lemmas(t, xx, yy, store, &proofs)) << c.xx << " " << c.yy << " " << c.t;
        for (na::NaProof* p : proofs) {
            EXPECT_STREQ("na-mul-square", p->get_rule_name());
            // A single literal is enough: (x - y)^2 >= 0 and (x + y)^2 >= 0 hold without a guard
            // on the signs of x and y.
            EXPECT_EQ(1u, p->clause.size());
        }
    }
    // clear() does not reset the counter, so it adds up the three rows that gave a lemma.
    EXPECT_EQ(std::make_pair(std::string("num_square_lemmas"), std::string("3")), builder.get_square_stat());
}

TEST_F(LemmaFixture, InitialAxiomsStopAtTheFirstKindUnlessEager)
{
    Term_ const* t = tm.make_times(x, y);
    // x = 0 with t = 1 violates zero lemmas; neutral ones too (U5: x = 0 -> t = x).
    set({{x, QNumber(0)}, {y, QNumber(3)}, {t, QNumber(1)}});
    unsigned lazy = builder.add_initial_axioms(false, t, store, &proofs);
    EXPECT_GT(lazy, 0u);
    for (na::NaProof* p : proofs) {
        EXPECT_STREQ("na-mul-zero", p->get_rule_name());
    }
    // The model stays in place, so the eager run sees the same values as the lazy one and the two
    // counts can be compared.
    clear();
    unsigned eager = builder.add_initial_axioms(true, t, store, &proofs);
    EXPECT_GT(eager, lazy);
    std::set<std::string> rules;
    for (na::NaProof* p : proofs) {
        rules.insert(p->get_rule_name());
    }
    EXPECT_TRUE(rules.count("na-mul-neutral"));
}

TEST_F(LemmaFixture, NullProofStoreStillCounts)
{
    Term_ const* t = tm.make_times(x, x);
    set({{x, QNumber(0)}, {t, QNumber(1)}});
    // These are the values that gave ZL1 and ZS1 in the first test, hence 2 clauses and a counter
    // of 2 without any proof being stored.
    EXPECT_EQ(2u, builder.add_zero_lemmas(t, store, nullptr));
    EXPECT_EQ("2", builder.get_stats()[0].second);
}

// Every clause of every kind, built at random model points, holds at random
// rational and integer points where products take their true values, and
// names each atom once.
TEST_F(LemmaFixture, EveryLemmaIsValid)
{
    std::mt19937 rng(7);
    // Numerators run from -6 to 6 and denominators from 1 to 4. The cast to long comes before the
    // subtraction, so a remainder of 0 gives -6.
    auto rnd = [&](bool integral) {
        long n = static_cast<long>(rng() % 13) - 6;
        return integral ? QNumber(n) : QNumber(n, 1 + static_cast<long>(rng() % 4));
    };
    Term_ const* xy = tm.make_times(x, y);
    Term_ const* xx = tm.make_times(x, x);
    Term_ const* yy = tm.make_times(y, y);
    Term_ const* xz = tm.make_times(x, z);
    Term_ const* yz = tm.make_times(y, z);
    Term_ const* mx = tm.make_times(m, x);
    Term_ const* mz = tm.make_times(m, z);
    std::vector<Term_ const*> products{xy, xx, xz, yz};
    for (int round = 0; round < 60; ++round) {
        const bool integral = round % 2 == 0;
        set({{x, rnd(integral)}, {y, rnd(integral)}, {z, rnd(integral)}, {m, rnd(integral)}});
        // Products get values unrelated to their factors, fractions even in integral rounds, so
        // that many lemmas are violated and get built. Writing past set() works because it has
        // just emptied the cache and nothing was read since.
        for (Term_ const* p : {xy, xx, yy, xz, yz, mx, mz}) {
            model.values[p] = rnd(false);
        }
        builder.add_square_lemmas(xy, xx, yy, store, &proofs);
        for (Term_ const* p : products) {
            builder.add_initial_axioms(true, p, store, &proofs);
            builder.add_tangent_lemmas(p, rnd(integral), rnd(integral), false, store, &proofs);
            // Both orders of a pair are tried, which makes 12 calls in a round for the four
            // products.
            for (Term_ const* q : products) {
                if (p != q) {
                    builder.add_monotonicity_lemmas(p, q, store, &proofs);
                }
            }
        }
        // The literal must state the relation its code stands for: 0 is x < z, 1 is x <= z, 2 is x
        // = z, 4 is x >= z and 5 is x > z. Code 3 is left out, as the builder is expected to
        // decline it.
        for (int rel : {0, 1, 2, 4, 5}) {
            TheoryLit L = rel == 0   ? leq(z, x, true)
                          : rel == 1 ? leq(x, z)
                          : rel == 2 ? eq(x, z)
                          : rel == 4 ? leq(z, x)
                                     : leq(x, z, true);
            builder.add_bound_lemmas(m, x, z, L, rel, mx, mz, store, &proofs);
        }
    }
    // Without a minimum of clauses and rules, the loops below could pass with next to nothing to
    // check.
    ASSERT_GT(store.size(), 200u);
    std::set<std::string> rules;
    for (na::NaProof* p : proofs) {
        rules.insert(p->get_rule_name());
    }
    EXPECT_GE(rules.size(), 7u);
    // The SAT engine takes clauses whose atoms are distinct (a square's
    // guards 0 <= x, 0 <= x once gave a repeated literal).
    for (std::size_t i = 0; i < store.size(); ++i) {
        // Atoms are collected without their sign, so an atom that occurs both plain and negated in
        // one clause is reported as well.
        std::set<Term_ const*> atoms;
        for (TheoryLit l : store[i]) {
            EXPECT_TRUE(atoms.insert(l.atom()).second)
                << proofs[i]->get_rule_name() << " repeats an atom: " << describe(store[i], Valuation());
        }
    }
    for (int point = 0; point < 300; ++point) {
        const bool integral = point % 2 == 0;
        Valuation vals;
        for (Term_ const* v : {x, y, z, m}) {
            vals[v] = rnd(integral);
        }
        for (std::size_t i = 0; i < store.size(); ++i) {
            bool ok = true;
            // A clause that cannot be evaluated passes this line through !ok and is reported by
            // the next assertion, which keeps a false lemma apart from a failed evaluation. The
            // left side of || runs first, so ok is already set when it is read.
            ASSERT_TRUE(natest::clause_holds(tm, store[i], vals, ok) || !ok)
                << proofs[i]->get_rule_name() << " clause " << i << " fails at point " << point << ": "
                << describe(store[i], vals);
            ASSERT_TRUE(ok) << "clause " << i << " cannot be evaluated";
        }
    }
}

} // namespace
} // namespace bron

#endif
