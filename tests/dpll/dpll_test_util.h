/*
 * Builds random clause sets and small solvers for the DPLL tests, and decides satisfiability by
 * trying every assignment, as a reference independent of the solver. random_cnf makes the clauses,
 * Engine feeds clauses to a DpllSolver, and brute_force_sat applies the satisfies overloads to one
 * full assignment after another.
 */
#ifndef BRON_TESTS_DPLL_TEST_UTIL_H
#define BRON_TESTS_DPLL_TEST_UTIL_H

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"

namespace bron {
namespace testutil {

typedef std::vector<std::vector<dpll::Lit>> Cnf;

// A bare engine over a default configuration, with helpers to add clauses and decide.
struct Engine {
    Configuration conf;
    // Built on a pointer into conf, so conf has to stay declared before it and be destroyed after
    // it.
    std::unique_ptr<DpllSolver> s;
    explicit Engine(int vars = 0) { make(vars); }
    void make(int vars)
    {
        s.reset(new DpllSolver(&conf.dpll, nullptr));
        for (int i = 0; i < vars; ++i) {
            s->new_var();
        }
    }
    dpll::Clause* add(std::vector<dpll::Lit> lits) { return s->add_clause_inplace(lits, false, true); }
    void add_all(Cnf const& f)
    {
        for (auto c : f) {
            add(c);
        }
    }
    void decide(dpll::Lit l)
    {
        s->new_decision_level();
        s->unchecked_enqueue(l, nullptr);
    }
};

// vars and width must be at least 1. A clause may repeat a literal or hold both a variable and its
// negation.
inline Cnf random_cnf(std::mt19937& rng, int vars, int clauses, int width)
{
    Cnf f;
    std::uniform_int_distribution<int> pick_var(0, vars - 1);
    std::uniform_int_distribution<int> coin(0, 1);
    std::uniform_int_distribution<int> len(1, width);
    for (int i = 0; i < clauses; ++i) {
        std::vector<dpll::Lit> c;
        int n = len(rng);
        for (int k = 0; k < n; ++k) {
            c.push_back(dpll::mk_lit(pick_var(rng), coin(rng) != 0));
        }
        f.push_back(c);
    }
    return f;
}

inline bool satisfies(std::vector<lbool> const& model, std::vector<dpll::Lit> const& c)
{
    for (dpll::Lit l : c) {
        // sign(l) is the value that makes l true; an l_Undef variable, or one beyond the end of
        // the model, does not satisfy it.
        if (static_cast<std::size_t>(dpll::var(l)) < model.size() && model[dpll::var(l)] == dpll::sign(l)) {
            return true;
        }
    }
    return false;
}

inline bool satisfies(std::vector<lbool> const& model, Cnf const& f)
{
    for (auto const& c : f) {
        if (!satisfies(model, c)) {
            return false;
        }
    }
    return true;
}

// Whether some full assignment satisfies f with the given literals true.
inline bool brute_force_sat(int vars, Cnf const& f, std::vector<dpll::Lit> const& fixed = {})
{
    std::vector<lbool> m(vars);
    // The shift needs vars below 32; 10 variables mean 1024 assignments.
    for (std::uint32_t bits = 0; bits < (1u << vars); ++bits) {
        for (int v = 0; v < vars; ++v) {
            m[v] = ((bits >> v) & 1) != 0 ? l_True : l_False;
        }
        bool ok = true;
        for (dpll::Lit l : fixed) {
            ok = ok && m[dpll::var(l)] == dpll::sign(l);
        }
        if (ok && satisfies(m, f)) {
            return true;
        }
    }
    return false;
}

} // namespace testutil
} // namespace bron

#endif
