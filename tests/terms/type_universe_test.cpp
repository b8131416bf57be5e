/*
 * Checks the numbering and texts of SymbolTag, then how TypeUniverse makes, interns, compares,
 * prints and frees DataType objects. Tests hold raw pointers owned by the universe: equal
 * compounds in its set share one pointer, while simple types are distinct even under one name.
 * set_subtype links types, and is_subtype carries those links through compounds. remove_type only
 * takes a type out of the set; gc frees what the keep set lacks, except the application type, so
 * other pointers left out must not be used afterwards.
 */
#include <functional>

#include <gtest/gtest.h>

#include "terms_test_util.h"

#include "terms/data_type.h"
#include "terms/symbol_tag.h"

namespace bron {
namespace {

using test::error_of;

// Outside the macOS build, 9 is DIVIDE and FLOOR moves to 10, which shifts INT_TO_BV from 71 to
// 72. The number just past it names no tag.
TEST(SymbolTagTest, TextsFollowTheBuild)
{
    EXPECT_EQ(SymbolTag::to_str(SymbolTag::UNKNOWN), "SymbolTag::UNKNOWN");
    EXPECT_EQ(SymbolTag::to_str(SymbolTag::BV_ADD), "SymbolTag::BV_ADD");
    EXPECT_EQ(SymbolTag::to_str(SymbolTag::INT_TO_BV), "SymbolTag::INT_TO_BV");
#if BRON_MACOS_BUILD
    EXPECT_EQ(SymbolTag::FLOOR, 9u);
    EXPECT_EQ(SymbolTag::INT_TO_BV, 71u);
    EXPECT_EQ(SymbolTag::to_str(static_cast<SymbolTag::tag>(9)), "SymbolTag::FLOOR");
    EXPECT_EQ(SymbolTag::to_str(static_cast<SymbolTag::tag>(72)), "");
#else
    EXPECT_EQ(SymbolTag::DIVIDE, 9u);
    EXPECT_EQ(SymbolTag::FLOOR, 10u);
    EXPECT_EQ(SymbolTag::ARRAY_READ, 41u);
    EXPECT_EQ(SymbolTag::INT_TO_BV, 72u);
    EXPECT_EQ(SymbolTag::to_str(static_cast<SymbolTag::tag>(9)), "SymbolTag::DIVIDE");
    EXPECT_EQ(SymbolTag::to_str(static_cast<SymbolTag::tag>(72)), "SymbolTag::INT_TO_BV");
    EXPECT_EQ(SymbolTag::to_str(static_cast<SymbolTag::tag>(73)), "");
#endif
}

class TypeUniverseTest : public ::testing::Test {
protected:
    // Must stay declared before the type pointers, whose initialisers call it. Their order also
    // fixes the ids: Real 2, Int 3, BitVec 4.
    TypeUniverse tu;
    const DataType* real = tu.make_type("Real");
    const DataType* integer = tu.make_type("Int");
    const DataType* bv = tu.make_type("BitVec");

