#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "terms_test_util.h"

#include "terms/term_manager.h"

namespace bron {
namespace {

using test::error_of;

class SymbolNamesTest : public ::testing::Test {
protected:
    TermManager tm;
    const DataType* i = tm.get_integer_type();
    const DataType* r = tm.get_rational_type();

    const Term_* var(const std::string& name, const DataType* t) { return tm.make_constant(tm.make_symbol(name, t)); }
    const DataType* sort(const std::string& name) { return tm.get_simple_type(name, false); }
};

// Sorts named like built-in ones, like other sorts' texts or like pieces
// of the names the manager derives from them.
const std::vector<std::string> tricky_sort_names = {
    "int", "rat", "Int", "Real", "Bool", "A", "B_C", "A_B", "C", "<BitVec, 8, >", "8", "T(9)",
    "x|", "x\\", "|x|", "x|_|y", "x\\|", "->", "int_int", "<Array, Int, Int, >",
};

TEST_F(SymbolNamesTest, UserSortsNeverMeetDerivedNames)
{
    std::vector<const DataType*> types = {i, r, tm.get_bv_type(8), tm.get_array_type(i, i),
                                          tm.get_fp_type(8, 24), tm.get_fprounding_type()};
    for (const std::string& n : tricky_sort_names) {
        types.push_back(sort(n));
    }
    std::set<std::string> names;
    std::size_t made = 0;
    for (const DataType* a : types) {
        SCOPED_TRACE(a->to_str());
        for (const Symbol* s : {tm.make_equality_symbol(a), tm.make_term_ite_symbol(a)}) {
            names.insert(s->get_name());
            ++made;
        }
        for (const DataType* b : types) {
            if (a == tm.get_array_type(i, i) || b == tm.get_array_type(i, i)) {
                continue;
            }
            for (const Symbol* s : {tm.make_array_read_symbol(a, b), tm.make_array_write_symbol(a, b),
                                    tm.make_array_const_symbol(a, b)}) {
                names.insert(s->get_name());
                ++made;
            }
        }
    }
    // One symbol, one name: no two types gave the same derived name.
    EXPECT_EQ(names.size(), made);
}

TEST_F(SymbolNamesTest, DerivedNames)
{
    const DataType* bv8 = tm.get_bv_type(8);
    struct Case {
        std::function<const Symbol*()> make;
        std::string name;
    };
    std::vector<Case> cases = {
        // Built-in sorts keep their names.
        {[&] { return tm.make_equality_symbol(i); }, "`=_int`"},
        {[&] { return tm.make_equality_symbol(bv8); }, "`=_<BitVec, 8, >`"},
        {[&] { return tm.make_term_ite_symbol(r); }, "`ite_rat`"},
        {[&] { return tm.make_array_read_symbol(i, tm.get_array_type(i, bv8)); },
         "`read_int_<Array, Int, <BitVec, 8, >, >`"},
        {[&] { return tm.make_equality_symbol(tm.get_fp_type(8, 24)); }, "`=_<FP, 8:24, >`"},
        // User sorts stand between bars, with bars and backslashes escaped.
        {[&] { return tm.make_equality_symbol(sort("int")); }, "`=_|int|`"},
        {[&] { return tm.make_term_ite_symbol(sort("rat")); }, "`ite_|rat|`"},
        {[&] { return tm.make_array_read_symbol(sort("A"), sort("B_C")); }, "`read_|A|_|B_C|`"},
        {[&] { return tm.make_array_read_symbol(sort("A_B"), sort("C")); }, "`read_|A_B|_|C|`"},
        {[&] { return tm.make_array_write_symbol(i, tm.get_array_type(sort("U"), bv8)); },
         "`write_int_<Array, |U|, <BitVec, 8, >, >`"},
        {[&] { return tm.make_equality_symbol(sort("x|\\y")); }, "`=_|x\\|\\\\y|`"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.make()->get_name(), c.name.c_str());
    }
}

TEST_F(SymbolNamesTest, TypesOverThemselvesGetNamesOfTheirSize)
{
    // Array(T, T) nested 40 deep: a few define-sort lines. Its full text would
    // double with every level; the name refers back to repeated parts instead.
    TermManager other;
    auto nest = [](TermManager& m) {
        const DataType* t = m.get_simple_type("T", false);
        for (int k = 0; k < 40; ++k) {
            t = m.get_array_type(t, t);
        }
        return t;
    };
    const DataType* t = nest(tm);
    const Term_* a = var("a", t);
    const Symbol* eq = tm.make_equal(a, a)->get_symbol();
    std::string name = eq->get_name();
    EXPECT_LT(name.size(), 1000u);
    EXPECT_EQ(name.substr(0, 11), "`=_<Array, ");
    EXPECT_NE(name.find("<Array, |T|, |T|, >, @40, >"), std::string::npos);
    // The name depends on the structure only: another manager gives the same.
    const DataType* t2 = nest(other);
    EXPECT_STREQ(other.make_equality_symbol(t2)->get_name(), name.c_str());
    EXPECT_NE(tm.make_array_read_symbol(t, t), nullptr);
    EXPECT_EQ(tm.copy_term(&other, other.make_equal(other.make_constant(other.make_symbol("b", t2)),
                                                    other.make_constant(other.make_symbol("b", t2))))
                  ->get_symbol(),
              eq);
}

TEST_F(SymbolNamesTest, BuildersOverSortsNamedLikeBuiltIns)
{
    // Equality over a sort named "int" used to fail: its symbol's name was taken by Int's.
    const Term_* a = var("a", sort("int"));
    const Term_* eq = tm.make_equal(a, a);
    EXPECT_EQ(eq->get_symbol(), tm.make_equality_symbol(sort("int")));
    EXPECT_NE(eq->get_symbol(), tm.get_int_eq_symbol());
    // A sort named "rat" takes no name from the if-then-else over Real.
    const Term_* c = var("c", tm.get_bool_type());
    const Term_* q = var("q", sort("rat"));
    EXPECT_EQ(tm.make_term_ite(c, q, q)->get_symbol()->get_type()->get_component(2), sort("rat"));
    const Term_* x = var("x", r);
    const Term_* ite = tm.make_term_ite(c, x, tm.make_number(QNumber(1, 2)));
    EXPECT_STREQ(ite->get_symbol()->get_name(), "`ite_rat`");
}

TEST_F(SymbolNamesTest, NamesWithNulAreRefused)
{
    struct Case {
        std::function<void()> run;
        std::string message;
    };
    std::vector<Case> cases = {
        {[&] { tm.make_symbol(std::string("a\0b", 3), i); }, "Symbol names can't contain a NUL character"},
        {[&] { tm.make_symbol(std::string("\0x", 2), i); }, "Symbol names can't contain a NUL character"},
        {[&] { tm.make_symbol(std::string("a\0", 2), i); }, "Symbol names can't contain a NUL character"},
        {[&] { tm.make_unique_symbol(std::string("a\0b", 3), i); }, "Symbol names can't contain a NUL character"},
        {[&] { tm.get_simple_type(std::string("S\0T", 3), false); }, "Sort names can't contain a NUL character"},
        {[&] { tm.make_symbol("", i); }, "Empty name for symbol"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(error_of(c.run), c.message);
    }
    EXPECT_EQ(tm.get_symbol("a"), nullptr);
    EXPECT_EQ(tm.get_symbol(""), nullptr);
    EXPECT_EQ(tm.get_simple_type("S", true), nullptr);
    EXPECT_EQ(tm.get_simple_type(std::string("S\0T", 3), true), nullptr);
}

TEST_F(SymbolNamesTest, FreshVariablesSkipTakenNames)
{
    // A copy from another manager brings that manager's fresh variables.
    TermManager other;
    const Term_* v1 = other.make_fresh_variable(other.get_integer_type());
    const Term_* v2 = other.make_fresh_variable(other.get_integer_type());
    std::vector<const Term_*> copies;
    tm.copy_terms(&other, {v1, v2}, copies, false);
    EXPECT_STREQ(copies[1]->get_symbol()->get_name(), "'2");
    // A removed symbol that a live term still holds is not handed out again.
    const Symbol* held = tm.make_symbol("'3", i);
    const Term_* held_term = tm.make_constant(held);
    tm.free_symbol(held);
    const Term_* fresh = tm.make_fresh_variable(i);
    EXPECT_STREQ(fresh->get_symbol()->get_name(), "'4");
    EXPECT_TRUE(tm.is_variable(fresh->get_symbol()));
    for (const Term_* t : {copies[0], copies[1], held_term}) {
        EXPECT_NE(fresh, t);
    }
}

} // namespace
} // namespace bron
