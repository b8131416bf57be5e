// Small-value rational arithmetic: QNumber's word paths against mpq_class on the same operands.
#include <benchmark/benchmark.h>

#include <gmpxx.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/qnumber.h"

namespace {

// Two operand tables, fractions and integers, hold the same numbers as QNumber and as mpq_class.
// The templates below take the element type as a parameter and fetch the matching vector through
// values(), so both number types go through one loop. main registers every operation for both
// types and both tables before the library runs them. The operand count is a power of two, which
// the index pattern in run() relies on.
const size_t kCount = 1024;

// The two vectors run in parallel: index i holds the same value in both.
struct Operands {
    std::vector<bron::QNumber> q;
    std::vector<mpq_class> m;
    Operands(bool integers)
    {
        std::mt19937_64 rng(42);
        std::uniform_int_distribution<long> num(-1000, 1000), den(1, 60);
        for (size_t i = 0; i < kCount; ++i) {
            long n = num(rng), d = integers ? 1 : den(rng);
            // Zero is replaced by 1 so that no operand can be a zero divisor in the division
            // benchmark.
            if (n == 0) {
                n = 1;
            }
            q.emplace_back(n, d);
            mpq_class v{mpz_class(n), mpz_class(d)};
            // GMP's arithmetic expects rationals in lowest terms, and the constructor does not
            // reduce them: 6/4 must become 3/2 first.
            v.canonicalize();
            m.push_back(v);
        }
    }
};

// Built on first use and constant afterwards, so all benchmarks share one table.
const Operands& fractions()
{
    static const Operands ops(false);
    return ops;
}

const Operands& integers()
{
    static const Operands ops(true);
    return ops;
}

// Only declared; the two specialisations below are the supported types.
template <typename T>
const std::vector<T>& values(const Operands& ops);
template <>
const std::vector<bron::QNumber>& values(const Operands& ops) { return ops.q; }
template <>
const std::vector<mpq_class>& values(const Operands& ops) { return ops.m; }

// r is kept across iterations, so storage it already owns can be reused and is not allocated anew
// each time.
template <typename T, typename Op>
void run(benchmark::State& state, const Operands& ops, Op op)
{
    const std::vector<T>& v = values<T>(ops);
    T r;
    size_t i = 0;
    for (auto _ : state) {
        const T& a = v[i % kCount];
        // Pairs 0 with 3, 1 with 10, and so on. As 7 is odd, b also reaches all 1024 operands, and
        // it never has the same index as a.
        const T& b = v[(i * 7 + 3) % kCount];
        op(r, a, b);
        benchmark::DoNotOptimize(r);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

template <typename T>
void add(benchmark::State& s, const Operands& o) { run<T>(s, o, [](T& r, const T& a, const T& b) { r = a + b; }); }
template <typename T>
void mul(benchmark::State& s, const Operands& o) { run<T>(s, o, [](T& r, const T& a, const T& b) { r = a * b; }); }
template <typename T>
void div(benchmark::State& s, const Operands& o) { run<T>(s, o, [](T& r, const T& a, const T& b) { r = a / b; }); }
template <typename T>
void less(benchmark::State& s, const Operands& o)
{
    // A whole sweep per iteration, so that the loop's own cost stays out of a two-cycle comparison.
    const std::vector<T>& v = values<T>(o);
    size_t hits = 0;
    for (auto _ : s) {
        for (size_t i = 0; i + 1 < kCount; ++i) {
            // Adding up the results keeps the comparisons from being optimised away.
            hits += v[i] < v[i + 1];
        }
        benchmark::DoNotOptimize(hits);
    }
    s.SetItemsProcessed(s.iterations() * (kCount - 1));
}
// The simplex's inner step: r += a * b.
void addmul_q(benchmark::State& s, const Operands& o)
{
    // r is reset to a each time; otherwise the sum would keep growing and leave the small values
    // this benchmark is about.
    run<bron::QNumber>(s, o, [](bron::QNumber& r, const bron::QNumber& a, const bron::QNumber& b) {
        r = a;
        r.self_addmul(a, b);
    });
}
void addmul_m(benchmark::State& s, const Operands& o)
{
    run<mpq_class>(s, o, [](mpq_class& r, const mpq_class& a, const mpq_class& b) {
        r = a;
        r += a * b;
    });
}

// The lambdas run only after this function has returned, so they capture the operations by value.
template <typename Q, typename M>
void pair(const char* name, Q q_op, M m_op)
{
    const std::string n(name);
    benchmark::RegisterBenchmark((n + "/qnumber/fractions").c_str(), [=](benchmark::State& s) { q_op(s, fractions()); });
    benchmark::RegisterBenchmark((n + "/mpq/fractions").c_str(), [=](benchmark::State& s) { m_op(s, fractions()); });
    benchmark::RegisterBenchmark((n + "/qnumber/integers").c_str(), [=](benchmark::State& s) { q_op(s, integers()); });
    benchmark::RegisterBenchmark((n + "/mpq/integers").c_str(), [=](benchmark::State& s) { m_op(s, integers()); });
}

} // namespace

// Registration happens at run time, so it has to come before RunSpecifiedBenchmarks.
int main(int argc, char** argv)
{
    using bron::QNumber;
    pair("add", add<QNumber>, add<mpq_class>);
    pair("mul", mul<QNumber>, mul<mpq_class>);
    pair("div", div<QNumber>, div<mpq_class>);
    pair("less", less<QNumber>, less<mpq_class>);
    pair("addmul", addmul_q, addmul_m);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
