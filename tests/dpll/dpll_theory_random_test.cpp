/*
 * Cross-checks the DPLL solver, working together with a theory, against brute force on small
 * random problems. run_rounds draws a configuration, clauses for the solver and hidden clauses for
 * HiddenTheory, then compares answers, models and assumption cores with what enumeration says
 * about both clause sets together; proofs go to refutation_fault. During a solve the theory reads
 * the solver's current assignment through its pointer and draws from the same generator as the
 * round. The order of draws is therefore part of the tests: one draw more or less changes the
 * rounds that follow.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "dpll/dpll_probe.h"
#include "dpll/dpll_solver.h"
#include "dpll/dpll_test_util.h"
#include "dpll/proof_checker.h"
#include "theory/theory_manager.h"

namespace bron {
namespace {

using dpll::Clause;
using dpll::Lit;
using dpll::mk_lit;
using dpll::neg;
using dpll::var;

// A theory that knows hidden clauses over the engine's variables and reports
// them as conflicts, implied literals (explained eagerly or lazily) and lemmas.
struct HiddenTheory : TheoryManager {
    DpllSolver* s = nullptr;
    testutil::Cnf hidden;
    std::mt19937* rng = nullptr;
    int nvars = 0;
    bool bad = false;
    // When set, each eager request for an explanation is declined, so reasons come from lazy
    // requests alone.
    bool lazy_only = false;
    std::vector<Lit> confl;
    std::vector<Lit> implied;
    std::vector<std::vector<Lit>> lemmas;

    std::size_t non_theory_vars_size() const override { return static_cast<std::size_t>(nvars); }
    bool is_non_theory_var(int) const override { return false; }
    // Counts the false literals of each hidden clause under the solver's assignment. With a and b
    // false, {a, b, c} has two of three false, so c is implied; with c false too, it is a
    // conflict. The count needs clauses without repeated literals, which clean provides: {a, a}
    // with a open has no false literal out of two and would not be seen as unit.
    void scan(bool complete)
    {
        bad = false;
        for (auto const& c : hidden) {
            int nfalse = 0;
            Lit open = dpll::lit_Undef;
            bool sat = false;
            for (Lit l : c) {
                if (s->is_true(l)) {
                    sat = true;
                } else if (s->is_false(l)) {
                    ++nfalse;
                } else {
                    open = l;
                }
            }
            if (sat) {
                continue;
            }
            if (nfalse == static_cast<int>(c.size())) {
                bad = true;
                confl.clear();
                for (Lit l : c) {
                    // The conflict is given as literals that are true now and cannot hold
                    // together, hence the negation: {a, b} with both false yields {not a, not b}.
                    confl.push_back(neg(l));
                }
                return;
            }
            // A partial check passes over about half of the implied literals at random. A complete
            // check queues each one, so an empty queue below means that no unsatisfied hidden
            // clause is down to its last literal.
            if (nfalse + 1 == static_cast<int>(c.size()) && (complete || (*rng)() % 2 == 0) &&
                std::find(implied.begin(), implied.end(), open) == implied.end()) {
                implied.push_back(open);
            }
        }
        if (!complete && !hidden.empty() && (*rng)() % 7 == 0) {
            lemmas.push_back(hidden[(*rng)() % hidden.size()]);
        }
        if (complete && implied.empty()) {
            // A theory's complete check refuses assigned atoms it cannot
            // satisfy, also when ghost filtering leaves others open.
            std::vector<Lit> assigned;
            for (int v = 0; v < nvars; ++v) {
                if (!s->is_unassigned(mk_lit(v))) {
                    assigned.push_back(mk_lit(v, s->is_false(mk_lit(v))));
                }
            }
            // Clause by clause nothing is wrong here, yet the hidden clauses may still clash over
            // the open variables, which brute force fills in. The whole assignment then serves as
            // the conflict, without being reduced.
            if (!testutil::brute_force_sat(nvars, hidden, assigned)) {
                bad = true;
                confl = assigned;
            }
        }
    }
    void check_approx() override { scan(false); }
    void check_complete() override { scan(true); }
    void cancel_until(int) override
    {
        // The level is ignored: the queue is dropped as a whole and later scans find again what
        // still follows. Lemmas can stay, because a hidden clause holds under any assignment the
        // theory accepts.
        implied.clear();
        bad = false;
    }
    bool conflict() const override { return bad; }
    void get_conflict(std::vector<Lit>& out) override { out = confl; }
    Lit get_next_implied() override
    {
        // A queued literal may have been assigned since the scan, so such entries are skipped;
        // lit_Undef ends the series.
        while (!implied.empty()) {
            Lit l = implied.back();
            implied.pop_back();
            if (s->is_unassigned(l)) {
                return l;
            }
        }
        return dpll::lit_Undef;
    }
    bool get_explanation(Lit lit, bool lazy, std::vector<Lit>& out) override
    {
        // An eager request may be declined, by lazy_only or by chance. Once the search below
        // starts, finding no clause counts as a test failure.
        if (!lazy && (lazy_only || (*rng)() % 2 != 0)) {
            return false;
        }
        for (auto const& c : hidden) {
            if (std::find(c.begin(), c.end(), lit) == c.end()) {
                continue;
            }
            bool ok = true;
            for (Lit l : c) {
                // Explanations use literals assigned before the implied one.
                ok = ok && (l == lit || (s->is_false(l) && (s->is_unassigned(lit) ||
                                                             s->trail_pos(var(l)) < s->trail_pos(var(lit)))));
            }
            if (ok) {
                out.clear();
                // For the clause {a, b, c} and lit c, out becomes {not a, not b}: the true
                // literals that force c.
                for (Lit l : c) {
                    if (l != lit) {
                        out.push_back(neg(l));
                    }
                }
                return true;
            }
        }
        ADD_FAILURE() << "no explanation";
        return false;
    }
    bool has_lemmas() override { return !lemmas.empty(); }
    // Both flags are drawn at random, so the solver meets ghost and permanent lemmas in all four
    // combinations over a long run.
    unsigned get_lemma(std::vector<Lit>& out, bool* ghost, bool* permanent) override
    {
        out = lemmas.back();
        lemmas.pop_back();
        *ghost = (*rng)() % 2 != 0;
        *permanent = (*rng)() % 2 != 0;
        return 1 + (*rng)() % 100;
    }
};

// Drops tautologies (a theory never reports them; a model need not assign
// their variable).
static void clean(testutil::Cnf& f)
{
    for (auto& c : f) {
        // Sorting brings equal literals together for unique, and the tautology test below relies
        // on it to put a variable and its negation side by side.
        std::sort(c.begin(), c.end());
        c.erase(std::unique(c.begin(), c.end()), c.end());
    }
    f.erase(std::remove_if(f.begin(), f.end(),
                           [](std::vector<Lit> const& c) {
                               for (std::size_t i = 1; i < c.size(); ++i) {
                                   if (c[i] == neg(c[i - 1])) {
                                       return true;
                                   }
                               }
                               return false;
                           }),
            f.end());
}

long knob(char const* name, long fallback)
{
    // atol turns text that is not a number into 0, so a mistyped value acts as 0 and not as the
    // fallback.
    char const* v = std::getenv(name);
    return v != nullptr ? std::atol(v) : fallback;
}

// Longer runs by hand: BRON_DPLL_THEORY_SEED, BRON_DPLL_THEORY_ROUNDS. The
// SAT-level preprocessor takes part in modes 0 to 2 (1 and 2 where proofs are
// off; the variables the theory reasons about are frozen, as atoms are);
// BRON_DPLL_THEORY_PP=0 leaves it out, BRON_DPLL_THEORY_NOGHOST=1 leaves ghost
// filtering out. BRON_DPLL_THEORY_DUMP=file writes the generator's state at
// the start of each round, BRON_DPLL_THEORY_STATE=file starts from such a
// state (so a failing round can be replayed alone).
// Rounds of random clauses, hidden theory clauses and assumptions from seed.
void run_rounds(unsigned seed, long rounds)
{
    std::mt19937 rng(seed);
    bool preprocess = knob("BRON_DPLL_THEORY_PP", 1) != 0;
    char const* dump = std::getenv("BRON_DPLL_THEORY_DUMP");
    char const* load = std::getenv("BRON_DPLL_THEORY_STATE");
    if (load != nullptr) {
        std::ifstream in(load);
        in >> rng;
    }
    struct {
        long checks = 0, sat = 0, unsat = 0, models = 0, proofs = 0, cores = 0;
    } counts;
    // Rounds count from 0, so reaching round 632 takes a run of 633.
    for (int round = 0; round < rounds; ++round) {
        if (dump != nullptr) {
            // Opening the file again truncates it, so it holds the start of the latest round only.
            // The stream closes before the round begins, which leaves the state on disk even if
            // the round crashes.
            std::ofstream out(dump);
            out << rng;
        }
        Configuration conf;
        conf.dpll.restart_strategy = static_cast<int>(rng() % 4);
        conf.dpll.restart_initial = 1 + static_cast<int>(rng() % 10);
        conf.dpll.store_tlemmas = rng() % 3 == 0;
        conf.dpll.ghost_filtering = rng() % 3 == 0;
        conf.proof_generation = rng() % 3 == 0;
        // Leaving the preprocessor out also leaves out a draw, so the same seed then gives other
        // problems. With proofs on, the draw is made and its result replaced by 0.
        if (preprocess) {
            int mode = static_cast<int>(rng() % 3);
            conf.dpll.preprocessor.mode = conf.proof_generation ? 0 : mode;
        }
        // Overrides the setting after it was drawn instead of skipping the draw, so the rest of
        // this round's setup is drawn as before.
        if (knob("BRON_DPLL_THEORY_NOGHOST", 0) != 0) {
            conf.dpll.ghost_filtering = false;
        }
        DpllSolver s(&conf.dpll, nullptr);
        HiddenTheory th;
        th.s = &s;
        th.rng = &rng;
        th.lazy_only = rng() % 3 == 0;
        s.set_theory_manager(&th);
        // 4 to 10 variables keep each brute force call within 1024 assignments.
        int vars = 4 + static_cast<int>(rng() % 7);
        th.nvars = vars;
        for (int i = 0; i < vars; ++i) {
            s.new_var();
        }
        // With 10 variables this gives 2 to 21 plain clauses and 1 to 20 hidden ones, each of one
        // to three literals.
        testutil::Cnf f = testutil::random_cnf(rng, vars, 2 + static_cast<int>(rng() % (2 * vars)), 3);
        th.hidden = testutil::random_cnf(rng, vars, 1 + static_cast<int>(rng() % (2 * vars)), 3);
        clean(th.hidden);
        // Done before clauses are added or solved. Variables that occur in f alone stay unfrozen.
        for (auto const& c : th.hidden) {
            for (Lit l : c) {
                s.set_frozen(var(l), true);
            }
        }
        bool pushed = rng() % 2 != 0;
        // Five clauses split into two in base and three in rest; rest is what popping the
        // backtrack point must take away again.
        testutil::Cnf base(f.begin(), f.begin() + f.size() / 2);
        testutil::Cnf rest(f.begin() + f.size() / 2, f.end());
        for (auto c : base) {
            s.add_clause_inplace(c, false, true);
        }
        if (pushed) {
            s.push_backtrack_point();
        }
        for (auto c : rest) {
            s.add_clause_inplace(c, false, true);
        }
        testutil::Cnf all = f;
        all.insert(all.end(), th.hidden.begin(), th.hidden.end());
        // Ghost variables may stay open, but the clauses given with the ghost
        // flag (all of them here) must hold in the model itself; the assigned
        // part must extend to a model of the theory's clauses too.
        auto check_model = [&](testutil::Cnf const& given, testutil::Cnf const& every, std::vector<Lit> const& as,
                               int r) {
            ++counts.models;
            std::vector<Lit> fixed;
            for (int v = 0; v < vars; ++v) {
                if (s.model()[v] != l_Undef) {
                    fixed.push_back(mk_lit(v, s.model()[v] == l_False));
                }
            }
            // Without ghost filtering no variable may be left open in the model.
            if (!conf.dpll.ghost_filtering) {
                EXPECT_EQ(static_cast<std::size_t>(vars), fixed.size()) << "round " << r;
            }
            testutil::Cnf needed = given; // a tautology holds whatever its variable
            clean(needed);
            EXPECT_TRUE(testutil::satisfies(s.model(), needed)) << "round " << r;
            for (Lit a : as) {
                EXPECT_TRUE(testutil::satisfies(s.model(), std::vector<Lit>{a})) << "round " << r;
            }
            EXPECT_TRUE(testutil::brute_force_sat(vars, every, fixed)) << "round " << r;
        };
        for (int q = 0; q < 3; ++q) {
            std::vector<Lit> as;
            // Zero to two assumptions, which may repeat or contradict each other; for a variable
            // and its negation brute force expects false. The three queries share one solver, so
            // clauses learnt in one must not spoil the next.
            for (int j = static_cast<int>(rng() % 3); j > 0; --j) {
                as.push_back(mk_lit(static_cast<int>(rng() % vars), rng() % 2 != 0));
            }
            bool expect = testutil::brute_force_sat(vars, all, as);
            bool got = s.solve(as);
            ++counts.checks;
            // ASSERT leaves run_rounds at the first wrong answer, so a dump file still holds the
            // state of the failing round. A failed EXPECT lets the run go on, and the next round
            // overwrites that file.
            ASSERT_EQ(expect, got) << "round " << round << " mode " << conf.dpll.preprocessor.mode;
            if (!got && conf.proof_generation) {
                ++counts.proofs;
                EXPECT_EQ("", testutil::refutation_fault(s.get_unsat_proof(), vars, f, th.hidden, as)) << "round " << round;
            }
            ++(got ? counts.sat : counts.unsat);
            if (got) {
                check_model(f, all, as, round);
            } else if (testutil::brute_force_sat(vars, all)) {
                ++counts.cores;
                std::vector<Lit> fixed;
                for (Lit l : s.final_conflict()) {
                    EXPECT_NE(as.end(), std::find(as.begin(), as.end(), neg(l)));
                    fixed.push_back(neg(l));
                }
                EXPECT_FALSE(testutil::brute_force_sat(vars, all, fixed)) << "round " << round;
            }
        }
        if (pushed) {
            s.pop_backtrack_point();
            testutil::Cnf kept = base;
            kept.insert(kept.end(), th.hidden.begin(), th.hidden.end());
            // Expected now is the answer for base and the hidden clauses alone, so a learnt clause
            // that depended on rest and survived the pop could show as a wrong answer.
            bool got = s.solve();
            ++counts.checks;
            ASSERT_EQ(testutil::brute_force_sat(vars, kept), got) << "round " << round;
            ++(got ? counts.sat : counts.unsat);
            if (got) {
                check_model(base, kept, {}, round);
            }
            if (!got && conf.proof_generation) {
                ++counts.proofs;
                EXPECT_EQ("", testutil::refutation_fault(s.get_unsat_proof(), vars, base, th.hidden, {}))
                    << "round " << round;
            }
        }
    }
    std::printf(
        "rounds %ld, checks %ld (sat %ld, unsat %ld), models checked %ld, proofs checked %ld, cores checked %ld\n",
        rounds, counts.checks, counts.sat, counts.unsat, counts.models, counts.proofs, counts.cores);
}

TEST(DpllTheoryRandom, AnswersMatchTheClausesAndTheTheory)
{
    run_rounds(static_cast<unsigned>(knob("BRON_DPLL_THEORY_SEED", 99)), knob("BRON_DPLL_THEORY_ROUNDS", 300));
}

// Round 632 of this series: an assumption a learnt clause had propagated
// before its turn was a ghost, kept from the theory and left open in the
// engine's model.
TEST(DpllTheoryRandom, AnAssumptionPropagatedBeforeItsTurnStaysInTheModel) { run_rounds(70000, 633); }

// Walks through a theory conflict of one literal by hand, without calling solve: variable 0 is
// made true by a unit clause, and the theory then rejects it. UnitConflict does not override
// conflict() because the test asks for the conflict clause directly.
TEST(DpllTheoryRandom, UnitTheoryConflictAtLevelZeroWithProofs)
{
    struct UnitConflict : TheoryManager {
        std::size_t non_theory_vars_size() const override { return 2; }
        bool is_non_theory_var(int) const override { return false; }
        void get_conflict(std::vector<Lit>& out) override { out = {mk_lit(0)}; }
    } tm;
    for (bool proofs : {false, true}) {
        Configuration conf;
        conf.proof_generation = proofs;
        DpllSolver s(&conf.dpll, nullptr);
        s.set_theory_manager(&tm);
        s.new_var();
        s.new_var();
        std::vector<Lit> unit{mk_lit(0)};
        s.add_clause_inplace(unit, false, false);
        Clause* c = s.get_theory_conflict();
        EXPECT_EQ(1u, c->size());
        EXPECT_TRUE(DpllProbe::learnts(s).empty()); // neither attached nor learnt
        // With proofs on, the clause is kept in a list of its own for the proof; otherwise that
        // list stays empty.
        EXPECT_EQ(proofs ? 1u : 0u, DpllProbe::unit_proof_clauses(s).size());
        EXPECT_FALSE(s.backjump_and_learn(c)); // level 0: unsatisfiable
        EXPECT_EQ(0, DpllProbe::unsat_marker(s));
        if (proofs) {
            EXPECT_NE(nullptr, s.get_unsat_proof());
        }
    }
}

} // namespace
} // namespace bron
