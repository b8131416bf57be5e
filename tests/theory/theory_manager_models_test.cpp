// The theory manager's combined model and its statistics, over solvers whose
// model values the tests set.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "theory/tmanager_model_computer.h"
#include "theory_test_util.h"
#include "theory/theory_manager_probe.h"

namespace bron {
namespace {

using testutil::FakeSolver;

// A solver with a fixed model table.
struct ValueSolver : FakeSolver {
    using FakeSolver::FakeSolver;
    void build_model() override { note("build_model"); }
    bool is_alien(Term_ const*) override { return false; }
    // Null means that this solver has no value for the term, which sends the manager on to its
    // next source.
    Term_ const* get_model_value(Term_ const* t) override
    {
        auto it = values.find(t);
        return it == values.end() ? nullptr : it->second;
    }
    std::map<Term_ const*, Term_ const*> values;
};

// Makes table-driven solvers and remembers them in creation order. The manager owns them, so these
// pointers are good only while it lives.
struct ValueFactory : TheorySolverFactory {
    TheorySolver* make_solver(TheoryKind kind, TheorySolverContext const& ctx) const override
    {
        ValueSolver* s = new ValueSolver(ctx.term_manager, theory_kind_name(kind), journal);
        made.push_back(s);
        return s;
    }
    std::vector<std::string>* journal;
    // Mutable because make_solver is const. Disabled solvers are made too, so the positions stay
    // fixed: 0 is EUF, 1 LA, 2 BV.
    mutable std::vector<ValueSolver*> made;
};

struct ModelsFixture : ::testing::Test {
    // Each solver takes the journal pointer when it is made, so the factory needs it before build
    // runs.
    ModelsFixture() { factory.journal = &journal; }
    void build(bool euf, bool la, bool bv)
    {
        conf.theory.euf.enabled = euf;
        conf.theory.la.enabled = la;
        conf.theory.bv.enabled = bv;
        // Solvers that a test does not choose are off, which keeps them out of the journal and the
        // statistics.
        conf.theory.fp.enabled = false;
        conf.theory.arr.enabled = false;
#if BRON_LINUX_BUILD
        conf.theory.na.enabled = false;
#endif
        engine.reset(new DpllSolver(&conf.dpll, &tm));
        mgr.reset(new TheoryManager(&conf.theory, &tm, engine.get(), factory));
        journal.clear();
    }
    ValueSolver& solver(std::size_t i) { return *factory.made.at(i); }
    Term_ const* num(long v) { return tm.make_number(QNumber(v)); }
    Term_ const* var(std::string const& name) { return tm.make_constant(tm.make_symbol(name, tm.get_integer_type())); }

