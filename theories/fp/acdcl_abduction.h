#ifndef BRON_THEORIES_FP_ACDCL_ABDUCTION_H
#define BRON_THEORIES_FP_ACDCL_ABDUCTION_H

// Explanations for conflict analysis: the bounds that, with a reason
// constraint, entail a bound (or the conflict). They are the current bounds
// of what the reason depends on, widened while the reason still entails the
// bound: by search with interval propagation for a literal, directly for a
// clause.

#include "foundation/hashtable.h"
#include "foundation/logger.h"
#include "theories/fp/acdcl_search_frames.h"
#include "theories/fp/fp_icp.h"
#include "theories/fp/fp_interval.h"
#include "theories/fp/fp_interval_domain.h"

#include <cstdint>
#include <vector>

namespace bron {

class TermManager;

namespace fp {

// Answers why a bound follows from its reason, generalised when asked.
class FpIntervalAbductionManager {
public:
    // The counters of generalisation.
    struct stats {
        std::uint64_t calls = 0;
        std::uint64_t search_attempts = 0;
        std::uint64_t search_generalizations = 0;
        std::uint64_t syntactic_generalizations = 0;
        double time = 0;
    };

    // generalization and root_generalization switch widening on (non-zero) at open levels and at
    // the root; cheap_relaxation jumps to limits instead of bisecting; attempt_limit is per limit
    // (0: none); unfair keeps the heuristic's order instead of newest limit first.
    FpIntervalAbductionManager(Logger* logger, FpIntervalDomain& domain, int generalization, bool root_generalization,
                               bool cheap_relaxation, int attempt_limit, bool unfair);
    FpIntervalAbductionManager(const FpIntervalAbductionManager&) = delete;
    FpIntervalAbductionManager& operator=(const FpIntervalAbductionManager&) = delete;

    // Counts into s.
    void set_stats(stats& s) { stats_target = &s; }
    // From now on the rounding-mode term t stands for m.
    void set_rounding_value(const Term_* t, IEEEFloat::rounding_mode m) { icp.set_rounding_value(t, m); }
    // Appends to out bounds entailed by the trail that with reason entail deduced (the bottom: the conflict).
    void abduce(FpIntervalChoiceHeuristic& choice, FpBoundsTrail& trail, unsigned long position,
                const FpBoundElement* const& deduced, const FpConstraint& reason, bool root,
                std::vector<const FpBoundElement*>& out);
    // Widens element for the reason and bound abduce set.
    void generalize(FpIntervalChoiceHeuristic& choice, bool root);
    // Drops and relaxes search frames while propagation still refutes the reason.
    void generalize_with_search(FpIntervalChoiceHeuristic& choice, bool root);
    // Sets each bound to the weakest value that still falsifies its clause element.
    void generalize_syntactically();
    // One relaxation step of frames[k].
    void try_relaxing(FpValueElement& e, std::vector<FpIntervalSearchFrame>& frames, unsigned long k);
    // The relaxation steps of frames[0] while it stays on top of the n active frames, jumping to limits.
    void relax_run(FpValueElement& e, std::vector<FpIntervalSearchFrame>& frames, std::size_t n);
    // The value frame f tries next.
    IEEEFloat pick_mid(FpIntervalSearchFrame& f);
    // Tightens e by b, logging the level for the next group pop.
    void push_bound(FpValueElement& e, const FpBoundElement& b);
    // The terms the reason depends on.
    const hsh::HashSet<const Term_*>& get_dependencies(const FpConstraint* c);
    // Whether the frames' bounds on e still refute the reason.
    bool debug_is_conflict(std::vector<FpIntervalSearchFrame>& frames, FpValueElement& e);
    // Whether no frame is tighter than e's interval of its term.
    bool debug_is_generalization(std::vector<FpIntervalSearchFrame>& frames, FpValueElement& e);

    Logger* logger;
    FpIntervalDomain& domain;
    TermManager* term_manager;
    int generalization;
    bool root_generalization;
    int icp_rounds;
    bool cheap_relaxation;
    int attempt_limit;
    bool unfair;
    FpIcp icp;
    hsh::HashMap<const Term_*, hsh::HashSet<const Term_*>> dependency_cache;
    hsh::HashSet<const Term_*> bound_dependencies;
    FpValueElement element;
    const FpConstraint* conflict = nullptr;
    const FpBoundElement* deduced = nullptr;
    std::vector<const Term_*> push_log;
    // The value element the search pushes its candidate bounds on. Kept from
    // call to call with every push undone, so that its intervals are not
    // built again for every conflict.
    FpValueElement search_values;
    // Emptied stacks of earlier intervals of element, for the next ones.
    std::vector<FpValueInterval> spare_stacks;
    stats* stats_target;
    stats own_stats;

private:
    void open_group() { push_log.push_back(nullptr); }
    void pop_group(FpValueElement& e);
    // Pops every level the log holds, groups or not.
    void pop_all(FpValueElement& e);
    // Pushes the bound of every frame but skip (none when skip is past the end).
    void push_frames(FpValueElement& e, const std::vector<FpIntervalSearchFrame>& frames, std::size_t skip);
    // Whether the reason still holds on e (no conflict).
    bool consistent(FpValueElement& e);
    // Whether e with the other frames' bounds and frames[k] at v still refutes the reason; counted and logged.
    bool refutes_with(FpValueElement& e, std::vector<FpIntervalSearchFrame>& frames, unsigned long k,
                      const IEEEFloat& v);
};

} // namespace fp
} // namespace bron

#endif
