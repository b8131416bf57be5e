/*
 * Builds floating-point and integer-conversion terms through the term manager and checks what its
 * builders return: a folded value, a term with reordered operands or an application left as it
 * stands. The fixture makes the shared operands anew for each test, and the tests call the
 * builders directly, so the simplification has to happen while a term is being built. Results are
 * compared as printed text where the value matters, and by pointer where the very same term must
 * come back, which relies on the manager sharing equal terms.
 */
#include <functional>

#include "simpl_fixture.h"

namespace bron {
namespace test {
namespace {

// Single-precision bit patterns.
constexpr long kOne = 0x3F800000;
constexpr long kTwo = 0x40000000;
constexpr long kThree = 0x40400000;
constexpr long kFour = 0x40800000;
// Halfway between 2 and 3, so ties-to-even has to pick 2, where a tie rounded away from zero would
// give 3.
constexpr long kTwoAndHalf = 0x40200000;
constexpr long kMinusOne = 0xBF800000;
// Toward zero this becomes -1, while rounding down would give -2, so the case using it tells the
// two modes apart.
constexpr long kMinusOneAndHalf = 0xBFC00000;
constexpr long k255 = 0x437F0000;
constexpr long kPlusZero = 0;
// Only the sign bit, bit 31, is set; exponent and fraction are those of +0.
constexpr long kMinusZero = 0x80000000;

class FpSimplTest : public SimplFixture {
protected:
    FpSimplTest()
    {
        // f is made before g so that it gets the smaller id. LeftUnfolded relies on this when it
        // expects f as the first operand of an equality built from g and f.
        f = var("f", m.get_fp_type(8, 23));
        g = var("g", m.get_fp_type(8, 23));
        rm_var = var("rm", m.get_fprounding_type());
        rne = m.make_fprounding_even();
        rtz = m.make_fprounding_zero();
        nan = m.make_fp_nan(8, 23);
    }

    // Takes the raw encoding and not the numeric value: fp(kOne) is 1.0, but fp(1) is the smallest
    // positive subnormal.
    const Term_* fp(long bits) { return m.make_fp_bits_number(QNumber(bits), 8, 23); }
    const Term_* bv(long v, unsigned long w) { return m.make_bv_number(QNumber(v), w); }

