// The lemmas that reach beyond one product's factors: a bound multiplied by
// a term of known sign, monotonicity between two products, and the tangent
// planes of a product at a point, x*y - T(x, y) = (x - a)*(y - b).
#include "theories/na/lemma_builder.h"

#if BRON_LINUX_BUILD

#include "terms/term.h"
#include "terms/term_manager.h"

namespace bron {
namespace na {

namespace {

// The strictness-swapped code: the selection of a tangent clause reads
// (x <= A) where the clause says (x < A), and the like.
int swap_strictness(int code)
{
    // Swaps < with <= and >= with >; the codes for = and != have no strictness and come back
    // unchanged.
    switch (code) {
    case 0:
        return 1;
    case 1:
        return 0;
    case 4:
        return 5;
    case 5:
        return 4;
    default:
        return code;
    }
}

} // namespace

// Multiplies the bound x rel r by m, with p standing for m*x and q for m*r. The truth of the bound
// and of the product relation in the model decides which direction is emitted; an unknown on
// either side gives no lemma, and at most one clause results.
unsigned LemmaBuilder::add_bound_lemmas(Term_ const* m, Term_ const* x, Term_ const* r, TheoryLit lit, int rel,
                                        Term_ const* p, Term_ const* q, Store& store, Proofs* proofs)
{
    QNumber mv;
    // A constant m, one without a model value or one at zero gives no sign to reason from, and !=
    // is not handled as a bound.
    if (tm_->is_number(m->get_symbol(), nullptr) || !values_->value(m, mv) || mv.is_zero() || rel < 0 || rel > 5 ||
        rel == 3) {
        return 0;
    }
    Term_ const* zero = tm_->make_number(QNumber(0));
    const bool positive = mv.sign() > 0;
    TheoryLit sign = literal({m, positive ? 5 : 0, zero});
    // A negative m turns the relation round: with m = -2, 1 < 3 becomes -2 > -6.
    const int rel2 = positive ? rel : mirror_relation(rel);
    TheoryLit v = literal({p, rel2, q});
    const Truth bound = values_->compare(x, r, rel);
    const Truth product = values_->compare(p, q, rel2);
    unsigned n = 0;
    if (bound == TRUE3 && product == FALSE3) {
        n += emit(BOUND, {sign.negation(), lit.negation(), v}, store, proofs);
    }
    if (product == TRUE3 && bound == FALSE3) {
        // Guarded by the sign of m as the direct lemma is: with m = 0 both
        // products vanish and say nothing about x.
        n += emit(BOUND, {v.negation(), lit, sign.negation()}, store, proofs);
    }
    return n;
}

// Looks first for a factor common to both products, where a bound lemma on the other two factors
// is enough. Only if that yields nothing are the products compared factor by factor, S1 with S2
// and L1 with L2.
unsigned LemmaBuilder::add_monotonicity_lemmas(Term_ const* t1, Term_ const* t2, Store& store, Proofs* proofs)
{
    Term_ const* x1 = t1->get_child(0);
    Term_ const* y1 = t1->get_child(1);
    Term_ const* x2 = t2->get_child(0);
    Term_ const* y2 = t2->get_child(1);
    // On a tie or an unknown comparison the second child becomes L1; L2 is chosen the same way.
    const bool x1_large = values_->compare(x1, y1, 5, true) == TRUE3;
    Term_ const* L1 = x1_large ? x1 : y1;
    Term_ const* S1 = x1_large ? y1 : x1;
    const bool x2_large = values_->compare(x2, y2, 5, true) == TRUE3;
    Term_ const* L2 = x2_large ? x2 : y2;
    Term_ const* S2 = x2_large ? y2 : x2;

    struct Shared {
        bool applies;
        Term_ const* m;
        Term_ const* x;
        Term_ const* r;
    } const shared[] = {
        {S2 == S1, S1, L1, L2},
        {L2 == S1, S1, L1, S2},
        {S2 == L1, L1, S1, L2},
        {L2 == L1, L1, S1, S2},
    };
    // Only the first matching row is tried. Its m is the common factor, so t1 is m*x and t2 is
    // m*r, as add_bound_lemmas expects.
    for (Shared const& s : shared) {
        if (s.applies) {
            unsigned n = add_bound_lemmas(s.m, s.x, s.r, literal({s.x, 0, s.r}), 0, t1, t2, store, proofs);
            if (n > 0) {
                return n;
            }
            break;
        }
    }

    Term_ const* zero = tm_->make_number(QNumber(0));
    Term_ const* minus_one = tm_->make_number(QNumber(-1));
    Term_ const* factors[] = {S1, L1, S2, L2};
    bool negative[4];
    Term_ const* mag[4];
    for (int i = 0; i < 4; ++i) {
        negative[i] = values_->compare(factors[i], zero, 0) == TRUE3;
        // Negated by its sign in the model, so mag is the absolute value there; the sign premises
        // carry that choice into the clause.
        mag[i] = negative[i] ? tm_->make_times(minus_one, factors[i]) : factors[i];
    }
    // The product changes sign when exactly one factor is negative: for -2 and 3, m1 is -1*t1.
    Term_ const* m1 = negative[0] != negative[1] ? tm_->make_times(minus_one, t1) : t1;
    Term_ const* m2 = negative[2] != negative[3] ? tm_->make_times(minus_one, t2) : t2;
    // The sign premises, the strict ones for the factors marked.
    auto signs = [&](bool strict_s, bool strict_l) {
        std::vector<Rel> prefix;
        for (int i = 0; i < 4; ++i) {
            const bool strict = (i % 2 == 0) ? strict_s : strict_l;
            if (negative[i]) {
                // Premises are written negated, as clause literals: this one reads factor >= 0 and
                // so assumes factor < 0, which is strict whatever the flags say.
                prefix.push_back({factors[i], 4, zero});
            } else {
                prefix.push_back({zero, strict ? 4 : 5, factors[i]});
            }
        }
        return prefix;
    };
    unsigned n = 0;
    // If neither magnitude of t1 exceeds its partner in t2, neither does the product.
    n += add(MONOTONICITY, signs(false, false), {{mag[0], 5, mag[2]}, {mag[1], 5, mag[3]}, {m1, 1, m2}}, nullptr,
             store, proofs);
    // A strictly smaller S1 gives a strictly smaller product only if the L factors are not zero:
    // with L1 = L2 = 0 both products are 0. The next call does the same with the roles exchanged.
    n += add(MONOTONICITY, signs(false, true), {{mag[0], 4, mag[2]}, {mag[1], 5, mag[3]}, {m1, 0, m2}}, nullptr,
             store, proofs);
    n += add(MONOTONICITY, signs(true, false), {{mag[0], 5, mag[2]}, {mag[1], 4, mag[3]}, {m1, 0, m2}}, nullptr,
             store, proofs);
    return n;
}

// Builds B*x + A*y - A*B, which is linear as A and B are constants. It meets the product wherever
// x = A or y = B: for A = 2, B = 3 and x = 2, y = 5 it gives 6 + 10 - 6 = 10.
Term_ const* LemmaBuilder::make_tangent_plane(Term_ const* t, Term_ const* A, Term_ const* B)
{
    Term_ const* x = t->get_child(0);
    Term_ const* y = t->get_child(1);
    return tm_->make_plus(tm_->make_plus(tm_->make_times(B, x), tm_->make_times(A, y)),
                          tm_->make_times(tm_->make_number(QNumber(-1)), tm_->make_times(A, B)));
}

unsigned LemmaBuilder::add_tangent_lemmas(Term_ const* t, QNumber const& a, QNumber const& b, bool only_violated,
                                          Store& store, Proofs* proofs)
{
    Term_ const* x = t->get_child(0);
    Term_ const* y = t->get_child(1);
    Term_ const* A = tm_->make_number(a);
    Term_ const* B = tm_->make_number(b);
    const bool square = x == y;
    // Builds the clause, selected on its strictness-swapped statements.
    auto tangent = [&](std::vector<Rel> const& lits, bool swap) {
        std::vector<Rel> sel = lits;
        // With a = 2, b = 3 and a model x = 2, y = 3, t = 7, T is 6: the swapped reading also
        // picks clauses for a model sitting on the point, where the strict premises x < A or y > B
        // do not hold.
        if (swap) {
            for (Rel& r : sel) {
                r.code = swap_strictness(r.code);
            }
        }
        if (only_violated && !violated(sel)) {
            return 0u;
        }
        std::vector<TheoryLit> clause;
        for (Rel const& r : lits) {
            clause.push_back(literal(r));
        }
        return emit(TANGENT, clause, store, proofs);
    };
    unsigned n = 0;
    n += tangent({{x, 3, A}, {t, 2, tm_->make_times(A, y)}}, false);
    // For a square at a = b this clause would repeat the one above.
    if (!(square && a == b)) {
        n += tangent({{y, 3, B}, {t, 2, tm_->make_times(B, x)}}, false);
    }
    Term_ const* T = make_tangent_plane(t, A, B);
    std::vector<std::vector<Rel>> cases;
    if (square && a == b) {
        // Here t - T is (x - a)*(x - a), positive on both sides of a.
        cases = {{{x, 4, A}, {t, 5, T}}, {{x, 1, A}, {t, 5, T}}};
    } else if (square && a < b) {
        // A square lies below its secant strictly between a and b and above it outside: for a = 1,
        // b = 3, T is 4*x - 3, so x = 2 gives 4 < 5 and x = 4 gives 16 > 13. The branch for a > b
        // mirrors this.
        cases = {{{x, 1, A}, {y, 4, B}, {t, 0, T}}, {{x, 4, A}, {t, 5, T}}, {{y, 1, B}, {t, 5, T}}};
    } else if (square) {
        cases = {{{x, 4, A}, {y, 1, B}, {t, 0, T}}, {{x, 1, A}, {t, 5, T}}, {{y, 4, B}, {t, 5, T}}};
    } else {
        // One clause for each quadrant around the point: t is below T where x - a and y - b differ
        // in sign, above it where they agree.
        cases = {{{x, 4, A}, {y, 1, B}, {t, 0, T}},
                 {{x, 1, A}, {y, 4, B}, {t, 0, T}},
                 {{x, 4, A}, {y, 4, B}, {t, 5, T}},
                 {{x, 1, A}, {y, 1, B}, {t, 5, T}}};
    }
    for (std::vector<Rel> const& c : cases) {
        n += tangent(c, true);
    }
    return n;
}

} // namespace na
} // namespace bron

#endif
