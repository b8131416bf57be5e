// Model extension. Eliminated variables have no value in the engine's
// assignment; the elimination steps are replayed newest first, each giving
// its variable the value that satisfies its saved clauses, which are all
// satisfiable once the resolvents hold.

#include "dpll/dpll_preprocessor.h"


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
// Models
// ---------------------------------------------------------------------------

void DpllPreprocessor::extend_model()
{
    for (std::size_t i = rewrite_stack_.size(); i-- > 0;) {
        if (rewrite_stack_[i]->active) {
            rewrite_stack_[i]->extend_model_based_on_this_rewrite();
        }
    }
}

int DpllPreprocessor::open_var_read_by_extension() const
{
    // The saved clauses of a step are satisfiable by its variable only if
    // every other variable in them has a value: the resolvents that stand
    // for them leave out the tautologies, which hold under any assignment
    // but not under one that leaves their clashing variable open.
    for (RewriteStep const* s : rewrite_stack_) {
        if (!s->active) {
            continue;
        }
        int x = static_cast<VariableEliminationStep const*>(s)->variable;
        for (auto* side : {&saved_pos_, &saved_neg_}) {
            for (Clause const* c : (*side)[x]) {
                for (Lit l : *c) {
                    int v = var(l);
                    if (v < nvars(engine_) && value(engine_, v) == l_Undef && !has_been_eliminated(v)) {
                        return v;
                    }
                }
            }
        }
    }
    return -1;
}

void DpllPreprocessor::extend_model_with_assignment(Lit l)
{
    engine_.model_[var(l)] = static_cast<lbool>(sign(l));
}

namespace {

bool true_in_model(std::vector<lbool> const& m, Lit l)
{
    return static_cast<std::size_t>(var(l)) < m.size() && (sign(l) ^ m[var(l)]) == 0;
}

bool satisfied_in_model(std::vector<lbool> const& m, Clause const& c)
{
    for (Lit l : c) {
        if (true_in_model(m, l)) {
            return true;
        }
    }
    return false;
}

} // namespace

DpllPreprocessor::VariableEliminationStep::~VariableEliminationStep()
{
    for (Clause* r : resolvents) {
        dpll::release(r);
    }
}

void DpllPreprocessor::VariableEliminationStep::extend_model_based_on_this_rewrite()
{
    DpllSolver& e = owner->engine_;
    std::vector<lbool>& m = e.model_;
    int v = variable;
    bool negative = owner->saved_neg_[v].size() < owner->saved_pos_[v].size();
    ReallocVector<Clause*> const& list = negative ? owner->saved_neg_[v] : owner->saved_pos_[v];
    for (Clause* c : list) {
        bool sat = satisfied_in_model(m, *c);
        PP_LOG(e, 3, "Checking: " << *c << " satisfied:" << (sat ? 1 : 0) << " ..");
        if (!sat) {
            m[v] = negative ? l_False : l_True;
            return;
        }
    }
    m[v] = negative ? l_True : l_False;
}

bool DpllPreprocessor::VariableEliminationStep::resolvants_satisfied() const
{
    DpllSolver& e = owner->engine_;
    for (Clause* r : resolvents) {
        if (satisfied_in_model(e.model_, *r)) {
            continue;
        }
        PP_LOG(e, 2, "Error: Resolvant " << *r << " was not satisfied by original model ..");
        char const* letter = "";
        if (!r->has_extension() || r->state() == ACTIVE) {
            letter = "A";
        } else if (r->state() == IGNORED) {
            letter = "T";
        } else if (r->state() == INACTIVE) {
            letter = "I";
        }
        PP_LOG(e, 2, "Showing status:");
        PP_LOG(e, 2, letter);
        return false;
    }
    return true;
}

bool DpllPreprocessor::VariableEliminationStep::saved_clause_satisfied() const
{
    DpllSolver& e = owner->engine_;
    for (auto* list : {&owner->saved_pos_[variable], &owner->saved_neg_[variable]}) {
        for (Clause* c : *list) {
            if (!satisfied_in_model(e.model_, *c)) {
                PP_LOG(e, 2, "Error: " << *c << " is not satisfied !!");
                return false;
            }
        }
    }
    return true;
}

} // namespace bron
