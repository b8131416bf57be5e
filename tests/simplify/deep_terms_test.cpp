// Terms as deep as a file can make them, built as a reader builds them: one
// application at a time through the manager with the simplifier installed.
#include <string>

#include "simpl_fixture.h"

namespace bron {
namespace test {
namespace {

class DeepTermsTest : public SimplFixture {
protected:
    // n fresh variables of width w.
    std::vector<const Term_*> vars(std::size_t n, std::size_t w)
    {
        std::vector<const Term_*> v;
        for (std::size_t i = 0; i < n; ++i) {
            v.push_back(var("v" + std::to_string(w) + "_" + std::to_string(i), m.get_bv_type(w)));
        }
        return v;
    }

    // op(v0, op(v1, ... op(vn-2, vn-1))), built from the inside out; plain
    // when simplify is false.
    template <typename Op>
    const Term_* right_nested(const std::vector<const Term_*>& v, bool simplify, Op op)
    {
        m.simplification_enabled = simplify;
        const Term_* t = v.back();
        for (std::size_t i = v.size() - 1; i-- > 0;) {
            t = op(v[i], t);
        }
        m.simplification_enabled = true;
        return t;
    }

    std::size_t width(const Term_* t)
    {
        std::size_t w = 0;
        m.is_bv_type(t->get_symbol()->get_output_type(), &w);
        return w;
    }

