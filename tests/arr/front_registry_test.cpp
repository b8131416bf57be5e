/*
 * Tells single atoms to the lazy-axiom engine and takes them back, then looks at the tables it
 * keeps of array terms, reads, writes, constant bases and array arguments. An atom goes through
 * tell, which passes it to the E-graph before the engine, while remove_atom is called on the
 * engine alone. Entries are shared between atoms, so most tests check what stays after one removal
 * as well as what goes.
 */
#if BRON_LINUX_BUILD

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "front_test_util.h"

namespace bron {
namespace {

using arrtest::EngineFixture;

// gtest builds a new fixture for each test, so every test starts with empty tables and its own
// terms.
struct Registry : EngineFixture, ::testing::Test {};

// An atom is taken when it equates arrays, reads one, or just passes one to a function, as h(a) =
// x does; x = 3 over Int is refused.
TEST_F(Registry, AtomsWithoutArrayTermsPassAndArrayTermsAreTaken)
{
    Term_ const* a = arr("a");
    Term_ const* b = arr("b");
    Term_ const* i = idx("i");
    Term_ const* x = tm.make_constant(tm.make_symbol("x", element));
    struct Case {
        Term_ const* atom;
        bool taken;
    } cases[] = {
        {eq(x, num(3)), false},
        {eq(a, b), true},
        {eq(rd(a, i), x), true},
        {eq(tm.make_uninterpreted_function(h, {a}), x), true},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(c.taken, tell(c.atom)) << c.atom->to_str();
    }
}

// The write is counted once per atom, 2 then 1 then 0, and its table entries last until the count
// reaches 0. Neither atom contains the read of w at its own index i: the engine enters that read
// along with the write.
TEST_F(Registry, WriteInTwoAtomsIsCountedAndRemovedAtomByAtom)
{
    Term_ const* a = arr("a");
    Term_ const* i = idx("i");
    Term_ const* w = wr(a, i, num(1));
    Term_ const* self = arr::make_unsimplified_read(&tm, w, i);
    Term_ const* first = eq(w, arr("b"));
    Term_ const* second = eq(rd(w, idx("j")), num(5));
    tell(first);
    tell(second);
    EXPECT_EQ(2u, lai.get_writes().count(w));
    // One write lemma for the write, queued at its first registration.
    EXPECT_EQ(1u, drain().size());
    auto expect_registered = [&](bool yes) {
        auto over = lai.get_writes_over().find(a);
        auto reads = lai.get_reads_of().find(w);
        EXPECT_EQ(yes, over != lai.get_writes_over().end() && over->second.contains(w));
        EXPECT_EQ(yes, reads != lai.get_reads_of().end() && reads->second.contains(self));
        EXPECT_EQ(yes, lai.get_read_set().count(self) == 1);
    };
    expect_registered(true);
    EXPECT_TRUE(lai.remove_atom(first));
    EXPECT_EQ(1u, lai.get_writes().count(w));
    expect_registered(true);
    EXPECT_TRUE(lai.remove_atom(second));
    EXPECT_FALSE(lai.get_writes().contains(w));
    expect_registered(false);
    EXPECT_TRUE(lai.get_array_terms().empty());
    EXPECT_TRUE(lai.get_read_set().empty());
}

TEST_F(Registry, WritesOverConstantArraysMapToTheConstant)
{
    Term_ const* c = cst(7);
    Term_ const* w1 = wr(c, idx("i"), num(1));
    Term_ const* w2 = wr(w1, idx("j"), num(2));
    Term_ const* other = wr(arr("a"), idx("i"), num(1));
    tell(eq(w2, other));
    // A reference, so the check after remove_atom sees the live table. Its three entries are c, w1
    // and w2; a and the write over it have no constant below them.
    auto const& base = lai.get_const_base();
    ASSERT_EQ(3u, base.size());
    EXPECT_EQ(c, base.find(c)->second);
    EXPECT_EQ(c, base.find(w1)->second);
    EXPECT_EQ(c, base.find(w2)->second);
    EXPECT_EQ(base.end(), base.find(other));
    lai.remove_atom(eq(w2, other));
    EXPECT_TRUE(base.empty());
}

TEST_F(Registry, ReadsOverConstantsAndTheUnsimplifiedRead)
{
    Term_ const* c = cst(7);
    Term_ const* i = idx("i");
    Term_ const* r = rd(c, i);
    // Reads of one array sort share a symbol, so this tells whether rd kept a read or folded it to
    // 7, which would leave nothing to register.
    if (r->get_symbol() == tm.make_array_read(arr("a"), i)->get_symbol()) {
        // The manager kept the read: it is registered under the constant.
        tell(eq(r, num(3)));
        EXPECT_TRUE(lai.get_reads_of().find(c)->second.contains(r));
    }
    EXPECT_EQ(num(7), arr::make_unsimplified_read(&tm, c, i));
    // A read over a write stays one, whatever the manager's simplification says.
    tm.simplification_enabled = true;
    Term_ const* w = wr(arr("a"), i, num(1));
    Term_ const* rw = arr::make_unsimplified_read(&tm, w, i);
    EXPECT_TRUE(tm.is_array_read(rw->get_symbol(), nullptr, nullptr));
    EXPECT_EQ(w, rw->get_child(0));
    // The flag was set to true above, and building the read must leave it so.
    EXPECT_TRUE(tm.simplification_enabled);
}

TEST_F(Registry, ApplicationArgumentsAreCountedPerReference)
{
    Term_ const* a = arr("a");
    Term_ const* faa = tm.make_uninterpreted_function(f, {a, a});
    Term_ const* x = tm.make_constant(tm.make_symbol("x", element));
    tell(eq(faa, x));
    // f(a, a) has one entry under a, with a single position, though a is passed twice.
    EXPECT_EQ(1u, lai.get_array_args().find(a)->second.find(faa)->second.position);
    // f(a, a) in a second atom: removing one of the atoms keeps it.
    Term_ const* other = eq(faa, num(4));
    tell(other);
    lai.remove_atom(other);
    auto table = lai.get_array_args().find(a);
    ASSERT_NE(lai.get_array_args().end(), table);
    EXPECT_NE(table->second.end(), table->second.find(faa));
    lai.remove_atom(eq(faa, x));
    // The last removal drops the whole entry of a, not just the application in it.
    EXPECT_EQ(lai.get_array_args().end(), lai.get_array_args().find(a));
}

// Branches are not searched: a read inside an Int if-then-else leaves the atom refused. An array
// if-then-else that is read is itself an array term, but its branch a is not.
TEST_F(Registry, IfThenElseArgumentsAreNotEntered)
{
    Term_ const* a = arr("a");
    Term_ const* p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    Term_ const* x = tm.make_constant(tm.make_symbol("x", element));
    Term_ const* ite = tm.make_term_ite(p, rd(a, idx("i")), x);
    EXPECT_FALSE(tell(eq(ite, num(2))));
    EXPECT_TRUE(lai.get_read_set().empty());
    Term_ const* aite = tm.make_term_ite(p, a, arr("b"));
    EXPECT_TRUE(tell(eq(rd(aite, idx("j")), num(2))));
    EXPECT_TRUE(lai.get_array_terms().contains(aite));
    EXPECT_FALSE(lai.get_array_terms().contains(a));
}

// The answer turns true only at the third step: one read in each set, indices i and j merged, and
// the reads' values held different. An empty set or a missing disequality gives false.
TEST_F(Registry, UnmergeableIndicesNeedADisequalityBetweenReadsAtMergedIndices)
{
    Term_ const* a = arr("a");
    Term_ const* b = arr("b");
    Term_ const* i = idx("i");
    Term_ const* j = idx("j");
    Term_ const* ra = rd(a, i);
    Term_ const* rb = rd(b, j);
    tell(eq(ra, rb));
    assume(eq(i, j));
    hsh::HashSet<Term_ const*> s1;
    hsh::HashSet<Term_ const*> s2;
    s1.insert(ra);
    EXPECT_FALSE(lai.unmergeable_indicies(s1, s2));
    s2.insert(rb);
    EXPECT_FALSE(lai.unmergeable_indicies(s1, s2));
    // The constraint can be pushed directly because tell has already given this atom to the graph.
    graph.push_constraint(eq(ra, rb), false);
    EXPECT_TRUE(lai.unmergeable_indicies(s1, s2));
}

} // namespace
} // namespace bron

#endif
