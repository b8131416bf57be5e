// The division and zero-line product encoders: their exact constraints, their
// place in the constraint encoder, and their truth on random points.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/configuration.h"
#include "preprocess/constraint_encoder.h"
#include "preprocess/encoder_fixture.h"
#include "preprocess/nonlinear_encoders.h"
#include "smtlib/smtlib2_term_printer.h"
#include "term_evaluator.h"
#include "z3_oracle.h"

#if BRON_LINUX_BUILD
namespace bron {
namespace test {
namespace {

class NonlinearEncodersTest : public EncoderFixture {
protected:
    const Term_* zero() { return num(0); }
    // Strict signs are written as negated non-strict comparisons, pos(u) as not (u <= 0), because
    // the results are compared by pointer with the encoder's own terms.
    const Term_* pos(const Term_* u) { return m.make_not(m.make_leq(u, zero())); }
    const Term_* neg(const Term_* u) { return m.make_not(m.make_leq(zero(), u)); }
    const Term_* eq0(const Term_* u) { return m.make_equal(u, zero()); }

    // Calls an encoder directly, outside the constraint encoder, and hands back its constraints.
    // Each caller thereby also checks that no fresh constant was reported in added. The flag the
    // encoder returns goes to result when wanted.
    std::vector<const Term_*> encode(ConstraintEncoder::enc_fun& f, const Term_* t, bool* result = nullptr)
    {
        std::vector<const Term_*> out;
        hsh::HashSet<const Term_*> added;
        bool r = f(&m, t, out, added);
        EXPECT_TRUE(added.empty());
        if (result != nullptr) {
            *result = r;
        }
        return out;
    }
    // The quotient's value where the divisor is 0, as the encoder names it.
    const Term_* by_zero(DivideEncoder& enc, const Term_* a)
    {
        // The symbol comes from the same encoder object, since its name may differ from the plain
        // one when a user symbol already holds that.
        return m.make_uninterpreted_function(enc.get_uf_div(&m), {a});
    }
};

TEST_F(NonlinearEncodersTest, DivisionGetsItsDefinitionAndItsValueByZero)
{
    DivideEncoder enc;
    const Term_* t = m.make_divide(x, y);
    bool encoded = false;
    std::vector<const Term_*> got = encode(enc, t, &encoded);
    EXPECT_TRUE(encoded);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], m.make_or(eq0(y), m.make_equal(m.make_times(y, t), x)));
    // The equality was built with the product on the left, yet it prints with x first: the manager
    // orders the sides, and this text pins that order.
    EXPECT_EQ(show(got[0]), "(or (= y 0) (= x (* y (/_rat x y))))");
    EXPECT_EQ(got[1], m.make_or(m.make_not(eq0(y)), m.make_equal(t, by_zero(enc, x))));

