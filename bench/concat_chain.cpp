// Building a long concatenation one element at a time, as a reader builds
// SMT-LIB's left-associative n-ary concat, with the standard simplifier on;
// and a rewrite cascade down such a chain.
#include <benchmark/benchmark.h>

#include "simplify/std_term_simplifier.h"
#include "terms/term_manager.h"

namespace {

using bron::Term_;
using bron::TermManager;

// tm is declared before simpl, so it already exists when the simplifier is built with its address.
struct Fixture {
    TermManager tm;
    bron::StdTermSimplifier* simpl;
    std::vector<const Term_*> bits;

    explicit Fixture(std::size_t n) : simpl(new bron::StdTermSimplifier(&tm))
    {
        tm.simplifier = simpl;
        tm.simplification_enabled = true;
        for (std::size_t k = 0; k < n; ++k) {
            bits.push_back(tm.make_constant(tm.make_symbol("b" + std::to_string(k), tm.get_bv_type(1))));
        }
    }
    ~Fixture()
    {
        // The manager outlives this body, as members are destroyed after it, so the simplifier is
        // detached first and no dangling pointer stays behind.
        tm.simplification_enabled = false;
        tm.simplifier = nullptr;
        delete simpl;
    }

    // Needs at least one bit. For three bits it builds concat(concat(b0, b1), b2), so b0 ends up
    // as the most significant bit and the deepest leaf.
    const Term_* left_nested()
    {
        const Term_* t = bits[0];
        for (std::size_t k = 1; k < bits.size(); ++k) {
            t = tm.make_bv_concat(t, bits[k]);
        }
        return t;
    }
};

void BM_AppendToConcatenation(benchmark::State& state)
{
    const std::size_t n = state.range(0);
    std::size_t nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* fx = new Fixture(n);
        // Taken after the constants exist, so the difference counts only the terms that building
        // the chain leaves in the bank.
        std::size_t before = fx->tm.get_term_bank()->size();
        state.ResumeTiming();
        benchmark::DoNotOptimize(fx->left_nested());
        state.PauseTiming();
        nodes = fx->tm.get_term_bank()->size() - before;
        delete fx;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
    state.counters["nodes"] = static_cast<double>(nodes);
}

// Extraction of the top bit walks down the whole left spine.
void BM_ExtractFromConcatenation(benchmark::State& state)
{
    const std::size_t n = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        // A new fixture per iteration keeps terms made by an earlier extraction from being found
        // again.
        auto* fx = new Fixture(n);
        const Term_* t = fx->left_nested();
        state.ResumeTiming();
        // Bit n - 1 is b0: for n = 100000, bit 99999 lies below 99999 concatenations.
        benchmark::DoNotOptimize(fx->tm.make_bv_extract(n - 1, n - 1, t));
        state.PauseTiming();
        delete fx;
        state.ResumeTiming();
    }
}

BENCHMARK(BM_AppendToConcatenation)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractFromConcatenation)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
