/*
 * Runs single operator encoders on hand-built terms and compares the constraints they emit with
 * terms built through the same manager. The fixture holds the output list and the set of fresh
 * constants; each run clears the first and adds to the second. Fresh constants and several helper
 * functions are looked up by their generated names, so the encoder has to run on a term before a
 * test asks for them. For the longer encodings only counts and chosen parts are checked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "preprocess/operator_encoders.h"
#include "preprocess/encoder_fixture.h"
#include "terms/term_manager.h"

namespace bron {
namespace test {
namespace {

class OperatorEncodersTest : public EncoderFixture {
protected:
    OperatorEncodersTest()
    {
        w = var("w", m.get_integer_type());
    }
    // Looks up, and does not create, the constant named from the word and the id of t: for id 17,
    // .int_mod_x_17. Call it only after run has encoded t.
    const Term_* fresh_int(const std::string& word, const Term_* t)
    {
        return m.make_constant(m.get_symbol("." + word + std::to_string(t->get_id())));
    }
    // Runs the encoder on t; the constraints it produced, as text.
    bool run(ConstraintEncoder::enc_fun& f, const Term_* t)
    {
        // The set added is not cleared, so a second run on the same term shows whether new
        // constants appear.
        out.clear();
        return f(&m, t, out, added);
    }
    std::vector<std::string> shown() const
    {
        std::vector<std::string> v;
        for (const Term_* k : out) {
            v.push_back(show(k));
        }
        return v;
    }

    const Term_* w;
    std::vector<const Term_*> out;
    hsh::HashSet<const Term_*> added;
};

TEST_F(OperatorEncodersTest, CongruenceSharesXAndBoundsY)
{
    IntModCongrEncoder enc;
    const Term_* t = m.make_int_modular_congruence(QNumber(3), x, y);
    EXPECT_TRUE(run(enc, t));
    const Term_* X = fresh_int("int_mod_x_", t);
    const Term_* Y = fresh_int("int_mod_y_", t);
    // For y = 1, x = 7 is congruent: X = 2 and s = 7. x = 8 is not, and needs Y = 1 on top of the
    // same s; the bounds 1 and 2 keep Y from being 0 or 3.
    const Term_* s = m.make_plus(y, m.make_times(num(3), X));
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], m.make_or(m.make_not(t), m.make_equal(x, s)));
    EXPECT_EQ(out[1], m.make_or(t, m.make_equal(x, m.make_plus(Y, s))));
    EXPECT_EQ(out[2], m.make_leq(num(1), Y));
    EXPECT_EQ(out[3], m.make_leq(Y, num(2)));
    EXPECT_EQ(added.size(), 2u);
    EXPECT_EQ(added.count(X) + added.count(Y), 2u);

    // A second encoding finds the same constants.
    EXPECT_TRUE(run(enc, t));
    EXPECT_EQ(out[2], m.make_leq(num(1), Y));
    EXPECT_EQ(added.size(), 2u);
}

TEST_F(OperatorEncodersTest, FloorBoundsItsValue)
{
    FloorEncoder enc;
    const Term_* r = var("r", m.get_rational_type());
    const Term_* t = m.make_floor(r);
    EXPECT_TRUE(run(enc, t));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], m.make_leq(t, r));
    // Says r < t + 1. For r = 5/2, t = 2 meets both bounds, t = 1 fails this one and t = 3 fails
    // the first.
    EXPECT_EQ(out[1], m.make_not(m.make_leq(m.make_plus(t, num(1)), r)));
}

TEST_F(OperatorEncodersTest, ProductsOverIteFactors)
{
    TimesIteEncoder enc;
    const Term_* t = m.make_times(ite(c, num(2), num(3)), z);
    // False does not mean that nothing was produced: two constraints come with it.
    EXPECT_FALSE(run(enc, t));
    ASSERT_EQ(out.size(), 2u);
    // The else leaf first; the double negation as make_not builds it.
    EXPECT_EQ(out[0], m.make_or(m.make_not(m.make_not(c)), m.make_equal(t, m.make_times(num(3), z))));
    EXPECT_EQ(out[1], m.make_or(m.make_not(c), m.make_equal(t, m.make_times(num(2), z))));

    EXPECT_FALSE(run(enc, m.make_times(ite(c, num(2), w), z)));
    EXPECT_TRUE(out.empty());

    const Term_* f1 = ite(c, num(2), num(3));
    const Term_* f2 = ite(d, num(4), num(5));
    const Term_* both = m.make_times(f1, f2);
    EXPECT_FALSE(run(enc, both));
    // The factors are read back from the product, as the manager may have reordered them. Each is
    // split in turn while the other stays whole, so the four constraints are two per factor, not
    // one per pair of leaves.
    const Term_* first = both->get_child(0);
    const Term_* second = both->get_child(1);
    const Term_* fc = first->get_child(0);
    const Term_* sc = second->get_child(0);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], m.make_or(m.make_not(m.make_not(fc)),
                                m.make_equal(both, m.make_times(first->get_child(2), second))));
    EXPECT_EQ(out[1], m.make_or(m.make_not(fc), m.make_equal(both, m.make_times(first->get_child(1), second))));
    EXPECT_EQ(out[2], m.make_or(m.make_not(m.make_not(sc)),
                                m.make_equal(both, m.make_times(second->get_child(2), first))));
    EXPECT_EQ(out[3], m.make_or(m.make_not(sc), m.make_equal(both, m.make_times(second->get_child(1), first))));

    // An inner if-then-else met twice gives up.
    const Term_* inner = ite(d, num(1), num(2));
    const Term_* e = var("e", m.get_bool_type());
    EXPECT_FALSE(run(enc, m.make_times(ite(c, ite(e, inner, num(7)), inner), z)));
    EXPECT_TRUE(out.empty());

    std::vector<const Term_*> paths;
    std::vector<const Term_*> leaves;
    // Paths and leaves run in parallel, else branch first, so the leaf 3 comes with not c and not
    // d.
    EXPECT_TRUE(TimesIteEncoder::collect_terminals(&m, ite(c, num(1), ite(d, num(2), num(3))), paths, leaves));
    EXPECT_EQ(leaves, (std::vector<const Term_*>{num(3), num(2), num(1)}));
    EXPECT_EQ(paths[0], m.make_and(m.make_not(c), m.make_not(d)));
    EXPECT_EQ(paths[1], m.make_and(m.make_not(c), d));
    EXPECT_EQ(paths[2], c);
}

TEST_F(OperatorEncodersTest, IntToBvOfANonNegativeNumeralKeepsOneCase)
{
    IntToBvEncoder enc;
    // Built without the simplifier, which would fold it to a numeral.
    const Term_* T = m.do_make_term(m.make_int_to_bv_symbol(2), {num(5)});
    EXPECT_TRUE(run(enc, T));
    const Term_* Y = fresh_int("int2bv_y_", T);
    EXPECT_EQ(added.count(Y), 1u);
    // 0 <= Y, two clauses per bit of T and of -T, then the x >= 0 case alone.
    ASSERT_EQ(out.size(), 1u + 4u + 4u + 1u);
    EXPECT_EQ(out[0], m.make_leq(num(0), Y));
    // Index 9 follows the 1 + 4 + 4 constraints before it. It is a bare equality, since 0 <= 5
    // needs no guard.
    EXPECT_EQ(m.get_tag(out[9]->get_symbol()), SymbolTag::EQ);

    const Term_* U = m.make_int_to_bv(2, x);
    EXPECT_TRUE(run(enc, U));
    EXPECT_EQ(out.size(), 1u + 4u + 4u + 2u);
    // The last clause holds at once when 0 <= x, so it is the one that constrains negative x.
    EXPECT_EQ(out.back()->get_child(0), m.make_leq(num(0), x));
}

TEST_F(OperatorEncodersTest, IntFromBvSumsTheBits)
{
    const Term_* b = var("b", m.get_bv_type(3));
    IntFromBvEncoder ubv(SymbolTag::INT_FROM_UBV);
    EXPECT_TRUE(run(ubv, m.make_int_from_ubv(b)));
    EXPECT_EQ(out.size(), 3u * 2u + 1u);
    EXPECT_EQ(ubv.get_tag(), SymbolTag::INT_FROM_UBV);
    IntFromBvEncoder sbv(SymbolTag::INT_FROM_SBV);
    EXPECT_TRUE(run(sbv, m.make_int_from_sbv(b)));
    EXPECT_EQ(out.size(), 2u * 3u * 2u + 2u);
    EXPECT_TRUE(added.empty());
}

TEST_F(OperatorEncodersTest, BvDivisionByZeroIsAFunctionPerOperatorAndWidth)
{
    const Term_* a = var("a", m.get_bv_type(4));
    const Term_* b = var("b", m.get_bv_type(4));
    BvDivEncoder udiv(SymbolTag::BV_UDIV);
    BvDivEncoder srem(SymbolTag::BV_SREM);
    EXPECT_FALSE(run(udiv, m.make_bv_udiv(a, m.make_bv_number(QNumber(3), 4))));
    EXPECT_TRUE(out.empty());

    const Term_* t = m.make_bv_udiv(a, b);
    EXPECT_FALSE(run(udiv, t));
    const Symbol* f = m.get_symbol(".uf.SymbolTag::BV_UDIV.4");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(out.size(), 1u);
    // Only the value at b = 0 is stated; for other divisors the clause holds at once.
    EXPECT_EQ(out[0], m.make_or(m.make_not(m.make_equal(b, m.make_bv_number(QNumber(0), 4))),
                                m.make_equal(t, m.make_uninterpreted_function(f, {a}))));
    EXPECT_EQ(udiv.get_uf_div(&m, 4), f);
    EXPECT_NE(srem.get_uf_div(&m, 4), f);
    const Symbol* g4 = srem.get_uf_div(&m, 4);
    // The width is part of the name because a function of a 4-bit argument cannot take an 8-bit
    // one.
    const Symbol* g8 = srem.get_uf_div(&m, 8);
    EXPECT_EQ(g4, m.get_symbol(".uf.SymbolTag::BV_SREM.4"));
    EXPECT_EQ(g8, m.get_symbol(".uf.SymbolTag::BV_SREM.8"));
}

TEST_F(OperatorEncodersTest, FpMinMaxOfOppositeZeros)
{
    const DataType* fp = m.get_fp_type(3, 4);
    const Term_* a = var("fa", fp);
    const Term_* b = var("fb", fp);
    FpMinMaxEncoder min(SymbolTag::FP_MIN);
    const Term_* t = m.make_fp_min(a, b);
    EXPECT_TRUE(run(min, t));
    const Symbol* g = m.get_symbol(".uf.SymbolTag::FP_MIN.3_4");
    ASSERT_NE(g, nullptr);
    const Term_* u = m.make_uninterpreted_function(g, {a, b});
    ASSERT_EQ(out.size(), 2u);
    // Only the equation is checked here, not the guard before it. Where the equation applies, the
    // next constraint makes t a zero and leaves its sign open.
    EXPECT_EQ(out[0]->get_child(1), m.make_equal(t, u));
    EXPECT_EQ(out[1], m.make_fp_iszero(u));

    // A non-zero constant operand rules the case out.
    const Term_* one = m.make_fp_bits_number(QNumber(0x30), 3, 4);
    EXPECT_FALSE(run(min, m.make_fp_min(one, b)));
    EXPECT_TRUE(out.empty());
    FpMinMaxEncoder max(SymbolTag::FP_MAX);
    EXPECT_TRUE(run(max, m.make_fp_max(a, b)));
    EXPECT_NE(m.get_symbol(".uf.SymbolTag::FP_MAX.3_4"), nullptr);
}

} // namespace
} // namespace test
} // namespace bron
