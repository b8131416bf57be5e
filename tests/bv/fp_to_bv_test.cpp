// Floating-point bits in both clausifiers: the layout of leaves and rounding
// modes, the bits shared through the combination, and fp.to_sbv / fp.to_ubv
// of every value of small formats and samples of Float32 and Float64 in all
// rounding modes (constant or variable), against IEEEFloat::to_integer.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>

#include "bv_test_util.h"
#include "clausifier_eval.h"
#include "foundation/bvnumber.h"
#include "foundation/ieee_float.h"
#include "theories/bv/fp_bv_combination.h"

namespace bron {
namespace {

using bv::BvLit;
using bvtest::GateLevel;
using bvtest::Graph;
using bvtest::RecordingSink;
typedef IEEEFloat::rounding_mode Mode;
Mode const modes[] = {IEEEFloat::ROUND_EVEN, IEEEFloat::ROUND_ZERO, IEEEFloat::ROUND_PLUS_INF,
                      IEEEFloat::ROUND_MINUS_INF};

// A combination that hands out consecutive literals from 100 and can refuse.
struct FakeCombination : FpBvCombination {
    TermManager* tm;
    bool refuse = false;
    BvLit next = 100;
    std::vector<Term_ const*> told;

    explicit FakeCombination(TermManager* m) : tm(m) {}
    void tell_term(Term_ const* t) override
    {
        if (refuse) {
            throw error("FP<->BV combination unsupported by the current configuration");
        }
        told.push_back(t);
    }
    void retract_term(Term_ const*) override {}
    void get_bits(Term_ const* t, std::vector<BvLit>& out) override
    {
        IEEEFloat::format f(0, 1); // a rounding mode: two bits
        tm->is_fp_type(t->get_symbol()->get_output_type(), &f);
        out.clear();
        for (std::uint64_t i = 0; i < 1 + f.exp_width + f.mant_width; ++i) {
            out.push_back(next++);
        }
    }
    void push_backtrack_point() override {}
    void pop_backtrack_point() override {}
};

// x rounded to an integer in mode rm, reduced to w bits, as an unsigned reading.
QNumber reference(IEEEFloat::format const& f, QNumber const& pattern, Mode rm, std::size_t w)
{
    IEEEFloat x = IEEEFloat::from_bits(pattern, f);
    x.set_rounding_mode(rm);
    QNumber k = x.to_integer(w);
    QNumber r;
    BVNumber::twos_complement(k, w, &r);
    BVNumber::trim(r, w);
    return r;
}

template <typename T>
struct FpTest : ::testing::Test {
    TermManager tm;
    RecordingSink sink;
    std::unique_ptr<typename T::C> wc;

