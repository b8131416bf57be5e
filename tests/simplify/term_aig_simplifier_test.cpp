/*
 * Checks that a Boolean formula turned into an and-inverter graph and back keeps its meaning.
 * Calling simp on a term makes the whole round trip, while term2aig stops at the graph, so two
 * formulas can be compared by the number of their node. Fixed cases compare exact term pointers,
 * which works because one manager builds both sides. Random formulas are compared by truth table
 * through eval.
 */
#include <gtest/gtest.h>

#include <random>

#include "simplify/term_aig_simplifier.h"
#include "terms/term_manager.h"

namespace bron {
namespace {

struct AigRoundTrip : ::testing::Test {
    // Has to stay the first member: simp takes its address, and the initialisers of a and b build
    // terms in it through atom().
    TermManager tm;
    TermAigSimplifier simp{&tm, nullptr};
    Term_ const* atom(char const* name) { return tm.make_constant(tm.make_symbol(name, tm.get_bool_type())); }
    Term_ const* a = atom("a");
    Term_ const* b = atom("b");
    SymbolTag::tag tag(Term_ const* t) { return tm.get_tag(t->get_symbol()); }
};

TEST_F(AigRoundTrip, TableOfCases)
{
    Term_ const* T = tm.make_true();
    Term_ const* F = tm.make_false();
    struct Row {
        char const* what;
        Term_ const* in;
        Term_ const* out;
    };
    std::vector<Row> rows = {
        {"true", T, T},
        {"false", F, F},
        {"(and a (not a))", tm.make_and(a, tm.make_not(a)), F},
        {"(or a (not a))", tm.make_or(a, tm.make_not(a)), T},
        {"(and a a)", tm.make_and(a, a), a},
        {"(not (not a))", tm.make_not(tm.make_not(a)), a},
        {"(or a b)", tm.make_or(a, b), tm.make_or(a, b)},
        {"(and a b)", tm.make_and(a, b), tm.make_and(a, b)},
        {"(iff a a)", tm.make_iff(a, a), T},
    };
    for (Row const& r : rows) {
        EXPECT_EQ(r.out, simp(r.in)) << r.what;
    }
    // Only the root's tag is checked, so the order in which the two arguments come back is left
    // open.
    EXPECT_EQ(SymbolTag::OR, tag(simp(tm.make_or(b, a))));
    EXPECT_EQ(simp.get_aig_manager()->aig_true(), simp.term2aig(T));
}

TEST_F(AigRoundTrip, AtomsKeepTheirVariablesAndAreListed)
{
    Term_ const* p = atom("p");
    Term_ const* q = atom("q");
    EXPECT_EQ("v0\n", simp.aig2str(simp.term2aig(tm.make_true())));
    simp.term2aig(p); // p is met first
    unsigned long r = simp.term2aig(tm.make_and(p, q));
    EXPECT_EQ("(and v1 v2)\n1 --> p\n2 --> q\n", simp.aig2str(r));
    unsigned long again = simp.term2aig(tm.make_and(q, p));
    // Swapping the arguments of the conjunction leads to the same node, so the graph does not
    // depend on their order.
    EXPECT_EQ(r, again);
    EXPECT_EQ(p, simp.aig_term(1));
    // Only variables 1 and 2 were given to atoms, so 3 has no term. Variable 0 is the constant,
    // shown as v0 above, and has no atom either.
    EXPECT_THROW(simp.aig_term(3), TermAigSimplifier::error);
    EXPECT_THROW(simp.aig_term(0), Exception);
}

// The value of a formula over the connectives under an assignment of its atoms.
bool eval(TermManager& tm, Term_ const* t, std::vector<Term_ const*> const& atoms, unsigned m)
{
    // The constants are handled before the switch because they are not in atoms and would
    // otherwise end in the failure at the bottom.
    if (t == tm.make_true()) {
        return true;
    }
    if (t == tm.make_false()) {
        return false;
    }
    switch (tm.get_tag(t->get_symbol())) {
    case SymbolTag::AND: return eval(tm, t->get_child(0), atoms, m) && eval(tm, t->get_child(1), atoms, m);
    case SymbolTag::OR: return eval(tm, t->get_child(0), atoms, m) || eval(tm, t->get_child(1), atoms, m);
    case SymbolTag::NOT: return !eval(tm, t->get_child(0), atoms, m);
    case SymbolTag::IFF: return eval(tm, t->get_child(0), atoms, m) == eval(tm, t->get_child(1), atoms, m);
    default:
        for (std::size_t i = 0; i < atoms.size(); ++i) {
            if (atoms[i] == t) {
                // Bit i of m is the value of atoms[i]. With m = 5, binary 0101, the first and
                // third atoms are true and the others false.
                return ((m >> i) & 1) != 0;
            }
        }
        ADD_FAILURE() << "unexpected term " << t->to_shallow_str();
        return false;
    }
}

TEST_F(AigRoundTrip, RandomFormulasComeBackEquivalent)
{
    // A fixed seed gives the same sequence on each run, so a failing formula can be reproduced.
    std::mt19937 rng(3114);
    std::vector<Term_ const*> atoms = {a, b, atom("c"), atom("d")};
    for (int round = 0; round < 200; ++round) {
        std::vector<Term_ const*> pool = atoms;
        pool.push_back(tm.make_true());
        pool.push_back(tm.make_false());
        // Each step pushes exactly one term, so the pool grows from 6 to 18 and later steps can
        // nest earlier results.
        for (int step = 0; step < 12; ++step) {
            Term_ const* x = pool[rng() % pool.size()];
            Term_ const* y = pool[rng() % pool.size()];
            switch (rng() % 4) {
            case 0: pool.push_back(tm.make_and(x, y)); break;
            case 1: pool.push_back(tm.make_or(x, y)); break;
            case 2: pool.push_back(tm.make_not(x)); break;
            default: pool.push_back(tm.make_iff(x, y)); break;
            }
        }
        Term_ const* f = pool.back();
        Term_ const* g = simp(f);
        // Four atoms have 2^4 = 16 assignments, so the loop covers the whole truth table.
        for (unsigned m = 0; m < 16; ++m) {
            ASSERT_EQ(eval(tm, f, atoms, m), eval(tm, g, atoms, m)) << f->to_str() << "\n" << g->to_str();
        }
    }
}

TEST_F(AigRoundTrip, DeepFormulasNeedNoRecursion)
{
    Term_ const* t = a;
    Term_ const* c = atom("c");
    for (int i = 0; i < 100000; ++i) {
        // Each turn adds a NOT over an AND, so the chain ends up 200000 operators deep, enough to
        // exhaust the stack of a walk that recurses per level.
        t = tm.make_not(tm.make_and(t, i % 2 == 0 ? b : c));
    }
    Term_ const* back = simp(t);
    // The graph nodes are compared because eval is itself recursive and cannot be used at this
    // depth.
    EXPECT_EQ(simp.term2aig(t), simp.term2aig(back));
}

} // namespace
} // namespace bron
