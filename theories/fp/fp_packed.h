#ifndef BRON_THEORIES_FP_FP_PACKED_H
#define BRON_THEORIES_FP_FP_PACKED_H

// The packed order as plain predicates. Every interval end is compared by
// these; they go through IEEEFloat's Packed comparison, which works on the
// native 32- and 64-bit words and only falls back to big numbers for other
// formats.

#include "foundation/ieee_float.h"

namespace bron {
namespace fp {

// Whether a and b hold the identical bit pattern.
inline bool packed_eq(const IEEEFloat& a, const IEEEFloat& b) { return a.same_bits(b); }

// Whether a lies at or below b in the packed order.
inline bool packed_le(const IEEEFloat& a, const IEEEFloat& b) { return IEEEFloat::Packed(a) <= IEEEFloat::Packed(b); }

// Whether a lies strictly below b in the packed order.
inline bool packed_lt(const IEEEFloat& a, const IEEEFloat& b)
{
    return !(IEEEFloat::Packed(b) <= IEEEFloat::Packed(a));
}

} // namespace fp
} // namespace bron

#endif
