// Decisions exclude the special values before splitting, since a split point
// between NaN or an infinity and a finite end is meaningless. A split always
// takes a side that narrows: the averaging midpoint may equal one end.

#include "theories/fp/acdcl_decision.h"

#include "theories/fp/fp_packed.h"

#include <algorithm>

namespace bron {
namespace fp {

FpIntervalDecisionHeuristic::FpIntervalDecisionHeuristic(FpIntervalDomain& d, FpBoundsTrail& t, FpDecDepManager& deps)
    : domain(d), trail(t), dependencies(deps), random_state(42)
{
}

std::uint32_t FpIntervalDecisionHeuristic::next_random()
{
    // The product may wrap at 64 bits without harm: 2^48 divides 2^64, so the 48 bits the mask
    // keeps are the same either way.
    const std::uint64_t mask = (std::uint64_t(1) << 48) - 1;
    random_state = (random_state * 0x5DEECE66DULL + 11) & mask;
    return static_cast<std::uint32_t>(random_state >> 16);
}

FpValueInterval& FpIntervalDecisionHeuristic::interval(const Term_* t)
{
    FpValueInterval& iv = trail.values[t];
    if (!iv.initialised()) {
        iv.init(trail.tm, t);
    }
    return iv;
}

bool FpIntervalDecisionHeuristic::singleton(const Term_* t) { return interval(t).singleton(); }

IEEEFloat FpIntervalDecisionHeuristic::pick_mid_point(const Term_* t)
{
    const FpValueInterval& iv = interval(t);
    return utils::pick_mid_avg(iv.lo(), iv.hi());
}

const FpBoundElement* FpIntervalDecisionHeuristic::record(const FpBoundElement* e)
{
    // The copy keeps the term at hand for the next call. NaN and infinity exclusions pass through
    // here too, so the rotation in decide continues from whichever variable was narrowed last.
    last_decision = *e;
    return e;
}

const FpBoundElement* FpIntervalDecisionHeuristic::decide()
{
    candidates.clear();
    const std::vector<const Term_*>& order = dependencies.order;
    const std::size_t split = std::min(dependencies.first_defined, order.size());
    for (std::size_t i = 0; i < split; ++i) {
        if (!singleton(order[i])) {
            candidates.push_back(order[i]);
        }
    }
    // Defined variables become candidates only once all the undefined ones are fixed, since
    // propagation may fix them from their definers.
    if (candidates.empty()) {
        for (std::size_t i = split; i < order.size(); ++i) {
            if (!singleton(order[i])) {
                candidates.push_back(order[i]);
            }
        }
    }
    if (candidates.empty()) {
        return domain.get_top();
    }
    // This loop covers all candidates before infinities are looked at, so the code below meets no
    // NaN end in a nonempty interval. The bound t >= -oo keeps every value that is not NaN.
    for (const Term_* t : candidates) {
        const FpValueInterval& iv = interval(t);
        if (!iv.empty() && (iv.lo().is_nan() || iv.hi().is_nan())) {
            IEEEFloat minus_inf(iv.lo().get_format(), IEEEFloat::ROUND_EVEN);
            minus_inf.self_inf(true);
            return record(domain.new_FpBoundElement(true, t, minus_inf));
        }
    }
    for (const Term_* t : candidates) {
        const FpValueInterval& iv = interval(t);
        if (iv.lo().is_inf()) {
            IEEEFloat v = iv.lo();
            v.packed_next(true);
            return record(domain.new_FpBoundElement(true, t, v));
        }
        if (iv.hi().is_inf()) {
            IEEEFloat v = iv.hi();
            v.packed_next(false);
            return record(domain.new_FpBoundElement(false, t, v));
        }
    }
    // The value candidates.size() means nothing chosen yet. Otherwise the variable after the last
    // decided one is taken, wrapping round: with three candidates and the last decision at
    // position 2, (2 + 1) % 3 gives 0. A first decision, or a last variable that is fixed by now,
    // leaves the choice to the generator.
    std::size_t index = candidates.size();
    if (last_decision.term() != nullptr) {
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            if (candidates[k] == last_decision.term()) {
                index = (k + 1) % candidates.size();
                break;
            }
        }
    }
    if (index == candidates.size()) {
        index = next_random() % candidates.size();
    }
    const Term_* t = candidates[index];
    const IEEEFloat v = pick_mid_point(t);
    bool lower = (next_random() & 1) != 0;
    const FpValueInterval& iv = interval(t);
    // A candidate has two different ends, so v cannot equal both and switching sides once is
    // enough. If lo and hi are neighbours and v comes out as lo, the decision becomes t <= lo,
    // which fixes t.
    if (lower && !packed_lt(iv.lo(), v)) {
        lower = false; // t >= lo would change nothing
    } else if (!lower && !packed_lt(v, iv.hi())) {
        lower = true; // t <= hi would change nothing
    }
    return record(domain.new_FpBoundElement(lower, t, v));
}

} // namespace fp
} // namespace bron
