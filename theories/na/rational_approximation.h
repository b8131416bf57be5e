// Continued-fraction approximations of tangent points: a point with small
// numerators and denominators makes shorter lemmas than the exact model value.
#ifndef BRON_THEORIES_NA_RATIONAL_APPROXIMATION_H
#define BRON_THEORIES_NA_RATIONAL_APPROXIMATION_H

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/hashtable.h"
#include "foundation/qnumber.h"

namespace bron {
namespace na {

class RationalApproximationCache;

// The expansion of one number: value = [q0; q1, ..., 1/rest], exact once rest is 0.
struct ContinuedFraction {
    // The expansion of value with at least order quotients (fewer when exact).
    ContinuedFraction(RationalApproximationCache& cache, QNumber const& value, unsigned order);

    QNumber value;
    std::vector<QNumber> quotients;
    QNumber rest;
};

// Hashes a (value, order) key.
struct ApproximationKeyHash {
    std::uint64_t operator()(std::pair<QNumber, unsigned> const& k) const
    {
        return k.first.hash() * 0x9e3779b97f4a7c15ULL + k.second;
    }
};

// Approximations and expansions already computed; they depend on the number
// only, so they are kept for the solver's life.
class RationalApproximationCache {
public:
    hsh::HashMap<std::pair<QNumber, unsigned>, QNumber, ApproximationKeyHash> approximations;
    hsh::HashMap<QNumber, ContinuedFraction> expansions;
};

// The convergent of value with at most order (>= 1) partial quotients.
QNumber approximate_rational(RationalApproximationCache& cache, QNumber const& value, unsigned order);

} // namespace na
} // namespace bron

#endif
