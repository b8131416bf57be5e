// Model-based theory combination: on a complete Boolean assignment that every
// solver accepts, equalities between interface terms on which the solvers'
// models disagree become new atoms of the engine, so that the search decides
// them and every solver hears the outcome. Depending on the policy, pairs a
// solver calls interesting (or all pairs) are added eagerly as well.
#include "theory/interface_equalities.h"

#include <string>
#include <vector>

#include "dpll/clause.h"
#include "dpll/dpll_solver.h"
#include "dpll/ghost_filter.h"
#include "itp/atom_classifier.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/euf/euf_solver_interface.h"
#include "theories/euf/interface_equality.h"
#include "theory/tmanager_model_computer.h"

namespace bron {

using dpll::Lit;

namespace {

constexpr std::size_t MODEL_CANDIDATES_FROM = 501;

// Whether one interpolation group can hold an equality of a and b. The
// classifier does not file atoms into groups yet, so every pair fits.
bool fits_one_group(itp::AtomClassifier* /*classifier*/, Term_ const* /*a*/, Term_ const* /*b*/) { return true; }

// Restores a member when the scope ends, also on failure.
template <typename T>
struct Restore {
    T& value;
    T saved;
    ~Restore() { value = saved; }
};

} // namespace

// --- pairs -----------------------------------------------------------------------

TheoryManager::InterfaceEqIterator::InterfaceEqIterator(TheoryManager* o, bool at_end)
    : InterfaceEqIterator(o, &o->interface_eq_terms_, at_end)
{
}

TheoryManager::InterfaceEqIterator::InterfaceEqIterator(TheoryManager* o, hsh::HashSet<Term_ const*> const* t,
                                                        bool at_end)
    : owner(o), terms(t), outer(terms->end()), inner(terms->end()), current(nullptr, nullptr)
{
    if (!at_end) {
        outer = inner = terms->begin();
        adjust();
    }
}

void TheoryManager::InterfaceEqIterator::adjust()
{
    current = std::pair<Term_ const*, Term_ const*>(nullptr, nullptr);
    Position end = terms->end();
    if (outer == end) {
        return;
    }
    for (;;) {
        ++inner;
        while (inner == end) {
            ++outer;
            if (outer == end) {
                return;
            }
            inner = outer;
            ++inner;
        }
        std::pair<Term_ const*, Term_ const*> p = owner->do_create_interface_equality(*outer, *inner);
        if (p.first != nullptr) {
            current = p;
            return;
        }
    }
}

TheoryManager::InterfaceEqIterator TheoryManager::interface_eq_begin() { return InterfaceEqIterator(this, false); }

TheoryManager::InterfaceEqIterator TheoryManager::interface_eq_end() { return InterfaceEqIterator(this, true); }

std::pair<Term_ const*, Term_ const*> TheoryManager::do_create_interface_equality(Term_ const* a, Term_ const* b)
{
    std::pair<Term_ const*, Term_ const*> none(nullptr, nullptr);
    DataType const* ta = a->get_symbol()->get_output_type();
    DataType const* tb = b->get_symbol()->get_output_type();
    if (!term_manager_->is_subtype(ta, tb) && !term_manager_->is_subtype(tb, ta)) {
        return none;
    }
    if (term_manager_->is_number(a->get_symbol(), nullptr) && term_manager_->is_number(b->get_symbol(), nullptr)) {
        return none;
    }
    // Truth values are the engine's to decide, and the term manager builds
    // no equality of two of them.
    if (ta == term_manager_->get_bool_type()) {
        return none;
    }
    Logger& l = log(3);
    if (l.is_active()) {
        l << "creating interface equality: " << "[" << a->get_id() << ":" << b->get_id() << "] " << a->to_str()
          << " <-> " << b->to_str();
    }
    l << endlog;
    return std::pair<Term_ const*, Term_ const*>(a, b);
}

// --- the EUF side ------------------------------------------------------------------

Term_ const* TheoryManager::euf_representative(Term_ const* t) const
{
    EufSolverInterface const* euf = dynamic_cast<EufSolverInterface const*>(solvers_[0]);
    if (euf == nullptr) {
        return t;
    }
    Term_ const* r = euf->get_solver()->get_representative(t);
    return r == nullptr ? t : r;
}

bool TheoryManager::check_same_args(Term_ const* a, Term_ const* b)
{
    if (!config_->pairwise_interface_eq) {
        return true;
    }
    std::vector<Term_ const*> ca;
    std::vector<Term_ const*> cb;
    EufSolverInterface const* euf = dynamic_cast<EufSolverInterface const*>(solvers_[0]);
    if (euf != nullptr) {
        euf->get_solver()->get_congruence_class(a, ca);
        euf->get_solver()->get_congruence_class(b, cb);
    } else {
        ca.push_back(a);
        cb.push_back(b);
    }
    for (Term_ const* x : ca) {
        auto px = arg_positions_.find(x);
        if (px == arg_positions_.end()) {
            continue;
        }
        for (Term_ const* y : cb) {
            auto py = arg_positions_.find(y);
            if (py == arg_positions_.end()) {
                continue;
            }
            for (ArgPos const& p : px->second) {
                if (p.second >= 0 && py->second.find(p) != py->second.end()) {
                    Logger& l = log(4);
                    if (l.is_active()) {
                        l << "terms " << x->to_str() << " and " << y->to_str() << " arguments of "
                          << p.first->get_name() << " in position " << p.second;
                    }
                    l << endlog;
                    return true;
                }
            }
        }
    }
    return false;
}

// --- candidates ------------------------------------------------------------------------

void TheoryManager::build_abstract_models()
{
    if (keep_abstract_models_) {
        return;
    }
    for (std::size_t i = 0; i < solvers_.size(); ++i) {
        if (solver_enabled_[i]) {
            solvers_[i]->build_abstract_model();
        }
    }
}

void TheoryManager::get_interface_eqs_abstract_model(std::vector<Term_ const*>& out, int k)
{
    build_abstract_models();
    for (InterfaceEqIterator it = interface_eq_begin(), end = interface_eq_end(); it != end; ++it) {
        Term_ const* a = (*it).first;
        Term_ const* b = (*it).second;
        bool same_args = !config_->eq_propagation || check_same_args(a, b);
        bool disagree = false;
        for (std::size_t i = 1; i < solvers_.size() && !disagree; ++i) {
            if (!solver_enabled_[i]) {
                continue;
            }
            // 0 equal, 1 different, 2 no opinion: only 0 against 1 disagrees.
            int s_eq = solvers_[i]->equal_in_model(a, b);
            int euf_eq = solvers_[0]->equal_in_model(a, b);
            // Pairs another model equates and EUF separates count even with
            // equality propagation on and at no common argument position:
            // that propagation is incomplete (a basic variable's value is
            // never mutated apart), and a pair left out gives a model no
            // assignment satisfies (two reads the array reasoning keeps
            // apart, equal in the arithmetic model).
            disagree = (same_args && s_eq == 1 && euf_eq == 0) || (s_eq == 0 && euf_eq == 1);
        }
        if (!disagree || (k == 0 && !fits_one_group(classifier_, a, b))) {
            continue;
        }
        out.push_back(make_interface_equality(term_manager_, a, b));
        if (out.size() > interface_eq_batch_size_) {
            return;
        }
    }
}

void TheoryManager::get_interface_eqs_model(std::vector<Term_ const*>& out, int k)
{
    build_euf_model();
    hsh::HashMap<Term_ const*, std::vector<Term_ const*>> by_value;
    for (std::size_t i = 1; i < solvers_.size(); ++i) {
        if (!solver_enabled_[i]) {
            continue;
        }
        TheorySolver* s = solvers_[i];
        s->build_model();
        by_value.clear();
        for (Term_ const* t : interface_eq_terms_) {
            Term_ const* v = s->get_model_value(t);
            if (v != nullptr) {
                by_value[v].push_back(t);
            }
        }
        for (auto const& group : by_value) {
            std::vector<Term_ const*> const& list = group.second;
            for (std::size_t x = 0; x < list.size(); ++x) {
                for (std::size_t y = x + 1; y < list.size(); ++y) {
                    Term_ const* a = list[x];
                    Term_ const* b = list[y];
                    // Two terms EUF separates count at any argument position.
                    if ((config_->eq_propagation && solvers_[0]->equal_in_model(a, b) != 1 &&
                         !check_same_args(a, b)) ||
                        (k == 0 && !fits_one_group(classifier_, a, b))) {
                        continue;
                    }
                    out.push_back(make_interface_equality(term_manager_, a, b));
                    if (out.size() > interface_eq_batch_size_) {
                        return;
                    }
                }
            }
        }
    }
}

void TheoryManager::get_split_class_eqs(std::vector<Term_ const*>& out, int k)
{
    // Equality propagation compares one representative per EUF class, so a
    // merge whose equality never reached another solver (two reads linked
    // through an array equality and a lemma of the lazy array engine) left
    // it free to give the members different values: the model then held two
    // values for one class.
    hsh::HashMap<Term_ const*, std::vector<Term_ const*>> members;
    for (Term_ const* t : interface_terms_) {
        members[euf_representative(t)].push_back(t);
    }
    for (auto const& cls : members) {
        std::vector<Term_ const*> const& list = cls.second;
        for (std::size_t y = 1; y < list.size(); ++y) {
            Term_ const* a = list[0];
            Term_ const* b = list[y];
            bool split = false;
            for (std::size_t i = 1; i < solvers_.size() && !split; ++i) {
                split = solver_enabled_[i] && solvers_[i]->equal_in_model(a, b) == 1;
            }
            if (!split || (k == 0 && !fits_one_group(classifier_, a, b))) {
                continue;
            }
            out.push_back(make_interface_equality(term_manager_, a, b));
            if (out.size() > interface_eq_batch_size_) {
                return;
            }
        }
    }
}

bool TheoryManager::tell_interface_equality_to_classifier(int /*var*/, Term_ const* /*eq*/)
{
    // Interpolation groups of atoms come with the atom classifier.
    return false;
}

// --- generation ----------------------------------------------------------------------------

bool TheoryManager::stale_candidate(int v, Term_ const* e) const
{
    lbool value = dpll_->value(v);
    if (value == l_Undef || dpll_->level(v) == 0) {
        return false;
    }
    bool is_true = value == l_True;
    bool polarity_test =
        config_->pure_literal_filtering ||
        (config_->la.pure_equality_filtering &&
         term_manager_->is_subtype(e->get_child(0)->get_symbol()->get_output_type(), term_manager_->get_rational_type()));
    if (polarity_test && polarity_checker_ != nullptr) {
        int p = polarity_checker_->polarity(e);
        if ((p == 1 && is_true) || (p == 2 && !is_true)) {
            return true;
        }
    }
    return dpll_->filtered_ghost(dpll::mk_lit(v, !is_true));
}

void TheoryManager::collect_candidates(std::vector<Term_ const*>& candidates)
{
    build_abstract_models();
    interface_eq_terms_.clear();
    for (Term_ const* t : interface_terms_) {
        interface_eq_terms_.insert(config_->eq_propagation ? euf_representative(t) : t);
    }
    Configuration const* parent = config_->parent;
    int k = parent != nullptr && parent->interpolation ? 0 : 1;
    for (; candidates.empty() && k < 2; ++k) {
        if (interface_eq_terms_.size() >= MODEL_CANDIDATES_FROM) {
            get_interface_eqs_model(candidates, k);
        } else {
            get_interface_eqs_abstract_model(candidates, k);
        }
        if (candidates.empty() && config_->eq_propagation) {
            get_split_class_eqs(candidates, k);
        }
    }
}

void TheoryManager::collect_eager_terms()
{
    // A solver's own terms (the array witnesses and their reads) are left to
    // the comparison of models: paired eagerly, each round's array
    // equalities bring new witnesses, whose pairs bring new reads, and the
    // pairs grow with the fourth power of the rounds.
    eager_eq_terms_.clear();
    for (Term_ const* t : interface_terms_) {
        bool own = false;
        for (std::size_t i = 1; i < solvers_.size() && !own; ++i) {
            own = solver_enabled_[i] && solvers_[i]->made_for_itself(t);
        }
        if (!own) {
            eager_eq_terms_.insert(config_->eq_propagation ? euf_representative(t) : t);
        }
    }
}

bool TheoryManager::models_unjoined()
{
    // An assignment whose models disagree on a pair that matters is no model
    // of the combination (two arguments of one function equal in arithmetic
    // but apart in EUF, and the applications' values apart: (f x) = 1,
    // (f y) = 2 with x = y = 0). Values that merely coincide elsewhere do no
    // harm.
    std::vector<Term_ const*> candidates;
    {
        Restore<std::size_t> restore{interface_eq_batch_size_, interface_eq_batch_size_};
        interface_eq_batch_size_ = static_cast<std::size_t>(-1);
        collect_candidates(candidates);
    }
    for (Term_ const* e : candidates) {
        if (e->get_arity() != 2) {
            continue;
        }
        Term_ const* a = e->get_child(0);
        Term_ const* b = e->get_child(1);
        if (solvers_[0]->equal_in_model(a, b) == 0 || check_same_args(a, b)) {
            Logger& l = log(2);
            if (l.is_active()) {
                l << "models disagree on " << a->to_str() << " and " << b->to_str();
            }
            l << endlog;
            return true;
        }
    }
    return false;
}

int TheoryManager::generate_interface_equalities(bool* added)
{
    *added = false;
    if (!solver_enabled_[0]) {
        Logger& l = log(2);
        l << "not generating interface equalities because the EUF solver" << " is not enabled" << endlog;
        return -1;
    }
    int policy = config_->interface_eq_policy;
    if (policy == 3) {
        if (!models_unjoined()) {
            Logger& l = log(2);
            l << "not generating interface equalities because policy is OFF " << "in the configuration" << endlog;
            return -1;
        }
        // Off stands for no equalities beyond those the answer needs: with the
        // models apart on a pair that matters, a sat answer would be wrong or
        // unfounded, so the candidates are decided as the lazy policy does.
    }
    bool retracted = atoms_retracted_;
    atoms_retracted_ = false;
    std::vector<Term_ const*> candidates;
    collect_candidates(candidates);
    Restore<bool> restore{generating_interface_eqs_, generating_interface_eqs_};
    generating_interface_eqs_ = true;
    bool ghosts = dpll_->config()->ghost_filtering && dpll_->ghost_filter() != nullptr;
    if (policy == 1 || (policy == 2 && retracted && interface_terms_.size() < MODEL_CANDIDATES_FROM)) {
        collect_eager_terms();
        for (InterfaceEqIterator it(this, &eager_eq_terms_, false), end(this, &eager_eq_terms_, true); it != end;
             ++it) {
            Term_ const* a = (*it).first;
            Term_ const* b = (*it).second;
            if (policy != 1) {
                bool interesting = false;
                for (std::size_t i = 1; i < solvers_.size() && !interesting; ++i) {
                    interesting = solver_enabled_[i] && solvers_[i]->is_interesting_interface_equality(a, b);
                }
                if (!interesting) {
                    continue;
                }
            }
            Term_ const* e = make_interface_equality(term_manager_, a, b);
            auto known = dpll_->term_to_var().find(e);
            if (known != dpll_->term_to_var().end() && known->second != -1) {
                continue;
            }
            int v = -1;
            if (!dpll_->make_proxy(e, &v)) {
                continue;
            }
            Logger& l = log(2);
            if (l.is_active()) {
                l << "added interface equality: " << outtlit{term_manager_, TheoryLit(e, false)} << " - " << v;
            }
            l << endlog;
            dpll_->set_preferred_phase(v, l_True);
            interface_eq_vars_.insert(v);
            dpll_->set_decision_var(v, false);
            if (ghosts) {
                // The engine assigns these by propagation only; a filtered
                // one would leave the theories blind to what the model uses.
                dpll_->ghost_filter()->set_never_ghost(v);
            }
            if (classifier_ != nullptr) {
                tell_interface_equality_to_classifier(v, e);
            }
            ++extra_interface_eqs_;
            if (polarity_checker_ != nullptr) {
                polarity_checker_->add_literal(e, false);
                polarity_checker_->add_literal(e, true);
            }
        }
    }
    int result = -1;
    std::uint64_t necessary = 0;
    if (config_->eq_propagation) {
        // An equality made above and never decided whose sides EUF merged is
        // left out of the pairs (one representative stands for both), so no
        // other model is compared on it: the engine decides it.
        for (int v : interface_eq_vars_) {
            if (dpll_->value(v) != l_Undef || dpll_->decision_var(v) ||
                static_cast<std::size_t>(v) >= dpll_->var_to_term().size()) {
                continue;
            }
            Term_ const* e = dpll_->var_to_term()[static_cast<std::size_t>(v)];
            if (e != nullptr && e->get_arity() == 2 &&
                euf_representative(e->get_child(0)) == euf_representative(e->get_child(1))) {
                dpll_->set_decision_var(v, true);
                if (ghosts) {
                    // Branching passes over ghosts: left one, the search
                    // would answer without the decision asked for here,
                    // and the arrays' values were never rebuilt.
                    dpll_->ghost_filter()->set_never_ghost(v);
                }
                *added = true;
            }
        }
    }
    for (Term_ const* e : candidates) {
        if (e == term_manager_->make_true() || e == term_manager_->make_false()) {
            // Decided already: nothing for the engine to decide.
            continue;
        }
        int v = -1;
        if (dpll_->make_proxy(e, &v)) {
            Logger& l = log(4);
            if (l.is_active()) {
                l << "added interface equality: " << e->to_str();
            }
            l << endlog;
            ++necessary;
            dpll_->set_preferred_phase(v, l_True);
            interface_eq_vars_.insert(v);
            if (classifier_ != nullptr) {
                tell_interface_equality_to_classifier(v, e);
            }
            if (polarity_checker_ != nullptr) {
                polarity_checker_->add_literal(e, false);
                polarity_checker_->add_literal(e, true);
            }
        } else {
            dpll_->set_decision_var(v, true);
            bool stale = stale_candidate(v, e);
            if (polarity_checker_ != nullptr) {
                polarity_checker_->add_literal(e, false);
                polarity_checker_->add_literal(e, true);
            }
            if (stale) {
                int level = dpll_->level(v);
                if (result == -1 || result >= level) {
                    result = level - 1;
                }
            }
        }
        if (ghosts) {
            dpll_->ghost_filter()->set_never_ghost(v);
            if (dpll_->decision_var(v) && !dpll_->order_heap().in_heap(v)) {
                dpll_->order_heap().insert(v);
            }
        }
    }
    necessary_interface_eqs_ += necessary;
    Logger& l = log(2);
    l << "generated " << necessary << " interface equalities" << endlog;
    if (necessary != 0) {
        *added = true;
    }
    return result;
}

int TheoryManager::boolean_model_found()
{
    if (bare()) {
        return -1;
    }
    if (termination_test_ != nullptr) {
        (*termination_test_)();
    }
    bool added = false;
    int result = generate_interface_equalities(&added);
    if ((!added || result < 0) && model_computer_ != nullptr) {
        // A full model passed combination: the array solvers' values are rebuilt once.
        // So is one whose new equalities leave the search nothing to backjump to:
        // they may all be assigned already, and the search then answers after one
        // more complete check, which must see the arrays checked against values.
        model_computer_->set_rebuild();
    }
    if (!added && solver_enabled_[0] && model_generation()) {
        log(2) << "checking cardinality..." << endlog;
        do_build_model();
        bool found = cardinality_checker_ != nullptr && cardinality_checker_->check();
        log(2) << (found ? "    FOUND" : "    no violation") << endlog;
    }
    return result;
}

int TheoryManager::recompare_models()
{
    // The complete check after boolean_model_found may have moved the models
    // it compared (the lazy bit-vector engine solves anew, the integer layer
    // may take its values from elsewhere), and the answer's model is the
    // moved one. Rebuilding abstract models here would give the array
    // solvers models no check has confirmed: they are compared as they are.
    if (bare()) {
        return -1;
    }
    Restore<bool> restore{keep_abstract_models_, keep_abstract_models_};
    keep_abstract_models_ = true;
    bool added = false;
    return generate_interface_equalities(&added);
}

} // namespace bron
