// The model store: collection, values on demand, abstract values and the
// reconstruction through recorded rewrites.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "preprocess/model_fixture.h"
#include "preprocess/polarity_query.h"
#include "simplify/termsimpl.h"

namespace bron {
namespace test {
namespace {

// The tests play the engine and the theories: they fix the truth values of atoms and, where
// needed, enter theory values and record rewrites on the stack. Then model() solves, adds the
// formulas and computes, and the store is asked for values, iteration or its own check. The inputs
// have to be in place before model() runs, since the store works from them. Plain steps give a
// term the value of its replacement, while ad hoc steps go the other way and carry a proxy's value
// into the term it stands for. Where an exception is expected, message turns it into text.
struct StoreTest : ::testing::Test, ModelFixture {
    DataType const* I = tm.get_integer_type();
    DataType const* B = tm.get_bool_type();

    // Solves, then collects and reconstructs the model of `formulas`.
    StorePtr model(std::vector<Term_ const*> const& formulas, FreeCoder* coder = nullptr, bool full = true)
    {
        // The store reads atom values from the engine, so solving comes before anything is
        // collected.
        EXPECT_TRUE(dpll.solve());
        StorePtr s = make_store(coder, full);
        for (Term_ const* f : formulas) {
            s->add_formula(f);
        }
        s->compute();
        return s;
    }
    std::string message(std::function<void()> const& f)
    {
        try {
            f();
        } catch (Exception const& e) {
            return e.what();
        }
        // No exception gives the empty string, which callers use as the expected text for success.
        return "";
    }
};

TEST_F(StoreTest, BooleanModelMode)
{
    Term_ const* p = var("p", B);
    Term_ const* x = var("x", I);
    Term_ const* atom = tm.make_leq(x, num(3));
    fix(p, true);
    fix(atom, false);
    // Without theory values the store answers Boolean queries from the engine and hands x back
    // unchanged; it has no E-graph and nothing to iterate over.
    StorePtr s = model({p}, nullptr, false);
    EXPECT_EQ(tm.make_true(), s->get_value(p));
    EXPECT_EQ(tm.make_false(), s->get_value(atom));
    EXPECT_EQ(x, s->get_value(x));
    EXPECT_TRUE(s->begin() == s->end());
    EXPECT_TRUE(s->debug_check());
    EXPECT_EQ(nullptr, s->egraph());
}

TEST_F(StoreTest, DefaultValuesOfOpenTerms)
{
    DataType const* S = tm.get_simple_type("S", false);
    tm.make_symbol("@0", I); // taken by another type: skipped
    Term_ const* p = var("p", B);
    fix(p, true);
    StorePtr s = model({p});
    EXPECT_EQ(num(0), s->get_value(var("i", I)));
    EXPECT_EQ(bv(0, 5), s->get_value(var("b", tm.get_bv_type(5))));
    EXPECT_EQ(tm.make_false(), s->get_value(var("q", B)));
    Term_ const* u = s->get_value(var("u", S));
    EXPECT_EQ("@1", std::string(u->get_symbol()->get_name()));
    EXPECT_EQ(S, u->get_symbol()->get_type());
    EXPECT_EQ(u, s->get_value(var("u", S))) << "cached";
    DataType const* A = tm.get_array_type(I, tm.get_bv_type(3));
    Term_ const* av = s->get_value(var("arr", A));
    EXPECT_EQ(A, av->get_symbol()->get_output_type());
    EXPECT_TRUE(termsimpl::is_value(&tm, av, true));
    EXPECT_EQ(av, s->get_value(var("arr2", A))) << "open arrays of one type share a constant array";
    // Defaults are well typed for every type.
    for (DataType const* t : {S, A, I, B, tm.get_fprounding_type()}) {
        EXPECT_EQ(t, s->default_value(t)->get_symbol()->get_output_type()) << t->to_str();
    }
}

TEST_F(StoreTest, AbstractValuesOfDistinctClassesDiffer)
{
    DataType const* S = tm.get_simple_type("S", false);
    Term_ const* x = var("x", S);
    Term_ const* y = var("y", S);
    Term_ const* eq = tm.make_equal(x, y);
    fix(eq, false);
    StorePtr s = model({tm.make_not(eq)});
    Term_ const* vx = s->get_value(x);
    Term_ const* vy = s->get_value(y);
    EXPECT_NE(vx, vy);
    EXPECT_TRUE(s->is_good_model_value(vx));
    // Two different abstract values count as different elements, so their equality evaluates to
    // false instead of staying open.
    EXPECT_EQ(tm.make_false(), s->get_value(tm.make_equal(vx, vy)));
    EXPECT_EQ(tm.make_true(), s->get_value(tm.make_equal(vx, vx)));
    EXPECT_TRUE(s->debug_check());
}

TEST_F(StoreTest, RewritesReplayNewestFirst)
{
    Term_ const* x = var("x", I);
    Term_ const* y = var("y", I);
    Term_ const* p = var("p", B);
    fix(p, true);
    // Replayed newest first, y becomes 3 before x is worked out as 3 + 1 = 4. In the other order
    // the definition of x would still rest on an open y.
    stack.push_rewrite(TestStep(x, tm.make_plus(y, num(1)), false));
    stack.push_rewrite(TestStep(y, num(3), false));
    StorePtr s = model({p, tm.make_equal(x, num(4))});
    EXPECT_TRUE(s->debug_check());
    EXPECT_EQ(num(4), s->get_value(x));
    EXPECT_EQ(num(3), s->get_value(y));
}

TEST_F(StoreTest, TheoryValuesAndPolarity)
{
    Term_ const* x = var("x", I);
    Term_ const* z = var("z", I);
    Term_ const* atom = tm.make_leq(x, num(3));
    Term_ const* open = tm.make_leq(z, num(9));
    fix(atom, true);
    fix(open, true);
    theory.v[x] = num(2); // z has no theory value: only registered
    StorePtr s = model({atom, open});
    EXPECT_EQ(num(2), s->get_value(x));
    EXPECT_TRUE(s->debug_check());
    EXPECT_TRUE(s->is_good_model_value(s->get_value(z)));
}

TEST_F(StoreTest, ContradictionIsAnInvalidModel)
{
    Term_ const* x = var("x", I);
    Term_ const* atom = tm.make_leq(x, num(3));
    fix(atom, true);
    theory.v[x] = num(1);
    // Both 1 and 2 satisfy x <= 3, but x cannot have the theory's value and the recorded one at
    // once.
    stack.push_rewrite(TestStep(x, num(2), false));
    StorePtr s = model({atom});
    EXPECT_EQ("Invalid model", message([&] { s->debug_check(); }));
    EXPECT_EQ(2, s->get_state()) << "a failed reconstruction is not repeated";
    EXPECT_EQ("Invalid model", message([&] { s->get_value(atom); })) << "and every later query fails";
    EXPECT_EQ("Invalid model", message([&] { s->begin(); }));
}

// The E-graph takes a merged array term's value from its class: values that
// break an atom must be refused rather than make the atom true.
TEST_F(StoreTest, ArrayValuesAgainstAnAtomAreAnInvalidModel)
{
    DataType const* A = tm.get_array_type(I, I);
    Term_ const* a = var("a", A);
    Term_ const* b = var("b", A);
    Term_ const* k = var("k", I);
    // With a = base and k = 0 the right side is zero everywhere. The first value of b keeps -1 at
    // index 0 and breaks the atom; the second overwrites it with 0 and fits.
    Term_ const* atom = tm.make_equal(b, tm.make_array_write(a, num(0), k));
    Term_ const* base = tm.make_array_write(tm.make_array_const(A, num(0)), num(0), num(-1));
    struct Case {
        Term_ const* b_value;
        char const* expected;
    } const cases[] = {
        {base, "Invalid model"}, // b[0] = -1 but k = 0
        {tm.make_array_write(base, num(0), num(0)), ""},
    };
    fix(atom, true);
    for (Case const& c : cases) {
        theory.v[a] = base;
        theory.v[b] = c.b_value;
        theory.v[k] = num(0);
        // The clause on the atom stays in the engine, so each round solves again and builds a new
        // store from the changed theory values.
        StorePtr s = model({atom});
        EXPECT_EQ(c.expected, message([&] { EXPECT_EQ(tm.make_true(), s->get_value(atom)); }))
            << c.b_value->to_str();
    }
}

TEST_F(StoreTest, DebugCheckReportsFalseConjunct)
{
    Term_ const* p = var("p", B);
    Term_ const* q = var("q", B);
    fix(p, true);
    fix(q, false);
    StorePtr s = model({tm.make_and(p, q)});
    // p is true and q false, so the conjunction fails; this is reported by the return value, not
    // by an exception.
    EXPECT_FALSE(s->debug_check());
    StorePtr none = make_store();
    none->compute();
    EXPECT_TRUE(none->debug_check());
}

TEST_F(StoreTest, IterationOrderAndApplications)
{
    Term_ const* a = var("a", I);
    Term_ const* b = var("b", I);
    Symbol const* f = tm.make_symbol("f", tm.get_function_type({I}, I));
    Term_ const* fa = tm.make_uninterpreted_function(f, {a});
    Term_ const* at1 = tm.make_leq(fa, b);
    Term_ const* at2 = tm.make_leq(a, b);
    fix(at1, true);
    fix(at2, true);
    theory.v[a] = num(5);
    theory.v[b] = num(6);
    theory.v[fa] = num(6);
    // The disjunction repeats both atoms, yet each entry has to appear once in the iteration.
    StorePtr s = model({at1, at2, tm.make_or(at1, at2)});
    std::vector<std::pair<Term_ const*, Term_ const*>> got;
    for (auto it = s->begin(), e = s->end(); it != e; ++it) {
        got.push_back(*it);
    }
    // Applications are listed over argument values: f(a) appears as f(5) because a is 5. The atoms
    // themselves are not listed.
    Term_ const* f5 = tm.make_uninterpreted_function(f, {num(5)});
    std::vector<std::pair<Term_ const*, Term_ const*>> want{{a, num(5)}, {b, num(6)}, {f5, num(6)}};
    EXPECT_EQ(want, got);
}

TEST_F(StoreTest, ErrorsAreClean)
{
    Term_ const* p = var("p", B);
    fix(p, true);
    StorePtr s = model({p});
    s->test_init_aux_structures();
    // Setting up the auxiliary structures already registers a rule for AND, and a second one is
    // refused rather than replacing it.
    EXPECT_EQ("AdHoc calculations for SymbolTag::AND already registered",
              message([&] { s->register_ad_hoc_rule(SymbolTag::AND, nullptr); }));
    // A one-bit term kept apart from both of its values.
    Term_ const* y = var("y", tm.get_bv_type(1));
    s->add_model_constraint(tm.make_equal(y, bv(0, 1)), false);
    s->add_model_constraint(tm.make_equal(var("w0", tm.get_bv_type(1)), bv(0, 1)), true);
    s->add_model_constraint(tm.make_equal(var("w1", tm.get_bv_type(1)), bv(1, 1)), true);
    // One bit has just two values, and with this second disequality both are ruled out for y, so
    // the call below has to throw.
    s->add_model_constraint(tm.make_equal(y, bv(1, 1)), false);
    EXPECT_EQ("Impossible to assign a concrete model value to y",
              message([&] { s->set_abstract_model_value(y, 0, true); }));
}

// A read free-coded because its array occurs nowhere else: the array
// takes the proxy's value everywhere, so the read has it whatever its index.
TEST_F(StoreTest, FreeCodedArrayReadValuesItsArray)
{
    DataType const* A = tm.get_array_type(I, I);
    Term_ const* arr = var("arr", A);
    Term_ const* i = var("i", I);
    Term_ const* proxy = var("proxy", I);
    Term_ const* atom = tm.make_leq(proxy, num(3));
    fix(atom, true);
    theory.v[proxy] = num(3);
    // An ad hoc step: the proxy's value 3 is known and arr has to be chosen so that the read
    // yields it. A constant array of 3 does so for i and for 7 alike.
    stack.push_rewrite(TestStep(proxy, tm.make_array_read(arr, i), true));
    FakeFreeCoder coder(&tm, &stack);
    StorePtr s = model({atom}, &coder);
    EXPECT_EQ(num(3), s->get_value(tm.make_array_read(arr, i)));
    EXPECT_EQ(num(3), s->get_value(tm.make_array_read(arr, num(7))));
}

TEST_F(StoreTest, HandlesAreCountedAndDetached)
{
    Term_ const* p = var("p", B);
    fix(p, true);
    StorePtr s = model({p});
    s->add_ref();
    EXPECT_EQ(2, s->ref_count());
    // Drops the reference taken by hand; the one StorePtr owns keeps the store alive for the
    // queries below.
    s->release();
    EXPECT_EQ(tm.make_true(), s->get_value(p));
    // Detaching ends the store's use but not its life: later queries throw, and StorePtr still
    // releases it.
    s->detach();
    EXPECT_NE("", message([&] { s->get_value(p); }));
    EXPECT_NE("", message([&] { s->begin(); }));
}

struct FixedPolarity : PolarityQuery {
    hsh::HashMap<Term_ const*, int> p;
    int polarity(Term_ const* t) const override
    {
        auto it = p.find(t);
        return it == p.end() ? 0 : it->second;
    }
};

TEST_F(StoreTest, PolarityFiltersUnneededAtomValues)
{
    Term_ const* x = var("x", I);
    Term_ const* atom = tm.make_leq(x, num(3));
    Term_ const* p = var("p", B);
    fix(atom, false); // occurs only positively: its false value says nothing
    fix(p, false);
    theory.v[x] = num(1);
    FixedPolarity pol;
    pol.p[atom] = 2;
    pol.p[p] = 2;
    EXPECT_TRUE(dpll.solve());
    // Built by hand because make_store passes no polarity query.
    StorePtr s(new ModelStore(&tm, &stack, nullptr, &dpll, &theory, &pol, nullptr));
    s->set_egraph_factory([](TermManager* m) { return new FakeModelEGraph(m); });
    s->add_formula(tm.make_or(atom, tm.make_not(p)));
    s->compute();
    EXPECT_TRUE(s->debug_check()) << "the atom follows the theory model";
    // The theory gives x = 1, so x <= 3 is true. The engine's false value would contradict that
    // and is dropped because of the polarity; p has the same polarity but, being a constant, keeps
    // its value.
    EXPECT_EQ(tm.make_true(), s->get_value(atom));
    EXPECT_EQ(tm.make_false(), s->get_value(p)) << "a Boolean constant keeps its engine value";
}

TEST_F(StoreTest, FreshValuesDifferAcrossClasses)
{
    Term_ const* p = var("p", B);
    fix(p, true);
    StorePtr s = model({p});
    s->test_init_aux_structures();
    Term_ const* a = var("a", I);
    Term_ const* b = var("b", I);
    s->egraph()->tell_atom(a);
    s->egraph()->tell_atom(b);
    // The returned counter is passed to the next call, so the choice for b starts from where the
    // one for a ended. No disequality between a and b was given.
    int c = s->set_abstract_model_value(a, 0, true);
    s->set_abstract_model_value(b, c, true);
    EXPECT_NE(s->get_normalized(a, false), s->get_normalized(b, false));
    Term_ const* d = var("d", I);
    s->set_abstract_model_value(d, 0, false);
    EXPECT_EQ(num(0), s->get_normalized(d, false)) << "without fresh a value may be shared";
}

TEST_F(StoreTest, ProxyAlreadyRightNeedsNoCalculator)
{
    DataType const* A = tm.get_array_type(I, I);
    Term_ const* arr = var("arr", A);
    Term_ const* proxy = var("proxy", I);
    Term_ const* atom = tm.make_leq(proxy, num(3));
    Term_ const* read = tm.make_array_read(arr, num(0));
    fix(atom, true);
    theory.v[proxy] = num(3);
    // arr[0] is 3 here, the proxy's value, so the step holds as it is. The coder names no free
    // operand, and none is needed.
    theory.v[arr] = tm.make_array_write(tm.make_array_const(A, num(0)), num(0), num(3));
    // This equality brings arr into the engine's atoms, so it takes part in the model with its
    // theory value.
    Term_ const* at2 = tm.make_equal(arr, var("arr2", A));
    fix(at2, true);
    stack.push_rewrite(TestStep(proxy, read, true));
    FakeFreeCoder coder(&tm, &stack);
    StorePtr s = model({atom, at2}, &coder);
    EXPECT_TRUE(s->debug_check());
    EXPECT_EQ(num(3), s->get_value(read));
}


// The stand-in graph gives the condition a node but the engine gives it no
// value: the value the store picks for it must be the one the if-then-else is
// evaluated under when the replaced equality is inverted.
TEST_F(StoreTest, FreeCodedEqualityWithAnIfThenElseOverAnUnvaluedCondition)
{
    Term_ const* x = var("x0", tm.get_bv_type(2));
    Term_ const* p = var("p0", B);
    Term_ const* f = tm.make_equal(tm.make_bv_not(x), tm.make_term_ite(p, bv(0, 2), bv(2, 2)));
    FreeCoder coder(&tm, &stack);
    coder.open_session();
    Term_ const* g = coder(f);
    Term_ const* r = nullptr;
    coder.close_session(r);
    ASSERT_EQ(tm.make_true(), r);
    // The whole equality has been replaced by one proxy with no side condition, so x has to be
    // recovered from the proxy's value.
    ASSERT_TRUE(tm.is_constant(g->get_symbol())) << g->to_str();
    fix(g, true);
    StorePtr s = model({f}, &coder);
    EXPECT_TRUE(s->debug_check());
    // If p is true, not(x) = 0 and x is 3; if p is false, not(x) = 2 and x is 1. Either choice is
    // accepted, as long as x was computed under the same one.
    EXPECT_EQ(s->get_value(p) == tm.make_true() ? bv(3, 2) : bv(1, 2), s->get_value(x));
}

TEST_F(StoreTest, DefinitionsAreEvaluatedOnceEveryStepIsIn)
{
    Term_ const* x = var("x", I);
    Term_ const* d = var("d", I);
    Term_ const* e = var("e", I);
    Term_ const* i = var("i", I);
    Term_ const* p = var("p", B);
    Term_ const* zeros = tm.make_array_const(tm.get_array_type(I, I), num(0));
    fix(p, true);
    fix(tm.make_leq(e, num(9)), true);
    theory.v[e] = num(7);
    struct Case {
        char const* what;
        std::vector<std::pair<Term_ const*, Term_ const*>> steps; // oldest first
        Term_ const* defined;
        Term_ const* expected;
    };
    // In the first case x is undone before d has its 5, so its definition can be evaluated only
    // after the older step is in: 5 + 1 = 6. In the other two e = 7 decides: the read returns the
    // element just written, and 7 <= 3 is false, so the if-then-else gives 7 + 1 = 8.
    std::vector<Case> cases{
        // A newer step mentions the constant an older one eliminates.
        {"newer over older", {{d, num(5)}, {x, tm.make_plus(d, num(1))}}, x, num(6)},
        // The defined constant is its class's representative: the
        // definition is rebuilt from its arguments, not from d.
        {"read over write", {{d, tm.make_array_read(tm.make_array_write(zeros, i, e), i)}}, d, num(7)},
        {"if-then-else", {{d, tm.make_term_ite(tm.make_leq(e, num(3)), i, tm.make_plus(e, num(1)))}}, d, num(8)},
    };
    for (Case const& c : cases) {
        // A backtrack point per case keeps its steps from reaching the next one.
        stack.push_backtrack_point();
        for (auto const& step : c.steps) {
            stack.push_rewrite(TestStep(step.first, step.second, false));
        }
        StorePtr s = model({p, tm.make_leq(e, num(9))});
        EXPECT_TRUE(s->debug_check()) << c.what;
        EXPECT_EQ(c.expected, s->get_value(c.defined)) << c.what;
        stack.pop_backtrack_point();
    }
}

TEST_F(StoreTest, ArrayDefinitionRestsOnTheArrayBelow)
{
    DataType const* A = tm.get_array_type(I, I);
    Term_ const* a = var("a", A);
    Term_ const* b = var("b", A);
    Term_ const* i = var("i", I);
    Term_ const* k = var("k", I);
    Term_ const* d = var("d", I);
    Term_ const* f = var("f", I);
    Term_ const* read = tm.make_equal(tm.make_array_read(a, i), d);
    Term_ const* apart = tm.make_equal(i, k);
    fix(read, true);
    fix(apart, false);
    fix(tm.make_leq(d, num(9)), true);
    // b occurs in no asserted formula, so this equality is what puts it into an atom.
    fix(tm.make_equal(b, var("b2", A)), true);
    theory.v[i] = num(1);
    theory.v[k] = num(2);
    theory.v[d] = num(9);
    // b's value is no value yet (f is open), so neither is a's definition.
    theory.v[b] = tm.make_array_write(tm.make_array_const(A, num(0)), k, f);
    // a has no theory value of its own: it takes the definition's, over b's.
    stack.push_rewrite(TestStep(a, tm.make_array_write(b, i, d), false));
    StorePtr s = model({read, tm.make_not(apart)});
    EXPECT_TRUE(s->debug_check());
    // a is b with 9 written at 1. Index 2 is not touched by that write, so there a shows b's cell,
    // which holds whatever value f was given.
    EXPECT_EQ(num(9), s->get_value(tm.make_array_read(a, i)));
    EXPECT_EQ(s->get_value(f), s->get_value(tm.make_array_read(a, k)));
}

TEST_F(StoreTest, ReadsOfArrayValuesWithAbstractElements)
{
    DataType const* S = tm.get_simple_type("S", false);
    // Has to be lifted before by_b is built, whose index type is Boolean.
    tm.bool_args_forbidden = false;
    Term_ const* p = var("p", B);
    fix(p, true);
    StorePtr s = model({p});
    Term_ const* u0 = tm.make_constant(tm.make_system_symbol("@5", S));
    Term_ const* u1 = tm.make_constant(tm.make_system_symbol("@6", S));
    Term_ const* u2 = tm.make_constant(tm.make_system_symbol("@7", S));
    Term_ const* by_s = tm.make_array_write(tm.make_array_const(tm.get_array_type(S, S), u0), u1, u2);
    Term_ const* by_b = tm.make_array_write(tm.make_array_const(tm.get_array_type(B, S), u0), tm.make_true(), u2);
    struct Case {
        Term_ const* array;
        Term_ const* index;
        Term_ const* expected;
    } cases[] = {
        {by_s, u1, u2}, {by_s, u2, u0}, {by_b, tm.make_true(), u2}, {by_b, tm.make_false(), u0}};
    // Distinct abstract indices do not match: by_s holds u2 at u1, so reading at u2 falls through
    // to the default u0.
    for (Case const& c : cases) {
        EXPECT_EQ(c.expected, s->get_value(tm.make_array_read(c.array, c.index))) << c.index->to_str();
    }
}

} // namespace
} // namespace test
} // namespace bron
