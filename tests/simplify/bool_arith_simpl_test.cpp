/*
 * Checks the simplified form that the term manager returns for Boolean, integer and rational
 * terms. Most tests hand the fixture a table of deferred builders; it calls each one, prints the
 * term and compares the text with the expected string. Where text is not enough, a test compares
 * term pointers or output types, or reads the message of a type error. The builders run through
 * the shared manager m, so its flags and the order in which the variables were created both affect
 * what is printed.
 */
#include <functional>

#include "simpl_fixture.h"

namespace bron {
namespace test {
namespace {

// Holds the builder as a closure, so the term is made inside the loop of run and not while the
// table is being filled. The label appears only in the failure message.
struct Case {
    const char* what;
    std::function<const Term_*()> build;
    const char* expected;
};

class BoolArithSimplTest : public SimplFixture {
protected:
    BoolArithSimplTest()
    {
        // Integer and rational variables are kept apart because the rules depend on the type: x =
        // 1/2 is false for the Int x, while u = 1/2 stays an atom for the rational u.
        const DataType* b = m.get_bool_type();
        const DataType* i = m.get_integer_type();
        const DataType* r = m.get_rational_type();
        // Declared in this order, so id(x) < id(y) and id(p) < id(q).
        x = var("x", i);
        y = var("y", i);
        p = var("p", b);
        q = var("q", b);
        u = var("u", r);
        v = var("v", r);
        ri = var("ri", r);
        // Only the symbol is stored; app applies it to an Int argument when a test needs a term.
        f = m.make_symbol("f", m.get_function_type({i}, i));
    }

    // A mismatch does not stop the loop, so one run reports each failing case by its label.
    void run(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            EXPECT_EQ(show(c.build()), c.expected) << c.what;
        }
    }

    // Subtraction is spelled a + (-1) * b, and both steps go through the manager. This is why
    // differences in expected strings look like (+ x (* -1 y)).
    const Term_* minus(const Term_* a, const Term_* b) { return m.make_plus(a, m.make_times(num(-1), b)); }
    const Term_* app(const Term_* a) { return m.make_uninterpreted_function(f, {a}); }

