// The constraint mapper: which variable carries each bound, the bound's
// delta-rational value, slack sharing up to sign, and stack-order retraction.
#include <gtest/gtest.h>

#include "terms/term_manager.h"
#include "theories/la/constraint_mapper.h"
#include "theories/la/linear_term_mapper.h"
#include "theories/la/simplex.h"

namespace bron {
namespace la {
namespace {

// Variables 1 (x) and 2 (y) exist before any constraint.
struct MapperFixture : ::testing::Test {
    // Slack numbering starts at next_var_, so setting it to 3 keeps new slacks clear of x and y.
    // The first slack in each test is therefore 3.
    MapperFixture() : terms(&tm), cm(&terms) { terms.next_var_ = 3; }

    // Builds a constraint from coefficient and variable pairs: {{1, 1}, {-1, 2}} with LE and 3 is
    // x - y <= 3.
    static LinearTerm lin(std::initializer_list<std::pair<long, int>> products, LinearTerm::op op, QNumber k)
    {
        LinearTerm t;
        for (auto const& p : products) {
            t.sum.add_var(QNumber(p.first), p.second);
        }
        t.relation = op;
        t.constant = k;
        return t;
    }
    // The id must have been told and not retracted, since the result of find is used without a
    // check.
    const RangeConstraint& told(int id) { return simplex.constraints_.find(id)->second; }

