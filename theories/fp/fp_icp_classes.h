#ifndef BRON_THEORIES_FP_FP_ICP_CLASSES_H
#define BRON_THEORIES_FP_FP_ICP_CLASSES_H

// How the projections classify an interval, and the value steps they share.

#include "theories/fp/fp_interval.h"
#include "theories/fp/fp_packed.h"

namespace bron {
namespace fp {
namespace icp {

// Whether an interval may hold NaN, tested in this order.
enum NanStatus { NS_UNINIT, NS_EMPTY, NS_ONLY_NAN, NS_MAYBE_NAN, NS_FREE };

// The NaN status of iv.
inline NanStatus nan_status(const FpValueInterval& iv)
{
    if (!iv.initialised()) {
        return NS_UNINIT;
    }
    if (iv.empty()) {
        return NS_EMPTY;
    }
    if (iv.hi().is_nan()) {
        return NS_ONLY_NAN;
    }
    return iv.lo().is_nan() ? NS_MAYBE_NAN : NS_FREE;
}

// Whether iv holds NaN alone or besides other values.
inline bool nan_possible(NanStatus s) { return s == NS_ONLY_NAN || s == NS_MAYBE_NAN; }

// A copy of v moved to its packed neighbour above (-0 gives +0, infinities and NaN stay).
inline IEEEFloat step_up(const IEEEFloat& v)
{
    IEEEFloat r(v);
    if (r.is_zero() && r.get_sign()) {
        r.set_sign(false);
    } else {
        r.next_representable(true);
    }
    return r;
}

// A copy of v moved to its packed neighbour below (+0 gives -0, infinities and NaN stay).
inline IEEEFloat step_down(const IEEEFloat& v)
{
    IEEEFloat r(v);
    if (r.is_zero() && !r.get_sign()) {
        r.set_sign(true);
    } else {
        r.next_representable(false);
    }
    return r;
}

// A copy of v with the sign flipped (NaN stays).
inline IEEEFloat negated(const IEEEFloat& v)
{
    IEEEFloat r(v);
    if (!r.is_nan()) {
        r.self_neg();
    }
    return r;
}

// The packed minimum: a NaN candidate always wins.
inline const IEEEFloat& packed_min(const IEEEFloat& u, const IEEEFloat& v) { return packed_lt(u, v) ? u : v; }

// The packed maximum: a NaN candidate never wins over another value.
inline const IEEEFloat& packed_max(const IEEEFloat& u, const IEEEFloat& v) { return packed_lt(v, u) ? u : v; }

} // namespace icp
} // namespace fp
} // namespace bron

#endif
