// Incremental simplex checks on random sparse problems: checks per second and
// pivots per second as the search would drive them (push, check, pop on conflict),
// with bound implications off (deduction level 0) and on (level 2).
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "theories/la/simplex.h"

namespace {

using bron::QNumber;
using bron::la::DNumber;
using bron::la::Equation;
using bron::la::Solver;

// Each iteration builds its problem and drives 2000 steps on a solver of its own; building the
// rows and bounds is timed too, while checks counts just the steps.
void BM_SimplexIncrementalChecks(benchmark::State& state)
{
    const int originals = static_cast<int>(state.range(0));
    const int rows = originals;
    const int deduction = static_cast<int>(state.range(1));
    int64_t checks = 0, pivots = 0, implied = 0;
    for (auto _ : state) {
        // Reseeding here gives each iteration the same problem and the same choices, so the
        // iterations can be averaged.
        std::mt19937 rng(7);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        Solver s(false, 0);
        s.deduction_level_ = deduction;
        for (int r = 0; r < rows; ++r) {
            Equation e;
            for (int k = 0; k < 4; ++k) {
                e.add_var(QNumber(static_cast<long>(pick(-5, 5))), pick(1, originals));
            }
            // With 20 original variables the slacks are 21 to 40, one per row, so no slack occurs
            // in two rows.
            const int slack = originals + 1 + r;
            e.add_var(QNumber(-1L), slack);
            e.set_basic_word(slack);
            // Row ids start at 1000000 to stay clear of the bound ids, which reach 4 * 800 = 3200
            // at the largest size.
            s.tell_equation(1000000 + r, e);
        }
        const int vars = originals + rows;
        const int constraints = 4 * vars;
        for (int id = 1; id <= constraints; ++id) {
            const int v = pick(1, vars);
            DNumber b(pick(-20, 20), pick(-1, 1));
            if (pick(0, 1) == 0) {
                s.tell_lower_bound(id, v, b);
            } else {
                s.tell_upper_bound(id, v, b);
            }
        }
        int depth = 0;
        for (int step = 0; step < 2000; ++step) {
            // check runs only when the push succeeded. depth counts the constraints that passed
            // both, so the one that failed is popped outside the count, and the loop below stops
            // at depth 0.
            if (s.push_constraint(pick(1, constraints)) && s.check(false)) {
                ++depth;
            } else {
                // Backtrack a little, as a conflict-driven search would.
                s.pop_constraint();
                for (int k = pick(0, 3); k > 0 && depth > 0; --k, --depth) {
                    s.pop_constraint();
                }
            }
            ++checks;
            implied += static_cast<int64_t>(s.impl_count_);
        }
        pivots += s.num_pivots_;
    }
    state.counters["checks/s"] = benchmark::Counter(static_cast<double>(checks), benchmark::Counter::kIsRate);
    state.counters["pivots/s"] = benchmark::Counter(static_cast<double>(pivots), benchmark::Counter::kIsRate);
    // A plain ratio, not a rate; checks is 2000 per iteration and so not zero here.
    state.counters["implied/check"] = benchmark::Counter(static_cast<double>(implied) / static_cast<double>(checks));
}
BENCHMARK(BM_SimplexIncrementalChecks)
    ->ArgNames({"vars", "deduction"})
    ->ArgsProduct({{20, 100, 400}, {0, 2}})
    ->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
