// Reading speed of the SMT-LIB v2 reader in MB/s over a generated script of
// tens of MB: declarations, definitions, lets, and arithmetic and bit-vector
// assertions, read into a term manager with the standard simplifier.
#include <iomanip>
#include <random>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "simplify/std_term_simplifier.h"
#include "smtlib/smtlib2_parser.h"
#include "terms/term_manager.h"

namespace {

// A script of about mb megabytes; the same for every run.
std::string make_script(std::size_t mb)
{
    std::mt19937 rng(7);
    const int vars = 2000;
    std::ostringstream out;
    out << "(set-logic QF_AUFBVLIA)\n";
    for (int i = 0; i < vars; ++i) {
        out << "(declare-fun x" << i << " () Int)\n(declare-fun b" << i << " () (_ BitVec 32))\n";
    }
    out << "(define-fun f ((a Int) (b Int)) Int (+ a (* 3 b)))\n";
    auto x = [&] { return "x" + std::to_string(rng() % vars); };
    auto b = [&] { return "b" + std::to_string(rng() % vars); };
    std::size_t target = mb << 20;
    for (unsigned n = 0; static_cast<std::size_t>(out.tellp()) < target; ++n) {
        switch (n % 3) {
        case 0:
            out << "(assert (let ((t (f " << x() << " " << x() << "))) (or (<= t " << rng() % 1000 << ") (= t (- "
                << x() << " " << x() << " 17)))))\n";
            break;
        case 1:
            out << "(assert (bvult (bvadd " << b() << " #x" << std::hex << std::setw(8) << std::setfill('0') << rng() << std::dec << ") ((_ extract 31 0) (concat "
                << b() << " " << b() << "))))\n";
            break;
        default:
            out << "(assert (! (distinct " << x() << " " << x() << " " << x() << ") :named n" << n << "))\n";
            break;
        }
    }
    return out.str();
}

void BM_ReadSmt2Script(benchmark::State& state)
{
    const std::string script = make_script(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        bron::TermManager m;
        bron::StdTermSimplifier simplifier(&m);
        // Second argument 1: with the standard simplifier, as an environment reads; 0: the reader alone.
        m.simplifier = state.range(1) != 0 ? &simplifier : nullptr;
        m.simplification_enabled = state.range(1) != 0;
        {
            bron::SmtLib2Parser reader(&m, false);
            std::istringstream in(script);
            benchmark::DoNotOptimize(reader.parse(in));
        }
        m.simplification_enabled = false;
        m.simplifier = nullptr;
    }
    // Reported as bytes/second, read as MB/s.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * script.size()));
}

BENCHMARK(BM_ReadSmt2Script)->Args({32, 1})->Args({32, 0})->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
