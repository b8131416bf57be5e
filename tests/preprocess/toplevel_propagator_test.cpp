/*
 * Runs the propagator on small handwritten formulas and checks what it substitutes, what it leaves
 * in the formula and what it logs. The fixture ties one propagator to a rewrite stack and to a
 * logger that writes into a string, so a test can compare the returned term, the stored values,
 * the recorded steps and the text. The propagator remembers substitutions, protected terms and
 * constants already seen from one call to the next, so the order of calls within a test matters.
 * Later tests plug in a checker of their own, interrupt a run or undo a single step.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "encoder_fixture.h"
#include "foundation/logger.h"
#include "foundation/termination_test.h"
#include "preprocess/rewrite_stack.h"
#include "preprocess/substitution_checkers.h"
#include "preprocess/toplevel_propagator.h"

namespace bron {
namespace {

using test::show;

struct PropagatorTest : test::EncoderFixture {
    PropagatorTest()
    {
        log.out = &text;
        log.verbosity = 2;
        log.enable_section("TOPLEVELPROP");
        prop.set_logger(&log);
        r = var("r", m.get_rational_type());
        s = var("s", m.get_rational_type());
    }
    const Term_* bv(const std::string& name, std::size_t w) { return var(name, m.get_bv_type(w)); }
    const Term_* bvnum(long v, std::size_t w) { return m.make_bv_number(QNumber(v), w); }
    const Term_* eq(const Term_* a, const Term_* b) { return m.make_equal(a, b); }
    const Term_* conj(const Term_* a, const Term_* b) { return m.make_and(a, b); }
    // Shows the value as it was stored. `get_substitution` differs in that it also applies
    // substitutions found later.
    std::string value_of(const Term_* t)
    {
        const Term_* v = prop.get_subst_value(t);
        return v == nullptr ? "none" : show(v);
    }
    std::size_t steps() const
    {
        std::size_t n = 0;
        for (auto it = stack.begin(); it != stack.end(); ++it) {
            ++n;
        }
        return n;
    }

    Logger log;
    std::ostringstream text;
    RewriteStack stack;
    // Declared after the logger and the stack it points to, so it is destroyed before them.
    ToplevelPropagator prop{&m, &stack, true, true};
    const Term_* r;
    const Term_* s;
};

TEST_F(PropagatorTest, WithoutCheckersOneIterationChangesNothing)
{
    ToplevelPropagator bare(&m, &stack, false, false);
    bare.set_logger(&log);
    const Term_* f = conj(eq(x, num(1)), c);
    EXPECT_EQ(f, bare(f, 0));
    // The exact text shows that a single iteration ran and nothing else was reported.
    EXPECT_EQ("TOPLEVELPROP - iter: 0\n", text.str());
    EXPECT_TRUE(marks_clear());
}

TEST_F(PropagatorTest, SymmetricEqualitiesEraseOneSide)
{
    // Taken together the two facts would define x by y and y by x, a cycle with no end to follow.
    // One entry is erased, and x := y alone remains.
    EXPECT_EQ(m.make_true(), prop(raw([&] { return conj(eq(x, y), eq(y, x)); }), 0));
    EXPECT_NE(std::string::npos, text.str().find("TOPLEVELPROP - erased: y\n")) << text.str();
    EXPECT_EQ("y", value_of(x));
    EXPECT_FALSE(prop.is_substituted(y));
    EXPECT_EQ(1u, steps());
}

TEST_F(PropagatorTest, SelfReferenceIsNotSubstituted)
{
    const Symbol* f = m.make_symbol("f", m.get_function_type({m.get_integer_type()}, m.get_integer_type()));
    const Term_* fact = eq(x, m.make_uninterpreted_function(f, {x}));
    // The value f(x) still contains x, so replacing x would never get rid of it; the fact comes
    // back unchanged.
    EXPECT_EQ(fact, prop(fact, 0));
    EXPECT_FALSE(prop.is_substituted(x));
}

TEST_F(PropagatorTest, FirstDefinitionWins)
{
    // Once x is 1 the second equation reads 1 = 2, so the conflict shows up as false instead of
    // overwriting the first value.
    EXPECT_EQ(m.make_false(), prop(raw([&] { return conj(eq(x, num(1)), eq(x, num(2))); }), 0));
    EXPECT_EQ("1", value_of(x));
}

TEST_F(PropagatorTest, DependentSubstitutionsInOneIteration)
{
    // y is 3, so x is stored as 3 + 1 = 4 and not as y + 1.
    EXPECT_EQ(m.make_true(), prop(raw([&] { return conj(eq(x, m.make_plus(y, num(1))), eq(y, num(3))); }), 0));
    EXPECT_EQ("3", value_of(y));
    EXPECT_EQ("4", value_of(x));
    // Both in the first iteration; the second finds nothing.
    EXPECT_EQ(std::string::npos, text.str().find("iter: 2"));
    EXPECT_EQ(2u, steps());
    // Stored in dependency order, the step's target read from the map.
    auto it = stack.begin();
    // y comes first because x's value was computed from it.
    EXPECT_EQ(y, it->src());
    EXPECT_EQ("3", show(it->dst()));
}

TEST_F(PropagatorTest, LinearEquationSolvedForTheLastSummand)
{
    prop(raw([&] { return eq(m.make_plus(r, s), num(3)); }), 0);
    // From r + s = 3 follows s = -r + 3; r = 1, for example, gives s = 2.
    EXPECT_EQ("(+ (* -1 r) 3)", value_of(s));
    EXPECT_FALSE(prop.is_substituted(r));
}

TEST_F(PropagatorTest, LinearEquationWithProtectedVariable)
{
    prop.set_protected(s);
    prop(raw([&] { return eq(m.make_plus(m.make_times(num(-1), r), s), num(0)); }), 0);
    // s may not be eliminated, so -r + s = 0 is solved for r. Its coefficient -1 turns the right
    // side into -1 * 0, which stays written out in the value.
    EXPECT_EQ("(+ s (* -1 0))", value_of(r));
    EXPECT_FALSE(prop.is_substituted(s));
}

TEST_F(PropagatorTest, NoVariableWithoutUnitCoefficient)
{
    // Solving needs a coefficient of 1 or -1. Here it is 3, and the equation is kept although r =
    // 2 would solve it.
    const Term_* fact = raw([&] { return eq(m.make_times(num(3), r), num(6)); });
    EXPECT_EQ(fact, prop(fact, 0));
    EXPECT_FALSE(prop.is_substituted(r));
}

TEST_F(PropagatorTest, IntegersNeverGetFractionalValues)
{
    // x + y = 5/2 over Int: solving for y would give it a Real value.
    const Term_* lin = eq(m.make_plus(x, y), num(5, 2));
    // 5/2 - x is fractional for every integer x, so neither side can be defined by the other.
    prop(lin, 0);
    EXPECT_FALSE(prop.is_substituted(x));
    EXPECT_FALSE(prop.is_substituted(y));
    // x = r: the Real constant takes the Int one, not the other way round.
    prop(eq(x, r), 0);
    EXPECT_EQ("x", value_of(r));
    EXPECT_FALSE(prop.is_substituted(x));
    prop(eq(z, num(5, 2)), 0);
    EXPECT_FALSE(prop.is_substituted(z));
    // With the Real side protected, the Int side is not given the Real value.
    prop.set_protected(s);
    prop(raw([&] { return eq(s, y); }), 0);
    EXPECT_FALSE(prop.is_substituted(y));
    EXPECT_FALSE(prop.is_substituted(s));
}

TEST_F(PropagatorTest, ProtectedConstantIsNeverEliminated)
{
    prop.set_protected(x);
    prop(eq(x, y), 0);
    // Without the protection x would get the value y, as in the symmetric case above; here the
    // direction is turned round.
    EXPECT_EQ("x", value_of(y));
    EXPECT_FALSE(prop.is_substituted(x));
}

TEST_F(PropagatorTest, BooleanFacts)
{
    const Term_* e = m.make_or(d, eq(x, num(1)));
    const Term_* b1 = var("b1", m.get_bool_type());
    const Term_* b2 = var("b2", m.get_bool_type());
    prop(conj(conj(c, m.make_not(d)), conj(m.make_iff(b1, e), m.make_not(m.make_iff(b2, eq(y, num(2)))))), 0);
    EXPECT_EQ("true", value_of(c));
    EXPECT_EQ("false", value_of(d));
    // The right side was (or d (= x 1)); with d false only the equation is left.
    EXPECT_EQ("(= x 1)", show(prop.get_substitution(b1)));
    // The negated equivalence gives b2 the negation of the other side.
    EXPECT_EQ("(not (= y 2))", value_of(b2));
}

TEST_F(PropagatorTest, BitVectorExtensionsAndExtractions)
{
    const Term_* a = bv("a", 8);
    const Term_* b = bv("b", 8);
    prop(eq(m.make_bv_zero_extend(8, a), bvnum(15, 16)), 0);
    // Compares just the first two characters, leaving out whatever is printed after the number.
    EXPECT_EQ("15", value_of(a).substr(0, 2));
    // 200 is 0x00C8. Its low byte has the top bit set, so sign extension would give 0xFFC8 and the
    // equation has no solution; the check below asks only that b received a value.
    prop(eq(bvnum(200, 16), m.make_bv_sign_extend(8, b)), 0);
    EXPECT_TRUE(prop.is_substituted(b));

    const Term_* u = bv("u", 8);
    const Term_* high = m.make_bv_extract(7, 4, u);
    // Fixes bits 7 to 4 of u and says nothing about the rest, so u becomes the concatenation of 3
    // and a fresh constant for bits 3 to 0.
    prop(eq(high, bvnum(3, 4)), 0);
    const Term_* v = prop.get_subst_value(u);
    std::size_t w1 = 0;
    ASSERT_TRUE(m.is_bv_concat(v->get_symbol(), &w1, nullptr));
    EXPECT_EQ(4u, w1);
    // The fresh constant's name is built from the id of the extraction term and the bit range it
    // stands for.
    EXPECT_EQ(".ruw" + std::to_string(high->get_id()) + "_3_0", v->get_child(1)->get_symbol()->get_name());

    const Term_* w = bv("w", 8);
    const Term_* low = m.make_bv_extract(3, 0, w);
    prop(eq(low, bvnum(5, 4)), 0);
    v = prop.get_subst_value(w);
    // Now the low half is known, so the fresh constant is the first child and the 5 the second.
    EXPECT_EQ(".ruw" + std::to_string(low->get_id()) + "_7_4", v->get_child(0)->get_symbol()->get_name());
    EXPECT_EQ(m.make_bv_number(QNumber(5), 4), v->get_child(1));

    // The same extraction term gives the same fresh constants.
    tpsubst::BVSelectEqSubst sel;
    const Term_* var1 = nullptr;
    const Term_* val1 = nullptr;
    const Term_* val2 = nullptr;
    const Term_* fact = eq(low, bvnum(6, 4));
    // The checker is called directly, so nothing is recorded. Both calls must build the identical
    // term, which they could not with a new constant each time.
    ASSERT_TRUE(sel(&prop, &m, fact, &var1, &val1));
    ASSERT_TRUE(sel(&prop, &m, fact, &var1, &val2));
    EXPECT_EQ(val1, val2);
    EXPECT_EQ(w, var1);
}

TEST_F(PropagatorTest, OneBitDisequalities)
{
    const Term_* p = bv("p", 1);
    const Term_* q = bv("q", 1);
    const Term_* two = bv("two", 2);
    // With one bit, being different from 0 means being 1, and the other way round.
    prop(conj(m.make_not(eq(p, bvnum(0, 1))), m.make_not(eq(bvnum(1, 1), q))), 0);
    EXPECT_EQ(bvnum(1, 1), prop.get_subst_value(p));
    EXPECT_EQ(bvnum(0, 1), prop.get_subst_value(q));
    // Two bits leave 1, 2 and 3 open, so no value can be chosen.
    prop(m.make_not(eq(two, bvnum(0, 2))), 0);
    EXPECT_FALSE(prop.is_substituted(two));
}

TEST_F(PropagatorTest, IterationLimit)
{
    // y = 3 is found in the first iteration only after x's value is rewritten.
    const Term_* f = conj(eq(x, m.make_plus(y, z)), eq(m.make_plus(y, z), num(3)));
    ToplevelPropagator once(&m, nullptr, false, true);
    once.set_logger(&log);
    // A limit of 1 allows iteration 0 alone, while the 0 passed elsewhere sets no limit. The text
    // is cleared afterwards so that the next search sees just the second run.
    once(f, 1);
    EXPECT_EQ(std::string::npos, text.str().find("iter: 1"));
    text.str("");
    prop(f, 0);
    EXPECT_NE(std::string::npos, text.str().find("iter: 1"));
}

TEST_F(PropagatorTest, ConstantOfAnEarlierFormulaGetsItsEquation)
{
    // This result has already been returned with x in it. If x = 3 then vanished into a
    // substitution, nothing would tie that earlier x to 3, so the equation has to be returned as
    // well.
    prop(m.make_leq(x, num(5)), 0);
    const Term_* f = prop(eq(x, num(3)), 0);
    EXPECT_EQ("(= x 3)", show(f));
    const Term_* g = prop(m.make_iff(c, eq(y, num(1))), 0);
    EXPECT_EQ(m.make_true(), g); // c occurred in no earlier formula
    prop(m.make_or(d, m.make_leq(z, num(1))), 0);
    const Term_* h = prop(m.make_iff(d, m.make_leq(z, num(0))), 0);
    EXPECT_EQ("(iff d (<= z 0))", show(h));
}

TEST_F(PropagatorTest, PopForgetsSeenConstantsAndSubstitutions)
{
    // The stack and the propagator keep separate levels, so both are opened and closed together.
    stack.push_backtrack_point();
    prop.push_backtrack_point();
    prop(m.make_leq(x, num(5)), 0);
    prop(eq(y, num(2)), 0);
    EXPECT_TRUE(prop.is_substituted(y));
    stack.pop_backtrack_point();
    prop.pop_backtrack_point();
    EXPECT_FALSE(prop.is_substituted(y));
    // x no longer occurs in an earlier formula: no equation comes back.
    EXPECT_EQ(m.make_true(), prop(eq(x, num(3)), 0));
    // A pop without a marker forgets every seen constant.
    prop(m.make_leq(z, num(5)), 0);
    prop.pop_backtrack_point();
    EXPECT_EQ(m.make_true(), prop(eq(z, num(3)), 0));
}

TEST_F(PropagatorTest, SubstitutionOfLaterCallsApplies)
{
    EXPECT_EQ(nullptr, prop.get_substitution(x));
    prop(raw([&] { return eq(x, m.make_plus(y, num(1))); }), 0);
    EXPECT_EQ("(+ y 1)", value_of(x)) << text.str();
    prop(eq(y, num(2)), 0);
    // The later call leaves the stored value alone; the next check resolves it on request, 2 + 1 =
    // 3.
    EXPECT_EQ("(+ y 1)", value_of(x));
    EXPECT_EQ("3", show(prop.get_substitution(x)));
    // Later formulas are rewritten with the earlier substitutions.
    EXPECT_EQ("(<= z 3)", show(prop(m.make_leq(z, x), 0)));
}

TEST_F(PropagatorTest, OccursAndPlainSubstitution)
{
    const Term_* old = m.make_plus(y, num(1));
    const Term_* later = var("later", m.get_integer_type());
    // `old` was built before `later` existed, so it cannot contain it.
    EXPECT_FALSE(prop.occurs(later, old, false));
    const Term_* t = m.make_times(m.make_plus(later, y), z);
    EXPECT_TRUE(prop.occurs(later, t, false));
    EXPECT_TRUE(prop.occurs(y, t, false));
    EXPECT_FALSE(prop.occurs(x, t, false));
    EXPECT_TRUE(prop.occurs(y, t, false)); // from the cached id ranges
    EXPECT_TRUE(marks_clear());
    ToplevelPropagator::TermMap empty;
    EXPECT_EQ(t, prop.perform_substitutions(t, empty));
}

TEST_F(PropagatorTest, KeptEquationProtectsTheReadTerm)
{
    const DataType* at = m.get_array_type(m.get_integer_type(), m.get_integer_type());
    const Term_* a = var("a", at);
    const Term_* rd = m.make_array_read(a, num(1));
    // The checker is handed over to the propagator; the test never deletes it.
    prop.register_substitution(SymbolTag::EQ, new tpsubst::ArrayReadEqSubst());
    // EqSubst takes x = read(a, 1) first; a read defined by a sum is left to the array checker.
    const Term_* f = raw([&] { return conj(eq(rd, m.make_plus(y, z)), m.make_leq(rd, num(4))); });
    const Term_* out = prop(f, 0);
    // The equation stays in the formula to define the read. Were its own read replaced too, it
    // would become y + z = y + z and the link would be lost.
    EXPECT_TRUE(prop.is_protected(rd));
    EXPECT_FALSE(prop.is_substituted(rd));
    EXPECT_NE(std::string::npos, show(out).find("(read_int_int a 1)")) << show(out); // the kept equation
    EXPECT_NE(std::string::npos, show(out).find("(<= (+ y z) 4)")) << show(out);
    // Nothing was eliminated, so there is no step to record.
    EXPECT_EQ(0u, steps());
}

// Defines x whatever the fact, so a second call substitutes x again.
struct AlwaysX : ToplevelPropagator::subst_check_fun {
    const Term_* x;
    const Term_* v;
    using subst_check_fun::operator();
    // The using declaration above keeps the base's other overloads visible, which this one would
    // otherwise hide.
    bool operator()(ToplevelPropagator*, TermManager*, const Term_*, const Term_** var,
                    const Term_** value) override
    {
        *var = x;
        *value = v;
        return true;
    }
    std::string get_signature() override { return "AlwaysX"; }
};

TEST_F(PropagatorTest, RepeatedSubstitutionIsReportedThroughTheLogger)
{
    ToplevelPropagator p2(&m, nullptr, false, false);
    AlwaysX* chk = new AlwaysX;
    chk->x = x;
    chk->v = num(7);
    p2.register_substitution(SymbolTag::UNKNOWN, chk);
    testing::internal::CaptureStdout();
    p2.set_logger(&log);
    // This checker succeeds whenever it is asked, hence the limit of one iteration. The first call
    // defines x, and the second finds it already defined.
    p2(c, 1);
    p2(d, 1);
    std::string out = testing::internal::GetCapturedStdout();
    // Diagnostics belong in the logger, so standard output has to stay empty.
    EXPECT_EQ("", out);
    EXPECT_NE(std::string::npos, text.str().find("TOPLEVELPROP - BAD: x\n")) << text.str();
    EXPECT_NE(std::string::npos, text.str().find("TOPLEVELPROP - PREVIOUS SUBST:\nTOPLEVELPROP - x --> 7\n"))
        << text.str();
    // Quiet logger: nothing anywhere.
    log.verbosity = 0;
    text.str("");
    testing::internal::CaptureStdout();
    p2(c, 1);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ("", text.str());
}

struct StopAtOnce : TerminationTest {
    int operator()() const override { throw terminated("stop"); }
};

TEST_F(PropagatorTest, TerminationLeavesTypeCheckingAsItWas)
{
    StopAtOnce stop;
    prop.set_termination_test(&stop);
    // Switched on explicitly, so that the check after the throw can tell whether the run left it
    // changed.
    m.typecheck_enabled = true;
    EXPECT_THROW(prop(conj(eq(y, num(1)), m.make_leq(y, z)), 0), TerminationTest::terminated);
    EXPECT_TRUE(m.typecheck_enabled);
}

TEST_F(PropagatorTest, RewriteStepUndoForgetsTheSubstitution)
{
    prop(eq(x, num(3)), 0);
    // The step is given no value, just the propagator and x; the 3 expected from `dst` comes from
    // the propagator, so it is checked before the undo.
    ToplevelpropRewriteStep step(&prop, x);
    RewriteStep* copy = step.new_copy();
    EXPECT_EQ(x, copy->src());
    EXPECT_EQ(num(3), copy->dst());
    EXPECT_FALSE(copy->is_adhoc());
    EXPECT_TRUE(copy->is_active());
    copy->undo();
    EXPECT_FALSE(prop.is_substituted(x));
    // The copy was made by `new_copy` and is released through `destroy`, not with a plain delete.
    copy->destroy();
}

} // namespace
} // namespace bron
