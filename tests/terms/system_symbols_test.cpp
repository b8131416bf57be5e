// Symbols the system makes for itself against a caller's declarations of
// the same names: whichever comes first, the two stay different symbols, the
// caller gets the name, and terms built on the system's symbol stay valid.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terms_test_util.h"

#include "terms/term_manager.h"

namespace bron {
namespace {

using test::error_of;

class SystemSymbolsTest : public ::testing::Test {
protected:
    TermManager tm;
    const DataType* b = tm.get_bool_type();
    const DataType* i = tm.get_integer_type();
    const DataType* bv8 = tm.get_bv_type(8);
};

// A caller declares the name of a system symbol, with the same type or
// another one: the system symbol moves to a free name, its terms with it.
TEST_F(SystemSymbolsTest, DeclaringASystemNameMovesTheSystemSymbolOff)
{
    struct Case {
        const char* name;
        bool variable; // made as a fresh variable, else by make_unique_symbol
        const DataType* system_type;
        const DataType* user_type;
        const char* moved_to;
    };
    tm.make_symbol(".p_0", i); // the first suffix is taken: the next one is used
    const Case cases[] = {
        {".p", false, b, b, ".p_1"},
        {".q", false, b, i, ".q_0"},
        {".r", false, bv8, bv8, ".r_0"},
        {"'1", true, i, i, "'1_0"},
        {"'2", true, i, b, "'2_0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Term_* sys = c.variable ? tm.make_fresh_variable(c.system_type)
                                      : tm.make_constant(tm.make_unique_symbol(c.name, c.system_type));
        ASSERT_STREQ(sys->get_symbol()->get_name(), c.name);
        const Term_* three = c.system_type == i ? tm.make_number(QNumber(3)) : tm.make_bv_number(QNumber(3), 8);
        const Term_* atom = c.system_type == b ? sys : tm.make_equal(sys, three);
        const Symbol* user = tm.make_symbol(c.name, c.user_type);
        EXPECT_NE(user, sys->get_symbol());
        EXPECT_STREQ(user->get_name(), c.name);
        EXPECT_STREQ(sys->get_symbol()->get_name(), c.moved_to);
        EXPECT_EQ(tm.get_symbol(c.name), user);
        EXPECT_EQ(tm.get_symbol(c.moved_to), sys->get_symbol());
        EXPECT_TRUE(tm.is_system_symbol(sys->get_symbol()));
        EXPECT_FALSE(tm.is_system_symbol(user));
        EXPECT_EQ(tm.get_user_symbol(c.name), user);
        EXPECT_EQ(tm.get_user_symbol(c.moved_to), nullptr);
        // The moved symbol keeps its kind and its terms, and prints its new name.
        EXPECT_EQ(tm.is_variable(sys->get_symbol()), c.variable);
        EXPECT_EQ(tm.make_constant(sys->get_symbol()), sys);
        EXPECT_NE(atom->to_str().find(c.moved_to), std::string::npos);
        // The caller's declaration made again is the same symbol.
        EXPECT_EQ(tm.make_symbol(c.name, c.user_type), user);
        // The system's own symbol under its first name is the caller's now:
        // asking for the system's symbol of that name makes another one.
        const Symbol* again = tm.make_system_symbol(c.name, c.user_type);
        EXPECT_NE(again, user);
        EXPECT_NE(again, sys->get_symbol());
    }
}

// The system comes second: it takes a free name and leaves the caller's alone.
TEST_F(SystemSymbolsTest, SystemSymbolsAvoidDeclaredNames)
{
    const Symbol* user = tm.make_symbol(".fpteq7", b);
    const Symbol* sys = tm.make_unique_symbol(".fpteq7", b);
    EXPECT_STREQ(sys->get_name(), ".fpteq7_0");
    EXPECT_EQ(tm.make_symbol(".fpteq7", b), user);
    EXPECT_EQ(tm.make_system_symbol(".fpteq7_0", b), sys);
    EXPECT_EQ(tm.make_symbol(".fpteq7_0", b)->get_name(), std::string(".fpteq7_0"));
    EXPECT_STREQ(sys->get_name(), ".fpteq7_0_0");
}

// Clashes between a caller's declarations keep their error; the system's
// symbols under those names do not change that.
TEST_F(SystemSymbolsTest, TypeClashesBetweenDeclarationsStillFail)
{
    tm.make_symbol("x", i);
    EXPECT_EQ(error_of([&] { tm.make_symbol("x", b); }), "A symbol with name `x' already exists, with type: Int");
    const Symbol* sys = tm.make_unique_symbol("x", b);
    EXPECT_STREQ(sys->get_name(), "x_0");
    EXPECT_EQ(error_of([&] { tm.make_symbol("x", b); }), "A symbol with name `x' already exists, with type: Int");
    EXPECT_STREQ(sys->get_name(), "x_0");
}

// A removed symbol is not revived for the other side: neither a caller's
// for the system nor the system's for a caller.
TEST_F(SystemSymbolsTest, RemovedSymbolsAreNotRevivedAcross)
{
    const Symbol* user = tm.make_symbol("u", b);
    tm.free_symbol(user);
    const Symbol* sys = tm.make_unique_symbol("u", b);
    EXPECT_NE(sys, user);
    EXPECT_STREQ(sys->get_name(), "u_0");

    const Symbol* sys2 = tm.make_unique_symbol("s", b);
    const Term_* held = tm.make_constant(sys2);
    tm.free_symbol(sys2);
    const Symbol* user2 = tm.make_symbol("s", b);
    EXPECT_NE(user2, sys2);
    EXPECT_EQ(held->get_symbol(), sys2);
    EXPECT_STREQ(sys2->get_name(), "s_0");
}

// A copy keeps the system's symbols the system's: a caller's symbol copied
// later under the same name does not meet the earlier copy.
TEST_F(SystemSymbolsTest, CopiesKeepSystemSymbolsApart)
{
    TermManager other;
    const Term_* sys = other.make_constant(other.make_unique_symbol(".k", other.get_bool_type()));
    const Term_* sys_copy = tm.copy_term(&other, sys);
    EXPECT_TRUE(tm.is_system_symbol(sys_copy->get_symbol()));
    EXPECT_EQ(tm.copy_term(&other, sys), sys_copy);
    const Term_* user = other.make_constant(other.make_symbol(".k", other.get_bool_type()));
    const Term_* user_copy = tm.copy_term(&other, user);
    EXPECT_NE(user_copy, sys_copy);
    EXPECT_FALSE(tm.is_system_symbol(user_copy->get_symbol()));
    EXPECT_STREQ(user_copy->get_symbol()->get_name(), ".k");
}

// A collected system symbol leaves no mark behind: a caller's symbol made
// afterwards (maybe at the same address) is declared once and kept.
TEST_F(SystemSymbolsTest, CollectedSystemSymbolsLeaveNoMark)
{
    tm.make_unique_symbol("g", i);
    tm.gc({}, {}, {});
    const Symbol* user = tm.make_symbol("g", i);
    EXPECT_FALSE(tm.is_system_symbol(user));
    EXPECT_EQ(tm.make_symbol("g", i), user);
    EXPECT_STREQ(user->get_name(), "g");
}

// A system function is one symbol per manager: a caller's declaration of its
// name moves it off but later requests still get it; once collected with its
// terms, a new one is made.
TEST_F(SystemSymbolsTest, SystemFunctionsStayOneSymbol)
{
    const DataType* f = tm.get_function_type({i}, i);
    const Symbol* sys = tm.make_system_function(".f", f);
    const Term_* app = tm.make_uninterpreted_function(sys, {tm.make_number(QNumber(5))});
    EXPECT_EQ(tm.make_system_function(".f", f), sys);
    const Symbol* user = tm.make_symbol(".f", f);
    EXPECT_NE(user, sys);
    EXPECT_EQ(tm.make_system_function(".f", f), sys);
    EXPECT_STREQ(sys->get_name(), ".f_0");
    tm.gc({app}, {user}, {});
    EXPECT_EQ(tm.make_system_function(".f", f), sys);
    tm.gc({}, {user}, {});
    const Symbol* again = tm.make_system_function(".f", f);
    EXPECT_TRUE(tm.is_system_symbol(again));
    EXPECT_NE(again, user);
    EXPECT_EQ(tm.make_system_function(".f", f), again);
}

} // namespace
} // namespace bron
