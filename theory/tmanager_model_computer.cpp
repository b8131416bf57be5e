// The array solvers read other theories' values through the manager: the
// array solver is switched off while they are computed, so that the models
// asked for never call back into the arrays.
#include "theory/tmanager_model_computer.h"

#include <string>
#include <vector>

#include "dpll/dpll_solver.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theory/theory_manager.h"

namespace bron {

class TManagerModelComputer::ArraysOff {
public:
    ArraysOff(TheoryManager* m, std::size_t i) : manager(m), index(i), saved(m->solver_enabled_[i])
    {
        manager->solver_enabled_[index] = 0;
    }
    ~ArraysOff() { manager->solver_enabled_[index] = saved; }
    ArraysOff(ArraysOff const&) = delete;
    ArraysOff& operator=(ArraysOff const&) = delete;

private:
    TheoryManager* manager;
    std::size_t index;
    char saved;
};

TManagerModelComputer::TManagerModelComputer(TheoryManager* manager, std::size_t array_index)
    : manager(manager), rebuild(false), array_index(array_index)
{
}

bool TManagerModelComputer::compute()
{
    if (!rebuild) {
        return false;
    }
    // A solver whose check left lemmas pending may have no model before they
    // are in (the integer layer has none): the rebuild waits for a round
    // without them, and only such a round can end in an answer.
    std::vector<TheorySolver*> const& solvers = manager->solvers();
    for (std::size_t i = 0; i < solvers.size(); ++i) {
        if (i != array_index && manager->solver_enabled(i) && solvers[i]->has_lemmas()) {
            return false;
        }
    }
    ArraysOff off(manager, array_index);
    manager->build_model();
    rebuild = false;
    return true;
}

bool TManagerModelComputer::is_alien_type(TheorySolver* solver, Term_ const* t)
{
    DataType const* type = t->get_symbol()->get_output_type();
    Term_ const*& c = type_constants[type];
    if (c == nullptr) {
        TermManager* tm = manager->term_manager_;
        c = tm->make_constant(tm->make_unique_symbol(".tp2const", type));
    }
    return solver->is_alien(c);
}

TheorySolver* TManagerModelComputer::owner_of(Term_ const* t)
{
    std::vector<TheorySolver*> const& solvers = manager->solvers();
    for (std::size_t i = 0; i < solvers.size(); ++i) {
        if (manager->solver_enabled(i) && !solvers[i]->is_euf_extension() && !is_alien_type(solvers[i], t)) {
            return solvers[i];
        }
    }
    return manager->solver_enabled(0) ? solvers[0] : nullptr;
}

Term_ const* TManagerModelComputer::truth_value(Term_ const* t) const
{
    TermManager* tm = manager->term_manager_;
    if (t == tm->make_true() || t == tm->make_false()) {
        return t;
    }
    DpllSolver const* dpll = manager->dpll_;
    if (dpll == nullptr) {
        return nullptr;
    }
    auto found = dpll->term_to_var().find(t);
    if (found == dpll->term_to_var().end() || found->second < 0) {
        return nullptr;
    }
    // The search's assignment while it runs; its saved model once it is over.
    lbool b = dpll->value(found->second);
    if (b == l_Undef) {
        b = dpll->get_model_value(found->second);
    }
    if (b == l_Undef) {
        return nullptr;
    }
    return b == l_True ? tm->make_true() : tm->make_false();
}

Term_ const* TManagerModelComputer::operator()(Term_ const* t)
{
    TermManager* tm = manager->term_manager_;
    if (t->get_symbol()->get_output_type() == tm->get_bool_type()) {
        // Boolean index terms take their truth value from the search; the
        // theory models know only the atoms they were told.
        return truth_value(t);
    }
    ArraysOff off(manager, array_index);
    if (manager->term_manager_->get_tag(t->get_symbol()) == SymbolTag::ARRAY_READ) {
        TheorySolver* owner = owner_of(t);
        // A read no longer an interface term is unconstrained in an owner
        // it is alien to (which may still know it from an older atom): its
        // value is then its EUF class's, as for other terms, else it could
        // meet the value of a class EUF keeps apart from it.
        bool shared = manager->interface_terms_.find(t) != manager->interface_terms_.end();
        if (owner == nullptr || owner == manager->solvers()[0]) {
            return owner != nullptr ? owner->get_model_value(t) : nullptr;
        }
        // The owner's value as the combined model gives it: a later solver
        // of the same type (the non-linear one over the linear one) may
        // override it, and a read must have the value its class shows.
        if (shared || !owner->is_alien(t)) {
            return manager->solver_value(t, 1u << 1);
        }
    }
    Term_ const* v = manager->get_model_value(t);
    if (v == t) {
        // The manager answers t itself also for a term no model holds; the
        // arrays then evaluate it from its arguments. A class whose value is
        // t itself keeps t: evaluating that again could give its members
        // two values, and the array check would refine for ever.
        TheorySolver* euf = manager->solver_enabled(0) ? manager->solvers()[0] : nullptr;
        if (euf == nullptr || euf->get_model_value(t) != t) {
            return nullptr;
        }
    }
    return v;
}

int TManagerModelComputer::get_hint(Term_ const* t)
{
    if (!manager->term_manager_->is_array_read(t->get_symbol(), nullptr, nullptr)) {
        return -1;
    }
    TheorySolver* owner = owner_of(t);
    return owner != nullptr ? owner->get_model_value_hint(t) : -1;
}

void TManagerModelComputer::notify(Term_ const* t)
{
    // The interface-term bookkeeping (masks, undo frames, the interface
    // set) belongs to theory combination; here the solvers are told.
    std::vector<TheorySolver*> const& solvers = manager->solvers();
    for (std::size_t i = 0; i < solvers.size(); ++i) {
        if (manager->solver_enabled(i) && !solvers[i]->is_euf_extension() && !is_alien_type(solvers[i], t)) {
            solvers[i]->notify_interface_term(t);
        }
    }
}

Term_ const* TManagerModelComputer::get_base_array_value(DataType const* array_type)
{
    TermManager* tm = manager->term_manager_;
    DataType const* element = nullptr;
    if (!tm->is_array_type(array_type, nullptr, &element)) {
        throw TheoryManager::error("not an array type: " + array_type->to_str());
    }
    std::size_t width = 0;
    IEEEFloat::format format;
    Term_ const* value;
    if (element == tm->get_integer_type() || element == tm->get_rational_type()) {
        value = tm->make_number(QNumber(0));
    } else if (tm->is_bv_type(element, &width)) {
        value = tm->make_bv_number(QNumber(0), width);
    } else if (tm->is_fp_type(element, &format)) {
        value = tm->make_fp_bits_number(QNumber(0), format.exp_width, format.mant_width);
    } else if (element == tm->get_fprounding_type()) {
        value = tm->make_fprounding_even();
    } else if (tm->is_array_type(element, nullptr, nullptr)) {
        value = get_base_array_value(element);
    } else {
        // The system's own symbol: a caller's symbol of that name is never taken.
        value = tm->make_constant(tm->make_system_symbol("@_arr_zero_" + element->to_str(), element));
    }
    return tm->make_array_const(array_type, value);
}

} // namespace bron
