// The integer layer driven by hand over a real LA solver's simplex, its
// term mapper and its constraint mapper.
#ifndef BRON_TESTS_LAZ_LAZ_FIXTURE_H
#define BRON_TESTS_LAZ_LAZ_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/configuration.h"
#include "foundation/logger.h"
#include "foundation/termination_test.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/la/la_solver_interface.h"
#include "theories/laz/laz_solver.h"

namespace bron {
namespace laz_test {

struct LazFixture : ::testing::Test {
    // The LA solver runs without its own layer; the tests drive one over its parts.
    void make(bool proofs = false)
    {
        conf.proof_generation = proofs;
        conf.theory.la.laz_enabled = false;
        // Off unless a test turns it on: most tests drive the lemma paths.
        conf.theory.la.laz_internal_branch_and_bound = false;
        // The layer goes first: it listens to the old solver's term mapper.
        z.reset();
        la.reset(new LaSolverInterface(&conf.theory.la, &tm));
        z.reset(new laz::Solver(&conf.theory.la, &tm, &logger, la->get_simplex(), &la->get_mapper(),
                                &la->get_constraint_mapper()));
    }
    Term_ const* var(const char* name) { return tm.make_constant(tm.make_symbol(name, tm.get_integer_type())); }
    Term_ const* num(long n) { return tm.make_number(QNumber(n)); }
    Term_ const* times(long c, Term_ const* t) { return tm.make_times(num(c), t); }
    // Tells and assumes the atoms, then checks over the rationals.
    bool assume_all(std::vector<Term_ const*> const& atoms)
    {
        std::vector<TheoryLit> lits;
        for (Term_ const* a : atoms) {
            lits.emplace_back(a, false);
        }
        return assume_lits(lits);
    }
    // The same for literals of either polarity.
    bool assume_lits(std::vector<TheoryLit> const& lits)
    {
        for (TheoryLit l : lits) {
            la->tell_atom(l.atom());
        }
        la->new_decision_level();
        for (TheoryLit l : lits) {
            la->assume(l);
        }
        return la->check(true);
    }
    int id(Term_ const* atom) { return la->get_mapper().lit_to_constraint(TheoryLit(atom, false)); }
    static std::vector<int> sorted(std::vector<int> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }

    Configuration conf;
    TermManager tm;
    Logger logger;
    std::unique_ptr<LaSolverInterface> la;
    std::unique_ptr<laz::Solver> z;
};

// A termination test that stops at its (n+1)-th poll.
struct ThrowAfter : TerminationTest {
    mutable int left;
    explicit ThrowAfter(int n) : left(n) {}
    int operator()() const override
    {
        if (left-- == 0) {
            throw terminated("stop");
        }
        return 0;
    }
};

} // namespace laz_test
} // namespace bron

#endif
