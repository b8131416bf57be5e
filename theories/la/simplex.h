// General simplex over delta-rationals: per-variable bound stacks under a
// constraint stack, greedy-then-Bland pivoting over the tableau, and Farkas
// conflicts with proofs.
#ifndef BRON_THEORIES_LA_SIMPLEX_H
#define BRON_THEORIES_LA_SIMPLEX_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/hashtable.h"
#include "foundation/logger.h"
#include "foundation/termination_test.h"
#include "theories/la/dnumber.h"
#include "theories/la/la_proof.h"
#include "theories/la/tableau.h"

namespace bron {
namespace la {

// Bound stack of one variable; every element carries both current bounds.
class VariableBounds {
public:
    // One push: its constraint, the side it tightened, and the bounds while on top.
    struct BoundElement {
        int32_t constraint;
        bool is_upper;
        DNumber lower;
        DNumber upper;
    };

    // A stack holding only the bottom element {-1, false, -inf, +inf}.
    VariableBounds() { elements_.push_back(BoundElement{-1, false, DNumber::minus_inf, DNumber::plus_inf}); }
    // Appends an element.
    void push_bounds(int constraint, bool is_upper, const DNumber& lower, const DNumber& upper)
    {
        elements_.push_back(BoundElement{constraint, is_upper, lower, upper});
    }
    // The current bounds.
    const BoundElement& top() const { return elements_.back(); }
    // Pops down to and including the topmost element of constraint id; never the bottom.
    void pop_to(int id);
    // The constraint of the current lower (upper) bound.
    int source(bool upper) const;
    // Printed stack, top first.
    std::string to_str() const;

    std::vector<BoundElement> elements_;
};

// A told bound constraint: var KIND bound.
struct RangeConstraint {
    enum Kind { LOWER_BOUND = 1, EQUAL_BOUND = 2, UPPER_BOUND = 3, DISEQ_BOUND = 4 };
    enum Flag { INACTIVE = 0x10, INTERNAL = 0x20, IMPLIED = 0x40 };
    int var = 0;
    DNumber bound;
    uint8_t flags = 0;
    int kind() const { return flags & 0x0f; }
    // Whether this constraint, asserted, implies other on the same variable; a
    // non-zero kind_filter limits what an equality implies to that kind.
    bool can_deduce(const RangeConstraint& other, int kind_filter) const;
};

using Values = VarMap<DNumber, true, false>;

class Solver {
public:
    // Reason of an implied constraint and the stack size when it was recorded.
    struct ImplInfo {
        std::vector<int> reason;
        uint64_t stack_size = 0;
    };

    // A simplex building proofs when proof_generation; traces from debug_level 1.
    Solver(bool proof_generation, int debug_level);
    Solver(const Solver&) = delete;
    Solver& operator=(const Solver&) = delete;
    // Releases the proofs it holds.
    ~Solver();

    // Entries (constraint id, variable or -1) of the constraint stack, bottom first.
    using StackIterator = std::vector<std::pair<int, int>>::const_iterator;

    // Lazy set-up: builds the rows and eliminates unconstrained variables.
    bool initialize();
    // Records id: var >= v.
    void tell_lower_bound(int id, int var, const DNumber& v) { do_tell_bound(id, var, v, RangeConstraint::LOWER_BOUND); }
    // Records id: var = v.
    void tell_equal_bound(int id, int var, const DNumber& v) { do_tell_bound(id, var, v, RangeConstraint::EQUAL_BOUND); }
    // Records id: var <= v.
    void tell_upper_bound(int id, int var, const DNumber& v) { do_tell_bound(id, var, v, RangeConstraint::UPPER_BOUND); }
    // Records id: var != v.
    void tell_diseq_bound(int id, int var, const DNumber& v) { do_tell_bound(id, var, v, RangeConstraint::DISEQ_BOUND); }
    // Common body of the four tells.
    void do_tell_bound(int id, int var, const DNumber& v, int kind);
    // Adds e (its basic variable is its slack) to the tableau.
    void tell_equation(int id, const Equation& e);
    // Removes the slack var and its equation.
    void retract_equation(int id, int var);
    // Forgets a told, unpushed bound constraint.
    void retract_bound(int id);
    // Sum of coefficient times value over the row's terms.
    DNumber eval_equation(const Equation& row, const Values& values, bool skip_basic) const;
    // Asserts a told constraint; false on a conflict.
    bool push_constraint(int id);
    // Both sides of an equality, lower first.
    bool push_equal_bound(int id);
    // A disequality: recorded, tested by the check.
    bool push_diseq_bound(int id);
    // An equation entry on the constraint stack.
    void add_equation(int id);
    // Consistency hook; checks nothing.
    bool assert_valid(const Values&, bool, bool) const { return true; }
    // Asserts a lower bound (bound null: the constraint's own value).
    bool push_lower_bound(int id, DNumber* bound, bool temporary);
    // Asserts an upper bound (bound null: the constraint's own value).
    bool push_upper_bound(int id, DNumber* bound, bool temporary);
    // Undoes the last pushed constraint and returns its id.
    int pop_constraint();
    // Full check; approx skips the disequality check.
    bool check(bool approx);
    // The simplex main loop on values.
    bool do_check(Values& values);
    // Leaving variable, -1 when none.
    int get_violating_basic(Values& values, unsigned long iteration);
    // Entering variable for the basic x, -1 when none.
    int get_nonbasic_for_pivoting(Values& values, int x, bool increase, unsigned long iteration);
    // Moves x to v through y and pivots.
    void pivot_and_update(int x, int y, const DNumber& v, Values& values);
    // Moves the non-basic y to v and the basic variables of its column with it.
    void update(int y, const DNumber& v, Values& values);
    // Conflict of the stuck row of the basic x.
    void build_conflict_set(int x, const DNumber& value, Values& values);
    // The hypothesis of one side of constraint id, one reference for the caller.
    LaHyp* get_or_create_hyp_proof(int id, bool lower_side);
    // Swaps the reason of an implied constraint into out; false when id has no record.
    bool get_explanation(std::vector<int>* out, int id);
    // The proof of the last conflict, one reference for the caller.
    LaProof* get_conflict_proof();
    // Values of what the tableau restored, then of the row of b (none when b < 0).
    void fix_after_uneliminate(const Tableau::Restored& restored, int b);

