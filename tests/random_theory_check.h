#ifndef BRON_TESTS_RANDOM_THEORY_CHECK_H
#define BRON_TESTS_RANDOM_THEORY_CHECK_H

// Shared pieces of the randomized checks that solve clause sets through the
// engine and a theory manager against a brute-force oracle: one theory on,
// random clauses over the atoms' variables, the answer's model checked.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dpll/dpll_solver.h"
#include "dpll/dpll_test_util.h"
#include "foundation/configuration.h"

namespace bron {
namespace testutil {

// Turns every theory solver off; a test turns on again the one it drives.
inline void disable_all_theories(Configuration::Theory& th)
{
    th.euf.enabled = th.la.enabled = th.bv.enabled = th.fp.enabled = th.arr.enabled = false;
#if BRON_LINUX_BUILD
    th.na.enabled = false;
#endif
}

// f with variable i renamed to vars[i] (the variables of the atoms).
inline Cnf over_vars(Cnf f, std::vector<int> const& vars)
{
    for (auto& c : f) {
        for (dpll::Lit& l : c) {
            l = dpll::mk_lit(vars[dpll::var(l)], dpll::sign(l) != 0);
        }
    }
    return f;
}

// Adds f to the engine and solves; a model must satisfy must_hold (f and the
// theory's own constraints as far as the caller knows them). The answer.
inline bool solve_and_check_model(DpllSolver& engine, Cnf const& f, Cnf const& must_hold, std::string const& what)
{
    for (auto c : f) {
        engine.add_clause_inplace(c, false, true);
    }
    bool got = engine.solve();
    if (got) {
        EXPECT_TRUE(satisfies(engine.model(), must_hold)) << what;
    }
    return got;
}

} // namespace testutil
} // namespace bron

#endif
