/*
 * Checks how bit-vector terms over numerals are folded and how rotations are reduced and merged.
 * Most tests build through the manager, where the rewrite rules also apply, and compare printed
 * text or term pointers. Others call one tag's functor directly, to see what it folds without
 * those rules. Some tests switch simplification or type checking off on the shared manager and
 * must switch it on again before the steps that rely on it.
 */
#include <functional>
#include <string>

#include "simpl_fixture.h"

namespace bron {
namespace test {
namespace {

class BvSimplTest : public SimplFixture {
protected:
    BvSimplTest()
    {
        x = var("x", m.get_bv_type(8));
        y = var("y", m.get_bv_type(8));
    }

    const Term_* bv(long v, unsigned long w) { return m.make_bv_number(QNumber(v), w); }
    // Takes values that do not fit in a long, such as 2^100 - 1.
    const Term_* bv(const QNumber& v, unsigned long w) { return m.make_bv_number(v, w); }

    // The functor of a tag alone, without the rewrite rules after it.
    const Term_* functor(SymbolTag::tag t, const Symbol* s, std::vector<const Term_*> args)
    {
        // The tag must have a registered functor, since the lookup result is dereferenced at once.
        // Symbol and arguments are passed as given, so the caller must choose a symbol that
        // matches the tag.
        return (*simpl->get_simplification(t))(&m, s, args);
    }

