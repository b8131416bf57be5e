#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <sstream>

#include "dpll/dpll_probe.h"
#include "dpll/dpll_proof.h"
#include "dpll/dpll_solver.h"
#include "dpll/dpll_test_util.h"
#include "dpll/ghost_filter.h"
#include "foundation/logger.h"
#include "terms/term_manager.h"
#include "theory/theory_manager.h"

namespace bron {
namespace {

using dpll::Clause;
using dpll::Lit;
using dpll::mk_lit;
using dpll::neg;
using dpll::var;

using testutil::Engine;

// Pigeonhole: p pigeons into p - 1 holes (unsatisfiable).
static testutil::Cnf pigeonhole(int p, int* vars)
{
    int h = p - 1;
    auto x = [h](int i, int j) { return i * h + j; };
    testutil::Cnf f;
    for (int i = 0; i < p; ++i) {
        std::vector<Lit> c;
        for (int j = 0; j < h; ++j) {
            c.push_back(mk_lit(x(i, j)));
        }
        f.push_back(c);
    }
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < p; ++i) {
            for (int k = i + 1; k < p; ++k) {
                f.push_back({mk_lit(x(i, j), true), mk_lit(x(k, j), true)});
            }
        }
    }
    *vars = p * h;
    return f;
}

// The conflict counts printed at each restart line.
static std::vector<long> restart_points(std::string const& log)
{
    std::vector<long> out;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("restarting (after ", 0) == 0) {
            out.push_back(std::stol(line.substr(18)));
        }
    }
    return out;
}

// Solves the pigeonhole problem of p pigeons with the given restart settings
// and returns the conflict counts of its restart lines; the log goes to *text.
static std::vector<long> restarts_on_pigeonhole(int p, int strategy, int initial, double factor, std::string* text,
                                                std::function<void(Configuration::Dpll&)> const& tune = {})
{
    std::ostringstream log;
    Logger logger;
    logger.out = &log;
    logger.verbosity = 2;
    logger.enable_section("DPLL");
    Engine e;
    e.conf.dpll.restart_strategy = strategy;
    e.conf.dpll.restart_initial = initial;
    e.conf.dpll.restart_geometric_factor = factor;
    if (tune) {
        tune(e.conf.dpll);
    }
    int vars = 0;
    testutil::Cnf f = pigeonhole(p, &vars);
    e.make(vars);
    e.add_all(f);
    e.s->set_logger(&logger, "DPLL", "");
    EXPECT_FALSE(e.s->solve());
    *text = log.str();
    return restart_points(log.str());
}

TEST(DpllRestarts, LubyAndGeometricLimits)
{
    std::vector<int> seq;
    for (int i = 1; i <= 15; ++i) {
        seq.push_back(DpllSolver::luby(i));
    }
    EXPECT_EQ((std::vector<int>{1, 1, 2, 1, 1, 2, 4, 1, 1, 2, 1, 1, 2, 4, 8}), seq);

    struct Case {
        int strategy;
        int initial;
        std::vector<long> points; // cumulative conflicts at the restart lines
    };
    // Limits 200, 300, 450, 675 and 100, 100, 200, 100, 100, 200, 400, 100.
    std::vector<Case> cases = {{0, 200, {0, 200, 500, 950, 1625}},
                               {1, 100, {0, 100, 200, 400, 500, 600, 800, 1200, 1300}}};
    for (auto const& k : cases) {
        std::string log;
        std::vector<long> got = restarts_on_pigeonhole(8, k.strategy, k.initial, 1.5, &log);
        ASSERT_GE(got.size(), k.points.size()) << "strategy " << k.strategy;
        got.resize(k.points.size());
        EXPECT_EQ(k.points, got) << "strategy " << k.strategy;
        EXPECT_EQ(std::string(77, '='), log.substr(0, 77));
    }
    // Strategy 2 is Luby over a unit that agility doubles (at or above the high mark)
    // or halves (at or below the low mark, not below the initial limit).
    struct AgilityCase {
        double low, high;
        std::vector<long> points;
    };
    // Marks out of reach: plain Luby. High mark 0: the unit doubles after every run,
    // limits 100, 200 * 1, 400 * 2, 800 * 1.
    const AgilityCase agility[] = {{-1.0, 2.0, {0, 100, 200, 400, 500, 600, 800, 1200, 1300}},
                                   {-1.0, 0.0, {0, 100, 300, 1100, 1900}}};
    for (auto const& k : agility) {
        std::string log;
        std::vector<long> got = restarts_on_pigeonhole(8, 2, 100, 1.5, &log, [&](Configuration::Dpll& d) {
            d.restart_agility_low = k.low;
            d.restart_agility_high = k.high;
        });
        ASSERT_GE(got.size(), k.points.size()) << "high mark " << k.high;
        got.resize(k.points.size());
        EXPECT_EQ(k.points, got) << "high mark " << k.high;
    }
    // Strategy 3 restarts only on a full window of 100 learnt clauses, and the
    // window starts empty after each restart.
    std::string log;
    std::vector<long> got = restarts_on_pigeonhole(8, 3, 100, 1.5, &log);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(0, got[0]);
    for (std::size_t i = 1; i < got.size(); ++i) {
        EXPECT_GE(got[i] - got[i - 1], 100) << "restart " << i;
    }
}

