/*
 * Exercises the graph store directly: numbering and sharing of nodes, folding of conjunctions,
 * growth of the table, the two text printers and the uniqueness check. References carry negation
 * in their low bit, so tests flip polarity without creating nodes and reach the shared node
 * through `AigManager::node`. Ids follow creation order and decide which operand is stored left,
 * so many expected values depend on the order in which a test builds its nodes. Random graphs
 * complement the hand-picked folding cases by comparing each conjunction with 64-bit truth tables.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>
#include <unordered_map>

#include "aig/aig_manager.h"
#include "foundation/check.h"

namespace bron {
namespace {

typedef unsigned long Ref;

// `m` must stay declared before `x`, `y` and `z`, whose initializers use it. With the constant
// holding id 1, the three variables get ids 2, 3 and 4, and the first node a test adds gets 5.
struct AigTest : ::testing::Test {
    AigManager m;
    Ref x = m.aig_var(1);
    Ref y = m.aig_var(2);
    Ref z = m.aig_var(3);
    static Ref no(Ref a) { return AigManager::aig_not(a); }
    std::uint64_t id(Ref a) const { return AigManager::node(a)->id; }
};

TEST_F(AigTest, VariablesAndIds)
{
    EXPECT_EQ(m.aig_true(), m.aig_var(0));
    EXPECT_EQ(m.aig_false(), no(m.aig_true()));
    EXPECT_EQ(x, m.aig_var(1));
    EXPECT_EQ(1u, id(m.aig_true()));
    EXPECT_EQ(2u, id(x));
    EXPECT_EQ(3u, id(y));
    Ref n = m.aig_and(y, x);
    EXPECT_EQ(5u, id(n));
    EXPECT_EQ(n, m.aig_and(x, y));
    EXPECT_EQ(x, AigManager::node(n)->left); // smaller id first
    // Id 6 shows that the repeated conjunction above took no id.
    EXPECT_EQ(6u, id(m.aig_var(-4)));
    EXPECT_EQ(static_cast<std::uint64_t>(-4L), AigManager::node(m.aig_var(-4))->left);

    // The unsimplified constructor still orders operands by id: the constant, id 1, goes left
    // although it is passed second.
    Ref c = m.aig_nosimpl_and(x, m.aig_true());
    EXPECT_EQ(m.aig_true(), AigManager::node(c)->left);
    Ref d = m.aig_nosimpl_and(x, x);
    EXPECT_EQ(AigManager::node(d)->left, AigManager::node(d)->right);
}

TEST_F(AigTest, Components)
{
    Ref n = m.aig_and(x, no(y));
    bool neg, n0, n1;
    AigManager::Aig_ *node, *node0, *node1;
    Ref c0, c1;
    m.aig_get_components(no(n), &neg, &node, &c0, &node0, &n0, &c1, &node1, &n1);
    EXPECT_TRUE(neg);
    EXPECT_EQ(AigManager::node(n), node);
    EXPECT_EQ(x, c0);
    EXPECT_FALSE(n0);
    EXPECT_EQ(no(y), c1);
    EXPECT_TRUE(n1);
    // A leaf has no operands, so the first component is the reference itself with its sign, and
    // the second is empty.
    m.aig_get_components(no(x), &neg, &node, &c0, &node0, &n0, &c1, &node1, &n1);
    EXPECT_EQ(no(x), c0);
    EXPECT_TRUE(n0);
    EXPECT_EQ(0u, c1);
    EXPECT_EQ(nullptr, node1);
}

// Each row: the two operands, built from the fixture, and the expected result.
TEST_F(AigTest, FoldingRules)
{
    // `N` and `P` clash on x, while `N` and `M` differ only in the sign of y. Those two relations
    // drive the rows for rules 3b, 5 and 9.
    Ref N = m.aig_and(x, y);
    Ref M = m.aig_and(x, no(y));
    Ref P = m.aig_and(no(x), z);
    Ref T = m.aig_true(), F = m.aig_false();
    // Counted after `N`, `M` and `P` exist, so any later increase comes from the conjunctions
    // under test.
    std::size_t before = m.node_count();
    struct Row {
        char const* what;
        Ref a, b, expected;
    };
    // For rule 9, not (x and y) together with not (x and not y) leaves no value for y when x
    // holds, so the result is not x. For rule 6, `N` implies x, which already makes not `P` true,
    // so `N` absorbs it.
    std::vector<Row> rows = {
        {"x and x", x, x, x},
        {"x and not x", x, no(x), F},
        {"N and not N", N, no(N), F},
        {"not N and N", no(N), N, F},
        {"x and true", x, T, x},
        {"false and x", F, x, F},
        {"true and true", T, T, T},
        {"N and x (rule 7)", N, x, N},
        {"x and N (rule 8)", x, N, N},
        {"N and not x (rule 1)", N, no(x), F},
        {"not x and N (rule 2)", no(x), N, F},
        {"N and P (rule 3b)", N, P, F},
        {"not M and N (rule 5)", no(M), N, N},
        {"N and not P (rule 6)", N, no(P), N},
        {"not N and not M (rule 9 i)", no(N), no(M), no(x)},
        {"not M and not N (rule 9 ii)", no(M), no(N), no(x)},
    };
    for (Row const& r : rows) {
        EXPECT_EQ(r.expected, m.aig_and(r.a, r.b)) << r.what;
    }
    EXPECT_EQ(before, m.node_count());
    // Operand rewriting, then a new node.
    EXPECT_EQ(M, m.aig_and(no(N), x)); // and(not y, x), found stored
    EXPECT_EQ(before, m.node_count());
    // Not `P` means x or not z; given z, only x remains to be required.
    Ref r = m.aig_and(no(P), z); // and(x, z): a new node
    EXPECT_EQ(before + 1, m.node_count());
    EXPECT_EQ(x, AigManager::node(r)->left);
    EXPECT_EQ(z, AigManager::node(r)->right);
}

TEST_F(AigTest, TheTableGrowsBeforeTheInsertionPastTheLoadBound)
{
    // The constant and three variables are stored; fill to 21 nodes.
    for (int v = 4; v <= 20; ++v) {
        m.aig_var(v);
    }
    // 21 nodes in 31 buckets is a load of about 0.68, and 22 is about 0.71. The bound lies between
    // them, and since the load is tested before inserting, the 22nd node still goes into the old
    // table and the next call grows it.
    ASSERT_EQ(21u, m.node_count());
    m.aig_var(1);
    EXPECT_EQ(31u, m.bucket_count());
    m.aig_var(21);
    ASSERT_EQ(22u, m.node_count());
    EXPECT_EQ(31u, m.bucket_count());
    EXPECT_EQ(x, m.aig_var(1)); // finds the node, but rehashes first
    EXPECT_GT(m.bucket_count(), 31u);
    // The reference taken before the rehash must still reach its node, so growth may not move
    // nodes.
    EXPECT_EQ(1u, AigManager::node(x)->left);
    EXPECT_EQ(y, m.aig_var(2));
}

// Truth table over six inputs as one word; bit i is the value under
// assignment i, input k read from bit k - 1 of i.
struct TruthTables {
    AigManager& m;
    // Keyed by node id, which restarts at 1 in each manager, so a memo must not outlive or be
    // shared between graphs.
    std::unordered_map<std::uint64_t, std::uint64_t> of_node;

    std::uint64_t operator()(Ref r)
    {
        std::function<std::uint64_t(AigManager::Aig_ const*)> node = [&](AigManager::Aig_ const* n) {
            auto it = of_node.find(n->id);
            if (it != of_node.end()) {
                return it->second;
            }
            std::uint64_t t;
            if (AigManager::is_leaf(n)) {
                int v = static_cast<int>(n->left);
                t = 0;
                for (int i = 0; i < 64; ++i) {
                    // Testing for variable 0 first gives the constant all ones and avoids a shift
                    // by -1. Variable 1 reads bit 0 of i, so it is true at every odd i.
                    if (v == 0 || ((i >> (v - 1)) & 1) != 0) {
                        t |= 1ULL << i;
                    }
                }
            } else {
                t = (*this)(n->left) & (*this)(n->right);
            }
            of_node[n->id] = t;
            return t;
        };
        std::uint64_t t = node(AigManager::node(r));
        return AigManager::is_negated(r) ? ~t : t;
    }
};

TEST(AigRandom, EveryConjunctionHasTheTruthTableOfItsOperands)
{
    std::mt19937 rng(44);
    for (int round = 0; round < 40; ++round) {
        AigManager m;
        TruthTables tt{m, {}};
        int inputs = 1 + static_cast<int>(rng() % 6);
        std::vector<Ref> pool{m.aig_true()};
        for (int v = 1; v <= inputs; ++v) {
            pool.push_back(m.aig_var(v));
        }
        for (int step = 0; step < 300; ++step) {
            // The xor flips the negation bit, so the constant in the pool also supplies false.
            Ref a = pool[rng() % pool.size()] ^ (rng() & 1);
            Ref b = pool[rng() % pool.size()] ^ (rng() & 1);
            Ref c = m.aig_and(a, b);
            ASSERT_EQ(tt(a) & tt(b), tt(c)) << m.aig2str(a) << " & " << m.aig2str(b) << " gave " << m.aig2str(c);
            pool.push_back(c);
            AigManager::Aig_ const* n = AigManager::node(c);
            if (!AigManager::is_leaf(n)) {
                // Strict order also rules out a stored node with two operands on the same node;
                // with the next check, operands are older than their node, so the graph has no
                // cycle.
                ASSERT_LT(AigManager::node(n->left)->id, AigManager::node(n->right)->id);
                ASSERT_LT(AigManager::node(n->right)->id, n->id);
            }
        }
    }
}

TEST_F(AigTest, ExpressionText)
{
    Ref n = m.aig_and(x, y);
    EXPECT_EQ("(and v1 v2)", m.aig2str(n));
    EXPECT_EQ("(not v0)", m.aig2str(m.aig_false()));
    EXPECT_EQ("v-7", m.aig2str(m.aig_var(-7)));
    Ref first = m.aig_and(n, z);
    Ref second = m.aig_and(n, m.aig_var(4));
    Ref shared = m.aig_and(first, second);
    // Operand order follows age: z is older than `n` and prints first, while variable 4 is younger
    // and prints second.
    EXPECT_EQ("(and (and v3 (and v1 v2)) (and (and v1 v2) v4))", m.aig2str(shared)); // once per path
}

std::string aiger(AigManager& m, Ref r)
{
    std::ostringstream out;
    m.aig2aiger(r, out);
    return out.str();
}

TEST_F(AigTest, AigerText)
{
    EXPECT_EQ("aag 1 1 0 1 0\n2\n2\n", aiger(m, x));
    EXPECT_EQ("aag 1 1 0 1 0\n2\n3\n", aiger(m, no(x)));
    // The header gives the highest index, inputs, latches, outputs and conjunctions: 2 inputs and
    // 1 conjunction make 3. A literal is twice its index, plus 1 if negated.
    EXPECT_EQ("aag 3 2 0 1 1\n2\n4\n6\n6 4 2\n", aiger(m, m.aig_and(x, y)));
    // The constant is AIGER's own literal, never an input.
    EXPECT_EQ("aag 0 0 0 1 0\n1\n", aiger(m, m.aig_true()));
    EXPECT_EQ("aag 0 0 0 1 0\n0\n", aiger(m, m.aig_false()));
    EXPECT_EQ("aag 2 1 0 1 1\n2\n4\n4 1 2\n", aiger(m, m.aig_nosimpl_and(x, m.aig_true())));
    // A shared node is written once.
    Ref n = m.aig_and(x, y);
    Ref top = m.aig_and(m.aig_and(n, z), m.aig_and(n, m.aig_var(4)));
    std::string text = aiger(m, top);
    // Four inputs plus `n`, its two parents and the top make 8; writing `n` once per parent would
    // give five conjunctions.
    EXPECT_EQ(0u, text.rfind("aag 8 4 0 1 4\n", 0)) << text;
}

TEST(AigDeep, PrintersWalkADeepChainWithoutRecursion)
{
    AigManager m;
    Ref r = m.aig_var(1);
    int const depth = 200000;
    for (int v = 2; v <= depth; ++v) {
        // `r` exists before the new variable, so it is the left operand and the nesting appears at
        // the very start of the text.
        r = m.aig_and(AigManager::aig_not(r), m.aig_var(v));
    }
    std::string s = m.aig2str(r);
    EXPECT_EQ(0u, s.rfind("(and (not (and (not", 0));
    std::ostringstream out;
    m.aig2aiger(r, out);
    // 200000 inputs and 199999 conjunctions give the highest index 399999.
    EXPECT_EQ(0u, out.str().rfind("aag 399999 200000 0 1 199999\n", 0));
}

// A node whose operands a probe overwrote with another node's: two stored
// nodes then share operands, which the checked build finds when the store
// doubles and when the graph goes.
TEST(AigInvariants, DuplicateNodesStopCheckedBuilds)
{
    if (!checked_build) {
        GTEST_SKIP() << "the invariant checks are compiled out";
    }
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    auto corrupt = [](AigManager& m) {
        Ref a = m.aig_and(m.aig_var(1), m.aig_var(2));
        Ref b = m.aig_and(m.aig_var(1), m.aig_var(3));
        AigManager::node(b)->left = AigManager::node(a)->left;
        AigManager::node(b)->right = AigManager::node(a)->right;
        EXPECT_FALSE(m.nodes_unique());
    };
    // Nothing is added after the corruption, so the check that fires is the one made when `m` is
    // destroyed.
    EXPECT_DEATH(
        {
            AigManager m;
            corrupt(m);
        },
        "nodes_unique");
    // Growing to 3000 nodes forces the table to double. Should that check stay silent, the abort
    // ends the process before `m` is destroyed, so the destruction check cannot supply the
    // expected text.
    EXPECT_DEATH(
        {
            AigManager m;
            corrupt(m);
            for (int i = 4; m.node_count() < 3000; ++i) {
                m.aig_and(m.aig_var(i), m.aig_var(i + 1));
            }
            std::abort(); // not reached: the check fires first
        },
        "nodes_unique");
    // The counterpart without corruption: it grows through the same doublings and must pass every
    // check, including the one at destruction.
    AigManager sound;
    for (int i = 1; sound.node_count() < 3000; ++i) {
        sound.aig_and(sound.aig_var(i), sound.aig_not(sound.aig_var(i + 1)));
    }
    EXPECT_TRUE(sound.nodes_unique());
}

} // namespace
} // namespace bron
