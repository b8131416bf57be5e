// The lazy-axiom engine's generators and relevance filters over a real
// E-graph: which instances each proposes, once while it lives, and what the
// filters let through.
#if BRON_MACOS_BUILD

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "arr_macos_test_util.h"

namespace bron {
namespace {

using arrmac::Front;
typedef arr::Solver Engine;

// The engine over an E-graph that hears every atom; the front stays out.
struct Graph : Front {
    Graph() { build(); }
    Engine& e() { return engine(); }
    // Tells the atom to the E-graph and the engine.
    void told(Term_ const* atom)
    {
        graph().tell_atom(atom);
        e().tell_atom(atom);
    }
    // Tells and asserts the atom.
    void holds(Term_ const* atom, bool value = true)
    {
        told(atom);
        assume(atom, value);
    }
};

// Throws from the n-th poll on.
struct StopAt : TerminationTest {
    explicit StopAt(int n) : left(n) {}
    int operator()() const override
    {
        if (--left <= 0) {
            throw terminated("stop");
        }
        return 0;
    }
    mutable int left;
};

TEST(ArrMacLemmas, WithoutArraysOnlyConstantArraysAreLookedAt)
{
    Graph g;
    std::vector<Engine::WriteLemma> w{{nullptr, nullptr}};
    std::vector<Engine::RoWLemma> r{{nullptr, nullptr}};
    std::vector<Engine::ExtLemma> x{{nullptr, nullptr, {}}};
    std::vector<Engine::ConstLemma> c;
    EXPECT_FALSE(g.e().generate_write_lemmas(w));
    EXPECT_FALSE(g.e().generate_row_lemmas(r));
    EXPECT_FALSE(g.e().generate_ext_lemmas(x, false));
    EXPECT_FALSE(g.e().generate_const_lemmas(c));
    EXPECT_TRUE(w.empty() && r.empty() && x.empty());
}

TEST(ArrMacLemmas, WriteLemmasComeOncePerWriteWithinTheirCap)
{
    // (lazy, cap): lemmas per call.
    struct Case {
        bool lazy;
        int cap;
        std::vector<std::size_t> per_call;
    } const cases[] = {{true, 1, {1, 1, 1, 0}}, {true, 2, {2, 1, 0}}, {false, 1, {3, 0}}, {true, 0, {3, 0}}};
    for (Case const& c : cases) {
        Graph g;
        g.conf.theory.arr.lazy_lemmas = c.lazy;
        g.conf.theory.arr.max_wr_lemmas = c.cap;
        Term_ const* a = g.arr("a");
        for (char const* i : {"i", "j", "k"}) {
            g.told(g.eq(g.wr(a, g.var(i), g.num(1)), g.arr(std::string("b") + i)));
        }
        for (std::size_t n : c.per_call) {
            std::vector<Engine::WriteLemma> w;
            EXPECT_EQ(n != 0, g.e().generate_write_lemmas(w));
            EXPECT_EQ(n, w.size()) << c.lazy << " " << c.cap;
            for (auto const& l : w) {
                EXPECT_EQ(l.write->get_child(1), l.index);
            }
        }
    }
}

TEST(ArrMacLemmas, ReadOverWriteInstancesTakeTheIndexRepresentative)
{
    Graph g;
    g.conf.theory.arr.enable_nonlinear = false;
    Term_ const* a = g.arr("a");
    Term_ const* i = g.var("i");
    Term_ const* j = g.var("j");
    Term_ const* w = g.wr(a, i, g.num(1));
    g.told(g.eq(w, g.arr("b")));
    // A read of the base at the write's own index makes nothing.
    g.told(g.eq(g.rd(a, i), g.var("x")));
    std::vector<Engine::RoWLemma> r;
    EXPECT_FALSE(g.e().generate_row_lemmas(r));
    // Another index merged with i: an instance at the class's representative, unless that is i itself.
    g.holds(g.eq(g.rd(a, j), g.var("y")));
    g.holds(g.eq(i, j));
    Term_ const* rep = g.graph().get_representative(j);
    EXPECT_EQ(rep != i, g.e().generate_row_lemmas(r));
    if (rep != i) {
        ASSERT_EQ(1u, r.size());
        EXPECT_EQ(w, r[0].write);
        EXPECT_EQ(rep, r[0].index);
    }
    EXPECT_EQ(r.size(), g.e().get_stats().row_type1_added);
}

TEST(ArrMacLemmas, ReadsOfOneClassAtOneIndexClassGiveOneInstance)
{
    Graph g;
    g.conf.theory.arr.enable_nonlinear = false;
    Term_ const* a = g.arr("a");
    Term_ const* b = g.arr("b");
    Term_ const* w = g.wr(a, g.var("i"), g.num(1));
    g.told(g.eq(w, g.arr("c")));
    g.holds(g.eq(g.rd(a, g.var("j1")), g.rd(b, g.var("j2"))));
    g.holds(g.eq(a, b));
    g.holds(g.eq(g.var("j1"), g.var("j2")));
    std::vector<Engine::RoWLemma> r;
    EXPECT_TRUE(g.e().generate_row_lemmas(r));
    EXPECT_EQ(1u, r.size());
    EXPECT_EQ(1u, g.e().get_stats().row_type1_added);
    // Alive, the instance is not proposed again.
    EXPECT_FALSE(g.e().generate_row_lemmas(r));
    Engine::RoWLemma l = {w, g.graph().get_representative(g.var("j1"))};
    g.e().remove_row_lemma(l);
    EXPECT_TRUE(g.e().generate_row_lemmas(r));
}

TEST(ArrMacLemmas, TheNonlinearFilterKeepsOnlyClassesOfTwoWrites)
{
    Graph g;
    Term_ const* a = g.arr("a");
    Term_ const* b = g.arr("b");
    Term_ const* c = g.arr("c");
    Term_ const* w1 = g.wr(b, g.var("i"), g.var("e"));
    Term_ const* w2 = g.wr(c, g.var("j"), g.var("f"));
    g.told(g.eq(w1, a));
    g.told(g.eq(g.rd(b, g.var("k")), g.num(0)));
    std::vector<Engine::RoWLemma> r;
    g.e().generate_row_lemmas(r);
    // One write alone: nothing pulled, type 1 suppressed and counted.
    EXPECT_TRUE(g.e().get_nonlinear().empty());
    EXPECT_EQ(1u, g.e().get_stats().nonlinear_impact);
    EXPECT_EQ(1u, g.e().get_stats().nonlinear_execs);
    EXPECT_EQ(0u, g.e().get_stats().row_type1_added);
    g.holds(g.eq(w1, w2));
    g.e().compute_nonlinear();
    for (Term_ const* t : {w1, w2, b, c}) {
        EXPECT_EQ(1u, g.e().get_nonlinear().count(t)) << t->to_str();
    }
    // A write whose value is an array: the walk stops there, before the base.
    Graph h;
    DataType const* nested = h.tm.get_array_type(h.tm.get_integer_type(), h.array);
    Term_ const* n1 = h.tm.make_constant(h.tm.make_symbol("n1", nested));
    Term_ const* n2 = h.tm.make_constant(h.tm.make_symbol("n2", nested));
    Term_ const* x = h.arr("x");
    Term_ const* v1 = h.wr(n1, h.var("i"), x);
    Term_ const* v2 = h.wr(n2, h.var("j"), x);
    h.holds(h.tm.make_equal(v1, v2));
    h.e().compute_nonlinear();
    EXPECT_EQ(1u, h.e().get_nonlinear().count(x));
    EXPECT_EQ(0u, h.e().get_nonlinear().count(n1));
}

TEST(ArrMacLemmas, BowtieJoinsEqualArraysAndWritesWithTheirBase)
{
    Graph g;
    Term_ const* a = g.arr("a");
    Term_ const* b = g.arr("b");
    g.holds(g.eq(a, b));
    g.told(g.eq(g.var("i"), g.num(1)));
    g.e().compute_bowtie_relation();
    EXPECT_EQ(g.e().bowtie_representative(a), g.e().bowtie_representative(b));
    EXPECT_NE(g.e().bowtie_representative(a), g.e().bowtie_representative(g.var("i")));
    Graph h;
    Term_ const* x = h.arr("x");
    Term_ const* v = h.wr(x, h.var("i"), h.num(1));
    h.told(h.eq(v, v));
    h.e().compute_bowtie_relation();
    // Two classes of one member each: the array's representative stays.
    EXPECT_EQ(x, h.e().bowtie_representative(v));
    EXPECT_EQ(x, h.e().bowtie_representative(x));
    EXPECT_EQ(nullptr, h.e().bowtie_representative(h.arr("unknown")));
}

TEST(ArrMacLemmas, ExtensionalityForKnownDisequalitiesIgnoresTheCap)
{
    Graph g;
    g.conf.theory.arr.max_ext_lemmas = 1;
    Term_ const* a = g.arr("a");
    Term_ const* b = g.arr("b");
    Term_ const* c = g.arr("c");
    // Writes over b relate a and c to it; both are known to differ from b.
    g.holds(g.eq(a, g.wr(b, g.var("i"), g.num(1))));
    g.holds(g.eq(c, g.wr(b, g.var("j"), g.num(1))));
    g.holds(g.eq(a, b), false);
    g.holds(g.eq(c, b), false);
    std::vector<Engine::ExtLemma> x;
    EXPECT_TRUE(g.e().generate_ext_lemmas(x, false));
    ASSERT_EQ(2u, x.size());
    for (auto const& l : x) {
        EXPECT_LT(l.first->get_id(), l.second->get_id());
        ASSERT_EQ(1u, l.disequalities.size());
        EXPECT_TRUE(l.disequalities[0] == g.eq(a, b) || l.disequalities[0] == g.eq(c, b));
    }
    EXPECT_TRUE(g.logged("ARRs - collect_disequalities\n"));
    // Alive, not again; only local lemmas: none at all.
    EXPECT_FALSE(g.e().generate_ext_lemmas(x, false));
    g.e().set_only_local_lemmas(true);
    EXPECT_FALSE(g.e().generate_ext_lemmas(x, false));
}

TEST(ArrMacLemmas, PairsAcrossBowtieClassesNeedAFiniteIndexSort)
{
    // (index sort finite, another pair within one class, another pair of
    // arrays of arrays): pairs made. Arrays of two sorts make none: their
    // lemma compared an element with an array.
    struct Case {
        bool finite;
        bool within;
        bool nested;
        std::size_t pairs;
    } const cases[] = {{true, false, false, 1},
                       {false, false, false, 0},
                       {true, true, false, 1},
                       {true, false, true, 2}};
    for (Case const& c : cases) {
        Graph g;
        g.conf.theory.arr.enable_ext_arg = false;
        DataType const* index = c.finite ? g.tm.get_bv_type(2) : g.tm.get_integer_type();
        DataType const* type = g.tm.get_array_type(index, g.tm.get_integer_type());
        Term_ const* a = g.tm.make_constant(g.tm.make_symbol("a", type));
        Term_ const* b = g.tm.make_constant(g.tm.make_symbol("b", type));
        g.told(g.tm.make_equal(a, b));
        if (c.nested) {
            DataType const* outer = g.tm.get_array_type(index, type);
            g.told(g.tm.make_equal(g.tm.make_constant(g.tm.make_symbol("aa", outer)),
                                   g.tm.make_constant(g.tm.make_symbol("bb", outer))));
        }
        if (c.within) {
            // p = write(q, 0, 1) relates p and q; the cross pass then does not run.
            Term_ const* q = g.tm.make_constant(g.tm.make_symbol("q", type));
            Term_ const* w = g.tm.make_array_write(q, g.tm.make_bv_number(QNumber(0), 2), g.num(1));
            g.told(g.tm.make_equal(w, q));
        }
        std::vector<Engine::ExtLemma> x;
        EXPECT_EQ(c.pairs != 0, g.e().generate_ext_lemmas(x, false));
        ASSERT_EQ(c.pairs, x.size()) << c.finite << c.within << c.nested;
        for (auto const& l : x) {
            EXPECT_EQ(l.first->get_symbol()->get_output_type(), l.second->get_symbol()->get_output_type());
        }
        if (c.pairs != 0) {
            EXPECT_EQ(c.within, x[0].first != a && x[0].first != b);
        }
    }
}

TEST(ArrMacLemmas, TheArgumentFilterKeepsArraysOfCongruentCandidates)
{
    // The pair (a, b) of f(a, c), f(b, d) passes when the other arguments
    // may be equal: arrays always may (two pairs of arrays are one point
    // once both pairs are equal), other sorts only when made equal.
    struct Case {
        bool array_args;
        bool related;
        bool passes;
    };
    for (Case k : {Case{true, true, true}, Case{true, false, true}, Case{false, true, true},
                   Case{false, false, false}}) {
        SCOPED_TRACE(std::to_string(k.array_args) + std::to_string(k.related));
        Graph g;
        Term_ const* a = g.arr("a");
        Term_ const* b = g.arr("b");
        Term_ const* c = k.array_args ? g.arr("c") : g.var("c");
        Term_ const* d = k.array_args ? g.arr("d") : g.var("d");
        DataType const* other = k.array_args ? g.array : g.tm.get_integer_type();
        Symbol const* f = g.tm.make_symbol("f", g.tm.get_function_type({g.array, other}, g.tm.get_integer_type()));
        g.holds(g.eq(g.tm.make_term(f, {a, c}), g.tm.make_term(f, {b, d})), false);
        // A write relates a to b.
        g.holds(g.eq(a, g.wr(b, g.var("i"), g.num(1))));
        if (k.related) {
            g.holds(g.eq(c, d));
        }
        std::vector<Engine::ExtLemma> x;
        g.e().generate_ext_lemmas(x, false);
        bool ab = false;
        Term_ const* ra = g.graph().get_representative(a);
        for (auto const& l : x) {
            ab = ab || (l.first == ra && l.second == b) || (l.first == b && l.second == ra);
        }
        EXPECT_EQ(k.passes, ab);
        EXPECT_LT(0u, g.e().get_stats().ext_arg_execs);
        // The arrays of no application never pass and count an impact.
        g.e().compute_foreign_by_rep();
        std::uint64_t impact = g.e().get_stats().ext_arg_impact;
        EXPECT_FALSE(g.e().check_ext_arg_condition(g.arr("z"), a));
        EXPECT_EQ(impact + 1, g.e().get_stats().ext_arg_impact);
    }
}

TEST(ArrMacLemmas, ForeignFilterWithoutApplicationsSkipsAndCounts)
{
    Graph g;
    g.conf.theory.arr.enable_foreign = true;
    g.conf.theory.arr.enable_ext_arg = false;
    g.holds(g.eq(g.arr("a"), g.wr(g.arr("b"), g.var("i"), g.num(1))));
    std::vector<Engine::ExtLemma> x;
    EXPECT_FALSE(g.e().generate_ext_lemmas(x, false));
    EXPECT_EQ(1u, g.e().get_stats().foreign_execs);
    EXPECT_EQ(1u, g.e().get_stats().foreign_impact);
}

TEST(ArrMacLemmas, WitnessesAreReadsAtEqualIndicesKnownToDiffer)
{
    Graph g;
    Term_ const* a = g.arr("a");
    Term_ const* b = g.arr("b");
    Term_ const* ra = g.rd(a, g.var("i"));
    Term_ const* rb = g.rd(b, g.var("j"));
    g.holds(g.eq(g.var("i"), g.var("j")));
    g.holds(g.eq(ra, rb), false);
    EXPECT_TRUE(g.e().find_witness(a, b));
    EXPECT_EQ(1u, g.e().get_stats().wit_impact);
    Engine::TermSet none;
    Engine::TermSet some;
    some.insert(ra);
    Term_ const* got_a = nullptr;
    Term_ const* got_b = nullptr;
    Engine::TermSet other;
    other.insert(rb);
    EXPECT_TRUE(g.e().unmergeable_indicies(some, other, &got_a, &got_b));
    EXPECT_EQ(ra, got_a);
    EXPECT_EQ(rb, got_b);
    g.text.str("");
    EXPECT_FALSE(g.e().unmergeable_indicies(none, some, nullptr, nullptr));
    EXPECT_EQ("ARRs - unmergeable indicies: 0\n", g.text.str());
    // With a witness the pair makes no extensionality instance.
    std::vector<Engine::ExtLemma> x;
    g.e().generate_ext_lemmas(x, false);
    for (auto const& l : x) {
        EXPECT_FALSE((l.first == a && l.second == b) || (l.first == b && l.second == a));
    }
}

TEST(ArrMacLemmas, ConstantArraysMakeTheirReadsTheirValue)
{
    Graph g;
    Term_ const* c = g.cst(0);
    Term_ const* x = g.arr("x");
    Term_ const* v = g.var("v");
    g.holds(g.eq(g.rd(x, g.var("i")), v));
    g.holds(g.eq(g.rd(c, g.var("j")), g.var("u")));
    g.holds(g.eq(c, x));
    std::vector<Engine::ConstLemma> out;
    EXPECT_TRUE(g.e().generate_const_lemmas(out));
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(g.eq(g.num(0), g.rd(x, g.var("i"))), out[0].value_equality);
    EXPECT_FALSE(g.e().generate_const_lemmas(out));
    // Two writes over different constants in one class: their values must agree.
    Graph h;
    Term_ const* w0 = h.wr(h.cst(0), h.var("i"), h.num(5));
    Term_ const* w1 = h.wr(h.cst(1), h.var("j"), h.num(5));
    h.holds(h.eq(w0, w1));
    std::vector<Engine::ConstLemma> two;
    EXPECT_TRUE(h.e().generate_const_lemmas(two));
    bool values = false;
    for (auto const& l : two) {
        values = values || l.value_equality == h.eq(h.num(0), h.num(1)) || l.value_equality == h.eq(h.num(1), h.num(0));
    }
    EXPECT_TRUE(values);
}

TEST(ArrMacLemmas, AnInterruptedGeneratorGivesItsRecordsBack)
{
    Graph g;
    g.conf.theory.arr.enable_nonlinear = false;
    Term_ const* a = g.arr("a");
    Term_ const* w1 = g.wr(a, g.var("i"), g.num(1));
    Term_ const* w2 = g.wr(a, g.var("k"), g.num(2));
    g.told(g.eq(w1, w2));
    g.told(g.eq(g.rd(a, g.var("j")), g.num(3)));
    // The first write's instances are entered before the second poll stops the call.
    StopAt stop(2);
    g.e().set_termination_test(&stop);
    std::vector<Engine::RoWLemma> r;
    EXPECT_THROW(g.e().generate_row_lemmas(r), TerminationTest::terminated);
    EXPECT_TRUE(r.empty());
    g.e().set_termination_test(nullptr);
    EXPECT_TRUE(g.e().generate_row_lemmas(r));
    EXPECT_EQ(2u, r.size());
    // The same through the front: the check leaves, the next one makes the lemmas.
    StopAt again(1);
    Graph h;
    h.front->set_termination_test(&again);
    h.told(h.eq(h.wr(h.arr("a"), h.var("i"), h.num(1)), h.arr("b")));
    EXPECT_THROW(h.front->check(false), TerminationTest::terminated);
    h.front->set_termination_test(nullptr);
    h.front->check(false);
    EXPECT_EQ(1u, h.drain().size());
}

} // namespace
} // namespace bron

#endif
