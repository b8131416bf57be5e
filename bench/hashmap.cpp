// Insert and lookup of integer keys: hsh::HashMap against std::unordered_map.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "foundation/hashtable.h"

namespace {

using Ours = bron::hsh::HashMap<long, long>;
using Standard = std::unordered_map<long, long>;

// Every benchmark here draws its keys from this function and runs the same template once per map
// type, so both maps see identical work. The seeds are fixed, which keeps keys and probe order
// equal between runs. Keys are either 0 to n - 1 in order or random, and they are never negative;
// the lookup benchmark depends on that to build keys that are surely absent. Key generation stays
// outside the timed loops.
std::vector<long> make_keys(std::size_t n, bool random)
{
    std::vector<long> keys(n);
    std::mt19937_64 rng(12345);
    for (std::size_t i = 0; i < n; ++i) {
        // The shift clears the top bit, so the value fits a 64-bit long without becoming negative.
        keys[i] = random ? static_cast<long>(rng() >> 1) : static_cast<long>(i);
    }
    return keys;
}

// The map is created and destroyed inside the loop, so growth from empty and the release of all
// nodes are part of the measured time.
template <typename Map>
void insert(benchmark::State& state, bool random)
{
    const std::vector<long> keys = make_keys(static_cast<std::size_t>(state.range(0)), random);
    for (auto _ : state) {
        Map map;
        for (long k : keys) {
            map.insert({k, k});
        }
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Refills one long-lived map after clear(): the nodes (ours) and the buckets
// are reused, so this measures insertion without the operating system's
// cost of handing out fresh pages.
template <typename Map>
void refill(benchmark::State& state, bool random)
{
    const std::vector<long> keys = make_keys(static_cast<std::size_t>(state.range(0)), random);
    // Lives across iterations: the first one grows the map, later ones find the capacity in place.
    // The clear() itself is timed.
    Map map;
    for (auto _ : state) {
        map.clear();
        for (long k : keys) {
            map.insert({k, k});
        }
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// operator[] has to find or create the entry in one call; a new entry starts at 0, so a key seen
// once ends at 1.
template <typename Map>
void index_insert(benchmark::State& state, bool random)
{
    const std::vector<long> keys = make_keys(static_cast<std::size_t>(state.range(0)), random);
    for (auto _ : state) {
        Map map;
        for (long k : keys) {
            map[k] += 1;
        }
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The map is filled before timing starts, so only find() and the walk over the probes are
// measured.
template <typename Map>
void lookup(benchmark::State& state, bool random, bool hits)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<long> keys = make_keys(n, random);
    Map map;
    for (long k : keys) {
        map.insert({k, k});
    }
    std::vector<long> probes = keys;
    // Shuffling separates probe order from insertion order, so sequential keys do not profit from
    // being visited in the order they were stored.
    std::shuffle(probes.begin(), probes.end(), std::mt19937_64(99));
    if (!hits) {
        for (long& p : probes) {
            // Maps each key to a negative one, 0 to -1 and 5 to -6, so none is in the map. Unlike
            // plain negation it also moves 0, and the largest long still does not overflow.
            p = -p - 1;
        }
    }
    for (auto _ : state) {
        long found = 0;
        for (long k : probes) {
            auto it = map.find(k);
            if (it != map.end()) {
                found += it->second;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Wrappers that fix the map type and the flags, as BENCHMARK registers a function taking only the
// state and uses its name as the label.
void Ours_insert_seq(benchmark::State& s) { insert<Ours>(s, false); }
void Std_insert_seq(benchmark::State& s) { insert<Standard>(s, false); }
void Ours_insert_rand(benchmark::State& s) { insert<Ours>(s, true); }
void Std_insert_rand(benchmark::State& s) { insert<Standard>(s, true); }
void Ours_refill_rand(benchmark::State& s) { refill<Ours>(s, true); }
void Std_refill_rand(benchmark::State& s) { refill<Standard>(s, true); }
void Ours_index_rand(benchmark::State& s) { index_insert<Ours>(s, true); }
void Std_index_rand(benchmark::State& s) { index_insert<Standard>(s, true); }
void Ours_lookup_hit_seq(benchmark::State& s) { lookup<Ours>(s, false, true); }
void Std_lookup_hit_seq(benchmark::State& s) { lookup<Standard>(s, false, true); }
void Ours_lookup_hit_rand(benchmark::State& s) { lookup<Ours>(s, true, true); }
void Std_lookup_hit_rand(benchmark::State& s) { lookup<Standard>(s, true, true); }
void Ours_lookup_miss_rand(benchmark::State& s) { lookup<Ours>(s, true, false); }
void Std_lookup_miss_rand(benchmark::State& s) { lookup<Standard>(s, true, false); }

} // namespace

// Gives the sizes 1024, 32768 and 1048576.
#define SIZES RangeMultiplier(32)->Range(1 << 10, 1 << 20)
BENCHMARK(Ours_insert_seq)->SIZES;
BENCHMARK(Std_insert_seq)->SIZES;
BENCHMARK(Ours_insert_rand)->SIZES;
BENCHMARK(Std_insert_rand)->SIZES;
BENCHMARK(Ours_refill_rand)->SIZES;
BENCHMARK(Std_refill_rand)->SIZES;
BENCHMARK(Ours_index_rand)->SIZES;
BENCHMARK(Std_index_rand)->SIZES;
BENCHMARK(Ours_lookup_hit_seq)->SIZES;
BENCHMARK(Std_lookup_hit_seq)->SIZES;
BENCHMARK(Ours_lookup_hit_rand)->SIZES;
BENCHMARK(Std_lookup_hit_rand)->SIZES;
BENCHMARK(Ours_lookup_miss_rand)->SIZES;
BENCHMARK(Std_lookup_miss_rand)->SIZES;

BENCHMARK_MAIN();
