// The proofs of non-linear lemmas: each keeps a copy of its clause, which is
// all that the external proof and the interpolant need, and names its rule.
#ifndef BRON_THEORIES_NA_NA_PROOF_H
#define BRON_THEORIES_NA_NA_PROOF_H

#include <utility>
#include <vector>

#include "proof/proof.h"
#include "theory/theory_lit.h"

namespace bron {
namespace na {

// A non-linear lemma with its clause.
class NaProof : public proof::Proof {
public:
    explicit NaProof(std::vector<TheoryLit> clause) : clause(std::move(clause)) {}
    // The lemma's rule name ("na-mul-...").
    virtual const char* get_rule_name() const = 0;

    std::vector<TheoryLit> clause;
};

#define BRON_NA_PROOF_KIND(Name, rule)                                                                                 \
    class Name : public NaProof {                                                                                      \
    public:                                                                                                            \
        using NaProof::NaProof;                                                                                        \
        const char* get_rule_name() const override { return rule; }                                                    \
    };

// The product equals its factors' negations multiplied.
BRON_NA_PROOF_KIND(MulSignLemma, "na-mul-sign")
// Zero and sign facts of a product.
BRON_NA_PROOF_KIND(MulZeroLemma, "na-mul-zero")
// Facts of one as a factor.
BRON_NA_PROOF_KIND(MulNeutralLemma, "na-mul-neutral")
// |x| against 1 orders |x*y| against |y|.
BRON_NA_PROOF_KIND(MulProportionalityLemma, "na-mul-proportionality")
// A bound multiplied by a term of known sign.
BRON_NA_PROOF_KIND(MulBoundLemma, "na-mul-bound")
// The tangent plane of a product at a point.
BRON_NA_PROOF_KIND(MulTangentLemma, "na-mul-tangent")
// Larger magnitudes give larger products.
BRON_NA_PROOF_KIND(MulMonotonicityLemma, "na-mul-monotonicity")
// (x - y)^2 >= 0 and (x + y)^2 >= 0 over the products x*x, y*y and x*y.
BRON_NA_PROOF_KIND(MulSquareLemma, "na-mul-square")

#undef BRON_NA_PROOF_KIND

} // namespace na
} // namespace bron

#endif
