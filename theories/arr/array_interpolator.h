// Interpolants of single array lemmas: from the colours of the lemma's atoms,
// by equality substitution when they fall on both sides.
#ifndef BRON_THEORIES_ARR_ARRAY_INTERPOLATOR_H
#define BRON_THEORIES_ARR_ARRAY_INTERPOLATOR_H

#include <vector>

#include "foundation/exception.h"
#include "theory/theory_lit.h"

namespace bron {

class Term_;
class TermManager;

namespace itp {
class TheoryAtomClassifier;
}

namespace arr {

class ConstProof;
class LemmaProof;

// The interpolator of array lemmas.
class Interpolator {
public:
    BRON_NESTED_ERROR(error);

    // An interpolator over the manager (not owned).
    explicit Interpolator(TermManager* tm) : tm(tm) {}

    // The interpolant of the lemma whose proof is given.
    Term_ const* get_interpolant(itp::TheoryAtomClassifier* classifier, LemmaProof* proof);
    // The interpolant of a lemma of one or two literals (second null for one).
    Term_ const* get_trivial_interpolant(itp::TheoryAtomClassifier* classifier, TheoryLit first,
                                         TheoryLit const* second);
#if BRON_LINUX_BUILD
    // The interpolant of a lemma given as its clause.
    Term_ const* get_lemma_interpolant(itp::TheoryAtomClassifier* classifier, std::vector<TheoryLit> const& clause);
#endif

private:
    // The conjunction of the A literals, or the negated one of the B
    // literals, when all its literals are over shared symbols; else null.
    Term_ const* shared_side_interpolant(itp::TheoryAtomClassifier* classifier, std::vector<TheoryLit> const& a_side,
                                        std::vector<TheoryLit> const& b_side);
    // An interpolant of the lemma's negation split into its A and B literals,
    // by substitution of constants, by a shared side, then by substitution of
    // any local term; null when none of them gives one.
    Term_ const* substitution_interpolant(itp::TheoryAtomClassifier* classifier, std::vector<TheoryLit> const& a_side,
                                          std::vector<TheoryLit> const& b_side);
    // The lemma of a constant array: its arrays differ or its values are equal.
    Term_ const* const_interpolant(itp::TheoryAtomClassifier* classifier, ConstProof* proof);

    TermManager* tm;
};

} // namespace arr
} // namespace bron

#endif
