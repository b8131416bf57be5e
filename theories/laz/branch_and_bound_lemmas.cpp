// Lemmas that cut a non-integral assignment off: the split of one variable
// (or, once those walk, of a bounded integer form),
// the split on a combination of tight constraints whose integer infeasibility
// the Diophantine system proved (cuts from proofs), the split of one tight
// inequality into its equality and its strict part, or the split of an
// integer equality whose negation the integral assignment violates.
#include "foundation/exception.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "itp/atom_classifier.h"
#include "theories/la/linear_term_mapper.h"
#include "theories/la/simplex.h"
#include "theories/laz/laz_solver.h"

namespace bron {
namespace laz {

namespace {

// gcd of two rationals: gcd of the numerators over lcm of the denominators; gcd(0, x) = |x|.
QNumber rational_gcd(const QNumber& a, const QNumber& b)
{
    if (a.is_zero()) {
        return abs(b);
    }
    if (b.is_zero()) {
        return abs(a);
    }
    return gcd(a.get_num(), b.get_num()) / lcm(a.get_den(), b.get_den());
}

// The atom of a lemma literal (the argument of a not).
const Term_* atom_of(TermManager* tm, const Term_* t)
{
    return t->get_symbol() == tm->get_not_symbol() ? t->get_child(0) : t;
}

// Logs the lemma's literals; their text is built only when the line is shown.
void log_clause(Logger& l, const std::vector<const Term_*>& clause)
{
    if (l.is_active()) {
        l << "B&B clause is: ";
        for (std::size_t i = 0; i < clause.size(); ++i) {
            l << (i == 0 ? "" : " | ") << clause[i]->to_str();
        }
    }
    l << endlog;
}

} // namespace

bool Solver::branch_and_bound(const hsh::HashSet<TheoryLit>& /*literals*/, itp::AtomClassifier* classifier)
{
    if (model_is_integral(false)) {
        log(4) << "found integral model" << endlog;
        return true;
    }
    if (nonint_vars.empty() && violated_diseq != 0) {
        build_branch_and_bound_clause_from_disequality();
        ++num_bb_lemmas;
        return true;
    }
    log(4) << "non-integral solution found," << " determining constraints for B&B" << endlog;
    if (build_branch_and_bound_clause_from_pinned_bounds(classifier)) {
        ++num_extended_bb_lemmas;
        return true;
    }
    if (config->laz_cuts_from_proofs_mode != 0 && cut_countdown != 0 && --cut_countdown == 0) {
        cut_countdown = cut_period;
        identify_defining_constraints(solver);
        if (defining_constraints_infeasible() && good_unsat_proof()) {
            // Mode 3 splits a tight inequality so that the proof's constraints
            // become equalities; when none of them can be split (equalities,
            // or bounds derived through the equalities), the proof's own cut
            // is made, as a variable split would only move along its strip.
            const bool split = config->laz_cuts_from_proofs_mode == 3;
            bool built = true;
            if (split && proof_has_splittable_inequality() && build_branch_and_bound_clause_from_defining_constraint()) {
                // The inequality split is made.
            } else if (classifier != nullptr &&
                       classifier->get_compatible_groups(linear_sum(cut_equation, nullptr), false).empty()) {
                built = !split && build_branch_and_bound_clause_from_defining_constraint();
            } else {
                build_branch_and_bound_clause_from_unsat_proof();
            }
            if (built) {
                ++num_extended_bb_lemmas;
                return true;
            }
        }
    }
    build_branch_and_bound_clause_from_var();
    ++num_bb_lemmas;
    return true;
}

void Solver::identify_defining_constraints(la::Solver* s)
{
    cut_dioph.reset();
    defining.clear();
    alpha = QNumber();
    int32_t count = 0;
    reduced_defining.clear();
    std::vector<int> tight_splits;
    std::vector<std::pair<int, Equation>> tight_mixed;
    // Atoms of earlier cuts may be defining but do not widen alpha.
    auto widen_alpha = [&](int q, const Equation& e) {
        if (cut_atom_constraints.count(q) == 0) {
            ++count;
            for (const la::Equation::VarCoeff& vc : e) {
                if (alpha < abs(vc.coeff)) {
                    alpha = abs(vc.coeff);
                }
            }
        }
    };
    for_each_stack_position(s, [&](int q, int) {
        const int original = q;
        Equation* e = get_equation(q);
        bool strict = false;
        if (e != nullptr && bb_atom_constraints.count(q) == 0) {
            // An integer bound the equalities rewrote and tightened holds at
            // the assignment in that form (the check pushed it), where its own
            // form is loose: 4y - 3x <= 1 with y = 5 - 3z is tight only as
            // 4z + x >= 7, and without it no proof ever met that strip.
            // When the rewritten bound names the equalities' fresh variables,
            // which have no value here, its rounding moves the bound's own
            // form instead.
            const int derived = derived_bound(q);
            if (Equation* d = derived != 0 ? get_equation(derived) : nullptr) {
                q = derived;
                e = d;
            } else if (Equation own(*e);
                       derived != 0 && tighten_to_derived_bound(derived, &own) && eval_to_zero(s, own)) {
                e = &(reduced_defining[q] = std::move(own));
            }
        } else if (e == nullptr) {
            // A strict bound over reals is tight at the assignment by delta
            // alone, where the integral unit inside it is not: its boundary
            // as the mixed rows reduce it is its defining form, or the bound
            // never takes part in a cut and the splits walk along it.
            const la::LinearTerm::op rel = linear_term(q).relation;
            strict = rel == la::LinearTerm::LT || rel == la::LinearTerm::GT;
            // A constraint over non-integer variables takes part through the
            // bound the mixed rows reduced it to, when that is over integers,
            // else as the rows reduce it, moved by the rounding of that bound
            // (which names the fresh variables of their combinations'
            // solution): r = 3a with 2r/3 + 5/2 - 1 < f <= 2r/3 + 5/2 is
            // tight as f = 2a + 2, where the reduced form alone never is.
            if (const int derived = derived_bound(q)) {
                q = derived;
                e = get_equation(q);
            }
            if (e == nullptr) {
                q = original;
                Equation reduced;
                std::vector<int> sources;
                if (reduce_by_mixed_rows(q, &reduced, &sources)) {
                    // The rounded form counts where it is tight; a strict
                    // bound's boundary may be instead.
                    Equation rounded(reduced);
                    const int d = derived_bound(q);
                    if (d != 0 && tighten_to_derived_bound(d, &rounded) && eval_to_zero(s, rounded)) {
                        reduced = std::move(rounded);
                        strict = false;
                    } else if (strict) {
                        reduced.add_const(QNumber(rel == la::LinearTerm::LT ? -1L : 1L));
                    }
                    e = &(reduced_defining[q] = std::move(reduced));
                } else if (Equation row; tight_mixed_row(s, q, &row)) {
                    tight_mixed.emplace_back(q, std::move(row));
                }
            }
            strict = strict && q == original;
        }
        if (e == nullptr) {
            return true;
        }
        if (bb_atom_constraints.count(q) != 0) {
            if (eval_to_zero(s, *e, false)) {
                tight_splits.push_back(q);
            }
            return true;
        }
        widen_alpha(q, *e);
        if (eval_to_zero(s, *e, strict)) {
            defining[q] = e;
            log(4) << "found defining constraint: " << q << ", eq: " << *e << endlog;
        }
        return true;
    });
    for (int q : combine_tight_mixed_rows(tight_mixed)) {
        const Equation& e = reduced_defining[q];
        widen_alpha(q, e);
        defining[q] = &reduced_defining[q];
        log(4) << "found defining combination: " << q << ", eq: " << e << endlog;
    }
    // Split bounds on both sides of one value pin it: x <= k and x >= k
    // together are the equality x = k, which a proof needs where the strip
    // they cut has no integer point (x = 1 under 6x - 7y + 7z = 9), while
    // further splits on y and z only walk along it. One split side alone
    // stays out, as it never takes part in a cut.
    // Each as an upper or a lower bound of its form with a positive first
    // coefficient (x <= 1 may stand as -x >= -1).
    struct Side {
        int id;
        Equation form;
        bool upper;
    };
    std::vector<Side> sides;
    for (int q : tight_splits) {
        Equation f(*get_equation(q));
        const la::LinearTerm::op rel = linear_term(q).relation;
        if (rel != la::LinearTerm::LE && rel != la::LinearTerm::GE) {
            continue;
        }
        bool upper = rel == la::LinearTerm::LE;
        if (f.size() != 0 && f.begin()->coeff.sign() < 0) {
            f.mult(QNumber(-1L));
            upper = !upper;
        }
        sides.push_back(Side{q, std::move(f), upper});
    }
    const Equation_hash_eq same;
    for (const Side& a : sides) {
        for (const Side& b : sides) {
            if (a.upper != b.upper && same(a.form, b.form)) {
                defining[a.id] = get_equation(a.id);
                log(4) << "found defining split bound: " << a.id << ", eq: " << a.form << endlog;
                break;
            }
        }
    }
    alpha *= QNumber(static_cast<long>(static_cast<int32_t>(100 * count)));
    log(4) << "alpha = " << alpha << " (on " << count << " constraints)" << endlog;
}

bool Solver::tighten_to_derived_bound(int d, Equation* e)
{
    // e reads g * t = 0 through the equalities, and the bound d is t's
    // variables against t's constant rounded: e moves by the rounding.
    const la::LinearTerm& n = linear_term(d);
    if (n.relation != la::LinearTerm::LE && n.relation != la::LinearTerm::GE) {
        return false;
    }
    DiophantineSystem& system = mixed_derived.count(d) != 0 ? mixed_dioph : dioph;
    Equation t;
    std::vector<int> ids;
    QNumber g;
    system.apply_substitution(*e, &t, &ids, &g, nullptr);
    if (g.is_zero()) {
        return false;
    }
    // The system changed since d was made: its variables no longer match.
    if (t.size() != n.sum.size()) {
        return false;
    }
    for (const la::Equation::VarCoeff& vc : t) {
        if (n.sum.coeff(vc.var) != vc.coeff) {
            return false;
        }
    }
    const QNumber k = t.constant() != nullptr ? *t.constant() : QNumber();
    e->add_const((g * (k + n.constant)).neg());
    return true;
}

bool Solver::defining_constraints_infeasible()
{
    auto* provider = static_cast<TermMapperFreshVarProvider*>(fresh_vars);
    for (auto const& kv : defining) {
        for (const la::Equation::VarCoeff& vc : *kv.second) {
            provider->free_set.erase(vc.var);
        }
        if (!cut_dioph.add_equation(kv.first, *kv.second)) {
            // One with no integer solution by itself is its own certificate
            // where nothing else refutes it: r = f1 and r = f2 + 1/2 reduced
            // through the mixed rows leave f1 - f2 = 1/2, and with equality
            // elimination off a tight 2x + 2y >= 1 is never tightened by its
            // gcd; splitting x or y walks along the strip for ever.
            return reduced_defining.count(kv.first) != 0 || !config->laz_equality_elimination;
        }
    }
    return !cut_dioph.check();
}

bool Solver::good_unsat_proof()
{
    cut_proof_ids.clear();
    std::vector<QNumber> mults;
    cut_dioph.get_unsat_proof(&cut_proof_ids, &mults);
    log(4) << "defining constraints infeasible, conflict of size " << cut_proof_ids.size() << endlog;
    if (cut_proof_ids.empty()) {
        return false;
    }
    cut_equation = Equation(*defining[cut_proof_ids[0]]);
    cut_equation.mult(mults[0]);
    for (std::size_t i = 1; i < cut_proof_ids.size(); ++i) {
        cut_equation.comb_with(*defining[cut_proof_ids[i]], mults[i]);
    }
    log(4) << "def_unsat_proof: " << cut_equation << endlog;
    cut_gcd = QNumber();
    for (const la::Equation::VarCoeff& vc : cut_equation) {
        cut_gcd = rational_gcd(cut_gcd, vc.coeff);
    }
    const QNumber threshold = cut_gcd * alpha;
    log(4) << "threshold: " << threshold << endlog;
    for (const la::Equation::VarCoeff& vc : cut_equation) {
        if (threshold < abs(vc.coeff)) {
            return false;
        }
    }
    return true;
}

void Solver::build_branch_and_bound_clause_from_unsat_proof()
{
    log(4) << "building B&B clause from unsat proof: " << cut_equation << endlog;
    cut_equation.mult(cut_gcd.inv());
    const Term_* t = linear_sum(cut_equation, nullptr);
    const QNumber d = cut_equation.constant() != nullptr ? *cut_equation.constant() : QNumber();
    const QNumber k = d.neg().floor();
    bb_clause.clear();
    bb_clause.push_back(tm->make_leq(t, number(k)));
    bb_clause.push_back(tm->make_leq(number(k + 1L), t));
    log_clause(log(4), bb_clause);
    bb_clause_extended = true;
    mark_extended_bb_constraint(atom_of(tm, bb_clause[0]));
    mark_extended_bb_constraint(atom_of(tm, bb_clause[1]));
}

bool Solver::is_splittable_inequality(int q)
{
    // One reduced by the mixed rows is integral only under them, and a bound
    // derived through the equalities has no atom: neither is split. Nor is
    // one the equalities tightened (the proof took it beyond its atom), nor
    // an earlier cut's atom: its strict part split again and again walked
    // the cut outward one unit at a time.
    return linear_term(q).relation != la::LinearTerm::EQ && get_equation(q) != nullptr &&
           reduced_defining.count(q) == 0 && cut_atom_constraints.count(q) == 0 &&
           mapper->constraint_to_lit(q).atom() != nullptr;
}

bool Solver::proof_has_splittable_inequality()
{
    for (int q : cut_proof_ids) {
        if (is_splittable_inequality(q)) {
            return true;
        }
    }
    return false;
}

bool Solver::build_branch_and_bound_clause_from_defining_constraint()
{
    log(4) << "building extended B&B clause from defining constraint" << endlog;
    // The split of q: f on its bound k, the equality returned, or f a unit
    // beyond it, the strict part h (made only when asked for).
    auto split_of = [&](int q, const Term_** h) {
        const la::LinearTerm& lt = linear_term(q);
        const Term_* f = linear_sum(lt.sum, number(QNumber()));
        const QNumber& b = lt.constant;
        const bool upper = lt.relation == la::LinearTerm::LE || lt.relation == la::LinearTerm::LT;
        QNumber k = b;
        if (lt.relation == la::LinearTerm::LT) {
            k = b - 1L;
        } else if (lt.relation != la::LinearTerm::LE && lt.relation != la::LinearTerm::GE) {
            k = b + 1L;
        }
        if (h != nullptr) {
            *h = upper ? tm->make_leq(f, number(k - 1L)) : tm->make_leq(number(k + 1L), f);
        }
        return tm->make_equal(f, number(k));
    };
    std::vector<int> inequalities;
    for (auto const& kv : defining) {
        // One whose equality already holds was split before: its lemma again
        // would change nothing, and the same cut came back for ever.
        if (is_splittable_inequality(kv.first) &&
            defining.count(mapper->lit_to_constraint(TheoryLit(split_of(kv.first, nullptr), false))) == 0) {
            inequalities.push_back(kv.first);
        }
    }
    if (inequalities.empty()) {
        // Only equalities are tight, or split already: another cut takes over.
        return false;
    }
    const int q = inequalities[random_draw() % inequalities.size()];
    const Term_* h = nullptr;
    const Term_* g = split_of(q, &h);
    const TheoryLit lit = mapper->constraint_to_lit(q);
    bb_clause.clear();
    bb_clause.push_back(lit.is_negated() ? lit.atom() : tm->make_not(lit.atom()));
    bb_clause.push_back(g);
    bb_clause.push_back(h);
    log_clause(log(4), bb_clause);
    bb_clause_extended = true;
    mark_extended_bb_constraint(atom_of(tm, g));
    mark_extended_bb_constraint(atom_of(tm, h));
    nonint_vars.clear();
    return true;
}

bool Solver::build_branch_and_bound_clause_from_pinned_bounds(itp::AtomClassifier* classifier)
{
    // Two derived bounds that meet pin their form, but only the simplex sees
    // that: the equality system keeps the integers it ties as independent
    // (r = 3a rounds the floor windows over r to f - 8b = -2, and f - 8b is
    // never eliminated), so the splits walk them outward for ever. Their
    // constraint's own form, moved by the rounding, is an equality over the
    // problem's integers: once the split asserts it, the system takes it.
    std::vector<std::pair<int, int>> pins;
    pins.swap(pinned_bounds);
    if (pins.empty()) {
        return false;
    }
    hsh::HashSet<int> on_stack;
    for_each_stack_position(solver, [&](int c, int) {
        on_stack.insert(c);
        return true;
    });
    for (const auto& pin : pins) {
        Equation e;
        if (const Equation* own = get_equation(pin.first)) {
            e = *own;
        } else if (std::vector<int> sources; !reduce_by_mixed_rows(pin.first, &e, &sources)) {
            continue;
        }
        if (!tighten_to_derived_bound(pin.second, &e) || e.size() == 0) {
            continue;
        }
        QNumber g;
        for (const la::Equation::VarCoeff& vc : e) {
            g = rational_gcd(g, vc.coeff);
        }
        QNumber k = e.constant() != nullptr ? e.constant()->neg() : QNumber();
        if (!g.is_zero() && (k / g).is_integral()) {
            e.mult(g.inv());
            k /= g;
        }
        Equation form;
        for (const la::Equation::VarCoeff& vc : e) {
            form.add_var(vc.coeff, vc.var);
        }
        const Term_* f = linear_sum(form, nullptr);
        if (classifier != nullptr && classifier->get_compatible_groups(f, false).empty()) {
            continue;
        }
        const Term_* eq = tm->make_equal(f, number(k));
        if (on_stack.count(mapper->lit_to_constraint(TheoryLit(eq, false))) != 0 || !pins_split.insert(e).second) {
            continue;
        }
        pins_split_trail.emplace_back(btpoint_depth, e);
        log(4) << "building extended B&B clause from pinned bounds: " << pin.first << ", eq: " << e << endlog;
        bb_clause.clear();
        bb_clause.push_back(tm->make_leq(f, number(k - 1L)));
        bb_clause.push_back(eq);
        bb_clause.push_back(tm->make_leq(number(k + 1L), f));
        log_clause(log(4), bb_clause);
        bb_clause_extended = true;
        for (const Term_* lit : bb_clause) {
            mark_extended_bb_constraint(atom_of(tm, lit));
        }
        nonint_vars.clear();
        return true;
    }
    return false;
}

void Solver::build_branch_and_bound_clause_from_var()
{
    log(4) << "building B&B clause from violated int var" << endlog;
    int x = nonint_vars[random_draw() % nonint_vars.size()];
    if (++var_split_counts[x] > walk_split_count) {
        // A variable split that often walks along a direction the bounds
        // leave open. The integrality test passes over what the equalities
        // substituted, yet such a variable may sit in a window with no
        // integer, where both sides of its split fail at once: x0 in
        // y + 7x0 = -8 with y held in [0, 1] by floor windows over a real.
        std::vector<int> substituted;
        for (int v : cmapper->get_all_vars()) {
            bool exists = false;
            if (dioph.has_substitution(v) && is_int_var(v) && !dioph.is_artificial_var(v) &&
                !value_is_integral(v, &exists) && exists) {
                substituted.push_back(v);
            }
        }
        if (!substituted.empty()) {
            int best = substituted[random_draw() % substituted.size()];
            for (int v : substituted) {
                if (var_split_counts[v] < var_split_counts[best]) {
                    best = v;
                }
            }
            --var_split_counts[x];
            x = best;
            ++var_split_counts[x];
        } else if (const int s = bounded_nonintegral_form()) {
            // A form bounded on both sides does not change along a direction
            // the bounds leave open, so its splits do not walk: x0 - 4q in
            // [0, 3] (x0 mod 4) at 2/3 while x0 and q climb together.
            --var_split_counts[x];
            x = s;
        }
    }
    const Term_* t = get_term_for_var(x);
    Logger& l = log(4);
    if (l.is_active()) {
        l << "found violated var: " << x << ", term: " << t->to_str();
    }
    l << endlog;
    // The floor of the value the simplex gives x, through its equation when the
    // tableau eliminated x (the raw assignment of such a variable is stale).
    la::DNumber value;
    solver->get_abstract_value(x, &value);
    const QNumber v = value.floor();
    bb_clause.clear();
    bb_clause.push_back(tm->make_leq(t, number(v)));
    bb_clause.push_back(tm->make_leq(number(v + 1L), t));
    if (random_draw() % 2 != 0) {
        std::swap(bb_clause[0], bb_clause[1]);
    }
    log_clause(log(4), bb_clause);
    bb_clause_extended = false;
    for (const Term_* lit : bb_clause) {
        mark_split_atom(atom_of(tm, lit));
    }
    nonint_vars.clear();
}

int Solver::bounded_nonintegral_form()
{
    int best = 0;
    la::DNumber best_width;
    for (int s : cmapper->get_all_equation_vars()) {
        bool exists = false;
        if (value_is_integral(s, &exists) || !exists) {
            continue;
        }
        const la::DNumber& lower = solver->lower(s);
        const la::DNumber& upper = solver->upper(s);
        if (lower.is_inf() || upper.is_inf()) {
            continue;
        }
        bool integer_form = false;
        for (const la::Equation::VarCoeff& vc : *cmapper->get_equation(s)) {
            if (vc.var == s) {
                continue;
            }
            integer_form = is_int_var(vc.var) && !dioph.is_artificial_var(vc.var) && vc.coeff.is_integral();
            if (!integer_form) {
                break;
            }
        }
        // The narrowest one ends first.
        const la::DNumber width = upper - lower;
        if (integer_form && (best == 0 || width < best_width)) {
            best = s;
            best_width = width;
        }
    }
    return best;
}

void Solver::build_branch_and_bound_clause_from_disequality()
{
    const TheoryLit lit = mapper->constraint_to_lit(violated_diseq);
    const Term_* e = lit.atom();
    if (e == nullptr || !lit.is_negated() || !tm->is_equality(e->get_symbol())) {
        throw Exception("internal error: a violated integer disequality without its equality atom");
    }
    // The split of the equality, as the solver makes it for the ones it
    // splits from the start: the strict sides tighten over the integers.
    const bool simplify = tm->simplification_enabled;
    tm->set_simplification(false);
    const Term_* le = nullptr;
    const Term_* ge = nullptr;
    try {
        le = tm->make_leq(e->get_child(0), e->get_child(1));
        ge = tm->make_leq(e->get_child(1), e->get_child(0));
        bb_clause.clear();
        bb_clause.push_back(e);
        bb_clause.push_back(tm->make_not(le));
        bb_clause.push_back(tm->make_not(ge));
    } catch (...) {
        tm->set_simplification(simplify);
        throw;
    }
    tm->set_simplification(simplify);
    log_clause(log(4), bb_clause);
    bb_clause_extended = false;
    for (const Term_* a : {le, ge}) {
        mark_split_atom(a);
    }
    violated_diseq = 0;
}

} // namespace laz
} // namespace bron
