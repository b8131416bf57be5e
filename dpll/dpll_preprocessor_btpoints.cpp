// Backtrack points and re-elimination. A pop removes every clause, resolvent
// and saved clause that mentions the popped label and re-examines the
// clauses parked under the point. An eliminated variable that reappears in a
// new clause is either eliminated again with the new clauses or brought back
// with its saved clauses, so the elimination stays sound for the clause set
// that now holds.

#include "dpll/dpll_preprocessor.h"

#include <algorithm>

#include "dpll/dpll_preprocessor_engine.h"
#include "dpll/dpll_solver.h"

namespace bron {

using dpll::Clause;
using dpll::Lit;
using dpll::lit_Undef;
using dpll::neg;
using dpll::sign;
using dpll::var;
using namespace pp_engine;

// ---------------------------------------------------------------------------
// Backtrack points
// ---------------------------------------------------------------------------

void DpllPreprocessor::push_backtrack_point() { ignored_.emplace_back(); }

void DpllPreprocessor::flush_pending_shortend_clauses(int g)
{
    // The pending unit clauses go as well: they belong to the popped point.
    for (std::vector<Clause*>* list : {&pending_shortened_, &pending_units_}) {
        std::size_t j = 0;
        for (Clause* c : *list) {
            if (c->guard() != g) {
                (*list)[j++] = c;
            } else {
                dpll::release(c);
            }
        }
        list->resize(j);
    }
}

void DpllPreprocessor::flush_subsumption_queue_of_clauses_to_be_deleted(int g)
{
    std::size_t j = 0;
    for (Clause* c : subsumption_queue_) {
        if (c->guard() == g) {
            dpll::release(c);
        } else {
            subsumption_queue_[j++] = c;
        }
    }
    subsumption_queue_.resize(j);
}

void DpllPreprocessor::flush_occurence_and_remove_references_containing(int g)
{
    int n = nvars(engine_);
    for (int v = 0; v < n; ++v) {
        for (int s = 1; s >= 0; --s) {
            ReallocVector<Clause*>& list = occs_[2 * v + s];
            std::size_t j = 0;
            for (std::size_t i = 0; i < list.size(); ++i) {
                Clause* c = list[i];
                if (c->state() != ACTIVE || c->guard() == g) {
                    dpll::release(c);
                } else {
                    list[j++] = c;
                }
            }
            list.shrink(j);
        }
    }
    occs_.clear_dirty();
}

void DpllPreprocessor::delete_resolvents_containing(int g)
{
    for (VariableEliminationStep* s : elim_steps_) {
        std::size_t j = 0;
        for (Clause* c : s->resolvents) {
            if (c->guard() == g) {
                dpll::release(c);
            } else {
                s->resolvents[j++] = c;
            }
        }
        s->resolvents.resize(j);
    }
}

void DpllPreprocessor::delete_saved_clauses_containing(int g)
{
    for (auto* side : {&saved_neg_, &saved_pos_}) {
        for (ReallocVector<Clause*>& list : *side) {
            std::size_t j = 0;
            for (std::size_t i = 0; i < list.size(); ++i) {
                Clause* c = list[i];
                if (c->guard() == g) {
                    engine_.retract_theory_lemma(*c);
                    dpll::release(c);
                } else {
                    list[j++] = c;
                }
            }
            list.shrink(j);
        }
    }
}

void DpllPreprocessor::update_ignored_clauses_following_a_pop(int g)
{
    if (ignored_.size() < 2) {
        return;
    }
    std::vector<Clause*> X;
    X.swap(ignored_.back());
    ignored_.pop_back();
    std::vector<Clause*> S;
    for (Clause* c : X) {
        if (c->guard() == g) {
            unpark(c);
            if (c->state() == LOCKED && c->size() >= 2) {
                engine_.detach_clause(*c);
            }
            engine_.retract_theory_lemma(*c);
            dpll::release(c);
            continue;
        }
        int lvl = 0;
        Lit unit = lit_Undef;
        if (c->state() == IGNORED) {
            switch (check_satsified(*c, lvl, unit)) {
            case 0:
                unpark(c);
                c->set_state(ACTIVE);
                add_clause_to_problem(c);
                add_to_occurence_and_update_following_clause_addition(c);
                break;
            case 4:
                unpark(c);
                c->set_state(DROPPED);
                dpll::release(c);
                break;
            default:
                S.push_back(c);
                break;
            }
        } else {
            int cls = check_satsified(*c, lvl, unit);
            if (cls == 0 && unit != lit_Undef && engine_.unit_literal_first(*c)) {
                // A reason's implied literal goes first.
                engine_.unchecked_enqueue((*c)[0], c);
                S.push_back(c);
            } else if (cls == 0) {
                unpark(c);
                c->set_state(ACTIVE);
                engine_.clauses_.push_back(c);
                add_to_occurence_and_update_following_clause_addition(c);
                if (is_falsified(*c)) {
                    recheck_at_root(c);
                }
            } else {
                S.push_back(c);
            }
        }
    }
    std::vector<Clause*>& below = ignored_.back();
    below.insert(below.end(), S.begin(), S.end());
}

void DpllPreprocessor::pop_backtrack_point()
{
    int g = var(engine_.btpoint_labels_.back());
    flush_pending_shortend_clauses(g);
    flush_subsumption_queue_of_clauses_to_be_deleted(g);
    flush_occurence_and_remove_references_containing(g);
    delete_resolvents_containing(g);
    delete_saved_clauses_containing(g);
    update_ignored_clauses_following_a_pop(g);
    trail_mark_ = 0;
}

void DpllPreprocessor::flush_elimination_queue()
{
    // Steps move: a pending range can only be kept as a whole.
    widen_touched_range();
    std::size_t j = 0;
    for (VariableEliminationStep* s : elim_steps_) {
        if (s->active) {
            elim_steps_[j] = s;
            step_index_[s->variable] = static_cast<int>(j);
            ++j;
        }
    }
    elim_steps_.resize(j);
}

void DpllPreprocessor::flush_model_reconstruction_stack()
{
    flush_elimination_queue();
    std::size_t j = 0;
    for (RewriteStep* s : rewrite_stack_) {
        if (s->active) {
            rewrite_stack_[j++] = s;
        } else {
            delete s;
        }
    }
    rewrite_stack_.resize(j);
}

// ---------------------------------------------------------------------------
// Re-elimination
// ---------------------------------------------------------------------------

void DpllPreprocessor::note_false_clause(Clause& c)
{
    // A false clause makes the set unsatisfiable while the points up to the
    // highest level among its literals are open (for good if that is 0).
    // Marked only at the innermost point, the conflict would be forgotten at
    // the next pop: the clause (one literal, or watched on literals whose
    // falsity was propagated long ago) is never looked at again. For the same
    // reason it waits with the engine's pending clauses, which check it
    // again at the root: once a pop unassigns one literal it is unit there.
    int k = 0;
    for (Lit l : c) {
        if (!is_false(engine_, l)) {
            return;
        }
        k = std::max(k, level(engine_, var(l)));
    }
    if (k <= num_bt_points(engine_) && (engine_.unsat_marker_ < 0 || engine_.unsat_marker_ > k)) {
        engine_.unsat_marker_ = k;
    }
    if (k > 0) {
        engine_.pend(&c);
    }
}

bool DpllPreprocessor::return_saved_clauses(int v)
{
    // Stale entries of these clauses must go before the clauses count as
    // active again, or they would be entered twice.
    occs_.clean_all();
    bool falsified = false;
    for (auto* side : {&saved_neg_, &saved_pos_}) {
        ReallocVector<Clause*>& list = (*side)[v];
        for (Clause* c : list) {
            int lvl = 0;
            Lit unit = lit_Undef;
            switch (check_satsified(*c, lvl, unit)) {
            case 4:
                c->set_state(DROPPED);
                dpll::release(c);
                break;
            case 2:
                park(c, static_cast<std::size_t>(lvl));
                c->set_state(IGNORED);
                break;
            case 3:
                // Cannot be a reason while unwatched; keep it like an
                // ignored clause.
                park(c, static_cast<std::size_t>(lvl));
                c->set_state(IGNORED);
                break;
            default: {
                c->set_state(ACTIVE);
                add_clause_to_problem(c);
                add_to_occurence_and_update_following_clause_addition(c);
                bool all_false = true;
                for (Lit l : *c) {
                    if (!is_false(engine_, l)) {
                        all_false = false;
                        break;
                    }
                }
                note_false_clause(*c);
                falsified = falsified || all_false;
                break;
            }
            }
        }
        list.clear();
    }
    return falsified;
}

bool DpllPreprocessor::test_pair(Clause const& a, Clause const& b, int v, std::int64_t& count,
                                 std::int64_t limit) const
{
    unsigned long size = 0;
    if (!test_merge(a, b, v, size)) {
        return true;
    }
    ++count;
    return !(count > limit || (clause_size_limit_ != 0 && static_cast<std::int64_t>(size) > clause_size_limit_));
}

bool DpllPreprocessor::reeliminate(VariableEliminationStep& step, bool force, bool& unsat)
{
    int v = step.variable;
    Lit pos = dpll::mk_lit(v, false);
    Lit ng = dpll::mk_lit(v, true);
    if (occ_count_[pos] + occ_count_[ng] == 0 && !force && parked_[v] == 0) {
        ++stats_.did_not_reappear;
        return true;
    }
    ++stats_.reelimination_calls;
    occs_.clean(pos);
    occs_.clean(ng);
    ReallocVector<Clause*>& P = occs_[pos];
    ReallocVector<Clause*>& N = occs_[ng];
    ReallocVector<Clause*>& SP = saved_pos_[v];
    ReallocVector<Clause*>& SN = saved_neg_[v];

    // v still occurs in parked clauses, which elimination cannot account
    // for, or in a clause that also holds its negation.
    bool within = !force && parked_[v] == 0 && !has_tautology_on(P, N, v);
    if (within) {
        std::int64_t count = static_cast<std::int64_t>(step.resolvents.size());
        std::int64_t limit = grow_limit_ + static_cast<std::int64_t>(P.size() + N.size() + SP.size() + SN.size());
        for (std::size_t i = 0; within && i < P.size(); ++i) {
            for (std::size_t k = 0; within && k < N.size(); ++k) {
                within = test_pair(*P[i], *N[k], v, count, limit);
            }
        }
        for (std::size_t i = 0; within && i < SN.size(); ++i) {
            for (std::size_t k = 0; within && k < P.size(); ++k) {
                within = test_pair(*SN[i], *P[k], v, count, limit);
            }
        }
        for (std::size_t i = 0; within && i < SP.size(); ++i) {
            for (std::size_t k = 0; within && k < N.size(); ++k) {
                within = test_pair(*SP[i], *N[k], v, count, limit);
            }
        }
    }

    if (!within) {
        step_index_[v] = -1;
        unsat = return_saved_clauses(v) || unsat;
        // The new clauses of v were entered while v could not be assigned:
        // one that is unit or false now has not been noticed yet.
        for (ReallocVector<Clause*>* list : {&P, &N}) {
            for (Clause* c : *list) {
                if (c->state() != ACTIVE) {
                    continue;
                }
                // The unit rule reads the clause in its sorted order.
                if (c->size() >= 2) {
                    engine_.detach_clause(*c);
                    sort_clause(c);
                    engine_.attach_clause(*c);
                }
                if (queue_if_unit(c)) {
                    continue;
                }
                bool all_false = true;
                for (Lit l : *c) {
                    all_false = all_false && is_false(engine_, l);
                }
                note_false_clause(*c);
                unsat = unsat || all_false;
            }
        }
        step.active = false;
        engine_.set_decision_var(v, true);
        for (Clause* r : step.resolvents) {
            // The returned clauses imply a resolvent as it was made, not one
            // strengthened since: that one stays.
            if (r->state() == ACTIVE && !locked(*r) && (r->marks() & STRENGTHENED) == 0) {
                detach(r);
                r->set_state(DROPPED);
                updates_occurence_stats_following_clause_removal(r);
            }
            dpll::release(r);
        }
        step.resolvents.clear();
        skip_[v] = true;
        elim_heap_.update(v);
        ++stats_.not_reeliminated;
        return false;
    }

    // The saved lists and the occurrence lists of v are not touched while
    // resolvents are entered (they never contain v).
    // A falsified resolvent is a conflict here as in eliminate: entered
    // unnoticed it would leave a false clause watched as if it were open.
    std::vector<Lit> lits;
    bool all_false = false;
    for (std::size_t i = 0; i < P.size(); ++i) {
        for (std::size_t k = 0; k < N.size(); ++k) {
            make_resolvent(*P[i], *N[k], v, lits, step, &all_false);
        }
    }
    for (std::size_t i = 0; i < SN.size(); ++i) {
        for (std::size_t k = 0; k < P.size(); ++k) {
            make_resolvent(*SN[i], *P[k], v, lits, step, &all_false);
        }
    }
    for (std::size_t i = 0; i < SP.size(); ++i) {
        for (std::size_t k = 0; k < N.size(); ++k) {
            make_resolvent(*SP[i], *N[k], v, lits, step, &all_false);
        }
    }
    unsat = unsat || all_false;
    ++stats_.reeliminated;
    for (Clause* c : P) {
        save_and_deactivate(SP, c);
    }
    for (Clause* c : N) {
        save_and_deactivate(SN, c);
    }
    if (!engine_.pending_.empty()) {
        engine_.add_pending_units();
    }
    P.clear();
    N.clear();
    return true;
}

bool DpllPreprocessor::perform_reelimination()
{
    if (first_touched_elim_ == -1) {
        return true;
    }
    if (!engine_.pending_.empty()) {
        engine_.add_pending_units();
    }
    stats_.reelimination_calls = 0;
    stats_.did_not_reappear = 0;
    stats_.not_reeliminated = 0;
    stats_.reeliminated = 0;
    std::size_t s = first_idx_ < 0 ? 0 : static_cast<std::size_t>(first_idx_);
    PP_LOG(engine_, 2, "starting an elimination at step " << s);
    bool conflict = false;
    std::size_t i = s;
    for (; i < elim_steps_.size(); ++i) {
        VariableEliminationStep* step = elim_steps_[i];
        if (!step->active) {
            continue;
        }
        int v = step->variable;
        bool force = value(engine_, v) != l_Undef || is_pending_unit_clause(v) || !settings_->try_reelimination;
        bool unsat = false;
        reeliminate(*step, force, unsat);
        conflict = conflict || unsat;
        if (static_cast<int>(i) >= last_idx_) {
            break;
        }
    }
    PP_LOG(engine_, 2, "stopped @ elimination step " << i << " / " << elim_steps_.size());
    PP_LOG(engine_, 2, "rewrite trail size: " << elim_steps_.size());
    PP_LOG(engine_, 2, "reliminate calls made: " << stats_.reelimination_calls);
    PP_LOG(engine_, 2, "did not reappear: " << stats_.did_not_reappear);
    PP_LOG(engine_, 2, "reeliminated: " << stats_.reeliminated);
    PP_LOG(engine_, 2, "not_reeliminated: " << stats_.not_reeliminated);
    PP_LOG(engine_, 2, "UNSAT: " << (conflict ? 1 : 0));
    first_touched_elim_ = -1;
    last_touched_elim_ = -1;
    first_idx_ = -1;
    last_idx_ = -1;
    if (add_pending_shortend_clauses() && !conflict && propagate_ok()) {
        return backward_subsumption_check();
    }
    return false;
}

bool DpllPreprocessor::protect_variable(int v)
{
    set_frozen(v, true);
    if (!has_been_eliminated(v)) {
        return true;
    }
    // Clauses that come back may mention variables eliminated after v; they
    // count as touched and are handled by the next re-elimination.
    bool unsat = false;
    reeliminate(*elim_steps_[step_index_[v]], true, unsat);
    return !unsat;
}

} // namespace bron
