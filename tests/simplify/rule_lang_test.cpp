/*
 * Checks the rewrite rule language from its text to the generated table. Rule texts are split into
 * pattern, conditions and result, expressions are parsed and printed back, and class names are
 * derived from the text. Rule files are read into numbered rules, which matcher_function turns
 * into code or rejects with RuleError. The table in generated_rewrite_rules.h is then compared
 * with a list of names and with class_name run on each entry's own text. Builds with
 * BRON_LINUX_BUILD have no rule 188, but the other rules keep their numbers.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "generated_rewrite_rules.h"
#include "tools/rulegen/rule_lang.h"

using namespace bron::rulegen;
namespace gr = bron::genrules;

TEST(RuleText, SplitsPatternConditionsAndResult) {
    RuleText r = split_rule_text("rewrite((bvor(c1, t) == c2), const(c1), const(c2), (c1 > c2)) >> false");
    EXPECT_EQ(r.pattern, "(bvor(c1, t) == c2)");
    EXPECT_EQ(r.conditions, (std::vector<std::string>{"const(c1)", "const(c2)", "(c1 > c2)"}));
    EXPECT_EQ(r.result, "false");

    // The comma after the pattern is required even without conditions; the next test rejects the
    // same form without it.
    r = split_rule_text("rewrite(bvneg(bvneg(t)), ) >> t");
    EXPECT_EQ(r.pattern, "bvneg(bvneg(t))");
    EXPECT_TRUE(r.conditions.empty());

    r = split_rule_text("rewrite(bvashr(bvashr(t, c1), c2), const(c1), const(c2), fits(size(t), _c1 + c2_)) >> "
                        "bvashr(t, bvadd(c1, c2))");
    // The comma inside fits(...) is nested in parentheses and must not split the condition, so
    // three parts are expected, not four. The assertion also guards the access to index 2.
    ASSERT_EQ(r.conditions.size(), 3u);
    EXPECT_EQ(r.conditions[2], "fits(size(t), _c1 + c2_)");
}

TEST(RuleText, RejectsMalformedTexts) {
    // In order: a single arrow head, no comma after the pattern, a wrong keyword, an unclosed
    // parenthesis, an empty condition, and a second arrow.
    for (const char* bad : {"rewrite(t, ) > t", "rewrite(t) >> t", "rule(t, ) >> t", "rewrite((t, ) >> t",
                            "rewrite(t, , x) >> t", "rewrite(t, ) >> t) >> t"}) {
        EXPECT_THROW(split_rule_text(bad), RuleError) << bad;
    }
    EXPECT_THROW(ExprParser("(a == )").parse_all(false), RuleError);
    EXPECT_THROW(ExprParser("a $ b").parse_all(false), RuleError);
}

TEST(RuleText, UnderscoresGroupOrBelongToNames) {
    // An underscore before an operand opens a group and one after it closes the group. The two
    // leading underscores here open two groups, giving ((m - size(t)) + 1). In t_0 or n_4 the
    // underscore stands inside a name and stays part of it. Passing true admits the leading "mm="
    // form.
    EXPECT_EQ(ExprParser("mm=__m - size(t)_ + 1_").parse_all(true)->str(), "mm=((m - size(t)) + 1)");
    EXPECT_EQ(ExprParser("(m == _size(t) - 1_)").parse_all(false)->str(), "(m == (size(t) - 1))");
    EXPECT_EQ(ExprParser("identity(t1, t_0)").parse_all(false)->str(), "identity(t1, t_0)");
    EXPECT_EQ(ExprParser("extract(w, n_4, c1)").parse_all(false)->str(), "extract(w, n_4, c1)");
    EXPECT_EQ(ExprParser("(t2 == -1)").parse_all(false)->str(), "(t2 == -1)");
    EXPECT_EQ(ExprParser("~((t == 0))").parse_all(false)->str(), "~(t == 0)");
}

// Comparisons and const conditions add no words to the name, while identity(t1, t_0) is spelled
// t1_ID_t_0. Conditions are still separated by an underscore: none or one gives WITH__TO, two give
// WITH___TO and three give WITH____TO.
TEST(RuleNames, ClassNameSpellsOutPatternConditionsAndResult) {
    struct Case {
        const char* text;
        const char* name;
    } cases[] = {
        {"rewrite((t2 == sext(n, t1)), (t2 == -1)) >> (t1 == -1)",
         "GeneratedRewriteRule__t2_EQ_sext_n_t1___WITH__TO__t1_EQ_ALL1_"},
        {"rewrite((bvadd(t1, t2) == t_0), identity(t1, t_0)) >> (t2 == 0)",
         "GeneratedRewriteRule__bvadd_t1_t2__EQ_t_0__WITH_t1_ID_t_0_TO__t2_EQ_0_"},
        {"rewrite(bvult(0, t), (0 == 0)) >> ~((t == 0))", "GeneratedRewriteRule_bvult_0_t__WITH__TO_NOT__t_EQ_0__"},
        {"rewrite((bvor(c1, t) == c2), const(c1), const(c2), (c1 > c2)) >> false",
         "GeneratedRewriteRule__bvor_c1_t__EQ_c2__WITH____TO_FALSE"},
        {"rewrite(bvurem(0, t), (0 == 0)) >> 0", "GeneratedRewriteRule_bvurem_0_t__WITH__TO_0"},
        {"rewrite(bvurem(0, t), (0 == 0), ~(t == 0)) >> 0", "GeneratedRewriteRule_bvurem_0_t__WITH___TO_0"},
        {"rewrite(bvneg(bvneg(t)), ) >> t", "GeneratedRewriteRule_bvneg_bvneg_t___WITH__TO_t"},
    };
    for (const Case& c : cases) EXPECT_EQ(class_name(c.text), c.name) << c.text;
}

// The generated table against the class names listed for every rule.
TEST(RuleNames, GeneratedTableMatchesTheListedNames) {
    std::ifstream in(BRON_TEST_DATA_DIR "/simplify/data/rule_class_names.txt");
    ASSERT_TRUE(in);
    std::vector<std::string> listed;
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) listed.push_back(l);
    // Fatal on purpose, because the loop below indexes the list by sequence number.
    ASSERT_EQ(listed.size(), 216u);
    std::set<std::string> names;
    int i = 0;
    // Two counters run here: seq follows the numbering of the rules and i the position in the
    // table. When 188 is skipped, i stays put, so seq 189 is found at table index 187 instead of
    // 188, while listed[seq - 1] still fits.
    for (int seq = 1; seq <= 216; ++seq) {
#if BRON_LINUX_BUILD
        if (seq == 188) continue;
#endif
        ASSERT_LT(i, gr::rule_count);
        const gr::RuleInfo& r = gr::rule_table[i++];
        EXPECT_EQ(r.seq, seq);
        EXPECT_EQ(r.class_name, listed[seq - 1]) << "seq " << seq;
        EXPECT_EQ(class_name(r.text), r.class_name);
        // Rules 1 to 179 belong to set 0 and rules 180 to 216 to set 1.
        EXPECT_EQ(r.set, seq <= 179 ? 0 : 1) << "seq " << seq;
        names.insert(r.class_name);
    }
    EXPECT_EQ(i, gr::rule_count);
    // The set drops duplicates, so an equal size proves that no two rules share a class name.
    EXPECT_EQ(names.size(), static_cast<size_t>(gr::rule_count));
#if BRON_LINUX_BUILD
    EXPECT_EQ(gr::rule_count, 215);
#else
    EXPECT_EQ(gr::rule_count, 216);
#endif
}

TEST(RuleTable, ApplicantsGatesAndGroups) {
    std::set<int> gated, eq;
    std::map<std::string, int> per_tag;
    for (const gr::RuleInfo& r : gr::rule_table) {
        if (r.gated) gated.insert(r.seq);
        if (std::string(r.applicant) == "EQ") eq.insert(r.seq);
        ++per_tag[r.applicant];
    }
#if BRON_LINUX_BUILD
    // The same numbers as in the other branch except 188, whose rule is not in this table.
    EXPECT_EQ(gated, (std::set<int>{184, 193, 194, 196, 200, 201, 203}));
#else
    EXPECT_EQ(gated, (std::set<int>{184, 188, 193, 194, 196, 200, 201, 203}));
#endif
    // Equalities: seq 110, 124 to 179 and 214.
    EXPECT_EQ(eq.size(), 58u);
    EXPECT_TRUE(eq.count(110) && eq.count(124) && eq.count(179) && eq.count(214));
    EXPECT_EQ(per_tag["BV_ULT"], 6);
    EXPECT_EQ(per_tag["BV_ADD"], 17);  // 16 standard, 1 preprocessing
    EXPECT_EQ(per_tag["ITE"], 2);
    EXPECT_EQ(per_tag["BV_EXTRACT"], 15);
}

TEST(RuleFile, ReadsAttributesAndNumbersRules) {
    std::vector<Rule> rules = parse_rule_file(
        "# comment\n"
        "rewrite(bvneg(bvneg(t)), ) >> t\n"
        "\n"
        "%gated div_by_zero_mode\n"
        "%macos_only\n"
        "%require (n > 0)\n"
        "%result ite(bvslt(t, 0), 1, -1)\n"
        "rewrite(bvsdiv(t, 0), (0 == 0)) >> -1\n",
        "preprocessing", 7);
    // Numbering starts at the given 7 and counts only rules; comments, blank lines and attribute
    // lines use up no number.
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].seq, 7);
    // Attribute lines belong to the rule that follows them, so the first rule must stay ungated.
    EXPECT_FALSE(rules[0].gated);
    EXPECT_EQ(rules[1].seq, 8);
    EXPECT_TRUE(rules[1].gated);
    EXPECT_TRUE(rules[1].macos_only);
    EXPECT_EQ(rules[1].extra, std::vector<std::string>{"(n > 0)"});
    EXPECT_EQ(rules[1].built_result, "ite(bvslt(t, 0), 1, -1)");
    EXPECT_EQ(rules[1].set, "preprocessing");

    EXPECT_THROW(parse_rule_file("%unknown\nrewrite(t, ) >> t\n", "standard", 1), RuleError);
    // An attribute with no rule after it is an error and is not silently dropped.
    EXPECT_THROW(parse_rule_file("rewrite(t, ) >> t\n%macos_only\n", "standard", 1), RuleError);
    EXPECT_THROW(parse_rule_file("not a rule\n", "standard", 1), RuleError);
}

TEST(RuleCode, RejectsRulesItCannotGenerate) {
    // Fills in only the text and the set; the other fields of Rule keep their defaults.
    auto gen = [](const std::string& text) {
        Rule r;
        r.text = text;
        r.set = "standard";
        return matcher_function(r);
    };
    // The control case: a rule built this way is accepted, so the failures below come from the
    // rule texts themselves.
    EXPECT_NO_THROW(gen("rewrite(bvneg(bvneg(t)), ) >> t"));
    EXPECT_THROW(gen("rewrite(bvfoo(t), ) >> t"), RuleError);             // unknown operator
    EXPECT_THROW(gen("rewrite(bvadd(t, t), ) >> t"), RuleError);          // a name bound twice
    EXPECT_THROW(gen("rewrite(bvneg(t), ) >> u"), RuleError);             // unbound result name
    EXPECT_THROW(gen("rewrite(bvadd(t1, t2, t3), ) >> t1"), RuleError);   // arity
    EXPECT_THROW(gen("rewrite(bvneg(t), (5 == t)) >> t"), RuleError);     // value other than 0, 1, -1
    EXPECT_THROW(gen("rewrite((t1 == t2), ) >> (1 == 1)"), RuleError);    // literal without a width
}
