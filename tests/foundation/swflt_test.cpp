/*
 * Tests floating-point arithmetic done in software on integer bit patterns, where each rounding
 * operation takes its mode as an argument and exceptions collect in float_exception_flags. The
 * first tests pin chosen patterns for ties, NaNs, signed zeros, overflow and underflow. The
 * differential tests then run the same operands through the host's arithmetic in four rounding
 * modes and compare result bits and flags. Flags stay set until cleared, so tests that check them
 * start from zero, and code that changes the host's rounding mode restores it at the end.
 */
#include "foundation/swflt.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

using namespace bron::swflt;

namespace {

const int RNE = float_round_nearest_even, DOWN = float_round_down, UP = float_round_up, RTZ = float_round_to_zero;

// Binary32 has a sign bit, 8 exponent bits and 23 significand bits. F32_NAN has all exponent bits
// set and a nonzero significand whose top bit is clear, which makes it a signalling NaN.
const float32 F32_ONE = 0x3F800000u, F32_TWO = 0x40000000u, F32_INF = 0x7F800000u, F32_NAN = 0xFF800001u;
const float64 F64_ONE = UINT64_C(0x3FF0000000000000), F64_INF = UINT64_C(0x7FF0000000000000),
              F64_NAN = UINT64_C(0xFFF0000000000001);

// Copies the bits unchanged. A cast would convert the value, so 1.0f would give 1 and not
// 0x3F800000.
float32 f32(float x)
{
    float32 r;
    std::memcpy(&r, &x, 4);
    return r;
}

float64 f64(double x)
{
    float64 r;
    std::memcpy(&r, &x, 8);
    return r;
}

// Reads and clears in one step. Without the clearing, flags of earlier operations would leak into
// the next expectation.
int8_t take_flags()
{
    const int8_t f = float_exception_flags;
    float_exception_flags = 0;
    return f;
}

TEST(Swflt, OnePlusHalfUlpTiesToEvenAndIsInexact)
{
    take_flags();
    // The gap above 1.0 is 2^-23, so adding 2^-24 lands exactly halfway. Nearest-even returns to
    // 1.0, whose significand is even, while UP takes the next pattern, F32_ONE + 1.
    const float32 tiny = 0x33800000u; // 2^-24
    EXPECT_EQ(float32_add(F32_ONE, tiny, RNE), F32_ONE);
    EXPECT_EQ(take_flags(), float_flag_inexact);
    EXPECT_EQ(float32_add(F32_ONE, tiny, UP), F32_ONE + 1);
    EXPECT_EQ(take_flags(), float_flag_inexact);
}

TEST(Swflt, InvalidOperationsGiveTheDefaultNaN)
{
    take_flags();
    const float32 ninf32 = float32_negate(F32_INF);
    EXPECT_EQ(float32_add(F32_INF, ninf32, RNE), F32_NAN);
    EXPECT_EQ(float32_sub(F32_INF, F32_INF, RNE), F32_NAN);
    EXPECT_EQ(float32_mul(0, F32_INF, RNE), F32_NAN);
    EXPECT_EQ(float32_mul(F32_INF, 0x80000000u, RNE), F32_NAN);
    EXPECT_EQ(float32_div(0, 0, RNE), F32_NAN);
    EXPECT_EQ(float32_div(F32_INF, F32_INF, RNE), F32_NAN);
    EXPECT_EQ(float32_rem(F32_INF, F32_ONE, RNE), F32_NAN);
    EXPECT_EQ(float32_rem(F32_ONE, 0, RNE), F32_NAN);
    EXPECT_EQ(float32_sqrt(0xBF800000u, RNE), F32_NAN);
    EXPECT_EQ(float32_sqrt(ninf32, RNE), F32_NAN);
    // The flags of all the calls above have piled up, so this also shows that none of them raised
    // anything but invalid, not even 0/0 as a division by zero.
    EXPECT_EQ(take_flags(), float_flag_invalid);
    EXPECT_EQ(float64_sub(F64_INF, F64_INF, RNE), F64_NAN);
    EXPECT_EQ(float64_mul(0, F64_INF, RNE), F64_NAN);
    EXPECT_EQ(take_flags(), float_flag_invalid);
    EXPECT_EQ(float32_make_nan(), F32_NAN);
    EXPECT_EQ(float64_make_nan(), F64_NAN);
    EXPECT_EQ(float32_make_inf(), F32_INF);
    EXPECT_EQ(float64_make_inf(), F64_INF);
}

TEST(Swflt, NaNOperandsFollowThePropagationRules)
{
    take_flags();
    // The default NaN is signalling: it raises invalid and comes back quiet.
    EXPECT_TRUE(float32_is_signaling_nan(F32_NAN));
    // Setting bit 22 makes the NaN quiet: 0xFF800001 becomes 0xFFC00001, with sign and payload
    // kept.
    EXPECT_EQ(float32_add(F32_NAN, F32_ONE, RNE), F32_NAN | 0x00400000u);
    EXPECT_EQ(take_flags(), float_flag_invalid);
    EXPECT_EQ(float64_add(F64_ONE, F64_NAN, RNE), F64_NAN | UINT64_C(0x0008000000000000));
    EXPECT_EQ(take_flags(), float_flag_invalid);

    // Two quiet NaNs: the larger significand wins whatever the order and signs.
    const float32 negTwo = 0xFFC00002u, posOne = 0x7FC00001u;
    EXPECT_EQ(float32_add(negTwo, posOne, RNE), negTwo);
    EXPECT_EQ(float32_add(posOne, negTwo, RNE), negTwo);
    // Equal significands leave the sign to decide, and the positive NaN wins in either order.
    const float32 posQ = 0x7FC00005u, negQ = 0xFFC00005u;
    EXPECT_EQ(float32_add(posQ, negQ, RNE), posQ);
    EXPECT_EQ(float32_add(negQ, posQ, RNE), posQ);
    EXPECT_EQ(take_flags(), 0);

    // A quiet NaN beside a signalling one: invalid, the quiet one when it is first.
    const float32 sig = 0x7F800009u;
    EXPECT_EQ(float32_mul(posOne, sig, RNE), posOne);
    // The quiet NaN is returned from second place as well, although the signalling one has the
    // larger payload, 9 against 1.
    EXPECT_EQ(float32_mul(sig, posOne, RNE), posOne);
    EXPECT_EQ(float32_mul(sig, F32_ONE, RNE), sig | 0x00400000u);
    EXPECT_EQ(take_flags(), float_flag_invalid);

    // One-operand NaNs come back quiet.
    EXPECT_EQ(float32_sqrt(sig, RNE), sig | 0x00400000u);
    EXPECT_EQ(float32_round_to_int(posOne, RNE), posOne);
    // Negation flips just the sign bit, even on a NaN, and does not make it quiet.
    EXPECT_EQ(float32_negate(F32_NAN), 0x7F800001u);
}

TEST(Swflt, DivisionByZeroAndCancellationSigns)
{
    take_flags();
    // A finite nonzero value over zero is an exact infinity with the sign of the quotient, and
    // raises divbyzero. Zero over zero, further down, is invalid instead.
    EXPECT_EQ(float32_div(F32_ONE, 0, RNE), F32_INF);
    EXPECT_EQ(float32_div(0xBF800000u, 0, RNE), 0xFF800000u);
    EXPECT_EQ(take_flags(), float_flag_divbyzero);
    EXPECT_EQ(float32_div(0, 0, RNE), F32_NAN);
    EXPECT_EQ(take_flags(), float_flag_invalid);

    // An exact zero from cancelling operands is +0, except when rounding down, where it is -0.
    struct Case { int mode; float32 zero; };
    for (const Case& c : {Case{RNE, 0}, Case{UP, 0}, Case{RTZ, 0}, Case{DOWN, 0x80000000u}}) {
        EXPECT_EQ(float32_sub(0x40490FDBu, 0x40490FDBu, c.mode), c.zero) << c.mode;
        EXPECT_EQ(float32_add(0, 0x80000000u, c.mode), c.zero) << c.mode;
        // Shifting by 32 moves the sign from bit 31 to bit 63, turning the binary32 zero into the
        // binary64 zero of the same sign.
        EXPECT_EQ(float64_sub(F64_ONE, F64_ONE, c.mode), float64(c.zero) << 32) << c.mode;
    }
    EXPECT_EQ(float32_add(0x80000000u, 0x80000000u, RNE), 0x80000000u);
    EXPECT_EQ(float32_sub(0x80000000u, 0, RNE), 0x80000000u);
    EXPECT_EQ(float32_sqrt(0x80000000u, RNE), 0x80000000u);
    EXPECT_EQ(float32_sqrt(F32_INF, RNE), F32_INF);
    EXPECT_EQ(float32_mul(0x80000000u, F32_ONE, RNE), 0x80000000u);
}

TEST(Swflt, Remainder)
{
    take_flags();
    EXPECT_EQ(float32_rem(f32(5), f32(2), RNE), f32(1));
    // 7 / 2 = 3.5 ties to the even quotient 4, and 7 - 8 = -1. For 5 / 2 = 2.5 the even quotient
    // is 2, which leaves 1.
    EXPECT_EQ(float32_rem(f32(7), f32(2), RNE), f32(-1));
    // The remainder is zero and takes the dividend's sign.
    EXPECT_EQ(float32_rem(f32(-4), f32(2), RNE), f32(-0.0f));
    EXPECT_EQ(float32_rem(f32(3), F32_INF, RNE), f32(3));
    EXPECT_EQ(float32_rem(0x80000000u, f32(3), RNE), 0x80000000u);
    EXPECT_EQ(float64_rem(f64(7), f64(2), RNE), f64(-1));
    EXPECT_EQ(float64_rem(f64(1e300), f64(3), RNE), f64(std::remainder(1e300, 3.0)));
    // A remainder is always exactly representable, so not even inexact may appear.
    EXPECT_EQ(take_flags(), 0);
}

TEST(Swflt, RoundToIntegral)
{
    // Inputs and results are exact in both widths or rounded alike by widening, so one table
    // serves float32 and float64. Comparing bits also tells -0.0 from 0.0.
    struct Case { float in; int mode; float out; };
    const Case cases[] = {
        {0.5f, RNE, 0.0f}, {1.5f, RNE, 2.0f}, {2.5f, RNE, 2.0f}, {-0.5f, DOWN, -1.0f},
        {0.3f, UP, 1.0f},  {-0.3f, UP, -0.0f}, {-0.7f, RNE, -1.0f}, {-2.5f, RTZ, -2.0f},
        {0.7f, DOWN, 0.0f}, {16777215.0f, RNE, 16777215.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(float32_round_to_int(f32(c.in), int8_t(c.mode)), f32(c.out)) << c.in << " mode " << c.mode;
        EXPECT_EQ(float64_round_to_int(f64(c.in), int8_t(c.mode)), f64(c.out)) << c.in << " mode " << c.mode;
    }
    // The unknown mode -1 truncates positives and rounds negatives away from zero.
    EXPECT_EQ(float32_round_to_int(f32(2.5f), -1), f32(2.0f));
    EXPECT_EQ(float32_round_to_int(f32(-2.5f), -1), f32(-3.0f));
    // Below one in magnitude this mode gives a zero that keeps its sign, unlike -2.5, which went
    // to -3.
    EXPECT_EQ(float32_round_to_int(f32(-0.5f), -1), f32(-0.0f));
    // ... and round-and-pack rounds every inexact result away from zero.
    EXPECT_EQ(float32_add(F32_ONE, 0x33800000u, -1), F32_ONE + 1);
    EXPECT_EQ(float32_add(0xBF800000u, 0xB3800000u, -1), 0xBF800001u);
    // Only the low 8 bits of the mode count.
    EXPECT_EQ(float32_add(F32_ONE, 0x33800000u, 0x102), F32_ONE + 1);
}

TEST(Swflt, ConversionsAndOverflow)
{
    take_flags();
    // The largest finite double is far beyond binary32. Nearest rounding therefore gives infinity,
    // while rounding to zero stops at the largest finite float, 0x7F7FFFFF.
    const float64 maxDouble = UINT64_C(0x7FEFFFFFFFFFFFFF);
    EXPECT_EQ(float64_to_float32(maxDouble, RNE), F32_INF);
    EXPECT_EQ(take_flags(), float_flag_overflow | float_flag_inexact);
    EXPECT_EQ(float64_to_float32(maxDouble, RTZ), 0x7F7FFFFFu);
    EXPECT_EQ(take_flags(), float_flag_overflow | float_flag_inexact);
    // A binary64 subnormal underflows to zero or the smallest subnormal.
    EXPECT_EQ(float64_to_float32(1, RNE), 0u);
    EXPECT_EQ(float64_to_float32(1, UP), 1u);
    EXPECT_EQ(take_flags(), float_flag_underflow | float_flag_inexact);
    // 2^-149 is subnormal in binary32 but an ordinary normal number in binary64, so widening it is
    // exact.
    EXPECT_EQ(float32_to_float64(1), f64(std::ldexp(1.0, -149)));
    // Widening shifts the significand left by 29 bits, the difference between 52 and 23. Payload 1
    // becomes 0x20000000 and the quiet bit moves from 22 to 51.
    EXPECT_EQ(float32_to_float64(0x7FC00001u), UINT64_C(0x7FF8000020000000));
    EXPECT_EQ(take_flags(), 0);
    EXPECT_EQ(float32_to_float64(0xFF800001u), UINT64_C(0xFFF8000020000000));
    EXPECT_EQ(take_flags(), float_flag_invalid);
    // Bit 51 is clear, so the input is signalling. Shifting right by 29 leaves 0x200001, and the
    // quiet bit 0x400000 is added to it.
    EXPECT_EQ(float64_to_float32(UINT64_C(0x7FF4000020000000), RNE), 0x7FE00001u);
    EXPECT_EQ(take_flags(), float_flag_invalid);

    // Tininess is detected after rounding unless asked otherwise.
    const float32 belowMinNormal = 0x007FFFFFu; // rounds up to 2^-126 under mode UP
    // The product is (1 - 2^-23) * (1 + 2^-23) = 1 - 2^-46 times 2^-126. It is tiny before
    // rounding, but rounding up yields the smallest normal number, so underflow depends on when
    // tininess is tested.
    EXPECT_EQ(float32_mul(belowMinNormal, 0x3F800001u, UP), 0x00800000u);
    EXPECT_EQ(take_flags(), float_flag_inexact);
    float_detect_tininess = float_tininess_before_rounding;
    EXPECT_EQ(float32_mul(belowMinNormal, 0x3F800001u, UP), 0x00800000u);
    EXPECT_EQ(take_flags(), float_flag_inexact | float_flag_underflow);
    // Puts the shared setting back, since later operations on this thread read it too.
    float_detect_tininess = float_tininess_after_rounding;
}

TEST(Swflt, ComparisonsAndClassification)
{
    take_flags();
    const float32 negZero = 0x80000000u, qnan = 0x7FC00000u;
    EXPECT_TRUE(float32_eq(0, negZero));
    EXPECT_TRUE(float32_le(negZero, 0));
    EXPECT_FALSE(float32_lt(negZero, 0));
    EXPECT_TRUE(float32_lt(f32(-2), f32(-1)));
    EXPECT_FALSE(float32_le(f32(-1), f32(-2)));
    EXPECT_EQ(take_flags(), 0);
    // Equality and the quiet comparisons accept a quiet NaN without a flag, whereas le and
    // eq_signaling raise invalid for it. float64_eq still raises invalid below because F64_NAN is
    // signalling.
    EXPECT_FALSE(float32_eq(qnan, qnan));
    EXPECT_FALSE(float32_le_quiet(qnan, F32_ONE));
    EXPECT_FALSE(float32_lt_quiet(qnan, F32_ONE));
    EXPECT_EQ(take_flags(), 0);
    EXPECT_FALSE(float32_le(qnan, F32_ONE));
    EXPECT_EQ(take_flags(), float_flag_invalid);
    EXPECT_FALSE(float32_eq_signaling(F32_ONE, qnan));
    EXPECT_EQ(take_flags(), float_flag_invalid);
    EXPECT_FALSE(float64_eq(F64_NAN, F64_NAN));
    EXPECT_EQ(take_flags(), float_flag_invalid);

    EXPECT_TRUE(float32_is_inf(0xFF800000u));
    EXPECT_FALSE(float32_is_inf(F32_NAN));
    EXPECT_TRUE(float32_is_zero(negZero));
    EXPECT_TRUE(float32_is_subnormal(1));
    EXPECT_FALSE(float32_is_subnormal(0));
    EXPECT_TRUE(float32_is_nan(F32_NAN));
    EXPECT_FALSE(float32_is_signaling_nan(qnan));
    EXPECT_TRUE(float32_sign(negZero));
    EXPECT_EQ(float32_set_sign(F32_ONE, 1), 0xBF800000u);
    EXPECT_EQ(float64_set_sign(f64(-1), 0), F64_ONE);
    EXPECT_TRUE(float64_is_signaling_nan(F64_NAN));
    EXPECT_TRUE(float64_is_subnormal(1));
}

#if BRON_LINUX_BUILD
// The Linux build's number code is reentrant: each thread has its own flags.
TEST(Swflt, FlagsBelongToTheirThread)
{
    take_flags();
    int8_t seen = 0;
    std::thread other([&seen] {
        float32_div(F32_ONE, 0, RNE);
        // Copied inside the thread, because the flags meant here are that thread's own. The main
        // thread reads the copy only after join.
        seen = float_exception_flags;
    });
    other.join();
    EXPECT_EQ(seen, float_flag_divbyzero);
    EXPECT_EQ(take_flags(), 0);
}
#endif

// ---- Differential test against the host FPU ------------------------------

#define HOST_BINOP(name, expr)                                            \
    template <typename T>                                                 \
    __attribute__((noinline)) T host_##name(volatile T a, volatile T b)   \
    {                                                                     \
        volatile T r = expr;                                              \
        return r;                                                         \
    }
// The volatile operands and noinline make the operation run when called, under the rounding mode
// then set. Otherwise the compiler could fold or move it, and the mode and flags would no longer
// match.
HOST_BINOP(add, a + b)
HOST_BINOP(sub, a - b)
HOST_BINOP(mul, a * b)
HOST_BINOP(div, a / b)
#undef HOST_BINOP

// IEEE 754 gives a zero remainder the dividend's sign; the C library's
// remainder does not always keep it.
template <typename T>
__attribute__((noinline)) T host_rem(volatile T a, volatile T b)
{
    volatile T r = std::remainder(T(a), T(b));
    // The test also matches -0, so a zero of either sign is replaced by one with the sign of a.
    return r == 0 ? std::copysign(T(r), T(a)) : T(r);
}

template <typename T>
__attribute__((noinline)) T host_sqrt(volatile T a)
{
    volatile T r = std::sqrt(T(a));
    return r;
}

// The C library's rounding functions lose the sign of zero results under
// directed rounding here, so the reference is the mode's own rounding
// function evaluated in the default mode (values only, no flags).
template <typename T>
T host_round(T a, int mode)
{
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    T r;
    switch (mode) {
    case float_round_down: r = std::floor(a); break;
    case float_round_up: r = std::ceil(a); break;
    case float_round_to_zero: r = std::trunc(a); break;
    // nearbyint follows the current mode, which was set to nearest above, so ties go to even.
    default: r = std::nearbyint(a); break;
    }
    std::fesetround(saved);
    return r;
}

__attribute__((noinline)) float host_narrow(volatile double a)
{
    volatile float r = float(a);
    return r;
}

// Translates the host's exceptions into the software flag bits, so that one comparison covers the
// whole set.
int8_t host_flags()
{
    int8_t f = 0;
    if (std::fetestexcept(FE_INVALID)) f |= float_flag_invalid;
    if (std::fetestexcept(FE_DIVBYZERO)) f |= float_flag_divbyzero;
    if (std::fetestexcept(FE_OVERFLOW)) f |= float_flag_overflow;
    if (std::fetestexcept(FE_UNDERFLOW)) f |= float_flag_underflow;
    if (std::fetestexcept(FE_INEXACT)) f |= float_flag_inexact;
    return f;
}

// host is what fesetround takes, soft is the matching mode argument of the software functions.
struct Mode { int host; int soft; };
const Mode MODES[] = {{FE_TONEAREST, RNE}, {FE_DOWNWARD, DOWN}, {FE_UPWARD, UP}, {FE_TOWARDZERO, RTZ}};

// Builds the edge patterns, the same patterns with the sign set, and then randomCount random ones.
// For a count of 2000 that is 16 + 16 + 2000 operands.
template <typename U>
std::vector<U> operands(std::mt19937_64& rng, int randomCount)
{
    // W is the total width and M the number of stored significand bits.
    const int W = sizeof(U) * 8, M = W == 32 ? 23 : 52;
    // For 32 bits these are 0x80000000, 0x7F800000 and 0x3F800000. Halving the exponent mask and
    // dropping the bit that falls into the significand gives the pattern of 1.0.
    const U sign = U(1) << (W - 1), expMask = U(~sign) & U(~((U(1) << M) - 1)), one = U(expMask >> 1) & expMask;
    // Covers zero, both ends of the subnormals, the first normals, 1.0 with its neighbours, 2.0,
    // the largest finite value, infinity and both kinds of NaN. The last two, for 32 bits, are
    // 2^-24, half a step above 1.0, and 2^23 - 0.5, a tie when rounded to an integer.
    std::vector<U> v = {0, 1, 2, (U(1) << M) - 1, U(1) << M, (U(1) << M) + 1, one, U(one + 1), U(one - 1),
                        U(one + (U(1) << M)), U(expMask - 1), expMask, U(expMask | 1), U(expMask | (U(1) << (M - 1))),
                        U(one - (U(M + 1) << M)), U(one + (U(M) << M) - 1)};
    // The length is fixed before the loop because the loop appends to the same vector.
    const size_t n = v.size();
    for (size_t i = 0; i < n; ++i) {
        v.push_back(v[i] | sign);
    }
    for (int i = 0; i < randomCount; ++i) {
        U x = U(rng());
        switch (i % 4) {
        case 0: // near one, where sums cancel and quotients tie
            // Adding up to M + 2 random bits to 1.0 gives magnitudes from 1 up to just below 16,
            // with the sign taken from x.
            x = U(one + (x & ((U(1) << (M + 2)) - 1))) ^ (x & sign);
            break;
        case 1: // small exponents, the subnormal range
            // Keeps the sign, the significand and three exponent bits, so exponent fields run from
            // 0 to 7 and about one operand in eight is subnormal or zero.
            x &= U(sign | ((U(1) << (M + 3)) - 1));
            break;
        default:
            break;
        }
        v.push_back(x);
    }
    return v;
}

template <typename U, typename T>
bool same(U soft, T host)
{
    U h;
    std::memcpy(&h, &host, sizeof h);
    // Any NaN matches any other, because which NaN comes back can differ between processors.
    // Everything else must agree bit for bit, including the sign of zero.
    return soft == h || (std::isnan(host) && (sizeof(U) == 4 ? float32_is_nan(uint32_t(soft)) : float64_is_nan(soft)));
}

template <typename U, typename T>
void differential(U (*softAdd)(U, U, int), U (*softSub)(U, U, int), U (*softMul)(U, U, int), U (*softDiv)(U, U, int),
                  U (*softRem)(U, U, int), U (*softSqrt)(U, int), U (*softRint)(U, int8_t), int (*softLt)(U, U),
                  int (*softLe)(U, U), int (*softEq)(U, U))
{
    std::mt19937_64 rng(sizeof(U));
    const std::vector<U> ops = operands<U>(rng, 2000);
    const int saved = std::fegetround();
    int failures = 0;
    auto check = [&](bool ok, const char* what, U a, U b, int mode) {
        // Details stop after 20 failures, but the count goes on and decides the final check.
        if (!ok && ++failures <= 20) {
            ADD_FAILURE() << what << " a=" << std::hex << uint64_t(a) << " b=" << uint64_t(b) << " mode=" << mode;
        }
    };
    auto run = [&](const char* what, auto soft, auto host, U a, U b, const Mode& m) {
        T x, y;
        std::memcpy(&x, &a, sizeof x);
        std::memcpy(&y, &b, sizeof y);
        // The host's flags are cleared, raised by one operation and read before anything else can
        // add to them. The software flags get the same treatment next.
        std::feclearexcept(FE_ALL_EXCEPT);
        const T h = host(x, y);
        const int8_t hf = host_flags();
        float_exception_flags = 0;
        const U s = soft(a, b, m.soft);
        U hb;
        std::memcpy(&hb, &h, sizeof hb);
        check(same(s, h) && hf == float_exception_flags, what, a, b, m.soft);
        // check has already counted this failure, so the same limit of 20 holds for the detailed
        // message.
        if (!(same(s, h) && hf == float_exception_flags) && failures <= 20) {
            ADD_FAILURE() << std::hex << "soft " << uint64_t(s) << " flags " << int(float_exception_flags) << " host "
                          << uint64_t(hb) << " flags " << int(hf);
        }
    };
    for (const Mode& m : MODES) {
        ASSERT_EQ(std::fesetround(m.host), 0);
        for (size_t i = 0; i < ops.size(); ++i) {
            const U a = ops[i];
            // Pair every operand with a few others, including itself and a neighbour.
            const U partners[] = {ops[(i * 7 + 3) % ops.size()], ops[(i * 13 + 1) % ops.size()], a, U(a + 1),
                                  U(a ^ (U(1) << (sizeof(U) * 8 - 1)))};
            for (const U b : partners) {
                run("add", softAdd, host_add<T>, a, b, m);
                run("sub", softSub, host_sub<T>, a, b, m);
                run("mul", softMul, host_mul<T>, a, b, m);
                run("div", softDiv, host_div<T>, a, b, m);
                run("rem", softRem, host_rem<T>, a, b, m);
                T x, y;
                std::memcpy(&x, &a, sizeof x);
                std::memcpy(&y, &b, sizeof y);
                // Host comparisons with a NaN are false, and the software ones must agree. Flags
                // are not compared here, and run resets those the software comparisons leave
                // behind before its next operation.
                check(bool(softLt(a, b)) == (x < y) && bool(softLe(a, b)) == (x <= y)
                          && bool(softEq(a, b)) == (x == y),
                      "compare", a, b, m.soft);
            }
            // run expects two operands, so both wrappers ignore the second, passed as 0.
            run("sqrt", [&](U p, U, int mode) { return softSqrt(p, mode); }, [](T p, T) { return host_sqrt<T>(p); },
                a, 0, m);
            T x;
            std::memcpy(&x, &a, sizeof x);
            // Only the value is compared, because host_round evaluates in another mode and its
            // flags would mean nothing.
            const U r = softRint(a, int8_t(m.soft));
            check(same(r, host_round<T>(x, m.soft)), "round_to_int", a, 0, m.soft);
        }
    }
    std::fesetround(saved);
    float_exception_flags = 0;
    // Also fails the test for mismatches that were counted but no longer printed.
    EXPECT_EQ(failures, 0);
}

TEST(SwfltDifferential, Binary32AgainstHostFpu)
{
    differential<float32, float>(float32_add, float32_sub, float32_mul, float32_div, float32_rem, float32_sqrt,
                                 float32_round_to_int, float32_lt, float32_le, float32_eq);
}

TEST(SwfltDifferential, Binary64AgainstHostFpu)
{
    differential<float64, double>(float64_add, float64_sub, float64_mul, float64_div, float64_rem, float64_sqrt,
                                  float64_round_to_int, float64_lt, float64_le, float64_eq);
}

TEST(SwfltDifferential, ConversionsAgainstHostFpu)
{
    std::mt19937_64 rng(3);
    const std::vector<float64> wide = operands<float64>(rng, 2000);
    // Drawn from the same generator after wide, so changing the count or order above changes these
    // operands too.
    const std::vector<float32> narrow = operands<float32>(rng, 500);
    const int saved = std::fegetround();
    int failures = 0;
    for (const Mode& m : MODES) {
        ASSERT_EQ(std::fesetround(m.host), 0);
        for (const float64 a : wide) {
            double x;
            std::memcpy(&x, &a, 8);
            std::feclearexcept(FE_ALL_EXCEPT);
            const float h = host_narrow(x);
            const int8_t hf = host_flags();
            float_exception_flags = 0;
            const float32 s = float64_to_float32(a, m.soft);
            // same and the flags are tested first, so failures grows only on a mismatch.
            if (!(same(s, h) && hf == float_exception_flags) && ++failures <= 20) {
                ADD_FAILURE() << "narrow " << std::hex << a << " mode " << m.soft;
            }
        }
    }
    std::fesetround(saved);
    // Every binary32 value fits binary64 exactly, so widening needs no rounding mode and runs
    // once, outside the loop over modes.
    for (const float32 a : narrow) {
        float x;
        std::memcpy(&x, &a, 4);
        if (!same(float32_to_float64(a), double(x)) && ++failures <= 20) {
            ADD_FAILURE() << "widen " << std::hex << a;
        }
    }
    float_exception_flags = 0;
    EXPECT_EQ(failures, 0);
}

} // namespace
