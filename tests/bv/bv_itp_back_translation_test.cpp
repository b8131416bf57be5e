// The way back from integer formulas over the encoder's variables to
// bit-vector formulas: widths taken from siblings, numerals reduced into
// them, floors as divisions, congruences as remainders; and every part with
// no bit-vector counterpart makes the whole translation null.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/bv/bv_itp_lia_encoder.h"

namespace bron {
namespace {

using bv::lazy::BvLiaEncoder;

// Bit-vector terms live in src and integer terms in dst. Members are initialized in declaration
// order, which matters here: enc needs both managers, x and y need src, and vx and vy need enc and
// their words.
struct BackTranslationTest : ::testing::Test {
    TermManager src;
    TermManager dst;
    BvLiaEncoder enc{&src, &dst, false};
    Term_ const* x = bv("x", 8);
    Term_ const* y = bv("y", 16);
    // Bits 7 down to 0, the whole of x, so vx translates back to plain x without an extraction.
    Term_ const* vx = enc.lia_variable(x, 7, 0);
    Term_ const* vy = enc.lia_variable(y, 15, 0);

    Term_ const* bv(char const* name, std::size_t w) { return src.make_constant(src.make_symbol(name, src.get_bv_type(w))); }
    Term_ const* n8(long v) { return src.make_bv_number(QNumber(v), 8); }
    // An integer numeral carries no width; the translation has to find one in a neighbouring
    // operand.
    Term_ const* I(long v) { return dst.make_number(QNumber(v)); }
};

// Expected terms are built in src and compared by pointer, so a case passes only if the
// translation yields the very same term, not merely an equivalent one.
TEST_F(BackTranslationTest, Translations)
{
    struct Case {
        char const* what;
        Term_ const* integer;
        Term_ const* expected;
    };
    // The divisor comes from the fraction's denominator: 1/3 * vx under a floor becomes (1 * x)
    // udiv 3, with the factor 1 kept.
    Term_ const* third = dst.make_times(dst.make_number(QNumber(1, 3)), vx);
    // At 8 bits 300 becomes 300 - 256 = 44, and -5 is written as 0 - 5. Beside the 16-bit y, x is
    // zero-extended by 8. Modulo 4 gives a remainder, but 256 is 2^8, which 8 bits can't hold and
    // under which x is its own remainder, so a plain equality is left.
    std::vector<Case> cases{
        {"300 reduced to 8 bits", dst.make_leq(vx, I(300)), src.make_bv_ule(x, n8(44))},
        {"negative numeral", dst.make_equal(vx, I(-5)), src.make_equal(x, src.make_bv_sub(n8(0), n8(5)))},
        {"widest operand", dst.make_equal(dst.make_plus(vx, vy), vy),
         src.make_equal(src.make_bv_add(src.make_bv_zero_extend(8, x), y), y)},
        {"floor of a third", dst.make_leq(dst.make_floor(third), vx),
         src.make_bv_ule(src.make_bv_udiv(src.make_bv_mul(n8(1), x), n8(3)), x)},
        {"congruence", dst.make_int_modular_congruence(QNumber(4), vx, I(1)),
         src.make_equal(src.make_bv_urem(x, n8(4)), n8(1))},
        {"congruence beyond the width", dst.make_int_modular_congruence(QNumber(256), vx, I(1)),
         src.make_equal(x, n8(1))},
        {"connectives", dst.make_or(dst.make_not(dst.make_leq(vx, I(3))), dst.make_true()),
         src.make_or(src.make_not(src.make_bv_ule(x, n8(3))), src.make_true())},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(c.expected, enc.make_bv(c.integer, true)) << c.what;
    }
    // The signed reading: sign extension and signed comparison.
    EXPECT_EQ(src.make_bv_sle(src.make_bv_sign_extend(8, x), y), enc.make_bv(dst.make_leq(vx, vy), false));
}

TEST_F(BackTranslationTest, NoCounterpartGivesNull)
{
    Term_ const* sigma = enc.get_fresh_var(true);
    Term_ const* boolean = enc.get_fresh_bool_var();
    struct Case {
        char const* what;
        Term_ const* integer;
    };
    // Most rows pair the untranslatable part with vx, which translates by itself, so null shows
    // that no partial result is returned. In 3 <= 5 neither side offers a width, and floor(vx) has
    // no fraction to supply a divisor.
    std::vector<Case> cases{
        {"a counter the map does not hold", dst.make_leq(sigma, vx)},
        {"an encoder Boolean", dst.make_and(boolean, dst.make_leq(vx, I(3)))},
        {"a numeral with no width", dst.make_leq(I(3), I(5))},
        {"a floor without divisor", dst.make_leq(dst.make_floor(vx), vx)},
        {"a fraction outside every floor", dst.make_leq(dst.make_times(dst.make_number(QNumber(1, 2)), vx), vx)},
#if BRON_LINUX_BUILD
        {"a division", dst.make_leq(dst.make_divide(vx, I(3)), vx)},
#endif
    };
    for (Case const& c : cases) {
        EXPECT_EQ(nullptr, enc.make_bv(c.integer, true)) << c.what;
    }
}

} // namespace
} // namespace bron
