/*
 * Pins the growth rule of a reallocating array, the order and membership answers of a heap of
 * ints, and the exception by which a termination test stops its caller. The heap's comparator
 * reads its keys from a vector outside the heap, so a changed key has to be followed by update.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/heap.h"
#include "foundation/realloc_vector.h"
#include "foundation/termination_test.h"

namespace bron {
namespace {

TEST(ReallocVector, GrowthFollowsTheCapacityRule)
{
    ReallocVector<int> v;
    std::vector<std::size_t> caps;
    for (int i = 0; i < 10; ++i) {
        v.push_back(i);
        // Records a capacity only when it changes. From 2 on, each one is (3c + 1) / 2 rounded
        // down: 3, 5, 8, 12.
        if (caps.empty() || caps.back() != v.capacity()) {
            caps.push_back(v.capacity());
        }
    }
    EXPECT_EQ((std::vector<std::size_t>{2, 3, 5, 8, 12}), caps);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(i, v[i]);
    }
    ReallocVector<int> w;
    // Growing from empty takes exactly the 7 asked for. The later step to 8 goes through the
    // growth rule, (3 * 7 + 1) / 2 = 11.
    w.grow_to(7, 9);
    EXPECT_EQ(7u, w.size());
    EXPECT_EQ(7u, w.capacity());
    w.grow_to(3, 1); // already long enough: nothing
    EXPECT_EQ(7u, w.size());
    w.grow_to(8, 4);
    EXPECT_EQ(11u, w.capacity());
    EXPECT_EQ(9, w[6]);
    EXPECT_EQ(4, w[7]);
    w.resize(2, 0); // shrinking keeps the first elements
    w.resize(4, 5); // growing fills the new ones
    EXPECT_EQ((std::vector<int>{9, 9, 5, 5}), std::vector<int>(w.begin(), w.end()));
    ReallocVector<int> moved(std::move(w));
    EXPECT_EQ((std::vector<int>{9, 9, 5, 5}), std::vector<int>(moved.begin(), moved.end()));
    EXPECT_EQ(0u, w.size());
}

struct Less {
    // Points at the live keys, so the comparator sees later edits. Equal keys fall back to the
    // smaller number, which leaves a single valid removal order.
    std::vector<int> const* key;
    bool operator()(int a, int b) const { return (*key)[a] < (*key)[b] || ((*key)[a] == (*key)[b] && a < b); }
};

TEST(Heap, RemovesInOrderUpdatesAndFilters)
{
    std::vector<int> key{5, 3, 9, 1, 7, 3};
    Heap<Less> h(Less{&key});
    for (int x : {0, 1, 2, 3, 4, 5}) {
        h.insert(x);
    }
    EXPECT_FALSE(h.in_heap(17));
    key[2] = 0;
    // Key 2 has dropped from 9 to 0, so element 2 must now leave first.
    h.update(2);
    std::vector<int> order;
    while (!h.empty()) {
        order.push_back(h.remove_min());
    }
    EXPECT_EQ((std::vector<int>{2, 3, 1, 5, 0, 4}), order);
    EXPECT_FALSE(h.in_heap(2));
    for (int x : {0, 1, 2, 3, 4, 5}) {
        h.insert(x);
    }
    // The predicate names what stays: 0, 2 and 4 remain, and the removed ones must stop answering
    // to in_heap.
    h.filter([](int x) { return x % 2 == 0; });
    EXPECT_EQ(3u, h.size());
    EXPECT_FALSE(h.in_heap(1));
    EXPECT_EQ(2, h.remove_min());
    EXPECT_EQ(0, h.remove_min());
    h.clear();
    EXPECT_TRUE(h.empty());
    EXPECT_FALSE(h.in_heap(4));
}

struct StopAlways : TerminationTest {
    int operator()() const override { throw terminated("user-requested termination"); }
};

TEST(TerminationTest, StopsByThrowing)
{
    StopAlways t;
    TerminationTest const& base = t;
    try {
        // Calling through the base reference goes by virtual dispatch, as a caller that knows only
        // TerminationTest would.
        base();
        FAIL();
    } catch (TerminationTest::terminated const& e) {
        EXPECT_STREQ("user-requested termination", e.what());
    }
}

} // namespace
} // namespace bron
