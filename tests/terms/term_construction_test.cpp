/*
 * Exercises the building of terms in TermManager: the symbol a builder picks from its argument
 * types, the error texts of the arity and type checks, numerals, fresh variables, shallow printing
 * and the simplifier hook. Terms are shared, so building the same term twice gives the same
 * pointer, and the tests compare pointers where they mean equality. The fixture gives each test a
 * new manager, which is why exact names such as '1 can be expected. Within a test the order of
 * calls matters, because a failed check, the counter for fresh names and the simplification switch
 * all leave state in the manager.
 */
#include <functional>

#include <gtest/gtest.h>

#include "terms_test_util.h"

#include "terms/term_manager.h"

namespace bron {
namespace {

using test::error_of;

class ConstructionTest : public ::testing::Test {
protected:
    TermManager tm;
    const DataType* b = tm.get_bool_type();
    const DataType* r = tm.get_rational_type();
    const DataType* i = tm.get_integer_type();
    // Members are initialised in the order they are declared, and var() uses tm and the type
    // passed to it. The manager and the types therefore have to stay above these variables.
    const Term_* p = var("p", b);
    const Term_* q = var("q", b);
    const Term_* x = var("x", i);
    const Term_* y = var("y", i);
    const Term_* z = var("z", r);

    // Goes through make_symbol, so asking again for a name with the same type yields the same
    // term, while another type for that name is an error.
    const Term_* var(const std::string& name, const DataType* t) { return tm.make_constant(tm.make_symbol(name, t)); }
};

TEST_F(ConstructionTest, BuildersChooseTheirSymbols)
{
    // Equal arguments in the same order give one shared term. The order counts: `and` is not
    // normalised, so (p, q) and (q, p) stay two terms.
    EXPECT_EQ(tm.make_and(p, q), tm.make_and(p, q));
    EXPECT_NE(tm.make_and(p, q), tm.make_and(q, p));
    struct Case {
        const Term_* term;
        const Symbol* symbol;
        const DataType* type;
    };
    const Term_* bv1 = var("u", tm.get_bv_type(8));
    const Term_* bv2 = var("v", tm.get_bv_type(8));
    // Two Int arguments select the Int symbol, and a single Real argument is enough to select the
    // Real one: x + z has an Int and a Real side, so it gets the rational plus and type Real. The
    // same holds for the branches of an ite. Bit-vectors have no fixed symbol here; their equality
    // and ite symbols are made per type.
    std::vector<Case> cases = {
        {tm.make_plus(x, y), tm.get_int_plus_symbol(), i},
        {tm.make_plus(x, z), tm.get_rat_plus_symbol(), r},
        {tm.make_times(z, x), tm.get_rat_times_symbol(), r},
        {tm.make_times(x, y), tm.get_int_times_symbol(), i},
        {tm.make_leq(x, y), tm.get_int_leq_symbol(), b},
        {tm.make_leq(x, z), tm.get_rat_leq_symbol(), b},
        {tm.make_equal(x, y), tm.get_int_eq_symbol(), b},
        {tm.make_equal(x, z), tm.get_rat_eq_symbol(), b},
        {tm.make_equal(bv1, bv2), tm.make_equality_symbol(tm.get_bv_type(8)), b},
        {tm.make_floor(z), tm.get_floor_symbol(), i},
        {tm.make_not(p), tm.get_not_symbol(), b},
        {tm.make_or(p, q), tm.get_or_symbol(), b},
        {tm.make_iff(p, q), tm.get_iff_symbol(), b},
        {tm.make_term_ite(p, x, y), tm.make_term_ite_symbol(i), i},
        {tm.make_term_ite(p, x, z), tm.make_term_ite_symbol(r), r},
        {tm.make_term_ite(p, bv1, bv2), tm.make_term_ite_symbol(tm.get_bv_type(8)), tm.get_bv_type(8)},
        {tm.make_int_modular_congruence(QNumber(3), x, y), tm.make_int_modular_congruence_symbol(QNumber(3)), b},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term->to_str());
        EXPECT_EQ(c.term->get_symbol(), c.symbol);
        // The result type belongs to the symbol: comparisons give Bool although their arguments
        // are numbers, and floor takes a Real to an Int.
        EXPECT_EQ(c.term->get_symbol()->get_output_type(), c.type);
    }
    const Symbol* f = tm.make_symbol("f", tm.get_function_type({i, r}, b));
    EXPECT_EQ(tm.make_uninterpreted_function(f, {x, z})->to_str(), "(f x z)");
}

TEST_F(ConstructionTest, TypeCheckMessages)
{
    const Term_* bv = var("w", tm.get_bv_type(8));
    const Symbol* f = tm.make_symbol("f", tm.get_function_type({i, i}, i));
    const Symbol* g = tm.make_symbol("g", tm.get_function_type({i, i}, i));
    // This build passes its check, so it leaves no operation name behind for the first case below.
    const Term_* gxy = tm.make_uninterpreted_function(g, {x, y});
    // The calls are wrapped in functions so that they run inside error_of, one by one in table
    // order, and not while the table is being filled.
    struct Case {
        std::function<void()> call;
        std::string message;
    };
    // First: no builder has left its name behind yet.
    std::vector<Case> cases = {
        {[&] { tm.make_term(tm.get_and_symbol(), {z, p}); },
         "type error. term z has type Real, but Bool was expected. (`and`)"},
        {[&] { tm.make_plus(x, p); }, "type error. term p has type Bool, but Real was expected. (make_plus)"},
        {[&] { tm.make_and(x, p); }, "type error. term x has type Int, but Bool was expected. (make_and)"},
        {[&] { tm.make_constant(f); }, "wrong arity for symbol f. expected 2, got 0"},
        {[&] { tm.make_uninterpreted_function(f, {x, z}); },
         "type error. term z has type Real, but Int was expected. (make_uninterpreted_function)"},
        {[&] { tm.make_equal(bv, x); },
         "type error. term x has type Int, but <BitVec, 8, > was expected. (make_equal)"},
        {[&] { tm.make_equal(p, q); }, "Equality arguments can't be Boolean"},
        {[&] { tm.make_term_ite(p, p, q); }, "Term-ITE arguments can't be Boolean"},
        {[&] { tm.make_term_ite(x, y, y); }, "type error. term x has type Int, but Bool was expected. (make_term_ite)"},
        {[&] { tm.make_not(gxy); }, "type error. term (g _ _) has type Int, but Bool was expected. (make_not)"},
        {[&] { tm.make_int_modular_congruence(QNumber(0), x, y); },
         "invalid modulus in make_int_modular_congruence_symbol: 0"},
        {[&] { tm.make_term(tm.get_and_symbol(), {p}); }, "wrong arity for symbol `and`. expected 2, got 1"},
    };
    for (const Case& c : cases) {
        // An Int is accepted where Real is expected but not the reverse, hence the error for z as
        // an argument of f. With a Bool argument make_plus falls to the rational symbol, so the
        // text for p asks for Real. Terms are named in their shallow form, which shows g's
        // arguments x and y as underscores.
        EXPECT_EQ(error_of(c.call), c.message);
    }
}

TEST_F(ConstructionTest, CheckingOff)
{
    tm.typecheck_enabled = false;
    // With type checks off, Bool arguments get through. They are not both Int, so the rational
    // comparison is chosen.
    const Term_* t = tm.make_leq(p, q);
    EXPECT_EQ(t->get_symbol(), tm.get_rat_leq_symbol());
    // The arity is checked all the same: the bank would read past the list.
    const Symbol* f = tm.make_symbol("f", tm.get_function_type({i, i}, i));
    EXPECT_EQ(error_of([&] { tm.make_constant(f); }), "wrong arity for symbol f. expected 2, got 0");
    // do_make_term is a separate way in and has to refuse a short argument list as well; the next
    // check covers a list that is too long.
    EXPECT_EQ(error_of([&] { tm.do_make_term(f, {x}); }), "wrong arity for symbol f. expected 2, got 1");
    EXPECT_EQ(error_of([&] { tm.make_term(tm.get_not_symbol(), {p, q}); }),
              "wrong arity for symbol `not`. expected 1, got 2");
}

TEST_F(ConstructionTest, StaleOperationNameIsClearedByThePassingCheck)
{
    // The builder records its name before the check, and the failure leaves that name in the
    // manager.
    EXPECT_NE(error_of([&] { tm.make_plus(x, p); }), "<no error>");
    // A direct call after the failure still names the stale builder...
    EXPECT_EQ(error_of([&] { tm.make_term(tm.get_and_symbol(), {x, p}); }),
              "type error. term x has type Int, but Bool was expected. (make_plus)");
    tm.make_and(p, q);
    // ...until a check passes.
    EXPECT_EQ(error_of([&] { tm.make_term(tm.get_and_symbol(), {x, p}); }),
              "type error. term x has type Int, but Bool was expected. (`and`)");
}

TEST_F(ConstructionTest, Numerals)
{
    const Term_* five = tm.make_number(QNumber(5));
    EXPECT_EQ(tm.make_number(QNumber(5)), five);
    EXPECT_STREQ(five->get_symbol()->get_name(), "5");
    EXPECT_EQ(five->get_symbol()->get_type(), i);
    // The value decides the type: whole numbers become Int numerals, and a fraction such as 1/2
    // becomes a Real one.
    const Term_* half = tm.make_number(QNumber(1, 2));
    EXPECT_STREQ(half->get_symbol()->get_name(), "1/2");
    EXPECT_EQ(half->get_symbol()->get_type(), r);
    const Term_* neg = tm.make_number(QNumber(-3));
    EXPECT_STREQ(neg->get_symbol()->get_name(), "-3");
    EXPECT_EQ(neg->get_symbol()->get_type(), i);
    QNumber v;
    // is_number also hands back the value through its second argument.
    EXPECT_TRUE(tm.is_number(half->get_symbol(), &v));
    EXPECT_EQ(v, QNumber(1, 2));
    EXPECT_FALSE(tm.is_number(x->get_symbol(), &v));
    // The same value in the GMP form finds the same numeral.
    EXPECT_EQ(tm.make_number(QNumber(mpz_class(5), mpz_class(1))), five);
    // -6/-12 is reduced to 1/2 before the lookup, so signs and common factors do not create a
    // second numeral.
    EXPECT_EQ(tm.make_number(QNumber(mpz_class(-6), mpz_class(-12))), half);
    // 2^100 does not fit a machine word, so this covers numerals whose name and lookup depend on
    // the full GMP value.
    mpz_class big = mpz_class(1) << 100;
    const Term_* huge = tm.make_number(QNumber(big, mpz_class(1)));
    EXPECT_EQ(huge->get_symbol()->get_name(), big.get_str());
    EXPECT_EQ(tm.make_number(QNumber(big, mpz_class(1))), huge);
}

TEST_F(ConstructionTest, FreshVariables)
{
    const Term_* v1 = tm.make_fresh_variable(i);
    EXPECT_STREQ(v1->get_symbol()->get_name(), "'1");
    // A taken name is skipped, not reported.
    const Symbol* taken = tm.make_symbol("'2", i);
    // The counter would give '2, finds it declared and goes on to '3.
    const Term_* v3 = tm.make_fresh_variable(i);
    EXPECT_STREQ(v3->get_symbol()->get_name(), "'3");
    EXPECT_NE(v3->get_symbol(), taken);
    EXPECT_EQ(error_of([&] { tm.make_fresh_variable(tm.get_function_type({i}, i)); }),
              "Higher-order variables are not supported");
    // The refused request for a function type used up no number: the last variable was '3, so this
    // one is '4.
    EXPECT_STREQ(tm.make_fresh_variable(r)->get_symbol()->get_name(), "'4");
}

TEST_F(ConstructionTest, ShallowLiteralText)
{
    const Symbol* f = tm.make_symbol("f", tm.get_function_type({i}, i));
    const Symbol* g = tm.make_symbol("g", tm.get_function_type({i, i}, i));
    // Arguments of an uninterpreted function are printed, as in (g (f x) y), while the arguments
    // of `and` and of the ite are cut to underscores. An ite also shows its id, which tells apart
    // two that would otherwise print alike.
    const Term_* fx = tm.make_uninterpreted_function(f, {x});
    EXPECT_EQ(tm.to_shallow_str_literal(tm.make_uninterpreted_function(g, {fx, y})), "(g (f x) y)");
    EXPECT_EQ(tm.to_shallow_str_literal(tm.make_and(p, q)), "(`and` _ _)");
    EXPECT_EQ(tm.to_shallow_str_literal(tm.make_not(tm.make_and(p, q))), "(`not` (`and` _ _))");
    const Term_* ite = tm.make_term_ite(p, x, y);
    EXPECT_EQ(tm.to_shallow_str_literal(ite), "(`ite_int`<" + std::to_string(ite->get_id()) + "> _ _ _)");
    const Term_* t = p;
    for (int k = 0; k < 11; ++k) {
        t = tm.make_not(t);
    }
    // All eleven negations appear in the text: ten are opened in this loop, the eleventh is
    // printed with p as an underscore, and ten brackets close the rest.
    std::string expected;
    for (int k = 0; k < 10; ++k) {
        expected += "(`not` ";
    }
    expected += "(`not` _)" + std::string(10, ')');
    EXPECT_EQ(tm.to_shallow_str_literal(t), expected);
}

// A simplifier that removes double negation and counts how often it is asked. A term it returns
// replaces the one being built; nullptr lets the build go on. The symbol is compared before
// args[0] is read, since a symbol without arguments comes with an empty list.
class FakeSimplifier : public TermSimplifier {
public:
    explicit FakeSimplifier(TermManager& m) : tm(m) {}
    const Term_* operator()(const Symbol* s, std::vector<const Term_*>& args) override
    {
        ++calls;
        // not(not(a)) -> a; everything else stays.
        if (s == tm.get_not_symbol() && args[0]->get_symbol() == s) {
            return args[0]->get_child(0);
        }
        return nullptr;
    }
    TermManager& tm;
    int calls = 0;
};

TEST_F(ConstructionTest, SimplifierHook)
{
    FakeSimplifier simp(tm);
    tm.simplifier = &simp;
    const Term_* np = tm.make_not(p);
    // Installing the hook does not switch it on. The result still has one child, whereas p would
    // have none.
    EXPECT_EQ(tm.make_not(np)->get_arity(), 1u);
    EXPECT_EQ(simp.calls, 0);
    tm.simplification_enabled = true;
    // The term not(not(p)) already exists from the check above, yet p comes back, so the hook is
    // asked before an existing term is looked up.
    EXPECT_EQ(tm.make_not(np), p);
    EXPECT_EQ(tm.make_not(p), np);
    EXPECT_EQ(simp.calls, 2);
    // Numerals and fresh variables bypass the hook.
    tm.make_number(QNumber(7));
    tm.make_fresh_variable(i);
    EXPECT_EQ(simp.calls, 2);
    tm.set_simplification(false);
    EXPECT_EQ(tm.make_not(np)->get_child(0), np);
    EXPECT_EQ(simp.calls, 2);
}

TEST_F(ConstructionTest, FreshVariableOfTheBareApplicationType)
{
    // Arity must not wrap around: the bank would size the node by it.
    const DataType* bare = tm.get_compound_type({tm.get_type_universe()->get_application_type()});
    // This type has the application marker as its only component, with neither arguments nor a
    // result. Counting arguments as components minus two would give 1 - 2, a huge unsigned number,
    // so the arity has to come out as 0.
    const Term_* v = tm.make_fresh_variable(bare);
    EXPECT_EQ(v->get_arity(), 0u);
    EXPECT_EQ(v->get_symbol()->get_output_type(), bare);
}

} // namespace
} // namespace bron
