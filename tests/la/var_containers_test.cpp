/*
 * Pins down the storage behaviour of VarSet, VarMap and VarSparseSet as well as their set and map
 * results. The VarSet cases read the raw entries beside the iterated members, because erased
 * values can stay stored behind a flag that iteration skips. The VarMap cases contrast slots whose
 * presence is tracked with slots that exist merely through growth.
 */
#include <gtest/gtest.h>

#include <set>

#include "theories/la/dnumber.h"
#include "theories/la/var_containers.h"

namespace bron {
namespace la {
namespace {

std::vector<int> members(const VarSet& s)
{
    std::vector<int> out;
    for (int v : s) {
        out.push_back(v);
    }
    return out;
}

TEST(VarSet, InsertRemoveRevive)
{
    VarSet s;
    s.insert(3);
    s.insert(7);
    auto r = s.insert(5);
    EXPECT_TRUE(r.second);
    EXPECT_EQ(*r.first, 5);
    // An entry is twice the value, with the low bit free as the erased flag: 5 is stored as 10 and
    // becomes 11 once erased. Inserting it again clears the bit in place, so no entry moves.
    EXPECT_EQ(s.entries(), (std::vector<int32_t>{6, 10, 14}));
    r = s.insert(5);
    EXPECT_FALSE(r.second);
    EXPECT_EQ(*r.first, 5);
    s.erase(5);
    EXPECT_EQ(s.entries(), (std::vector<int32_t>{6, 11, 14}));
    EXPECT_EQ(members(s), (std::vector<int>{3, 7}));
    EXPECT_TRUE(s.insert(5).second);
    EXPECT_EQ(s.entries(), (std::vector<int32_t>{6, 10, 14}));
    s.erase(99);
    // size() counts stored entries, flagged ones included, and erasing the absent 99 adds none.
    EXPECT_EQ(s.size(), 3u);
}

TEST(VarSet, CompactsBelowAQuarterLive)
{
    VarSet s;
    for (int v = 1; v <= 8; ++v) {
        s.insert(v);
    }
    for (int v = 1; v <= 6; ++v) {
        s.erase(v);
    }
    EXPECT_EQ(s.entries().size(), 8u); // 2 live of 8 stays
    // One live entry of eight is below a quarter, so the flagged ones are dropped and just 8,
    // stored as 16, remains.
    s.erase(7);
    EXPECT_EQ(s.entries(), (std::vector<int32_t>{16}));
}

TEST(VarSet, UnionDropsFlaggedEntries)
{
    VarSet a, b;
    for (int v : {1, 3, 5}) {
        a.insert(v);
    }
    for (int v : {3, 4}) {
        b.insert(v);
    }
    for (int v = 10; v < 14; ++v) {
        a.insert(v);
    }
    a.erase(3);
    a.insert(b);
    EXPECT_EQ(members(a), (std::vector<int>{1, 3, 4, 5, 10, 11, 12, 13}));
    EXPECT_EQ(a.size(), 8u);
    EXPECT_EQ(a.entries().size(), 8u);
}

TEST(VarSet, UnionOfAnySizesAgainstAPlainSet)
{
    // Small sets go in one by one, larger ones merge; both past flagged entries.
    struct Case {
        int big, step, small, erased_every;
    };
    for (const Case& c : std::vector<Case>{
             {40, 1, 1, 3}, {40, 1, 2, 0}, {64, 2, 3, 5}, {64, 2, 4, 2}, {200, 3, 12, 7}, {200, 3, 13, 0}, {3, 1, 9, 2}}) {
        VarSet a, b;
        std::set<int> expected;
        for (int i = 0; i < c.big; ++i) {
            a.insert(1 + i * c.step);
            expected.insert(1 + i * c.step);
        }
        for (int i = 0; c.erased_every > 0 && i < c.big; i += c.erased_every) {
            a.erase(1 + i * c.step);
            expected.erase(1 + i * c.step);
        }
        for (int i = 0; i < c.small; ++i) {
            const int v = (i * 37) % (c.big * c.step + 5); // inside, between and past a's members
            b.insert(v);
            expected.insert(v);
        }
        b.erase((c.small / 2 * 37) % (c.big * c.step + 5)); // a flagged entry in b: not a member
        // Rebuilt from what iteration yields, since a value erased from b may still be in a. With
        // {40, 1, 2, 0}, b holds 0 and 37 and loses 37, yet a has 1 to 40, so 37 stays expected.
        expected.clear();
        for (int v : a) {
            expected.insert(v);
        }
        for (int v : b) {
            expected.insert(v);
        }
        a.insert(b);
        EXPECT_EQ(members(a), std::vector<int>(expected.begin(), expected.end())) << c.big << " " << c.small;
        EXPECT_EQ(a.size(), expected.size()) << c.big << " " << c.small;
    }
}

TEST(VarMap, PresenceTrackedSlots)
{
    VarMap<std::vector<int>, true, true> m;
    m[10].push_back(1);
    // Slots are indexed by key, so key 10 needs 11 of them, while count() sees the one touched.
    EXPECT_EQ(m.size(), 11u);
    EXPECT_EQ(m.count(), 1u);
    m[3];
    EXPECT_EQ(m.count(), 2u);
    std::vector<int> keys;
    for (auto it = m.begin(); it != m.end(); ++it) {
        keys.push_back((*it).first);
    }
    EXPECT_EQ(keys, (std::vector<int>{3, 10}));
    EXPECT_TRUE(m.erase(3));
    EXPECT_EQ(m.count(), 1u);
    EXPECT_FALSE(m.erase(3));
    EXPECT_FALSE(m.erase(20));
    EXPECT_TRUE(m.erase(10));
    EXPECT_TRUE(m.begin() == m.end());
    // Erasing also cleared the value: the 1 pushed earlier is gone when the slot is used again.
    EXPECT_TRUE(m[10].empty());
}

TEST(VarMap, UntrackedMapVisitsEverySlot)
{
    VarMap<DNumber, true, false> m;
    m[3];
    EXPECT_EQ(m.size(), 4u);
    m[4] = DNumber(1, 0);
    // Key 4 needs five slots, but growth doubles the four already there.
    EXPECT_EQ(m.size(), 8u);
    VarMap<int, true, false> small;
    small[2] = 7;
    std::vector<int> idx;
    for (auto it = small.begin(); it != small.end(); ++it) {
        idx.push_back((*it).first);
    }
    EXPECT_EQ(idx, (std::vector<int>{0, 1, 2}));
}

TEST(VarSparseSet, BatchErase)
{
    VarSparseSet s;
    for (int v : {8, 2, 6, 4, 4}) {
        s.insert(v);
    }
    int range[] = {1, 4, 8, 9};
    // 1 and 9 are not members and are passed over.
    s.erase(range, range + 4);
    EXPECT_EQ(s.vars(), (std::vector<int>{2, 6}));
}

} // namespace
} // namespace la
} // namespace bron
