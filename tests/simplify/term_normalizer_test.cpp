/*
 * Checks the engine that rewrites terms with registered rules. normalize offers the root to the
 * rules of its tag, norm_single does the same with a cache, and calling norm on a term handles the
 * whole formula, with global rules for the root alone. The rule classes wrap a lambda, so a test
 * can write its rule in place, and counters passed by pointer show how often a rule was tried.
 * Terms are compared by pointer, since both sides come from the manager m.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "simplify/term_normalizer.h"
#include "terms/term_manager.h"

namespace bron {
namespace {

using RuleFn = std::function<const Term_*(TermManager*, const Term_*)>;

// A rule that counts its calls and fires when fn returns a term.
class TestRule : public TermNormalizer::norm_fun {
public:
    TestRule(SymbolTag::tag t, const char* sig, RuleFn fn, int* calls,
             TermNormalizer::norm_group g = TermNormalizer::GROUP_OTHER)
        : tag(t), sig(sig), fn(std::move(fn)), calls(calls), group(g)
    {
    }
    SymbolTag::tag get_applicant() override { return tag; }
    bool operator()(TermManager* m, const Term_* t, const Term_** out) const override
    {
        // Counted before fn runs, so an attempt that does not fire adds one as well. The cache
        // tests rely on this to see repeated attempts.
        ++*calls;
        const Term_* r = fn(m, t);
        // When the rule does not fire, *out is left as the caller set it.
        if (r == nullptr) {
            return false;
        }
        *out = r;
        return true;
    }
    std::string get_signature() override { return sig; }
    TermNormalizer::norm_group get_group() const override { return group; }

private:
    SymbolTag::tag tag;
    std::string sig;
    RuleFn fn;
    int* calls;
    TermNormalizer::norm_group group;
};

// A rule for the root of a formula, without a counter. It fires when fn returns a term.
class TestGlobalRule : public TermNormalizer::global_norm_fun {
public:
    TestGlobalRule(SymbolTag::tag t, RuleFn fn) : tag(t), fn(std::move(fn)) {}
    SymbolTag::tag get_applicant() override { return tag; }
    bool operator()(TermManager* m, const Term_* t, const Term_** out) const override
    {
        *out = fn(m, t);
        // Here *out is written in both cases and is null when the rule does not fire, so the
        // return value decides whether it may be used.
        return *out != nullptr;
    }
    std::string get_signature() override { return "global"; }

private:
    SymbolTag::tag tag;
    RuleFn fn;
};

class TermNormalizerTest : public ::testing::Test {
protected:
    TermNormalizerTest() : norm(&m)
    {
        const DataType* b = m.get_bool_type();
        p = m.make_constant(m.make_symbol("p", b));
        q = m.make_constant(m.make_symbol("q", b));
        r = m.make_constant(m.make_symbol("r", b));
        x = m.make_constant(m.make_symbol("x", m.get_integer_type()));
        // S is a declared sort, so (= a c) falls into GROUP_OTHER, while an equality on the
        // integer x falls into GROUP_ARITH. The group test needs both kinds.
        const DataType* s = m.get_simple_type("S", false);
        a = m.make_constant(m.make_symbol("a", s));
        c = m.make_constant(m.make_symbol("c", s));
    }

    // not(p) -> q
    RuleFn not_p_to_q()
    {
        return [this](TermManager*, const Term_* t) { return t->get_child(0) == p ? q : nullptr; };
    }

    // Declared before norm, which is constructed with its address and destroyed before it.
    TermManager m;
    TermNormalizer norm;
    const Term_* p;
    const Term_* q;
    const Term_* r;
    const Term_* x;
    const Term_* a;
    const Term_* c;
};

TEST_F(TermNormalizerTest, ConstantsAreNeverRewritten)
{
    int calls = 0;
    norm.register_rule(new TestRule(SymbolTag::UNKNOWN, "any", [this](TermManager*, const Term_*) { return q; },
                                     &calls));
    // The rule would turn whatever it is tried on into q. Getting p back with a count of 0 shows
    // that the constant was not even offered to it.
    EXPECT_EQ(norm.normalize(p), p);
    EXPECT_EQ(calls, 0);
}

TEST_F(TermNormalizerTest, FirstRegisteredDifferentResultWins)
{
    int self_calls = 0;
    int first = 0;
    int second = 0;
    // This rule reports success but returns its own input. That does not count as a rewrite, so
    // the search goes on to the next rule.
    norm.register_rule(new TestRule(SymbolTag::NOT, "self", [](TermManager*, const Term_* t) { return t; },
                                    &self_calls));
    norm.register_rule(new TestRule(SymbolTag::NOT, "first", not_p_to_q(), &first));
    norm.register_rule(new TestRule(SymbolTag::NOT, "second", [this](TermManager*, const Term_*) { return r; },
                                    &second));
    const Term_* np = m.make_not(p);
    EXPECT_EQ(norm.normalize(np), q);
    EXPECT_EQ(self_calls, 1);
    EXPECT_EQ(first, 1);
    // The search stops at the first rule that gives a different term, so this one is not tried
    // although it would fire too.
    EXPECT_EQ(second, 0);
    // No rule of the root's tag: returned as it is.
    EXPECT_EQ(norm.normalize(m.make_and(p, q)), m.make_and(p, q));
}

TEST_F(TermNormalizerTest, EqualityRulesAreOfferedByGroup)
{
    int group0 = 0;
    int group1 = 0;
    int group2 = 0;
    const Term_* t = m.make_true();
    // Fires on whatever it gets, so the counters depend only on which groups the equality is
    // offered to.
    auto fire = [t](TermManager*, const Term_*) { return t; };
    norm.register_rule(new TestRule(SymbolTag::EQ, "g0", fire, &group0, TermNormalizer::GROUP_OTHER));
    norm.register_rule(new TestRule(SymbolTag::EQ, "g1", fire, &group1, TermNormalizer::GROUP_ARITH));
    norm.register_rule(new TestRule(SymbolTag::EQ, "g2", fire, &group2, TermNormalizer::GROUP_BV_FP));
    EXPECT_EQ(norm.normalize(m.make_equal(a, c)), t);
    EXPECT_EQ(group0, 1);
    EXPECT_EQ(group1, 0);
    EXPECT_EQ(norm.normalize(m.make_equal(x, m.make_number(QNumber(1)))), t);
    // Still 1 from the equality over S: the integer equality went to the arithmetic rule alone.
    EXPECT_EQ(group0, 1);
    EXPECT_EQ(group1, 1);
    EXPECT_EQ(group2, 0);
}

TEST_F(TermNormalizerTest, SingleStepsAreCached)
{
    int calls = 0;
    norm.register_rule(new TestRule(SymbolTag::NOT, "n", not_p_to_q(), &calls));
    const Term_* np = m.make_not(p);
    EXPECT_EQ(norm.norm_single(np), q);
    EXPECT_EQ(norm.norm_single(np), q);
    EXPECT_EQ(calls, 1);
    // A term no rule changes is not recorded and is tried again.
    const Term_* nq = m.make_not(q);
    EXPECT_EQ(norm.norm_single(nq), nq);
    EXPECT_EQ(norm.norm_single(nq), nq);
    // One call for (not p), whose second step came from the cache, and two for (not q), which
    // makes 3.
    EXPECT_EQ(calls, 3);
}

TEST_F(TermNormalizerTest, WholeFormulaBottomUp)
{
    int calls = 0;
    norm.register_rule(new TestRule(SymbolTag::NOT, "n", not_p_to_q(), &calls));
    const Term_* f = m.make_and(m.make_not(p), r);
    // The child is rewritten first, (not p) to q, and the conjunction is then rebuilt over the new
    // child.
    EXPECT_EQ(norm(f), m.make_and(q, r));

    // Unchanged formula: returned itself, and every subterm is finished, so
    // later single steps call no rule.
    int before = calls;
    const Term_* g = m.make_or(m.make_not(r), p);
    EXPECT_EQ(norm(g), g);
    // The only NOT in g is (not r). The rule is tried on it once and declines, which adds one
    // call.
    EXPECT_EQ(calls, before + 1);
    // Unlike after a plain norm_single, the unchanged term is remembered here, because the whole
    // pass has marked it as finished.
    EXPECT_EQ(norm.norm_single(m.make_not(r)), m.make_not(r));
    EXPECT_EQ(calls, before + 1);
}

TEST_F(TermNormalizerTest, RewrittenResultsAreNormalisedInTurn)
{
    int calls = 0;
    // and(x, y) -> not(x) when x is p; not(p) -> q.
    norm.register_rule(new TestRule(
        SymbolTag::AND, "a",
        [this](TermManager* mm, const Term_* t) { return t->get_child(0) == p ? mm->make_not(p) : nullptr; },
        &calls));
    norm.register_rule(new TestRule(SymbolTag::NOT, "n", not_p_to_q(), &calls));
    // Two steps in a row: (and p r) becomes (not p), and that new term is offered to the NOT rule,
    // which gives q. Without the second step the result would stay (not p).
    EXPECT_EQ(norm(m.make_and(p, r)), q);
}

TEST_F(TermNormalizerTest, GlobalRulesAtTheRootOnly)
{
    auto to_true = [](TermManager* mm, const Term_*) { return mm->make_true(); };
    auto and_to_or = [](TermManager* mm, const Term_* t) { return mm->make_or(t->get_child(0), t->get_child(1)); };
    auto or_to_not = [this](TermManager* mm, const Term_* t) { return t->get_child(0) == p ? mm->make_not(r) : nullptr; };
    // The order of registration matters. (and p q) becomes (or p q) by the second rule and (not r)
    // by the third. Starting again from the first rule would turn that into true.
    norm.register_global_rule(new TestGlobalRule(SymbolTag::NOT, to_true));
    norm.register_global_rule(new TestGlobalRule(SymbolTag::AND, and_to_or));
    norm.register_global_rule(new TestGlobalRule(SymbolTag::OR, or_to_not));
    // The second rule fires on the root, the third on its result; the first
    // does not see the later root.
    EXPECT_EQ(norm(m.make_and(p, q)), m.make_not(r));
    // Below the root the global rules do not apply.
    const Term_* inner = m.make_or(m.make_and(p, q), r);
    // The OR rule sees this root but declines, since its first child is not p. The AND rule would
    // change the inner conjunction if it were offered subterms.
    EXPECT_EQ(norm(inner), inner);
}

TEST_F(TermNormalizerTest, LogLinesOfARewrite)
{
    std::ostringstream out;
    Logger logger;
    logger.out = &out;
    // Level 3 is enough for the lines about a single rewrite. The lines around a whole pass are
    // expected at level 4, and level 2 prints nothing even when a rule fires.
    logger.verbosity = 3;
    logger.enable_section("NORM");
    norm.set_logger(&logger);
    int calls = 0;
    norm.register_rule(new TestRule(SymbolTag::NOT, "(not p) -> q", not_p_to_q(), &calls));
    norm.normalize(m.make_not(p));
    EXPECT_EQ(out.str(), "TermNormalizer - normalizing with (not p) -> q\n(not p) ===> q\n");

    // Empties the stream, so that each check sees only the lines of its own step.
    out.str("");
    logger.verbosity = 4;
    // No rule changes (not q), so only the start and end lines appear.
    norm(m.make_not(q));
    EXPECT_EQ(out.str(), "TermNormalizer - normalizing ...\nTermNormalizer - done normalizing\n");

    out.str("");
    logger.verbosity = 2;
    norm.normalize(m.make_not(p));
    EXPECT_EQ(out.str(), "");

    out.str("");
    logger.verbosity = 4;
    norm.register_global_rule(
        new TestGlobalRule(SymbolTag::AND, [this](TermManager*, const Term_*) { return r; }));
    // No ordinary rule is registered for AND, so the one rewrite in the log is the global rule's.
    norm(m.make_and(p, r));
    EXPECT_EQ(out.str(), "TermNormalizer - normalizing ...\n"
                         "TermNormalizer - normalizing with global\n"
                         "TermNormalizer -  :=\n(and p r) ===> r\n"
                         "TermNormalizer - done normalizing\n");
}

} // namespace
} // namespace bron

#if BRON_LINUX_BUILD
namespace bron {
namespace {

// Writes "+" or "-" and its name into a log shared by several sessions, which makes the order of
// their calls visible.
class RecordingSession : public TermNormalizer::session_fun {
public:
    RecordingSession(std::string* log, char name) : log(log), name(name) {}
    void begin() override { *log += std::string("+") + name; }
    void end() override { *log += std::string("-") + name; }

private:
    std::string* log;
    char name;
};

TEST_F(TermNormalizerTest, SessionHooksAroundAWholeFormulaPass)
{
    std::string log;
    // This name hides the fixture's term a inside the test.
    RecordingSession a(&log, 'a');
    RecordingSession b(&log, 'b');
    norm.register_session(&a);
    norm.register_session(&b);
    norm(m.make_and(p, q));
    // Sessions begin in the order of registration and end in reverse, so they nest like scopes.
    EXPECT_EQ(log, "+a+b-b-a");
    // A single step opens no session, so the log stays as it was.
    norm.norm_single(m.make_not(p));
    EXPECT_EQ(log, "+a+b-b-a");
}

} // namespace
} // namespace bron
#endif
