/*
 * Checks how a TermNormalizer with the preprocessing rules rewrites array terms, and which
 * rewrites end up in a RewriteStack. Tests build a raw term, pass it through the normaliser and
 * compare the printed result, then read the stack as pairs of source and destination. Rewritten
 * reads over writes are recorded there, while dropped hidden writes are not. Backtrack points on
 * the stack limit how long a step lasts, independently of the normaliser's cache, so the two can
 * disagree and the rules must record again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoder_fixture.h"
#include "foundation/configuration.h"
#include "preprocess/rewrite_stack.h"
#include "simplify/preprocessing_normalizations.h"
#include "simplify/term_normalizer.h"

namespace bron {
namespace {

using test::show;

struct ArrayRules : test::EncoderFixture {
    ArrayRules() : pre(&m)
    {
        // Set before the rules are registered, since registration already receives the
        // configuration.
        cfg.preprocessor.simplification = 4;
        register_preprocessing_normalizations(&cfg, &pre, &stack);
        at = m.get_array_type(m.get_integer_type(), m.get_integer_type());
        a = var("a", at);
        b = var("b", at);
        i = var("i", m.get_integer_type());
        j = var("j", m.get_integer_type());
        k = var("k", m.get_integer_type());
    }
    const Term_* wr(const Term_* arr, const Term_* idx, const Term_* v) { return m.make_array_write(arr, idx, v); }
    const Term_* rd(const Term_* arr, const Term_* idx) { return m.make_array_read(arr, idx); }
    // Prints the recorded steps in the iteration order of the stack, so tests can count them or
    // find it empty.
    std::vector<std::string> steps() const
    {
        std::vector<std::string> out;
        for (auto it = stack.begin(); it != stack.end(); ++it) {
            out.push_back(show(it->src()) + " -> " + show(it->dst()));
        }
        return out;
    }

    Configuration cfg;
    TermNormalizer pre;
    RewriteStack stack;
    const DataType* at;
    const Term_* a;
    const Term_* b;
    const Term_* i;
    const Term_* j;
    const Term_* k;
};

// The outermost write is the latest and is tested first: for index k the result asks k = 2, then k
// = 1, then reads a itself. Numeral indices are decided at once, so a read at 1 skips the write at
// 2. A write at the variable j blocks the rewrite.
TEST_F(ArrayRules, ReadsOverWrites)
{
    struct Case {
        const Term_* read;
        std::string result;
    } cases[] = {
        {raw([&] { return rd(wr(wr(a, num(1), x), num(1), y), num(1)); }), "y"},
        {raw([&] { return rd(wr(a, num(2), x), num(1)); }), "(read_int_int a 1)"},
        {raw([&] { return rd(wr(a, j, x), i); }), "(read_int_int (write_int_int a j x) i)"},
        {raw([&] { return rd(wr(wr(a, num(1), x), num(2), y), k); }),
         "(ite_int (= k 2) y (ite_int (= k 1) x (read_int_int a k)))"},
        // Through an if-then-else of arrays.
        {raw([&] { return rd(m.make_term_ite(c, wr(a, num(1), x), b), k); }),
         "(ite_int c (ite_int (= k 1) x (read_int_int a k)) (read_int_int b k))"},
        // One write at a non-numeral index anywhere below keeps the read.
        {raw([&] { return rd(wr(wr(a, j, z), num(1), x), k); }),
         "(read_int_int (write_int_int (write_int_int a j z) 1 x) k)"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(show(t.read));
        EXPECT_EQ(t.result, show(pre(t.read)));
    }
    // Six cases less the two with a write at j. Each rewritten read leaves one step, including the
    // one that goes through an if-then-else of arrays.
    EXPECT_EQ(4u, steps().size()); // every rewrite but the unchanged reads
}

TEST_F(ArrayRules, ReadRewriteIsRecordedOnce)
{
    const Term_* r = raw([&] { return rd(wr(wr(a, num(1), x), num(2), y), k); });
    const Term_* f = m.make_leq(r, z);
    EXPECT_EQ("(<= (ite_int (= k 2) y (ite_int (= k 1) x (read_int_int a k))) z)", show(pre(f)));
    ASSERT_EQ(1u, steps().size());
    // The source is the read itself and not the inequality around it, so the step gives r a value
    // wherever it occurs.
    EXPECT_EQ(r, stack.begin()->src());
    EXPECT_FALSE(stack.begin()->is_adhoc());
    // The same read inside a new formula, and in a new inequality, finds its step still on the
    // stack and adds no second one.
    pre(m.make_and(f, m.make_leq(z, r)));
    EXPECT_EQ(1u, steps().size());
}

TEST_F(ArrayRules, ReadRewriteAPopRemovedIsRecordedAgain)
{
    const Term_* r = raw([&] { return rd(wr(a, num(1), x), k); });
    const Term_* f = m.make_leq(r, z);
    // Opened before the first normalisation, so that the pop takes the step away again.
    stack.push_backtrack_point();
    const Term_* g = pre(f);
    EXPECT_EQ(1u, steps().size());
    stack.pop_backtrack_point();
    EXPECT_EQ(0u, steps().size());
    // The normaliser answers from its cache; the model still needs r's value.
    EXPECT_EQ(g, pre(f));
    ASSERT_EQ(1u, steps().size());
    EXPECT_EQ(r, stack.begin()->src());
    // g is the inequality with r replaced, so its first child is the term that r was rewritten to.
    EXPECT_EQ(g->get_child(0), stack.begin()->dst());
    // With the step back on the stack, a further pass must not record it again.
    pre(f);
    EXPECT_EQ(1u, steps().size());
}

// Writing x and then y at the same index i leaves y, so the inner write can go without changing
// the array. Two writes at i to the same array are equal exactly when the written values are,
// which gives x = y.
TEST_F(ArrayRules, ShadowedWritesAreDropped)
{
    const Term_* shadowed = raw([&] { return wr(wr(a, i, x), i, y); });
    const Symbol* f = m.make_symbol("f", m.get_function_type({at}, m.get_integer_type()));
    struct Case {
        const Term_* in;
        std::string out;
    } cases[] = {
        {raw([&] { return m.make_equal(shadowed, b); }), "(= b (write_int_int a i y))"},
        {raw([&] { return m.make_leq(m.make_uninterpreted_function(f, {shadowed}), z); }),
         "(<= (f (write_int_int a i y)) z)"},
        {raw([&] { return m.make_equal(m.make_term_ite(c, shadowed, b), a); }),
         "(= a (ite_<Array, Int, Int, > c (write_int_int a i y) b))"},
        {raw([&] { return m.make_equal(wr(a, i, x), wr(a, i, y)); }), "(= x y)"},
        // Only the hidden write goes; the others keep their order.
        {raw([&] { return m.make_equal(wr(wr(wr(a, j, z), i, x), i, y), b); }),
         "(= b (write_int_int (write_int_int a j z) i y))"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(show(t.in));
        EXPECT_EQ(t.out, show(pre(t.in)));
    }
    // The stack is shared by all cases, so this one check covers them all.
    EXPECT_TRUE(steps().empty());
}

TEST_F(ArrayRules, BooleanElementsAreReadWithoutIfThenElse)
{
    // Boolean elements exist only with the manager's guard off; the manager
    // has no Boolean if-then-else terms to chain them.
    m.bool_args_forbidden = false;
    const Term_* ba = var("ba", m.get_array_type(m.get_integer_type(), m.get_bool_type()));
    // Whether k is 1 is open, and expressing that would take a Boolean if-then-else, so the read
    // stays. At the numeral 1 below the write decides and c itself comes back.
    const Term_* r = raw([&] { return rd(wr(ba, num(1), c), k); });
    EXPECT_EQ(r, pre(r));
    const Term_* r1 = raw([&] { return rd(wr(ba, num(1), c), num(1)); });
    EXPECT_EQ(c, pre(r1));
}

TEST_F(ArrayRules, WithoutAStackNothingIsRecorded)
{
    TermNormalizer other(&m);
    // A null stack switches off the recording only; the read is still rewritten. The fixture's own
    // stack belongs to another normaliser and stays empty.
    register_preprocessing_normalizations(&cfg, &other, nullptr);
    const Term_* r = raw([&] { return rd(wr(a, num(1), x), k); });
    EXPECT_EQ("(ite_int (= k 1) x (read_int_int a k))", show(other(r)));
    EXPECT_TRUE(steps().empty());
}

TEST_F(ArrayRules, StepsMayOutliveTheNormaliser)
{
    RewriteStack other_stack;
    // Gives the pop below a level to return to, so that the step recorded in the inner block is
    // removed by it.
    other_stack.push_backtrack_point();
    {
        TermNormalizer other(&m);
        register_preprocessing_normalizations(&cfg, &other, &other_stack);
        other(raw([&] { return rd(wr(a, num(1), x), k); }));
    }
    // The normaliser is destroyed by now. Iterating and popping must still work, so a step must
    // not refer to the normaliser or its rules.
    EXPECT_NE(other_stack.begin(), other_stack.end());
    other_stack.pop_backtrack_point();
    EXPECT_EQ(other_stack.begin(), other_stack.end());
}

} // namespace
} // namespace bron
