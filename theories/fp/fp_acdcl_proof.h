#ifndef BRON_THEORIES_FP_FP_ACDCL_PROOF_H
#define BRON_THEORIES_FP_FP_ACDCL_PROOF_H

// The conflict proofs of the interval solver seen from outside: their export
// as rule nodes of the environment's proof format, and the interpolation
// settings that a floating-point interpolation mode stands for.

#include "itp/interpolator.h"

namespace bron {

class ExternalProof;
class ProofManager;
class TermManager;

namespace proof {
class Proof;
}

namespace fp {

// What the exporter of proof nodes of other kinds answers for one node.
struct ForeignExport {
    // The node's export, or null.
    ExternalProof* node = nullptr;
    // When node is null: a premise to export first (then the node is asked again), or null for an unknown kind.
    proof::Proof* first = nullptr;
};

// Exports a node that is no hypothesis, lemma or resolution of an interval
// proof. The rounding-mode proof nodes are exported here.
ForeignExport export_foreign_node(ProofManager* pm, TermManager* tm, proof::Proof* node);

// The export of an interval conflict proof, every node converted once (null
// when p is null or of no known kind).
ExternalProof* acdcl_external_proof(ProofManager* pm, TermManager* tm, proof::Proof* p);

// Whether "theory.fp.interpolation_mode" m tries equality inlining first (even modes).
inline bool itp_mode_inlines(int m) { return m % 2 == 0; }
// The Boolean interpolation algorithm of mode m: 0 and 1 McMillan, 2 and 3 symmetric, 4 and 5 inverse McMillan.
inline itp::Interpolator::Algorithm itp_mode_algorithm(int m)
{
    return m >= 0 && m <= 5 ? static_cast<itp::Interpolator::Algorithm>(m / 2) : itp::Interpolator::MCMILLAN;
}

} // namespace fp
} // namespace bron

#endif
