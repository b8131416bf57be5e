// The integer layer's internal branch and bound on lattice problems (a few
// integer equalities over boxed variables, mostly without integer solution
// near their rational ones): solve time with the search off, with branch
// limits 0 (none), 1 (scaled to the problem), 5 and 50, with and without
// equality elimination, and whether every run kept within its branch budget
// (branches <= calls * (limit + 1): an iteration can make two attempts).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "api/environment.h"
#include "foundation/configuration_setter.h"
#include "terms/term_manager.h"

namespace {

using namespace bron;

std::unique_ptr<Environment> make_env(int limit, bool elimination)
{
    ConfigurationSetter setter;
    setter.initialize_options();
    setter.set_option("theory.la.laz_internal_branch_and_bound", limit < 0 ? "false" : "true", 0);
    setter.set_option("theory.la.laz_internal_branch_and_bound_limit", std::to_string(std::max(limit, 0)).c_str(), 0);
    setter.set_option("theory.la.laz_equality_elimination", elimination ? "true" : "false", 0);
    Configuration base;
    Configuration conf;
    setter.update_config_copy(base, &conf);
    return std::unique_ptr<Environment>(new Environment(conf));
}

// n variables in [0, 30] and m equalities with coefficients -9..9 whose
// right side is a random point's value moved by -1, 0 or 1.
void assert_lattice(Environment& env, int n, int m, unsigned seed)
{
    TermManager* tm = env.get_manager();
    std::mt19937 rng(seed);
    std::vector<Term_ const*> xs;
    for (int i = 0; i < n; ++i) {
        xs.push_back(tm->make_constant(env.declare_function("x" + std::to_string(i), tm->get_integer_type())));
        env.assert_formula(tm->make_leq(tm->make_number(QNumber(0)), xs.back()));
        env.assert_formula(tm->make_leq(xs.back(), tm->make_number(QNumber(30))));
    }
    for (int j = 0; j < m; ++j) {
        Term_ const* sum = tm->make_number(QNumber(0));
        long point = 0;
        for (int i = 0; i < n; ++i) {
            const long c = static_cast<long>(rng() % 19) - 9;
            point += c * static_cast<long>(rng() % 31);
            sum = tm->make_plus(sum, tm->make_times(tm->make_number(QNumber(c)), xs[static_cast<std::size_t>(i)]));
        }
        env.assert_formula(tm->make_equal(sum, tm->make_number(QNumber(point + static_cast<long>(rng() % 3) - 1))));
    }
}

uint64_t stat(std::vector<std::pair<std::string, std::string>> const& stats, const char* name)
{
    for (auto const& kv : stats) {
        if (kv.first.size() >= std::string(name).size() &&
            kv.first.compare(kv.first.size() - std::string(name).size(), std::string::npos, name) == 0) {
            return std::stoull(kv.second);
        }
    }
    return 0;
}

// Args: limit (-1 the search off), elimination, n, m.
void BM_Lattice(benchmark::State& state)
{
    const int limit = static_cast<int>(state.range(0));
    const bool elimination = state.range(1) != 0;
    const int n = static_cast<int>(state.range(2));
    const int m = static_cast<int>(state.range(3));
    uint64_t calls = 0, timeouts = 0, branches = 0, conflicts = 0, sat = 0, runs = 0;
    bool within = true;
    for (auto _ : state) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
            auto env = make_env(limit, elimination);
            assert_lattice(*env, n, m, seed);
            sat += env->check() == 1 ? 1 : 0;
            ++runs;
            const auto stats = env->get_stats();
            const uint64_t c = stat(stats, "num-internal-branch-and-bound-calls");
            const uint64_t b = stat(stats, "num-internal-branch-and-bound-branches");
            // The option 1 scales to min(1000, max(100, variables)); every problem here is below 100.
            const uint64_t budget = limit == 1 ? 101 : static_cast<uint64_t>(limit) + 1;
            within = within && (limit <= 0 || b <= c * budget);
            calls += c;
            branches += b;
            timeouts += stat(stats, "num-internal-branch-and-bound-timeouts");
            conflicts += stat(stats, "num-internal-branch-and-bound-conflicts");
        }
    }
    const double r = static_cast<double>(std::max<uint64_t>(runs, 1));
    state.counters["sat"] = static_cast<double>(sat) / r;
    state.counters["calls"] = static_cast<double>(calls) / r;
    state.counters["branches"] = static_cast<double>(branches) / r;
    state.counters["timeouts"] = static_cast<double>(timeouts) / r;
    state.counters["conflicts"] = static_cast<double>(conflicts) / r;
    state.counters["in_budget"] = within ? 1 : 0;
}

void lattice_args(benchmark::internal::Benchmark* b)
{
    for (int elimination : {1, 0}) {
        for (int limit : {-1, 0, 1, 5, 50}) {
            b->Args({limit, elimination, 10, 5});
            b->Args({limit, elimination, 12, 5});
        }
    }
}

BENCHMARK(BM_Lattice)->Apply(lattice_args)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
