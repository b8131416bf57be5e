// Hash-consing throughput of the term manager: building new terms (misses)
// and asking for existing ones again (hits), with the memory used per term.
#include <malloc.h>

#include <benchmark/benchmark.h>

#include "terms/term_manager.h"

namespace {

using bron::Term_;
using bron::TermManager;

// Adds the bytes in mmapped blocks to those in the allocator's arenas, since malloc can serve
// large requests, such as a big table, from mappings that uordblks leaves out.
std::size_t heap_in_use()
{
    struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

// Builds width*width applications f(a_i, b_j) over 2*width constants.
void build(TermManager& tm, const bron::Symbol* f, const std::vector<const Term_*>& a,
           const std::vector<const Term_*>& b, std::vector<const Term_*>& args, benchmark::State* state)
{
    // args is overwritten for each pair, so it must already hold two elements. A null state means
    // an untimed fill.
    for (const Term_* x : a) {
        for (const Term_* y : b) {
            args[0] = x;
            args[1] = y;
            const Term_* t = tm.make_term(f, args);
            if (state != nullptr) {
                benchmark::DoNotOptimize(t);
            }
        }
    }
}

// tm comes first so that it is built before and destroyed after the vectors, whose plain pointers
// come from it. args starts with the two slots that build writes to.
struct Fixture {
    TermManager tm;
    const bron::Symbol* f;
    std::vector<const Term_*> a, b, args{nullptr, nullptr};

    explicit Fixture(std::size_t width)
    {
        const bron::DataType* i = tm.get_integer_type();
        f = tm.make_symbol("f", tm.get_function_type({i, i}, i));
        for (std::size_t k = 0; k < width; ++k) {
            a.push_back(tm.make_constant(tm.make_symbol("a" + std::to_string(k), i)));
            b.push_back(tm.make_constant(tm.make_symbol("b" + std::to_string(k), i)));
        }
    }
};

// The fixture is made before the first heap reading, so its symbols and constants are left out of
// bytes. It is allocated with new so that its destruction can fall in the paused part; bytes keeps
// the value of the last iteration.
void BM_MakeNewTerms(benchmark::State& state)
{
    const std::size_t width = state.range(0);
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* fx = new Fixture(width);
        std::size_t before = heap_in_use();
        state.ResumeTiming();
        build(fx->tm, fx->f, fx->a, fx->b, fx->args, &state);
        state.PauseTiming();
        bytes = heap_in_use() - before;
        delete fx;
        state.ResumeTiming();
    }
    const double n = static_cast<double>(width * width);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
    state.counters["bytes_per_term"] = static_cast<double>(bytes) / n;
}

// The fill before the loop makes the width * width terms, so the timed builds ask for terms that
// already exist: 2250000 per iteration at width 1500.
void BM_LookUpExistingTerms(benchmark::State& state)
{
    const std::size_t width = state.range(0);
    Fixture fx(width);
    build(fx.tm, fx.f, fx.a, fx.b, fx.args, nullptr);
    for (auto _ : state) {
        build(fx.tm, fx.f, fx.a, fx.b, fx.args, &state);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * width * width));
}

BENCHMARK(BM_MakeNewTerms)->Arg(1500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookUpExistingTerms)->Arg(1500)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
