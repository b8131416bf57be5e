// The clauses of the non-linear lemmas over a product t = x*y: sign, zero,
// neutral element, proportionality, bound, tangent plane, monotonicity and
// the squares of x - y and x + y.
// Each is a valid fact of arithmetic, built (mostly) only when the current
// linear model violates it, counted, and paired with its proof.
#ifndef BRON_THEORIES_NA_LEMMA_BUILDER_H
#define BRON_THEORIES_NA_LEMMA_BUILDER_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/qnumber.h"
#include "theories/na/model_value_cache.h"
#include "theories/na/na_proof.h"
#include "theory/theory_lit.h"

namespace bron {

class Term_;
class TermManager;

namespace na {

// Builds lemma clauses into the solver's clause store, with one proof each
// in the proof store when that is not null.
class LemmaBuilder {
public:
    typedef std::vector<std::vector<TheoryLit>> Store;
    typedef std::vector<NaProof*> Proofs;
    typedef std::vector<std::pair<std::string, std::string>> Stats;

    LemmaBuilder(TermManager* tm, ModelValueCache* values);
    LemmaBuilder(LemmaBuilder const&) = delete;
    LemmaBuilder& operator=(LemmaBuilder const&) = delete;

    // Sign, zero, neutral and proportionality lemmas; without all_kinds only
    // the first of the first three kinds that yields anything.
    unsigned add_initial_axioms(bool all_kinds, Term_ const* t, Store& store, Proofs* proofs);
    // t = N for the three sign variants N of t whose model value differs.
    unsigned add_sign_lemmas(Term_ const* t, Store& store, Proofs* proofs);
    // Zero and sign cases of t against its factors.
    unsigned add_zero_lemmas(Term_ const* t, Store& store, Proofs* proofs);
    // One as a factor.
    unsigned add_neutral_lemmas(Term_ const* t, Store& store, Proofs* proofs);
    // |t| against |y| as |x| against 1.
    unsigned add_proportionality_lemmas(Term_ const* t, Term_ const* x, Term_ const* y, Store& store,
                                        Proofs* proofs);
    // From the bound lit (x REL r), the bound p REL' q multiplied by m, and back.
    unsigned add_bound_lemmas(Term_ const* m, Term_ const* x, Term_ const* r, TheoryLit lit, int rel,
                              Term_ const* p, Term_ const* q, Store& store, Proofs* proofs);
    // Larger factor magnitudes give a larger product magnitude.
    unsigned add_monotonicity_lemmas(Term_ const* t1, Term_ const* t2, Store& store, Proofs* proofs);
    // The tangent plane of t at x = a, y = b; only the violated clauses with only_violated.
    unsigned add_tangent_lemmas(Term_ const* t, QNumber const& a, QNumber const& b, bool only_violated,
                                Store& store, Proofs* proofs);
    // x*x + y*y >= 2*t and x*x + y*y >= -2*t for t = x*y, whose squares are
    // xx and yy: no tangent plane of one product bounds t by the squares, and
    // without it a cone like 2*x*y > x*x + y*y is cut forever.
    unsigned add_square_lemmas(Term_ const* t, Term_ const* xx, Term_ const* yy, Store& store, Proofs* proofs);
    // The seven counters of the kinds above but squares, "num_zero_lemmas" first.
    Stats get_stats() const;
    // "num_square_lemmas" and its count.
    std::pair<std::string, std::string> get_square_stat() const;

    // -u, pushing the sign into sums and numeral coefficients.
    Term_ const* negate(Term_ const* u);
    // a*b with simplification off for the one call.
    Term_ const* make_times_unsimplified(Term_ const* a, Term_ const* b);
    // B*x + A*y + (-1)*(A*B) for t = x*y.
    Term_ const* make_tangent_plane(Term_ const* t, Term_ const* A, Term_ const* B);

private:
    // The statement a REL b (codes 0..5).
    struct Rel {
        Term_ const* a;
        int code;
        Term_ const* b;
    };
    enum Kind { ZERO, SIGN, NEUTRAL, PROPORTIONALITY, TANGENT, MONOTONICITY, BOUND, SQUARE, KINDS };

    // The literal of a REL b (strict relations as negated non-strict atoms).
    TheoryLit literal(Rel r);
    // Whether no statement holds in the model and at most one is unknown.
    bool violated(std::vector<Rel> const& sel);
    // Appends the clause of the literals unless a literal is true; counts it
    // and records its proof. Answers 1 when kept.
    unsigned emit(Kind kind, std::vector<TheoryLit> const& lits, Store& store, Proofs* proofs);
    // The clause of prefix then lits when the model violates sel (lits when null).
    unsigned add(Kind kind, std::vector<Rel> const& prefix, std::vector<Rel> const& lits,
                 std::vector<Rel> const* sel, Store& store, Proofs* proofs);

    TermManager* tm_;
    ModelValueCache* values_;
    std::uint64_t counts_[KINDS] = {};
};

} // namespace na
} // namespace bron

#endif