    const Term_* x;
    const Term_* y;
    const Term_* p;
    const Term_* q;
    const Term_* u;
    const Term_* v;
    const Term_* ri;
    const Symbol* f;
};

// The closures hold t and fl by reference. That works because run calls them before this function
// returns.
TEST_F(BoolArithSimplTest, BooleanConnectives)
{
    const Term_* t = m.make_true();
    const Term_* fl = m.make_false();
    // Complementary operands are tried in both orders, so a rule that looks for the negation on
    // one side only would fail. Sorting by id applies to the commutative connectives: (and q p)
    // prints as (and p q). The last ite keeps y before x although x has the smaller id, since
    // swapping its branches would change the meaning.
    run({
        {"and idempotent", [&] { return m.make_and(p, p); }, "p"},
        {"and complementary", [&] { return m.make_and(p, m.make_not(p)); }, "false"},
        {"and complementary, negation first", [&] { return m.make_and(m.make_not(p), p); }, "false"},
        {"and true", [&] { return m.make_and(t, p); }, "p"},
        {"and false", [&] { return m.make_and(p, fl); }, "false"},
        {"and ordered by id", [&] { return m.make_and(q, p); }, "(and p q)"},
        {"or complementary", [&] { return m.make_or(p, m.make_not(p)); }, "true"},
        {"or false", [&] { return m.make_or(fl, p); }, "p"},
        {"or true", [&] { return m.make_or(p, t); }, "true"},
        {"or ordered by id", [&] { return m.make_or(q, p); }, "(or p q)"},
        {"iff same", [&] { return m.make_iff(p, p); }, "true"},
        {"iff false", [&] { return m.make_iff(fl, p); }, "(not p)"},
        {"iff false of a negation", [&] { return m.make_iff(m.make_not(p), fl); }, "p"},
        {"iff complementary", [&] { return m.make_iff(p, m.make_not(p)); }, "false"},
        {"iff ordered by id", [&] { return m.make_iff(q, p); }, "(iff p q)"},
        {"double negation", [&] { return m.make_not(m.make_not(p)); }, "p"},
        {"not true", [&] { return m.make_not(t); }, "false"},
        {"ite true", [&] { return m.make_term_ite(t, x, y); }, "x"},
        {"ite false", [&] { return m.make_term_ite(fl, x, y); }, "y"},
        {"ite same branches", [&] { return m.make_term_ite(p, x, x); }, "x"},
        {"ite kept", [&] { return m.make_term_ite(p, y, x); }, "(ite_int p y x)"},
    });
}

// Expects numerals to fold, neutral elements to vanish and a numeral factor to come first, with
// other operands sorted by id.
TEST_F(BoolArithSimplTest, SumsProductsFloors)
{
    // Floor rounds towards minus infinity, so -7/2 gives -4 and not -3. An Int summand may leave
    // the floor unchanged: floor(x + 5/2) is x + floor(5/2), which is x + 2. In u + v neither
    // summand is known to be integral, so the floor stays around the whole sum.
    run({
        {"x + 0", [&] { return m.make_plus(x, num(0)); }, "x"},
        {"0 + x", [&] { return m.make_plus(num(0), x); }, "x"},
        {"2 + 3", [&] { return m.make_plus(num(2), num(3)); }, "5"},
        {"y + x ordered", [&] { return m.make_plus(y, x); }, "(+ x y)"},
        {"x * 0", [&] { return m.make_times(x, num(0)); }, "0"},
        {"x * 1", [&] { return m.make_times(x, num(1)); }, "x"},
        {"x * 3 numeral first", [&] { return m.make_times(x, num(3)); }, "(* 3 x)"},
        {"2 * 3", [&] { return m.make_times(num(2), num(3)); }, "6"},
        {"y * x ordered", [&] { return m.make_times(y, x); }, "(* x y)"},
        {"floor of an Int", [&] { return m.make_floor(x); }, "x"},
        {"floor 7/2", [&] { return m.make_floor(num(7, 2)); }, "3"},
        {"floor -7/2", [&] { return m.make_floor(num(-7, 2)); }, "-4"},
        {"floor splits off the Int part", [&] { return m.make_floor(m.make_plus(x, u)); }, "(+ x (floor u))"},
        {"floor of a numeral rest", [&] { return m.make_floor(m.make_plus(x, num(5, 2))); }, "(+ x 2)"},
        {"floor without Int part", [&] { return m.make_floor(m.make_plus(u, v)); }, "(floor (+ u v))"},
    });
}

#if BRON_LINUX_BUILD
TEST_F(BoolArithSimplTest, Divisions)
{
    // Division by a nonzero numeral becomes multiplication by its reciprocal, so u / (-3/4) turns
    // into -4/3 * u. A zero or non-numeral divisor leaves the application in place, even when the
    // dividend is a numeral.
    run({
        {"x / 1", [&] { return m.make_divide(x, num(1)); }, "x"},
        {"u / 2", [&] { return m.make_divide(u, num(2)); }, "(* 1/2 u)"},
        {"u / -3/4", [&] { return m.make_divide(u, num(-3, 4)); }, "(* -4/3 u)"},
        {"6 / 3 an Int", [&] { return m.make_divide(num(6), num(3)); }, "2"},
        {"1 / 3", [&] { return m.make_divide(num(1), num(3)); }, "1/3"},
        {"0 / 5", [&] { return m.make_divide(num(0), num(5)); }, "0"},
        {"x / 0 stays", [&] { return m.make_divide(x, num(0)); }, "(/_rat x 0)"},
        {"5 / 0 stays", [&] { return m.make_divide(num(5), num(0)); }, "(/_rat 5 0)"},
        {"0 / 0 stays", [&] { return m.make_divide(num(0), num(0)); }, "(/_rat 0 0)"},
        {"5 / y stays", [&] { return m.make_divide(num(5), y); }, "(/_rat 5 y)"},
        {"-4 / y stays", [&] { return m.make_divide(num(-4), y); }, "(/_rat -4 y)"},
        // y may be 0, and then (/ 0 y) is (/ 0 0), whose value is open.
        {"0 / y stays", [&] { return m.make_divide(num(0), y); }, "(/_rat 0 y)"},
        {"u / v stays", [&] { return m.make_divide(u, v); }, "(/_rat u v)"},
    });
    // The folded quotient 2 is an Int numeral, whereas x / y keeps the rational output type
    // although both operands are Int.
    EXPECT_EQ(m.make_divide(num(6), num(3))->get_symbol()->get_output_type(), m.get_integer_type());
    EXPECT_EQ(m.make_divide(x, y)->get_symbol()->get_output_type(), m.get_rational_type());
}

TEST_F(BoolArithSimplTest, DivisionTypeErrorNamesTheOperation)
{
    // Turned on explicitly, because the exception expected below comes from the type check.
    m.typecheck_enabled = true;
    try {
        m.make_divide(p, x);
        // Reached only if no exception was thrown; without it the test would pass silently in that
        // case.
        ADD_FAILURE() << "no error";
    } catch (const TermManager::error& e) {
        std::string text = e.what();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(text.rfind("type error. term p has type ", 0), 0u) << text;
        const std::string tail = " was expected. (make_divide)";
        // Stops the test if the message is too short, because the subtraction in the next check
        // would then wrap around.
        ASSERT_GT(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
    }
    // An Int divided by an Int compares with an Int.
    EXPECT_EQ(show(m.make_leq(m.make_divide(x, y), num(1))), "(<= (/_rat x y) 1)");
}
#endif

// Ordering atoms and equalities are expected with like terms cancelled, coefficients reduced and
// the constant alone on one side. A bound over Int is also rounded to an integer.
TEST_F(BoolArithSimplTest, Comparisons)
{
    // Dividing 2x + 4y <= 3 by 2 gives x + 2y <= 3/2, and over Int the bound drops to 1. The
    // equality with the same sides is false, since 3/2 is no integer, while the Real version keeps
    // 3/2. A lower bound rounds up, so 5/2 <= x becomes 3 <= x. Negative coefficients turn the
    // atom round: -x <= 3 becomes -3 <= x. A difference compared with 0 goes back to two sides, x
    // <= y.
    run({
        {"x = x", [&] { return m.make_equal(x, x); }, "true"},
        {"x <= x", [&] { return m.make_leq(x, x); }, "true"},
        {"1 = 2", [&] { return m.make_equal(num(1), num(2)); }, "false"},
        {"1 <= 2", [&] { return m.make_leq(num(1), num(2)); }, "true"},
        {"2 <= 1", [&] { return m.make_leq(num(2), num(1)); }, "false"},
        {"2 <= 2", [&] { return m.make_leq(num(2), num(2)); }, "true"},
        {"Int x = 1/2", [&] { return m.make_equal(x, num(1, 2)); }, "false"},
        {"Real u = 1/2", [&] { return m.make_equal(u, num(1, 2)); }, "(= u 1/2)"},
        {"1/2 = u, numeral second", [&] { return m.make_equal(num(1, 2), u); }, "(= u 1/2)"},
        {"y = x ordered", [&] { return m.make_equal(y, x); }, "(= x y)"},
        {"2x + 4y <= 3 over Int",
         [&] { return m.make_leq(m.make_plus(m.make_times(num(2), x), m.make_times(num(4), y)), num(3)); },
         "(<= (+ x (* 2 y)) 1)"},
        {"2x + 4y = 3 over Int",
         [&] { return m.make_equal(m.make_plus(m.make_times(num(2), x), m.make_times(num(4), y)), num(3)); },
         "false"},
        {"2u + 4v <= 3 over Real",
         [&] { return m.make_leq(m.make_plus(m.make_times(num(2), u), m.make_times(num(4), v)), num(3)); },
         "(<= (+ u (* 2 v)) 3/2)"},
        {"-x <= 3", [&] { return m.make_leq(m.make_times(num(-1), x), num(3)); }, "(<= -3 x)"},
        {"2x <= 6", [&] { return m.make_leq(m.make_times(num(2), x), num(6)); }, "(<= x 3)"},
        {"x + 1 <= x", [&] { return m.make_leq(m.make_plus(x, num(1)), x); }, "false"},
        {"x <= x + 1", [&] { return m.make_leq(x, m.make_plus(x, num(1))); }, "true"},
        {"x <= 5/2 over Int", [&] { return m.make_leq(x, num(5, 2)); }, "(<= x 2)"},
        {"5/2 <= x over Int", [&] { return m.make_leq(num(5, 2), x); }, "(<= 3 x)"},
        {"x <= y", [&] { return m.make_leq(x, y); }, "(<= x y)"},
        {"y <= x", [&] { return m.make_leq(y, x); }, "(<= y x)"},
        {"x - y = 0", [&] { return m.make_equal(minus(x, y), num(0)); }, "(= x y)"},
        {"x - y <= 0", [&] { return m.make_leq(minus(x, y), num(0)); }, "(<= x y)"},
        {"y - x <= 0", [&] { return m.make_leq(minus(y, x), num(0)); }, "(<= y x)"},
        {"x + y <= 0", [&] { return m.make_leq(m.make_plus(x, y), num(0)); }, "(<= (+ x y) 0)"},
        {"3x - 3y <= 3",
         [&] { return m.make_leq(minus(m.make_times(num(3), x), m.make_times(num(3), y)), num(3)); },
         "(<= (+ x (* -1 y)) 1)"},
        {"-u - v <= 1/2 reversed with fractions",
         [&] { return m.make_leq(minus(m.make_times(num(-1), u), v), num(1, 2)); }, "(<= -1/2 (+ u v))"},
    });
}

TEST_F(BoolArithSimplTest, Congruences)
{
    auto congr = [&](long mod, const Term_* a, const Term_* b) {
        return m.make_int_modular_congruence(QNumber(mod), a, b);
    };
    // Two numerals are congruent when the modulus divides their difference: 5 - 2 = 3 passes for
    // modulus 3, 5 - 3 = 2 does not. With variables, the non-constant part is gathered on the left
    // and the constant on the right. In the last case x cancels and 4 - 1 = 3 remains, which gives
    // true.
    run({
        {"5 = 2 mod 3", [&] { return congr(3, num(5), num(2)); }, "true"},
        {"5 = 3 mod 3", [&] { return congr(3, num(5), num(3)); }, "false"},
        {"anything mod 1", [&] { return congr(1, x, y); }, "true"},
        {"x = y + 1 mod 3", [&] { return congr(3, x, m.make_plus(y, num(1))); },
         "(int_mod_congr_3 (+ x (* -1 y)) 1)"},
        {"numeral difference only", [&] { return congr(3, m.make_plus(x, num(4)), m.make_plus(x, num(1))); },
         "true"},
    });
}

TEST_F(BoolArithSimplTest, UninterpretedArgumentsInNormalForm)
{
    // Both arguments mean x + y + 1 but are nested differently. They must reach f in one normal
    // form, or the two applications would be different terms.
    const Term_* a = app(m.make_plus(x, m.make_plus(y, num(1))));
    const Term_* b = app(m.make_plus(m.make_plus(x, num(1)), y));
    // Compares pointers, so the manager must return the very same term for both.
    EXPECT_EQ(a, b);
    EXPECT_EQ(show(a), "(f (+ (+ x y) 1))");
    // x + (-1) * x has to cancel to 0 inside the argument, and below it 1 + 2 has to merge into
    // the single constant 3.
    EXPECT_EQ(show(app(minus(x, x))), "(f 0)");
    EXPECT_EQ(show(app(m.make_plus(m.make_plus(x, num(1)), num(2)))), "(f (+ x 3))");
}

} // namespace
} // namespace test
} // namespace bron
