// The statistics of the interval solver: the search counters describe the
// last search only, propagation and generalisation counters the solver's
// whole life, and the time prints with three decimals.

#include "foundation/configuration.h"
#include "terms/term_manager.h"
#include "theories/fp/acdcl_solver.h"

#include <gtest/gtest.h>

#include <string>

using namespace bron;
using namespace bron::fp;

namespace {

TEST(AcdclStats, LastSearchAndLifetimeCounters)
{
    TermManager tm;
    Configuration conf;
    FpAcdclSolver solver(&conf.theory.fp, &tm);
    TheorySolver::Stats stats = solver.get_stats();
    ASSERT_EQ(stats.size(), 13u);
    for (std::size_t i = 0; i + 1 < stats.size(); ++i) {
        EXPECT_EQ(stats[i].second, "0") << stats[i].first;
    }
    EXPECT_EQ(stats[12].second, "0.000");

    const Term_* x = tm.make_constant(tm.make_symbol("x", tm.get_fp_type(2, 2)));
    const Term_* y = tm.make_constant(tm.make_symbol("y", tm.get_fp_type(2, 2)));
    auto search = [&](const Term_* atom) {
        solver.new_decision_level();
        solver.tell_atom(atom);
        solver.assume(TheoryLit(atom, false));
        EXPECT_TRUE(solver.check(false));
        solver.cancel_until(0);
        return solver.get_stats();
    };
    // The same search twice: its decisions are shown once, the propagation calls of both.
    const TheorySolver::Stats first = search(tm.make_fp_lt(x, y));
    const TheorySolver::Stats second = search(tm.make_fp_lt(x, y));
    auto count = [](const TheorySolver::Stats& s, std::size_t i) { return std::stoull(s[i].second); };
    EXPECT_GT(count(first, 0), 0u);
    EXPECT_EQ(count(second, 0), count(first, 0));
    EXPECT_EQ(count(second, 5), 2 * count(first, 5));
}

} // namespace
