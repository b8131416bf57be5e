// Time of the CNF conversion and the negation normal form against formula
// size, on formulas of up to millions of nodes: the time per node should stay
// flat as the size grows, and depth should cost no call stack.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"
#include "preprocess/dpll_clause_sink.h"
#include "preprocess/nnf_generator.h"
#include "preprocess/tseitin_cnf_generator.h"
#include "terms/term_manager.h"

namespace {

using bron::Term_;
using bron::TermManager;

struct CountingSink {
    std::size_t clauses = 0;
    void begin_clause(bool) {}
    void add_literal(Term_ const* t, bool) { benchmark::DoNotOptimize(t); }
    void end_clause() { ++clauses; }
    void create_label(Term_ const*) {}
};

// A formula of about n connectives, as deep as it is large: an alternating
// and/or spine with negations and equivalences along it, over 64 inputs.
Term_ const* deep_formula(TermManager& tm, std::size_t n)
{
    std::vector<Term_ const*> in;
    for (int i = 0; i < 64; ++i) {
        in.push_back(tm.make_constant(tm.make_symbol("p" + std::to_string(i), tm.get_bool_type())));
    }
    Term_ const* f = in[0];
    for (std::size_t i = 0; i < n; ++i) {
        Term_ const* v = in[i % in.size()];
        switch (i % 5) {
        case 0: f = tm.make_and(f, v); break;
        case 1: f = tm.make_or(v, f); break;
        case 2: f = tm.make_not(f); break;
        case 3: f = tm.make_iff(f, v); break;
        default: f = tm.make_or(f, tm.make_and(v, in[(i + 1) % in.size()])); break;
        }
    }
    return f;
}

void BM_TseitinToCountingSink(benchmark::State& state)
{
    TermManager tm;
    Term_ const* f = deep_formula(tm, state.range(0));
    for (auto _ : state) {
        CountingSink sink;
        bron::TseitinCNFGenerator<CountingSink> cnf(&tm, &sink);
        cnf(f);
        benchmark::DoNotOptimize(sink.clauses);
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TseitinToCountingSink)->RangeMultiplier(2)->Range(1 << 18, 1 << 21)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_TseitinIntoEngine(benchmark::State& state)
{
    TermManager tm;
    Term_ const* f = deep_formula(tm, state.range(0));
    bron::Configuration conf;
    for (auto _ : state) {
        bron::DpllSolver solver(&conf.dpll, &tm);
        bron::DpllClauseSink sink(&tm, &solver, nullptr, false);
        bron::TseitinCNFGenerator<bron::DpllClauseSink> cnf(&tm, &sink);
        cnf(f);
        benchmark::DoNotOptimize(solver.next_var());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TseitinIntoEngine)->RangeMultiplier(2)->Range(1 << 18, 1 << 20)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_NegationNormalForm(benchmark::State& state)
{
    TermManager tm;
    Term_ const* f = deep_formula(tm, state.range(0));
    bron::NNFGenerator nnf(&tm);
    for (auto _ : state) {
        benchmark::DoNotOptimize(nnf(f));
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NegationNormalForm)->RangeMultiplier(2)->Range(1 << 18, 1 << 20)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