// Limits below one conflict count as one: the search still makes progress
// between restarts and ends (limits of 0 restarted before every conflict).
TEST(DpllRestarts, LimitsBelowOneConflictCountAsOne)
{
    struct Case {
        int strategy;
        int initial;
        double factor;
        std::vector<long> points;
    };
    const Case cases[] = {{0, 0, 1.5, {0, 1, 3, 6, 10}}, {0, 0, 0.0, {0, 1, 2, 3, 4}}, {0, 4, 0.5, {0, 4, 8, 12}},
                          {0, -3, 0.25, {0, 1, 2, 3}},  {1, 0, 1.5, {0, 1, 2, 4, 5}}, {2, 0, 1.5, {0, 1, 2}}};
    for (const Case& k : cases) {
        std::string log;
        std::vector<long> got = restarts_on_pigeonhole(6, k.strategy, k.initial, k.factor, &log);
        ASSERT_GE(got.size(), k.points.size()) << "strategy " << k.strategy << " initial " << k.initial;
        got.resize(k.points.size());
        EXPECT_EQ(k.points, got) << "strategy " << k.strategy << " initial " << k.initial;
    }
}

TEST(DpllRestarts, StrategyOutsideRangeIsRefused)
{
    for (int strategy : {-1, 4}) {
        Configuration conf;
        conf.dpll.restart_strategy = strategy;
        EXPECT_THROW(DpllSolver(&conf.dpll, nullptr), Exception);
    }
}

TEST(DpllReduce, ScheduleFollowsProblemSize)
{
    struct Case {
        int clauses;
        std::uint64_t limit, base, step;
    };
    for (Case k : {Case{2999, 50000, 3000, 500}, Case{3000, 50000, 3000, 500}, Case{30000, 500000, 30000, 3000}}) {
        Engine e(2 * k.clauses);
        for (int i = 0; i < k.clauses; ++i) {
            e.add({mk_lit(2 * i), mk_lit(2 * i + 1)});
        }
        EXPECT_TRUE(e.s->solve());
        EXPECT_EQ(k.limit, DpllProbe::learnt_limit(*e.s));
        EXPECT_EQ(k.base, DpllProbe::reduce_base(*e.s));
        EXPECT_EQ(k.step, DpllProbe::reduce_step(*e.s));
    }
}