    FpTest() : wc(new typename T::C(&tm, nullptr)) { tm.simplification_enabled = false; }
    Term_ const* var(std::string const& name, DataType const* type)
    {
        Symbol const* s = tm.get_symbol(name);
        return tm.make_constant(s != nullptr ? s : tm.make_symbol(name, type));
    }
    Term_ const* fp(std::size_t e, std::size_t m)
    {
        return var("x" + std::to_string(e) + "_" + std::to_string(m), tm.get_fp_type(e, m));
    }
    Term_ const* rm_term(Mode m)
    {
        switch (m) {
        case IEEEFloat::ROUND_EVEN:
            return tm.make_fprounding_even();
        case IEEEFloat::ROUND_ZERO:
            return tm.make_fprounding_zero();
        case IEEEFloat::ROUND_PLUS_INF:
            return tm.make_fprounding_plus_inf();
        default:
            return tm.make_fprounding_minus_inf();
        }
    }
    void blast(Term_ const* t) { T::blast(*wc, sink, t); }
    // The conversion's value; every bit must be fixed.
    QNumber value(Term_ const* t, std::map<Term_ const*, QNumber> const& leaves)
    {
        return number(T::bits(*wc, sink, t, leaves));
    }
    static QNumber number(std::vector<int> const& bits)
    {
        QNumber r(0);
        for (std::size_t i = bits.size(); i-- > 0;) {
            EXPECT_GE(bits[i], 0) << "bit " << i << " open";
            r = r * QNumber(2) + QNumber(bits[i] > 0 ? 1 : 0);
        }
        return r;
    }
    // Every pattern of a small format (or the given samples), every width
    // given, each constant mode and a rounding-mode variable.
    void check(std::size_t e, std::size_t m, std::vector<std::size_t> const& widths, std::vector<QNumber> patterns)
    {
        IEEEFloat::format const f(e, m);
        if (patterns.empty()) {
            for (long p = 0; p < (1L << (1 + e + m)); ++p) {
                patterns.push_back(QNumber(p));
            }
        }
        Term_ const* x = fp(e, m);
        Term_ const* r = var("r", tm.get_fprounding_type());
        for (std::size_t w : widths) {
            // A clausifier per width keeps each propagation to this width's circuits.
            wc.reset(new typename T::C(&tm, nullptr));
            sink = RecordingSink();
            Term_ const* free = tm.make_fp_to_bv(w, r, x);
            blast(free);
            for (int k = 0; k < 4; ++k) {
                Term_ const* fixed = tm.make_fp_to_bv(w, rm_term(modes[k]), x);
                blast(fixed);
                for (QNumber const& p : patterns) {
                    QNumber const expected = reference(f, p, modes[k], w);
                    std::vector<std::vector<int>> got = T::bits(*wc, sink, {fixed, free}, {{x, p}, {r, QNumber(k)}});
                    EXPECT_EQ(expected, number(got[0])) << "(" << e << ", " << m << ") pattern " << p.to_str()
                                                        << " mode " << k << " width " << w;
                    EXPECT_EQ(expected, number(got[1])) << "(" << e << ", " << m << ") pattern " << p.to_str()
                                                        << " rounding-mode variable " << k << " width " << w;
                }
            }
        }
    }
};

typedef ::testing::Types<GateLevel, Graph> Clausifiers;
TYPED_TEST_SUITE(FpTest, Clausifiers);

TYPED_TEST(FpTest, EveryValueOfSmallFormats)
{
    struct Format {
        std::size_t e;
        std::size_t m;
    } const formats[] = {{2, 2}, {2, 3}, {3, 2}, {3, 4}, {4, 3}};
    for (Format const& f : formats) {
        this->check(f.e, f.m, {1, 3, 6}, {});
    }
}

TYPED_TEST(FpTest, SamplesOfSingleAndDouble)
{
    std::mt19937_64 rng(77);
    struct Format {
        std::size_t e;
        std::size_t m;
        std::vector<std::size_t> widths;
        int samples;
    } const formats[] = {{8, 23, {8, 33}, 24}, {11, 52, {64}, 10}};
    for (Format const& f : formats) {
        std::size_t const bits = 1 + f.e + f.m;
        QNumber top;
        BVNumber::pow2(bits - 1, &top);
        std::vector<QNumber> patterns;
        // Zeros, the smallest subnormals, one, the infinities and a NaN of both signs.
        for (QNumber const& mag : {QNumber(0), QNumber(1)}) {
            patterns.push_back(mag);
            patterns.push_back(mag + top);
        }
        for (int s = 0; s < f.samples; ++s) {
            // Exponents near the bias, so that many samples have integer parts.
            long const bias = (1L << (f.e - 1)) - 1;
            long const exp = bias - 3 + static_cast<long>(rng() % static_cast<unsigned long>(f.m + 12));
            QNumber p = QNumber(static_cast<long>(rng() % (1UL << 20)));
            QNumber shifted;
            BVNumber::bit_left_shift(QNumber(exp), f.m, &shifted);
            p = p + shifted;
            if (rng() & 1) {
                p = p + top;
            }
            patterns.push_back(p);
        }
        QNumber inf;
        BVNumber::bit_left_shift(QNumber((1L << f.e) - 1), f.m, &inf);
        patterns.push_back(inf);
        patterns.push_back(inf + top);
        patterns.push_back(inf + QNumber(1));
        this->check(f.e, f.m, f.widths, patterns);
    }
}

// Format (8, 23), width 8, modes nearest-even, toward zero, up, down.
TYPED_TEST(FpTest, NamedCases)
{
    TermManager& tm = this->tm;
    Term_ const* x = this->fp(8, 23);
    struct Case {
        std::uint32_t bits;
        long results[4]; // signed
    } const cases[] = {
        {0x40200000, {2, 2, 3, 2}},     {0xC0200000, {-2, -2, -2, -3}}, {0x40600000, {4, 3, 4, 3}},
        {0x3F000000, {0, 0, 1, 0}},     {0xBF000000, {0, 0, 0, -1}},    {0x3F800000, {1, 1, 1, 1}},
        {0x43960000, {44, 44, 44, 44}}, {0xC3960000, {-44, -44, -44, -44}}, {0x43000000, {-128, -128, -128, -128}},
        {0x42FF0000, {-128, 127, -128, 127}},
        // The smallest subnormals and a tiny normal round away from zero in the directed modes.
        {0x00000001, {0, 0, 1, 0}},     {0x80000001, {0, 0, 0, -1}},    {0x0B000000, {0, 0, 1, 0}},
        {0x7F800000, {0, 0, 0, 0}},     {0xFF800000, {0, 0, 0, 0}},     {0x7FC00000, {0, 0, 0, 0}},
    };
    for (Case const& c : cases) {
        for (int k = 0; k < 4; ++k) {
            Term_ const* t = tm.make_fp_to_bv(8, this->rm_term(modes[k]), x);
            this->blast(t);
            EXPECT_EQ(QNumber((c.results[k] + 256) % 256), this->value(t, {{x, QNumber(static_cast<long>(c.bits))}}))
                << std::hex << c.bits << std::dec << " mode " << k;
        }
    }
    // fp.to_ubv of width 8: the low 8 bits of the signed conversion of width 9.
    struct Unsigned {
        std::uint32_t bits;
        long result;
    } const ucases[] = {{0x43480000, 200}, {0xBF800000, 255}, {0xC3010000, 127}};
    for (Unsigned const& c : ucases) {
        Term_ const* t = tm.make_bv_extract(7, 0, tm.make_fp_to_bv(9, tm.make_fprounding_even(), x));
        this->blast(t);
        EXPECT_EQ(QNumber(c.result), this->value(t, {{x, QNumber(static_cast<long>(c.bits))}})) << std::hex << c.bits;
    }
    // NaN and the infinities give 0 at a width beyond a machine word.
    Term_ const* wide = tm.make_fp_to_bv(128, tm.make_fprounding_plus_inf(), x);
    this->blast(wide);
    for (long p : {0x7F800000L, 0xFF800000L, 0x7FC00001L}) {
        EXPECT_EQ(QNumber(0), this->value(wide, {{x, QNumber(p)}})) << std::hex << p;
    }
}

TYPED_TEST(FpTest, LeafBitsAndRoundingModes)
{
    TermManager& tm = this->tm;
    auto& wc = *this->wc;
    struct Case {
        Term_ const* rm;
        Mode mode;
    } const cases[] = {{tm.make_fprounding_even(), IEEEFloat::ROUND_EVEN},
                       {tm.make_fprounding_zero(), IEEEFloat::ROUND_ZERO},
                       {tm.make_fprounding_plus_inf(), IEEEFloat::ROUND_PLUS_INF},
                       {tm.make_fprounding_minus_inf(), IEEEFloat::ROUND_MINUS_INF}};
    for (Case const& c : cases) {
        this->blast(c.rm);
        EXPECT_EQ(wc.fp_rounding(c.mode), *wc.lookup(c.rm));
    }
    EXPECT_EQ(TypeParam::false_bit(wc), wc.fp_rounding(IEEEFloat::ROUND_PLUS_INF)[0]);
    EXPECT_NE(TypeParam::false_bit(wc), wc.fp_rounding(IEEEFloat::ROUND_MINUS_INF)[1]);
    std::vector<Term_ const*> handed;
    EXPECT_FALSE(wc.get_new_fp_terms(handed)); // constants are not handed over
    // A double: 64 bits, its IEEE pattern the same bits.
    Term_ const* d = this->fp(11, 52);
    Term_ const* pattern = tm.make_fp_as_ieeebv(d);
    this->blast(pattern);
    EXPECT_EQ(64u, wc.lookup(d)->size());
    EXPECT_EQ(*wc.lookup(d), *wc.lookup(pattern));
    Term_ const* r = this->var("rv", tm.get_fprounding_type());
    this->blast(r);
    EXPECT_EQ(2u, wc.lookup(r)->size());
    ASSERT_TRUE(wc.get_new_fp_terms(handed));
    // Without a combination both leaves are handed over, for the solvers to refuse.
    EXPECT_EQ((std::vector<Term_ const*>{d, r}), handed);
}

// With a combination the gate level's bits are the combination's literals.
TEST(FpCombination, GateLevelTakesTheCombinationsLiterals)
{
    TermManager tm;
    RecordingSink sink;
    FakeCombination comb(&tm);
    bv::WordClausifier wc(&tm, nullptr);
    wc.set_fp_combination(&comb);
    Term_ const* x = tm.make_constant(tm.make_symbol("x", tm.get_fp_type(5, 10)));
    Term_ const* r = tm.make_constant(tm.make_symbol("r", tm.get_fprounding_type()));
    wc.bit_blast(tm.make_equal(tm.make_fp_to_bv(4, r, x), tm.make_bv_number(QNumber(3), 4)), &sink);
    std::vector<BvLit> bits;
    ASSERT_TRUE(wc.get_bits(x, bits));
    ASSERT_EQ(16u, bits.size());
    for (std::size_t i = 0; i < bits.size(); ++i) {
        EXPECT_EQ(static_cast<BvLit>(100 + i), bits[i]);
    }
    // A rounding-mode variable is shared too, or fp.to_sbv could round by a mode of its own.
    EXPECT_EQ((std::vector<Term_ const*>{x, r}), comb.told);
    ASSERT_TRUE(wc.get_bits(r, bits));
    EXPECT_EQ((std::vector<BvLit>{116, 117}), bits);
    std::vector<Term_ const*> handed;
    EXPECT_FALSE(wc.get_new_fp_terms(handed));
    // A refused term propagates the error and gets no bits.
    comb.refuse = true;
    Term_ const* y = tm.make_constant(tm.make_symbol("y", tm.get_fp_type(5, 10)));
    EXPECT_THROW(wc.bit_blast(tm.make_equal(tm.make_fp_as_ieeebv(y), tm.make_bv_number(QNumber(0), 16)), &sink),
                 FpBvCombination::error);
    EXPECT_FALSE(wc.is_cached(y));
}

// The graph ties a leaf's fresh inputs to the combination's literals in the
// node-literal map, at the open backtrack point.
TEST(FpCombination, GraphMapsItsInputsToTheCombinationsLiterals)
{
    TermManager tm;
    RecordingSink sink;
    FakeCombination comb(&tm);
    bv::AigWordClausifier wc(&tm, nullptr);
    wc.set_fp_combination(&comb);
    wc.push_backtrack_point();
    Term_ const* x = tm.make_constant(tm.make_symbol("x", tm.get_fp_type(8, 23)));
    Term_ const* t = tm.make_fp_as_ieeebv(x);
    wc.bit_blast(t);
    std::vector<unsigned long> const inputs = *wc.lookup(x);
    ASSERT_EQ(32u, inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(static_cast<BvLit>(100 + i), wc.node_literal(inputs[i]));
    }
    std::vector<Term_ const*> handed;
    EXPECT_FALSE(wc.get_new_fp_terms(handed));
    // An atom over the float's bits writes the combination's literals.
    wc.bit_blast(tm.make_equal(t, tm.make_bv_number(QNumber(0x3F800000L), 32)), &sink);
    bool uses = false;
    for (auto const& c : sink.clauses) {
        for (BvLit l : c) {
            uses = uses || std::abs(l) == 131;
        }
    }
    EXPECT_TRUE(uses);
    wc.pop_backtrack_point();
    for (unsigned long g : inputs) {
        EXPECT_EQ(bv::l_undef, wc.node_literal(g));
    }
}

} // namespace
} // namespace bron
