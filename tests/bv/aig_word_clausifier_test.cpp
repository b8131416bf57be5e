// The graph clausifier: Tseitin conversion of cones through the adapter
// sink, and the driver's atoms, bits, backtracking and interface equalities.

#include <gtest/gtest.h>

#include <algorithm>

#include "aig/aig_tseitin.h"
#include "aig_random_cones.h"
#include "bv_test_util.h"
#include "foundation/check.h"
#include "theories/bv/aig_word_clausifier.h"

namespace bron {
namespace {

using bv::BvLit;
using bvtest::RecordingSink;
typedef std::vector<std::vector<BvLit>> Clauses;

struct TseitinTest : ::testing::Test {
    AigManager m;
    RecordingSink target;
    hsh::HashMap<unsigned long, BvLit> lits;
    std::vector<unsigned long> level;

    bv::AigClauseSink adapter()
    {
        bv::AigClauseSink a;
        a.manager = nullptr;
        a.target = &target;
        a.node_lits = &lits;
        a.level = &level;
        return a;
    }
    BvLit convert(unsigned long root, unsigned long proxy_node = 0, BvLit proxy = bv::l_undef)
    {
        bv::AigClauseSink a = adapter();
        a.proxy_node = proxy_node;
        a.proxy_lit = proxy;
        m.aig2cnf_tseitin(root, a);
        return a.root_lit;
    }
};

// Small cones with the clauses and literal order they must give: literals
// are numbered from 2 in the order nodes are encoded.
TEST_F(TseitinTest, ConesGiveTheirDefinitions)
{
    unsigned long const a = m.aig_var(2);
    unsigned long const b = m.aig_var(3);
    unsigned long const c = m.aig_var(4);
    unsigned long const n = m.aig_and(a, b);
    unsigned long const nn = m.aig_and(AigManager::aig_not(a), AigManager::aig_not(b));
    unsigned long const x = m.aig_and(AigManager::aig_not(n), AigManager::aig_not(nn));
    // not ite(a, b, c)
    unsigned long const mux = m.aig_and(AigManager::aig_not(n), AigManager::aig_not(m.aig_and(AigManager::aig_not(a), c)));
    // not maj(a, b, c), a full adder's carry negated
    unsigned long const carry = m.aig_and(AigManager::aig_not(n), AigManager::aig_not(m.aig_and(x, c)));
    struct Case {
        unsigned long root;
        BvLit root_lit;
        Clauses clauses;
    } const cases[] = {
        // An input alone: one literal, no clause.
        {a, 2, {}},
        // and(a, b): a, b, then the root.
        {n, 4, {{-4, 3}, {-4, 2}, {4, -3, -2}}},
        // A single-parent inner conjunction gets no literal of its own.
        {m.aig_and(n, c), 5, {{-5, 4}, {-5, 3}, {-5, 2}, {5, -4, -3, -2}}},
        // A negated inner operand gets a literal of its own and is used negated
    // (c, older than the inner node, is encoded first).
        {m.aig_and(AigManager::aig_not(n), c), 6, {{-5, 4}, {-5, 3}, {5, -4, -3}, {-6, -5}, {-6, 2}, {6, 5, -2}}},
        // A negated root reads its node's literal negated.
        {AigManager::aig_not(n), -4, {{-4, 3}, {-4, 2}, {4, -3, -2}}},
        // An exclusive or: the four clauses of its gate, no literal for its inner conjunctions.
        {x, 4, {{-4, 3, 2}, {-4, -3, -2}, {4, -3, 2}, {4, 3, -2}}},
        // Its negation (an equivalence) reads the same literal negated.
        {AigManager::aig_not(x), -4, {{-4, 3, 2}, {-4, -3, -2}, {4, -3, 2}, {4, 3, -2}}},
        // Under a conjunction it keeps a literal of its own rather than being
        // flattened (c is encoded first).
        {m.aig_and(x, c), 6, {{-5, 4, 3}, {-5, -4, -3}, {5, -4, 3}, {5, 4, -3}, {-6, 5}, {-6, 2}, {6, -5, -2}}},
        // A multiplexer: the six clauses of its gate over selector a and data
        // b and c, no literal for its inner conjunctions.
        {AigManager::aig_not(mux), -5, {{-5, -4, -3}, {-5, 4, -2}, {5, -4, 3}, {5, 4, 2}, {-5, -3, -2}, {5, 3, 2}}},
        // A full adder's carry: the six clauses of a majority gate, no literal
        // for the exclusive or below it or for its inner conjunctions.
        {AigManager::aig_not(carry), -5, {{5, 4, 3}, {5, 4, 2}, {5, 3, 2}, {-5, -4, -3}, {-5, -4, -2}, {-5, -3, -2}}},
    };
    for (auto const& cs : cases) {
        SCOPED_TRACE(m.aig2str(cs.root));
        lits.clear();
        level.clear();
        target.clauses.clear();
        target.next = 2;
        EXPECT_EQ(cs.root_lit, convert(cs.root));
        EXPECT_EQ(cs.clauses, target.clauses);
        EXPECT_EQ(lits.size(), level.size());
    }
}

TEST_F(TseitinTest, SharedNodesProxiesAndRepeats)
{
    unsigned long const a = m.aig_var(2);
    unsigned long const b = m.aig_var(3);
    unsigned long const c = m.aig_var(4);
    unsigned long const d = m.aig_var(5);
    unsigned long const n = m.aig_and(a, b);
    // n has two parents in the cone: it gets a literal of its own.
    unsigned long const root = m.aig_nosimpl_and(m.aig_nosimpl_and(n, c), m.aig_nosimpl_and(n, d));
    BvLit const r = convert(root, root, 50);
    EXPECT_EQ(50, r);
    EXPECT_NE(lits.end(), lits.find(n));
    EXPECT_EQ(5, target.next - 2) << "a, b, n, c and d take fresh literals, the root the proxy";
    std::size_t const written = target.clauses.size();
    // Converting again writes nothing and answers the same literal.
    EXPECT_EQ(50, convert(root & ~1UL));
    EXPECT_EQ(written, target.clauses.size());
}

// A cone that reaches the constant node (only unsimplified graphs can) gives
// it the true literal, never a free variable.
TEST_F(TseitinTest, ConstantNodeIsTheTrueBit)
{
    unsigned long const a = m.aig_var(2);
    unsigned long const root = m.aig_nosimpl_and(m.aig_true(), a);
    BvLit const r = convert(root);
    EXPECT_EQ(bv::l_true, lits.find(m.aig_true())->second);
    EXPECT_EQ(3, r);
    EXPECT_EQ((Clauses{{-3, 2}, {3, -2}}), target.clauses);
}

// Random cones converted in pieces with shared literals define their roots.
TEST_F(TseitinTest, RandomConesDefineTheirRoots)
{
    bvtest::check_random_cones([](AigManager& g, unsigned long r, bv::AigClauseSink& a) { g.aig2cnf_tseitin(r, a); });
}

struct AigClausifierTest : ::testing::Test {
    TermManager tm;
    bv::AigWordClausifier wc{&tm, nullptr};
    RecordingSink sink;

