#ifndef BRON_THEORIES_FP_ACDCL_DEDUCTION_H
#define BRON_THEORIES_FP_ACDCL_DEDUCTION_H

// The deduction step of the interval search: one constraint is propagated
// over the trail's current intervals and what it narrows on the variables
// comes back as new bound elements.

#include "foundation/logger.h"
#include "theories/fp/fp_icp.h"
#include "theories/fp/fp_interval.h"
#include "theories/fp/fp_interval_domain.h"

#include <vector>

namespace bron {
namespace fp {

// Turns interval propagation of one constraint into bound elements.
class FpIntervalDeductionManager {
public:
    // limit caps chains of propagations on one variable (0: none).
    FpIntervalDeductionManager(Logger* logger, FpIntervalDomain& domain, int limit);
    FpIntervalDeductionManager(const FpIntervalDeductionManager&) = delete;
    FpIntervalDeductionManager& operator=(const FpIntervalDeductionManager&) = delete;

    // Counts into s, the propagator's counters included.
    void set_stats(FpIcp::stats& s);
    // False when c cannot hold on the trail; else out holds the bounds c implies.
    bool deduce(FpBoundsTrail& trail, const FpConstraint& c, std::vector<const FpBoundElement*>& out);
    // Whether c can still propagate on the trail.
    bool is_unit(FpBoundsTrail& trail, const FpConstraint& c);
    // From now on the rounding-mode term t stands for m.
    void set_rounding_value(const Term_* t, IEEEFloat::rounding_mode m);
    // The propagator.
    FpIcp& get_propagator() { return propagator; }

private:
    Logger* logger;
    FpIntervalDomain* domain;
    FpIcp propagator;
    FpIcp::stats* statistics = nullptr;
};

} // namespace fp
} // namespace bron

#endif
