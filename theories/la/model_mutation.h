// Model mutation for theory combination: interface variables that share a
// value with another interface variable move, one at a time, to values of
// their own inside intervals that keep every bound of their column's rows.
// A template over the integer test, so that the integer layer reuses it.
#ifndef BRON_THEORIES_LA_MODEL_MUTATION_H
#define BRON_THEORIES_LA_MODEL_MUTATION_H

#include <map>
#include <utility>
#include <vector>

#include "foundation/hashtable.h"
#include "theories/la/linear_term_mapper.h"
#include "theories/la/simplex.h"

namespace bron {

class TermManager;

namespace la {

// Integer variables of the LA theory solver: those whose term has type Int.
struct IntVarTest {
    TermManager* term_manager_;
    LinearTermMapper* mapper_;
    // Whether v is an integer variable.
    bool operator()(int v) const;
};

// Whether atom relates two integer terms (its first two arguments have type Int).
bool is_integer_atom(Term_ const* atom, TermManager const* term_manager);

template <typename It, typename IntTest>
bool Solver::beta_is_integral(It first, It last, const IntTest& test)
{
    for (; first != last; ++first) {
        const int v = *first;
        if (test(v)) {
            const DNumber& value = cur_beta_[v];
            if (!value.d().is_zero() || !value.r().is_integral()) {
                return false;
            }
        }
    }
    return true;
}

template <typename IntTest>
void Solver::do_model_mutation(const IntTest& test)
{
    if (interface_vars_.empty()) {
        return;
    }
    // The assignment is consistent here: entries of to_check_ within their
    // bounds are stale, and would make every move look like a violation.
    std::vector<int> stale;
    for (int b : to_check_) {
        if (!out_of_bounds(b, cur_beta_[b])) {
            stale.push_back(b);
        }
    }
    to_check_.erase(stale.data(), stale.data() + stale.size());

    auto movable = [&](int v) { return !tableau_.is_basic(v) && !tableau_.is_eliminated(v); };
    // Step 1: the interval each movable variable can take alone.
    hsh::HashMap<int, std::pair<DNumber, DNumber>> limits;
    for (int v : interface_vars_) {
        if (!movable(v)) {
            continue;
        }
        DNumber lo = DNumber::minus_inf, hi = DNumber::plus_inf;
        auto raise = [&](const DNumber& t) {
            if (t > lo) {
                lo = t;
            }
        };
        auto lower_to = [&](const DNumber& t) {
            if (t < hi) {
                hi = t;
            }
        };
        const DNumber beta_v = cur_beta_[v];
        for (int b : tableau_.get_col(v)) {
            const QNumber& a = tableau_.get_row(b)->coeff(v);
            const DNumber lb = lower(b), ub = upper(b);
            if (lb.is_inf() && ub.is_inf()) {
                continue;
            }
            pivot_coeff_inverse_ = a.inv();
            if (!ub.is_inf()) {
                const DNumber t = beta_v + (ub - cur_beta_[b]) * pivot_coeff_inverse_;
                a.sign() > 0 ? lower_to(t) : raise(t);
            }
            if (!lb.is_inf()) {
                const DNumber t = beta_v + (lb - cur_beta_[b]) * pivot_coeff_inverse_;
                a.sign() > 0 ? raise(t) : lower_to(t);
            }
        }
        if (!lower(v).is_inf()) {
            raise(lower(v));
        }
        if (!upper(v).is_inf()) {
            lower_to(upper(v));
        }
        if (test(v)) {
            if (!lo.is_inf()) {
                const QNumber& r = lo.r();
                lo = DNumber(!r.is_integral() ? r.floor() + QNumber(1L) : (lo.d().sign() > 0 ? r + QNumber(1L) : r));
            }
            if (!hi.is_inf()) {
                const QNumber& r = hi.r();
                hi = DNumber(!r.is_integral() ? r.floor() : (hi.d().sign() < 0 ? r - QNumber(1L) : r));
            }
        }
        limits[v] = std::make_pair(lo, hi);
    }

    // Step 2: which values are taken, and by whom.
    std::map<DNumber, VarSet> classes;
    DNumber min_val, max_val;
    bool first = true;
    for (int v : interface_vars_) {
        const DNumber& value = cur_beta_[v];
        classes[value].insert(v);
        if (first || value < min_val) {
            min_val = value;
        }
        if (first || value > max_val) {
            max_val = value;
        }
        first = false;
    }
    min_val = DNumber(min_val.floor());
    max_val = DNumber(max_val.floor() + QNumber(1L));

    // Eliminated integer variables follow a move through their equations: a
    // move must leave them integral too, as the integer check wants them.
    std::vector<int> eliminated_ints;
    for (const auto& entry : tableau_.eliminated()) {
        if (tableau_.is_eliminated(entry.first) && test(entry.first)) {
            eliminated_ints.push_back(entry.first);
        }
    }
    auto eliminated_integral = [&]() {
        clear_abstract_value_cache();
        bool integral = true;
        for (int x : eliminated_ints) {
            DNumber value;
            if (get_abstract_value(x, &value) && (!value.d().is_zero() || !value.r().is_integral())) {
                integral = false;
                break;
            }
        }
        clear_abstract_value_cache();
        return integral;
    };

    // A move must not put a disequality on its excluded value: only the
    // delta of a strict side would take it off again, and no integer has one.
    std::vector<int> kept_diseqs;
    auto off_excluded = [&](int k) {
        const RangeConstraint& c = constraints_[k];
        DNumber value;
        return !get_abstract_value(c.var, &value) || full_cmp(value, c.bound) != 0;
    };
    clear_abstract_value_cache();
    for (int k : active_diseqs_) {
        if (off_excluded(k)) {
            kept_diseqs.push_back(k);
        }
    }
    auto diseqs_kept = [&]() {
        if (kept_diseqs.empty()) {
            return true;
        }
        clear_abstract_value_cache();
        bool kept = true;
        for (int k : kept_diseqs) {
            if (!off_excluded(k)) {
                kept = false;
                break;
            }
        }
        clear_abstract_value_cache();
        return kept;
    };

    // Step 3: move shared values apart.
    const DNumber one(1, 0), delta(0, 1);
    bool changed = false;
    for (int v : interface_vars_) {
        if (!movable(v)) {
            continue;
        }
        const DNumber old = cur_beta_[v];
        if (classes[old].size() == 1) {
            continue;
        }
        const std::pair<DNumber, DNumber> range = limits[v];
        auto accept = [&](const DNumber& n) {
            update(v, n, cur_beta_);
            const VarSet& col = tableau_.get_col(v);
            if (to_check_.size() == 0 && beta_is_integral(col.begin(), col.end(), test) && eliminated_integral() &&
                diseqs_kept()) {
                classes[old].erase(v);
                classes[n].insert(v);
                changed = true;
                return true;
            }
            update(v, old, cur_beta_);
            return false;
        };
        if (range.first.is_inf()) {
            const DNumber n = min_val - one;
            if (accept(n)) {
                min_val = n;
            }
        } else if (range.second.is_inf()) {
            const DNumber n = max_val + one;
            if (accept(n)) {
                max_val = n;
            }
        } else {
            // At most 100 candidates, integer or not: an integer interval can be huge.
            const DNumber& step = test(v) ? one : delta;
            DNumber n = range.first;
            for (int tried = 0; tried < 100 && n <= range.second; ++tried, n = n + step) {
                auto taken = classes.find(n);
                if (taken != classes.end()) {
                    continue;
                }
                if (accept(n)) {
                    break;
                }
            }
        }
    }

    // Step 4: the moved assignment is the one backtracking returns to.
    for (int v : changed_vars_) {
        saved_beta_[v] = cur_beta_[v];
    }
    changed_vars_.clear();
    if (changed) {
        clear_abstract_value_cache();
    }
}

} // namespace la
} // namespace bron

#endif
