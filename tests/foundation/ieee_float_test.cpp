/*
 * Pins a floating-point number of freely chosen exponent and significand width, mostly by
 * comparing packed bit patterns. Small helpers turn integers into values with a rounding mode and
 * turn results back into integers or error texts. Depending on its format a value is held as a
 * binary32, a binary64, a machine word or a big number, and the tests demand the same results
 * whichever path computes them. Tables of single cases cover rounding, stepping, ordering,
 * arithmetic and conversions; differential tests run one operation on two paths and compare the
 * bits; the last tests use extreme widths and exponents.
 */
#include "foundation/ieee_float.h"

#include "foundation/swflt.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

using bron::IEEEFloat;
using bron::QNumber;

namespace {

typedef IEEEFloat::format Format;
// The exponent width comes first, then the stored significand bits without the hidden one. The
// sign adds one bit, so (5, 10) is a 16-bit pattern.
const Format HALF(5, 10), SINGLE(8, 23), DOUBLE(11, 52);
const IEEEFloat::rounding_mode RNE = IEEEFloat::ROUND_EVEN, RTZ = IEEEFloat::ROUND_ZERO,
                               UP = IEEEFloat::ROUND_PLUS_INF, DOWN = IEEEFloat::ROUND_MINUS_INF;
const IEEEFloat::rounding_mode ALL_MODES[] = {RNE, RTZ, UP, DOWN};

// Relies on unsigned long having 64 bits, as on Linux and macOS. The unsigned type keeps a pattern
// with bit 63 set a positive number, which from_bits requires.
QNumber bits_q(uint64_t b)
{
    return QNumber(mpz_class(static_cast<unsigned long>(b)), mpz_class(1));
}

// Builds a value from its packed pattern. The mode is set afterwards because from_bits takes none.
// NaN patterns are canonicalised on the way in, so bits_of does not return the given pattern for
// most of them.
IEEEFloat fb(uint64_t b, const Format& f, IEEEFloat::rounding_mode rm = RNE)
{
    IEEEFloat x = IEEEFloat::from_bits(bits_q(b), f);
    x.set_rounding_mode(rm);
    return x;
}

// mpz_get_ui returns just the low word, so this suits patterns of up to 64 bits. Tests of wider
// formats compare get_bits() directly.
uint64_t bits_of(const IEEEFloat& x)
{
    return mpz_get_ui(x.get_bits().to_mpq().get_num().get_mpz_t());
}

// The value to be packed is mant * 2^(exp - mant_width), with an unbiased exponent. For HALF, exp
// 0 and mant 1024 mean 1, and exp -1 and mant 2049 mean 2049 / 2048. The significand need not be
// normalised.
uint64_t round_pack(const Format& f, IEEEFloat::rounding_mode rm, bool sign, long exp, long mant)
{
    IEEEFloat::TempNumProvider t;
    QNumber e(exp), m(mant), result;
    IEEEFloat::round_and_pack_float(t, f, rm, sign, e, m, result);
    return mpz_get_ui(result.to_mpq().get_num().get_mpz_t());
}

// Returns the message of an IEEEFloat::error, or an empty string when nothing is thrown.
// Exceptions of other types pass through and make the test fail.
std::string error_of(const std::function<void()>& f)
{
    try {
        f();
    } catch (const IEEEFloat::error& e) {
        return e.what();
    }
    return "";
}

TEST(IEEEFloatFormat, DerivedQuantitiesAndHash)
{
    // The bias is 2^(w-1) - 1, so 15 for an exponent of 5 bits. The largest exponent field is 2^w
    // - 1, here 255, and the largest stored significand is 2^52 - 1 for DOUBLE.
    EXPECT_EQ(HALF.bias(), QNumber(15));
    EXPECT_EQ(SINGLE.max_exponent(), QNumber(255));
    EXPECT_EQ(DOUBLE.max_mantissa(), QNumber(mpz_class("4503599627370495"), mpz_class(1)));
    // The hash puts the exponent width in the upper 32 bits and the significand width in the lower
    // ones.
    EXPECT_EQ(bron::Hasher<Format>()(SINGLE), (uint64_t(8) << 32) | 23);
    EXPECT_TRUE(HALF < SINGLE);
    EXPECT_NE(HALF, Format(5, 11));
    EXPECT_EQ(IEEEFloat::get_best_repr(SINGLE), IEEEFloat::REPR_F32);
    EXPECT_EQ(IEEEFloat::get_best_repr(DOUBLE), IEEEFloat::REPR_F64);
    // Small formats are words; wider ones (a pattern beyond 63 bits, or sums
    // and products beyond 128) are big numbers.
    struct Held { Format f; IEEEFloat::Repr repr; };
    // The total width alone does not decide. (22, 40) fills 63 bits with its sign and is still a
    // word, while (23, 3) and (3, 41) need just 27 and 45 bits and are big numbers.
    const Held held[] = {{HALF, IEEEFloat::REPR_WORD},          {Format(2, 1), IEEEFloat::REPR_WORD},
                         {Format(22, 40), IEEEFloat::REPR_WORD}, {Format(23, 3), IEEEFloat::REPR_QNUMBER},
                         {Format(3, 41), IEEEFloat::REPR_QNUMBER}, {Format(15, 112), IEEEFloat::REPR_QNUMBER}};
    for (const Held& h : held) {
        EXPECT_EQ(IEEEFloat::get_best_repr(h.f), h.repr) << h.f.exp_width << " " << h.f.mant_width;
    }
}

TEST(IEEEFloatRounding, RoundAndPackFloat)
{
    // 1 + 2^-11 in (5, 10) is a tie between 0x3C00 and 0x3C01.
    struct Case { IEEEFloat::rounding_mode rm; bool sign; uint64_t out; };
    // The even neighbour is 0x3C00, so nearest-even picks it. The directed modes depend on the
    // sign: UP moves the positive tie away from zero but the negative one towards it, and DOWN
    // does the reverse.
    const Case ties[] = {{RNE, false, 0x3C00}, {RTZ, false, 0x3C00}, {DOWN, false, 0x3C00}, {UP, false, 0x3C01},
                         {RNE, true, 0xBC00},  {RTZ, true, 0xBC00},  {UP, true, 0xBC00},    {DOWN, true, 0xBC01}};
    for (const Case& c : ties) {
        EXPECT_EQ(round_pack(HALF, c.rm, c.sign, -1, 2049), c.out) << c.rm << " " << c.sign;
    }
    // Overflow: infinity or the largest finite magnitude by the mode.
    const Case overflow[] = {{RNE, false, 0x7C00}, {UP, false, 0x7C00},  {RTZ, false, 0x7BFF}, {DOWN, false, 0x7BFF},
                             {RNE, true, 0xFC00},  {DOWN, true, 0xFC00}, {RTZ, true, 0xFBFF},  {UP, true, 0xFBFF}};
    for (const Case& c : overflow) {
        EXPECT_EQ(round_pack(HALF, c.rm, c.sign, 16, 1024), c.out) << c.rm << " " << c.sign;
    }
    // Just below the smallest normal, rounding up into it; far below the
    // smallest subnormal, a zero or the smallest subnormal by the mode.
    EXPECT_EQ(round_pack(HALF, RNE, false, -16, 4095), 0x0400u);
    // 2^-50 is far below half of 2^-24, the smallest subnormal, so just the directed mode pointing
    // away from zero yields a nonzero pattern.
    EXPECT_EQ(round_pack(HALF, RNE, false, -40, 1), 0u);
    EXPECT_EQ(round_pack(HALF, RTZ, true, -40, 1), 0x8000u);
    EXPECT_EQ(round_pack(HALF, UP, false, -40, 1), 1u);
    EXPECT_EQ(round_pack(HALF, DOWN, true, -40, 1), 0x8001u);
    EXPECT_EQ(round_pack(HALF, RNE, false, 0, -1024), 0xBC00u); // a negative significand flips the sign
    // A zero or an exact result needs no mode; an inexact one does.
    const auto bad = IEEEFloat::rounding_mode(7);
    // A zero keeps the requested sign whatever exponent comes with it.
    EXPECT_EQ(round_pack(HALF, bad, true, 5, 0), 0x8000u);
    EXPECT_EQ(round_pack(HALF, bad, false, 0, 1024), 0x3C00u);
    EXPECT_EQ(error_of([&] { round_pack(HALF, bad, false, -1, 2049); }), "bad rounding mode: 7");
}

// A mode outside 0..3 is refused by every operation that has to round, in
// every representation, and accepted where the result is exact.
TEST(IEEEFloatRounding, ModeSevenFailsWheneverARoundingIsNeeded)
{
    const auto bad = IEEEFloat::rounding_mode(7);
    // The field inexact selects what is expected: the error when set, otherwise the pattern in
    // out, which is unused for the failing rows.
    struct Case { const char* what; std::function<IEEEFloat()> op; bool inexact; uint64_t out; };
    // The lambdas deduce a return type by value, so a result is copied out before the temporary
    // left operand dies. The pairs set an exact operation beside an inexact one. For example 1 +
    // 2^-24 falls halfway between two binary32 neighbours, while 3 * 3 = 9 fits exactly.
    const Case cases[] = {
        {"half 1+1", [&] { return fb(0x3C00, HALF, bad) += fb(0x3C00, HALF); }, false, 0x4000},
        {"half 1/3", [&] { return fb(0x3C00, HALF, bad) /= fb(0x4200, HALF); }, true, 0},
        {"single 1+1", [&] { return fb(0x3F800000, SINGLE, bad) += fb(0x3F800000, SINGLE); }, false, 0x40000000},
        {"single 1+2^-24", [&] { return fb(0x3F800000, SINGLE, bad) += fb(0x33800000, SINGLE); }, true, 0},
        {"single 1-2^-25", [&] { return fb(0x3F800000, SINGLE, bad) -= fb(0x33000000, SINGLE); }, true, 0},
        {"single 3*3", [&] { return fb(0x40400000, SINGLE, bad) *= fb(0x40400000, SINGLE); }, false, 0x41100000},
        {"double 1/3", [&] { return fb(0x3FF0000000000000, DOUBLE, bad) /= fb(0x4008000000000000, DOUBLE); }, true, 0},
        {"single sqrt 4", [&] { return fb(0x40800000, SINGLE, bad).sqrt(); }, false, 0x40000000},
        {"single sqrt 2", [&] { return fb(0x40000000, SINGLE, bad).sqrt(); }, true, 0},
        {"double to single 0.1", [&] {
             // This pattern is the double nearest to 0.1; it uses more significand bits than
             // binary32 has, so narrowing must round. The 0.5 below is a power of two and narrows
             // exactly.
             IEEEFloat x = fb(0x3FB999999999999A, DOUBLE, bad);
             x.set_format(SINGLE);
             return x;
         }, true, 0},
        {"double to single 0.5", [&] {
             IEEEFloat x = fb(0x3FE0000000000000, DOUBLE, bad);
             x.set_format(SINGLE);
             return x;
         }, false, 0x3F000000},
        {"round 2.5", [&] { return bron::round(fb(0x40200000, SINGLE, bad)); }, true, 0},
        {"round 2", [&] { return bron::round(fb(0x40000000, SINGLE, bad)); }, false, 0x40000000},
        {"from_number 1/3", [&] { return IEEEFloat::from_number(QNumber(1, 3), HALF, bad); }, true, 0},
    };
    for (const Case& c : cases) {
        if (c.inexact) {
            EXPECT_EQ(error_of([&] { c.op(); }), "bad rounding mode: 7") << c.what;
        } else {
            EXPECT_EQ(bits_of(c.op()), c.out) << c.what;
        }
    }
    // Both the unbounded conversion (width 0) and the reducing one (width 8) must reject the mode,
    // since 2.5 has a fraction to round.
    EXPECT_EQ(error_of([&] { fb(0x40200000, SINGLE, bad).to_integer(0); }), "bad rounding mode: 7");
    EXPECT_EQ(error_of([&] { fb(0x40200000, SINGLE, bad).to_integer(8); }), "bad rounding mode: 7");
    // A negative mode is named as given, not as its 30-bit field.
    const auto negative = IEEEFloat::rounding_mode(-1);
    EXPECT_EQ(error_of([&] { IEEEFloat::from_number(QNumber(1, 3), HALF, negative); }), "bad rounding mode: -1");
    EXPECT_EQ(error_of([&] { fb(0x40200000, SINGLE, negative).to_integer(0); }), "bad rounding mode: -1");
    // 2 is already an integer, so the invalid mode is never consulted.
    EXPECT_EQ(fb(0x40000000, SINGLE, bad).to_integer(8), QNumber(2));
}

TEST(IEEEFloatRepresentation, ConstructionCopyAndClasses)
{
    // A default-constructed value has zero widths and still prints, as a plus zero.
    const IEEEFloat dflt;
    EXPECT_EQ(dflt.get_format(), Format(0, 0));
    EXPECT_EQ(dflt.to_str(), "[0:0]+0{0}");
    // The four formats cover the four representations: word, binary32, binary64 and big number.
    for (const Format& f : {HALF, SINGLE, DOUBLE, Format(15, 112)}) {
        IEEEFloat x(f, UP);
        EXPECT_EQ(x.get_repr(), IEEEFloat::get_best_repr(f));
        EXPECT_TRUE(x.is_zero() && !x.get_sign());
        x.self_zero(true);
        EXPECT_TRUE(x.is_zero() && x.get_sign());
        x.self_inf(false);
        EXPECT_TRUE(x.is_inf() && !x.get_sign() && !x.is_normal());
        x.self_neg();
        EXPECT_TRUE(x.is_inf() && x.get_sign());
        x.self_nan();
        EXPECT_TRUE(x.is_nan());
        x.self_neg(); // a NaN keeps its pattern
        // The canonical NaN has its sign bit set, so a set sign after the negation shows that the
        // pattern was left alone.
        EXPECT_TRUE(x.get_sign());
        IEEEFloat y = x;
        // z starts in another format and with another mode. Assignment has to replace format,
        // representation and mode together, and assigning z to itself must keep them.
        IEEEFloat z(HALF, RNE);
        z = y;
        z = z;
        EXPECT_TRUE(z.same_bits(x));
        EXPECT_EQ(z.get_rounding_mode(), UP);
        x = IEEEFloat::max_value(f);
        EXPECT_TRUE(x.is_normal());
        // Stepping up from the largest finite value leads to infinity.
        x.next_representable(true);
        EXPECT_TRUE(x.is_inf());
    }
    EXPECT_EQ(bits_of(IEEEFloat::max_value(HALF)), 0x7BFFu);
    EXPECT_TRUE(fb(1, HALF).is_subnormal());
}

TEST(IEEEFloatRepresentation, FromBitsAndCanonicalNaN)
{
    // Whatever the payload and sign of the input, a NaN becomes one pattern per format: sign set,
    // exponent all ones, significand 1. This makes comparing bits meaningful for NaN results.
    EXPECT_EQ(bits_of(fb(0x7F800001, SINGLE)), 0xFF800001u);
    EXPECT_EQ(bits_of(fb(0x7FF8000000000000, DOUBLE)), 0xFFF0000000000001u);
    EXPECT_EQ(bits_of(fb(0x7E00, HALF)), 0xFC01u);
    // The text shows both widths, then the value, then the pattern split into sign, exponent and
    // significand in binary.
    EXPECT_EQ(fb(0xFC01, HALF).to_str(), "[5:10]NaN{1_11111_0000000001}");
    EXPECT_EQ(fb(0x7C00, HALF).to_str(), "[5:10]+Inf{0_11111_0000000000}");
    EXPECT_EQ(fb(0xBE00, HALF).to_str(), "[5:10]-1.5{1_01111_1000000000}");
    EXPECT_EQ(fb(0x3F800000, SINGLE).to_str(), "[8:23]1{0_01111111_00000000000000000000000}");
    // A pattern with bit 63 set comes back as the same number.
    EXPECT_EQ(fb(0xBFF0000000000000, DOUBLE).get_bits(), bits_q(0xBFF0000000000000));
    // Bits above the pattern are dropped; negative or fractional patterns are refused.
    EXPECT_EQ(bits_of(IEEEFloat::from_bits(bits_q(0x13C00), HALF)), 0x3C00u);
    EXPECT_NE(error_of([] { IEEEFloat::from_bits(QNumber(-1), HALF); }), "");
    EXPECT_NE(error_of([] { IEEEFloat::from_bits(QNumber(1, 2), SINGLE); }), "");
}

TEST(IEEEFloatRounding, SetFormat)
{
    struct Case { uint64_t in; Format from, to; IEEEFloat::rounding_mode rm; uint64_t out; };
    // Several inputs are exact midpoints. 65520 lies halfway between 65504 and 65536, so
    // nearest-even overflows while truncation stays finite. 0x3FF0000010000000 is 1 + 2^-24,
    // halfway between 1 and the next binary32 value, so RNE gives 1 and UP the neighbour. NaNs
    // change to the canonical pattern of the target format.
    const Case cases[] = {
        {0x477FF000, SINGLE, HALF, RNE, 0x7C00},          // 65520 overflows
        {0x477FF000, SINGLE, HALF, RTZ, 0x7BFF},
        {0x80000000, SINGLE, HALF, RNE, 0x8000},
        {0x7FC00000, SINGLE, HALF, RNE, 0xFC01},
        {0x3C00, HALF, SINGLE, RNE, 0x3F800000},
        {0x0001, HALF, DOUBLE, RNE, 0x3E70000000000000},  // 2^-24
        {0xFC00, HALF, DOUBLE, RNE, 0xFFF0000000000000},
        {0x3FF0000010000000, DOUBLE, SINGLE, UP, 0x3F800001},
        {0x3FF0000010000000, DOUBLE, SINGLE, RNE, 0x3F800000},
        {0x7FF8000000000000, DOUBLE, SINGLE, RNE, 0xFF800001},
        {0x00000001, SINGLE, DOUBLE, RNE, 0x36A0000000000000},
        {0x7FC00000, SINGLE, DOUBLE, RNE, 0xFFF0000000000001},
        {0x3FF0000010000000, DOUBLE, HALF, UP, 0x3C01},
        {0x3C01, HALF, Format(5, 9), RNE, 0x1E00},         // tie to even
    };
    for (const Case& c : cases) {
        IEEEFloat x = fb(c.in, c.from, c.rm);
        x.set_format(c.to);
        EXPECT_EQ(bits_of(x), c.out) << std::hex << c.in;
        // Converting replaces the format and picks the representation that belongs to it, but the
        // mode stays with the value.
        EXPECT_EQ(x.get_format(), c.to);
        EXPECT_EQ(x.get_repr(), IEEEFloat::get_best_repr(c.to));
        EXPECT_EQ(x.get_rounding_mode(), c.rm);
    }
}

TEST(IEEEFloatRounding, FromNumber)
{
    // The binary expansion of 1/3 repeats 01 without end; nearest rounds the last digit up to B,
    // and truncation leaves A.
    EXPECT_EQ(bits_of(IEEEFloat::from_number(QNumber(1, 3), SINGLE, RNE)), 0x3EAAAAABu);
    EXPECT_EQ(bits_of(IEEEFloat::from_number(QNumber(1, 3), SINGLE, RTZ)), 0x3EAAAAAAu);
    EXPECT_EQ(bits_of(IEEEFloat::from_number(QNumber(-5), HALF, RNE)), 0xC500u);
    EXPECT_EQ(bits_of(IEEEFloat::from_number(QNumber(1, 10), DOUBLE, RNE)), 0x3FB999999999999Au);
    for (const Format& f : {HALF, SINGLE, DOUBLE}) {
        for (IEEEFloat::rounding_mode rm : ALL_MODES) {
            const IEEEFloat z = IEEEFloat::from_number(QNumber(0), f, rm);
            // A rational zero has no sign, so the result is plus zero in all four modes, DOWN
            // included.
            EXPECT_TRUE(z.is_zero() && !z.get_sign());
            EXPECT_EQ(z.get_rounding_mode(), rm);
        }
    }
    // A value the target represents must not overflow because numerator and
    // denominator alone need a wider exponent range: 2^4100 / (2^3999 + 1)
    // is just below 2^101.
    mpz_class num = 1, den = 1;
    num <<= 4100;
    den <<= 3999;
    den += 1;
    const QNumber q(num, den);
    // Nearest rounds up to 2^101, whose exponent field is 1023 + 101 = 1124 = 0x464. Truncation
    // gives the double directly beneath it.
    EXPECT_EQ(bits_of(IEEEFloat::from_number(q, DOUBLE, RNE)), 0x4640000000000000u);
    EXPECT_EQ(bits_of(IEEEFloat::from_number(q, DOUBLE, RTZ)), 0x463FFFFFFFFFFFFFu);
    // Rounded once: a quotient just above a subnormal midpoint stays above it.
    // (2^-25)(1 + 2^-40) in (5, 10) is just above half the smallest subnormal.
    mpz_class p = 1, d = 1;
    p <<= 40;
    p += 1;
    d <<= 65;
    EXPECT_EQ(bits_of(IEEEFloat::from_number(QNumber(p, d), HALF, RNE)), 1u);
    // This is a third of 2^-24, the smallest subnormal, hence below the halfway point, and becomes
    // zero.
    EXPECT_EQ(bits_of(IEEEFloat::from_number(QNumber(1, 3) * QNumber(1, 1L << 24), HALF, RNE)), 0u);
    // Just below the midpoint 1.5 * 2^-24: rounding first to the numerator's
    // precision would land on the midpoint and then tie to even (2).
    mpz_class n2 = 9, d2 = 3;
    n2 <<= 40;
    n2 -= 1;
    d2 <<= 65;
    EXPECT_EQ(bits_of(IEEEFloat::from_number(QNumber(n2, d2), HALF, RNE)), 1u);
}

TEST(IEEEFloatStepping, NextRepresentableAndPackedNext)
{
    struct Case { uint64_t in; bool up; uint64_t out; };
    // The two zeros count as one number here: -0 steps up directly to the smallest positive value,
    // and +0 steps down to the smallest negative one. Infinity stays put when stepped outwards,
    // and a NaN does not move.
    const Case next[] = {{0x8001, true, 0x8000}, {0x8000, true, 0x0001}, {0x0000, false, 0x8001},
                         {0x0001, false, 0x0000}, {0x7BFF, true, 0x7C00}, {0x7C00, true, 0x7C00},
                         {0xFC00, true, 0xFBFF},  {0x7C00, false, 0x7BFF}, {0x3C00, false, 0x3BFF},
                         {0xFC01, true, 0xFC01}};
    for (const Case& c : next) {
        for (const Format& f : {HALF, SINGLE}) {
            // The same steps in binary32, on patterns moved into its fields.
            const bool half = f == HALF;
            // Maps a half pattern to a binary32 pattern with the same neighbours. NaN, the
            // infinities and the largest finite values have to be translated by hand. The others
            // keep their low 15 bits and get the sign at bit 31, so 0x3C00 turns into a subnormal
            // rather than 1; stepping by one pattern works alike there.
            auto widen = [&](uint64_t b) {
                if (half) return b;
                IEEEFloat x = fb(b, HALF);
                if (x.is_nan()) return uint64_t(0xFF800001);
                if (x.is_inf()) return uint64_t(x.get_sign() ? 0xFF800000 : 0x7F800000);
                if (bits_of(x) == 0x7BFF) return uint64_t(0x7F7FFFFF);
                if (bits_of(x) == 0xFBFF) return uint64_t(0xFF7FFFFF);
                return uint64_t((b & 0x8000) << 16 | (b & 0x7FFF));
            };
            IEEEFloat x = fb(widen(c.in), f, UP);
            x.next_representable(c.up);
            EXPECT_EQ(bits_of(x), widen(c.out)) << std::hex << c.in << " " << c.up << " " << f.mant_width;
        }
    }
    IEEEFloat inf = fb(0xFC00, HALF, UP);
    inf.next_representable(true);
    EXPECT_EQ(inf.get_rounding_mode(), RNE); // assigned whole from max_value

    // Unlike next_representable, packed_next visits -0 and +0 as separate steps. It also runs on
    // from plus infinity to 0x7C01, a NaN pattern that is not canonicalised.
    const Case packed[] = {{0x8000, true, 0x0000}, {0x0000, true, 0x0001}, {0x0000, false, 0x8000},
                           {0x8001, true, 0x8000}, {0x7C00, true, 0x7C01}, {0x7C00, false, 0x7BFF},
                           {0xFC00, true, 0xFBFF}};
    for (const Case& c : packed) {
        IEEEFloat x = fb(c.in, HALF);
        x.packed_next(c.up);
        EXPECT_EQ(bits_of(x), c.out) << std::hex << c.in << " " << c.up;
    }
    // The same walk in binary32: from -0 to +0 and then to the smallest subnormal.
    IEEEFloat s = fb(0x80000000, SINGLE);
    s.packed_next(true);
    EXPECT_EQ(bits_of(s), 0u);
    s.packed_next(true);
    EXPECT_EQ(bits_of(s), 1u);
}

TEST(IEEEFloatStepping, PackedOrder)
{
    // NaN, -inf, -max, -1, -min, -0, +0, +min, 1, max, +inf
    const uint64_t order[] = {0xFC01, 0xFC00, 0xFBFF, 0xBC00, 0x8001, 0x8000, 0x0000, 0x0001, 0x3C00, 0x7BFF, 0x7C00};
    for (size_t i = 0; i < 11; ++i) {
        for (size_t j = 0; j < 11; ++j) {
            const IEEEFloat a = fb(order[i], HALF), b = fb(order[j], HALF);
            // The list is in ascending order without repeats, so the comparison must agree with
            // the indices. Unlike the IEEE comparison this order is total: NaN comes first and
            // equals itself, and -0 comes before +0.
            EXPECT_EQ(IEEEFloat::Packed(a) <= IEEEFloat::Packed(b), i <= j) << i << " " << j;
            // NaN gets its own binary32 pattern. The other entries keep their low bits and gain a
            // sign at bit 31, which makes them binary32 subnormals. The values differ from the
            // half ones, but their relative order is the same.
            const IEEEFloat a32 = fb(order[i] == 0xFC01 ? 0xFF800001 : (order[i] & 0x8000) << 16 | order[i] << 13 >> 13,
                                     SINGLE);
            const IEEEFloat b32 = fb(order[j] == 0xFC01 ? 0xFF800001 : (order[j] & 0x8000) << 16 | order[j] << 13 >> 13,
                                     SINGLE);
            EXPECT_EQ(IEEEFloat::Packed(a32) <= IEEEFloat::Packed(b32), i <= j) << i << " " << j;
        }
    }
}

TEST(IEEEFloatStepping, PackedRankFollowsThePackedOrder)
{
    // Every pattern of a small format, and the ordered edge values of the two
    // native ones: ranks order as the packed order does, all NaNs at 0.
    const uint64_t single[] = {0xFF800001, 0xFF800000, 0xFF7FFFFF, 0xBF800000, 0x80000001, 0x80000000,
                               0x00000000, 0x00000001, 0x3F800000, 0x7F7FFFFF, 0x7F800000};
    const uint64_t dbl[] = {0xFFF0000000000001, 0xFFF0000000000000, 0xFFEFFFFFFFFFFFFF, 0xBFF0000000000000,
                            0x8000000000000001, 0x8000000000000000, 0x0000000000000000, 0x0000000000000001,
                            0x3FF0000000000000, 0x7FEFFFFFFFFFFFFF, 0x7FF0000000000000};
    std::vector<std::vector<IEEEFloat>> sets(3);
    const Format small(3, 4);
    // (3, 4) has 1 + 3 + 4 = 8 bits, so 256 patterns are the whole format.
    for (uint64_t p = 0; p < 256; ++p) {
        sets[0].push_back(fb(p, small));
    }
    for (size_t i = 0; i < 11; ++i) {
        sets[1].push_back(fb(single[i], SINGLE));
        sets[2].push_back(fb(dbl[i], DOUBLE));
    }
    for (const std::vector<IEEEFloat>& set : sets) {
        for (const IEEEFloat& a : set) {
            // The start values are nonzero, so a call that returned true without writing a rank
            // would not pass for the NaN rank 0.
            uint64_t ra = 7, rb = 7;
            ASSERT_TRUE(a.packed_rank(ra)) << a.to_str();
            EXPECT_EQ(ra == 0, a.is_nan()) << a.to_str();
            for (const IEEEFloat& b : set) {
                ASSERT_TRUE(b.packed_rank(rb));
                // Pairs of NaNs are left out of the comparison; the check above already fixes both
                // their ranks at 0.
                if (!a.is_nan() || !b.is_nan()) {
                    EXPECT_EQ(ra <= rb, IEEEFloat::Packed(a) <= IEEEFloat::Packed(b)) << a.to_str() << " " << b.to_str();
                }
            }
        }
    }
    // A pattern wider than a word has no rank.
    uint64_t r;
    // (15, 112) takes 128 bits, so the call reports failure instead of returning a truncated rank.
    EXPECT_FALSE(IEEEFloat(Format(15, 112), RNE).packed_rank(r));
}

// Arithmetic in (5, 10) on the rational path.
uint64_t half_op(uint64_t a, char op, uint64_t b, IEEEFloat::rounding_mode rm = RNE)
{
    // The mode of the left operand governs the rounding; the right operand just keeps the default.
    IEEEFloat x = fb(a, HALF, rm);
    const IEEEFloat y = fb(b, HALF);
    switch (op) {
    case '+': x += y; break;
    case '-': x -= y; break;
    case '*': x *= y; break;
    case '/': x /= y; break;
    // An operator without a case of its own, 's' in the calls below, means square root and ignores
    // b.
    default: x.sqrt(); break;
    }
    // Checked in the helper, so each call also confirms that the operation leaves the mode
    // unchanged.
    EXPECT_EQ(x.get_rounding_mode(), rm);
    return bits_of(x);
}

TEST(IEEEFloatArithmetic, RationalPathCases)
{
    // 0x1000 is 2^-11, half the spacing above 1, so the sum is a tie: nearest-even stays at 1 and
    // UP moves to 0x3C01.
    EXPECT_EQ(half_op(0x3C00, '+', 0x1000), 0x3C00u);
    EXPECT_EQ(half_op(0x3C00, '+', 0x1000, UP), 0x3C01u);
    // An exact cancellation gives plus zero, except under DOWN, where it gives minus zero. The
    // same rule holds for adding zeros of opposite sign; two minus zeros stay minus zero.
    EXPECT_EQ(half_op(0x4248, '-', 0x4248), 0x0000u);
    EXPECT_EQ(half_op(0x4248, '-', 0x4248, DOWN), 0x8000u);
    EXPECT_EQ(half_op(0x4248, '+', 0xC248, RTZ), 0x0000u);
    EXPECT_EQ(half_op(0x0000, '+', 0x8000, UP), 0x0000u);
    EXPECT_EQ(half_op(0x0000, '+', 0x8000, DOWN), 0x8000u);
    EXPECT_EQ(half_op(0x8000, '+', 0x8000), 0x8000u);
    // The combinations without a numeric answer give the canonical NaN: infinity minus infinity,
    // zero times infinity, 0/0 and infinity over infinity.
    EXPECT_EQ(half_op(0x7C00, '-', 0x7C00), 0xFC01u);
    EXPECT_EQ(half_op(0x0000, '*', 0x7C00), 0xFC01u);
    EXPECT_EQ(half_op(0x0000, '/', 0x0000), 0xFC01u);
    EXPECT_EQ(half_op(0x7C00, '/', 0xFC00), 0xFC01u);
    // A nonzero number over zero is an infinity with the sign of the quotient, not a NaN.
    EXPECT_EQ(half_op(0x3C00, '/', 0x0000), 0x7C00u);
    EXPECT_EQ(half_op(0xBC00, '/', 0x0000), 0xFC00u);
    EXPECT_EQ(half_op(0x3C00, '/', 0xFC00), 0x8000u);
    EXPECT_EQ(half_op(0x8000, '/', 0x3C00), 0x8000u);
    EXPECT_EQ(half_op(0x7C00, '+', 0xFBFF), 0x7C00u);
    EXPECT_EQ(half_op(0x3C00, '-', 0xFC00), 0x7C00u);
    EXPECT_EQ(half_op(0x3800, 's', 0), 0x39A8u);
    EXPECT_EQ(half_op(0x4000, 's', 0), 0x3DA8u);
    // The square root of minus zero is minus zero, while other negative inputs, minus infinity
    // included, give NaN.
    EXPECT_EQ(half_op(0x8000, 's', 0), 0x8000u);
    EXPECT_EQ(half_op(0xBC00, 's', 0), 0xFC01u);
    EXPECT_EQ(half_op(0xFC00, 's', 0), 0xFC01u);
    EXPECT_EQ(half_op(0x7C00, 's', 0), 0x7C00u);
    EXPECT_EQ(half_op(0x0001, 's', 0), 0x0C00u); // sqrt(2^-24) = 2^-12
    EXPECT_EQ(half_op(0x7BFF, '*', 0x4000), 0x7C00u);
    EXPECT_EQ(half_op(0x7BFF, '*', 0x4000, RTZ), 0x7BFFu);
    EXPECT_EQ(half_op(0x0001, '*', 0x3800), 0x0000u); // half the smallest subnormal ties to 0
    // Half of three smallest subnormals is 1.5 of them, a tie between patterns 1 and 2, and 2 is
    // even.
    EXPECT_EQ(half_op(0x0003, '*', 0x3800), 0x0002u);
    EXPECT_EQ(half_op(0x7BFF, '+', 0x0001), 0x7BFFu); // far apart exponents
    EXPECT_EQ(half_op(0x7BFF, '+', 0x0001, UP), 0x7C00u);
    // The exact difference lies slightly below the largest value, so truncation drops a whole step
    // to 0x7BFE although the subtracted amount is tiny.
    EXPECT_EQ(half_op(0x7BFF, '-', 0x0001, RTZ), 0x7BFEu);
    // NaN operands: the left one is kept, else the right one's pattern.
    EXPECT_EQ(half_op(0xFC01, '+', 0x3C00), 0xFC01u);
    EXPECT_EQ(half_op(0x3C00, '*', 0xFC01), 0xFC01u);
    // A wide format: far apart exponents need no huge shift.
    const Format wide(30, 20);
    // The two exponents are about 2^30 apart, so aligning the significands exactly would take a
    // number of about a billion bits. The tiny operand may matter just for the direction of
    // rounding: nearest ignores it, UP lifts the largest value to infinity.
    IEEEFloat big = IEEEFloat::max_value(wide);
    IEEEFloat tiny = IEEEFloat::from_bits(QNumber(1), wide);
    IEEEFloat sum = big;
    sum += tiny;
    EXPECT_TRUE(sum.same_bits(big));
    sum.set_rounding_mode(UP);
    sum += tiny;
    EXPECT_TRUE(sum.is_inf());
}

TEST(IEEEFloatArithmetic, NativeNaNsAreCanonical)
{
    // The NaN a processor produces for an invalid operation differs between platforms, so native
    // results must be rewritten to the canonical pattern.
    IEEEFloat x = fb(0x7F800000, SINGLE);
    x -= fb(0x7F800000, SINGLE);
    EXPECT_EQ(bits_of(x), 0xFF800001u);
    IEEEFloat y = fb(0x7FC00000, SINGLE);
    y += fb(0x3F800000, SINGLE);
    EXPECT_EQ(bits_of(y), 0xFF800001u);
    IEEEFloat z = fb(0x7FF0000000000000, DOUBLE);
    z *= fb(0, DOUBLE);
    EXPECT_EQ(bits_of(z), 0xFFF0000000000001u);
    IEEEFloat w = fb(0xBFF0000000000000, DOUBLE);
    w.sqrt();
    EXPECT_EQ(bits_of(w), 0xFFF0000000000001u);
    // The exception flags are state shared by the operations of the software float core; after
    // these invalid operations they must still read zero.
    EXPECT_EQ(bron::swflt::float_exception_flags, 0);
}

TEST(IEEEFloatArithmetic, Comparisons)
{
    for (const Format& f : {HALF, SINGLE}) {
        // Moves the sign from bit 15 to bit 31 for binary32.
        const uint64_t shift = f == HALF ? 0 : 16;
        const IEEEFloat negZero = fb(uint64_t(0x8000) << shift, f), posZero = fb(0, f);
        // Despite its name, nan is a plus zero at this point; the copy n is what becomes a NaN
        // below.
        const IEEEFloat nan = IEEEFloat(f, RNE), one = fb(f == HALF ? 0x3C00 : 0x3F800000, f);
        IEEEFloat n = nan;
        n.self_nan();
        EXPECT_FALSE(negZero < posZero);
        EXPECT_TRUE(negZero <= posZero);
        EXPECT_TRUE(posZero <= negZero);
        EXPECT_TRUE(negZero == posZero);
        EXPECT_FALSE(n == n);
        EXPECT_FALSE(n <= one);
        // The three-way comparison returns -1, 0 or 1 for ordered operands, and -2 when a NaN
        // leaves them unordered.
        EXPECT_EQ(bron::ieee_cmp(n, one), -2);
        EXPECT_EQ(bron::ieee_cmp(one, posZero), 1);
        EXPECT_EQ(bron::ieee_cmp(negZero, one), -1);
        EXPECT_EQ(bron::ieee_cmp(negZero, posZero), 0);
        IEEEFloat minusOne = one;
        minusOne.self_neg();
        EXPECT_TRUE(minusOne < negZero);
        EXPECT_FALSE(one <= minusOne);
    }
}

TEST(IEEEFloatArithmetic, RoundToIntegral)
{
    struct Case { uint64_t in; IEEEFloat::rounding_mode rm; uint64_t out; };
    // The inputs are small: 0x4100 is 2.5, 0x3800 is 0.5 and 0xB4CD is about -0.3. A negative
    // value that rounds to zero keeps its sign and becomes 0x8000. Infinity and minus zero come
    // back unchanged.
    const Case cases[] = {
        {0x4100, RNE, 0x4000}, {0x4100, UP, 0x4200},   {0x4100, RTZ, 0x4000}, {0xC100, DOWN, 0xC200},
        {0x3800, RNE, 0x0000}, {0xB800, DOWN, 0xBC00}, {0xB4CD, RNE, 0x8000}, {0xB4CD, UP, 0x8000},
        {0xB4CD, RTZ, 0x8000}, {0x3E00, RNE, 0x4000},  {0x7C00, RNE, 0x7C00}, {0x8000, UP, 0x8000},
    };
    for (const Case& c : cases) {
        const IEEEFloat r = bron::round(fb(c.in, HALF, c.rm));
        EXPECT_EQ(bits_of(r), c.out) << std::hex << c.in << " " << c.rm;
        EXPECT_EQ(r.get_rounding_mode(), c.rm);
    }
    EXPECT_EQ(bits_of(bron::round(fb(0x40200000, SINGLE, RNE))), 0x40000000u); // 2.5
    EXPECT_EQ(bits_of(bron::round(fb(0xBF000000, SINGLE, DOWN))), 0xBF800000u); // -0.5
}

TEST(IEEEFloatValues, ToNumber)
{
    // The binary32 nearest to 0.1 is exactly 13421773 / 2^27, and the conversion returns that
    // fraction without rounding.
    EXPECT_EQ(fb(0x3DCCCCCD, SINGLE).to_number(), QNumber(13421773, 134217728));
    mpz_class d = 1;
    d <<= 149;
    EXPECT_EQ(fb(1, SINGLE).to_number(), QNumber(mpz_class(1), d));
    // Minus zero loses its sign, because a rational has a single zero.
    EXPECT_EQ(fb(0x8000, HALF).to_number(), QNumber(0));
    EXPECT_EQ(fb(0xC500, HALF).to_number(), QNumber(-5));
    EXPECT_EQ(error_of([] { fb(0x7C00, HALF).to_number(); }), "can't convert infinity to a Number");
    EXPECT_EQ(error_of([] { fb(0xFF800001, SINGLE).to_number(); }), "can't convert NaN to a Number");
    // Values too large to write out exactly are refused instead of
    // exhausting memory; their reduced integers stay available.
    const IEEEFloat huge = IEEEFloat::max_value(Format(40, 3));
    EXPECT_EQ(error_of([&] { huge.to_number(); }), "reached limit on float precision");
    EXPECT_EQ(error_of([&] { huge.to_integer(0); }), "reached limit on float precision");
    EXPECT_EQ(error_of([&] { huge.to_float_str(); }), "reached limit on float precision");
    // Its low 8 bits are zero, as it is a multiple of a huge power of two, so the reduced result
    // is known without writing the value out.
    EXPECT_EQ(huge.to_integer(8), QNumber(0));
    // The largest value of (15, 112) is about 1.19 * 10^4932, which has 4933 digits and stays
    // within the limit.
    EXPECT_EQ(IEEEFloat::max_value(Format(15, 112)).to_float_str().size(), 4933u);
}

TEST(IEEEFloatValues, ToInteger)
{
    // A width of 0 asks for the whole integer. Any other width keeps the magnitude modulo 2^width
    // and then applies the sign.
    struct Case { uint64_t in; IEEEFloat::rounding_mode rm; unsigned long width; long out; };
    const uint64_t p25 = 0x40200000, m25 = 0xC0200000, p35 = 0x40600000;
    // 300 at width 8 becomes 300 - 256 = 44, and -300 becomes -44, not its two's complement. 255.5
    // first rounds to 256 and then reduces to 0, which shows that rounding comes before the
    // reduction. NaN and the infinities give 0.
    const Case cases[] = {
        {p25, RNE, 0, 2},   {p25, UP, 0, 3},     {p25, RTZ, 0, 2},   {p25, DOWN, 0, 2},
        {m25, RNE, 0, -2},  {m25, RTZ, 0, -2},   {m25, UP, 0, -2},   {m25, DOWN, 0, -3},
        {p35, RNE, 0, 4},   {0x7FC00000, RNE, 0, 0}, {0x7F800000, UP, 0, 0},
        {0x43960000, RTZ, 8, 44}, {0xC3960000, RTZ, 8, -44}, {0x437F8000, RNE, 8, 0},
        {0x00000001, UP, 8, 1},   {0x00000001, RNE, 8, 0},   {0x00000001, RTZ, 8, 0},
        {0x80000001, DOWN, 8, -1}, {0x00000001, UP, 0, 1},   {0x80000001, DOWN, 0, -1},
        {0x3F000001, RNE, 0, 1},  {0x3F000000, RNE, 0, 0},   {0x7F800000, RNE, 32, 0},
        {0xFF800001, RNE, 64, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fb(c.in, SINGLE, c.rm).to_integer(c.width), QNumber(c.out))
            << std::hex << c.in << std::dec << " mode " << c.rm << " width " << c.width;
    }
    // The smallest subnormal of a format with a very wide exponent still
    // rounds away from zero under the directed modes.
    const Format wide(40, 3);
    EXPECT_EQ(IEEEFloat::from_bits(QNumber(1), wide).to_integer(16), QNumber(0));
    IEEEFloat tiny = IEEEFloat::from_bits(QNumber(1), wide);
    tiny.set_rounding_mode(UP);
    EXPECT_EQ(tiny.to_integer(16), QNumber(1));
    EXPECT_EQ(tiny.to_integer(0), QNumber(1));
    EXPECT_EQ(fb(0x7BFF, HALF).to_integer(0), QNumber(65504));
    // 65504 is 16 * 4094, so nothing is left of it modulo 2^4.
    EXPECT_EQ(fb(0x7BFF, HALF).to_integer(4), QNumber(0));
    // As the bit-level conversion computes it: a format whose significand is
    // wider than its exponent range, subnormals of a double, and NaN and the
    // infinities at a width beyond a machine word.
    struct Wide { uint64_t in; Format f; IEEEFloat::rounding_mode rm; unsigned long width; long out; };
    // In (3, 4) the bias is 3, so 0x30 is 1 and 0x38 is 1.5, which nearest-even takes to 2. 0x0F
    // is the largest subnormal, under a quarter, and 0x70 is plus infinity.
    const Wide wide_cases[] = {
        {0x30, Format(3, 4), RNE, 8, 1},        {0x30, Format(3, 4), DOWN, 0, 1},
        {0x38, Format(3, 4), RNE, 8, 2},        {0xB8, Format(3, 4), RTZ, 8, -1},
        {0x01, Format(3, 4), UP, 8, 1},         {0x81, Format(3, 4), DOWN, 8, -1},
        {0x0F, Format(3, 4), RNE, 8, 0},        {0x70, Format(3, 4), UP, 8, 0},
        {0x8000000000000001, DOUBLE, DOWN, 64, -1}, {0x0000000000000001, DOUBLE, UP, 64, 1},
        {0x0000000000000001, DOUBLE, RNE, 64, 0},
        {0x7FF0000000000000, DOUBLE, UP, 128, 0}, {0xFFF0000000000000, DOUBLE, DOWN, 128, 0},
        {0x7FF8000000000000, DOUBLE, RNE, 128, 0},
    };
    for (const Wide& c : wide_cases) {
        EXPECT_EQ(fb(c.in, c.f, c.rm).to_integer(c.width), QNumber(c.out))
            << std::hex << c.in << std::dec << " mode " << c.rm << " width " << c.width;
    }
}

TEST(IEEEFloatValues, ToFloatStr)
{
    struct Case { uint64_t in; Format f; const char* out; };
    // The text is plain decimal without an exponent and needs just enough digits to read back as
    // the same pattern. 65504 prints as 65500 because neighbouring halves are 32 apart there;
    // zeros fill the places up to the point.
    const Case cases[] = {
        {0x3DCCCCCD, SINGLE, "0.1"},
        {0x42C80000, SINGLE, "100"},
        {0x501502F9, SINGLE, "10000000000"},
        {0x3EAAAAAB, SINGLE, "0.33333335"},
        {0x47F12065, SINGLE, "123456.79"},
        {0xC0200000, SINGLE, "-2.5"},
        {0x04000000, SINGLE, "0.0000000000000000000000000000000000015046328"},
        {0x3555, HALF, "0.3332"},
        {0x7BFF, HALF, "65500"},
        {0x0001, HALF, "0.00000005"},
        {0x3C00, HALF, "1"},
        {0x8000, HALF, "-0"},
        {0x3FB999999999999A, DOUBLE, "0.1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fb(c.in, c.f).to_float_str(), c.out) << std::hex << c.in;
    }
    // Of two candidates that both read back, the farther one is taken.
    EXPECT_EQ(fb(0x7FEFFFFFFFFFFFFF, DOUBLE).to_float_str(), "17976931348623158" + std::string(292, '0'));
    EXPECT_EQ(IEEEFloat().to_float_str(), "0");
    EXPECT_EQ(error_of([] { fb(0xFC01, HALF).to_float_str(); }), "can't convert NaN to float str");
    EXPECT_EQ(error_of([] { fb(0x7C00, HALF).to_float_str(); }), "can't convert Infinity to float str");
}

TEST(IEEEFloatValues, FloatStrReadsBack)
{
    // The fixed seed makes each run test the same values.
    std::mt19937_64 rng(5);
    auto reads_back = [](const IEEEFloat& x) {
        // Reading back with nearest-even is part of the contract: the shortened digits identify
        // the value under that mode and need not do so under the others.
        const IEEEFloat y = IEEEFloat::from_number(QNumber::from_str(x.to_float_str()), x.get_format(), RNE);
        return y.same_bits(x);
    };
    // Patterns below 0x7C00 are the non-negative finite halves; the step of 37 samples them across
    // all exponents.
    for (uint64_t b = 0; b < 0x7C00; b += 37) {
        ASSERT_TRUE(reads_back(fb(b, HALF))) << std::hex << b;
    }
    for (int i = 0; i < 100; ++i) {
        // The mask clears the sign and the lowest exponent bit, so the exponent field cannot be
        // all ones and the value is finite. The mask for doubles below does the same.
        const IEEEFloat s = fb(rng() & 0x7F7FFFFF, SINGLE);
        ASSERT_TRUE(reads_back(s)) << s.to_str();
        const IEEEFloat d = fb(rng() & 0x7FEFFFFFFFFFFFFF, DOUBLE);
        ASSERT_TRUE(reads_back(d)) << d.to_str();
    }
}

// Exponent widths beyond 17 have decimal text: at width 19 the largest
// value and the least subnormal (hundreds of thousands of digits), at the
// widest, 24, a value near 1, all read back.
TEST(IEEEFloatValues, FloatStrOfWideExponents)
{
    const Format f19(19, 3), f24(24, 3);
    const IEEEFloat values[] = {IEEEFloat::max_value(f19), IEEEFloat::from_bits(QNumber(1), f19),
                                IEEEFloat::from_number(QNumber(-13, 8), f24, RNE)};
    for (const IEEEFloat& x : values) {
        const std::string text = x.to_float_str();
        const IEEEFloat y = IEEEFloat::from_number(QNumber::from_str(text), x.get_format(), RNE);
        EXPECT_TRUE(y.same_bits(x)) << x.get_format().exp_width << " " << text.substr(0, 40);
    }
    // -13/8 = -1.625 fits exactly in three significand bits. It prints as -1.6 because the
    // neighbours are 1/8 apart, so 1.6 still reads back as 1.625.
    EXPECT_EQ(IEEEFloat::from_number(QNumber(-13, 8), f24, RNE).to_str(), "[24:3]-1.6{1_011111111111111111111111_101}");
}

// The rational path computes binary32 exactly as the software float core.
TEST(IEEEFloatDifferential, RationalPathMatchesSwfltOnBinary32)
{
    std::mt19937_64 rng(11);
    // Starts with the values where rounding and special cases meet: both zeros, subnormals, the
    // neighbours of 1, the largest finite values, the infinities and the NaN.
    std::vector<uint32_t> ops = {0,          0x80000000, 1,          0x807FFFFF, 0x00800000, 0x3F800000,
                                 0x3F800001, 0x3F7FFFFF, 0x7F7FFFFF, 0xFF7FFFFF, 0x7F800000, 0xFF800000,
                                 0xFF800001, 0x33800000, 0x4B000000, 0x00400000};
    for (int i = 0; i < 200; ++i) {
        uint32_t x = uint32_t(rng());
        if (i % 3 == 0) {
            // The result lies between 0.5 and 8 in magnitude, so sums and differences of such
            // operands often cancel or carry.
            x = 0x3F000000 + (x & 0x01FFFFFF) + (x & 0x80000000); // near one
        } else if (i % 3 == 1) {
            // Leaves exponent fields 0 to 7, subnormals included, so that products and quotients
            // reach the underflow range.
            x &= 0x83FFFFFF; // small exponents
        }
        ops.push_back(x);
    }
    // Counts all mismatches but reports the first twenty, so a broken path does not flood the log.
    // The check at the end still fails on the full count.
    int failures = 0;
    for (IEEEFloat::rounding_mode rm : ALL_MODES) {
        for (size_t i = 0; i < ops.size(); ++i) {
            const IEEEFloat a = fb(ops[i], SINGLE, rm);
            // The two strides give fixed but scattered partners from the list. The third partner
            // is the next pattern, a near neighbour that provokes cancellation.
            for (const uint32_t bb : {ops[(i * 7 + 3) % ops.size()], ops[(i * 11 + 5) % ops.size()], uint32_t(ops[i] + 1)}) {
                const IEEEFloat b = fb(bb, SINGLE);
                IEEEFloat ga = a;
                // Moves the value to the general representation, so the same operators take the
                // rational path instead of the native one.
                ga.self_generalize_repr();
                // The increment stands behind the mismatch test, so short-circuit evaluation
                // counts failing comparisons alone.
                if (((a < b) != (ga < b) || (a <= b) != (ga <= b) || (a == b) != (ga == b)) && ++failures <= 20) {
                    ADD_FAILURE() << "compare " << a.to_str() << " " << b.to_str();
                }
                for (char op : {'+', '-', '*', '/', 's', 'r'}) {
                    IEEEFloat native = a, rational = a;
                    rational.self_generalize_repr();
                    switch (op) {
                    case '+': native += b; rational += b; break;
                    case '-': native -= b; rational -= b; break;
                    case '*': native *= b; rational *= b; break;
                    case '/': native /= b; rational /= b; break;
                    case 's': native.sqrt(); rational.sqrt(); break;
                    default: {
                        // The rational rounding of a rational number into binary32.
                        if (a.is_nan() || a.is_inf() || b.is_nan() || b.is_inf()) continue;
                        native = a;
                        native *= b;
                        // Overflowing products are left out of this comparison.
                        if (native.is_inf()) continue;
                        // The product of the two exact fractions is rounded once, which is what a
                        // correct multiplication must deliver.
                        rational = IEEEFloat::from_number(a.to_number() * b.to_number(), SINGLE, rm);
                        // from_number yields plus zero for a zero product, so the sign has to be
                        // taken over before the bits are compared.
                        if (rational.is_zero()) rational.set_sign(native.get_sign());
                        break;
                    }
                    }
                    // Equal bits are not enough: the rational result must also have returned to
                    // the representation that belongs to its format.
                    const bool same = native.same_bits(rational) && rational.get_repr() == IEEEFloat::REPR_F32;
                    if (!same && ++failures <= 20) {
                        ADD_FAILURE() << op << " " << a.to_str() << " " << b.to_str() << " mode " << rm << ": "
                                      << native.to_str() << " vs " << rational.to_str();
                    }
                }
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

// A pattern of format f with the fields most likely to hit an edge: exponent
// fields at both ends and around the bias, significands at both ends.
uint64_t edge_pattern(std::mt19937_64& rng, const Format& f)
{
    // top is the exponent field of infinities and NaN, and bias is the field of values from 1 up
    // to 2.
    const uint64_t top = (uint64_t(1) << f.exp_width) - 1, bias = (uint64_t(1) << (f.exp_width - 1)) - 1;
    const uint64_t mmask = (uint64_t(1) << f.mant_width) - 1;
    const uint64_t exps[] = {0, 1, 2, bias - 1, bias, bias + 1, top - 2, top - 1, top, rng() & top};
    const uint64_t mants[] = {0, 1, mmask, mmask - 1, rng() & mmask, rng() & mmask, rng() & 7};
    // The masks matter for narrow fields. rng() & 7 can exceed a significand of one bit, as in
    // (22, 1), and would otherwise spill into the exponent.
    const uint64_t e = exps[rng() % 10] & top, m = mants[rng() % 7] & mmask;
    return (uint64_t(rng() & 1) << (f.exp_width + f.mant_width)) | (e << f.mant_width) | m;
}

// The word path of the small formats computes exactly as the rational path:
// every operand pair of the smallest formats in every mode, and pairs of
// edge patterns (or near neighbours, for cancellation) of the widest ones.
TEST(IEEEFloatDifferential, WordPathMatchesRationalPath)
{
    struct Case { Format f; int pairs; }; // 0: every pair
    // Full enumeration is affordable for tiny formats: (3, 3) has 128 patterns, so 16384 pairs,
    // each run in four modes with five operations. The sampled formats sit at the limits of the
    // word representation, apart from HALF.
    const Case cases[] = {{Format(2, 1), 0},      {Format(2, 3), 0},      {Format(3, 2), 0},
                          {Format(3, 3), 0},      {HALF, 3000},           {Format(22, 40), 3000},
                          {Format(2, 40), 3000},  {Format(22, 1), 3000}};
    std::mt19937_64 rng(23);
    int failures = 0;
    for (const Case& c : cases) {
        const Format& f = c.f;
        // Without this the test could compare the rational path with itself and prove nothing.
        ASSERT_EQ(IEEEFloat::get_best_repr(f), IEEEFloat::REPR_WORD);
        auto check = [&](uint64_t pa, uint64_t pb) {
            const IEEEFloat b = fb(pb, f);
            IEEEFloat ga = fb(pa, f);
            const IEEEFloat a = ga;
            ga.self_generalize_repr();
            // The last comparison mixes representations on purpose: ga is general while b is still
            // a word, and the packed order must not depend on that.
            if (((a < b) != (ga < b) || (a <= b) != (ga <= b) || (a == b) != (ga == b) ||
                 (IEEEFloat::Packed(a) <= IEEEFloat::Packed(b)) != (IEEEFloat::Packed(ga) <= IEEEFloat::Packed(b))) &&
                ++failures <= 20) {
                ADD_FAILURE() << "compare " << a.to_str() << " " << b.to_str();
            }
            for (IEEEFloat::rounding_mode rm : ALL_MODES) {
                for (char op : {'+', '-', '*', '/', 's'}) {
                    IEEEFloat word = fb(pa, f, rm), rational = word;
                    rational.self_generalize_repr();
                    switch (op) {
                    case '+': word += b; rational += b; break;
                    case '-': word -= b; rational -= b; break;
                    case '*': word *= b; rational *= b; break;
                    case '/': word /= b; rational /= b; break;
                    default: word.sqrt(); rational.sqrt(); break;
                    }
                    // Both results must end up as words, so the general form is not kept after an
                    // operation.
                    const bool same = word.same_bits(rational) && word.get_repr() == IEEEFloat::REPR_WORD &&
                                      rational.get_repr() == IEEEFloat::REPR_WORD;
                    if (!same && ++failures <= 20) {
                        ADD_FAILURE() << op << " " << a.to_str() << " " << b.to_str() << " mode " << rm << ": "
                                      << word.to_str() << " vs " << rational.to_str();
                    }
                }
            }
        };
        if (c.pairs == 0) {
            const uint64_t count = uint64_t(1) << (1 + f.exp_width + f.mant_width);
            for (uint64_t pa = 0; pa < count; ++pa) {
                for (uint64_t pb = 0; pb < count; ++pb) {
                    check(pa, pb);
                }
            }
            continue;
        }
        // Covers all bits of the pattern, sign included. For (22, 40) the shift is 62, which still
        // fits in 64 bits.
        const uint64_t mask = (uint64_t(2) << (f.exp_width + f.mant_width)) - 1;
        for (int i = 0; i < c.pairs; ++i) {
            const uint64_t pa = edge_pattern(rng, f);
            // Moves the pattern by -2 to 2 and flips the sign half the time. The mask cuts off the
            // carry or borrow when that leaves the pattern.
            const uint64_t near = (pa + (rng() % 5) - 2 + ((rng() & 1) << (f.exp_width + f.mant_width))) & mask;
            check(pa, i % 2 == 0 ? edge_pattern(rng, f) : near);
        }
    }
    EXPECT_EQ(failures, 0);
}

} // namespace

// Formats beyond the width bound are refused with an error instead of
// reaching GMP's limits (which abort the process).
TEST(IEEEFloatEdges, FormatsBeyondTheBoundAreRefused)
{
    const uint64_t wide = uint64_t(1) << 40;
    // The UINT64_MAX widths make sums wrap: 1 + UINT64_MAX + 3 is 3 in 64 bits. A bound tested on
    // such a sum alone would take the format for a tiny one. The last entry is one past the bound.
    const Format bad[] = {Format(wide, 3), Format(5, wide), Format(UINT64_MAX, 3), Format(3, UINT64_MAX),
                          Format(UINT64_MAX, UINT64_MAX), Format(IEEEFloat::MAX_WIDTH + 1, 1)};
    const std::string refused = "unsupported float format";
    for (const Format& f : bad) {
        const std::function<void()> ops[] = {
            [&] { IEEEFloat x(f, RNE); },
            [&] { IEEEFloat::max_value(f); },
            [&] { IEEEFloat::from_bits(QNumber(1), f); },
            [&] { IEEEFloat::from_number(QNumber(1, 3), f, RNE); },
            [&] { fb(0x3C00, HALF).set_format(f); },
            [&] { f.bias(); },
            [&] { f.max_exponent(); },
            [&] { f.max_mantissa(); },
            [&] {
                IEEEFloat::TempNumProvider t;
                QNumber e(0), m(1), r;
                IEEEFloat::round_and_pack_float(t, f, RNE, false, e, m, r);
            },
        };
        for (const auto& op : ops) {
            // Compares just the start of the message, so further text may follow. An operation
            // that throws nothing yields an empty string and fails here.
            EXPECT_EQ(error_of(op).compare(0, refused.size(), refused), 0) << f.exp_width << " " << f.mant_width;
        }
    }
    // The bound itself is a usable format.
    const Format edge(IEEEFloat::MAX_WIDTH, 3);
    IEEEFloat x = IEEEFloat::from_bits(QNumber(1), edge);
    x.set_rounding_mode(UP);
    // Converting needs the exponent of the smallest value of a format at the bound, and under UP
    // that lands on the smallest subnormal of the target.
    x.set_format(HALF);
    EXPECT_EQ(bits_of(x), 1u);
}

// Results far below the subnormal range round like any other tiny result.
TEST(IEEEFloatEdges, FarUnderflowRoundsByMode)
{
    const Format f64_4(64, 4);
    // The result's sign and its pattern below the sign bit (bit 68).
    struct Case { IEEEFloat::rounding_mode rm; bool negative; long low; };
    const Case cases[] = {{RNE, false, 0}, {RTZ, false, 0}, {UP, false, 1},  {DOWN, false, 0},
                          {RNE, true, 0},  {RTZ, true, 0},  {UP, true, 0},   {DOWN, true, 1}};
    for (const Case& c : cases) {
        // The sign bit is 2^(64 + 4), beyond a machine word, so the expected pattern is built as a
        // big integer: the sign bit if negative, plus the low part.
        const QNumber expected = c.negative ? QNumber(mpz_class(1) << 68, mpz_class(1)) + QNumber(c.low) : QNumber(c.low);
        // fp.div minsub max in Float(64, 4)
        IEEEFloat x = IEEEFloat::from_bits(QNumber(1), f64_4);
        x.set_rounding_mode(c.rm);
        IEEEFloat y = IEEEFloat::max_value(f64_4);
        if (c.negative) {
            // Negating the divisor makes the quotient negative while the magnitudes stay the same.
            y.self_neg();
        }
        x /= y;
        EXPECT_EQ(x.get_bits(), expected) << c.rm << " " << c.negative;
        // the product of two smallest subnormals
        IEEEFloat p = IEEEFloat::from_bits(QNumber(1), f64_4);
        p.set_rounding_mode(c.rm);
        if (c.negative) {
            p.self_neg();
        }
        p *= IEEEFloat::from_bits(QNumber(1), f64_4);
        EXPECT_EQ(p.get_bits(), expected) << c.rm << " " << c.negative;
    }
    // Narrowing the (2^20, 3) smallest subnormal into (5, 10).
    for (IEEEFloat::rounding_mode rm : ALL_MODES) {
        // The smallest subnormal here has an exponent near -2^19, far below the range of (5, 10),
        // so it goes to zero in all modes but UP.
        IEEEFloat x = IEEEFloat::from_bits(QNumber(1), Format(1 << 20, 3));
        x.set_rounding_mode(rm);
        x.set_format(HALF);
        EXPECT_EQ(bits_of(x), rm == UP ? 1u : 0u) << rm;
    }
    // The lowest long exponent must still count as a tiny value. If subtracting the significand
    // width wrapped around, it would look huge and the result would overflow.
    EXPECT_EQ(round_pack(HALF, UP, false, LONG_MIN, 1), 1u);
    EXPECT_EQ(round_pack(HALF, RNE, true, LONG_MIN, 1), 0x8000u);
}

// Integral values of any size are their own rounding.
TEST(IEEEFloatEdges, RoundOfIntegralValuesInWideFormats)
{
    for (uint64_t e : {28, 30, 40, 64}) {
        const Format f(e, 4);
        for (IEEEFloat::rounding_mode rm : ALL_MODES) {
            // The largest value of these formats is an integer far too large to expand, so
            // rounding has to recognise it by its exponent and return it unchanged.
            IEEEFloat x = IEEEFloat::max_value(f);
            x.set_rounding_mode(rm);
            for (bool neg : {false, true}) {
                if (neg) {
                    // Runs in the second pass alone, so x is first positive and then negated once.
                    x.self_neg();
                }
                const IEEEFloat r = bron::round(x);
                EXPECT_TRUE(r.same_bits(x)) << e << " " << rm;
                EXPECT_EQ(r.get_rounding_mode(), rm);
            }
        }
        // 2.5 still rounds to 2 under mode 0.
        const IEEEFloat h = IEEEFloat::from_number(QNumber(5, 2), f, RNE);
        EXPECT_EQ(bron::round(h).to_number(), QNumber(2)) << e;
    }
}

TEST(IEEEFloatEdges, ToIntegerOfNaNAndInfinityIsZeroAtEveryWidth)
{
    const uint64_t specials[] = {0xFF800001, 0x7F800000, 0xFF800000};
    for (uint64_t b : specials) {
        // The widths run from unbounded through one bit, around a machine word and past it up to
        // 2^34, where building a number of that size would take gigabytes.
        for (unsigned long w : {0UL, 1UL, 64UL, 105UL, 106UL, 128UL, 1000UL, 1UL << 34}) {
            for (IEEEFloat::rounding_mode rm : ALL_MODES) {
                EXPECT_EQ(fb(b, SINGLE, rm).to_integer(w), QNumber(0)) << std::hex << b << std::dec << " " << w;
            }
        }
    }
    EXPECT_EQ(fb(0xFFF0000000000001, DOUBLE).to_integer(2000), QNumber(0));
    EXPECT_EQ(fb(0x7C00, HALF).to_integer(40), QNumber(0));
}

// Huge widths reduce nothing and build nothing of their size; text of tiny
// and huge values takes time in the digits printed, not in the zeros before them.
TEST(IEEEFloatEdges, WideWidthsAndTinyValuesStayCheap)
{
    const unsigned long huge = 1UL << 34;
    EXPECT_EQ(fb(0x40400000, SINGLE).to_integer(huge), QNumber(3));
    EXPECT_EQ(fb(0xC0400000, SINGLE).to_integer(huge), QNumber(-3));
    // The largest binary32 value is below 2^128, so each width from 128 on leaves it whole and
    // matches the unbounded result.
    EXPECT_EQ(fb(0x7F7FFFFF, SINGLE).to_integer(huge), fb(0x7F7FFFFF, SINGLE).to_integer(0));
    EXPECT_EQ(fb(0x7F7FFFFF, SINGLE).to_integer(128), fb(0x7F7FFFFF, SINGLE).to_integer(0));
    // (2^24 - 1) * 2^104 loses its top bit
    EXPECT_EQ(fb(0x7F7FFFFF, SINGLE).to_integer(127),
              QNumber(0x7FFFFF) * QNumber(long(1) << 40) * QNumber(long(1) << 40) * QNumber(long(1) << 24));

    // An exponent of 17 bits has bias 65535, so the smallest subnormal is 2^(1 - 65535 - 3) =
    // 2^-65537.
    const Format f17(17, 3);
    const IEEEFloat tiny = IEEEFloat::from_bits(QNumber(1), f17);
    const std::string text = tiny.to_float_str();
    // 2^-65537 has 19728 zeros after the point before its one digit.
    EXPECT_EQ(text.compare(0, 19730, "0." + std::string(19728, '0')), 0);
    // Two characters for the leading zero and the point, 19728 zeros and one digit add up to
    // 19731: a single digit is enough to read this value back.
    EXPECT_EQ(text.size(), 19731u);
    EXPECT_TRUE(IEEEFloat::from_number(QNumber::from_str(text), f17, RNE).same_bits(tiny));
    EXPECT_EQ(tiny.to_str(), "[17:3]" + text + "{0_00000000000000000_001}");
    const IEEEFloat most = IEEEFloat::max_value(f17);
    EXPECT_TRUE(IEEEFloat::from_number(QNumber::from_str(most.to_float_str()), f17, RNE).same_bits(most));
}
