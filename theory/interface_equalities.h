// Walking the pairs of interface terms that theory combination may equate.
#ifndef BRON_THEORY_INTERFACE_EQUALITIES_H
#define BRON_THEORY_INTERFACE_EQUALITIES_H

#include <utility>

#include "foundation/hashtable.h"
#include "theory/theory_manager.h"

namespace bron {

// The unordered pairs of distinct members of a set of the manager's
// (`interface_eq_terms` unless named), in the set's iteration order (each
// member paired with every later one), skipping pairs that may not be equated.
class TheoryManager::InterfaceEqIterator {
public:
    typedef hsh::HashSet<Term_ const*>::const_iterator Position;

    // At the first pair, or past the last one when `at_end`.
    InterfaceEqIterator(TheoryManager* owner, bool at_end);
    InterfaceEqIterator(TheoryManager* owner, hsh::HashSet<Term_ const*> const* terms, bool at_end);
    // The current pair; (null, null) at the end.
    std::pair<Term_ const*, Term_ const*> const& operator*() const { return current; }
    InterfaceEqIterator& operator++()
    {
        adjust();
        return *this;
    }
    bool operator==(InterfaceEqIterator const& o) const { return current == o.current; }
    bool operator!=(InterfaceEqIterator const& o) const { return !(*this == o); }
    // Moves to the next pair that may be equated.
    void adjust();

private:
    TheoryManager* owner;
    hsh::HashSet<Term_ const*> const* terms;
    Position outer;
    Position inner;
    std::pair<Term_ const*, Term_ const*> current;
};

} // namespace bron

#endif
