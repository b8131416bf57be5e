/*
 * Sorts a random-access range in place with a caller-supplied less-than. sort() gives 2 to 15
 * elements to a selection sort and larger ranges to do_sort, which partitions around a median of
 * three and leaves small parts unsorted. One insertion pass over the whole range then finishes the
 * order, so do_sort alone does not give a sorted result. A part whose depth budget runs out goes
 * to heap sort, which bounds both the recursion and the worst-case time.
 */
#ifndef BRON_FOUNDATION_SORT_H
#define BRON_FOUNDATION_SORT_H

#include <cstddef>
#include <iterator>
#include <utility>

namespace bron {
namespace sortimpl {

// Median of three under less, with at most three comparisons.
template <typename T, typename Less>
const T& med(const T& a, const T& b, const T& c, Less less)
{
    if (less(a, b)) {
        if (less(b, c)) {
            return b;
        }
        return less(a, c) ? c : a;
    }
    if (less(a, c)) {
        return a;
    }
    return less(b, c) ? c : b;
}

namespace detail {

template <typename It, typename Less>
void heap_sort(It first, std::size_t n, Less less)
{
    using std::swap;
    // Grows a max-heap from the front: each new element climbs past the parents that are less than
    // it.
    for (std::size_t i = 1; i < n; ++i) {
        std::size_t pos = i;
        while (pos > 0) {
            const std::size_t parent = (pos - 1) / 2;
            if (!less(first[parent], first[pos])) {
                break;
            }
            swap(first[parent], first[pos]);
            pos = parent;
        }
    }
    // The root is the largest element left, so the swap puts it in its final place; the new root
    // then sinks.
    for (std::size_t size = n; size > 1;) {
        --size;
        swap(first[0], first[size]);
        std::size_t pos = 0;
        for (;;) {
            const std::size_t left = 2 * pos + 1;
            if (left >= size) {
                break;
            }
            std::size_t child = left;
            // The left child only when the right one is less than it.
            if (left + 1 < size && !less(first[left + 1], first[left])) {
                child = left + 1;
            }
            if (!less(first[pos], first[child])) {
                break;
            }
            swap(first[pos], first[child]);
            pos = child;
        }
    }
}

template <typename It, typename Less>
void insertion_sort(It first, std::size_t n, Less less)
{
    for (std::size_t i = 1; i < n; ++i) {
        if (!less(first[i], first[i - 1])) {
            continue;
        }
        auto tmp = std::move(first[i]);
        std::size_t j = i;
        do {
            first[j] = std::move(first[j - 1]);
            --j;
        } while (j > 0 && less(tmp, first[j - 1]));
        first[j] = std::move(tmp);
    }
}

template <typename It, typename Less>
void selection_sort(It first, std::size_t n, Less less)
{
    using std::swap;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        std::size_t min = i;
        for (std::size_t k = i + 1; k < n; ++k) {
            if (less(first[k], first[min])) {
                min = k;
            }
        }
        if (min != i) {
            swap(first[i], first[min]);
        }
    }
}

} // namespace detail

// Quicksort down to parts of 15 or fewer elements, which stay unsorted for
// the final insertion pass; heap sort once the depth budget is spent.
template <typename It, typename Less>
void do_sort(It first, std::size_t n, Less less, int depth)
{
    using std::swap;
    while (n > 15) {
        if (depth == 0) {
            detail::heap_sort(first, n, less);
            return;
        }
        // The pivot must be a copy: med returns a reference into the range, and the swaps below
        // would change what it refers to.
        const typename std::iterator_traits<It>::value_type pivot = med(first[0], first[n / 2], first[n - 1], less);
        std::size_t i = 0;
        std::size_t j = n - 1;
        for (;;) {
            // Neither scan checks bounds. The median ensures that each scan meets an element that
            // stops it, and after a swap the exchanged elements do so.
            while (less(first[i], pivot)) {
                ++i;
            }
            while (less(pivot, first[j])) {
                --j;
            }
            if (i >= j) {
                break;
            }
            swap(first[i], first[j]);
            ++i;
            --j;
        }
        --depth;
        // Elements before i are not greater than the pivot, those from i on not less. The left
        // part recurses while the loop keeps the right one.
        do_sort(first, i, less, depth);
        first += i;
        n -= i;
    }
}

// In-place unstable sort of n elements under a strict less-than.
template <typename It, typename Less>
void sort(It first, std::size_t n, Less less)
{
    if (n > 15) {
        do_sort(first, n, less, 32);
        // No element has to cross a partition border, so each moves at most 14 places here.
        detail::insertion_sort(first, n, less);
    } else if (n >= 2) {
        detail::selection_sort(first, n, less);
    }
}

} // namespace sortimpl
} // namespace bron

#endif
