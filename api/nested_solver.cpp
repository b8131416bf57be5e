// The nested solving context of theory/nested_solver.h, over an Environment
// that shares the caller's term manager. One termination test is installed
// for the context's whole life: it polls the caller's test; a budget bounds
// the engine's search itself.
#include "theory/nested_solver.h"

#include "api/environment.h"
#include "foundation/configuration.h"
#include "foundation/termination_test.h"

namespace bron {

namespace {

// The uses whose check runs on this thread, one bit each.
thread_local unsigned running_uses = 0;

Configuration configuration_for(NestedSolver::Use use)
{
    Configuration c;
    switch (use) {
    case NestedSolver::NA_PRODUCT_MODEL:
        c.model_generation = true;
#if BRON_LINUX_BUILD
        c.theory.na.enabled = false;
#endif
        break;
    case NestedSolver::LIA_INTERPOLATION:
        c.interpolation = true;
        c.proof_generation = true;
        c.theory.bv.enabled = false;
        c.theory.arr.enabled = false;
        c.theory.la.interpolation_laz_use_floor = true;
        c.dpll.interpolation_mode = 0;
        // Top-level propagation would put A-local terms for shared ones.
        c.preprocessor.toplevel_propagation = false;
        break;
    default:
        c.theory.bv.enabled = true;
        c.theory.arr.enabled = false;
        c.theory.la.enabled = false;
        c.preprocessor.simplification = 3;
        c.preprocessor.free_input_propagation = true;
        break;
    }
    return c;
}

} // namespace

class NestedSolver::Stop : public TerminationTest {
public:
    int operator()() const override
    {
        if (caller != nullptr) {
            (*caller)();
        }
        return 0;
    }

    TerminationTest const* caller = nullptr;
};

NestedSolver::NestedSolver(Use u, TermManager* tm, TerminationTest const* caller) : use(u), stop(new Stop())
{
    stop->caller = caller;
    env.reset(new Environment(configuration_for(use), tm));
    env->set_termination_test(stop.get());
    if (use == NA_PRODUCT_MODEL) {
        // Every assertion goes into a backtrack point, so a reset forgets it.
        env->push_backtrack_point();
    }
}

NestedSolver::~NestedSolver() = default;

void NestedSolver::set_termination_test(TerminationTest const* caller) { stop->caller = caller; }

void NestedSolver::reset()
{
    if (use != NA_PRODUCT_MODEL) {
        env->reset_assertions();
        return;
    }
    // The product model's checks assert nearly the same terms each time: one
    // backtrack point per check keeps their encodings and the engine's and
    // the linear solver's state instead of building a whole context again.
    while (env->num_backtrack_points() > 0) {
        env->pop_backtrack_point();
    }
    env->push_backtrack_point();
    base_asserted = false;
}

void NestedSolver::reset_to_base(std::vector<Term_ const*> const& base)
{
    // One check after another asserts the same assignment: kept at the
    // lower point, it is encoded once, and only the candidate values above
    // it are asserted per check.
    if (use == NA_PRODUCT_MODEL && base_asserted && base == base_formulas) {
        while (env->num_backtrack_points() > 1) {
            env->pop_backtrack_point();
        }
        env->push_backtrack_point();
        return;
    }
    reset();
    for (Term_ const* f : base) {
        env->assert_formula(f);
    }
    if (use == NA_PRODUCT_MODEL) {
        env->push_backtrack_point();
        base_formulas = base;
        base_asserted = true;
    }
}

void NestedSolver::assert_formula(Term_ const* f) { env->assert_formula(f); }

int NestedSolver::new_interpolation_group() { return env->new_interpolation_group(); }

void NestedSolver::set_interpolation_group(int group) { env->set_interpolation_group(group); }

bool NestedSolver::running(Use u) { return (running_uses >> u & 1u) != 0; }

int NestedSolver::check(Budget budget)
{
    const unsigned bit = 1u << use;
    spent = false;
    if ((running_uses & bit) != 0) {
        return -1;
    }
    // Marks the use as running and takes the budget off on every exit.
    struct Scope {
        Environment& env;
        unsigned bit;
        ~Scope()
        {
            running_uses &= ~bit;
            env.set_search_bounds(0, 0);
        }
    } scope{*env, bit};
    running_uses |= bit;
    // The engine's own bounds: it stops between steps, so nothing needs
    // rebuilding afterwards, and they count this check's work alone.
    env->set_search_bounds(budget.conflicts, budget.decisions);
    const int r = env->check();
    spent = env->search_bound_reached();
    return r;
}

bool NestedSolver::budget_spent() const { return spent; }

int NestedSolver::check() { return check(Budget()); }

void NestedSolver::set_self_check_models(bool on) { env->self_check_models = on; }

Term_ const* NestedSolver::get_model_value(Term_ const* t) { return env->get_model_value(t); }

Term_ const* NestedSolver::get_interpolant(std::vector<int> const& a_groups) { return env->get_interpolant(a_groups); }

std::uint64_t NestedSolver::num_conflicts() const { return env->get_sat_stats().conflicts; }

std::uint64_t NestedSolver::num_decisions() const { return env->get_sat_stats().decisions; }

} // namespace bron
