/*
 * Checks the gate and word circuits over and-inverter graphs against ordinary machine arithmetic.
 * One test pins the shapes: how many nodes a gate adds, which references coincide, and what empty
 * or identical words give. The other builds random words of up to four bits, makes each circuit
 * once, and then evaluates words and circuits together through eval for every input assignment.
 */
#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

#include "theories/bv/aig_circuits.h"

namespace bron {
namespace {

typedef unsigned long Ref;

// The value of a reference when input v has bit v - 1 of m.
bool eval(Ref r, unsigned m, std::unordered_map<AigManager::Aig_ const*, bool>& memo)
{
    // The memo is keyed by node and holds the value before negation, so a reference and its
    // complement share one entry and the sign is applied only on return.
    AigManager::Aig_ const* n = AigManager::node(r);
    auto it = memo.find(n);
    bool v;
    if (it != memo.end()) {
        v = it->second;
    } else if (AigManager::is_leaf(n)) {
        // A leaf keeps its variable number in left; number 0 is the constant true, and false is
        // its negated reference.
        int k = static_cast<int>(n->left);
        v = k == 0 || ((m >> (k - 1)) & 1) != 0;
        memo[n] = v;
    } else {
        v = eval(n->left, m, memo) && eval(n->right, m, memo);
        memo[n] = v;
    }
    return AigManager::is_negated(r) ? !v : v;
}

TEST(AigCircuits, GateShapes)
{
    AigManager m;
    Ref a = m.aig_var(1), b = m.aig_var(2);
    std::uint64_t before = m.get_next_id();
    Ref o = bv::aig_xor(m, a, b);
    EXPECT_EQ(before + 3, m.get_next_id()); // p, q, o
    // This compares references, not values, so it relies on the manager returning the existing
    // node for a gate it has already built.
    EXPECT_EQ(o, AigManager::aig_not(bv::aig_iff(m, a, b)));
    EXPECT_EQ(AigManager::aig_not(m.aig_and(AigManager::aig_not(a), AigManager::aig_not(b))), bv::aig_or(m, a, b));
    EXPECT_EQ(a, bv::aig_ite(m, m.aig_true(), a, b));
    std::vector<Ref> empty;
    EXPECT_EQ(m.aig_true(), bv::aig_word_equal(m, empty, empty));
    // Two empty words are equal, so strict less-than is false while less-or-equal is true.
    EXPECT_EQ(m.aig_false(), bv::aig_word_ult(m, empty, empty));
    EXPECT_EQ(m.aig_true(), bv::aig_word_ule(m, empty, empty));
    std::vector<Ref> x = {a, b};
    EXPECT_EQ(m.aig_true(), bv::aig_word_equal(m, x, x));
    EXPECT_EQ(m.aig_false(), bv::aig_word_ult(m, x, x));
}

// Widths 1 to 4, bits drawn from inputs, constants and (in y) x's own bits:
// every circuit has the right value under every assignment.
TEST(AigCircuits, CircuitsHaveTheirTruthTables)
{
    std::mt19937 rng(109);
    for (std::size_t w = 1; w <= 4; ++w) {
        for (int pattern = 0; pattern < 20; ++pattern) {
            AigManager m;
            int next = 1;
            std::vector<Ref> x(w), y(w);
            for (Ref& r : x) {
                int k = static_cast<int>(rng() % 4);
                r = k == 0 ? m.aig_true() : k == 1 ? m.aig_false() : m.aig_var(next++);
            }
            for (std::size_t i = 0; i < w; ++i) {
                int k = static_cast<int>(rng() % 6);
                // Reusing x's bit or its complement makes equal and opposite inputs meet in one
                // gate, where simplification applies.
                y[i] = k == 0   ? m.aig_true()
                       : k == 1 ? m.aig_false()
                       : k == 2 ? x[i]
                       : k == 3 ? AigManager::aig_not(x[i])
                                : m.aig_var(next++);
            }
            Ref eq = bv::aig_word_equal(m, x, y);
            Ref lt = bv::aig_word_ult(m, x, y);
            Ref le = bv::aig_word_ule(m, x, y);
            std::vector<Ref> conj(w);
            bv::aig_word_and(m, conj, x, y);
            // There are next - 1 inputs, at most 8 at width 4, hence up to 256 assignments.
            for (unsigned a = 0; a < (1u << (next - 1)); ++a) {
                // Values depend on the assignment, so the memo cannot outlive one pass.
                std::unordered_map<AigManager::Aig_ const*, bool> memo;
                unsigned X = 0, Y = 0, C = 0;
                for (std::size_t i = 0; i < w; ++i) {
                    // Bit i weighs 2^i, so position 0 is the least significant, as the ordering
                    // circuits must assume too.
                    X |= static_cast<unsigned>(eval(x[i], a, memo)) << i;
                    Y |= static_cast<unsigned>(eval(y[i], a, memo)) << i;
                    C |= static_cast<unsigned>(eval(conj[i], a, memo)) << i;
                }
                ASSERT_EQ(X == Y, eval(eq, a, memo));
                ASSERT_EQ(X < Y, eval(lt, a, memo));
                ASSERT_EQ(X <= Y, eval(le, a, memo));
                ASSERT_EQ(X & Y, C);
            }
        }
    }
}

} // namespace
} // namespace bron
