// Choice of the next decision literal.
#include "dpll/dpll_solver.h"
#include "dpll/ghost_filter.h"
#include "terms/term.h"

namespace bron {

using dpll::Clause;
using dpll::Lit;

// One linear congruential step: the new state goes back to random_seed_, and the result is bits 16
// to 47 of the sum. Adding or dropping a call shifts the numbers later decisions get.
std::uint32_t DpllSolver::random_draw()
{
    std::uint64_t x = random_seed_ * 25214903917ull + 11;
    random_seed_ = x & 0xfffdffffffffffffull;
    return static_cast<std::uint32_t>(x >> 16);
}

bool DpllSolver::eligible(int v) const
{
    return v >= 0 && v < next_var() && assigns_[v] == l_Undef && decision_[v] != 0 && !pp_has_been_eliminated(v);
}

// A preferred phase wins over a random sign, which wins over the saved polarity. A saved value
// other than 1 gives true, so the 4 stored by pick_branch_lit leads to a positive literal.
lbool DpllSolver::sign_for(int v, bool random_polarity)
{
    lbool pref = preferred_phase_[v];
    if (pref == l_True || pref == l_False) {
        return pref;
    }
    if (random_polarity) {
        return (random_draw() & 1) != 0 ? l_False : l_True;
    }
    return polarity_[v] == 1 ? l_False : l_True;
}

void DpllSolver::lead_unbumped(int var)
{
    // A trace of the increment: above every variable no conflict has bumped,
    // below every one a conflict has.
    double const trace = var_inc_ * 1e-10;
    if (var < 0 || var >= next_var() || activity_[var] >= trace) {
        return;
    }
    activity_[var] = trace;
    if (order_heap_.in_heap(var)) {
        order_heap_.decrease(var);
    }
}

Lit DpllSolver::pick_branch_lit()
{
    for (int v : preferred_) {
        // Unlike eligible, this test does not look at decision_, so a preferred variable is taken
        // even when it is not marked for decisions.
        if (v >= 0 && v < next_var() && assigns_[v] == l_Undef && !pp_has_been_eliminated(v)) {
            return dpll::mk_lit(v, sign_for(v, false) == l_False);
        }
    }
    int next = -1;
    bool random_polarity = false;
    std::uint32_t r = random_draw();
    // The remainder is at most 2147483646, so the fraction lies in [0, 1): a frequency of 0 never
    // passes, while 1 passes whenever the heap has entries.
    if (config_->branching_random_frequency > (r % 2147483647u) / 2147483647.0 && !order_heap_.empty()) {
        std::uint32_t d = random_draw();
        int v = order_heap_[d % static_cast<std::uint32_t>(order_heap_.size())];
        if (eligible(v)) {
            ++stats_.random_decisions;
            random_polarity = config_->branching_random_ignore_polarity;
            if (config_->branching_random_invalidate_phase_cache) {
                polarity_[v] = 4;
            }
            next = v;
        }
    }
    while (true) {
        while (next < 0 || !eligible(next)) {
            if (order_heap_.empty()) {
                return dpll::lit_Undef;
            }
            next = order_heap_.remove_min();
        }
        if (config_->ghost_filtering && ghost_filter_ != nullptr && ghost_filter_->is_ghost(next)) {
            // A ghost is parked here and next goes back to -1, which makes the inner loop pop
            // another candidate. If only ghosts remain, the result is lit_Undef although variables
            // are still unassigned.
            deferred_heap_vars_.push_back(next);
            next = -1;
            continue;
        }
        break;
    }
    Lit lit = dpll::mk_lit(next, sign_for(next, random_polarity) == l_False);
    if (log_on(3)) {
        log_begin() << "branching on: " << dpll::outlit{lit};
        Term_ const* t = static_cast<std::size_t>(next) < var_to_term_.size() ? var_to_term_[next] : nullptr;
        if (t != nullptr && log_on(4)) {
            *logger_ << loglevel(4) << " (" << t->to_shallow_str() << ")";
        }
        log_level_ = 3;
        *logger_ << loglevel(3);
        log_end();
    }
    return lit;
}

} // namespace bron