    // Tries both sides of every violated active disequality; false with a conflict.
    bool do_check_disequalities();
    // Moves the assignment so that the active disequalities hold; bounds stay.
    void adjust_model_for_disequalities();
    // The same with a step chosen from eqs; adjusted gets the variables still carrying an extra bound.
    void adjust_model_for_disequalities(const std::vector<Equation>& eqs, std::vector<int>& adjusted);
    // The search over the sides of the active disequalities.
    void adjust_model_for_disequalities(std::vector<int>& adjusted, const DNumber& step);
    // Whether sum + constant of e is exactly 0 under values.
    bool eval_to_zero(const Equation& e, const Values& values) const;
    // Rational model in model_values_; throws when no delta keeps values apart.
    void build_model(const std::vector<Equation>& eqs);
    // Delta-rational value of x (eliminated ones through their equations); false when none.
    bool get_abstract_value(int x, DNumber* out);
    // Forgets the values of eliminated variables.
    void clear_abstract_value_cache();
    // Value of x in the last model; false when absent.
    bool get_value(int x, QNumber* out);
    // Floor of the current value of x; always true.
    bool get_floor_value(int x, QNumber* out);
    // Current lower bound of x into out.
    DNumber* get_lower_bound(int x, DNumber* out);
    // Current upper bound of x into out.
    DNumber* get_upper_bound(int x, DNumber* out);
    // Whether both have the same abstract value.
    bool are_equal(int x, int y);
    // Distinct constraint ids on the stack, ascending.
    std::vector<int> get_constraints_on_stack() const;
    // First entry of the constraint stack.
    StackIterator constraint_stack_begin() const { return constraint_stack_.begin(); }
    // Past the last entry of the constraint stack.
    StackIterator constraint_stack_end() const { return constraint_stack_.end(); }
    // Position of the lowest stack entry of constraint id or above; the stack's size when none.
    std::size_t first_stacked_from(int id) const;

    // Told constraints on rc's variable that the pushed rc implies.
    void try_trivial_implications(int id, const RangeConstraint& rc, bool from_upper);
    // Told constraints on the basic x implied by its row; false on a conflict.
    bool try_range_implications(int x);
    // Reason (and proof) of the row's bound on side 1 lower, 3 upper, 2 both.
    void build_range_implication_reason(const Equation& row, int side, std::vector<int>* reason,
                                        proof::Proof** proof);
    // Proof of an implication (id < 0: the one handed out last), one reference for the caller.
    LaCombImp* get_implication_proof(int id);

    // Moves non-basic interface variables off values they share (model_mutation.h).
    template <typename IntTest>
    void do_model_mutation(const IntTest& test);
    // Whether every variable test calls integer has an integral value.
    template <typename It, typename IntTest>
    bool beta_is_integral(It first, It last, const IntTest& test);

    // Statistics as text lines.
    void print_stats(std::ostream& os) const;
    // Statistics as name/value pairs.
    void get_stats(std::vector<std::pair<std::string, std::string>>& stats) const;
    // Writes the tableau, bounds and values.
    void dump_debug_status(std::ostream& out) const;

    // Current lower bound of x.
    const DNumber& lower(int x) { return var_bounds_[x].top().lower; }
    // Current upper bound of x.
    const DNumber& upper(int x) { return var_bounds_[x].top().upper; }

