#ifndef BRON_THEORIES_BV_BV_LAZY_PROOF_H
#define BRON_THEORIES_BV_BV_LAZY_PROOF_H

// The proof of a lazy bit-vector conflict: the theory literals that were
// jointly inconsistent. The inner engine keeps no resolution proof, so the
// literal set is the whole certificate; interpolation re-derives what it
// needs from it.

#include <vector>

#include "proof/proof.h"
#include "theory/theory_lit.h"

namespace bron {
namespace bv {
namespace lazy {

// A conflict of the lazy bit-vector solver (reference count 1 when made).
class BvProof : public proof::Proof {
public:
    explicit BvProof(std::vector<TheoryLit> const& l) : lits(l) { }
    ~BvProof() override = default;

    // The conflict's literals, in the conflict's order.
    std::vector<TheoryLit> lits;
};

} // namespace lazy
} // namespace bv
} // namespace bron

#endif
