// The generated rules on the term manager, behind the standard simplifier.
#include <gtest/gtest.h>

#include "foundation/configuration.h"
#include "simplify/bv_rewrite_rules.h"
#include "simplify/preprocessing_normalizations.h"
#include "simplify/simpl_fixture.h"
#include "simplify/term_normalizer.h"

namespace bron {
namespace {

// Expected terms are built through the same manager as the tested ones, so equality here means the
// same pointer.
class BvRules : public test::SimplFixture {
protected:
    const Term_* bv(const std::string& name, std::size_t w) { return var(name, m.get_bv_type(w)); }
    const Term_* n(long v, std::size_t w = 8) { return m.make_bv_number(QNumber(v), w); }
};

TEST_F(BvRules, RewriteTermsAsTheyAreBuilt) {
    const Term_* x = bv("x", 8);
    const Term_* x4 = bv("x4", 4);
    const Term_* y4 = bv("y4", 4);
    EXPECT_EQ(m.make_bv_ule(x, x), m.make_true());
    // 8 is 2^3, so the product is a left shift by 3.
    EXPECT_EQ(m.make_bv_mul(n(8), x), m.make_bv_lshl(x, n(3)));
    // A signed value is below 0 exactly when its top bit, bit 7 here, is 1.
    EXPECT_EQ(m.make_bv_slt(x, n(0)), m.make_equal(m.make_bv_extract(7, 7, x), n(1, 1)));
    // The low four bits come from y4, so bits 5 to 2 straddle the border: bits 1 to 0 of x4 above
    // bits 3 to 2 of y4.
    EXPECT_EQ(m.make_bv_extract(5, 2, m.make_bv_concat(x4, y4)),
              m.make_bv_concat(m.make_bv_extract(1, 0, x4), m.make_bv_extract(3, 2, y4)));
    // 5 + 3 = 8 is a full turn at width 8.
    EXPECT_EQ(m.make_bv_rotate_left(3, m.make_bv_rotate_left(5, x)), x);
    // 5 is binary 101 and forces bit 2, which 3 (011) lacks. 7 (111) contains both bits of 5, so
    // that equation must not become false.
    EXPECT_EQ(m.make_equal(m.make_bv_or(n(5), x), n(3)), m.make_false());
    EXPECT_NE(m.make_equal(m.make_bv_or(n(5), x), n(7)), m.make_false());
}

TEST_F(BvRules, PreprocessingRulesFollowTheDivisionByZeroMode) {
    Configuration cfg;
    TermNormalizer pre(&m);
    // The rules get a pointer to the options, so the mode changes below take effect without
    // registering again.
    register_generated_preprocessing_rules(&pre, &cfg.theory.bv);
    const Term_* x = bv("x", 8);
    const Term_* y = bv("y", 8);
    const Term_* udiv = m.make_bv_udiv(x, n(0));
    const Term_* urem = m.make_bv_urem(y, y);
    cfg.theory.bv.div_by_zero_mode = 1;
    EXPECT_EQ(pre.normalize(udiv), udiv);
    EXPECT_EQ(pre.normalize(urem), urem);
    cfg.theory.bv.div_by_zero_mode = 0;
    // In mode 0 division by zero yields all ones, 255 at width 8. The remainder y by y is then 0
    // even for y = 0.
    EXPECT_EQ(pre.normalize(udiv), n(255));
    EXPECT_EQ(pre.normalize(urem), n(0));
}

#if BRON_MACOS_BUILD
constexpr std::size_t kPreprocessingRules = 37;
#else
constexpr std::size_t kPreprocessingRules = 36;  // no bvsdiv(t, 0) rule
#endif

TEST_F(BvRules, BitTwoOfTheOptionGatesTheGeneratedPreprocessingRules) {
    struct Case {
        int simplification;
        int div_by_zero_mode;
        std::size_t rules;
    };
    // 7 and 2 contain the bit of value 2; 5 and 8 do not, so they expect no generated rules in
    // either mode.
    const Case cases[] = {
        {7, 0, kPreprocessingRules}, {7, 1, kPreprocessingRules}, {2, 0, kPreprocessingRules},
        {5, 0, 0},                   {5, 1, 0},                   {8, 0, 0},
    };
    const Term_* udiv = m.make_bv_udiv(bv("x", 8), n(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.simplification);
        Configuration cfg;
        cfg.preprocessor.simplification = c.simplification;
        cfg.theory.bv.div_by_zero_mode = c.div_by_zero_mode;
        TermNormalizer pre(&m);
        register_preprocessing_normalizations(&cfg, &pre, nullptr);
        // Bit 4 adds the four array rules.
        EXPECT_EQ(pre.rule_count(), c.rules + ((c.simplification & 4) != 0 ? 4u : 0u));
        EXPECT_EQ(pre.global_rule_count(), 2u);
        // Folding needs both the registered rules and mode 0; in mode 1 the rules are counted but
        // leave the division alone.
        const bool folds = c.rules != 0 && c.div_by_zero_mode == 0;
        EXPECT_EQ(pre.normalize(udiv), folds ? n(255) : udiv);
    }
}

TEST_F(BvRules, PreprocessingRulesReadTheEnvironmentsCurrentMode) {
    Configuration cfg;
    TermNormalizer pre(&m);
    register_preprocessing_normalizations(&cfg, &pre, nullptr);
    const Term_* x = bv("x", 8);
    const Term_* urem = m.make_bv_urem(x, n(0));
    EXPECT_EQ(pre.normalize(urem), x);
    // Switching the mode there and back on one normalizer shows that a result from an earlier mode
    // is not reused.
    cfg.theory.bv.div_by_zero_mode = 1;
    EXPECT_EQ(pre.normalize(urem), urem);
    cfg.theory.bv.div_by_zero_mode = 0;
    EXPECT_EQ(pre.normalize(urem), x);
}

}  // namespace
}  // namespace bron
