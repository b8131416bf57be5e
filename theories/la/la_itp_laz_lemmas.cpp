// Interpolants of the integer layer's lemmas that are not one Farkas sum:
// case splits of its internal branch and bound (a tree whose leaves are LA
// conflicts), equality combinations without integer solution (A's part
// leaves B a congruence), and branch-and-bound or cut clauses.
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/la/la_interpolator.h"
#include "theories/laz/laz_proof.h"

namespace bron {
namespace la {

// Computes the tree's interpolant bottom up with its own stack, since do_get_interpolant runs a
// walk of its own for each leaf. An inner node stays on the stack until both branches have an
// entry in done, then their terms are joined by "and" or "or", depending on which side sees the
// split.
Term_ const* Interpolator::do_get_laz_bb_interpolant(laz::LaZInternalBBProof* root)
{
    typedef itp::TheoryAtomClassifier K;
    hsh::HashMap<proof::Proof*, Term_ const*> done;
    std::vector<proof::Proof*> stack{root};
    auto term_of = [&](proof::Proof* p) -> Term_ const* {
        auto f = done.find(p);
        return f != done.end() ? f->second : nullptr;
    };
    while (!stack.empty()) {
        proof::Proof* n = stack.back();
        // A shared node may have been pushed more than once; the later copies are dropped here.
        if (term_of(n) != nullptr) {
            stack.pop_back();
            continue;
        }
        laz::LaZInternalBBProof* bb = dynamic_cast<laz::LaZInternalBBProof*>(n);
        if (bb == nullptr) {
            stack.pop_back();
            done[n] = do_get_interpolant(n);
            continue;
        }
        Term_ const* i1 = term_of(bb->branch1);
        Term_ const* i2 = term_of(bb->branch2);
        // branch2 is pushed first so that branch1 is on top and gets finished first. The node
        // itself stays below them and is met again afterwards.
        if (i1 == nullptr || i2 == nullptr) {
            if (i2 == nullptr) {
                stack.push_back(bb->branch2);
            }
            if (i1 == nullptr) {
                stack.push_back(bb->branch1);
            }
            // Both branch literals are recorded before either branch is walked, because the
            // conflicts below may use these constraints as hypotheses.
            map_laz_bb_tlit(bb->constraint1, bb->term1);
            map_laz_bb_tlit(bb->constraint2, bb->term2);
            continue;
        }
        stack.pop_back();
        Term_ const* a1 = known_lit(bb->constraint1, "unknown constraint in LaZInternalBBProof").atom();
        Term_ const* a2 = known_lit(bb->constraint2, "unknown constraint in LaZInternalBBProof").atom();
        K::status u = classifier->classify_atom(a1);
        K::status t = classifier->classify_atom(a2);
        bool conj;
        // When just one of the two atoms has a known colour, it decides for both: unknown and
        // B-colourable gives a conjunction.
        if ((u == K::UNKNOWN) != (t == K::UNKNOWN)) {
            conj = classifier->is_B_colorable(u == K::UNKNOWN ? t : u);
        } else {
            if (u == K::UNKNOWN) {
                // With neither atom known, the colour is worked out from the terms, and the split
                // is rejected if that fails for either one.
                u = classifier->classify(a1, false);
                t = classifier->classify(a2, false);
                if (u == K::UNKNOWN || t == K::UNKNOWN) {
                    throw error("impossible to classify BB constraint in LaZInternalBBProof");
                }
            }
            // B is tested first, so a split that both sides can see is treated as B's. One atom
            // only for A and the other only for B has no valid combination and throws.
            if (classifier->is_B_colorable(u) && classifier->is_B_colorable(t)) {
                conj = true;
            } else if (classifier->is_A_colorable(u) && classifier->is_A_colorable(t)) {
                conj = false;
            } else {
                throw error("incompatible BB constraints in LaZInternalBBProof");
            }
        }
        // A split B sees needs both cases refuted against B; a split inside A holds one of them.
        done[n] = conj ? tm->make_and(i1, i2) : tm->make_or(i1, i2);
    }
    in_laz_bb = false;
    bb_lits.clear();
    return term_of(root);
}

// Builds the atom from the linear term, so 2x with relation GE and constant 3 becomes 3 <= sum,
// and with LE sum <= 3. Another relation stores null. A repeated id overwrites its entry, and the
// returned reference points into bb_lits, so it must not be kept past the clear at the end of the
// tree walk.
Term_ const*& Interpolator::map_laz_bb_tlit(int id, LinearTerm const& t)
{
    Term_ const* lit = nullptr;
    {
        // The inner block limits this to the term building; simplification is restored on leaving
        // it, also when an unknown variable throws.
        NoSimplification off(tm);
        Term_ const* sum = tm->make_number(QNumber(0));
        for (auto const& vc : t.sum) {
            Term_ const* x = mapper->to_term(vc.var);
            if (x == nullptr) {
                throw error("unknown variable in LA(Z) Equation");
            }
            sum = tm->make_plus(sum, tm->make_times(tm->make_number(vc.coeff), x));
        }
        Term_ const* n = tm->make_number(t.constant);
        if (t.relation == LinearTerm::GE) {
            lit = tm->make_leq(n, sum);
        } else if (t.relation == LinearTerm::LE) {
            lit = tm->make_leq(sum, n);
        }
    }
    Term_ const*& slot = bb_lits[id];
    slot = lit;
    return slot;
}

// Adds up A's equalities with their weights and asks what the sum still tells B. B's constraints
// are only noted, not added. Without any from A the answer is true, without any from B it is
// false, and otherwise the sum is made integral and turned into a term.
Term_ const* Interpolator::get_interpolant_from_laz_eqproof(laz::LaZEqSubProof* p)
{
    if (p->coeffs.size() != p->constraints.size()) {
        throw error("malformed LaZEqSubProof");
    }
    if (p->constraints.empty()) {
        return tm->make_true();
    }
    Equation* e = nullptr;
    bool all_a = true;
    for (std::size_t i = 0; i < p->constraints.size(); ++i) {
        QNumber const& q = p->coeffs[i];
        const int c = p->constraints[i];
        TheoryLit l = known_lit(c, "unknown constraint in LaZEqSubProof");
        itp::TheoryAtomClassifier::status s = classify(l.atom());
        if (classifier->is_A_colorable(s)) {
            // The sign of the weight goes into the side and its size into the factor: -3 takes
            // side -1 with factor 3.
            Equation* r = get_as_rhs(c, q.sign() < 0 ? -1 : 1);
            QNumber aq = abs(q);
            if (e == nullptr) {
                r->mult(aq);
                e = r;
            } else {
                e = get_comb(nullptr, e, &aq, r);
            }
        } else if (classifier->is_B_colorable(s)) {
            all_a = false;
        } else {
            throw error("AB-mixed term in LaZEqSubProof");
        }
    }
    if (e == nullptr) {
        return tm->make_true();
    }
    if (all_a) {
        return tm->make_false();
    }
    // Congruences need integers: scale by every denominator, the constant's too.
    QNumber l(1);
    // For example x/2 + 2y/3 + 1/4 takes l through 2 and 6 to 12, and the sum becomes 6x + 8y + 3.
    for (auto const& vc : *e) {
        l = lcm(l, vc.coeff.get_den());
    }
    if (e->constant() != nullptr) {
        l = lcm(l, e->constant()->get_den());
    }
    if (!l.is_one()) {
        e->mult(l);
    }
    return build_laz_mod_eq_term(e);
}

// Reads e as "visible sum + A's own monomials + u = 0" with integral coefficients. A's own part
// can only be a multiple of g, so the visible sum equals -u modulo g: 2x + 6a + 5 = 0, with a
// hidden from B, leaves 2x congruent to -5 modulo 6.
Term_ const* Interpolator::build_laz_mod_eq_term(Equation* e)
{
    QNumber g;
    QNumber g_all;
    Term_ const* sum = b_visible_sum(e, &g, &g_all);
    QNumber u = e->constant() != nullptr ? *e->constant() : QNumber(0);
    // Nothing is visible to B, so only solvability remains: 6a + 4 = 0 has no integer solution and
    // gives false, 6a + 12 = 0 gives true. With g zero, just the constant is left and must be 0.
    if (sum == nullptr) {
        if (g.is_zero()) {
            return u.is_zero() ? tm->make_true() : tm->make_false();
        }
        return (u / g).is_integral() ? tm->make_true() : tm->make_false();
    }
    QNumber w = u.neg();
    // No monomial is hidden, so the equality itself carries over; this also keeps a zero g away
    // from the division below.
    if (g.is_zero()) {
        return tm->make_equal(sum, tm->make_number(w));
    }
    QNumber quot;
    QNumber rem;
    w.divmod(g, quot, rem);
    if (sum->get_symbol()->get_output_type() != tm->get_integer_type()) {
        // A real of A's part that B's equalities tie to the integers: no
        // congruence states it, only that (sum - rem) / g is integral.
        if (!use_floor) {
            throw error("no interpolant without floors: a real in an equality combination across A and B");
        }
        // The equality holds exactly when q is integral. With g = 3 and rem = 1, a sum of 7 gives
        // q = 2 and passes, while 8 gives 7/3 and fails.
        Term_ const* q = tm->make_times(tm->make_number(g.inv()), tm->make_plus(sum, tm->make_number(rem.neg())));
        return tm->make_equal(tm->make_floor(q), q);
    }
    return tm->make_int_modular_congruence(g, sum, tm->make_number(rem));
}

// Sorts the two or three literals of the clause by side, A being asked first for shared ones, and
// picks a term from how many each side got. If all are A's, A alone is contradictory and the
// result is false; if all are B's, it is true.
Term_ const* Interpolator::get_interpolant_from_laz_bb_lemma(laz::LaZBBLemma* p)
{
    if (p->lit1 == TheoryLit() || p->lit2 == TheoryLit()) {
        throw error("LaZBBLemma without its literals");
    }
    std::vector<TheoryLit> lits{p->lit1, p->lit2};
    if (p->lit3 != TheoryLit()) {
        lits.push_back(p->lit3);
    }
    std::vector<TheoryLit> on_a;
    std::vector<TheoryLit> on_b;
    for (TheoryLit l : lits) {
        itp::TheoryAtomClassifier::status s = classify(l.atom());
        if (classifier->is_A_colorable(s)) {
            on_a.push_back(l);
        } else if (classifier->is_B_colorable(s)) {
            on_b.push_back(l);
        } else {
            throw error("AB-mixed term in LaZBBLemma");
        }
    }
    auto as_term = [&](TheoryLit l) { return l.is_negated() ? tm->make_not(l.atom()) : l.atom(); };
    if (on_b.empty()) {
        return tm->make_false();
    }
    if (on_a.empty()) {
        return tm->make_true();
    }
    // The clause is valid: A's negated literals imply the rest, B denies it.
    if (on_a.size() == 1) {
        return as_term(on_a[0].negation());
    }
    // At least two of at most three literals are A's, so B has exactly one, and A's denial of the
    // others implies it.
    return as_term(on_b[0]);
}

} // namespace la
} // namespace bron
