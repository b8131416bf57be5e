/*
 * Solves 300 random clause sets with a toy theory run through the theory manager and compares each
 * answer with brute force. Atoms reach AtMostOne through tell_atom; assume then records the true
 * ones, queues the implied negations and refuses a second true atom, after which get_conflict
 * names the clashing pair. new_decision_level and cancel_until keep that record in step with the
 * search. One random generator feeds both the clause sets and the solver's lemma choices, so a
 * change in the number of complete checks also changes the clause sets of later rounds.
 */
#include <algorithm>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dpll/dpll_test_util.h"
#include "random_theory_check.h"
#include "theory_test_util.h"
#include "theory/theory_manager_probe.h"

namespace bron {
namespace {

using dpll::Lit;
using dpll::mk_lit;

// A theory in which at most one of its atoms is true: conflicts on a second
// true atom, implies the negation of the others, explains by the true one
// and, now and then, teaches a valid lemma on a complete check.
struct AtMostOne : TheorySolver {
    AtMostOne(TermManager* tm, std::mt19937* rng) : TheorySolver(tm), rng(rng) {}
    const char* get_name() const override { return "amo"; }
    std::pair<bool, bool> tell_atom(Term_ const* atom) override
    {
        atoms.push_back(atom);
        return {true, true};
    }
    // The atom must still be in the list, because erase needs a real element to remove.
    void retract_atom(Term_ const* atom) override { atoms.erase(std::find(atoms.begin(), atoms.end(), atom)); }
    void new_decision_level() override { levels.push_back(trues.size()); }
    void cancel_until(int level) override
    {
        if (static_cast<std::size_t>(level) < levels.size()) {
            // levels[level] holds the number of true atoms at the moment level + 1 was opened.
            // With levels {0, 1} and two true atoms, cancel_until(1) keeps one atom and one level,
            // and cancel_until(0) empties both.
            trues.resize(levels[level]);
            levels.resize(level);
        }
        // Pending implications rest on trues[0], which may just have been removed. Those dropped
        // while trues[0] stays are not queued again, but a second true atom is still refused by
        // assume.
        implied.clear();
    }
    bool assume(TheoryLit l) override
    {
        if (l.is_negated()) {
            return true;
        }
        trues.push_back(l.atom());
        if (trues.size() == 1) {
            for (Term_ const* a : atoms) {
                if (a != l.atom()) {
                    implied.push_back(TheoryLit(a, true));
                }
            }
        }
        return trues.size() < 2;
    }
    bool check(bool approx) override
    {
        // The approx test comes first, so approximate checks draw no random numbers. Two atoms are
        // needed for a pair, and they also keep the modulus below from being zero.
        if (!approx && (*rng)() % 3 == 0 && atoms.size() >= 2) {
            std::size_t i = (*rng)() % atoms.size();
            // The offset from i runs from 1 to size - 1, so j never equals i. With five atoms, i =
            // 3 and a remainder of 2 give (3 + 1 + 2) % 5 = 1.
            std::size_t j = (i + 1 + (*rng)() % (atoms.size() - 1)) % atoms.size();
            lemmas.push_back({atoms[i], atoms[j]});
        }
        return trues.size() < 2;
    }
    void get_conflict(std::vector<TheoryLit>& out) override
    {
        // Needs two entries in trues, which is the case once assume or check has returned false.
        out.push_back(TheoryLit(trues[0], false));
        out.push_back(TheoryLit(trues[1], false));
    }
    TheoryLit get_next_implied() override
    {
        if (implied.empty()) {
            return TheoryLit();
        }
        TheoryLit l = implied.back();
        implied.pop_back();
        return l;
    }
    bool get_explanation(TheoryLit l, bool, std::vector<TheoryLit>& out) override
    {
        // Implications are queued only when the first true atom arrives, so trues[0] alone is the
        // reason, and it can't be the atom being explained.
        EXPECT_FALSE(trues.empty());
        EXPECT_NE(trues[0], l.atom());
        out.push_back(TheoryLit(trues[0], false));
        return true;
    }
    bool has_lemmas() override { return !lemmas.empty(); }
    TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override
    {
        out.push_back(TheoryLit(lemmas.back().first, true));
        out.push_back(TheoryLit(lemmas.back().second, true));
        lemmas.pop_back();
        TheoryLemmaInfo info;
        // Incrementing before the cast makes the handles 1, 2, 3 and so on, so the first is not
        // null and the counter doubles as the number of lemmas taken.
        info.handle = reinterpret_cast<void*>(++handed_out);
        return info;
    }
    void retract_lemma(void*) override { ++retracted; }

