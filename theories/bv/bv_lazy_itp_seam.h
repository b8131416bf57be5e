#ifndef BRON_THEORIES_BV_BV_LAZY_ITP_SEAM_H
#define BRON_THEORIES_BV_BV_LAZY_ITP_SEAM_H

// Where the lazy bit-vector solver meets the interpolation of its conflicts.
// The interpolators live apart from the solver; the solver asks for one on the
// first interpolation request through make_conflict_interpolator and hands it
// the conflict proofs (BvProof) it made.

#include <utility>

#include "theories/bv/bv_atom_map.h"
#include "theories/bv/bv_lazy_proof.h"

namespace bron {

class TermManager;

namespace itp {
class TheoryAtomClassifier;
class EqItpMap;
} // namespace itp

namespace bv {
namespace lazy {

// Interpolates conflicts of one lazy solver.
class ConflictInterpolator {
public:
    virtual ~ConflictInterpolator() = default;
    // The interpolant of the conflict p under the classifier's partition.
    virtual Term_ const* get_interpolant(itp::TheoryAtomClassifier* classifier, BvProof* p) = 0;
    // Splits a conflict over AB-mixed equalities into (A part, B part).
    virtual std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryAtomClassifier* classifier,
                                                                      BvProof* p, itp::EqItpMap& eqs) = 0;
};

// The interpolator of a solver over atoms (not owned): method order `mode`
// (0 to 4), proof simplification on or off; null when the build has none.
ConflictInterpolator* make_conflict_interpolator(TermManager* tm, AtomMap* atoms, int mode, bool simplify);

} // namespace lazy
} // namespace bv
} // namespace bron

#endif