    TermManager tm;
    LinearTermMapper terms;
    ConstraintMapper cm;
    Solver simplex{false, 0};
};

TEST_F(MapperFixture, BoundsByRelationSignAndIntegrality)
{
    const long x = 1;
    // One constraint on x and the bound it should become. The second part of a DNumber is the
    // delta: over the reals -x < 5 means x > -5, stored as <-5,1>. Over the integers the same
    // constraint starts at -4 with no delta. A coefficient of -1 flips the bound and keeps x as
    // its variable, whereas 2x <= 3 gets a slack bounded by 3 rather than x bounded by 3/2.
    struct Case {
        LinearTerm t;
        bool is_int;
        int var; // 0: a new slack
        int kind;
        DNumber bound;
    } cases[] = {
        {lin({{-1, x}}, LinearTerm::LT, QNumber(5)), false, 1, RangeConstraint::LOWER_BOUND, DNumber(-5, 1)},
        {lin({{-1, x}}, LinearTerm::LT, QNumber(5)), true, 1, RangeConstraint::LOWER_BOUND, DNumber(-4, 0)},
        {lin({{1, x}}, LinearTerm::GT, QNumber(5)), true, 1, RangeConstraint::LOWER_BOUND, DNumber(6, 0)},
        {lin({{1, x}}, LinearTerm::LT, QNumber(5)), true, 1, RangeConstraint::UPPER_BOUND, DNumber(4, 0)},
        // x < 5/2 over the integers allows 2; x > 5/2 starts at 3; x > -5/2 at -2.
        {lin({{1, x}}, LinearTerm::LT, QNumber(5, 2)), true, 1, RangeConstraint::UPPER_BOUND, DNumber(2, 0)},
        {lin({{1, x}}, LinearTerm::GT, QNumber(5, 2)), true, 1, RangeConstraint::LOWER_BOUND, DNumber(3, 0)},
        {lin({{1, x}}, LinearTerm::GT, QNumber(-5, 2)), true, 1, RangeConstraint::LOWER_BOUND, DNumber(-2, 0)},
        {lin({{-1, x}}, LinearTerm::LT, QNumber(-5, 2)), true, 1, RangeConstraint::LOWER_BOUND, DNumber(3, 0)},
        {lin({{1, x}}, LinearTerm::LT, QNumber(5, 2)), false, 1, RangeConstraint::UPPER_BOUND,
         DNumber(QNumber(5, 2), QNumber(-1))},
        {lin({{1, x}}, LinearTerm::EQ, QNumber(7)), false, 1, RangeConstraint::EQUAL_BOUND, DNumber(7, 0)},
        {lin({{-1, x}}, LinearTerm::NE, QNumber(7)), false, 1, RangeConstraint::DISEQ_BOUND, DNumber(-7, 0)},
        {lin({{-1, x}}, LinearTerm::GE, QNumber(2)), false, 1, RangeConstraint::UPPER_BOUND, DNumber(-2, 0)},
        {lin({{2, x}}, LinearTerm::LE, QNumber(3)), false, 0, RangeConstraint::UPPER_BOUND, DNumber(3, 0)},
    };
    int id = 1;
    for (Case& c : cases) {
        // Each case gets its own solver and mappers. Otherwise slack numbers and definitions from
        // earlier cases would carry over and the expected 3 and 1 below would not hold.
        Solver s(false, 0);
        LinearTermMapper m(&tm);
        m.next_var_ = 3;
        ConstraintMapper mapper(&m);
        SCOPED_TRACE(c.t.to_str() + (c.is_int ? " over Int" : " over Real"));
        ASSERT_TRUE(mapper.tell_constraint(&s, id, c.t, c.is_int));
        const RangeConstraint& rc = s.constraints_.find(id)->second;
        EXPECT_EQ(c.var == 0 ? 3 : c.var, rc.var);
        EXPECT_EQ(c.var == 0 ? 1u : 0u, s.equation_ids_.size());
        EXPECT_EQ(c.kind, rc.kind());
        EXPECT_EQ(0, full_cmp(c.bound, rc.bound)) << rc.bound.to_str();
        ++id;
    }
}

TEST_F(MapperFixture, OppositePolynomialsShareOneSlackAndTellItsDefinitionOnce)
{
    // b is -x + y < 1, the same as x - y > -1. It can therefore reuse the slack s = x - y of a: a
    // gives s <= 3 and b gives s > -1, stored as <-1,1>.
    LinearTerm a = lin({{1, 1}, {-1, 2}}, LinearTerm::LE, QNumber(3));
    LinearTerm b = lin({{-1, 1}, {1, 2}}, LinearTerm::LT, QNumber(1));
    ASSERT_TRUE(cm.tell_constraint(&simplex, 1, a, false));
    ASSERT_TRUE(cm.tell_constraint(&simplex, 2, b, false));
    EXPECT_EQ(3, told(1).var);
    EXPECT_EQ(3, told(2).var);
    EXPECT_EQ(RangeConstraint::UPPER_BOUND, told(1).kind());
    EXPECT_EQ(0, full_cmp(DNumber(3, 0), told(1).bound));
    EXPECT_EQ(RangeConstraint::LOWER_BOUND, told(2).kind());
    EXPECT_EQ(0, full_cmp(DNumber(-1, 1), told(2).bound));
    EXPECT_EQ(1u, simplex.equation_ids_.size());
    // Slack definitions have negative ids, which keeps them apart from the positive constraint
    // ids.
    EXPECT_EQ(1u, simplex.equation_ids_.count(-1));
    // The minus sign reports that b is mapped to slack 3 with its polynomial negated.
    EXPECT_EQ(-3, cm.map_constraint(2, b));
    EXPECT_TRUE(cm.is_equation_var(3));
    EXPECT_EQ(-1, cm.get_constraint(3));
    // These are the variables under the slack; the slack itself is not listed.
    EXPECT_EQ((std::vector<int>{1, 2}), cm.get_all_vars());
    // Telling an id again changes nothing.
    EXPECT_FALSE(cm.tell_constraint(&simplex, 2, b, false));
    EXPECT_EQ(4, terms.next_var_);
    // A reuser takes only its bound; the creator takes the slack, its id and the variables after it.
    cm.retract_constraint(&simplex, 2);
    EXPECT_EQ(0u, simplex.constraints_.count(2));
    EXPECT_TRUE(cm.is_equation_var(3));
    // x + y is neither x - y nor its opposite, so it needs a slack of its own, number 4.
    LinearTerm c = lin({{1, 1}, {1, 2}}, LinearTerm::LE, QNumber(0));
    ASSERT_TRUE(cm.tell_constraint(&simplex, 2, c, false));
    EXPECT_EQ(4, told(2).var);
    // Retraction runs in the reverse order of telling. Constraint 1 created slack 3 and goes last,
    // taking the numbering back to 3.
    cm.retract_constraint(&simplex, 2);
    cm.retract_constraint(&simplex, 1);
    EXPECT_FALSE(cm.is_equation_var(3));
    EXPECT_EQ(3, terms.next_var_);
    EXPECT_TRUE(simplex.equation_ids_.empty());
    EXPECT_TRUE(cm.get_all_vars().empty() || cm.get_all_vars().back() < 3);
    // The definition ids came back: the next slack is -1 again.
    ASSERT_TRUE(cm.tell_constraint(&simplex, 1, c, false));
    EXPECT_EQ(-1, cm.get_constraint(3));
}

TEST_F(MapperFixture, ProofLoggingGivesEqualitiesSlacksOfTheirOwnSign)
{
    cm.set_proof_logging(true);
    // Without proof logging x = 3 would be a bound on x itself. With it, the equality gets slack 3
    // and -x != -3 gets slack 4 instead of sharing with the opposite sign. The inequality x <= 3
    // still bounds x directly, so there are two definitions for three constraints.
    LinearTerm eq = lin({{1, 1}}, LinearTerm::EQ, QNumber(3));
    LinearTerm ne = lin({{-1, 1}}, LinearTerm::NE, QNumber(-3));
    LinearTerm le = lin({{1, 1}}, LinearTerm::LE, QNumber(3));
    ASSERT_TRUE(cm.tell_constraint(&simplex, 1, eq, false));
    ASSERT_TRUE(cm.tell_constraint(&simplex, 2, ne, false));
    ASSERT_TRUE(cm.tell_constraint(&simplex, 3, le, false));
    EXPECT_EQ(3, told(1).var);
    EXPECT_EQ(RangeConstraint::EQUAL_BOUND, told(1).kind());
    EXPECT_EQ(4, told(2).var);
    EXPECT_EQ(1, told(3).var);
    EXPECT_EQ(2u, simplex.equation_ids_.size());
}

TEST_F(MapperFixture, ConstantConstraintsShareTheSlackOfTheEmptyPolynomial)
{
    // With no variables these read 0 <= 1, which holds, and 0 < -1, which does not. Neither is
    // decided while being told; both become bounds on one slack.
    LinearTerm a = lin({}, LinearTerm::LE, QNumber(1));
    LinearTerm b = lin({}, LinearTerm::LT, QNumber(-1));
    ASSERT_TRUE(cm.tell_constraint(&simplex, 1, a, false));
    ASSERT_TRUE(cm.tell_constraint(&simplex, 2, b, false));
    EXPECT_EQ(3, told(1).var);
    EXPECT_EQ(3, told(2).var);
    EXPECT_EQ(1u, simplex.equation_ids_.size());
    // Its definition pins it to 0: the second one is infeasible.
    EXPECT_TRUE(simplex.push_constraint(1));
    EXPECT_TRUE(simplex.check(false));
    // The conflict may show up when the bound is pushed or at the check that follows, so either
    // one failing is accepted.
    EXPECT_FALSE(simplex.push_constraint(2) && simplex.check(false));
}

TEST_F(MapperFixture, RetractingWithoutSimplexDropsOnlyTheMappings)
{
    LinearTerm a = lin({{1, 1}, {2, 2}}, LinearTerm::LE, QNumber(3));
    ASSERT_TRUE(cm.tell_constraint(&simplex, 1, a, false));
    // With a null simplex the mapper forgets the slack and gives its number back, while the solver
    // keeps both the definition and the bound. The same solver would then still hold slack 3 under
    // its old meaning.
    cm.retract_constraint(nullptr, 1);
    EXPECT_FALSE(cm.is_equation_var(3));
    EXPECT_EQ(3, terms.next_var_);
    EXPECT_EQ(1u, simplex.equation_ids_.size());
    EXPECT_EQ(1u, simplex.constraints_.count(1));
}

// Polynomials that differ only in their constant must find the same entry, so the constant 9
// affects neither hash nor equality. Adding x4 to b then cancels its -1, leaving 2*x1 against 2*x1
// - x4, and the two differ.
TEST(ConstraintMapperHash, LooksOnlyAtCoefficients)
{
    Equation a, b;
    a.add_var(QNumber(2), 1);
    a.add_var(QNumber(-1), 4);
    b = a;
    b.add_const(QNumber(9));
    ConstraintMapper::Equation_hash_eq h;
    EXPECT_EQ(h(&a), h(&b));
    EXPECT_TRUE(h(&a, &b));
    b.add_var(QNumber(1), 4);
    EXPECT_FALSE(h(&a, &b));
}

} // namespace
} // namespace la
} // namespace bron