    std::mt19937* rng;
    std::vector<Term_ const*> atoms;
    std::vector<Term_ const*> trues;
    std::vector<std::size_t> levels;
    std::vector<TheoryLit> implied;
    std::vector<std::pair<Term_ const*, Term_ const*>> lemmas;
    std::uintptr_t handed_out = 0;
    int retracted = 0;
};

// The theory as LA; the other solvers are disabled.
struct AmoFactory : TheorySolverFactory {
    TheorySolver* make_solver(TheoryKind kind, TheorySolverContext const& ctx) const override
    {
        if (kind == TheoryKind::LA) {
            amo = new AtMostOne(ctx.term_manager, rng);
            return amo;
        }
        return new TheorySolver(ctx.term_manager);
    }
    std::mt19937* rng;
    // Mutable because make_solver is const. The test reads the solver's counter through this
    // pointer, so it may be used only while the solver exists.
    mutable AtMostOne* amo = nullptr;
};

// Random clause sets over five theory atoms, solved through the manager,
// against brute force with the theory's constraint.
TEST(TheoryProtocolRandom, AnswersMatchBruteForceWithTheTheory)
{
    std::mt19937 rng(20261213);
    int sat = 0;
    std::uint64_t lemmas = 0;
    std::uint64_t implications = 0;
    std::uint64_t conflicts = 0;
    for (int round = 0; round < 300; ++round) {
        Configuration conf;
        testutil::keep_one_theory(conf, false);
        conf.dpll.preprocessor.mode = static_cast<int>(round % 3);
        TermManager tm;
        AmoFactory factory;
        factory.rng = &rng;
        // Declared after conf, tm and factory, so it is destroyed before them.
        testutil::TheoryEngine te(conf, tm, factory);
        DpllSolver& engine = te.engine;
        TheoryManager& mgr = te.mgr;
        int const n = 5;
        std::vector<int> vars;
        for (int i = 0; i < n; ++i) {
            // The atoms are x0 <= 0, x1 <= 1 and so on. No two share a constant, so arithmetic
            // itself puts no constraint between them.
            Term_ const* x = tm.make_constant(tm.make_symbol("x" + std::to_string(i), tm.get_integer_type()));
            int v = -1;
            engine.make_proxy(tm.make_leq(x, tm.make_number(QNumber(i))), &v);
            vars.push_back(v);
        }
        testutil::Cnf f = testutil::over_vars(testutil::random_cnf(rng, n, 3 + static_cast<int>(rng() % 8), 3), vars);
        // The theory's constraint as clauses, for the brute force only.
        testutil::Cnf with_theory = f;
        for (int i = 0; i < n; ++i) {
            for (int j = i + 1; j < n; ++j) {
                // Five variables give 4 + 3 + 2 + 1 = 10 clauses, each forbidding one pair from
                // being true together.
                with_theory.push_back({mk_lit(vars[i], true), mk_lit(vars[j], true)});
            }
        }
        bool expected = testutil::brute_force_sat(n, with_theory);
        bool got = testutil::solve_and_check_model(engine, f, with_theory, "round " + std::to_string(round));
        // The counters are added up here because the engine and its solvers are built anew in each
        // round.
        lemmas += factory.amo->handed_out;
        implications += TheoryManagerProbe::solver_stats(mgr)[1].implications;
        conflicts += TheoryManagerProbe::solver_stats(mgr)[1].conflicts;
        ASSERT_EQ(expected, got) << "round " << round;
        sat += got ? 1 : 0;
    }
    // Requires at least 31 satisfiable and 31 unsatisfiable rounds out of 300, so an engine that
    // gives one constant answer can't go unnoticed.
    EXPECT_GT(sat, 30);
    EXPECT_LT(sat, 270);
    // Every path of the protocol was taken.
    EXPECT_GT(lemmas, 0u);
    EXPECT_GT(implications, 0u);
    EXPECT_GT(conflicts, 0u);
}

} // namespace
} // namespace bron