TEST(DpllReduce, KeepsGlueAndLockedClauses)
{
    Engine e(40);
    // Ten learnt clauses of three literals with rising activity; one is glue.
    std::vector<Clause*> made;
    for (int i = 0; i < 10; ++i) {
        std::vector<Lit> lits{mk_lit(3 * i), mk_lit(3 * i + 1), mk_lit(3 * i + 2)};
        Clause* c = dpll::Clause_new(false, 100 + i, lits, true, false);
        c->set_activity(static_cast<float>(i));
        if (i == 1) {
            c->set_lbd(2);
        }
        made.push_back(c);
    }
    // Hand them to the engine as learnt clauses through the learning path's lists.
    for (Clause* c : made) {
        DpllProbe::learnts(*e.s).push_back(c);
        e.s->attach_clause(*c);
    }
    // Increment 1.0 over 10 clauses: the threshold is 0.1; the first half
    // goes unless glue, the second half stays (activities 5..9).
    int removed = e.s->reduce_db();
    EXPECT_EQ(4, removed);
    std::vector<int> ids;
    for (Clause* c : DpllProbe::learnts(*e.s)) {
        ids.push_back(c->id());
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ((std::vector<int>{101, 105, 106, 107, 108, 109}), ids);
}

// The removed clauses leave the watch lists together; several of them (and
// kept ones) share the lists of their first literal.
TEST(DpllReduce, RemovedClausesLeaveSharedWatchLists)
{
    Engine e(30);
    std::vector<Clause*> made;
    for (int i = 0; i < 10; ++i) {
        std::vector<Lit> lits{mk_lit(0), mk_lit(1 + i, true), mk_lit(11 + i)};
        Clause* c = dpll::Clause_new(false, 100 + i, lits, true, false);
        c->set_activity(static_cast<float>(i));
        made.push_back(c);
    }
    for (Clause* c : made) {
        DpllProbe::learnts(*e.s).push_back(c);
        e.s->attach_clause(*c);
    }
    EXPECT_EQ(5, e.s->reduce_db());
    std::vector<Clause*> kept(made.begin() + 5, made.end());
    for (Lit w : {dpll::neg(mk_lit(0))}) {
        std::vector<Clause*> watched;
        for (DpllSolver::Watch const& x : e.s->watches(w)) {
            watched.push_back(x.clause());
        }
        EXPECT_EQ(kept, watched);
    }
    for (Clause* c : kept) {
        std::size_t n = 0;
        for (DpllSolver::Watch const& x : e.s->watches(dpll::neg((*c)[1]))) {
            n += x.clause() == c ? 1 : 0;
        }
        EXPECT_EQ(1u, n) << c->id();
    }
    // The kept clauses still propagate: x0 false forces x16..x20 by x6..x10.
    std::vector<Lit> assume{mk_lit(0, true)};
    for (int i = 6; i < 11; ++i) {
        assume.push_back(mk_lit(i));
    }
    ASSERT_TRUE(e.s->solve(assume));
    for (int i = 16; i < 21; ++i) {
        EXPECT_EQ(l_True, e.s->get_model_value(i));
    }
}

// A stand-in theory: conflicts, lemmas and implications scripted by the test.
struct ScriptedTheory : TheoryManager {
    std::vector<Lit> conflict_lits;
    bool has_conflict = false;
    std::vector<std::vector<Lit>> lemmas;
    std::vector<unsigned> retracted;
    bool lemma_permanent = false;
    std::size_t vars = 0;
    std::size_t non_theory_vars_size() const override { return vars; }
    bool is_non_theory_var(int) const override { return false; }
    bool conflict() const override { return has_conflict; }
    void get_conflict(std::vector<Lit>& out) override { out = conflict_lits; }
    bool has_lemmas() override { return !lemmas.empty(); }
    unsigned get_lemma(std::vector<Lit>& out, bool* ghost, bool* permanent) override
    {
        out = lemmas.front();
        lemmas.erase(lemmas.begin());
        *ghost = false;
        *permanent = lemma_permanent;
        return 7;
    }
    void retract_lemma(unsigned h) override { retracted.push_back(h); }
};

TEST(DpllTheory, GuardRuleTakesTheLabelBelowTheLargestVariable)
{
    Engine e;
    ScriptedTheory tm;
    e.s->set_theory_manager(&tm);
    for (int i = 0; i < 10; ++i) {
        e.s->new_var();
    }
    EXPECT_EQ(10, e.s->push_backtrack_point());
    for (int i = 11; i < 20; ++i) {
        e.s->new_var();
    }
    EXPECT_EQ(20, e.s->push_backtrack_point());
    for (int i = 21; i < 30; ++i) {
        e.s->new_var();
    }
    struct Case {
        int largest;
        int guard; // label variable expected in the clause, -1 none
    };
    for (Case k : {Case{15, 10}, Case{25, 20}, Case{5, -1}}) {
        tm.conflict_lits = {mk_lit(k.largest), mk_lit(1)};
        Clause* c = e.s->get_theory_conflict();
        bool has10 = std::find(c->begin(), c->end(), mk_lit(10, true)) != c->end();
        bool has20 = std::find(c->begin(), c->end(), mk_lit(20, true)) != c->end();
        EXPECT_EQ(k.guard == 10, has10);
        EXPECT_EQ(k.guard == 20, has20);
        EXPECT_EQ(k.guard == -1 ? 2u : 3u, c->size());
        EXPECT_TRUE(c->learnt());
        EXPECT_TRUE(c->theory());
        if (c->size() >= 2) {
            dpll::release(c); // the reference meant for the conflict handler
        }
    }
}

TEST(DpllTheory, LemmaBackjumpsBelowItsTrueLiteral)
{
    Engine e(8);
    ScriptedTheory tm;
    tm.vars = 8;
    e.s->set_theory_manager(&tm);
    for (int v = 0; v < 5; ++v) {
        e.decide(mk_lit(v));
    }
    ASSERT_EQ(5, e.s->decision_level());
    // Only true literal: variable 2, assigned at level 3.
    tm.lemmas.push_back({mk_lit(2), mk_lit(4, true), mk_lit(5)});
    EXPECT_EQ(l_True, e.s->add_theory_lemmas());
    EXPECT_EQ(2, e.s->decision_level());
    EXPECT_EQ(1u, DpllProbe::theory_lemma_map(*e.s).size());
    // The recorded lemma stays while the search is above level 0.
    Clause* lemma = DpllProbe::learnts(*e.s).back();
    EXPECT_FALSE(e.s->remove_clause(*lemma, false));
    EXPECT_EQ(1u, DpllProbe::theory_lemma_map(*e.s).size());
    EXPECT_TRUE(tm.retracted.empty());
    // Empty lemmas are conflicts at level 0.
    tm.lemmas.push_back({});
    EXPECT_EQ(l_False, e.s->add_theory_lemmas());
    EXPECT_EQ(0, DpllProbe::unsat_marker(*e.s));
    EXPECT_FALSE(e.s->solve());
}

TEST(DpllTheory, LemmaLeftUnitBelowItsTrueLiteralIsAsserted)
{
    // The lemma's other literals were false before it was watched, so the
    // backjump below its true literal leaves a unit no propagation visits:
    // at the root it waits on the pending list, above it it is implied.
    struct Case {
        int false_level; // level of the false literal's decision, 0 for a root fact
        bool pending;
    };
    for (Case k : {Case{0, true}, Case{1, false}}) {
        Engine e(8);
        ScriptedTheory tm;
        tm.vars = 8;
        e.s->set_theory_manager(&tm);
        if (k.false_level == 0) {
            e.add({mk_lit(6, true)});
            ASSERT_EQ(nullptr, e.s->propagate());
        }
        for (int v = 0; v < 5; ++v) {
            e.decide(mk_lit(v));
            if (v + 1 == k.false_level) {
                e.decide(mk_lit(6, true));
            }
        }
        // Only true literal: variable 3, decided last but one.
        tm.lemmas.push_back({mk_lit(3), mk_lit(6)});
        EXPECT_EQ(l_True, e.s->add_theory_lemmas());
        EXPECT_EQ(k.pending, DpllProbe::pending_clauses(*e.s).size() == 1u) << k.false_level;
        if (k.pending) {
            EXPECT_TRUE(e.s->add_pending_units());
            EXPECT_EQ(0, e.s->decision_level());
        }
        EXPECT_TRUE(e.s->is_true(mk_lit(3))) << k.false_level;
    }
}

TEST(DpllTheory, AssertingAndConflictingLemmas)
{
    Engine e(8);
    ScriptedTheory tm;
    tm.vars = 8;
    e.s->set_theory_manager(&tm);
    for (int v = 0; v < 4; ++v) {
        e.decide(mk_lit(v));
    }
    // First literal at level 4, second at level 2: asserting at level 2.
    tm.lemmas.push_back({mk_lit(3, true), mk_lit(1, true)});
    EXPECT_EQ(l_True, e.s->add_theory_lemmas());
    EXPECT_EQ(2, e.s->decision_level());
    EXPECT_TRUE(e.s->is_true(mk_lit(3, true)));
    EXPECT_EQ(DpllProbe::learnts(*e.s).back(), e.s->reason(3));
    // A unit lemma waits on the pending list.
    tm.lemmas.push_back({mk_lit(6)});
    EXPECT_EQ(l_True, e.s->add_theory_lemmas());
    EXPECT_EQ(1u, DpllProbe::pending_clauses(*e.s).size());
    EXPECT_TRUE(e.s->add_pending_units());
    EXPECT_TRUE(e.s->is_true(mk_lit(6)));
}

TEST(DpllTheory, TheoryConflictDuringSearchIsLearnt)
{
    // The theory refutes "x0 and x1" whenever both are true.
    struct NotBoth : TheoryManager {
        DpllSolver* s = nullptr;
        bool bad = false;
        std::size_t non_theory_vars_size() const override { return 3; }
        bool is_non_theory_var(int) const override { return false; }
        void check_approx() override { check(); }
        void check_complete() override { check(); }
        void check() { bad = s->is_true(mk_lit(0)) && s->is_true(mk_lit(1)); }
        bool conflict() const override { return bad; }
        void get_conflict(std::vector<Lit>& out) override { out = {mk_lit(0), mk_lit(1)}; }
    } tm;
    Engine e(3);
    tm.s = e.s.get();
    e.s->set_theory_manager(&tm);
    e.add({mk_lit(0), mk_lit(2)});
    e.add({mk_lit(1), mk_lit(2, true)});
    e.add({mk_lit(0), mk_lit(2, true)});
    EXPECT_TRUE(e.s->solve());
    EXPECT_EQ(l_True, e.s->model()[0]);
    EXPECT_EQ(l_False, e.s->model()[1]);
    e.add({mk_lit(1)});
    EXPECT_FALSE(e.s->solve());
    EXPECT_GT(e.s->get_stats().theory_conflicts, 0u);
}

TEST(DpllDecisionFlags, CyclicDependenciesTerminate)
{
    Engine e(3);
    e.s->set_decision_var_dep(0, 1);
    e.s->set_decision_var_dep(1, 0);
    e.s->set_decision_var_dep(2, 1);
    e.s->set_decision_var(0, false);
    EXPECT_FALSE(e.s->decision_var(0));
    EXPECT_FALSE(e.s->decision_var(1));
    EXPECT_FALSE(e.s->decision_var(2));
    e.s->set_decision_var(1, true);
    EXPECT_TRUE(e.s->decision_var(0));
    EXPECT_TRUE(e.s->decision_var(2));
    EXPECT_THROW(e.s->set_decision_var(3, true), Exception);
    EXPECT_THROW(e.s->set_decision_var_dep(0, -1), Exception);
}

TEST(DpllBacktrackPoints, PushAddPopRestores)
{
    Engine e(3);
    e.add({mk_lit(0), mk_lit(1)});
    EXPECT_EQ(3, e.s->push_backtrack_point());
    EXPECT_EQ(1, e.s->decision_level());
    EXPECT_TRUE(e.s->is_true(mk_lit(3)));
    int x = e.s->new_var();
    Clause* c = e.add({mk_lit(x), mk_lit(0, true)});
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(3u, c->size()); // carries the negated label
    e.add({mk_lit(0)});
    EXPECT_TRUE(e.s->solve());
    EXPECT_EQ(l_True, e.s->model()[x]);
    EXPECT_EQ(3u, DpllProbe::problem_clauses(*e.s).size());
    EXPECT_EQ(3, e.s->pop_backtrack_point());
    EXPECT_EQ(3, e.s->next_var());
    EXPECT_EQ(1u, DpllProbe::problem_clauses(*e.s).size());
    EXPECT_EQ(0, e.s->decision_level());
    std::vector<int> labels;
    e.s->get_backtrack_points(labels);
    EXPECT_TRUE(labels.empty());
    EXPECT_TRUE(e.s->solve({mk_lit(0, true)}));
}

TEST(DpllBacktrackPoints, UnsatMarkerFollowsPops)
{
    Engine e(2);
    e.s->push_backtrack_point(); // label 2
    e.s->push_backtrack_point(); // label 3
    e.add({mk_lit(0)});
    EXPECT_TRUE(e.s->solve());
    e.s->push_backtrack_point(); // label 4, after a solve
    EXPECT_EQ(3, e.s->decision_level());
    EXPECT_TRUE(e.s->is_true(mk_lit(3)));
    e.s->pop_backtrack_point();
    e.add({mk_lit(0, true)}); // conflicts with the unit under label 3
    EXPECT_EQ(2, DpllProbe::unsat_marker(*e.s));
    EXPECT_FALSE(e.s->solve());
    e.s->push_backtrack_point();
    e.s->pop_backtrack_point();
    EXPECT_EQ(2, DpllProbe::unsat_marker(*e.s)); // three points down to two keeps it
    e.s->pop_backtrack_point();
    EXPECT_EQ(-1, DpllProbe::unsat_marker(*e.s));
    EXPECT_EQ(1, e.s->decision_level()); // the remaining label is decided again
    EXPECT_TRUE(e.s->is_true(mk_lit(2)));
    EXPECT_TRUE(e.s->solve());
    std::vector<int> labels;
    e.s->get_backtrack_points(labels);
    EXPECT_EQ(std::vector<int>{2}, labels);
}

TEST(DpllSolve, EarlyUnsatAnswerClearsStaleResults)
{
    Engine e(2);
    e.add({mk_lit(0), mk_lit(1)});
    EXPECT_FALSE(e.s->solve({mk_lit(0, true), mk_lit(1, true)}));
    EXPECT_FALSE(e.s->final_conflict().empty());
    std::vector<Lit> lits{mk_lit(0, true)};
    e.s->add_clause_inplace(lits, false, false);
    lits = {mk_lit(1, true)};
    e.s->add_clause_inplace(lits, false, false);
    EXPECT_EQ(0, DpllProbe::unsat_marker(*e.s));
    std::uint64_t checks = e.s->get_stats().checks;
    EXPECT_FALSE(e.s->solve({mk_lit(0, true)}));
    EXPECT_TRUE(e.s->final_conflict().empty());
    EXPECT_TRUE(e.s->model().empty());
    EXPECT_EQ(checks, e.s->get_stats().checks);
}

TEST(DpllSolve, BoundsAndTermination)
{
    int vars = 0;
    testutil::Cnf f = pigeonhole(8, &vars);
    Engine e(vars);
    e.add_all(f);
    EXPECT_EQ(l_Undef, e.s->solve_limited({}, 50, 0, 0));
    EXPECT_EQ(0, e.s->decision_level());
    struct Stop : TerminationTest {
        mutable int calls = 0;
        int operator()() const override
        {
            if (++calls > 3) {
                throw terminated("user-requested termination");
            }
            return 0;
        }
    } stop;
    e.s->set_termination_test(&stop);
    EXPECT_THROW(e.s->solve(), TerminationTest::terminated);
}

TEST(DpllStats, FreshEngine)
{
    Engine e;
    DpllSolver::stats st = e.s->get_stats();
    for (std::uint64_t v : {st.checks, st.restarts, st.decisions, st.random_decisions, st.propagations,
                            st.theory_propagations, st.watched_clauses_visited, st.binary_watched_clauses_visited,
                            st.conflicts, st.theory_conflicts}) {
        EXPECT_EQ(0u, v);
    }
    EXPECT_EQ(nullptr, e.s->get_unsat_proof());
    std::ostringstream out;
    e.s->print_proof(out);
    EXPECT_EQ("ERROR, NO UNSAT PROOF!\n", out.str());
    std::ostringstream trail;
    e.s->dump_trail(trail, false);
    EXPECT_EQ("----- 0 -----\n\n", trail.str());
    e.s->new_var();
    std::ostringstream dump;
    e.s->debug_dump(dump);
    EXPECT_EQ("BEGIN DPLL DUMP\n  BEGIN VARS\n  --- 0 ---\n  reason: 0\n  assigns: l_Undef\n  level: -1\n"
              "  term: 0\n  activity: 0\n  trail_pos: -1\n  polarity: l_Undef\n  END VARS\nEND DPLL DUMP\n",
              dump.str());
    // The forms without a stream write the same to standard output.
    testing::internal::CaptureStdout();
    e.s->dump_trail(false);
    e.s->debug_dump();
    EXPECT_EQ("----- 0 -----\n\n" + dump.str(), testing::internal::GetCapturedStdout());
}

struct Recorder : AllSatModelFoundHook {
    mutable std::vector<std::vector<TheoryLit>> models;
    bool answer = true;
    bool operator()(std::vector<TheoryLit> const& m) const override
    {
        models.push_back(m);
        return answer;
    }
};

TEST(DpllAllSat, EnumeratesBlocksAndStops)
{
    // Atoms a, b, c with (a or b) and (not a or not b): 2 * 2 models over
    // {a, b, c}; with c fixed true, 2 models. Here: (a or b), (not a or not b), c.
    TermManager terms;
    auto term = [&terms](int i) {
        return terms.make_constant(terms.make_symbol(std::string("a") + std::to_string(i), terms.get_bool_type()));
    };
    {
        Engine e;
        int a, b, c, d;
        e.s->make_proxy(term(0), &a);
        e.s->make_proxy(term(1), &b);
        e.s->make_proxy(term(2), &c);
        d = e.s->new_var(); // no term: never part of a model
        e.add({mk_lit(a), mk_lit(b), mk_lit(d)});
        e.add({mk_lit(a, true), mk_lit(b, true)});
        e.add({mk_lit(c), mk_lit(a)});
        Recorder hook;
        // Models over a, b, c: (a,!b,c) (a,!b,!c) (!a,b,c) ... minus those violating (c or a)
        // -> a=1,b=0,c=*: 2 ; a=0,b=1,c=1: 1 ; a=0,b=0 needs d and c=1: 1. Total 4.
        int n = e.s->allsat(&hook, {});
        EXPECT_EQ(4, n);
        EXPECT_EQ(4u, hook.models.size());
        // Distinct full assignments of a, b, c, each satisfying the clauses (d left open).
        std::set<std::vector<bool>> distinct;
        for (auto const& m : hook.models) {
            ASSERT_EQ(3u, m.size());
            std::vector<bool> value(3);
            for (TheoryLit t : m) {
                auto v = e.s->term_to_var().find(t.atom());
                ASSERT_NE(e.s->term_to_var().end(), v);
                int i = v->second == a ? 0 : v->second == b ? 1 : 2;
                value[static_cast<std::size_t>(i)] = !t.is_negated();
            }
            EXPECT_TRUE(!value[0] || !value[1]);
            EXPECT_TRUE(value[2] || value[0]);
            distinct.insert(value);
        }
        EXPECT_EQ(4u, distinct.size());
        EXPECT_FALSE(DpllProbe::allsat_mode(*e.s));
        EXPECT_FALSE(e.s->solve()); // blocking clauses stay
    }
    {
        Engine e;
        int a, b, c;
        e.s->make_proxy(term(0), &a);
        e.s->make_proxy(term(1), &b);
        e.s->make_proxy(term(2), &c);
        e.add({mk_lit(a), mk_lit(b), mk_lit(c)});
        e.add({mk_lit(a, true), mk_lit(b, true)});
        e.add({mk_lit(a, true), mk_lit(c, true)});
        e.add({mk_lit(b, true), mk_lit(c, true)});
        Recorder hook;
        EXPECT_EQ(3, e.s->allsat(&hook, {a, b, c}));
        EXPECT_EQ(3u, hook.models.size());
    }
    {
        Engine e;
        int a, b;
        e.s->make_proxy(term(0), &a);
        e.s->make_proxy(term(1), &b);
        Recorder hook;
        hook.answer = false;
        try {
            e.s->allsat(&hook, {a, b});
            FAIL();
        } catch (DpllSolver::interrupted const& ex) {
            EXPECT_STREQ("AllSat hook returned false, aborting", ex.what());
        }
        EXPECT_FALSE(DpllProbe::allsat_mode(*e.s));
        EXPECT_EQ(1u, hook.models.size());
    }
    {
        // Minimisation empties the blocking clause of a formula without
        // clauses: the enumeration ends after one model.
        Engine e;
        e.conf.dpll.allsat_minimize_model = true;
        e.make(0);
        int a, b;
        e.s->make_proxy(term(0), &a);
        e.s->make_proxy(term(1), &b);
        Recorder hook;
        EXPECT_EQ(1, e.s->allsat(&hook, {a, b}));
        ASSERT_EQ(1u, hook.models.size());
        EXPECT_TRUE(hook.models[0].empty());
    }
    Engine none;
    Recorder hook;
    EXPECT_EQ(-2, none.s->allsat(&hook, {}));
}

TEST(DpllGhostFilter, RecordsAndAnswers)
{
    struct Atoms : TheoryManager {
        std::size_t non_theory_vars_size() const override { return 4; }
        bool is_non_theory_var(int v) const override { return v == 3; } // 3 is purely Boolean
    } tm;
    Engine e;
    e.conf.dpll.ghost_filtering = true;
    e.make(5);
    e.s->set_theory_manager(&tm);
    dpll::GhostFilter* g = e.s->ghost_filter();
    ASSERT_NE(nullptr, g);
    e.add({mk_lit(0), mk_lit(1)});
    std::vector<Lit> boolean{mk_lit(3), mk_lit(4)};
    e.s->add_clause_inplace(boolean, false, true);
    EXPECT_EQ(nullptr, g->get_clauses_of(mk_lit(3)));
    EXPECT_FALSE(g->is_ghost(3));
    EXPECT_FALSE(g->is_ghost(4)); // beyond the atom table
    EXPECT_TRUE(g->is_ghost(2)); // a theory atom in no clause
    EXPECT_TRUE(g->is_ghost(mk_lit(2), true));
    EXPECT_FALSE(g->is_ghost(0)); // its clause has no true literal
    // 1 true before 0: the clause does not need 0.
    e.decide(mk_lit(1));
    e.decide(mk_lit(0));
    EXPECT_TRUE(g->is_ghost(mk_lit(0), true));
    EXPECT_FALSE(g->is_ghost(mk_lit(1), true)); // satisfied only by a later literal
    g->set_never_ghost(0);
    EXPECT_FALSE(g->is_ghost(mk_lit(0), true));
    EXPECT_TRUE(g->is_ghost(mk_lit(0), false));
    e.s->cancel_until(0);
    // A never-ghost mark repeated under a push is undone by the pop.
    g->set_never_ghost(2);
    EXPECT_FALSE(g->is_ghost(2));
    g->push_backtrack_point();
    g->set_never_ghost(2);
    // Push, tell, pop: the clause leaves every list and its references go.
    Clause* c = dpll::Clause_new(false, 50, {mk_lit(2), mk_lit(1)}, false, false);
    g->tell_clause(c);
    EXPECT_EQ(3u, c->refcount()); // one per recorded literal
    g->pop_backtrack_point();
    EXPECT_EQ(1u, c->refcount());
    EXPECT_TRUE(g->get_clauses_of(mk_lit(2))->empty());
    EXPECT_TRUE(g->is_ghost(2));
    // Push, tell, retract, pop: the retraction empties the lists at once.
    g->push_backtrack_point();
    g->tell_clause(c);
    g->retract_lemma(c);
    EXPECT_TRUE(g->get_clauses_of(mk_lit(2))->empty());
    EXPECT_EQ(2u, c->refcount()); // the retracted set keeps it for the undo log
    g->pop_backtrack_point();
    EXPECT_EQ(1u, c->refcount());
    dpll::release(c);
}

TEST(DpllSolve, DifferentialRandomFormulas)
{
    std::mt19937 rng(4242);
    for (int round = 0; round < 150; ++round) {
        int vars = 8 + static_cast<int>(rng() % 5);
        // 3-SAT around the threshold.
        int clauses = static_cast<int>(vars * 4.26);
        testutil::Cnf base;
        std::uniform_int_distribution<int> pv(0, vars - 1);
        for (int i = 0; i < clauses; ++i) {
            base.push_back({mk_lit(pv(rng), rng() % 2 != 0), mk_lit(pv(rng), rng() % 2 != 0),
                            mk_lit(pv(rng), rng() % 2 != 0)});
        }
        Engine e;
        e.conf.dpll.restart_strategy = static_cast<int>(round % 4);
        e.conf.dpll.restart_initial = 5;
        e.conf.dpll.branching_cache_phase = static_cast<int>(round % 3);
        e.conf.dpll.store_tlemmas = round % 6 == 1;
        e.conf.proof_generation = round % 5 == 2;
        e.make(vars);
        testutil::Cnf half(base.begin(), base.begin() + clauses / 2);
        testutil::Cnf rest(base.begin() + clauses / 2, base.end());
        e.add_all(half);
        bool half_sat = testutil::brute_force_sat(vars, half);
        ASSERT_EQ(half_sat, e.s->solve());
        e.s->push_backtrack_point();
        e.add_all(rest);
        bool full_sat = testutil::brute_force_sat(vars, base);
        ASSERT_EQ(full_sat, e.s->solve()) << round;
        if (full_sat) {
            std::vector<lbool> m(e.s->model().begin(), e.s->model().begin() + vars);
            EXPECT_TRUE(testutil::satisfies(m, base));
        }
        std::vector<Lit> as{mk_lit(pv(rng), rng() % 2 != 0), mk_lit(pv(rng), rng() % 2 != 0)};
        bool as_sat = testutil::brute_force_sat(vars, base, as);
        ASSERT_EQ(as_sat, e.s->solve(as)) << round;
        if (!as_sat && full_sat) {
            std::vector<Lit> fixed;
            for (Lit l : e.s->final_conflict()) {
                EXPECT_NE(as.end(), std::find(as.begin(), as.end(), neg(l)));
                fixed.push_back(neg(l));
            }
            EXPECT_FALSE(testutil::brute_force_sat(vars, base, fixed));
        }
        e.s->pop_backtrack_point();
        EXPECT_EQ(vars, e.s->next_var());
        ASSERT_EQ(half_sat, e.s->solve()) << round;
        if (half_sat) {
            EXPECT_TRUE(testutil::satisfies(e.s->model(), half));
        }
    }
}

} // namespace
} // namespace bron
