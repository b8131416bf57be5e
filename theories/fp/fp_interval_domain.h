#ifndef BRON_THEORIES_FP_FP_INTERVAL_DOMAIN_H
#define BRON_THEORIES_FP_FP_INTERVAL_DOMAIN_H

// The domain of bound elements (pooled, ordered by strength) and the trail of
// assigned bounds with the current interval of every term.

#include "foundation/pool.h"
#include "theories/fp/fp_interval.h"

#include <cstddef>
#include <ostream>
#include <vector>

namespace bron {

class TermManager;

namespace fp {

class FpIntervalProofManager;

// Creates, orders and recycles the bound elements of one check.
class FpIntervalDomain {
public:
    explicit FpIntervalDomain(TermManager* tm);
    ~FpIntervalDomain();
    FpIntervalDomain(const FpIntervalDomain&) = delete;
    FpIntervalDomain& operator=(const FpIntervalDomain&) = delete;

    // A fresh element t >= v (is_lower) or t <= v, owned by the domain.
    FpBoundElement* new_FpBoundElement(bool is_lower, const Term_* t, const IEEEFloat& v);
    // Puts e back on the free list; the two constants are never released.
    void release(const FpBoundElement* e);
    // Whether a entails b.
    bool leq(const FpBoundElement* const& a, const FpBoundElement* const& b) const;
    // Drops from the disjunction v every bound a weaker one of v makes unnecessary.
    void remove_redundant(std::vector<const FpBoundElement*>& v, FpIntervalProofManager* pm) const;
    // The disjunction of v as a new constraint owned by the caller.
    FpBoundsConstraint* get_constraint(const std::vector<const FpBoundElement*>& v) const;

    // The term manager of the check.
    TermManager* get_term_manager() const { return tm; }
    // The element every element entails.
    const FpBoundElement* get_top() const { return &top; }
    // The element that entails every element.
    const FpBoundElement* get_bottom() const { return &bottom; }

private:
    TermManager* tm;
    FpBoundElement top;
    FpBoundElement bottom;
    MemoryPool<pool_detail::block_size_for(sizeof(FpBoundElement))> pool;
    // Every block ever carved; a released block keeps a value without storage.
    std::vector<FpBoundElement*> carved;
    // Released blocks at the head of the pool's free list.
    std::size_t free_blocks = 0;
};

// The assigned bounds in order and the current interval of every term.
class FpBoundsTrail {
public:
    explicit FpBoundsTrail(FpIntervalDomain& d);
    FpBoundsTrail(const FpBoundsTrail&) = delete;
    FpBoundsTrail& operator=(const FpBoundsTrail&) = delete;

    // Appends e to the trail and applies it.
    void push(const FpBoundElement* e);
    // Removes the last element, undoes its levels, clears the conflict term and releases it.
    void pop();
    // Applies the last element of the trail to the interval of its term.
    void update_elem();
    // Writes the current intervals (of leaf terms only, when asked) to out.
    void debug_dump(std::ostream& out, bool only_terminals) const;
    // The position + 1 of the newest element on t, 0 when there is none.
    std::size_t newest_on(const Term_* t) const
    {
        auto it = newest.find(t);
        return it == newest.end() ? 0 : it->second;
    }
    // The position + 1 of the element before the one at pos on the same term, 0 when there is none.
    std::size_t before_on_term(std::size_t pos) const { return links[pos].before; }

    FpIntervalDomain& domain;
    TermManager* tm;
    FpValueElement values;
    std::vector<std::size_t> marks;
    std::vector<const Term_*> changes;
    const Term_* conflict_term = nullptr;
    std::vector<const FpBoundElement*> elements;

private:
    // Per element, its term and the position + 1 of the one before it on that
    // term: readers of one term's bounds walk them without the whole trail.
    // The term is kept here since an element may be replaced by the bottom.
    struct Link {
        const Term_* term;
        std::size_t before;
    };
    std::vector<Link> links;
    hsh::HashMap<const Term_*, std::size_t> newest;
};

} // namespace fp
} // namespace bron

#endif