    // Cascades that rewrite one level per nested build go this deep.
    static constexpr std::size_t depth = 30000;
};

TEST_F(DeepTermsTest, CascadesDownDeepTermsEndWithoutExhaustingTheStack)
{
    auto concat = [&](const Term_* a, const Term_* b) { return m.make_bv_concat(a, b); };
    auto bvand = [&](const Term_* a, const Term_* b) { return m.make_bv_and(a, b); };
    auto bvor = [&](const Term_* a, const Term_* b) { return m.make_bv_or(a, b); };
    std::vector<const Term_*> bits = vars(depth, 1);
    std::vector<const Term_*> bytes = vars(depth, 8);

    // Extraction of the lowest bit of a right-nested concatenation.
    const Term_* cat = right_nested(bits, false, concat);
    const Term_* low = m.make_bv_extract(0, 0, cat);
    EXPECT_EQ(width(low), 1u);
    EXPECT_NE(low, cat);

    // Extraction of the highest bit of a left-nested one, the reader's shape.
    const Term_* left = bits[0];
    for (std::size_t i = 1; i < depth; ++i) {
        left = m.make_bv_concat(left, bits[i]);
    }
    const Term_* high = m.make_bv_extract(depth - 1, depth - 1, left);
    EXPECT_EQ(width(high), 1u);

    // Extraction distributed over a bvand chain; a shift over a bvor chain.
    const Term_* ands = right_nested(bytes, true, bvand);
    const Term_* bit = m.make_bv_extract(0, 0, ands);
    EXPECT_EQ(bit->get_symbol(), m.make_bv_and_symbol(1));
    const Term_* ors = right_nested(bytes, true, bvor);
    const Term_* shifted = m.make_bv_lshl(ors, m.make_bv_number(QNumber(1), 8));
    EXPECT_EQ(shifted->get_symbol(), m.make_bv_or_symbol(8));

    // Near the top the cascade still simplifies as before.
    auto has_child = [](const Term_* t, const Term_* c) { return t->get_child(0) == c || t->get_child(1) == c; };
    EXPECT_TRUE(has_child(bit, m.make_bv_extract(0, 0, bytes[0])));
    EXPECT_TRUE(has_child(shifted, m.make_bv_lshl(bytes[0], m.make_bv_number(QNumber(1), 8))));
}

// A short cascade is not cut: the bound is far above what ordinary terms need.
TEST_F(DeepTermsTest, ShortCascadesAreComplete)
{
    std::vector<const Term_*> bits = vars(64, 1);
    const Term_* cat = right_nested(bits, false, [&](const Term_* a, const Term_* b) { return m.make_bv_concat(a, b); });
    EXPECT_EQ(m.make_bv_extract(0, 0, cat), bits.back());
    EXPECT_EQ(m.make_bv_extract(63, 63, cat), bits.front());
}

// Appending one element at a time to a left-nested concatenation builds one
// node per element: the canonical orientation is the one SMT-LIB's n-ary
// concat gives. Prepending to a right-nested one regroups one level only.
TEST_F(DeepTermsTest, LongConcatenationsAreBuiltInLinearTime)
{
    const std::size_t n = 20000;
    std::vector<const Term_*> bits = vars(n, 1);
    std::size_t before = m.get_term_bank()->size();
    const Term_* t = bits[0];
    for (std::size_t i = 1; i < n; ++i) {
        t = m.make_bv_concat(t, bits[i]);
    }
    EXPECT_EQ(m.get_term_bank()->size() - before, n - 1);
    EXPECT_EQ(width(t), n);

    before = m.get_term_bank()->size();
    const Term_* r = right_nested(bits, true, [&](const Term_* a, const Term_* b) { return m.make_bv_concat(a, b); });
    EXPECT_LE(m.get_term_bank()->size() - before, 2 * n);
    EXPECT_EQ(width(r), n);

    // Either grouping of three non-numeral terms is the same term.
    const Term_* a = bits[1];
    const Term_* b = bits[2];
    const Term_* c = bits[3];
    EXPECT_EQ(m.make_bv_concat(a, m.make_bv_concat(b, c)), m.make_bv_concat(m.make_bv_concat(a, b), c));
}

// A let or a definition used twice shares its sum: 200 doublings stand for a
// tree of 2^200 summands. Ordering atoms and floors over such a DAG are built
// at once and mean what the tree means.
TEST_F(DeepTermsTest, SharedSumsAreSpreadOncePerTerm)
{
    const Term_* x = var("x", m.get_integer_type());
    const Term_* y = var("y", m.get_integer_type());
    const Term_* r = var("r", m.get_rational_type());
    const std::size_t levels = 200;
    // 2^200 (x + y), and 4^200 (x + y) through a scaled copy beside the sum.
    const Term_* doubled = m.make_plus(x, y);
    const Term_* quadrupled = doubled;
    for (std::size_t i = 0; i < levels; ++i) {
        doubled = m.make_plus(doubled, doubled);
        quadrupled = m.make_plus(quadrupled, m.make_times(num(3), quadrupled));
    }
    const Term_* x_plus_y_le_0 = m.make_leq(m.make_plus(x, y), num(0));
    EXPECT_EQ(m.make_leq(doubled, num(0)), x_plus_y_le_0);
    EXPECT_EQ(m.make_leq(quadrupled, num(0)), x_plus_y_le_0);
    // The difference of the two is 2^200 (2^200 - 1) (x + y): zero only with x + y.
    EXPECT_EQ(m.make_equal(quadrupled, doubled), m.make_equal(m.make_plus(x, y), num(0)));
    // 2^200 (x + y) = 1 has no integer solution.
    EXPECT_EQ(m.make_equal(doubled, num(1)), m.make_false());

    // A shared Real sum under a floor stays whole; it is not spread path by path.
    const Term_* real = m.make_plus(r, x);
    for (std::size_t i = 0; i < levels; ++i) {
        real = m.make_plus(real, real);
    }
    const Term_* floor = m.make_floor(real);
    ASSERT_EQ(floor->get_symbol(), m.get_floor_symbol());
    EXPECT_EQ(floor->get_child(0), real);
    // is_int builds the equality of the sum and its floor.
    const Term_* is_int = m.make_equal(real, floor);
    EXPECT_NE(is_int, m.make_false());
    EXPECT_NE(is_int, m.make_true());
    // Unshared, the Int part still comes out of the floor.
    EXPECT_EQ(show(m.make_floor(m.make_plus(r, x))), "(+ x (floor r))");
}

} // namespace
} // namespace test
} // namespace bron
