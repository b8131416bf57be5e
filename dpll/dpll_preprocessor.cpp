// The preprocessor's driver: variables, the rounds that run the techniques,
// the upkeep of the engine's clause lists after a round and the consistency
// checks. Each technique has its own file (dpll_preprocessor_*.cpp). All of
// them work on the engine's own clause records, so nothing is copied between
// the two; a clause's state says where it is listed
// (dpll_preprocessor_clause_states.cpp).

#include "dpll/dpll_preprocessor.h"

#include <algorithm>
#include <iomanip>

#include "dpll/dpll_preprocessor_engine.h"
#include "dpll/dpll_solver.h"
#include "foundation/system_utils.h"

namespace bron {

using dpll::Clause;
using dpll::Lit;
using dpll::lit_Undef;
using dpll::neg;
using dpll::sign;
using dpll::var;
using namespace pp_engine;

bool DpllPreprocessor::propagate_ok()
{
    Clause* confl = engine_.propagate();
    if (confl == nullptr) {
        return true;
    }
    // The conflict holds while the points up to its highest level are open.
    note_false_clause(*confl);
    // propagate hands over one reference to its conflict clause.
    dpll::release(confl);
    return false;
}

// The pending lists hold a reference to each clause they list: a clause can
// stop being active, and lose its last other holder, while it waits there.
void DpllPreprocessor::pend(std::vector<Clause*>& list, Clause* c)
{
    c->retain();
    list.push_back(c);
}

void DpllPreprocessor::unpend_all()
{
    for (std::vector<Clause*>* list : {&pending_units_, &pending_shortened_}) {
        for (Clause* c : *list) {
            dpll::release(c);
        }
        list->clear();
    }
}

// ---------------------------------------------------------------------------
// Lifecycle and variables
// ---------------------------------------------------------------------------

DpllPreprocessor::DpllPreprocessor(Configuration::Dpll::Preprocessor* settings, DpllSolver& engine)
    : settings_(settings),
      engine_(engine),
      elim_heap_(ElimLt(occ_count_)),
      grow_limit_(settings->elimination_grow_limit),
      clause_size_limit_(settings->clause_size_limit),
      subsumption_size_limit_(settings->subsumption_size_limit),
      strengthen_in_place_(!engine.config()->store_tlemmas)
{
    ignored_.emplace_back();
}

DpllPreprocessor::~DpllPreprocessor()
{
    // The engine releases its problem clauses after this: leave it only
    // clauses whose list reference is still its own.
    clean_solver_database();
    for (Clause* c : subsumption_queue_) {
        dpll::release(c);
    }
    unpend_all();
    std::size_t lits = std::min(occs_.size(), 2 * static_cast<std::size_t>(nvars(engine_)));
    for (std::size_t l = 0; l < lits; ++l) {
        ReallocVector<Clause*>& v = occs_[static_cast<int>(l)];
        for (Clause* c : v) {
            dpll::release(c);
        }
        v.clear();
    }
    for (auto* side : {&saved_pos_, &saved_neg_}) {
        for (ReallocVector<Clause*>& v : *side) {
            for (Clause* c : v) {
                dpll::release(c);
            }
            v.clear();
        }
    }
    for (std::vector<Clause*>& v : ignored_) {
        for (Clause* c : v) {
            dpll::release(c);
        }
    }
    for (RewriteStep* s : rewrite_stack_) {
        delete s;
    }
}

bool DpllPreprocessor::eligible(int v) const
{
    return !frozen_[v] && step_index_[v] == -1 && value(engine_, v) == l_Undef && !skip_[v] && parked_[v] == 0;
}

void DpllPreprocessor::update_heap(int v)
{
    if (elim_heap_.in_heap(v) || eligible(v)) {
        elim_heap_.update(v);
    }
}

void DpllPreprocessor::new_var()
{
    int v = nvars(engine_) - 1;
    frozen_.push_back(false);
    skip_.push_back(false);
    touched_.push_back(false);
    occs_.init(2 * v);
    occs_.init(2 * v + 1);
    occ_count_.push_back(0);
    occ_count_.push_back(0);
    saved_pos_.emplace_back();
    saved_neg_.emplace_back();
    step_index_.push_back(-1);
    parked_.push_back(0);
    // A removed variable of the same number may still sit in the heap:
    // update re-seats it instead of inserting it twice.
    if (eligible(v)) {
        elim_heap_.update(v);
    }
}

void DpllPreprocessor::pop_var()
{
    int n = nvars(engine_);
    int v = n - 1;
    occ_count_.pop_back();
    occ_count_.pop_back();
    for (int k = 0; k < 2; ++k) {
        occs_.clean_all();
        occs_.pop_last();
    }
    frozen_.pop_back();
    touched_.pop_back();
    skip_.pop_back();
    int idx = step_index_.back();
    step_index_.pop_back();
    parked_.pop_back();
    for (auto* side : {&saved_pos_, &saved_neg_}) {
        for (Clause* c : side->back()) {
            dpll::release(c);
        }
        side->pop_back();
    }
    recent_boundary_ = n - 1;
    if (idx != -1 && static_cast<std::size_t>(idx) < elim_steps_.size()) {
        elim_steps_[idx]->active = false;
    }
    // A pending re-elimination must not point at a variable that is gone.
    if (first_touched_elim_ >= v) {
        first_touched_elim_ = 0;
    }
    if (last_touched_elim_ >= v) {
        last_touched_elim_ = 0;
    }
    widen_touched_range();
}

bool DpllPreprocessor::is_bt_point(int v) const { return engine_.btpoint_vars_.count(v) != 0; }

bool DpllPreprocessor::is_pending_unit_clause(int v) const
{
    for (Clause* c : pending_units_) {
        if (c->size() != 0 && var((*c)[0]) == v) {
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Preprocessing runs
// ---------------------------------------------------------------------------

void DpllPreprocessor::reset_elimination_stats()
{
    stats_.reeliminated = 0;
    stats_.elimination_calls = 0;
    stats_.eliminated_vars = 0;
    stats_.clauses_added = 0;
    stats_.clauses_removed = 0;
    stats_.half_subsumption_checks = 0;
    stats_.full_subsumption_checks = 0;
    stats_.subsumptions = 0;
    stats_.strengthened_clauses = 0;
}

bool DpllPreprocessor::boolean_preprocessing()
{
    if (decision_level(engine_) != num_bt_points(engine_)) {
        return true;
    }
    PP_LOG(engine_, 2, "starting preprocessing with " << elim_heap_.size() << " candidates");
    double t0 = get_cpu_time_sec();
    bool r = boolean_preprocessing_loop();
    // What the round queued (a clause strengthened to one literal, which is
    // never watched, or one unit or false under the points) is asserted now:
    // the search goes on above the points, where a model could pass it by.
    if (r && has_pending_work() && !engine_.pending_theory_lemmas()) {
        r = add_pending_shortend_clauses();
    }
    clean_solver_database();
    clean_learnt_clauses(engine_.learnts_);
    double t1 = get_cpu_time_sec();
    if ((stats_.eliminated_vars != 0 || stats_.subsumptions != 0 || stats_.strengthened_clauses != 0 ||
         stats_.clauses_removed != 0) &&
        engine_.get_stats().checks % settings_->elimination_phase == 0) {
        print_stats(t1 - t0, !r);
    }
    recent_boundary_ = nvars(engine_);
    return r;
}

bool DpllPreprocessor::boolean_preprocessing_loop()
{
    if (engine_.pending_theory_lemmas()) {
        return true;
    }
    if (!add_pending_shortend_clauses()) {
        return false;
    }
    occs_.clean_all();
    reset_elimination_stats();
    if (!backward_subsumption_check() || !perform_reelimination()) {
        return false;
    }
    if (engine_.get_stats().checks % settings_->elimination_phase != 0) {
        return true;
    }
    for (;;) {
        if (!backward_subsumption_check()) {
            return false;
        }
        while (!elim_heap_.empty()) {
            if (!backward_subsumption_check()) {
                return false;
            }
            int v = elim_heap_.remove_min();
            if (v >= nvars(engine_) || step_index_[v] != -1 || value(engine_, v) != l_Undef || frozen_[v] ||
                skip_[v] || parked_[v] != 0 || is_pending_unit_clause(v) ||
                (settings_->elimination_recent_vars_only && v < recent_boundary_)) {
                continue;
            }
            if (!eliminate(v)) {
                return false;
            }
        }
        if (subsumption_queue_.empty()) {
            gather_touched_clauses();
        }
        if (subsumption_queue_.empty()) {
            DpllSolver& e = engine_;
            e.order_heap().filter([&e](int x) {
                return x < e.next_var() && e.value(x) == l_Undef && e.decision_var(x);
            });
            return true;
        }
    }
}

// ---------------------------------------------------------------------------
// Database upkeep after a round
// ---------------------------------------------------------------------------

void DpllPreprocessor::mark_satisfied_clauses_as_dropped()
{
    std::vector<Lit> const& trail = engine_.trail();
    for (; trail_mark_ < trail.size(); ++trail_mark_) {
        Lit a = trail[trail_mark_];
        ReallocVector<Clause*>& list = occs_[a];
        for (std::size_t i = 0; i < list.size(); ++i) {
            Clause* c = list[i];
            if (c->state() != ACTIVE) {
                dpll::release(c);
                continue;
            }
            int lvl = 0;
            Lit unit = lit_Undef;
            switch (check_satsified(*c, lvl, unit)) {
            case 2:
                make_active_clause_ignored(c, static_cast<unsigned long>(lvl), true);
                break;
            case 3:
                make_active_clause_locked(c, static_cast<unsigned long>(lvl), true);
                break;
            case 4:
                make_active_clause_dropped(c, true);
                break;
            default:
                // Cannot happen for a clause holding a true literal; keep
                // the entry's reference balanced all the same.
                dpll::release(c);
                occs_.smudge(a);
                break;
            }
        }
        list.clear();
        touched_[var(a)] = true;
    }
}

bool DpllPreprocessor::add_pending_shortend_clauses()
{
    if (pending_units_.empty() && pending_shortened_.empty()) {
        return true;
    }
    engine_.cancel_until(0);
    for (Clause* u : pending_units_) {
        if (u->has_extension() && u->state() != ACTIVE) {
            continue;
        }
        bool sat = false;
        bool all_false = true;
        for (Lit l : *u) {
            int t = tv(engine_, l);
            if (t == 0) {
                sat = true;
            }
            if (t != 1) {
                all_false = false;
            }
        }
        if (sat) {
            continue;
        }
        if (u->size() == 0 || all_false) {
            note_false_clause(*u);
            return false;
        }
        // The clause was unit with its open literal first when it was queued, but
        // a propagation above the root may have reordered it since (a conflict on
        // it while that literal was false at a level now undone).
        if (!engine_.unit_literal_first(*u)) {
            continue;
        }
        engine_.unchecked_enqueue((*u)[0], u);
    }
    if (!propagate_ok()) {
        return false;
    }
    std::vector<Lit> const& labels = engine_.btpoint_labels_;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        Lit label = labels[i];
        if (value(engine_, var(label)) != l_Undef) {
            // Labels only occur negated: this one is implied false, so the
            // points from its own on cannot all hold.
            int k = static_cast<int>(i) + 1;
            if (engine_.unsat_marker_ < 0 || engine_.unsat_marker_ > k) {
                engine_.unsat_marker_ = k;
            }
            return false;
        }
        engine_.new_decision_level();
        engine_.unchecked_enqueue(label, nullptr);
        if (!propagate_ok()) {
            return false;
        }
    }
    unpend_all();
    return true;
}

void DpllPreprocessor::clean_solver_database()
{
    std::vector<Clause*>& cs = engine_.clauses_;
    std::size_t j = 0;
    for (std::size_t i = 0; i < cs.size(); ++i) {
        Clause* c = cs[i];
        if (!c->has_extension() || c->state() == ACTIVE) {
            cs[j++] = c;
        } else if (c->state() == DROPPED) {
            dpll::release(c);
        }
    }
    cs.resize(j);
}

void DpllPreprocessor::clean_learnt_clauses(std::vector<Clause*>& learnts)
{
    std::size_t removed = 0;
    std::size_t j = 0;
    for (std::size_t i = 0; i < learnts.size(); ++i) {
        Clause* c = learnts[i];
        // A glue clause stays while satisfied, not once it mentions an
        // eliminated variable: it could assign that variable while a
        // re-elimination is pending, a value the model extension overrides.
        bool glue = (c->lbd() == 1 || c->lbd() == 2) && !mentions_eliminated_var(*c);
        if (glue || locked(*c) || c->size() == 0 || !should_drop_learnt_clause(*c)) {
            learnts[j++] = c;
            continue;
        }
        if (engine_.remove_clause(*c, true)) {
            ++removed;
        } else {
            learnts[j++] = c;
        }
    }
    learnts.resize(j);
    PP_LOG(engine_, learnt_cleaning_log_level_, "We could remove " << removed
                                            << " learnt clauses that now have become obsolete ..");
}

void DpllPreprocessor::print_stats(double seconds, bool unsat)
{
    PP_LOG(engine_, 2, "number of calls to the elimination method: " << stats_.elimination_calls);
    PP_LOG(engine_, 2, "number of eliminated vars: " << stats_.eliminated_vars);
    PP_LOG(engine_, 2, "subsumption calls: "
                   << (stats_.half_subsumption_checks + stats_.full_subsumption_checks) << " ("
                   << stats_.half_subsumption_checks << " half, " << stats_.full_subsumption_checks << " full)");
    PP_LOG(engine_, 2, "number of subsumptions: " << stats_.subsumptions);
    PP_LOG(engine_, 2, "strengthened clauses: " << stats_.strengthened_clauses);
    PP_LOG(engine_, 2, "clauses added: " << stats_.clauses_added);
    PP_LOG(engine_, 2, "clauses removed: " << stats_.clauses_removed);
    PP_LOG(engine_, 2, "elapsed time: " << std::fixed << std::setprecision(3) << seconds << " s");
    PP_LOG(engine_, 2, "result: " << engine_.order_heap().size() << " vars, " << engine_.clauses_.size()
                   << " clauses");
    if (unsat) {
        PP_LOG(engine_, 2, "simplification resulted in UNSAT classification");
    }
}

// ---------------------------------------------------------------------------
// Diagnostics
// ---------------------------------------------------------------------------

bool DpllPreprocessor::is_pending(Clause& c) const
{
    if (c.has_extension() && c.state() != ACTIVE) {
        return false;
    }
    unsigned undef = 0;
    unsigned falses = 0;
    for (Lit l : c) {
        int t = tv(engine_, l);
        if (t & 2) {
            ++undef;
        } else if (t == 1) {
            ++falses;
        }
    }
    return undef == 1 && falses + 1 == c.size();
}

bool DpllPreprocessor::is_unit(Clause& c) const
{
    unsigned trues = 0;
    unsigned falses = 0;
    for (Lit l : c) {
        int t = tv(engine_, l);
        if (t == 0) {
            ++trues;
        } else if (t == 1) {
            ++falses;
        }
    }
    return trues == 1 && falses + 1 == c.size();
}

bool DpllPreprocessor::mentions_eliminated_var(Clause const& c) const
{
    for (Lit l : c) {
        if (has_been_eliminated(var(l))) {
            return true;
        }
    }
    return false;
}

bool DpllPreprocessor::should_drop_learnt_clause(Clause& c) const
{
    for (Lit l : c) {
        if (is_true(engine_, l) || has_been_eliminated(var(l))) {
            return true;
        }
    }
    return false;
}

bool DpllPreprocessor::no_outstanding_units() const
{
    for (Clause* c : engine_.clauses_) {
        if ((!c->has_extension() || c->state() == ACTIVE) && is_pending(*c)) {
            PP_LOG(engine_, 2, "A-Error: " << *c << " is pending ..");
            return false;
        }
    }
    return true;
}

bool DpllPreprocessor::watches_correct() const
{
    for (Clause* c : engine_.clauses_) {
        if (c->size() < 2 || (c->has_extension() && c->state() != ACTIVE && c->state() != LOCKED)) {
            continue;
        }
        for (int k = 0; k < 2; ++k) {
            bool found = false;
            for (DpllSolver::Watch const& w : engine_.watches(neg((*c)[k]))) {
                if (w.clause() == c) {
                    found = true;
                    break;
                }
            }
            if (!found) {
                PP_LOG(engine_, 2, (k == 0 ? "A-Error: " : "B-Error: ") << *c << " watches are corrupt ..");
                return false;
            }
        }
    }
    return true;
}

} // namespace bron
