/*
 * Checks linear equations kept as sorted, non-zero terms plus an optional constant, and the row
 * operations that solve for a variable and substitute it elsewhere. A solved row carries its basic
 * variable with coefficient -1, so x1 = x2 - x3 is stored as -x1 + x2 - x3 = 0. substitute_var
 * relies on that form, and change_basic_var produces it.
 */
#include <gtest/gtest.h>

#include "theories/la/equation.h"

namespace bron {
namespace la {
namespace {

QNumber q(long n, long d = 1) { return QNumber(n, d); }

Equation eq(std::initializer_list<std::pair<long, int>> terms)
{
    Equation e;
    for (auto& t : terms) {
        e.add_var(q(t.first), t.second);
    }
    return e;
}

TEST(Equation, AddVarKeepsSortedNonZeroTerms)
{
    Equation e = eq({{2, 5}, {1, 1}, {3, 3}});
    EXPECT_EQ(e.get_variables(), (std::vector<int>{1, 3, 5}));
    // 3 - 3 = 0 removes x3 altogether, and a zero coefficient for x9 adds no term.
    e.add_var(q(-3), 3);
    e.add_var(q(0), 9);
    EXPECT_EQ(e.get_variables(), (std::vector<int>{1, 5}));
    EXPECT_EQ(e.coeff(5), q(2));
    EXPECT_EQ(e.coeff(4), q(0));
}

TEST(Equation, ConstantComesAndGoes)
{
    Equation e;
    e.add_const(q(3, 2));
    ASSERT_NE(e.constant(), nullptr);
    EXPECT_EQ(e.to_str(true), "3/2 = 0");
    Equation copy = e;
    e.add_const(q(-3, 2));
    // Once the constant cancels nothing is left, and an empty equation is the zero word. The copy
    // taken before keeps its own 3/2.
    EXPECT_EQ(e.word(), 0u);
    EXPECT_EQ(e.to_str(true), "EMPTY");
    EXPECT_EQ(*copy.constant(), q(3, 2));
    e = copy;
    copy.add_const(q(1));
    EXPECT_EQ(*e.constant(), q(3, 2));
    Equation* h = copy.new_copy();
    EXPECT_EQ(*h->constant(), q(5, 2));
    delete h;
    e.mult(q(2));
    EXPECT_EQ(*e.constant(), q(3));
}

TEST(Equation, SubstituteVar)
{
    // x = y - z, written y - z - x = 0 with x=1, y=2, z=3.
    Equation e = eq({{1, 2}, {-1, 3}, {-1, 1}});
    // In the first case 2*x1 + 3*x2 becomes 2*(x2 - x3) + 3*x2 = 5*x2 - 2*x3. In the second x2
    // cancels and is reported in removed; the substituted x1 itself is not reported.
    struct Case {
        Equation in;
        std::string out;
        std::vector<int> removed;
    } cases[] = {
        {eq({{2, 1}, {3, 2}}), "5*x2 + -2*x3 = 0", {}},
        {eq({{1, 1}, {-1, 2}}), "-1*x3 = 0", {2}},
        {eq({{-1, 1}, {1, 3}, {1, 4}}), "-1*x2 + 2*x3 + 1*x4 = 0", {}},
    };
    for (Case& c : cases) {
        std::vector<int> removed;
        c.in.substitute_var(1, e, &removed);
        EXPECT_EQ(c.in.to_str(true), c.out);
        EXPECT_EQ(removed, c.removed);
    }
}

TEST(Equation, ChangeBasicVarAndSimple)
{
    Equation e = eq({{2, 1}, {4, 2}});
    // The row is divided by -2 so that x1 gets -1. Repeating the call changes nothing.
    e.change_basic_var(1);
    EXPECT_EQ(e.basic_var(), 1);
    EXPECT_EQ(e.to_str(true), "-1*x1 + -2*x2 = 0");
    e.change_basic_var(1);
    EXPECT_EQ(e.to_str(true), "-1*x1 + -2*x2 = 0");
    e.change_basic_var(2);
    EXPECT_EQ(e.to_str(true), "-1/2*x1 + -1*x2 = 0");

    // One variable with coefficient -1 is simple even with a constant; a coefficient of 2 or a
    // second variable is not.
    Equation s = eq({{-1, 5}});
    s.add_const(q(7));
    EXPECT_TRUE(s.is_simple());
    EXPECT_FALSE(eq({{2, 5}}).is_simple());
    EXPECT_FALSE(eq({{1, 1}, {1, 2}}).is_simple());
}

TEST(Equation, PrintedRowsAndGuess)
{
    Equation r = eq({{-1, 4}, {2, 9}});
    r.set_basic_word(4);
    EXPECT_EQ(r.to_str(true), "-1*x4 + 2*x9 = 0");
    // Passing false leaves out the basic variable's term. If that was the only one, 0 is printed
    // for the empty sum.
    EXPECT_EQ(r.to_str(false), "2*x9 = 0");
    EXPECT_EQ(r.get_variables(), (std::vector<int>{4, 9}));
    Equation only = eq({{-1, 4}});
    only.set_basic_word(4);
    EXPECT_EQ(only.to_str(false), "0 = 0");

    Equation g = eq({{1, 1}, {-1, 3}});
    EXPECT_EQ(g.guess_basic_var(1), 3);
    EXPECT_EQ(g.guess_basic_var(3), -1);
    Equation h = eq({{2, 1}, {1, 2}});
    // x2 is picked over x1 because its coefficient is a unit, and the row is negated so that x2
    // carries -1.
    EXPECT_EQ(h.guess_basic_var(0), 2);
    EXPECT_EQ(h.to_str(true), "-2*x1 + -1*x2 = 0");
}

} // namespace
} // namespace la
} // namespace bron
