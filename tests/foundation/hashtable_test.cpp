/*
 * Pins the observable behaviour of chained hash sets and maps: when they grow, to which sizes, in
 * what order they iterate, and what survives erasing, clearing, copying and moving. Several tests
 * state exact iteration orders, which depend on the hash, the bucket count and insertion at the
 * front of a chain, so a change to one of these shows up here. Others pin the default hashes
 * themselves.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/hashtable.h"

namespace bron {
namespace {

struct StrEq {
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) == 0; }
};

// Every key hashes to the same bucket.
struct ConstHash {
    std::uint64_t operator()(int) const { return 7; }
};

// Copies the entries in iteration order, so that comparing two results compares order as well as
// content.
template <typename Table>
std::vector<typename Table::value_type> contents(const Table& t)
{
    return std::vector<typename Table::value_type>(t.begin(), t.end());
}

TEST(HashTable, GrowsAtTheTwentyThirdAttemptEvenForPresentKey)
{
    hsh::HashMap<int, int> map;
    EXPECT_EQ(31u, map.bucket_count());
    for (int i = 0; i < 22; ++i) {
        map[i] = i * 10;
    }
    EXPECT_EQ(31u, map.bucket_count());
    EXPECT_EQ(22u, map.size());

    // The growth check runs before the lookup. With 22 entries held and 0.7 * 31 = 21.7, this
    // attempt enlarges the table even though key 5 is present and nothing is inserted.
    auto res = map.insert({5, 999});
    EXPECT_FALSE(res.second);
    EXPECT_EQ(50, res.first->second);
    EXPECT_EQ(73u, map.bucket_count());
    EXPECT_EQ(22u, map.size());
    EXPECT_EQ(50, map[5]);
    for (int i = 0; i < 22; ++i) {
        ASSERT_NE(map.end(), map.find(i));
        EXPECT_EQ(i * 10, map.find(i)->second);
    }
}

TEST(HashTable, GrowthStepsFollowThePrimeTable)
{
    hsh::HashSet<int> set;
    std::vector<std::size_t> seen{set.bucket_count()};
    // The keys are distinct, so i equals the number of entries held before the attempt.
    for (int i = 0; i < 2000; ++i) {
        set.insert(i);
        if (set.bucket_count() != seen.back()) {
            // It grew at the attempt made while holding more than 0.7 of the old count.
            EXPECT_GT(static_cast<double>(i), 0.7 * static_cast<double>(seen.back()));
            seen.push_back(set.bucket_count());
        }
    }
    // The last step happens at 1816 entries, just over 0.7 * 2593 = 1815.1. The next would need
    // more than 3663, which the loop does not reach.
    EXPECT_EQ((std::vector<std::size_t>{31, 73, 151, 313, 643, 1291, 2593, 5233}), seen);
}

TEST(HashTable, CollidingKeysIterateNewestFirstAndCopiesKeepOrder)
{
    hsh::HashSet<int, ConstHash> set;
    for (int k : {1, 2, 3, 4}) {
        set.insert(k);
    }
    EXPECT_EQ((std::vector<int>{4, 3, 2, 1}), contents(set));

    hsh::HashSet<int, ConstHash> copy(set);
    EXPECT_EQ(contents(set), contents(copy));
    EXPECT_EQ(set.bucket_count(), copy.bucket_count());

    hsh::HashSet<int, ConstHash> assigned;
    assigned.insert(42);
    // The target already holds 42, which must be gone afterwards; equal contents prove it.
    assigned = set;
    EXPECT_EQ(contents(set), contents(assigned));
    EXPECT_EQ(4u, assigned.size());

    // Independent storage: changing the copy leaves the source alone.
    copy.erase(3);
    EXPECT_EQ(4u, set.size());
    EXPECT_EQ((std::vector<int>{4, 2, 1}), contents(copy));
}

TEST(HashTable, IterationFollowsBucketIndex)
{
    hsh::HashSet<int> set;
    for (int k : {40, 3, 33, 1}) { // 40 % 31 == 9, 33 % 31 == 2
        set.insert(k);
    }
    EXPECT_EQ((std::vector<int>{1, 33, 3, 40}), contents(set));
}

TEST(HashTable, IndexOperatorInsertsValueInitialised)
{
    hsh::HashMap<std::string, std::vector<int>> map;
    EXPECT_TRUE(map["x"].empty());
    map["x"].push_back(1);
    map["x"].push_back(2);
    EXPECT_EQ(1u, map.size());
    EXPECT_EQ((std::vector<int>{1, 2}), map.find("x")->second);

    hsh::HashMap<int, double> nums;
    // A missing key gets a zero number or a null pointer, not an indeterminate value.
    EXPECT_EQ(0.0, nums[3]);
    hsh::HashMap<int, int*> ptrs;
    EXPECT_EQ(nullptr, ptrs[3]);
}

TEST(HashTable, EraseClearAndReuse)
{
    hsh::HashMap<int, std::string> map;
    for (int i = 0; i < 100; ++i) {
        // Forty characters exceed the small-string buffer of the common standard libraries, so
        // each value owns heap memory that erase and clear have to release.
        map[i] = std::string(40, static_cast<char>('a' + i % 26));
    }
    EXPECT_TRUE(map.erase(7));
    EXPECT_FALSE(map.erase(7));
    EXPECT_FALSE(map.erase(1000));
    EXPECT_EQ(99u, map.size());
    EXPECT_EQ(map.end(), map.find(7));

    const std::size_t buckets = map.bucket_count();
    const std::size_t next_chunk = map.next_chunk_objects();
    map.clear();
    EXPECT_EQ(0u, map.size());
    EXPECT_EQ(buckets, map.bucket_count());
    EXPECT_EQ(map.begin(), map.end());
    EXPECT_EQ(map.end(), map.find(1));
    // Cleared nodes are reused: no new chunk for the same number of entries.
    for (int i = 0; i < 100; ++i) {
        map[i] = "again";
    }
    EXPECT_EQ(next_chunk, map.next_chunk_objects());
    // Clearing with true also keeps the bucket count, and the table must still accept new entries.
    map.clear(true);
    EXPECT_EQ(buckets, map.bucket_count());
    EXPECT_TRUE(map.empty());
    map[1] = "one";
    EXPECT_EQ("one", map[1]);
}

TEST(HashTable, RehashOnlyGrowsToTablePrimes)
{
    hsh::HashSet<int> set;
    set.insert(5);
    set.rehash(31);
    EXPECT_EQ(31u, set.bucket_count());
    // A request below the present size does not shrink the table.
    set.rehash(10);
    EXPECT_EQ(31u, set.bucket_count());
    // The result is the first prime of the table that is not below the request: 73 is too small
    // for 100, so 151 is taken.
    set.rehash(100);
    EXPECT_EQ(151u, set.bucket_count());
    EXPECT_EQ(1u, set.count(5));
    // Requests beyond the largest prime are capped to it, and a request of 0 gives the smallest,
    // 31.
    EXPECT_EQ(4294867387ull, hsh::detail::bucket_count_for(5000000000ull));
    EXPECT_EQ(4294867387ull, hsh::detail::bucket_count_for(4294867387ull));
    EXPECT_EQ(31ull, hsh::detail::bucket_count_for(0));
}

TEST(HashTable, ReferencesSurviveGrowth)
{
    hsh::HashMap<int, int> map;
    // The reference is held while the table grows several times. It stays valid because growth
    // must not move the entries themselves.
    int& first = map[0];
    first = 77;
    for (int i = 1; i < 1000; ++i) {
        map[i] = i;
    }
    EXPECT_EQ(77, first);
    EXPECT_EQ(&first, &map.find(0)->second);
}

TEST(HashTable, DefaultHashes)
{
    // Signed keys are sign-extended to 64 bits, so -1 becomes the largest unsigned value.
    EXPECT_EQ(UINT64_MAX, hsh::hash<int>()(-1));
    EXPECT_EQ(static_cast<std::uint64_t>(-5), hsh::hash<long>()(-5));
    EXPECT_EQ(123u, hsh::hash<unsigned long>()(123));
    // h = h*5 + c with c a signed byte
    EXPECT_EQ(97u * 5 + 98, hsh::hash<const char*>()("ab"));
    EXPECT_EQ(static_cast<std::uint64_t>(-1), hsh::hash<const char*>()("\xff"));
    // String hashing stops at the first null character, so these two texts collide. Equality still
    // compares the full strings, which is why they can be separate keys in
    // CStringKeysCompareByText.
    EXPECT_EQ(hsh::hash<const char*>()("a"), hsh::hash<std::string>()(std::string("a\0b", 3)));
    EXPECT_EQ(0u, hsh::hash<std::string>()(""));

    enum Color { red = 3 };
    EXPECT_EQ(3u, hsh::hash<Color>()(red));
    int x = 0;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&x), hsh::hash<int*>()(&x));

    // Term keys hash by id, not address.
    struct FakeTerm {
        std::uint64_t id;
        std::uint64_t get_id() const { return id; }
    } t{42};
    EXPECT_EQ(42u, hsh::hash<const Term_*>()(&t));
}

TEST(HashTable, MinusOneLandsInLastBucketModulo)
{
    hsh::HashSet<int> set;
    for (int k : {-1, 0, 14, 16, 46}) {
        set.insert(k);
    }
    // -1 hashes to 2^64 - 1, which lands in bucket 15 of 31: between 14 and
    // 16, and behind 46 (also bucket 15, inserted later, so at the chain's front).
    EXPECT_EQ((std::vector<int>{0, 14, 46, -1, 16}), contents(set));
}

TEST(HashTable, CStringKeysCompareByText)
{
    hsh::HashSet<const char*, hsh::hash<const char*>, StrEq> set;
    // Two arrays with equal text but different addresses: the second insert is refused, and the
    // stored key remains the first pointer.
    char a[] = "name";
    char b[] = "name";
    EXPECT_TRUE(set.insert(a).second);
    EXPECT_FALSE(set.insert(b).second);
    EXPECT_EQ(a, *set.find(b));

    hsh::HashMap<std::string, int> by_string;
    by_string[std::string("a\0b", 3)] = 1;
    by_string["a"] = 2;
    EXPECT_EQ(2u, by_string.size());
    EXPECT_EQ(1, by_string[std::string("a\0b", 3)]);
}

TEST(HashTable, RangeConstructorSkipsDuplicates)
{
    const std::vector<int> src{3, 1, 3, 2, 1};
    hsh::HashSet<int> set(src.begin(), src.end());
    EXPECT_EQ(3u, set.size());
    EXPECT_EQ((std::vector<int>{1, 2, 3}), contents(set));
}

TEST(HashTable, MovedFromTableStaysUsable)
{
    hsh::HashMap<int, std::string> a;
    a[1] = "one";
    hsh::HashMap<int, std::string> b(std::move(a));
    EXPECT_EQ("one", b[1]);
    EXPECT_TRUE(a.empty());      // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(a.end(), a.find(1));
    EXPECT_FALSE(a.erase(1));
    // A moved-from table can be filled again and starts over at the smallest bucket count.
    a[2] = "two";
    EXPECT_EQ(31u, a.bucket_count());
    EXPECT_EQ("two", a[2]);
    // Move assignment replaces what the target held, so key 2 is gone and the size is 1.
    a = std::move(b);
    EXPECT_EQ(1u, a.size());
    EXPECT_EQ("one", a[1]);

    std::vector<hsh::HashSet<int>> sets(3);
    sets[1].insert(9);
    // Growing the vector relocates its sets, and their entries have to come along.
    sets.resize(50);
    EXPECT_EQ(1u, sets[1].count(9));
}

} // namespace
} // namespace bron
