// Continued fractions by repeated integer-part splits; the convergent is
// evaluated from the back, all in exact rationals.
#include "theories/na/rational_approximation.h"

#if BRON_LINUX_BUILD

namespace bron {
namespace na {

// Expands a rational into integer quotients and folds the first of them back into a nearby,
// simpler number. The constructor resumes from a cached expansion, and approximate_rational caches
// each result by value and order. For 17/5 the quotients are 3, 2, 2, and order 2 gives 3 + 1/2 =
// 7/2.
ContinuedFraction::ContinuedFraction(RationalApproximationCache& cache, QNumber const& v, unsigned order)
    : value(v), rest(v)
{
    auto stored = cache.expansions.find(v);
    if (stored != cache.expansions.end()) {
        quotients = stored->second.quotients;
        rest = stored->second.rest;
    }
    // Zero starts with rest 0 yet must still yield one quotient, because the fold below reads q[n
    // - 1].
    while (quotients.size() < order && !(quotients.size() > 0 && rest.is_zero())) {
        QNumber q = rest.self_decompose();
        quotients.push_back(q);
        if (rest.is_zero()) {
            break;
        }
        rest = rest.inv();
    }
    if (stored == cache.expansions.end()) {
        cache.expansions.insert(std::make_pair(v, *this));
    }
}

QNumber approximate_rational(RationalApproximationCache& cache, QNumber const& value, unsigned order)
{
    auto key = std::make_pair(value, order);
    auto found = cache.approximations.find(key);
    if (found != cache.approximations.end()) {
        return found->second;
    }
    ContinuedFraction expansion(cache, value, order);
    std::vector<QNumber> const& q = expansion.quotients;
    // A cached expansion may be longer than this order asks for.
    std::size_t n = q.size() < order ? q.size() : order;
    QNumber r = q[n - 1];
    for (std::size_t i = n - 1; i-- > 0;) {
        r = q[i] + r.inv();
    }
    cache.approximations[key] = r;
    return r;
}

} // namespace na
} // namespace bron

#endif
