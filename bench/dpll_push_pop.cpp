// Cost of incremental use: over 20,000 variables and 60,000 clauses, cycles
// of push, add a few clauses, solve, pop, in one preprocessor mode. The
// preprocessor must not make each cycle pay for the whole formula again.
// Two formulas: random 3-SAT (ratio 3), and one whose clauses are all
// negative, so that every variable is eliminated and each new clause brings
// eliminated variables back.
// Usage: bench_dpll_push_pop [mode 0|1|2] [cycles, default 200] [random|negative]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "dpll/dpll_preprocessor.h"
#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"

namespace {

// Three distinct variables; random signs, or all negative.
std::vector<bron::dpll::Lit> random_clause(std::mt19937& rng, int vars, bool negative)
{
    std::vector<bron::dpll::Lit> c;
    while (c.size() < 3) {
        int v = static_cast<int>(rng() % static_cast<unsigned>(vars));
        bool repeated = false;
        for (bron::dpll::Lit l : c) {
            repeated = repeated || bron::dpll::var(l) == v;
        }
        if (!repeated) {
            c.push_back(bron::dpll::mk_lit(v, negative || (rng() & 1) != 0));
        }
    }
    return c;
}

double since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

} // namespace

int main(int argc, char** argv)
{
    int mode = argc > 1 ? std::atoi(argv[1]) : 0;
    int cycles = argc > 2 ? std::atoi(argv[2]) : 200;
    bool negative = argc > 3 && std::strcmp(argv[3], "negative") == 0;
    const int vars = 20000;
    const int clauses = 60000;
    bron::Configuration conf;
    conf.dpll.preprocessor.mode = mode;
    bron::DpllSolver s(&conf.dpll, nullptr);
    std::mt19937 rng(2024);
    for (int i = 0; i < vars; ++i) {
        s.new_var();
    }
    for (int i = 0; i < clauses; ++i) {
        std::vector<bron::dpll::Lit> c = random_clause(rng, vars, negative);
        s.add_clause_inplace(c, false, false);
    }
    auto t0 = std::chrono::steady_clock::now();
    bool first = s.solve();
    double first_secs = since(t0);
    std::size_t eliminated = s.preprocessor() != nullptr ? s.preprocessor()->elimination_steps().size() : 0;
    auto t1 = std::chrono::steady_clock::now();
    int sat = 0;
    for (int k = 0; k < cycles; ++k) {
        s.push_backtrack_point();
        for (int i = 0; i < 3; ++i) {
            std::vector<bron::dpll::Lit> c = random_clause(rng, vars, false);
            s.add_clause_inplace(c, false, false);
        }
        sat += s.solve() ? 1 : 0;
        s.pop_backtrack_point();
    }
    std::printf("%s formula, mode %d: first check %s in %.3f s (%zu variables eliminated); "
                "%d cycles (%d sat) in %.3f s\n",
                negative ? "negative" : "random", mode, first ? "sat" : "unsat", first_secs, eliminated, cycles, sat,
                since(t1));
    return 0;
}
