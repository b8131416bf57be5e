// LA interpolation of a simplex-shaped chain: n links x(i) <= x(i+1) on A and
// x(n) + 1 <= x(0) on B, combined left-deep; the walk should stay linear in n
// and never recurse.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"
#include "itp/atom_classifier.h"
#include "itp/theory_atom_classifier.h"
#include "terms/term_manager.h"
#include "theories/la/la_interpolator.h"
#include "theories/la/la_itp_mapper.h"
#include "theories/la/linear_term_mapper.h"

namespace {

using namespace bron;

// Builds one refutation before timing and then asks for its interpolant again in each iteration,
// so proof construction is not measured. Each inequality is registered with the classifier as an A
// or B atom and also becomes a hypothesis leaf; the interpolator needs both, the proof for the
// arithmetic and the classifier for the sides.
void BM_LaItpChain(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Configuration conf;
    TermManager tm;
    DpllSolver solver{&conf.dpll, &tm};
    itp::AtomClassifier groups;
    groups.set_solver(&solver);
    la::LinearTermMapper terms{&tm};
    hsh::HashMap<int, TheoryEq*> teqs;
    la::LaItpMapper mapper{&tm, &terms, teqs};
    itp::TheoryAtomClassifier k(&groups);
    std::vector<Term_ const*> xs;
    for (int i = 0; i <= n; ++i) {
        xs.push_back(tm.make_constant(tm.make_symbol("x" + std::to_string(i), tm.get_rational_type())));
    }
    // Wraps the linear constraint of an atom in a new proof leaf. The leaf is handed over to the
    // chain, which is released as a whole at the end.
    auto hyp = [&](Term_ const* atom) {
        la::LinearTerm lt;
        la::LaHyp* h = new la::LaHyp();
        h->constraint = terms.map_term(atom, false, &lt, true);
        return h;
    };
    proof::Proof* chain = nullptr;
    for (int i = 0; i < n; ++i) {
        Term_ const* a = tm.make_leq(xs[i], xs[i + 1]);
        k.add_A_atom(a);
        la::LaHyp* h = hyp(a);
        // The first leaf is the chain itself; each later one is added with coefficients 1 and 1,
        // so x0 <= x1 and x1 <= x2 sum to x0 <= x2.
        chain = chain == nullptr ? static_cast<proof::Proof*>(h) : new la::LaComb(nullptr, chain, nullptr, h, 1, 1, 0);
    }
    Term_ const* b = tm.make_leq(tm.make_plus(xs[n], tm.make_number(QNumber(1))), xs[0]);
    k.add_B_atom(b);
    // Adding x(n) + 1 <= x(0) cancels all variables and leaves 1 <= 0, the contradiction.
    chain = new la::LaComb(nullptr, chain, nullptr, hyp(b), 1, 1, 0);
    la::Interpolator itp(&tm, nullptr, &mapper, la::Interpolator::SINGLE_SUMMARY, true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(itp.get_interpolant(&k, chain));
    }
    state.SetComplexityN(n);
    proof::Proof::release(chain);
}
// Runs n = 6250, 16384, 65536 and 100000, and fits the times to a linear curve.
BENCHMARK(BM_LaItpChain)->RangeMultiplier(4)->Range(6250, 100000)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
