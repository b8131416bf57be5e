// Linear terms (relations, truth, text) and the mapper from atoms to them.
#include <gtest/gtest.h>

#include <sstream>

#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/la/linear_term_mapper.h"
#include "theories/la/model_mutation.h"
#include "theory/theory_eq.h"

namespace bron {
namespace la {
namespace {

using Op = LinearTerm::op;

// Checks the translation of arithmetic atoms into a sum of products, a relation and a constant on
// the right, and the bookkeeping that ties the results to ids. Relations are tested first on
// hand-built linear terms; the mapper tests then compare the text of translated atoms with
// expected strings. Variables and constraints are numbered from 1 in order of first use, so the
// expected texts depend on the order of translation. Releasing ids, or failing halfway, must
// return the counters to their earlier values.
TEST(LinearTerm, InvertAndFlip)
{
    // Inverting negates a relation (not < is >=), while flipping swaps its sides (a < b is b > a).
    // The first and last rows pin the values outside the real relations: NONE inverts to itself
    // but flips to EQ, and an unknown value gives EQ for both.
    struct Case {
        Op op, inverted, flipped;
    } cases[] = {
        {LinearTerm::NONE, LinearTerm::NONE, LinearTerm::EQ}, {LinearTerm::LT, LinearTerm::GE, LinearTerm::GT},
        {LinearTerm::LE, LinearTerm::GT, LinearTerm::GE},     {LinearTerm::EQ, LinearTerm::NE, LinearTerm::EQ},
        {LinearTerm::NE, LinearTerm::EQ, LinearTerm::NE},     {LinearTerm::GE, LinearTerm::LT, LinearTerm::LE},
        {LinearTerm::GT, LinearTerm::LE, LinearTerm::LT},     {static_cast<Op>(9), LinearTerm::EQ, LinearTerm::EQ},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LinearTerm::invert_op(c.op), c.inverted) << c.op;
        EXPECT_EQ(LinearTerm::flip_op(c.op), c.flipped) << c.op;
        // Applying either twice gives the relation back only from LT to GT; NONE flips to EQ and
        // stays there.
        if (c.op >= LinearTerm::LT && c.op <= LinearTerm::GT) {
            EXPECT_EQ(LinearTerm::invert_op(LinearTerm::invert_op(c.op)), c.op);
            EXPECT_EQ(LinearTerm::flip_op(LinearTerm::flip_op(c.op)), c.op);
        }
    }
}

TEST(LinearTerm, TruthWithoutProductsAndText)
{
    // Per relation: truth at constant 0 and at -1, and the text without products at -1.
    struct Case {
        Op op;
        bool true_at_0, true_at_minus_1;
        const char* text;
    } cases[] = {
        {LinearTerm::LT, false, false, " < -1"}, {LinearTerm::LE, true, false, " <= -1"},
        {LinearTerm::EQ, true, false, " = -1"},  {LinearTerm::NE, false, true, "!( = -1)"},
        {LinearTerm::GE, true, true, " >= -1"},  {LinearTerm::GT, false, true, " > -1"},
    };
    for (const Case& c : cases) {
        LinearTerm t;
        t.relation = c.op;
        // With no products the sum is 0, so the term reads 0 op constant. At constant -1, 0 < -1
        // is false and 0 >= -1 is true.
        EXPECT_EQ(t.is_true(), c.true_at_0) << c.op;
        EXPECT_EQ(t.is_false(), !c.true_at_0) << c.op;
        t.constant = QNumber(-1L);
        EXPECT_EQ(t.is_true(), c.true_at_minus_1) << c.op;
        EXPECT_EQ(t.is_false(), !c.true_at_minus_1) << c.op;
        EXPECT_EQ(t.to_str(), c.text);
        t.sum.add_var(QNumber(2L), 4);
        EXPECT_FALSE(t.is_true() || t.is_false()) << "products make it neither";
    }
    LinearTerm none;
    // Without a relation a term is neither true nor false, even when it has no products.
    EXPECT_FALSE(none.is_true() || none.is_false());
    none.relation = static_cast<Op>(17);
    EXPECT_EQ(none.to_str(), " ? 0");

    LinearTerm le;
    le.relation = LinearTerm::LE;
    le.sum.add_var(QNumber(-2L), 3);
    // x1 is added after x3 but printed first: the text follows variable numbers, not the order of
    // insertion.
    le.sum.add_var(QNumber(1L), 1);
    le.constant = QNumber(5L, 2L);
    EXPECT_EQ(le.to_str(), "1*x1 + -2*x3 <= 5/2");
    LinearTerm ne;
    ne.relation = LinearTerm::NE;
    ne.sum.add_var(QNumber(1L), 2);
    ne.sum.add_var(QNumber(-1L), 4);
    std::ostringstream out;
    out << ne;
    EXPECT_EQ(out.str(), "!(1*x2 + -1*x4 = 0)");
    LinearTerm copy = le; // deep copy
    copy.sum.add_var(QNumber(7L), 9);
    EXPECT_EQ(le.to_str(), "1*x1 + -2*x3 <= 5/2");
}

// The mapper is given the address of tm, so tm must be declared before it. Each test gets a new
// pair, which is why variable and constraint numbers can be written out as constants.
class MapperTest : public ::testing::Test {
protected:
    Term_ const* var(const char* name, bool integer)
    {
        return tm.make_constant(tm.make_symbol(name, integer ? tm.get_integer_type() : tm.get_rational_type()));
    }
    Term_ const* num(long n, long d = 1) { return tm.make_number(QNumber(n, d)); }

