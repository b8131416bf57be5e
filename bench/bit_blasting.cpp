// Bit-blasting throughput: and-inverter-graph conjunctions per second, gate
// clauses per second on generated circuits of a million gates, and the time
// to blast a term nested a million deep.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "aig/aig_manager.h"
#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"
#include "terms/term_manager.h"
#include "theories/bv/eager_clause_sink.h"
#include "theories/bv/word_clausifier.h"

namespace {

using bron::bv::BvLit;

// Counts clauses and drops them, so only the gates' own cost is measured.
struct CountingSink : bron::bv::ClauseSink {
    BvLit next = 2;
    std::int64_t clauses = 0;
    BvLit new_atom() override { return next++; }
    bool get_proxy(bron::Term_ const*, BvLit*) override { return false; }
    void add_clause() override
    {
        ++clauses;
        clause.clear();
    }
};

constexpr int gates = 1000000;
constexpr int inputs = 1000;

// Random conjunctions over a growing pool, each result joining it; operands
// come from recent nodes, as a bit-blasted circuit's do.
void aig_and_calls(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto* m = new bron::AigManager();
        std::vector<unsigned long> pool;
        for (int v = 1; v <= inputs; ++v) {
            pool.push_back(m->aig_var(v));
        }
        std::mt19937 rng(1);
        state.ResumeTiming();
        for (int i = 0; i < gates; ++i) {
            unsigned long a = pool[pool.size() - 1 - rng() % std::min<std::size_t>(pool.size(), 4096)] ^ (rng() & 1);
            unsigned long b = pool[pool.size() - 1 - rng() % 64] ^ (rng() & 1);
            pool.push_back(m->aig_and(a, b));
        }
        benchmark::DoNotOptimize(pool.back());
        state.PauseTiming();
        delete m;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * gates);
    state.SetLabel("aig_and calls");
}
BENCHMARK(aig_and_calls)->Unit(benchmark::kMillisecond);

// A million and/or/xor/ite gates over a growing pool of literals.
template <typename Sink> std::int64_t gate_circuit(bron::bv::WordClausifier& wc, Sink& sink)
{
    std::vector<BvLit> pool;
    for (int v = 0; v < inputs; ++v) {
        pool.push_back(sink.new_atom());
    }
    std::mt19937 rng(2);
    auto pick = [&]() {
        BvLit l = pool[pool.size() - 1 - rng() % std::min<std::size_t>(pool.size(), 256)];
        return (rng() & 1) != 0 ? -l : l;
    };
    for (int i = 0; i < gates; ++i) {
        BvLit a = pick(), b = pick();
        BvLit g;
        switch (i % 4) {
        case 0: g = wc.bit_and(&sink, a, b); break;
        case 1: g = wc.bit_or(&sink, a, b); break;
        case 2: g = wc.bit_xor(&sink, a, b); break;
        default: g = wc.bit_ite(&sink, pick(), a, b); break;
        }
        pool.push_back(g);
    }
    return static_cast<std::int64_t>(pool.size());
}

void gate_clauses(benchmark::State& state)
{
    bron::TermManager tm;
    std::int64_t clauses = 0;
    for (auto _ : state) {
        bron::bv::WordClausifier wc(&tm, nullptr);
        CountingSink sink;
        gate_circuit(wc, sink);
        clauses += sink.clauses;
    }
    state.SetItemsProcessed(clauses);
    state.SetLabel("gate clauses, counted");
}
BENCHMARK(gate_clauses)->Unit(benchmark::kMillisecond);

// The same circuit written into the main SAT engine.
void gate_clauses_into_dpll(benchmark::State& state)
{
    bron::TermManager tm;
    std::int64_t clauses = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bron::Configuration conf;
        auto* solver = new bron::DpllSolver(&conf.dpll, &tm);
        bron::bv::eager::EagerClauseSink eager(solver);
        struct Counted : bron::bv::eager::EagerClauseSink {
            using EagerClauseSink::EagerClauseSink;
            std::int64_t n = 0;
            void add_clause() override
            {
                ++n;
                EagerClauseSink::add_clause();
            }
        } sink(solver);
        bron::bv::WordClausifier wc(&tm, nullptr);
        state.ResumeTiming();
        gate_circuit(wc, sink);
        clauses += sink.n;
        state.PauseTiming();
        delete solver;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(clauses);
    state.SetLabel("gate clauses into the SAT engine");
}
BENCHMARK(gate_clauses_into_dpll)->Unit(benchmark::kMillisecond);

// bvcomp nested a million deep, blasted by the driver's own stack.
void deep_term(benchmark::State& state)
{
    bron::TermManager tm;
    bron::Term_ const* t = tm.make_constant(tm.make_symbol("p", tm.get_bv_type(1)));
    bron::Term_ const* q = tm.make_constant(tm.make_symbol("q", tm.get_bv_type(1)));
    for (int i = 0; i < 1000000; ++i) {
        t = tm.make_bv_comp(t, q);
    }
    for (auto _ : state) {
        bron::bv::WordClausifier wc(&tm, nullptr);
        CountingSink sink;
        benchmark::DoNotOptimize(wc.bit_blast(t, &sink));
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
    state.SetLabel("terms of a 10^6-deep term");
}
BENCHMARK(deep_term)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
