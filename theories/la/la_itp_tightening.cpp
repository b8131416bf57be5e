// Interpolation through bounds the integer layer tightened: a bound with
// equalities substituted, divided by the gcd of its coefficients and rounded
// down. The rounding is not linear, so the A-side part either keeps it inside
// a floor over what B may see, or names it by a rounding variable that the
// root expands into a disjunction over its few possible values.
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/la/la_interpolator.h"
#include "theories/laz/laz_proof.h"

namespace bron {
namespace la {

namespace {

// gcd over the rationals (a is the running value, 0 to start).
QNumber rat_gcd(QNumber const& a, QNumber const& b)
{
    if (a.is_zero()) {
        return abs(b);
    }
    if (b.is_zero()) {
        return abs(a);
    }
    if (a.is_integral() && b.is_integral()) {
        return gcd(a, b);
    }
    return gcd(a.get_num(), b.get_num()) / lcm(a.get_den(), b.get_den());
}

// X := X / k with its constant rounded down.
void tighten(Equation* x, QNumber const& k)
{
    QNumber c0 = x->constant() != nullptr ? *x->constant() : QNumber(0);
    if (!c0.is_zero()) {
        x->add_const(c0.neg());
    }
    x->mult(k.inv());
    QNumber f = (c0 / k).floor();
    if (!f.is_zero()) {
        x->add_const(f);
    }
}

} // namespace

void Interpolator::strict_to_unit(Equation* e) const
{
    // A strict bound (the mixed rows bring them) leaves the infinitesimal in
    // a sum over integers, where no rounding would see it: there E > 0 is
    // E >= 1/D, with D clearing every denominator of E.
    const QNumber strict = e->coeff(epsilon_var);
    if (strict.is_zero()) {
        return;
    }
    QNumber d(1);
    for (auto const& vc : *e) {
        if (vc.var != epsilon_var) {
            d = lcm(d, vc.coeff.get_den());
        }
    }
    if (e->constant() != nullptr) {
        d = lcm(d, e->constant()->get_den());
    }
    e->add_var(strict.neg(), epsilon_var);
    if (strict.sign() < 0) {
        e->add_const(d.inv().neg());
    }
}

Term_ const* Interpolator::b_visible_sum(Equation const* e, QNumber* g_others, QNumber* g_all)
{
    NoSimplification off(tm);
    Term_ const* sum = nullptr;
    for (auto const& vc : *e) {
        Term_ const* t = mapper->to_term(vc.var);
        if (t == nullptr) {
            throw error("unknown variable in LA(Z) Equation");
        }
        *g_all = rat_gcd(*g_all, vc.coeff);
        if (is_b_term(t)) {
            Term_ const* m = tm->make_times(tm->make_number(vc.coeff), t);
            sum = sum == nullptr ? m : tm->make_plus(sum, m);
        } else {
            *g_others = rat_gcd(*g_others, vc.coeff);
        }
    }
    return sum;
}

bool Interpolator::is_b_term(Term_ const* t) const
{
    return t != nullptr && classifier->is_B_colorable(classifier->classify(t, false));
}

TheoryLit Interpolator::known_lit(int c, char const* msg)
{
    TheoryLit l = lit_of(c);
    if (l == TheoryLit()) {
        throw error(msg);
    }
    return l;
}

Equation* Interpolator::tight_parts(laz::LaZTighteningProof* p, char const* unknown, TightParts& parts)
{
    if (p->constraints.empty() || p->coeffs.size() + 1 != p->constraints.size()) {
        throw error("malformed LaZTighteningProof");
    }
    const int b = p->constraints.back();
    parts.clear();
    TheoryLit lb = known_lit(b, unknown);
    parts.emplace_back(lb, get_as_rhs(b, 0));
    Equation* e = get_as_rhs(b, 0);
    // Each equality enters in the orientation that keeps the bound's direction.
    const LinearTerm::op op = linear_term_of(b).relation;
    const int s = op == LinearTerm::GE || op == LinearTerm::GT ? 1 : op == LinearTerm::LE || op == LinearTerm::LT ? -1 : 0;
    for (std::size_t i = 0; i + 1 < p->constraints.size(); ++i) {
        const int c = p->constraints[i];
        TheoryLit l = known_lit(c, unknown);
        QNumber q = abs(p->coeffs[i]);
        Equation* r = get_as_rhs(c, p->coeffs[i].sign() * s);
        e = get_comb(nullptr, e, &q, r);
        parts.emplace_back(l, get_comb(nullptr, &zero, &q, r));
    }
    return e;
}

void Interpolator::handle_tightproof(laz::LaZTighteningProof* p, hsh::HashSet<Term_ const*>& bvars)
{
    to_process.pop_back();
    TightParts parts;
    Equation* e = tight_parts(p, "unknown constraint in LaHyp", parts);
    Equation* a_sum = &zero;
    Equation* b_sum = &zero;
    bool all_a = true;
    bool all_b = true;
    // B first: a constraint both sides see counts as B.
    for (auto const& part : parts) {
        itp::TheoryAtomClassifier::status sc = classify(part.first.atom());
        if (classifier->is_B_colorable(sc)) {
            b_sum = get_comb(nullptr, b_sum, nullptr, part.second);
            collect_vars(part.first.atom(), &bvars);
            all_a = false;
        } else if (classifier->is_A_colorable(sc)) {
            a_sum = get_comb(nullptr, a_sum, nullptr, part.second);
            all_b = false;
        } else {
            throw error("AB-mixed term in LaHyp");
        }
    }
    QNumber const& k = p->divisor;
    SummaryList* out = store_in_cache(p);
    if (all_b) {
        out->emplace_back(nullptr, &zero);
        return;
    }
    if (all_a) {
        strict_to_unit(e);
        if (!k.is_zero()) {
            tighten(e, k);
        }
        out->emplace_back(nullptr, e);
        return;
    }
    auto common = [&](int v) {
        Term_ const* t = mapper->to_term(v);
        return t != nullptr && classifier->classify(t, false) == itp::TheoryAtomClassifier::AB_COMMON;
    };
    bool shared_e = true;
    for (auto const& vc : *e) {
        shared_e = shared_e && common(vc.var);
    }
    bool b_private = false;
    for (auto const& vc : *b_sum) {
        b_private = b_private || !common(vc.var);
    }
    if (shared_e && !b_private) {
        // B can state the whole tightened bound itself: it only has to be guarded by B's part.
        if (!k.is_zero()) {
            tighten(e, k);
        }
        out->emplace_back(nullptr, e);
        tight_guards.push_back(b_sum);
        return;
    }
    if (!k.is_zero()) {
        // The rounding variable stands for integral steps of A's part: a strict
        // bound rounds by less than a step, and a real that B ties to the
        // integers needs its own integrality stated, both beyond congruences.
        bool beyond = !e->coeff(epsilon_var).is_zero();
        for (auto const& vc : *a_sum) {
            Term_ const* t = mapper->to_term(vc.var);
            beyond = beyond || t == nullptr || t->get_symbol()->get_output_type() != tm->get_integer_type();
        }
        if (beyond) {
            throw error("no interpolant without floors: a strict or real bound tightened across A and B");
        }
        QNumber c0 = e->constant() != nullptr ? *e->constant() : QNumber(0);
        QNumber r = abs(k * (c0 / k).floor() - c0);
        tight_map[p->tight_var] = std::make_pair(r, own(a_sum->new_copy()));
        a_sum->add_var(QNumber(-1), p->tight_var);
        a_sum->mult(k.inv());
    }
    out->emplace_back(nullptr, a_sum);
}

void Interpolator::handle_tightproof_floor(laz::LaZTighteningProof* p, hsh::HashSet<Term_ const*>& /*bvars*/)
{
    to_process.pop_back();
    TightParts parts;
    Equation* e = tight_parts(p, "unknown constraint in LaZTighteningProof", parts);
    Equation* a_sum = &zero;
    bool all_a = true;
    // A first: a constraint both sides see counts as A.
    for (auto const& part : parts) {
        itp::TheoryAtomClassifier::status sc = classify(part.first.atom());
        if (classifier->is_A_colorable(sc)) {
            a_sum = get_comb(nullptr, a_sum, nullptr, part.second);
        } else if (!classifier->is_B_colorable(sc)) {
            throw error("AB-mixed term in LaHyp");
        } else {
            all_a = false;
        }
    }
    // Only a sum of every part is over the integers alone.
    strict_to_unit(e);
    if (all_a && a_sum != &zero) {
        strict_to_unit(a_sum);
    }
    QNumber g;
    for (auto const& vc : *e) {
        g = rat_gcd(g, vc.coeff);
    }
    // A full sum without variables divides nothing.
    if (g.is_zero()) {
        g = QNumber(1);
    }
    Equation* out = own(new Equation());
    std::vector<std::pair<QNumber, Term_ const*>> fractions;
    QNumber l(1);
    NoSimplification off(tm);
    // With N the integral rest of A's part and F what goes inside the floor,
    // N + F >= 0 gives N + floor(F) >= 0, and N + F > 0 gives
    // N - floor(-F) - 1 >= 0. A real of A's part is one that B's equalities
    // tie to the integers, so B sees it and it goes inside the floor too.
    const bool strict = a_sum->coeff(epsilon_var).sign() < 0;
    for (auto const& vc : *a_sum) {
        if (strict && vc.var == epsilon_var) {
            continue;
        }
        QNumber a = vc.coeff / g;
        Term_ const* t = vc.var == epsilon_var ? nullptr : mapper->to_term(vc.var);
        const bool integer = t != nullptr && t->get_symbol()->get_output_type() == tm->get_integer_type();
        if (!integer && t != nullptr && !is_b_term(t)) {
            throw error("a real private to A in a tightened bound");
        }
        if ((!a.is_integral() || !integer) && is_b_term(t)) {
            fractions.emplace_back(a, t);
            l = lcm(l, a.get_den());
        } else {
            out->add_var(a, vc.var);
        }
    }
    const QNumber u = a_sum->constant() != nullptr ? *a_sum->constant() / g : QNumber(0);
    if (fractions.empty()) {
        const QNumber c = strict ? u.neg().floor().neg() - QNumber(1) : u.floor();
        if (!c.is_zero()) {
            out->add_const(c);
        }
    } else if (u.is_integral()) {
        if (!u.is_zero()) {
            out->add_const(u);
        }
    } else {
        fractions.emplace_back(u, nullptr);
        l = lcm(l, u.get_den());
    }
    if (!fractions.empty()) {
        Term_ const* sum = nullptr;
        for (auto const& f : fractions) {
            Term_ const* m = tm->make_number(f.first * l);
            if (f.second != nullptr) {
                m = tm->make_times(m, f.second);
            }
            sum = sum == nullptr ? m : tm->make_plus(sum, m);
        }
        if (strict) {
            Term_ const* fl = tm->make_floor(tm->make_times(tm->make_number(l.inv().neg()), sum));
            out->add_var(QNumber(-1), mapper->get_fake_variable(fl));
            out->add_const(QNumber(-1));
        } else {
            Term_ const* fl = tm->make_floor(tm->make_times(tm->make_number(l.inv()), sum));
            out->add_var(QNumber(1), mapper->get_fake_variable(fl));
        }
    }
    store_in_cache(p)->emplace_back(nullptr, out);
}

std::pair<Term_ const*, QNumber> Interpolator::build_laz_leq_pattern(Equation* e)
{
    QNumber l(1);
    for (auto const& vc : *e) {
        l = lcm(l, vc.coeff.get_den());
    }
    QNumber g;
    for (auto const& vc : *e) {
        g = rat_gcd(g, vc.coeff * l);
    }
    QNumber m(1);
    if (!g.is_zero()) {
        m = l / g;
        e->mult(m);
    }
    return std::make_pair(build_leq_term(e, false), m);
}

Interpolator::LaZModEqPattern Interpolator::build_laz_mod_eq_pattern(Equation* e)
{
    QNumber l(1);
    for (auto const& vc : *e) {
        l = lcm(l, vc.coeff.get_den());
    }
    if (!l.is_one()) {
        e->mult(l);
    }
    QNumber g_all;
    QNumber g_a;
    Term_ const* sum = b_visible_sum(e, &g_a, &g_all);
    if (sum == nullptr) {
        sum = tm->make_number(QNumber(0));
    }
    Symbol const* sym = g_a.is_zero() ? tm->make_equality_symbol(tm->get_integer_type())
                                      : tm->make_int_modular_congruence_symbol(g_a);
    QNumber shift = e->constant() != nullptr ? e->constant()->neg() : QNumber(0);
    return LaZModEqPattern(sum, sym, g_all, shift, l);
}

Term_ const* Interpolator::build_laz_tight_subterm(std::pair<Term_ const*, QNumber> const& leq,
                                                  std::vector<LaZModEqPattern> const& patterns, TightVars const& vars)
{
    NoSimplification off(tm);
    QNumber acc;
    Term_ const* conj = nullptr;
    for (std::size_t i = 0; i < vars.size(); ++i) {
        QNumber const& a = vars[i].second.first;
        QNumber const& v = vars[i].second.second;
        LaZModEqPattern const& p = patterns[i];
        QNumber const& r = tight_map.find(vars[i].first)->second.first;
        acc += a * v;
        if (!(v < r)) {
            continue;
        }
        QNumber h = v * p.scale + p.shift;
        const bool multiple = p.gcd_all.is_zero() ? h.is_zero() : (h / p.gcd_all).is_integral();
        if (!multiple) {
            return nullptr;
        }
        QNumber n;
        if (tm->is_number(p.term->get_symbol(), &n)) {
            QNumber m;
            const bool holds = tm->is_int_modular_congruence(p.symbol, &m) ? ((n - h) / m).is_integral() : n == h;
            if (!holds) {
                return nullptr;
            }
            continue;
        }
        Term_ const* c = tm->make_term(p.symbol, {p.term, tm->make_number(h)});
        conj = conj == nullptr ? c : tm->make_and(conj, c);
    }
    QNumber w = (leq.second * acc).neg();
    QNumber q;
    Term_ const* ineq;
    if (tm->is_number(leq.first->get_symbol(), &q)) {
        ineq = w <= q ? tm->make_true() : tm->make_false();
    } else {
        ineq = tm->make_leq(tm->make_number(w), leq.first);
    }
    return conj == nullptr ? ineq : tm->make_and(conj, ineq);
}

bool Interpolator::get_laz_next_tvar_values(TightVars& vars)
{
    for (std::size_t i = vars.size(); i-- > 0;) {
        QNumber const& r = tight_map.find(vars[i].first)->second.first;
        QNumber& v = vars[i].second.second;
        if (v < r) {
            v += QNumber(1);
            return true;
        }
        v -= r;
    }
    return false;
}

Term_ const* Interpolator::expand_tight_vars(Equation* remainder, TightVars& vars)
{
    std::pair<Term_ const*, QNumber> leq = build_laz_leq_pattern(remainder);
    std::vector<LaZModEqPattern> patterns;
    patterns.reserve(vars.size());
    for (auto const& v : vars) {
        patterns.push_back(build_laz_mod_eq_pattern(tight_map.find(v.first)->second.second));
    }
    Term_ const* out = nullptr;
    do {
        Term_ const* d = build_laz_tight_subterm(leq, patterns, vars);
        if (d != nullptr) {
            out = out == nullptr ? d : tm->make_or(out, d);
        }
    } while (get_laz_next_tvar_values(vars));
    // Every value tuple impossible: nothing of A's part can hold.
    return out != nullptr ? out : tm->make_false();
}

Equation* Interpolator::build_equation(SummaryList& list)
{
    fold_list(list);
    Equation* out = own(list.front().second->new_copy());
    if (list.front().first != nullptr) {
        out->mult(*list.front().first);
    }
    return out;
}

} // namespace la
} // namespace bron
