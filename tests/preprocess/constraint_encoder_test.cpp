/*
 * Checks how ConstraintEncoder expresses if-then-else terms, products, divisions and the like by
 * added constraints. encode returns the formula and appends the constraints to a vector, while
 * calling the encoder returns one conjunction of them all. In the interpolating configuration an
 * if-then-else is also replaced by a constant, which is listed among the added constants and, if a
 * RewriteStack is given, recorded there as a step. Other tests cover the names of these constants,
 * reset, the polling for termination and chains of encodings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/termination_test.h"
#include "itp/atom_classifier.h"
#include "preprocess/constraint_encoder.h"
#include "preprocess/rewrite_stack.h"
#include "preprocess/encoder_fixture.h"
#include "terms/term_manager.h"
#include "terms/terms_test_util.h"

namespace bron {
namespace test {
namespace {

class ConstraintEncoderTest : public EncoderFixture {
protected:
    // The leaves of a conjunction, in no particular order (make_and may
    // reorder and flatten).
    hsh::HashSet<const Term_*> conjuncts(const Term_* result)
    {
        // Nested conjunctions are taken apart with a work list. Leaves are collected in a set, so
        // a leaf that occurs twice counts once.
        hsh::HashSet<const Term_*> out;
        std::vector<const Term_*> todo{result};
        while (!todo.empty()) {
            const Term_* t = todo.back();
            todo.pop_back();
            if (t->get_symbol() == m.get_and_symbol()) {
                todo.push_back(t->get_child(0));
                todo.push_back(t->get_child(1));
            } else {
                out.insert(t);
            }
        }
        return out;
    }
    // Whether result is exactly the conjunction of the given leaves.
    ::testing::AssertionResult conjunction_of(const Term_* result, const std::vector<const Term_*>& want)
    {
        // Once every wanted leaf is found, equal sizes rule out extra ones. This needs a want
        // without duplicates, since got holds each leaf once.
        hsh::HashSet<const Term_*> got = conjuncts(result);
        for (const Term_* w : want) {
            if (got.count(w) == 0) {
                return ::testing::AssertionFailure() << "missing " << show(w) << " in " << show(result);
            }
        }
        if (got.size() != want.size()) {
            return ::testing::AssertionFailure() << show(result) << " has " << got.size() << " conjuncts";
        }
        return ::testing::AssertionSuccess();
    }
    // The configuration that replaces if-then-else terms by constants. The default one leaves them
    // in the formula and only adds constraints about them.
    static ConstraintEncoder::config interpolating()
    {
        ConstraintEncoder::config cfg;
        cfg.interpolation_ite_elimination = true;
        cfg.bv_div_by_zero_uf = true;
        return cfg;
    }

};

TEST_F(ConstraintEncoderTest, FormulaWithoutOperatorsComesBackUnchanged)
{
    ConstraintEncoder enc(&m, ConstraintEncoder::config(), nullptr);
    const Term_* f = m.make_and(m.make_leq(x, y), c);
    // Terms are compared by pointer, so this demands the very same term and not just an equivalent
    // one.
    EXPECT_EQ(enc(f), f);
    std::vector<const Term_*> out;
    EXPECT_EQ(enc.encode(f, &out), f);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(enc.get_added_constants().empty());
}

TEST_F(ConstraintEncoderTest, SharedTermIsEncodedOnceAndConstraintsFollowInOrder)
{
    ConstraintEncoder enc(&m, ConstraintEncoder::config(), nullptr);
    const Term_* t = ite(c, x, y);
    // t occurs in both inequalities, yet only two constraints may appear, not four.
    const Term_* f = m.make_and(m.make_leq(t, z), m.make_leq(z, m.make_plus(t, x)));
    std::vector<const Term_*> out;
    EXPECT_EQ(enc.encode(f, &out), f);
    ASSERT_EQ(out.size(), 2u);
    // The two cases of the if-then-else as clauses: if c holds then t = x, and if it does not then
    // t = y.
    EXPECT_EQ(out[0], m.make_or(m.make_not(c), m.make_equal(t, x)));
    EXPECT_EQ(out[1], m.make_or(c, m.make_equal(t, y)));
    EXPECT_TRUE(conjunction_of(enc(f), {f->get_child(0), f->get_child(1), out[0], out[1]}));
    EXPECT_TRUE(marks_clear());
}

TEST_F(ConstraintEncoderTest, EncodeAppendsConstraintsAndLeavesEarlierEntries)
{
    ConstraintEncoder enc(&m, interpolating(), nullptr);
    const Term_* t = ite(c, x, y);
    const Term_* f = m.make_leq(t, z);
    std::vector<const Term_*> out{c};
    const Term_* g = enc.encode(f, &out);
    // The name is formed from the id of the replaced term. It is looked up after encode, which
    // introduces the constant.
    const Term_* k = m.make_constant(m.get_symbol(".constr" + std::to_string(t->get_id())));
    EXPECT_EQ(g, m.make_leq(k, z));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], c);
    EXPECT_EQ(out[1], m.make_or(m.make_not(c), m.make_equal(k, x)));
    EXPECT_EQ(out[2], m.make_or(c, m.make_equal(k, y)));
}

TEST_F(ConstraintEncoderTest, InterpolationReplacesNestedItesEverywhereAndRecordsSteps)
{
    RewriteStack stack;
    ConstraintEncoder enc(&m, interpolating(), &stack);
    const Term_* inner = ite(d, y, z);
    const Term_* outer = ite(c, x, inner);
    // The inner if-then-else is the else-branch of the outer one. The outer constraint must
    // therefore name k_inner, since a raw inner term would bring an if-then-else back into the
    // result.
    const Term_* result = enc(m.make_leq(outer, num(3)));
    const Term_* k_outer = m.make_constant(m.get_symbol(".constr" + std::to_string(outer->get_id())));
    const Term_* k_inner = m.make_constant(m.get_symbol(".constr" + std::to_string(inner->get_id())));
    EXPECT_TRUE(conjunction_of(result, {m.make_leq(k_outer, num(3)),
                                        m.make_or(m.make_not(c), m.make_equal(k_outer, x)),
                                        m.make_or(c, m.make_equal(k_outer, k_inner)),
                                        m.make_or(m.make_not(d), m.make_equal(k_inner, y)),
                                        m.make_or(d, m.make_equal(k_inner, z))}));

    std::vector<std::pair<const Term_*, const Term_*>> steps;
    for (RewriteStack::iterator it = stack.begin(); it != stack.end(); ++it) {
        EXPECT_FALSE(it->is_adhoc());
        EXPECT_TRUE(it->is_active());
        steps.emplace_back(it->src(), it->dst());
    }
    // The outer step comes first, and both sources are the original terms, untouched by the
    // replacement of the inner one.
    EXPECT_EQ(steps, (std::vector<std::pair<const Term_*, const Term_*>>{{outer, k_outer}, {inner, k_inner}}));
    EXPECT_EQ(enc.get_added_constants().size(), 2u);
}

TEST_F(ConstraintEncoderTest, ProductsAndDivisionsAreNeverReplaced)
{
    ConstraintEncoder enc(&m, interpolating(), nullptr);
    // make_times may order its factors either way, so the if-then-else is found below by its
    // condition c and not by position.
    const Term_* p = m.make_times(ite(c, num(2), num(3)), z);
    const Term_* a = var("a", m.get_bv_type(4));
    const Term_* b = var("b", m.get_bv_type(4));
    const Term_* q = m.make_bv_udiv(a, b);
    const Term_* f = m.make_and(m.make_leq(p, x), m.make_equal(q, a));
    std::vector<const Term_*> out;
    const Term_* g = enc.encode(f, &out);
    // Only the if-then-else factor became a constant.
    const Term_* ite_term = p->get_child(0)->get_child(0) == c ? p->get_child(0) : p->get_child(1);
    const Term_* k = m.make_constant(m.get_symbol(".constr" + std::to_string(ite_term->get_id())));
    EXPECT_EQ(enc.get_added_constants().size(), 1u);
    EXPECT_EQ(enc.get_added_constants().count(k), 1u);
    // The equation still contains q itself, so the division was given constraints without being
    // replaced.
    EXPECT_EQ(conjuncts(g).count(m.make_equal(q, a)), 1u);
    EXPECT_EQ(out.size(), 2u + 2u + 1u);
}

TEST_F(ConstraintEncoderTest, ClassifierGroupsGiveDistinctConstants)
{
    itp::AtomClassifier classifier;
    ConstraintEncoder enc(&m, interpolating(), nullptr);
    enc.set_classifier(&classifier);
    const Term_* t = ite(c, x, y);
    std::string base = ".constr" + std::to_string(t->get_id());
    // The current group becomes part of the name, so one term has a separate constant in each
    // group. Returning to group 0 must give the first constant again and not a third.
    classifier.set_current_group(0);
    const Term_* k0 = enc.make_constr_const(t);
    classifier.set_current_group(1);
    const Term_* k1 = enc.make_constr_const(t);
    EXPECT_EQ(k0->get_symbol()->get_name(), base + "@0");
    EXPECT_EQ(k1->get_symbol()->get_name(), base + "@1");
    classifier.set_current_group(0);
    EXPECT_EQ(enc.make_constr_const(t), k0);
}

TEST_F(ConstraintEncoderTest, UserSymbolsOfTheFreshNamesAreNeverReused)
{
    const Term_* t = ite(c, x, y);
    const Term_* cong = m.make_int_modular_congruence(QNumber(2), x, y);
    // These variables take the names the encoder would form from the term ids. It has to move to
    // other names, or its constraints would restrict a variable of the user.
    const Term_* user_constr = var(".constr" + std::to_string(t->get_id()), m.get_integer_type());
    const Term_* user_x = var(".int_mod_x_" + std::to_string(cong->get_id()), m.get_integer_type());
    // Another type under the name is no error either.
    var(".int_mod_y_" + std::to_string(cong->get_id()), m.get_bool_type());

    ConstraintEncoder enc(&m, interpolating(), nullptr);
    const Term_* k = enc.make_constr_const(t);
    EXPECT_NE(k, user_constr);
    // The substitute name must be found again at the next request, or one term would be stood for
    // by two constants.
    EXPECT_EQ(enc.make_constr_const(t), k);
    std::vector<const Term_*> out;
    enc.encode(m.make_and(cong, m.make_leq(x, y)), &out);
    // X and Y of the congruence, and the constants of t and of the congruence.
    EXPECT_EQ(enc.get_added_constants().size(), 4u);
    EXPECT_EQ(enc.get_added_constants().count(user_x), 0u);
    EXPECT_EQ(enc.get_added_constants().count(user_constr), 0u);
}

TEST_F(ConstraintEncoderTest, ResetForgetsAddedConstantsAndKeepsNames)
{
    ConstraintEncoder enc(&m, interpolating(), nullptr);
    const Term_* t = ite(c, x, y);
    const Term_* first = enc(m.make_leq(t, z));
    EXPECT_EQ(enc.get_added_constants().size(), 1u);
    enc.reset();
    EXPECT_TRUE(enc.get_added_constants().empty());
    // Names depend on the id of the term, so encoding after a reset builds the identical result.
    EXPECT_EQ(enc(m.make_leq(t, z)), first);
}

TEST_F(ConstraintEncoderTest, TermIteSimplificationNeedsTheManagersSimplification)
{
    ConstraintEncoder::config cfg;
    cfg.term_ite_simplification = true;
    ConstraintEncoder enc(&m, cfg, nullptr);
    // Neither branch can equal 3, as 1 = 3 and 2 = 3 are both false, so the whole equation
    // collapses to false.
    EXPECT_EQ(enc(m.make_equal(ite(c, num(1), num(2)), num(3))), m.make_false());
    // Switched off after the encoder was built: the setting is checked at each use, through either
    // entry point, even for a formula without an if-then-else.
    m.simplification_enabled = false;
    EXPECT_EQ(error_of([&] { enc(c); }),
              "can't perform Term-ITE simplifications because they are not enabled in the TermManager");
    std::vector<const Term_*> out;
    EXPECT_THROW(enc.encode(c, &out), ConstraintEncoder::error);
    m.simplification_enabled = true;
}

// Counts polls and can throw at a chosen one. stop_at counts from 1, so -1 never matches; polls is
// mutable because the operator is const.
struct CountingTest : TerminationTest {
    mutable int polls = 0;
    int stop_at = -1;
    int operator()() const override
    {
        if (++polls == stop_at) {
            throw terminated("stop");
        }
        return 0;
    }
};

TEST_F(ConstraintEncoderTest, TerminationIsPolledPerEncodedTerm)
{
    CountingTest test;
    ConstraintEncoder enc(&m, ConstraintEncoder::config(), nullptr);
    enc.set_termination_test(&test);
    // Two terms need encoding here, the if-then-else and the floor, which accounts for the two
    // polls.
    const Term_* f = m.make_and(m.make_leq(ite(c, x, y), z), m.make_leq(m.make_floor(var("r", m.get_rational_type())), x));
    enc(f);
    EXPECT_EQ(test.polls, 2);
    test.polls = 0;
    // Stops at the second term, when the first has already been handled.
    test.stop_at = 2;
    EXPECT_THROW(enc(f), TerminationTest::terminated);
    // The exception leaves in the middle of the work. The scratch marks belong to the manager, and
    // any left set would mislead the next walk that uses them.
    EXPECT_TRUE(marks_clear());
    test.stop_at = -1;
    enc.reset();
    test.polls = 0;
    // After an interrupted run and a reset the encoder must handle both terms again, with the same
    // two polls.
    enc(f);
    EXPECT_EQ(test.polls, 2);
}

#if BRON_LINUX_BUILD
// Answers a fixed result and counts its calls.
struct FixedEncoder : ConstraintEncoder::enc_fun {
    FixedEncoder(bool r, int* c) : result(r), calls(c) {}
    SymbolTag::tag get_tag() const override { return SymbolTag::TIMES; }
    bool operator()(TermManager*, const Term_*, std::vector<const Term_*>&, hsh::HashSet<const Term_*>&) override
    {
        ++*calls;
        return result;
    }
    bool result;
    // Points to a counter in the test that all encoders of a chain share, so it gives the calls of
    // the whole chain.
    int* calls;
};

TEST_F(ConstraintEncoderTest, ChainStopsAfterTheFirstEncodingUnlessToldToApplyAll)
{
    std::vector<const Term_*> out;
    hsh::HashSet<const Term_*> added;
    ConstraintEncoder::chain_enc empty(SymbolTag::TIMES, 1);
    // An empty chain reports that nothing was encoded.
    EXPECT_FALSE(empty(&m, x, out, added));
    for (int apply_all : {0, 1}) {
        int calls = 0;
        ConstraintEncoder::chain_enc chain(SymbolTag::TIMES, apply_all);
        chain.add(new FixedEncoder(false, &calls));
        chain.add(new FixedEncoder(true, &calls));
        chain.add(new FixedEncoder(false, &calls));
        EXPECT_TRUE(chain(&m, x, out, added));
        // The first encoder answers false, so the second is tried, and its true ends the chain
        // after two calls. With apply_all the third runs as well, and its false must not undo the
        // overall true.
        EXPECT_EQ(calls, apply_all ? 3 : 2);
        EXPECT_EQ(chain.get_tag(), SymbolTag::TIMES);
    }
}
#endif

} // namespace
} // namespace test
} // namespace bron
