// The engine's calls into its SAT-level preprocessor.
#include "dpll/dpll_preprocessor.h"
#include "dpll/dpll_solver.h"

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

} // namespace bron
