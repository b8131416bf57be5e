// The combined model of the theory solvers, asked for term values by the
// model store, and the statistics of the manager and its solvers.
#include <string>

#include "terms/term.h"
#include "theories/euf/euf_solver_interface.h"
#include "theory/theory_manager.h"

namespace bron {

namespace {

// Which of two answers wins: the first one, or in the Linux build the last
// one (so a later solver, such as non-linear arithmetic after the linear
// one, overrides an earlier one).
Term_ const* pick(Term_ const* found, Term_ const* answer)
{
    if (answer == nullptr) {
        return found;
    }
#if BRON_LINUX_BUILD
    return answer;
#else
    return found != nullptr ? found : answer;
#endif
}

} // namespace

void TheoryManager::build_model()
{
    // The cardinality check's repair holds while the models are built.
    TheoryLemmaSource* checker = solver_enabled_[0] ? cardinality_checker_ : nullptr;
    if (checker != nullptr) {
        if (checker->repairs_model()) {
            // The repair reads the solvers' current values.
            do_build_model();
        }
        checker->begin_build_model();
    }
    struct End {
        TheoryLemmaSource* c;
        ~End()
        {
            if (c != nullptr) {
                c->end_build_model();
            }
        }
    } end{checker};
    do_build_model();
}

void TheoryManager::build_euf_model()
{
    if (EufSolverInterface* euf = dynamic_cast<EufSolverInterface*>(solvers_[0])) {
        euf->build_model(interface_terms_);
    } else {
        solvers_[0]->build_model();
    }
}

void TheoryManager::do_build_model()
{
    if (bare()) {
        return;
    }
    if (solver_enabled_[0]) {
        build_euf_model();
    }
    for (std::size_t i = 1; i < solvers_.size(); ++i) {
        if (solver_enabled_[i]) {
            solvers_[i]->build_model();
        }
    }
}

Term_ const* TheoryManager::do_get_model_value(Term_ const* t)
{
    // Every enabled solver is asked: a term's solver-group marks are
    // undone with its atoms, while a model value is asked for any term.
    return solver_value(t, 0xffff);
}

Term_ const* TheoryManager::solver_value(Term_ const* t, unsigned mask)
{
    Term_ const* found = nullptr;
    for (std::size_t i = 1; i < solvers_.size(); ++i) {
        unsigned group = solvers_[i]->is_euf_extension() ? 0 : 1;
        // A solver keeps the variable of a term an older atom made an
        // interface term; once no interface term, a term alien to it is
        // unconstrained there and its value agrees with no other model.
        if (!solver_enabled_[i] || (mask & (1u << group)) == 0 ||
            (group == 1 && interface_terms_.find(t) == interface_terms_.end() && solvers_[i]->is_alien(t))) {
            continue;
        }
        found = pick(found, solvers_[i]->get_model_value(t));
#if BRON_MACOS_BUILD
        if (found != nullptr) {
            break;
        }
#endif
    }
    return found;
}

Term_ const* TheoryManager::get_model_value(Term_ const* t)
{
    if (bare()) {
        return t;
    }
    if (!solver_enabled_[0]) {
        Term_ const* v = solver_value(t, 0xffff);
        return v != nullptr ? v : t;
    }
    TheorySolver* euf = solvers_[0];
    bool no_interface_eqs = config_->interface_eq_policy == 3;
    Term_ const* r = no_interface_eqs ? t : euf->get_model_value(t);
    if (r == nullptr) {
        // A term the EUF model never saw stands for itself.
        r = t;
    }
    if (Term_ const* v = do_get_model_value(r)) {
        return v;
    }
    if (no_interface_eqs) {
        Term_ const* v = euf->get_model_value(t);
        return v != nullptr ? v : t;
    }
    if (EufSolverInterface* e = dynamic_cast<EufSolverInterface*>(euf)) {
        if (std::vector<Term_ const*> const* members = e->get_model_congruence_class(r)) {
            for (Term_ const* m : *members) {
                if (Term_ const* v = do_get_model_value(m)) {
                    return v;
                }
            }
        }
    }
    return r;
}

TheoryManager::StatsGroups TheoryManager::get_stats() const
{
    StatsGroups groups;
    groups.emplace_back(std::string(), TheorySolver::Stats{
                                           {"necessary interface equalities", std::to_string(necessary_interface_eqs_)},
                                           {"extra interface equalities", std::to_string(extra_interface_eqs_)},
                                       });
    for (std::size_t i = 0; i < solvers_.size(); ++i) {
        if (!solver_enabled_[i]) {
            continue;
        }
        TSBasicStats const& b = solver_stats_[i];
        TheorySolver::Stats s{
            {"total calls", std::to_string(b.total_calls)},   {"complete calls", std::to_string(b.complete_calls)},
            {"conflicts", std::to_string(b.conflicts)},       {"implications", std::to_string(b.implications)},
            {"explanations", std::to_string(b.explanations)},
        };
        TheorySolver::Stats own = solvers_[i]->get_stats();
        s.insert(s.end(), own.begin(), own.end());
        groups.emplace_back(solvers_[i]->get_name(), std::move(s));
    }
    return groups;
}

} // namespace bron
