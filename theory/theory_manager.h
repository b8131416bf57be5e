#ifndef BRON_THEORY_THEORY_MANAGER_H
#define BRON_THEORY_THEORY_MANAGER_H

#include <cstddef>
#include <vector>

#include "dpll/lit.h"

namespace bron {

class Term_;
namespace dpll {
namespace proof {
class TheoryProof;
}
} // namespace dpll

// The operations the DPLL engine calls on the theory manager during search.
// They are virtual so a stand-in can take the manager's place (tests, engines
// run without theories); the defaults behave like a manager without solvers.
class TheoryManager {
public:
    virtual ~TheoryManager() = default;

    virtual void tell_atom(Term_ const* /*atom*/, int /*var*/) {}
    virtual void retract_atom(Term_ const* /*atom*/, int /*var*/) {}
    // Size of the atom mark table and the marks: a set mark says the
    // variable's atom is purely Boolean (not a theory atom).
    virtual std::size_t non_theory_vars_size() const { return 0; }
    virtual bool is_non_theory_var(int /*var*/) const { return true; }

    virtual void new_decision_level() {}
    virtual void cancel_until(int /*level*/) {}
    virtual void push_backtrack_point() {}
    virtual void pop_backtrack_point() {}

    virtual void do_assume(dpll::Lit /*lit*/, bool /*filter*/) {}
    virtual void check_approx() {}
    virtual void check_complete() {}
    virtual bool conflict() const { return false; }
    virtual void get_conflict(std::vector<dpll::Lit>& /*out*/) {}
    virtual dpll::Lit get_next_implied() { return dpll::lit_Undef; }
    virtual bool get_explanation(dpll::Lit /*lit*/, bool /*lazy*/, std::vector<dpll::Lit>& /*out*/) { return false; }
    virtual bool has_lemmas() { return false; }
    virtual unsigned get_lemma(std::vector<dpll::Lit>& /*out*/, bool* /*ghost_relevant*/, bool* /*permanent*/)
    {
        return 0;
    }
    virtual void retract_lemma(unsigned /*handle*/) {}

    virtual dpll::proof::TheoryProof* get_conflict_proof() { return nullptr; }
    virtual dpll::proof::TheoryProof* get_implied_proof(dpll::Lit /*lit*/) { return nullptr; }
    virtual dpll::proof::TheoryProof* get_lemma_proof(unsigned /*handle*/) { return nullptr; }

    virtual int boolean_model_found() { return -1; }
    virtual void build_model() {}
};

} // namespace bron

#endif