    // By the numeral 0 only the value by zero is left; one function serves all.
    const Term_* t0 = m.make_divide(z, zero());
    got = encode(enc, t0);
    ASSERT_EQ(got.size(), 2u);
    // The guard 0 = 0 folds to true and takes the definition with it, but the encoder still lists
    // the result, so the count stays two.
    EXPECT_EQ(got[0], m.make_true());
    EXPECT_EQ(got[1], m.make_equal(t0, by_zero(enc, z)));
}

TEST_F(NonlinearEncodersTest, DivisionByZeroFunctionNeverTakesAUserName)
{
    const DataType* r = m.get_rational_type();
    // Made before the encoder first asks for its function, and with a fitting type, so a lookup by
    // name alone would hand back the user's symbol.
    const Symbol* user = m.make_symbol(".uf.SymbolTag::DIVIDE", m.get_function_type({r}, r));
    DivideEncoder enc;
    EXPECT_NE(enc.get_uf_div(&m), user);
    // Repeated calls must agree: two quotients with equal dividends over zero are forced to be
    // equal only if one function gives both values.
    EXPECT_EQ(enc.get_uf_div(&m), enc.get_uf_div(&m));
}

TEST_F(NonlinearEncodersTest, ZeroLineConstraintsOfProducts)
{
    TimesZeroLineEncoder enc;
    struct Case {
        const char* what;
        const Term_* a;
        const Term_* b;
        // Three constraints for two different factors, two for a square, none when a factor is a
        // numeral. A square needs no third one, as the first two already make it 0 at x = 0 and
        // positive elsewhere.
        std::size_t constraints;
    };
    for (const Case& c : std::vector<Case>{{"x * y", x, y, 3}, {"x * x", x, x, 2}, {"3 * x", num(3), x, 0},
                                           {"x * (y + 1)", x, m.make_plus(y, num(1)), 3}}) {
        const Term_* t = raw([&] { return m.make_times(c.a, c.b); });
        bool encoded = false;
        std::vector<const Term_*> got = encode(enc, t, &encoded);
        EXPECT_EQ(encoded, c.constraints != 0) << c.what;
        ASSERT_EQ(got.size(), c.constraints) << c.what;
        if (got.empty()) {
            continue;
        }
        const Term_* a = c.a;
        const Term_* b = c.b;
        EXPECT_EQ(got[0], m.make_iff(m.make_or(eq0(a), eq0(b)), eq0(t))) << c.what;
        EXPECT_EQ(got[1], m.make_iff(pos(t), m.make_or(m.make_and(pos(a), pos(b)), m.make_and(neg(a), neg(b)))))
            << c.what;
        if (got.size() > 2) {
            EXPECT_EQ(got[2], m.make_iff(neg(t), m.make_or(m.make_and(pos(a), neg(b)), m.make_and(neg(a), pos(b)))))
                << c.what;
        }
    }
}

// The formula's own constraints under each setting of the arithmetic flag.
TEST_F(NonlinearEncodersTest, ProductsGetZeroLineConstraintsOnlyWithTheArithmeticFlag)
{
    const Term_* xy = m.make_times(x, y);
    const Term_* q = m.make_divide(x, z);
    const Term_* f = m.make_and(m.make_leq(xy, num(4)), m.make_leq(q, num(1)));
    for (bool arith : {false, true}) {
        // A new configuration and encoder for each setting, so that nothing encoded under one is
        // carried over to the next.
        ConstraintEncoder::config cfg;
        cfg.arith_encoding = arith;
        ConstraintEncoder enc(&m, cfg, nullptr);
        std::vector<const Term_*> out;
        // Here encode returns the formula unchanged and puts the constraints in out alone.
        EXPECT_EQ(enc.encode(f, &out), f);
        // Two for the division always, three for the product with the flag.
        EXPECT_EQ(out.size(), arith ? 5u : 2u) << arith;
    }
}

// Under interpolation a division gives way to a constant, a product never:
// its zero-line constraints alone would lose x * y.
TEST_F(NonlinearEncodersTest, InterpolationReplacesDivisionsButKeepsProducts)
{
    ConstraintEncoder::config cfg;
    cfg.arith_encoding = true;
    cfg.interpolation_ite_elimination = true;
    ConstraintEncoder enc(&m, cfg, nullptr);
    const Term_* xy = m.make_times(x, y);
    const Term_* q = m.make_divide(x, z);
    const Term_* f = m.make_and(m.make_leq(xy, num(4)), m.make_leq(q, num(1)));
    std::vector<const Term_*> out;
    const Term_* g = enc.encode(f, &out);
    // This must stop the test on failure, since the next line dereferences begin() of the set.
    ASSERT_EQ(enc.get_added_constants().size(), 1u);
    const Term_* k = *enc.get_added_constants().begin();
    EXPECT_EQ(g, m.make_and(m.make_leq(xy, num(4)), m.make_leq(k, num(1))));
}

// Random points: every constraint holds where divisions have their exact
// value (and the evaluator's value by zero), and a wrong value breaks one.
TEST_F(NonlinearEncodersTest, ConstraintsHoldOnRandomPointsAndPinTheValue)
{
    const Term_* u = var("u", m.get_rational_type());
    const std::vector<const Term_*> terms{m.make_divide(x, y), m.make_divide(m.make_plus(x, u), m.make_times(y, z)),
                                          m.make_divide(num(5), y), m.make_divide(u, zero()), m.make_times(x, y),
                                          m.make_times(x, x), m.make_times(u, m.make_plus(y, num(-2)))};
    Evaluator ev(m);
    std::mt19937 rng(53);
    // A small range makes zero divisors and zero factors frequent: each draw is 0 with probability
    // one in seven.
    std::uniform_int_distribution<int> small(-3, 3);
    DivideEncoder div;
    TimesZeroLineEncoder times;
    for (const Term_* t : terms) {
        bool is_div = m.get_tag(t->get_symbol()) == SymbolTag::DIVIDE;
        std::vector<const Term_*> cs = is_div ? encode(div, t) : encode(times, t);
        ASSERT_FALSE(cs.empty()) << show(t);
        // The same constraints over a constant w in place of t.
        const Term_* w = var("w" + std::to_string(t->get_id()), m.get_rational_type());
        hsh::HashMap<const Term_*, const Term_*> swap;
        swap[t] = w;
        const Term_* all = m.make_true();
        const Term_* all_w = m.make_true();
        for (const Term_* c : cs) {
            all = m.make_and(all, c);
            // Substituting in the finished constraints changes nothing but t, so all_w asks
            // whether the value of w could stand for that of t.
            all_w = m.make_and(all_w, m.substitute(c, swap, m.get_scratch_marks(), false));
        }
        Evaluator::Program p = ev.compile(all);
        Evaluator::Program pt = ev.compile(t);
        Evaluator::Program pw = ev.compile(all_w);
        for (int round = 0; round < 200; ++round) {
            for (const Term_* v : {x, y, z, u}) {
                // Only u gets a denominator, 1 or 2, so that values such as -3/2 occur too; the
                // others stay integers.
                ev.values[v] = QNumber(small(rng), v == u ? 1 + (small(rng) & 1) : 1);
            }
            ASSERT_TRUE(ev.holds(p)) << show(all) << " at round " << round;
            // Run for its effect: evaluating t fills pt.vals, whose last entry is the value of t
            // itself.
            ev.holds(pt);
            const QNumber value = pt.vals.back();
            // A division's value is pinned; a product's only up to its sign.
            for (const QNumber& wrong : {value + QNumber(1), value - QNumber(1), QNumber(0) - value}) {
                // For a product of 6 the candidates 7 and 5 have its sign and are skipped, while
                // -6 must fail. At 0 both 1 and -1 must fail, and the negated value is dropped
                // because it equals the right one.
                if (wrong == value || (!is_div && wrong.sign() == value.sign())) {
                    continue;
                }
                ev.values[w] = wrong;
                EXPECT_FALSE(ev.holds(pw)) << show(t) << " takes " << wrong.to_str() << " for " << value.to_str();
            }
        }
    }
}

// The encoded formula with each quotient as a constant of its own, so that
// only the encoder's constraints relate them; z3's answer to it.
class DivisionOracleTest : public NonlinearEncodersTest {
protected:
    void SetUp() override
    {
        BRON_REQUIRE_ORACLE("z3");
    }

