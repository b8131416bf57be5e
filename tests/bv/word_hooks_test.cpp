// Operator and predicate hooks of both clausifiers: wiring gives exactly the
// expected bits without a gate, constant words fold completely, and the
// gate-level predicates end in the sink's proxy.

#include <gtest/gtest.h>

#include <set>
#include <type_traits>

#include "bv_test_util.h"
#include "foundation/bvnumber.h"
#include "theories/bv/aig_word_clausifier.h"
#include "theories/bv/word_clausifier.h"

namespace bron {
namespace {

using bv::BvLit;
using bvtest::RecordingSink;

// Reads a term's bits as words: literals (gate level) or references (graph).
struct GateLevel {
    typedef bv::WordClausifier C;
    static std::vector<unsigned long> bits(C& c, Term_ const* t)
    {
        std::vector<unsigned long> out;
        for (BvLit b : *c.lookup(t)) {
            out.push_back(static_cast<unsigned long>(static_cast<long>(b)));
        }
        return out;
    }
    static unsigned long constant(C&, bool v) { return static_cast<unsigned long>(static_cast<long>(v ? 1 : -1)); }
};

struct Graph {
    typedef bv::AigWordClausifier C;
    static std::vector<unsigned long> bits(C& c, Term_ const* t) { return *c.lookup(t); }
    static unsigned long constant(C& c, bool v) { return v ? c.graph().aig_true() : c.graph().aig_false(); }
};

template <typename T>
struct HooksTest : ::testing::Test {
    TermManager tm;
    typename T::C wc{&tm, nullptr};
    RecordingSink sink;