    // Members are destroyed in reverse order: the manager goes first, then the engine, and only
    // later the terms and the configuration they point to.
    Configuration conf;
    TermManager tm;
    std::vector<std::string> journal;
    ValueFactory factory;
    std::unique_ptr<DpllSolver> engine;
    std::unique_ptr<TheoryManager> mgr;
};

TEST_F(ModelsFixture, WithoutEufTheSolversAnswerOrTheTermStands)
{
    build(false, true, true);
    Term_ const* x = var("x");
    Term_ const* y = var("y");
    // Both solvers value x, and differently, so the result shows which answer wins.
    solver(1).values[x] = num(1);
    solver(2).values[x] = num(2);
    // A later solver overrides an earlier one in the Linux build only.
#if BRON_LINUX_BUILD
    EXPECT_EQ(num(2), mgr->get_model_value(x));
#else
    EXPECT_EQ(num(1), mgr->get_model_value(x));
#endif
    // No solver has a value for y. get_model_value falls back to the term itself, while
    // do_get_model_value reports the gap as null.
    EXPECT_EQ(y, mgr->get_model_value(y));
    EXPECT_EQ(nullptr, mgr->do_get_model_value(y));
}

TEST_F(ModelsFixture, WithEufTheClassValueIsAskedFirst)
{
    build(true, true, false);
    Term_ const* x = var("x");
    Term_ const* r = var("r");
    Term_ const* z = var("z");
    // EUF maps x to r and LA knows only r, so 7 is reached in two steps: x to r, then r to 7.
    solver(0).values[x] = r;
    solver(0).values[z] = z;
    solver(1).values[r] = num(7);
    // Through the EUF value r of x, the owner's value of r.
    EXPECT_EQ(num(7), mgr->get_model_value(x));
    // No owner's value: the EUF value.
    EXPECT_EQ(z, mgr->get_model_value(z));

    // Without interface equalities the owners see the term itself.
    conf.theory.interface_eq_policy = 3;
    // LA is now asked about x and not about r. It has no value for x yet, so the EUF value r
    // stands; once LA gives 3 for x, that wins.
    EXPECT_EQ(r, mgr->get_model_value(x));
    solver(1).values[x] = num(3);
    EXPECT_EQ(num(3), mgr->get_model_value(x));
}

TEST_F(ModelsFixture, BuildModelAsksTheEnabledSolversInOrder)
{
    build(true, false, true);
    mgr->build_model();
    EXPECT_EQ((std::vector<std::string>{"euf build_model", "bv build_model"}), journal);
}

TEST_F(ModelsFixture, StatisticsGroups)
{
    build(false, true, false);
    TheoryManager::StatsGroups g = mgr->get_stats();
    ASSERT_EQ(2u, g.size());
    EXPECT_EQ("", g[0].first);
    // The group without a name holds the manager's own counters; the enabled solvers follow under
    // their names.
    EXPECT_EQ((TheorySolver::Stats{{"necessary interface equalities", "0"}, {"extra interface equalities", "0"}}),
              g[0].second);
    EXPECT_EQ("la", g[1].first);
    std::vector<std::string> names;
    for (auto const& p : g[1].second) {
        names.push_back(p.first);
    }
    ASSERT_GE(names.size(), 5u);
    // Only the first five names and their order are fixed; whatever follows them is left open.
    EXPECT_EQ((std::vector<std::string>{"total calls", "complete calls", "conflicts", "implications", "explanations"}),
              std::vector<std::string>(names.begin(), names.begin() + 5));
}

TEST_F(ModelsFixture, BaseArrayValues)
{
    build(true, true, false);
    TManagerModelComputer* mc = TheoryManagerProbe::model_computer(*mgr);
    ASSERT_NE(nullptr, mc);
    DataType const* i = tm.get_integer_type();
    DataType const* to_bv8 = tm.get_array_type(i, tm.get_bv_type(8));
    // The base value is a constant array over the element type's zero. For arrays of arrays this
    // nests: the inner constant array of 0 is the element of the outer one.
    EXPECT_EQ(tm.make_array_const(to_bv8, tm.make_bv_number(QNumber(0), 8)), mc->get_base_array_value(to_bv8));
    DataType const* inner = tm.get_array_type(i, tm.get_rational_type());
    DataType const* nested = tm.get_array_type(i, inner);
    EXPECT_EQ(tm.make_array_const(nested, tm.make_array_const(inner, num(0))), mc->get_base_array_value(nested));
    // A type without numerals: a named constant, the same each time; a
    // caller's symbol of that name and another type is left alone.
    DataType const* u = tm.get_simple_type("U", false);
    DataType const* to_u = tm.get_array_type(i, u);
    Term_ const* v = mc->get_base_array_value(to_u);
    EXPECT_EQ("@_arr_zero_" + u->to_str(), v->get_child(0)->get_symbol()->get_name());
    EXPECT_EQ(v, mc->get_base_array_value(to_u));
    DataType const* w_type = tm.get_simple_type("W", false);
    // Takes the name for an integer symbol first. The computer must not pick that symbol up, since
    // the element has to be of type W.
    tm.make_symbol("@_arr_zero_" + w_type->to_str(), i);
    Term_ const* w = mc->get_base_array_value(tm.get_array_type(i, w_type));
    EXPECT_EQ(w_type, w->get_child(0)->get_symbol()->get_output_type());
    EXPECT_THROW(mc->get_base_array_value(i), Exception);
}

TEST_F(ModelsFixture, ComputerRebuildsOncePerModelWithoutTheArrays)
{
    build(true, true, false);
    // Switched on only after the build, so arrays count as enabled when compute runs, and their
    // absence from the journal below shows that it leaves them out.
    conf.theory.arr.enabled = true;
    TManagerModelComputer* mc = TheoryManagerProbe::model_computer(*mgr);
    // compute works only on request: it is false before set_rebuild, true once after it, and false
    // again because the request is used up.
    EXPECT_FALSE(mc->compute());
    EXPECT_TRUE(journal.empty());
    mc->set_rebuild();
    EXPECT_TRUE(mc->compute());
    EXPECT_EQ((std::vector<std::string>{"euf build_model", "la build_model"}), journal);
    EXPECT_FALSE(mc->compute());
    // Other terms take the manager's value.
    Term_ const* x = var("x");
    solver(1).values[x] = num(4);
    EXPECT_EQ(num(4), (*mc)(x));
    EXPECT_EQ(-1, mc->get_hint(x));
    EXPECT_FALSE(mc->is_alien_type(&solver(1), x));
}

} // namespace
} // namespace bron
