// Interning cost of deeply nested types: an array type over itself doubles the
// tree size per level, and a long chain of arrays grows it linearly; making,
// comparing and printing such types must stay proportional to the levels.
#include <benchmark/benchmark.h>

#include "terms/term_manager.h"

namespace {

using bron::DataType;
using bron::TermManager;

// Array(T, T) nested `levels` deep over the base type.
const DataType* self_nested(TermManager& tm, const DataType* base, int levels)
{
    const DataType* t = base;
    for (int i = 0; i < levels; ++i) {
        t = tm.get_array_type(t, t);
    }
    return t;
}

void BM_SelfNestedArray(benchmark::State& state)
{
    for (auto _ : state) {
        TermManager tm;
        const DataType* t = self_nested(tm, tm.get_simple_type("T", false), static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_SelfNestedArray)->Arg(24)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(1);

// The derived name and the text of such a type, as an equality over it needs.
void BM_SelfNestedNames(benchmark::State& state)
{
    for (auto _ : state) {
        TermManager tm;
        const DataType* t = self_nested(tm, tm.get_simple_type("T", false), static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(tm.make_equality_symbol(t));
        benchmark::DoNotOptimize(t->to_str());
    }
}
BENCHMARK(BM_SelfNestedNames)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SelfNestedSubtype(benchmark::State& state)
{
    TermManager tm;
    const DataType* a = self_nested(tm, tm.get_integer_type(), static_cast<int>(state.range(0)));
    const DataType* b = self_nested(tm, tm.get_rational_type(), static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(tm.is_subtype(a, b));
    }
}
BENCHMARK(BM_SelfNestedSubtype)->Arg(24)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ArrayChain(benchmark::State& state)
{
    for (auto _ : state) {
        TermManager tm;
        const DataType* t = tm.get_integer_type();
        for (int i = 0; i < state.range(0); ++i) {
            t = tm.get_array_type(tm.get_integer_type(), t);
        }
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_ArrayChain)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
