#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <sstream>

#include "preprocess/tseitin_cnf_generator.h"
#include "preprocess_test_util.h"

namespace bron {
namespace {

using testutil::TClause;
using testutil::TLit;

// Keeps every clause as (term, negated) literals with the `not`s stripped, and
// drops the clauses of a popped level as the SAT engine does.
struct RecordingSink {
    TermManager* tm;
    std::vector<TClause> clauses;
    std::vector<Term_ const*> labels;
    std::vector<std::size_t> levels;
    TClause current;

    void begin_clause(bool) { current.clear(); }
    void add_literal(Term_ const* t, bool negated)
    {
        while (t->get_symbol() == tm->get_not_symbol()) {
            t = t->get_child(0);
            negated = !negated;
        }
        current.push_back(TLit(t, negated));
    }
    void end_clause() { clauses.push_back(current); }
    void create_label(Term_ const* t) { labels.push_back(t); }
    void push() { levels.push_back(clauses.size()); }
    void pop()
    {
        clauses.resize(levels.back());
        levels.pop_back();
    }
};

struct TseitinTest : ::testing::Test, testutil::BoolTerms {
    RecordingSink sink{&tm, {}, {}, {}, {}};
    TseitinCNFGenerator<RecordingSink> cnf{&tm, &sink};
    Term_ const* a = var("a");
    Term_ const* b = var("b");
    Term_ const* c = var("c");
    Term_ const* d = var("d");

