// Equalities over integer and non-integer variables (is_int of a real term
// gives x = floor(x)): the Diophantine system takes integer equalities only,
// so r = f1 - 1/4 and r = f2 would never show that f1 - f2 = 1/4 has no
// integer solution, and branching on the unbounded f1, f2 never ends. The
// non-integer variables are eliminated over the rationals, in stack order;
// every combination left over integers only is tested with the integer
// equalities in a scratch system, and a conflict names the equalities it
// combines.
#include <algorithm>

#include "theories/la/simplex.h"
#include "theories/laz/laz_proof.h"
#include "theories/laz/laz_solver.h"

namespace bron {
namespace laz {

void Solver::forget_mixed_row(int id)
{
    for (std::size_t i = 0; i < mixed_rows.size(); ++i) {
        if (mixed_rows[i].id == id) {
            mixed_rows.resize(i);
            mixed_checked.clear();
            return;
        }
    }
}

bool Solver::sync_mixed_rows(std::vector<int>* ints)
{
    std::vector<int> mixed;
    for_each_stack_position(solver, [&](int c, int) {
        const la::LinearTerm& t = linear_term(c);
        if (t.relation == la::LinearTerm::EQ && t.sum.size() != 0) {
            if (get_equation(c) == nullptr) {
                mixed.push_back(c);
            } else if (ints != nullptr) {
                ints->push_back(c);
            }
        }
        return true;
    });
    // Rows depend only on the rows before them: keep the common prefix.
    std::size_t keep = 0;
    while (keep < mixed_rows.size() && keep < mixed.size() && mixed_rows[keep].id == mixed[keep]) {
        ++keep;
    }
    const bool changed = keep != mixed_rows.size() || keep != mixed.size();
    if (keep != mixed_rows.size()) {
        // A combination is reduced by every row before it: rebuilt after
        // another prefix, it keeps its id but may read differently.
        mixed_checked.clear();
    }
    mixed_rows.resize(keep);
    for (std::size_t i = keep; i < mixed.size(); ++i) {
        const int c = mixed[i];
        const la::LinearTerm& t = linear_term(c);
        MixedRow r{c, 0, Equation()};
        for (const la::Equation::VarCoeff& vc : t.sum) {
            r.row.add_var(vc.coeff, vc.var);
        }
        r.row.add_const(t.constant.neg());
        r.row.add_var(QNumber(1L), -c);
        r.pivot = reduce_row(r.row);
        mixed_rows.push_back(std::move(r));
    }
    return changed;
}

int Solver::reduce_row(Equation& row) const
{
    for (const MixedRow& p : mixed_rows) {
        if (p.pivot == 0) {
            continue;
        }
        const QNumber a = row.coeff(p.pivot);
        if (!a.is_zero()) {
            row.comb_with(p.row, (a / p.row.coeff(p.pivot)).neg());
        }
    }
    for (const la::Equation::VarCoeff& vc : row) {
        if (vc.var > 0 && !vc.coeff.is_zero() && !is_int_var(vc.var)) {
            return vc.var;
        }
    }
    return 0;
}

bool Solver::reduce_by_mixed_rows(int c, Equation* out, std::vector<int>* sources, std::vector<QNumber>* multipliers,
                                  QNumber* scale)
{
    const la::LinearTerm& t = linear_term(c);
    if (t.relation == la::LinearTerm::NE || mixed_rows.empty()) {
        return false;
    }
    Equation row;
    for (const la::Equation::VarCoeff& vc : t.sum) {
        row.add_var(vc.coeff, vc.var);
    }
    row.add_const(t.constant.neg());
    if (reduce_row(row) != 0) {
        return false;
    }
    // The row reads sum + k = 0, so the constraint is sum op -k.
    QNumber d(1L);
    for (const la::Equation::VarCoeff& vc : row) {
        if (vc.coeff.is_zero()) {
            continue;
        }
        if (vc.var > 0) {
            out->add_var(vc.coeff, vc.var);
            d = lcm(d, vc.coeff.get_den());
        } else {
            sources->push_back(-vc.var);
            if (multipliers != nullptr) {
                multipliers->push_back(vc.coeff);
            }
        }
    }
    if (out->size() == 0) {
        return false;
    }
    QNumber k = row.constant() != nullptr ? row.constant()->neg() : QNumber();
    d = lcm(d, k.get_den());
    if (scale != nullptr) {
        *scale = d;
    }
    out->mult(d);
    k *= d;
    if (t.relation == la::LinearTerm::LT) {
        k -= QNumber(1L);
    } else if (t.relation == la::LinearTerm::GT) {
        k += QNumber(1L);
    }
    out->add_const(k.neg());
    return true;
}

int Solver::derived_bound(int c) const
{
    auto d = subst_constraints.find(c);
    return d != subst_constraints.end() && d->second > 0 && linear_terms.count(d->second) != 0 ? d->second : 0;
}

bool Solver::tight_mixed_row(la::Solver* s, int c, Equation* out)
{
    const la::LinearTerm& t = linear_term(c);
    if (t.relation == la::LinearTerm::EQ || t.relation == la::LinearTerm::NE || t.sum.size() == 0) {
        return false;
    }
    Equation boundary;
    for (const la::Equation::VarCoeff& vc : t.sum) {
        boundary.add_var(vc.coeff, vc.var);
    }
    boundary.add_const(t.constant.neg());
    // A strict one counts as tight when only delta keeps it off its boundary.
    if (!eval_to_zero(s, boundary, true)) {
        return false;
    }
    Equation row(boundary);
    if (reduce_row(row) == 0) {
        return false;
    }
    for (const la::Equation::VarCoeff& vc : row) {
        if (vc.var > 0 && !vc.coeff.is_zero()) {
            out->add_var(vc.coeff, vc.var);
        }
    }
    if (row.constant() != nullptr) {
        out->add_const(*row.constant());
    }
    return true;
}

std::vector<int> Solver::combine_tight_mixed_rows(std::vector<std::pair<int, Equation>>& rows)
{
    // Tight at the assignment, every combination of the rows is too, so one
    // that leaves no non-integer variable is a defining equation over the
    // integers: two bounds on a real r between integer terms meet in one
    // that a proof can refute, where each alone never took part.
    std::vector<std::pair<int, std::size_t>> pivots; // variable, row
    std::vector<int> combined;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Equation& row = rows[i].second;
        for (const auto& p : pivots) {
            const QNumber a = row.coeff(p.first);
            if (!a.is_zero()) {
                const Equation& pr = rows[p.second].second;
                row.comb_with(pr, (a / pr.coeff(p.first)).neg());
            }
        }
        int pivot = 0;
        QNumber d(1L);
        std::size_t vars = 0;
        for (const la::Equation::VarCoeff& vc : row) {
            if (vc.coeff.is_zero()) {
                continue;
            }
            if (!is_int_var(vc.var)) {
                pivot = vc.var;
                break;
            }
            ++vars;
            d = lcm(d, vc.coeff.get_den());
        }
        if (pivot != 0) {
            pivots.emplace_back(pivot, i);
            continue;
        }
        if (vars == 0) {
            continue;
        }
        Equation e;
        for (const la::Equation::VarCoeff& vc : row) {
            if (!vc.coeff.is_zero()) {
                e.add_var(vc.coeff, vc.var);
            }
        }
        const QNumber k = row.constant() != nullptr ? *row.constant() : QNumber();
        d = lcm(d, k.get_den());
        e.add_const(k);
        e.mult(d);
        reduced_defining[rows[i].first] = std::move(e);
        combined.push_back(rows[i].first);
    }
    return combined;
}

const Solver::MixedRow* Solver::find_mixed_row(int id) const
{
    auto r = std::find_if(mixed_rows.begin(), mixed_rows.end(), [id](const MixedRow& m) { return m.id == id; });
    return r == mixed_rows.end() ? nullptr : &*r;
}

QNumber Solver::equation_scale(int id)
{
    const la::Equation::VarCoeff& first = *get_equation(id)->begin();
    return first.coeff / linear_term(id).sum.coeff(first.var);
}

QNumber Solver::combination_scale(const MixedRow& r) const
{
    QNumber d(1L);
    for (const la::Equation::VarCoeff& vc : r.row) {
        if (vc.var > 0 && !vc.coeff.is_zero()) {
            d = lcm(d, vc.coeff.get_den());
        }
    }
    if (r.row.constant() != nullptr) {
        d = lcm(d, r.row.constant()->get_den());
    }
    return d;
}

Equation Solver::combination_equation(const MixedRow& r) const
{
    Equation e;
    for (const la::Equation::VarCoeff& vc : r.row) {
        if (vc.var > 0 && !vc.coeff.is_zero()) {
            e.add_var(vc.coeff, vc.var);
        }
    }
    const QNumber k = r.row.constant() != nullptr ? *r.row.constant() : QNumber();
    if (!k.is_zero()) {
        e.add_const(k);
    }
    e.mult(combination_scale(r));
    return e;
}

void Solver::add_multiplier(int c, const QNumber& m, std::vector<int>* ids, std::vector<QNumber>* coeffs)
{
    auto at = std::find(ids->begin(), ids->end(), c);
    if (at == ids->end()) {
        ids->push_back(c);
        coeffs->push_back(m);
    } else {
        (*coeffs)[static_cast<std::size_t>(at - ids->begin())] += m;
    }
}

void Solver::add_source_multipliers(int id, const QNumber& q, std::vector<int>* ids,
                                    std::vector<QNumber>* coeffs)
{
    auto add = [&](int c, const QNumber& m) { add_multiplier(c, m, ids, coeffs); };
    const MixedRow* r = find_mixed_row(id);
    if (r == nullptr) {
        add(id, q * equation_scale(id));
        return;
    }
    const QNumber scale = combination_scale(*r);
    for (const la::Equation::VarCoeff& vc : r->row) {
        if (vc.var < 0 && !vc.coeff.is_zero()) {
            add(-vc.var, q * scale * vc.coeff);
        }
    }
}

void Solver::expand_mixed_sources(std::vector<int>* ids) const
{
    std::vector<int> out;
    for (int c : *ids) {
        const MixedRow* r = find_mixed_row(c);
        if (r == nullptr) {
            out.push_back(c);
            continue;
        }
        for (const la::Equation::VarCoeff& vc : r->row) {
            if (vc.var < 0 && !vc.coeff.is_zero()) {
                out.push_back(-vc.var);
            }
        }
    }
    ids->swap(out);
}

bool Solver::check_mixed_equalities()
{
    std::vector<int> ints;
    mixed_system_current = false;
    if (sync_mixed_rows(&ints)) {
        equalities_changed = true;
    }
    if (std::none_of(mixed_rows.begin(), mixed_rows.end(), [](const MixedRow& r) { return r.pivot == 0; })) {
        return true;
    }
    std::vector<int> tested(ints);
    for (const MixedRow& r : mixed_rows) {
        if (r.pivot == 0) {
            tested.push_back(r.id);
        }
    }
    if (tested == mixed_checked) {
        mixed_system_current = true;
        return true;
    }
    // An interruption or a conflict leaves mixed_dioph holding another system.
    mixed_checked.clear();
    // The derived bounds made through the old system name its fresh variables.
    equalities_changed = true;
    mixed_dioph.reset();
    auto* provider = static_cast<TermMapperFreshVarProvider*>(fresh_vars);
    bool ok = true;
    for (int c : ints) {
        const Equation* e = get_equation(c);
        for (const la::Equation::VarCoeff& vc : *e) {
            provider->free_set.erase(vc.var);
        }
        if (!(ok = mixed_dioph.add_equation(c, *e))) {
            break;
        }
    }
    for (std::size_t i = 0; ok && i < mixed_rows.size(); ++i) {
        const MixedRow& r = mixed_rows[i];
        if (r.pivot != 0) {
            continue;
        }
        // A combination goes in with integer coefficients.
        const Equation e = combination_equation(r);
        for (const la::Equation::VarCoeff& vc : e) {
            provider->free_set.erase(vc.var);
        }
        ok = mixed_dioph.add_equation(r.id, e);
    }
    if (ok) {
        ok = mixed_dioph.check();
    }
    if (ok) {
        mixed_checked = tested;
        mixed_system_current = true;
        return true;
    }
    // Multipliers of the sources' own linear terms (an integer equality's
    // equation is its term times its denominators' lcm).
    std::vector<int> ids;
    std::vector<QNumber> coeffs;
    mixed_dioph.get_unsat_proof(&ids, &coeffs);
    conflict.clear();
    conflict_coeffs.clear();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        add_source_multipliers(ids[i], coeffs[i], &conflict, &conflict_coeffs);
    }
    if (proof_generation) {
        proof::Proof::release(conflict_proof);
        conflict_proof = new LaZEqSubProof(conflict, conflict_coeffs);
        conflict_proof_set = true;
    } else {
        conflict_coeffs.clear();
    }
    ++num_equational_conflicts;
    return false;
}

} // namespace laz
} // namespace bron
