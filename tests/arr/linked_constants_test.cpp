// Constant arrays joined by k writes differ in at most k cells: whether the
// writes may cover every index value, per index sort, both where the two
// constants share a class and where writes link their classes.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/qnumber.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/arr/linked_constants.h"

namespace bron {
namespace {

struct IndexSort {
    char const* name;
    DataType const* type;
    std::uint64_t values; // 0: more than any chain of writes
    bool linked;          // links across classes are looked for
};

// A constant of its own name each call.
Term_ const* fresh(TermManager& tm, DataType const* t)
{
    static int made = 0;
    return tm.make_constant(tm.make_symbol("c" + std::to_string(made++), t));
}

// The links of zeros and ones joined across classes: zeros ~ a0, a write
// over a_w at the w-th index ~ a_(w+1), the last write ~ ones. `cls` may
// hold the classes of the indices already.
std::vector<arr::ConstLink> link_across_classes(TermManager& tm, DataType const* A, Term_ const* zeros,
                                                Term_ const* ones, std::vector<Term_ const*> const& indices,
                                                std::map<Term_ const*, Term_ const*>& cls)
{
    std::vector<Term_ const*> writes;
    Term_ const* below = fresh(tm, A);
    cls[zeros] = cls[below] = below;
    for (std::size_t w = 0; w < indices.size(); ++w) {
        Term_ const* write = tm.make_array_write(below, indices[w], tm.make_number(QNumber(int(w) + 2)));
        writes.push_back(write);
        below = fresh(tm, A);
        cls[write] = cls[below] = below;
    }
    cls[ones] = below;
    auto rep = [&cls](Term_ const* t) -> Term_ const* {
        auto found = cls.find(t);
        return found == cls.end() ? nullptr : found->second;
    };
    auto apart = [](Term_ const* u, Term_ const* v) { return u != v; };
    return arr::linked_constants(&tm, writes, {zeros, ones}, rep, apart);
}

TEST(LinkedConstants, WritesCoverAnIndexSortOnlyWhenTheyReachItsNumberOfValues)
{
    TermManager tm;
    DataType const* I = tm.get_integer_type();
    std::vector<IndexSort> const sorts = {
        {"Int", I, 0, true},
        {"Real", tm.get_rational_type(), 0, true},
        {"1-bit", tm.get_bv_type(1), 2, true},
        {"2-bit", tm.get_bv_type(2), 4, true},
        {"62-bit", tm.get_bv_type(62), std::uint64_t(1) << 62, true},
        {"63-bit", tm.get_bv_type(63), 0, true},
        {"widest bit-vectors", tm.get_bv_type(TermManager::MAX_BV_WIDTH), 0, true},
        // Five modes, though the solvers know four constants: writes at all
        // four leave nearest-with-ties-away to the constant.
        {"rounding modes", tm.get_fprounding_type(), 5, true},
        // Bit patterns but NaNs, and one NaN: 2^9 - 2^6 + 3.
        {"floats", tm.get_fp_type(3, 5), 451, true},
        {"floats of 63 bits", tm.get_fp_type(11, 51), 0, true},
        // Arrays as indices: element values to the power of index values.
        {"arrays of 1-bit to 1-bit", tm.get_array_type(tm.get_bv_type(1), tm.get_bv_type(1)), 4, true},
        {"arrays of 1-bit to 2-bit", tm.get_array_type(tm.get_bv_type(1), tm.get_bv_type(2)), 16, true},
        {"arrays of Int to 1-bit", tm.get_array_type(I, tm.get_bv_type(1)), 0, true},
        {"arrays of 32-bit to 32-bit", tm.get_array_type(tm.get_bv_type(32), tm.get_bv_type(32)), 0, true},
        // As many values as the solvers want, as for the constants of one class.
        {"a declared sort", tm.get_simple_type("U", false), 0, true},
    };
    for (IndexSort const& s : sorts) {
        DataType const* A = tm.get_array_type(s.type, I);
        Term_ const* zeros = tm.make_array_const(A, tm.make_number(QNumber(0)));
        Term_ const* ones = tm.make_array_const(A, tm.make_number(QNumber(1)));
        for (int k = 1; k <= 5; ++k) {
            SCOPED_TRACE(std::string(s.name) + ", " + std::to_string(k) + " writes");
            bool covers = s.values != 0 && static_cast<std::uint64_t>(k) >= s.values;
            // One class: k writes over the zeros, equal to the ones.
            Term_ const* chain = zeros;
            for (int w = 0; w < k; ++w) {
                chain = tm.make_array_write(chain, fresh(tm, s.type), tm.make_number(QNumber(w + 2)));
            }
            EXPECT_EQ(covers, arr::chains_may_cover(&tm, chain, ones));
            std::map<Term_ const*, Term_ const*> cls;
            std::vector<Term_ const*> indices;
            for (int w = 0; w < k; ++w) {
                indices.push_back(fresh(tm, s.type));
            }
            std::vector<arr::ConstLink> links = link_across_classes(tm, A, zeros, ones, indices, cls);
            EXPECT_EQ(s.linked && !covers ? 1u : 0u, links.size());
            if (links.size() == 1) {
                EXPECT_EQ(zeros->get_id() < ones->get_id() ? zeros : ones, links[0].from);
                EXPECT_EQ(static_cast<std::size_t>(k) + 1, links[0].same.size()) << "a pair of terms per class";
            }
        }
    }
}

// Across classes too: writes of the path at one index term, or at indices of
// one class, change one cell, and a pair of indices of one class joins the
// pairs the link rests on.
TEST(LinkedConstants, LinksCountTheCellsTheirWritesChange)
{
    TermManager tm;
    DataType const* I = tm.get_integer_type();
    DataType const* bit = tm.get_bv_type(1);
    DataType const* A = tm.get_array_type(bit, I);
    struct Case {
        char const* name;
        std::vector<int> index_of_write; // which of the indices i0, i1, i2 each write uses
        std::vector<int> class_of_index; // the class of i0, i1, i2
        bool linked;
        std::size_t extra_pairs;
    };
    std::vector<Case> const cases = {
        {"two writes at two classes cover a 1-bit sort", {0, 1}, {0, 1, 2}, false, 0},
        {"two writes at one index term", {0, 0}, {0, 1, 2}, true, 0},
        {"two writes at two indices of one class", {0, 1}, {0, 0, 2}, true, 1},
        {"three writes at two indices of one class and a third", {0, 1, 2}, {0, 0, 2}, false, 0},
        {"three writes at three indices of one class", {0, 1, 2}, {0, 0, 0}, true, 2},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Term_ const*> indices;
        std::map<Term_ const*, Term_ const*> cls;
        for (int k = 0; k < 3; ++k) {
            indices.push_back(fresh(tm, bit));
        }
        for (int k = 0; k < 3; ++k) {
            cls[indices[k]] = indices[c.class_of_index[k]];
        }
        Term_ const* zeros = tm.make_array_const(A, tm.make_number(QNumber(0)));
        Term_ const* ones = tm.make_array_const(A, tm.make_number(QNumber(1)));
        std::vector<Term_ const*> written;
        for (int i : c.index_of_write) {
            written.push_back(indices[i]);
        }
        std::vector<arr::ConstLink> links = link_across_classes(tm, A, zeros, ones, written, cls);
        ASSERT_EQ(c.linked ? 1u : 0u, links.size());
        if (c.linked) {
            std::size_t first_extra = c.index_of_write.size() + 1;
            EXPECT_EQ(c.extra_pairs, links[0].same.size() - first_extra);
            for (std::size_t k = first_extra; k < links[0].same.size(); ++k) {
                auto const& p = links[0].same[k];
                EXPECT_NE(p.first, p.second);
                EXPECT_EQ(cls.at(p.first), cls.at(p.second)) << "indices of one class";
            }
        }
    }
}

// Writes at indices that are equal change one cell: which index terms are
// together decides the cover, and the pairs put together are what the
// constants' equality rests on.
TEST(LinkedConstants, WritesAtEqualIndicesCountAsOneCell)
{
    TermManager tm;
    DataType const* I = tm.get_integer_type();
    struct Case {
        char const* name;
        std::size_t width;
        std::vector<int> groups; // the group of each write's index, x's chain then y's
        std::size_t split;       // writes on x
        bool covers;
        std::size_t merged;
    };
    std::vector<Case> const cases = {
        {"three writes at one index of a 1-bit sort", 1, {0, 0, 0}, 1, false, 2},
        {"three writes at two indices of a 1-bit sort", 1, {0, 1, 0}, 1, true, 0},
        {"two writes at one index of a 1-bit sort, one chain", 1, {0, 0}, 2, false, 1},
        {"one write below the values needs no pairs", 2, {0, 0, 0}, 0, false, 0},
        {"four writes at three indices of a 2-bit sort", 2, {0, 1, 2, 1}, 2, false, 1},
        {"four writes at four indices of a 2-bit sort", 2, {0, 1, 2, 3}, 2, true, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        DataType const* index = tm.get_bv_type(c.width);
        DataType const* A = tm.get_array_type(index, I);
        std::map<int, Term_ const*> firsts;
        std::map<Term_ const*, int> group;
        Term_ const* x = tm.make_array_const(A, tm.make_number(QNumber(0)));
        Term_ const* y = tm.make_array_const(A, tm.make_number(QNumber(1)));
        for (std::size_t w = 0; w < c.groups.size(); ++w) {
            Term_ const* i = fresh(tm, index);
            group[i] = c.groups[w];
            Term_ const*& on = w < c.split ? x : y;
            on = tm.make_array_write(on, i, tm.make_number(QNumber(int(w) + 2)));
        }
        auto same = [&group](Term_ const* i, Term_ const* j) { return group.at(i) == group.at(j); };
        std::vector<std::pair<Term_ const*, Term_ const*>> merged;
        EXPECT_EQ(c.covers, arr::chains_may_cover(&tm, x, y, same, &merged));
        ASSERT_EQ(c.merged, merged.size());
        for (auto const& p : merged) {
            EXPECT_NE(p.first, p.second);
            EXPECT_EQ(group.at(p.first), group.at(p.second));
        }
    }
    // One index term written twice is one cell without being told so.
    DataType const* bit = tm.get_bv_type(1);
    DataType const* A = tm.get_array_type(bit, I);
    Term_ const* i = fresh(tm, bit);
    Term_ const* twice = tm.make_array_write(tm.make_array_write(tm.make_array_const(A, tm.make_number(QNumber(0))), i,
                                                                 tm.make_number(QNumber(2))),
                                             i, tm.make_number(QNumber(3)));
    EXPECT_FALSE(arr::chains_may_cover(&tm, twice, tm.make_array_const(A, tm.make_number(QNumber(1)))));
}

} // namespace
} // namespace bron
