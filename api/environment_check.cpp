// The assertion stack and the check road: assertions and backtrack points
// are only recorded, and the next solving operation replays what is pending
// through the preprocessing chain into the SAT engine before it searches.
#include <algorithm>
#include <string>

#include "api/environment.h"
#include "itp/atom_classifier.h"
#include "preprocess/cnf_generator.h"
#include "preprocess/constraint_encoder.h"
#include "preprocess/dpll_clause_sink.h"
#include "preprocess/free_coder.h"
#include "preprocess/nnf_generator.h"
#include "preprocess/polarity_checker.h"
#include "preprocess/toplevel_propagator.h"
#include "proof/unsat_core_store.h"
#include "preprocess/rewrite_stack.h"
#include "simplify/term_normalizer.h"
#include "theories/fp/fp_front.h"
#include "smtlib/api_tracer.h"
#include "terms/term_manager.h"
#include "theory/theory_manager.h"

namespace bron {

void Environment::assert_formula(Term_ const* formula)
{
    if (formula == nullptr || formula->get_symbol()->get_output_type() != manager->get_bool_type()) {
        throw error("only Boolean formulas can be asserted");
    }
    std::int32_t group = -1;
    if (config.interpolation) {
        group = classifier->get_current_group();
        if (group < 0) {
            throw error("Interpolation enabled, but no interpolation group set");
        }
    }
    pending_assertions.push_back(formula);
    if (config.interpolation) {
        pending_itp_groups.push_back(group);
    }
    trace([&](ApiTracer& t) { t.trace_assert_formula(formula); });
}

void Environment::push_backtrack_point()
{
    trace([](ApiTracer& t) { t.trace_push_backtrack_point(); });
    pending_assertions.push_back(nullptr);
    if (config.interpolation) {
        pending_itp_groups.push_back(-1);
    }
}

void Environment::pop_backtrack_point()
{
    trace([](ApiTracer& t) { t.trace_pop_backtrack_point(); });
    if (num_backtrack_points() == 0) {
        throw error("no backtrack points to pop");
    }
    if (interrupted) {
        // The solver is rebuilt from the stack before it is used again.
        while (pending_assertions.back() != nullptr) {
            drop_last_entry();
        }
        drop_last_entry();
        num_processed = std::min(num_processed, pending_assertions.size());
        return;
    }
    while (pending_assertions.size() > num_processed) {
        Term_ const* entry = pending_assertions.back();
        drop_last_entry();
        if (entry == nullptr) {
            return;
        }
    }
    do_pop_backtrack_point();
}

void Environment::drop_last_entry()
{
    pending_assertions.pop_back();
    if (config.interpolation) {
        pending_itp_groups.pop_back();
    }
}

std::int32_t Environment::num_backtrack_points() const
{
    std::int32_t n = 0;
    for (Term_ const* t : pending_assertions) {
        n += t == nullptr ? 1 : 0;
    }
    return n;
}

void Environment::reset_assertions()
{
    trace([](ApiTracer& t) { t.trace_reset_assertions(); });
    do_reset();
    init();
}

int Environment::current_depth() const
{
    return config.shallow_incrementality ? static_cast<int>(shallow_labels.size()) : static_cast<int>(dpll->backtrack_labels().size());
}

void Environment::replay()
{
    if (interrupted) {
        reset_after_interrupted();
    }
    try {
        replay_pending();
    } catch (...) {
        // A formula half converted, or skipped, would stay out of the solver
        // for good: rebuild and replay the whole stack next time instead.
        interrupted = true;
        throw;
    }
}

void Environment::replay_pending()
{
    if (!config.interpolation && config.unsat_core_generation == 0) {
        Term_ const* acc = nullptr;
        while (num_processed < pending_assertions.size()) {
            Term_ const* entry = pending_assertions[num_processed++];
            if (entry != nullptr) {
                acc = acc == nullptr ? entry : manager->make_and(acc, entry);
                continue;
            }
            if (acc != nullptr) {
                Term_ const* f = acc;
                acc = nullptr;
                do_assert_formula(f, true);
            }
            do_push_backtrack_point();
        }
        if (acc != nullptr) {
            do_assert_formula(acc, true);
        }
        return;
    }
    // The replay files each formula under its own group; the caller's
    // current group is the one for formulas asserted later, also after a
    // replay cut short (a rebuild keeps the current group it finds).
    int caller_group = config.interpolation ? classifier->get_current_group() : -1;
    try {
        while (num_processed < pending_assertions.size()) {
            std::size_t i = num_processed++;
            Term_ const* entry = pending_assertions[i];
            if (entry == nullptr) {
                do_push_backtrack_point();
                continue;
            }
            if (config.interpolation) {
                classifier->set_current_group(pending_itp_groups[i]);
            }
            do_assert_formula(entry, true);
        }
    } catch (...) {
        if (config.interpolation) {
            classifier->set_current_group(caller_group);
        }
        throw;
    }
    if (config.interpolation) {
        classifier->set_current_group(caller_group);
    }
}

void Environment::do_assert_formula(Term_ const* f, bool encode, bool definitions)
{
    // Definitions go in even when the set is known unsatisfiable: the
    // free-input pass counts their constraints as restored from now on, and
    // a shallow pop that clears the answer never asks for them again.
    if (unsat_level != -1 && !definitions) {
        return;
    }
    // Definitions belong to no asserted formula: they hold at every level.
    bool recorded = core_store != nullptr && !definitions;
    if (recorded) {
        core_store->record_formula(f);
    } else if (core_store != nullptr) {
        core_store->record_definition(f);
    }
    if (config.shallow_incrementality && !shallow_labels.empty() && !definitions) {
        f = manager->make_or(shallow_labels.back(), f);
    }
    if (nnf != nullptr) {
        f = nnf->apply_partial(f);
    }
    logger("") << loglevel(1) << "preprocessing..." << endlog;
    if (free_coder != nullptr && !definitions) {
        free_coder->open_session();
    }
    if (toplevel_propagator != nullptr && !definitions) {
        logger("") << loglevel(2) << " propagating top-level information..." << flushlog;
        f = (*toplevel_propagator)(f, config.preprocessor.toplevel_propagation_limit);
        logger("") << loglevel(2) << "done" << endlog;
        if (free_coder != nullptr) {
            // A value substituted for an eliminated constant may mention
            // inputs freed earlier: the formula constrains them all the same.
            for (Term_ const* c : toplevel_propagator->last_call_constants()) {
                free_coder->note_mentioned(c);
            }
        }
    }
    if (free_coder != nullptr && !definitions) {
        logger("") << loglevel(2) << " propagating free inputs..." << flushlog;
        Term_ const* g = (*free_coder)(f);
        logger("") << loglevel(2) << "done" << endlog;
        Term_ const* extra = nullptr;
        free_coder->close_session(extra);
        f = manager->make_and(g, extra);
    }
    if (recorded) {
        // A core label joins after the free-input pass, which would take the
        // fresh label for an unconstrained input and free the formula.
        f = core_store->guard(f);
    }
    if (normalizer != nullptr) {
        logger("") << loglevel(2) << " simplifying..." << flushlog;
        f = (*normalizer)(f);
        logger("") << loglevel(2) << "done" << endlog;
    }
    if (encode) {
        logger("") << loglevel(2) << " constraint encoding..." << flushlog;
        f = (*encoder)(f);
    }
    logger("") << loglevel(2) << "done" << endlog;
    note_rounding_terms(f, definitions);
    polarity_checker->add_formula(f);
    logger("") << loglevel(2) << "done" << endlog;
    if (f == manager->make_false()) {
        release_model();
        if (unsat_level != -1 && unsat_level <= current_depth()) {
            return; // already unsatisfiable from a shallower level
        }
        unsat_level = current_depth();
        if (config.proof_generation) {
            // The answer needs a proof, and only the engine makes one: a
            // fresh constant standing for the formula, asserted in both signs.
            Term_ const* stand_in = manager->make_constant(manager->make_unique_symbol(".false", manager->get_bool_type()));
            for (bool negated : {false, true}) {
                clause_sink->begin_clause(false);
                clause_sink->add_literal(stand_in, negated);
                clause_sink->end_clause();
            }
        }
        if (core_store != nullptr) {
            core_store->set_trivial_unsat_core();
        }
        if (config.interpolation) {
            unsat_itp_group = classifier->get_current_group();
        }
        return;
    }
    if (f == manager->make_true()) {
        return;
    }
    release_model();
    logger("") << loglevel(2) << " converting to cnf..." << flushlog;
    (*cnf)(f);
    logger("") << loglevel(2) << "done" << endlog;
}

void Environment::do_push_backtrack_point()
{
    logger("") << loglevel(1) << "push" << endlog;
    if (config.shallow_incrementality) {
        do_push_shallow_backtrack_point();
        return;
    }
    rewrite_stack->push_backtrack_point();
    if (toplevel_propagator != nullptr) {
        toplevel_propagator->push_backtrack_point();
    }
    if (free_coder != nullptr) {
        free_coder->push_backtrack_point();
    }
    polarity_checker->push_backtrack_point();
    cnf->push_backtrack_point();
    int var = dpll->push_backtrack_point();
    if (classifier != nullptr) {
        classifier->push_backtrack_point();
        classifier->add_btpoint_atom(var);
    }
    if (core_store != nullptr) {
        core_store->push_backtrack_point();
    }
}

int Environment::do_push_shallow_backtrack_point()
{
    // A name the caller (or an environment sharing the manager) declared is
    // skipped: the label must not stand for anything the formulas mention.
    // A label of ours that a caller's declaration moved off its name is no
    // longer found under it.
    std::string name;
    Symbol const* s;
    for (;;) {
        name = ".btlabel" + std::to_string(next_label_index++);
        s = manager->get_symbol(name);
        if (s == nullptr || (label_names.find(name) != label_names.end() && manager->is_system_symbol(s))) {
            break;
        }
    }
    s = manager->make_system_symbol(name, manager->get_bool_type());
    label_names.insert(s->get_name());
    Term_ const* label = manager->make_constant(s);
    shallow_labels.push_back(label);
    if (toplevel_propagator != nullptr) {
        // A label must stay in its guards, never be propagated away.
        toplevel_propagator->set_protected(label);
    }
    int var;
    dpll->make_proxy(label, &var);
    if (classifier != nullptr) {
        classifier->add_btpoint_atom(var);
    }
    return var;
}

void Environment::do_pop_backtrack_point()
{
    logger("") << loglevel(1) << "pop" << endlog;
    release_model();
    // An ie-local proof may hold atoms the classifier files at the popped level.
    release_ie_local_proof();
    while (!pending_assertions.empty()) {
        Term_ const* entry = pending_assertions.back();
        drop_last_entry();
        --num_processed;
        if (entry == nullptr) {
            break;
        }
    }
    if (config.shallow_incrementality) {
        do_pop_shallow_backtrack_point();
    } else {
        if (classifier != nullptr) {
            classifier->pop_backtrack_point();
        }
        dpll->pop_backtrack_point();
        if (unsat_level != -1 && unsat_level > static_cast<int>(dpll->backtrack_labels().size())) {
            unsat_level = -1;
            unsat_itp_group = -1;
        }
        // Definitions made inside the point went with it.
        std::vector<Term_ const*> gone;
        for (auto const& entry : assumption_labels) {
            if (entry.second.depth > current_depth()) {
                gone.push_back(entry.first);
            }
        }
        for (Term_ const* atom : gone) {
            assumption_labels.erase(atom);
        }
    }
    if (rounding_level > current_depth()) {
        rounding_level = -1;
    }
    // Unsat from a level that stays, the answer keeps its proof; otherwise
    // the proof rests on what went with the point.
    answer_popped = answer_popped || unsat_level == -1;
    encoder->reset();
    if (!config.shallow_incrementality) {
        rewrite_stack->pop_backtrack_point();
        cnf->pop_backtrack_point();
        if (toplevel_propagator != nullptr) {
            toplevel_propagator->pop_backtrack_point();
        }
        if (free_coder != nullptr) {
            free_coder->pop_backtrack_point();
        }
        polarity_checker->pop_backtrack_point();
        if (core_store != nullptr) {
            core_store->pop_backtrack_point();
        }
    }
}

void Environment::do_pop_shallow_backtrack_point()
{
    Term_ const* label = shallow_labels.back();
    shallow_labels.pop_back();
    clause_sink->begin_clause(false);
    clause_sink->add_literal(label, false);
    clause_sink->end_clause();
    if (unsat_level != -1 && unsat_level > static_cast<std::int32_t>(shallow_labels.size())) {
        unsat_level = -1;
        unsat_itp_group = -1;
    }
}

int Environment::check()
{
    trace([](ApiTracer& t) { t.trace_check(); });
    try {
        return do_check();
    } catch (TerminationTest::terminated const&) {
        interrupted = true;
        status = -1;
        throw;
    }
}

int Environment::accepted_answer() const
{
    return theory_manager != nullptr && theory_manager->answer_incomplete() ? -1 : 1;
}

int Environment::unsat_answer(bool assumed_rounding, bool every_variable) const
{
    bool open = assumed_rounding || (every_variable && label_rounding) ||
                (rounding_level != -1 && (unsat_level == -1 || rounding_level <= unsat_level)) ||
                (theory_manager != nullptr && theory_manager->refutation_incomplete());
    return open ? -1 : 0;
}

void Environment::note_rounding_terms(Term_ const* f, bool definitions)
{
    // Definitions hold at every level.
    std::int32_t const level = definitions ? 0 : current_depth();
    if ((rounding_level == -1 || rounding_level > level) && fp::has_symbolic_rounding(manager, f)) {
        rounding_level = level;
    }
}

int Environment::do_check()
{
    TypecheckOff off(manager);
    bound_reached = false;
    if (!config.solver_enabled) {
        return -1;
    }
    replay();
    release_model();
    begin_answer();
    if (unsat_level != -1) {
        if (core_store != nullptr) {
            core_store->keep_last_answer();
        }
        // No search: the engine's final conflict is still the one of an
        // earlier check under assumptions, which none of this check holds.
        stale_final_conflict = true;
        status = unsat_answer();
        return status;
    }
    logger("") << loglevel(1) << "searching..." << endlog;
    std::vector<dpll::Lit> assumptions;
    append_shallow_assumptions(assumptions);
    if (core_store != nullptr) {
        core_store->get_assumptions(assumptions);
        core_store->new_check();
    }
    stale_final_conflict = false;
    const lbool found = bounded_search(assumptions);
    if (found == l_True) {
        status = accepted_answer();
        if (status == 1) {
            make_model_store();
            check_model();
        }
    } else if (found == l_False) {
        unsat_level = current_depth();
        status = unsat_answer();
    } else {
        // Stopped by a bound: no answer, and nothing the engine holds is
        // half done.
        status = -1;
    }
    return status;
}

void Environment::set_search_bounds(std::uint64_t conflicts, std::uint64_t decisions)
{
    search_conflicts = conflicts;
    search_decisions = decisions;
}

lbool Environment::bounded_search(std::vector<dpll::Lit> const& assumptions)
{
    // An outside engine takes no bounds.
    if ((search_conflicts == 0 && search_decisions == 0) || external_engine != nullptr) {
        return search(assumptions) ? l_True : l_False;
    }
    try {
        const lbool r = dpll->solve_limited(assumptions, search_conflicts, 0, search_decisions);
        bound_reached = r == l_Undef;
        return r;
    } catch (...) {
        interrupted = true;
        status = -1;
        throw;
    }
}

bool Environment::search(std::vector<dpll::Lit> const& assumptions)
{
    try {
        return dpll->solve(assumptions);
    } catch (...) {
        // The engine may hold a variable of an atom a theory refused half-way
        // (a lemma's new atom): no theory would constrain it in later checks.
        interrupted = true;
        status = -1;
        throw;
    }
}

int Environment::check_with_assumptions(std::vector<TheoryLit> const& assumptions)
{
    trace([&](ApiTracer& t) { t.trace_check_with_assumptions(assumptions); });
    try {
        return do_check_with_assumptions(assumptions);
    } catch (TerminationTest::terminated const&) {
        interrupted = true;
        status = -1;
        throw;
    }
}

int Environment::do_check_with_assumptions(std::vector<TheoryLit> const& assumptions)
{
    TypecheckOff off(manager);
    if (!config.solver_enabled) {
        return -1;
    }
    replay();
    std::vector<dpll::Lit> lits;
    // Constraints the free-input pass restores, and the labels' definitions.
    std::vector<Term_ const*> definitions;
    std::vector<Term_ const*> label_definitions;
    caller_assumptions.clear();
    bool assumed_rounding = false;
    // All are checked before any gets a label: a label is kept for later
    // checks only once its definition is asserted.
    for (TheoryLit const& a : assumptions) {
        Term_ const* atom = a.atom();
        Symbol const* s = atom == nullptr ? nullptr : atom->get_symbol();
        if (s == nullptr || s->get_output_type() != manager->get_bool_type() || s == manager->get_and_symbol() ||
            s == manager->get_or_symbol() || s == manager->get_not_symbol() || s == manager->get_iff_symbol() ||
            s == manager->get_true_symbol() || s == manager->get_false_symbol()) {
            throw error("assumptions can only be literals");
        }
    }
    std::vector<Term_ const*> labelled;
    try {
        for (TheoryLit const& a : assumptions) {
            Term_ const* atom = a.atom();
            assumed_rounding = assumed_rounding || fp::has_symbolic_rounding(manager, atom);
            int var = interpolation_assumption_var(atom);
            if (var != -1) {
                // Assumed as itself, with no label's definition to record its
                // sign: a pure atom's other value would count as free (the
                // theories not told it, the model not bound by it).
                polarity_checker->add_literal(atom, a.is_negated());
            } else {
                std::size_t before = label_definitions.size();
                Term_ const* label = assumption_label(atom, definitions, label_definitions);
                if (label_definitions.size() != before) {
                    labelled.push_back(atom);
                }
                dpll->make_proxy(label, &var);
            }
            lits.push_back(dpll::mk_lit(var, a.is_negated()));
            caller_assumptions[lits.back()] = a;
            dpll->set_frozen(var, true);
            dpll->set_problem_var(var, true);
        }
        // Formulas of open shallow levels hold under assumptions too; the
        // unsat-assumption answer leaves the labels out again.
        append_shallow_assumptions(lits);
        release_model();
        assert_definitions(definitions);
        assert_definitions(label_definitions, true);
    } catch (...) {
        // A label whose definition was never asserted would let a later
        // check assume it unconstrained.
        for (Term_ const* atom : labelled) {
            assumption_labels.erase(atom);
        }
        // The definitions may be half converted (a theory refused an atom
        // after another's atoms were registered and its axioms added): those
        // atoms would be left to the engine unconstrained by their labels.
        // Rebuild from the stack at the next replay instead.
        interrupted = true;
        throw;
    }
    begin_answer();
    if (unsat_level != -1) {
        if (core_store != nullptr) {
            core_store->keep_last_answer();
        }
        stale_final_conflict = true;
        status = unsat_answer(assumed_rounding);
        return status;
    }
    stale_final_conflict = false;
    if (core_store != nullptr) {
        core_store->get_assumptions(lits);
        core_store->new_check();
    }
    status = search(lits) ? accepted_answer() : unsat_answer(assumed_rounding);
    if (status == 1) {
        make_model_store();
        if (model != nullptr && config.model_generation) {
            // A term only the assumptions mention gets its value from them, not a default.
            std::vector<Term_ const*> assumed;
            for (TheoryLit const& a : assumptions) {
                assumed.push_back(a.is_negated() ? manager->make_not(a.atom()) : a.atom());
                model->add_formula(assumed.back());
            }
            check_model(assumed);
        }
    }
    return status;
}

Term_ const* Environment::restore_freed_input(Term_ const* atom, std::vector<Term_ const*>& definitions)
{
    if (free_coder == nullptr) {
        return atom;
    }
    // Inputs the free-input pass replaced by proxies are unconstrained in the
    // solver: mentioning them again restores their constraints.
    free_coder->open_session();
    Term_ const* coded = (*free_coder)(atom);
    Term_ const* restored = nullptr;
    free_coder->close_session(restored);
    if (restored != manager->make_true()) {
        definitions.push_back(restored);
    }
    return coded;
}

void Environment::assert_definitions(std::vector<Term_ const*> const& definitions, bool labels)
{
    if (definitions.empty()) {
        return;
    }
    Term_ const* conj = definitions[0];
    for (std::size_t i = 1; i < definitions.size(); ++i) {
        conj = manager->make_and(conj, definitions[i]);
    }
    // Definitions hold at every level, and restored constraints must not
    // be freed again.
    std::int32_t const before = rounding_level;
    do_assert_formula(conj, true, true);
    if (labels) {
        // A label's definition binds nothing while the label is free, and
        // an assumed label's atom counts for its own check: a rounding-mode
        // term there leaves later refutations as good as they were. Only an
        // enumeration over every variable takes the labels' values too.
        label_rounding = label_rounding || rounding_level != before;
        rounding_level = before;
    }
}

void Environment::append_shallow_assumptions(std::vector<dpll::Lit>& out) const
{
    for (Term_ const* label : shallow_labels) {
        out.push_back(dpll::mk_lit(dpll->term_to_var().find(label)->second, true));
    }
}

void Environment::convert_definition(Term_ const* definition)
{
    if (definition == manager->make_true()) {
        return;
    }
    if (free_coder != nullptr) {
        // A substituted value may mention inputs the free-input pass replaced
        // by proxies since: like any formula, it brings their constraints back.
        free_coder->open_session();
        Term_ const* g = (*free_coder)(definition);
        Term_ const* restored = nullptr;
        free_coder->close_session(restored);
        definition = manager->make_and(g, restored);
    }
    std::vector<Term_ const*> side;
    Term_ const* f = encoder->encode(definition, &side);
    for (Term_ const* c : side) {
        f = manager->make_and(f, c);
    }
    if (f != manager->make_true()) {
        // The definition gives the value's atoms both signs through the
        // constant: unrecorded, a pure atom's other value would go to no
        // theory while it decides p (a disequality of arrays would get no
        // extensionality lemma while all-SAT reports its value).
        polarity_checker->add_formula(f);
        (*cnf)(f);
    }
}

int Environment::variable_of_constant(Term_ const* atom)
{
    auto found = dpll->term_to_var().find(atom);
    if (found == dpll->term_to_var().end() && toplevel_propagator != nullptr) {
        Term_ const* value = toplevel_propagator->get_substitution(atom);
        if (value != nullptr) {
            convert_definition(manager->make_iff(atom, value));
            found = dpll->term_to_var().find(atom);
        }
    }
    return found == dpll->term_to_var().end() ? -1 : found->second;
}

int Environment::interpolation_assumption_var(Term_ const* atom) const
{
    // A label's definition would be filed in the current interpolation
    // group and carry the atom's symbols to that side: an atom the formulas
    // already hold, as they see it, is assumed as itself.
    if (!config.interpolation || toplevel_propagator != nullptr || free_coder != nullptr) {
        return -1;
    }
    auto known = dpll->term_to_var().find(atom);
    return known == dpll->term_to_var().end() ? -1 : known->second;
}

Term_ const* Environment::assumption_label(Term_ const* atom, std::vector<Term_ const*>& definitions,
                                          std::vector<Term_ const*>& label_definitions)
{
    auto found = assumption_labels.find(atom);
    if (found != assumption_labels.end()) {
        return found->second.label;
    }
    // The atom as the formulas of this point see it: an assumption holding a
    // term-ITE, an eliminated constant or an operator the encoder removes
    // gets the same treatment, through the label's definition, as an
    // asserted formula (the atom alone would reach the theories bare).
    Term_ const* body = toplevel_propagator != nullptr ? toplevel_propagator->rewrite_converted(atom) : atom;
    // Inputs the free-input pass freed since get their constraints back. The
    // pass sees the atom alone: the fresh label would pass for a free input.
    body = restore_freed_input(body, definitions);
    Term_ const* label = manager->make_constant(manager->make_unique_symbol(".assume", manager->get_bool_type()));
    label_definitions.push_back(manager->make_iff(label, body));
    assumption_labels[atom] = AssumptionLabel{label, current_depth()};
    return label;
}

void Environment::reset_after_interrupted()
{
    interrupted = false;
    std::vector<Term_ const*> stack;
    std::vector<std::int32_t> groups;
    std::vector<Term_ const*> labels;
    stack.swap(pending_assertions);
    groups.swap(pending_itp_groups);
    labels.swap(shallow_labels);
    ItpGroups kept = itp_groups();
    trace([&](ApiTracer& t) {
        t.trace_reset_assertions();
        // The rebuilt solver gets the whole recorded stack and the groups
        // again; the trace must give them to a replay too, or the replay
        // answers differently.
        for (int g = 0; g < kept.count; ++g) {
            t.trace_new_interpolation_group();
        }
        for (std::size_t i = 0; i < stack.size(); ++i) {
            if (stack[i] == nullptr) {
                t.trace_push_backtrack_point();
                continue;
            }
            if (i < groups.size()) {
                t.trace_set_interpolation_group(groups[i]);
            }
            t.trace_assert_formula(stack[i]);
        }
        if (kept.current >= 0) {
            t.trace_set_interpolation_group(kept.current);
        }
    });
    // Snapshots the caller holds need only the term manager, which the
    // rebuild keeps: they survive it as they survive any other check.
    release_model();
    std::vector<ModelStore*> snapshots;
    snapshots.swap(held_models);
    do_reset();
    held_models.swap(snapshots);
    init();
    restore_itp_groups(kept);
    // The replay applies every backtrack point again and makes their labels
    // anew, so the old labels do not come back.
    stack.swap(pending_assertions);
    groups.swap(pending_itp_groups);
}

Environment::ItpGroups Environment::itp_groups() const
{
    ItpGroups kept;
    if (classifier != nullptr) {
        kept.count = classifier->num_groups();
        kept.current = classifier->get_current_group();
    }
    return kept;
}

void Environment::restore_itp_groups(ItpGroups const& kept)
{
    if (classifier == nullptr) {
        return;
    }
    // Made before any backtrack point, the groups outlive every pop as the
    // old ones did (a pop only empties a group made inside its scope).
    while (classifier->num_groups() < kept.count) {
        classifier->new_group_index();
    }
    classifier->set_current_group(kept.current);
}

void Environment::add_preferred_for_branching(Term_ const* atom, lbool phase)
{
    if (atom == nullptr || !manager->is_constant(atom->get_symbol()) ||
        atom->get_symbol()->get_output_type() != manager->get_bool_type()) {
        throw error("only Boolean constants can be set as preferred for branching");
    }
    int var = variable_of_constant(atom);
    if (var < 0) {
        dpll->make_proxy(atom, &var);
        if (toplevel_propagator != nullptr) {
            toplevel_propagator->set_protected(atom);
        }
    }
    dpll->add_preferred_for_branching(var);
    dpll->set_preferred_phase(var, phase);
}

void Environment::clear_preferred_for_branching() { dpll->clear_preferred_for_branching(); }

Environment::unsat_assumptions_iterator::unsat_assumptions_iterator(Environment const* e, dpll::Lit const* p)
    : env(e), pos(p)
{
    skip_foreign();
}

void Environment::unsat_assumptions_iterator::skip_foreign()
{
    // The final conflict holds negated assumptions; labels the environment
    // assumed on its own are no answer to the caller.
    dpll::Lit const* end = env->dpll->final_conflict().data() + env->dpll->final_conflict().size();
    while (pos != end && env->caller_assumptions.find(*pos ^ 1) == env->caller_assumptions.end()) {
        ++pos;
    }
}

TheoryLit const& Environment::unsat_assumptions_iterator::operator*()
{
    // The conflict holds the negation of the assumed label literal.
    current = env->caller_assumptions.find(*pos ^ 1)->second;
    return current;
}

Environment::unsat_assumptions_iterator& Environment::unsat_assumptions_iterator::operator++()
{
    ++pos;
    skip_foreign();
    return *this;
}

Environment::unsat_assumptions_iterator Environment::unsat_assumptions_iterator::operator++(int)
{
    unsat_assumptions_iterator old = *this;
    ++*this;
    return old;
}

Environment::unsat_assumptions_iterator Environment::unsat_assumptions_begin()
{
    trace([](ApiTracer& t) { t.trace_get_unsat_assumptions(); });
    return unsat_assumptions_iterator(this, dpll->final_conflict().data());
}

Environment::unsat_assumptions_iterator Environment::unsat_assumptions_end()
{
    if (stale_final_conflict) {
        return unsat_assumptions_iterator(this, dpll->final_conflict().data());
    }
    return unsat_assumptions_iterator(this, dpll->final_conflict().data() + dpll->final_conflict().size());
}

void Environment::get_asserted_formulas(std::vector<Term_ const*>& out) const
{
    out.clear();
    out.reserve(pending_assertions.size());
    for (Term_ const* t : pending_assertions) {
        if (t != nullptr) {
            out.push_back(t);
        }
    }
}

} // namespace bron