    const Term_* x;
    const Term_* y;
};

// Expected numerals are printed as value_width, so 255_8 is 255 at width 8. Values are unsigned,
// and -1 at width 8 therefore also reads 255_8.
struct Case {
    const char* what;
    std::function<const Term_*()> build;
    const char* expected;
};

TEST_F(BvSimplTest, ConstantFoldingAtWidth8)
{
    // Signed cases use two's complement: 250 is -6 and 252 is -4. Signed division truncates
    // towards zero, so -6 / 4 is -1, printed 255, and the remainder takes the dividend's sign: -2,
    // printed 254. An arithmetic shift past the width fills with the sign bit. Rotation amounts
    // count modulo the width: 4000000003 mod 8 is 3, so 1 becomes 8 to the left and 32 to the
    // right. Sign extension of the 4-bit 8 (1000) gives 11111000, which is 248.
    std::vector<Case> cases = {
        {"bvadd wraps", [&] { return m.make_bv_add(bv(255, 8), bv(1, 8)); }, "0_8"},
        {"bvsub wraps", [&] { return m.make_bv_sub(bv(0, 8), bv(1, 8)); }, "255_8"},
        {"bvmul wraps", [&] { return m.make_bv_mul(bv(16, 8), bv(16, 8)); }, "0_8"},
        {"bvneg 0", [&] { return m.make_bv_neg(bv(0, 8)); }, "0_8"},
        {"bvneg 1", [&] { return m.make_bv_neg(bv(1, 8)); }, "255_8"},
        {"bvnot 0", [&] { return m.make_bv_not(bv(0, 8)); }, "255_8"},
        {"bvand", [&] { return m.make_bv_and(bv(12, 8), bv(10, 8)); }, "8_8"},
        {"bvor", [&] { return m.make_bv_or(bv(12, 8), bv(10, 8)); }, "14_8"},
        {"bvxor", [&] { return m.make_bv_xor(bv(12, 8), bv(10, 8)); }, "6_8"},
        {"bvudiv", [&] { return m.make_bv_udiv(bv(7, 8), bv(2, 8)); }, "3_8"},
        {"bvurem", [&] { return m.make_bv_urem(bv(7, 8), bv(2, 8)); }, "1_8"},
        {"bvsdiv -6/4", [&] { return m.make_bv_sdiv(bv(250, 8), bv(4, 8)); }, "255_8"},
        {"bvsdiv -6/-4", [&] { return m.make_bv_sdiv(bv(250, 8), bv(252, 8)); }, "1_8"},
        {"bvsrem -6 rem 4", [&] { return m.make_bv_srem(bv(250, 8), bv(4, 8)); }, "254_8"},
        {"bvsrem 6 rem -4", [&] { return m.make_bv_srem(bv(6, 8), bv(252, 8)); }, "2_8"},
        {"bvshl out of range", [&] { return m.make_bv_lshl(bv(1, 8), bv(8, 8)); }, "0_8"},
        {"bvlshr", [&] { return m.make_bv_lshr(bv(128, 8), bv(7, 8)); }, "1_8"},
        {"bvashr", [&] { return m.make_bv_ashr(bv(128, 8), bv(7, 8)); }, "255_8"},
        {"bvashr beyond the width, negative", [&] { return m.make_bv_ashr(bv(128, 8), bv(9, 8)); }, "255_8"},
        {"bvashr beyond the width, positive", [&] { return m.make_bv_ashr(bv(64, 8), bv(9, 8)); }, "0_8"},
        {"rotate_left 1", [&] { return m.make_bv_rotate_left(1, bv(128, 8)); }, "1_8"},
        {"rotate_left 9", [&] { return m.make_bv_rotate_left(9, bv(128, 8)); }, "1_8"},
        {"rotate_right 1", [&] { return m.make_bv_rotate_right(1, bv(1, 8)); }, "128_8"},
        {"rotate_left by the width", [&] { return m.make_bv_rotate_left(8, bv(77, 8)); }, "77_8"},
        {"rotate_left huge", [&] { return m.make_bv_rotate_left(4000000003UL, bv(1, 8)); }, "8_8"},
        {"rotate_right huge", [&] { return m.make_bv_rotate_right(4000000003UL, bv(1, 8)); }, "32_8"},
        {"extract", [&] { return m.make_bv_extract(7, 4, bv(171, 8)); }, "10_4"},
        {"concat", [&] { return m.make_bv_concat(bv(1, 4), bv(2, 4)); }, "18_8"},
        {"zero_extend", [&] { return m.make_bv_zero_extend(4, bv(15, 4)); }, "15_8"},
        {"sign_extend negative", [&] { return m.make_bv_sign_extend(4, bv(8, 4)); }, "248_8"},
        {"sign_extend positive", [&] { return m.make_bv_sign_extend(4, bv(7, 4)); }, "7_8"},
        {"sign_extend by 0", [&] { return m.make_bv_sign_extend(0, bv(5, 8)); }, "5_8"},
        {"bvslt", [&] { return m.make_bv_slt(bv(255, 8), bv(0, 8)); }, "true"},
        {"bvult", [&] { return m.make_bv_ult(bv(255, 8), bv(0, 8)); }, "false"},
        {"bvsle", [&] { return m.make_bv_sle(bv(128, 8), bv(127, 8)); }, "true"},
        {"bvule", [&] { return m.make_bv_ule(bv(5, 8), bv(5, 8)); }, "true"},
        {"bvcomp equal", [&] { return m.make_bv_comp(bv(3, 8), bv(3, 8)); }, "1_1"},
        {"bvcomp different", [&] { return m.make_bv_comp(bv(3, 8), bv(4, 8)); }, "0_1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(show(c.build()), c.expected) << c.what;
    }
}

TEST_F(BvSimplTest, WideOperandsFoldExactly)
{
    // top is 2^100, one more than the largest value of width 100. It serves only to compute
    // expected values and is never made a numeral itself.
    QNumber top;
    BVNumber::pow2(100, &top);
    QNumber ones = top - 1;
    EXPECT_EQ(m.make_bv_add(bv(ones, 100), bv(1, 100)), bv(0, 100));
    // All ones stands for -1, so both the product and the signed quotient of two such operands are
    // 1.
    EXPECT_EQ(m.make_bv_mul(bv(ones, 100), bv(ones, 100)), bv(1, 100));
    EXPECT_EQ(m.make_bv_sdiv(bv(ones, 100), bv(ones, 100)), bv(1, 100));
    EXPECT_EQ(m.make_bv_not(bv(ones, 100)), bv(0, 100));
    // Rotating left by 99 moves bit 0 to bit 99, whose value is 2^99, or top / 2.
    EXPECT_EQ(m.make_bv_rotate_left(99, bv(1, 100)), bv(top / 2, 100));
    // Extending all ones by 28 bits gives all ones at width 128: 2^100 * 2^28 - 1.
    EXPECT_EQ(m.make_bv_sign_extend(28, bv(ones, 100)), bv(top * QNumber(1L << 28) - 1, 128));
}

// Calls the functors directly, because the manager would go on to apply the rewrite rules. A
// functor folds numerals only: a zero divisor stays, and so do x < x and x + 0, although their
// results are known.
TEST_F(BvSimplTest, DivisionByZeroAndNonNumeralsAreLeftPlain)
{
    const Term_* zero = bv(0, 8);
    const Term_* seven = bv(7, 8);
    EXPECT_EQ(show(functor(SymbolTag::BV_UDIV, m.make_bv_udiv_symbol(8), {seven, zero})), "(bvudiv_8 7_8 0_8)");
    EXPECT_EQ(show(functor(SymbolTag::BV_UREM, m.make_bv_urem_symbol(8), {seven, zero})), "(bvurem_8 7_8 0_8)");
    EXPECT_EQ(show(functor(SymbolTag::BV_SDIV, m.make_bv_sdiv_symbol(8), {seven, zero})), "(bvsdiv_8 7_8 0_8)");
    EXPECT_EQ(show(functor(SymbolTag::BV_SREM, m.make_bv_srem_symbol(8), {seven, zero})), "(bvsrem_8 7_8 0_8)");
    EXPECT_EQ(show(functor(SymbolTag::BV_ULT, m.make_bv_ult_symbol(8), {x, x})), "(bvult_8 x x)");
    EXPECT_EQ(show(functor(SymbolTag::BV_ADD, m.make_bv_add_symbol(8), {x, zero})), "(bvadd_8 x 0_8)");
}

// A rotation of a term by any amount is one rotation by less than the width,
// however the amount came about: from the caller, or summed by a rule.
TEST_F(BvSimplTest, HugeRotationsOfTermsThroughTheManager)
{
    // The last two amounts are so large that careless arithmetic shows: adding even 1 to the
    // greatest value wraps to 0.
    const std::size_t amounts[] = {1000000UL, 4000000003UL, std::size_t(1) << 63, ~std::size_t(0)};
    // At width 1 any rotation is the identity. Width 65 exceeds a 64-bit word and does not divide
    // 2^64, so a wrapped sum gives a wrong remainder there, while at widths 1 and 8 the wrap would
    // go unnoticed.
    for (std::size_t w : {1UL, 8UL, 65UL}) {
        // The width is part of the name, giving each width its own variable.
        const Term_* t = var("t" + std::to_string(w), m.get_bv_type(w));
        for (std::size_t n : amounts) {
            std::size_t k = n % w;
            // A full turn must return t itself and not a rotation by 0.
            const Term_* left = k == 0 ? t : m.make_bv_rotate_left(k, t);
            const Term_* right = k == 0 ? t : m.make_bv_rotate_right(k, t);
            EXPECT_EQ(m.make_bv_rotate_left(n, t), left) << n << " at width " << w;
            EXPECT_EQ(m.make_bv_rotate_right(n, t), right) << n << " at width " << w;
            if (k != 0) {
                // The child is t itself, so the result is one rotation and not a nest of them.
                EXPECT_EQ(m.make_bv_rotate_left(k, t)->get_child(0), t);
            }
            // Two rotations merged by the rules, the sum taken modulo the width.
            std::size_t j = (k + 3 % w) % w;
            // For the amount 4000000003 at width 8, k is 3 and the merged rotation is by 6.
            const Term_* both = m.make_bv_rotate_left(3, m.make_bv_rotate_left(n, t));
            EXPECT_EQ(both, j == 0 ? t : m.make_bv_rotate_left(j, t)) << n << " at width " << w;
            // An inner rotation built without the simplifier is merged without overflow.
            m.simplification_enabled = false;
            // With the simplifier off, the node keeps the unreduced amount n, which the rule
            // merging the outer rotation then has to cope with.
            const Term_* plain = m.make_bv_rotate_left(n, t);
            m.simplification_enabled = true;
            // Adds to the reduced amount k, so the expected value cannot overflow. For the
            // greatest 64-bit amount at width 65, k is 15 and r is 16, whereas n + 1 would wrap to
            // 0.
            std::size_t r = (k + 1) % w;
            EXPECT_EQ(m.make_bv_rotate_left(1, plain), r == 0 ? t : m.make_bv_rotate_left(r, t))
                << n << " built plain, then 1, at width " << w;
        }
    }
}

// With type checking off an operand may be wider than the operator; the
// functors then build no numeral outside the operator's width.
TEST_F(BvSimplTest, NoNumeralOutsideItsWidthWithTypeCheckingOff)
{
    // 300 needs more than 8 bits, so folding it under an 8-bit operator could produce a value
    // outside that width.
    const Term_* wide = bv(300, 16);
    const Term_* one = bv(1, 8);
    // Off so that an 8-bit symbol can be applied to a 16-bit operand; it is turned on again after
    // both loops.
    m.typecheck_enabled = false;
    std::vector<std::pair<SymbolTag::tag, const Symbol*>> binary = {
        {SymbolTag::BV_ADD, m.make_bv_add_symbol(8)},   {SymbolTag::BV_UDIV, m.make_bv_udiv_symbol(8)},
        {SymbolTag::BV_OR, m.make_bv_or_symbol(8)},     {SymbolTag::BV_LSHR, m.make_bv_lshr_symbol(8)},
        {SymbolTag::BV_ULT, m.make_bv_ult_symbol(8)},   {SymbolTag::BV_CONCAT, m.make_bv_concat_symbol(8, 8)},
    };
    for (auto& op : binary) {
        const Term_* r = functor(op.first, op.second, {wide, one});
        // A folded numeral or truth value would have no arguments, so arity 2 shows that the
        // application was left as it was.
        EXPECT_EQ(r->get_arity(), 2u) << SymbolTag::to_str(op.first);
    }
    // The same check for one operand, including the operators that change the width or carry
    // parameters; here an unfolded result has arity 1.
    std::vector<std::pair<SymbolTag::tag, const Symbol*>> unary = {
        {SymbolTag::BV_NOT, m.make_bv_not_symbol(8)},
        {SymbolTag::BV_NEG, m.make_bv_neg_symbol(8)},
        {SymbolTag::BV_ZEXT, m.make_bv_zero_extend_symbol(2, 8)},
        {SymbolTag::BV_SEXT, m.make_bv_sign_extend_symbol(2, 8)},
        {SymbolTag::BV_ROL, m.make_bv_rotate_left_symbol(3, 8)},
        {SymbolTag::BV_EXTRACT, m.make_bv_extract_symbol(3, 0, 8)},
    };
    for (auto& op : unary) {
        const Term_* r = functor(op.first, op.second, {wide});
        EXPECT_EQ(r->get_arity(), 1u) << SymbolTag::to_str(op.first);
    }
    m.typecheck_enabled = true;
    // Extraction symbols are made without a range check.
    EXPECT_EQ(functor(SymbolTag::BV_EXTRACT, m.make_bv_extract_symbol(8, 0, 8), {one})->get_arity(), 1u);
}

} // namespace
} // namespace test
} // namespace bron
