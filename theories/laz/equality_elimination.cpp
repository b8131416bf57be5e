// Equality elimination and bound tightening: integer equalities on the
// simplex stack go into the incremental Diophantine system; every other
// integer bound is rewritten through its solution, divided by the gcd of its
// coefficients and rounded, and the tightened bounds are tried on the simplex.
#include <algorithm>

#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/la/constraint_mapper.h"
#include "theories/la/linear_term_mapper.h"
#include "theories/la/model_mutation.h"
#include "theories/la/simplex.h"
#include "theories/laz/laz_proof.h"
#include "theories/laz/laz_solver.h"

namespace bron {
namespace laz {

// Turns integer constraints into scaled equations, feeds the equalities to the Diophantine system
// and uses its solution to tighten the remaining bounds. check_equalities must run first, since
// check_substitute_equalities rewrites bounds through what dioph then holds. Rewritten bounds get
// constraint ids of their own, with subst_sources naming the constraints they follow from, and are
// pushed on the simplex only for the length of one call. subst_mark and subst_constraints remember
// what has been rewritten and are dropped when the equalities change. Conflicts on derived bounds
// are translated back through subst_sources.
Equation* Solver::get_equation(int id)
{
    auto cached = equation_cache.find(id);
    if (cached != equation_cache.end()) {
        return cached->second;
    }
    // The entry is made before the tests, so a constraint that fails one of them is remembered as
    // null and not examined again.
    Equation*& slot = equation_cache[id];
    const la::LinearTerm& t = linear_term(id);
    if (t.relation == la::LinearTerm::NE || t.sum.size() == 0) {
        return nullptr;
    }
    // Scaled by the lcm of every denominator, so the gcd test sees integers.
    QNumber d(1L);
    for (const la::Equation::VarCoeff& vc : t.sum) {
        if (!is_int_var(vc.var)) {
            return nullptr;
        }
        // For x/2 + y/3 < 5/6 the factor becomes 6, which gives 3x + 2y < 5.
        d = lcm(d, vc.coeff.get_den());
    }
    d = lcm(d, t.constant.get_den());
    Equation* e = new Equation();
    for (const la::Equation::VarCoeff& vc : t.sum) {
        e->add_var(vc.coeff * d, vc.var);
    }
    // A strict relation becomes non-strict once, after the scaling.
    QNumber k = t.constant * d;
    // Between integers 3x + 2y < 5 means 3x + 2y <= 4, so the stored form is 3x + 2y - 4.
    // Subtracting 1 before the scaling would have given 5/6 - 1 = -1/6 and so the bound -1,
    // cutting off integer solutions.
    if (t.relation == la::LinearTerm::LT) {
        k -= QNumber(1L);
    } else if (t.relation == la::LinearTerm::GT) {
        k += QNumber(1L);
    }
    e->add_const(k.neg());
    slot = e;
    return e;
}

// Evaluates e at the values s gives its variables. With up_to_delta only the r() part of the sum
// has to be zero; otherwise the d() part must vanish too.
bool Solver::eval_to_zero(la::Solver* s, const Equation& e, bool up_to_delta)
{
    la::DNumber v;
    if (e.constant() != nullptr) {
        v = la::DNumber(*e.constant());
    }
    for (const la::Equation::VarCoeff& vc : e) {
        la::DNumber x;
        s->get_abstract_value(vc.var, &x);
        v += x * vc.coeff;
    }
    return v.r().is_zero() && (up_to_delta || v.d().is_zero());
}

bool Solver::constr_is_int(int id)
{
    const TheoryLit lit = mapper->constraint_to_lit(id);
    if (lit.atom() != nullptr) {
        return la::is_integer_atom(lit.atom(), tm);
    }
    // A constraint without an atom is judged by its linear term as it stands. Nothing is scaled
    // here, so x/2 <= 3 does not count as integer although get_equation can scale it.
    const la::LinearTerm& t = linear_term(id);
    if (!t.constant.is_integral()) {
        return false;
    }
    for (const la::Equation::VarCoeff& vc : t.sum) {
        if (!is_int_var(vc.var) || !vc.coeff.is_integral()) {
            return false;
        }
    }
    return true;
}

bool Solver::check_equalities()
{
    if (model_state != 0 || !config->laz_equality_elimination) {
        return true;
    }
    // Equations queued before an interruption are finished first, and new ones are added only if
    // the system is still feasible.
    bool ok = dioph.check();
    if (ok) {
        for_each_stack_position(solver, [&](int c, int) {
            if (linear_term(c).relation != la::LinearTerm::EQ) {
                return true;
            }
            Equation* e = get_equation(c);
            // Equalities that are not purely integer have no equation, and those already held must
            // not be added a second time.
            if (e == nullptr || dioph.has_equation(c)) {
                return true;
            }
            // Set before the equation is added, so that the cached rewritings are dropped on a
            // conflict too. If add_equation is interrupted by an exception the flag stays set, and
            // the next call that gets as far as the end drops them.
            equalities_changed = true;
            auto* provider = static_cast<TermMapperFreshVarProvider*>(fresh_vars);
            for (const la::Equation::VarCoeff& vc : *e) {
                // Variables of the equation leave the provider's free set before the elimination
                // asks for fresh ones, so that a number in use here is not in that set as well.
                provider->free_set.erase(vc.var);
            }
            ok = dioph.add_equation(c, *e);
            return ok;
        });
        if (ok) {
            ok = dioph.check();
        }
    }
    if (!ok) {
        conflict.clear();
        conflict_coeffs.clear();
        // The labels in the conflicting equation name the stack constraints at fault, since
        // equations are added under their constraint ids. Multipliers are collected only when a
        // proof has to be built.
        dioph.get_unsat_proof(&conflict, proof_generation ? &conflict_coeffs : nullptr);
        if (proof_generation) {
            proof::Proof::release(conflict_proof);
            conflict_proof = new LaZEqSubProof(conflict, conflict_coeffs);
            conflict_proof_set = true;
        }
        ++num_equational_conflicts;
    } else {
        ok = check_mixed_equalities();
    }
    if (equalities_changed) {
        // Cached bounds were derived from the old solution. With the mark at -1 every stack
        // position counts as new and is rewritten by the next check_substitute_equalities.
        subst_mark = -1;
        subst_constraints.clear();
    }
    equalities_changed = false;
    return ok;
}

// Returns 0 when a model state is set, 1 with conflict filled for a contradiction, and 2 when
// neither was reached. Literals in skip are not rewritten, and full allows the internal branch and
// bound after the simplex has accepted the derived bounds.
int Solver::check_substitute_equalities(const hsh::HashSet<TheoryLit>& skip, bool full)
{
    if (model_state != 0) {
        return 0;
    }
    // The mixed rows only eliminate reals over the rationals, so bounds over
    // reals tied to integers are tightened even without the Diophantine
    // system: branching alone walks along such a bound for ever.
    if (sync_mixed_rows()) {
        subst_mark = -1;
        subst_constraints.clear();
        mixed_system_current = false;
    }
    pinned_bounds.clear();
    std::vector<int> pending;
    std::vector<std::pair<int, int>> told;
    std::vector<int> ids;
    QNumber g;
    std::vector<QNumber> coeffs;
    bool contradiction = false;
    // Substitutes into constraint c; false on a contradiction.
    auto substitute_one = [&](int c) {
        const la::LinearTerm& lt = linear_term(c);
        if (lt.relation == la::LinearTerm::EQ) {
            return true;
        }
        Equation* e = get_equation(c);
        Equation reduced;
        std::vector<int> sources;
        std::vector<QNumber> source_coeffs;
        QNumber scale;
        // Without an integer equation the constraint is only usable if the mixed rows can
        // eliminate its reals. The rows used for that are returned in sources and belong to the
        // explanation of whatever is derived.
        if (e == nullptr) {
            if (!reduce_by_mixed_rows(c, &reduced, &sources, &source_coeffs, &scale)) {
                return true;
            }
            e = &reduced;
        } else if (proof_generation) {
            scale = equation_scale(c);
        }
        ids.clear();
        coeffs.clear();
        Equation t;
        bool through_mixed = !sources.empty() && mixed_system_current;
        bool changed = (through_mixed ? mixed_dioph : dioph)
                           .apply_substitution(*e, &t, &ids, proof_generation ? &g : nullptr,
                                               proof_generation ? &coeffs : nullptr);
        if (!changed && sources.empty() && mixed_system_current) {
            // The combinations constrain the integers beyond the integer
            // equalities, so a bound over integers that dioph leaves alone is
            // tightened through them: with x = 11k among them, the branches
            // x <= -14 and x >= -14 clash, where alone they leave x = -14 and
            // the branches walk off for ever. A bound dioph rewrites keeps
            // that form, which a model in state 1 relies on.
            t = Equation();
            coeffs.clear();
            through_mixed = true;
            changed = mixed_dioph.apply_substitution(*e, &t, &ids, proof_generation ? &g : nullptr,
                                                     proof_generation ? &coeffs : nullptr);
        }
        if (!changed && sources.empty()) {
            // No substitution applied, so the simplex already has the bound in this form. Erasing
            // the entry makes later calls pass over the constraint.
            subst_constraints.erase(c);
            return true;
        }
        if (proof_generation) {
            // The proof combines the constraints' own linear terms, with c's
            // at weight 1: every multiplier and the divisor lose c's scale.
            std::vector<int> labels;
            std::vector<QNumber> label_coeffs;
            labels.swap(ids);
            label_coeffs.swap(coeffs);
            for (std::size_t i = 0; i < labels.size(); ++i) {
                add_source_multipliers(labels[i], label_coeffs[i], &ids, &coeffs);
            }
            for (std::size_t i = 0; i < sources.size(); ++i) {
                add_multiplier(sources[i], source_coeffs[i] * scale, &ids, &coeffs);
            }
            // With scale 6, for example, a multiplier 12 becomes 2, and a divisor 3 becomes 1/2.
            for (QNumber& q : coeffs) {
                q /= scale;
            }
            g /= scale;
        } else {
            if (through_mixed) {
                expand_mixed_sources(&ids);
            }
            ids.insert(ids.end(), sources.begin(), sources.end());
        }
        // The constraint itself completes the explanation. It gets no entry in coeffs, because its
        // weight is 1.
        ids.push_back(c);
        log(4) << "substitution: " << *e << " --> " << t << endlog;
        // Derived bounds are non-strict, so the constraint mapper never moves them again.
        la::LinearTerm n;
        n.relation = lt.relation == la::LinearTerm::LT   ? la::LinearTerm::LE
                     : lt.relation == la::LinearTerm::GT ? la::LinearTerm::GE
                                                         : lt.relation;
        for (const la::Equation::VarCoeff& vc : t) {
            n.sum.add_var(vc.coeff, vc.var);
        }
        // The form t stands to the left of zero, so its constant changes sign as it moves across:
        // x + 2y - 7/2 <= 0 gives the bound 7/2.
        const QNumber k = t.constant() != nullptr ? t.constant()->neg() : QNumber();
        n.constant = k.floor();
        // An upper bound rounds down and a lower bound rounds up: 7/2 becomes 3 for <= and 4 for
        // >=, and -7/2 becomes -4 and -3. An integral bound is left alone, as adding 1 would cut
        // off a solution.
        if (n.relation == la::LinearTerm::GE && !k.is_integral()) {
            n.constant += QNumber(1L);
        }
        // Id 0 stands for a contradiction: the cache then answers with the explanation in slot 0
        // without rewriting the constraint again.
        if (n.is_false()) {
            conflict = ids;
            subst_sources[0] = ids;
            subst_constraints[c] = 0;
            return false;
        }
        // The id comes from the mapper's own counter, so derived constraints share one numbering
        // with the others and need no separate range.
        const int id = mapper->next_constraint_++;
        la::LinearTerm& stored = linear_terms[id];
        stored = n;
        subst_sources[id] = ids;
        if (proof_generation) {
            tightening_data[id] = std::make_pair(g, coeffs);
        }
        if (through_mixed) {
            mixed_derived.insert(id);
        }
        // A bound that holds trivially is still cached under its id, which saves rewriting it, but
        // the simplex does not get it.
        if (!n.is_true()) {
            cmapper->tell_constraint(solver, id, stored, true);
            solver->constraints_[id].flags |= la::RangeConstraint::INTERNAL;
            pending.push_back(id);
            told.emplace_back(c, id);
        }
        subst_constraints[c] = id;
        return true;
    };
    for_each_stack_position(solver, [&](int c, int p) {
        if (skip.count(mapper->constraint_to_lit(c)) != 0) {
            log(4) << "ignoring constraint: " << c << " (linear: " << linear_term(c) << ")" << endlog;
            return true;
        }
        if (p > subst_mark) {
            // The mark moves before the rewriting, so positions up to it are answered from the
            // cache from now on, including the one that gives a contradiction.
            subst_mark = p;
            contradiction = !substitute_one(c);
            return !contradiction;
        }
        auto cached = subst_constraints.find(c);
        // No entry means that substitution left this constraint unchanged.
        if (cached == subst_constraints.end()) {
            return true;
        }
        const int t = cached->second;
        if (t > 0 && linear_terms.count(t) == 0) {
            // The derived bound was retracted with the constraints after an atom: derive it again.
            subst_constraints.erase(c);
            contradiction = !substitute_one(c);
            return !contradiction;
        }
        Logger& l = log(4);
        l << "substitution found in cache: " << linear_term(c) << " --> ";
        if (t > 0) {
            l << linear_term(t);
        }
        l << endlog;
        if (t == 0) {
            conflict = subst_sources[0];
            contradiction = true;
            return false;
        }
        // Derived bounds come off the simplex at the end of each call, so a cached one has to be
        // told and pushed again.
        la::LinearTerm& bound = linear_term(t);
        if (!bound.is_true()) {
            cmapper->tell_constraint(solver, t, bound, true);
            solver->constraints_[t].flags |= la::RangeConstraint::INTERNAL;
            pending.push_back(t);
            told.emplace_back(c, t);
        }
        return true;
    });
    if (contradiction) {
        ++num_subst_conflicts;
        log(4) << "conflict found while substituting equalities" << endlog;
        return 1;
    }
    int pushed = 0;
    bool failed = false;
    int result = 2;
    try {
        for (int id : pending) {
            // Counted before the push, so a push that fails or throws is popped like the others.
            ++pushed;
            if (!solver->push_constraint(id) || !solver->check(false)) {
                failed = true;
                break;
            }
        }
        // A model in state 1 must stay within them after they are popped.
        derived_bounds = failed ? std::vector<int>() : pending;
        // Pinned bounds are looked for only once the simplex has accepted all derived bounds, so
        // no form can have its upper bound below its lower one.
        if (!failed) {
            find_pinned_bounds(told);
        }
        if (failed) {
            ++num_subst_conflicts;
            std::vector<int> simplex_conflict;
            // The conflict is taken out of the solver while the derived bounds are still on it,
            // before the pops below.
            std::swap(simplex_conflict, solver->conflict_);
            if (proof_generation) {
                proof::Proof::release(conflict_proof);
                conflict_proof = get_tightening_proof(solver->get_conflict_proof());
                conflict_proof_set = true;
            }
            conflict.clear();
            // Derived bounds are unknown to the caller, so each is replaced by the constraints it
            // came from. An id can appear more than once when several bounds share a source.
            for (int q : simplex_conflict) {
                auto src = subst_sources.find(q);
                if (src != subst_sources.end()) {
                    conflict.insert(conflict.end(), src->second.begin(), src->second.end());
                } else {
                    conflict.push_back(q);
                }
            }
            result = 1;
        } else if (config->laz_internal_branch_and_bound && full) {
            std::vector<std::pair<int, int>> stack(solver->constraint_stack_begin(), solver->constraint_stack_end());
            // If the simplex stack, derived bounds included, and the variable counter are as they
            // were at the last model found, that model is used again instead of searching anew.
            if (combined_model_state != 0 && stack == bb_model_stack && mapper->next_var_ == bb_model_next_var) {
                model_state = combined_model_state;
                result = 0;
            } else {
                // The old state is cleared before the search, so that it cannot be reused if the
                // search finds no model.
                combined_model_state = 0;
                const int r = internal_bb(skip, internal_bb_limit());
                if (r > 0) {
                    // A positive answer is a model, with 1 giving state 3 and other values state
                    // 4. A negative one is a conflict, and zero leaves the result at 2, undecided.
                    model_state = r == 1 ? 3 : 4;
                    bb_model_stack.swap(stack);
                    bb_model_next_var = mapper->next_var_;
                    result = 0;
                } else if (r < 0) {
                    ++num_internal_bb_conflicts;
                    result = 1;
                }
            }
        }
    } catch (...) {
        // An interruption still takes the derived bounds off the simplex.
        for (; pushed > 0; --pushed) {
            solver->pop_constraint();
        }
        throw;
    }
    // The derived bounds leave the simplex whatever the result, so its stack is as the caller left
    // it; derived_bounds keeps their ids.
    for (; pushed > 0; --pushed) {
        solver->pop_constraint();
    }
    return result;
}

void Solver::find_pinned_bounds(const std::vector<std::pair<int, int>>& told)
{
    // The tightest upper and lower derived bound of each form (first
    // coefficient positive), as positions in told.
    struct Sides {
        int upper = -1;
        int lower = -1;
        QNumber upper_k;
        QNumber lower_k;
    };
    hsh::HashMap<Equation, Sides, Equation_hash_eq, Equation_hash_eq> forms;
    std::vector<Equation> order;
    for (std::size_t i = 0; i < told.size(); ++i) {
        const la::LinearTerm& n = linear_term(told[i].second);
        if ((n.relation != la::LinearTerm::LE && n.relation != la::LinearTerm::GE) || n.sum.size() == 0) {
            continue;
        }
        Equation form(n.sum);
        bool upper = n.relation == la::LinearTerm::LE;
        QNumber k = n.constant;
        // A form and its negation must meet under one key. -x - y >= -5 is turned into x + y <= 5,
        // with side and bound changing along with the signs.
        if (form.begin()->coeff.sign() < 0) {
            form.mult(QNumber(-1L));
            upper = !upper;
            k = k.neg();
        }
        auto at = forms.find(form);
        // The order of first appearance is kept aside so that the result does not depend on how
        // the hash table arranges its entries.
        if (at == forms.end()) {
            order.push_back(form);
        }
        Sides& s = forms[form];
        const int pos = static_cast<int>(i);
        // A later bound replaces the stored one only if it is strictly tighter, so of equal bounds
        // the first is reported.
        if (upper && (s.upper < 0 || k < s.upper_k)) {
            s.upper = pos;
            s.upper_k = k;
        } else if (!upper && (s.lower < 0 || s.lower_k < k)) {
            s.lower = pos;
            s.lower_k = k;
        }
    }
    for (const Equation& form : order) {
        const Sides& s = forms[form];
        // Equal bounds on both sides fix the form's value: x + y <= 5 with x + y >= 5 means x + y
        // = 5. Only the pair of the upper bound is passed on.
        if (s.upper >= 0 && s.lower >= 0 && s.upper_k == s.lower_k) {
            pinned_bounds.push_back(told[static_cast<std::size_t>(s.upper)]);
        }
    }
}

int Solver::internal_bb_limit() const
{
    // The setting 1 asks for a limit that follows the problem size: 40 variables give 100, 350
    // give 350 and 5000 give 1000. Other settings are returned as they are.
    if (config->laz_internal_branch_and_bound_limit != 1) {
        return config->laz_internal_branch_and_bound_limit;
    }
    const int v = static_cast<int>(cmapper->get_all_vars().size());
    return std::min(1000, std::max(100, v));
}

uint64_t Solver::Equation_hash_eq::operator()(const Equation& e) const
{
    // A missing constant hashes like zero because the comparison below treats the two as equal,
    // and equal keys must have equal hashes.
    uint64_t h = Hasher<QNumber>()(e.constant() != nullptr ? *e.constant() : QNumber());
    for (const la::Equation::VarCoeff& vc : e) {
        h ^= h * 64 + h / 4 + static_cast<uint64_t>(static_cast<int64_t>(vc.var)) + Hasher<QNumber>()(vc.coeff);
    }
    return h;
}

bool Solver::Equation_hash_eq::operator()(const Equation& a, const Equation& b) const
{
    const QNumber ka = a.constant() != nullptr ? *a.constant() : QNumber();
    const QNumber kb = b.constant() != nullptr ? *b.constant() : QNumber();
    // Sizes are compared first, so the paired walk below cannot run past the end of b. Terms are
    // matched by position, which needs equal forms to list their variables in the same order.
    if (a.size() != b.size() || ka != kb) {
        return false;
    }
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        if (i->var != j->var || i->coeff != j->coeff) {
            return false;
        }
    }
    return true;
}

} // namespace laz
} // namespace bron
