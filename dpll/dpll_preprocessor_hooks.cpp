// The engine's calls into its SAT-level preprocessor.
#include "dpll/dpll_preprocessor.h"
#include "dpll/dpll_solver.h"
#include "foundation/check.h"

#include <algorithm>

namespace bron {

bool DpllSolver::pp_create()
{
    preprocessor_ = new DpllPreprocessor(&config_->preprocessor, *this);
    return true;
}

void DpllSolver::pp_destroy()
{
    delete preprocessor_;
    preprocessor_ = nullptr;
}

bool DpllSolver::pp_has_been_eliminated(int v) const
{
    return preprocessor_ != nullptr && preprocessor_->has_been_eliminated(v);
}

bool DpllSolver::pp_skip_enqueue(int v) const
{
    // An eliminated variable is only assigned while it is being brought back.
    return preprocessor_ != nullptr && preprocessor_->has_been_eliminated(v) &&
           preprocessor_->first_touched_eliminated_var() == -1;
}

void DpllSolver::pp_new_var()
{
    if (preprocessor_ != nullptr) {
        preprocessor_->new_var();
    }
}

void DpllSolver::pp_pop_var()
{
    if (preprocessor_ != nullptr) {
        preprocessor_->pop_var();
    }
}

void DpllSolver::pp_set_frozen(int v, bool f)
{
    if (preprocessor_ != nullptr) {
        preprocessor_->set_frozen(v, f);
    }
}

void DpllSolver::pp_tell_clause(Clause* c)
{
    if (preprocessor_ != nullptr) {
        preprocessor_->tell_clause(c);
    }
}

void DpllSolver::pp_retract_clause(Clause* c)
{
    if (preprocessor_ != nullptr) {
        preprocessor_->retract_clause(c);
    }
}

void DpllSolver::set_frozen(int var, bool frozen) { pp_set_frozen(var, frozen); }

bool DpllSolver::pp_must_run() const
{
    // A check's first root-level simplification must preprocess in mode 1,
    // and an eliminated variable that reappeared must be dealt with before
    // the search can end: neither may be skipped for lack of new facts.
    return preprocessor_ != nullptr &&
           ((config_->preprocessor.mode == 1 && !preprocessing_done_) || preprocessor_->has_pending_work() ||
            preprocessor_->first_touched_eliminated_var() != -1);
}

bool DpllSolver::pp_simplify()
{
    if (preprocessor_ == nullptr) {
        return true;
    }
    bool ok = true;
    // Clauses the preprocessor made unit (or false) are asserted by a run,
    // whatever the mode: they may hold the reason why the set is unsatisfiable.
    if (config_->preprocessor.mode == 2 || !preprocessing_done_ || preprocessor_->has_pending_work()) {
        preprocessing_done_ = true;
        ok = preprocessor_->boolean_preprocessing();
    } else if (preprocessor_->first_touched_eliminated_var() != -1) {
        ok = pp_reeliminate();
    }
    BRON_ASSERT(!ok || preprocessor_->watches_correct());
    // A clause may wait for its unit only while propagation or the preprocessor has work queued.
    // Checked at the root only: under open backtrack points a clause brought back by a pop can
    // still wait for its unit (a propagation lost, not an answer: the conflict is found later).
    BRON_ASSERT(!ok || decision_level() > 0 || qhead_ < trail_.size() || preprocessor_->has_pending_work() ||
                preprocessor_->no_outstanding_units());
    if (!ok && unsat_marker_ < 0) {
        // The clause set is unsatisfiable under the open backtrack points.
        unsat_marker_ = num_btpoints();
    }
    return ok;
}

void DpllSolver::pp_push()
{
    if (preprocessor_ != nullptr) {
        preprocessor_->push_backtrack_point();
    }
}

void DpllSolver::pp_pop()
{
    if (preprocessor_ != nullptr) {
        preprocessor_->pop_backtrack_point();
    }
}

void DpllSolver::pp_flush()
{
    if (preprocessor_ != nullptr) {
        preprocessor_->flush_model_reconstruction_stack();
    }
}

void DpllSolver::pp_extend_model()
{
    if (preprocessor_ != nullptr) {
        preprocessor_->extend_model();
    }
}

bool DpllSolver::pp_protect_assumptions()
{
    if (preprocessor_ == nullptr) {
        return true;
    }
    bool cut = false;
    bool ok = true;
    auto protect = [&](int v) {
        if (preprocessor_->has_been_eliminated(v) && !cut) {
            // Bringing a variable back needs the root levels.
            cancel_until(static_cast<unsigned long>(std::min(decision_level(), num_btpoints())));
            cut = true;
        }
        ok = preprocessor_->protect_variable(v) && ok;
    };
    for (Lit l : assumptions_) {
        protect(dpll::var(l));
    }
    // The atoms an All-SAT call enumerates must be assigned in every model
    // to be blocked: they are kept like assumptions.
    if (allsat_) {
        auto has_term = [this](int v) {
            return v >= 0 && v < next_var() && static_cast<std::size_t>(v) < var_to_term_.size() &&
                   var_to_term_[v] != nullptr;
        };
        if (allsat_important_.empty()) {
            for (int v = 0; v < next_var(); ++v) {
                if (has_term(v)) {
                    protect(v);
                }
            }
        } else {
            for (int v : allsat_important_) {
                if (has_term(v)) {
                    protect(v);
                }
            }
        }
    }
    if (!ok && unsat_marker_ < 0) {
        unsat_marker_ = num_btpoints();
    }
    return ok;
}

dpll::Lit DpllSolver::pp_open_model_lit()
{
    // A variable the engine only assigns by propagation (an interface
    // equality left to its bit-level definition) stays open once the
    // definition's inner variables are eliminated; the model extension
    // needs its value, so the search decides it.
    if (preprocessor_ == nullptr) {
        return dpll::lit_Undef;
    }
    int v = preprocessor_->open_var_read_by_extension();
    if (v < 0) {
        return dpll::lit_Undef;
    }
    return dpll::mk_lit(v, sign_for(v, false) == l_False);
}

bool DpllSolver::pp_reeliminate()
{
    if (preprocessor_ == nullptr || preprocessor_->first_touched_eliminated_var() == -1) {
        return true;
    }
    if (!pending_.empty()) {
        add_pending_units();
    }
    cancel_until(static_cast<unsigned long>(num_btpoints()));
    preprocessor_->mark_satisfied_clauses_as_dropped();
    preprocessor_->clean_dirty_occurrences();
    bool ok = preprocessor_->perform_reelimination();
    preprocessor_->clean_solver_database();
    if (!ok && unsat_marker_ < 0) {
        unsat_marker_ = num_btpoints();
    }
    return ok;
}

} // namespace bron
