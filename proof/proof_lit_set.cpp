// Sorted literal sets with copy-on-write: the safe-literal and clause sets of
// the proof rewriters are mostly inherited unchanged from a neighbour node.
#include "proof/proof_lit_set.h"

#include <algorithm>

namespace bron {
namespace proof {

// Keeps a sorted set of literals behind a counted representation that copies share. Copying and
// releasing only move the count, while a change to a shared vector goes through detach_repr first,
// so no other holder sees it. Lookup is a binary search and union and intersection are linear
// merges, so the vector must stay ascending and free of duplicates.
ProofLitSet::ProofLitSet(ProofLitSet const& other) : repr(other.repr)
{
    if (repr != nullptr) {
        ++repr->count;
    }
}

ProofLitSet& ProofLitSet::operator=(ProofLitSet const& other)
{
    // This test also covers self-assignment, where release would null the pointer before it is
    // read back and the set would be lost.
    if (repr != other.repr) {
        release();
        repr = other.repr;
        if (repr != nullptr) {
            ++repr->count;
        }
    }
    return *this;
}

void ProofLitSet::swap(ProofLitSet& other) { std::swap(repr, other.repr); }

void ProofLitSet::release()
{
    if (repr != nullptr && --repr->count == 0) {
        delete repr;
    }
    repr = nullptr;
}

bool ProofLitSet::detach_repr()
{
    if (repr == nullptr) {
        repr = new Repr{{}, 1};
        return true;
    }
    if (repr->count < 2) {
        return false;
    }
    // Another holder remains here, so the old vector outlives the decrement and can still be
    // copied.
    --repr->count;
    repr = new Repr{repr->lits, 1};
    return true;
}

bool ProofLitSet::do_find(dpll::Lit l, std::size_t& pos) const
{
    if (repr == nullptr) {
        return false;
    }
    // In {2, 5, 9} a search for 6 fails with pos 2, the slot where insert keeps the order.
    auto it = std::lower_bound(repr->lits.begin(), repr->lits.end(), l);
    pos = static_cast<std::size_t>(it - repr->lits.begin());
    return it != repr->lits.end() && *it == l;
}

void ProofLitSet::insert(dpll::Lit l)
{
    std::size_t pos = 0;
    // Looking before detaching keeps a shared representation shared when the literal is already
    // present.
    if (do_find(l, pos)) {
        return;
    }
    if (repr == nullptr) {
        repr = new Repr{{l}, 1};
        return;
    }
    if (detach_repr()) {
        do_find(l, pos);
    }
    repr->lits.insert(repr->lits.begin() + static_cast<std::ptrdiff_t>(pos), l);
}

void ProofLitSet::insert(ProofLitSet const& other)
{
    if (empty()) {
        *this = other;
        return;
    }
    if (other.empty()) {
        return;
    }
    // The merged vector is swapped into this representation below, so it must be private by then.
    detach_repr();
    std::vector<dpll::Lit> const& mine = repr->lits;
    std::vector<dpll::Lit> const& theirs = other.repr->lits;
    std::vector<dpll::Lit> merged;
    merged.reserve(mine.size() + theirs.size());
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < mine.size() && j < theirs.size()) {
        if (mine[i] < theirs[j]) {
            merged.push_back(mine[i++]);
        } else if (theirs[j] < mine[i]) {
            merged.push_back(theirs[j++]);
        } else {
            merged.push_back(mine[i++]);
            ++j;
        }
    }
    merged.insert(merged.end(), mine.begin() + static_cast<std::ptrdiff_t>(i), mine.end());
    merged.insert(merged.end(), theirs.begin() + static_cast<std::ptrdiff_t>(j), theirs.end());
    repr->lits.swap(merged);
}

void ProofLitSet::erase(dpll::Lit l)
{
    std::size_t pos = 0;
    if (!do_find(l, pos)) {
        return;
    }
    if (detach_repr()) {
        do_find(l, pos);
    }
    repr->lits.erase(repr->lits.begin() + static_cast<std::ptrdiff_t>(pos));
}

// Compacts in place, with i never passing j. The literal l survives if it is already here but is
// not added. With {2, 4, 7}, other {4, 9} and l = 7, the 2 is dropped, 4 matches and 7 is kept as
// l, giving {4, 7}.
void ProofLitSet::intersect(ProofLitSet const& other, dpll::Lit l)
{
    detach_repr();
    std::vector<dpll::Lit>& mine = repr->lits;
    dpll::Lit const* k = other.begin();
    dpll::Lit const* kend = other.end();
    std::size_t i = 0;
    std::size_t j = 0;
    while (j < mine.size() && k != kend) {
        dpll::Lit a = mine[j];
        if (a < *k) {
            if (a == l) {
                mine[i++] = a;
            }
            ++j;
        } else if (a == *k) {
            mine[i++] = a;
            ++j;
            ++k;
        } else {
            ++k;
        }
    }
    for (; j < mine.size(); ++j) {
        if (mine[j] == l) {
            mine[i++] = mine[j];
        }
    }
    mine.resize(i);
}

void ProofLitSet::clear()
{
    if (empty()) {
        return;
    }
    detach_repr();
    repr->lits.clear();
}

} // namespace proof
} // namespace bron
