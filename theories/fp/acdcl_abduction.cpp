// Explanations are checked by one round of propagation without inverse
// projections, on a private value element whose pushes are undone by an undo
// log; every change to the candidate set is kept only when that check still
// refutes the reason, so the set in hand always does.

#include "theories/fp/acdcl_abduction.h"

#include "foundation/system_utils.h"
#include "terms/term_manager.h"
#include "terms/term_visitor.h"
#include "theories/fp/acdcl_dependencies.h"
#include "theories/fp/fp_front.h"
#include "theories/fp/fp_packed.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>

namespace bron {
namespace fp {

namespace {

// The bound of the other kind on the far neighbour of b's value.
FpBoundElement negate(const FpBoundElement& b)
{
    // Not (x <= 1) becomes x >= the next value above 1, and not (x >= 1) becomes x <= the next
    // value below 1. Stepping to the neighbour lets a strict bound be written as a non-strict one.
    IEEEFloat v = b.value;
    v.packed_next(!b.is_lower());
    return FpBoundElement(!b.is_lower(), b.term(), v);
}

// Collects the terminal subterms of an atom, numerals included.
class DependencyCollector {
public:
    DependencyCollector(TermManager* m, hsh::HashSet<const Term_*>& out) : tm(m), deps(out) { }

    int visit(const Term_* t, bool pre)
    {
        if (!pre) {
            return 1;
        }
        if (is_terminal(tm, t)) {
            deps.insert(t);
            return 1;
        }
        return 2;
    }

private:
    TermManager* tm;
    hsh::HashSet<const Term_*>& deps;
};

// The string is built only when the logger is active, because callers run inside the search loop.
std::string text(Logger& lg, const FpBoundElement& b) { return lg.is_active() ? b.to_str() : std::string(); }

// Whether v leaves f's term unbounded on f's side: NaN below, +inf above.
bool unbounded(const FpIntervalSearchFrame& f, const IEEEFloat& v)
{
    return f.bound.is_lower() ? v.is_nan() : (v.is_inf() && !v.get_sign());
}

} // namespace

// A limit of 0 is stored as -1, which later gives every frame the budget -1: it is neither counted
// down nor equal to 0, so bisection is never cut short.
FpIntervalAbductionManager::FpIntervalAbductionManager(Logger* lg, FpIntervalDomain& d, int gen, bool root_gen,
                                                       bool cheap, int limit, bool unf)
    : logger(lg),
      domain(d),
      term_manager(d.get_term_manager()),
      generalization(gen),
      root_generalization(root_gen),
      icp_rounds(1),
      cheap_relaxation(cheap),
      attempt_limit(limit == 0 ? -1 : limit),
      unfair(unf),
      icp(lg, d, gen > 1, 1),
      stats_target(&own_stats)
{
}

// For a clause the result is one shared set that the next clause overwrites, so a caller must
// finish with it before asking again. For a theory literal the set is cached under its atom, so
// both polarities share one entry and the atom is walked once.
const hsh::HashSet<const Term_*>& FpIntervalAbductionManager::get_dependencies(const FpConstraint* c)
{
    if (const FpBoundsConstraint* clause = dynamic_cast<const FpBoundsConstraint*>(c)) {
        bound_dependencies.clear();
        for (const FpBoundElement& e : *clause) {
            bound_dependencies.insert(e.term());
        }
        return bound_dependencies;
    }
    const Term_* atom = static_cast<const FpTLitConstraint*>(c)->lit.atom();
    auto it = dependency_cache.find(atom);
    if (it != dependency_cache.end()) {
        return it->second;
    }
    hsh::HashSet<const Term_*>& deps = dependency_cache[atom];
    DependencyCollector dc(term_manager, deps);
    TermVisitor<DependencyCollector> walk(&dc, true);
    walk.set_marks(&term_manager->get_scratch_marks());
    walk.visit(atom, true);
    return deps;
}

// Explains d, or a conflict when d is bottom, by appending bounds to out that together with the
// reason imply it. The trail's intervals for the reason's variables are copied into element,
// generalize widens them there, and what remains is turned into bounds.
void FpIntervalAbductionManager::abduce(FpIntervalChoiceHeuristic& choice, FpBoundsTrail& trail, unsigned long,
                                        const FpBoundElement* const& d, const FpConstraint& reason, bool root,
                                        std::vector<const FpBoundElement*>& out)
{
    ++stats_target->calls;
    const hsh::HashSet<const Term_*>& deps = get_dependencies(&reason);
    const Term_* dterm = d == domain.get_bottom() ? nullptr : d->term();
    const int mode = root ? (root_generalization ? 1 : 0) : generalization;
    const FpBoundsConstraint* clause = dynamic_cast<const FpBoundsConstraint*>(&reason);
    // Without generalization a clause explains itself: its other elements must all be false. For
    // (x <= 1 or y >= 2) deducing y >= 2, the output is x >= the next value above 1. Elements at
    // or below d are the deduction itself and are skipped.
    if (mode == 0 && clause != nullptr) {
        for (const FpBoundElement& e : *clause) {
            if (!domain.leq(&e, d)) {
                const FpBoundElement n = negate(e);
                out.push_back(domain.new_FpBoundElement(n.is_lower(), n.term(), n.value));
            }
        }
        return;
    }
    // Only the reason's own terms are looked up: the trail's map holds every
    // term ever touched, compound ones included.
    clear_keeping_stacks(element, spare_stacks);
    auto copy = [&](const Term_* t) {
        if (!is_variable_leaf(term_manager, t)) {
            return;
        }
        auto it = trail.values.find(t);
        if (it != trail.values.end() && it->second.initialised()) {
            entry_on_spare(element, t, spare_stacks) = it->second;
        }
    };
    for (const Term_* t : deps) {
        copy(t);
    }
    // The deduced term need not occur among the reason's terms; its present interval is then
    // copied too.
    if (dterm != nullptr && deps.count(dterm) == 0) {
        copy(dterm);
    }
    // The generalizing methods read the reason and the deduction from these two members, so both
    // must be set before the call.
    if (mode != 0) {
        conflict = &reason;
        deduced = d;
        generalize(choice, root);
    }
    // A lower end of NaN and an upper end of +inf exclude nothing and are not written. An interval
    // from NaN to 3 yields just the bound x <= 3.
    for (const auto& entry : element) {
        const FpValueInterval& iv = entry.second;
        if (!iv.lo().is_nan()) {
            out.push_back(domain.new_FpBoundElement(true, entry.first, iv.lo()));
        }
        if (!(iv.hi().is_inf() && !iv.hi().get_sign())) {
            out.push_back(domain.new_FpBoundElement(false, entry.first, iv.hi()));
        }
    }
}

void FpIntervalAbductionManager::generalize(FpIntervalChoiceHeuristic& choice, bool root)
{
    struct Timer {
        double& total;
        double start;
        ~Timer() { total += get_cpu_time_sec() - start; }
    } timer{stats_target->time, get_cpu_time_sec()};
    // The search casts the conflict to a theory literal and the syntactic method casts it to a
    // clause, so this test must separate the two kinds.
    if (dynamic_cast<const FpBoundsConstraint*>(conflict) == nullptr) {
        generalize_with_search(choice, root);
    } else {
        generalize_syntactically();
    }
}

// Pushes b only if it strictly tightens the interval. On [1, 5], an upper bound 3 is pushed, while
// an upper bound 7 or a lower bound 1 changes nothing. Each real push adds one log entry, so the
// log and the interval's levels stay in step for undoing.
void FpIntervalAbductionManager::push_bound(FpValueElement& e, const FpBoundElement& b)
{
    const Term_* t = b.term();
    FpValueInterval& iv = e[t];
    if (!iv.initialised()) {
        IEEEFloat::format f;
        if (!term_manager->is_fp_type(t->get_symbol()->get_output_type(), &f)) {
            f = IEEEFloat::format();
        }
        iv.init(f);
    }
    if (b.is_lower()) {
        if (packed_lt(iv.lo(), b.value)) {
            iv.lower.push_back(b.value);
            iv.info.push_back(FpValueInterval::INFO_LOWER);
            push_log.push_back(t);
        }
    } else if (packed_lt(b.value, iv.hi())) {
        iv.upper.push_back(b.value);
        iv.info.push_back(FpValueInterval::INFO_UPPER);
        push_log.push_back(t);
    }
}

// Undoes pushes back to the nearest null entry, which marks where the group began. Such a marker
// must be in the log, so each call needs an open_group before it.
void FpIntervalAbductionManager::pop_group(FpValueElement& e)
{
    for (;;) {
        const Term_* t = push_log.back();
        push_log.pop_back();
        if (t == nullptr) {
            return;
        }
        e.find(t)->second.pop_level();
    }
}

// Unlike pop_group it passes over the group markers and empties the log, which also removes a
// bound pushed outside any group, such as the negated deduction.
void FpIntervalAbductionManager::pop_all(FpValueElement& e)
{
    while (!push_log.empty()) {
        const Term_* t = push_log.back();
        push_log.pop_back();
        if (t != nullptr) {
            e.find(t)->second.pop_level();
        }
    }
}

// Passing frames.size() as skip leaves no frame out.
void FpIntervalAbductionManager::push_frames(FpValueElement& e, const std::vector<FpIntervalSearchFrame>& frames,
                                             std::size_t skip)
{
    for (std::size_t j = 0; j < frames.size(); ++j) {
        if (j != skip) {
            push_bound(e, frames[j].bound);
        }
    }
}

// A true result means only that the bounded propagation found no contradiction, not that the
// reason can be satisfied. Callers therefore treat true as a failed relaxation.
bool FpIntervalAbductionManager::consistent(FpValueElement& e) { return icp.check_sat(e, *conflict, icp_rounds, false); }

bool FpIntervalAbductionManager::debug_is_conflict(std::vector<FpIntervalSearchFrame>& frames, FpValueElement& e)
{
    open_group();
    push_frames(e, frames, frames.size());
    const bool r = consistent(e);
    pop_group(e);
    return !r;
}

// True when every frame's bound is implied by e. With x in [1, 3] in e, a frame x >= 0 passes and
// a frame x >= 2 fails; a term without an initialised interval fails too.
bool FpIntervalAbductionManager::debug_is_generalization(std::vector<FpIntervalSearchFrame>& frames,
                                                         FpValueElement& e)
{
    for (const FpIntervalSearchFrame& f : frames) {
        auto it = e.find(f.bound.term());
        if (it == e.end() || !it->second.initialised()) {
            return false;
        }
        if (f.bound.is_lower() ? packed_lt(it->second.lo(), f.bound.value)
                               : packed_lt(f.bound.value, it->second.hi())) {
            return false;
        }
    }
    return true;
}

// Chooses the next value to try. The cheap mode takes the limit at the back of the list; otherwise
// the value lies halfway to the front limit, or is that limit itself once the budget has run out.
IEEEFloat FpIntervalAbductionManager::pick_mid(FpIntervalSearchFrame& f)
{
    const IEEEFloat& limit = cheap_relaxation ? f.limits.back().second : f.limits.front().second;
    if (cheap_relaxation || f.budget == 0) {
        return limit;
    }
    IEEEFloat m = utils::pick_mid_avg(f.bound.value, limit);
    // An average that rounds to the current bound would only repeat what is already known, so the
    // midpoint in the packed order is taken instead.
    if (packed_eq(m, f.bound.value)) {
        m = utils::pick_mid_packed(f.bound.value, limit);
    }
    return m;
}

// True when the reason is still refuted with frame k's bound replaced by v and the other frames at
// their present values. Neither the frame nor the pushed values are changed on return, so the
// caller decides whether to adopt v.
bool FpIntervalAbductionManager::refutes_with(FpValueElement& e, std::vector<FpIntervalSearchFrame>& frames,
                                              unsigned long k, const IEEEFloat& v)
{
    FpIntervalSearchFrame& f = frames[k];
    Logger& lg = (*logger)("FPACDCL") << loglevel(3);
    lg << "FPABD - " << "Try relaxing from: " << text(lg, f.bound) << " to: " << (lg.is_active() ? v.to_str() : "")
       << ", constr: " << static_cast<const void*>(conflict) << endlog;
    // A bound whose removal lost the refutation cannot be dropped later
    // either: the other bounds have only widened since, and propagation on
    // wider intervals deduces no more.
    bool r = true;
    if (!f.needed || !unbounded(f, v)) {
        ++stats_target->search_attempts;
        open_group();
        // Frame k's old bound must stay out: push_bound ignores a looser bound, so the tighter old
        // one would hide v and the check would test nothing new.
        push_frames(e, frames, k);
        push_bound(e, FpBoundElement(f.bound.is_lower(), f.bound.term(), v));
        r = consistent(e);
        pop_group(e);
    }
    (*logger)("FPACDCL") << loglevel(3) << "FPABD - " << "   " << (r ? "FAIL" : "OK") << endlog;
    if (!r) {
        ++stats_target->search_generalizations;
    }
    return !r;
}

void FpIntervalAbductionManager::try_relaxing(FpValueElement& e, std::vector<FpIntervalSearchFrame>& frames,
                                              unsigned long k)
{
    FpIntervalSearchFrame& f = frames[k];
    IEEEFloat mid = pick_mid(f);
    if (f.budget > 0) {
        --f.budget;
    }
    if (refutes_with(e, frames, k, mid)) {
        f.max_limit = mid;
        f.bound.value = mid;
        return;
    }
    // A failed value becomes the new limit. For a lower bound 8 with the single limit 0, a failed
    // 4 moves the limit to 4, and the next try is 6. If the limit itself failed, it is set to the
    // bound, which makes the main loop see the frame as having reached it.
    f.max_limit = f.bound.value;
    IEEEFloat& back = f.limits.back().second;
    back = packed_eq(mid, back) ? f.bound.value : mid;
}

void FpIntervalAbductionManager::relax_run(FpValueElement& e, std::vector<FpIntervalSearchFrame>& frames,
                                           std::size_t n)
{
    // The top frame keeps its turn while its next limit is newer than every
    // other frame's: the limits of that run are tried one after another, on
    // fixed other bounds. Propagation on wider intervals deduces no more, so
    // they refute up to some limit and fail from there on (and every later
    // try of a limit beyond a failed one fails too): a bisection finds that
    // limit with the outcome of trying them all.
    FpIntervalSearchFrame& f = frames[0];
    // With limits stamped 1, 3, 7, 9 here and 5 as the highest stamp at the back of another frame,
    // the run is 7 and 9, so first is 2 and last is 3. In unfair mode the bar stays at INT_MIN and
    // the run can span the whole list.
    int bar = INT_MIN;
    for (std::size_t c = 1; !unfair && c < n; ++c) {
        bar = std::max(bar, frames[c].limits.back().first);
    }
    const std::size_t last = f.limits.size() - 1;
    std::size_t first = last;
    while (first > 0 && f.limits[first - 1].first > bar) {
        --first;
    }
    // ok: the farthest limit of the run known to refute (last + 1: none); failed: one did not.
    std::size_t ok = last;
    bool failed = true;
    if (!refutes_with(e, frames, 0, f.limits[last].second)) {
        ok = last + 1;
    } else if (first == last || refutes_with(e, frames, 0, f.limits[first].second)) {
        ok = first;
        failed = false;
    } else {
        // Throughout the bisection limits[ok] is known to refute and limits[bad] known not to.
        // With bad 0 and ok 4, index 2 is tried; if it refutes, index 1 comes next, and the loop
        // ends when the two are neighbours.
        std::size_t bad = first;
        while (ok - bad > 1) {
            const std::size_t mid = bad + (ok - bad) / 2;
            if (refutes_with(e, frames, 0, f.limits[mid].second)) {
                ok = mid;
            } else {
                bad = mid;
            }
        }
    }
    if (ok <= last) {
        f.bound.value = f.limits[ok].second;
        f.max_limit = f.bound.value;
    }
    if (!failed) {
        // The frame has reached the last limit of its run and waits for its next turn.
        f.limits.erase(f.limits.begin() + static_cast<std::ptrdiff_t>(first) + 1, f.limits.end());
        return;
    }
    // A limit failed: every farther one would, so the frame is done.
    f.limits.erase(f.limits.begin(), f.limits.end() - 1);
    // The one limit left equals the bound, so the main loop finds it reached and retires the
    // frame.
    f.limits.back().second = f.bound.value;
}

// Widens the intervals in element for a theory literal in two passes over the frames: first whole
// bounds are dropped, then the remaining ones are moved outwards limit by limit. The surviving
// frames finally replace the contents of element.
void FpIntervalAbductionManager::generalize_with_search(FpIntervalChoiceHeuristic& choice, bool root)
{
    // An exception may have left pushes behind.
    FpValueElement& local = search_values;
    pop_all(local);
    const Term_* excluded = nullptr;
    // A deduction is explained by refutation: its negation is pushed beneath all groups and takes
    // part in every check until pop_all. For a deduced x <= 3 the checks run with x >= the next
    // value above 3.
    if (deduced != domain.get_bottom()) {
        const FpBoundElement nb = negate(*deduced);
        push_bound(local, nb);
        // Lower frames of this term are passed over by the dropping pass, although the later pass
        // may still relax them.
        if (nb.is_lower() && static_cast<const FpTLitConstraint*>(conflict)->lit.is_negated()) {
            excluded = nb.term();
        }
    }
    std::vector<FpIntervalSearchFrame>& frames = choice.get_search_candidates(element);
    // A limit of 10 attempts and 3 limits in the frame give a budget of 30 bisection steps.
    for (FpIntervalSearchFrame& f : frames) {
        // Saturated: a limit near the option's top times the limits overflows.
        f.budget = attempt_limit >= 1
                       ? static_cast<int>(std::min<long long>(INT_MAX, static_cast<long long>(attempt_limit) *
                                                                            static_cast<long long>(f.limits.size())))
                       : -1;
        f.needed = false;
    }
    if (!unfair && frames.size() >= 2) {
        std::make_heap(frames.begin(), frames.end());
    }
    // Outside the root the frames must first be shown to refute the reason within the single
    // propagation round. If they do not, no relaxation could be judged, and element keeps the
    // intervals copied from the trail.
    if (frames.empty() || (!root && !debug_is_conflict(frames, local))) {
        pop_all(local);
        return;
    }
    // Each bound is tested against the set already reduced by earlier removals, so two bounds that
    // could each go alone are not both dropped unless the rest still refutes.
    for (std::size_t i = 0; i < frames.size();) {
        FpIntervalSearchFrame& f = frames[i];
        if (!f.max_limit_inf() || (excluded != nullptr && f.bound.term() == excluded && f.bound.is_lower())) {
            ++i;
            continue;
        }
        open_group();
        push_frames(local, frames, i);
        ++stats_target->search_attempts;
        const bool r = consistent(local);
        pop_group(local);
        if (r) {
            f.needed = true;
            ++i;
            continue;
        }
        ++stats_target->search_generalizations;
        // The bound is copied first because f refers to a slot that the swap overwrites. The index
        // stays put, since the former last frame now sits there untested.
        const FpBoundElement dropped = f.bound;
        std::swap(frames[i], frames.back());
        frames.pop_back();
        Logger& lg = (*logger)("FPACDCL") << loglevel(3);
        lg << "FPABD - " << "REMOVED: " << i << ", " << text(lg, dropped) << endlog;
    }
    if (frames.empty()) {
        pop_all(local);
        return;
    }
    // The first n frames are still being relaxed. Finished ones are swapped behind them but stay
    // in the vector, so their bounds still take part in every check.
    for (std::size_t n = frames.size(); n > 0;) {
        FpIntervalSearchFrame& f = frames[0];
        const IEEEFloat& target = f.limits.back().second;
        // Relaxing moves a lower bound down and an upper bound up, hence the mirrored comparisons.
        const bool reached =
            f.bound.is_lower() ? packed_le(f.bound.value, target) : packed_le(target, f.bound.value);
        if (!reached) {
            if (cheap_relaxation) {
                relax_run(local, frames, n);
            } else {
                try_relaxing(local, frames, 0);
            }
            continue;
        }
        // Reaching the last limit retires the frame; otherwise the next limit in the list becomes
        // its target.
        if (f.limits.size() < 2) {
            std::swap(frames[0], frames[n - 1]);
            --n;
        } else {
            f.limits.pop_back();
        }
        // The top frame's limits or its place have changed, so the order is rebuilt over the
        // active frames only.
        if (!unfair && n > 1) {
            std::make_heap(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(n));
        }
    }
    pop_all(local);
    clear_keeping_stacks(element, spare_stacks);
    // Terms without a surviving frame get no entry and so no bound in the explanation. A lower and
    // an upper frame of one term share an interval, which is initialised once so that the second
    // does not wipe out the first.
    for (const FpIntervalSearchFrame& f : frames) {
        FpValueInterval& iv = entry_on_spare(element, f.bound.term(), spare_stacks);
        if (!iv.initialised()) {
            iv.init(f.bound.value.get_format());
        }
        if (f.bound.is_lower()) {
            iv.lo() = f.bound.value;
        } else {
            iv.hi() = f.bound.value;
        }
    }
}

// Explains a clause without propagation: each remaining element only has to stay false, and the
// bound for that follows from the element's own value.
void FpIntervalAbductionManager::generalize_syntactically()
{
    const FpBoundsConstraint& clause = static_cast<const FpBoundsConstraint&>(*conflict);
    // An index of clause.size() leaves no element out, as for a conflict. For a deduction the
    // search stops at its first match, so at most one element is skipped.
    std::size_t skip = clause.size();
    if (deduced != domain.get_bottom()) {
        const FpBoundElement nb = negate(*deduced);
        FpValueInterval t;
        t.init(nb.value.get_format());
        if (nb.is_lower()) {
            t.lo() = nb.value;
        } else {
            t.hi() = nb.value;
        }
        for (std::size_t i = 0; i < clause.size(); ++i) {
            if (clause[i].term() == nb.term() && t.eval(clause[i]) == 1) {
                skip = i;
                break;
            }
        }
    }
    FpValueElement widened;
    for (std::size_t i = 0; i < clause.size(); ++i) {
        if (i == skip) {
            continue;
        }
        const FpBoundElement& e = clause[i];
        FpValueInterval fresh;
        auto it = element.find(e.term());
        if (it == element.end() || !it->second.initialised()) {
            fresh.init(term_manager, e.term());
        }
        // A term without an initialised interval uses the fresh one, and the conditional then
        // never touches the iterator, which may be at the end.
        const FpValueInterval& cur = fresh.initialised() ? fresh : it->second;
        FpValueInterval& iv = widened[e.term()];
        if (!iv.initialised()) {
            iv.init(cur.lo().get_format());
        }
        IEEEFloat w = e.value;
        w.packed_next(!e.is_lower());
        // Each element asks for the weakest bound that still falsifies it; the
        // strongest such demand of one term serves all of them.
        if (!e.is_lower()) {
            // For the element x <= 1 with a current lower bound of 5, the next value above 1
            // suffices and replaces 5. A further element x <= 2 raises the demand to the next
            // value above 2. The demand never exceeds the current bound, so the explanation stays
            // implied by the present intervals.
            const bool wider = packed_lt(w, cur.lo());
            if (wider) {
                ++stats_target->syntactic_generalizations;
            }
            const IEEEFloat& need = wider ? w : cur.lo();
            if (packed_lt(iv.lo(), need)) {
                iv.lo() = need;
            }
        } else {
            const bool wider = packed_lt(cur.hi(), w);
            if (wider) {
                ++stats_target->syntactic_generalizations;
            }
            const IEEEFloat& need = wider ? w : cur.hi();
            if (packed_lt(need, iv.hi())) {
                iv.hi() = need;
            }
        }
    }
    // Replacing the whole element also removes terms on which no demand was made, so they add
    // nothing to the explanation.
    element.clear();
    for (const auto& entry : widened) {
        element[entry.first] = entry.second;
    }
}

} // namespace fp
} // namespace bron
