/*
 * Keeps a set of non-negative integers arranged so that the one the comparator puts first can be
 * taken out in logarithmic time. heap_ stores the elements as an implicit binary tree, and
 * indices_ maps an element to its slot there, or to NO_IDX. Insertion, update, removal and
 * filtering work through up and down, which move elements and rewrite their slots together. If an
 * element's rank under the comparator changes while it is stored, decrease or update must run
 * before the order can be relied on again.
 */
#ifndef BRON_FOUNDATION_HEAP_H
#define BRON_FOUNDATION_HEAP_H

#include <cstddef>
#include <cstdint>

#include "foundation/realloc_vector.h"

namespace bron {

// Binary min-heap of non-negative ints under a comparator object; the
// comparator's operator()(a, b) says whether a comes before b. A position
// table per element makes membership tests and updates O(1)/O(log n).
template <typename Comp>
class Heap {
public:
    static constexpr std::size_t NO_IDX = static_cast<std::size_t>(-1);

    explicit Heap(Comp const& c) : lt_(c) {}

    std::size_t size() const { return heap_.size(); }
    bool empty() const { return heap_.empty(); }
    int operator[](std::size_t i) const { return heap_[i]; }
    bool in_heap(int x) const
    {
        return static_cast<std::size_t>(x) < indices_.size() && indices_[x] != NO_IDX;
    }

    void insert(int x)
    {
        indices_.grow_to(static_cast<std::size_t>(x) + 1, NO_IDX);
        indices_[x] = heap_.size();
        heap_.push_back(x);
        up(indices_[x]);
    }
    // Restores the order after x moved towards the front (activity raised).
    void decrease(int x) { up(indices_[x]); }
    void update(int x)
    {
        if (!in_heap(x)) {
            insert(x);
        } else {
            up(indices_[x]);
            // The slot is read again here because up may have moved x.
            down(indices_[x]);
        }
    }
    int remove_min()
    {
        int x = heap_[0];
        heap_[0] = heap_.back();
        indices_[heap_[0]] = 0;
        // Must follow the line above: when x is the sole element, heap_[0] is still x, and this
        // write leaves it marked absent.
        indices_[x] = NO_IDX;
        heap_.pop_back();
        if (heap_.size() > 1) {
            down(0);
        }
        return x;
    }
    template <typename F>
    void filter(F const& keep)
    {
        std::size_t j = 0;
        for (std::size_t i = 0; i < heap_.size(); ++i) {
            int x = heap_[i];
            if (keep(x)) {
                indices_[x] = j;
                // j never passes i, so the compaction overwrites slots that have already been
                // read.
                heap_[j++] = x;
            } else {
                indices_[x] = NO_IDX;
            }
        }
        heap_.shrink(j);
        // Starts at the last slot with a child and works back to the root: with 5 elements, down
        // runs on slot 1 and then on slot 0.
        for (std::size_t i = heap_.size() / 2; i-- > 0;) {
            down(i);
        }
    }
    void clear()
    {
        for (std::size_t i = 0; i < heap_.size(); ++i) {
            indices_[heap_[i]] = NO_IDX;
        }
        heap_.clear();
    }

private:
    void up(std::size_t i)
    {
        int x = heap_[i];
        while (i != 0) {
            std::size_t p = (i - 1) / 2;
            if (!lt_(x, heap_[p])) {
                break;
            }
            heap_[i] = heap_[p];
            indices_[heap_[i]] = i;
            i = p;
        }
        heap_[i] = x;
        indices_[x] = i;
    }
    void down(std::size_t i)
    {
        int x = heap_[i];
        std::size_t n = heap_.size();
        while (2 * i + 1 < n) {
            std::size_t c = 2 * i + 1;
            if (c + 1 < n && lt_(heap_[c + 1], heap_[c])) {
                ++c;
            }
            if (!lt_(heap_[c], x)) {
                break;
            }
            heap_[i] = heap_[c];
            indices_[heap_[i]] = i;
            i = c;
        }
        heap_[i] = x;
        indices_[x] = i;
    }

    Comp lt_;
    ReallocVector<int> heap_;
    ReallocVector<std::size_t> indices_;
};

} // namespace bron

#endif