    const DataType* compound(std::vector<const DataType*> c) { return tu.make_type(c); }
};

TEST_F(TypeUniverseTest, SimpleTypesAreNeverInterned)
{
    const DataType* a = tu.make_type("U");
    const DataType* b = tu.make_type("U");
    EXPECT_NE(a, b);
    EXPECT_NE(a->get_id(), b->get_id());
    EXPECT_FALSE(tu.is_subtype(a, b));
    EXPECT_EQ(real->get_id(), 2u);
    // The fixture took ids 2 to 4 and the two U types 5 and 6, so this type is number 7.
    EXPECT_EQ(tu.make_type("")->to_str(), "T(7)");
}

TEST_F(TypeUniverseTest, CompoundTypesAreInternedByStructure)
{
    const DataType* w = tu.make_type("32");
    const DataType* w2 = tu.make_type("32");
    EXPECT_EQ(compound({bv, w}), compound({bv, w}));
    // Components are compared by identity, not by name: w and w2 both print 32 but are two types,
    // so the pairs differ.
    EXPECT_NE(compound({bv, w}), compound({bv, w2}));
    EXPECT_EQ(compound({bv, w})->to_str(), "<BitVec, 32, >");
    EXPECT_EQ(compound({}), compound({}));
    EXPECT_EQ(compound({})->to_str(), "<>");
    const DataType* fn = compound({tu.get_application_type(), integer, integer, real});
    EXPECT_EQ(fn->to_str(), "<->, Int, Int, Real, >");
}

TEST_F(TypeUniverseTest, AccessorsRefuseWrongShapes)
{
    const DataType* c = compound({bv, real});
    EXPECT_EQ(error_of([&] { c->get_name(); }), "Not a simple type!");
    EXPECT_EQ(error_of([&] { real->get_component(0); }), "Real is a simple type");
    EXPECT_EQ(error_of([&] { tu.get_application_type()->get_component(0); }), "-> is a simple type");
    EXPECT_EQ(error_of([&] { c->get_component(2); }), "<BitVec, Real, > has not enough components");
    EXPECT_EQ(c->get_component(1), real);
    EXPECT_EQ(tu.get_application_type()->get_name(), "->");
}

TEST_F(TypeUniverseTest, SubtypeRelation)
{
    // The supertype comes first here, whereas is_subtype takes the subtype first.
    tu.set_subtype(real, integer);
    EXPECT_TRUE(tu.is_subtype(integer, real));
    EXPECT_FALSE(tu.is_subtype(real, integer));
    const DataType* app = tu.get_application_type();
    // Components are all compared in the same direction, with no reversal for function arguments:
    // Int in place of Real gives a subtype throughout.
    EXPECT_TRUE(tu.is_subtype(compound({app, integer, integer}), compound({app, real, real})));
    EXPECT_FALSE(tu.is_subtype(compound({app, real, real}), compound({app, integer, integer})));
    EXPECT_FALSE(tu.is_subtype(compound({bv, tu.make_type("8")}), compound({bv, tu.make_type("16")})));

    struct Case {
        const DataType* super;
        const DataType* sub;
        std::string message;
    };
    const DataType* t = tu.make_type("T");
    // Int already lies below Real here. The third and fifth cases fail because super is already a
    // subtype of sub; the fourth because a type has at most one direct supertype, even when the
    // same link is repeated.
    std::vector<Case> cases = {
        {app, t, "the special application type can't occur in the subtype relation"},
        {t, app, "the special application type can't occur in the subtype relation"},
        {t, t, "T is a subtype of T"},
        {real, integer, "Int is already a subtype of another type"},
        {integer, real, "Int is a subtype of Real"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(error_of([&] { tu.set_subtype(c.super, c.sub); }), c.message);
    }
}

TEST_F(TypeUniverseTest, CollectionKeepsOnlyWhatIsKept)
{
    tu.set_subtype(real, integer);
    const DataType* w = tu.make_type("8");
    const DataType* bv8 = compound({bv, w});
    const DataType* other = tu.make_type("U");
    const DataType* removed_used = tu.make_type("V");
    // V leaves the set but is not freed. It goes into keep because its id is read after the
    // collection.
    tu.remove_type(removed_used);
    hsh::HashSet<const DataType*> keep;
    for (const DataType* t : {real, integer, bv, removed_used}) {
        keep.insert(t);
    }
    // bv8, its width type, U and the empty-name type die; V is still used.
    EXPECT_EQ(tu.gc(keep), 3u);
    EXPECT_TRUE(tu.is_subtype(integer, real));
    // The next id is above every survivor, the removed-but-used one included.
    EXPECT_EQ(tu.make_type("W")->get_id(), removed_used->get_id() + 1);
    EXPECT_NE(compound({bv, tu.make_type("8")}), nullptr);
    (void)bv8;
    (void)other;
    // The application type is part of the universe: removing it is a no-op,
    // so neither a collection nor the destructor frees it.
    tu.remove_type(tu.get_application_type());
    // The seven are Real, Int, BitVec, V, W, the second 8 and the pair over it. The application
    // type is not counted.
    EXPECT_EQ(tu.gc(hsh::HashSet<const DataType*>()), 7u);
    EXPECT_EQ(tu.make_type("X")->get_id(), 2u);
    EXPECT_EQ(tu.get_application_type()->to_str(), "->");
}

TEST_F(TypeUniverseTest, RemovingATypeTwiceSparesItsSuccessor)
{
    const DataType* u = tu.make_type("U");
    const DataType* first = compound({bv, u});
    tu.remove_type(first);
    const DataType* second = compound({bv, u});
    // first has left the set but stays allocated until gc, so the two addresses cannot coincide.
    EXPECT_NE(second, first);
    // The second removal finds the newer, equal type in the set: it stays.
    tu.remove_type(first);
    EXPECT_EQ(compound({bv, u}), second);
    hsh::HashSet<const DataType*> keep;
    for (const DataType* t : {bv, u, second}) {
        keep.insert(t);
    }
    // first is freed once; second, still interned, lives until the universe goes.
    tu.gc(keep);
    EXPECT_EQ(compound({bv, u}), second);
}

// Types over themselves: the tree doubles per level, the objects do not.
TEST_F(TypeUniverseTest, NestedTypesCostTheirObjectsNotTheirTree)
{
    tu.set_subtype(real, integer);
    const DataType* arr = tu.make_type("Array");
    auto nest = [&](const DataType* base, int levels) {
        for (int k = 0; k < levels; ++k) {
            base = compound({arr, base, base});
        }
        return base;
    };
    // This makes 200 compounds but a tree of 2^200 leaves, so the comparisons below cannot afford
    // to visit each occurrence of a shared part.
    const DataType* over_int = nest(integer, 200);
    const DataType* over_real = nest(real, 200);
    EXPECT_EQ(nest(integer, 200), over_int);
    EXPECT_TRUE(tu.is_subtype(over_int, over_real));
    EXPECT_FALSE(tu.is_subtype(over_real, over_int));
    // One differing leaf somewhere in a shared structure is found.
    const DataType* t = tu.make_type("T");
    // The depth matches over_real. The left half, over Int, would pass; T has no link to Real, so
    // the right half must decide.
    const DataType* mixed = compound({arr, nest(integer, 199), nest(t, 199)});
    EXPECT_FALSE(tu.is_subtype(mixed, over_real));
    EXPECT_EQ(nest(integer, 3)->to_str(),
              "<Array, <Array, <Array, Int, Int, >, <Array, Int, Int, >, >, "
              "<Array, <Array, Int, Int, >, <Array, Int, Int, >, >, >");

    // Past the size limit, a repeated part prints as a reference to its first
    // occurrence: levels are numbered from the top, so level k is @(n - k + 1).
    const int n = 40;
    std::string expected;
    for (int k = n; k > 1; --k) {
        expected += "<Array, ";
    }
    expected += "<Array, Int, Int, >";
    // Closing level k appends its second part, level k - 1, whose number is n - k + 2: with n =
    // 40, level 2 ends in @40 and level 40 in @2.
    for (int k = 2; k <= n; ++k) {
        expected += ", @" + std::to_string(n - k + 2) + ", >";
    }
    EXPECT_EQ(nest(integer, n)->to_str(), expected);

    // A chain far deeper than the call stack: made, compared and printed.
    const int depth = 50000;
    const DataType* chain = integer;
    const DataType* real_chain = real;
    for (int k = 0; k < depth; ++k) {
        chain = compound({arr, integer, chain});
        real_chain = compound({arr, integer, real_chain});
    }
    EXPECT_TRUE(tu.is_subtype(chain, real_chain));
    EXPECT_FALSE(tu.is_subtype(real_chain, chain));
    std::string text = chain->to_str();
    // Each level adds 16 characters and the innermost Int adds 3, so 800003 in all. No compound
    // occurs twice in the chain, so nothing is shortened to a reference.
    EXPECT_EQ(text.size(), depth * std::string("<Array, Int, , >").size() + 3);
    EXPECT_EQ(text.substr(0, 21), "<Array, Int, <Array, ");
}

} // namespace
} // namespace bron
