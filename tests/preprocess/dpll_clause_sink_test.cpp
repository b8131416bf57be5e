/*
 * Drives the clause sink over a real DPLL solver and reads the outcome through the solver's
 * queries and a probe. A test builds a solver with a chosen initial phase, then a sink that writes
 * into it, and feeds the sink literals, labels or whole clauses by hand. The last test lets the
 * Tseitin converter feed the sink instead and compares the solver's answers with direct evaluation
 * of the formulas.
 */
#include <gtest/gtest.h>

#include <random>

#include "dpll/dpll_probe.h"
#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"
#include "preprocess/dpll_clause_sink.h"
#include "preprocess/tseitin_cnf_generator.h"
#include "preprocess_test_util.h"

namespace bron {
namespace {

using dpll::Lit;
using dpll::mk_lit;

// Answers from a table the test fills, and 0 for a term that was not entered. The phase table
// below expects 0 to act like 2 and 3 under option 2.
struct FixedPolarities : PolarityQuery {
    hsh::HashMap<Term_ const*, int> of;
    int polarity(Term_ const* t) const override
    {
        auto it = of.find(t);
        return it == of.end() ? 0 : it->second;
    }
};

struct SinkTest : ::testing::Test, testutil::BoolTerms {
    Configuration conf;
    std::unique_ptr<DpllSolver> solver;
    FixedPolarities polarities;

