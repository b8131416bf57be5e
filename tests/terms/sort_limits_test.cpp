/*
 * Checks the size limits that TermManager puts on bit-vector and floating-point sorts, and the
 * range rules for bit extraction. Each refused call is run through error_of, which gives the error
 * text to compare, or "<no error>" when the call succeeds. The expected texts are built from the
 * manager's own constants, so they follow a change of the caps. Other tests build sorts exactly at
 * the caps and read the widths back from the resulting types.
 */
#include <cstdint>
#include <functional>

#include <gtest/gtest.h>

#include "terms_test_util.h"

#include "terms/term_manager.h"

namespace bron {
namespace {

using test::error_of;

// Chosen so that sums wrap in a 64-bit size_t: huge + huge is 0, and huge + huge + 1 is 1.
constexpr std::size_t huge = std::size_t(1) << 63;
const std::string bv_cap = std::to_string(TermManager::MAX_BV_WIDTH);
const std::string fp_cap = "(max is " + std::to_string(TermManager::MAX_FP_EXPONENT_WIDTH) + ", " +
                           std::to_string(TermManager::MAX_FP_MANTISSA_WIDTH) + ")";

class SortLimitsTest : public ::testing::Test {
protected:
    // Must stay the first member, since the initialisers below build their terms in it.
    TermManager tm;
    const Term_* rne = tm.make_fprounding_even();
    const Term_* bit = tm.make_constant(tm.make_symbol("bit", tm.get_bv_type(1)));
    const Term_* x8 = tm.make_constant(tm.make_symbol("x8", tm.get_bv_type(8)));
};

// Widths from outside input: each must fail at once with a clear error,
// never abort in the number library, run for minutes or wrap around.
TEST_F(SortLimitsTest, OversizedSortsAreRefused)
{
    // The callable delays the call until error_of runs it, and what labels the case in a failure
    // report.
    struct Case {
        const char* what;
        std::function<void()> run;
        std::string message;
    };
    const std::string too_large_fp = "too large exponent and/or mantissa width for FP numbers: ";
    const std::size_t max_bv = TermManager::MAX_BV_WIDTH;
    const std::size_t max_e = TermManager::MAX_FP_EXPONENT_WIDTH;
    const std::size_t max_m = TermManager::MAX_FP_MANTISSA_WIDTH;
    // The lambdas capture the locals by reference, so they may run only inside this test. Several
    // cases aim at arithmetic that would wrap before a plain comparison with the cap. Extending x8
    // by SIZE_MAX gives 8 + SIZE_MAX, which wraps to 7, so the message shows both operands instead
    // of a sum. With huge for exponent and mantissa the pattern width wraps to 1, which would
    // match the 1-bit operand, so the widths have to be checked one by one before they are added.
    std::vector<Case> cases = {
        {"bv over the cap", [&] { tm.get_bv_type(max_bv + 1); },
         "bit-vector width too large: " + std::to_string(max_bv + 1) + " (max is " + bv_cap + ")"},
        {"bv 2^40", [&] { tm.is_finite_domain_type(tm.get_bv_type(std::size_t(1) << 40), nullptr); },
         "bit-vector width too large: 1099511627776 (max is " + bv_cap + ")"},
        {"width type 2^40", [&] { tm.get_type_from_width(std::size_t(1) << 40); },
         "bit-vector width too large: 1099511627776 (max is " + bv_cap + ")"},
        {"bv number", [&] { tm.make_bv_number(QNumber(0), max_bv + 1); },
         "bit-vector width too large: " + std::to_string(max_bv + 1) + " (max is " + bv_cap + ")"},
        {"zero extend past the cap", [&] { tm.make_bv_zero_extend(max_bv, x8); },
         "bit-vector width too large: " + std::to_string(max_bv + 8) + " (max is " + bv_cap + ")"},
        {"zero extend wrapping", [&] { tm.make_bv_zero_extend(SIZE_MAX, x8); },
         "bit-vector width too large: 8 + " + std::to_string(SIZE_MAX)},
        {"int2bv", [&] { tm.make_int_to_bv(huge, tm.make_number(QNumber(1))); },
         "bit-vector width too large: " + std::to_string(huge) + " (max is " + bv_cap + ")"},
        {"fp exponent", [&] { tm.get_fp_type(max_e + 1, 23); },
         too_large_fp + std::to_string(max_e + 1) + ", 23 " + fp_cap},
        {"fp mantissa", [&] { tm.get_fp_type(8, max_m + 1); },
         too_large_fp + "8, " + std::to_string(max_m + 1) + " " + fp_cap},
        {"fp bits number 2^63", [&] { tm.make_fp_bits_number(QNumber(0), huge, huge); },
         too_large_fp + std::to_string(huge) + ", " + std::to_string(huge) + " " + fp_cap},
        {"fp nan 2^31", [&] { tm.make_fp_nan(std::size_t(1) << 31, 23); },
         too_large_fp + "2147483648, 23 " + fp_cap},
        {"fp +inf 2^31", [&] { tm.make_fp_plus_inf(std::size_t(1) << 31, 23); },
         too_large_fp + "2147483648, 23 " + fp_cap},
        {"fp -inf 2^31", [&] { tm.make_fp_minus_inf(std::size_t(1) << 31, 23); },
         too_large_fp + "2147483648, 23 " + fp_cap},
        {"fp 1/3 2^31", [&] { tm.make_fp_rat_number(QNumber(1, 3), std::size_t(1) << 31, 23, rne); },
         too_large_fp + "2147483648, 23 " + fp_cap},
        {"as ieee bv symbol", [&] { tm.make_fp_as_ieeebv_symbol(huge, huge); },
         too_large_fp + std::to_string(huge) + ", " + std::to_string(huge) + " " + fp_cap},
        {"from ieee bv symbol", [&] { tm.make_fp_from_ieeebv_symbol(huge, huge); },
         too_large_fp + std::to_string(huge) + ", " + std::to_string(huge) + " " + fp_cap},
        {"from ieee bv of a 1-bit operand", [&] { tm.make_fp_from_ieeebv(huge, huge, bit); },
         too_large_fp + std::to_string(huge) + ", " + std::to_string(huge) + " " + fp_cap},
        {"fp cast target", [&] { tm.make_fp_cast_symbol(8, 23, max_e + 1, 23); },
         too_large_fp + std::to_string(max_e + 1) + ", 23 " + fp_cap},
        {"fp from sbv", [&] { tm.make_fp_from_sbv_symbol(8, huge, 2); },
         too_large_fp + std::to_string(huge) + ", 2 " + fp_cap},
        {"fp to bv width", [&] { tm.make_fp_to_bv_symbol(8, 23, max_bv + 1); },
         "bit-vector width too large: " + std::to_string(max_bv + 1) + " (max is " + bv_cap + ")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(error_of(c.run), c.message) << c.what;
    }
    // The cap holds with type checking off too, where the minimum does not.
    tm.typecheck_enabled = false;
    // The flag changes only this test's manager, as each test gets a fresh fixture. Format (1, 1)
    // then passes, while the cap still refuses huge.
    EXPECT_EQ(error_of([&] { tm.get_fp_type(huge, huge); }),
              too_large_fp + std::to_string(huge) + ", " + std::to_string(huge) + " " + fp_cap);
    EXPECT_EQ(error_of([&] { tm.get_fp_type(1, 1); }), "<no error>");
}

TEST_F(SortLimitsTest, SortsAtTheCapsAreMade)
{
    // The caps are inclusive: the largest width is accepted here, while one more is refused in the
    // test above.
    const DataType* bv = tm.get_bv_type(TermManager::MAX_BV_WIDTH);
    std::size_t w = 0;
    EXPECT_TRUE(tm.is_bv_type(bv, &w));
    EXPECT_EQ(w, TermManager::MAX_BV_WIDTH);
    EXPECT_TRUE(tm.is_finite_domain_type(bv, nullptr));

    const std::size_t e = TermManager::MAX_FP_EXPONENT_WIDTH, m = TermManager::MAX_FP_MANTISSA_WIDTH;
    const Term_* nan = tm.make_fp_nan(e, m);
    IEEEFloat::format f;
    EXPECT_TRUE(tm.is_fp_type(nan->get_symbol()->get_output_type(), &f));
    EXPECT_EQ(f, IEEEFloat::format(e, m));
    const Term_* bits = tm.make_fp_as_ieeebv(nan);
    EXPECT_TRUE(tm.is_bv_type(bits->get_symbol()->get_output_type(), &w));
    // The pattern has one sign bit besides exponent and mantissa, as in 11 + 52 + 1 = 64 below.
    // The FP caps together must therefore give a width that a bit-vector sort may have.
    EXPECT_EQ(w, e + m + 1);
    // Types are compared by pointer, so the way back has to yield the very same type object.
    EXPECT_EQ(tm.make_fp_from_ieeebv(e, m, bits)->get_symbol()->get_output_type(), nan->get_symbol()->get_output_type());
    // Small formats keep their exact pattern widths.
    EXPECT_TRUE(tm.is_bv_type(tm.make_fp_as_ieeebv(tm.make_fp_plus_inf(11, 52))->get_symbol()->get_output_type(), &w));
    EXPECT_EQ(w, 64u);
}

TEST_F(SortLimitsTest, ExtractionRangesAreChecked)
{
    struct Case {
        std::size_t msb, lsb, w;
        std::string message;
    };
    // Both bounds are inclusive, so the width is msb - lsb + 1 and [4:4] is one bit. The bounds
    // must be compared before subtracting: for [0:SIZE_MAX] the unsigned result wraps to 2, which
    // would look like a valid width.
    std::vector<Case> cases = {
        {3, 5, 8, "bv extraction of an empty range: [3:5]"},
        {0, SIZE_MAX, 8, "bv extraction of an empty range: [0:" + std::to_string(SIZE_MAX) + "]"},
        {7, 0, 8, "<no error>"},
        {4, 4, 8, "<no error>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(error_of([&] { tm.make_bv_extract_symbol(c.msb, c.lsb, c.w); }), c.message)
            << c.msb << ":" << c.lsb << " of " << c.w;
    }
    std::size_t w = 0;
    EXPECT_TRUE(tm.is_bv_type(tm.make_bv_extract_symbol(7, 4, 8)->get_output_type(), &w));
    EXPECT_EQ(w, 4u);
    // The term builder checks the operand's width too.
    EXPECT_EQ(error_of([&] { tm.make_bv_extract(8, 0, x8); }),
              "range too large in bv extraction. arg has width 8, but range is [8:0]");
    // Both bounds lie within the 8 bits of x8, so only their order can cause this error.
    EXPECT_EQ(error_of([&] { tm.make_bv_extract(2, 3, x8); }), "bv extraction of an empty range: [2:3]");
}

} // namespace
} // namespace bron