    HooksTest() { tm.simplification_enabled = false; }
    Term_ const* bv(char const* name, std::size_t w) { return tm.make_constant(tm.make_symbol(name, tm.get_bv_type(w))); }
    Term_ const* num(long v, std::size_t w) { return tm.make_bv_number(QNumber(v), w); }
    std::vector<unsigned long> blast(Term_ const* t)
    {
        wc.notify_interface_term(t, &sink);
        return T::bits(wc, t);
    }
    // The expected bits, one code per bit from bit 0: k >= 0 is bit k of
    // `from`, -1 false, -2 true.
    std::vector<unsigned long> wired(Term_ const* from, std::vector<int> const& codes)
    {
        std::vector<unsigned long> src = blast(from);
        std::vector<unsigned long> out;
        for (int k : codes) {
            out.push_back(k >= 0 ? src[static_cast<std::size_t>(k)] : T::constant(wc, k == -2));
        }
        return out;
    }
};

typedef ::testing::Types<GateLevel, Graph> Clausifiers;
TYPED_TEST_SUITE(HooksTest, Clausifiers);

TYPED_TEST(HooksTest, WiringOperatorsRearrangeBitsOnly)
{
    TermManager& tm = this->tm;
    Term_ const* x = this->bv("x", 4);
    Term_ const* y = this->bv("y", 5);
    Term_ const* b = this->bv("b", 1);
    QNumber huge;
    BVNumber::pow2(70, &huge);
    Term_ const* x80 = this->bv("x80", 80);
    struct Case {
        Term_ const* term;
        Term_ const* from;
        std::vector<int> codes;
    } const cases[] = {
        {tm.make_bv_rotate_left(0, x), x, {0, 1, 2, 3}},
        {tm.make_bv_rotate_left(4, x), x, {0, 1, 2, 3}},
        {tm.make_bv_rotate_left(9, x), x, {3, 0, 1, 2}},
        {tm.make_bv_rotate_right(9, x), x, {1, 2, 3, 0}},
        {tm.make_bv_rotate_right(3, x), x, {3, 0, 1, 2}},
        {tm.make_bv_rotate_left(1, b), b, {0}},
        {tm.make_bv_lshl(x, this->num(0, 4)), x, {0, 1, 2, 3}},
        {tm.make_bv_lshl(x, this->num(3, 4)), x, {-1, -1, -1, 0}},
        {tm.make_bv_lshl(x, this->num(4, 4)), x, {-1, -1, -1, -1}},
        {tm.make_bv_lshr(x, this->num(1, 4)), x, {1, 2, 3, -1}},
        {tm.make_bv_ashr(x, this->num(2, 4)), x, {2, 3, 3, 3}},
        {tm.make_bv_ashr(x, this->num(15, 4)), x, {3, 3, 3, 3}},
        {tm.make_bv_extract(2, 2, x), x, {2}},
        {tm.make_bv_extract(3, 0, x), x, {0, 1, 2, 3}},
        {tm.make_bv_zero_extend(0, x), x, {0, 1, 2, 3}},
        {tm.make_bv_sign_extend(3, b), b, {0, 0, 0, 0}},
        {tm.make_bv_zero_extend(2, b), b, {0, -1, -1}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.term->to_str());
        std::size_t const before = this->sink.clauses.size();
        EXPECT_EQ(this->wired(c.from, c.codes), this->blast(c.term));
        EXPECT_EQ(before, this->sink.clauses.size());
    }
    // Concatenation: child 0 is the high part.
    std::vector<unsigned long> cat = this->blast(tm.make_bv_concat(this->bv("x3", 3), y));
    std::vector<unsigned long> high = this->blast(this->bv("x3", 3));
    std::vector<unsigned long> low = this->blast(y);
    low.insert(low.end(), high.begin(), high.end());
    EXPECT_EQ(low, cat);
    // A numeral amount beyond 64 bits shifts everything out.
    std::vector<unsigned long> out = this->blast(tm.make_bv_lshl(x80, tm.make_bv_number(huge, 80)));
    EXPECT_EQ(std::vector<unsigned long>(80, TypeParam::constant(this->wc, false)), out);
}

// Shifters over wide words: stages from 2^i >= w on only choose the fill,
// and no stage number overflows the shift that computes 2^i.
TYPED_TEST(HooksTest, WideShiftersSaturate)
{
    Term_ const* x = this->bv("x", 70);
    Term_ const* s = this->bv("s", 70);
    for (Term_ const* t : {this->tm.make_bv_lshl(x, s), this->tm.make_bv_lshr(x, s), this->tm.make_bv_ashr(x, s)}) {
        EXPECT_EQ(70u, this->blast(t).size());
    }
    // The arithmetic shift keeps the sign bit on top without a gate.
    EXPECT_EQ(this->blast(x).back(), this->blast(this->tm.make_bv_ashr(x, s)).back());
}

TYPED_TEST(HooksTest, ConstantWordsFoldCompletely)
{
    TermManager& tm = this->tm;
    Term_ const* ones = this->num(15, 4);
    struct Case {
        Term_ const* term;
        long value;
    } const cases[] = {
        // Signed comparisons: at the gate level a fresh output forced by its clauses.
        {tm.make_bv_slt(this->num(1, 1), this->num(0, 1)), 1},
        {tm.make_bv_slt(this->num(0, 1), this->num(1, 1)), 0},
        {tm.make_bv_sle(this->num(5, 4), this->num(5, 4)), 1},
        {tm.make_bv_comp(this->num(5, 4), this->num(5, 4)), 1},
        {tm.make_bv_add(ones, this->num(1, 4)), 0},
        {tm.make_bv_neg(this->num(8, 4)), 8},
        {tm.make_bv_neg(this->num(3, 4)), 13},
        {tm.make_bv_sub(this->num(2, 4), this->num(5, 4)), 13},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.term->to_str());
        std::vector<unsigned long> bits = this->blast(c.term);
        for (std::size_t i = 0; i < bits.size(); ++i) {
            bool const v = ((c.value >> i) & 1) != 0;
            if (std::is_same<TypeParam, GateLevel>::value && static_cast<long>(bits[i]) >= 2) {
                BvLit const o = static_cast<BvLit>(static_cast<long>(bits[i]));
                EXPECT_EQ(std::set<bool>{v}, bvtest::forced_values(this->sink.clauses, std::vector<bool>(2, false), 2,
                                                                   this->sink.next, o));
                continue;
            }
            EXPECT_EQ(TypeParam::constant(this->wc, v), bits[i]) << "bit " << i;
        }
    }
    EXPECT_TRUE(this->sink.proxy_of.empty());
}

TYPED_TEST(HooksTest, SignedComparisonOfATermWithItself)
{
    Term_ const* x = this->bv("x", 3);
    // Graph: folds to constants; gate level: six clauses that force the answer.
    std::vector<unsigned long> lt = this->blast(this->tm.make_bv_slt(x, x));
    std::vector<unsigned long> le = this->blast(this->tm.make_bv_sle(x, x));
    if (std::is_same<TypeParam, Graph>::value) {
        EXPECT_EQ(TypeParam::constant(this->wc, false), lt[0]);
        EXPECT_EQ(TypeParam::constant(this->wc, true), le[0]);
        return;
    }
    auto forced = [&](unsigned long out) {
        BvLit const o = static_cast<BvLit>(static_cast<long>(out));
        return bvtest::forced_values(this->sink.clauses, std::vector<bool>(5, false), 5, this->sink.next, o);
    };
    EXPECT_EQ(std::set<bool>{false}, forced(lt[0]));
    EXPECT_EQ(std::set<bool>{true}, forced(le[0]));
}

// Gate level: the unsigned comparison offered a proxy ends in it; when the
// circuit folds to false, the proxy is forced false by a unit clause.
TEST(GateLevelPredicates, UltFoldingToFalseForcesTheProxy)
{
    TermManager tm;
    tm.simplification_enabled = false;
    bv::WordClausifier wc(&tm, nullptr);
    RecordingSink sink;
    sink.proxies = true;
    Term_ const* x = tm.make_constant(tm.make_symbol("x", tm.get_bv_type(4)));
    Term_ const* atom = tm.make_bv_ult(x, tm.make_bv_number(QNumber(0), 4));
    BvLit const r = wc.bit_blast(atom, &sink);
    ASSERT_EQ(1u, sink.proxy_of.size());
    BvLit const p = sink.proxy_of[0].second;
    EXPECT_EQ(p, r);
    EXPECT_EQ((std::vector<std::vector<BvLit>>{{-p}}), sink.clauses);
    // Signed comparisons take the proxy as their output: six clauses, no tie.
    sink.clauses.clear();
    Term_ const* y = tm.make_constant(tm.make_symbol("y", tm.get_bv_type(1)));
    Term_ const* z = tm.make_constant(tm.make_symbol("z", tm.get_bv_type(1)));
    BvLit const s = wc.bit_blast(tm.make_bv_slt(y, z), &sink);
    EXPECT_EQ(sink.proxy_of.back().second, s);
    EXPECT_LE(sink.clauses.size(), 6u + 6u);
}

} // namespace
} // namespace bron
