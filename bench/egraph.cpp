// E-graph throughput: merges per second (equality chains with congruences,
// undone by backtracking) and explanations per second over long chains.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/euf/egraph.h"

namespace {

using bron::Term_;
using bron::TermManager;

// n constants c_i with f(c_i) and g(c_i, c_(i+1)), and the atoms c_i = c_j
// for a random j < i: a random tree, so that merges meet classes of every size.
struct Chain {
    // The seed is fixed, so a given n produces the same tree on every run. tm must stay declared
    // before g, which is constructed from its address.
    explicit Chain(std::size_t n) : g(&tm)
    {
        auto u = tm.get_simple_type("U", false);
        auto f = tm.make_symbol("f", tm.get_function_type({u}, u));
        auto h = tm.make_symbol("g", tm.get_function_type({u, u}, u));
        for (std::size_t i = 0; i < n; ++i) {
            cs.push_back(tm.make_constant(tm.make_symbol("c" + std::to_string(i), u)));
        }
        std::mt19937 rng(99);
        for (std::size_t i = 0; i < n; ++i) {
            g.node_of_term(tm.make_uninterpreted_function(f, {cs[i]}), true);
            // The index wraps, so the last application is g(c_(n-1), c_0).
            g.node_of_term(tm.make_uninterpreted_function(h, {cs[i], cs[(i + 1) % n]}), true);
            // c_0 has no earlier constant to equal, and rng() % 0 would be undefined. The n - 1
            // atoms left link every constant to a lower one, so together they connect all n.
            if (i > 0) {
                atoms.push_back(tm.make_equal(cs[i], cs[rng() % i]));
                g.tell_atom(atoms.back());
            }
        }
        fa = tm.make_uninterpreted_function(f, {cs[0]});
        f_other = tm.make_uninterpreted_function(f, {cs[n / 2]});
    }
    TermManager tm;
    bron::euf::Solver g;
    std::vector<Term_ const*> cs;
    std::vector<Term_ const*> atoms;
    Term_ const* fa;
    Term_ const* f_other;
};

void merges(benchmark::State& state)
{
    Chain c(static_cast<std::size_t>(state.range(0)));
    // Read after the chain is built, so only merges from the timed loop are counted, including
    // those that follow by congruence.
    std::uint64_t before = c.g.stats.merges;
    for (auto _ : state) {
        c.g.push_checkpoint();
        for (Term_ const* a : c.atoms) {
            c.g.push_constraint(a, true);
        }
        // Undoes the whole round, so the next one starts from separate classes again; without it
        // later rounds would have nothing left to merge.
        c.g.backtrack(1);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(c.g.stats.merges - before));
}
BENCHMARK(merges)->Arg(1000)->Arg(10000);

void explanations(benchmark::State& state)
{
    Chain c(static_cast<std::size_t>(state.range(0)));
    // Set before any constraint is pushed, so that the merges being explained happen under the
    // chosen setting.
    c.g.proofs_enabled_ = state.range(1) != 0;
    c.g.push_checkpoint();
    for (Term_ const* a : c.atoms) {
        c.g.push_constraint(a, true);
    }
    // Once c_0 and c_(n/2) are equal, congruence must put their f applications in one class;
    // otherwise there is no equality to explain.
    if (c.g.get_representative(c.fa) != c.g.get_representative(c.f_other)) {
        state.SkipWithError("the chain does not join the two ends");
        return;
    }
    std::vector<Term_ const*> atoms;
    for (auto _ : state) {
        atoms.clear();
        // The returned proof is released at once so proofs don't pile up over the iterations; the
        // measured result is the list of atoms.
        bron::proof::Proof::release(c.g.get_congruence_reason(c.fa, c.f_other, atoms));
        benchmark::DoNotOptimize(atoms.size());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["atoms"] = static_cast<double>(atoms.size());
}
BENCHMARK(explanations)->Args({1000, 0})->Args({1000, 1})->Args({10000, 0});

} // namespace

BENCHMARK_MAIN();
