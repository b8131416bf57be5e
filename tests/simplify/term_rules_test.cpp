// The generated matchers on the term manager itself (no simplifier installed,
// so each result is exactly what the rule builds).
#include <gtest/gtest.h>

#include <string>

#include "generated_rewrite_rules.h"
#include "simplify/term_rule_support.h"
#include "terms/term_manager.h"

namespace bron {
namespace {

// Applies one generated rule, chosen by its number, straight to a term, so a result does not
// depend on which other rules exist or on their order.
class TermRules : public ::testing::Test {
protected:
    const Term_* bv(const std::string& name, std::size_t w) { return m.make_constant(m.make_symbol(name, m.get_bv_type(w))); }
    const Term_* n(long v, std::size_t w = 8) { return m.make_bv_number(QNumber(v), w); }
    // The result of rule seq on t, or null when it does not fire.
    const Term_* apply(int seq, const Term_* t)
    {
        const Term_* out = nullptr;
        return genrules::apply_rule(seq, &m, t, &out) ? out : nullptr;
    }

    TermManager m;
    const Term_* x = bv("x", 8);
    const Term_* y = bv("y", 8);
    const Term_* x4 = bv("x4", 4);
    const Term_* y4 = bv("y4", 4);
};

TEST_F(TermRules, MatchAndBuildOnTheManager)
{
    EXPECT_EQ(apply(9, m.make_bv_ule(x, x)), m.make_true());
    EXPECT_EQ(apply(9, m.make_bv_ule(x, y)), nullptr);
    EXPECT_EQ(apply(10, m.make_bv_ule(x, y)), m.make_not(m.make_bv_ult(y, x)));
    // 8 is 2^3, so the product becomes a shift by 3. The 6 on the next line is no power of two and
    // the rule declines.
    EXPECT_EQ(apply(37, m.make_bv_mul(n(8), x)), m.make_bv_lshl(x, n(3)));
    EXPECT_EQ(apply(37, m.make_bv_mul(n(6), x)), nullptr);
    // A signed value is below 0 exactly when its top bit, bit 7 here, is 1.
    EXPECT_EQ(apply(12, m.make_bv_slt(x, n(0))), m.make_equal(m.make_bv_extract(7, 7, x), n(1, 1)));
    // x4 fills bits 7 to 4 and y4 bits 3 to 0, so bits 5 to 2 are the low two bits of x4 followed
    // by the high two of y4.
    EXPECT_EQ(apply(107, m.make_bv_extract(5, 2, m.make_bv_concat(x4, y4))),
              m.make_bv_concat(m.make_bv_extract(1, 0, x4), m.make_bv_extract(3, 2, y4)));
    // The amounts are added without reducing them by the width: 3 + 5 stays 8. Removing a full
    // turn is left to rule 64, checked next.
    EXPECT_EQ(apply(66, m.make_bv_rotate_left(3, m.make_bv_rotate_left(5, x))), m.make_bv_rotate_left(8, x));
    EXPECT_EQ(apply(64, m.make_bv_rotate_left(8, x)), x);
    // Or-ing with 5 (101) sets bit 2, which is clear in 3 (011), so the equality cannot hold. 7
    // (111) has both bits of 5, and nothing is decided.
    EXPECT_EQ(apply(156, m.make_equal(m.make_bv_or(n(5), x), n(3))), m.make_false());
    EXPECT_EQ(apply(156, m.make_equal(m.make_bv_or(n(5), x), n(7))), nullptr);
    // 255 is the largest 8-bit value, so being below it means being different from it. That fails
    // for 254, since x may be 255.
    EXPECT_EQ(apply(7, m.make_bv_ult(x, n(255))), m.make_not(m.make_equal(x, n(255))));
    EXPECT_EQ(apply(7, m.make_bv_ult(x, n(254))), nullptr);
    // The four added bits are 0 but are set in 255. Extending by 0 adds no bits, so the next line
    // has no conflict.
    EXPECT_EQ(apply(174, m.make_equal(m.make_bv_zero_extend(4, x4), n(255))), m.make_false());
    EXPECT_EQ(apply(174, m.make_equal(m.make_bv_zero_extend(0, x), n(255))), nullptr);
    EXPECT_EQ(apply(184, m.make_bv_udiv(x, n(0))), n(255));
    EXPECT_EQ(apply(214, m.make_equal(m.make_bv_concat(x4, y4), n(0xA5))),
              m.make_and(m.make_equal(x4, m.make_bv_extract(7, 4, n(0xA5))),
                         m.make_equal(y4, m.make_bv_extract(3, 0, n(0xA5)))));
}

// Values beyond the machine word are compared exactly.
TEST_F(TermRules, WideNumerals)
{
    const Term_* w = bv("w", 100);
    QNumber ones;
    BVNumber::pow2(100, &ones);
    // 2^100 - 1 is the largest 100-bit value, so it is below no w. One less is still below w when
    // w is all ones, so the rule declines there.
    ones -= QNumber(1);
    EXPECT_EQ(apply(6, m.make_bv_ult(m.make_bv_number(ones, 100), w)), m.make_false());
    QNumber almost(ones);
    almost -= QNumber(1);
    EXPECT_EQ(apply(6, m.make_bv_ult(m.make_bv_number(almost, 100), w)), nullptr);
    QNumber p;
    BVNumber::pow2(70, &p);
    EXPECT_EQ(apply(37, m.make_bv_mul(m.make_bv_number(p, 100), w)), m.make_bv_lshl(w, m.make_bv_number(QNumber(70), 100)));
}

// An extraction goes into both branches of an if-then-else, whatever they are.
TEST_F(TermRules, ExtractionOverIfThenElse)
{
    const Term_* p = m.make_constant(m.make_symbol("p", m.get_bool_type()));
    const Term_* t = m.make_term_ite(p, x, y);
    EXPECT_EQ(apply(212, m.make_bv_extract(3, 0, t)), m.make_term_ite(p, m.make_bv_extract(3, 0, x), m.make_bv_extract(3, 0, y)));
}

}  // namespace
}  // namespace bron