    // Whether every value committed since set-up was integral (the integer layer's shortcut).
    bool all_integral_ = true;
    // The rows in solved form and the eliminated equations.
    Tableau tableau_;
    // Set by a conflict; checks fail at once until a pop clears it.
    bool in_conflict_ = false;
    // Implied bounds: 0 none, 1 from the rows of entering variables, 2 also their columns.
    int deduction_level_ = 0;
    // Pivots after which Bland's rule replaces the greedy choice; 0: auto_greedy_threshold_.
    uint64_t pivoting_greedy_threshold_ = 0;
    // Constraint ids of the last conflict.
    std::vector<int> conflict_;
    // Ids of the told equations.
    hsh::HashSet<int> equation_ids_;
    // Every told bound constraint by id.
    hsh::HashMap<int, RangeConstraint> constraints_;
    // Number of constraints pushed and not popped.
    uint64_t num_active_constraints_ = 0;
    // Constraint ids of the pushed disequalities.
    std::vector<int> active_diseqs_;
    // Implied constraints with their reasons, in the order found.
    std::vector<std::pair<int, ImplInfo>> implications_;
    // First entry of implications_ not yet handed to the caller.
    uint64_t impl_cursor_ = 0;
    // Number of entries of implications_ still valid (pops drop the newer ones).
    uint64_t impl_count_ = 0;
    // Number of pivots made.
    int num_pivots_ = 0;
    // Whether unconstrained variables are eliminated at set-up.
    bool eliminate_unconstrained_ = true;
    // Variables shared with other theories, which model mutation moves apart.
    VarSet interface_vars_;
    // Whether conflicts and implications carry proofs.
    bool proof_generation_;
    // Polled during long work; none by default.
    const TerminationTest* termination_test_ = nullptr;
    // Where internal errors go; none by default.
    Logger* logger_ = nullptr;

    // Sets the variable's value to 0 in both assignments.
    void reset_value(int x);

private:
    // Tests' access to internals (tests/la/simplex_probe.h).
    friend class SimplexProbe;

    // Checked builds stop unless, for each of vars and the rows it occurs in,
    // every basic variable occurs in its own row only, with its row's value,
    // and (within_bounds) every non-basic variable lies within its bounds.
    void check_invariants(const std::vector<int>& vars, bool within_bounds) const;

    // Trace level of the debug output.
    int debug_level_;
    // Bound stack of each variable.
    VarMap<VariableBounds, true, false> var_bounds_;
    // The assignment of the last successful check, which a failed one restores.
    Values saved_beta_;
    // The current assignment.
    Values cur_beta_;
    // Variables whose value changed since the last commit or restore.
    std::vector<int> changed_vars_;
    // Whether the tableau has been set up.
    bool initialized_ = false;
    // Pivots before Bland's rule when no threshold is set: grows with the tableau.
    uint64_t auto_greedy_threshold_ = 20;
    // Pushed entries (constraint id, variable or -1), bottom first.
    std::vector<std::pair<int, int>> constraint_stack_;
    // Largest constraint id of each entry and those below it.
    std::vector<int> stack_max_;
    // Told constraint ids of each variable.
    VarMap<std::vector<int>, true, true> var_constraints_;
    // Rows met while building an implication reason.
    VarSet reason_seen_;
    // Basic variables whose rows may imply bounds after this check.
    VarSet touched_rows_;
    // The last rational model.
    hsh::HashMap<int, QNumber> model_values_;
    // Basic variables that may be out of bounds.
    VarSparseSet to_check_;
    // Scratch: the inverse of the current pivot coefficient.
    QNumber pivot_coeff_inverse_;
    // Hypothesis proofs by constraint id (-id: the lower side of an equality or disequality).
    hsh::HashMap<int, LaHyp*> hyp_proofs_;
    // Proofs of the implications by constraint id.
    std::vector<std::pair<int, LaCombImp*>> impl_proofs_;
    // Proof of the last conflict.
    LaProof* conflict_proof_ = nullptr;
    // Values of eliminated variables computed since the last change.
    hsh::HashMap<int, DNumber> abstract_value_cache_;
    // Scratch of the leaving-variable choice: to_check_ entries found within bounds.
    std::vector<int> adjusted_vars_;

    void trace(int level, const char* fmt, ...) const;
    // Number of rows, sum and maximum of their lengths.
    void row_figures(uint64_t& rows, uint64_t& sum, uint64_t& max) const;
    bool push_bound(int id, DNumber* bound, bool temporary, bool upper_side);
    void bound_conflict(int id, RangeConstraint& c, int x, const DNumber& n, bool upper_push);
    void fix_value(int b, const Equation& row);
    void stack_entry(int id, int x);
    void unstack_entry();
    ImplInfo& new_implication(int e);
    bool diseq_side(int k, int x, const DNumber& v, bool upper_side);
    void pop_top_bound(int x);
    bool out_of_bounds(int x, const DNumber& v);
    void set_to_check(int x, bool violated);
    void commit_integral(const DNumber& v);
};

} // namespace la
} // namespace bron

#endif
