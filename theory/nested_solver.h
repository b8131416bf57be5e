// A satisfiability check that a theory runs inside its own work (the
// non-linear solver's product model, the bit-vector interpolator's integer
// refutation and interpolant check): a whole solving context over a term
// manager it does not own, configured for that one use. Every search in it
// polls the caller's termination test, so the caller can always stop it, and
// a use never starts again from inside its own check on the same thread.
// Theories reach the solving context only through this class.
#ifndef BRON_THEORY_NESTED_SOLVER_H
#define BRON_THEORY_NESTED_SOLVER_H

#include <cstdint>
#include <memory>
#include <vector>

namespace bron {

class Environment;
class Term_;
class TermManager;
class TerminationTest;

class NestedSolver {
public:
    // The uses, each with the options it sets on a default configuration.
    enum Use {
        // The non-linear product model check: model_generation on,
        // theory.na.enabled off.
        NA_PRODUCT_MODEL,
        // The bit-vector interpolator's integer refutation: interpolation and
        // proof_generation on, theory.bv.enabled and theory.arr.enabled off,
        // theory.la.interpolation_laz_use_floor on, dpll.interpolation_mode 0,
        // preprocessor.toplevel_propagation off.
        LIA_INTERPOLATION,
        // The bit-vector interpolant check: theory.bv.enabled on,
        // theory.arr.enabled and theory.la.enabled off,
        // preprocessor.simplification 3, preprocessor.free_input_propagation on.
        BV_INTERPOLANT_CHECK,
        USES
    };
    // A work budget for one check: the decisions and conflicts the nested
    // engine may spend in it (0: no limit). A check that spends one stops
    // where the engine stops cleanly, and the context is kept as it is, its
    // learnt clauses too, for the next check.
    struct Budget {
        std::uint64_t decisions = 0;
        std::uint64_t conflicts = 0;
    };

    // A context for use over tm (not owned), stopped by caller (may be null).
    NestedSolver(Use use, TermManager* tm, TerminationTest const* caller);
    ~NestedSolver();
    NestedSolver(NestedSolver const&) = delete;
    NestedSolver& operator=(NestedSolver const&) = delete;

    // The caller's termination test from now on (null: none).
    void set_termination_test(TerminationTest const* caller);
    // Forgets every assertion and interpolation group.
    void reset();
    // The product model only: forgets every assertion but those of base,
    // which stay asserted below a backtrack point of their own while each
    // call passes the same list; a changed list is asserted again.
    void reset_to_base(std::vector<Term_ const*> const& base);
    void assert_formula(Term_ const* f);
    // Interpolation groups, as the solving context numbers them.
    int new_interpolation_group();
    void set_interpolation_group(int group);

    // 1 satisfiable, 0 unsatisfiable, -1 unknown: also when the budget runs
    // out, and without searching when this use's check is already running on
    // this thread. A stop by the caller's test passes through as its exception.
    int check(Budget budget);
    // The same without a budget.
    int check();
    // Whether the last check stopped because it spent its budget.
    bool budget_spent() const;
    // Off: checks leave judging their models to the caller (see
    // Environment::self_check_models).
    void set_self_check_models(bool on);
    // After a satisfiable check: the model value of a term, or null.
    Term_ const* get_model_value(Term_ const* t);
    // After an unsatisfiable check: the interpolant of the groups a_groups.
    Term_ const* get_interpolant(std::vector<int> const& a_groups);
    // The nested engine's conflicts and decisions so far.
    std::uint64_t num_conflicts() const;
    std::uint64_t num_decisions() const;

    // Whether a check of the use runs on this thread now.
    static bool running(Use use);

private:
    class Stop;

    Use use;
    std::unique_ptr<Stop> stop;
    std::unique_ptr<Environment> env;
    // The formulas reset_to_base keeps, and whether they are asserted.
    std::vector<Term_ const*> base_formulas;
    bool base_asserted = false;
    // Whether the last check spent its budget.
    bool spent = false;
};

} // namespace bron

#endif