    AigClausifierTest() { tm.simplification_enabled = false; }
    Term_ const* bv(char const* name, std::size_t w) { return tm.make_constant(tm.make_symbol(name, tm.get_bv_type(w))); }
};

TEST_F(AigClausifierTest, ConstantAtomsWriteNothing)
{
    Term_ const* x = bv("x", 4);
    sink.proxies = true;
    EXPECT_EQ(bv::l_false, wc.bit_blast(tm.make_bv_ult(x, x), &sink));
    EXPECT_EQ(bv::l_true, wc.bit_blast(tm.make_bv_ule(x, x), &sink));
    EXPECT_EQ(bv::l_true, wc.bit_blast(tm.make_equal(x, x), &sink));
    EXPECT_TRUE(sink.clauses.empty());
    EXPECT_TRUE(sink.proxy_of.empty()) << "no proxy is asked for a constant root";
}

TEST_F(AigClausifierTest, PopForgetsNodeLiteralsAndReencodes)
{
    Term_ const* x = bv("x", 3);
    Term_ const* y = bv("y", 3);
    Term_ const* atom = tm.make_bv_ult(x, y);
    wc.push_backtrack_point();
    BvLit const first = wc.bit_blast(atom, &sink);
    std::size_t const written = sink.clauses.size();
    EXPECT_GT(written, 0u);
    wc.pop_backtrack_point();
    EXPECT_TRUE(wc.is_cached(atom)) << "graph references stay across the pop";
    BvLit const again = wc.bit_blast(atom, &sink);
    EXPECT_NE(first, again);
    EXPECT_EQ(2 * written, sink.clauses.size());
    // Encoded outside any backtrack point, the cone stays encoded.
    EXPECT_EQ(again, wc.bit_blast(atom, &sink));
    EXPECT_EQ(2 * written, sink.clauses.size());
    EXPECT_THROW(wc.pop_backtrack_point(), bv::WordClausifierInterface::error);
}

TEST_F(AigClausifierTest, OnlyLeavesExposeBits)
{
    Term_ const* x = bv("x", 2);
    Term_ const* y = bv("y", 2);
    Term_ const* sum = tm.make_bv_add(x, y);
    wc.notify_interface_term(sum, &sink);
    EXPECT_TRUE(sink.clauses.empty()) << "notifying builds graph nodes only";
    std::vector<BvLit> bits{7};
    EXPECT_FALSE(wc.get_bits(sum, bits));
    EXPECT_EQ(std::vector<BvLit>{7}, bits);
    EXPECT_TRUE(wc.get_bits(x, bits));
    EXPECT_EQ((std::vector<BvLit>{bv::l_undef, bv::l_undef}), bits);
    wc.bit_blast(tm.make_equal(sum, x), &sink);
    EXPECT_TRUE(wc.get_bits(x, bits));
    EXPECT_TRUE(bits[0] >= 2 && bits[1] >= 2);
    Term_ const* k = tm.make_bv_number(QNumber(2), 2);
    wc.notify_interface_term(k, &sink);
    EXPECT_TRUE(wc.get_bits(k, bits));
    EXPECT_EQ((std::vector<BvLit>{bv::l_false, bv::l_true}), bits);
}

TEST_F(AigClausifierTest, SetBitsGivesInputsTheirLiteralsOrTies)
{
    Term_ const* x = bv("x", 2);
    Term_ const* y = bv("y", 2);
    wc.set_bits(x, &sink, {40, -41});
    EXPECT_TRUE(sink.clauses.empty());
    wc.bit_blast(tm.make_equal(x, y), &sink);
    bool uses = false;
    for (auto const& c : sink.clauses) {
        uses = uses || std::find(c.begin(), c.end(), 40) != c.end() || std::find(c.begin(), c.end(), -41) != c.end();
    }
    EXPECT_TRUE(uses) << "the atom's clauses read x through the given literals";
    // A cached compound term is tied to the given bits, bit by bit.
    Term_ const* sum = tm.make_bv_add(x, y);
    wc.notify_interface_term(sum, &sink);
    sink.clauses.clear();
    wc.set_bits(sum, &sink, {60, 61});
    std::size_t ties = 0;
    for (auto const& c : sink.clauses) {
        ties += (c.size() == 2 && (std::abs(c[0]) >= 60 || std::abs(c[1]) >= 60)) ? 1 : 0;
    }
    EXPECT_EQ(4u, ties);
}

TEST_F(AigClausifierTest, TheoryEqualities)
{
    Term_ const* x = bv("x", 3);
    Term_ const* b = bv("b", 1);
    EXPECT_TRUE(wc.bit_blast_theory_eq(9, x, x, &sink));
    EXPECT_EQ((Clauses{{9}}), sink.clauses);
    sink.clauses.clear();
    EXPECT_FALSE(wc.bit_blast_theory_eq(9, b, tm.make_bv_not(b), &sink));
    EXPECT_TRUE(sink.clauses.empty());
    // A one-bit equality already encoded is tied to a new literal by two clauses.
    Term_ const* c = bv("c", 1);
    EXPECT_TRUE(wc.bit_blast_theory_eq(20, b, c, &sink));
    std::size_t const first = sink.clauses.size();
    EXPECT_TRUE(wc.bit_blast_theory_eq(21, b, c, &sink));
    EXPECT_EQ(first + 2, sink.clauses.size());
}

// A clausifier whose bvnot hook leaves a word with a null reference.
struct BrokenAigNot : bv::AigWordClausifier {
    BrokenAigNot(TermManager* tm) : AigWordClausifier(tm, nullptr) {}
    void broken_not(Term_ const* t)
    {
        Refs* v = new_refs();
        *v = *lookup(t->get_child(0));
        v->back() = 0;
        store(t, v);
    }
};

TEST_F(AigClausifierTest, BrokenWordsStopCheckedBuilds)
{
    if (!checked_build) {
        GTEST_SKIP() << "the invariant checks are compiled out";
    }
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    BrokenAigNot broken(&tm);
    Term_ const* x = bv("x", 3);
    broken.bit_blast(x, &sink);
    broken.register_hook(SymbolTag::BV_NOT, static_cast<bv::AigWordClausifier::Hook>(&BrokenAigNot::broken_not));
    EXPECT_DEATH(broken.bit_blast(tm.make_bv_not(x), &sink), "word_defined");
}

TEST_F(AigClausifierTest, UnsupportedTermsAreRefused)
{
    Term_ const* x = bv("x", 4);
    Term_ const* y = bv("y", 4);
    Term_ const* i = tm.make_constant(tm.make_symbol("i", tm.get_integer_type()));
    Term_ const* j = tm.make_constant(tm.make_symbol("j", tm.get_integer_type()));
    Term_ const* atom = tm.make_and(tm.make_bv_ult(x, y), tm.make_equal(i, j));
    try {
        wc.bit_blast(atom, &sink);
        FAIL() << "an integer leaf was bit-blasted";
    } catch (Exception const& e) {
        EXPECT_EQ("not supported! " + j->to_shallow_str(), e.what());
    }
    // What was cached before the failure goes with the atom.
    wc.retract_upto(atom);
    EXPECT_FALSE(wc.is_cached(x));
}

} // namespace
} // namespace bron
