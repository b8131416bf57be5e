// The generated rule classes, compiled against stand-ins of the normaliser,
// the tags and the configuration, over the mock term store.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "generated_rewrite_rules.h"
#include "simplify/mock_bv_terms.h"

namespace stub {

using TermManager = mockbv::Manager;
using Term_ = mockbv::Term;

struct SymbolTag {
#define STUB_TAGS(X)                                                                                                \
    X(EQ) X(ITE) X(BV_CONCAT) X(BV_EXTRACT) X(BV_NOT) X(BV_AND) X(BV_OR) X(BV_XOR) X(BV_ULT) X(BV_SLT) X(BV_ULE)  \
    X(BV_SLE) X(BV_NEG) X(BV_ADD) X(BV_SUB) X(BV_MUL) X(BV_UDIV) X(BV_SDIV) X(BV_UREM) X(BV_SREM) X(BV_LSHL)        \
    X(BV_LSHR) X(BV_ASHR) X(BV_ROL) X(BV_ROR) X(BV_ZEXT) X(BV_SEXT)
// One list feeds both the enum and the name table, so a tag added to STUB_TAGS appears in both.
// UNKNOWN is outside the list and has no name to look up.
#define STUB_ENUM(n) n,
    enum tag { UNKNOWN, STUB_TAGS(STUB_ENUM) };
#define STUB_NAME(n) {#n, n},
    // at() throws std::out_of_range for an unlisted name, so an applicant missing from the list
    // fails the test and does not pass as UNKNOWN.
    static tag of(const std::string& name) {
        static const std::map<std::string, tag> names = {STUB_TAGS(STUB_NAME)};
        return names.at(name);
    }
};

struct Configuration {
    struct Theory {
        struct Bv {
            int div_by_zero_mode = 0;
        };
    };
};

struct TermNormalizer {
    enum norm_group { OTHER, ARITH, BV_FP, ARRAY };
    class norm_fun {
    public:
        // Needed because the normaliser's list deletes the rules through this base class.
        virtual ~norm_fun() = default;
        virtual SymbolTag::tag get_applicant() = 0;
        virtual bool operator()(TermManager* m, const Term_* t, const Term_** out) const = 0;
        virtual std::string get_signature() = 0;
        virtual norm_group get_group() const { return OTHER; }
    };
    // Takes ownership of r. The order of the calls is kept, and the tests match rules to table
    // entries by position.
    void register_rule(norm_fun* r) { rules.emplace_back(r); }
    std::vector<std::unique_ptr<norm_fun>> rules;
};

#include "generated_rewrite_rule_classes.h"

}  // namespace stub

namespace gr = bron::genrules;

TEST(GeneratedRuleClasses, RegisterEveryRuleOfItsSetInOrder) {
    stub::TermNormalizer standard, pre;
    stub::Configuration::Theory::Bv bv;
    stub::register_generated_standard_rules(&standard);
    stub::register_generated_preprocessing_rules(&pre, &bv);
    ASSERT_EQ(standard.rules.size(), 179u);
#if BRON_LINUX_BUILD
    ASSERT_EQ(pre.rules.size(), 36u);
#else
    ASSERT_EQ(pre.rules.size(), 37u);
#endif
    // Runs on across both normalisers, since the table holds the standard rules first and the
    // preprocessing rules right after them.
    size_t i = 0;
    for (stub::TermNormalizer* n : {&standard, &pre}) {
        for (auto& r : n->rules) {
            const gr::RuleInfo& info = gr::rule_table[i++];
            EXPECT_EQ(r->get_signature(), info.text);
            EXPECT_EQ(r->get_applicant(), stub::SymbolTag::of(info.applicant)) << info.seq;
            EXPECT_EQ(r->get_group(), stub::TermNormalizer::BV_FP);
        }
    }
}

// The rules right only for hardware division by zero keep still under mode 1,
// their twins that need a non-zero numeral divisor do not.
TEST(GeneratedRuleClasses, DivisionByZeroModeGatesEightRules) {
    stub::TermNormalizer pre;
    stub::Configuration::Theory::Bv bv;
    stub::register_generated_preprocessing_rules(&pre, &bv);
    mockbv::Manager m;
    const mockbv::Term* x = m.var("x", 8);
    const mockbv::Term* zero = m.num(0, 8);
    // Returns the seq of the first rule that has the root's applicant and yields a different term,
    // or 0 if there is none.
    auto fires = [&](const mockbv::Term* t) {
        int seq = 0;
        for (size_t i = 0; i < pre.rules.size(); ++i) {
            const mockbv::Term* out = nullptr;
            if (pre.rules[i]->get_applicant() != stub::SymbolTag::of(mockbv::tag_name(t))) continue;
            if ((*pre.rules[i])(&m, t, &out) && out != t) {
                // The 179 standard rules come first in the table, so position 4 in pre is entry
                // 183.
                seq = gr::rule_table[179 + i].seq;
                break;
            }
        }
        return seq;
    };
    // The expected seq under each mode, 0 for no rule. For 0 urem 3, seq 194 wins under mode 0;
    // under mode 1 it keep still and seq 195 takes over, because the divisor 3 is a non-zero
    // numeral.
    struct Case {
        const mockbv::Term* term;
        int mode0, mode1;
    } cases[] = {
        {m.make_bv_udiv(x, zero), 184, 0},
        {m.make_bv_urem(x, zero), 193, 0},
        {m.make_bv_srem(x, zero), 200, 0},
        {m.make_bv_urem(zero, x), 194, 0},
        {m.make_bv_srem(zero, x), 201, 0},
        {m.make_bv_urem(x, x), 196, 0},
        {m.make_bv_srem(x, x), 203, 0},
        {m.make_bv_udiv(zero, m.num(3, 8)), 185, 185},
        {m.make_bv_urem(zero, m.num(3, 8)), 194, 195},
        {m.make_bv_urem(m.num(3, 8), m.num(3, 8)), 196, 197},
        {m.make_bv_sdiv(m.num(3, 8), m.num(3, 8)), 190, 190},
#if BRON_MACOS_BUILD
        {m.make_bv_sdiv(x, zero), 188, 0},
#else
        {m.make_bv_sdiv(x, zero), 0, 0},
#endif
    };
    for (const Case& c : cases) {
        // The mode changes after registration, so the rules have to read it through the pointer
        // when they are applied; a copy taken at registration would fail the mode 1 checks.
        bv.div_by_zero_mode = 0;
        EXPECT_EQ(fires(c.term), c.mode0) << c.mode0;
        bv.div_by_zero_mode = 1;
        EXPECT_EQ(fires(c.term), c.mode1) << c.mode0;
    }
    // Without a section the mode counts as 0.
    stub::TermNormalizer plain;
    stub::register_generated_preprocessing_rules(&plain, nullptr);
    const mockbv::Term* out = nullptr;
    // Position 4 is the rule for an unsigned division by zero, whose result is all ones, 255 at
    // width 8.
    EXPECT_TRUE((*plain.rules[4])(&m, m.make_bv_udiv(x, zero), &out));
    EXPECT_EQ(out, m.num(255, 8));
}
