/*
 * Checks two walks over Boolean terms: one decides whether a formula is a clause, the other adds
 * or takes back parent counts of subterms. Both work on a map owned by the caller, and what it
 * already holds affects the result, so tests also fill it by hand or call repeatedly. The
 * manager's scratch marks must be clear again after either walk.
 */
#include <gtest/gtest.h>

#include "preprocess/cnf_helper.h"
#include "preprocess_test_util.h"

namespace bron {
namespace {

struct CnfHelperTest : ::testing::Test, testutil::BoolTerms {
    CnfHelper helper{&tm};
    hsh::HashMap<Term_ const*, bool> clauses;
    Term_ const* a = var("a");
    Term_ const* b = var("b");
    Term_ const* c = var("c");

    bool is_clause(Term_ const* f)
    {
        // Relies on the walk storing an answer for f itself, whether true or false.
        helper.check_clause(f, clauses);
        return clauses.find(f)->second;
    }
    bool marks_clear()
    {
        for (bool m : tm.get_scratch_marks()) {
            if (m) {
                return false;
            }
        }
        return true;
    }
};

TEST_F(CnfHelperTest, ClauseShapes)
{
    // Polarity decides: the negation of a conjunction is a disjunction of negations and passes,
    // while the negation of a disjunction is a conjunction and fails. An equivalence passes only
    // at the root and between literals, and truth constants are rejected.
    Term_ const* x = tm.make_constant(tm.make_symbol("x", tm.get_integer_type()));
    Term_ const* atom = tm.make_equal(x, tm.make_number(QNumber(1)));
    struct Case {
        Term_ const* f;
        bool clause;
    } cases[] = {
        {Or(a, Not(b)), true},
        {Not(And(a, b)), true},
        {Or(atom, Not(Not(b))), true},
        {a, true},
        {Not(atom), true},
        {Or(a, Not(Or(b, c))), false}, // a negative `or`
        {And(a, b), false},
        {Or(a, And(b, c)), false},
        {Iff(a, Not(b)), true},
        {Not(Iff(Not(a), b)), true},
        {Iff(a, Or(b, c)), false},
        {Or(a, Iff(b, c)), false},
        {Or(a, tm.make_true()), false},
        {Not(tm.make_false()), false},
    };
    for (Case const& k : cases) {
        EXPECT_EQ(k.clause, is_clause(k.f)) << k.f->to_str();
        EXPECT_TRUE(marks_clear());
    }
}

TEST_F(CnfHelperTest, KnownClauseIsTakenWholeOnlyAtPositivePolarity)
{
    Term_ const* sub = Or(a, b);
    // Entered by hand, so the answer does not come from an earlier walk. Under a negation the same
    // entry cannot help, as the negated clause is a conjunction.
    clauses[sub] = true;
    EXPECT_TRUE(is_clause(Or(c, sub)));
    EXPECT_FALSE(is_clause(Or(c, Not(sub))));
    // A subformula known not to be a clause rejects wherever it stands.
    Term_ const* no = Or(b, c);
    clauses[no] = false;
    EXPECT_FALSE(is_clause(Or(a, no)));
    // A known equivalence is never taken whole.
    Term_ const* e = Iff(a, b);
    EXPECT_TRUE(is_clause(e));
    EXPECT_FALSE(is_clause(Or(c, e)));
}

TEST_F(CnfHelperTest, ParentCountsAreRestoredByTheInverseWalk)
{
    Term_ const* ab = And(a, b);
    Term_ const* f = Or(Not(ab), Iff(ab, And(c, c)));
    hsh::HashMap<Term_ const*, int> counts;
    helper.find_parents(f, counts, true);
    EXPECT_TRUE(marks_clear());
    EXPECT_EQ(2, counts[ab]);     // two parents
    EXPECT_EQ(2, counts[c]);      // twice the argument of one parent
    EXPECT_EQ(1, counts[a]);      // once, though ab is met twice
    EXPECT_TRUE(counts.find(f) == counts.end()); // the root is not counted
    helper.find_parents(ab, counts, true);
    EXPECT_EQ(2, counts[a]);
    // Takes back both additions. Counts that return to zero must be erased, or the map would not
    // be empty at the end.
    helper.find_parents(ab, counts, false);
    helper.find_parents(f, counts, false);
    EXPECT_EQ(0u, counts.size());
}

TEST_F(CnfHelperTest, AtomArgumentsAreNotCounted)
{
    Term_ const* x = tm.make_constant(tm.make_symbol("x", tm.get_integer_type()));
    Term_ const* atom = tm.make_equal(x, x);
    hsh::HashMap<Term_ const*, int> counts;
    helper.find_parents(Or(atom, a), counts, true);
    // Just the atom and a are counted: the walk stops at the equality and does not enter its
    // integer arguments.
    EXPECT_EQ(2u, counts.size());
    EXPECT_TRUE(counts.find(x) == counts.end());
}

} // namespace
} // namespace bron