    // The formula as a script that ends in check-sat and a reset.
    std::string script(const Term_* f)
    {
        ConstraintEncoder enc(&m, ConstraintEncoder::config(), nullptr);
        // Only g is printed later, so the call form has to return the constraints together with
        // the formula.
        const Term_* g = enc(f);
        hsh::HashMap<const Term_*, const Term_*> quotients;
        // An explicit stack with a seen set visits each shared subterm once and needs no
        // recursion.
        std::vector<const Term_*> todo{g};
        hsh::HashSet<const Term_*> seen;
        while (!todo.empty()) {
            const Term_* t = todo.back();
            todo.pop_back();
            if (!seen.insert(t).second) {
                continue;
            }
            // Every quotient is replaced, including those in the constraints. Left as divisions,
            // they would be read by z3's own rules, which could hide a constraint the encoder
            // fails to give.
            if (m.get_tag(t->get_symbol()) == SymbolTag::DIVIDE) {
                quotients[t] = var("q" + std::to_string(t->get_id()), m.get_rational_type());
            }
            for (std::size_t i = 0; i < t->get_arity(); ++i) {
                todo.push_back(t->get_child(i));
            }
        }
        const Term_* h = m.substitute(g, quotients, m.get_scratch_marks(), false);
        Configuration config;
        SmtLib2TermPrinter printer(&m, &config.printer, "", "", false, nullptr);
        std::ostringstream out;
        printer.print_formula(out, h);
        // The reset lets several scripts run in one z3 call, each free to declare the same names
        // again.
        out << "(check-sat)\n(reset)\n";
        return out.str();
    }
};

// The first two unsat rows rest on the function by zero: 0/y and 0/0 are different terms, but at y
// = 0 both equal its value at 0. The dividends x and z may differ, which leaves their quotients
// over zero independent, so that row is sat.
TEST_F(DivisionOracleTest, EqualDividendsOverZeroGiveEqualQuotients)
{
    const Term_* u = var("u", m.get_rational_type());
    const Term_* v = var("v", m.get_rational_type());
    struct Row {
        const char* what;
        const Term_* formula;
        const char* expected;
    } rows[] = {
        {"y = 0 and (/ 0 y) != (/ 0 0)",
         m.make_and(eq0(y), m.make_not(m.make_equal(m.make_divide(zero(), y), m.make_divide(zero(), zero())))),
         "unsat"},
        {"x = u, y = v = 0 and (/ x y) != (/ u v)",
         m.make_and(m.make_and(m.make_equal(x, u), m.make_and(eq0(y), eq0(v))),
                    m.make_not(m.make_equal(m.make_divide(x, y), m.make_divide(u, v)))),
         "unsat"},
        {"y != 0 and y * (x / y) != x",
         m.make_and(m.make_not(eq0(y)), m.make_not(m.make_equal(m.make_times(y, m.make_divide(x, y)), x))), "unsat"},
        {"y = 0 and (/ x y) != (/ z y)",
         m.make_and(eq0(y), m.make_not(m.make_equal(m.make_divide(x, y), m.make_divide(z, y)))), "sat"},
        {"(/ x y) = 7 with y free", m.make_equal(m.make_divide(x, y), num(7)), "sat"},
    };
    std::string all;
    std::string expected;
    for (const Row& r : rows) {
        all += script(r.formula);
        expected += std::string(expected.empty() ? "" : "\n") + r.expected;
    }
    EXPECT_EQ(run_z3(all), expected) << all;
}

} // namespace
} // namespace test
} // namespace bron
#endif
