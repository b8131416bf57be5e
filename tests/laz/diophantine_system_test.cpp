// The Diophantine system: elimination with and without fresh variables, the
// gcd test and its unsat proofs, the solved form as models, popping, fresh
// variable reuse, and random systems whose answers are checked by their
// certificates (models satisfy every equation, unsat proofs fail the gcd test).
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "terms/term_manager.h"
#include "theories/la/linear_term_mapper.h"
#include "theories/laz/diophantine_system.h"
#include "tests/laz/laz_fixture.h"

namespace bron {
namespace laz {
namespace {

// sum of (coeff, var) terms plus k.
Equation eq(std::vector<std::pair<long, int>> terms, long k, bool with_const = true)
{
    Equation e;
    for (auto const& t : terms) {
        e.add_var(QNumber(t.first), t.second);
    }
    // Leaving the constant out differs from adding 0: constant() can then be null, which eval
    // checks for.
    if (with_const) {
        e.add_const(QNumber(k));
    }
    return e;
}

// Value of a form over variables given values (missing ones count as 0).
QNumber eval(const la::Equation& e, const std::map<int, QNumber>& values)
{
    QNumber v = e.constant() != nullptr ? *e.constant() : QNumber();
    for (const la::Equation::VarCoeff& t : e) {
        auto found = values.find(t.var);
        if (found != values.end()) {
            v += t.coeff * found->second;
        }
    }
    return v;
}

// Each member takes a pointer to the one declared before it, so the declaration order has to stay:
// manager, mapper, provider.
struct DiophFixture : ::testing::Test {
    DiophFixture() : mapper(&tm), provider(&mapper)
    {
        // Problem variables 1..9; fresh ones from 10 on.
        mapper.next_var_ = 10;
    }
    TermManager tm;
    la::LinearTermMapper mapper;
    TermMapperFreshVarProvider provider;
};

TEST_F(DiophFixture, GcdTestRefusesAtOnceWithTheEquationAsProof)
{
    DiophantineSystem d(&provider, true);
    // 2x + 4y - 3 = 0 has coefficient gcd 2, which does not divide 3, so the refusal comes from
    // add_equation itself. The proof is then this one equation taken once.
    EXPECT_FALSE(d.add_equation(1, eq({{2, 1}, {4, 2}}, -3)));
    std::vector<int> ids;
    std::vector<QNumber> coeffs;
    d.get_unsat_proof(&ids, &coeffs);
    EXPECT_EQ(std::vector<int>{1}, ids);
    EXPECT_EQ(std::vector<QNumber>{QNumber(1)}, coeffs);
}

TEST_F(DiophFixture, EquationsWithoutVariables)
{
    struct Case {
        long k;
        bool feasible;
    } cases[] = {{0, true}, {3, false}};
    for (Case const& c : cases) {
        DiophantineSystem d(&provider, true);
        EXPECT_EQ(c.feasible, d.add_equation(1, eq({}, c.k)));
        // The equation is registered even when it is refused, as 3 = 0 is, so a caller still has
        // something to pop. With no variables there is nothing to queue for elimination.
        EXPECT_TRUE(d.has_equation(1));
        EXPECT_TRUE(d.var_queue.empty());
    }
}

TEST_F(DiophFixture, EliminationWithoutFreshVariables)
{
    struct Case {
        Equation e;
        int x;
        long value_constant;
    } cases[] = {
        {eq({{3, 1}}, 6), 1, -2},          // 3x + 6 = 0
        {eq({{-1, 1}, {2, 2}}, 4), 1, 4},  // -x + 2y + 4 = 0: x = 2y + 4
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.e.to_str());
        DiophantineSystem d(&provider, true);
        ASSERT_TRUE(d.add_equation(1, c.e));
        // Neither case needs a fresh variable: dividing 3x + 6 = 0 by its gcd 3 gives x + 2 = 0,
        // and the second equation already has a coefficient of -1 on x.
        EXPECT_TRUE(d.artificial_vars.empty());
        EXPECT_TRUE(d.has_substitution(c.x));
        d.build_model();
        Equation v;
        ASSERT_TRUE(d.get_model_value(c.x, &v));
        ASSERT_NE(nullptr, v.constant());
        EXPECT_EQ(QNumber(c.value_constant), *v.constant());
    }
}

TEST_F(DiophFixture, FreshVariableGivesIntegralFormsOfOneParameter)
{
    DiophantineSystem d(&provider, true);
    ASSERT_TRUE(d.add_equation(1, eq({{2, 1}, {3, 2}}, -5)));
    // 2x + 3y = 5 has gcd 1 but no unit coefficient, so neither variable can be solved for
    // directly with integer coefficients. One fresh variable bridges that, and afterwards both x
    // and y are substituted.
    ASSERT_EQ(1u, d.artificial_vars.size());
    const int f = *d.artificial_vars.begin();
    EXPECT_TRUE(d.is_artificial_var(f));
    EXPECT_TRUE(d.has_substitution(1));
    EXPECT_TRUE(d.has_substitution(2));
    d.build_model();
    Equation x;
    Equation y;
    ASSERT_TRUE(d.get_model_value(1, &x));
    ASSERT_TRUE(d.get_model_value(2, &y));
    for (Equation const* form : {&x, &y}) {
        for (const la::Equation::VarCoeff& t : *form) {
            EXPECT_EQ(f, t.var);
        }
    }
    // Any integer parameter must give an integer solution. A form such as x = 1 + 3f, y = 1 - 2f
    // would do: 2 + 6f + 3 - 6f = 5. The test checks the property and leaves the exact form open.
    for (long fv = -4; fv <= 4; ++fv) {
        std::map<int, QNumber> values{{f, QNumber(fv)}};
        const QNumber xv = eval(x, values);
        const QNumber yv = eval(y, values);
        EXPECT_TRUE(xv.is_integral() && yv.is_integral());
        EXPECT_EQ(QNumber(5), QNumber(2) * xv + QNumber(3) * yv);
    }
}

TEST_F(DiophFixture, QueueTakesSmallestCoefficientThenVariableThenEquation)
{
    using H = DiophantineSystem::HeapElem;
    struct Case {
        H a;
        H b;
        bool a_first;
    } cases[] = {
        {H{QNumber(-2), 5, 1}, H{QNumber(3), 1, 1}, true},
        {H{QNumber(2), 5, 1}, H{QNumber(-2), 3, 1}, false},
        {H{QNumber(2), 3, 1}, H{QNumber(-2), 3, 4}, true},
    };
    for (Case const& c : cases) {
        DiophantineSystem d(&provider, false);
        d.var_queue = {c.a, c.b};
        // The queue is filled by hand here, so it must be made a heap before pop_var takes its
        // front. std::make_heap puts the greatest element first, which means the preferred element
        // has to compare as the greatest.
        std::make_heap(d.var_queue.begin(), d.var_queue.end());
        const H top = d.pop_var();
        EXPECT_EQ(c.a_first ? c.a.var : c.b.var, top.var);
        EXPECT_EQ(c.a_first ? c.a.eq_id : c.b.eq_id, top.eq_id);
    }
}

TEST_F(DiophFixture, PoppingRestoresTheSystemAndGivesFreshVariablesBack)
{
    DiophantineSystem d(&provider, true);
    ASSERT_TRUE(d.add_equation(1, eq({{2, 1}, {3, 2}}, -5)));
    ASSERT_TRUE(d.add_equation(2, eq({{4, 2}, {6, 3}}, -2)));
    ASSERT_TRUE(d.add_equation(3, eq({{5, 1}, {7, 3}, {3, 4}}, 1)));
    const std::size_t fresh = d.artificial_vars.size();
    EXPECT_GT(fresh, 1u);
    // A model built before the pops still knows its fresh variables after them.
    d.build_model();
    // A copy is needed because the pops below empty artificial_vars.
    const hsh::HashSet<int> in_model = d.artificial_vars;
    // Equations leave in the reverse order of their arrival. An empty system reports 0 as its last
    // equation, so 0 cannot double as a real id here.
    for (int id : {3, 2, 1}) {
        EXPECT_EQ(id, d.get_last_added_equation());
        d.pop_equation();
    }
    EXPECT_EQ(0, d.get_last_added_equation());
    EXPECT_EQ(0u, d.size());
    EXPECT_TRUE(d.substituted_vars.empty());
    EXPECT_TRUE(d.artificial_vars.empty());
    EXPECT_TRUE(d.fresh_trail.empty());
    // Every fresh variable went back to the provider exactly once; its free set was empty when the
    // test began.
    EXPECT_EQ(fresh, provider.free_set.size());
    for (int v : in_model) {
        EXPECT_FALSE(d.is_artificial_var(v));
        EXPECT_TRUE(d.was_artificial_in_model(v)) << v;
    }
    // Rebuilding over the now empty system replaces the old model, and with it the memory of which
    // variables were fresh.
    d.build_model();
    for (int v : in_model) {
        EXPECT_FALSE(d.was_artificial_in_model(v)) << v;
    }
}

TEST_F(DiophFixture, ProviderReusesFreedNumbersLastFirstBelowTheCounter)
{
    const int a = provider.new_var();
    const int b = provider.new_var();
    const int c = provider.new_var();
    EXPECT_EQ(a + 1, b);
    provider.free_var(a);
    provider.free_var(b);
    provider.free_var(c);
    provider.free_set.erase(b); // b became a real variable again
    mapper.next_var_ = c;       // and c is above the counter now
    // Freed numbers are tried last first. With 10, 11 and 12 as a, b and c, 12 is passed over
    // because it is not below the counter, 11 because it left free_set, and 10 is handed out. The
    // next call finds no usable freed number, takes 12 from the counter and moves that to 13.
    EXPECT_EQ(a, provider.new_var());
    EXPECT_EQ(c, provider.new_var());
    EXPECT_EQ(c + 1, mapper.next_var_);
}

TEST_F(DiophFixture, ApplySubstitutionNormalisesByTheGcd)
{
    DiophantineSystem d(&provider, true);
    ASSERT_TRUE(d.add_equation(7, eq({{1, 1}, {-2, 2}}, 0))); // x = 2y
    Equation out;
    std::vector<int> ids;
    std::vector<QNumber> coeffs;
    QNumber g;
    // Replacing x by 2y turns x - 5 into 2y - 5. The gcd covers the variable coefficients alone,
    // so dividing by 2 leaves the constant at -5/2, and that fraction shows the equation has no
    // integer solution.
    EXPECT_TRUE(d.apply_substitution(eq({{1, 1}}, -5), &out, &ids, &g, &coeffs)); // x - 5
    EXPECT_EQ(QNumber(2), g);
    EXPECT_EQ(std::vector<int>{7}, ids);
    EXPECT_EQ("1*x2 + -5/2 = 0", out.to_str());
    Equation untouched;
    // False means that no substitution applied, but the output is still filled and normalised: 3x3
    // + 1 becomes x3 + 1/3.
    EXPECT_FALSE(d.apply_substitution(eq({{3, 3}}, 1), &untouched, &ids, &g, &coeffs));
    EXPECT_EQ("1*x3 + 1/3 = 0", untouched.to_str());
}

TEST_F(DiophFixture, TextForms)
{
    EXPECT_EQ("EMPTY", Equation().to_str());
    EXPECT_EQ("0 = 0", eq({}, 0).to_str());
    // Terms print in variable order, not in the order they were added, so x-3 comes before x1.
    EXPECT_EQ("-1*x-3 + 2*x1 = 0", eq({{2, 1}, {-1, -3}}, 0, false).to_str());
    std::ostringstream dump;
    DiophantineSystem d(&provider, true);
    d.add_equation(1, eq({{3, 1}}, 6));
    d.dump_tableau(dump);
    EXPECT_EQ(0u, dump.str().find("BEGIN DIOPHANTINE TABLEAU\nequations:\n"));
    EXPECT_NE(std::string::npos, dump.str().find("END DIOPHANTINE TABLEAU\n"));
}

TEST_F(DiophFixture, InterruptedEliminationThenPopLeavesNoStaleEntries)
{
    DiophantineSystem d(&provider, true);
    ASSERT_TRUE(d.add_equation(1, eq({{1, 1}, {-1, 2}}, 0)));
    laz_test::ThrowAfter stop(0);
    d.set_termination_test(&stop);
    // 6, 10 and 15 have gcd 1 but no unit among them, so there is elimination work to interrupt.
    // The exception leaves equation 2 registered and its queue entries behind, and pop_equation
    // must clear both.
    EXPECT_THROW(d.add_equation(2, eq({{6, 3}, {10, 4}, {15, 5}}, -7)), TerminationTest::terminated);
    EXPECT_FALSE(d.var_queue.empty());
    d.pop_equation();
    EXPECT_TRUE(d.var_queue.empty());
    // Detached so that the next add_equation can run to its end.
    d.set_termination_test(nullptr);
    // The id comes back with another equation; the system stays right.
    ASSERT_TRUE(d.add_equation(2, eq({{2, 3}}, -4)));
    d.build_model();
    Equation z;
    ASSERT_TRUE(d.get_model_value(3, &z));
    EXPECT_EQ(QNumber(2), eval(z, {}));
}

// Random systems: a feasible answer's model satisfies every equation for any
// values of the free variables; an infeasible one's proof combines the
// equations into one whose gcd does not divide its constant.
TEST_F(DiophFixture, RandomSystemsAgreeWithTheirCertificates)
{
    // The standard fixes the output of mt19937, so seed 7 draws the same number sequence on each
    // platform.
    std::mt19937 rng(7);
    int infeasible = 0;
    for (int round = 0; round < 300; ++round) {
        // Even rounds eliminate during add_equation and odd ones leave the decision to check(), so
        // both modes meet random input.
        const bool incremental = round % 2 == 0;
        DiophantineSystem d(&provider, incremental);
        std::vector<Equation> eqs;
        const int n = 1 + static_cast<int>(rng() % 3);
        bool ok = true;
        for (int i = 1; i <= n && ok; ++i) {
            Equation e;
            for (int v = 1; v <= 4; ++v) {
                // The cast comes before the subtraction because rng() is unsigned: a draw of 0
                // must become -4 and not wrap round. Coefficients run from -4 to 4, so variables
                // can drop out of an equation.
                e.add_var(QNumber(static_cast<long>(rng() % 9) - 4), v);
            }
            e.add_const(QNumber(static_cast<long>(rng() % 13) - 6));
            eqs.push_back(e);
            // The loop ends at the first refusal, so eqs[i - 1] is always the equation with id i,
            // which the proof check below relies on.
            ok = d.add_equation(i, e);
        }
        if (ok && !incremental) {
            ok = d.check();
        }
        SCOPED_TRACE(round);
        if (ok) {
            d.build_model();
            for (int trial = 0; trial < 3; ++trial) {
                std::map<int, QNumber> free_values;
                // Fresh variables are numbered up to the mapper's counter, so the range has to
                // reach past it to give each unsubstituted one a value.
                for (int v = 1; v < mapper.next_var_ + 4; ++v) {
                    if (!d.has_substitution(v)) {
                        free_values[v] = QNumber(static_cast<long>(rng() % 11) - 5);
                    }
                }
                std::map<int, QNumber> values = free_values;
                for (int v = 1; v <= 4; ++v) {
                    Equation form;
                    // A false return means v is free and keeps its drawn value. Forms are
                    // evaluated over free_values alone, so the result does not depend on the order
                    // in which values is filled.
                    if (d.get_model_value(v, &form)) {
                        values[v] = eval(form, free_values);
                    }
                    ASSERT_TRUE(values[v].is_integral());
                }
                for (Equation const& e : eqs) {
                    EXPECT_TRUE(eval(e, values).is_zero()) << e.to_str();
                }
            }
        } else {
            ++infeasible;
            std::vector<int> ids;
            std::vector<QNumber> coeffs;
            d.get_unsat_proof(&ids, &coeffs);
            ASSERT_FALSE(ids.empty());
            Equation sum;
            for (std::size_t i = 0; i < ids.size(); ++i) {
                // Ids start at 1 and the vector at 0. Summing each equation times its coefficient
                // rebuilds the combination that the proof claims is contradictory.
                sum.comb_with(eqs[static_cast<std::size_t>(ids[i] - 1)], coeffs[i]);
            }
            EXPECT_TRUE(DiophantineSystem::infeasible(sum)) << sum.to_str();
        }
        if (!incremental) {
            d.reset();
            EXPECT_TRUE(d.artificial_vars.empty()) << "reset frees its fresh variables";
        }
        // Puts the counter and the provider back to the fixture's starting state, so fresh numbers
        // do not climb from round to round.
        mapper.next_var_ = 10;
        provider.free_list.clear();
        provider.free_set.clear();
    }
    // At least 11 of the 300 rounds must end each way, or one of the two certificate checks would
    // hardly be exercised.
    EXPECT_GT(infeasible, 10);
    EXPECT_LT(infeasible, 290);
}

} // namespace
} // namespace laz
} // namespace bron
