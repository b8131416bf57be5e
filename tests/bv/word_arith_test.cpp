// Products, quotients and remainders in both clausifiers: every operand pair
// of widths 1 to 4 against BVNumber (read off the clausifiers as
// clausifier_eval.h does), both semantics of division by zero, and the
// shapes the circuits promise (no gate for a numeral factor).

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "bv_test_util.h"
#include "clausifier_eval.h"
#include "foundation/bvnumber.h"
#include "foundation/configuration.h"
#include "theories/bv/aig_word_clausifier.h"
#include "theories/bv/word_clausifier.h"

namespace bron {
namespace {

using bv::BvLit;
using bvtest::GateLevel;
using bvtest::Graph;
using bvtest::RecordingSink;

enum Op { MUL, UDIV, UREM, SDIV, SREM };

// op(a, b) on unsigned readings, with the hardware results of a zero divisor.
long reference(Op op, std::size_t w, long a, long b)
{
    long const ones = (1L << w) - 1;
    bool const neg_a = ((a >> (w - 1)) & 1) != 0;
    QNumber r;
    switch (op) {
    case MUL:
        BVNumber::mul(w, QNumber(a), QNumber(b), &r);
        return r.to_long();
    case UDIV:
        return b == 0 ? ones : a / b;
    case UREM:
        return b == 0 ? a : a % b;
    case SDIV:
        if (b == 0) {
            return neg_a ? 1 : ones;
        }
        BVNumber::sdiv(w, QNumber(a), QNumber(b), &r);
        return r.to_long();
    case SREM:
        if (b == 0) {
            return a;
        }
        BVNumber::srem(w, QNumber(a), QNumber(b), &r);
        return r.to_long();
    }
    return 0;
}

template <typename T>
struct ArithTest : ::testing::Test {
    Configuration config;
    TermManager tm;
    RecordingSink sink;
    std::unique_ptr<typename T::C> wc;

