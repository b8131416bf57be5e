// Time per call of the interval search's deduction step and of conflict
// explanation (plain, cheap and aggressive generalisation) on random
// interval problems in binary32 and binary64.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/fp_random_problem.h"
#include "terms/term_manager.h"
#include "theories/fp/acdcl_abduction.h"
#include "theories/fp/acdcl_deduction.h"
#include "theories/fp/fp_packed.h"

namespace {

using namespace bron;
using namespace bron::fp;
using bron::fpbench::random_value;

// Literals (a op b) compared with c over eight variables, and a trail of
// random bounds on them, the first few at level 0.
struct Problem {
    // Declaration order matters: the domain takes the manager's address, the trail takes the
    // domain, and the heuristic takes both, so each must be constructed after what it refers to.
    TermManager tm;
    Logger logger;
    FpIntervalDomain dom{&tm};
    FpBoundsTrail trail{dom};
    FpIntervalChoiceHeuristic choice{dom, trail};
    std::vector<const Term_*> vars;
    std::vector<FpTLitConstraint> lits;

    explicit Problem(int width)
    {
        // The fixed seed gives each run with the same width the same literals and trail, so
        // timings can be compared between runs.
        std::mt19937_64 rng(42);
        const IEEEFloat::format f = fpbench::random_literals(tm, width, rng, true, vars, lits);
        for (int k = 0; k < 40; ++k) {
            const Term_* v = vars[rng() % 8];
            const bool lower = rng() % 2 == 0;
            const IEEEFloat x = random_value(rng, f);
            FpValueInterval& iv = trail.values[v];
            if (!iv.initialised()) {
                iv.init(&tm, v);
            }
            // Both comparisons are strict. With an interval of 1 to 4 and a lower bound drawn, 2
            // is pushed, 4 is pushed and leaves a single point, 1 is dropped as no tighter, and 5
            // is dropped because it would empty the interval.
            const bool tighter = lower ? packed_lt(iv.lo(), x) : packed_lt(x, iv.hi());
            const bool crosses = lower ? packed_lt(iv.hi(), x) : packed_lt(x, iv.lo());
            if (tighter && !crosses) {
                trail.push(dom.new_FpBoundElement(lower, v, x));
                // k counts draws, not pushes: if draws 0, 3 and 9 are the first accepted, the root
                // part ends after two elements.
                if (k < 8) {
                    choice.root_size = trail.elements.size();
                }
            }
        }
    }
};

void BM_Deduce(benchmark::State& state)
{
    Problem p(static_cast<int>(state.range(0)));
    FpIntervalDeductionManager dm(&p.logger, p.dom, 0);
    std::vector<const FpBoundElement*> out;
    std::size_t i = 0, deduced = 0;
    for (auto _ : state) {
        // A false return means a conflict; the call still counts in i but adds nothing to the
        // bounds total.
        if (dm.deduce(p.trail, p.lits[i % p.lits.size()], out)) {
            deduced += out.size();
            for (const FpBoundElement* e : out) {
                // Returned bounds are given back in the same iteration, so they don't pile up over
                // the run; the timing includes this.
                p.dom.release(e);
            }
        }
        ++i;
    }
    state.counters["calls/s"] = benchmark::Counter(static_cast<double>(i), benchmark::Counter::kIsRate);
    state.counters["bounds/call"] = static_cast<double>(deduced) / static_cast<double>(i == 0 ? 1 : i);
}
BENCHMARK(BM_Deduce)->Arg(32)->Arg(64);

// Explains every deduction (or conflict) of the problem's literals in turn;
// the second argument is the generalisation option's value (0 to 3).
void BM_Abduce(benchmark::State& state)
{
    Problem p(static_cast<int>(state.range(0)));
    const int option = static_cast<int>(state.range(1));
    FpIntervalDeductionManager dm(&p.logger, p.dom, 0);
    // The reason points into p.lits, which must not be resized while jobs exist. Deduced targets
    // stay unreleased because every later round explains them again.
    struct Job {
        const FpTLitConstraint* reason;
        const FpBoundElement* target;
    };
    std::vector<Job> jobs;
    std::vector<const FpBoundElement*> out;
    for (const FpTLitConstraint& lit : p.lits) {
        if (!dm.deduce(p.trail, lit, out)) {
            // A conflict has no deduced bound to explain, so the domain's bottom element stands as
            // its target.
            jobs.push_back({&lit, p.dom.get_bottom()});
        }
        for (const FpBoundElement* e : out) {
            jobs.push_back({&lit, e});
        }
    }
    // Option 1 passes 0 and true, option 2 passes 1 and true, and option 3 passes 1 and false.
    FpIntervalAbductionManager am(&p.logger, p.dom, option >= 2 ? 1 : 0, false, option != 3, 0, false);
    std::size_t i = 0, answered = 0;
    for (auto _ : state) {
        // Without this check the modulo below would divide by zero. The loop must be left
        // explicitly after SkipWithError, and i then stays 0, which the bounds/call division
        // guards against.
        if (jobs.empty()) {
            state.SkipWithError("no deduction to explain");
            break;
        }
        const Job& j = jobs[i % jobs.size()];
        out.clear();
        am.abduce(p.choice, p.trail, p.trail.elements.size(), j.target, *j.reason, false, out);
        answered += out.size();
        for (const FpBoundElement* e : out) {
            p.dom.release(e);
        }
        ++i;
    }
    state.counters["calls/s"] = benchmark::Counter(static_cast<double>(i), benchmark::Counter::kIsRate);
    state.counters["bounds/call"] = static_cast<double>(answered) / static_cast<double>(i == 0 ? 1 : i);
    state.counters["jobs"] = static_cast<double>(jobs.size());
}
BENCHMARK(BM_Abduce)->Args({32, 1})->Args({32, 2})->Args({32, 3})->Args({64, 1})->Args({64, 2})->Args({64, 3});

} // namespace

BENCHMARK_MAIN();
