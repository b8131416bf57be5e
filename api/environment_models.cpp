// Models, all-SAT enumeration and diversification. All-SAT runs inside the
// SAT engine under an internal backtrack point, so that its blocking clauses
// leave with it and later checks see the stack as it was.
#include "api/environment.h"
#include "preprocess/cnf_generator.h"
#include "preprocess/constraint_encoder.h"
#include "preprocess/dpll_clause_sink.h"
#include "preprocess/rewrite_stack.h"
#include "proof/unsat_core_store.h"
#include "terms/term_manager.h"

namespace bron {

namespace {

// Runs the caller's all-SAT hook with the caller's type checking, which the
// enumeration itself switched off.
class CallerTypecheckHook : public AllSatModelFoundHook {
public:
    CallerTypecheckHook(AllSatModelFoundHook const& h, TermManager* m, bool caller_setting)
        : hook(h), manager(m), setting(caller_setting)
    {
    }
    bool operator()(std::vector<TheoryLit> const& model) const override
    {
        Restore r(manager, setting);
        return hook(model);
    }
    bool has_new_clauses() const override
    {
        Restore r(manager, setting);
        return hook.has_new_clauses();
    }
    void get_new_clause(std::vector<TheoryLit>& out) const override
    {
        Restore r(manager, setting);
        hook.get_new_clause(out);
    }

private:
    // Sets the switch for one call and puts the enumeration's back.
    struct Restore {
        Restore(TermManager* m, bool on) : manager(m), saved(m->typecheck_enabled) { m->typecheck_enabled = on; }
        ~Restore() { manager->typecheck_enabled = saved; }
        TermManager* manager;
        bool saved;
    };

    AllSatModelFoundHook const& hook;
    TermManager* manager;
    bool setting;
};

} // namespace

void Environment::require_model_store()
{
    if (model != nullptr) {
        return;
    }
    if (config.model_generation || config.bool_model_generation) {
        // Asked for, but the model store is not part of the library yet.
        throw error("models are not available: no model store in this build");
    }
    throw error("model generation not enabled");
}

void Environment::compute_model() { require_model_store(); }

Term_ const* Environment::get_model_value(Term_ const*)
{
    require_model_store();
    return nullptr;
}

int Environment::allsat(AllSatModelFoundHook const& hook, std::vector<Term_ const*> const& important)
{
    CallerTypecheckHook checked_hook(hook, manager, manager->typecheck_enabled);
    TypecheckOff off(manager);
    if (!config.solver_enabled) {
        return -1;
    }
    if (config.proof_generation) {
        throw error("allsat is not compatible with proof generation");
    }
    for (Term_ const* t : important) {
        if (t == nullptr || !manager->is_constant(t->get_symbol()) ||
            t->get_symbol()->get_output_type() != manager->get_bool_type()) {
            throw error("allsat important symbols might only be Boolean constants");
        }
    }
    replay();
    release_model();
    status = -1;
    release_ie_local_proof();
    if (unsat_level != -1) {
        status = 0;
        return 0;
    }
    std::vector<Term_ const*> definitions;
    for (Term_ const* t : important) {
        restore_freed_input(t, definitions);
    }
    assert_definitions(definitions);
    int result;
    try {
        // Everything the enumeration adds (definitions, label units, blocking
        // clauses) goes under one internal backtrack point.
        rewrite_stack->push_backtrack_point();
        cnf->push_backtrack_point();
        dpll->push_backtrack_point();
        // Open shallow levels hold here as they do in a check.
        for (Term_ const* label : shallow_labels) {
            clause_sink->begin_clause(false);
            clause_sink->add_literal(label, true);
            clause_sink->end_clause();
        }
        if (core_store != nullptr) {
            // Formulas guarded by core labels hold only with their labels on.
            std::vector<dpll::Lit> labels;
            core_store->get_assumptions(labels);
            for (dpll::Lit l : labels) {
                std::vector<dpll::Lit> unit{l};
                dpll->add_clause_inplace(unit, false, false);
            }
            core_store->drop_answer();
        }
        std::vector<int> vars;
        for (Term_ const* t : important) {
            int v = variable_of_constant(t);
            if (v < 0) {
                logger("ENV") << loglevel(1) << "WARNING: unknown allsat important symbol: " << t->to_shallow_str()
                              << ", assuming it is unconstrained" << endlog;
                dpll->make_proxy(t, &v);
            }
            vars.push_back(v);
        }
        if (important.empty()) {
            std::vector<Term_ const*> const& terms = dpll->var_to_term();
            for (int v = 0; v < dpll->next_var() && static_cast<std::size_t>(v) < terms.size(); ++v) {
                Term_ const* t = terms[v];
                if (t == nullptr) {
                    continue;
                }
                Symbol const* s = t->get_symbol();
                if (s->get_output_type() == manager->get_bool_type() && s != manager->get_and_symbol() &&
                    s != manager->get_or_symbol() && s != manager->get_not_symbol() &&
                    s != manager->get_iff_symbol() && s != manager->get_true_symbol() &&
                    s != manager->get_false_symbol()) {
                    vars.push_back(v);
                }
            }
        }
        result = dpll->allsat(&checked_hook, vars);
        dpll->pop_backtrack_point();
        encoder->reset();
        rewrite_stack->pop_backtrack_point();
        cnf->pop_backtrack_point();
    } catch (...) {
        // A stopped enumeration leaves the internal point open: rebuild at the next replay.
        interrupted = true;
        status = -1;
        throw;
    }
    if (result == 0) {
        unsat_level = current_depth();
        status = 0;
    } else {
        status = 1;
    }
    return result;
}

int Environment::diversify(ModelFoundHook const&, std::vector<Term_ const*> const&)
{
    TypecheckOff off(manager);
    if (config.proof_generation) {
        throw error("diversification is not compatible with proof generation");
    }
    if (!config.model_generation) {
        throw error("model generation must be enabled for diversification");
    }
    require_model_store();
    return 0;
}

} // namespace bron
