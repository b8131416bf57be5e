#ifndef BRON_THEORIES_FP_FP_LAZY_ITP_H
#define BRON_THEORIES_FP_FP_LAZY_ITP_H

// Interpolants of the conflicts of the lazy floating-point solver. Their
// bit-level proofs stay inside the inner SAT engine, so a conflict is
// interpolated at the floating-point level: by equality substitution when
// equalities explain it, else by refuting its literals again with a fresh
// interval solver set up for interpolation and interpolating its proof.

#include "foundation/exception.h"
#include "itp/interpolator.h"

namespace bron {

class Term_;
class TermManager;

namespace itp {
class TheoryAtomClassifier;
}

namespace fp {

class FpBvProof;

// Computes the interpolant of one lazy floating-point conflict at a time.
class FpLazyBvInterpolator {
public:
    BRON_NESTED_ERROR(error);

    FpLazyBvInterpolator(TermManager* manager, bool equalities_first, itp::Interpolator::Algorithm algorithm);
    FpLazyBvInterpolator(const FpLazyBvInterpolator&) = delete;
    FpLazyBvInterpolator& operator=(const FpLazyBvInterpolator&) = delete;

    // An interpolant of the conflict under the classifier's split; never null.
    const Term_* get_interpolant(itp::TheoryAtomClassifier* classifier, FpBvProof* proof);
    // The interpolant by equality substitution, or null.
    const Term_* get_eq_interpolant(FpBvProof* proof);
    // The interpolant of an interval refutation of the conflict's literals.
    const Term_* get_interval_interpolant(FpBvProof* proof);

private:
    TermManager* manager;
    bool equalities_first;
    itp::Interpolator::Algorithm algorithm;
    itp::TheoryAtomClassifier* classifier = nullptr;
};

} // namespace fp
} // namespace bron

#endif
