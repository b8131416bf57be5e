// Deduction by one propagation step. Only variables (leaves that are not
// numerals) become bound elements: compound terms get their intervals again
// from their leaves whenever propagation runs.

#include "theories/fp/acdcl_deduction.h"

#include "terms/term_manager.h"
#include "theories/fp/fp_front.h"
#include "theories/fp/fp_packed.h"

namespace bron {
namespace fp {

FpIntervalDeductionManager::FpIntervalDeductionManager(Logger* lg, FpIntervalDomain& d, int limit)
    : logger(lg), domain(&d), propagator(lg, d, true, 1)
{
    propagator.set_single_propoagation_limit(limit);
}

void FpIntervalDeductionManager::set_stats(FpIcp::stats& s)
{
    statistics = &s;
    propagator.stats_ptr = &s;
}

bool FpIntervalDeductionManager::deduce(FpBoundsTrail& trail, const FpConstraint& c,
                                        std::vector<const FpBoundElement*>& out)
{
    if (statistics != nullptr) {
        ++statistics->calls;
    }
    if (trail.conflict_term != nullptr) {
        return false;
    }
    if (!propagator.check_sat(trail.values, c, 1, true)) {
        return false;
    }
    out.clear();
    TermManager* tm = domain->get_term_manager();
    for (const auto& entry : propagator.get_working()) {
        const Term_* t = entry.first;
        if (!is_terminal(tm, t) || tm->is_number(t->get_symbol(), nullptr)) {
            continue;
        }
        FpValueInterval& cur = trail.values[t];
        if (!cur.initialised()) {
            cur.init(tm, t);
        }
        const FpValueInterval& narrowed = entry.second;
        // Only tightened ends are news; ends that meet empty the term, and
        // the conflict is this constraint's, not the next one examined.
        const bool raise = packed_lt(cur.lo(), narrowed.lo());
        const bool cut = packed_lt(narrowed.hi(), cur.hi());
        if (packed_lt(cut ? narrowed.hi() : cur.hi(), raise ? narrowed.lo() : cur.lo())) {
            for (const FpBoundElement* e : out) {
                domain->release(e);
            }
            out.clear();
            return false;
        }
        if (raise) {
            out.push_back(domain->new_FpBoundElement(true, t, narrowed.lo()));
        }
        if (cut) {
            out.push_back(domain->new_FpBoundElement(false, t, narrowed.hi()));
        }
    }
    return true;
}

bool FpIntervalDeductionManager::is_unit(FpBoundsTrail& trail, const FpConstraint& c)
{
    if (trail.conflict_term != nullptr) {
        return false;
    }
    return propagator.is_unit(trail.values, c);
}

void FpIntervalDeductionManager::set_rounding_value(const Term_* t, IEEEFloat::rounding_mode m)
{
    propagator.set_rounding_value(t, m);
}

} // namespace fp
} // namespace bron
