// Shared literal sets: results against plain sorted vectors, and the sharing
// rules (copies share, a change detaches, a no-op change never copies).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "proof/proof_lit_set.h"

namespace bron {
namespace {

using proof::ProofLitSet;
// Expected contents are written in ascending literal order, because the comparison is element by
// element over the set's iteration order.
typedef std::vector<dpll::Lit> Lits;

Lits lits_of(ProofLitSet const& s) { return Lits(s.begin(), s.end()); }

// Inserts one literal at a time, so neither the order of v nor repeats in it affect the result.
ProofLitSet make(Lits const& v)
{
    ProofLitSet s;
    for (dpll::Lit l : v) {
        s.insert(l);
    }
    return s;
}

TEST(ProofLitSet, UnionWritesEachLiteralOnce)
{
    ProofLitSet a = make({6, 1, 4});
    // 4 is in both operands and must come out once; 5 has to land between 4 and 6.
    a.insert(make({5, 4}));
    EXPECT_EQ((Lits{1, 4, 5, 6}), lits_of(a));
    // Both signs of a variable are elements, the positive one first.
    ProofLitSet b = make({7, 6});
    EXPECT_EQ((Lits{6, 7}), lits_of(b));
}

TEST(ProofLitSet, CopiesShareUntilAChange)
{
    ProofLitSet a = make({2, 4});
    ProofLitSet b = a;
    ProofLitSet c = a;
    EXPECT_EQ(3u, a.use_count());
    c.insert(4); // present: no copy
    EXPECT_EQ(3u, a.use_count());
    // 9 is new, so c detaches: the count of three drops to two for a and b, and c is alone on its
    // own storage.
    c.insert(9);
    EXPECT_EQ(2u, a.use_count());
    EXPECT_EQ(1u, c.use_count());
    EXPECT_EQ((Lits{2, 4}), lits_of(a));
    EXPECT_EQ((Lits{2, 4, 9}), lits_of(c));
    b.erase(3); // absent: no copy
    EXPECT_EQ(2u, a.use_count());
    b.erase(2);
    EXPECT_EQ((Lits{2, 4}), lits_of(a));
    EXPECT_EQ((Lits{4}), lits_of(b));
    // A set that never held a literal reports zero holders, and clearing it must not allocate.
    ProofLitSet empty;
    empty.clear();
    EXPECT_EQ(0u, empty.use_count());
    a.swap(empty);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ((Lits{2, 4}), lits_of(empty));
}

TEST(ProofLitSet, UnionIntoAnEmptySetShares)
{
    ProofLitSet other = make({3, 8});
    ProofLitSet s;
    // Taking over the storage of other gives a count of two; the insert of 10 below must then
    // detach s and leave other at 3 and 8.
    s.insert(other);
    EXPECT_EQ(2u, other.use_count());
    s.insert(10);
    EXPECT_EQ((Lits{3, 8}), lits_of(other));
    EXPECT_EQ((Lits{3, 8, 10}), lits_of(s));
    ProofLitSet nothing;
    s.insert(nothing);
    EXPECT_EQ((Lits{3, 8, 10}), lits_of(s));
}

// intersect keeps an element of s if it is in the other set or equals lit. The literal is never
// added: intersecting 1, 4, 9 with the empty set and lit 5 gives the empty set.
TEST(ProofLitSet, IntersectKeepsTheExtraLiteral)
{
    struct Case {
        Lits mine, other;
        dpll::Lit lit;
        Lits expected;
    };
    for (Case const& c : std::vector<Case>{
             {{1, 4, 9}, {}, 4, {4}},
             {{1, 4, 9}, {}, 5, {}},
             {{1, 4, 9}, {1, 2}, 9, {1, 9}}, // lit above every literal of other
             {{1, 4, 9}, {0, 4, 9, 12}, 1, {1, 4, 9}},
             {{}, {1}, 1, {}},
         }) {
        ProofLitSet s = make(c.mine);
        // The second holder makes an in-place change visible. Afterwards s must own its storage
        // alone, even in the row that keeps 1, 4 and 9.
        ProofLitSet keep = s;
        s.intersect(make(c.other), c.lit);
        EXPECT_EQ(c.expected, lits_of(s));
        // The other holder is untouched, even when nothing changed.
        EXPECT_EQ(c.mine, lits_of(keep));
        EXPECT_EQ(1u, s.use_count());
    }
}

TEST(ProofLitSet, RandomOperationsAgreeWithAnOrderedSet)
{
    std::mt19937 rng(17);
    for (int round = 0; round < 200; ++round) {
        ProofLitSet s;
        std::set<dpll::Lit> ref;
        std::vector<ProofLitSet> copies;
        std::vector<std::set<dpll::Lit>> copy_refs;
        for (int k = 0; k < 30; ++k) {
            // Drawing from only 20 literals makes repeated inserts and successful erases frequent.
            dpll::Lit l = static_cast<dpll::Lit>(rng() % 20);
            switch (rng() % 5) {
            case 0:
                s.insert(l);
                ref.insert(l);
                break;
            case 1:
                s.erase(l);
                ref.erase(l);
                break;
            case 2:
                // copies and copy_refs grow together, so one index names a copy and its expected
                // contents.
                copies.push_back(s);
                copy_refs.push_back(ref);
                break;
            case 3:
                if (!copies.empty()) {
                    std::size_t i = rng() % copies.size();
                    // The chosen copy may still share storage with s, so this also covers a union
                    // of a set with itself.
                    s.insert(copies[i]);
                    ref.insert(copy_refs[i].begin(), copy_refs[i].end());
                }
                break;
            default:
                if (!copies.empty()) {
                    std::size_t i = rng() % copies.size();
                    s.intersect(copies[i], l);
                    std::set<dpll::Lit> next;
                    for (dpll::Lit x : ref) {
                        if (x == l || copy_refs[i].count(x) != 0) {
                            next.insert(x);
                        }
                    }
                    ref.swap(next);
                }
            }
            ASSERT_EQ(Lits(ref.begin(), ref.end()), lits_of(s));
            EXPECT_EQ(ref.count(l) != 0, s.find(l));
        }
        // Copies are compared only after all steps, so a later change to s that wrote through
        // shared storage would show here.
        for (std::size_t i = 0; i < copies.size(); ++i) {
            ASSERT_EQ(Lits(copy_refs[i].begin(), copy_refs[i].end()), lits_of(copies[i]));
        }
    }
}

} // namespace
} // namespace bron
