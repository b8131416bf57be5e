// The global rules of the preprocessing normaliser, through the normaliser.
#include <gtest/gtest.h>

#include "foundation/configuration.h"
#include "simplify/preprocessing_normalizations.h"
#include "simplify/simpl_fixture.h"
#include "simplify/term_normalizer.h"

namespace bron {
namespace {

// The tests call the normaliser directly on terms. It shares the manager m with the standard
// simplifier that SimplFixture installs, so inputs and expected terms live in one manager and can
// be compared by pointer.
class GlobalRules : public test::SimplFixture {
protected:
    GlobalRules() : pre(&m)
    {
        // Set before the registration call, which receives the configuration. The first test
        // expects this value to give two global rules and no others.
        cfg.preprocessor.simplification = 8;
        register_preprocessing_normalizations(&cfg, &pre, nullptr);
        x = var("x", m.get_integer_type());
        y = var("y", m.get_integer_type());
        z = var("z", m.get_integer_type());
        p = var("p", m.get_bool_type());
        q = var("q", m.get_bool_type());
    }

    // Inputs are built as written, without the simplifier.
    template <class F>
    const Term_* raw(F build)
    {
        // With simplification on, the make calls inside build could already fold the pattern that
        // the normaliser is meant to find. The flag is afterwards set to true, not to its earlier
        // value, so a raw call nested inside build would switch simplification back on for the
        // rest of the outer one.
        m.simplification_enabled = false;
        const Term_* t = build();
        m.simplification_enabled = true;
        return t;
    }

    Configuration cfg;
    TermNormalizer pre;
    const Term_* x;
    const Term_* y;
    const Term_* z;
    const Term_* p;
    const Term_* q;
};

TEST_F(GlobalRules, OnlyTheGlobalRulesUnderValueEight) {
    EXPECT_EQ(pre.rule_count(), 0u);
    EXPECT_EQ(pre.global_rule_count(), 2u);
}

TEST_F(GlobalRules, OppositeBoundsBecomeAnEquality) {
    const Term_* in = raw([&] { return m.make_and(m.make_and(m.make_leq(x, y), m.make_leq(y, x)), p); });
    EXPECT_EQ(pre(in), m.make_and(p, m.make_equal(x, y)));

    // The unpaired bound is appended with simplification off; the manager's
    // settings come back afterwards.
    in = raw([&] { return m.make_and(m.make_and(m.make_leq(x, y), m.make_leq(y, x)), m.make_leq(x, z)); });
    const Term_* eq = m.make_equal(x, y);
    const Term_* expected = raw([&] { return m.make_and(eq, m.make_leq(x, z)); });
    EXPECT_EQ(pre(in), expected);
    EXPECT_TRUE(m.simplification_enabled);
    EXPECT_TRUE(m.typecheck_enabled);

    in = raw([&] { return m.make_and(m.make_leq(x, y), m.make_leq(y, z)); });
    // The bounds x <= y and y <= z form no opposite pair, so the very same term must come back.
    EXPECT_EQ(pre(in), in);
}

TEST_F(GlobalRules, ALiteralNextToItsNegationIsFalse) {
    const Term_* a = raw([&] { return m.make_and(p, q); });
    // Swapping the two conjuncts a and not a changes the expected answer, so the table also pins
    // down the order in which conjuncts are visited.
    struct Case {
        const char* name;
        const Term_* in;
        bool is_false;
    };
    const Case cases[] = {
        {"odd negations", raw([&] { return m.make_and(p, m.make_not(m.make_not(m.make_not(p)))); }), true},
        {"even negations", raw([&] { return m.make_and(p, m.make_not(m.make_not(p))); }), false},
        {"conjunction expanded first", raw([&] { return m.make_and(m.make_not(a), a); }), true},
        {"negation reached first", raw([&] { return m.make_and(a, m.make_not(a)); }), false},
        {"nested", raw([&] { return m.make_and(m.make_and(q, p), m.make_and(m.make_not(q), p)); }),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Term_* out = pre(c.in);
        if (c.is_false) {
            EXPECT_EQ(out, m.make_false());
        } else {
            // Says only that the result is not false; the exact term is left open.
            EXPECT_NE(out, m.make_false());
        }
    }
}

}  // namespace
}  // namespace bron
