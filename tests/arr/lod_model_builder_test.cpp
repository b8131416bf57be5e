// Array values from the reads of a check, and the bottom-up evaluation of
// terms from the other theories' values.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/qnumber.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "terms/term_visitor.h"
#include "theories/arr/array_model_builder.h"
#include "theories/euf/egraph.h"
#include "arr/lod_test_util.h"

namespace bron {
namespace {

// Array values are built from reads: a test registers reads with mb, gives scalar values through
// mc and array classes through the E-graph g, then calls build_model and asks for values. An
// expected value is written as a term, a chain of writes over a constant array, and compared by
// pointer, so the order of the writes matters. The last test leaves the builder aside and runs the
// evaluator over terms with a cache of results.
struct ArrayModelBuilderTest : ::testing::Test {
    // Stays first: members are initialised in order of declaration, and those below are built from
    // it.
    TermManager tm;
    euf::Solver g{&tm};
    testutil::FakeModelComputer mc{tm};
    arr::ModelBuilder mb{&tm, &mc, &g};
    DataType const* I = tm.get_integer_type();
    DataType const* AI = tm.get_array_type(I, I);
    Term_ const* a = var("a", AI);
    Term_ const* b = var("b", AI);
    Term_ const* i = var("i", I);
    Term_ const* j = var("j", I);
    Term_ const* k = var("k", I);
    Term_ const* zeros = tm.make_array_const(AI, num(0));

