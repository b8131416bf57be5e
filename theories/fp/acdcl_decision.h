#ifndef BRON_THEORIES_FP_ACDCL_DECISION_H
#define BRON_THEORIES_FP_ACDCL_DECISION_H

// The decisions of the interval search: one variable's interval is shrunk at a
// time, first NaN is excluded, then the infinities, then the interval is split
// at a midpoint on a side the seeded generator picks.

#include "theories/fp/acdcl_dependencies.h"
#include "theories/fp/fp_interval.h"
#include "theories/fp/fp_interval_domain.h"

#include <cstdint>
#include <vector>

namespace bron {
namespace fp {

// Picks the next decision from the dependency order and the trail's intervals.
class FpIntervalDecisionHeuristic {
public:
    FpIntervalDecisionHeuristic(FpIntervalDomain& domain, FpBoundsTrail& trail, FpDecDepManager& dependencies);

    // A new element owned by the domain, or the domain's top when every variable is fixed.
    const FpBoundElement* decide();
    // Whether t's interval is a single value.
    bool singleton(const Term_* t);
    // The averaging split point of t's interval.
    IEEEFloat pick_mid_point(const Term_* t);
    // The next draw of the 48-bit generator: bits 16 to 47 of the new state.
    std::uint32_t next_random();

    FpIntervalDomain& domain;
    FpBoundsTrail& trail;
    FpDecDepManager& dependencies;
    std::uint64_t random_state;
    std::vector<const Term_*> candidates;
    FpBoundElement last_decision;

private:
    // t's interval on the trail, initialised when new.
    FpValueInterval& interval(const Term_* t);
    const FpBoundElement* record(const FpBoundElement* e);
};

} // namespace fp
} // namespace bron

#endif
