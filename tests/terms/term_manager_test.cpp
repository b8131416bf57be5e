/*
 * Checks the tables TermManager starts with and the types and symbols it makes on request. One
 * test pins the ids, tags and types of the standard symbols; others cover type construction and
 * its errors, the naming rules for declared symbols, the sorting of symbols into kinds, and the
 * spread of the term bank's hash. Types and symbols are shared, so repeated requests are compared
 * by pointer. Failing calls go through error_of, which gives back the message for an exact
 * comparison.
 */
#include <functional>

#include <gtest/gtest.h>

#include "terms_test_util.h"

#include "terms/term_bank.h"
#include "terms/term_manager.h"

namespace bron {
namespace {

using test::error_of;

#if BRON_MACOS_BUILD
// One above the number of standard symbols, because ids are handed out in sequence. This build has
// no rational division symbol, so its first free id is lower by one.
constexpr std::uint64_t first_user_symbol_id = 20;
#else
constexpr std::uint64_t first_user_symbol_id = 21;
#endif

class TermManagerTest : public ::testing::Test {
protected:
    TermManager tm;
    const DataType* b = tm.get_bool_type();
    const DataType* r = tm.get_rational_type();
    const DataType* i = tm.get_integer_type();

    const Term_* var(const std::string& name, const DataType* t) { return tm.make_constant(tm.make_symbol(name, t)); }
    // Builds the function type first, with the result type kept apart from the arguments. The
    // restrictions on function types therefore apply here too.
    const Symbol* fun(const std::string& name, std::vector<const DataType*> args, const DataType* res)
    {
        return tm.make_symbol(name, tm.get_function_type(args, res));
    }
};

TEST_F(TermManagerTest, StandardSignature)
{
    EXPECT_EQ(tm.make_true()->get_id(), 1u);
    EXPECT_EQ(tm.make_false()->get_id(), 2u);
    EXPECT_EQ(tm.get_symbol("`and`"), tm.get_and_symbol());
    // Standard names carry backquotes as part of the name, so the plain word is still free for a
    // caller.
    EXPECT_EQ(tm.get_symbol("and"), nullptr);
    EXPECT_EQ(b->get_id(), 2u);
    EXPECT_EQ(tm.get_fprounding_type()->get_id(), 7u);
    EXPECT_TRUE(tm.is_subtype(i, r));
    EXPECT_FALSE(tm.is_subtype(r, i));
    // With true as second argument the call only looks up and gives nullptr for an unknown name.
    // The built-in Bool is not found this way.
    EXPECT_EQ(tm.get_simple_type("Bool", true), nullptr);

    struct Row {
        const char* name;
        std::uint64_t id;
        SymbolTag::tag tag;
        const char* type;
    };
    // The rows fix the order in which the signature is filled. Division takes id 9 where it exists
    // and moves everything after it up by one, so `floor` is 15 in one build and 16 in the other.
    // The Int and Real versions of an operation are different symbols with the same tag.
    std::vector<Row> rows = {
        {"`true`", 1, SymbolTag::TRUE, "Bool"},
        {"`false`", 2, SymbolTag::FALSE, "Bool"},
        {"`not`", 3, SymbolTag::NOT, "<->, Bool, Bool, >"},
        {"`and`", 4, SymbolTag::AND, "<->, Bool, Bool, Bool, >"},
        {"`or`", 5, SymbolTag::OR, "<->, Bool, Bool, Bool, >"},
        {"`iff`", 6, SymbolTag::IFF, "<->, Bool, Bool, Bool, >"},
        {"`+_rat`", 7, SymbolTag::PLUS, "<->, Real, Real, Real, >"},
        {"`*_rat`", 8, SymbolTag::TIMES, "<->, Real, Real, Real, >"},
#if BRON_MACOS_BUILD
        {"`<=_rat`", 9, SymbolTag::LEQ, "<->, Real, Real, Bool, >"},
        {"`=_rat`", 10, SymbolTag::EQ, "<->, Real, Real, Bool, >"},
        {"`+_int`", 11, SymbolTag::PLUS, "<->, Int, Int, Int, >"},
        {"`floor`", 15, SymbolTag::FLOOR, "<->, Real, Int, >"},
        {"`fprounding_even`", 16, SymbolTag::UNKNOWN, "FPRounding"},
        {"`fprounding_minus_inf`", 19, SymbolTag::UNKNOWN, "FPRounding"},
#else
        {"`/_rat`", 9, SymbolTag::DIVIDE, "<->, Real, Real, Real, >"},
        {"`<=_rat`", 10, SymbolTag::LEQ, "<->, Real, Real, Bool, >"},
        {"`=_rat`", 11, SymbolTag::EQ, "<->, Real, Real, Bool, >"},
        {"`+_int`", 12, SymbolTag::PLUS, "<->, Int, Int, Int, >"},
        {"`floor`", 16, SymbolTag::FLOOR, "<->, Real, Int, >"},
        {"`fprounding_even`", 17, SymbolTag::UNKNOWN, "FPRounding"},
        {"`fprounding_minus_inf`", 20, SymbolTag::UNKNOWN, "FPRounding"},
#endif
    };
    for (const Row& row : rows) {
        const Symbol* s = tm.get_symbol(row.name);
        // Stops the test on a missing symbol, because the checks after it read through the
        // pointer.
        ASSERT_NE(s, nullptr) << row.name;
        EXPECT_EQ(s->get_id(), row.id) << row.name;
        EXPECT_EQ(tm.get_tag(s), row.tag) << row.name;
        EXPECT_EQ(s->get_type()->to_str(), row.type) << row.name;
    }

    const Term_* x = var("x", b);
    EXPECT_EQ(x->get_symbol()->get_id(), first_user_symbol_id);
    // `true` and `false` are terms from the start and hold ids 1 and 2.
    EXPECT_EQ(x->get_id(), 3u);
    EXPECT_EQ(tm.get_simple_type("U", false)->get_id(), 9u);
    EXPECT_EQ(tm.make_and(x, var("y", b))->to_str(), "(`and` x y)");
}

TEST_F(TermManagerTest, Types)
{
    const DataType* bv32 = tm.get_bv_type(32);
    EXPECT_EQ(tm.get_bv_type(32), bv32);
    EXPECT_EQ(bv32->to_str(), "<BitVec, 32, >");
    EXPECT_EQ(tm.get_width_from_type(bv32->get_component(1)), 32u);
    // The width component prints as 32 but is not the simple type of that name, so a caller's type
    // called 32 cannot be mistaken for a width.
    EXPECT_NE(tm.get_simple_type("32", false), bv32->get_component(1));
    EXPECT_EQ(tm.get_fp_type(8, 23)->to_str(), "<FP, 8:23, >");
    EXPECT_EQ(tm.get_array_type(i, r)->to_str(), "<Array, Int, Real, >");
    EXPECT_EQ(tm.get_function_type({i, i}, b)->to_str(), "<->, Int, Int, Bool, >");
    EXPECT_EQ(tm.get_compound_type({r, i})->to_str(), "<Real, Int, >");

    const DataType* u = tm.get_simple_type("U", false);
    EXPECT_EQ(tm.get_simple_type("U", true), u);
    // The lookup must not create the type as a side effect.
    EXPECT_EQ(tm.get_simple_type("V", true), nullptr);
    // A caller may have a type named Bool of its own; it is distinct from the built-in one.
    EXPECT_NE(tm.get_simple_type("Bool", false), b);

    std::vector<const DataType*> args;
    const DataType* res = nullptr;
    // The argument list comes back without the result type, which has its own output.
    EXPECT_TRUE(tm.is_function_type(tm.get_function_type({i, r}, b), &args, &res));
    EXPECT_EQ(args, (std::vector<const DataType*>{i, r}));
    EXPECT_EQ(res, b);
    // With no arguments there is no function type to recognise. Both outputs may be null when the
    // caller wants only the answer.
    EXPECT_FALSE(tm.is_function_type(tm.get_function_type({}, b), nullptr, nullptr));

    EXPECT_EQ(tm.get_supertype(i, r), r);
    EXPECT_EQ(tm.get_supertype(r, i), r);
    // Arrays follow their components: Int is below Real for both index and element, so the whole
    // array type is below too.
    EXPECT_TRUE(tm.is_subtype(tm.get_array_type(i, i), tm.get_array_type(r, r)));

    // Starts with a value that none of the checks expects, so a size that was not written would be
    // noticed.
    QNumber size(99);
    EXPECT_TRUE(tm.is_finite_domain_type(tm.get_bv_type(3), &size));
    // Three bits give 2^3 = 8 values.
    EXPECT_EQ(size, QNumber(8));
    EXPECT_TRUE(tm.is_finite_domain_type(tm.get_fprounding_type(), &size));
    EXPECT_EQ(size, QNumber(4));
    EXPECT_TRUE(tm.is_finite_domain_type(b, &size));
    EXPECT_EQ(size, QNumber(2));
    // The answer is false for floating point, yet the size is still written: one sign bit, 8 and
    // 23 bits make 32, hence 2^32. Callers have to go by the returned value and not by a changed
    // size.
    EXPECT_FALSE(tm.is_finite_domain_type(tm.get_fp_type(8, 23), &size));
    EXPECT_EQ(size, QNumber(1L << 32));
    size = QNumber(7);
    EXPECT_FALSE(tm.is_finite_domain_type(i, &size));
    // For an infinite type the output is left alone, so the 7 set just before is still there.
    EXPECT_EQ(size, QNumber(7));
}

TEST_F(TermManagerTest, TypeErrors)
{
    const DataType* fn = tm.get_function_type({i}, i);
    struct Case {
        std::function<void()> call;
        std::string message;
    };
    // Bool and function types are refused inside arrays, functions and compound types, in argument
    // and element position alike. Each call is delayed in a lambda so that its error is raised
    // inside error_of.
    std::vector<Case> cases = {
        {[&] { tm.get_fp_type(1, 23); }, "too small exponent and/or mantissa width for FP numbers: 1, 23 (min is 2, 2)"},
        {[&] { tm.get_array_type(b, i); }, "Arrays with Bool as argument are not supported"},
        {[&] { tm.get_array_type(i, b); }, "Arrays with Bool as argument are not supported"},
        {[&] { tm.get_array_type(fn, i); }, "Arrays with functions as arguments are not supported"},
        {[&] { tm.get_function_type({i, b}, i); }, "Functions with Bool arguments not supported"},
        {[&] { tm.get_function_type({fn}, i); }, "Higher-order functions not supported"},
        {[&] { tm.get_function_type({i}, fn); }, "Higher-order functions not supported"},
        {[&] { tm.get_compound_type({i, fn}); }, "Higher-order compound types not supported"},
        {[&] { tm.get_compound_type({b}); }, "Higher-order compound types not supported"},
        {[&] { tm.get_supertype(i, b); }, "unrelated types: Int and Bool"},
        {[&] { tm.get_bv_type(0); }, "invalid bit-vector width: 0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(error_of(c.call), c.message);
    }

    // Without type checks the minimum widths no longer apply, and an exponent of 1 is accepted.
    // The ban on Bool arguments has a flag of its own, which is cleared before the Bool array and
    // function are requested.
    tm.typecheck_enabled = false;
    EXPECT_EQ(tm.get_fp_type(1, 23)->to_str(), "<FP, 1:23, >");
    tm.bool_args_forbidden = false;
    EXPECT_EQ(tm.get_array_type(b, i)->to_str(), "<Array, Bool, Int, >");
    EXPECT_EQ(tm.get_function_type({i, b}, i)->to_str(), "<->, Int, Bool, Int, >");
}

TEST_F(TermManagerTest, UserAndFamilySymbols)
{
    const Symbol* x = tm.make_symbol("x", i);
    EXPECT_EQ(tm.make_symbol("x", i), x);
    EXPECT_EQ(error_of([&] { tm.make_symbol("x", r); }), "A symbol with name `x' already exists, with type: Int");
    EXPECT_EQ(tm.make_unique_symbol("y", i)->get_name(), std::string("y"));
    // A taken name gets the first free suffix, counting from 0: x is declared, so the requests
    // give x_0 and then x_1.
    EXPECT_EQ(tm.make_unique_symbol("x", i)->get_name(), std::string("x_0"));
    EXPECT_EQ(tm.make_unique_symbol("x", i)->get_name(), std::string("x_1"));

    struct Bad {
        std::string name;
        std::string message;
    };
    for (const Bad& c : std::vector<Bad>{
             {"", "Empty name for symbol"},
             {"`and`", "Symbols can't start with the \"`\" character"},
             {"5", "Symbol name 5 is reserved for numerals"},
             {"-3", "Symbol name -3 is reserved for numerals"},
             {"1/2", "Symbol name 1/2 is reserved for numerals"},
             {"5_8", "Symbol name 5_8 is reserved for numerals"},
             {"0_8_23", "Symbol name 0_8_23 is reserved for numerals"},
         }) {
        // Both ways of making a symbol apply the same rules with the same text. make_unique_symbol
        // does not get round a reserved name by adding a suffix.
        EXPECT_EQ(error_of([&] { tm.make_symbol(c.name, i); }), c.message);
        EXPECT_EQ(error_of([&] { tm.make_unique_symbol(c.name, i); }), c.message);
    }
    // Near misses of the numeral forms, which must stay usable: a lone minus, four groups of
    // digits where two or three are reserved, a minus before a grouped form, and a fraction with a
    // letter in it.
    for (const char* ok : {"5x", "x5", "-", "1_2_3_4", "-5_8", "1/x"}) {
        EXPECT_NE(tm.make_symbol(ok, i), nullptr) << ok;
    }

    EXPECT_EQ(tm.make_equality_symbol(i), tm.get_int_eq_symbol());
    // For types other than Int and Real the equality symbol is made on first request and found
    // again afterwards; the type's text is part of its name.
    const Symbol* eq8 = tm.make_equality_symbol(tm.get_bv_type(8));
    EXPECT_EQ(tm.make_equality_symbol(tm.get_bv_type(8)), eq8);
    EXPECT_STREQ(eq8->get_name(), "`=_<BitVec, 8, >`");
    EXPECT_EQ(tm.get_tag(eq8), SymbolTag::EQ);
    EXPECT_TRUE(tm.is_equality(eq8));

    const Symbol* ite = tm.make_term_ite_symbol(r);
    const DataType* branch = nullptr;
    EXPECT_STREQ(ite->get_name(), "`ite_rat`");
    // The condition comes first, then the two branches, then the result, which has the type of the
    // branches.
    EXPECT_EQ(ite->get_type()->to_str(), "<->, Bool, Real, Real, Real, >");
    // Reports the branch type through the second argument, which may be null as in the check on
    // eq8 below.
    EXPECT_TRUE(tm.is_term_ite(ite, &branch));
    EXPECT_EQ(branch, r);
    EXPECT_FALSE(tm.is_term_ite(eq8, nullptr));

    const Symbol* c5 = tm.make_int_modular_congruence_symbol(QNumber(5));
    EXPECT_EQ(tm.make_int_modular_congruence_symbol(QNumber(5)), c5);
    EXPECT_STREQ(c5->get_name(), "`int_mod_congr_5`");
    QNumber m;
    EXPECT_TRUE(tm.is_int_modular_congruence(c5, &m));
    EXPECT_EQ(m, QNumber(5));
    EXPECT_EQ(tm.get_tag(c5), SymbolTag::INT_MOD_CONGR);

    // A modulus has to be a positive whole number, so zero, a negative value and a fraction are
    // each refused.
    for (auto& c : std::vector<std::pair<QNumber, std::string>>{{QNumber(0), "0"}, {QNumber(-3), "-3"}, {QNumber(1, 2), "1/2"}}) {
        EXPECT_EQ(error_of([&] { tm.make_int_modular_congruence_symbol(c.first); }),
                  "invalid modulus in make_int_modular_congruence_symbol: " + c.second);
    }
    EXPECT_EQ(error_of([&] { tm.make_equality_symbol(b); }), "Equality arguments can't be Boolean");
    EXPECT_EQ(error_of([&] { tm.make_term_ite_symbol(b); }), "Term-ITE arguments can't be Boolean");
}

TEST_F(TermManagerTest, Classification)
{
    const Symbol* f = fun("f", {i}, i);
    const Term_* n = tm.make_number(QNumber(5));
    const Term_* v = tm.make_fresh_variable(i);
    struct Row {
        const Symbol* s;
        bool interpreted, uf, constant, variable;
    };
    // Exactly one of the four flags holds in each row. Being without arguments does not make a
    // constant: numerals, `true` and the rounding modes count as interpreted, and a fresh variable
    // counts only as a variable.
    std::vector<Row> rows = {
        {tm.make_symbol("x", i), false, false, true, false},
        {f, false, true, false, false},
        {n->get_symbol(), true, false, false, false},
        {tm.get_true_symbol(), true, false, false, false},
        {tm.get_fprounding_even(), true, false, false, false},
        {tm.get_and_symbol(), true, false, false, false},
        {v->get_symbol(), false, false, false, true},
        // A caller's name may start with the apostrophe too: still a constant.
        {tm.make_symbol("'q", i), false, false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.s->get_name());
        EXPECT_EQ(tm.is_interpreted(row.s), row.interpreted);
        EXPECT_EQ(tm.is_uninterpreted_function(row.s), row.uf);
        EXPECT_EQ(tm.is_constant(row.s), row.constant);
        EXPECT_EQ(tm.is_variable(row.s), row.variable);
    }
}

// The bank's hash spreads applications over nearby ids: the equalities of
// every pair of 400 constants (the terms of one distinct) all hash apart, so
// lookups stay short however many such terms there are.
TEST_F(TermManagerTest, PairsOfNearbyIdsHashApart)
{
    std::vector<const Term_*> xs;
    for (int k = 0; k < 400; ++k) {
        xs.push_back(var("x" + std::to_string(k), i));
    }
    // Holds distinct hash values, so two terms with the same hash leave it smaller than the number
    // of terms.
    hsh::HashSet<std::uint64_t> hashes;
    std::size_t pairs = 0;
    const TermBank::Term_hash hash;
    for (std::size_t a = 0; a < xs.size(); ++a) {
        // Starting after a visits each pair once. A repeated pair would be the same shared term,
        // and its repeated hash would look like a collision.
        for (std::size_t c = a + 1; c < xs.size(); ++c) {
            const Term_* eq = tm.make_equal(xs[a], xs[c]);
            hashes.insert(hash(eq));
            hashes.insert(hash(tm.make_not(eq)));
            // Counts the equality and its negation. 400 constants make 400 * 399 / 2 = 79800 pairs
            // and so 159600 hashes, all of which have to differ.
            pairs += 2;
        }
    }
    EXPECT_EQ(pairs, hashes.size());
}

} // namespace
} // namespace bron
