// Models of the integer layer: the main simplex's values or those of the
// internal branch and bound, with the variables that the equality system
// eliminated computed from its solution, and the variables that the internal
// set-up left out computed from the constraints it dropped for them.
#include <cstdlib>

#include "foundation/exception.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/la/linear_term_mapper.h"
#include "theories/la/model_mutation.h"
#include "theories/laz/laz_solver.h"

namespace bron {
namespace laz {

bool IntVarTest::operator()(int v) const
{
    if (dioph->has_substitution(v)) {
        return false;
    }
    const Term_* t = mapper->term(v);
    return dioph->is_artificial_var(v) ||
           (t != nullptr && t->get_symbol()->get_output_type() == tm->get_integer_type());
}

int Solver::push_derived_bounds()
{
    int pushed = 0;
    for (int id : derived_bounds) {
        auto found = linear_terms.find(id);
        if (found == linear_terms.end()) {
            continue;
        }
        cmapper->tell_constraint(solver, id, found->second, true);
        solver->constraints_[id].flags |= la::RangeConstraint::INTERNAL;
        ++pushed;
        if (!solver->push_constraint(id)) {
            break;
        }
    }
    return pushed;
}

template <typename F>
void Solver::with_derived_bounds(F f)
{
    // The check took the derived bounds off again; without them, moving the
    // assignment (mutation, disequalities) could take a substituted variable
    // out of its own bounds.
    const int pushed = model_state == 1 ? push_derived_bounds() : 0;
    try {
        f();
    } catch (...) {
        for (int i = 0; i < pushed; ++i) {
            solver->pop_constraint();
        }
        throw;
    }
    for (int i = 0; i < pushed; ++i) {
        solver->pop_constraint();
    }
}

void Solver::build_model(const std::vector<la::Equation>& eqs)
{
    if (model_state == 2) {
        solver->build_model(eqs);
        return;
    }
    if (model_state == 0) {
        throw Exception("unexpected call to laz::Solver::build_model()");
    }
    dioph.build_model();
    if (model_state == 1) {
        with_derived_bounds([&] { solver->build_model(eqs); });
        return;
    }
    std::vector<la::Equation> copies(eqs);
    for (la::Equation& e : copies) {
        dioph.apply_model(e);
    }
    bb_solver->build_model(copies);
    eliminated_set.clear();
    // The records stay until the next internal set-up: the model may be built
    // again (the array engine asks for the other theories' values during its
    // check), and each build must give the same eliminated values.
    compute_eliminated_values();
}

void Solver::compute_eliminated_values(bool abstract)
{
    hsh::HashMap<int, QNumber>& eliminated_values = abstract ? abstract_eliminated_values : this->eliminated_values;
    eliminated_values.clear();
    auto value_of = [&](int x, QNumber* w) {
        if (!abstract) {
            return internal_bb_get_value(x, w);
        }
        la::DNumber d;
        if (!internal_bb_get_abstract_value(x, &d)) {
            return false;
        }
        *w = d.r();
        return true;
    };
    for (auto rec = eliminated_vars.rbegin(); rec != eliminated_vars.rend(); ++rec) {
        const int k = rec->first;
        const int v = std::abs(k);
        QNumber best;
        bool first = true;
        for (int q : rec->second) {
            const la::LinearTerm& t = linear_term(q);
            QNumber r = t.constant.neg();
            for (const la::Equation::VarCoeff& vc : t.sum) {
                if (vc.var == v) {
                    continue;
                }
                auto known = eliminated_values.find(vc.var);
                QNumber w;
                if (known != eliminated_values.end()) {
                    r += vc.coeff * known->second;
                } else if (value_of(vc.var, &w)) {
                    r += vc.coeff * w;
                }
            }
            if (t.relation == la::LinearTerm::GE) {
                r = r.neg();
            }
            if (k >= 0) {
                r = r.neg();
            }
            const QNumber s = r / abs(t.sum.coeff(v));
            const QNumber candidate = k >= 0 ? s.floor() : s.floor() + QNumber(1L);
            if (first || (k >= 0 ? candidate < best : candidate > best)) {
                best = candidate;
            }
            first = false;
        }
        eliminated_values[v] = best;
    }
}

bool Solver::get_model_value(int v, QNumber* out)
{
    if (model_state == 2) {
        return solver->get_value(v, out);
    }
    if (model_state == 0) {
        throw Exception("unexpected call to laz::Solver::get_model_value()");
    }
    // A value of the internal model: eliminated variables first.
    auto internal_value = [&](int x, QNumber* w) {
        auto known = eliminated_values.find(x);
        if (known != eliminated_values.end()) {
            *w = known->second;
            return true;
        }
        return internal_bb_get_value(x, w);
    };
    // An integer variable must come out integral, whichever way it was computed.
    auto integral_checked = [&] {
        if (is_int_var(v) && !out->is_integral()) {
            throw Exception("non-integer model value");
        }
        return true;
    };
    // Under proofs the private problem keeps the original constraints, so
    // a variable it holds has its own value there; the equality system's
    // form may rest on values that problem never saw.
    if (proof_generation && model_state != 1 && eliminated_values.count(v) == 0 && internal_bb_get_value(v, out)) {
        return integral_checked();
    }
    Equation e;
    if (dioph.get_model_value(v, &e)) {
        *out = e.constant() != nullptr ? *e.constant() : QNumber();
        for (const la::Equation::VarCoeff& vc : e) {
            QNumber w;
            if (model_state == 1) {
                solver->get_value(vc.var, &w);
            } else {
                internal_value(vc.var, &w);
            }
            *out += vc.coeff * w;
        }
        return integral_checked();
    }
    if (model_state == 1) {
        return solver->get_value(v, out);
    }
    auto known = eliminated_values.find(v);
    if (known != eliminated_values.end()) {
        *out = known->second;
        return true;
    }
    if (internal_bb_get_value(v, out)) {
        return integral_checked();
    }
    if (solver->tableau_.is_basic(v) || solver->tableau_.is_eliminated(v)) {
        *out = QNumber();
        return true;
    }
    return false;
}

bool Solver::get_abstract_model_value(int v, la::DNumber* out)
{
    const bool internal = model_state == 3 || model_state == 4;
    auto value = [&](int x, la::DNumber* w) {
        if (!internal) {
            return solver->get_abstract_value(x, w);
        }
        // A variable the private problem left out is 0 in the model, as
        // get_model_value gives it: "no value" would make the combination
        // take it for different from every other term.
        if (!internal_bb_get_abstract_value(x, w)) {
            *w = la::DNumber();
            return eliminated_set.count(x) == 0;
        }
        return true;
    };
    // As in get_model_value: under proofs the private problem's own value.
    if (internal && proof_generation && eliminated_set.count(v) == 0 && internal_bb_get_abstract_value(v, out)) {
        return true;
    }
    Equation e;
    if (model_state != 2 && dioph.get_model_value(v, &e)) {
        *out = e.constant() != nullptr ? la::DNumber(*e.constant()) : la::DNumber();
        for (const la::Equation::VarCoeff& vc : e) {
            la::DNumber w;
            value(vc.var, &w);
            *out += w * vc.coeff;
        }
        return true;
    }
    return value(v, out);
}

bool Solver::equal_in_model(int a, int b)
{
    la::DNumber x;
    la::DNumber y;
    if (!get_abstract_model_value(a, &x) || !get_abstract_model_value(b, &y)) {
        return false;
    }
    return la::full_cmp(x, y) == 0;
}

void Solver::build_abstract_model(const hsh::HashSet<const Term_*>& terms)
{
    if (model_state == 0) {
        throw Exception("unexpected call to laz::Solver::build_abstract_model()");
    }
    if (model_state != 2) {
        dioph.build_model();
    }
    for (const Term_* t : terms) {
        const int v = mapper->variable(t, true);
        if (v == 0) {
            continue;
        }
        Equation e;
        if (model_state != 2 && dioph.has_substitution(v)) {
            solver->interface_vars_.erase(v);
            dioph.get_model_value(v, &e);
            for (const la::Equation::VarCoeff& vc : e) {
                solver->interface_vars_.insert(vc.var);
            }
        } else {
            solver->interface_vars_.insert(v);
        }
    }
    const IntVarTest test{tm, mapper, &dioph};
    if (model_state == 1 || model_state == 2) {
        if (!solver->interface_vars_.empty()) {
            with_derived_bounds([&] {
                if (model_state == 2) {
                    // The values come straight from the simplex, so a variable
                    // the equality system substitutes must stay integral too.
                    solver->do_model_mutation(la::IntVarTest{tm, mapper});
                } else {
                    solver->do_model_mutation(test);
                }
                solver->adjust_model_for_disequalities();
            });
        }
        return;
    }
    if (!bb_solver->interface_vars_.empty()) {
        bb_solver->do_model_mutation(test);
        bb_solver->adjust_model_for_disequalities();
    }
    combined_model_state = model_state;
    eliminated_set.clear();
    for (auto const& rec : eliminated_vars) {
        eliminated_set.insert(std::abs(rec.first));
    }
    // The final model gives these its own values: combination must see them
    // (a dividend's zero case left out met another term's value).
    compute_eliminated_values(true);
}

} // namespace laz
} // namespace bron
