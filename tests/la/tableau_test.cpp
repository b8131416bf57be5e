#include <gtest/gtest.h>

#include <algorithm>

#include "theories/la/tableau.h"

namespace bron {
namespace la {
namespace {

QNumber q(long n, long d = 1) { return QNumber(n, d); }

// slack = sum(terms), written sum - slack = 0 with the slack as basic variable.
Equation defn(int slack, std::initializer_list<std::pair<QNumber, int>> terms)
{
    Equation e;
    for (auto& t : terms) {
        e.add_var(t.first, t.second);
    }
    e.add_var(q(-1), slack);
    e.set_basic_word(slack);
    return e;
}

std::vector<int> col(const Tableau& t, int v)
{
    std::vector<int> out;
    for (int r : t.get_col(v)) {
        out.push_back(r);
    }
    return out;
}

// Variables: x=1, y=2, s1=3, s2=4, s3=5.
class TableauTest : public ::testing::Test {
protected:
    TableauTest() : t(0)
    {
        t.add_equation(defn(3, {{q(1), 1}, {q(1), 2}}), false, nullptr);
        t.add_equation(defn(4, {{q(1), 1}, {q(-1), 2}}), false, nullptr);
        EXPECT_TRUE(t.check());
    }
    Tableau t;
};

TEST_F(TableauTest, InitialMatrixAndPivot)
{
    EXPECT_EQ(t.get_row(3)->to_str(true), "1*x1 + 1*x2 + -1*x3 = 0");
    EXPECT_EQ(t.get_row(4)->to_str(true), "1*x1 + -1*x2 + -1*x4 = 0");
    EXPECT_EQ(col(t, 1), (std::vector<int>{3, 4}));
    EXPECT_EQ(col(t, 2), (std::vector<int>{3, 4}));
    EXPECT_EQ(t.get_num_variables(), 4u);
    EXPECT_TRUE(t.check());

    t.pivot(3, 1);
    EXPECT_TRUE(t.is_basic(1));
    EXPECT_FALSE(t.is_basic(3));
    EXPECT_EQ(t.get_row(1)->to_str(false), "-1*x2 + 1*x3 = 0");
    EXPECT_EQ(t.get_row(4)->to_str(false), "-2*x2 + 1*x3 = 0");
    EXPECT_TRUE(col(t, 1).empty());
    EXPECT_EQ(col(t, 2), (std::vector<int>{1, 4}));
    EXPECT_EQ(col(t, 3), (std::vector<int>{1, 4}));

    // Added after initialisation: stored in solved form, s3 = x + 2y = s1 + y.
    t.add_equation(defn(5, {{q(1), 1}, {q(2), 2}}), true, nullptr);
    EXPECT_EQ(t.get_row(5)->to_str(false), "1*x2 + 1*x3 = 0");
    std::vector<int> all = t.get_all_variables();
    EXPECT_EQ(std::vector<int>(all.begin(), all.begin() + 3), (std::vector<int>{1, 4, 5}));
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(TableauTest, CancellationPrunesColumns)
{
    // With y = x - s2 then x basic, s3 = x + y folds to s1 and loses s2.
    t.add_equation(defn(5, {{q(1), 1}, {q(1), 2}}), true, nullptr);
    t.pivot(4, 2); // y = x - s2
    EXPECT_EQ(col(t, 4), (std::vector<int>{2, 3, 5}));
    t.pivot(3, 1); // x basic; s1 = 2x - s2 so x = s1/2 + s2/2
    EXPECT_EQ(t.get_row(5)->to_str(false), "1*x3 = 0");
    EXPECT_EQ(col(t, 4), (std::vector<int>{1, 2}));
    EXPECT_EQ(col(t, 3), (std::vector<int>{1, 2, 5}));
}

TEST_F(TableauTest, EliminateAndBringBack)
{
    VarSet y;
    y.insert(2);
    t.eliminate_variables(y);
    EXPECT_TRUE(t.is_eliminated(2));
    EXPECT_FALSE(t.is_basic(2));
    EXPECT_TRUE(t.get_col(2).empty());
    Equation* def = t.get_eliminated_equation(2);
    EXPECT_EQ(def->basic_var(), 2);
    EXPECT_EQ(def->to_str(false), "-1*x1 + 1*x3 = 0"); // y = s1 - x
    EXPECT_TRUE(t.elim_integral());
    EXPECT_EQ(t.get_row(4)->to_str(false), "2*x1 + -1*x3 = 0");

    VarSet x;
    x.insert(1);
    t.eliminate_variables(x); // s2 = 2x - s1 gives x = s1/2 + s2/2
    EXPECT_FALSE(t.elim_integral());
    EXPECT_EQ(t.get_num_variables(), 0u);

    // No variable of x's equation has a unit coefficient, and y's are in the
    // rows by then: both come back as their own rows.
    Tableau::Restored unelim;
    t.add_equation(defn(5, {{q(1), 1}, {q(1), 2}}), true, &unelim);
    EXPECT_EQ(unelim, (Tableau::Restored{{1, 1}, {2, 2}}));
    EXPECT_FALSE(t.is_eliminated(1));
    EXPECT_FALSE(t.is_eliminated(2));
    // s3 = x + y = x + (s1 - x) = s1.
    EXPECT_EQ(t.get_row(5)->to_str(false), "1*x3 = 0");
    EXPECT_EQ(t.get_row(2)->to_str(false), "1/2*x3 + -1/2*x4 = 0");
}

TEST_F(TableauTest, EliminatedVariableComesBackNonBasicOverAFreshUnitVariable)
{
    // y = s1 - x, and with s2's row gone x is in no row: a term over y brings
    // the equation back as x's row, with y non-basic.
    VarSet y;
    y.insert(2);
    t.eliminate_variables(y);
    t.remove_variable(4);
    ASSERT_EQ(t.get_num_variables(), 0u);
    Tableau::Restored unelim;
    t.add_equation(defn(5, {{q(2), 2}}), true, &unelim);
    EXPECT_EQ(unelim, (Tableau::Restored{{2, 1}}));
    EXPECT_FALSE(t.is_basic(2));
    EXPECT_EQ(t.get_row(1)->to_str(true), "-1*x1 + -1*x2 + 1*x3 = 0"); // x = s1 - y
    EXPECT_EQ(t.get_row(5)->to_str(false), "2*x2 = 0");
    EXPECT_EQ(col(t, 2), (std::vector<int>{1, 5}));
}

TEST(Tableau, EliminatedChainComesBackAsSparseAsTold)
{
    // s_i = x_i - x_(i+1) with every x eliminated: x_i = s_i + x_(i+1). A
    // term over x_1 brought the chain back as rows x_i = s_i + ... + s_n + x_n,
    // quadratic in the chain, and every later pivot paid for it.
    for (const int n : {2, 3, 50}) {
        Tableau t(0);
        for (int i = 1; i < n; ++i) {
            t.add_equation(defn(n + i, {{q(1), i}, {q(-1), i + 1}}), false, nullptr);
        }
        ASSERT_TRUE(t.check());
        VarSet xs;
        for (int i = 1; i <= n; ++i) {
            xs.insert(i);
        }
        t.eliminate_variables(xs);
        ASSERT_EQ(t.get_num_variables(), 0u);
        Tableau::Restored unelim;
        t.add_equation(defn(2 * n, {{q(1), 1}, {q(1), 2}}), true, &unelim);
        EXPECT_EQ(unelim.size(), static_cast<size_t>(n - 1)) << n;
        for (int i = 1; i <= n; ++i) {
            EXPECT_FALSE(t.is_eliminated(i)) << n << " x" << i;
        }
        for (const auto& r : t.rows()) {
            EXPECT_LE(r.second->size(), 3u) << n << ": " << r.second->to_str(true);
        }
    }
}

TEST_F(TableauTest, RemoveVariableDropsItsEquation)
{
    t.remove_variable(4);
    EXPECT_FALSE(t.is_basic(4));
    EXPECT_EQ(col(t, 1), (std::vector<int>{3}));
    t.pivot(3, 1);
    t.remove_variable(3); // non-basic now: pivoted in and dropped
    EXPECT_EQ(t.get_num_variables(), 0u);
    EXPECT_EQ(t.to_str(), "ROWS:\n\nCOLS:\n");
}

TEST(Tableau, PrintedForm)
{
    Tableau t(0);
    EXPECT_EQ(t.to_str(), "ROWS:\n\nCOLS:\n");
    t.add_equation(defn(4, {{q(2), 9}}), true, nullptr);
    EXPECT_EQ(t.to_str(), "ROWS:\ns: 4 <--> 2*x9 = 0\n\nCOLS:\n");
}

} // namespace
} // namespace la
} // namespace bron
