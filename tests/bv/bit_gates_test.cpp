/*
 * Checks the clauses that single logic gates write to a recording sink, and the literals they
 * return. One test runs a table of input patterns and compares literal and clause count. Another
 * takes the same gates over all input combinations and evaluates the recorded clauses under each
 * assignment. The last lifts conjunction to words. All share one sink, so its clauses and its next
 * variable number must be reset before a gate is measured.
 */
#include <gtest/gtest.h>

#include "bv_test_util.h"
#include "theories/bv/word_clausifier.h"

namespace bron {
namespace {

using bv::BvLit;
using bvtest::RecordingSink;

struct GateTest : ::testing::Test {
    TermManager tm;
    bv::WordClausifier wc{&tm, nullptr};
    RecordingSink sink;
};

// Folded gates give a literal and write nothing; the rest take one variable.
TEST_F(GateTest, FoldingTable)
{
    // Literals are signed integers, negated by sign: -a is the negation of variable 2.
    BvLit const a = 2, b = 3, s = 4, T = bv::l_true, F = bv::l_false;
    enum Op { AND, OR, XOR, ITE };
    struct Row {
        Op op;
        BvLit x, y, z;
        BvLit expected; // 0: a new variable with its clauses
        std::size_t clauses;
    };
    // ITE(s, a, -a) needs 4 clauses because it is an equivalence of s and a, as costly as XOR;
    // ITE(s, a, F) needs 3 because it is s AND a.
    std::vector<Row> rows = {
        {AND, a, a, 0, a, 0},  {AND, a, -a, 0, F, 0}, {AND, F, a, 0, F, 0},  {AND, T, b, 0, b, 0},
        {AND, a, T, 0, a, 0},  {AND, a, b, 0, 0, 3},  {OR, a, -a, 0, T, 0},  {OR, T, a, 0, T, 0},
        {OR, F, b, 0, b, 0},   {OR, a, F, 0, a, 0},   {OR, a, a, 0, a, 0},   {OR, a, b, 0, 0, 3},
        {XOR, a, a, 0, F, 0},  {XOR, a, -a, 0, T, 0}, {XOR, T, b, 0, -b, 0}, {XOR, a, F, 0, a, 0},
        {XOR, F, b, 0, b, 0},  {XOR, a, T, 0, -a, 0}, {XOR, a, b, 0, 0, 4},  {ITE, s, a, a, a, 0},
        {ITE, s, F, T, -s, 0}, {ITE, s, T, F, s, 0},  {ITE, F, a, b, b, 0},  {ITE, T, a, b, a, 0},
        {ITE, s, a, -a, 0, 4}, {ITE, s, a, F, 0, 3},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Row const& r = rows[i];
        sink.clauses.clear();
        // Fixes the number the next new variable gets, so a row with expected 0 must return 10.
        sink.next = 10;
        BvLit got = r.op == AND   ? wc.bit_and(&sink, r.x, r.y)
                    : r.op == OR  ? wc.bit_or(&sink, r.x, r.y)
                    : r.op == XOR ? wc.bit_xor(&sink, r.x, r.y)
                                  : wc.bit_ite(&sink, r.x, r.y, r.z);
        EXPECT_EQ(r.expected == 0 ? 10 : r.expected, got) << "row " << i;
        EXPECT_EQ(r.clauses, sink.clauses.size()) << "row " << i;
    }
    // No sharing at the gate level.
    sink.clauses.clear();
    EXPECT_NE(wc.bit_and(&sink, a, b), wc.bit_and(&sink, a, b));
    EXPECT_EQ(6u, sink.clauses.size());
    EXPECT_EQ(-a, wc.bit_not(a));
}

// Every gate over inputs drawn from the constants and three variables with
// their negations: for every assignment of the variables the clauses force
// exactly the gate's value.
TEST_F(GateTest, GatesForceExactlyTheirOutput)
{
    std::vector<BvLit> const in = {1, -1, 2, -2, 3, -3, 4, -4};
    auto check = [&](char const* name, BvLit out, BvLit first_aux, std::function<bool(std::vector<bool> const&)> f) {
        // Bit v of m is the value of variable v + 2: m = 5 makes 2 and 4 true and 3 false.
        for (int m = 0; m < 8; ++m) {
            std::vector<bool> a(5, false);
            for (int v = 0; v < 3; ++v) {
                a[static_cast<std::size_t>(v + 2)] = ((m >> v) & 1) != 0;
            }
            // The gate ran while check's arguments were evaluated, so the sink already holds its
            // clauses. Comparing with a one-element set rejects an output left free (both values)
            // as well as contradictory clauses (no value).
            std::set<bool> got = bvtest::forced_values(sink.clauses, a, first_aux, sink.next, out);
            ASSERT_EQ(std::set<bool>{f(a)}, got) << name;
        }
    };
    using bvtest::value_of;
    for (BvLit x : in) {
        for (BvLit y : in) {
            sink.clauses.clear();
            // Variables 2 to 4 are inputs, so new ones start at 5, clear of them.
            sink.next = 5;
            check("and", wc.bit_and(&sink, x, y), 5, [&](auto& a) { return value_of(x, a) && value_of(y, a); });
            sink.clauses.clear();
            sink.next = 5;
            check("or", wc.bit_or(&sink, x, y), 5, [&](auto& a) { return value_of(x, a) || value_of(y, a); });
            sink.clauses.clear();
            sink.next = 5;
            check("xor", wc.bit_xor(&sink, x, y), 5, [&](auto& a) { return value_of(x, a) != value_of(y, a); });
            for (BvLit s : in) {
                sink.clauses.clear();
                sink.next = 5;
                check("ite", wc.bit_ite(&sink, s, x, y), 5,
                      [&](auto& a) { return value_of(s, a) ? value_of(x, a) : value_of(y, a); });
            }
        }
    }
}

TEST_F(GateTest, WordConjunction)
{
    // Bit 0 (2 and 3) needs a real gate with its 3 clauses; bit 1 has a true input and gives 4,
    // bit 2 a false one and gives -1.
    std::vector<BvLit> x = {2, 1, -1}, y = {3, 4, 5}, out(3, 0);
    wc.word_and(&sink, out, &x, &y);
    EXPECT_EQ(4, out[1]);
    EXPECT_EQ(-1, out[2]);
    EXPECT_EQ(3u, sink.clauses.size());
    std::vector<BvLit> empty, none;
    wc.word_and(&sink, none, &empty, &y);
    EXPECT_TRUE(none.empty());
}

} // namespace
} // namespace bron
