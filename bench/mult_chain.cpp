// Normalising a formula whose one product nests n factors deep, with the
// product rules of the preprocessing normaliser; the time per factor should
// stay flat as n grows (no recursion, no quadratic walk).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "simplify/mult_chain_normalizations.h"
#include "simplify/std_term_simplifier.h"
#include "simplify/term_normalizer.h"
#include "terms/term_manager.h"

// The macOS build has no product rules: nothing to measure there.
#if BRON_LINUX_BUILD
namespace {

using bron::Term_;
using bron::TermManager;

struct Fixture {
    TermManager tm;
    bron::StdTermSimplifier* simpl;
    bron::TermNormalizer* norm;
    const Term_* formula = nullptr;

    // (= (* x_n (* ... (* x_2 x_1))) e), the factors declared in reverse so
    // that canonicalising has to reorder them.
    explicit Fixture(std::size_t n) : simpl(new bron::StdTermSimplifier(&tm)), norm(new bron::TermNormalizer(&tm))
    {
        tm.simplifier = simpl;
        tm.simplification_enabled = true;
        bron::register_mult_chain_normalizations(norm);
        std::vector<const Term_*> xs;
        for (std::size_t k = 0; k < n; ++k) {
            xs.push_back(tm.make_constant(tm.make_symbol("x" + std::to_string(k), tm.get_rational_type())));
        }
        tm.simplification_enabled = false;
        const Term_* p = xs[0];
        for (std::size_t k = 1; k < n; ++k) {
            p = tm.make_times(xs[k], p);
        }
        tm.simplification_enabled = true;
        formula = tm.make_equal(p, tm.make_constant(tm.make_symbol("e", tm.get_rational_type())));
    }
    ~Fixture()
    {
        delete norm;
        tm.simplification_enabled = false;
        tm.simplifier = nullptr;
        delete simpl;
    }
};

void BM_NormaliseNestedProduct(benchmark::State& state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto* fx = new Fixture(n);
        state.ResumeTiming();
        benchmark::DoNotOptimize((*fx->norm)(fx->formula));
        state.PauseTiming();
        delete fx;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

BENCHMARK(BM_NormaliseNestedProduct)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
#endif

BENCHMARK_MAIN();