    ArithTest() { tm.simplification_enabled = false; }
    // A fresh clausifier in division-by-zero mode `mode`; -1 for none configured.
    typename T::C& clausifier(int mode)
    {
        config.theory.bv.div_by_zero_mode = mode < 0 ? 0 : mode;
        wc.reset(new typename T::C(&tm, mode < 0 ? nullptr : &config.theory.bv));
        sink = RecordingSink();
        return *wc;
    }
    // A variable of width w, named apart per width.
    Term_ const* bv(char const* name, std::size_t w)
    {
        std::string const full = name + std::to_string(w);
        Symbol const* s = tm.get_symbol(full);
        return tm.make_constant(s != nullptr ? s : tm.make_symbol(full, tm.get_bv_type(w)));
    }
    Term_ const* num(long v, std::size_t w) { return tm.make_bv_number(QNumber(v), w); }
    Term_ const* make(Op op, Term_ const* a, Term_ const* b)
    {
        switch (op) {
        case MUL:
            return tm.make_bv_mul(a, b);
        case UDIV:
            return tm.make_bv_udiv(a, b);
        case UREM:
            return tm.make_bv_urem(a, b);
        case SDIV:
            return tm.make_bv_sdiv(a, b);
        case SREM:
            return tm.make_bv_srem(a, b);
        }
        return nullptr;
    }
    void blast(Term_ const* t) { T::blast(*wc, sink, t); }
    long value(Term_ const* t, std::map<Term_ const*, long> const& leaves)
    {
        std::map<Term_ const*, QNumber> fixed;
        for (auto const& l : leaves) {
            fixed[l.first] = QNumber(l.second);
        }
        return bvtest::value_of_bits(T::bits(*wc, sink, t, fixed));
    }
};

typedef ::testing::Types<GateLevel, Graph> Clausifiers;
TYPED_TEST_SUITE(ArithTest, Clausifiers);

TYPED_TEST(ArithTest, EveryOperandPairMatchesBVNumber)
{
    for (int mode : {-1, 0, 1}) {
        for (std::size_t w = 1; w <= 4; ++w) {
            this->clausifier(mode);
            Term_ const* x = this->bv("x", w);
            Term_ const* y = this->bv("y", w);
            for (Op op : {MUL, UDIV, UREM, SDIV, SREM}) {
                Term_ const* t = this->make(op, x, y);
                this->blast(t);
                for (long a = 0; a < (1L << w); ++a) {
                    for (long b = 0; b < (1L << w); ++b) {
                        SCOPED_TRACE(t->to_str() + " mode " + std::to_string(mode) + " a " + std::to_string(a) +
                                     " b " + std::to_string(b));
                        long const got = this->value(t, {{x, a}, {y, b}});
                        if (mode == 1 && b == 0 && op != MUL) {
                            EXPECT_EQ(-1, got); // every bit left free
                        } else {
                            EXPECT_EQ(reference(op, w, a, b), got);
                        }
                    }
                }
            }
        }
    }
}

// A numeral factor in either place goes through shift and add (or the
// negation of its negation's), for every numeral.
TYPED_TEST(ArithTest, ProductsByEveryNumeral)
{
    for (std::size_t w = 1; w <= 5; ++w) {
        this->clausifier(0);
        Term_ const* x = this->bv("x", w);
        for (long c = 0; c < (1L << w); ++c) {
            Term_ const* t = this->tm.make_bv_mul(this->num(c, w), x);
            Term_ const* u = this->tm.make_bv_mul(x, this->num(c, w));
            this->blast(t);
            this->blast(u);
            for (long a = 0; a < (1L << w); ++a) {
                EXPECT_EQ(reference(MUL, w, c, a), this->value(t, {{x, a}})) << t->to_str() << " x = " << a;
                EXPECT_EQ(reference(MUL, w, c, a), this->value(u, {{x, a}})) << u->to_str() << " x = " << a;
            }
        }
    }
}

TYPED_TEST(ArithTest, NamedCases)
{
    struct Case {
        Op op;
        long a;
        long b;
        long expected;
    } const cases[] = {
        {MUL, 6, 11, 2},    {UDIV, 15, 4, 3},   {UREM, 15, 4, 3},  {UDIV, 3, 15, 0},   {UREM, 3, 15, 3},
        {SDIV, 9, 2, 13},   {SREM, 9, 2, 15},   {SDIV, 7, 14, 13}, {SREM, 7, 14, 1},   {SDIV, 8, 15, 8},
        {SREM, 8, 15, 0},   {UDIV, 5, 0, 15},   {UREM, 5, 0, 5},   {SDIV, 5, 0, 15},   {SDIV, 9, 0, 1},
        {SREM, 9, 0, 9},
    };
    this->clausifier(0);
    Term_ const* x = this->bv("x", 4);
    Term_ const* y = this->bv("y", 4);
    for (Case const& c : cases) {
        Term_ const* t = this->make(c.op, x, y);
        this->blast(t);
        EXPECT_EQ(c.expected, this->value(t, {{x, c.a}, {y, c.b}})) << t->to_str() << " " << c.a << ", " << c.b;
    }
}

// Shift and add by 0, 1 and 2^k builds nothing: the bits are wired.
TYPED_TEST(ArithTest, PowerOfTwoFactorsAreWired)
{
    typename TypeParam::C& c = this->clausifier(0);
    Term_ const* x = this->bv("x", 4);
    this->blast(x);
    auto const xb = *c.lookup(x);
    struct Case {
        long factor;
        std::vector<int> codes; // bit k of x, or -1 for false
    } const cases[] = {{0, {-1, -1, -1, -1}}, {1, {0, 1, 2, 3}}, {2, {-1, 0, 1, 2}}, {8, {-1, -1, -1, 0}}};
    for (Case const& k : cases) {
        std::size_t const clauses = this->sink.clauses.size();
        BvLit const next = this->sink.next;
        std::size_t const nodes = TypeParam::nodes(c);
        Term_ const* t = this->tm.make_bv_mul(this->num(k.factor, 4), x);
        this->blast(t);
        auto const& bits = *c.lookup(t);
        ASSERT_EQ(4u, bits.size());
        for (std::size_t i = 0; i < 4; ++i) {
            auto const expected = k.codes[i] >= 0 ? xb[static_cast<std::size_t>(k.codes[i])] : TypeParam::false_bit(c);
            EXPECT_EQ(expected, bits[i]) << k.factor << " bit " << i;
        }
        EXPECT_EQ(clauses, this->sink.clauses.size()) << k.factor;
        EXPECT_EQ(next, this->sink.next) << k.factor;
        EXPECT_EQ(nodes, TypeParam::nodes(c)) << k.factor;
    }
}

// A product of one-bit words is a single conjunction; 2 * x written x * 2 is
// wired like 2 * x.
TYPED_TEST(ArithTest, NumeralSecondAndOneBitProducts)
{
    typename TypeParam::C& c = this->clausifier(0);
    Term_ const* x = this->bv("x", 4);
    Term_ const* p = this->bv("p", 1);
    Term_ const* q = this->bv("q", 1);
    this->blast(x);
    this->blast(p);
    this->blast(q);
    std::size_t const nodes = TypeParam::nodes(c);
    std::size_t const clauses = this->sink.clauses.size();
    this->blast(this->tm.make_bv_mul(p, q));
    EXPECT_EQ(nodes + TypeParam::one_and_nodes, TypeParam::nodes(c));
    EXPECT_EQ(clauses + TypeParam::one_and_clauses, this->sink.clauses.size());
    Term_ const* t = this->tm.make_bv_mul(x, this->num(2, 4));
    this->blast(t);
    auto const& xb = *c.lookup(x);
    EXPECT_EQ((std::vector<typename std::decay<decltype(xb[0])>::type>{TypeParam::false_bit(c), xb[0], xb[1], xb[2]}),
              *c.lookup(t));
}

// A factor whose negation has fewer set bits is the negation of that
// product: (2^w - 2^k) * x gives the same bits as -(x << k), the circuit of
// (-x) << k, so that the two are one node in the graph.
TYPED_TEST(ArithTest, NegatedFactorMatchesShiftedNegation)
{
    typename TypeParam::C& c = this->clausifier(0);
    Term_ const* x = this->bv("x", 8);
    Term_ const* product = this->tm.make_bv_mul(this->num(256 - 8, 8), x);
    Term_ const* shifted = this->tm.make_bv_lshl(this->tm.make_bv_neg(x), this->num(3, 8));
    this->blast(product);
    this->blast(shifted);
    for (long a = 0; a < 256; ++a) {
        EXPECT_EQ(reference(MUL, 8, 256 - 8, a), this->value(product, {{x, a}})) << a;
    }
    if (TypeParam::nodes(c) != 0) {
        EXPECT_EQ(*c.lookup(shifted), *c.lookup(product));
    }
}

// Without a configuration, and in mode 0, a zero divisor gets the hardware
// results; in mode 1 its bits are free, and a divisor other than zero is
// not affected.
TYPED_TEST(ArithTest, ZeroDivisorModes)
{
    for (int mode : {-1, 0, 1}) {
        this->clausifier(mode);
        Term_ const* x = this->bv("x", 4);
        this->blast(x);
        for (Op op : {UDIV, UREM, SDIV, SREM}) {
            for (long d : {0L, 3L}) {
                Term_ const* t = this->make(op, x, this->num(d, 4));
                this->blast(t);
                SCOPED_TRACE(t->to_str() + " mode " + std::to_string(mode));
                for (long a = 0; a < 16; ++a) {
                    long const got = this->value(t, {{x, a}});
                    EXPECT_EQ(mode == 1 && d == 0 ? -1 : reference(op, 4, a, d), got) << a;
                }
            }
        }
    }
}

} // namespace
} // namespace bron
