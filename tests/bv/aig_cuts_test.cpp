// Cuts of and-inverter graphs and the cut-based conversion of bit-blast
// mode 2: the cover table checked for every 16-bit function, the cut
// operations on small cases, the clauses of small cones, and random cones
// whose clauses must define the root as the graph computes it.

#include <gtest/gtest.h>

#include "aig/aig_cut_cnf.h"
#include "aig_random_cones.h"
#include "bv_test_util.h"
#include "theories/bv/aig_word_clausifier.h"

namespace bron {
namespace {

using bv::BvLit;
using bvtest::RecordingSink;
typedef AigManager::Cut Cut;
typedef std::vector<std::vector<BvLit>> Clauses;

// Whether assignment m (bit i = variable i) satisfies cube code c.
bool in_cube(int code, int m)
{
    int const digits[4] = {code / 27, (code / 9) % 3, (code / 3) % 3, code % 3};
    for (int i = 0; i < 4; ++i) {
        if (digits[i] != 2 && digits[i] != ((m >> i) & 1)) {
            return false;
        }
    }
    return true;
}

TEST(AigCoverTable, EveryFunctionIsCoveredExactly)
{
    AigManager::SopTable const& table = AigManager::sop_table();
    EXPECT_EQ(&table, &AigManager::sop_table()); // built once per process
    ASSERT_EQ(65536u, table.size());
    EXPECT_TRUE(table[0].empty());
    for (unsigned t = 1; t < 65536; ++t) {
        unsigned covered = 0;
        for (unsigned char code : table[t]) {
            ASSERT_LT(code, 81);
            for (int m = 0; m < 16; ++m) {
                if (in_cube(code, m)) {
                    ASSERT_TRUE((t >> m) & 1) << "cube " << int(code) << " leaves " << t;
                    covered |= 1u << m;
                }
            }
            // No cube fixes a variable the function ignores.
            int pow3 = 27;
            for (int i = 0; i < 4; ++i, pow3 /= 3) {
                unsigned const neg = (i == 0 ? 0x5555u : i == 1 ? 0x3333u : i == 2 ? 0x0F0Fu : 0x00FFu);
                bool const depends = (t & neg) != ((t & ~neg & 0xFFFF) >> (1 << i));
                if (!depends) {
                    ASSERT_EQ(2, (code / pow3) % 3) << t;
                }
            }
        }
        ASSERT_EQ(t, covered);
    }
    // Irredundant prime covers of the cases the mapping's costs rest on.
    EXPECT_EQ(1u, table[0x8888].size());
    EXPECT_EQ(2u, table[0x7777].size());
    EXPECT_EQ(1u, table[0x8000].size());
    EXPECT_EQ(4u, table[0x7FFF].size());
}

struct CutTest : ::testing::Test {
    AigManager m;
    RecordingSink target;
    hsh::HashMap<unsigned long, BvLit> lits;

