// Lazy-removal variable sets and batch removal of sorted vectors.
#include "theories/la/var_containers.h"

namespace bron {
namespace la {

// Keeps variables in sorted vectors and makes single removals from a VarSet cheap. Each VarSet
// entry is the variable times 2, its low bit set once removed, so 5 is stored as 10 and becomes
// 11. Halving drops that bit, so a binary search finds an entry live or removed, and live_ must
// follow each flip. VarSparseSet has no flags and drops a whole batch in one merge pass.
std::vector<VarSet::VarFlag>::iterator VarSet::lower(int v)
{
    return std::lower_bound(entries_.begin(), entries_.end(), v,
                            [](VarFlag e, int x) { return e / 2 < x; });
}

std::pair<VarSet::iterator, bool> VarSet::insert(int v)
{
    auto it = lower(v);
    bool added = true;
    if (it != entries_.end() && *it / 2 == v) {
        // A removed entry is revived in place, which shifts nothing.
        if (*it & 1) {
            *it &= ~1;
            ++live_;
        } else {
            added = false;
        }
    } else {
        it = entries_.insert(it, v * 2);
        ++live_;
    }
    // Taken after the insertion, which may have reallocated the entries.
    const VarFlag* base = entries_.data();
    return {iterator(base + (it - entries_.begin()), base + entries_.size()), added};
}

void VarSet::insert(const VarSet& other)
{
    // A few members go in one by one: a pivot adds the entering variable's
    // short column to the column of every variable of its row, and merging
    // each of those long columns whole made a chain of pivots cubic.
    if (other.live_ * 16 < live_) {
        for (int v : other) {
            insert(v);
        }
        return;
    }
    std::vector<VarFlag> merged;
    merged.reserve(live_ + other.live_);
    auto a = entries_.begin(), ae = entries_.end();
    auto b = other.entries_.begin(), be = other.entries_.end();
    while (a != ae || b != be) {
        // Flagged entries go first, so the comparisons below see only even values and equal
        // variables compare equal.
        if (a != ae && (*a & 1)) {
            ++a;
        } else if (b != be && (*b & 1)) {
            ++b;
        } else if (b == be || (a != ae && *a < *b)) {
            merged.push_back(*a++);
        } else if (a == ae || *b < *a) {
            merged.push_back(*b++);
        } else {
            merged.push_back(*a++);
            ++b;
        }
    }
    entries_.swap(merged);
    live_ = entries_.size();
}

void VarSet::erase(int v)
{
    auto it = lower(v);
    if (it != entries_.end() && *it / 2 == v && !(*it & 1)) {
        *it |= 1;
        --live_;
        compact();
    }
}

bool VarSet::contains(int v) const
{
    auto it = std::lower_bound(entries_.begin(), entries_.end(), v,
                               [](VarFlag e, int x) { return e / 2 < x; });
    return it != entries_.end() && *it / 2 == v && !(*it & 1);
}

void VarSet::compact()
{
    // With 8 entries, 2 live ones leave the vector alone and 1 triggers the rebuild. The rebuild
    // replaces the buffer, so iterators held across an erase may dangle.
    if (live_ * 4 >= entries_.size()) {
        return;
    }
    std::vector<VarFlag> kept;
    kept.reserve(live_);
    for (VarFlag e : entries_) {
        if (!(e & 1)) {
            kept.push_back(e);
        }
    }
    entries_.swap(kept);
}

void VarSparseSet::erase(const int* first, const int* last)
{
    std::vector<int> kept;
    size_t n = static_cast<size_t>(last - first);
    // The range may hold more values than the set, where the unsigned difference would wrap.
    if (n < vars_.size()) {
        kept.reserve(vars_.size() - n);
    }
    auto s = vars_.begin();
    while (s != vars_.end() && first != last) {
        if (*s < *first) {
            kept.push_back(*s++);
        } else if (*s == *first) {
            ++s;
            ++first;
        } else {
            // A value that is not a member is passed over.
            ++first;
        }
    }
    kept.insert(kept.end(), s, vars_.end());
    vars_.swap(kept);
}

} // namespace la
} // namespace bron
