/*
 * Checks how if-then-else terms are encoded as clauses and how two separate simplifications remove
 * them from formulas. Most tests build a term with the fixture's helpers, simplify it under a
 * fresh encoder and compare the result by pointer, which works because the manager returns the
 * same term for the same structure. Others use very deep terms, where recursion would run out of
 * stack, or interrupt the walk and check that no marks stay behind on the terms.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/termination_test.h"
#include "preprocess/term_ite_encoder.h"
#include "preprocess/encoder_fixture.h"
#include "terms/term_manager.h"
#include "terms/terms_test_util.h"

namespace bron {
namespace test {
namespace {

class TermIteEncoderTest : public EncoderFixture {
protected:
    // Simplifies with only the aggressive minimisation or only the basic
    // simplifications, under a fresh encoder.
    const Term_* minimized(const Term_* f, int limit = 0)
    {
        // The second argument turns on the minimisation, the third limits its calls and the last
        // turns on the basic rewrites. The limit 0 used by default does not hold the minimisation
        // back.
        TermIteEncoder e(&m, true, limit, false);
        return e.simplify(f);
    }
    const Term_* basic(const Term_* f)
    {
        TermIteEncoder e(&m, false, 0, true);
        return e.simplify(f);
    }
};

TEST_F(TermIteEncoderTest, EncodesAnIteByItsTwoClauses)
{
    const Term_* t = ite(c, x, y);
    TermIteEncoder e(&m, false, 0, false);
    std::vector<const Term_*> out;
    hsh::HashSet<const Term_*> added;
    EXPECT_TRUE(e(&m, t, out, added));
    ASSERT_EQ(out.size(), 2u);
    // The two clauses are implications written as disjunctions: c implies t = x, and not c implies
    // t = y. The term t itself serves as the name of the result.
    EXPECT_EQ(out[0], m.make_or(m.make_not(c), m.make_equal(t, x)));
    EXPECT_EQ(out[1], m.make_or(c, m.make_equal(t, y)));
    EXPECT_TRUE(added.empty());
    EXPECT_EQ(e.get_tag(), SymbolTag::ITE);
}

TEST_F(TermIteEncoderTest, NestedIteOnTheSameConditionCollapses)
{
    const Term_* same = m.make_equal(ite(c, ite(c, x, y), z), x);
    // Inside the then-branch c is known to hold, so the inner term is x and y disappears.
    const Term_* want = m.make_equal(ite(c, x, z), x);
    EXPECT_EQ(minimized(same), want);
    EXPECT_EQ(basic(same), want);

    // Only the trivial rewrite looks at the negated condition in the else-branch.
    const Term_* negated = m.make_equal(ite(c, x, ite(m.make_not(c), y, z)), x);
    EXPECT_EQ(minimized(negated), negated);
    EXPECT_EQ(basic(negated), m.make_equal(ite(c, x, y), x));

    // The then-branch of the same condition negated takes its else-branch.
    const Term_* then_negated = m.make_equal(ite(c, ite(m.make_not(c), y, z), x), x);
    EXPECT_EQ(basic(then_negated), m.make_equal(ite(c, z, x), x));
}

TEST_F(TermIteEncoderTest, MinimisationReachesDeepTermsAndRespectsTheCallLimit)
{
    const Term_* f = m.make_equal(ite(c, ite(c, x, y), z), x);
    EXPECT_EQ(minimized(f, 1), f);
    EXPECT_EQ(minimized(f, 100), m.make_equal(ite(c, x, z), x));

    // A long chain of conjunctions does not exhaust the call stack.
    const Term_* chain = m.make_equal(ite(c, ite(c, x, y), z), y);
    for (int i = 0; i < 50000; ++i) {
        chain = m.make_and(var("b" + std::to_string(i), m.get_bool_type()), chain);
    }
    const Term_* g = minimized(chain);
    for (int i = 0; i < 50000; ++i) {
        ASSERT_EQ(g->get_symbol(), m.get_and_symbol());
        // The order of the operands is not assumed: the one without children is the added Boolean
        // constant, and the other continues the chain.
        g = g->get_child(0)->get_arity() == 0 ? g->get_child(1) : g->get_child(0);
    }
    EXPECT_EQ(g, m.make_equal(ite(c, x, z), y));
}

TEST_F(TermIteEncoderTest, AtomsOverConstantLeavesAreEvaluated)
{
    // Atoms are given as functions so that each is built when its own case runs.
    struct Case {
        const char* what;
        std::function<const Term_*()> atom;
        std::function<const Term_*()> want;
    };
    // For the case with two ites, c leaves 1 <= 2 or 1 <= 0, which is just d, while not c leaves 5
    // <= 2 or 5 <= 0, which is false either way. The last case stays as it is because x is not a
    // numeral.
    std::vector<Case> cases = {
        {"no leaf equal", [&] { return m.make_equal(ite(c, num(1), num(2)), num(3)); }, [&] { return m.make_false(); }},
        {"then leaf equal", [&] { return m.make_equal(ite(c, num(1), num(2)), num(1)); }, [&] { return c; }},
        {"else leaf equal", [&] { return m.make_equal(ite(c, num(1), num(2)), num(2)); },
         [&] { return m.make_not(c); }},
        {"both sides ite", [&] { return m.make_leq(ite(c, num(1), num(5)), ite(d, num(2), num(0))); },
         [&] { return m.make_or(m.make_and(c, d), m.make_and(m.make_not(c), m.make_false())); }},
        {"repeated leaf", [&] { return m.make_equal(ite(c, num(1), ite(d, num(1), num(2))), num(1)); },
         [&] { return m.make_or(m.make_and(c, m.make_true()), m.make_and(m.make_not(c), d)); }},
        {"non-numeral leaf", [&] { return m.make_leq(x, ite(c, num(1), num(2))); },
         [&] { return m.make_leq(x, ite(c, num(1), num(2))); }},
    };
    for (const Case& k : cases) {
        const Term_* atom = k.atom();
        EXPECT_EQ(show(basic(atom)), show(k.want())) << k.what;
        EXPECT_TRUE(marks_clear()) << k.what;
    }
}

TEST_F(TermIteEncoderTest, LongLookupChainsAreConverted)
{
    // ite(x = 0, 0, ite(x = 1, 1, ...)): deeper than recursion could go.
    const int n = 30000;
    const Term_* chain = num(n);
    // Built from the innermost test outwards, so the comparison with 0 ends up on top.
    for (int i = n - 1; i >= 0; --i) {
        chain = ite(m.make_equal(x, num(i)), num(i), chain);
    }
    const Term_* atom = m.make_equal(chain, num(7));
    const Term_* f = basic(atom);
    EXPECT_NE(f, atom);
    // The result is too large to compare by shape, so its meaning is sampled: x = 7 selects leaf
    // 7, which equals 7, and x = 3 selects leaf 3, which does not.
    EXPECT_EQ(m.substitute(f, {x}, {num(7)}), m.make_true());
    EXPECT_EQ(m.substitute(f, {x}, {num(3)}), m.make_false());
}

TEST_F(TermIteEncoderTest, BoolIteTakesItsSmallestForm)
{
    TermIteEncoder e(&m, false, 0, true);
    const Term_* T = m.make_true();
    const Term_* F = m.make_false();
    EXPECT_EQ(e.make_bool_ite(c, d, d), d);
    EXPECT_EQ(e.make_bool_ite(c, T, F), c);
    EXPECT_EQ(e.make_bool_ite(c, F, T), m.make_not(c));
    // With opposite branches the value is d under c and not d otherwise, which says that c and d
    // agree.
    EXPECT_EQ(e.make_bool_ite(c, d, m.make_not(d)), m.make_iff(c, d));
    EXPECT_EQ(e.make_bool_ite(c, m.make_not(d), d), m.make_not(m.make_iff(c, d)));
    const Term_* p = var("p", m.get_bool_type());
    // No shorter form fits two unrelated branches, so the general one with both guarded cases
    // remains.
    EXPECT_EQ(e.make_bool_ite(c, d, p), m.make_or(m.make_and(c, d), m.make_and(m.make_not(c), p)));
}

TEST_F(TermIteEncoderTest, BasicSimplificationsNeedTheManagersSimplification)
{
    m.simplification_enabled = false;
    // Construction succeeds with the manager's flag off; the flag is checked on each simplify
    // call, so the same encoder works once it is on again.
    TermIteEncoder e(&m, false, 0, true);
    EXPECT_EQ(error_of([&] { e.simplify(c); }),
              "can't perform Term-ITE simplifications because they are not enabled in the TermManager");
    EXPECT_THROW(e.simplify(c), ConstraintEncoder::error);
    m.simplification_enabled = true;
    EXPECT_EQ(e.simplify(c), c);
}

// Counts its calls and throws on the first; the counter is mutable because the call operator is
// const.
struct StopAtOnce : TerminationTest {
    mutable int polls = 0;
    int operator()() const override
    {
        ++polls;
        throw terminated("stop");
    }
};

TEST_F(TermIteEncoderTest, TerminationStopsTheWalkAndLeavesMarksClear)
{
    StopAtOnce stop;
    TermIteEncoder e(&m, false, 0, true);
    e.set_termination_test(&stop);
    const Term_* f = m.make_and(m.make_equal(ite(c, x, y), z), d);
    EXPECT_THROW(e.simplify(f), TerminationTest::terminated);
    // One poll shows that the walk ended at the first exception instead of going on.
    EXPECT_EQ(stop.polls, 1);
    // Marks set before the exception must be cleared on the way out, or a later walk could take
    // unvisited terms for visited ones.
    EXPECT_TRUE(marks_clear());
    e.set_termination_test(nullptr);
    // The interrupted encoder stays usable, and f comes back unchanged because no rewrite applies
    // to it.
    EXPECT_EQ(e.simplify(f), f);
}

} // namespace
} // namespace test
} // namespace bron
