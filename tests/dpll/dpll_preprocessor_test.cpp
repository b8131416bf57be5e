#include "dpll/dpll_preprocessor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dpll/dpll_probe.h"
#include "dpll/dpll_solver.h"
#include "foundation/logger.h"
#include "theory/theory_manager.h"

namespace bron {
namespace {

using dpll::Clause;
using dpll::Lit;

// Literal from a DIMACS-style number: 1 is variable 0, -1 its negation.
Lit L(int d) { return d > 0 ? dpll::mk_lit(d - 1) : dpll::mk_lit(-d - 1, true); }

std::vector<Lit> lits_of(std::vector<int> const& ds)
{
    std::vector<Lit> out;
    for (int d : ds) {
        out.push_back(L(d));
    }
    return out;
}

struct Fixture {
    explicit Fixture(int mode = 1, int nvars = 0,
                     std::function<void(Configuration::Dpll::Preprocessor&)> const& set = nullptr)
    {
        cfg.dpll.preprocessor.mode = mode;
        if (set) {
            set(cfg.dpll.preprocessor);
        }
        engine.reset(new DpllSolver(&cfg.dpll, nullptr));
        for (int i = 0; i < nvars; ++i) {
            engine->new_var();
        }
    }
    DpllPreprocessor& pp() { return DpllProbe::preprocessor(*engine); }
    Clause* add(std::vector<int> const& ds)
    {
        std::vector<Lit> ls = lits_of(ds);
        return engine->add_clause_inplace(ls, false, true);
    }
    // A clause made by hand and entered as the engine would enter it.
    Clause* enter(std::vector<int> const& ds, int guard = -1)
    {
        Clause* c = dpll::Clause_new(true, engine->take_clause_id(), lits_of(ds), false, false);
        c->set_guard(guard);
        pp().add_clause_to_problem(c);
        pp().tell_clause(c);
        return c;
    }
    int count_state(std::uint32_t s)
    {
        int n = 0;
        for (Clause* c : DpllProbe::problem_clauses(*engine)) {
            n += c->state() == s ? 1 : 0;
        }
        return n;
    }

