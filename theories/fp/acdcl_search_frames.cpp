// Frames are read off the trail backwards, so the first entry met for a term
// and kind is its current bound; every tightening above level 0 is a place
// the search may undo, newest first.

#include "theories/fp/acdcl_search_frames.h"

#include <algorithm>
#include <functional>
#include <sstream>
#include <utility>

namespace bron {
namespace fp {

namespace {

IEEEFloat kind_inf(bool is_lower, const IEEEFloat::format& f)
{
    IEEEFloat v(f, IEEEFloat::ROUND_EVEN);
    if (is_lower) {
        v.self_nan();
    } else {
        v.self_inf(false);
    }
    return v;
}

} // namespace

FpIntervalSearchFrame::FpIntervalSearchFrame(bool is_lower, const Term_* t, const IEEEFloat& v)
    : bound(is_lower, t, v), max_limit(kind_inf(is_lower, v.get_format()))
{
}

void FpIntervalSearchFrame::push_limit(int position, const IEEEFloat& v)
{
    // At the back: a push at the front would shift every limit already there.
    limits.emplace_back(position, v);
}

void FpIntervalSearchFrame::set_max_limit_inf() { max_limit = kind_inf(bound.is_lower(), bound.value.get_format()); }

bool FpIntervalSearchFrame::max_limit_inf() const
{
    const IEEEFloat& v = limits.front().second;
    return bound.is_lower() ? v.is_nan() : (v.is_inf() && !v.get_sign());
}

void FpIntervalSearchFrame::fix_limits()
{
    limits.emplace_back(-1, max_limit);
    std::reverse(limits.begin(), limits.end());
    for (std::size_t i = limits.size() - 1; i >= 1; --i) {
        limits[i].second = limits[i - 1].second;
    }
}

std::string FpIntervalSearchFrame::to_str() const
{
    std::ostringstream out;
    out << "S[";
    bound.print(out);
    if (!limits.empty()) {
        out << ", " << limits.back().second.to_str() << ", " << limits.back().first;
    }
    out << ", " << limits.size() << ", " << budget << "]";
    return out.str();
}

FpIntervalChoiceHeuristic::FpIntervalChoiceHeuristic(FpIntervalDomain& d, FpBoundsTrail& t) : domain(d), trail(t) { }

std::vector<FpIntervalSearchFrame>& FpIntervalChoiceHeuristic::get_search_candidates(const FpValueElement& e)
{
    rooted.clear();
    frames.clear();
    // The trail positions of e's terms, newest first: a walk of each term's
    // own elements, not of the whole trail.
    positions.clear();
    for (const auto& entry : e) {
        for (std::size_t pos = trail.newest_on(entry.first); pos >= 1; pos = trail.before_on_term(pos - 1)) {
            positions.push_back(pos);
        }
    }
    std::sort(positions.begin(), positions.end(), std::greater<std::size_t>());
    for (const std::size_t pos : positions) {
        const FpBoundElement* b = trail.elements[pos - 1];
        const Term_* t = b->term();
        if (t == nullptr) {
            continue; // taken off for a proof
        }
        const TheoryLit key(t, b->is_lower());
        auto it = frames.find(key);
        if (it == frames.end()) {
            it = frames.insert({key, FpIntervalSearchFrame(b->is_lower(), t, b->value)}).first;
        }
        if (root_size < pos) {
            it->second.push_limit(static_cast<int>(pos), b->value);
        } else if (rooted.insert(key).second) {
            it->second.set_max_limit(b->value);
        }
    }
    candidates.clear();
    // The scratch frames are rebuilt by the next call: take them, do not copy.
    for (auto& entry : frames) {
        candidates.push_back(std::move(entry.second));
        if (rooted.count(entry.first) == 0) {
            candidates.back().set_max_limit_inf();
        }
        candidates.back().fix_limits();
    }
    return candidates;
}

} // namespace fp
} // namespace bron