    Cut cut(std::vector<unsigned long> leaves)
    {
        Cut c{0, static_cast<std::int16_t>(leaves.size()), 0, {0, 0, 0, 0}};
        for (std::size_t i = 0; i < leaves.size(); ++i) {
            c.leaves[i] = leaves[i];
            c.signature |= 1u << (leaves[i] % 32);
        }
        return c;
    }
    static std::vector<unsigned long> leaves(Cut const& c) { return std::vector<unsigned long>(c.leaves, c.leaves + c.size); }
    AigManager::CutLists cuts_of(unsigned long root)
    {
        AigManager::CutLists cuts;
        std::vector<unsigned long> stack;
        m.enumerate_cuts(stack, root, cuts, 10, [&](unsigned long g) { return lits.find(g & ~1UL) != lits.end(); });
        return cuts;
    }
    BvLit convert(unsigned long root, unsigned long proxy_node = 0, BvLit proxy = bv::l_undef)
    {
        bv::AigClauseSink a;
        a.manager = nullptr;
        a.target = &target;
        a.node_lits = &lits;
        a.level = nullptr;
        a.proxy_node = proxy_node;
        a.proxy_lit = proxy;
        m.aig2cnf_ls(root, a, 0, false);
        return a.root_lit;
    }
};

TEST_F(CutTest, MergeFilterAndMinimize)
{
    // Inputs made in order p, q, r, s, u: u is the youngest.
    unsigned long const r = m.aig_var(2);
    unsigned long const q = m.aig_var(3);
    unsigned long const p = m.aig_var(4);
    unsigned long const s = m.aig_var(5);
    unsigned long const u = m.aig_var(6);
    Cut out;
    ASSERT_TRUE(AigManager::merge_cuts(cut({p, q}), cut({q, r}), out));
    EXPECT_EQ((std::vector<unsigned long>{p, q, r}), leaves(out));
    EXPECT_FALSE(AigManager::merge_cuts(cut({u, s, p}), cut({q, r}), out));
    ASSERT_TRUE(AigManager::merge_cuts(cut({s, p, q, r}), cut({p, r}), out));
    EXPECT_EQ((std::vector<unsigned long>{s, p, q, r}), leaves(out));

    std::vector<Cut> list{cut({p, q})};
    EXPECT_TRUE(AigManager::filter_cut(cut({p, q}), list));
    list = {cut({s, p, q}), cut({u, r})};
    EXPECT_FALSE(AigManager::filter_cut(cut({p, q}), list));
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ((std::vector<unsigned long>{u, r}), leaves(list[0]));

    Cut c = cut({p, q});
    c.truth_table = 0xAAAA;
    EXPECT_TRUE(AigManager::cut_minimize_support(c, false));
    EXPECT_EQ((std::vector<unsigned long>{p}), leaves(c));
    EXPECT_EQ(0xAAAA, c.truth_table);
    c = cut({p, q});
    c.truth_table = 0xCCCC; // only q matters: it moves down to variable 0
    EXPECT_TRUE(AigManager::cut_minimize_support(c, false));
    EXPECT_EQ((std::vector<unsigned long>{q}), leaves(c));
    EXPECT_EQ(0xAAAA, c.truth_table);
    c = cut({p, q});
    c.truth_table = 0;
    EXPECT_FALSE(AigManager::cut_minimize_support(c, false));
    EXPECT_TRUE(AigManager::cut_minimize_support(c, true));
    EXPECT_EQ(0, c.size);
    EXPECT_EQ(0u, c.signature);
}

TEST_F(CutTest, CutsOfAConjunction)
{
    unsigned long const a = m.aig_var(2);
    unsigned long const b = m.aig_var(3);
    struct Case {
        unsigned long root;
        std::uint16_t table;
    } const cases[] = {{m.aig_and(a, b), 0x8888}, {m.aig_and(AigManager::aig_not(a), b), 0x2222}};
    for (Case const& c : cases) {
        AigManager::CutLists cuts = cuts_of(c.root);
        std::vector<Cut> const& list = cuts.find(c.root)->second;
        ASSERT_EQ(2u, list.size());
        EXPECT_EQ((std::vector<unsigned long>{c.root}), leaves(list[0]));
        EXPECT_EQ(0xAAAA, list[0].truth_table);
        EXPECT_EQ((std::vector<unsigned long>{b, a}), leaves(list[1])); // b is younger: variable 0
        EXPECT_EQ(c.table, list[1].truth_table);
    }
    // A node that has a literal is an input: its cone is not entered.
    unsigned long const n = m.aig_and(a, b);
    lits[n] = 7;
    AigManager::CutLists cuts = cuts_of(m.aig_and(n, m.aig_var(4)));
    EXPECT_EQ(1u, cuts.find(n)->second.size());
    EXPECT_TRUE(cuts.find(a) == cuts.end());
}

TEST_F(CutTest, SmallConesGiveTheirCovers)
{
    unsigned long const a = m.aig_var(2);
    unsigned long const b = m.aig_var(3);
    unsigned long const c = m.aig_var(4);
    unsigned long const d = m.aig_var(5);
    unsigned long const ab = m.aig_and(a, b);
    struct Case {
        unsigned long root;
        BvLit root_lit;
        Clauses clauses;
    } const cases[] = {
        // An input: a literal, no clause.
        {a, 2, {}},
        // and(a, b): x first, then b and a as they are first needed.
        {ab, 2, {{-2, 3}, {-2, 4}, {2, -4, -3}}},
        {AigManager::aig_not(ab), -2, {{-2, 3}, {-2, 4}, {2, -4, -3}}},
        // Three conjunctions over four inputs: one node with four leaves (d, c, b, a).
        {m.aig_and(m.aig_and(ab, c), d), 2, {{-2, 3}, {-2, 4}, {-2, 5}, {-2, 6}, {2, -6, -5, -4, -3}}},
        // The constant: the true literal, nothing written.
        {m.aig_true(), bv::l_true, {}},
    };
    for (Case const& cs : cases) {
        SCOPED_TRACE(m.aig2str(cs.root));
        lits.clear();
        target.clauses.clear();
        target.next = 2;
        EXPECT_EQ(cs.root_lit, convert(cs.root));
        EXPECT_EQ(cs.clauses, target.clauses);
        // Converting again writes nothing and gives the same literal.
        EXPECT_EQ(cs.root_lit, convert(cs.root));
        EXPECT_EQ(cs.clauses, target.clauses);
    }
    // The chain's top node costs 50, against 70 for the other cuts.
    unsigned long const top = m.aig_and(m.aig_and(ab, c), d);
    lits.clear();
    hsh::HashMap<unsigned long, int> counts;
    std::vector<unsigned long> stack;
    m.find_parents(stack, top, counts);
    AigManager::CutLists cuts = cuts_of(top);
    m.compute_best_cuts(stack, top, cuts, counts, AigManager::sop_table());
    EXPECT_EQ(4, cuts.find(top)->second.front().size);
    std::vector<unsigned long> nodes;
    m.get_nodes_in_mapping(stack, top, cuts, counts, nodes);
    EXPECT_EQ(std::vector<unsigned long>{top}, nodes);
    // A proxy offered for the root's node is its literal.
    lits.clear();
    target.clauses.clear();
    EXPECT_EQ(-40, convert(AigManager::aig_not(ab), ab, 40));
    EXPECT_EQ(3u, target.clauses.size());
}

// Random cones converted in pieces with shared literals define their roots.
TEST_F(CutTest, RandomConesDefineTheirRoots)
{
    bvtest::check_random_cones(
        [](AigManager& g, unsigned long r, bv::AigClauseSink& a) { g.aig2cnf_ls(r, a, 0, false); });
}

} // namespace
} // namespace bron
