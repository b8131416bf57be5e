#ifndef BRON_THEORIES_FP_FP_ROUNDING_PROOF_H
#define BRON_THEORIES_FP_FP_ROUNDING_PROOF_H

// Proof nodes of the rounding-mode reasoning of the interval solver: the
// lemma that a rounding-mode term takes one of the four modes, a
// contradiction among rounding-mode equalities found by congruence closure,
// and an interval refutation that holds under the equalities that fixed its
// rounding modes; and their export as rule nodes of the environment's proofs.

#include "theories/fp/fp_interval_proof.h"
#include "theory/theory_lit.h"

#include <vector>

namespace bron {

class ExternalProof;
class ProofManager;

namespace euf {
class Solver;
}

namespace fp {

// The lemma that a rounding-mode term equals one of the four rounding-mode constants.
class FpRoundingLemma : public FpIntervalProof {
public:
    explicit FpRoundingLemma(const Term_* t) : term(t) { }

    const Term_* term;
};

// A contradiction among assumed rounding-mode equalities.
class FpRoundingEqProof : public FpIntervalProof {
public:
    // Takes the caller's reference to the congruence proof (null when the constants alone decide).
    FpRoundingEqProof(euf::Solver* s, proof::Proof* p) : solver(s), euf_proof(p) { }
    ~FpRoundingEqProof() override;

    euf::Solver* solver;
    proof::Proof* euf_proof;
};

// An interval refutation valid under the rounding-mode equalities listed.
class FpIntervalSymbolicRounding : public FpIntervalProof {
public:
    // Retains p; keeps the atoms of the literals, in order.
    FpIntervalSymbolicRounding(FpIntervalProof* p, std::vector<TheoryLit>& lits);
    ~FpIntervalSymbolicRounding() override;

    FpIntervalProof* proof;
    std::vector<const Term_*> atoms;
};

// The node that must have its export before p's can be made (the interval
// proof of a symbolic-rounding node), or null.
proof::Proof* rounding_proof_child(proof::Proof* p);

// The export of a rounding proof node ("fp-rounding-lemma", "fp-rounding-proof",
// "fp-rounding-eqproof"), cached in pm; null for a node of another kind, and
// for a symbolic-rounding node whose interval proof has no export yet.
ExternalProof* rounding_external_proof(ProofManager* pm, proof::Proof* p);

} // namespace fp
} // namespace bron

#endif
