/*
 * Checks what TermManager::gc keeps and what it drops. Its three lists name the terms, symbols and
 * types to keep; whatever these use survives with them, and so does the standard signature, while
 * the rest is freed. After a collection the tests follow pointers only to survivors and look up
 * dropped things by name or build them again. They also check that caches, ids and marks held
 * outside the terms agree with what is left.
 */
#include <gtest/gtest.h>

#include "terms/term_manager.h"
#include "terms_test_util.h"

namespace bron {
namespace {

class GcTest : public ::testing::Test {
protected:
    TermManager tm;
    const DataType* b = tm.get_bool_type();
    const DataType* i = tm.get_integer_type();
    const DataType* r = tm.get_rational_type();

    const Term_* var(const std::string& name, const DataType* t) { return tm.make_constant(tm.make_symbol(name, t)); }
    // Walks the signature itself, so symbols that no name lookup would find in a test, such as
    // those made for a type or a modulus, are counted too.
    std::size_t symbol_count() const
    {
        std::size_t n = 0;
        for (auto it = tm.get_signature()->begin(); it != tm.get_signature()->end(); ++it) {
            ++n;
        }
        return n;
    }
};

#if BRON_MACOS_BUILD
// One symbol fewer than in the other build, whose signature also has the rational division.
constexpr std::size_t standard_symbols = 19;
#else
constexpr std::size_t standard_symbols = 20;
#endif

TEST_F(GcTest, EmptyListsLeaveTheStandardSignature)
{
    // The lines up to the collection make one of each kind of thing created on demand: declared
    // symbols, per-type equality and ite, a congruence, a numeral, compound and simple types and a
    // fresh variable. Any of them left behind would show in the counts below.
    const Term_* x = var("x", i);
    const Term_* bv = var("w", tm.get_bv_type(8));
    tm.make_equal(bv, bv);
    tm.make_term_ite(var("p", b), x, x);
    tm.make_int_modular_congruence(QNumber(4), x, x);
    tm.make_number(QNumber(17));
    tm.get_fp_type(8, 23);
    tm.get_simple_type("U", false);
    tm.make_fresh_variable(i);

    tm.gc({}, {}, {});
    // The two terms left are `true` and `false`.
    EXPECT_EQ(tm.get_term_bank()->size(), 2u);
    EXPECT_EQ(symbol_count(), standard_symbols);
    EXPECT_EQ(tm.get_symbol("x"), nullptr);
    EXPECT_EQ(tm.get_simple_type("U", true), nullptr);
    EXPECT_TRUE(tm.is_equality(tm.get_int_eq_symbol()));
    EXPECT_TRUE(tm.is_equality(tm.get_rat_eq_symbol()));
    EXPECT_EQ(tm.make_equality_symbol(i), tm.get_int_eq_symbol());

    // Everything is rebuilt on demand with fresh ids.
    const Term_* y = var("y", i);
    // Term ids continue after the highest survivor: `true` and `false` hold 1 and 2, so the next
    // term gets 3.
    EXPECT_EQ(y->get_id(), 3u);
    EXPECT_EQ(y->get_symbol()->get_id(), standard_symbols + 1);
    EXPECT_EQ(tm.get_simple_type("V", false)->get_id(), 9u);
    const Symbol* c4 = tm.make_int_modular_congruence_symbol(QNumber(4));
    EXPECT_STREQ(c4->get_name(), "`int_mod_congr_4`");
    EXPECT_EQ(tm.get_bv_type(8)->to_str(), "<BitVec, 8, >");
    EXPECT_STREQ(tm.make_equality_symbol(tm.get_bv_type(8))->get_name(), "`=_<BitVec, 8, >`");
    EXPECT_EQ(tm.get_fp_type(8, 23)->to_str(), "<FP, 8:23, >");
    // Unlike the ids, the counter for fresh names is not set back. '1 was given out before the
    // collection, so '2 follows.
    EXPECT_STREQ(tm.make_fresh_variable(i)->get_symbol()->get_name(), "'2");
    EXPECT_EQ(tm.make_true()->get_id(), 1u);
    EXPECT_EQ(tm.make_and(tm.make_true(), tm.make_false())->to_str(), "(`and` `true` `false`)");
}

TEST_F(GcTest, OperationNameDoesNotOutliveItsSymbol)
{
    // A failed direct check keeps the symbol's own name as operation name.
    const Symbol* f = tm.make_symbol("f", tm.get_function_type({i}, i));
    EXPECT_NE(test::error_of([&] { tm.make_term(f, {tm.make_true()}); }), "<no error>");
    tm.gc({}, {}, {});
    const Symbol* g = tm.make_symbol("g", tm.get_function_type({i}, i));
    // Had the name of f been kept, this message would refer to a symbol that the collection has
    // freed.
    EXPECT_EQ(test::error_of([&] { tm.make_term(g, {tm.make_true()}); }),
              "type error. term `true` has type Bool, but Int was expected. (g)");
}

TEST_F(GcTest, KeptTermsSymbolsAndTypesSurvive)
{
    const Symbol* f = tm.make_symbol("f", tm.get_function_type({i, i}, i));
    const Term_* x = var("x", i);
    // Used by both t1 and t2 and named in no list, so it survives only as their child.
    const Term_* shared = tm.make_uninterpreted_function(f, {x, x});
    const Term_* t1 = tm.make_plus(shared, tm.make_number(QNumber(3)));
    const Term_* t2 = tm.make_times(shared, x);
    const Term_* dead = tm.make_plus(x, var("dead", i));
    const Symbol* unused = tm.make_symbol("unused", r);
    const DataType* nested = tm.get_array_type(i, tm.get_array_type(i, tm.get_bv_type(4)));
    const Term_* half = tm.make_number(QNumber(1, 2));
    std::uint64_t max_id = std::max(t1->get_id(), t2->get_id());
    (void)dead;
    (void)half;

    // t1 is listed twice to show that duplicates do no harm. The symbol unused occurs in no term
    // and needs its own list, and nested keeps its inner array and bit-vector types alive.
    tm.gc({t1, t2, t1}, {unused}, {nested});
    EXPECT_EQ(tm.get_symbol("unused"), unused);
    EXPECT_EQ(tm.get_symbol("dead"), nullptr);
    EXPECT_EQ(t1->to_str(), "(`+_int` (f x x) 3)");
    // Getting t1 back means that the numeral 3 survived with it and is still found by value.
    EXPECT_EQ(tm.make_plus(shared, tm.make_number(QNumber(3))), t1);
    EXPECT_EQ(tm.make_times(shared, x), t2);
    EXPECT_EQ(tm.get_array_type(i, tm.get_array_type(i, tm.get_bv_type(4))), nested);
    std::size_t w = 0;
    EXPECT_TRUE(tm.is_bv_type(tm.get_bv_type(4), &w));
    EXPECT_EQ(w, 4u);
    // The numeral 1/2 died; it comes back as a new term above the survivors.
    const Term_* half2 = tm.make_number(QNumber(1, 2));
    EXPECT_GT(half2->get_id(), max_id);
    QNumber v;
    EXPECT_TRUE(tm.is_number(half2->get_symbol(), &v));
    EXPECT_EQ(v, QNumber(1, 2));
}

TEST_F(GcTest, DeadWidthTypesLoseTheirEntries)
{
    const DataType* bv16 = tm.get_bv_type(16);
    // The width is a type of its own, the second component of the bit-vector type, and the manager
    // maps it back to a number. That entry has to go when the type dies, as a later type may be
    // given the same address.
    const DataType* w16 = bv16->get_component(1);
    const Term_* keep = var("k", tm.get_bv_type(8));
    tm.gc({keep}, {}, {});
    EXPECT_EQ(tm.get_bv_type(8), keep->get_symbol()->get_type());
    const DataType* again = tm.get_bv_type(16);
    EXPECT_EQ(tm.get_width_from_type(again->get_component(1)), 16u);
    (void)w16;
}

TEST_F(GcTest, WithdrawnSymbolsAndTypes)
{
    const DataType* u = tm.get_simple_type("U", false);
    const Symbol* a = tm.make_symbol("a", u);
    const Term_* ta = tm.make_constant(a);
    // Freeing a symbol withdraws its name at once, but the object stays until a collection finds
    // it unused, so ta remains valid.
    tm.free_symbol(a);
    EXPECT_EQ(tm.get_symbol("a"), nullptr);
    tm.free_type(u);
    EXPECT_EQ(tm.get_simple_type("U", true), nullptr);
    // Still used by a kept term: neither is freed.
    tm.gc({ta}, {}, {});
    EXPECT_EQ(ta->to_str(), "a");
    EXPECT_EQ(ta->get_symbol()->get_type()->to_str(), "U");
    const DataType* u2 = tm.get_simple_type("U", false);
    // The old U is still alive through ta, so a new type of that name has to be a different one.
    EXPECT_NE(u2->get_id(), u->get_id());
    tm.gc({}, {}, {});
    EXPECT_EQ(tm.get_symbol("a"), nullptr);
}

TEST_F(GcTest, FreeingATypeTwiceSparesItsSuccessor)
{
    const DataType* u = tm.get_simple_type("U", false);
    const DataType* first = tm.get_array_type(i, u);
    tm.free_type(first);
    const DataType* second = tm.get_array_type(i, u);
    EXPECT_NE(second, first);
    // first and second have the same structure. Removing by structure alone would take second out
    // of the table here, and the next request would create a third type.
    tm.free_type(first);
    EXPECT_EQ(tm.get_array_type(i, u), second);
    const Term_* a = var("a", second);
    tm.gc({a}, {}, {});
    EXPECT_EQ(tm.get_array_type(i, u), second);
    EXPECT_EQ(a->get_symbol()->get_type(), second);
}

TEST_F(GcTest, ScratchMarksDoNotOutliveCollection)
{
    // A substitution leaves no marks behind, and terms made after a
    // collection, which reuse ids, are substituted normally.
    const Term_* x = var("x", i);
    const Term_* y = var("y", i);
    const Term_* sum = tm.make_plus(x, y);
    // Replacing x by y in x + y gives y + y, and the result is the shared term.
    EXPECT_EQ(tm.substitute(sum, {x}, {y}), tm.make_plus(y, y));
    tm.gc({}, {}, {});
    // a and c take over the ids that x and y had, so a mark left under those ids would disturb the
    // substitution below.
    const Term_* a = var("a", i);
    const Term_* c = var("c", i);
    const Term_* prod = tm.make_times(a, c);
    EXPECT_EQ(tm.substitute(prod, {a}, {c}), tm.make_times(c, c));
}

} // namespace
} // namespace bron
