/*
 * Carries out IEEE 754 single and double arithmetic, comparison and conversion on raw bit
 * patterns, using integer operations only. The public functions at the end forward to Ops, one
 * template for both widths, which splits a pattern into sign, exponent and fraction and settles
 * NaNs, infinities and zeros first. The remaining operands go through significand steps that keep
 * extra low bits, and roundAndPack turns those into the final pattern. Bits lost on the way are
 * folded into the lowest bit, because rounding needs to know whether a result was exact.
 * Exceptional cases are recorded in float_exception_flags, and float_detect_tininess influences
 * when underflow is reported.
 */
#include "foundation/swflt.h"

namespace bron {
namespace swflt {

// The flags are sticky: operations here only OR bits in, so to learn what a single operation
// raised, the caller has to clear them beforehand.
BRON_SWFLT_STATE int8_t float_exception_flags = 0;
BRON_SWFLT_STATE int8_t float_detect_tininess = float_tininess_after_rounding;

void float_raise(int8_t flags)
{
    float_exception_flags |= flags;
}

namespace {

// Indexed by the top byte that countLeadingZeros32 is left with after its shifts. The entry for 0
// is 8, so a zero input counts as 16 + 8 + 8 = 32.
const int8_t countLeadingZerosHigh[256] = {
    8, 7, 6, 6, 5, 5, 5, 5, 4, 4, 4, 4, 4, 4, 4, 4,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// Corrections subtracted from the linear first guess in estimateSqrt32, picked by bits 27 to 30 of
// the significand. This table serves odd biased exponents, the next one even ones.
const uint16_t sqrtOddAdjustments[16] = {
    0x0004, 0x0022, 0x005D, 0x00B1, 0x011D, 0x019F, 0x0236, 0x02E0,
    0x039C, 0x0468, 0x0545, 0x0631, 0x072B, 0x0832, 0x0946, 0x0A67,
};

const uint16_t sqrtEvenAdjustments[16] = {
    0x0A2D, 0x08AF, 0x075A, 0x0629, 0x051A, 0x0429, 0x0356, 0x029E,
    0x0200, 0x0179, 0x0109, 0x00AF, 0x0068, 0x0034, 0x0012, 0x0002,
};

int countLeadingZeros32(uint32_t a)
{
    int shiftCount = 0;
    if (a < 0x10000) {
        shiftCount += 16;
        a <<= 16;
    }
    if (a < 0x1000000) {
        shiftCount += 8;
        a <<= 8;
    }
    return shiftCount + countLeadingZerosHigh[a >> 24];
}

int countLeadingZeros64(uint64_t a)
{
    // Only the half that holds the highest set bit is passed on; a zero input gives 32 + 32 = 64.
    int shiftCount = 0;
    if (a < (uint64_t(1) << 32)) {
        shiftCount += 32;
    } else {
        a >>= 32;
    }
    return shiftCount + countLeadingZeros32(uint32_t(a));
}

inline int countLeadingZeros(uint32_t a) { return countLeadingZeros32(a); }
inline int countLeadingZeros(uint64_t a) { return countLeadingZeros64(a); }

// Shifts right, folding every bit shifted out into the lowest bit.
template <typename U>
U shiftRightJamming(U a, int count)
{
    const int width = int(sizeof(U) * 8);
    // A zero count needs its own path, since the left shift below would otherwise be by the full
    // width, which is undefined. As an example of the jamming, 19 shifted by 2 gives 4, and the
    // lost bits 11 turn that into 5.
    if (count == 0) {
        return a;
    }
    if (count < width) {
        return U((a >> count) | U((a << (width - count)) != 0));
    }
    return U(a != 0);
}

void mul64To128(uint64_t a, uint64_t b, uint64_t* z0, uint64_t* z1)
{
    const uint32_t aLow = uint32_t(a), aHigh = uint32_t(a >> 32);
    const uint32_t bLow = uint32_t(b), bHigh = uint32_t(b >> 32);
    uint64_t zLow = uint64_t(aLow) * bLow;
    uint64_t zMiddleA = uint64_t(aLow) * bHigh;
    const uint64_t zMiddleB = uint64_t(aHigh) * bLow;
    uint64_t zHigh = uint64_t(aHigh) * bHigh;
    zMiddleA += zMiddleB;
    // The sum of the two middle products can wrap; the lost carry is worth 2^32 in the high word.
    zHigh += (uint64_t(zMiddleA < zMiddleB) << 32) + (zMiddleA >> 32);
    zMiddleA <<= 32;
    zLow += zMiddleA;
    zHigh += (zLow < zMiddleA);
    *z0 = zHigh;
    *z1 = zLow;
}

void add128(uint64_t a0, uint64_t a1, uint64_t b0, uint64_t b1, uint64_t* z0, uint64_t* z1)
{
    // A sum smaller than one of its operands means the addition wrapped, which is the carry into
    // the high word.
    const uint64_t low = a1 + b1;
    *z1 = low;
    *z0 = a0 + b0 + (low < a1);
}

// The result wraps modulo 2^128, so a negative difference shows up as a set top bit in z0. The
// correction loops test exactly that.
void sub128(uint64_t a0, uint64_t a1, uint64_t b0, uint64_t b1, uint64_t* z0, uint64_t* z1)
{
    *z1 = a1 - b1;
    *z0 = a0 - b0 - (a1 < b1);
}

inline bool top_bit(uint64_t a) { return (a >> 63) != 0; }

// An estimate of (a0:a1) / b, at most 2 above the true quotient; b must
// have its top bit set.
uint64_t estimateDiv128To64(uint64_t a0, uint64_t a1, uint64_t b)
{
    // Here the quotient would not fit in 64 bits, so the largest value is returned.
    if (b <= a0) {
        return UINT64_C(0xFFFFFFFFFFFFFFFF);
    }
    const uint64_t b0 = b >> 32;
    // The upper 32 quotient bits are guessed by dividing by the top half of b alone. Ignoring the
    // lower half makes the divisor smaller, so the guess can be too high but not too low.
    uint64_t z = ((b0 << 32) <= a0) ? UINT64_C(0xFFFFFFFF00000000) : (a0 / b0) << 32;
    uint64_t term0, term1, rem0, rem1;
    mul64To128(b, z, &term0, &term1);
    sub128(a0, a1, term0, term1, &rem0, &rem1);
    // A negative remainder means the guess was too high. Each round takes 2^32 off the quotient
    // and adds b * 2^32 back to the remainder.
    while (top_bit(rem0)) {
        z -= UINT64_C(0x100000000);
        const uint64_t b1 = b << 32;
        add128(rem0, rem1, b0, b1, &rem0, &rem1);
    }
    // The lower 32 bits come from the remainder in the same way but are not corrected, which is
    // why callers must allow for an estimate that is slightly too high.
    rem0 = (rem0 << 32) | (rem1 >> 32);
    z |= ((b0 << 32) <= rem0) ? UINT64_C(0xFFFFFFFF) : rem0 / b0;
    return z;
}

// An estimate of the square root of the significand a (top bit or the bit
// below it set), within 2 of the true value; the exponent's parity decides
// whether a is taken as [1, 2) or [2, 4).
uint32_t estimateSqrt32(int aExp, uint32_t a)
{
    const int index = (a >> 27) & 15;
    uint32_t z;
    // A table-corrected guess is refined by a Newton step here and another in the return
    // statement. For 1.0, a is 0x80000000: the guess is 0x8000 - 4 = 0x7FFC, a / z is 65544, and
    // the first step gives exactly 0x80000000, which the last step leaves unchanged.
    if (aExp & 1) {
        z = 0x4000 + (a >> 17) - sqrtOddAdjustments[index];
        z = ((a / z) << 14) + (z << 15);
        a >>= 1;
    } else {
        z = 0x8000 + (a >> 17) - sqrtEvenAdjustments[index];
        z = a / z + z;
        // From 0x20000 on, the shift by 15 would overflow 32 bits, so the value is capped.
        z = (0x20000 <= z) ? 0xFFFF8000u : (z << 15);
        if (z <= a) {
            // Arithmetic shift of the pattern read as signed.
            return (a >> 1) | (a & 0x80000000u);
        }
    }
    return uint32_t((uint64_t(a) << 31) / z) + (z >> 1);
}

// Floor of a / 2 for a possibly negative exponent.
inline int half_floor(int a) { return a >= 0 ? a / 2 : -((1 - a) / 2); }

// The significand steps of multiplication, division and square root: given
// normalised exponents and fractions (hidden bit not yet set), they give the
// exponent and the significand with its extra bits for round-and-pack.
uint32_t mulSigs(int aExp, uint32_t aSig, int bExp, uint32_t bSig, int* zExp)
{
    *zExp = aExp + bExp - 0x7F;
    // The hidden bits move to positions 30 and 31, so the upper half of the product has its
    // leading bit at 29 or 30.
    aSig = (aSig | 0x00800000u) << 7;
    bSig = (bSig | 0x00800000u) << 8;
    uint32_t zSig = uint32_t(shiftRightJamming<uint64_t>(uint64_t(aSig) * bSig, 32));
    // The leading bit must end at position 30. For 1.0 * 1.0 the product is 2^61 and its upper
    // half 2^29, so it is doubled to 2^30 and the exponent drops from 127 to 126; pack later adds
    // the hidden bit back into the exponent, giving 127.
    if ((zSig & 0x40000000u) == 0) {
        zSig <<= 1;
        --*zExp;
    }
    return zSig;
}

uint64_t mulSigs(int aExp, uint64_t aSig, int bExp, uint64_t bSig, int* zExp)
{
    *zExp = aExp + bExp - 0x3FF;
    aSig = (aSig | UINT64_C(0x0010000000000000)) << 10;
    bSig = (bSig | UINT64_C(0x0010000000000000)) << 11;
    uint64_t zSig0, zSig1;
    mul64To128(aSig, bSig, &zSig0, &zSig1);
    // The low word only matters for exactness, so it shrinks to one sticky bit.
    zSig0 |= (zSig1 != 0);
    if ((zSig0 & UINT64_C(0x4000000000000000)) == 0) {
        zSig0 <<= 1;
        --*zExp;
    }
    return zSig0;
}

uint32_t divSigs(int aExp, uint32_t aSig, int bExp, uint32_t bSig, int* zExp)
{
    *zExp = aExp - bExp + 0x7D;
    aSig = (aSig | 0x00800000u) << 7;
    bSig = (bSig | 0x00800000u) << 8;
    // Halving the dividend keeps the quotient below 2^31 with its leading bit at 30. The seven low
    // bits of aSig are zero at this point, so nothing is lost.
    if (bSig <= aSig + aSig) {
        aSig >>= 1;
        ++*zExp;
    }
    uint32_t zSig = uint32_t((uint64_t(aSig) << 32) / bSig);
    // An inexact quotient has to be marked only when its low six bits are zero. Otherwise the
    // round bits already differ from both zero and exactly half, and rounding cannot go wrong.
    if ((zSig & 0x3F) == 0) {
        zSig |= (uint64_t(bSig) * zSig != (uint64_t(aSig) << 32));
    }
    return zSig;
}

uint64_t divSigs(int aExp, uint64_t aSig, int bExp, uint64_t bSig, int* zExp)
{
    *zExp = aExp - bExp + 0x3FD;
    aSig = (aSig | UINT64_C(0x0010000000000000)) << 10;
    bSig = (bSig | UINT64_C(0x0010000000000000)) << 11;
    if (bSig <= aSig + aSig) {
        aSig >>= 1;
        ++*zExp;
    }
    uint64_t zSig = estimateDiv128To64(aSig, 0, bSig);
    // The estimate may be up to 2 too high. That can change the rounding only when the low nine
    // bits are 0, 1 or 2, so the exact remainder is worked out just for those.
    if ((zSig & 0x1FF) <= 2) {
        uint64_t term0, term1, rem0, rem1;
        mul64To128(bSig, zSig, &term0, &term1);
        sub128(aSig, 0, term0, term1, &rem0, &rem1);
        // Steps the quotient down to its true floor, giving one divisor back to the remainder each
        // time.
        while (top_bit(rem0)) {
            --zSig;
            add128(rem0, rem1, 0, bSig, &rem0, &rem1);
        }
        zSig |= (rem1 != 0);
    }
    return zSig;
}

uint32_t sqrtSig(int aExp, uint32_t aSig, int* zExp)
{
    *zExp = half_floor(aExp - 0x7F) + 0x7E;
    aSig = (aSig | 0x00800000u) << 8;
    // The estimate is within 2 of the root, so adding 2 makes sure it is not too low and the
    // correction below only has to step down.
    uint32_t zSig = estimateSqrt32(aExp, aSig) + 2;
    if ((zSig & 0x7F) <= 5) {
        // A value this small means the addition of 2 wrapped past 32 bits, so the root lies at the
        // very top of its range.
        if (zSig < 2) {
            return 0x7FFFFFFFu;
        }
        aSig >>= aExp & 1;
        const uint64_t term = uint64_t(zSig) * zSig;
        uint64_t rem = (uint64_t(aSig) << 32) - term;
        while (top_bit(rem)) {
            --zSig;
            // With zSig already lowered to z, the square shrinks by (z + 1)^2 - z^2 = 2z + 1,
            // which goes back into the remainder.
            rem += (uint64_t(zSig) << 1) | 1;
        }
        zSig |= (rem != 0);
    }
    // The root has its leading bit at 31, one position above what roundAndPack expects.
    return shiftRightJamming<uint32_t>(zSig, 1);
}

uint64_t sqrtSig(int aExp, uint64_t aSig, int* zExp)
{
    *zExp = half_floor(aExp - 0x3FF) + 0x3FE;
    aSig |= UINT64_C(0x0010000000000000);
    uint64_t zSig = estimateSqrt32(aExp, uint32_t(aSig >> 21));
    // The spare bit given up for an odd exponent matches the range that estimateSqrt32 assumed, so
    // estimate and significand stay on the same scale.
    aSig <<= 9 - (aExp & 1);
    // One Newton step widens the 32-bit root to 64 bits: half the old root plus half the quotient
    // of the significand by it.
    zSig = estimateDiv128To64(aSig, 0, zSig << 32) + (zSig << 30);
    if ((zSig & 0x1FF) <= 5) {
        uint64_t doubleZSig = zSig << 1;
        uint64_t term0, term1, rem0, rem1;
        mul64To128(zSig, zSig, &term0, &term1);
        sub128(aSig, 0, term0, term1, &rem0, &rem1);
        while (top_bit(rem0)) {
            --zSig;
            doubleZSig -= 2;
            // Adds 2z + 1 as a 128-bit number; the bit that doubling zSig pushes out of the low
            // word is supplied as the high word.
            add128(rem0, rem1, zSig >> 63, doubleZSig | 1, &rem0, &rem1);
        }
        zSig |= ((rem0 | rem1) != 0);
    }
    return zSig;
}

// The shape of one format. Significands travel with X extra low-order bits
// and the hidden bit at position W - 2 into the round-and-pack step.
template <typename T>
struct Fmt;

// M + X is 30 here and 62 in the 64-bit shape, so the top bit stays free to catch a carry from
// rounding.
template <>
struct Fmt<uint32_t> {
    typedef uint32_t U;
    static const int W = 32, E = 8, M = 23, X = 7;
    static const U DEFAULT_NAN = 0xFF800001u;
};

template <>
struct Fmt<uint64_t> {
    typedef uint64_t U;
    static const int W = 64, E = 11, M = 52, X = 10;
    static const U DEFAULT_NAN = UINT64_C(0xFFF0000000000001);
};

template <typename U>
struct Ops {
    typedef Fmt<U> F;
    static const int W = F::W, E = F::E, M = F::M, X = F::X;
    // For the 32-bit format this gives EMAX 255, BIAS 127, ROUND_MASK 0x7F and HALF 0x40.
    static const int EMAX = (1 << E) - 1;
    static const int BIAS = (1 << (E - 1)) - 1;
    static constexpr U FRAC_MASK = (U(1) << M) - 1;
    static constexpr U QUIET_BIT = U(1) << (M - 1);
    static constexpr U SIGN_BIT = U(1) << (W - 1);
    static constexpr U ROUND_MASK = (U(1) << X) - 1;
    static constexpr U HALF = U(1) << (X - 1);

    static U frac(U a) { return a & FRAC_MASK; }
    static int exp(U a) { return int((a >> M) & U(EMAX)); }
    static bool sign(U a) { return (a >> (W - 1)) != 0; }
    // The parts are added, not ORed, so a hidden bit still present in sig raises the exponent by
    // one. Callers that leave it in pass an exponent one too low: exponent 126 with 0x800000 gives
    // 0x3F800000, which is 1.0.
    static U pack(bool s, int e, U sig) { return (U(s) << (W - 1)) + (U(e) << M) + sig; }

    // With the sign shifted out, a NaN is any pattern above that of infinity.
    static bool is_nan(U a) { return U(a << 1) > U(U(EMAX) << (M + 1)); }
    static bool is_signaling_nan(U a)
    {
        // The last test tells a signaling NaN from infinity, whose fraction is entirely zero.
        return exp(a) == EMAX && (a & QUIET_BIT) == 0 && (a & (QUIET_BIT - 1)) != 0;
    }

    static U propagateNaN(U a, U b)
    {
        const bool aIsNaN = is_nan(a), aIsSignalingNaN = is_signaling_nan(a);
        const bool bIsNaN = is_nan(b), bIsSignalingNaN = is_signaling_nan(b);
        // Both kinds must be determined before this point, because setting the quiet bit erases
        // the difference. A quiet NaN is preferred to a signaling one.
        a |= QUIET_BIT;
        b |= QUIET_BIT;
        if (aIsSignalingNaN || bIsSignalingNaN) {
            float_raise(float_flag_invalid);
        }
        if (aIsSignalingNaN) {
            if (!bIsSignalingNaN) {
                return bIsNaN ? b : a;
            }
        } else if (aIsNaN) {
            if (bIsSignalingNaN || !bIsNaN) {
                return a;
            }
        } else {
            return b;
        }
        // Both NaNs of the same kind: the larger significand wins.
        if (U(a << 1) < U(b << 1)) {
            return b;
        }
        if (U(b << 1) < U(a << 1)) {
            return a;
        }
        // The two differ at most in sign here, and the smaller pattern is the positive one.
        return a < b ? a : b;
    }

    static U invalid()
    {
        float_raise(float_flag_invalid);
        return F::DEFAULT_NAN;
    }

    // Expects the leading bit of zSig at position W - 2 and zExp one below the biased exponent,
    // since pack adds the hidden bit into the exponent. A significand with a lower leading bit
    // fits only when zExp is 0, where it gives a subnormal or zero.
    static U roundAndPack(bool zSign, int zExp, U zSig, int8_t mode)
    {
        const bool roundNearestEven = mode == float_round_nearest_even;
        U roundIncrement = HALF;
        if (!roundNearestEven) {
            if (mode == float_round_to_zero) {
                roundIncrement = 0;
            } else {
                roundIncrement = ROUND_MASK;
                // A directed mode that points towards zero for this sign simply truncates; the
                // other direction adds almost one unit, so any nonzero round bit carries.
                if (zSign ? mode == float_round_up : mode == float_round_down) {
                    roundIncrement = 0;
                }
            }
        }
        U roundBits = zSig & ROUND_MASK;
        // One test keeps ordinary exponents away from both the overflow and the underflow
        // handling.
        if (zExp >= EMAX - 2 || zExp < 0) {
            if (zExp > EMAX - 2 || (zExp == EMAX - 2 && (U(zSig + roundIncrement) & SIGN_BIT) != 0)) {
                float_raise(float_flag_overflow | float_flag_inexact);
                // When the mode truncates, subtracting one from infinity yields the largest finite
                // number, for example 0x7F7FFFFF instead of 0x7F800000.
                return U(pack(zSign, EMAX, 0) - (roundIncrement == 0));
            }
            if (zExp < 0) {
                // At zExp -1, rounding may still carry the value up to the smallest normal number.
                // In that case it is not tiny when tininess is judged after rounding.
                const bool isTiny = float_detect_tininess == float_tininess_before_rounding || zExp < -1
                                    || U(zSig + roundIncrement) < SIGN_BIT;
                // The significand is shifted into subnormal position with its lost bits jammed,
                // and the round bits are read again because they have changed. Underflow needs a
                // result that is both tiny and inexact.
                zSig = shiftRightJamming<U>(zSig, -zExp);
                zExp = 0;
                roundBits = zSig & ROUND_MASK;
                if (isTiny && roundBits) {
                    float_raise(float_flag_underflow);
                }
            }
        }
        if (roundBits) {
            float_raise(float_flag_inexact);
        }
        zSig = U(zSig + roundIncrement) >> X;
        // On an exact tie the increment has already rounded up, so clearing the lowest bit makes
        // the result even: 4.5 became 5 and returns to 4, while 5.5 became 6 and stays.
        if (roundBits == HALF && roundNearestEven) {
            zSig &= ~U(1);
        }
        // A zero significand must not keep a leftover exponent, or pack would produce a nonzero
        // number.
        if (zSig == 0) {
            zExp = 0;
        }
        return pack(zSign, zExp, zSig);
    }

    static U normalizeRoundAndPack(bool zSign, int zExp, U zSig, int8_t mode)
    {
        // Moves the leading bit to position W - 2. The top bit of zSig must be clear on entry,
        // because otherwise the shift count would be negative.
        const int shiftCount = countLeadingZeros(zSig) - 1;
        return roundAndPack(zSign, zExp - shiftCount, U(zSig << shiftCount), mode);
    }

    static void normalizeSubnormal(U aSig, int* zExp, U* zSig)
    {
        // Brings the leading bit to position M, where a normal number has its hidden bit. The
        // smallest 32-bit subnormal, 1, is shifted by 23 and gets exponent -22.
        const int shiftCount = countLeadingZeros(aSig) - E;
        *zSig = U(aSig << shiftCount);
        *zExp = 1 - shiftCount;
    }

    static U addSigs(U a, U b, bool zSign, int8_t mode)
    {
        // The hidden bit sits one position lower than roundAndPack wants it, which leaves room for
        // the sum of two significands.
        const U hidden = U(1) << (M + X - 1);
        U aSig = U(frac(a) << (X - 1)), bSig = U(frac(b) << (X - 1));
        const int aExp = exp(a), bExp = exp(b);
        int expDiff = aExp - bExp;
        int zExp;
        U zSig;
        if (0 < expDiff) {
            if (aExp == EMAX) {
                return aSig ? propagateNaN(a, b) : a;
            }
            // A subnormal has no hidden bit and the same scale as exponent 1, so the distance
            // between the two is one less than the fields suggest.
            if (bExp == 0) {
                --expDiff;
            } else {
                bSig |= hidden;
            }
            bSig = shiftRightJamming<U>(bSig, expDiff);
            zExp = aExp;
        } else if (expDiff < 0) {
            if (bExp == EMAX) {
                return bSig ? propagateNaN(a, b) : pack(zSign, EMAX, 0);
            }
            if (aExp == 0) {
                ++expDiff;
            } else {
                aSig |= hidden;
            }
            aSig = shiftRightJamming<U>(aSig, -expDiff);
            zExp = bExp;
        } else {
            if (aExp == EMAX) {
                return (aSig | bSig) ? propagateNaN(a, b) : a;
            }
            if (aExp == 0) {
                // Two subnormals add exactly. A carry out of the fraction lands in the exponent
                // field and correctly makes it 1.
                return pack(zSign, 0, U(aSig + bSig) >> (X - 1));
            }
            // The two hidden bits add up to one bit at W - 2, so the sum is already in place. For
            // 1.0 + 1.0, exponent 127 plus the hidden bit added by pack gives 128, which is 2.0.
            zSig = U(hidden << 1) + aSig + bSig;
            return roundAndPack(zSign, aExp, zSig, mode);
        }
        // This supplies the hidden bit of the larger operand, whichever it is. If that is b, the
        // aligned aSig lies below this position, so the bit is free and the sum comes out right.
        aSig |= hidden;
        zSig = U(U(aSig + bSig) << 1);
        --zExp;
        // The sum was doubled on the assumption that it had not carried. A set top bit shows that
        // it had, and the undoubled sum is then the right one.
        if (zSig & SIGN_BIT) {
            zSig = aSig + bSig;
            ++zExp;
        }
        return roundAndPack(zSign, zExp, zSig, mode);
    }

    static U subSigs(U a, U b, bool zSign, int8_t mode)
    {
        // A difference cannot carry, so the hidden bit can sit at W - 2 from the start.
        const U hidden = U(1) << (M + X);
        U aSig = U(frac(a) << X), bSig = U(frac(b) << X);
        int aExp = exp(a), bExp = exp(b);
        int expDiff = aExp - bExp;
        U zSig;
        int zExp;
        if (0 < expDiff) {
            if (aExp == EMAX) {
                return aSig ? propagateNaN(a, b) : a;
            }
            if (bExp == 0) {
                --expDiff;
            } else {
                bSig |= hidden;
            }
            bSig = shiftRightJamming<U>(bSig, expDiff);
            aSig |= hidden;
        } else if (expDiff < 0) {
            if (bExp == EMAX) {
                // b dominates and is being subtracted, so the infinity takes the opposite sign.
                return bSig ? propagateNaN(a, b) : pack(!zSign, EMAX, 0);
            }
            if (aExp == 0) {
                ++expDiff;
            } else {
                aSig |= hidden;
            }
            aSig = shiftRightJamming<U>(aSig, -expDiff);
            bSig |= hidden;
        } else {
            if (aExp == EMAX) {
                return (aSig | bSig) ? propagateNaN(a, b) : invalid();
            }
            if (aExp == 0) {
                // Both subnormals use the scale of exponent 1, and the result exponent has to
                // reflect that.
                aExp = 1;
                bExp = 1;
            }
            if (aSig == bSig) {
                // An exact zero difference is +0, except when rounding down, where it is -0.
                return pack(mode == float_round_down, 0, 0);
            }
        }
        if (aSig > bSig) {
            zSig = aSig - bSig;
            zExp = aExp;
        } else {
            // b has the larger magnitude, so the operands are swapped and the sign of the result
            // flips.
            zSig = bSig - aSig;
            zExp = bExp;
            zSign = !zSign;
        }
        return normalizeRoundAndPack(zSign, zExp - 1, zSig, mode);
    }

    static U add(U a, U b, int mode)
    {
        const bool aSign = sign(a);
        return aSign == sign(b) ? addSigs(a, b, aSign, int8_t(mode)) : subSigs(a, b, aSign, int8_t(mode));
    }

    static U sub(U a, U b, int mode)
    {
        const bool aSign = sign(a);
        // Subtracting numbers of opposite sign adds their magnitudes, and the sign of a carries
        // over to the sum.
        return aSign == sign(b) ? subSigs(a, b, aSign, int8_t(mode)) : addSigs(a, b, aSign, int8_t(mode));
    }

    // The exact remainder a - n*b, n the integer nearest to a/b (even on a
    // tie), by modular reduction of the significands.
    static U rem(U a, U b)
    {
        U aSig = frac(a), bSig = frac(b);
        int aExp = exp(a), bExp = exp(b);
        const bool aSign = sign(a);
        if (aExp == EMAX) {
            return (aSig || (bExp == EMAX && bSig)) ? propagateNaN(a, b) : invalid();
        }
        if (bExp == EMAX) {
            return bSig ? propagateNaN(a, b) : a;
        }
        if (bExp == 0) {
            if (bSig == 0) {
                return invalid();
            }
            normalizeSubnormal(bSig, &bExp, &bSig);
        }
        if (aExp == 0) {
            if (aSig == 0) {
                return a;
            }
            normalizeSubnormal(aSig, &aExp, &aSig);
        }
        aSig |= U(1) << M;
        bSig |= U(1) << M;
        const int expDiff = aExp - bExp;
        // The magnitude of a is below half that of b here, so the nearest quotient is 0 and a
        // itself is the remainder.
        if (expDiff < -1) {
            return a;
        }
        // Both a and b are now integers times 2^unit (up to the common bias).
        typedef unsigned __int128 Wide;
        int unit;
        U divisor, x;
        bool quotientOdd;
        if (expDiff == -1) {
            // The divisor is doubled to bring it to the unit of a. It then exceeds aSig, so the
            // quotient before rounding is 0 and counts as even.
            unit = aExp;
            divisor = U(bSig << 1);
            x = aSig;
            quotientOdd = false;
        } else {
            unit = bExp;
            divisor = bSig;
            x = aSig % bSig;
            quotientOdd = ((aSig / bSig) & 1) != 0;
            // Brings in the exponent difference at most 64 bits at a time; x is below the divisor,
            // so the shifted value fits in 128 bits. Only the parity of the last partial quotient
            // matters, because earlier ones are multiplied by an even power of two.
            for (int left = expDiff; left > 0;) {
                const int step = left < 64 ? left : 64;
                const Wide shifted = Wide(x) << step;
                quotientOdd = ((shifted / divisor) & 1) != 0;
                x = U(shifted % divisor);
                left -= step;
            }
        }
        bool zSign = aSign;
        const Wide twice = Wide(x) << 1;
        // Past half the divisor, or at a tie with an odd quotient, n goes up by one and the
        // remainder changes sign. For 5 and 3 the quotient is 1 and the remainder 2; twice 2
        // exceeds 3, so the result is 2 - 3 = -1.
        if (twice > divisor || (twice == divisor && quotientOdd)) {
            x = divisor - x;
            zSign = !zSign;
        }
        if (x == 0) {
            return pack(aSign, 0, 0);
        }
        // x counts from bit M rather than M + X, hence the added X; the -1 allows for the hidden
        // bit that pack adds.
        return normalizeRoundAndPack(zSign, unit + X - 1, x, float_round_nearest_even);
    }

    static U round_to_int(U a, int8_t mode)
    {
        const int aExp = exp(a);
        // From this exponent on, the lowest fraction bit is worth at least 1, so finite values are
        // already integers.
        if (aExp >= BIAS + M) {
            if (aExp == EMAX && frac(a)) {
                return propagateNaN(a, a);
            }
            return a;
        }
        const bool aSign = sign(a);
        if (aExp <= BIAS - 1) {
            if (U(a << 1) == 0) {
                return a;
            }
            float_raise(float_flag_inexact);
            switch (mode) {
            case float_round_nearest_even:
                // Only magnitudes strictly between one half and 1 round to 1; exactly one half is
                // a tie and goes to the even value 0.
                if (aExp == BIAS - 1 && frac(a)) {
                    return pack(aSign, BIAS, 0);
                }
                break;
            case float_round_down:
                return aSign ? pack(true, BIAS, 0) : 0;
            case float_round_up:
                return aSign ? SIGN_BIT : pack(false, BIAS, 0);
            }
            return pack(aSign, 0, 0);
        }
        // This bit is worth 1 in the value, and the bits below it are the fraction to remove.
        const U lastBitMask = U(1) << (BIAS + M - aExp);
        const U roundBitsMask = lastBitMask - 1;
        U z = a;
        if (mode == float_round_nearest_even) {
            // Adds one half, then clears the unit bit if that was a tie. For 2.5, 0x40200000 +
            // 0x200000 gives 0x40400000, which is 3.0; no bits remain below the unit, so clearing
            // 0x400000 gives 0x40000000, which is 2.0. A carry into the exponent also yields the
            // right pattern.
            z += lastBitMask >> 1;
            if ((z & roundBitsMask) == 0) {
                z &= ~lastBitMask;
            }
        } else if (mode != float_round_to_zero) {
            // True when the rounding direction leads away from zero for this sign; adding the mask
            // then carries any nonzero fraction into the unit bit.
            if (sign(z) != (mode == float_round_up)) {
                z += roundBitsMask;
            }
        }
        z &= ~roundBitsMask;
        if (z != a) {
            float_raise(float_flag_inexact);
        }
        return z;
    }

    static bool both_zero(U a, U b) { return U((a | b) << 1) == 0; }

    static int eq(U a, U b, bool signaling)
    {
        if (is_nan(a) || is_nan(b)) {
            // A comparison with a NaN is false. The signaling form raises invalid for any NaN, the
            // quiet form only for a signaling one.
            if (signaling || is_signaling_nan(a) || is_signaling_nan(b)) {
                float_raise(float_flag_invalid);
            }
            return 0;
        }
        return a == b || both_zero(a, b);
    }

    static int le(U a, U b, bool signaling)
    {
        if (is_nan(a) || is_nan(b)) {
            if (signaling || is_signaling_nan(a) || is_signaling_nan(b)) {
                float_raise(float_flag_invalid);
            }
            return 0;
        }
        const bool aSign = sign(a);
        if (aSign != sign(b)) {
            return aSign || both_zero(a, b);
        }
        // Within one sign the patterns order like integers, reversed for negatives: -2.0 is
        // 0xC0000000 and -1.0 is 0xBF800000, so the larger pattern is the smaller number.
        return a == b || (aSign != (a < b));
    }

    static int lt(U a, U b, bool signaling)
    {
        if (is_nan(a) || is_nan(b)) {
            if (signaling || is_signaling_nan(a) || is_signaling_nan(b)) {
                float_raise(float_flag_invalid);
            }
            return 0;
        }
        const bool aSign = sign(a);
        if (aSign != sign(b)) {
            return aSign && !both_zero(a, b);
        }
        // The inequality test is needed because for equal negative operands the second part alone
        // would be true.
        return a != b && (aSign != (a < b));
    }
    static U mul(U a, U b, int mode)
    {
        U aSig = frac(a), bSig = frac(b);
        int aExp = exp(a), bExp = exp(b);
        const bool zSign = sign(a) != sign(b);
        if (aExp == EMAX) {
            if (aSig || (bExp == EMAX && bSig)) {
                return propagateNaN(a, b);
            }
            // Infinity times zero has no defined value; any other non-NaN factor gives infinity.
            return (bExp == 0 && bSig == 0) ? invalid() : pack(zSign, EMAX, 0);
        }
        if (bExp == EMAX) {
            if (bSig) {
                return propagateNaN(a, b);
            }
            return (aExp == 0 && aSig == 0) ? invalid() : pack(zSign, EMAX, 0);
        }
        if (aExp == 0) {
            if (aSig == 0) {
                return pack(zSign, 0, 0);
            }
            normalizeSubnormal(aSig, &aExp, &aSig);
        }
        if (bExp == 0) {
            if (bSig == 0) {
                return pack(zSign, 0, 0);
            }
            normalizeSubnormal(bSig, &bExp, &bSig);
        }
        int zExp;
        const U zSig = mulSigs(aExp, aSig, bExp, bSig, &zExp);
        return roundAndPack(zSign, zExp, zSig, int8_t(mode));
    }

    static U div(U a, U b, int mode)
    {
        U aSig = frac(a), bSig = frac(b);
        int aExp = exp(a), bExp = exp(b);
        const bool zSign = sign(a) != sign(b);
        if (aExp == EMAX) {
            if (aSig) {
                return propagateNaN(a, b);
            }
            if (bExp == EMAX) {
                return bSig ? propagateNaN(a, b) : invalid();
            }
            return pack(zSign, EMAX, 0);
        }
        if (bExp == EMAX) {
            return bSig ? propagateNaN(a, b) : pack(zSign, 0, 0);
        }
        if (bExp == 0) {
            if (bSig == 0) {
                if (aExp == 0 && aSig == 0) {
                    return invalid();
                }
                // A finite nonzero number over zero gives an exact infinity, which has its own
                // flag and is not an overflow.
                float_raise(float_flag_divbyzero);
                return pack(zSign, EMAX, 0);
            }
            normalizeSubnormal(bSig, &bExp, &bSig);
        }
        if (aExp == 0) {
            if (aSig == 0) {
                return pack(zSign, 0, 0);
            }
            normalizeSubnormal(aSig, &aExp, &aSig);
        }
        int zExp;
        const U zSig = divSigs(aExp, aSig, bExp, bSig, &zExp);
        return roundAndPack(zSign, zExp, zSig, int8_t(mode));
    }

    static U sqrt(U a, int mode)
    {
        U aSig = frac(a);
        int aExp = exp(a);
        const bool aSign = sign(a);
        if (aExp == EMAX) {
            if (aSig) {
                return propagateNaN(a, a);
            }
            return aSign ? invalid() : a;
        }
        if (aSign) {
            // The root of -0 is -0; any other negative number is invalid.
            return (aExp == 0 && aSig == 0) ? a : invalid();
        }
        if (aExp == 0) {
            if (aSig == 0) {
                return 0;
            }
            normalizeSubnormal(aSig, &aExp, &aSig);
        }
        int zExp;
        const U zSig = sqrtSig(aExp, aSig, &zExp);
        return roundAndPack(false, zExp, zSig, int8_t(mode));
    }
};

typedef Ops<uint32_t> O32;
typedef Ops<uint64_t> O64;

} // namespace

float32 float32_add(float32 a, float32 b, int mode) { return O32::add(a, b, mode); }
float32 float32_sub(float32 a, float32 b, int mode) { return O32::sub(a, b, mode); }
float32 float32_mul(float32 a, float32 b, int mode) { return O32::mul(a, b, mode); }
float32 float32_div(float32 a, float32 b, int mode) { return O32::div(a, b, mode); }
float32 float32_sqrt(float32 a, int mode) { return O32::sqrt(a, mode); }
float32 float32_rem(float32 a, float32 b, int) { return O32::rem(a, b); }
float32 float32_round_to_int(float32 a, int8_t mode) { return O32::round_to_int(a, mode); }
// Equality is quiet by default while the two orderings are signaling; the _signaling and _quiet
// variants offer the opposite choice.
int float32_eq(float32 a, float32 b) { return O32::eq(a, b, false); }
int float32_le(float32 a, float32 b) { return O32::le(a, b, true); }
int float32_lt(float32 a, float32 b) { return O32::lt(a, b, true); }
int float32_eq_signaling(float32 a, float32 b) { return O32::eq(a, b, true); }
int float32_le_quiet(float32 a, float32 b) { return O32::le(a, b, false); }
int float32_lt_quiet(float32 a, float32 b) { return O32::lt(a, b, false); }
int float32_is_nan(float32 a) { return O32::is_nan(a); }
int float32_is_signaling_nan(float32 a) { return O32::is_signaling_nan(a); }
// Shifting out the sign lets one comparison match both infinities.
int float32_is_inf(float32 a) { return (a << 1) == 0xFF000000u; }
int float32_is_zero(float32 a) { return (a << 1) == 0; }
int float32_is_subnormal(float32 a) { return O32::exp(a) == 0 && O32::frac(a) != 0; }
int float32_sign(float32 a) { return O32::sign(a); }
// Flips the sign bit of any pattern, NaNs included, and raises no flag.
float32 float32_negate(float32 a) { return a ^ O32::SIGN_BIT; }
float32 float32_set_sign(float32 a, int8_t sign) { return sign ? (a | O32::SIGN_BIT) : (a & ~O32::SIGN_BIT); }
float32 float32_make_nan() { return Fmt<uint32_t>::DEFAULT_NAN; }
float32 float32_make_inf() { return 0x7F800000u; }

float64 float64_add(float64 a, float64 b, int mode) { return O64::add(a, b, mode); }
float64 float64_sub(float64 a, float64 b, int mode) { return O64::sub(a, b, mode); }
float64 float64_mul(float64 a, float64 b, int mode) { return O64::mul(a, b, mode); }
float64 float64_div(float64 a, float64 b, int mode) { return O64::div(a, b, mode); }
float64 float64_sqrt(float64 a, int mode) { return O64::sqrt(a, mode); }
float64 float64_rem(float64 a, float64 b, int) { return O64::rem(a, b); }
float64 float64_round_to_int(float64 a, int8_t mode) { return O64::round_to_int(a, mode); }
int float64_eq(float64 a, float64 b) { return O64::eq(a, b, false); }
int float64_le(float64 a, float64 b) { return O64::le(a, b, true); }
int float64_lt(float64 a, float64 b) { return O64::lt(a, b, true); }
int float64_eq_signaling(float64 a, float64 b) { return O64::eq(a, b, true); }
int float64_le_quiet(float64 a, float64 b) { return O64::le(a, b, false); }
int float64_lt_quiet(float64 a, float64 b) { return O64::lt(a, b, false); }
int float64_is_nan(float64 a) { return O64::is_nan(a); }
int float64_is_signaling_nan(float64 a) { return O64::is_signaling_nan(a); }
int float64_is_inf(float64 a) { return (a << 1) == UINT64_C(0xFFE0000000000000); }
int float64_is_zero(float64 a) { return (a << 1) == 0; }
int float64_is_subnormal(float64 a) { return O64::exp(a) == 0 && O64::frac(a) != 0; }
int float64_sign(float64 a) { return O64::sign(a); }
float64 float64_negate(float64 a) { return a ^ O64::SIGN_BIT; }
float64 float64_set_sign(float64 a, int8_t sign) { return sign ? (a | O64::SIGN_BIT) : (a & ~O64::SIGN_BIT); }
float64 float64_make_nan() { return Fmt<uint64_t>::DEFAULT_NAN; }
float64 float64_make_inf() { return UINT64_C(0x7FF0000000000000); }

float64 float32_to_float64(float32 a)
{
    uint32_t aSig = O32::frac(a);
    int aExp = O32::exp(a);
    const bool aSign = O32::sign(a);
    if (aExp == 0xFF) {
        if (aSig) {
            if (O32::is_signaling_nan(a)) {
                float_raise(float_flag_invalid);
            }
            // The NaN keeps its sign and its fraction, moved to the top of the wider field, and is
            // made quiet.
            return O64::pack(aSign, 0x7FF, 0) | UINT64_C(0x0008000000000000) | (uint64_t(aSig) << 29);
        }
        return O64::pack(aSign, 0x7FF, 0);
    }
    if (aExp == 0) {
        if (aSig == 0) {
            return O64::pack(aSign, 0, 0);
        }
        O32::normalizeSubnormal(aSig, &aExp, &aSig);
        // The normalised fraction still contains its hidden bit, which pack will add to the
        // exponent.
        --aExp;
    }
    // 0x380 is the difference of the biases, 1023 - 127 = 896. Every single value fits exactly in
    // a double, so no rounding is needed.
    return O64::pack(aSign, aExp + 0x380, uint64_t(aSig) << 29);
}

float32 float64_to_float32(float64 a, int mode)
{
    uint64_t aSig = O64::frac(a);
    int aExp = O64::exp(a);
    const bool aSign = O64::sign(a);
    if (aExp == 0x7FF) {
        if (aSig) {
            if (O64::is_signaling_nan(a)) {
                float_raise(float_flag_invalid);
            }
            // The upper part of the fraction survives in the narrower NaN. The constant also sets
            // the quiet bit, so the result stays a NaN even if the surviving bits are all zero.
            return O32::pack(aSign, 0, 0) | 0x7FC00000u | uint32_t((aSig >> 29) & 0x3FFFFF);
        }
        return O32::pack(aSign, 0xFF, 0);
    }
    // Moves the hidden bit position from 52 to 30, where roundAndPack expects it, and keeps a
    // trace of the bits dropped.
    aSig = shiftRightJamming<uint64_t>(aSig, 22);
    uint32_t zSig = uint32_t(aSig);
    // Only a true zero skips this, since the jamming leaves a nonzero fraction nonzero. 0x381 is
    // the bias difference plus one for the hidden bit: 1.0 gives 0x3FF - 0x381 = 0x7E, which pack
    // raises to 0x7F. Subnormal doubles get an exponent so low that rounding leaves zero or the
    // smallest subnormal.
    if (aExp || zSig) {
        zSig |= 0x40000000u;
        aExp -= 0x381;
    }
    return O32::roundAndPack(aSign, aExp, zSig, int8_t(mode));
}

} // namespace swflt
} // namespace bron
