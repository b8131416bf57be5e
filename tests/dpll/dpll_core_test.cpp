/*
 * Tests the SAT engine from single steps up to whole solves: variables, clause addition,
 * propagation, conflict analysis, branching, proofs and pops. The early tests drive the solver by
 * hand through decide, propagate and cancel_until and read its private state through DpllProbe.
 * The random ones compare it with brute force or with a reference written in the test, from fixed
 * seeds, so a failing round can be repeated. Tests that change conf do so before make. A conflict
 * returned by propagate carries a reference that the test must release or hand on to
 * backjump_and_learn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>
#include <random>
#include <set>

#include "dpll/dpll_probe.h"
#include "dpll/dpll_proof.h"
#include "dpll/proof_checker.h"
#include "dpll/dpll_solver.h"
#include "dpll/dpll_test_util.h"
#include "foundation/check.h"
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

TEST(DpllSetup, VariablesAndPhases)
{
    for (int phase : {0, 1, 2}) {
        Engine e;
        e.conf.dpll.branching_initial_phase = phase;
        e.make(0);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(i, e.s->new_var());
        }
        EXPECT_EQ(4, e.s->next_var());
        // The saved phase is stored as a sign: 0 stands for true and 1 for false. Only initial
        // phase 1 starts a variable at true.
        EXPECT_EQ(phase == 1 ? 0 : 1, DpllProbe::saved_phase(*e.s, 3));
        e.s->set_problem_var(3, true);
        EXPECT_TRUE(e.s->is_problem_var(3));
        // The index is handed out again after the pop, so the new variable 3 must not inherit the
        // problem flag or any assignment of the old one.
        EXPECT_EQ(3, e.s->pop_var());
        EXPECT_EQ(3, e.s->next_var());
        EXPECT_EQ(3, e.s->new_var());
        EXPECT_FALSE(e.s->is_problem_var(3));
        EXPECT_EQ(l_Undef, e.s->value(3));
        EXPECT_EQ(-1, e.s->level(3));
        EXPECT_EQ(-1, e.s->trail_pos(3));
        EXPECT_TRUE(e.s->decision_var(3));
    }
}

TEST(DpllSetup, ProofGenerationAndPreprocessing)
{
    for (int mode : {0, 1, 2}) {
        Configuration conf;
        conf.proof_generation = true;
        conf.dpll.preprocessor.mode = mode;
        // Modes 1 and 2 must be refused by the constructor itself, before any clause is added;
        // FAIL catches a constructor that returns.
        if (mode == 0) {
            DpllSolver s(&conf.dpll, nullptr);
            EXPECT_TRUE(s.proof_logging());
        } else {
            try {
                DpllSolver s(&conf.dpll, nullptr);
                FAIL();
            } catch (Exception const& e) {
                EXPECT_STREQ("proof generation is not compatible with SAT-level preprocessing", e.what());
            }
        }
    }
    Configuration conf;
    DpllSolver s(&conf.dpll, nullptr);
    EXPECT_FALSE(s.proof_logging());
    // The marker is -1 as long as the clauses are not refuted; later tests see it become 0.
    EXPECT_EQ(-1, DpllProbe::unsat_marker(s));
    EXPECT_EQ(91648253u, DpllProbe::random_seed(s));
    std::ostringstream out;
    out << *s.theory_reason_marker();
    EXPECT_EQ("C-1( S:A L:-1 lrnt:0)", out.str());
}

// Counts the atoms announced, to show that asking for the same proxy twice tells the theory once.
struct CountingTheory : TheoryManager {
    int told = 0;
    void tell_atom(Term_ const*, int) override { ++told; }
};

TEST(DpllSetup, ProxyIsMadeOnce)
{
    Engine e;
    CountingTheory tm;
    e.s->set_theory_manager(&tm);
    TermManager terms;
    Term_ const* t = terms.make_constant(terms.make_symbol("p", terms.get_bool_type()));
    std::ostringstream log;
    Logger logger;
    logger.out = &log;
    logger.verbosity = 4;
    logger.enable_section("SAT");
    e.s->set_logger(&logger, "SAT", "> ");
    int v = -1;
    EXPECT_TRUE(e.s->make_proxy(t, &v));
    EXPECT_EQ(0, v);
    int w = -1;
    // The second request finds the existing variable: it returns false but still fills in w.
    EXPECT_FALSE(e.s->make_proxy(t, &w));
    EXPECT_EQ(0, w);
    EXPECT_EQ(1, tm.told);
    EXPECT_EQ(t, e.s->var_to_term()[0]);
    EXPECT_EQ("> proxied term: p, with var: 0\n", log.str());
    // Variable 1 has no term, so the full dump prints <NULL> for it, and the dump restricted to
    // atoms leaves it out but keeps the level headers.
    e.s->new_var(); // no term
    e.decide(mk_lit(1));
    e.s->unchecked_enqueue(mk_lit(0, true), nullptr);
    std::ostringstream all, atoms;
    e.s->dump_trail(all, false);
    e.s->dump_trail(atoms, true);
    EXPECT_EQ("----- 0 -----\n----- 1 -----\n 1: <NULL>\n~0: p\n\n", all.str());
    EXPECT_EQ("----- 0 -----\n----- 1 -----\n~0: p\n\n", atoms.str());
}

TEST(DpllAddClause, TopLevelSimplification)
{
    Lit x = mk_lit(0), y = mk_lit(1), z = mk_lit(2);
    {
        Engine e(3);
        // The duplicate x is merged, leaving {x, y}, while the clause with x and its negation is
        // always true and is not stored. That leaves one problem clause.
        Clause* c = e.add({x, x, y});
        ASSERT_NE(nullptr, c);
        EXPECT_EQ(2u, c->size());
        EXPECT_EQ(x, (*c)[0]);
        EXPECT_EQ(y, (*c)[1]);
        EXPECT_EQ(nullptr, e.add({x, neg(x)}));
        EXPECT_EQ(1u, DpllProbe::problem_clauses(*e.s).size());
    }
    {
        // A unit without proof logging is only assigned.
        Engine e(3);
        EXPECT_EQ(nullptr, e.add({z}));
        EXPECT_TRUE(e.s->is_true(z));
        EXPECT_EQ(nullptr, e.s->reason(2));
        EXPECT_EQ(nullptr, e.add({z, x}));    // satisfied: dropped
        Clause* c = e.add({neg(z), x, y});     // the false literal goes
        ASSERT_NE(nullptr, c);
        EXPECT_EQ(2u, c->size());
        EXPECT_EQ(nullptr, e.add({neg(z), x})); // becomes the unit x
        EXPECT_TRUE(e.s->is_true(x));
        EXPECT_EQ(-1, DpllProbe::unsat_marker(*e.s));
        // Both z and x are true by now, so every literal of this clause is false at level 0: the
        // formula is refuted without a search, and solve must then answer false.
        std::vector<Lit> lits{neg(z), neg(x)};
        EXPECT_FALSE(e.s->do_add_clause(lits));
        EXPECT_EQ(0, DpllProbe::unsat_marker(*e.s));
        EXPECT_FALSE(e.s->solve());
    }
    {
        // With proof logging false literals stay and the clause is recorded.
        Engine e;
        e.conf.proof_generation = true;
        e.make(3);
        Clause* u = e.add({z});
        ASSERT_NE(nullptr, u);
        EXPECT_EQ(u, e.s->reason(2));
        Clause* c = e.add({neg(z), x});
        ASSERT_NE(nullptr, c);
        EXPECT_EQ(2u, c->size());
        // With z true, x is the one literal that can still hold. It is moved to the front, where a
        // reason must have its implied literal.
        EXPECT_EQ(x, (*c)[0]);
        EXPECT_EQ(c, e.s->reason(0));
        Clause* k = e.add({neg(z), neg(x)});
        ASSERT_NE(nullptr, k);
        EXPECT_EQ(0, DpllProbe::unsat_marker(*e.s));
        EXPECT_NE(nullptr, DpllProbe::unsat_proof_root(*e.s));
        // One proof for each of the three clauses added, among them the last one, which is false
        // at level 0 and yields the root of the refutation.
        EXPECT_EQ(3u, DpllProbe::proofs(*e.s).size());
    }
}

TEST(DpllAddClause, DuringSearchClausesWait)
{
    Engine e(8);
    Lit a = mk_lit(0), b = mk_lit(1), c = mk_lit(2), d = mk_lit(3);
    // Five decisions in all, so that going back to level 0 is visible when the waiting clauses are
    // handled.
    for (int v = 4; v < 8; ++v) {
        e.decide(mk_lit(v));
    }
    e.decide(neg(c));
    ASSERT_EQ(5, e.s->decision_level());
    Clause* unit = e.add({a});
    ASSERT_NE(nullptr, unit);
    EXPECT_TRUE(e.s->is_unassigned(a));
    Clause* bin = e.add({b, c});   // unit under the trail: waits
    ASSERT_NE(nullptr, bin);
    EXPECT_EQ(b, (*bin)[0]);
    Clause* open = e.add({b, d}); // not unit: only attached
    ASSERT_NE(nullptr, open);
    // The two clauses that are unit under the current trail wait, {a} and {b, c}; {b, d} has two
    // open literals and needs no waiting.
    EXPECT_EQ(2u, DpllProbe::pending_clauses(*e.s).size());
    // A clause watching d is listed under the negation of d, the literal whose assignment makes d
    // false.
    EXPECT_EQ(1u, e.s->watches(neg(d)).size());
    // Goes back to level 0 first, because a unit has to hold there. That undoes the decision on c,
    // so {b, c} is no longer unit and only a gets assigned.
    EXPECT_TRUE(e.s->add_pending_units());
    EXPECT_EQ(0, e.s->decision_level());
    EXPECT_TRUE(e.s->is_true(a));
    EXPECT_TRUE(DpllProbe::pending_clauses(*e.s).empty());
    EXPECT_EQ(nullptr, e.s->propagate());
}

TEST(DpllAddClause, EmptyClauseDuringSearchIsAConflict)
{
    Engine e(2);
    e.decide(mk_lit(0));
    std::vector<Lit> none;
    // Above level 0 the empty clause is stored and returned like any other; the refutation is
    // recorded only when add_pending_units handles it.
    Clause* c = e.s->add_clause_inplace(none, false, false);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(0u, c->size());
    EXPECT_FALSE(e.s->add_pending_units());
    EXPECT_EQ(0, DpllProbe::unsat_marker(*e.s));
    EXPECT_FALSE(e.s->solve());
}

TEST(DpllAddClause, DuringSearchWithProofsGetsAHypothesis)
{
    Engine e;
    e.conf.proof_generation = true;
    e.make(3);
    e.decide(mk_lit(0));
    Clause* c = e.add({mk_lit(1), mk_lit(2)});
    ASSERT_NE(nullptr, c);
    // Proofs are kept by clause id. A clause that arrives during the search enters as a
    // hypothesis, a leaf that refers to the clause itself.
    auto it = DpllProbe::proofs(*e.s).find(c->id());
    ASSERT_NE(DpllProbe::proofs(*e.s).end(), it);
    EXPECT_NE(nullptr, dynamic_cast<dpll::proof::ClauseHyp*>(it->second));
}

TEST(DpllAnalyzeFinal, UnitWithoutReasonAboveLevelZeroIsAFact)
{
    Engine e(4);
    Lit a = mk_lit(0), b = mk_lit(1), c = mk_lit(2);
    e.decide(a);
    e.s->unchecked_enqueue(b, nullptr); // a fact enqueued without a clause
    // The reason of c leads to b only. b has no reason but is not the decision of its level, so
    // nothing but the asked literal may come out; a is on the trail but plays no part.
    Clause* r = dpll::Clause_new(false, 99, {c, neg(b)}, false, false);
    e.s->unchecked_enqueue(c, r);
    std::vector<Lit> out;
    e.s->analyze_final(neg(c), out);
    EXPECT_EQ(std::vector<Lit>{neg(c)}, out);
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(0, DpllProbe::seen(*e.s, v));
    }
    // Takes c off the trail before its reason r is released, so no assigned variable points to a
    // freed clause.
    e.s->cancel_until(0);
    dpll::release(r);
}

TEST(DpllLearning, UnitLearntAndLevelZeroLiterals)
{
    for (bool store : {false, true}) {
        Engine e;
        e.conf.dpll.store_tlemmas = store;
        e.conf.unsat_core_generation = 1; // keeps the false literal in the clauses below
        e.make(4);
        Lit x = mk_lit(0), a = mk_lit(1), b = mk_lit(2);
        // x holds at level 0. Deciding a makes b true by the second clause and the third one
        // false. Resolving the two on b leaves {not a, not x}, and the level-0 literal not x is
        // dropped unless store_tlemmas asks to keep it.
        e.add({x});
        e.add({neg(x), neg(a), b});
        e.add({neg(x), neg(a), neg(b)});
        e.decide(a);
        Clause* confl = e.s->propagate();
        ASSERT_NE(nullptr, confl);
        std::vector<Lit> learnt;
        int bt = -1;
        e.s->analyze(confl, learnt, bt);
        if (store) {
            EXPECT_EQ((std::vector<Lit>{neg(a), neg(x)}), learnt); // the level-0 literal stays
        } else {
            EXPECT_EQ(std::vector<Lit>{neg(a)}, learnt);
            EXPECT_EQ(0, bt);
        }
        for (int v = 0; v < 4; ++v) {
            EXPECT_EQ(0, DpllProbe::seen(*e.s, v));
        }
        e.s->cancel_until(0);
        dpll::release(confl);
    }
    Engine e(3);
    Lit a = mk_lit(0), b = mk_lit(1);
    e.add({neg(a), b});
    e.add({neg(a), neg(b)});
    e.decide(a);
    Clause* confl = e.s->propagate();
    ASSERT_NE(nullptr, confl);
    // The learnt clause is the unit {not a}: the solver goes back to level 0 and assigns it there
    // without a reason clause. No release follows, since the conflict has been handed over.
    EXPECT_TRUE(e.s->backjump_and_learn(confl));
    EXPECT_EQ(0, e.s->decision_level());
    EXPECT_TRUE(e.s->is_true(neg(a)));
    EXPECT_EQ(nullptr, e.s->reason(0));
    EXPECT_EQ(1u, e.s->get_stats().conflicts);
}

// The engine's own checks stop a checked build on states that would give wrong
// answers: a reason whose implied literal is not first, a stale analysis mark,
// a "conflict" that is not false (a learnt clause that asserts nothing).
TEST(DpllChecks, BrokenStatesStopACheckedBuild)
{
    if (!checked_build) {
        GTEST_SKIP() << "release builds leave the checks out";
    }
    // The threadsafe style runs each death test in a newly started process that repeats the test
    // up to the statement, so the broken state is built again there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Lit a = mk_lit(0), b = mk_lit(1), c = mk_lit(2);
    {
        Engine e(3);
        Clause* r = e.add({a, b, c});
        e.decide(neg(a));
        e.decide(neg(b));
        // Analysis would resolve on c and a instead of a and b.
        EXPECT_DEATH(e.s->unchecked_enqueue(c, r), "implies");
    }
    {
        Engine e(3);
        e.add({neg(a), neg(b), c});
        e.add({neg(a), neg(b), neg(c)});
        e.decide(a);
        e.decide(b);
        Clause* confl = e.s->propagate();
        ASSERT_NE(nullptr, confl);
        // The stale mark hides a from the analysis: the clause learnt misses it.
        DpllProbe::mark_seen(*e.s, 0);
        EXPECT_DEATH(e.s->backjump_and_learn(confl), "analysis_marks_clear");
        // The failing call ends only the child process; here in the parent the conflict's
        // reference is still held.
        dpll::release(confl);
    }
    {
        Engine e(3);
        e.decide(a);
        e.decide(b);
        // A theory's conflict with a true literal.
        Clause* confl = dpll::Clause_new(false, 100, {neg(b), a}, false, true);
        EXPECT_DEATH(e.s->backjump_and_learn(confl), "asserting_at");
        dpll::release(confl);
    }
}

// Recursive minimisation drops exactly the literals whose reasons lead, through
// implied literals of the clause's levels, back to the clause or the root. The
// reference follows that definition with a memo of its own, on the conflicts of
// random searches (binary and learnt reasons among them); the analysis marks are
// all clear afterwards.
TEST(DpllLearning, RecursiveMinimisationDropsExactlyTheImpliedLiterals)
{
    std::mt19937 rng(11);
    long compared = 0;
    long dropped = 0;
    for (int round = 0; round < 20; ++round) {
        int n = 100;
        Engine e;
        // This further minimisation could drop literals that the reference below keeps.
        e.conf.dpll.glucose_learnt_minimization = false;
        e.make(n);
        for (int i = 0; i < 420; ++i) {
            std::vector<Lit> c;
            // About one clause in twenty is binary, so that binary reasons occur as well.
            int len = rng() % 20 == 0 ? 2 : 3;
            for (int k = 0; k < len; ++k) {
                c.push_back(mk_lit(static_cast<int>(rng() % n), rng() % 2 == 0));
            }
            e.add(c);
        }
        DpllSolver& s = *e.s;
        for (int step = 0; step < 2000; ++step) {
            Clause* confl = s.propagate();
            // Without a conflict, decide a random open variable and go round again; when none is
            // open, the round ends with a model.
            if (confl == nullptr) {
                std::vector<int> open;
                for (int v = 0; v < n; ++v) {
                    if (s.value(v) == l_Undef) {
                        open.push_back(v);
                    }
                }
                if (open.empty()) {
                    break;
                }
                e.decide(mk_lit(open[rng() % open.size()], rng() % 2 == 0));
                continue;
            }
            // A conflict at level 0 refutes the formula: there is nothing to learn, and the
            // reference has to be given back here.
            if (s.decision_level() == 0) {
                dpll::release(confl);
                break;
            }
            std::vector<Lit> learnt;
            // Stops the analysis before minimisation, so that the full clause can be given to the
            // reference first. minimize_and_clear must follow, as it also clears the marks.
            DpllProbe::first_uip_clause(s, confl, learnt);
            std::vector<char> in_clause(n, 0);
            unsigned abstract_levels = 0;
            for (std::size_t i = 1; i < learnt.size(); ++i) {
                in_clause[var(learnt[i])] = 1;
                // One bit per level modulo 32. Levels 3 and 35 share a bit, so the filter can let
                // a foreign level through but cannot reject one of the clause's own.
                abstract_levels |= 1u << (s.level(var(learnt[i])) & 31);
            }
            std::vector<int> memo(n, 0); // 1 implied, 2 not
            // Tells whether v follows from other literals of the clause and from level 0. Both
            // callers make sure that v has a reason before asking. The recursion ends because a
            // reason's other literals were assigned before the one it implies.
            std::function<bool(int)> implied = [&](int v) {
                if (memo[v] == 0) {
                    Clause const& r = *s.reason(v);
                    bool ok = true;
                    for (Lit x : r) {
                        int w = var(x);
                        if (w == v || in_clause[w] || s.level(w) == 0) {
                            continue;
                        }
                        if (s.reason(w) == nullptr || ((abstract_levels >> (s.level(w) & 31)) & 1u) == 0 ||
                            !implied(w)) {
                            ok = false;
                            break;
                        }
                    }
                    memo[v] = ok ? 1 : 2;
                }
                return memo[v] == 1;
            };
            // The asserting literal at index 0 stays whatever its reason is. The rest must be
            // judged before minimize_and_clear, which shortens learnt in place.
            std::vector<Lit> expected{learnt[0]};
            for (std::size_t i = 1; i < learnt.size(); ++i) {
                int v = var(learnt[i]);
                if (s.reason(v) == nullptr || !implied(v)) {
                    expected.push_back(learnt[i]);
                }
            }
            std::size_t before = learnt.size();
            DpllProbe::minimize_and_clear(s, learnt);
            dropped += static_cast<long>(before - learnt.size());
            EXPECT_EQ(expected, learnt) << "round " << round << " step " << step;
            // A mark left behind would hide its variable from the next analysis.
            for (int v = 0; v < n; ++v) {
                ASSERT_EQ(0, DpllProbe::seen(s, v)) << "round " << round << " step " << step;
            }
            ++compared;
            // Runs the whole analysis again on the same conflict and continues the search from
            // there; false means that the formula is refuted.
            if (!s.backjump_and_learn(confl)) {
                break;
            }
        }
    }
    std::printf("%ld conflicts compared, %ld literals dropped\n", compared, dropped);
    // Guards against a run that proves little: there must be over a thousand conflicts, with more
    // than one literal dropped per conflict on average.
    EXPECT_GT(compared, 1000);
    EXPECT_GT(dropped, compared);
}

TEST(DpllLearning, ClauseLevelsAndFinalConflictWithoutLabels)
{
    Engine e(6);
    Lit a = mk_lit(0), b = mk_lit(1), c = mk_lit(2);
    e.add({neg(a), neg(b), c});
    e.decide(a);
    e.s->unchecked_enqueue(mk_lit(3), nullptr);
    Clause* same = dpll::Clause_new(false, 90, {a, mk_lit(3)}, false, false);
    // Both literals sit on level 1, so they count as one level; passing 4 instead of -1 adds one
    // to the count.
    EXPECT_EQ(1u, e.s->get_clause_levels(*same, -1));
    EXPECT_EQ(2u, e.s->get_clause_levels(*same, 4));
    dpll::release(same);
    e.s->cancel_until(0);
    int label = e.s->push_backtrack_point(); // variable 6, decided on level 1
    e.decide(a);
    e.decide(b);
    ASSERT_EQ(nullptr, e.s->propagate());
    ASSERT_TRUE(e.s->is_true(c));
    std::vector<Lit> out;
    e.s->analyze_final(neg(c), out);
    // Sorted so that the test does not depend on the order in which the analysis meets the
    // literals.
    std::sort(out.begin(), out.end());
    EXPECT_EQ((std::vector<Lit>{neg(a), neg(b), neg(c)}), out); // the label is left out
    // out still holds three literals from the call before, so this also shows that analyze_final
    // clears it.
    e.s->analyze_final(mk_lit(label, true), out);
    EXPECT_TRUE(out.empty()); // p itself is a label
    std::ostringstream trail;
    e.s->dump_trail(trail, false);
    // The clause was added with c last but is printed with 2 first: an implied literal is moved to
    // the front of its reason. Decisions are printed without a clause.
    EXPECT_EQ("----- 0 -----\n----- 1 -----\n 6: <NULL>\n----- 2 -----\n 0: <NULL>\n----- 3 -----\n"
              " 1: <NULL>\n 2: <NULL> <- C0(2 ~1 ~0 S:A L:-1 lrnt:0)\n\n",
              trail.str());
}

TEST(DpllAddClause, RejectsUnknownVariables)
{
    Engine e(2);
    // Two variables exist, 0 and 1, so a literal on variable 2 is one past the end; the second
    // call passes a negative number.
    EXPECT_THROW(e.add({mk_lit(2)}), Exception);
    EXPECT_THROW(e.add({-5}), Exception);
}

TEST(DpllPropagate, BinaryConflictOrder)
{
    Engine e(3);
    Lit a = mk_lit(0), b = mk_lit(1), c = mk_lit(2);
    e.add({neg(a), b});
    Clause* k = e.add({neg(a), neg(b)});
    e.add({c, a});
    e.decide(a);
    // Deciding a makes b true through the first clause, and then k has both literals false. The
    // clause {c, a} is satisfied and must not interfere.
    Clause* confl = e.s->propagate();
    ASSERT_EQ(k, confl);
    // The second literal is the negation of the literal being propagated.
    EXPECT_EQ(neg(a), (*confl)[1]);
    EXPECT_EQ(neg(b), (*confl)[0]);
    EXPECT_EQ(2u, confl->refcount()); // one reference for the conflict handler
    dpll::release(confl);
}

TEST(DpllPropagate, CancelUntilPhaseSaving)
{
    for (int mode : {0, 1, 2}) {
        Engine e;
        e.conf.dpll.branching_cache_phase = mode;
        e.make(8);
        // Levels 1..5 decide variables 0..4 true; level 5 also propagates 5.
        e.add({neg(mk_lit(4)), mk_lit(5)});
        // Variable 6 is propagated on level 3, below the last level, which separates modes 1 and 2
        // further down.
        e.add({neg(mk_lit(2)), mk_lit(6)});
        for (int v = 0; v < 5; ++v) {
            e.decide(mk_lit(v));
            ASSERT_EQ(nullptr, e.s->propagate());
        }
        e.s->cancel_until(2);
        EXPECT_EQ(2, e.s->decision_level());
        for (int v : {2, 3, 4, 5, 6}) {
            EXPECT_EQ(l_Undef, e.s->value(v));
            std::uint8_t expect = 1;
            // Everything undone here was true, which is saved as 0. Mode 2 saves all of it, and
            // mode 1 only what follows the last decision on the trail, here variable 5 but not the
            // decision 4. Otherwise the initial 1 remains.
            if (mode == 2 || (mode == 1 && v == 5)) {
                expect = 0;
            }
            EXPECT_EQ(expect, DpllProbe::saved_phase(*e.s, v)) << "mode " << mode << " var " << v;
        }
        // An unassigned variable missing from the heap could not be picked for branching again.
        EXPECT_TRUE(e.s->order_heap().in_heap(4));
        // Cancelling to the same level changes nothing.
        e.s->cancel_until(5);
        EXPECT_EQ(2, e.s->decision_level());
    }
    Engine e(1);
    e.s->set_saved_phase(0, 4);
    e.decide(mk_lit(0));
    e.s->cancel_until(0);
    EXPECT_EQ(1, DpllProbe::saved_phase(*e.s, 0)); // invalidated entry takes the initial phase
}

// Checks the propagation fixpoint against the clause list: no clause is
// false, none is unit, and every implied literal's reason implies it.
static void check_fixpoint(DpllSolver const& s, testutil::Cnf const& f)
{
    for (auto const& c : f) {
        int unassigned = 0;
        bool sat = false;
        for (Lit l : c) {
            sat = sat || s.is_true(l);
            unassigned += s.is_unassigned(l) ? 1 : 0;
        }
        if (!sat) {
            ASSERT_GE(unassigned, 2) << "missed unit or conflict";
        }
    }
    for (Lit l : s.trail()) {
        Clause* r = s.reason(var(l));
        if (r == nullptr) {
            continue;
        }
        bool has = false;
        for (Lit q : *r) {
            if (q == l) {
                has = true;
            } else {
                ASSERT_TRUE(s.is_false(q));
                // A reason may rest only on literals assigned no later than the one it implies;
                // otherwise following reasons backwards could run in a circle.
                ASSERT_LE(s.trail_pos(var(q)), s.trail_pos(var(l)));
            }
        }
        ASSERT_TRUE(has);
    }
}

TEST(DpllPropagate, RandomTrailsMatchBruteForce)
{
    std::mt19937 rng(12345);
    for (int round = 0; round < 300; ++round) {
        int vars = 4 + static_cast<int>(rng() % 7);
        testutil::Cnf f = testutil::random_cnf(rng, vars, 2 + static_cast<int>(rng() % (3 * vars)), 4);
        Engine e(vars);
        bool ok = true;
        testutil::Cnf kept;
        for (auto c : f) {
            std::vector<Lit> lits = c;
            e.add(lits);
            // A marker of 0 or more means that adding clauses alone refuted the formula. Brute
            // force must agree, and there is no search left to test in that round.
            if (DpllProbe::unsat_marker(*e.s) >= 0) {
                ok = false;
                break;
            }
        }
        if (!ok) {
            EXPECT_FALSE(testutil::brute_force_sat(vars, f));
            continue;
        }
        // No propagate call comes before this check: adding a clause at level 0 has to carry its
        // consequences through by itself.
        check_fixpoint(*e.s, f);
        // Level-0 literals are implied by the formula.
        for (Lit l : e.s->trail()) {
            // The formula together with the negated literal must have no model, which is what
            // being implied means.
            EXPECT_FALSE(testutil::brute_force_sat(vars, f, {neg(l)}));
        }
        // Random decisions and backjumps keep the fixpoint.
        for (int step = 0; step < 20; ++step) {
            if (rng() % 3 == 0 && e.s->decision_level() > 0) {
                // The target lies between 0 and the current level minus 1, so at least one level
                // is undone. The check follows without propagating, since watches that were right
                // before must still be right after a backjump.
                e.s->cancel_until(rng() % e.s->decision_level());
                check_fixpoint(*e.s, f);
                continue;
            }
            std::vector<int> free;
            for (int v = 0; v < vars; ++v) {
                if (e.s->value(v) == l_Undef) {
                    free.push_back(v);
                }
            }
            if (free.empty()) {
                break;
            }
            e.decide(mk_lit(free[rng() % free.size()], rng() % 2 != 0));
            Clause* confl = e.s->propagate();
            if (confl != nullptr) {
                for (Lit l : *confl) {
                    EXPECT_TRUE(e.s->is_false(l));
                }
                dpll::release(confl);
                // The decisions contradict the formula.
                std::vector<Lit> decisions;
                for (int lim : DpllProbe::trail_limits(*e.s)) {
                    // Each limit is the trail index where a level starts, and the literal there is
                    // that level's decision. Together the decisions must contradict the formula.
                    decisions.push_back(e.s->trail()[lim]);
                }
                EXPECT_FALSE(testutil::brute_force_sat(vars, f, decisions));
                // The conflict is dropped without learning, so later steps run on the same
                // clauses.
                e.s->cancel_until(0);
            } else {
                check_fixpoint(*e.s, f);
            }
        }
    }
}

TEST(DpllBranching, HeapOrderAndRandomness)
{
    Engine e;
    e.conf.dpll.branching_random_frequency = 0.0;
    e.make(5);
    DpllProbe::set_activity(*e.s, 3, 2.0);
    // The probe changes the activity behind the heap's back, so variable 3 has to be moved to its
    // new place by hand.
    e.s->order_heap().update(3);
    // Each pick takes its variable off the heap without assigning it, which is why the calls below
    // return different variables. The negated sign is the initial phase.
    EXPECT_EQ(mk_lit(3, true), e.s->pick_branch_lit());
    EXPECT_EQ(mk_lit(0, true), e.s->pick_branch_lit()); // equal activities: smaller index
    e.s->set_preferred_phase(1, l_True);
    EXPECT_EQ(mk_lit(1), e.s->pick_branch_lit());
    e.s->set_decision_var(4, false);
    e.s->add_preferred_for_branching(4);
    EXPECT_EQ(mk_lit(4, true), e.s->pick_branch_lit()); // preferred ignores the decision flag
    e.s->clear_preferred_for_branching();
    EXPECT_EQ(mk_lit(2, true), e.s->pick_branch_lit());
    // Variables 0, 1, 2 and 3 have been taken by now, so the heap offers nothing more to decide.
    EXPECT_EQ(dpll::lit_Undef, e.s->pick_branch_lit()); // 4 is no decision variable
    EXPECT_EQ(0u, e.s->get_stats().random_decisions);
}

TEST(DpllBranching, LeadOverUnbumpedVariablesOnly)
{
    Engine e;
    e.conf.dpll.branching_random_frequency = 0.0;
    e.make(5);
    e.s->var_bump_activity(1);
    e.s->lead_unbumped(1); // a bumped variable keeps its activity
    e.s->lead_unbumped(4);
    e.s->lead_unbumped(3);
    e.s->lead_unbumped(3); // twice: no further gain over 4
    e.s->lead_unbumped(-1);
    e.s->lead_unbumped(5); // no such variables: ignored
    std::vector<int> order;
    for (Lit l = e.s->pick_branch_lit(); l != dpll::lit_Undef; l = e.s->pick_branch_lit()) {
        order.push_back(var(l));
    }
    // 1 leads because it was really bumped. 4 was then put above the unbumped ones and 3 above 4;
    // 0 and 2 are left equal and come by index.
    EXPECT_EQ((std::vector<int>{1, 3, 4, 0, 2}), order);
}

// Recomputes the generator step by step: the draw is bits 16 to 47 of the 64-bit product plus 11,
// and the state kept for the next draw is that number with bit 49 cleared. Any change here would
// alter every search that draws random decisions.
TEST(DpllBranching, RandomGeneratorIsBitExact)
{
    Engine e;
    std::uint64_t state = 91648253;
    for (int i = 0; i < 1000; ++i) {
        std::uint64_t x = state * 25214903917ull + 11;
        state = x & 0xfffdffffffffffffull;
        ASSERT_EQ(static_cast<std::uint32_t>(x >> 16), e.s->random_draw());
    }
    EXPECT_EQ(state, DpllProbe::random_seed(*e.s));

    Engine r;
    r.conf.dpll.branching_random_frequency = 1.0;
    r.conf.dpll.branching_random_invalidate_phase_cache = true;
    r.make(30);
    Lit l = r.s->pick_branch_lit();
    EXPECT_EQ(1u, r.s->get_stats().random_decisions);
    // 4 marks an invalidated phase, so the variable's next decision does not reuse a cached value.
    EXPECT_EQ(4, DpllProbe::saved_phase(*r.s, var(l)));
    Engine none;
    std::uint64_t before = DpllProbe::random_seed(*none.s);
    EXPECT_EQ(dpll::lit_Undef, none.s->pick_branch_lit());
    EXPECT_NE(before, DpllProbe::random_seed(*none.s)); // one draw even on an empty heap
}

// A pop takes the proofs of the clauses it removes with them: the store keeps
// proofs of clauses the engine still holds only, and the refutations found
// after the pop still check.
TEST(DpllProofs, PopTakesTheProofsOfTheClausesItRemoves)
{
    std::mt19937 rng(4242);
    for (int round = 0; round < 40; ++round) {
        int vars = 5 + static_cast<int>(rng() % 5);
        Engine e;
        e.conf.proof_generation = true;
        e.make(vars);
        testutil::Cnf base = testutil::random_cnf(rng, vars, vars, 3);
        e.add_all(base);
        // Compares the answer for f with brute force and, if it is unsat, checks the refutation
        // against the clauses of f alone. After a pop, a proof that still used a removed clause
        // would fail here.
        auto check = [&](testutil::Cnf const& f, char const* where) {
            bool got = e.s->solve();
            ASSERT_EQ(testutil::brute_force_sat(vars, f), got) << "round " << round << " " << where;
            if (!got) {
                EXPECT_EQ("", testutil::refutation_fault(e.s->get_unsat_proof(), vars, f, {}, {}))
                    << "round " << round << " " << where;
            }
        };
        for (int cycle = 0; cycle < 4; ++cycle) {
            // Comes before the new clauses, so that they belong to this point and the pop takes
            // them away again.
            e.s->push_backtrack_point();
            testutil::Cnf more = testutil::random_cnf(rng, vars, 2 * vars, 3);
            e.add_all(more);
            testutil::Cnf both = base;
            both.insert(both.end(), more.begin(), more.end());
            check(both, "under the point");
            e.s->pop_backtrack_point();
            // The ids of all clauses the engine still holds, whether problem clauses, learnt ones
            // or units kept for their proofs. A stored proof with any other id belongs to a freed
            // clause; entries with a null proof are allowed.
            std::set<int> held;
            std::vector<Clause*> const* lists[] = {&DpllProbe::problem_clauses(*e.s), &DpllProbe::learnts(*e.s),
                                                   &DpllProbe::unit_proof_clauses(*e.s)};
            for (std::vector<Clause*> const* list : lists) {
                for (Clause const* c : *list) {
                    held.insert(c->id());
                }
            }
            for (auto const& p : DpllProbe::proofs(*e.s)) {
                EXPECT_TRUE(p.second == nullptr || held.count(p.first) != 0)
                    << "round " << round << ": proof of freed clause " << p.first;
            }
            // Clauses learnt from the removed ones must be gone too, or a satisfiable base could
            // now come out unsat.
            check(base, "after the pop");
        }
    }
}

TEST(DpllSolve, RandomFormulasAgreeWithBruteForce)
{
    std::mt19937 rng(777);
    for (int round = 0; round < 400; ++round) {
        int vars = 3 + static_cast<int>(rng() % 10);
        testutil::Cnf f = testutil::random_cnf(rng, vars, static_cast<int>(vars * (2 + rng() % 4)), 3);
        Engine e;
        // The switches repeat with different periods, so their combinations change from round to
        // round. Round 21 has restart strategy 1, glucose minimisation and proofs on, and deep
        // minimisation and glucose activity off.
        e.conf.dpll.restart_strategy = static_cast<int>(round % 4);
        // Small, so that even these short searches have a chance to restart.
        e.conf.dpll.restart_initial = 3;
        e.conf.dpll.deep_learnt_minimization = round % 2 == 0;
        e.conf.dpll.glucose_learnt_minimization = round % 3 == 0;
        e.conf.dpll.glucose_var_activity = round % 5 == 0;
        e.conf.proof_generation = round % 7 == 0;
        e.make(vars);
        for (auto c : f) {
            e.add(c);
        }
        bool expect = testutil::brute_force_sat(vars, f);
        bool got = e.s->solve();
        ASSERT_EQ(expect, got) << "round " << round;
        if (got) {
            EXPECT_TRUE(testutil::satisfies(e.s->model(), f));
        } else if (e.conf.proof_generation) {
            EXPECT_EQ("", testutil::refutation_fault(e.s->get_unsat_proof(), vars, f, {}, {})) << "round " << round;
        }
        // solve must return at level 0 whatever it answered, as the next call with assumptions
        // starts from there.
        EXPECT_EQ(0, e.s->decision_level());
        // Assumptions: answers and final conflicts.
        std::vector<Lit> assumptions;
        // The three may repeat a variable or contradict each other, which is a case solve has to
        // handle too.
        for (int k = 0; k < 3; ++k) {
            assumptions.push_back(mk_lit(static_cast<int>(rng() % vars), rng() % 2 != 0));
        }
        bool a_expect = expect && testutil::brute_force_sat(vars, f, assumptions);
        bool a_got = e.s->solve(assumptions);
        ASSERT_EQ(a_expect, a_got) << "round " << round;
        if (a_got) {
            EXPECT_TRUE(testutil::satisfies(e.s->model(), f));
            for (Lit l : assumptions) {
                // The model uses the sign's encoding, 0 for true, so a positive assumption on v
                // expects model()[v] to be 0.
                EXPECT_EQ(dpll::sign(l), e.s->model()[var(l)]);
            }
        } else if (expect) {
            std::vector<Lit> fixed;
            // The final conflict holds negated assumptions. Turning them back gives a subset of
            // the assumptions that must already be unsatisfiable together with the formula. This
            // is checked only when the formula alone is satisfiable, since otherwise any subset
            // would pass.
            for (Lit l : e.s->final_conflict()) {
                EXPECT_NE(assumptions.end(), std::find(assumptions.begin(), assumptions.end(), neg(l)));
                fixed.push_back(neg(l));
            }
            EXPECT_FALSE(testutil::brute_force_sat(vars, f, fixed));
        }
        if (!a_got && e.conf.proof_generation) {
            // Here the refutation may also use the assumptions, so they are passed along as
            // permitted leaves.
            EXPECT_EQ("", testutil::refutation_fault(e.s->get_unsat_proof(), vars, f, {}, assumptions))
                << "round " << round;
        }
    }
}

} // namespace
} // namespace bron
