#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dpll/dpll_solver.h"
#include "dpll/dpll_test_util.h"
#include "foundation/configuration.h"
#include "theory/theory_manager.h"
#include "theory/theory_test_util.h"
#include "euf_test_util.h"
#include "theory/theory_manager_probe.h"

namespace bron {
namespace {

using dpll::Lit;
using dpll::mk_lit;

// The EUF literals of a full assignment of the atoms.
std::vector<std::pair<Term_ const*, bool>> literals_of(std::vector<Term_ const*> const& atoms,
                                                       std::vector<bool> const& values)
{
    std::vector<std::pair<Term_ const*, bool>> lits;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        lits.emplace_back(atoms[i], values[i]);
    }
    return lits;
}

// Random clause sets over equality atoms of a small signature, solved by the
// engine with the program's own EUF solver behind the theory manager, against
// brute force over all assignments of the atoms checked by congruence closure.
// BRON_EUF_ROUNDS / BRON_EUF_SEED for long runs.
TEST(EufEndToEnd, RandomClauseSetsMatchBruteForce)
{
    char const* env_rounds = std::getenv("BRON_EUF_ROUNDS");
    char const* env_seed = std::getenv("BRON_EUF_SEED");
    int const rounds = env_rounds != nullptr ? std::atoi(env_rounds) : 200;
    std::mt19937 rng(env_seed != nullptr ? static_cast<unsigned>(std::atol(env_seed)) : 7031u);
    int sat = 0;
    std::uint64_t implications = 0;
    std::uint64_t conflicts = 0;
    for (int round = 0; round < rounds; ++round) {
        Configuration conf;
        testutil::keep_one_theory(conf, true);
        // Every mode of dynamic Ackermann lemmas, which must not change an answer.
        conf.theory.euf.dyn_ack = round % 3;
        TermManager tm;
        testutil::EufSignature sig(tm);
        testutil::TheoryEngine te(conf, tm);
        DpllSolver& engine = te.engine;
        TheoryManager& mgr = te.mgr;
        ASSERT_STREQ("euf", mgr.solvers()[0]->get_name());
        std::vector<Term_ const*> pool{sig.c("a"), sig.c("b"), sig.c("c")};
        pool.push_back(sig.F(pool[0]));
        pool.push_back(sig.F(pool[1]));
        pool.push_back(sig.G(pool[0], pool[2]));
        pool.push_back(sig.G(pool[1], pool[2]));
        std::vector<Term_ const*> atoms;
        std::vector<int> vars;
        while (atoms.size() < 6) {
            Term_ const* x = pool[rng() % pool.size()];
            Term_ const* y = pool[rng() % pool.size()];
            Term_ const* e = x == y ? nullptr : sig.eq(x, y);
            if (e == nullptr || std::find(atoms.begin(), atoms.end(), e) != atoms.end()) {
                continue;
            }
            atoms.push_back(e);
            int v = -1;
            engine.make_proxy(e, &v);
            vars.push_back(v);
        }
        int const n = static_cast<int>(atoms.size());
        testutil::Cnf f = testutil::random_cnf(rng, n, 3 + static_cast<int>(rng() % 10), 3);
        testutil::Cnf mapped = f;
        for (auto& c : mapped) {
            for (Lit& l : c) {
                l = mk_lit(vars[dpll::var(l)], dpll::sign(l) != 0);
            }
        }
        bool expected = false;
        for (std::uint32_t bits = 0; bits < (1u << n) && !expected; ++bits) {
            std::vector<bool> values(n);
            std::vector<lbool> m(n);
            for (int i = 0; i < n; ++i) {
                values[i] = ((bits >> i) & 1) != 0;
                m[i] = values[i] ? l_True : l_False;
            }
            expected = testutil::satisfies(m, f) && testutil::brute_force_euf_sat(literals_of(atoms, values));
        }
        for (auto c : mapped) {
            engine.add_clause_inplace(c, false, true);
        }
        bool got = engine.solve();
        implications += TheoryManagerProbe::solver_stats(mgr)[0].implications;
        conflicts += TheoryManagerProbe::solver_stats(mgr)[0].conflicts;
        ASSERT_EQ(expected, got) << "round " << round;
        if (got) {
            ++sat;
            std::vector<lbool> const& m = engine.model();
            EXPECT_TRUE(testutil::satisfies(m, mapped)) << "round " << round;
            std::vector<bool> values(n);
            for (int i = 0; i < n; ++i) {
                values[i] = m[vars[i]] == l_True;
            }
            EXPECT_TRUE(testutil::brute_force_euf_sat(literals_of(atoms, values))) << "round " << round;
        }
    }
    std::printf("rounds %d sat %d unsat %d conflicts %llu\n", rounds, sat, rounds - sat,
                static_cast<unsigned long long>(conflicts));
    EXPECT_GT(sat, rounds / 10);
    EXPECT_LT(sat, rounds - rounds / 10);
    EXPECT_GT(conflicts, 0u);
    EXPECT_GT(implications, 0u);
}

// A chain of diamonds whose steps pass through f: every conflict rests on
// congruences, which the dynamic Ackermann modes turn into lemmas.
TEST(EufEndToEnd, DiamondChainWithDynamicAckermannLemmas)
{
    for (int mode = 0; mode <= 2; ++mode) {
        Configuration conf;
        testutil::keep_one_theory(conf, true);
        conf.theory.euf.dyn_ack = mode;
        TermManager tm;
        testutil::EufSignature sig(tm);
        testutil::TheoryEngine te(conf, tm);
        DpllSolver& engine = te.engine;
        TheoryManager& mgr = te.mgr;
        auto lit = [&](Term_ const* atom, bool positive) {
            int v = -1;
            engine.make_proxy(atom, &v);
            return mk_lit(v, !positive);
        };
        int const n = 6;
        std::vector<Term_ const*> x;
        for (int i = 0; i <= n; ++i) {
            x.push_back(sig.c("x" + std::to_string(i)));
        }
        for (int i = 0; i < n; ++i) {
            Term_ const* y = sig.c("y" + std::to_string(i));
            Term_ const* z = sig.c("z" + std::to_string(i));
            // (x = y and f(y) = f(x')) or (x = z and f(z) = f(x')), through two selectors.
            Lit s1 = lit(sig.eq(x[i], y), true);
            Lit s2 = lit(sig.eq(x[i], z), true);
            std::vector<Lit> c{s1, s2};
            engine.add_clause_inplace(c, false, true);
            c = {dpll::neg(s1), lit(sig.eq(sig.F(y), sig.F(x[i + 1])), true)};
            engine.add_clause_inplace(c, false, true);
            c = {dpll::neg(s2), lit(sig.eq(sig.F(z), sig.F(x[i + 1])), true)};
            engine.add_clause_inplace(c, false, true);
        }
        std::vector<Lit> goal{lit(sig.eq(sig.F(x[0]), sig.F(x[n])), false)};
        engine.add_clause_inplace(goal, false, true);
        EXPECT_FALSE(engine.solve()) << mode;
        auto stats = mgr.solvers()[0]->get_stats();
        ASSERT_EQ(mode == 0 ? 7u : 9u, stats.size());
        // Mode 1 counts a conflict only when its last congruence came before any atom.
        if (mode == 2) {
            EXPECT_GT(std::stoull(stats[7].second), 0u);
        }
    }
}

// A chain of plain diamonds (x = y and y = x') or (x = z and z = x') with the
// ends unequal: the transitivity lemmas let the search learn the chain instead
// of refuting its 2^n paths one by one, with dynamic Ackermann lemmas off.
TEST(EufEndToEnd, PlainDiamondChainIsLearnedNotEnumerated)
{
    Configuration conf;
    testutil::keep_one_theory(conf, true);
    TermManager tm;
    testutil::EufSignature sig(tm);
    testutil::TheoryEngine te(conf, tm);
    DpllSolver& engine = te.engine;
    auto lit = [&](Term_ const* atom, bool positive) {
        int v = -1;
        engine.make_proxy(atom, &v);
        return mk_lit(v, !positive);
    };
    int const n = 16;
    std::vector<Term_ const*> x;
    for (int i = 0; i <= n; ++i) {
        x.push_back(sig.c("x" + std::to_string(i)));
    }
    for (int i = 0; i < n; ++i) {
        for (char const* side : {"y", "z"}) {
            Term_ const* m = sig.c(side + std::to_string(i));
            Lit s = lit(sig.eq(x[i], m), true);
            std::vector<Lit> c{dpll::neg(s), lit(sig.eq(m, x[i + 1]), true)};
            engine.add_clause_inplace(c, false, true);
        }
        std::vector<Lit> c{lit(sig.eq(x[i], sig.c("y" + std::to_string(i))), true),
                           lit(sig.eq(x[i], sig.c("z" + std::to_string(i))), true)};
        engine.add_clause_inplace(c, false, true);
    }
    std::vector<Lit> goal{lit(sig.eq(x[0], x[n]), false)};
    engine.add_clause_inplace(goal, false, true);
    EXPECT_FALSE(engine.solve());
    EXPECT_LT(TheoryManagerProbe::solver_stats(te.mgr)[0].conflicts, 2000u);
}

} // namespace
} // namespace bron