    const Term_* f;
    const Term_* g;
    const Term_* rm_var;
    const Term_* rne;
    const Term_* rtz;
    const Term_* nan;
};

// Both sides are closures, so a case's terms are built only when the loop reaches it. They use the
// fixture through its this pointer and must not outlive it.
struct Case {
    const char* what;
    std::function<const Term_*()> build;
    std::function<const Term_*()> expected;
};

TEST_F(FpSimplTest, Folding)
{
    // Min and max drop a NaN operand in favour of the number, the two zeros are equal with neither
    // less than the other, and NaN is neither negative nor positive. The byte 255_8 reads as -1
    // when signed and as 255 when unsigned; -1.5 toward zero is -1, which is 255_8 again.
    std::vector<Case> cases = {
        {"add", [&] { return m.make_fp_add(rne, fp(kOne), fp(kTwo)); }, [&] { return fp(kThree); }},
        {"sub", [&] { return m.make_fp_sub(rne, fp(kOne), fp(kTwo)); }, [&] { return fp(kMinusOne); }},
        {"mul", [&] { return m.make_fp_mul(rne, fp(kTwo), fp(kTwo)); }, [&] { return fp(kFour); }},
        {"div", [&] { return m.make_fp_div(rne, fp(kFour), fp(kTwo)); }, [&] { return fp(kTwo); }},
        {"sqrt", [&] { return m.make_fp_sqrt(rne, fp(kFour)); }, [&] { return fp(kTwo); }},
        {"round to integral, ties to even", [&] { return m.make_fp_round_to_int(rne, fp(kTwoAndHalf)); },
         [&] { return fp(kTwo); }},
        {"neg", [&] { return m.make_fp_neg(fp(kOne)); }, [&] { return fp(kMinusOne); }},
        {"abs", [&] { return m.make_fp_abs(fp(kMinusOne)); }, [&] { return fp(kOne); }},
        {"neg of NaN", [&] { return m.make_fp_neg(nan); }, [&] { return nan; }},
        {"abs of NaN", [&] { return m.make_fp_abs(nan); }, [&] { return nan; }},
        {"min", [&] { return m.make_fp_min(fp(kTwo), fp(kOne)); }, [&] { return fp(kOne); }},
        {"max", [&] { return m.make_fp_max(fp(kTwo), fp(kOne)); }, [&] { return fp(kTwo); }},
        {"min with NaN", [&] { return m.make_fp_min(nan, fp(kOne)); }, [&] { return fp(kOne); }},
        {"max with NaN", [&] { return m.make_fp_max(fp(kOne), nan); }, [&] { return fp(kOne); }},
        {"eq of zeros", [&] { return m.make_fp_equal(fp(kPlusZero), fp(kMinusZero)); }, [&] { return m.make_true(); }},
        {"eq of NaN", [&] { return m.make_fp_equal(nan, nan); }, [&] { return m.make_false(); }},
        {"lt of zeros", [&] { return m.make_fp_lt(fp(kMinusZero), fp(kPlusZero)); }, [&] { return m.make_false(); }},
        {"le of zeros", [&] { return m.make_fp_le(fp(kMinusZero), fp(kPlusZero)); }, [&] { return m.make_true(); }},
        {"isneg -0", [&] { return m.make_fp_isneg(fp(kMinusZero)); }, [&] { return m.make_true(); }},
        {"ispos +0", [&] { return m.make_fp_ispos(fp(kPlusZero)); }, [&] { return m.make_true(); }},
        {"isneg NaN", [&] { return m.make_fp_isneg(nan); }, [&] { return m.make_false(); }},
        {"ispos NaN", [&] { return m.make_fp_ispos(nan); }, [&] { return m.make_false(); }},
        {"isnan", [&] { return m.make_fp_isnan(nan); }, [&] { return m.make_true(); }},
        {"isinf", [&] { return m.make_fp_isinf(m.make_fp_minus_inf(8, 23)); }, [&] { return m.make_true(); }},
        {"iszero", [&] { return m.make_fp_iszero(fp(kMinusZero)); }, [&] { return m.make_true(); }},
        {"issubnormal", [&] { return m.make_fp_issubnormal(fp(1)); }, [&] { return m.make_true(); }},
        {"isnormal", [&] { return m.make_fp_isnormal(fp(kOne)); }, [&] { return m.make_true(); }},
        {"cast to the own format", [&] { return m.make_fp_cast(8, 23, rm_var, f); }, [&] { return f; }},
        {"cast to double", [&] { return m.make_fp_cast(11, 52, rne, fp(kOne)); },
         [&] { return m.make_fp_bits_number(QNumber(0x3FF0000000000000L), 11, 52); }},
        {"to_bv toward zero", [&] { return m.make_fp_to_bv(8, rtz, fp(kMinusOneAndHalf)); },
         [&] { return bv(255, 8); }},
        {"from signed 255_8", [&] { return m.make_fp_from_sbv(8, 23, rne, bv(255, 8)); },
         [&] { return fp(kMinusOne); }},
        {"from unsigned 255_8", [&] { return m.make_fp_from_ubv(8, 23, rne, bv(255, 8)); },
         [&] { return fp(k255); }},
        {"as IEEE bit-vector", [&] { return m.make_fp_as_ieeebv(fp(kOne)); }, [&] { return bv(kOne, 32); }},
        {"from IEEE bit-vector", [&] { return m.make_fp_from_ieeebv(8, 23, bv(kOne, 32)); },
         [&] { return fp(kOne); }},
        {"half precision add", [&] { return m.make_fp_add(rne, m.make_fp_bits_number(QNumber(0x3C00), 5, 10),
                                                           m.make_fp_bits_number(QNumber(0x3C00), 5, 10)); },
         [&] { return m.make_fp_bits_number(QNumber(0x4000), 5, 10); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(show(c.build()), show(c.expected())) << c.what;
    }
}

TEST_F(FpSimplTest, LeftUnfolded)
{
    // A symbolic rounding mode: not folded, operands in id order.
    const Term_* one = fp(kOne);
    // Made after one, so it has the larger id; the sum below gets the two in the wrong order on
    // purpose.
    const Term_* two = fp(kTwo);
    const Term_* sum = m.make_fp_add(rm_var, two, one);
    // Child 0 is the rounding mode, so the two summands to compare are children 1 and 2.
    ASSERT_EQ(sum->get_arity(), 3u);
    EXPECT_LT(sum->get_child(1)->get_id(), sum->get_child(2)->get_id());
    EXPECT_EQ(m.make_fp_add(rm_var, one, two), sum);
    // Zeros of opposite signs have no unique minimum or maximum.
    for (auto ab : {std::make_pair(kPlusZero, kMinusZero), std::make_pair(kMinusZero, kPlusZero)}) {
        // An arity of 2 shows that the application is still there, since a folded result would be
        // a plain number.
        EXPECT_EQ(m.make_fp_min(fp(ab.first), fp(ab.second))->get_arity(), 2u);
        EXPECT_EQ(m.make_fp_max(fp(ab.first), fp(ab.second))->get_arity(), 2u);
    }
    // NaN has no integer value to fold to, so the mode and the operand both remain as children.
    EXPECT_EQ(m.make_fp_to_bv(8, rtz, nan)->get_arity(), 2u);
    const Term_* eq = m.make_fp_equal(g, f);
    EXPECT_EQ(eq->get_child(0), f);
}

TEST_F(FpSimplTest, IntegerConversions)
{
    const Term_* t8 = var("t8", m.get_bv_type(8));
    const Term_* t4 = var("t4", m.get_bv_type(4));
    const Term_* t16 = var("t16", m.get_bv_type(16));
    // The four bits 1000 read as 8 - 16 = -8 when signed and as 8 when unsigned.
    EXPECT_EQ(show(m.make_int_from_sbv(bv(8, 4))), "-8");
    EXPECT_EQ(show(m.make_int_from_ubv(bv(8, 4))), "8");
    // The conversion works modulo 256: -1 + 256 = 255, 300 - 256 = 44 and -300 + 512 = 212.
    EXPECT_EQ(show(m.make_int_to_bv(8, num(-1))), "255_8");
    EXPECT_EQ(show(m.make_int_to_bv(8, num(300))), "44_8");
    EXPECT_EQ(show(m.make_int_to_bv(8, num(-300))), "212_8");
    // At equal widths the round trip gives back the operand itself. From 4 bits to 8, the four new
    // bits come from the extension that matches the signedness of the inner conversion.
    EXPECT_EQ(m.make_int_to_bv(8, m.make_int_from_sbv(t8)), t8);
    EXPECT_EQ(m.make_int_to_bv(8, m.make_int_from_sbv(t4)), m.make_bv_sign_extend(4, t4));
    EXPECT_EQ(m.make_int_to_bv(8, m.make_int_from_ubv(t4)), m.make_bv_zero_extend(4, t4));
    // Going from 16 bits down to 8 would need a truncation and not an extension; this pair stays
    // as it was built.
    EXPECT_EQ(show(m.make_int_to_bv(8, m.make_int_from_ubv(t16))), "(int2bv_8 (ubv2int_16 t16))");
}

} // namespace
} // namespace test
} // namespace bron
