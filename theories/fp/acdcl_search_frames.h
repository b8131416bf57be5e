#ifndef BRON_THEORIES_FP_ACDCL_SEARCH_FRAMES_H
#define BRON_THEORIES_FP_ACDCL_SEARCH_FRAMES_H

// The candidates of search generalisation: one bound per term and kind with
// the values the trail tightened it from, newest last, capped by the bound
// that holds at decision level 0.

#include "foundation/hashtable.h"
#include "foundation/ieee_float.h"
#include "theories/fp/fp_interval.h"
#include "theories/fp/fp_interval_domain.h"
#include "theory/theory_lit.h"

#include <string>
#include <utility>
#include <vector>

namespace bron {
namespace fp {

// One bound under generalisation with its relaxation targets.
class FpIntervalSearchFrame {
public:
    FpIntervalSearchFrame(bool is_lower, const Term_* t, const IEEEFloat& v);

    // Adds (position, v) as the oldest target so far: targets are gathered
    // newest first, and fix_limits turns them round. The farthest limit is the
    // caller's (the cap at level 0, or the kind's infinity).
    void push_limit(int position, const IEEEFloat& v);
    // Sets the farthest limit.
    void set_max_limit(const IEEEFloat& v) { max_limit = v; }
    // Makes the farthest limit NaN (lower bound) or +inf (upper bound).
    void set_max_limit_inf();
    // Whether the front target is NaN (lower bound) or +inf (upper bound); needs a target.
    bool max_limit_inf() const;
    // Puts the targets oldest first and pairs each position with the value the
    // bound had before it, behind a front sentinel.
    void fix_limits();
    // "S[bound, back value, back position, entries, budget]".
    std::string to_str() const;

    FpBoundElement bound;
    IEEEFloat max_limit;
    // Oldest first. A vector, not a deque: the search's heap moves frames, and a
    // deque allocates on every move.
    std::vector<std::pair<int, IEEEFloat>> limits;
    int budget = 0;
    // Set by the generalisation when dropping this bound lost the refutation.
    bool needed = false;
};

// The heap order of frames: the frame whose current target is newest on top.
inline bool operator<(const FpIntervalSearchFrame& a, const FpIntervalSearchFrame& b)
{
    return a.limits.back().first < b.limits.back().first;
}

// Builds the search frames of the terms of a value element from the trail.
class FpIntervalChoiceHeuristic {
public:
    FpIntervalChoiceHeuristic(FpIntervalDomain& domain, FpBoundsTrail& trail);

    // One frame per term and kind bounded on the trail, for the terms e has an interval for.
    std::vector<FpIntervalSearchFrame>& get_search_candidates(const FpValueElement& e);

    FpIntervalDomain& domain;
    FpBoundsTrail& trail;
    // The number of trail entries made at decision level 0; written by the engine.
    unsigned long root_size = 0;
    std::vector<FpIntervalSearchFrame> candidates;
    hsh::HashMap<TheoryLit, FpIntervalSearchFrame> frames;
    hsh::HashSet<TheoryLit> rooted;
    // Scratch of get_search_candidates.
    std::vector<std::size_t> positions;
};

} // namespace fp
} // namespace bron

#endif
