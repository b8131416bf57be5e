// Representative choice and the orders of the model store.
#include <gtest/gtest.h>

#include "dpll/lit.h"
#include "preprocess/model_fixture.h"
#include "preprocess/model_order.h"

namespace bron {
namespace test {
namespace {

struct OrderTest : ::testing::Test, ModelFixture {
    DataType const* I = tm.get_integer_type();
    // Older than x: by symbol age alone it would stand for a class it shares with x.
    Term_ const* r = var("r", tm.get_rational_type());
    Term_ const* x = var("x", I);
    Term_ const* y = var("y", I);
    Symbol const* f = tm.make_symbol("f", tm.get_function_type({I}, I));
    Term_ const* fx = tm.make_uninterpreted_function(f, {x});
    FakeModelEGraph graph{&tm};
    ModelRootSelector sel{&tm, &graph};
};

TEST_F(OrderTest, PreferenceCases)
{
    Term_ const* three = num(3);
    Term_ const* five = num(5);
    Term_ const* p = var("p", tm.get_bool_type());
    Term_ const* ite = tm.make_term_ite(p, y, num(7));
    Term_ const* f3 = tm.make_uninterpreted_function(f, {three});
    struct Case {
        Term_ const* a;
        Term_ const* b;
        bool smaller;
    } cases[] = {
        {three, x, true},   {x, three, false},  // values first
        {three, five, true}, {five, three, false}, // the older value
        {x, fx, true},      {fx, x, false},     // contained terms first
        {x, ite, true},     {ite, x, false},    // if-then-else last
        {y, ite, true},     {ite, y, false},    // even when it holds the other
        {x, y, true},       {y, x, false},      // older symbol
        {f3, fx, true},     {fx, f3, false},    // first differing argument
        {x, r, true},       {r, x, false},      // Int before Real (a mixed class)
        {tm.make_equal(x, three), tm.make_equal(x, y), true},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.smaller, sel.is_smaller(c.a, c.b)) << c.a->to_str() << " vs " << c.b->to_str();
    }
}

TEST_F(OrderTest, WeightAndOccursModuloClasses)
{
    Term_ const* ffx = tm.make_uninterpreted_function(f, {fx});
    EXPECT_EQ(1u, sel.weight(x));
    EXPECT_EQ(3u, sel.weight(ffx));
    lbool memo = l_Undef;
    EXPECT_FALSE(sel.occurs(y, ffx, memo));
    // y = x puts y inside f(f(x)) modulo the classes.
    graph.set_root_policy(&sel);
    graph.tell_atom(ffx);
    graph.push_constraint(tm.make_equal(x, y), true);
    lbool fresh = l_Undef;
    EXPECT_TRUE(sel.occurs(x, ffx, fresh));
    EXPECT_EQ(l_True, fresh);
    EXPECT_FALSE(sel.occurs(y, ffx, memo)) << "a memo answers without searching";
}

TEST_F(OrderTest, RootSelection)
{
    graph.set_root_policy(&sel);
    graph.push_constraint(tm.make_equal(fx, x), true);
    EXPECT_EQ(x, graph.get_representative(fx));
    graph.push_constraint(tm.make_equal(x, num(4)), true);
    EXPECT_EQ(num(4), graph.get_representative(fx));
    // Internal nodes: the bigger class wins, the older node on a tie.
    ModelEqNode a{1, false, 2, nullptr};
    ModelEqNode b{2, false, 2, nullptr};
    ModelEqNode* r1 = &b;
    ModelEqNode* r2 = &a;
    sel(r1, r2);
    EXPECT_EQ(&a, r1);
    ModelEqNode big{3, false, 5, nullptr};
    r1 = &a;
    r2 = &big;
    sel(r1, r2);
    EXPECT_EQ(&big, r1);
}

TEST_F(OrderTest, SortOrders)
{
    Term_ const* e1 = tm.make_equal(x, y);
    Model_lt lt{&sel};
    EXPECT_TRUE(lt(fx, e1));
    EXPECT_FALSE(lt(e1, fx));
    EXPECT_TRUE(lt(x, fx));
    ModelIter_lt it;
    Term_ const* fy = tm.make_uninterpreted_function(f, {y});
    EXPECT_TRUE(it(x, y));
    EXPECT_TRUE(it(fx, fy));
    EXPECT_FALSE(it(fy, fx));
    EXPECT_TRUE(it(y, fx)) << "f is declared after y";
    EXPECT_FALSE(it(x, x));
}

} // namespace
} // namespace test
} // namespace bron
