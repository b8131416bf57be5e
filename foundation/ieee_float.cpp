/*
 * Implements binary floating-point values of chosen exponent and significand widths on top of
 * their bit patterns. A value sits in a native 32-bit or 64-bit word, in a machine word for other
 * small formats, or in an owned QNumber. Arithmetic tries the native routines first, then the word
 * routines, then exact big-integer work, where operands are unpacked into sign, exponent and
 * significand, combined exactly and rounded once by round_pack. The big-integer path turns the
 * left operand into its QNumber form and must finish with specialize to bring it back. NaN is kept
 * as one canonical pattern per format, which the pattern comparisons rely on.
 */
#include "foundation/ieee_float.h"

#include "foundation/swflt.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <sstream>
#include <utility>

namespace bron {

namespace {

typedef IEEEFloat::TempNumProvider Temps;

#if BRON_MACOS_BUILD
// With one shared set, a method that calls another user of the temporaries must not expect its own
// values in them to survive the call.
Temps shared_temps;
#define BRON_FLOAT_TEMPS(t) Temps& t = shared_temps
#else
#define BRON_FLOAT_TEMPS(t) Temps t
#endif

const uint64_t F32_SIGN = UINT64_C(1) << 31;
const uint64_t F64_SIGN = UINT64_C(1) << 63;

// A native result: the core's flags are dropped and a NaN becomes the
// format's canonical NaN.
uint32_t native_result(uint32_t r)
{
    swflt::float_exception_flags = 0;
    return swflt::float32_is_nan(r) ? swflt::float32_make_nan() : r;
}

uint64_t native_result(uint64_t r)
{
    swflt::float_exception_flags = 0;
    return swflt::float64_is_nan(r) ? swflt::float64_make_nan() : r;
}

// mpz_sizeinbase reports 1 for zero, so zero is answered separately; the shift computations rely
// on a length of 0 there.
size_t bitlen(const mpz_class& x)
{
    return sgn(x) == 0 ? 0 : mpz_sizeinbase(x.get_mpz_t(), 2);
}

bool test_bit(const mpz_class& x, uint64_t i)
{
    return mpz_tstbit(x.get_mpz_t(), i) != 0;
}

void set_bit(mpz_class& x, uint64_t i)
{
    mpz_setbit(x.get_mpz_t(), i);
}

void pow2(uint64_t n, mpz_class& out)
{
    out = 0;
    mpz_setbit(out.get_mpz_t(), n);
}

// n ones in the low bits, and 0 for n = 0, so a field of width zero masks to nothing.
void low_mask(uint64_t n, mpz_class& out)
{
    pow2(n, out);
    out -= 1;
}

void bias_of(const IEEEFloat::format& f, mpz_class& out)
{
    // The bias is 2^(e-1) - 1, for example 127 for e = 8. Width 0 has to leave here, since e - 1
    // would fall below zero.
    if (f.exp_width == 0) {
        out = 0;
        return;
    }
    low_mask(f.exp_width - 1, out);
}

mpz_class to_mpz(const QNumber& q)
{
    // Takes the numerator alone, so q has to be an integer, as the stored patterns are.
    return q.to_mpq().get_num();
}

QNumber to_qnumber(const mpz_class& z)
{
    return QNumber(z, mpz_class(1));
}

// Exact values beyond this binary exponent would take unbounded memory or
// time to write out (formats with exponent widths above 26; the term manager
// takes widths up to 24), so they are refused like exponents beyond a
// machine word.
const long MAX_EXACT_SHIFT = 1L << 26;

bool beyond(const mpz_class& k, long limit)
{
    // The fit test comes first because get_si keeps just the low part of a number that does not
    // fit a long, which could look small.
    return !k.fits_slong_p() || k.get_si() > limit || k.get_si() < -limit;
}

// The mode as the caller gave it: the field keeps 30 bits, so a negative
// mode comes back sign-extended rather than as a large number.
[[noreturn]] void bad_rounding_mode(int rm)
{
    IEEEFloat::error err("bad rounding mode: ");
    // Flipping bit 29 and subtracting 2^29 extends the sign of a 30-bit field: a stored 2^30 - 1
    // becomes 2^29 - 1 and then -1, while 5 stays 5.
    err << (rm ^ (1 << 29)) - (1 << 29);
    throw err;
}

[[noreturn]] void precision_limit()
{
    throw IEEEFloat::error("reached limit on float precision");
}

// The sign, the exponent field E and the significand field F of a pattern.
void unpack(const mpz_class& p, const IEEEFloat::format& f, bool& sign, mpz_class& E, mpz_class& F, mpz_class& scratch)
{
    // From the top the pattern holds the sign, e exponent bits and m significand bits. With e = 3
    // and m = 4, the pattern 1 010 0110 gives a set sign, E = 2 and F = 6.
    sign = test_bit(p, f.exp_width + f.mant_width);
    low_mask(f.exp_width, scratch);
    E = (p >> f.mant_width) & scratch;
    low_mask(f.mant_width, scratch);
    F = p & scratch;
}

// Turns (E, F) in place into (exp, mant) with value mant * 2^(exp - m).
void to_exp_mant(const IEEEFloat::format& f, mpz_class& E, mpz_class& F, mpz_class& scratch)
{
    // Meant for finite patterns, because an all-ones exponent would be read as an ordinary number.
    // With m = 23 and bias 127, E = 127 and F = 0 become exp = 0 and mant = 2^23, which is the
    // value 1.
    bias_of(f, scratch);
    if (sgn(E) == 0) {
        // A zero exponent field has the same scale as field 1 but no hidden bit, so subnormals
        // continue evenly below the normal numbers.
        E = 1 - scratch;
    } else {
        E -= scratch;
        set_bit(F, f.mant_width);
    }
}

void pattern_inf(const IEEEFloat::format& f, bool sign, mpz_class& out)
{
    low_mask(f.exp_width, out);
    out <<= f.mant_width;
    if (sign) {
        set_bit(out, f.exp_width + f.mant_width);
    }
}

void pattern_nan(const IEEEFloat::format& f, mpz_class& out)
{
    // The canonical NaN is negative infinity plus one: sign set, exponent all ones, significand 1.
    // word_nan builds the same pattern, so a NaN reads alike in word and QNumber form.
    pattern_inf(f, true, out);
    out += 1;
}

void pattern_zero(const IEEEFloat::format& f, bool sign, mpz_class& out)
{
    out = 0;
    if (sign) {
        set_bit(out, f.exp_width + f.mant_width);
    }
}

enum Kind { K_ZERO, K_FINITE, K_INF, K_NAN };

// Whether an inexact magnitude, cut to an odd or even last bit, rounds away
// from zero in mode rm.
bool rounds_up(int rm, bool sign, bool roundBit, bool sticky, bool odd)
{
    // Callers ask this after finding that something was dropped, so the directed modes can decide
    // by the sign alone. In ROUND_EVEN a set round bit without sticky is an exact tie, which goes
    // up just when the kept last bit is odd. An unknown mode throws here, so it goes unnoticed
    // while results are exact.
    switch (rm) {
    case IEEEFloat::ROUND_EVEN: return roundBit && (sticky || odd);
    case IEEEFloat::ROUND_ZERO: return false;
    case IEEEFloat::ROUND_PLUS_INF: return !sign;
    case IEEEFloat::ROUND_MINUS_INF: return sign;
    default: bad_rounding_mode(rm);
    }
}

Kind kind_of(const IEEEFloat::format& f, const mpz_class& E, const mpz_class& F, mpz_class& scratch)
{
    low_mask(f.exp_width, scratch);
    // The all-ones exponent is tested before zero. With exponent width 0 the mask is 0 and equals
    // E, so such a pattern is classed as infinity or NaN and not as a zero.
    if (E == scratch) {
        return sgn(F) == 0 ? K_INF : K_NAN;
    }
    return (sgn(E) == 0 && sgn(F) == 0) ? K_ZERO : K_FINITE;
}

// (-1)^sign * mant * 2^(exp - m) rounded into f with mode rm, packed into result.
void round_pack(const IEEEFloat::format& f, int rm, bool sign, mpz_class& exp, mpz_class& mant,
                mpz_class& result)
{
    // Works by shifting mant to m + 1 bits and raising exp to match. With m = 2, bias 3, mant = 27
    // and exp = 0 (the value 6.75), g is 2: mant becomes 6 with round and sticky bits set,
    // ROUND_EVEN makes it 7, and the fields are exponent 5 and significand 3, the value 7.
    const uint64_t e = f.exp_width, m = f.mant_width;
    if (sgn(mant) < 0) {
        mant = -mant;
        sign = !sign;
    }
    if (sgn(mant) == 0) {
        // Zero leaves early, as it has no leading bit to normalize on; the sign it was given is
        // kept.
        exp = 0;
        pattern_zero(f, sign, result);
        return;
    }
    // Locals, so that result, exp and mant may be any of the temporaries.
    mpz_class bias, biased, top;
    // g counts the bits of mant beyond m + 1, so exp + g is the exponent after normalizing. The
    // subtraction is done in mpz_class because g is negative when mant is short.
    mpz_class g = mpz_class(static_cast<unsigned long>(bitlen(mant))) - mpz_class(static_cast<unsigned long>(m)) - 1;
    bias_of(f, bias);
    biased = exp + g + bias;
    low_mask(e, top);
    bool overflow = biased >= top;
    if (!overflow) {
        if (sgn(biased) <= 0) {
            // The exponent would fall below the normal range, so it is pinned to 1 - bias instead.
            // That makes g larger than normalizing needs, and the result keeps fewer significant
            // bits: a subnormal.
            g = 1 - bias - exp;
        }
        exp += g;
        if (sgn(g) > 0) {
            const size_t len = bitlen(mant);
            bool roundBit, sticky;
            if (g > len) {
                // Far below the smallest subnormal, however far: only a
                // sticky unit remains.
                roundBit = false;
                sticky = true;
                mant = 0;
            } else {
                // g is at most len here, so it fits a long. With g equal to len the leading bit of
                // mant becomes the round bit and nothing is kept above it.
                const long shift = g.get_si();
                roundBit = test_bit(mant, shift - 1);
                // The lowest set bit tells whether anything lies below the round bit. For a shift
                // of 3, bit 2 is the round bit, and sticky is set if bit 0 or bit 1 is.
                sticky = mpz_scan1(mant.get_mpz_t(), 0) < static_cast<unsigned long>(shift - 1);
                mant >>= shift;
            }
            if (roundBit || sticky) {
                if (rounds_up(rm, sign, roundBit, sticky, test_bit(mant, 0))) {
                    mant += 1;
                    // Rounding up m + 1 ones gives exactly 2^(m+1), one bit too long. Halving it
                    // loses nothing, but the exponent grows by one and can reach the infinity
                    // field, hence the second overflow test.
                    if (test_bit(mant, m + 1)) {
                        biased += 1;
                        if (biased >= top) {
                            overflow = true;
                        } else {
                            exp += 1;
                            mant >>= 1;
                        }
                    }
                }
            }
        } else if (sgn(g) < 0) {
            // The significand is shorter than m + 1 bits, so this shift, of m places at most, is
            // exact and no rounding mode is consulted.
            mant <<= static_cast<unsigned long>(-g.get_si());
        }
    }
    if (overflow) {
        pattern_inf(f, false, result);
        // Modes that round this sign towards zero stop at the largest finite number. Its pattern
        // is just below infinity: 0x7F800000 - 1 = 0x7F7FFFFF for the 8/23 format. The sign is
        // added further down, so the subtraction works on the magnitude.
        if (rm == IEEEFloat::ROUND_ZERO || (rm == IEEEFloat::ROUND_PLUS_INF && sign)
            || (rm == IEEEFloat::ROUND_MINUS_INF && !sign)) {
            result -= 1;
        }
    } else if (test_bit(mant, m)) {
        // The hidden bit is not stored. A subnormal that rounded up to 2^m also comes through here
        // with exp = 1 - bias, so it gets exponent field 1 and becomes the smallest normal number.
        mpz_clrbit(mant.get_mpz_t(), m);
        exp += bias;
        result = (exp << m) + mant;
    } else {
        // Without the hidden bit the number is subnormal, and its significand is already the whole
        // pattern apart from the sign.
        exp = 0;
        result = mant;
    }
    if (sign) {
        set_bit(result, e + m);
    }
}

// sign * (num / den) * 2^k rounded into f, num and den positive: a quotient
// with at least m + 2 bits and a sticky bit, rounded once.
void round_quotient(Temps& t, const IEEEFloat::format& f, int rm, bool sign, const mpz_class& num,
                    const mpz_class& den, mpz_class& k, mpz_class& result)
{
    const long lenDiff = long(bitlen(den)) - long(bitlen(num));
    const uint64_t m = f.mant_width;
    // The shift makes the numerator m + 3 bits longer than the denominator, unless it is longer
    // already, so the quotient has enough bits to round. For 1/3 with m = 2, s is 6: 64 / 3 = 21
    // remainder 1, and mant1 becomes 43, which stands for 43/128.
    const unsigned long s = lenDiff + long(m) + 3 > 0 ? static_cast<unsigned long>(lenDiff + long(m) + 3) : 0;
    // num may be t.mant1 itself, as in operator/=, so it is shifted into tmp1 before mant1
    // receives the quotient.
    t.tmp1 = num << s;
    mpz_fdiv_qr(t.mant1.get_mpz_t(), t.tmp1.get_mpz_t(), t.tmp1.get_mpz_t(), den.get_mpz_t());
    t.mant1 <<= 1;
    // A nonzero remainder means that the true quotient lies above the computed one. The extra low
    // bit records this, so a near tie is not taken for an exact tie.
    if (sgn(t.tmp1) != 0) {
        t.mant1 += 1;
    }
    // value = mant1 * 2^(k - s - 1) = mant1 * 2^(exp - m)
    t.exp1 = k + mpz_class(static_cast<unsigned long>(m)) - mpz_class(s) - 1;
    round_pack(f, rm, sign, t.exp1, t.mant1, result);
}

} // namespace

// ---- format ----------------------------------------------------------------

void IEEEFloat::format::check() const
{
    if (exp_width > MAX_WIDTH || mant_width > MAX_WIDTH) {
        error err("unsupported float format: exponent width ");
        err << exp_width << ", significand width " << mant_width;
        throw err;
    }
}

QNumber IEEEFloat::format::bias() const
{
    check();
    mpz_class b;
    bias_of(*this, b);
    return to_qnumber(b);
}

QNumber IEEEFloat::format::max_exponent() const
{
    check();
    mpz_class b;
    low_mask(exp_width, b);
    return to_qnumber(b);
}

QNumber IEEEFloat::format::max_mantissa() const
{
    check();
    mpz_class b;
    low_mask(mant_width, b);
    return to_qnumber(b);
}

// ---- lifetime and representation -------------------------------------------

IEEEFloat::IEEEFloat() : fmt(), mode_repr(0)
{
    bits.f64 = 0;
}

IEEEFloat::IEEEFloat(const format& f, rounding_mode rm) : IEEEFloat(f, get_best_repr(f), rm) {}

IEEEFloat::IEEEFloat(const format& f, Repr r, rounding_mode rm) : fmt(f), mode_repr(uint32_t(rm) & MODE_MASK)
{
    // Checked before the allocation, so a refused format leaves nothing to free.
    f.check();
    set_repr(r);
    bits.f64 = 0;
    if (r == REPR_QNUMBER) {
        // A value in QNumber form owns its own heap object, which is released with delete when the
        // value is specialized.
        bits.q = new QNumber(0);
    }
}

QNumber* IEEEFloat::copy_number(const QNumber& q) { return new QNumber(q); }

void IEEEFloat::delete_number(QNumber* q) { delete q; }

IEEEFloat::Repr IEEEFloat::get_best_repr(const format& f)
{
    // The two native formats are matched before the word test, so they get their native
    // representation whatever the word limits are. Formats too wide for a word, or with fewer than
    // 2 exponent bits, fall through to a QNumber.
    if (f == format(8, 23)) {
        return REPR_F32;
    }
    if (f == format(11, 52)) {
        return REPR_F64;
    }
    if (f.exp_width >= 2 && f.exp_width <= WORD_MAX_EXP_WIDTH && f.mant_width <= WORD_MAX_MANT_WIDTH) {
        return REPR_WORD;
    }
    return REPR_QNUMBER;
}

int IEEEFloat::native_mode() const
{
    switch (mode()) {
    case ROUND_EVEN: return swflt::float_round_nearest_even;
    case ROUND_ZERO: return swflt::float_round_to_zero;
    case ROUND_PLUS_INF: return swflt::float_round_up;
    case ROUND_MINUS_INF: return swflt::float_round_down;
    // No native mode matches; callers test known_mode() before they use the result.
    default: return -1;
    }
}

void IEEEFloat::load_pattern(mpz_class& out) const
{
    switch (get_repr()) {
    case REPR_F32: out = static_cast<unsigned long>(bits.f32); break;
    case REPR_F64:
    case REPR_WORD: out = static_cast<unsigned long>(bits.f64); break;
    default: out = to_mpz(*bits.q); break;
    }
}

// The pattern must already fit the format, since the word cases keep just the low bits. In QNumber
// form the number bits.q points to is overwritten, so it has to exist beforehand.
void IEEEFloat::store_pattern(const mpz_class& p)
{
    switch (get_repr()) {
    case REPR_F32: bits.f32 = uint32_t(mpz_get_ui(p.get_mpz_t())); break;
    case REPR_F64:
    case REPR_WORD: bits.f64 = uint64_t(mpz_get_ui(p.get_mpz_t())); break;
    default: *bits.q = to_qnumber(p); break;
    }
}

void IEEEFloat::self_generalize_repr()
{
    if (get_repr() != REPR_QNUMBER) {
        mpz_class p;
        // The pattern is read out in the old representation before bits.q is assigned and the tag
        // changes.
        load_pattern(p);
        bits.q = new QNumber(to_qnumber(p));
        set_repr(REPR_QNUMBER);
    }
}

void IEEEFloat::self_specialize_repr(Repr r)
{
    // Narrowing starts from the QNumber form alone; a value that is already in a word is left as
    // it is.
    if (r == get_repr() || get_repr() != REPR_QNUMBER) {
        return;
    }
    const mpz_class p = to_mpz(*bits.q);
    delete bits.q;
    bits.f64 = 0;
    // The new tag has to be set before store_pattern, which picks its destination by get_repr().
    // The pattern was copied out above, before its QNumber was deleted.
    set_repr(r);
    store_pattern(p);
}

void IEEEFloat::specialize()
{
    self_specialize_repr(get_best_repr(fmt));
}

// ---- classification and sign -----------------------------------------------

namespace {

// Patterns of a format held as a word.
uint64_t word_sign_bit(const IEEEFloat::format& f)
{
    return UINT64_C(1) << (f.exp_width + f.mant_width);
}

uint64_t word_inf(const IEEEFloat::format& f, bool sign)
{
    // With e = 3 and m = 4 the infinities are 0x70 and 0xF0, and the canonical NaN that follows
    // the negative one is 0xF1.
    return (((UINT64_C(1) << f.exp_width) - 1) << f.mant_width) | (sign ? word_sign_bit(f) : 0);
}

uint64_t word_nan(const IEEEFloat::format& f)
{
    return word_inf(f, true) + 1;
}

uint64_t word_zero(const IEEEFloat::format& f, bool sign)
{
    return sign ? word_sign_bit(f) : 0;
}

} // namespace

// The expressions passed in have to return. Otherwise control would run on into the code for the
// word and QNumber forms, which reads the pattern from another member of bits.
#define BRON_NATIVE_DISPATCH(f32expr, f64expr)                                                                      \
    if (get_repr() == REPR_F32) {                                                                                    \
        f32expr;                                                                                                     \
    }                                                                                                                \
    if (get_repr() == REPR_F64) {                                                                                    \
        f64expr;                                                                                                     \
    }

bool IEEEFloat::number_sign() const
{
    // Both conditions are needed: a small number in a wide format can be read as a long, but the
    // shift count would be too large for the word.
    if (fmt.exp_width + fmt.mant_width < 63 && bits.q->is_small()) {
        return ((static_cast<unsigned long>(bits.q->to_long()) >> (fmt.exp_width + fmt.mant_width)) & 1) != 0;
    }
    return test_bit(to_mpz(*bits.q), fmt.exp_width + fmt.mant_width);
}

void IEEEFloat::set_sign(bool neg)
{
    BRON_NATIVE_DISPATCH(bits.f32 = swflt::float32_set_sign(bits.f32, neg); return,
                         bits.f64 = swflt::float64_set_sign(bits.f64, neg); return)
    if (get_repr() == REPR_WORD) {
        // Just the sign bit changes, so the exponent and significand fields, and with them the
        // class of the value, stay as they were.
        bits.f64 = neg ? bits.f64 | word_sign_bit(fmt) : bits.f64 & ~word_sign_bit(fmt);
        return;
    }
    mpz_class p = to_mpz(*bits.q);
    if (neg) {
        set_bit(p, fmt.exp_width + fmt.mant_width);
    } else {
        mpz_clrbit(p.get_mpz_t(), fmt.exp_width + fmt.mant_width);
    }
    *bits.q = to_qnumber(p);
}

namespace {

// The pattern of a format that fits a machine word, read without big numbers.
bool word_pattern(const IEEEFloat::format& f, const QNumber& pattern, unsigned long* out)
{
    // On false nothing is written to out, and the caller has to take the big-number route.
    if (f.exp_width + f.mant_width >= 63 || !pattern.is_small()) {
        return false;
    }
    *out = static_cast<unsigned long>(pattern.to_long());
    return true;
}

Kind kind_of_word(const IEEEFloat::format& f, unsigned long p)
{
    unsigned long const mant = p & ((1UL << f.mant_width) - 1);
    unsigned long const ones = (1UL << f.exp_width) - 1;
    unsigned long const ex = (p >> f.mant_width) & ones;
    if (ex == ones) {
        return mant == 0 ? K_INF : K_NAN;
    }
    return ex == 0 && mant == 0 ? K_ZERO : K_FINITE;
}

Kind kind_of_value(const IEEEFloat::format& f, const QNumber& pattern)
{
    unsigned long w;
    if (word_pattern(f, pattern, &w)) {
        return kind_of_word(f, w);
    }
    mpz_class p = to_mpz(pattern), E, F, scratch;
    bool sign;
    unpack(p, f, sign, E, F, scratch);
    return kind_of(f, E, F, scratch);
}

} // namespace

// These three read bits.q directly, so they apply to values in QNumber form.
bool IEEEFloat::number_is_inf() const { return kind_of_value(fmt, *bits.q) == K_INF; }

bool IEEEFloat::number_is_nan() const { return kind_of_value(fmt, *bits.q) == K_NAN; }

bool IEEEFloat::number_is_zero() const { return kind_of_value(fmt, *bits.q) == K_ZERO; }

bool IEEEFloat::is_subnormal() const
{
    BRON_NATIVE_DISPATCH(return swflt::float32_is_subnormal(bits.f32), return swflt::float64_is_subnormal(bits.f64))
    unsigned long w = 0;
    if (get_repr() == REPR_WORD) {
        w = bits.f64;
    }
    // The representation is tested first, so that bits.q is not followed for a value held as a
    // word. A QNumber whose pattern fits a word shares the cheap test below.
    if (get_repr() == REPR_WORD || word_pattern(fmt, *bits.q, &w)) {
        return ((w >> fmt.mant_width) & ((1UL << fmt.exp_width) - 1)) == 0 && (w & ((1UL << fmt.mant_width) - 1)) != 0;
    }
    mpz_class p = to_mpz(*bits.q), E, F, scratch;
    bool sign;
    unpack(p, fmt, sign, E, F, scratch);
    return sgn(E) == 0 && sgn(F) != 0;
}

bool IEEEFloat::is_normal() const
{
    return !is_inf() && !is_nan() && !is_zero() && !is_subnormal();
}

void IEEEFloat::self_neg()
{
    // NaN is left alone, since flipping its sign bit would turn the canonical pattern into another
    // one.
    if (!is_nan()) {
        set_sign(!get_sign());
    }
}

void IEEEFloat::self_nan()
{
    BRON_NATIVE_DISPATCH(bits.f32 = swflt::float32_make_nan(); return, bits.f64 = swflt::float64_make_nan(); return)
    if (get_repr() == REPR_WORD) {
        bits.f64 = word_nan(fmt);
        return;
    }
    mpz_class p;
    pattern_nan(fmt, p);
    *bits.q = to_qnumber(p);
}

void IEEEFloat::self_inf(bool neg)
{
    BRON_NATIVE_DISPATCH(bits.f32 = swflt::float32_set_sign(swflt::float32_make_inf(), neg); return,
                         bits.f64 = swflt::float64_set_sign(swflt::float64_make_inf(), neg); return)
    if (get_repr() == REPR_WORD) {
        bits.f64 = word_inf(fmt, neg);
        return;
    }
    mpz_class p;
    pattern_inf(fmt, neg, p);
    *bits.q = to_qnumber(p);
}

void IEEEFloat::self_zero(bool neg)
{
    if (get_repr() == REPR_WORD) {
        bits.f64 = word_zero(fmt, neg);
        return;
    }
    mpz_class p;
    pattern_zero(fmt, neg, p);
    store_pattern(p);
}

#undef BRON_NATIVE_DISPATCH

// ---- patterns --------------------------------------------------------------

IEEEFloat IEEEFloat::from_bits(const QNumber& pattern, const format& f)
{
    // A pattern must be a non-negative integer. Bits above the format's width are not an error:
    // both paths below mask them off.
    if (!pattern.is_integral() || pattern.sign() < 0) {
        error err("invalid float bit pattern: ");
        err << pattern;
        throw err;
    }
    if (get_best_repr(f) == REPR_WORD && pattern.is_small()) {
        IEEEFloat r(f, REPR_WORD, ROUND_EVEN);
        // With e = 3 and m = 4 the mask is 0xFF, so the pattern 0x1F5 is cut to 0xF5. That is a
        // NaN with another payload, and the test below replaces it with 0xF1.
        r.bits.f64 = static_cast<uint64_t>(pattern.to_long()) & ((word_sign_bit(f) << 1) - 1);
        if (kind_of_word(f, r.bits.f64) == K_NAN) {
            r.bits.f64 = word_nan(f);
        }
        return r;
    }
    // Built in QNumber form, where patterns of any width fit, and moved to the best representation
    // at the end.
    IEEEFloat r(f, REPR_QNUMBER, ROUND_EVEN);
    mpz_class p = to_mpz(pattern), scratch;
    low_mask(1 + f.exp_width + f.mant_width, scratch);
    p &= scratch;
    mpz_class E, F;
    bool sign;
    unpack(p, f, sign, E, F, scratch);
    if (kind_of(f, E, F, scratch) == K_NAN) {
        pattern_nan(f, p);
    }
    *r.bits.q = to_qnumber(p);
    r.specialize();
    return r;
}

QNumber IEEEFloat::get_bits() const
{
    switch (get_repr()) {
    case REPR_F32: return QNumber(long(bits.f32));
    case REPR_WORD: return QNumber(long(bits.f64)); // 63 bits at most
    case REPR_F64:
        // With the sign bit set the pattern is 2^63 or more and does not fit a signed long, so it
        // goes through mpz_class to stay positive.
        if (bits.f64 & F64_SIGN) {
            return QNumber(mpz_class(static_cast<unsigned long>(bits.f64)), mpz_class(1));
        }
        return QNumber(long(bits.f64));
    default: return *bits.q;
    }
}

bool IEEEFloat::same_bits_general(const IEEEFloat& other) const
{
    // This is identity of patterns and not numeric equality: a NaN matches itself, and -0 differs
    // from +0. The formats are not compared.
    if (get_repr() != other.get_repr()) {
        return get_bits() == other.get_bits();
    }
    switch (get_repr()) {
    case REPR_F32: return bits.f32 == other.bits.f32;
    case REPR_F64:
    case REPR_WORD: return bits.f64 == other.bits.f64;
    default: return *bits.q == *other.bits.q;
    }
}

IEEEFloat IEEEFloat::max_value(const format& f)
{
    f.check();
    mpz_class p, scratch;
    // 2^(e+m) - 1 has all bits below the sign set, and taking off 2^m lowers the exponent field by
    // one from all ones. For the 8/23 format this is 0x7FFFFFFF - 0x00800000 = 0x7F7FFFFF.
    pow2(f.exp_width + f.mant_width, p);
    pow2(f.mant_width, scratch);
    p -= 1;
    p -= scratch;
    return from_bits(to_qnumber(p), f);
}

// ---- rounding and conversion -------------------------------------------------

void IEEEFloat::round_and_pack_float(TempNumProvider& t, const format& f, rounding_mode rm, bool sign, QNumber& exp,
                                     QNumber& mant, QNumber& result)
{
    // exp and mant are outputs as well as inputs. When the result does not overflow, they come
    // back as the biased exponent field and the significand field without the hidden bit.
    f.check();
    t.exp1 = to_mpz(exp);
    t.mant1 = to_mpz(mant);
    round_pack(f, rm, sign, t.exp1, t.mant1, t.tmp1);
    exp = to_qnumber(t.exp1);
    mant = to_qnumber(t.mant1);
    result = to_qnumber(t.tmp1);
}

void IEEEFloat::set_format(const format& nf)
{
    if (nf == fmt) {
        return;
    }
    nf.check();
    // Widening to the 64-bit format is exact, so it needs no rounding mode; the narrowing below
    // does, and therefore asks for a known one.
    if (nf == format(11, 52) && get_repr() == REPR_F32) {
        bits.f64 = native_result(swflt::float32_to_float64(bits.f32));
        fmt = nf;
        set_repr(REPR_F64);
        return;
    }
    if (nf == format(8, 23) && get_repr() == REPR_F64 && known_mode()) {
        bits.f32 = native_result(swflt::float64_to_float32(bits.f64, native_mode()));
        fmt = nf;
        set_repr(REPR_F32);
        return;
    }
    BRON_FLOAT_TEMPS(t);
    // The general route works on the QNumber form, because specialize acts on nothing else, and it
    // must unpack with the old format before fmt is replaced.
    self_generalize_repr();
    bool sign;
    const int k = unpack_self(t, sign);
    if (k == K_INF || k == K_NAN) {
        fmt = nf;
        if (k == K_INF) {
            pattern_inf(fmt, sign, t.tmp3);
        } else {
            pattern_nan(fmt, t.tmp3);
        }
        store_pattern(t.tmp3);
        specialize();
        return;
    }
    // value = mant1 * 2^(exp1 - m), and in the new format the same exponent
    // reads exp1 - m + m'.
    to_exp_mant(fmt, t.exp1, t.mant1, t.tmp1);
    // For the value 1 with m = 10, mant1 is 1024 and exp1 is 0. Going to m = 23 makes exp1 13, and
    // 1024 * 2^(13 - 23) is still 1.
    t.exp1 -= static_cast<unsigned long>(fmt.mant_width);
    t.exp1 += static_cast<unsigned long>(nf.mant_width);
    fmt = nf;
    round_pack(fmt, mode(), sign, t.exp1, t.mant1, t.tmp3);
    store_pattern(t.tmp3);
    specialize();
}

IEEEFloat IEEEFloat::from_number(const QNumber& q, const format& f, rounding_mode rm)
{
    IEEEFloat r(f, REPR_QNUMBER, rm);
    // Zero needs no work, as the constructor has already stored the all-zero pattern, which is +0.
    if (!q.is_zero()) {
        BRON_FLOAT_TEMPS(t);
        const mpq_class v = q.to_mpq();
        const bool sign = sgn(v) < 0;
        const mpz_class num = abs(v.get_num());
        if (v.get_den() == 1) {
            // With the exponent set to m, the scale 2^(exp - m) is 1 and the integer itself can
            // serve as the significand, without a division.
            t.exp1 = static_cast<unsigned long>(f.mant_width);
            t.mant1 = num;
            round_pack(f, r.mode(), sign, t.exp1, t.mant1, t.tmp3);
        } else {
            t.exp2 = 0;
            round_quotient(t, f, r.mode(), sign, num, v.get_den(), t.exp2, t.tmp3);
        }
        r.store_pattern(t.tmp3);
    }
    r.specialize();
    return r;
}

// ---- stepping ----------------------------------------------------------------

namespace {

void add_to_pattern(IEEEFloat::Repr r, uint32_t& f32, uint64_t& f64, QNumber* q, int delta)
{
    switch (r) {
    case IEEEFloat::REPR_F32: f32 += uint32_t(delta); break;
    case IEEEFloat::REPR_F64:
    // The delta is sign-extended first, so adding -1 wraps around and subtracts one from the
    // pattern.
    case IEEEFloat::REPR_WORD: f64 += uint64_t(int64_t(delta)); break;
    default: *q += QNumber(long(delta)); break;
    }
}

} // namespace

void IEEEFloat::next_representable(bool up)
{
    if (is_nan()) {
        return;
    }
    const bool s = get_sign();
    if (is_zero()) {
        // From a zero of either sign the next value is the smallest subnormal, pattern 1, carrying
        // the sign of the direction.
        mpz_class p = 1;
        if (!up) {
            set_bit(p, fmt.exp_width + fmt.mant_width);
        }
        store_pattern(p);
        return;
    }
    if (is_inf()) {
        // An infinity moves just when the step leads inwards, upwards from -inf or downwards from
        // +inf; a step outwards leaves it unchanged.
        if (s == up) {
            *this = max_value(fmt);
            set_sign(s);
        }
        return;
    }
    // Patterns of one sign grow with the magnitude, so adding one moves away from zero and
    // subtracting one moves towards it. The step crosses binades by itself, and from the largest
    // finite number it lands on infinity.
    add_to_pattern(get_repr(), bits.f32, bits.f64, bits.q, up == s ? -1 : 1);
}

void IEEEFloat::packed_next(bool up)
{
    const bool s = get_sign();
    // Here the two zeros are separate positions: up from -0 gives +0 and down from +0 gives -0.
    // next_representable treats them as one.
    if (up == s && is_zero()) {
        set_sign(!s);
        return;
    }
    // No class is tested, so a step can leave the finite range: the pattern just beyond -inf is
    // the canonical NaN, which packed_rank also places below -inf.
    add_to_pattern(get_repr(), bits.f32, bits.f64, bits.q, s != up ? 1 : -1);
}

// ---- arithmetic ----------------------------------------------------------------

namespace {

// The word paths compute as the rational ones below, on integers of at most
// 128 bits: the formats held as words keep every exact intermediate inside.
typedef unsigned __int128 Wide;

int bitlen_wide(Wide x)
{
    const uint64_t hi = uint64_t(x >> 64), lo = uint64_t(x);
    if (hi != 0) {
        return 128 - __builtin_clzll(hi);
    }
    // The count of leading zeros is undefined for a zero argument, so zero is answered here.
    return lo == 0 ? 0 : 64 - __builtin_clzll(lo);
}

// The number of low zero bits of a nonzero x.
int low_zeros_wide(Wide x)
{
    const uint64_t lo = uint64_t(x);
    return lo != 0 ? __builtin_ctzll(lo) : 64 + __builtin_ctzll(uint64_t(x >> 64));
}

Wide isqrt_wide(Wide n)
{
    // Finds the root one binary digit at a time, with bit running down through the powers of four.
    // For n = 10 it starts at 4: n becomes 6 and root 4, then bit 1 leaves n = 1 and root = 3.
    // What remains in n is the remainder.
    Wide root = 0, bit = Wide(1) << 126;
    while (bit > n) {
        bit >>= 2;
    }
    while (bit != 0) {
        if (n >= root + bit) {
            n -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return root;
}

int64_t word_bias(const IEEEFloat::format& f)
{
    return (int64_t(1) << (f.exp_width - 1)) - 1;
}

// A word pattern unpacked: its sign, kind, and the value mant * 2^(exp - m)
// of a finite one or a zero.
struct WordOperand {
    bool sign;
    Kind kind;
    int64_t exp;
    uint64_t mant;
};

WordOperand word_unpack(const IEEEFloat::format& f, uint64_t p)
{
    WordOperand o;
    o.sign = (p & word_sign_bit(f)) != 0;
    // exp and mant are filled in for infinities and NaN as well but mean nothing there, so users
    // look at kind first.
    o.kind = kind_of_word(f, p);
    const uint64_t E = (p >> f.mant_width) & ((UINT64_C(1) << f.exp_width) - 1);
    o.mant = p & ((UINT64_C(1) << f.mant_width) - 1);
    if (E == 0) {
        o.exp = 1 - word_bias(f);
    } else {
        o.exp = int64_t(E) - word_bias(f);
        o.mant |= UINT64_C(1) << f.mant_width;
    }
    return o;
}

// round_pack on words: (-1)^sign * mant * 2^(exp - m) rounded into f with a
// known mode rm.
uint64_t word_round_pack(const IEEEFloat::format& f, int rm, bool sign, int64_t exp, Wide mant)
{
    if (mant == 0) {
        return word_zero(f, sign);
    }
    const int64_t m = int64_t(f.mant_width);
    const int64_t bias = word_bias(f);
    const int64_t top = (int64_t(1) << f.exp_width) - 1;
    // The same steps and the same meaning of g as in round_pack, in 64-bit exponents and a 128-bit
    // significand.
    int64_t g = bitlen_wide(mant) - m - 1;
    int64_t biased = exp + g + bias;
    bool overflow = biased >= top;
    if (!overflow) {
        if (biased <= 0) {
            g = 1 - bias - exp;
        }
        exp += g;
        if (g > 0) {
            bool roundBit, sticky;
            if (g > bitlen_wide(mant)) {
                roundBit = false;
                sticky = true;
                mant = 0;
            } else {
                roundBit = ((mant >> (g - 1)) & 1) != 0;
                // mant is nonzero here, as low_zeros_wide requires, because zero returned at the
                // top.
                sticky = low_zeros_wide(mant) < g - 1;
                // Shifting a 128-bit number by 128 is undefined, and g can reach that when mant
                // uses its full width.
                mant = g >= 128 ? 0 : mant >> g;
            }
            if ((roundBit || sticky) && rounds_up(rm, sign, roundBit, sticky, (mant & 1) != 0)) {
                mant += 1;
                // A carry into the next binade, or past the largest one.
                const bool carry = ((mant >> (m + 1)) & 1) != 0;
                overflow = carry && biased + 1 >= top;
                if (carry && !overflow) {
                    exp += 1;
                    mant >>= 1;
                }
            }
        } else if (g < 0) {
            // A left shift fills the significand up to its place exactly, so nothing needs
            // rounding.
            mant <<= -g;
        }
    }
    uint64_t result;
    if (overflow) {
        result = word_inf(f, false);
        if (rm == IEEEFloat::ROUND_ZERO || (rm == IEEEFloat::ROUND_PLUS_INF && sign)
            || (rm == IEEEFloat::ROUND_MINUS_INF && !sign)) {
            result -= 1;
        }
    } else if (((mant >> m) & 1) != 0) {
        mant &= ~(Wide(1) << m);
        result = (uint64_t(exp + bias) << m) + uint64_t(mant);
    } else {
        result = uint64_t(mant);
    }
    return sign ? result | word_sign_bit(f) : result;
}

} // namespace

bool IEEEFloat::word_binary(const IEEEFloat& y, char op)
{
    // A false return leaves the value unchanged, so the caller can go on to the rational path;
    // true means that the result is already stored.
    if (get_repr() != REPR_WORD || y.get_repr() != REPR_WORD || fmt != y.fmt || !known_mode()) {
        return false;
    }
    const int rm = mode();
    const int64_t m = int64_t(fmt.mant_width);
    const WordOperand a = word_unpack(fmt, bits.f64), b = word_unpack(fmt, y.bits.f64);
    // A NaN operand is the result. If x is the NaN it is already in place; otherwise y's pattern
    // is copied.
    if (a.kind == K_NAN) {
        return true;
    }
    if (b.kind == K_NAN) {
        bits.f64 = y.bits.f64;
        return true;
    }
    const bool sign = a.sign != b.sign;
    switch (op) {
    case '+':
    case '-': {
        // Subtraction is addition with the sign of y flipped, so one branch serves both operators.
        const bool sb = b.sign != (op == '-');
        if (a.kind == K_INF || b.kind == K_INF) {
            if (a.kind != K_INF) {
                bits.f64 = word_inf(fmt, sb);
            } else if (b.kind == K_INF && a.sign != sb) {
                // Infinities of opposite effective signs have no sum. In the remaining cases with
                // an infinite x, the value already stored is the result.
                bits.f64 = word_nan(fmt);
            }
            return true;
        }
        if (a.kind == K_ZERO && b.kind == K_ZERO) {
            // Zeros of like sign keep that sign; unlike ones give +0, or -0 in ROUND_MINUS_INF.
            if (a.sign != sb) {
                bits.f64 = word_zero(fmt, rm == ROUND_MINUS_INF);
            }
            return true;
        }
        // Aligned as on the rational path: a far smaller operand is a sticky unit.
        Wide ma = a.mant, mb = b.mant;
        const bool aLarger = a.exp >= b.exp;
        Wide& bigMant = aLarger ? ma : mb;
        Wide& smallMant = aLarger ? mb : ma;
        const int64_t bigExp = aLarger ? a.exp : b.exp, smallExp = aLarger ? b.exp : a.exp;
        int64_t exp;
        // With m = 10 a gap of 24 is still aligned exactly, while 25 uses the short form. A larger
        // exponent this far up belongs to a normal number, so bigMant has its full m + 1 bits and
        // the unit stays well below the rounding position, even after a subtraction.
        if (bigExp - smallExp > 2 * m + 4) {
            bigMant <<= m + 5;
            smallMant = smallMant != 0 ? 1 : 0;
            exp = bigExp - (m + 5);
        } else {
            bigMant <<= bigExp - smallExp;
            exp = smallExp;
        }
        Wide mag;
        bool neg;
        if (a.sign == sb) {
            mag = ma + mb;
            neg = a.sign;
        } else if (ma >= mb) {
            mag = ma - mb;
            neg = a.sign;
        } else {
            mag = mb - ma;
            neg = sb;
        }
        bits.f64 = word_round_pack(fmt, rm, neg, exp, mag);
        // Sums of two numbers of one format are multiples of the smallest subnormal, so a zero
        // here comes from exact cancellation and not from underflow. Its sign then depends on the
        // mode and not on the operands.
        if (kind_of_word(fmt, bits.f64) == K_ZERO) {
            bits.f64 = word_zero(fmt, rm == ROUND_MINUS_INF);
        }
        return true;
    }
    case '*':
        if (a.kind == K_INF || b.kind == K_INF) {
            bits.f64 = a.kind == K_ZERO || b.kind == K_ZERO ? word_nan(fmt) : word_inf(fmt, sign);
        } else {
            // Both significands carry a scale of 2^-m and the result format accounts for one, so m
            // is taken off the exponent. With m = 4, 1 * 1 is 16 * 16 = 256 with exponent -4, and
            // 256 * 2^(-4 - 4) = 1. A zero operand gives a zero significand and so a signed zero.
            bits.f64 = word_round_pack(fmt, rm, sign, a.exp + b.exp - m, Wide(a.mant) * b.mant);
        }
        return true;
    default: break;
    }
    // Reached for division, since the branches above return for the other operators. The order of
    // tests settles 0/0 and inf/inf as NaN before the plain zero and infinity results.
    if (b.kind == K_ZERO) {
        bits.f64 = a.kind == K_ZERO ? word_nan(fmt) : word_inf(fmt, sign);
    } else if (b.kind == K_INF) {
        bits.f64 = a.kind == K_INF ? word_nan(fmt) : word_zero(fmt, sign);
    } else if (a.kind == K_INF) {
        bits.f64 = word_inf(fmt, sign);
    } else if (a.kind == K_ZERO) {
        bits.f64 = word_zero(fmt, sign);
    } else {
        // A quotient of at least m + 2 bits and a sticky bit, as round_quotient.
        const int64_t lenDiff = bitlen_wide(b.mant) - bitlen_wide(a.mant);
        const int64_t s = std::max<int64_t>(0, lenDiff + m + 3);
        const Wide num = Wide(a.mant) << s;
        const Wide q = num / b.mant;
        const Wide mant = (q << 1) | (num % b.mant != 0 ? 1 : 0);
        // For 1/3 with m = 4 the significands are 16 and 24 with exponents 0 and 1, and s is 7.
        // 2048 / 24 is 85 with a remainder, so mant is 171 and the exponent -5: 171 * 2^-9, just
        // above 1/3 before rounding.
        bits.f64 = word_round_pack(fmt, rm, sign, a.exp - b.exp + m - s - 1, mant);
    }
    return true;
}

bool IEEEFloat::word_sqrt()
{
    if (get_repr() != REPR_WORD || !known_mode()) {
        return false;
    }
    const WordOperand a = word_unpack(fmt, bits.f64);
    // NaN, both zeros and +inf are their own roots; -0 must leave here, before the sign test turns
    // negative values into NaN.
    if (a.kind == K_NAN || a.kind == K_ZERO || (a.kind == K_INF && !a.sign)) {
        return true;
    }
    if (a.sign) {
        bits.f64 = word_nan(fmt);
        return true;
    }
    // As the rational path: an even exponent, and a root of m + 3 bits and a sticky bit.
    const int64_t m = int64_t(fmt.mant_width);
    int64_t half = a.exp - m;
    Wide mant = a.mant;
    // Moving one factor of two into the significand makes the exponent even, so that halving it is
    // exact. For the value 2 with m = 4, 16 * 2^-3 becomes 32 * 2^-4.
    if ((half & 1) != 0) {
        mant <<= 1;
        half -= 1;
    }
    half /= 2;
    const int64_t extra = m + 2;
    mant <<= 2 * extra;
    const Wide root = isqrt_wide(mant);
    const Wide rooted = (root << 1) | (mant != root * root ? 1 : 0);
    // Continuing with the value 2, extra is 6, the root of 32 * 2^12 is 362 with a remainder, and
    // rooted is 725. The exponent -2 + 4 - 6 - 1 = -5 gives 725 * 2^-9, about 1.416, which is then
    // rounded.
    bits.f64 = word_round_pack(fmt, mode(), false, half + m - extra - 1, rooted);
    return true;
}

int IEEEFloat::unpack_self(TempNumProvider& t, bool& sign) const
{
    // Leaves the raw fields in exp1 and mant1, so a finite value still has to go through
    // to_exp_mant. tmp1 and tmp3 are overwritten on the way.
    load_pattern(t.tmp3);
    unpack(t.tmp3, fmt, sign, t.exp1, t.mant1, t.tmp1);
    return kind_of(fmt, t.exp1, t.mant1, t.tmp1);
}

bool IEEEFloat::unpack_operands(const IEEEFloat& y, TempNumProvider& t, BinaryOperands& o)
{
    // The patterns are copied into locals first, so y may be *this. Both are unpacked with the
    // format of *this, so y is expected to have the same one.
    mpz_class px, py;
    load_pattern(px);
    y.load_pattern(py);
    self_generalize_repr();
    unpack(px, fmt, o.sx, t.exp1, t.mant1, t.tmp1);
    o.kx = kind_of(fmt, t.exp1, t.mant1, t.tmp1);
    unpack(py, fmt, o.sy, t.exp2, t.mant2, t.tmp1);
    o.ky = kind_of(fmt, t.exp2, t.mant2, t.tmp1);
    // True means that the result is a NaN and is already stored. On either return *this is in
    // QNumber form, and the caller still has to call specialize.
    if (o.kx == K_NAN) {
        return true;
    }
    if (o.ky == K_NAN) {
        store_pattern(py);
        return true;
    }
    return false;
}

// Runs the native operation when both operands are native patterns of one
// kind; a NaN result becomes the format's canonical NaN. An unknown rounding
// mode takes the rational path, which refuses it when it has to round.
#define BRON_NATIVE_BINARY(op, y)                                                                                   \
    if (get_repr() == REPR_F32 && (y).get_repr() == REPR_F32 && known_mode()) {                                      \
        bits.f32 = native_result(swflt::float32_##op(bits.f32, (y).bits.f32, native_mode()));                        \
        return *this;                                                                                                \
    }                                                                                                                \
    if (get_repr() == REPR_F64 && (y).get_repr() == REPR_F64 && known_mode()) {                                      \
        bits.f64 = native_result(swflt::float64_##op(bits.f64, (y).bits.f64, native_mode()));                        \
        return *this;                                                                                                \
    }

IEEEFloat& IEEEFloat::operator+=(const IEEEFloat& y)
{
    BRON_NATIVE_BINARY(add, y)
    if (word_binary(y, '+')) {
        return *this;
    }
    add_sub(y, false);
    return *this;
}

IEEEFloat& IEEEFloat::operator-=(const IEEEFloat& y)
{
    BRON_NATIVE_BINARY(sub, y)
    if (word_binary(y, '-')) {
        return *this;
    }
    add_sub(y, true);
    return *this;
}

void IEEEFloat::add_sub(const IEEEFloat& y, bool sub)
{
    BRON_FLOAT_TEMPS(t);
    BinaryOperands o;
    if (unpack_operands(y, t, o)) {
        return specialize();
    }
    // From here on the operation is an addition, with the sign of y flipped for a subtraction.
    o.sy = o.sy != sub;
    if (o.kx == K_INF && o.ky == K_INF) {
        if (o.sx != o.sy) {
            self_nan();
        }
        return specialize();
    }
    if (o.kx == K_INF) {
        return specialize();
    }
    if (o.ky == K_INF) {
        self_inf(o.sy);
        return specialize();
    }
    if (o.kx == K_ZERO && o.ky == K_ZERO) {
        if (o.sx != o.sy) {
            // Unlike zeros add up to +0, or to -0 in ROUND_MINUS_INF; like zeros leave x as it is.
            self_zero(mode() == ROUND_MINUS_INF);
        }
        return specialize();
    }
    to_exp_mant(fmt, t.exp1, t.mant1, t.tmp1);
    to_exp_mant(fmt, t.exp2, t.mant2, t.tmp1);
    // Align on the smaller exponent. When the exponents are too far apart
    // for the smaller operand to reach the larger one's rounding position,
    // it only counts as a sticky unit below that position.
    const bool xLarger = t.exp1 >= t.exp2;
    mpz_class& bigMant = xLarger ? t.mant1 : t.mant2;
    mpz_class& smallMant = xLarger ? t.mant2 : t.mant1;
    const mpz_class& bigExp = xLarger ? t.exp1 : t.exp2;
    const mpz_class& smallExp = xLarger ? t.exp2 : t.exp1;
    t.tmp2 = bigExp - smallExp;
    const unsigned long m = static_cast<unsigned long>(fmt.mant_width);
    if (t.tmp2 > 2 * m + 4) {
        bigMant <<= m + 5;
        if (sgn(smallMant) != 0) {
            smallMant = 1;
        }
        t.tmp3 = bigExp - (m + 5);
    } else {
        // The distance is at most 2m + 4 in this branch, so get_ui returns it whole and the shift
        // stays modest.
        bigMant <<= t.tmp2.get_ui();
        t.tmp3 = smallExp;
    }
    // The signs move into the significands, so one addition covers both cases. round_pack is
    // called with a positive sign and recovers the real one from a negative sum.
    if (o.sx) {
        t.mant1 = -t.mant1;
    }
    if (o.sy) {
        t.mant2 = -t.mant2;
    }
    t.mant1 += t.mant2;
    round_pack(fmt, mode(), false, t.tmp3, t.mant1, t.tmp2);
    store_pattern(t.tmp2);
    // As on the word path, a zero sum means exact cancellation, and the mode decides its sign.
    if (is_zero()) {
        set_sign(mode() == ROUND_MINUS_INF);
    }
    specialize();
}

IEEEFloat& IEEEFloat::operator*=(const IEEEFloat& y)
{
    BRON_NATIVE_BINARY(mul, y)
    if (word_binary(y, '*')) {
        return *this;
    }
    BRON_FLOAT_TEMPS(t);
    BinaryOperands o;
    const bool settled = unpack_operands(y, t, o);
    const bool sign = o.sx != o.sy;
    // The NaN result is already in place, so the empty branch just leads on to specialize.
    if (settled) {
    } else if (o.kx == K_INF || o.ky == K_INF) {
        if (o.kx == K_ZERO || o.ky == K_ZERO) {
            self_nan();
        } else {
            self_inf(sign);
        }
    } else {
        // Zeros need no case of their own: a zero product reaches round_pack, which returns a zero
        // with the given sign.
        to_exp_mant(fmt, t.exp1, t.mant1, t.tmp1);
        to_exp_mant(fmt, t.exp2, t.mant2, t.tmp1);
        t.mant1 *= t.mant2;
        t.exp1 += t.exp2;
        t.exp1 -= static_cast<unsigned long>(fmt.mant_width);
        round_pack(fmt, mode(), sign, t.exp1, t.mant1, t.tmp2);
        store_pattern(t.tmp2);
    }
    specialize();
    return *this;
}

IEEEFloat& IEEEFloat::operator/=(const IEEEFloat& y)
{
    BRON_NATIVE_BINARY(div, y)
    if (word_binary(y, '/')) {
        return *this;
    }
    BRON_FLOAT_TEMPS(t);
    BinaryOperands o;
    const bool settled = unpack_operands(y, t, o);
    const bool sign = o.sx != o.sy;
    if (settled) {
    } else if (o.ky == K_ZERO) {
        // A zero divisor is settled before the infinities: 0/0 is NaN, and anything else over
        // zero, infinity included, is a signed infinity.
        if (o.kx == K_ZERO) {
            self_nan();
        } else {
            self_inf(sign);
        }
    } else if (o.ky == K_INF) {
        if (o.kx == K_INF) {
            self_nan();
        } else {
            self_zero(sign);
        }
    } else if (o.kx == K_INF) {
        self_inf(sign);
    } else if (o.kx == K_ZERO) {
        self_zero(sign);
    } else {
        to_exp_mant(fmt, t.exp1, t.mant1, t.tmp1);
        to_exp_mant(fmt, t.exp2, t.mant2, t.tmp1);
        // Both operands carry the same scale 2^-m, which cancels in the quotient, so the
        // difference of the exponents is the whole power of two to pass on.
        t.exp2 = t.exp1 - t.exp2;
        round_quotient(t, fmt, mode(), sign, t.mant1, t.mant2, t.exp2, t.tmp2);
        store_pattern(t.tmp2);
    }
    specialize();
    return *this;
}

#undef BRON_NATIVE_BINARY

IEEEFloat& IEEEFloat::sqrt()
{
    if (get_repr() == REPR_F32 && known_mode()) {
        bits.f32 = native_result(swflt::float32_sqrt(bits.f32, native_mode()));
        return *this;
    }
    if (get_repr() == REPR_F64 && known_mode()) {
        bits.f64 = native_result(swflt::float64_sqrt(bits.f64, native_mode()));
        return *this;
    }
    if (word_sqrt()) {
        return *this;
    }
    BRON_FLOAT_TEMPS(t);
    bool sign;
    const int k = unpack_self(t, sign);
    if (k == K_NAN || k == K_ZERO || (k == K_INF && !sign)) {
        specialize();
        return *this;
    }
    if (sign) {
        self_nan();
        specialize();
        return *this;
    }
    to_exp_mant(fmt, t.exp1, t.mant1, t.tmp1);
    // value = mant1 * 2^tmp2 with tmp2 even; then the root of mant1 * 4^extra
    // carries at least m + 3 bits and a sticky bit.
    const unsigned long m = static_cast<unsigned long>(fmt.mant_width);
    t.tmp2 = t.exp1 - m;
    // The root halves the exponent, so an odd one is made even by doubling the significand.
    if (mpz_odd_p(t.tmp2.get_mpz_t())) {
        t.mant1 <<= 1;
        t.tmp2 -= 1;
    }
    const unsigned long extra = m + 2;
    t.mant1 <<= 2 * extra;
    // The root goes to mant2 and the remainder to tmp1; a nonzero remainder becomes the sticky bit
    // below.
    mpz_sqrtrem(t.mant2.get_mpz_t(), t.tmp1.get_mpz_t(), t.mant1.get_mpz_t());
    t.mant2 <<= 1;
    if (sgn(t.tmp1) != 0) {
        t.mant2 += 1;
    }
    // tmp2 is even at this point, so the floor division by two is exact for negative exponents as
    // well.
    mpz_fdiv_q_2exp(t.tmp2.get_mpz_t(), t.tmp2.get_mpz_t(), 1);
    // value = mant2 * 2^(tmp2 - extra - 1) = mant2 * 2^(exp - m)
    t.exp2 = t.tmp2 + m - extra - 1;
    round_pack(fmt, mode(), false, t.exp2, t.mant2, t.tmp3);
    store_pattern(t.tmp3);
    specialize();
    return *this;
}

namespace {

// Whether a finite x has no fraction bits: its exponent reaches m. Such a
// value may be far too large to write out as an integer.
bool is_integral(const IEEEFloat& x)
{
    const IEEEFloat::format& f = x.get_format();
    mpz_class E, F, scratch;
    bool sign;
    unpack(to_mpz(x.get_bits()), f, sign, E, F, scratch);
    to_exp_mant(f, E, F, scratch);
    // The lowest significand bit weighs 2^(E - m), which is a whole number from E = m upwards. A
    // smaller exponent does not prove a fraction: 1 has exponent 0, and round passes it through
    // to_integer unchanged.
    return E >= static_cast<unsigned long>(f.mant_width);
}

} // namespace

IEEEFloat round(const IEEEFloat& x)
{
    if (x.is_zero() || x.is_nan() || x.is_inf() || is_integral(x)) {
        return x;
    }
    // Width 0 asks for the integer without reduction. to_integer rounds by the mode of x, and the
    // result keeps the format and mode of x.
    IEEEFloat r = IEEEFloat::from_number(x.to_integer(0), x.get_format(), x.get_rounding_mode());
    // A value such as -0.25 can round to the integer 0, which has no sign, so the sign of x is put
    // back to give -0.
    if (r.is_zero()) {
        r.set_sign(x.get_sign());
    }
    return r;
}

// ---- comparison ----------------------------------------------------------------

namespace {

enum Relation { REL_LT, REL_LE, REL_EQ };

// compare_patterns on the words of one format.
bool compare_words(const IEEEFloat::format& f, uint64_t pa, uint64_t pb, Relation rel)
{
    if (kind_of_word(f, pa) == K_NAN || kind_of_word(f, pb) == K_NAN) {
        return false;
    }
    const uint64_t sign = word_sign_bit(f);
    // With the sign bits masked out, two zeros of any sign leave nothing set; they compare as
    // equal although their patterns may differ.
    const bool bothZero = ((pa | pb) & ~sign) == 0;
    if (rel == REL_EQ) {
        return pa == pb || bothZero;
    }
    const bool sa = (pa & sign) != 0;
    if (sa != ((pb & sign) != 0)) {
        // With different signs the negative one is smaller, except that -0 is not less than +0,
        // while +0 is less than or equal to -0.
        return rel == REL_LT ? sa && !bothZero : sa || bothZero;
    }
    if (pa == pb) {
        return rel == REL_LE;
    }
    // Within one sign the patterns order by magnitude, and the order turns round for negative
    // numbers. In a format with e = 5 and m = 10, -1 is 0xBC00 and -2 is 0xC000: pa < pb holds, sa
    // is set, and -1 < -2 comes out false.
    return (pa < pb) != sa;
}

bool compare_patterns(const IEEEFloat& a, const IEEEFloat& b, Relation rel)
{
    // The same decisions as compare_words, made on QNumber patterns for wide formats and for
    // operands in different representations. The patterns are compared without rescaling, so both
    // operands need the same format.
    if (a.is_nan() || b.is_nan()) {
        return false;
    }
    const bool bothZero = a.is_zero() && b.is_zero();
    const QNumber pa = a.get_bits(), pb = b.get_bits();
    if (rel == REL_EQ) {
        return pa == pb || bothZero;
    }
    const bool sa = a.get_sign();
    if (sa != b.get_sign()) {
        return rel == REL_LT ? sa && !bothZero : sa || bothZero;
    }
    if (pa == pb) {
        return rel == REL_LE;
    }
    return (pa < pb) != sa;
}

} // namespace

// Runs the comparison on words or native values and returns from the operator. When neither fits,
// control falls through to compare_patterns. The core's flags are cleared, so that a comparison
// leaves no trace in them.
#define BRON_NATIVE_COMPARE(a, b, f32op, f64op, rel)                                                                \
    if ((a).get_repr() == IEEEFloat::REPR_WORD && (b).get_repr() == IEEEFloat::REPR_WORD && (a).fmt == (b).fmt) {    \
        return compare_words((a).fmt, (a).bits.f64, (b).bits.f64, rel);                                              \
    }                                                                                                                \
    if ((a).get_repr() == (b).get_repr() && ((a).get_repr() == IEEEFloat::REPR_F32 ||                              \
                                             (a).get_repr() == IEEEFloat::REPR_F64)) {                              \
        const int r = (a).get_repr() == IEEEFloat::REPR_F32 ? swflt::f32op((a).bits.f32, (b).bits.f32)              \
                                                            : swflt::f64op((a).bits.f64, (b).bits.f64);              \
        swflt::float_exception_flags = 0;                                                                            \
        return r != 0;                                                                                               \
    }

bool operator<(const IEEEFloat& a, const IEEEFloat& b)
{
    BRON_NATIVE_COMPARE(a, b, float32_lt, float64_lt, REL_LT)
    return compare_patterns(a, b, REL_LT);
}

bool operator<=(const IEEEFloat& a, const IEEEFloat& b)
{
    BRON_NATIVE_COMPARE(a, b, float32_le, float64_le, REL_LE)
    return compare_patterns(a, b, REL_LE);
}

bool operator==(const IEEEFloat& a, const IEEEFloat& b)
{
    BRON_NATIVE_COMPARE(a, b, float32_eq_signaling, float64_eq_signaling, REL_EQ)
    return compare_patterns(a, b, REL_EQ);
}

#undef BRON_NATIVE_COMPARE

int ieee_cmp(const IEEEFloat& a, const IEEEFloat& b)
{
    if (a < b) {
        return -1;
    }
    if (b < a) {
        return 1;
    }
    // Neither operand is smaller, so they are equal, zeros of either sign included, or unordered
    // because of a NaN, which gives -2.
    return a == b ? 0 : -2;
}

bool IEEEFloat::packed_rank(uint64_t& out) const
{
    uint64_t w;
    switch (get_repr()) {
    case REPR_F32: w = bits.f32; break;
    case REPR_F64:
    case REPR_WORD: w = bits.f64; break;
    default: {
        unsigned long p;
        // A pattern that does not fit a word has no rank, and the caller has to compare in another
        // way.
        if (!word_pattern(fmt, *bits.q, &p)) {
            return false;
        }
        w = p;
    }
    }
    const unsigned n = static_cast<unsigned>(fmt.exp_width + fmt.mant_width);
    const uint64_t sign = UINT64_C(1) << n;
    // With e = 3 and m = 4 the sign bit is 128 and inf is 112. The ranks are then 0 for NaN, 16
    // for -inf, 128 for -0, 129 for +0, 177 for 1 and 241 for +inf, so comparing ranks as unsigned
    // numbers gives the packed order.
    const uint64_t mag = w & (sign - 1);
    const uint64_t inf = ((UINT64_C(1) << fmt.exp_width) - 1) << fmt.mant_width;
    if (mag > inf) {
        out = 0; // NaN
    } else if ((w & sign) != 0) {
        out = sign - mag; // -inf is 1 at the least (its magnitude lies below the sign bit), -0 is sign
    } else {
        out = sign + 1 + mag;
    }
    return true;
}

bool IEEEFloat::packed_le_general(const IEEEFloat& x, const IEEEFloat& y)
{
    // Decides a total order on patterns, unlike operator<=: NaN comes before the numbers and
    // equals itself, and -0 comes before +0.
    unsigned long wx = 0, wy = 0;
    bool words = false;
    if (x.fmt == y.fmt && x.get_repr() == y.get_repr()) {
        if (x.get_repr() == IEEEFloat::REPR_WORD) {
            wx = x.bits.f64;
            wy = y.bits.f64;
            words = true;
        } else if (x.get_repr() == IEEEFloat::REPR_QNUMBER) {
            words = word_pattern(x.fmt, *x.bits.q, &wx) && word_pattern(y.fmt, *y.bits.q, &wy);
        }
    }
    if (words) {
        // A small format, compared on the words as below.
        if (wx == wy) {
            return true;
        }
        const bool xn = kind_of_word(x.fmt, wx) == K_NAN, yn = kind_of_word(y.fmt, wy) == K_NAN;
        // Exactly one operand is a NaN, and the NaN is the smaller one.
        if (xn != yn) {
            return xn;
        }
        const unsigned long sign = 1UL << (x.fmt.exp_width + x.fmt.mant_width);
        const bool sx = (wx & sign) != 0;
        if (sx != ((wy & sign) != 0)) {
            // The negative operand is the smaller one. This also separates the zeros: -0 is below
            // +0 but not the other way round.
            return sx;
        }
        return (wx < wy) != sx;
    }
    if (x.same_bits(y)) {
        return true;
    }
    const bool xn = x.is_nan(), yn = y.is_nan();
    if (xn != yn) {
        return xn;
    }
    const bool sx = x.get_sign();
    if (sx != y.get_sign()) {
        return sx;
    }
    bool below;
    if (x.get_repr() == y.get_repr() && x.get_repr() == IEEEFloat::REPR_F32) {
        below = x.bits.f32 < y.bits.f32;
    } else if (x.get_repr() == y.get_repr() && x.get_repr() == IEEEFloat::REPR_F64) {
        below = x.bits.f64 < y.bits.f64;
    } else {
        // Goes through QNumber patterns when the two values do not share a native representation;
        // the branches above avoid building them.
        below = x.get_bits() < y.get_bits();
    }
    return below != sx;
}

// ---- values as rationals, integers and text ----------------------------------

QNumber IEEEFloat::to_number() const
{
    BRON_FLOAT_TEMPS(t);
    bool sign;
    switch (unpack_self(t, sign)) {
    case K_INF: throw error("can't convert infinity to a Number");
    case K_NAN: throw error("can't convert NaN to a Number");
    case K_ZERO: return QNumber(0);
    default: break;
    }
    to_exp_mant(fmt, t.exp1, t.mant1, t.tmp1);
    t.exp1 -= static_cast<unsigned long>(fmt.mant_width);
    // Tested before any shift is made, so that a huge exponent raises an error and no enormous
    // number is built.
    if (beyond(t.exp1, MAX_EXACT_SHIFT)) {
        precision_limit();
    }
    const long k = t.exp1.get_si();
    if (sign) {
        t.mant1 = -t.mant1;
    }
    if (k >= 0) {
        return QNumber(mpz_class(t.mant1 << static_cast<unsigned long>(k)), mpz_class(1));
    }
    // Negates k without overflow even for the most negative long. With m = 4, the value 0.75 has
    // mant1 = 24 and k = -5, which gives 24 / 32.
    pow2(static_cast<uint64_t>(-(k + 1)) + 1, t.tmp2);
    return QNumber(t.mant1, t.tmp2);
}

QNumber IEEEFloat::to_integer(unsigned long width) const
{
    BRON_FLOAT_TEMPS(t);
    bool sign;
    const int k = unpack_self(t, sign);
    // NaN and infinities give 0 at every width, as the bit-level conversion does.
    if (k != K_FINITE) {
        return QNumber(0);
    }
    to_exp_mant(fmt, t.exp1, t.mant1, t.tmp1);
    mpz_class& mag = t.mant2;
    t.tmp2 = static_cast<unsigned long>(fmt.mant_width);
    t.tmp2 -= t.exp1; // s: the number of fraction bits of mant1
    const size_t len = bitlen(t.mant1);
    if (sgn(t.tmp2) <= 0) {
        t.tmp2 = -t.tmp2;
        // A left shift of at least width places leaves the low width bits zero, so the answer is
        // known without building the number, however large the exponent is.
        if (width != 0 && t.tmp2 >= width) {
            return QNumber(0);
        }
        if (beyond(t.tmp2, MAX_EXACT_SHIFT)) {
            precision_limit();
        }
        mag = t.mant1 << t.tmp2.get_ui();
    } else {
        // The magnitude, and the dropped fraction compared with one half:
        // -2 when nothing is dropped, else the sign of fraction - 1/2.
        int half;
        // The magnitude is below 2^(len - s), so below 1/4 here: it is certainly under one half,
        // and tmp2 need not fit a machine word.
        if (t.tmp2 > len + 1) {
            mag = 0;
            half = -1;
        } else {
            const unsigned long s = t.tmp2.get_ui();
            mag = t.mant1 >> s;
            low_mask(s, t.tmp1);
            // Keeps the dropped fraction, to be measured against half a unit, 2^(s-1). With m = 4,
            // 2.5 has mant1 = 20 and s = 3: mag is 2 and the fraction 4 equals the half, so
            // ROUND_EVEN keeps 2, while 3.5 has mag 3 and goes to 4.
            t.mant1 &= t.tmp1;
            pow2(s - 1, t.tmp1);
            half = sgn(t.mant1) == 0 ? -2 : cmp(t.mant1, t.tmp1);
            if (half > 0) {
                half = 1;
            } else if (half < 0 && half != -2) {
                half = -1;
            }
        }
        bool inc = false;
        // An exact integer skips the mode altogether, so an unknown mode raises an error just when
        // there is something to round.
        if (half != -2) {
            switch (mode()) {
            case ROUND_EVEN: inc = half > 0 || (half == 0 && mpz_odd_p(mag.get_mpz_t())); break;
            case ROUND_PLUS_INF: inc = !sign; break;
            case ROUND_MINUS_INF: inc = sign; break;
            case ROUND_ZERO: break;
            default: bad_rounding_mode(mode());
            }
        }
        if (inc) {
            mag += 1;
        }
    }
    // Reduce without building 2^width: only a magnitude that reaches it changes.
    if (width != 0 && bitlen(mag) > width) {
        // The reduction acts on the magnitude and the sign follows afterwards, so the result can
        // be negative: -300 at width 8 gives -44, which differs from it by 256.
        mpz_fdiv_r_2exp(mag.get_mpz_t(), mag.get_mpz_t(), width);
    }
    if (sign) {
        mag = -mag;
    }
    return to_qnumber(mag);
}

namespace {

// 10^t as a rational, for t of either sign.
mpq_class pow10(long t)
{
    mpz_class p;
    mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(t < 0 ? -t : t));
    return t < 0 ? mpq_class(mpz_class(1), p) : mpq_class(p);
}

// log10 of a positive x, give or take one.
long log10_estimate(const mpq_class& x)
{
    // The difference of the bit lengths is about log2 of x, and the factor is log10 of 2. For 1000
    // the lengths are 10 and 1, and 9 * 0.301 is cut to 2, one below the true value.
    const long bits = long(bitlen(x.get_num())) - long(bitlen(x.get_den()));
    return static_cast<long>(std::floor(double(bits) * 0.30102999566398120));
}

} // namespace

std::string IEEEFloat::to_float_str() const
{
    // Width 0 has to leave early, because kind_of classes such patterns as infinity or NaN, which
    // throw below.
    if (fmt.exp_width == 0) {
        return "0";
    }
    BRON_FLOAT_TEMPS(t);
    bool sign;
    switch (unpack_self(t, sign)) {
    case K_NAN: throw error("can't convert NaN to float str");
    case K_INF: throw error("can't convert Infinity to float str");
    case K_ZERO: return sign ? "-0" : "0";
    default: break;
    }
    // A power of two above the smallest normal binade has a nearer neighbour below.
    const bool closerBelow = sgn(t.mant1) == 0 && t.exp1 > 1;
    to_exp_mant(fmt, t.exp1, t.mant1, t.tmp1);
    t.exp1 -= static_cast<unsigned long>(fmt.mant_width);
    if (beyond(t.exp1, MAX_EXACT_SHIFT)) {
        precision_limit();
    }
    const long k = t.exp1.get_si();
    // u is the weight of the last significand bit, 2^k.
    mpq_class u(1);
    if (k >= 0) {
        mpq_mul_2exp(u.get_mpq_t(), u.get_mpq_t(), static_cast<unsigned long>(k));
    } else {
        mpq_div_2exp(u.get_mpq_t(), u.get_mpq_t(), static_cast<unsigned long>(-(k + 1)) + 1);
    }
    // The value and the open interval of texts that read back as it.
    const mpq_class V = mpq_class(t.mant1) * u;
    // H and L lie halfway to the neighbouring values. Where the neighbour below is at u/2 and not
    // at u, halfway down is u/4.
    const mpq_class H = V + u / 2;
    const mpq_class L = V - (closerBelow ? u / 4 : u / 2);
    // n: the least n >= 0 with 10^n >= H, the number of digits before the point.
    long n = std::max(0L, log10_estimate(H));
    // The estimate may be off in either direction, so n is first lowered and then raised until it
    // is exact.
    while (n > 0 && pow10(n - 1) >= H) {
        --n;
    }
    while (pow10(n) < H) {
        ++n;
    }
    // V cut to j digits gives lo, and one unit of the last digit more gives
    // hi. The digits end at the first j where either lies inside the
    // interval; from there on every longer cut does too, so j is found by
    // bisection rather than one digit at a time (a tiny value has tens of
    // thousands of leading zeros).
    mpz_class cutDigits;
    mpq_class lo, hi;
    auto cut = [&](long j) {
        // The digits are read as 0.d1d2... * 10^n, so j digits are cut by scaling with 10^(j-n).
        // Take V = 26/256 with u = 1/256: n is 0, one digit gives lo = 0.1 and hi = 0.2, and 0.1
        // lies above L = 0.0996, so the text is 0.1.
        const mpq_class scale = pow10(j - n);
        const mpq_class x = V * scale;
        mpz_fdiv_q(cutDigits.get_mpz_t(), x.get_num_mpz_t(), x.get_den_mpz_t());
        lo = mpq_class(cutDigits) / scale;
        hi = mpq_class(cutDigits + 1) / scale;
        return L < lo || hi < H;
    };
    // A unit of the last digit no larger than u/4 puts lo inside.
    long last = std::max(1L, n - log10_estimate(u / 4) + 2);
    // The bisection needs an upper end where cut succeeds, so a starting length that falls short
    // is doubled until it does.
    while (!cut(last)) {
        last *= 2;
    }
    long first = 1;
    while (first < last) {
        const long mid = first + (last - first) / 2;
        if (cut(mid)) {
            last = mid;
        } else {
            first = mid + 1;
        }
    }
    // Run again because cut leaves its digits, lo and hi in the captured variables, and the last
    // probe of the bisection may have been another length.
    cut(first);
    // When both candidates read back, the farther one is taken.
    const bool loInside = L < lo, hiInside = hi < H;
    if (hiInside && (!loInside || V - lo < hi - V)) {
        cutDigits += 1;
    }
    std::string digits = cutDigits.get_str();
    const size_t length = static_cast<size_t>(first);
    // Adding one to a string of nines makes it a digit longer, as 99 becomes 100, and the point
    // has to move along with it.
    if (digits.size() > length) {
        ++n; // the carry out of the first digit
    } else {
        // Puts back leading zeros that the integer form drops: with n = 0, the two-digit cut of
        // 0.05 is the number 5, which becomes 05 and prints as 0.05.
        digits.insert(0, length - digits.size(), '0');
    }
    std::string out = sign ? "-" : "";
    const size_t intDigits = static_cast<size_t>(n);
    if (digits.size() <= intDigits) {
        out += digits;
        // The shortest digits can end before the point, so an integer is filled up with zeros: the
        // digits 12 with n = 3 print as 120.
        out.append(intDigits - digits.size(), '0');
    } else {
        out += intDigits == 0 ? "0" : digits.substr(0, intDigits);
        out += ".";
        out += digits.substr(intDigits);
    }
    return out;
}

std::string IEEEFloat::to_str() const
{
    std::ostringstream out;
    out << "[" << fmt.exp_width << ":" << fmt.mant_width << "]";
    // An exponent width of 0 gets a fixed text before any classification or conversion is tried.
    if (fmt.exp_width == 0) {
        out << "+0{0}";
        return out.str();
    }
    if (is_nan()) {
        out << "NaN";
    } else if (is_inf()) {
        out << (get_sign() ? "-" : "+") << "Inf";
    } else {
        out << to_float_str();
    }
    mpz_class p;
    load_pattern(p);
    out << "{";
    const uint64_t top = fmt.exp_width + fmt.mant_width;
    for (uint64_t i = top + 1; i-- > 0;) {
        out << (test_bit(p, i) ? '1' : '0');
        // Separates the sign, exponent and significand. With e = 3 and m = 4 the value 1 prints as
        // [3:4]1{0_011_0000}. The test for i != 0 avoids a trailing separator when there are no
        // significand bits.
        if (i == top || (i == fmt.mant_width && i != 0)) {
            out << "_";
        }
    }
    out << "}";
    return out.str();
}

} // namespace bron
