/*
 * Compares sortimpl's sort with std::sort over several input shapes and sizes, then drives its
 * separate paths directly: the fallback for spent depth, the selection used on short arrays, and
 * the median helper. Inputs come from a generator with a fixed seed, so a failure repeats with the
 * same data.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "foundation/sort.h"

namespace bron {
namespace {

struct CountingLess {
    // The count lives outside the object, so copies of the comparator made while sorting all add
    // to the same total.
    long* calls;
    bool operator()(int a, int b) const
    {
        ++*calls;
        return a < b;
    }
};

// A plain function, so that sorting through a function pointer is covered as well as through
// function objects.
bool int_less(const int& a, const int& b)
{
    return a < b;
}

std::vector<int> make_input(const std::string& kind, std::size_t n)
{
    std::vector<int> v(n);
    // The seed follows from size and kind alone: "random" with 15 elements always gets 15 * 31 + 6
    // = 471.
    std::mt19937 rng(static_cast<unsigned>(n) * 31u + static_cast<unsigned>(kind.size()));
    for (std::size_t i = 0; i < n; ++i) {
        if (kind == "sorted") {
            v[i] = static_cast<int>(i);
        } else if (kind == "reversed") {
            v[i] = static_cast<int>(n - i);
        } else if (kind == "equal") {
            v[i] = 7;
        } else if (kind == "few") {
            v[i] = static_cast<int>(rng() % 3);
        } else {
            v[i] = static_cast<int>(rng() % 1000) - 500;
        }
    }
    return v;
}

TEST(Sort, SortsEveryShapeAndSize)
{
    for (const std::string kind : {"sorted", "reversed", "equal", "few", "random"}) {
        // With n = 0 v.data() may be null, so the sort must not read through it. Sizes 15 to 17
        // lie next to the length that another test pins to selection.
        for (std::size_t n : {0, 1, 2, 3, 15, 16, 17, 31, 100, 1000, 5000}) {
            std::vector<int> v = make_input(kind, n);
            std::vector<int> expected = v;
            std::sort(expected.begin(), expected.end());
            sortimpl::sort(v.data(), v.size(), int_less);
            EXPECT_EQ(expected, v) << kind << " " << n;
        }
    }
}

TEST(Sort, HeapSortFallbackSortsWhenDepthIsSpent)
{
    for (const std::string kind : {"sorted", "reversed", "equal", "random"}) {
        for (std::size_t n : {16, 17, 64, 999}) {
            std::vector<int> v = make_input(kind, n);
            std::vector<int> expected = v;
            std::sort(expected.begin(), expected.end());
            // The last argument is the remaining depth. Starting at 0 forces the fallback at once,
            // which ordinary inputs might not reach.
            sortimpl::do_sort(v.begin(), v.size(), std::less<int>(), 0);
            EXPECT_EQ(expected, v) << kind << " " << n;
        }
    }
}

TEST(Sort, ShortArraysAreSortedBySelection)
{
    long calls = 0;
    std::vector<int> v = make_input("random", 15);
    sortimpl::sort(v.data(), v.size(), CountingLess{&calls});
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
    // Selection compares each position with every later one, 14 + 13 + ... + 1 = 105 calls
    // whatever the input order.
    EXPECT_EQ(15 * 14 / 2, calls);

    calls = 0;
    int one = 3;
    sortimpl::sort(&one, 1, CountingLess{&calls});
    sortimpl::sort(&one, 0, CountingLess{&calls});
    EXPECT_EQ(0, calls);
}

TEST(Sort, SortsByAComparisonObject)
{
    std::vector<std::string> v{"pear", "fig", "apple", "kiwi", "banana", "cherry", "date", "lime", "plum",
                               "melon", "grape", "lemon", "mango", "peach", "quince", "olive", "nut"};
    auto by_length = [](const std::string& a, const std::string& b) { return a.size() < b.size(); };
    // Many words share a length, so more than one result is correct, and the test asks only for
    // non-decreasing lengths.
    sortimpl::sort(v.begin(), v.size(), by_length);
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end(), by_length));
    EXPECT_EQ(17u, v.size());
}

TEST(Sort, MedianOfThree)
{
    const std::less<int> lt;
    // Three arguments, then the expected median: the six orders of 1, 2, 3, followed by ties.
    const int cases[][4] = {{1, 2, 3, 2}, {1, 3, 2, 2}, {2, 1, 3, 2}, {2, 3, 1, 2}, {3, 1, 2, 2},
                            {3, 2, 1, 2}, {5, 5, 5, 5}, {1, 1, 2, 1}, {2, 1, 1, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(c[3], sortimpl::med(c[0], c[1], c[2], lt)) << c[0] << c[1] << c[2];
    }
}

} // namespace
} // namespace bron
