// No interpolator of lazy bit-vector conflicts is linked in yet: the solver
// then refuses interpolation requests with its usual error.

#include "theories/bv/bv_lazy_itp_seam.h"

namespace bron {
namespace bv {
namespace lazy {

ConflictInterpolator* make_conflict_interpolator(TermManager*, AtomMap*, int, bool) { return nullptr; }

} // namespace lazy
} // namespace bv
} // namespace bron
