// Interval propagation throughput: packed comparisons on machine words,
// single projections, and whole literal checks (deductions per second) on
// random interval problems in binary32 and binary64.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench/fp_random_problem.h"
#include "terms/term_manager.h"
#include "theories/fp/fp_icp.h"
#include "theories/fp/fp_packed.h"

namespace {

using namespace bron;
using namespace bron::fp;
using bron::fpbench::random_value;

void BM_PackedCompare(benchmark::State& state)
{
    const IEEEFloat::format f = state.range(0) == 32 ? IEEEFloat::format(8, 23) : IEEEFloat::format(11, 52);
    std::mt19937_64 rng(1);
    std::vector<IEEEFloat> vals;
    for (int i = 0; i < 1024; ++i) {
        vals.push_back(random_value(rng, f));
    }
    std::size_t i = 0, below = 0;
    for (auto _ : state) {
        below += packed_lt(vals[i & 1023], vals[(i * 7 + 3) & 1023]);
        ++i;
    }
    benchmark::DoNotOptimize(below);
    state.SetItemsProcessed(static_cast<int64_t>(i));
}
BENCHMARK(BM_PackedCompare)->Arg(32)->Arg(64);

// A random problem: literals over (a op b) compared with c, with random intervals.
struct Problem {
    TermManager tm;
    Logger logger;
    FpIntervalDomain dom{&tm};
    FpIcp icp{&logger, dom, true, 1};
    std::vector<const Term_*> vars;
    std::vector<FpTLitConstraint> lits;
    std::vector<FpValueElement> elements;

    explicit Problem(int width)
    {
        std::mt19937_64 rng(42);
        const IEEEFloat::format f = fpbench::random_literals(tm, width, rng, false, vars, lits);
        for (int k = 0; k < 16; ++k) {
            elements.emplace_back();
            for (const Term_* v : vars) {
                IEEEFloat x = random_value(rng, f), y = random_value(rng, f);
                if (packed_lt(y, x)) {
                    std::swap(x, y);
                }
                FpValueInterval& iv = elements.back()[v];
                iv.init(f);
                iv.lo() = x;
                iv.hi() = y;
            }
        }
    }
};

// Literal checks as the deduction manager runs them: one round, stop at the first leaf deduction.
void BM_DeduceLiteral(benchmark::State& state)
{
    Problem p(static_cast<int>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        FpValueElement& el = p.elements[i % p.elements.size()];
        benchmark::DoNotOptimize(p.icp.check_sat(el, p.lits[i % p.lits.size()], 1, state.range(1) != 0));
        ++i;
    }
    state.counters["checks/s"] = benchmark::Counter(static_cast<double>(i), benchmark::Counter::kIsRate);
    state.counters["deductions/s"] =
        benchmark::Counter(static_cast<double>(p.icp.stats_ptr->propagations), benchmark::Counter::kIsRate);
    state.counters["projections/s"] =
        benchmark::Counter(static_cast<double>(p.icp.stats_ptr->attempts), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DeduceLiteral)->Args({32, 1})->Args({64, 1})->Args({32, 0})->Args({64, 0});

} // namespace

BENCHMARK_MAIN();
