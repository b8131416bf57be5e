// The EUF part of a model: the E-graph's classes at the moment the search
// found a model, kept apart from the graph because the search backtracks it
// before anyone asks for values.
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/euf/euf_solver_interface.h"

namespace bron {

namespace {

// Whether m should replace the candidate value term c of a class.
bool better_value(TermManager* tm, Term_ const* c, bool c_relevant, Term_ const* m, bool m_relevant)
{
    if (m_relevant != c_relevant) {
        return m_relevant;
    }
    if (c->get_arity() == 0) {
        return false;
    }
    if (m->get_arity() == 0) {
        return true;
    }
    return tm->is_term_ite(m->get_symbol(), nullptr) && !tm->is_term_ite(c->get_symbol(), nullptr);
}

} // namespace

void EufSolverInterface::build_model(hsh::HashSet<Term_ const*> const& relevant)
{
    model_values_.clear();
    model_classes_.clear();
    std::vector<Term_ const*> reps;
    egraph_->get_all_representatives(reps);
    log(2) << "build_model - CONGRUENCE CLASSES:" << endlog;
    for (Term_ const* r : reps) {
        Logger& l = log(2);
        if (l.is_active()) {
            l << "---" << outtlit{term_manager, TheoryLit(r, false)} << "---\n";
        }
        std::vector<Term_ const*> members;
        egraph_->get_congruence_class(r, members);
        Term_ const* v = r;
        bool v_relevant = relevant.find(r) != relevant.end();
        for (Term_ const* m : members) {
            if (v_relevant && v->get_arity() == 0) {
                break;
            }
            bool m_relevant = relevant.find(m) != relevant.end();
            if (better_value(term_manager, v, v_relevant, m, m_relevant)) {
                v = m;
                v_relevant = m_relevant;
            }
        }
        for (Term_ const* m : members) {
            if (l.is_active()) {
                l << "EUF - " << outtlit{term_manager, TheoryLit(m, false)} << " ";
            }
            model_values_[m] = v;
        }
        if (l.is_active()) {
            l << "EUF - \n-------------------------";
        }
        l << endlog;
        model_classes_[r] = std::move(members);
    }
}

Term_ const* EufSolverInterface::get_model_value(Term_ const* t)
{
    auto it = model_values_.find(t);
    return it == model_values_.end() ? nullptr : it->second;
}

std::vector<Term_ const*> const* EufSolverInterface::get_model_congruence_class(Term_ const* t) const
{
    auto it = model_classes_.find(t);
    return it == model_classes_.end() ? nullptr : &it->second;
}

} // namespace bron