    Term_ const* var(std::string const& name, DataType const* t) { return tm.make_constant(tm.make_symbol(name, t)); }
    Term_ const* num(long v) { return tm.make_number(QNumber(v)); }
    Term_ const* rd(Term_ const* x, Term_ const* idx) { return tm.make_array_read(x, idx); }
    Term_ const* wr(Term_ const* x, Term_ const* idx, Term_ const* v) { return tm.make_array_write(x, idx, v); }
    void set(Term_ const* t, long v) { mc.values[t] = num(v); }
    // Makes x and y one class of the E-graph.
    void merge(Term_ const* x, Term_ const* y)
    {
        Term_ const* atom = tm.make_equal(x, y);
        g.tell_atom(atom);
        g.push_constraint(atom, true);
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(g.check());
    }
};

TEST_F(ArrayModelBuilderTest, ValuesAreWritesOverTheBaseArray)
{
    // The numerals 1 and 2 are made first: the outermost write has index 1.
    Term_ const* one = num(1);
    Term_ const* two = num(2);
    merge(a, b);
    Term_ const* r1 = rd(a, i);
    Term_ const* r2 = rd(b, j);
    Term_ const* r3 = rd(a, k);
    Term_ const* r4 = rd(b, var("m", I));
    mb.add_read(r1, a);
    mb.add_read(r2, b);
    mb.add_read(r3, a);
    mb.add_read(r4, b);
    mc.values[i] = two, set(r1, 7);
    mc.values[j] = one, set(r2, 8);
    mc.values[k] = two, set(r3, 7);  // the same index value again: one write
    set(r4, 9);                      // an index without a value: left out
    mb.build_model();
    // Reads at i and k both say 7 at index 2 and share one write; the read at j adds 8 at index 1.
    // The class has no constant array, so zeros is the base.
    Term_ const* expected = wr(wr(zeros, two, num(7)), one, num(8));
    EXPECT_EQ(expected, mb.get_value(a));
    EXPECT_EQ(expected, mb.get_value(b));
    // A second build gives the same classes.
    mb.build_model();
    EXPECT_EQ(expected, mb.get_value(b));
}

TEST_F(ArrayModelBuilderTest, BasesAndClasses)
{
    Term_ const* c5 = tm.make_array_const(AI, num(5));
    Term_ const* w = wr(c5, i, num(1));
    Term_ const* unknown = var("u", AI);
    // Puts a into the class of a write over c5, which makes c5 the base for the value of a.
    merge(a, w);
    merge(b, var("b2", AI));
    Term_ const* same = rd(a, j);
    Term_ const* other = rd(a, k);
    Term_ const* lone = rd(unknown, j);
    mb.add_read(same, a);
    mb.add_read(other, a);
    mb.add_read(lone, unknown);
    set(j, 3), set(k, 4), set(same, 5), set(other, 6), set(lone, 2);
    mb.build_model();
    struct Case {
        char const* name;
        Term_ const* array;
        Term_ const* value;
    };
    // With base 5, the read at j = 3 gives 5 and needs no write, while the read at k = 4 gives 6
    // and does. The unknown array gets 2 at index 3 over zeros.
    for (Case c : {Case{"the constant base omits reads of its element", a, wr(c5, num(4), num(6))},
                   Case{"a class without reads or constant base gets the default", b, zeros},
                   Case{"an array the E-graph does not know is a class of its own", unknown,
                        wr(zeros, num(3), num(2))},
                   Case{"a term of no class has no value", var("v", AI), nullptr},
                   Case{"a term that is no array has no value", i, nullptr}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value, mb.get_value(c.array));
    }
    EXPECT_EQ(c5, mb.get_base_value({b, w}));
    // The base is sought in the listed terms themselves: a shares a class with w, yet gives
    // nothing without w in the list.
    EXPECT_EQ(nullptr, mb.get_base_value({a, b}));
}

TEST_F(ArrayModelBuilderTest, NestedArraysTakeTheValuesOfTheirInnerReads)
{
    DataType const* AAI = tm.get_array_type(I, AI);
    Term_ const* outer = var("o", AAI);
    Term_ const* inner = rd(outer, i);
    Term_ const* cell = rd(inner, j);
    // The outer read is added before the inner one, yet the value of o must hold the finished
    // inner array: 3 at index 2, stored at index 1.
    mb.add_read(inner, outer);
    mb.add_read(cell, inner);
    set(i, 1), set(j, 2), set(cell, 3);
    mb.build_model();
    EXPECT_EQ(wr(tm.make_array_const(AAI, zeros), num(1), wr(zeros, num(2), num(3))), mb.get_value(outer));
}

// Without a model computer, a registered read must lead to a null value, not to a default array.
TEST_F(ArrayModelBuilderTest, WithoutAComputerThereAreNoValues)
{
    arr::ModelBuilder none(&tm, nullptr, &g);
    none.add_read(rd(a, i), a);
    none.build_model();
    EXPECT_EQ(nullptr, none.get_value(a));
}

TEST_F(ArrayModelBuilderTest, EvaluatorRebuildsFromTheLeaves)
{
    Symbol const* f = tm.make_symbol("f", tm.get_function_type({I, I}, I));
    Term_ const* x = var("x", I);
    Term_ const* fx = tm.make_uninterpreted_function(f, {x, num(4)});
    Term_ const* known = tm.make_uninterpreted_function(f, {num(4), x});
    Term_ const* ite = tm.make_term_ite(tm.make_equal(x, num(1)), x, num(2));
    set(x, 1), set(known, 9);
    hsh::HashMap<Term_ const*, Term_ const*> cache;
    arr::ModelEvaluator eval(&tm, cache, &mc);
    // The three walks share one cache, so results for common subterms such as x and 4 can be
    // looked up afterwards.
    for (Term_ const* t : {fx, known, ite}) {
        TermVisitor<arr::ModelEvaluator> walk(&eval, true);
        walk.visit(t, true);
    }
    EXPECT_EQ(tm.make_uninterpreted_function(f, {num(1), num(4)}), cache[fx]);
    EXPECT_EQ(num(9), cache[known]);
    // The if-then-else has no value in mc and maps to itself, although x has one.
    EXPECT_EQ(ite, cache[ite]);
    EXPECT_EQ(num(4), cache[num(4)]);
    // The arguments of a term if-then-else are not evaluated.
    EXPECT_EQ(cache.end(), cache.find(ite->get_child(0)));
}

} // namespace
} // namespace bron