    Configuration cfg;
    std::unique_ptr<DpllSolver> engine;
};

bool has_watch(DpllSolver const& e, Clause const* c)
{
    for (int l = 0; l < 2 * e.next_var(); ++l) {
        for (DpllSolver::Watch const& w : e.watches(l)) {
            if (w.clause() == c) {
                return true;
            }
        }
    }
    return false;
}

TEST(DpllPreprocessorTest, LearntClausesAreNotTracked)
{
    Fixture f(1, 3);
    Clause* c = dpll::Clause_new(true, 0, lits_of({1, 2, 3}), true, false);
    f.pp().tell_clause(c);
    EXPECT_EQ(f.pp().get_number_of_active_occurences(0), 0);
    EXPECT_TRUE(f.pp().subsumption_queue().empty());
    EXPECT_EQ(c->refcount(), 1u);
    dpll::release(c);
}

TEST(DpllPreprocessorTest, SubsumptionQueueSizeFilter)
{
    struct Case {
        int clause_size_limit;
        int size;
        bool queued;
    } cases[] = {{20, 1000, false}, {20, 999, true}, {0, 1000, true}, {0, 5000, true}};
    for (Case const& k : cases) {
        Fixture f(1, 0, [&](Configuration::Dpll::Preprocessor& p) { p.clause_size_limit = k.clause_size_limit; });
        std::vector<Lit> ls;
        for (int i = 0; i < k.size; ++i) {
            ls.push_back(dpll::mk_lit(i));
        }
        Clause* c = dpll::Clause_new(true, 0, ls, false, false);
        f.pp().add_to_subsumption_queue(*c);
        EXPECT_EQ(f.pp().subsumption_queue().size(), k.queued ? 1u : 0u) << k.size;
        EXPECT_EQ(c->refcount(), k.queued ? 2u : 1u);
        // Teardown releases the queue's reference.
        f.engine.reset();
        dpll::release(c);
    }
}

TEST(DpllPreprocessorTest, CheckSatisfiedClasses)
{
    Fixture f(1, 5);
    DpllSolver& e = *f.engine;
    int lvl = 0;
    Lit unit = dpll::lit_Undef;
    // A variable twice: class 4 before any literal is looked at again.
    Clause* dup = dpll::Clause_new(true, 0, lits_of({1, 2, -1}), false, false);
    EXPECT_EQ(f.pp().check_satsified(*dup, lvl, unit), 4);
    dpll::release(dup);

    Clause* c = dpll::Clause_new(true, 1, lits_of({1, 2, 3}), false, false);
    e.unchecked_enqueue(L(-1), nullptr);
    e.unchecked_enqueue(L(-2), nullptr);
    EXPECT_EQ(f.pp().check_satsified(*c, lvl, unit), 0);
    EXPECT_EQ(unit, L(3));
    // Satisfied at level 1 with no guard (guard level 0): for good.
    e.new_decision_level();
    e.unchecked_enqueue(L(3), nullptr);
    EXPECT_EQ(f.pp().check_satsified(*c, lvl, unit), 2);
    EXPECT_EQ(lvl, 1);
    EXPECT_EQ(unit, dpll::lit_Undef);
    // The same satisfied clause as the reason of its first literal: locked.
    e.cancel_until(0);
    e.new_decision_level();
    std::sort(c->begin(), c->end(), DpllSolver::TheoryClauseLitLess{&e});
    e.unchecked_enqueue((*c)[0], c);
    EXPECT_EQ(f.pp().check_satsified(*c, lvl, unit), 3);
    e.cancel_until(0);
    // Satisfied at level 0: dropped.
    e.unchecked_enqueue(L(3), nullptr);
    EXPECT_EQ(f.pp().check_satsified(*c, lvl, unit), 4);
    EXPECT_EQ(lvl, 0);
    dpll::release(c);
}

TEST(DpllPreprocessorTest, HeapTakesOnlyEligibleVariables)
{
    Fixture f(1, 6);
    DpllPreprocessor& pp = f.pp();
    Heap<DpllPreprocessor::ElimLt>& h = pp.elimination_heap();
    EXPECT_TRUE(h.in_heap(0));
    // Take every variable out; an occurrence change puts back only eligible ones.
    h.clear();
    pp.set_frozen(1, true);
    f.engine->unchecked_enqueue(L(3), nullptr);
    f.enter({1, 2, 3, 4});
    EXPECT_TRUE(h.in_heap(0));
    EXPECT_FALSE(h.in_heap(1)); // frozen
    EXPECT_FALSE(h.in_heap(2)); // assigned
    EXPECT_TRUE(h.in_heap(3));
}

TEST(DpllPreprocessorTest, EliminationCountLimit)
{
    // With the other limits out of the way: 21 occurrences on both sides
    // are skipped, 20 on one side are eliminated.
    for (int pos : {21, 20}) {
        Fixture f(1, 60, [](Configuration::Dpll::Preprocessor& p) {
            p.elimination_grow_limit = 100000;
            p.clause_size_limit = 0;
        });
        for (int i = 0; i < pos; ++i) {
            f.enter({1, i + 2});
        }
        for (int i = 0; i < 21; ++i) {
            f.enter({-1, i + 30});
        }
        EXPECT_TRUE(f.pp().eliminate(0));
        EXPECT_EQ(f.pp().stats().elimination_calls, 1u);
        EXPECT_EQ(f.pp().is_skip_marked(0), pos == 21);
        EXPECT_EQ(f.pp().has_been_eliminated(0), pos == 20);
        if (pos == 20) {
            EXPECT_EQ(f.pp().elimination_steps()[0]->resolvents.size(), 420u);
        }
        f.pp().clean_solver_database();
    }
}

TEST(DpllPreprocessorTest, EliminationGrowLimit)
{
    // x in 3 clauses, not x in 2: total 5; with grow limit 0 at most 5
    // non-tautological resolvents are allowed.
    struct Case {
        bool tautology;
        bool eliminated;
    } cases[] = {{true, true}, {false, false}};
    for (Case const& k : cases) {
        Fixture f(1, 10);
        f.enter({1, 2});
        f.enter({1, 3});
        f.enter({1, 4});
        f.enter({-1, 5});
        // The tautological pair (4, -4) does not count.
        f.enter({-1, k.tautology ? -4 : 6});
        f.pp().clean_dirty_occurrences();
        EXPECT_TRUE(f.pp().eliminate(0));
        EXPECT_EQ(f.pp().has_been_eliminated(0), k.eliminated);
        EXPECT_EQ(f.pp().is_skip_marked(0), !k.eliminated);
        if (k.eliminated) {
            ASSERT_EQ(f.pp().elimination_steps().size(), 1u);
            EXPECT_EQ(f.pp().elimination_steps()[0]->resolvents.size(), 5u);
            EXPECT_EQ(f.pp().saved_clauses(0, false).size(), 3u);
            EXPECT_EQ(f.pp().saved_clauses(0, true).size(), 2u);
            EXPECT_FALSE(f.engine->decision_var(0));
            EXPECT_EQ(f.pp().get_number_of_active_occurences(0), 0);
        }
    }
}

TEST(DpllPreprocessorTest, EliminationLiteralLimit)
{
    // x in one clause of five and in binary clauses with e1..ek: k resolvents
    // of five literals replace 5 + 2k literals in k + 1 clauses. Half as many
    // literals again are allowed (more with a raised grow limit), so the
    // at-least-one / at-most-one shape of pigeonhole keeps its binaries.
    struct Case {
        int binaries;
        int grow;
        bool eliminated;
    } cases[] = {{2, 0, true}, {3, 0, true}, {4, 0, false}, {8, 0, false}, {4, 2, true}};
    for (Case const& k : cases) {
        Fixture f(1, 20, [&](Configuration::Dpll::Preprocessor& p) { p.elimination_grow_limit = k.grow; });
        f.enter({1, 2, 3, 4, 5});
        for (int i = 0; i < k.binaries; ++i) {
            f.enter({-1, 6 + i});
        }
        EXPECT_TRUE(f.pp().eliminate(0));
        EXPECT_EQ(f.pp().has_been_eliminated(0), k.eliminated) << k.binaries << " " << k.grow;
        f.pp().clean_solver_database();
    }
}

TEST(DpllPreprocessorTest, EliminationSizeLimit)
{
    // The resolvent of (x, a1..a10) and (~x, b1..b11) has 21 literals.
    for (int limit : {20, 0}) {
        Fixture f(1, 30, [&](Configuration::Dpll::Preprocessor& p) { p.clause_size_limit = limit; });
        std::vector<int> p{1}, n{-1};
        for (int i = 0; i < 10; ++i) {
            p.push_back(i + 2);
        }
        for (int i = 0; i < 11; ++i) {
            n.push_back(i + 15);
        }
        f.enter(p);
        f.enter(n);
        EXPECT_TRUE(f.pp().eliminate(0));
        EXPECT_EQ(f.pp().has_been_eliminated(0), limit == 0) << limit;
    }
}

TEST(DpllPreprocessorTest, ResolventWithTrueLiteralIsParked)
{
    Fixture f(1, 4);
    DpllSolver& e = *f.engine;
    int g = DpllProbe::open_point(e);
    e.unchecked_enqueue(L(3), nullptr); // true at level 1
    f.enter({1, 2});
    f.enter({-1, 3});
    EXPECT_TRUE(f.pp().eliminate(0));
    ASSERT_TRUE(f.pp().has_been_eliminated(0));
    Clause* r = f.pp().elimination_steps()[0]->resolvents[0];
    EXPECT_EQ(r->state(), DpllPreprocessor::IGNORED);
    ASSERT_EQ(f.pp().ignored_clauses().size(), 2u);
    EXPECT_EQ(f.pp().ignored_clauses()[1].size(), 1u);
    EXPECT_EQ(f.pp().ignored_clauses()[1][0], r);
    EXPECT_FALSE(has_watch(e, r));
    (void)g;
}

TEST(DpllPreprocessorTest, SubsumptionAndStrengthening)
{
    Fixture f(1, 6);
    Clause* c = f.enter({1, 2});
    Clause* d = f.enter({1, 2, 3});
    Clause* s = f.enter({-1, 2, 4});
    EXPECT_TRUE(f.pp().backward_subsumption_check());
    EXPECT_EQ(d->state(), DpllPreprocessor::DROPPED);
    EXPECT_EQ(c->state(), DpllPreprocessor::ACTIVE);
    // (1 2) strengthens (-1 2 4) to (2 4).
    EXPECT_EQ(s->state(), DpllPreprocessor::ACTIVE);
    ASSERT_EQ(s->size(), 2u);
    EXPECT_EQ(f.pp().stats().strengthened_clauses, 1u);
    EXPECT_EQ(f.pp().stats().subsumptions, 1u);
    EXPECT_EQ(f.pp().active_occurrences(L(-1)), 0);
    EXPECT_TRUE(has_watch(*f.engine, s));
    EXPECT_FALSE(has_watch(*f.engine, d));
    f.pp().clean_solver_database();
    EXPECT_EQ(DpllProbe::problem_clauses(*f.engine).size(), 2u);
    EXPECT_TRUE(f.pp().watches_correct());
}

TEST(DpllPreprocessorTest, TautologyStrengthensNothing)
{
    // A theory's split lemma (1 -1) resolved with (-1 2) gives (-1 2) back:
    // as a subsumer it dropped -1, and (-1 2) became the unit 2.
    Fixture f(1, 2);
    f.enter({1, -1});
    Clause* d = f.enter({-1, 2});
    EXPECT_TRUE(f.pp().backward_subsumption_check());
    EXPECT_EQ(d->state(), DpllPreprocessor::ACTIVE);
    EXPECT_EQ(d->size(), 2u);
    EXPECT_EQ(f.pp().stats().strengthened_clauses, 0u);
    EXPECT_TRUE(f.engine->solve({L(-2)}));
}

TEST(DpllPreprocessorTest, LaterGuardSetsAsideInsteadOfDropping)
{
    Fixture f(1, 6);
    DpllSolver& e = *f.engine;
    int g = DpllProbe::open_point(e);
    int label = g + 1;
    Clause* d = f.enter({1, 2, 3});
    Clause* c = f.enter({1, 2, -label}, g);
    // More clauses of the point, so the label is not the rarest variable of c.
    f.enter({-label, 4, 5}, g);
    f.enter({-label, 4, 6}, g);
    EXPECT_TRUE(f.pp().backward_subsumption_check());
    EXPECT_EQ(c->state(), DpllPreprocessor::ACTIVE);
    EXPECT_EQ(d->state(), DpllPreprocessor::IGNORED);
    ASSERT_EQ(f.pp().ignored_clauses().size(), 2u);
    EXPECT_EQ(f.pp().ignored_clauses()[1].size(), 1u);
    EXPECT_EQ(f.pp().stats().subsumptions, 0u);
}

TEST(DpllPreprocessorTest, StrengtheningToNegatedLabelIsUnsat)
{
    Fixture f(1, 2);
    DpllSolver& e = *f.engine;
    int g = DpllProbe::open_point(e); // variable 2, label 3
    f.enter({1, -3}, g);
    f.enter({-1, -3}, g);
    EXPECT_FALSE(f.pp().backward_subsumption_check());
    f.pp().clean_solver_database();
}

TEST(DpllPreprocessorTest, SatisfiedClausePassUsesTrailMark)
{
    Fixture f(1, 4);
    DpllSolver& e = *f.engine;
    Clause* a = f.enter({1, 2});
    Clause* b = f.enter({-1, 3, 4});
    e.unchecked_enqueue(L(1), nullptr);
    f.pp().mark_satisfied_clauses_as_dropped();
    EXPECT_EQ(f.pp().trail_mark(), 1u);
    EXPECT_EQ(a->state(), DpllPreprocessor::DROPPED);
    EXPECT_EQ(b->state(), DpllPreprocessor::ACTIVE);
    std::uint64_t removed = f.pp().stats().clauses_removed;
    f.pp().mark_satisfied_clauses_as_dropped();
    EXPECT_EQ(f.pp().stats().clauses_removed, removed);
    EXPECT_EQ(f.pp().trail_mark(), 1u);
    f.pp().clean_solver_database();
    EXPECT_EQ(DpllProbe::problem_clauses(*f.engine).size(), 1u);
}

TEST(DpllPreprocessorTest, GlueLearntClausesSurviveCleaning)
{
    Fixture f(1, 3);
    DpllSolver& e = *f.engine;
    for (unsigned lbd : {2u, 3u}) {
        Clause* c = dpll::Clause_new(true, e.take_clause_id(), lits_of({1, 2, 3}), true, false);
        c->set_lbd(lbd);
        e.attach_clause(*c);
        DpllProbe::learnts(e).push_back(c);
    }
    e.unchecked_enqueue(L(1), nullptr);
    f.pp().clean_learnt_clauses(DpllProbe::learnts(e));
    ASSERT_EQ(DpllProbe::learnts(e).size(), 1u);
    EXPECT_EQ(DpllProbe::learnts(e)[0]->lbd(), 2u);
}

// The one-literal clause that reaches the problem is asserted as a unit,
// never attached with a second watch.
TEST(DpllPreprocessorTest, OneLiteralClauseGoesToPendingUnits)
{
    Fixture f(1, 2);
    DpllSolver& e = *f.engine;
    e.new_decision_level();
    e.unchecked_enqueue(L(1), nullptr); // true above level 0 only
    Clause* c = dpll::Clause_new(true, e.take_clause_id(), lits_of({1}), false, false);
    f.pp().add_clause_to_problem(c);
    EXPECT_FALSE(has_watch(e, c));
    ASSERT_EQ(f.pp().pending_unit_clauses().size(), 1u);
    EXPECT_TRUE(f.pp().add_pending_shortend_clauses());
    EXPECT_EQ(e.decision_level(), 0);
    EXPECT_TRUE(e.is_true(L(1)));
    EXPECT_EQ(e.level(0), 0);

    // A falsified one-literal clause makes the set unsatisfiable.
    Clause* d = dpll::Clause_new(true, e.take_clause_id(), lits_of({-1}), false, false);
    f.pp().add_clause_to_problem(d);
    EXPECT_FALSE(has_watch(e, d));
    EXPECT_FALSE(f.pp().add_pending_shortend_clauses());
}

TEST(DpllPreprocessorTest, ReportEndsWithUnsatLine)
{
    Fixture f(1, 2);
    std::ostringstream log;
    Logger logger;
    logger.out = &log;
    logger.verbosity = 2;
    logger.enable_section("DPLL");
    f.engine->set_logger(&logger, "DPLL", "");
    f.add({1, 2});
    f.add({1, -2});
    f.add({-1, 2});
    f.add({-1, -2});
    EXPECT_FALSE(f.pp().boolean_preprocessing());
    std::string out = log.str();
    EXPECT_NE(out.find("strengthened clauses: "), std::string::npos) << out;
    std::string last = "simplification resulted in UNSAT classification\n";
    ASSERT_GE(out.size(), last.size());
    EXPECT_EQ(out.substr(out.size() - last.size()), last) << out;

    Fixture g(1, 2);
    std::ostringstream log2;
    Logger logger2;
    logger2.out = &log2;
    logger2.verbosity = 2;
    logger2.enable_section("DPLL");
    g.engine->set_logger(&logger2, "DPLL", "");
    g.add({1, 2});
    g.add({-1, 2});
    EXPECT_TRUE(g.pp().boolean_preprocessing());
    EXPECT_EQ(log2.str().find("UNSAT"), std::string::npos) << log2.str();
    EXPECT_NE(log2.str().find("elapsed time: "), std::string::npos);
}

TEST(DpllPreprocessorTest, ModelExtensionPrefersPositiveListOnTies)
{
    Fixture f(1, 3);
    f.enter({1, 2});
    f.enter({-1, 3});
    ASSERT_TRUE(f.pp().eliminate(0));
    ASSERT_TRUE(f.pp().has_been_eliminated(0));
    std::vector<lbool>& m = DpllProbe::model(*f.engine);
    // Both saved clauses satisfied without x: x takes the value that
    // satisfies the negative list (false), after the positive list was read.
    m = {l_True, l_True, l_True};
    f.pp().extend_model();
    EXPECT_EQ(m[0], l_False);
    // (x 2) unsatisfied: x becomes true.
    m = {l_False, l_False, l_True};
    f.pp().extend_model();
    EXPECT_EQ(m[0], l_True);
}

// Three eliminated variables (0, 3, 6, in that order); then a new clause
// over variable 0 and one over variable 6.
struct ReeliminationFixture : Fixture {
    explicit ReeliminationFixture(bool try_again)
        : Fixture(1, 9, [&](Configuration::Dpll::Preprocessor& p) { p.try_reelimination = try_again; })
    {
        enter({1, 2});
        enter({-1, 3});
        enter({4, 5});
        enter({-4, 6});
        enter({7, 8});
        enter({-7, 9});
        for (int v : {0, 3, 6}) {
            EXPECT_TRUE(pp().eliminate(v));
            EXPECT_TRUE(pp().has_been_eliminated(v));
        }
        // As at the end of every run.
        pp().clean_solver_database();
        enter({1, 5});
        enter({-7, 2});
        EXPECT_EQ(pp().first_touched_eliminated_var(), 0);
        EXPECT_EQ(pp().last_touched_eliminated_var(), 6);
    }
};

TEST(DpllPreprocessorTest, ReeliminationWithinLimitsKeepsOldResolvents)
{
    ReeliminationFixture f(true);
    Clause* old = f.pp().elimination_steps()[0]->resolvents[0];
    EXPECT_TRUE(f.pp().perform_reelimination());
    EXPECT_EQ(f.pp().first_touched_eliminated_var(), -1);
    for (int v : {0, 3, 6}) {
        EXPECT_TRUE(f.pp().has_been_eliminated(v)) << v;
    }
    // Old resolvent (2 3) kept; new pair set: (-1 3) x (1 5) gives (3 5).
    auto const& rs = f.pp().elimination_steps()[0]->resolvents;
    ASSERT_EQ(rs.size(), 2u);
    EXPECT_EQ(rs[0], old);
    EXPECT_EQ(rs[1]->size(), 2u);
    EXPECT_EQ(f.pp().stats().reeliminated, 2u);
    EXPECT_EQ(f.pp().stats().did_not_reappear, 1u);
    EXPECT_EQ(f.pp().saved_clauses(0, false).size(), 2u);
    EXPECT_EQ(f.pp().get_number_of_active_occurences(0), 0);
    f.pp().clean_solver_database();
}

TEST(DpllPreprocessorTest, ReeliminationOffBringsBackTheTouchedRange)
{
    ReeliminationFixture f(false);
    EXPECT_TRUE(f.pp().perform_reelimination());
    for (int v : {0, 3, 6}) {
        EXPECT_FALSE(f.pp().has_been_eliminated(v)) << v;
        EXPECT_TRUE(f.engine->decision_var(v)) << v;
        EXPECT_TRUE(f.engine->order_heap().in_heap(v)) << v;
        EXPECT_TRUE(f.pp().is_skip_marked(v)) << v;
    }
    EXPECT_EQ(f.pp().stats().not_reeliminated, 3u);
    // The saved clauses are back; the resolvents are gone.
    EXPECT_EQ(f.pp().get_number_of_active_occurences(0), 3);
    f.pp().clean_solver_database();
    f.pp().flush_model_reconstruction_stack();
    EXPECT_TRUE(f.pp().elimination_steps().empty());
    EXPECT_TRUE(f.pp().model_reconstruction_stack().empty());
    EXPECT_TRUE(f.pp().watches_correct());
}

TEST(DpllPreprocessorTest, AssignedEliminatedVariableIsBroughtBack)
{
    ReeliminationFixture f(true);
    // While a re-elimination is pending an eliminated variable can be assigned.
    f.engine->unchecked_enqueue(L(-4), nullptr);
    ASSERT_TRUE(f.engine->is_true(L(-4)));
    EXPECT_TRUE(f.pp().perform_reelimination());
    EXPECT_FALSE(f.pp().has_been_eliminated(3));
    EXPECT_TRUE(f.engine->decision_var(3));
    EXPECT_TRUE(f.engine->order_heap().in_heap(3));
    EXPECT_TRUE(f.pp().has_been_eliminated(0));
    f.pp().clean_solver_database();
}

// ---------------------------------------------------------------------------
// Randomised check on clause sets: the simplified set is equisatisfiable,
// and every model of it, extended over the eliminated variables, satisfies
// every clause that was given.
// ---------------------------------------------------------------------------

typedef std::vector<std::vector<int>> Cnf;

bool sat_under(Cnf const& cnf, std::vector<bool> const& a)
{
    for (auto const& c : cnf) {
        bool ok = false;
        for (int d : c) {
            if (a[std::abs(d) - 1] == (d > 0)) {
                ok = true;
                break;
            }
        }
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::vector<bool> assignment(int n, unsigned bits)
{
    std::vector<bool> a(n);
    for (int i = 0; i < n; ++i) {
        a[i] = ((bits >> i) & 1) != 0;
    }
    return a;
}

bool brute_sat(Cnf const& cnf, int n)
{
    for (unsigned b = 0; b < (1u << n); ++b) {
        if (sat_under(cnf, assignment(n, b))) {
            return true;
        }
    }
    return false;
}

// The live clause set of the engine: active problem clauses plus the
// level-0 assignment.
Cnf live_set(DpllSolver& e)
{
    Cnf out;
    for (Clause* c : DpllProbe::problem_clauses(e)) {
        if (c->state() != DpllPreprocessor::ACTIVE) {
            continue;
        }
        std::vector<int> cl;
        for (Lit l : *c) {
            cl.push_back(dpll::sign(l) ? -(dpll::var(l) + 1) : dpll::var(l) + 1);
        }
        out.push_back(cl);
    }
    for (Lit l : e.trail()) {
        if (e.level(dpll::var(l)) == 0) {
            out.push_back({dpll::sign(l) ? -(dpll::var(l) + 1) : dpll::var(l) + 1});
        }
    }
    return out;
}

Cnf random_cnf(std::mt19937& rng, int n, int m)
{
    Cnf cnf;
    std::uniform_int_distribution<int> len(1, 4);
    std::uniform_int_distribution<int> v(1, n);
    for (int i = 0; i < m; ++i) {
        std::vector<int> c;
        int k = len(rng) == 1 && rng() % 4 != 0 ? 2 : len(rng);
        for (int j = 0; j < k; ++j) {
            c.push_back(rng() % 2 ? v(rng) : -v(rng));
        }
        cnf.push_back(c);
    }
    return cnf;
}

// Checks the engine's simplified set against the given clauses.
void check_against(DpllSolver& e, Cnf const& given, int n, std::string const& what)
{
    bool expect = brute_sat(given, n);
    if (DpllProbe::unsat_marker(e) >= 0) {
        EXPECT_FALSE(expect) << what;
        return;
    }
    Cnf live = live_set(e);
    EXPECT_EQ(brute_sat(live, n), expect) << what;
    int checked = 0;
    for (unsigned b = 0; b < (1u << n) && checked < 8; ++b) {
        std::vector<bool> a = assignment(n, b);
        if (!sat_under(live, a)) {
            continue;
        }
        ++checked;
        std::vector<lbool>& m = DpllProbe::model(e);
        m.assign(e.next_var(), l_Undef);
        for (int i = 0; i < n; ++i) {
            m[i] = DpllProbe::preprocessor(e).has_been_eliminated(i) ? l_Undef : (a[i] ? l_True : l_False);
        }
        DpllProbe::preprocessor(e).extend_model();
        std::vector<bool> ext(n);
        for (int i = 0; i < n; ++i) {
            ASSERT_NE(m[i], l_Undef) << what << " var " << i;
            ext[i] = m[i] == l_True;
        }
        EXPECT_TRUE(sat_under(given, ext)) << what;
    }
}

TEST(DpllPreprocessorTest, RandomSetsEliminationAndModelExtension)
{
    std::mt19937 rng(12345);
    for (int round = 0; round < 300; ++round) {
        int n = 4 + round % 7;
        int m = n + static_cast<int>(rng() % (3 * n));
        Cnf given = random_cnf(rng, n, m);
        Fixture f(1 + round % 2, n);
        bool ok = true;
        for (auto const& c : given) {
            std::vector<Lit> ls = lits_of(c);
            f.engine->add_clause_inplace(ls, false, true);
        }
        if (DpllProbe::unsat_marker(*f.engine) < 0) {
            ok = f.pp().boolean_preprocessing();
            // The search would assert what the run left pending.
            if (ok) {
                ok = f.engine->add_pending_units();
                ok = ok && f.engine->propagate() == nullptr;
            }
        }
        std::string what = "round " + std::to_string(round);
        if (!ok) {
            EXPECT_FALSE(brute_sat(given, n)) << what;
            continue;
        }
        EXPECT_TRUE(f.pp().watches_correct()) << what;
        check_against(*f.engine, given, n, what);

        // New clauses over eliminated variables: re-elimination or bringing
        // them back keeps the same guarantees.
        Cnf more = random_cnf(rng, n, 1 + static_cast<int>(rng() % 4));
        for (auto const& c : more) {
            std::vector<Lit> ls = lits_of(c);
            f.engine->add_clause_inplace(ls, false, true);
            given.push_back(c);
        }
        if (DpllProbe::unsat_marker(*f.engine) >= 0) {
            EXPECT_FALSE(brute_sat(given, n)) << what;
            continue;
        }
        f.cfg.dpll.preprocessor.try_reelimination = rng() % 2 != 0;
        ok = f.pp().boolean_preprocessing();
        if (ok) {
            ok = f.engine->add_pending_units();
            ok = ok && f.engine->propagate() == nullptr;
        }
        if (!ok) {
            EXPECT_FALSE(brute_sat(given, n)) << what << " (after new clauses)";
            continue;
        }
        EXPECT_TRUE(f.pp().watches_correct()) << what;
        check_against(*f.engine, given, n, what + " (after new clauses)");
    }
}

} // namespace
} // namespace bron

namespace bron {
namespace {

// The engine with modes 0, 1 and 2 on the same random sequence of clause
// additions, pushes, pops and solves (some under assumptions): the answers
// agree with a brute-force check, and every model, extended over the
// eliminated variables, satisfies every live clause.
TEST(DpllPreprocessorTest, ModesAgreeThroughPushAddSolvePop)
{
    // Stress runs outside the suite: BRON_PP_SEED and BRON_PP_ROUNDS;
    // BRON_PP_TRACE=r prints round r as a script for testutil::Script.
    char const* seed_env = std::getenv("BRON_PP_SEED");
    char const* rounds_env = std::getenv("BRON_PP_ROUNDS");
    char const* trace_env = std::getenv("BRON_PP_TRACE");
    std::mt19937 rng(seed_env ? static_cast<unsigned>(std::atoi(seed_env)) : 777u);
    int rounds = rounds_env ? std::atoi(rounds_env) : 150;
    int trace = trace_env ? std::atoi(trace_env) : -1;
    for (int round = 0; round < rounds; ++round) {
        int n = 5 + round % 6;
        if (round == trace) {
            std::printf("try_reelimination=%d\n", round % 3 != 0);
            for (int i = 0; i < n; ++i) {
                std::printf("v;");
            }
        }
        Configuration cfgs[3];
        std::unique_ptr<DpllSolver> es[3];
        for (int m = 0; m < 3; ++m) {
            cfgs[m].dpll.preprocessor.mode = m;
            cfgs[m].dpll.preprocessor.try_reelimination = round % 3 != 0;
            es[m].reset(new DpllSolver(&cfgs[m].dpll, nullptr));
            for (int i = 0; i < n; ++i) {
                es[m]->new_var();
            }
        }
        std::vector<Cnf> frames(1);
        for (int step = 0; step < 40; ++step) {
            std::string what = "round " + std::to_string(round) + " step " + std::to_string(step);
            unsigned op = rng() % 10;
            if (op < 6) {
                std::vector<int> c;
                int k = 1 + static_cast<int>(rng() % 3) + (rng() % 4 == 0 ? 1 : 0);
                for (int j = 0; j < k; ++j) {
                    int v = 1 + static_cast<int>(rng() % n);
                    c.push_back(rng() % 2 ? v : -v);
                }
                frames.back().push_back(c);
                if (round == trace) {
                    std::printf("a");
                    for (int d : c) {
                        std::printf(" %d", d);
                    }
                    std::printf(";");
                }
                for (auto& e : es) {
                    std::vector<Lit> ls = lits_of(c);
                    e->add_clause_inplace(ls, false, true);
                }
            } else if (op == 6) {
                frames.emplace_back();
                if (round == trace) {
                    std::printf("p;");
                }
                for (auto& e : es) {
                    e->push_backtrack_point();
                }
            } else if (op == 7 && frames.size() > 1) {
                frames.pop_back();
                if (round == trace) {
                    std::printf("o;");
                }
                for (auto& e : es) {
                    e->pop_backtrack_point();
                }
            } else {
                Cnf live;
                for (auto const& f : frames) {
                    live.insert(live.end(), f.begin(), f.end());
                }
                std::vector<Lit> assumptions;
                std::vector<int> fixed;
                if (rng() % 2 == 0) {
                    int v = 1 + static_cast<int>(rng() % n);
                    fixed.push_back(rng() % 2 ? v : -v);
                    assumptions.push_back(L(fixed.back()));
                }
                Cnf with = live;
                for (int d : fixed) {
                    with.push_back({d});
                }
                bool expect = brute_sat(with, n);
                if (round == trace) {
                    if (fixed.empty()) {
                        std::printf("s;");
                    } else {
                        std::printf("s %d;", fixed[0]);
                    }
                    std::fflush(stdout);
                }
                for (int m = 0; m < 3; ++m) {
                    bool got = es[m]->solve(assumptions);
                    ASSERT_EQ(got, expect) << what << " mode " << m;
                    if (!got) {
                        continue;
                    }
                    std::vector<lbool> const& model = es[m]->model();
                    ASSERT_GE(model.size(), static_cast<std::size_t>(n));
                    std::vector<bool> a(n);
                    for (int i = 0; i < n; ++i) {
                        ASSERT_NE(model[i], l_Undef) << what << " mode " << m << " var " << i;
                        a[i] = model[i] == l_True;
                    }
                    EXPECT_TRUE(sat_under(with, a)) << what << " mode " << m;
                }
            }
        }
    }
}

} // namespace
} // namespace bron

namespace bron {
namespace {

// An eliminated variable that is assumed is brought back first, so the
// assumption counts (it was silently skipped before).
TEST(DpllPreprocessorTest, AssumptionOnEliminatedVariableCounts)
{
    Fixture f(1, 3);
    f.add({1, 2});
    f.add({-1, 3});
    ASSERT_TRUE(f.engine->solve(std::vector<Lit>()));
    ASSERT_TRUE(f.pp().has_been_eliminated(0));
    // (1 2), (-1 3) with 1 and not 3 assumed is unsatisfiable.
    EXPECT_FALSE(f.engine->solve({L(1), L(-3)}));
    EXPECT_FALSE(f.pp().has_been_eliminated(0));
    EXPECT_TRUE(f.pp().is_frozen(0));
    ASSERT_TRUE(f.engine->solve({L(-1)}));
    EXPECT_EQ(f.engine->model()[0], l_False);
    EXPECT_EQ(f.engine->model()[1], l_True);
}

// A theory with nothing to say but the lemmas a test gives it: handed out one
// per call, last first, numbered from 1, with the flags the test sets.
struct LemmaFeed : TheoryManager {
    std::vector<std::vector<Lit>> lemmas;
    bool ghost = false;
    bool permanent = false;
    unsigned given = 0;
    std::vector<unsigned> retracted;
    void retract_lemma(unsigned id) override { retracted.push_back(id); }
    std::size_t non_theory_vars_size() const override { return 2; }
    bool is_non_theory_var(int) const override { return false; }
    void check_approx() override {}
    void check_complete() override {}
    void cancel_until(int) override {}
    bool conflict() const override { return false; }
    Lit get_next_implied() override { return dpll::lit_Undef; }
    bool has_lemmas() override { return !lemmas.empty(); }
    unsigned get_lemma(std::vector<Lit>& out, bool* ghost_relevant, bool* is_permanent) override
    {
        out = lemmas.back();
        lemmas.pop_back();
        *ghost_relevant = ghost;
        *is_permanent = permanent;
        return ++given;
    }
};

// A clause set aside under a point is not watched: literals fixed at the root
// meanwhile can make it false, and the pop that returns it must count that as
// a conflict (entered silently it would be watched on literals whose falsity
// was propagated long ago, and the engine would never look at it again).
TEST(DpllPreprocessorTest, ClauseFalseWhenAPopReturnsItIsAConflict)
{
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        LemmaFeed tm;
        Fixture f(mode, 2);
        DpllSolver& e = *f.engine;
        e.set_theory_manager(&tm);
        e.set_frozen(0, true);
        e.set_frozen(1, true);
        f.add({1, 2});
        e.push_backtrack_point();
        f.add({1});
        // (1 2) is satisfied under the point and set aside.
        ASSERT_TRUE(e.solve(std::vector<Lit>()));
        // Then not 2 and not 1 become facts: the point's clauses are refuted.
        tm.lemmas = {{L(-1)}, {L(-2)}};
        EXPECT_FALSE(e.solve(std::vector<Lit>()));
        EXPECT_TRUE(tm.lemmas.empty());
        e.pop_backtrack_point();
        // (1 2) comes back false.
        EXPECT_FALSE(e.solve(std::vector<Lit>()));
    }
}

// A permanent theory lemma made under a point carries its label, and the
// preprocessor must know that label as the lemma's guard: parked as the
// reason of a literal while the label is refuted at the root, the lemma
// otherwise stayed watched after the pop had freed the label's watch lists.
TEST(DpllPreprocessorTest, TheoryLemmaParkedUnderAPointGoesWithItsLabel)
{
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        LemmaFeed tm;
        tm.ghost = true;
        tm.permanent = true;
        Configuration cfg;
        cfg.dpll.preprocessor.mode = mode;
        cfg.dpll.ghost_filtering = true;
        DpllSolver e(&cfg.dpll, nullptr);
        e.set_theory_manager(&tm);
        e.new_var();
        e.new_var();
        e.set_frozen(0, true);
        e.set_frozen(1, true);
        e.push_backtrack_point();
        tm.lemmas = {{L(2)}};
        ASSERT_TRUE(e.solve(std::vector<Lit>()));
        // The lemma (2 -label) asserts 2 under the point and is parked.
        ASSERT_TRUE(e.solve(std::vector<Lit>()));
        // A lemma outside the problem needs no label: not 2 holds at the
        // root, and the point's label is refuted there.
        tm.lemmas = {{L(-2)}};
        tm.ghost = false;
        EXPECT_FALSE(e.solve(std::vector<Lit>()));
        e.pop_backtrack_point();
        // The theory hears of the first lemma's end, not of the second's.
        EXPECT_EQ(std::vector<unsigned>{1}, tm.retracted);
        for (int l = 0; l < 2 * e.next_var(); ++l) {
            for (DpllSolver::Watch const& w : e.watches(l)) {
                for (Lit x : *w.clause()) {
                    EXPECT_LT(dpll::var(x), e.next_var()) << "watched clause " << w.clause()->id();
                }
            }
        }
        for (Clause const* c : DpllProbe::problem_clauses(e)) {
            for (Lit x : *c) {
                EXPECT_LT(dpll::var(x), e.next_var()) << "clause " << c->id();
            }
        }
        EXPECT_TRUE(e.solve(std::vector<Lit>()));
    }
}

} // namespace
} // namespace bron
