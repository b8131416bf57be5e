// The simplex: bound stacks restore exactly on pop; the check repairs only the
// basic variables in to_check_, and commit/restore touch only changed_vars_.
#include "theories/la/simplex.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "foundation/check.h"

namespace bron {
namespace la {

// Decides by simplex whether linear rows and the bounds pushed on their variables can hold
// together. A push tightens var_bounds_ and leaves an entry on constraint_stack_; a non-basic
// variable moves into its new bound at once, while a basic one waits in to_check_. The check then
// pivots until no basic variable is violated, or fills conflict_ with the constraints that clash.
// cur_beta_ is the working assignment and saved_beta_ the committed one, so code that moves a
// variable only in cur_beta_ must list it in changed_vars_. Constraints are told before they are
// pushed, and pops undo pushes in reverse order.
const QNumber LaComb::one(1L);

// Drops entries from the top down to and including the newest one of id. The bottom element stays
// whatever happens, so top() has something to return. An id that is not on this stack would empty
// it down to that element, which is why pop_constraint calls this only for entries that carry a
// variable.
void VariableBounds::pop_to(int id)
{
    while (elements_.size() > 1) {
        bool last = elements_.back().constraint == id;
        elements_.pop_back();
        if (last) {
            break;
        }
    }
}

// The top element holds both current bounds but was pushed for one side only, so the constraint
// behind the other side lies deeper. The newest entry of the wanted side is the one that set its
// bound; -1 means that side was not bounded by a push.
int VariableBounds::source(bool upper) const
{
    for (size_t i = elements_.size(); i-- > 0;) {
        if (elements_[i].is_upper == upper) {
            return elements_[i].constraint;
        }
    }
    return -1;
}

std::string VariableBounds::to_str() const
{
    std::ostringstream out;
    out << "{ ";
    for (size_t i = elements_.size(); i-- > 0;) {
        const BoundElement& e = elements_[i];
        out << "<" << e.constraint << "," << (e.is_upper ? 1 : 0) << "," << e.lower << "," << e.upper << ">"
            << " ; ";
    }
    std::string s = out.str();
    // The text ends in " ; ", so the second to last character is the last separator, and it
    // becomes the closing brace.
    s[s.size() - 2] = '}';
    return s;
}

Solver::Solver(bool proof_generation, int debug_level)
    : tableau_(debug_level), proof_generation_(proof_generation), debug_level_(debug_level)
{
}

// Gives back the references that the solver's own tables hold. A proof handed out by
// get_conflict_proof was retained for its caller and outlives this.
Solver::~Solver()
{
    for (auto& h : hyp_proofs_) {
        proof::Proof::release(h.second);
    }
    proof::Proof::release(conflict_proof_);
    for (auto& p : impl_proofs_) {
        proof::Proof::release(p.second);
    }
}

void Solver::trace(int level, const char* fmt, ...) const
{
    if (debug_level_ < level) {
        return;
    }
    va_list args;
    va_start(args, fmt);
    std::vfprintf(stdout, fmt, args);
    va_end(args);
}

bool Solver::initialize()
{
    if (initialized_) {
        return true;
    }
    initialized_ = true;
    if (!tableau_.check()) {
        return false;
    }
    std::vector<int> vars = tableau_.get_all_variables();
    const int n = static_cast<int>(vars.size());
    // Indexing past the end grows these tables, so touching index n makes room before the search
    // starts.
    var_bounds_[n];
    cur_beta_[n];
    saved_beta_[n];
    VarSet unconstrained;
    if (eliminate_unconstrained_) {
        for (int v : vars) {
            if (var_constraints_[v].empty()) {
                unconstrained.insert(v);
                trace(1, "LA - removing unconstrained var %d\n", v);
            }
        }
    }
    // Counts the variables that stay in the tableau, with a floor of 20: 50 variables of which 10
    // are unconstrained give 40, while 15 constrained ones give 20. From that iteration on, the
    // pivot choices change their rule.
    int32_t k = static_cast<int32_t>(n - static_cast<int>(unconstrained.size()));
    auto_greedy_threshold_ = k > 20 ? static_cast<uint64_t>(k) : 20;
    tableau_.eliminate_variables(unconstrained);
    return true;
}

// A latch: one committed value that is not an integer clears all_integral_, and nothing here sets
// it again. The delta part counts too, so 3 keeps the flag while 5/2 and 3 + delta clear it; an
// infinite value is let through.
void Solver::commit_integral(const DNumber& v)
{
    if (all_integral_) {
        all_integral_ = v.is_inf() || (v.d().is_zero() && v.r().is_integral());
    }
}

// A restored row's variable takes its row's value in both assignments. The
// saved value comes from the saved assignment, not the current one, so that a
// restore after a failed check leaves the row satisfied; the variable is listed
// as changed so that a commit brings its saved value in step.
void Solver::fix_value(int b, const Equation& row)
{
    cur_beta_[b] = eval_equation(row, cur_beta_, true);
    saved_beta_[b] = eval_equation(row, saved_beta_, true);
    commit_integral(cur_beta_[b]);
    changed_vars_.push_back(b);
    set_to_check(b, out_of_bounds(b, cur_beta_[b]));
}

// Gives values to variables that came back from elimination. A pair with equal members is a
// variable with its own row, which fix_value evaluates; otherwise the first member is non-basic
// and its value is solved from the row of the second. A positive b names one more row to evaluate,
// that of a newly added equation, and must come last because it may use the values set in the
// loop.
void Solver::fix_after_uneliminate(const Tableau::Restored& restored, int b)
{
    for (const auto& r : restored) {
        if (r.first != r.second) {
            // Back as a non-basic variable of the row of r.second, whose
            // variable keeps its value: r.first takes the value that gives it.
            const Equation& row = *tableau_.get_row(r.second);
            const QNumber scale = row.coeff(r.first).inv();
            // r.first is set to zero so that the evaluation yields the rest of the row alone. With
            // x = 2y + z, x = 7 and z = 1, the rest is 1 and y becomes (7 - 1) * 1/2 = 3. Both
            // assignments are solved separately, so each still satisfies the row.
            for (Values* values : {&cur_beta_, &saved_beta_}) {
                (*values)[r.first] = DNumber();
                (*values)[r.first] = ((*values)[r.second] - eval_equation(row, *values, true)) * scale;
            }
            commit_integral(cur_beta_[r.first]);
            changed_vars_.push_back(r.first);
        }
        if (tableau_.is_basic(r.second)) {
            fix_value(r.second, *tableau_.get_row(r.second));
        }
    }
    if (b > 0 && tableau_.is_basic(b)) {
        fix_value(b, *tableau_.get_row(b));
    }
    // The threshold only rises here, as the tableau regains variables.
    auto_greedy_threshold_ = std::max(auto_greedy_threshold_, tableau_.get_num_variables());
}

// The caller receives a reference of its own and must release it; null means there is no proof.
LaProof* Solver::get_conflict_proof()
{
    if (conflict_proof_ != nullptr) {
        conflict_proof_->retain();
    }
    return conflict_proof_;
}

// Registers the constraint without enforcing it: it stays INACTIVE until a push. An eliminated
// variable has to return to the tableau first, because a bound on it can be enforced only through
// a row or column.
void Solver::do_tell_bound(int id, int var, const DNumber& v, int kind)
{
    RangeConstraint& c = constraints_[id];
    c.var = var;
    c.bound = v;
    c.flags = static_cast<uint8_t>(kind | RangeConstraint::INACTIVE);
    var_constraints_[var].push_back(id);
    if (tableau_.is_eliminated(var)) {
        Tableau::Restored unelim;
        tableau_.uneliminate(var, &unelim);
        fix_after_uneliminate(unelim, -1);
    }
}

void Solver::tell_equation(int id, const Equation& e)
{
    if (debug_level_ >= 1) {
        trace(1, "LA - tell_equation: %d, %s\n", id, e.to_str(true).c_str());
    }
    // The conflict test comes first, so an equation refused during a conflict does not enter
    // equation_ids_ and can be told again later. A repeated id is ignored.
    if (in_conflict_ || !equation_ids_.insert(id).second) {
        return;
    }
    Tableau::Restored unelim;
    tableau_.add_equation(e, initialized_, &unelim);
    if (initialized_) {
        fix_after_uneliminate(unelim, e.basic_var());
    }
}

void Solver::reset_value(int x)
{
    saved_beta_[x] = DNumber();
    cur_beta_[x] = DNumber();
}

// The variable leaves the tableau before its values are cleared and its to_check_ entry goes, so
// that the check does not look for a row that no longer exists.
void Solver::retract_equation(int id, int var)
{
    tableau_.remove_variable(var);
    equation_ids_.erase(id);
    reset_value(var);
    to_check_.erase(&var, &var + 1);
    // Removing a non-basic variable pivots it into the basis first: the basic
    // variable that left is no longer repaired through a row, so it leaves
    // to_check_ and, when out of bounds, moves to the bound it violates.
    std::vector<int> left;
    for (int b : to_check_) {
        if (!tableau_.is_basic(b)) {
            left.push_back(b);
        }
    }
    to_check_.erase(left.data(), left.data() + left.size());
    // A second loop is needed because update itself inserts into and erases from to_check_. Each
    // such variable is non-basic now, so update carries its move into the rows of its column.
    for (int b : left) {
        if (cur_beta_[b] < lower(b)) {
            update(b, lower(b), cur_beta_);
        } else if (cur_beta_[b] > upper(b)) {
            update(b, upper(b), cur_beta_);
        }
    }
}

// Forgets a told bound; an unknown id is ignored. var_bounds_ and constraint_stack_ are not
// touched, so the constraint has to be popped before it is retracted.
void Solver::retract_bound(int id)
{
    auto found = constraints_.find(id);
    if (found == constraints_.end()) {
        return;
    }
    const int x = found->second.var;
    std::vector<int>& list = var_constraints_[x];
    // Remove this id itself, not whatever was told last.
    for (size_t i = list.size(); i-- > 0;) {
        if (list[i] == id) {
            list.erase(list.begin() + static_cast<long>(i));
            break;
        }
    }
    // With its last constraint gone, a non-basic variable goes back to zero and the rows using it
    // are evaluated again in both assignments. A basic variable keeps its value, since its row
    // determines it.
    if (list.empty()) {
        var_constraints_.erase(x);
        if (!tableau_.is_basic(x)) {
            reset_value(x);
            for (int b : tableau_.get_col(x)) {
                const Equation& row = *tableau_.get_row(b);
                cur_beta_[b] = eval_equation(row, cur_beta_, true);
                saved_beta_[b] = eval_equation(row, saved_beta_, true);
                commit_integral(saved_beta_[b]);
                if (out_of_bounds(b, cur_beta_[b])) {
                    to_check_.insert(b);
                }
            }
        }
    }
    constraints_.erase(id);
    if (proof_generation_) {
        // Both sides of an equality or disequality have hypotheses: id and -id.
        for (int key : {id, -id}) {
            auto h = hyp_proofs_.find(key);
            if (h != hyp_proofs_.end()) {
                proof::Proof::release(h->second);
                hyp_proofs_.erase(key);
            }
        }
    }
}

// A row reads as basic variable = sum of the other terms, so with skip_basic the result is the
// value the basic variable must have. Variables beyond the table count as zero, and the const
// table is not grown.
DNumber Solver::eval_equation(const Equation& row, const Values& values, bool skip_basic) const
{
    const int b = row.basic_var();
    DNumber sum;
    for (const Equation::VarCoeff& t : row) {
        if (skip_basic && t.var == b) {
            continue;
        }
        if (static_cast<size_t>(t.var) < values.size()) {
            sum.add_scaled(values.at(t.var), t.coeff);
        }
    }
    return sum;
}

// Stacks the constraint even when the push fails, so a false result still has to be undone by one
// pop_constraint.
bool Solver::push_constraint(int id)
{
    RangeConstraint& c = constraints_[id];
    ++num_active_constraints_;
    switch (c.kind()) {
    case RangeConstraint::LOWER_BOUND:
        return push_lower_bound(id, nullptr, false);
    case RangeConstraint::UPPER_BOUND:
        return push_upper_bound(id, nullptr, false);
    case RangeConstraint::EQUAL_BOUND:
        return push_equal_bound(id);
    default:
        return push_diseq_bound(id);
    }
}

// An equality is a lower and an upper push under one id and always takes two stack entries, which
// pop_constraint relies on. When the lower side fails, a filler entry stands in for the upper push
// that was not tried.
bool Solver::push_equal_bound(int id)
{
    if (!push_lower_bound(id, nullptr, false)) {
        stack_entry(id, -1); // the upper side's entry
        return false;
    }
    return push_upper_bound(id, nullptr, false);
}

// A disequality excludes one value and so tightens no bound. It is only queued in active_diseqs_,
// and check looks at the queue once the bounds are satisfied.
bool Solver::push_diseq_bound(int id)
{
    trace(1, "LA- push_diseq_bound: %d\n", id);
    stack_entry(id, -1);
    active_diseqs_.push_back(id);
    return !in_conflict_;
}

// The row is already in the tableau from tell_equation; the entry only keeps the stack in step,
// and its -1 tells pop_constraint that there is no bound to undo.
void Solver::add_equation(int id)
{
    trace(1, "LA - add_equation: %d\n", id);
    stack_entry(id, -1);
}

// The new bound crosses the opposite one, so these two constraints alone contradict each other:
// with an upper bound of 3 from constraint 4, pushing a lower bound of 5 as constraint 9 gives the
// conflict {4, 9}. The new bound does not reach var_bounds_, and push_bound stacks the id without
// a variable.
void Solver::bound_conflict(int id, RangeConstraint& c, int x, const DNumber& n, bool upper_push)
{
    in_conflict_ = true;
    VariableBounds& vb = var_bounds_[x];
    const int other = vb.source(!upper_push);
    if (debug_level_ >= 2) {
        trace(2,
              "LA - %s: conflict!\nvar: %d, c: %s, constraint_index: %d\n         l: %s, stored constraint_index: %d\n",
              upper_push ? "push_upper_bound" : "push_lower_bound", x, n.to_str().c_str(), id,
              (upper_push ? vb.top().lower : vb.top().upper).to_str().c_str(), other);
    }
    conflict_.assign({other, id});
    if (proof_generation_) {
        proof::Proof::release(conflict_proof_);
        LaHyp* p1 = get_or_create_hyp_proof(other, upper_push);
        LaHyp* p2 = get_or_create_hyp_proof(id, !upper_push);
        conflict_proof_ = new LaComb(nullptr, p1, nullptr, p2, 0, 0, 0);
    }
    // push_bound cleared this flag before it compared the bounds, so it is set again for a bound
    // that did not take effect.
    c.flags |= RangeConstraint::INACTIVE;
}

bool Solver::push_lower_bound(int id, DNumber* bound, bool temporary) { return push_bound(id, bound, temporary, false); }

bool Solver::push_upper_bound(int id, DNumber* bound, bool temporary) { return push_bound(id, bound, temporary, true); }

// Both sides in one body: an upper push mirrors every comparison of a lower one.
bool Solver::push_bound(int id, DNumber* bound, bool temporary, bool upper_side)
{
    // Every exit of a push that is not temporary leaves exactly one stack entry. The -1 says that
    // var_bounds_ did not change, so a later pop must leave the variable's bounds alone.
    auto record = [&] {
        if (!temporary) {
            stack_entry(id, -1);
        }
    };
    if (in_conflict_ || !initialize()) {
        record();
        return false;
    }
    RangeConstraint& c = constraints_[id];
    c.flags &= ~RangeConstraint::INACTIVE;
    const int x = c.var;
    const char* name = upper_side ? "push_upper_bound" : "push_lower_bound";
    if (debug_level_ >= 2) {
        trace(2, "LA - %s: %d, var: %d, bound: %s, old: %s, value: %s\n", name, id, x, c.bound.to_str().c_str(),
              (upper_side ? upper(x) : lower(x)).to_str().c_str(), cur_beta_[x].to_str().c_str());
    } else {
        trace(1, "LA - %s: %d\n", name, id);
    }
    // With deduction on, a constraint marked IMPLIED already follows from those pushed before it,
    // so it is stacked without tightening anything.
    if (deduction_level_ != 0 && (c.flags & RangeConstraint::IMPLIED)) {
        record();
        return true;
    }
    const DNumber n = bound != nullptr ? *bound : c.bound;
    const VariableBounds::BoundElement top = var_bounds_[x].top();
    // sign 1 for a lower push: a lower bound tightens upward.
    const int sign = upper_side ? -1 : 1;
    // Not tighter than the current bound, so nothing changes. For a lower push of 5 over 3 the
    // product is positive and the push goes on, while 2 over 3 stops here; for an upper push of 5
    // under 8 the negative comparison times -1 is positive too.
    if (full_cmp(n, upper_side ? top.upper : top.lower) * sign <= 0) {
        record();
        return true;
    }
    // Meeting the opposite bound exactly is no conflict: a lower bound of 4 under an upper bound
    // of 4 fixes the variable at 4.
    if (full_cmp(n, upper_side ? top.lower : top.upper) * sign > 0) {
        bound_conflict(id, c, x, n, upper_side);
        record();
        return false;
    }
    if (upper_side) {
        var_bounds_[x].push_bounds(id, true, top.lower, n);
    } else {
        var_bounds_[x].push_bounds(id, false, n, top.upper);
    }
    bool moved = false;
    // Non-basic variables must stay within their bounds, as the check repairs basic ones only, so
    // a non-basic value moves at once. A basic value depends on its row and is left for the check.
    if (full_cmp(cur_beta_[x], n) * sign < 0) {
        if (!tableau_.is_basic(x)) {
            update(x, n, cur_beta_);
            moved = true;
        } else {
            to_check_.insert(x);
        }
    }
    // A temporary push changes var_bounds_ but leaves no entry here, so pop_constraint does not
    // undo it.
    if (!temporary) {
        stack_entry(id, x);
    }
    if (deduction_level_ != 0) {
        try_trivial_implications(id, c, upper_side);
        if (deduction_level_ >= 2 && moved) {
            touched_rows_.insert(tableau_.get_col(x));
        }
    }
    return true;
}

// stack_max_ holds the running maximum of the ids, which never falls even when ids arrive out of
// order: ids 3, 7, 5 give 3, 7, 7. Both vectors must grow and shrink together.
void Solver::stack_entry(int id, int x)
{
    stack_max_.push_back(stack_max_.empty() ? id : std::max(stack_max_.back(), id));
    constraint_stack_.emplace_back(id, x);
}

void Solver::unstack_entry()
{
    stack_max_.pop_back();
    constraint_stack_.pop_back();
}

// The running maximum is sorted, so a binary search finds the earliest entry whose id is at least
// the given one, since only such an entry can lift the maximum that far. For ids 3, 7, 5, asking
// for 4 or 6 gives index 1, and asking for 8 gives the stack size, meaning none.
std::size_t Solver::first_stacked_from(int id) const
{
    return static_cast<std::size_t>(std::lower_bound(stack_max_.begin(), stack_max_.end(), id) - stack_max_.begin());
}

// Undoes the latest push and returns its id; the stack must not be empty. Values are not rolled
// back, since loosening a bound cannot put a value outside it.
int Solver::pop_constraint()
{
    const std::pair<int, int> top = constraint_stack_.back();
    const int id = top.first;
    trace(1, "LA - pop_constraint: %d\n", id);
    if (top.second > 0) {
        var_bounds_[top.second].pop_to(id);
    }
    unstack_entry();
    // Equations have no entry in constraints_, and indexing it with their id would create one.
    if (equation_ids_.find(id) == equation_ids_.end()) {
        RangeConstraint& c = constraints_[id];
        if (c.kind() == RangeConstraint::DISEQ_BOUND) {
            active_diseqs_.pop_back();
        }
        c.flags |= RangeConstraint::INACTIVE;
        // The second entry of an equality, its lower side, goes as well; either of the two may
        // carry a variable or -1.
        if (c.kind() == RangeConstraint::EQUAL_BOUND) {
            const int x2 = constraint_stack_.back().second;
            if (x2 > 0) {
                var_bounds_[x2].pop_to(id);
            }
            unstack_entry();
        }
    }
    in_conflict_ = false;
    // Drops implications, newest first, whose recorded stack_size is not below the new size: with
    // 5 entries left, records of 5 or more go and a record of 4 ends the loop. Their constraints
    // lose the IMPLIED mark, so that a later push enforces them again.
    while (impl_count_ > 0 && implications_[impl_count_ - 1].second.stack_size >= constraint_stack_.size()) {
        constraints_[implications_[impl_count_ - 1].first].flags &= ~RangeConstraint::IMPLIED;
        --impl_count_;
        if (proof_generation_ && !impl_proofs_.empty()) {
            proof::Proof::release(impl_proofs_.back().second);
            impl_proofs_.pop_back();
        }
    }
    impl_cursor_ = std::min(impl_cursor_, impl_count_);
    --num_active_constraints_;
    return id;
}

bool Solver::out_of_bounds(int x, const DNumber& v)
{
    const VariableBounds::BoundElement& top = var_bounds_[x].top();
    return v < top.lower || v > top.upper;
}

void Solver::set_to_check(int x, bool violated)
{
    if (violated) {
        to_check_.insert(x);
    } else {
        to_check_.erase(&x, &x + 1);
    }
}

// Moves a non-basic y to v and shifts each row that contains it by the difference times its
// coefficient: with x = 2y + z, moving y from 1 to 4 adds 6 to x. A basic y would have an empty
// column, and changing it here would break its own row. Bounds of y itself are the caller's
// concern.
void Solver::update(int y, const DNumber& v, Values& values)
{
    if (debug_level_ >= 2) {
        trace(2, "LA - update: %d, %s\n", y, v.to_str().c_str());
    }
    const DNumber d = v - values[y];
    for (int w : tableau_.get_col(y)) {
        values[w].add_scaled(d, tableau_.get_row(w)->coeff(y));
        changed_vars_.push_back(w);
        set_to_check(w, out_of_bounds(w, values[w]));
    }
    values[y] = v;
    changed_vars_.push_back(y);
}

// Repairs the bounds first, then disequalities unless approx is set, then derives implications
// from touched rows; any of these can fail the check. Pivots made on the way stay after a failure,
// because they only rewrite the rows and the saved values satisfy either form.
bool Solver::check(bool approx)
{
    clear_abstract_value_cache();
    bool ok = do_check(cur_beta_);
    if (ok && !active_diseqs_.empty() && !approx) {
        ok = do_check_disequalities();
    }
    if (ok && deduction_level_ != 0) {
        for (int v : touched_rows_) {
            if (tableau_.is_basic(v) && !try_range_implications(v)) {
                ok = false;
                break;
            }
        }
    }
    if (ok) {
        // changed_vars_ also holds what pushes moved since the last check, so both branches settle
        // those moves too. Repeated entries do no harm, as the copy gives the same result each
        // time.
        for (int v : changed_vars_) {
            saved_beta_[v] = cur_beta_[v];
            commit_integral(saved_beta_[v]);
        }
    } else {
        for (int v : changed_vars_) {
            cur_beta_[v] = saved_beta_[v];
        }
    }
    if (checked_build) {
        // Only what this check and the pushes before it moved: a full pass
        // over the tableau on every check would cost more than the check.
        check_invariants(changed_vars_, ok);
    }
    changed_vars_.clear();
    touched_rows_ = VarSet();
    return ok;
}

// Checks the rows that the given variables can affect: the own row of a basic one, and all rows in
// the column of a non-basic one. Bounds are tested only after a successful check, since a rollback
// may put a non-basic variable back outside a bound that is still pushed.
void Solver::check_invariants(const std::vector<int>& vars, bool within_bounds) const
{
    auto value = [&](int v) { return static_cast<size_t>(v) < cur_beta_.size() ? cur_beta_.at(v) : DNumber(); };
    auto check_row = [&](int b) {
        BRON_ASSERT(tableau_.is_basic(b));
        const Equation& row = *tableau_.get_row(b);
        BRON_ASSERT(row.basic_var() == b);
        // A basic variable occurs in its own row only.
        BRON_ASSERT(tableau_.get_col(b).size() == 0);
        for (const Equation::VarCoeff& t : row) {
            BRON_ASSERT(t.var == b || !tableau_.is_basic(t.var));
        }
        BRON_ASSERT(value(b) == eval_equation(row, cur_beta_, true));
    };
    for (int v : vars) {
        if (tableau_.is_basic(v)) {
            check_row(v);
            continue;
        }
        if (tableau_.is_eliminated(v)) {
            continue;
        }
        for (int b : tableau_.get_col(v)) {
            check_row(b);
        }
        if (within_bounds && static_cast<size_t>(v) < var_bounds_.size()) {
            const VariableBounds::BoundElement& top = var_bounds_.at(v).top();
            BRON_ASSERT(top.lower <= value(v) && value(v) <= top.upper);
        }
    }
}

// Repeatedly takes a violated basic variable, moves it exactly onto the bound it breaks and swaps
// it with a non-basic one that can absorb the change. It ends when no violation is left, or when
// no such partner exists, in which case the row itself is the conflict. Variable numbers start at
// 1, so a result below 1 means none.
bool Solver::do_check(Values& values)
{
    trace(1, "LA - check\n");
    if (in_conflict_) {
        return false;
    }
    if (!initialize()) {
        in_conflict_ = true;
        return false;
    }
    for (unsigned long m = 1;; ++m) {
        if (termination_test_ != nullptr) {
            (*termination_test_)();
        }
        const int x = get_violating_basic(values, m);
        if (x < 1) {
            in_conflict_ = false;
            return true;
        }
        bool increase;
        DNumber target;
        if (values[x] < lower(x)) {
            increase = true;
            target = lower(x);
        } else if (values[x] > upper(x)) {
            increase = false;
            target = upper(x);
        } else {
            continue;
        }
        const int y = get_nonbasic_for_pivoting(values, x, increase, m);
        if (y < 1) {
            build_conflict_set(x, values[x], values);
            in_conflict_ = true;
            return false;
        }
        if (deduction_level_ >= 1) {
            touched_rows_.insert(y);
            if (deduction_level_ >= 2) {
                touched_rows_.insert(tableau_.get_col(y));
            }
        }
        pivot_and_update(x, y, target, values);
        // x is now non-basic and sits on its bound, so it needs no repair. y took its step without
        // regard to its own bounds and may need one now that it is basic.
        to_check_.erase(&x, &x + 1);
        if (out_of_bounds(y, values[y])) {
            to_check_.insert(y);
        }
    }
}

// Until the threshold, prefers the shortest row and, among equals, the smallest violation: a row
// of 3 entries beats one of 5, and a violation of 1/2 beats 2 when lengths match. From the
// threshold on, it takes the first violated variable in set order, since choices by size alone can
// cycle.
int Solver::get_violating_basic(Values& values, unsigned long iteration)
{
    const uint64_t threshold = pivoting_greedy_threshold_ != 0 ? pivoting_greedy_threshold_ : auto_greedy_threshold_;
    adjusted_vars_.clear();
    int best = -1;
    size_t best_len = 0;
    DNumber best_viol;
    int result = -1;
    for (int x : to_check_) {
        const DNumber& v = values[x];
        if (iteration >= threshold) {
            if (out_of_bounds(x, v)) {
                result = x;
                break;
            }
            continue;
        }
        DNumber viol;
        if (v < lower(x)) {
            viol = lower(x) - v;
        } else if (v > upper(x)) {
            viol = v - upper(x);
        } else {
            adjusted_vars_.push_back(x);
            continue;
        }
        const size_t len = tableau_.get_row(x)->size();
        if (best <= 0 || len < best_len || (len == best_len && viol < best_viol)) {
            best = x;
            best_len = len;
            best_viol = viol;
        }
    }
    // Entries found within bounds are removed only after the loop, because erasing from the set
    // while walking it would disturb the iteration.
    to_check_.erase(adjusted_vars_.data(), adjusted_vars_.data() + adjusted_vars_.size());
    return result > 0 ? result : best;
}

// Finds a variable in the row of x that has room to move x the wanted way, preferring the one in
// the fewest rows, as a pivot rewrites each of them; on a tie the earlier one stays. From the
// threshold on, the first usable one is taken. -1 means that every term already sits at its limit.
int Solver::get_nonbasic_for_pivoting(Values& values, int x, bool increase, unsigned long iteration)
{
    const uint64_t threshold = pivoting_greedy_threshold_ != 0 ? pivoting_greedy_threshold_ : auto_greedy_threshold_;
    int best = -1;
    uint64_t best_col = 0;
    for (const Equation::VarCoeff& t : *tableau_.get_row(x)) {
        const int y = t.var;
        if (y == x) {
            continue;
        }
        if (tableau_.is_basic(y)) {
            // A broken tableau is an internal error: report it, never on the search's output.
            if (logger_ != nullptr) {
                std::ostringstream dump;
                dump_debug_status(dump);
                (*logger_)("LA") << loglevel(0) << "internal error: ERROR: x" << y << " IS BASIC!\n"
                                 << dump.str() << endlog;
            }
        }
        const int sign = t.coeff.sign();
        const DNumber& v = values[y];
        // To raise x = 2y - z, either y must be below its upper bound or z above its lower bound;
        // to reduce x, the two directions swap.
        const bool can_move = increase ? ((sign > 0 && v < upper(y)) || (sign < 0 && v > lower(y)))
                                       : ((sign < 0 && v < upper(y)) || (sign > 0 && v > lower(y)));
        if (iteration >= threshold) {
            if (can_move) {
                return y;
            }
            continue;
        }
        const uint64_t col = tableau_.get_col(y).size();
        if (best > 0 && col >= best_col) {
            continue;
        }
        if (can_move) {
            best = y;
            best_col = col;
        }
    }
    return best;
}

// Sets x to v by moving y alone, then swaps their roles. With x = 2y + z, x = 1 and v = 5, theta
// is (5 - 1) * 1/2 = 2, so y grows by 2. The other rows must be updated before the pivot, since it
// rewrites the columns and coefficients read here.
void Solver::pivot_and_update(int x, int y, const DNumber& v, Values& values)
{
    ++num_pivots_;
    if (debug_level_ >= 2) {
        trace(2, "LA - pivot_and_update: %d, %d, %s\n", x, y, v.to_str().c_str());
    }
    const QNumber a = tableau_.get_row(x)->coeff(y);
    pivot_coeff_inverse_ = a.inv();
    const DNumber theta = (v - values[x]) * pivot_coeff_inverse_;
    values[x] = v;
    changed_vars_.push_back(x);
    values[y] += theta;
    changed_vars_.push_back(y);
    for (int w : tableau_.get_col(y)) {
        if (w == x) {
            continue;
        }
        values[w].add_scaled(theta, tableau_.get_row(w)->coeff(y));
        changed_vars_.push_back(w);
        set_to_check(w, out_of_bounds(w, values[w]));
    }
    tableau_.pivot(x, y);
}

// Collects the violated bound of x and, for each other variable in its row, the bound that stops
// it from helping. With x = y - z, a lower bound of 5 on x, y at most 3 and z at least 0, x cannot
// exceed 3, so those three constraints form the conflict. It relies on get_nonbasic_for_pivoting
// having found nothing, so that each of these bounds exists.
void Solver::build_conflict_set(int x, const DNumber& value, Values& values)
{
    conflict_.clear();
    if (proof_generation_) {
        proof::Proof::release(conflict_proof_);
        conflict_proof_ = nullptr;
    }
    const bool below = value < lower(x);
    const int k = below ? 1 : 2;
    const int src = var_bounds_[x].source(!below);
    conflict_.push_back(src);
    if (proof_generation_) {
        conflict_proof_ = get_or_create_hyp_proof(src, below);
    }
    const DNumber zero;
    for (const Equation::VarCoeff& t : *tableau_.get_row(x)) {
        const int y = t.var;
        const int s = t.coeff.sign();
        if (y == x || s == 0) {
            continue;
        }
        // Below: positive terms sit at their upper bounds; above: at their lower bounds.
        const bool at_upper = below ? s > 0 : s < 0;
        const int ysrc = var_bounds_[y].source(at_upper);
        conflict_.push_back(ysrc);
        if (proof_generation_) {
            const int tsign = cmp(values[y], zero);
            // Wraps the proof so far in one more step: the hypothesis for the bound of y, weighted
            // by the size of its coefficient, which cancels y from the combined inequality.
            conflict_proof_ = new LaComb(nullptr, conflict_proof_, new QNumber(abs(t.coeff)),
                                         get_or_create_hyp_proof(ysrc, !at_upper), k, s, tsign);
        }
    }
}

// Returns the one shared hypothesis of a constraint side. An equality or disequality has two: for
// constraint 7 the lower side has key -7 and side 1, the upper side key 7 and side -1; a plain
// bound uses key 7 and side 0. The caller gets its own reference on either path, while hyp_proofs_
// keeps one until retract_bound or the destructor releases it.
LaHyp* Solver::get_or_create_hyp_proof(int id, bool lower_side)
{
    const RangeConstraint& c = constraints_[id];
    int key = id;
    int side = 0;
    if (c.kind() == RangeConstraint::EQUAL_BOUND || c.kind() == RangeConstraint::DISEQ_BOUND) {
        key = lower_side ? -id : id;
        side = lower_side ? 1 : -1;
    }
    auto found = hyp_proofs_.find(key);
    if (found != hyp_proofs_.end()) {
        found->second->retain();
        return found->second;
    }
    LaHyp* h = new LaHyp();
    h->constraint = key < 0 ? -key : key;
    h->side = side;
    h->retain();
    hyp_proofs_[key] = h;
    return h;
}

// A negative id asks for the record just before the cursor. Otherwise the search starts there,
// runs to the end and then covers the front: with cursor 3 and 5 records the order is 2, 3, 4, 0,
// 1. With the cursor at 0, no record is found.
bool Solver::get_explanation(std::vector<int>* out, int id)
{
    const uint64_t cursor = impl_cursor_;
    ImplInfo* rec = nullptr;
    if (cursor >= 1 && id < 0) {
        rec = &implications_[cursor - 1].second;
    } else if (cursor >= 1) {
        for (uint64_t i = cursor - 1; i < impl_count_ && rec == nullptr; ++i) {
            if (implications_[i].first == id) {
                rec = &implications_[i].second;
            }
        }
        for (uint64_t i = 0; i + 1 < cursor && rec == nullptr; ++i) {
            if (implications_[i].first == id) {
                rec = &implications_[i].second;
            }
        }
    }
    if (rec == nullptr) {
        // An id without a record is reported, not answered with an empty reason.
        if (logger_ != nullptr) {
            (*logger_)("LA") << loglevel(0) << "internal error: no explanation for constraint " << id << endlog;
        }
        return false;
    }
    // The reason is swapped out, not copied, so the record is left with whatever out held before
    // and can give its reason only once.
    std::swap(rec->reason, *out);
    if (debug_level_ >= 1) {
        trace(1, "LA - get_explanation: ");
        for (int r : *out) {
            trace(1, "%d ", r);
        }
        trace(1, "-> %d\n", id);
    }
    return true;
}

// Adds to what the arguments already hold, so callers must start them at zero. A row's length
// includes its basic variable.
void Solver::row_figures(uint64_t& rows, uint64_t& sum, uint64_t& max) const
{
    for (auto it = tableau_.rows().begin(); it != tableau_.rows().end(); ++it) {
        uint64_t len = (*it).second->size();
        ++rows;
        sum += len;
        max = std::max(max, len);
    }
}

void Solver::print_stats(std::ostream& os) const
{
    uint64_t rows = 0, sum = 0, max = 0;
    row_figures(rows, sum, max);
    const size_t vars = tableau_.get_all_variables().size();
    os << "Num of rows in the tableau: " << rows << "\nNum of variables: " << vars << std::endl;
    if (rows > 0) {
        // The share of the full rows-by-variables grid that is filled: two rows of 3 and 5 entries
        // over 10 variables give 8 / 20 = 0.4.
        const double density = vars == 0 ? 0.0 : static_cast<double>(sum) / static_cast<double>(rows * vars);
        os << "Avg num of variables in a row: " << static_cast<double>(sum) / static_cast<double>(rows)
           << "\nMax num of variables in a row: " << max << std::endl;
        os << "Problem density: " << density << std::endl;
        os << "Num of pivot operations: " << num_pivots_ << std::endl;
    }
}

void Solver::get_stats(std::vector<std::pair<std::string, std::string>>& stats) const
{
    auto text = [](auto v) {
        std::ostringstream out;
        out << v;
        return out.str();
    };
    uint64_t rows = 0, sum = 0, max = 0;
    row_figures(rows, sum, max);
    stats.emplace_back("num tableau rows", text(rows));
    stats.emplace_back("num tableau variables", text(tableau_.get_all_variables().size()));
    // The figures per row are left out when there are no rows, which also avoids dividing by zero.
    if (rows > 0) {
        stats.emplace_back("avg tableau row length", text(static_cast<double>(sum) / static_cast<double>(rows)));
        stats.emplace_back("max tableau row length", text(max));
        stats.emplace_back("num pivot operations", text(num_pivots_));
    }
}

void Solver::dump_debug_status(std::ostream& out) const
{
    Solver& self = const_cast<Solver&>(*this); // reading beyond the tables grows them
    out << "\n\nLA SOLVER, BEGIN DEBUG STATUS\n"
        << "TABLEAU:\n"
        << tableau_.to_str() << "\n";
    std::vector<int> all = tableau_.get_all_variables();
    auto value_line = [&](int i) {
        out << "x" << i << ": " << self.cur_beta_[i] << ", saved: " << self.saved_beta_[i] << "\n";
    };
    auto bound_line = [&](int i) { out << "x" << i << ": " << self.var_bounds_[i].to_str() << "\n"; };
    // Two passes over the same variables, the first for values and the second for bounds, each
    // listing basic ones before the rest.
    for (auto line : {+0, +1}) {
        out << (line == 0 ? "\nVAR VALUES:\nBASIC:\n" : "\nVAR BOUNDS:\nBASIC:\n");
        for (auto it = tableau_.rows().begin(); it != tableau_.rows().end(); ++it) {
            line == 0 ? value_line((*it).first) : bound_line((*it).first);
        }
        out << "\nPARAMETRIC:\n";
        for (int v : all) {
            if (!tableau_.is_basic(v)) {
                line == 0 ? value_line(v) : bound_line(v);
            }
        }
    }
    out << "\nCONSTRAINTS ON STACK:\n";
    for (size_t i = constraint_stack_.size(); i-- > 0;) {
        out << constraint_stack_[i].first << ", " << constraint_stack_[i].second << "\n";
    }
    out << "\nLA SOLVER, END DEBUG STATUS\n" << std::endl;
}

} // namespace la
} // namespace bron
