// Partial interpolants of non-linear lemmas: only lemmas that lie on one
// side of the A/B partition are supported.
#ifndef BRON_THEORIES_NA_NA_INTERPOLATOR_H
#define BRON_THEORIES_NA_NA_INTERPOLATOR_H

#include <vector>

#include "foundation/exception.h"
#include "theory/theory_lit.h"

namespace bron {

class Term_;
class TermManager;

namespace itp {
class TheoryAtomClassifier;
}

namespace na {

class NaProof;

// Colours a lemma's atoms: false for A (or shared), true for B.
class Interpolator {
public:
    BRON_NESTED_ERROR(error);

    explicit Interpolator(TermManager* tm) : tm_(tm) {}
    // The interpolant of the proof's clause.
    Term_ const* get_interpolant(itp::TheoryAtomClassifier* classifier, NaProof* proof);
    // True for a B-local clause, false for an A-local or shared one; throws otherwise.
    Term_ const* get_lemma_interpolant(itp::TheoryAtomClassifier* classifier, std::vector<TheoryLit> const& clause);

private:
    TermManager* tm_;
};

} // namespace na
} // namespace bron

#endif
