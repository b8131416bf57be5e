/*
 * Checks which signs are recorded for Boolean subterms as formulas and literals are added, and how
 * backtracking takes them back. Each test builds terms in the fixture's manager, feeds them to one
 * checker and queries it term by term. Signs accumulate over additions, so the order of additions,
 * queries and backtrack points matters. Terms are looked up by pointer, so the tests rely on the
 * manager returning the same term when the same structure is built twice.
 */
#include <gtest/gtest.h>

#include "preprocess/polarity_checker.h"
#include "preprocess_test_util.h"

namespace bron {
namespace {

// Base classes are constructed before members, so tm exists when pc takes its address and when the
// constants are made, and it outlives pc.
struct PolarityCheckerTest : ::testing::Test, testutil::BoolTerms {
    PolarityChecker pc{&tm};
    Term_ const* a = var("a");
    Term_ const* b = var("b");
    Term_ const* c = var("c");
    Term_ const* x = tm.make_constant(tm.make_symbol("x", tm.get_integer_type()));
};

TEST_F(PolarityCheckerTest, SignsFollowTheBooleanStructure)
{
    Term_ const* ab = And(a, b);
    pc.add_formula(Not(ab));
    EXPECT_EQ(POL_NEGATIVE, pc(ab));
    EXPECT_EQ(POL_NEGATIVE, pc(a));
    EXPECT_EQ(POL_NEGATIVE, pc(b));
    EXPECT_EQ(POL_POSITIVE, pc(Not(ab)));
    pc.add_formula(a);
    // The first formula gave a the negative sign and this one adds the positive; b is not part of
    // it and keeps its single sign.
    EXPECT_EQ(POL_BOTH, pc(a));
    EXPECT_EQ(POL_NEGATIVE, pc(b));
}

TEST_F(PolarityCheckerTest, EquivalenceArgumentsGetBothSigns)
{
    pc.add_formula(Not(Iff(a, Or(b, c))));
    EXPECT_EQ(POL_BOTH, pc(a));
    EXPECT_EQ(POL_BOTH, pc(b));
    EXPECT_EQ(POL_BOTH, pc(c));
}

TEST_F(PolarityCheckerTest, ReachedAgainWithANewSignPassesTheUnionDown)
{
    Term_ const* sub = Or(a, Not(b));
    pc.add_formula(Or(sub, c));
    // The first formula reaches sub positively, this one negatively. The walk must descend again
    // although sub is already recorded, or a would stay positive and b, under its own negation,
    // negative.
    pc.add_formula(Not(And(sub, c)));
    EXPECT_EQ(POL_BOTH, pc(sub));
    EXPECT_EQ(POL_BOTH, pc(a));
    EXPECT_EQ(POL_BOTH, pc(b));
}

TEST_F(PolarityCheckerTest, PredicatesAndTheoryAtomsAreLeaves)
{
    // A Boolean argument is visible only with the manager's guard off.
    tm.bool_args_forbidden = false;
    Symbol const* p = tm.make_symbol("p", tm.get_function_type({tm.get_bool_type()}, tm.get_bool_type()));
    Term_ const* app = tm.make_uninterpreted_function(p, {Or(a, b)});
    Term_ const* atom = tm.make_equal(x, tm.make_number(QNumber(1)));
    pc.add_formula(And(Not(app), atom));
    EXPECT_EQ(POL_NEGATIVE, pc(app));
    EXPECT_EQ(POL_POSITIVE, pc(atom));
    // The walk stops at app, so nothing inside its argument gets a sign.
    EXPECT_EQ(POL_NONE, pc(a));
    EXPECT_EQ(POL_NONE, pc(Or(a, b)));
}

TEST_F(PolarityCheckerTest, QueryOfANonBooleanTermThrows)
{
    EXPECT_EQ(POL_NONE, pc(a));
    try {
        pc(x);
        FAIL();
    } catch (PolarityChecker::error const& e) {
        EXPECT_STREQ("polarity information is meaningful only for terms of type Bool", e.what());
    }
}

TEST_F(PolarityCheckerTest, PopRestoresTheMapAsBeforeThePush)
{
    pc.add_formula(Not(a));
    pc.add_formula(b);
    pc.push_backtrack_point();
    pc.add_formula(a);
    // The second argument means negated: b was positive before the push and now has both signs.
    pc.add_literal(b, true);
    pc.add_literal(c, true);
    pc.add_formula(Iff(a, c));
    EXPECT_EQ(POL_BOTH, pc(a));
    EXPECT_EQ(POL_BOTH, pc(b));
    EXPECT_EQ(POL_BOTH, pc(c));
    pc.pop_backtrack_point();
    EXPECT_EQ(POL_NEGATIVE, pc(a));
    EXPECT_EQ(POL_POSITIVE, pc(b));
    EXPECT_EQ(POL_NONE, pc(c));
    EXPECT_EQ(POL_NONE, pc(Iff(a, c)));
    // Without a mark a pop keeps what was recorded.
    pc.pop_backtrack_point();
    EXPECT_EQ(POL_NEGATIVE, pc(a));
}

TEST_F(PolarityCheckerTest, NestedPointsUndoOneLevelEach)
{
    pc.push_backtrack_point();
    pc.add_literal(a, false);
    pc.push_backtrack_point();
    pc.add_literal(a, true);
    pc.add_literal(b, false);
    pc.pop_backtrack_point();
    EXPECT_EQ(POL_POSITIVE, pc(a));
    EXPECT_EQ(POL_NONE, pc(b));
    pc.pop_backtrack_point();
    EXPECT_EQ(POL_NONE, pc(a));
}

TEST_F(PolarityCheckerTest, InterfaceEqualityWithBothSigns)
{
    Term_ const* eq = tm.make_equal(x, tm.make_constant(tm.make_symbol("y", tm.get_integer_type())));
    pc.add_literal(eq, false);
    pc.add_literal(eq, true);
    EXPECT_EQ(POL_BOTH, pc(eq));
    EXPECT_EQ(3, pc.polarity(eq));
}

TEST_F(PolarityCheckerTest, DisabledCheckerRecordsNothing)
{
    pc.add_literal(a, false);
    pc.set_enabled(false);
    pc.push_backtrack_point();
    pc.add_formula(Not(a));
    pc.add_literal(b, true);
    // Disabling stops recording only: the sign stored earlier can still be queried, and it
    // survives the pop below.
    EXPECT_EQ(POL_POSITIVE, pc(a));
    EXPECT_EQ(POL_NONE, pc(b));
    pc.pop_backtrack_point();
    EXPECT_EQ(POL_POSITIVE, pc(a));
}

} // namespace
} // namespace bron
