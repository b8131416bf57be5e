/*
 * Checks how bit-vector literals map to the SAT engine's and how the sink passes clauses on.
 * Literals 1 and -1 are the constants true and false, and engine variable v is literal v + 2,
 * negated by sign. Clauses are filled into the sink's buffer, folded over the constants and handed
 * to the engine, whose model is read back through the sink.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"
#include "terms/term_manager.h"
#include "theories/bv/eager_clause_sink.h"

namespace bron {
namespace {

using bv::BvLit;

TEST(BvLit, PrintsAsTheLogShowsIt)
{
    struct Row {
        std::vector<BvLit> bits;
        char const* text;
    };
    // Bits are stored lowest first but printed highest first, under engine numbering: the final -9
    // comes out first as ~7.
    std::vector<Row> rows = {
        {{}, "[ ]"},
        {{bv::l_true}, "[ T ]"},
        {{bv::l_false, bv::l_undef, 9, -9}, "[ ~7, 7, ?, F ]"},
    };
    for (Row const& r : rows) {
        std::ostringstream out;
        out << bv::outlits{&r.bits};
        EXPECT_EQ(r.text, out.str());
    }
    EXPECT_EQ(dpll::mk_lit(5, true), bv::to_dpll_lit(-7));
    EXPECT_EQ(2, bv::from_dpll_var(0));
}

struct EagerSinkTest : ::testing::Test {
    Configuration conf;
    TermManager tm;
    DpllSolver solver{&conf.dpll, &tm};
    bv::eager::EagerClauseSink sink{&solver};

    void add(std::vector<BvLit> lits)
    {
        sink.clause = lits;
        sink.add_clause();
        EXPECT_TRUE(sink.clause.empty());
    }
};

TEST_F(EagerSinkTest, FreshVariablesAndProxies)
{
    EXPECT_EQ(2, sink.new_atom());
    EXPECT_EQ(3, sink.new_atom());
    Term_ const* p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    BvLit l = 0;
    ASSERT_TRUE(sink.get_proxy(p, &l));
    int v;
    solver.make_proxy(p, &v);
    EXPECT_EQ(v + 2, l);
    sink.enable_proxy(false);
    Term_ const* q = tm.make_constant(tm.make_symbol("q", tm.get_bool_type()));
    // A sentinel: a refused request must leave the output untouched and allocate no engine
    // variable.
    l = 77;
    EXPECT_FALSE(sink.get_proxy(q, &l));
    EXPECT_EQ(77, l);
    EXPECT_EQ(3, solver.next_var());
}

TEST_F(EagerSinkTest, ClausesReachTheEngineWithConstantsFolded)
{
    // Creates literals 2 to 9, engine variables 0 to 7, so literal 1000 below has no variable.
    for (int i = 0; i < 8; ++i) {
        sink.new_atom();
    }
    add({-1, 7, -1}); // the unit clause of variable 5
    EXPECT_EQ(l_True, solver.value(5));
    add({4, 1, -3}); // satisfied: nothing reaches the engine
    add({5, -1, -7}); // engine literals 6 and 11
    add({-4, -2});
    ASSERT_TRUE(solver.solve());
    solver.build_model();
    EXPECT_EQ(l_True, sink.value(5, true));
    EXPECT_EQ(l_Undef, sink.value(1000, true));
    // Variable 3 (literal 5) is forced by (5, -7) once 5 holds.
    EXPECT_EQ(l_True, solver.get_model_value(3));
    // Comes last because the empty clause leaves the engine unsatisfiable.
    add({-1, -1}); // all false: the empty clause
    EXPECT_FALSE(solver.solve());
}

} // namespace
} // namespace bron