    TermManager tm;
    LinearTermMapper m{&tm};
};

TEST_F(MapperTest, AtomsBecomeLinearTerms)
{
    // The same atoms are translated over both types because integers allow tighter bounds. Each
    // pass has its own manager and mapper, so x can have a different type and is variable 1 both
    // times.
    for (bool integer : {true, false}) {
        TermManager tm2;
        LinearTermMapper mapper(&tm2);
        auto v = [&](const char* n) {
            return tm2.make_constant(tm2.make_symbol(n, integer ? tm2.get_integer_type() : tm2.get_rational_type()));
        };
        auto number = [&](long n, long d) { return tm2.make_number(QNumber(n, d)); };
        Term_ const* x = v("x");
        ASSERT_EQ(mapper.variable(x, false), 1);
        // Over the integers a strict bound moves to the next integer: not (3 <= x) is -x > -3,
        // hence -x >= -2. A fractional bound is rounded down: -x <= -5/2 becomes -x <= -3, that is
        // x >= 3. The bound is not divided by the coefficient, so 2*x <= 5 stays as it is.
        struct Case {
            Term_ const* atom;
            bool negated;
            const char* over_int;
            const char* over_real;
        } cases[] = {
            {tm2.make_leq(number(3, 1), x), true, "-1*x1 >= -2", "-1*x1 > -3"},                 // x < 3
            {tm2.make_leq(x, number(3, 1)), true, "1*x1 >= 4", "1*x1 > 3"},                     // x > 3
            {tm2.make_leq(number(5, 1), tm2.make_times(number(2, 1), x)), true, "-2*x1 >= -4", "-2*x1 > -5"},
            {tm2.make_leq(x, number(5, 2)), false, "1*x1 <= 2", "1*x1 <= 5/2"},
            {tm2.make_leq(number(5, 2), x), false, "-1*x1 <= -3", "-1*x1 <= -5/2"},             // x >= 5/2
            {tm2.make_leq(tm2.make_times(number(2, 1), x), number(5, 1)), false, "2*x1 <= 5", "2*x1 <= 5"},
            {tm2.make_leq(x, number(2, 1)), true, "1*x1 >= 3", "1*x1 > 2"},                     // not(x <= 2)
            {tm2.make_equal(x, number(2, 1)), true, "!(1*x1 = 2)", "!(1*x1 = 2)"},
        };
        for (const Case& c : cases) {
            LinearTerm t = mapper.make_linear(c.atom, c.negated);
            EXPECT_EQ(t.to_str(), integer ? c.over_int : c.over_real) << c.atom->to_str();
            EXPECT_EQ(t.term, c.atom);
            EXPECT_EQ(t.negated, c.negated);
        }
    }
}

TEST_F(MapperTest, SumsAndProductsByNumbersFold)
{
    Term_ const* x = var("x", false);
    Term_ const* y = var("y", false);
    // x + y <= 3: the second argument is translated first.
    LinearTerm t = m.make_linear(tm.make_leq(tm.make_plus(x, y), num(3)), false);
    // A second argument of true only looks the variable up, and gives 0 for a term without one;
    // false creates it when needed.
    EXPECT_EQ(m.variable(y, true), 1);
    EXPECT_EQ(m.variable(x, true), 2);
    EXPECT_EQ(t.to_str(), "1*x1 + 1*x2 <= 3");
    // 3*(x + 1) = y + 2 is 3x - y = -1.
    t = m.make_linear(tm.make_equal(tm.make_times(num(3), tm.make_plus(x, num(1))), tm.make_plus(y, num(2))), false);
    EXPECT_EQ(t.to_str(), "-1*x1 + 3*x2 = -1");
    // x - x <= 1 has no products left.
    t = m.make_linear(tm.make_leq(tm.make_plus(x, tm.make_times(num(-1), x)), num(1)), false);
    // Cancelled products must be removed rather than kept with coefficient 0, because truth is
    // decided only for an empty sum. Here 0 <= 1 remains.
    EXPECT_EQ(t.sum.size(), 0u);
    EXPECT_TRUE(t.is_true());
    // An arithmetic term: value is sum minus constant.
    t = m.make_linear(tm.make_plus(x, num(3)), false);
    EXPECT_EQ(t.to_str(), "1*x2 ? -3");
}

TEST_F(MapperTest, NonLinearProductsGetOneVariable)
{
    Term_ const* x = var("x", false);
    Term_ const* y = var("y", false);
    Term_ const* xy = tm.make_times(x, y);
    // The product of two variables is treated as one opaque variable beside x.
    m.make_linear(tm.make_leq(tm.make_plus(xy, x), num(0)), false);
    const int v = m.variable(xy, true);
    EXPECT_EQ(m.nonlinear_vars_, std::vector<int>{v});
    m.make_linear(tm.make_leq(xy, num(7)), false);
    // Meeting the product again reuses its variable and must not list it a second time.
    EXPECT_EQ(m.nonlinear_vars_, std::vector<int>{v});
    // Releases v itself as well as anything above it, and the list of nonlinear variables has to
    // shrink along with it.
    m.free_vars_upto(v);
    EXPECT_TRUE(m.nonlinear_vars_.empty());
    EXPECT_EQ(m.term(v), nullptr);
}

TEST_F(MapperTest, IdsAndVariablesGoBackInStackOrder)
{
    std::ostringstream log;
    Logger logger;
    logger.out = &log;
    logger.verbosity = 2;
    logger.enable_section("MAPPER");
    m.set_logger(&logger);
    Term_ const* x = var("x", false);
    Term_ const* atom = tm.make_leq(x, num(1));
    LinearTerm out;
    EXPECT_EQ(m.map_term(atom, false, &out, true), 1);
    // The same atom with the same sign keeps its id; the negation is a constraint of its own and
    // gets the next one. The linear term may be left out by passing null.
    EXPECT_EQ(m.map_term(atom, false, &out, true), 1);
    EXPECT_EQ(m.map_term(atom, true, nullptr, true), 2);
    EXPECT_EQ(m.constraint_to_lit(2), TheoryLit(atom, true));
    EXPECT_EQ(m.lit_to_constraint(TheoryLit(atom, false)), 1);
    // The term can be recovered from the id, though no output was asked for when it was mapped:
    // not (x <= 1) is x > 1.
    EXPECT_EQ(m.linear_term(2).to_str(), "1*x1 > 1");
    EXPECT_EQ(log.str(),
              "MAPPER - term: " + atom->to_str() + " mapped to: 1*x1 <= 1 (constr: 1)\nMAPPER - term: (not " +
                  atom->to_str() + ") mapped to: NULL (constr: 2)\n")
        << "one line per new id";
    EXPECT_TRUE(m.is_mapped(atom));
    // One call releases the ids of both signs, so the counter drops from 3 to 1.
    m.unmap_term(atom);
    EXPECT_EQ(m.next_constraint_, 1);
    EXPECT_FALSE(m.is_mapped(atom));
    // 0 stands for no constraint, and an empty literal for an id that was released or never given
    // out.
    EXPECT_EQ(m.lit_to_constraint(TheoryLit(atom, false)), 0);
    EXPECT_EQ(m.constraint_to_lit(1), TheoryLit());
    EXPECT_EQ(m.constraint_to_lit(500), TheoryLit());

    // get_linear does not keep variables it had to make.
    Term_ const* z = var("z", false);
    EXPECT_FALSE(m.get_linear(tm.make_plus(x, z), out));
    // z had no variable, so the sum cannot be expressed with the existing ones; the one made on
    // the way is dropped and the counter stays at 2.
    EXPECT_EQ(m.next_var_, 2);
    EXPECT_TRUE(m.get_linear(tm.make_plus(x, x), out));
    EXPECT_EQ(out.to_str(), "2*x1 ? 0");
    // The argument becomes the next variable number even when it lies above the current one;
    // variable 1 is below it and keeps its term.
    m.free_vars_upto(7);
    EXPECT_EQ(m.next_var_, 7);
    EXPECT_EQ(m.term(1), x);
}

TEST_F(MapperTest, InterfaceEqualities)
{
    Term_ const* x = var("x", false);
    Term_ const* y = var("y", false);
    TheoryEq eq(x, y);
    LinearTerm out;
    EXPECT_EQ(m.map_teq(&eq, &out), 1);
    EXPECT_EQ(out.relation, LinearTerm::EQ);
    // The equality becomes x - y = 0, with one product for each side.
    EXPECT_EQ(out.sum.size(), 2u);
    // Mapping the same equality again finds the existing id, and needs no output term.
    EXPECT_EQ(m.map_teq(&eq, nullptr), 1);
    m.unmap_teq(&eq);
    EXPECT_EQ(m.next_constraint_, 1);
    // The first id fills the upper half and the second is added: ids 3 and 5 give 3 * 2^32 + 5, so
    // the order of the sides matters.
    EXPECT_EQ(LinearTermMapper::TEqKeyHash()(LinearTermMapper::TEqKey{x, y}), (x->get_id() << 32) + y->get_id());
}

TEST_F(MapperTest, ErrorsGiveBackWhatTheyTook)
{
    Term_ const* p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    const DataType* u = tm.get_simple_type("U", false);
    Term_ const* a = tm.make_constant(tm.make_symbol("a", u));
    Term_ const* b = tm.make_constant(tm.make_symbol("b", u));
    const DataType* rrr = tm.get_function_type({tm.get_rational_type(), tm.get_rational_type()}, tm.get_rational_type());
    const Symbol* odd_plus = tm.add_interpreted_symbol("oddplus", rrr, SymbolTag::PLUS);
    Term_ const* x = var("x", false);
    Term_ const* fresh = var("fresh", false);
    Term_ const* odd = tm.make_term(odd_plus, {x, x});
    struct Case {
        Term_ const* atom;
        std::string message;
    } cases[] = {
        {p, "unsupported symbol: p"},
        {tm.make_equal(a, b), "unknown term type: " + b->to_str()}, // the second argument comes first
        // fresh gets a variable before the odd sum fails: it is given back.
        {tm.make_leq(tm.make_plus(odd, fresh), num(0)), "unsupported term: " + odd->to_str()},
    };
    // All cases share one mapper, so anything left behind by one failure would also upset the
    // next.
    for (const Case& c : cases) {
        LinearTerm out;
        try {
            m.map_term(c.atom, false, &out, true);
            ADD_FAILURE() << "no error for " << c.atom->to_str();
        } catch (const LinearTermMapper::error& e) {
            EXPECT_EQ(e.what(), c.message);
        }
        // Both counters must be back at 1. In the last case the second argument, fresh, is
        // translated first and takes variable 1 before the odd sum throws, so looking it up has to
        // give 0 again.
        EXPECT_EQ(m.next_constraint_, 1);
        EXPECT_EQ(m.next_var_, 1);
        EXPECT_FALSE(m.is_mapped(c.atom));
        EXPECT_EQ(m.variable(fresh, true), 0);
    }
}

#if BRON_LINUX_BUILD
TEST_F(MapperTest, DivisionIsForeign)
{
    Term_ const* x = var("x", false);
    Term_ const* y = var("y", false);
    Term_ const* d = tm.make_term(tm.get_rat_divide_symbol(), {x, y});
    LinearTerm t = m.make_linear(tm.make_leq(d, num(1)), false);
    // The whole quotient is variable 1; x and y inside it get no products of their own.
    EXPECT_EQ(t.to_str(), "1*x1 <= 1");
    EXPECT_EQ(m.term(1), d);
}
#endif

TEST_F(MapperTest, IntVarTestReadsTheTermsType)
{
    const int vi = m.variable(var("i", true), false);
    const int vr = m.variable(var("r", false), false);
    IntVarTest test{&tm, &m};
    EXPECT_TRUE(test(vi));
    EXPECT_FALSE(test(vr));
    // A number with no term behind it counts as not integer instead of failing.
    EXPECT_FALSE(test(99));
}

} // namespace
} // namespace la
} // namespace bron
