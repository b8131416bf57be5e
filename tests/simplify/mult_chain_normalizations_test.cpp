// Canonical products and distributivity through a normaliser run.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/configuration.h"
#include "foundation/hashtable.h"
#include "preprocess/term_evaluator.h"
#include "simplify/mult_chain_normalizations.h"
#include "simplify/preprocessing_normalizations.h"
#include "simplify/simpl_fixture.h"
#include "simplify/term_normalizer.h"

#if BRON_LINUX_BUILD
namespace bron {
namespace test {
namespace {

class MultChainTest : public SimplFixture {
protected:
    MultChainTest() : norm(&m)
    {
        state = register_mult_chain_normalizations(&norm);
        const DataType* r = m.get_rational_type();
        // Declared in this order, so their ids ascend.
        a = var("a", r);
        b = var("b", r);
        c = var("c", r);
        d = var("d", r);
        x = var("x", r);
        y = var("y", r);
        z = var("z", r);
        e = var("e", r);
        f = m.make_symbol("f", m.get_function_type({r}, r));
    }

    // Built as written, without the simplifier.
    template <typename F>
    const Term_* raw(F build)
    {
        m.simplification_enabled = false;
        const Term_* t = build();
        m.simplification_enabled = true;
        return t;
    }
    const Term_* times(const Term_* p, const Term_* q) { return m.make_times(p, q); }
    const Term_* plus(const Term_* p, const Term_* q) { return m.make_plus(p, q); }
    const Term_* app(const Term_* t) { return m.make_uninterpreted_function(f, {t}); }