    // Replaces and destroys the previous solver, so a sink made earlier must not be used
    // afterwards. The solver gets the address of the fixture's configuration, which is declared
    // before it and therefore outlives it.
    void make_solver(int initial_phase)
    {
        conf.dpll.branching_initial_phase = initial_phase;
        solver.reset(new DpllSolver(&conf.dpll, &tm));
    }
    // Creates the variable if the term has none yet, so calling this before the sink sees a term
    // changes which path the sink takes.
    int var_of(Term_ const* t)
    {
        int v;
        solver->make_proxy(t, &v);
        return v;
    }
};

TEST_F(SinkTest, NegationsAroundATermFlipTheLiteral)
{
    make_solver(0);
    DpllClauseSink sink(&tm, solver.get(), nullptr, false);
    Term_ const* p = inputs[0];
    sink.begin_clause(true);
    sink.add_literal(Not(Not(p)), false);
    sink.add_literal(Not(p), false);
    sink.add_literal(Not(Not(Not(p))), true);
    int v = var_of(p);
    // Each `not` and a true flag flip the sign once: three negations plus the flag make four
    // flips, which gives the plain literal again.
    EXPECT_EQ((std::vector<Lit>{mk_lit(v), mk_lit(v, true), mk_lit(v)}), sink.literals);
    EXPECT_EQ(1, solver->next_var()); // the `not` terms have no variables
    sink.begin_clause(true);
    EXPECT_TRUE(sink.literals.empty());
}

TEST_F(SinkTest, NewVariablesStartInThePhaseOfTheirPolarity)
{
    struct Case {
        int option;
        bool with_checker;
        int polarity;
        std::uint8_t phase;
    } cases[] = {
        {2, true, 1, l_False}, {2, true, 2, l_True},  {2, true, 3, l_True}, {2, true, 0, l_True},
        {2, false, 1, l_False}, // no checker: the engine's own start
        {0, true, 2, l_False},  {1, true, 1, l_True},
    };
    for (Case const& k : cases) {
        // Every row needs a new solver, because a variable that already exists keeps the phase it
        // was given by an earlier row.
        make_solver(k.option);
        DpllClauseSink sink(&tm, solver.get(), k.with_checker ? &polarities : nullptr, false);
        Term_ const* atom = inputs[1];
        Term_ const* label = And(inputs[2], inputs[3]);
        polarities.of[atom] = k.polarity;
        polarities.of[label] = k.polarity;
        sink.begin_clause(true);
        // The table holds the atom and not its negation, so the row with option 2 and polarity 1
        // passes only if the lookup uses the term under the `not`.
        sink.add_literal(Not(atom), false);
        sink.create_label(label);
        EXPECT_EQ(k.phase, DpllProbe::saved_phase(*solver, var_of(atom))) << k.option << " " << k.polarity;
        EXPECT_EQ(k.phase, DpllProbe::saved_phase(*solver, var_of(label))) << k.option << " " << k.polarity;
    }
}

TEST_F(SinkTest, ExistingVariablesKeepTheirPhaseAndBecomeProblemVariables)
{
    make_solver(2);
    DpllClauseSink sink(&tm, solver.get(), &polarities, false);
    Term_ const* p = inputs[0];
    Term_ const* q = inputs[1];
    polarities.of[p] = 2;
    sink.begin_clause(true);
    sink.add_literal(p, false);
    sink.end_clause();
    EXPECT_EQ(l_True, DpllProbe::saved_phase(*solver, var_of(p)));
    polarities.of[p] = 1; // a later formula uses it negatively only
    sink.begin_clause(true);
    sink.add_literal(p, true);
    EXPECT_EQ(l_True, DpllProbe::saved_phase(*solver, var_of(p)));

    int w = var_of(q); // made outside the sink: neither marked nor phased
    EXPECT_FALSE(solver->is_problem_var(w));
    // Marking must not depend on creating the variable: w already exists unmarked, and the label
    // still has to make it a problem variable.
    sink.create_label(q);
    EXPECT_TRUE(solver->is_problem_var(w));
    EXPECT_TRUE(solver->is_problem_var(var_of(p)));
}

TEST_F(SinkTest, ClausesTheEngineDropsAreRecordedOnlyOnRequest)
{
    make_solver(0);
    Term_ const* p = inputs[0];
    Term_ const* q = inputs[1];
    // Both passes share one solver, so the second adds p ∨ q again and the last problem clause is
    // then the newer one.
    for (bool record_all : {false, true}) {
        DpllClauseSink sink(&tm, solver.get(), nullptr, record_all);
        sink.begin_clause(true);
        sink.add_literal(p, false);
        sink.add_literal(q, false);
        dpll::Clause* kept = sink.end_clause();
        ASSERT_NE(nullptr, kept);
        EXPECT_EQ(kept, DpllProbe::problem_clauses(*solver).back());

        // p ∨ ¬p holds under every assignment, so the engine keeps nothing for it.
        sink.begin_clause(true);
        sink.add_literal(p, false);
        sink.add_literal(Not(p), false);
        dpll::Clause* own = sink.end_clause();
        if (!record_all) {
            EXPECT_EQ(nullptr, own);
            continue;
        }
        ASSERT_NE(nullptr, own);
        EXPECT_EQ(2u, own->size());
        EXPECT_TRUE(own->learnt());
        EXPECT_EQ(0, own->id());
        EXPECT_NE(own, DpllProbe::problem_clauses(*solver).back());
        // The sink holds it until the next clause ends; a receiver that
        // keeps it takes its own reference.
        EXPECT_EQ(1u, own->refcount());
    }
}

// The converter over the engine: under every input assignment the engine
// agrees with the live formulas, across backtrack points.
TEST_F(SinkTest, EngineAgreesWithTheFormulasOnEveryInputAssignment)
{
    std::mt19937 rng(11);
    const int n_inputs = 4;
    for (int round = 0; round < 40; ++round) {
        make_solver(2);
        DpllClauseSink sink(&tm, solver.get(), &polarities, false);
        TseitinCNFGenerator<DpllClauseSink> cnf(&tm, &sink);
        // One list of formulas per open level; the first list is the base level and is never
        // popped.
        std::vector<std::vector<Term_ const*>> live(1);
        std::vector<Term_ const*> pool = random_pool(rng, n_inputs);
        for (int step = 0; step < 6; ++step) {
            int op = rng() % 5;
            if (op == 0) {
                // The converter is pushed first and popped last, so the solver's level nests
                // inside the converter's.
                cnf.push_backtrack_point();
                solver->push_backtrack_point();
                live.push_back({});
            } else if (op == 1 && live.size() > 1) {
                solver->pop_backtrack_point();
                cnf.pop_backtrack_point();
                live.pop_back();
            } else {
                // Op 1 also lands here while only the base level is open, so no pop runs without a
                // matching push.
                Term_ const* f = pool[rng() % pool.size()];
                cnf(f);
                live.back().push_back(f);
            }
            for (std::uint32_t bits = 0; bits < (1u << n_inputs); ++bits) {
                bool want = all_hold(live, bits);
                std::vector<Lit> assumptions;
                for (int i = 0; i < n_inputs; ++i) {
                    // The second argument negates, so a clear bit assumes the input false: bits =
                    // 5 assumes inputs 0 and 2 true, 1 and 3 false.
                    assumptions.push_back(mk_lit(var_of(inputs[i]), ((bits >> i) & 1) == 0));
                }
                ASSERT_EQ(want, solver->solve(assumptions)) << "round " << round << " step " << step;
            }
        }
    }
}

} // namespace
} // namespace bron
