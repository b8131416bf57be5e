// Disequalities and rational models of the simplex. Disequalities are no
// bounds: the check tries each violated one on both strict sides with a
// temporary bound, and the model search picks one side per disequality by
// depth-first search. A delta-rational model becomes rational by choosing
// delta small enough for every bound and halving it while values collide.
#include <algorithm>
#include <map>
#include <memory>

#include "foundation/exception.h"
#include "theories/la/simplex.h"

namespace bron {
namespace la {

// Settles what bounds alone cannot: whether each active disequality can hold, and which rational
// number each variable gets. Both jobs push temporary bounds on var_bounds_, rerun the simplex on
// cur_beta_ and pop again, one pop per bound really added, while the bottom element of a bound
// stack stays. The disequality check puts cur_beta_ back when it ends; build_model keeps the
// values its search reached and turns them into model_values_, which get_value reads. Eliminated
// variables have no usable entry in cur_beta_, so get_abstract_value derives theirs from the
// tableau and caches it until clear_abstract_value_cache.
void Solver::pop_top_bound(int x)
{
    std::vector<VariableBounds::BoundElement>& elements = var_bounds_[x].elements_;
    if (elements.size() > 1) {
        elements.pop_back();
    }
}

namespace {

// "%d " for each id.
std::string ids_text(const std::vector<int>& ids)
{
    std::string out;
    for (int id : ids) {
        out += std::to_string(id);
        out += ' ';
    }
    return out;
}

} // namespace

// One side of a violated disequality under a temporary bound; on failure the
// assignment goes back to the snapshot for every variable the check moved.
bool Solver::diseq_side(int k, int x, const DNumber& v, bool upper_side)
{
    // A strict side is a weak bound moved by one delta: for v = 5 the upper side is x <= 5 -
    // delta, the lower side x >= 5 + delta.
    DNumber bound = upper_side ? v - DNumber(0, 1) : v + DNumber(0, 1);
    if (debug_level_ >= 2) {
        trace(2, "constr: %d, %s: %s\n", k, upper_side ? "push_upper_bound" : "push_lower_bound",
              bound.to_str().c_str());
    }
    // A push need not add an element, so the size tells whether there is one to pop. Popping
    // blindly would remove a real bound of x.
    const size_t before = var_bounds_[x].elements_.size();
    try {
        if (upper_side) {
            push_upper_bound(k, &bound, true);
        } else {
            push_lower_bound(k, &bound, true);
        }
        // The bound goes whatever the outcome, but the values the check reached stay in cur_beta_
        // for the caller to keep or restore.
        const bool ok = do_check(cur_beta_);
        if (var_bounds_[x].elements_.size() > before) {
            pop_top_bound(x);
        }
        return ok;
    } catch (...) {
        // Interrupted: the temporary bound goes; the caller restores the values.
        if (var_bounds_[x].elements_.size() > before) {
            pop_top_bound(x);
        }
        throw;
    }
}

// True means that each violated disequality has a feasible side by itself; the temporary bounds
// are not held together, and cur_beta_ may still violate some on return. On false, conflict_ holds
// the sorted constraint ids that rule out both sides of one disequality.
bool Solver::do_check_disequalities()
{
    std::vector<int> saved_changed;
    // From here changed_vars_ lists only what the side checks move, which is what restore_moved
    // relies on. The caller's list comes back in finish.
    saved_changed.swap(changed_vars_);
    trace(1, "LA - do_check_disequalities:\n");
    // Copied at the first violated disequality, so a run in which none is violated copies no
    // assignment. restore_moved may run only after that.
    std::unique_ptr<Values> snapshot;
    auto restore_moved = [&] {
        for (int y : changed_vars_) {
            cur_beta_[y] = (*snapshot)[y];
        }
        changed_vars_.clear();
    };
    // Moves the reference out of conflict_proof_, so the next check cannot overwrite it; the
    // caller must release it or hand it on. Null when proofs are off.
    auto take_proof = [&]() -> LaProof* {
        LaProof* p = nullptr;
        if (proof_generation_) {
            p = conflict_proof_;
            conflict_proof_ = nullptr;
        }
        return p;
    };
    // Runs on normal and exceptional exit alike, and restores the whole assignment even after
    // success.
    auto finish = [&] {
        if (snapshot) {
            cur_beta_ = *snapshot;
        }
        changed_vars_.swap(saved_changed);
    };
    bool result = true;
    try {
        for (size_t i = active_diseqs_.size(); i-- > 0;) {
            const int k = active_diseqs_[i];
            const RangeConstraint& c = constraints_[k];
            const int x = c.var;
            const DNumber v = c.bound;
            if (debug_level_ >= 2) {
                trace(2, "disequality is: %d, var: %d, bound: %s\n", k, x, v.to_str().c_str());
            }
            // Compared with the values the last successful side left, so moving one variable may
            // already have settled a later disequality.
            if (cur_beta_[x] != v) {
                if (debug_level_ >= 2) {
                    trace(2, "  OK, cur_beta_[%d] = %s, bound = %s\n", x, cur_beta_[x].to_str().c_str(),
                          v.to_str().c_str());
                }
                continue;
            }
            if (!snapshot) {
                snapshot.reset(new Values(cur_beta_));
            }
            conflict_.clear();
            if (diseq_side(k, x, v, true)) {
                continue;
            }
            // Sorted and free of duplicates, as the binary search in the merge below needs. It is
            // a copy because the second side reuses conflict_.
            std::vector<int> ids(conflict_);
            std::sort(ids.begin(), ids.end());
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
            // The second side must start from the snapshot, not from the values where the first
            // side failed.
            restore_moved();
            LaProof* upper_proof = take_proof();
            conflict_.clear();
            if (debug_level_ >= 2) {
                const std::string text = ids_text(ids);
                trace(2, "conflict for upper bound: %s\nvar_bounds[%d]: %s, %s\n", text.c_str(), x,
                      lower(x).to_str().c_str(), upper(x).to_str().c_str());
                trace(2, "restored bounds: %s, %s\n", lower(x).to_str().c_str(), upper(x).to_str().c_str());
            }
            // One failed side is no conflict yet, since the other may still hold.
            in_conflict_ = false;
            bool lower_ok;
            try {
                lower_ok = diseq_side(k, x, v, false);
            } catch (...) {
                // The upper proof is held by a raw local pointer here, so an interrupted second
                // check would leak it.
                proof::Proof::release(upper_proof);
                throw;
            }
            if (lower_ok) {
                proof::Proof::release(upper_proof);
                continue;
            }
            restore_moved();
            LaProof* lower_proof = take_proof();
            if (debug_level_ >= 2) {
                const std::string text = ids_text(conflict_);
                trace(2, "conflict for lower bound: %s\nvar_bounds[%d]: %s, %s\n", text.c_str(), x,
                      lower(x).to_str().c_str(), upper(x).to_str().c_str());
                trace(2, "restored bounds: %s, %s\n", lower(x).to_str().c_str(), upper(x).to_str().c_str());
            }
            // The union explains the failure of both sides: {2, 5} merged with 5 and 3 gives {2,
            // 3, 5}.
            for (int id : conflict_) {
                auto at = std::lower_bound(ids.begin(), ids.end(), id);
                if (at == ids.end() || *at != id) {
                    ids.insert(at, id);
                }
            }
            conflict_.swap(ids);
            if (proof_generation_) {
                // The node takes over both local references.
                proof::Proof::release(conflict_proof_);
                LaNeq* neq = new LaNeq();
                neq->constraint = k;
                neq->lt_proof = upper_proof;
                neq->gt_proof = lower_proof;
                conflict_proof_ = neq;
            }
            if (debug_level_ >= 1) {
                const std::string text = ids_text(conflict_);
                trace(1, "LA - do_check_disequalities, conflict for disequality %d: %s\n", k, text.c_str());
            }
            // One refuted disequality is enough; the remaining ones are not tried.
            result = false;
            break;
        }
    } catch (...) {
        finish();
        throw;
    }
    // A disequality that failed on one side and held on the other can leave its first conflict
    // behind, so both are reset.
    if (result) {
        in_conflict_ = false;
        conflict_.clear();
    }
    finish();
    return result;
}

// Each record is one level of the search and fixes a side for the disequality at the same index.
// On success the pushed bounds stay in force and adjusted names their variables, one entry per
// bound, so the caller must pop once per entry. An exhausted search leaves adjusted as it was and
// no bound pushed.
void Solver::adjust_model_for_disequalities(std::vector<int>& adjusted, const DNumber& step)
{
    if (active_diseqs_.empty()) {
        return;
    }
    struct Record {
        int var;
        int constraint;
        DNumber bound;
        // The side where the value already lies is tried first; a value equal to the bound counts
        // as above.
        bool above;
        bool pushed;
        int state; // -1 no side tried, 1 first side in force, 0 second side in force
    };
    std::vector<Record> records;
    const int saved_level = deduction_level_;
    // Zero for the whole search; both the normal and the exceptional exit put the saved level
    // back.
    deduction_level_ = 0;
    // Pushes one side for the top record and checks it.
    auto try_side = [&](Record& r, bool lower_side) {
        const size_t before = var_bounds_[r.var].elements_.size();
        if (lower_side) {
            // The distance is step rather than a full delta: bound 3 with step delta/4 gives x >=
            // 3 + delta/4.
            DNumber b = r.bound + step;
            push_lower_bound(r.constraint, &b, true);
        } else {
            DNumber b = r.bound - step;
            push_upper_bound(r.constraint, &b, true);
        }
        // Remembered per record, since backtracking may pop only what this record added.
        r.pushed = var_bounds_[r.var].elements_.size() > before;
        return check(true);
    };
    auto second_side = [&](Record& r) {
        if (r.pushed) {
            pop_top_bound(r.var);
            r.pushed = false;
        }
        r.state = 0;
        in_conflict_ = false;
        return try_side(r, !r.above);
    };
    try {
        bool descending = true;
        for (;;) {
            if (descending) {
                // Every disequality has a side whose check passed, so the search is done.
                if (records.size() == active_diseqs_.size()) {
                    break;
                }
                const int k = active_diseqs_[records.size()];
                const RangeConstraint& c = constraints_[k];
                records.push_back(Record{c.var, k, c.bound, cur_beta_[c.var] >= c.bound, false, -1});
            }
            Record& r = records.back();
            bool ok = false;
            if (r.state == -1) {
                r.state = 1;
                ok = try_side(r, r.above);
                if (!ok) {
                    ok = second_side(r);
                }
            } else if (r.state == 1) {
                // Reached on the way back: all choices below the first side failed, so this record
                // flips. A record already on its second side falls through with ok false and is
                // dropped.
                ok = second_side(r);
            }
            if (ok) {
                descending = true;
                continue;
            }
            if (r.pushed) {
                pop_top_bound(r.var);
            }
            in_conflict_ = false;
            records.pop_back();
            descending = false;
            // Both sides of the first disequality are used up, so no combination works.
            if (records.empty()) {
                break;
            }
        }
    } catch (...) {
        // Interrupted: the temporary bounds go and the last committed values come back.
        for (size_t i = records.size(); i-- > 0;) {
            if (records[i].pushed) {
                pop_top_bound(records[i].var);
            }
        }
        for (int v : changed_vars_) {
            cur_beta_[v] = saved_beta_[v];
        }
        changed_vars_.clear();
        deduction_level_ = saved_level;
        throw;
    }
    for (size_t i = records.size(); i-- > 0;) {
        if (records[i].pushed) {
            adjusted.push_back(records[i].var);
        }
    }
    deduction_level_ = saved_level;
}

// Picks the step before the search. Starting from one delta, it shrinks to half of the smallest
// nonzero delta part found below it: an equation worth 2 + delta/2 gives the step delta/4.
// Constants are left out because they cannot change a delta part.
void Solver::adjust_model_for_disequalities(const std::vector<Equation>& eqs, std::vector<int>& adjusted)
{
    adjusted.clear();
    DNumber step(0, 1);
    for (const Equation& e : eqs) {
        // Outside equations have no row variable: every term counts.
        DNumber value;
        for (const Equation::VarCoeff& t : e) {
            value.add_scaled(cur_beta_[t.var], t.coeff);
        }
        if (value.is_inf() || value.d().is_zero()) {
            continue;
        }
        const QNumber d = abs(value.d());
        if (d < step.d()) {
            step = DNumber(QNumber(), d / QNumber(2L));
        }
    }
    adjust_model_for_disequalities(adjusted, step);
}

// Only the moved values in cur_beta_ remain; the bounds that led there are popped again.
void Solver::adjust_model_for_disequalities()
{
    adjusted_vars_.clear();
    adjust_model_for_disequalities(std::vector<Equation>(), adjusted_vars_);
    for (int x : adjusted_vars_) {
        pop_top_bound(x);
    }
    adjusted_vars_.clear();
}

// Zero here means zero for every delta: both the delta part and the rational part with the
// constant must vanish. A variable beyond the end of values adds nothing to the sum.
bool Solver::eval_to_zero(const Equation& e, const Values& values) const
{
    DNumber sum;
    for (const Equation::VarCoeff& t : e) {
        if (static_cast<size_t>(t.var) < values.size()) {
            sum.add_scaled(values.at(t.var), t.coeff);
        }
    }
    if (sum.is_inf() || !sum.d().is_zero()) {
        return false;
    }
    const QNumber* c = e.constant();
    return c == nullptr ? sum.r().is_zero() : (sum.r() + *c).is_zero();
}

// Throws when a disequality stays violated or no tried delta avoids all collisions. The temporary
// bounds are popped on both of these paths.
void Solver::build_model(const std::vector<Equation>& eqs)
{
    model_values_.clear();
    adjusted_vars_.clear();
    adjust_model_for_disequalities(eqs, adjusted_vars_);
    // An exhausted search leaves a disequality broken: no delta can mend that.
    for (int k : active_diseqs_) {
        const RangeConstraint& c = constraints_[k];
        if (cur_beta_[c.var] == c.bound) {
            for (int x : adjusted_vars_) {
                pop_top_bound(x);
            }
            adjusted_vars_.clear();
            Exception e("build_model");
            e << ": too many iterations";
            throw e;
        }
    }
    // The assignment holds stale values for eliminated variables; their
    // equations give the real ones, else an equation that is identically
    // zero would look non-zero and collide at every delta.
    const auto& elim = tableau_.eliminated();
    Values abstract = cur_beta_;
    for (const auto& entry : elim) {
        // The list keeps entries of variables that were brought back, since uneliminate erases
        // only their index; such entries must be skipped.
        if (tableau_.is_eliminated(entry.first)) {
            get_abstract_value(entry.first, &abstract[entry.first]);
        }
    }
    // Decided on symbolic values before delta is known, so that only equations that are not
    // identically zero count as collisions later.
    std::vector<bool> zero(eqs.size());
    for (size_t j = 0; j < eqs.size(); ++j) {
        zero[j] = eval_to_zero(eqs[j], abstract);
    }
    // Every variable with a value or a bound gets a model value. The maps are
    // read, not grown: a slot touched past the end doubles a map, and the two
    // maps then doubled each other at every model built.
    const int n = static_cast<int>(std::max(cur_beta_.size(), var_bounds_.size()));
    const DNumber none;
    auto beta = [&](int x) -> const DNumber& { return cur_beta_.contains(x) ? cur_beta_.at(x) : none; };
    QNumber delta(1L);
    bool have_delta = false;
    for (int x = 1; x < static_cast<int>(var_bounds_.size()); ++x) {
        const DNumber& v = beta(x);
        const VariableBounds::BoundElement& top = var_bounds_.at(x).top();
        auto candidate = [&](const QNumber& q) {
            // The first candidate replaces the initial 1 even if it is larger, so delta may exceed
            // 1; later ones only lower it.
            if (!have_delta || q < delta) {
                delta = q;
                have_delta = true;
            }
        };
        // Only a bound with a smaller rational part and a larger delta part can be overtaken. For
        // v = 2 - delta and lower bound 1 + delta the limit is (2 - 1) / (1 + 1) = 1/2, where both
        // are 3/2. The upper bound below is the mirror case.
        if (!top.lower.is_inf() && top.lower.r() < v.r() && v.d() < top.lower.d()) {
            candidate((v.r() - top.lower.r()) / (top.lower.d() - v.d()));
        }
        if (!top.upper.is_inf() && v.r() < top.upper.r() && top.upper.d() < v.d()) {
            candidate((top.upper.r() - v.r()) / (v.d() - top.upper.d()));
        }
    }
    // Popped only after the scan, so that delta also respects the sides chosen for the
    // disequalities.
    for (int x : adjusted_vars_) {
        pop_top_bound(x);
    }
    adjusted_vars_.clear();

    std::map<DNumber, std::vector<int>> groups;
    for (int x = 1; x < n; ++x) {
        DNumber a;
        if (get_abstract_value(x, &a)) {
            groups[a].push_back(x);
        }
    }
    // Reaches eliminated variables with ids of n or more. Those below n are entered twice, which
    // does no harm since only the front of each group is read.
    for (size_t i = elim.size(); i-- > 0;) {
        const int x = elim[i].first;
        DNumber a;
        if (tableau_.is_eliminated(x) && get_abstract_value(x, &a)) {
            groups[a].push_back(x);
        }
    }
    // With n = 10, attempts 0 to 100 try up to 101 deltas before giving up.
    const int limit = std::max(100, n);
    for (int attempt = 0;; ++attempt) {
        for (int x = 1; x < n; ++x) {
            const DNumber& v = beta(x);
            model_values_[x] = v.r() + delta * v.d();
        }
        // Backwards because an eliminated row may name variables eliminated later, whose values
        // must be ready first. This also overwrites the stale values set just above.
        for (size_t i = elim.size(); i-- > 0;) {
            const int x = elim[i].first;
            if (!tableau_.is_eliminated(x)) {
                continue;
            }
            QNumber sum;
            for (const Equation::VarCoeff& t : *tableau_.get_eliminated_equation(x)) {
                if (t.var == x) {
                    continue;
                }
                auto found = model_values_.find(t.var);
                if (found != model_values_.end()) {
                    sum += t.coeff * found->second;
                }
            }
            model_values_[x] = sum;
        }
        // Variables of distinct abstract values must get distinct values:
        // sorted, so that each check is linear in the groups (comparing every
        // pair made each model of an incremental run quadratic in its size).
        std::vector<QNumber> values;
        values.reserve(groups.size());
        for (auto const& g : groups) {
            values.push_back(model_values_[g.second.front()]);
        }
        std::sort(values.begin(), values.end());
        // Equal neighbours are two distinct abstract values that met: 1 and delta collide at delta
        // = 1 but not at 1/2.
        bool collision = std::adjacent_find(values.begin(), values.end()) != values.end();
        for (size_t j = 0; j < eqs.size() && !collision; ++j) {
            if (zero[j]) {
                continue;
            }
            QNumber s;
            for (const Equation::VarCoeff& t : eqs[j]) {
                s += t.coeff * model_values_[t.var];
            }
            const QNumber* c = eqs[j].constant();
            collision = (c == nullptr ? s : s + *c).is_zero();
        }
        // A disequality the delta-rational model keeps may still meet its value at this delta.
        for (size_t i = 0; i < active_diseqs_.size() && !collision; ++i) {
            const RangeConstraint& c = constraints_[active_diseqs_[i]];
            // With bound 3, x = 2 + delta differs symbolically but meets it at delta = 1.
            if (!c.bound.is_inf() && model_values_[c.var] == c.bound.r() + delta * c.bound.d()) {
                collision = true;
            }
        }
        if (!collision) {
            return;
        }
        if (attempt >= limit) {
            Exception e("build_model");
            e << ": too many iterations";
            throw e;
        }
        model_values_.clear();
        // Halving keeps delta positive and below the limits found from the bounds, so these need
        // no second check.
        delta = delta / QNumber(2L);
    }
}

// Recursion ends because an eliminated row names, besides its own variable, only variables still
// in the tableau or eliminated later. Returns false and leaves out untouched when x has no value.
bool Solver::get_abstract_value(int x, DNumber* out)
{
    auto cached = abstract_value_cache_.find(x);
    if (cached != abstract_value_cache_.end()) {
        *out = cached->second;
        return true;
    }
    if (!tableau_.is_eliminated(x)) {
        if (static_cast<size_t>(x) < cur_beta_.size()) {
            *out = cur_beta_[x];
            return true;
        }
        return false;
    }
    DNumber sum;
    for (const Equation::VarCoeff& t : *tableau_.get_eliminated_equation(x)) {
        DNumber v;
        // A term whose variable has no value counts as zero, as in build_model.
        if (t.var != x && get_abstract_value(t.var, &v)) {
            sum.add_scaled(v, t.coeff);
        }
    }
    abstract_value_cache_[x] = sum;
    *out = sum;
    return true;
}

// Cached sums depend on cur_beta_ and on the eliminated rows, and the cache is consulted before
// either, so it must be emptied when they change.
void Solver::clear_abstract_value_cache()
{
    if (!abstract_value_cache_.empty()) {
        abstract_value_cache_.clear();
    }
}

bool Solver::get_value(int x, QNumber* out)
{
    auto found = model_values_.find(x);
    if (found == model_values_.end()) {
        return false;
    }
    *out = found->second;
    return true;
}

bool Solver::get_floor_value(int x, QNumber* out)
{
    *out = cur_beta_[x].floor();
    return true;
}

DNumber* Solver::get_lower_bound(int x, DNumber* out)
{
    *out = lower(x);
    return out;
}

DNumber* Solver::get_upper_bound(int x, DNumber* out)
{
    *out = upper(x);
    return out;
}

// Compares delta-rational values, not the rational model, and is false if either variable has no
// value.
bool Solver::are_equal(int x, int y)
{
    DNumber a, b;
    return get_abstract_value(x, &a) && get_abstract_value(y, &b) && full_cmp(a, b) == 0;
}

// Sorted ids without duplicates: a stack holding 7, 3, 7 gives {3, 7}.
std::vector<int> Solver::get_constraints_on_stack() const
{
    std::vector<int> ids;
    for (size_t i = constraint_stack_.size(); i-- > 0;) {
        const int id = constraint_stack_[i].first;
        auto at = std::lower_bound(ids.begin(), ids.end(), id);
        if (at == ids.end() || *at != id) {
            ids.insert(at, id);
        }
    }
    return ids;
}

} // namespace la
} // namespace bron