    TermNormalizer norm;
    std::shared_ptr<const norm::MultChainState> state;
    const Term_* a;
    const Term_* b;
    const Term_* c;
    const Term_* d;
    const Term_* x;
    const Term_* y;
    const Term_* z;
    const Term_* e;
    const Symbol* f;
};

TEST_F(MultChainTest, RegistersTenChainsAndDistributivity)
{
    EXPECT_EQ(norm.rule_count(), 11u);
    EXPECT_EQ(norm.global_rule_count(), 0u);
}

struct Case {
    const char* what;
    std::function<const Term_*()> build; // built raw
    const char* expected;
};

TEST_F(MultChainTest, ProductsBelowAParentBecomeCanonical)
{
    const std::vector<Case> cases{
        {"((c a) d) b below =", [&] { return m.make_equal(times(times(times(c, a), d), b), e); },
         "(= e (* (* a b) (* c d)))"},
        {"2 (3 x)", [&] { return app(times(num(2), times(num(3), x))); }, "(f (* 6 x))"},
        {"2 (1/2 x)", [&] { return app(times(num(2), times(num(1, 2), x))); }, "(f x)"},
        {"2 3 below f", [&] { return app(times(num(2), num(3))); }, "(f 6)"},
        {"x x x", [&] { return m.make_leq(times(times(x, x), x), e); }, "(<= (* x (* x x)) e)"},
        {"x (x x)", [&] { return m.make_leq(times(x, times(x, x)), e); }, "(<= (* x (* x x)) e)"},
        {"x x x x", [&] { return m.make_leq(times(x, times(x, times(x, x))), e); },
         "(<= (* (* x x) (* x x)) e)"},
        {"f (y x)", [&] { return app(times(y, x)); }, "(f (* x y))"},
        {"(x y) z under a sum", [&] { return app(plus(times(z, times(y, x)), a)); }, "(f (+ a (* z (* x y))))"},
        {"x (y + z)", [&] { return app(times(x, plus(y, z))); }, "(f (+ (* x y) (* x z)))"},
        {"below <=", [&] { return m.make_leq(times(num(2), times(b, a)), num(0)); }, "(<= (* a b) 0)"},
    };
    for (const Case& k : cases) {
        const Term_* in = raw(k.build);
        EXPECT_EQ(show(norm(in)), k.expected) << k.what << ": " << show(in);
        EXPECT_EQ(state->product_map.size(), 0u) << k.what;
    }
}

TEST_F(MultChainTest, ARootProductTakesTheFormItHasBelowAParent)
{
    const std::vector<Case> cases{
        {"y ((-1) ((-2) z))", [&] { return times(y, times(num(-1), times(num(-2), z))); }, "(* 2 (* y z))"},
        {"((c a) d) b", [&] { return times(times(times(c, a), d), b); }, "(* (* a b) (* c d))"},
        {"2 ((1/2) x)", [&] { return times(num(2), times(num(1, 2), x)); }, "x"},
        {"x (x x)", [&] { return times(x, times(x, x)); }, "(* x (* x x))"},
        {"2 3", [&] { return times(num(2), num(3)); }, "6"},
    };
    for (const Case& k : cases) {
        const Term_* in = raw(k.build);
        const Term_* root = canonical_product(&m, in);
        EXPECT_EQ(show(root), k.expected) << k.what;
        EXPECT_EQ(app(root), norm(raw([&] { return app(in); }))) << k.what;
    }
}

TEST_F(MultChainTest, CanonicalOrProductFreeParentsAreLeftAlone)
{
    const Term_* canonical = m.make_equal(times(times(a, b), times(c, d)), e);
    EXPECT_EQ(norm.normalize(canonical), canonical);
    const Term_* none = m.make_leq(plus(a, b), e);
    EXPECT_EQ(norm.normalize(none), none);
    // A bit-vector product is no product here.
    const DataType* bv = m.get_bv_type(8);
    const Term_* u = var("u", bv);
    const Term_* v = var("v", bv);
    const Term_* bv_eq = raw([&] { return m.make_equal(m.make_bv_mul(v, u), u); });
    EXPECT_EQ(norm.normalize(bv_eq), bv_eq);
}

TEST_F(MultChainTest, DistributivityKeepsTheSummandOrder)
{
    // Without the simplifier, each step of the sum shows as the rule builds it.
    const Term_* p = raw([&] { return times(plus(a, b), plus(c, d)); });
    const Term_* q = raw([&] { return times(plus(a, plus(b, c)), d); });
    const Term_* r = raw([&] { return times(x, plus(y, z)); });
    m.simplification_enabled = false;
    EXPECT_EQ(show(norm.normalize(p)), "(+ (+ (+ (+ 0 (* a c)) (* a d)) (* b c)) (* b d))");
    EXPECT_EQ(show(norm.normalize(q)), "(+ (+ (+ 0 (* a d)) (* b d)) (* c d))");
    EXPECT_EQ(show(norm.normalize(r)), "(+ (+ 0 (* x y)) (* x z))");
    // A shared sum is spread path by path while that makes few products;
    // past that, one step over the outer sum keeps the sharing.
    const Term_* once = plus(b, c);
    const Term_* twice = plus(once, once);
    EXPECT_EQ(show(norm.normalize(times(a, twice))), "(+ (+ (+ (+ 0 (* a b)) (* a c)) (* a b)) (* a c))");
    const Term_* many = twice;
    for (int k = 0; k < 8; ++k) {
        many = plus(many, many);
    }
    EXPECT_EQ(norm.normalize(times(a, many)), plus(times(a, many->get_child(0)), times(a, many->get_child(0))));
    m.simplification_enabled = true;
    EXPECT_EQ(norm.normalize(times(a, b)), times(a, b));
}

// The distinct terms of the DAG below t.
std::size_t dag_size(const Term_* t)
{
    hsh::HashSet<const Term_*> seen;
    seen.insert(t);
    std::vector<const Term_*> todo{t};
    while (!todo.empty()) {
        const Term_* u = todo.back();
        todo.pop_back();
        for (std::size_t i = 0; i < u->get_arity(); ++i) {
            if (seen.insert(u->get_child(i)).second) {
                todo.push_back(u->get_child(i));
            }
        }
    }
    return seen.size();
}

// A let or a definition used twice shares its sum: 60 levels stand for trees
// of 2^60 summands. Past a few hundred products the normal form keeps the
// sharing, so it is built at once and grows with its input, not with the
// tree; its value is the tree's.
TEST_F(MultChainTest, SharedSumsKeepTheirSharing)
{
    const std::size_t levels = 60;
    const DataType* int_type = m.get_integer_type();
    const Term_* i = var("i", int_type);
    const Term_* third = num(1, 3);
    // c_k = (mod (+ c_{k-1} c_{k-1}) 3), written as the reader writes a
    // remainder: s - 3 floor(s / 3).
    const Term_* mod_chain = i;
    // d_k = 2 d_{k-1}, and 1/3 of it below a floor.
    const Term_* doubled = plus(x, y);
    for (std::size_t k = 0; k < levels; ++k) {
        const Term_* sum = plus(mod_chain, mod_chain);
        mod_chain = plus(sum, times(num(-3), m.make_floor(times(third, sum))));
        doubled = plus(doubled, doubled);
    }
    const Term_* floor_of_third = m.make_floor(times(third, doubled));
    ASSERT_EQ(floor_of_third->get_child(0)->get_child(1), doubled);

    struct Row {
        const char* what;
        const Term_* in;
        // The value under i, x and y.
        std::function<QNumber(long, const QNumber&, const QNumber&)> value;
    };
    const std::vector<Row> rows{
        {"mod chain", mod_chain,
         [&](long iv, const QNumber&, const QNumber&) {
             long v = iv;
             for (std::size_t k = 0; k < levels; ++k) {
                 v = ((2 * v) % 3 + 3) % 3;
             }
             return QNumber(v);
         }},
        {"floor of a third of a doubled sum", floor_of_third,
         [&](long, const QNumber& xv, const QNumber& yv) {
             QNumber v = xv + yv;
             for (std::size_t k = 0; k < levels; ++k) {
                 v = v * QNumber(2);
             }
             return (v * QNumber(1, 3)).floor();
         }},
    };
    for (const Row& row : rows) {
        const Term_* out = norm(row.in);
        EXPECT_LE(dag_size(out), 4 * dag_size(row.in) + 1024) << row.what;
        Evaluator eval(m);
        Evaluator::Program program = eval.compile(out);
        for (long iv : {-7L, -1L, 0L, 1L, 2L, 5L}) {
            QNumber xv(iv, 7);
            QNumber yv(3 - iv, 5);
            eval.values[i] = QNumber(iv);
            eval.values[x] = xv;
            eval.values[y] = yv;
            eval.holds(program);
            EXPECT_EQ(program.vals.back(), row.value(iv, xv, yv)) << row.what << " at i = " << iv;
        }
    }
}

// Parents nested deep over a product each: every one of them has the
// products below it canonical, and each term below is walked once per run,
// not once per parent above it.
TEST_F(MultChainTest, DeepParentsAreWalkedOncePerRun)
{
    const std::size_t depth = 5000;
    const Term_* in = raw([&] { return times(y, x); });
    const Term_* expected = times(x, y);
    for (std::size_t k = 0; k < depth; ++k) {
        in = raw([&] { return app(plus(in, times(z, times(y, x)))); });
        expected = app(plus(expected, times(z, times(x, y))));
    }
    EXPECT_EQ(norm(in), expected);
}

// A run left by an exception ends its hooks all the same: the product map
// holds no term of the failed run.
class Thrower : public TermNormalizer::norm_fun {
public:
    SymbolTag::tag get_applicant() override { return SymbolTag::AND; }
    bool operator()(TermManager*, const Term_*, const Term_**) const override { throw std::runtime_error("stop"); }
    std::string get_signature() override { return "throws"; }
};

TEST_F(MultChainTest, ARunLeftByAnExceptionStillEmptiesTheProductMap)
{
    norm.register_rule(new Thrower());
    const Term_* p = var("p", m.get_bool_type());
    const Term_* in = raw([&] { return m.make_and(m.make_equal(times(times(c, a), b), e), p); });
    EXPECT_THROW(norm(in), std::runtime_error);
    EXPECT_EQ(state->product_map.size(), 0u);
}

TEST(MultChainRegistration, UnderBitSixteenOfTheSimplificationValue)
{
    struct Row {
        int value;
        std::size_t rules;
    };
    for (Row row : {Row{16, 11u}, Row{17, 11u}, Row{18, 36u + 11u}, Row{2, 36u}}) {
        TermManager m;
        Configuration cfg;
        cfg.preprocessor.simplification = row.value;
        TermNormalizer n(&m);
        register_preprocessing_normalizations(&cfg, &n, nullptr);
        EXPECT_EQ(n.rule_count(), row.rules) << row.value;
        EXPECT_EQ(n.global_rule_count(), 2u) << row.value;
    }
}

} // namespace
} // namespace test
} // namespace bron
#endif
