// Models, all-SAT enumeration and diversification. All-SAT runs inside the
// SAT engine under an internal backtrack point, so that its blocking clauses
// leave with it and later checks see the stack as it was. A model store
// shared with model handles never outlives the solver it reads: it is
// computed before the solver changes and cut off before the solver goes.
#include "api/environment.h"
#include "api/model_found_hook.h"

#include <iostream>

#include "foundation/check.h"
#include "preprocess/cnf_generator.h"
#include "preprocess/constraint_encoder.h"
#include "preprocess/dpll_clause_sink.h"
#include "preprocess/free_coder.h"
#include "preprocess/model_check.h"
#include "preprocess/polarity_checker.h"
#include "preprocess/rewrite_stack.h"
#include "preprocess/toplevel_propagator.h"
#include "proof/unsat_core_store.h"
#include "smtlib/api_tracer.h"
#include "terms/term_manager.h"
#include "theories/euf/model_egraph_adapter.h"
#include "theory/theory_manager.h"

namespace bron {

namespace {

char const* const allsat_unknown_refutation =
    "allsat: the enumeration's end rests on rounding-mode terms the solvers take for one of four modes, "
    "while there are five; the enumeration is unknown";

// Whether every assignment of the cubes' atoms extends one of the cubes,
// split atom by atom; false once the budget of literal visits runs out.
bool cover_every_assignment(std::vector<std::vector<TheoryLit>> const& cubes, long& budget)
{
    if (cubes.empty() || budget <= 0) {
        return false;
    }
    for (std::vector<TheoryLit> const& cube : cubes) {
        if (cube.empty()) {
            return true;
        }
    }
    Term_ const* atom = cubes.front().front().atom();
    for (bool negated : {false, true}) {
        std::vector<std::vector<TheoryLit>> rest;
        for (std::vector<TheoryLit> const& cube : cubes) {
            budget -= static_cast<long>(cube.size());
            std::vector<TheoryLit> reduced;
            bool clash = false;
            for (TheoryLit l : cube) {
                if (l.atom() != atom) {
                    reduced.push_back(l);
                } else if (l.is_negated() != negated) {
                    clash = true;
                }
            }
            if (!clash) {
                rest.push_back(std::move(reduced));
            }
        }
        if (!cover_every_assignment(rest, budget)) {
            return false;
        }
    }
    return true;
}

// The first cubes an enumeration excluded: when they cover every assignment
// of their atoms, the enumeration's end rests on no refutation.
class ExcludedCubes {
public:
    void add(std::vector<TheoryLit> cube)
    {
        if (cubes.size() < max_cubes) {
            cubes.push_back(std::move(cube));
        } else {
            dropped = true;
        }
    }
    bool covers_every_assignment() const
    {
        long budget = 1L << 22;
        return !dropped && cover_every_assignment(cubes, budget);
    }

private:
    static constexpr std::size_t max_cubes = 4096;
    std::vector<std::vector<TheoryLit>> cubes;
    bool dropped = false;
};

// Runs the caller's all-SAT hook with the caller's type checking, which the
// enumeration itself switched off, and keeps the cubes it is told of.
class CallerTypecheckHook : public AllSatModelFoundHook {
public:
    CallerTypecheckHook(AllSatModelFoundHook const& h, TermManager* m, bool caller_setting)
        : hook(h), manager(m), setting(caller_setting)
    {
    }
    bool operator()(std::vector<TheoryLit> const& model) const override
    {
        cubes.add(model);
        Restore r(manager, setting);
        return hook(model);
    }
    bool cubes_cover_every_assignment() const { return cubes.covers_every_assignment(); }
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
    mutable ExcludedCubes cubes;
};

// The theory manager's combined model as the model store reads it.
class TheoryModelValues : public ModelTheoryValues {
public:
    explicit TheoryModelValues(TheoryManager* theory) : theory(theory) {}
    Term_ const* get_model_value(Term_ const* t) override { return theory->get_model_value(t); }

private:
    TheoryManager* theory;
};

} // namespace

void Environment::require_model_store()
{
    if (model == nullptr) {
        throw error("model generation not enabled");
    }
}

void Environment::make_model_store()
{
    ModelTheoryValues* values = nullptr;
    if (config.model_generation) {
        if (model_theory_values == nullptr) {
            model_theory_values = new TheoryModelValues(theory_manager);
        }
        values = model_theory_values;
    } else if (!config.bool_model_generation) {
        return;
    }
    release_model();
    model = new ModelStore(manager, rewrite_stack, free_coder, dpll, values, polarity_checker, normalizer);
    model->set_egraph_factory([](TermManager* m) { return new EufModelEGraph(m); });
    model->set_termination_test(termination_test);
    model->set_logger(&logger);
    model->set_bv_div_by_zero_hardware(config.theory.bv.div_by_zero_mode == 0);
    model->set_fp_minmax_zero_mode(config.theory.fp.minmax_zero_mode);
    if (config.model_generation) {
        // The formulas the check saw; ones recorded later are not in this model.
        for (std::size_t i = 0; i < num_processed && i < pending_assertions.size(); ++i) {
            if (pending_assertions[i] != nullptr) {
                model->add_formula(pending_assertions[i]);
            }
        }
    }
}

void Environment::release_model()
{
    // Stores whose handles are all gone need no watching any more.
    std::size_t k = 0;
    for (ModelStore* h : held_models) {
        if (h->ref_count() > 1) {
            held_models[k++] = h;
        } else {
            h->release();
        }
    }
    held_models.resize(k);
    if (model == nullptr) {
        return;
    }
    ModelStore* m = model;
    model = nullptr;
    if (m->ref_count() == 1) {
        m->release();
        return;
    }
    // Handles keep this model past the solver's next change: finish it while
    // the solver still holds its assignment, and keep watching it.
    try {
        m->make_self_contained();
    } catch (Exception const&) {
        m->detach();
    }
    held_models.push_back(m);
}

void Environment::detach_model()
{
    if (model != nullptr) {
        held_models.push_back(model);
        model = nullptr;
    }
    for (ModelStore* h : held_models) {
        h->detach();
        h->release();
    }
    held_models.clear();
    delete model_theory_values;
    model_theory_values = nullptr;
}

void Environment::check_model(std::vector<Term_ const*> const& also)
{
    if (!checked_build || !self_check_models || model == nullptr || !config.model_generation) {
        return;
    }
    std::vector<Term_ const*> formulas(also);
    for (std::size_t i = 0; i < num_processed && i < pending_assertions.size(); ++i) {
        if (pending_assertions[i] != nullptr) {
            formulas.push_back(pending_assertions[i]);
        }
    }
    ModelStore* store = model;
    ModelCheck check(manager, [store](Term_ const* t) { return store->get_value(t); });
    std::string problem = check.falsified(formulas);
    if (!problem.empty()) {
        std::cerr << "model check: " << problem << std::endl;
    }
    BRON_ASSERT(problem.empty());
}

void Environment::compute_model()
{
    require_model_store();
    // Computed once: a second collection would rebuild over the first.
    if (model->get_state() == 0) {
        model->compute();
    }
    if (config.model_generation && !model->debug_check()) {
        throw error("invalid model");
    }
}

Term_ const* Environment::get_model_value(Term_ const* term)
{
    trace([&](ApiTracer& t) { t.trace_get_model_value(term); });
    require_model_store();
    if (model->get_state() == 0) {
        compute_model();
    }
    return model->get_value(term);
}

ModelStore::ModelIterator Environment::model_begin()
{
    trace([](ApiTracer& t) { t.trace_get_model(); });
    require_model_store();
    if (model->get_state() == 0) {
        compute_model();
    }
    return model->begin();
}

ModelStore::ModelIterator Environment::model_end()
{
    require_model_store();
    if (model->get_state() == 0) {
        compute_model();
    }
    return model->end();
}

int Environment::allsat(AllSatModelFoundHook const& hook, std::vector<Term_ const*> const& important)
{
    CallerTypecheckHook checked_hook(hook, manager, manager->typecheck_enabled);
    TypecheckOff off(manager);
    trace([&](ApiTracer& t) { t.trace_check_allsat(important); });
    if (!config.solver_enabled) {
        // -1 is the C interface's failure value: it carries a reason.
        throw error("allsat: the solver is disabled (debug.solver_enabled)");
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
    begin_answer();
    if (unsat_level != -1) {
        // The stack's refutation may be one that cannot be trusted.
        status = unsat_answer();
        if (status == -1) {
            throw error(allsat_unknown_refutation);
        }
        return 0;
    }
    std::vector<Term_ const*> definitions;
    for (Term_ const* t : important) {
        restore_freed_input(t, definitions);
    }
    assert_definitions(definitions);
    int result;
    int answer;
    try {
        // Everything the enumeration adds (definitions, label units, blocking
        // clauses) goes under one internal backtrack point.
        rewrite_stack->push_backtrack_point();
        if (free_coder != nullptr) {
            // Definitions converted here pass the free-input pass: what it
            // records goes with them.
            free_coder->push_backtrack_point();
        }
        polarity_checker->push_backtrack_point();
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
                if (toplevel_propagator != nullptr) {
                    toplevel_propagator->set_protected(t);
                }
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
        // A cube reports the value of every important atom, so each must
        // reach the theories in both signs: pure-literal filtering would
        // leave a value no theory checked.
        std::vector<Term_ const*> const& var_terms = dpll->var_to_term();
        for (int v : vars) {
            if (v >= 0 && static_cast<std::size_t>(v) < var_terms.size() && var_terms[v] != nullptr) {
                polarity_checker->add_literal(var_terms[v], false);
                polarity_checker->add_literal(var_terms[v], true);
            }
        }
        result = dpll->allsat(&checked_hook, vars);
        // Read at once: the theories answer for this search only.
        if (result == -2) {
            // The search stopped at a model instead of running out of them:
            // one the theories could not confirm leaves the enumeration unknown.
            answer = dpll->next_var() == 0 ? 1 : accepted_answer();
        } else {
            // The count says every other assignment was refuted; refutations
            // that cannot be trusted leave it unknown, as they leave a check.
            answer = unsat_answer(false, important.empty());
            if (answer == -1 && checked_hook.cubes_cover_every_assignment()) {
                // Nothing is left outside the cubes, whatever the refutations.
                answer = 0;
            }
        }
        dpll->pop_backtrack_point();
        encoder->reset();
        rewrite_stack->pop_backtrack_point();
        if (free_coder != nullptr) {
            free_coder->pop_backtrack_point();
        }
        cnf->pop_backtrack_point();
        polarity_checker->pop_backtrack_point();
    } catch (...) {
        // A stopped enumeration leaves the internal point open: rebuild at the next replay.
        interrupted = true;
        status = -1;
        throw;
    }
    if (answer == -1) {
        status = -1;
        throw error(result == -2 ? "allsat: a theory could not confirm a model; the enumeration is unknown"
                                 : allsat_unknown_refutation);
    }
    if (result == 0) {
        // A core needs the refutation of a check: by labels its final
        // conflict (the enumeration held the labels as units), by lemma
        // lifting its theory lemmas (the enumeration's went with its internal
        // point). So with cores on, the next check searches again.
        if (core_store == nullptr) {
            unsat_level = current_depth();
        }
        status = 0;
    } else {
        status = 1;
    }
    return result;
}

int Environment::diversify(ModelFoundHook const& hook, std::vector<Term_ const*> const& terms)
{
    TypecheckOff off(manager);
    if (config.proof_generation) {
        throw error("diversification is not compatible with proof generation");
    }
    if (!config.model_generation) {
        throw error("model generation must be enabled for diversification");
    }
    int count = 0;
    ExcludedCubes blocked;
    try {
        for (;;) {
            replay();
            release_model();
            if (unsat_level != -1) {
                break;
            }
            // Open shallow levels hold here as they do in a check, and so do
            // formulas guarded by core labels.
            std::vector<dpll::Lit> assumptions;
            append_shallow_assumptions(assumptions);
            if (core_store != nullptr) {
                core_store->get_assumptions(assumptions);
            }
            stale_final_conflict = false;
            begin_answer();
            if (!search(assumptions)) {
                unsat_level = current_depth();
                break;
            }
            if (accepted_answer() == -1) {
                // A theory accepted the assignment without confirming it:
                // there is no model to hand out, and no telling whether
                // other models are left.
                status = -1;
                throw error("diversification: a theory could not confirm a model; the enumeration is unknown");
            }
            make_model_store();
            compute_model();
            // The hook may run further checks; the model stays until it returns.
            ModelStore* m = model;
            m->add_ref();
            struct Hold {
                ModelStore* m;
                ~Hold() { m->release(); }
            } hold{m};
            ++count;
            if (!hook(m->begin(), m->end())) {
                return count;
            }
            Term_ const* blocking = manager->make_false();
            // The blocking formula's disjuncts, each negated.
            std::vector<TheoryLit> cube;
            for (Term_ const* t : terms) {
                Term_ const* v = m->get_value(t);
                Term_ const* d;
                if (t->get_symbol()->get_output_type() == manager->get_bool_type()) {
                    bool value = v == manager->make_true();
                    d = value ? manager->make_not(t) : t;
                    cube.emplace_back(t, !value);
                } else if (manager->is_number(v->get_symbol(), nullptr)) {
                    Term_ const* e = manager->make_equal(v, t);
                    d = manager->make_not(e);
                    cube.emplace_back(e, false);
                } else {
                    throw Exception("bad model value for diversifier: " + v->to_shallow_str());
                }
                blocking = manager->make_or(blocking, d);
            }
            blocked.add(std::move(cube));
            assert_formula(blocking);
            status = 1;
        }
    } catch (TerminationTest::terminated const&) {
        interrupted = true;
        status = -1;
        throw;
    }
    // The count says no model is left; refutations that cannot be trusted
    // leave that unknown, as they leave a check.
    status = unsat_answer();
    if (status == -1 && blocked.covers_every_assignment()) {
        // The blocking formulas alone leave nothing, whatever the refutations.
        status = 0;
    }
    if (status == -1) {
        throw error("diversification: the enumeration's end rests on rounding-mode terms the solvers take for one "
                    "of four modes, while there are five; the enumeration is unknown");
    }
    return count;
}

} // namespace bron