    void push()
    {
        cnf.push_backtrack_point();
        sink.push();
    }
    void pop()
    {
        cnf.pop_backtrack_point();
        sink.pop();
    }
    // The clauses emitted by converting f.
    std::vector<TClause> convert(Term_ const* f)
    {
        std::size_t before = sink.clauses.size();
        cnf(f);
        return std::vector<TClause>(sink.clauses.begin() + before, sink.clauses.end());
    }
};

TLit pos(Term_ const* t) { return TLit(t, false); }
TLit neg(Term_ const* t) { return TLit(t, true); }

TEST_F(TseitinTest, WorkedExampleGivesTheExactClauseList)
{
    Term_ const* rs = And(c, d);
    Term_ const* orq = Or(b, rs);
    std::vector<TClause> expected = {
        {neg(rs), pos(d)},  {neg(rs), pos(c)},  {pos(rs), neg(d), neg(c)},
        {pos(orq), neg(rs)}, {pos(orq), neg(b)}, {neg(orq), pos(rs), pos(b)},
        {pos(orq)},          {pos(a)},
    };
    EXPECT_EQ(expected, convert(And(a, orq)));
    EXPECT_EQ((std::vector<Term_ const*>{rs, orq}), sink.labels);
}

TEST_F(TseitinTest, ClauseShapedFormulasBecomeClausesWithoutLabels)
{
    struct Case {
        Term_ const* f;
        std::vector<TClause> clauses;
    };
    Case cases[] = {
        {Iff(a, b), {{neg(a), pos(b)}, {neg(b), pos(a)}}},
        {Not(Iff(a, b)), {{pos(a), pos(b)}, {neg(b), neg(a)}}},
        {Iff(Not(a), b), {{pos(a), pos(b)}, {neg(b), neg(a)}}},
        {Not(And(a, b)), {{neg(b), neg(a)}}},
        {Or(a, Not(b)), {{neg(b), pos(a)}}},
        {Or(a, Not(And(b, Not(c)))), {{pos(c), neg(b), pos(a)}}},
        {Not(Not(Or(a, a))), {{pos(a), pos(a)}}},
        {a, {{pos(a)}}},
        {Not(a), {{neg(a)}}},
        {And(Or(a, b), Not(c)), {{neg(c)}, {pos(b), pos(a)}}},
        {And(a, And(b, Not(c))), {{neg(c)}, {pos(b)}, {pos(a)}}},
    };
    for (Case const& k : cases) {
        RecordingSink s{&tm, {}, {}, {}, {}};
        TseitinCNFGenerator<RecordingSink> g(&tm, &s);
        g(k.f);
        EXPECT_EQ(k.clauses, s.clauses) << k.f->to_str();
        EXPECT_TRUE(s.labels.empty()) << k.f->to_str();
    }
}

TEST_F(TseitinTest, EquivalenceOfNonLiteralsIsDefinedByFourClauses)
{
    Term_ const* bc = And(b, c);
    Term_ const* e = Iff(a, bc);
    std::vector<TClause> expected = {
        {neg(bc), pos(c)}, {neg(bc), pos(b)}, {pos(bc), neg(c), neg(b)},
        {neg(e), neg(a), pos(bc)}, {neg(e), pos(a), neg(bc)}, {pos(e), neg(a), neg(bc)}, {pos(e), pos(a), pos(bc)},
        {pos(e)},
    };
    EXPECT_EQ(expected, convert(e));
    // Under a negation the label is asserted negated; nothing is defined twice.
    EXPECT_EQ((std::vector<TClause>{{neg(e)}}), convert(Not(e)));
}

TEST_F(TseitinTest, UnsharedChainsAreFlattenedSharedOnesKeepTheirLabel)
{
    // A chain of three nested unshared conjunctions: one label, four binary
    // clauses and one wide clause.
    Term_ const* chain = And(a, And(b, And(c, d)));
    Term_ const* f = Or(inputs[0], chain);
    std::vector<TClause> out = convert(f);
    EXPECT_EQ((std::vector<Term_ const*>{chain, f}), sink.labels);
    // Operands come out right to left.
    std::vector<TClause> chain_def = {
        {neg(chain), pos(d)}, {neg(chain), pos(c)}, {neg(chain), pos(b)}, {neg(chain), pos(a)},
        {pos(chain), neg(d), neg(c), neg(b), neg(a)},
    };
    EXPECT_EQ(chain_def, std::vector<TClause>(out.begin(), out.begin() + 5));

    // The same shape whose inner conjunction also stands elsewhere: the inner
    // one is defined on its own and is an operand of the outer one.
    Term_ const* shared = And(inputs[3], inputs[4]);
    Term_ const* outer = And(a, And(b, shared));
    Term_ const* f1 = Or(inputs[1], shared);
    Term_ const* f2 = Or(inputs[2], outer);
    sink.labels.clear();
    convert(f1);
    out = convert(f2);
    EXPECT_EQ((std::vector<Term_ const*>{shared, f1, outer, f2}), sink.labels);
    EXPECT_EQ((TClause{pos(outer), neg(shared), neg(b), neg(a)}), out[3]);
}

TEST_F(TseitinTest, SubformulaOfTwoFormulasIsDefinedOnce)
{
    Term_ const* bc = Or(b, Not(c));
    Term_ const* f1 = And(Or(a, d), Iff(bc, a));
    Term_ const* f2 = Iff(d, bc);
    cnf(f1);
    cnf(f2);
    int defs = 0;
    for (Term_ const* l : sink.labels) {
        defs += l == bc;
    }
    EXPECT_EQ(1, defs);
    int mentions_in_f2 = 0;
    for (TClause const& k : sink.clauses) {
        for (TLit const& l : k) {
            mentions_in_f2 += l.first == bc;
        }
    }
    // Three clauses of its own definition, two of each equivalence.
    EXPECT_EQ(3 + 4 + 4, mentions_in_f2);
}

TEST_F(TseitinTest, TopLevelConjunctionIsSplitUnlessSharedTwice)
{
    Term_ const* ab = And(a, b);
    cnf(Or(c, ab));
    // One earlier occurrence as an argument: still split.
    EXPECT_EQ((std::vector<TClause>{{pos(b)}, {pos(a)}}), convert(ab));
    cnf(Or(d, ab));
    // Now it stands in two places: asserted by its label.
    EXPECT_EQ((std::vector<TClause>{{pos(ab)}}), convert(ab));
}

TEST_F(TseitinTest, ClauseAssertedTwiceYieldsItsClausesOnceUntilPopped)
{
    Term_ const* cl = Or(a, Not(b));
    TClause k = {neg(b), pos(a)};
    EXPECT_EQ((std::vector<TClause>{k}), convert(cl));
    push();
    EXPECT_TRUE(convert(cl).empty()); // level-0 records survive a level
    pop();
    EXPECT_TRUE(convert(cl).empty());

    Term_ const* cl2 = Or(c, d);
    push();
    EXPECT_EQ(1u, convert(cl2).size());
    EXPECT_TRUE(convert(cl2).empty());
    pop();
    EXPECT_EQ(1u, convert(cl2).size());
}

TEST_F(TseitinTest, PopUndoesDefinitionsAndParentCounts)
{
    Term_ const* ab = And(a, b);
    Term_ const* f = Or(c, ab);
    cnf.pop_backtrack_point(); // no open level: nothing to undo
    push();
    std::vector<TClause> first = convert(f);
    cnf(Or(d, ab)); // ab now has two parents
    pop();
    // Both formulas are forgotten: ab is split again and f defined anew.
    EXPECT_EQ((std::vector<TClause>{{pos(b)}, {pos(a)}}), convert(ab));
    EXPECT_EQ(first, convert(f));
}

TEST_F(TseitinTest, TruthValuesInsideAFormulaAreRefused)
{
    for (Term_ const* f : {Or(a, And(tm.make_true(), b)), Iff(Not(tm.make_false()), And(a, b))}) {
        try {
            cnf(f);
            ADD_FAILURE() << f->to_str();
        } catch (CNFGenerator::error const& e) {
            EXPECT_STREQ("The CNF conversion does not support `true' and `false'", e.what());
        }
    }
}

// Stops the conversion at its n-th poll.
struct StopAt : TerminationTest {
    mutable int polls = 0;
    int stop_at;
    explicit StopAt(int n) : stop_at(n) {}
    int operator()() const override
    {
        if (++polls == stop_at) {
            throw terminated("user-requested termination");
        }
        return 0;
    }
};

TEST_F(TseitinTest, TerminationIsPolledOncePerDefinedConnective)
{
    // Connectives: the `and` (flattened), the `not`, the `iff`, the top `or`.
    Term_ const* f = Or(Not(And(a, And(b, c))), Iff(a, Or(d, b)));
    StopAt never(-1);
    cnf.set_termination_test(&never);
    cnf(f);
    EXPECT_EQ(5, never.polls); // and, not, or (d b), iff, top or
    std::size_t all = sink.clauses.size();

    RecordingSink s{&tm, {}, {}, {}, {}};
    TseitinCNFGenerator<RecordingSink> g(&tm, &s);
    StopAt first(1);
    g.set_termination_test(&first);
    EXPECT_THROW(g(f), TerminationTest::terminated);
    // Stopped right after the first definition: only its clauses are out.
    EXPECT_EQ(1u, s.labels.size());
    EXPECT_EQ(4u, s.clauses.size());
    EXPECT_LT(s.clauses.size(), all);
}

// Models of the live formulas, projected on the inputs, against those of the
// clauses, over random sequences of assertions and backtrack points.
TEST_F(TseitinTest, RandomFormulasKeepTheirModelsOnTheInputs)
{
    std::mt19937 rng(7);
    const int n_inputs = 4;
    for (int round = 0; round < 150; ++round) {
        RecordingSink s{&tm, {}, {}, {}, {}};
        TseitinCNFGenerator<RecordingSink> g(&tm, &s);
        std::vector<std::vector<Term_ const*>> live(1);
        std::vector<Term_ const*> pool = random_pool(rng, n_inputs);
        for (int step = 0; step < 8; ++step) {
            int op = rng() % 6;
            if (op == 0) {
                g.push_backtrack_point();
                s.push();
                live.push_back({});
            } else if (op == 1 && live.size() > 1) {
                g.pop_backtrack_point();
                s.pop();
                live.pop_back();
            } else {
                Term_ const* f = pool[rng() % pool.size()];
                if (rng() % 4 == 0) {
                    f = Or(f, random_formula(rng, n_inputs, rng() % 3));
                }
                g(f);
                live.back().push_back(f);
            }
            std::uint64_t want = testutil::models_of([&](std::uint32_t bits) { return all_hold(live, bits); }, n_inputs);
            ASSERT_EQ(want, testutil::projected_models(s.clauses, inputs, n_inputs))
                << "round " << round << " step " << step;
        }
    }
}

// Counts what it is given, for conversions too large to keep.
struct CountingSink {
    TermManager* tm;
    std::size_t clauses = 0;
    std::size_t literals = 0;
    std::size_t labels = 0;
    void begin_clause(bool) { literals = 0; } // counts the last clause's
    void add_literal(Term_ const*, bool) { ++literals; }
    void end_clause() { ++clauses; }
    void create_label(Term_ const*) { ++labels; }
};

TEST_F(TseitinTest, DeepFormulasConvertWithoutRecursion)
{
    const int n = 80000;
    // Alternating and/or spine: every level is its own definition.
    Term_ const* alt = a;
    // A disjunction of negated conjunctions: one clause.
    Term_ const* clause = b;
    // An unshared conjunction chain under an `or`: one flattened definition.
    Term_ const* chain = c;
    for (int i = 0; i < n; ++i) {
        Term_ const* x = inputs[i % inputs.size()];
        alt = i % 2 == 0 ? And(alt, x) : Or(x, alt);
        clause = i % 2 == 0 ? Or(clause, x) : Not(And(Not(clause), x));
        chain = And(x, chain);
    }
    CountingSink s{&tm};
    TseitinCNFGenerator<CountingSink> g(&tm, &s);
    auto start = std::chrono::steady_clock::now();
    g(Iff(alt, d));
    std::size_t before = s.clauses;
    g(clause);
    EXPECT_EQ(before + 1, s.clauses);
    EXPECT_EQ(std::size_t(n) + 1, s.literals);
    g(Or(d, chain));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The spine's n labels and the equivalence's; the chain's and its `or`'s.
    EXPECT_EQ(std::size_t(n) + 3, s.labels);
    // Three clauses per level of the spine, four and a unit for the
    // equivalence, the one clause, the chain's n+1 binary and one wide clause,
    // three for the `or` above it and its unit.
    EXPECT_EQ(3u * n + 5 + 1 + (n + 2) + 4, s.clauses);
    EXPECT_LT(seconds, 20.0);
}

} // namespace
} // namespace bron
