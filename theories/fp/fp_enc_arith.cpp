// The rounded arithmetic encodings: each builds the exact result as sign,
// exponent and an unrounded significand with the special cases settled, and
// leaves the rounding to the shared pipeline.
#include "theories/fp/fp_encoder.h"

#include <algorithm>

#include <gmpxx.h>

namespace bron {
namespace fp {

// Exponent width for products and quotients: the sum or difference of two
// exponents of normalised operands, subnormals included, must not wrap.
std::size_t FpBvEncoder::work_exp_width(const Format& f)
{
    // Normalising a subnormal can lower its exponent by up to the significand width, so a format
    // with few exponent bits and a long significand needs the second operand of max. The two added
    // bits leave room for the sum, the difference and the small increments made on top.
    return std::max<std::size_t>(f.exp_width, digits(f.mant_width)) + 2;
}

const Term_* FpBvEncoder::encode_add(const Term_* t) { return enc_add_sub(t, false); }
const Term_* FpBvEncoder::encode_sub(const Term_* t) { return enc_add_sub(t, true); }

// Returns the sign bit for a result of magnitude zero. The inner mux answers whether the zero is
// positive, and the outer bnot turns that into a sign. Two zero operands under
// rounding_constants[3] give +0 only if both count as positive; in the other modes they give -0
// only if both count as negative. So +0 + -0 is -0 in that mode and +0 otherwise. If the operands
// are not both zero, the zero comes from cancellation and its sign is rtn alone.
const Term_* FpBvEncoder::enc_add_sub_res_zero_sign(const Term_* rm, const Format& f, bool is_sub, const Term_* x,
                                                    const Term_* y)
{
    const Term_* both = band(zero_of(x, f), zero_of(y, f));
    const Term_* sx = sign_of(x, f);
    const Term_* sy = sign_of(y, f);
    const Term_* rtn = eqb(rm, rounding_constants[3]);
    const Term_* px = eqb(sx, num(0, 1));
    const Term_* same = eqb(sx, sy);
    // For a subtraction y counts with its sign flipped, hence the negated same. The caller must
    // pass y as it stands in the term, not already flipped.
    const Term_* h = is_sub ? mux(rtn, band(px, bnot(same)), bnot(band(bnot(px), bnot(same))))
                            : mux(rtn, band(px, same), bnot(band(bnot(px), same)));
    return bnot(mux(both, h, bnot(rtn)));
}

const Term_* FpBvEncoder::enc_add_sub(const Term_* t, bool is_sub)
{
    std::size_t e = 0, s = 0;
    if (is_sub) {
        fp_manager->is_fp_sub(t->get_symbol(), &e, &s);
    } else {
        fp_manager->is_fp_add(t->get_symbol(), &e, &s);
    }
    Format f(e, s);
    const Term_* rm = arg(t, 0);
    const Term_* x = arg(t, 1);
    const Term_* y = arg(t, 2);
    // This has to come before y is flipped below, or a subtraction would flip the sign twice in
    // the zero rule.
    const Term_* zero_sign = enc_add_sub_res_zero_sign(rm, f, is_sub, x, y);
    if (is_sub) {
        y = cat(bnot(sign_of(y, f)), ext(e + s - 1, 0, y));
    }
    debug_track_term(rm, "add_sub_arg0");
    debug_track_term(x, "add_sub_arg1");
    debug_track_term(y, "add_sub_arg2");
    Unpacked a1 = unpack(x, f);
    Unpacked a2 = unpack(y, f);
    const Term_* exp1 = a1.exp;
    const Term_* exp2 = a2.exp;
    const Term_* sign1 = a1.sign;
    const Term_* sign2 = a2.sign;
    const Term_* mant1 = a1.mant;
    const Term_* mant2 = a2.mant;
    debug_track_term(exp1, "add_exp1");
    debug_track_term(exp2, "add_exp2");
    debug_track_term(mant1, "add_mant1");
    debug_track_term(mant2, "add_mant2");
    const Term_* samesign = eqb(sign1, sign2);
    const Term_* c = bv_manager->make_bv_sle(exp2, exp1);
    const Term_* exp_big = enc_make_term_ite(c, exp1, exp2);
    const Term_* diff = sub(exp1, exp2);
    // The distance is a non-negative number below 2^e, so it fits in e bits if read as unsigned.
    // With e = 3, exponents 3 and -3 give 110, which is 6 here and -2 as a signed number; hence
    // the unsigned comparison and zero extension below.
    const Term_* dist0 = enc_make_term_ite(c, diff, bv_manager->make_bv_neg(diff));
    const Term_* big = enc_make_term_ite(c, mant1, mant2);
    const Term_* small = enc_make_term_ite(c, mant2, mant1);
    // The alignment saturates at s + 3 places: below the two guard bits
    // everything goes into the sticky bit. The distance is compared wide
    // enough for any exponent width.
    std::size_t sw = s + 3;
    std::size_t kw = std::max<std::size_t>(e, sw);
    const Term_* dz = zext(dist0, kw - e);
    const Term_* cap = num(long(sw), kw);
    const Term_* dist = enc_make_term_ite(bv_manager->make_bv_ult(dz, cap), dz, cap);
    // Cutting to s + 3 bits loses nothing, since the distance is at most s + 3 by now.
    dist = kw > sw ? ext(sw - 1, 0, dist) : dist;
    debug_track_term(dist, "add_distance");
    const Term_* small2 = cat(small, num(0, 2));
    const Term_* aligned = bv_manager->make_bv_lshr(small2, dist);
    // Shifting back restores small2 exactly when no one bit fell off, so a mismatch means that the
    // discarded part was nonzero. At the full distance of s + 3 aligned is zero, and the bit tells
    // whether small was nonzero.
    const Term_* sticky = bnot(eqb(bv_manager->make_bv_lshl(aligned, dist), small2));
    debug_track_term(sticky, "add_sticky_bit");
    const Term_* shifted = cat(aligned, sticky);
    // Both operands become s + 6 bits wide: s + 1 of significand, two guard bits, the sticky bit,
    // and two on top, one for the carry of an addition and one for the sign of a subtraction.
    const Term_* a = zext(cat(big, num(0, 3)), 2);
    const Term_* b = zext(shifted, 2);
    const Term_* sum = enc_make_term_ite(bit(samesign), add(a, b), sub(a, b));
    debug_track_term(sum, "add_addres");
    // The difference can be negative when the exponents are equal, because c then picks mant1 as
    // big without comparing significands. For 1.0 and -1.5 it is 1.0 - 1.5 = -0.5; the magnitude
    // is negated here and fsign takes the opposite of the first sign.
    const Term_* neg = ext(s + 5, s + 5, sum);
    const Term_* mag = enc_make_term_ite(bv_manager->make_equal(neg, num(0, 1)), sum, bv_manager->make_bv_neg(sum));
    debug_track_term(mag, "add_mant_res");
    // The top bit of mag lies two places above the leading bit of big, so the exponent rises by 2.
    // The extra exponent bit keeps this from wrapping.
    const Term_* exp_r = add(sext(exp_big, 1), num(2, e + 1));
    debug_track_term(exp_r, "add_res_exp");
    const Term_* inf1 = a1.inf;
    const Term_* inf2 = a2.inf;
    const Term_* nan = bor(band(band(inf1, inf2), bnot(samesign)), bor(a1.nan, a2.nan));
    const Term_* inf = band(bnot(nan), bor(inf1, inf2));
    debug_track_term(nan, "add_nan");
    debug_track_term(inf, "add_inf");
    const Term_* fsign = bnot(eqb(mux(to_bit(c), sign1, sign2), neg));
    const Term_* sign = mux(inf, mux(inf1, sign1, sign2), fsign);
    const Term_* rounded = enc_do_rounding(rm, f, nan, inf, sign, exp_r, mag, 0, false);
    const Term_* absres = ext(e + s - 1, 0, rounded);
    // Only an exact zero rounds to magnitude zero; its sign is the zero rule's.
    const Term_* r = enc_make_term_cond({bv_manager->make_equal(absres, num(0, e + s)), bv_manager->make_true()},
                                        {cat(zero_sign, num(0, e + s)), rounded});
    debug_track_term(r, "add_sub_result");
    return r;
}

const Term_* FpBvEncoder::encode_mul(const Term_* t)
{
    std::size_t e = 0, s = 0;
    fp_manager->is_fp_mul(t->get_symbol(), &e, &s);
    Format f(e, s);
    const Term_* rm = arg(t, 0);
    Unpacked a = unpack(arg(t, 1), f);
    Unpacked b = unpack(arg(t, 2), f);
    std::size_t ew = work_exp_width(f);
    // The product of two significands of s + 1 bits fits exactly in 2s + 2 bits, so no sticky bit
    // is needed before rounding.
    const Term_* mant = bv_manager->make_bv_mul(zext(a.mant, s + 1), zext(b.mant, s + 1));
    debug_track_term(mant, "mul_mant");
    // The top bit of the product weighs 2, not 1, hence the added 1: 1.5 * 1.5 = 2.25 sets that
    // bit, while 1.0 * 1.0 leaves it clear.
    const Term_* exp = add(add(sext(a.exp, ew - e), sext(b.exp, ew - e)), num(1, ew));
    debug_track_term(exp, "mul_exp");
    const Term_* sign = bnot(eqb(a.sign, b.sign));
    const Term_* inf = bor(a.inf, b.inf);
    // Zero times infinity sets both nan and inf, so the rounding has to let nan win.
    const Term_* nan = bor(bor(a.nan, b.nan), bor(band(a.zero, b.inf), band(a.inf, b.zero)));
    const Term_* r = enc_do_rounding(rm, f, nan, inf, sign, exp, mant, 0, false);
    debug_track_term(r, "mul_result");
    return r;
}

const Term_* FpBvEncoder::encode_div(const Term_* t)
{
    std::size_t e = 0, s = 0;
    fp_manager->is_fp_div(t->get_symbol(), &e, &s);
    Format f(e, s);
    const Term_* rm = arg(t, 0);
    Unpacked a = unpack(arg(t, 1), f);
    Unpacked b = unpack(arg(t, 2), f);
    std::size_t ew = work_exp_width(f);
    const Term_* ex1 = sext(a.exp, ew - e);
    const Term_* ex2 = sext(b.exp, ew - e);
    const Term_* mant1 = a.mant;
    const Term_* mant2 = b.mant;
    // The bound on the quotient below needs a leading one in both significands, so subnormals are
    // normalised first and their exponents adjusted to match.
    enc_normalization_shift(f, ex1, mant1, 0, false);
    enc_normalization_shift(f, ex2, mant2, 0, false);
    debug_track_term(mant1, "div_mant1_norm");
    debug_track_term(mant2, "div_mant2_norm");
    // The s + 4 appended zeros scale the quotient so that bit s + 4 weighs 1. Equal significands
    // give exactly that bit; 1.0 / 1.5 falls below it and leaves one leading zero.
    const Term_* pad1 = cat(mant1, num(0, s + 4));
    const Term_* pad2 = zext(mant2, s + 4);
    const Term_* q = bv_manager->make_bv_udiv(pad1, pad2);
    const Term_* rem = bv_manager->make_bv_urem(pad1, pad2);
    // Quotient of two normalised significands: in (1/2, 2), at most one leading zero.
    const Term_* mant = cat(ext(s + 4, 0, q), bnot(is_zero_bits(rem)));
    debug_track_term(mant, "div_mant");
    const Term_* exp = sub(ex1, ex2);
    debug_track_term(exp, "div_exp");
    const Term_* sign = bnot(eqb(a.sign, b.sign));
    const Term_* nan = bor(bor(a.nan, b.nan), bor(band(a.inf, b.inf), band(a.zero, b.zero)));
    // A nonzero finite number over zero is infinite. Zero over zero is already taken by nan.
    const Term_* inf = band(bnot(nan), bor(a.inf, band(bnot(a.zero), b.zero)));
    debug_track_term(nan, "div_nan");
    debug_track_term(inf, "div_inf");
    const Term_* rounded = enc_do_rounding(rm, f, nan, inf, sign, exp, mant, 2, false);
    // A finite number over infinity, and zero over a nonzero number, are exact zeros. They bypass
    // the rounded result, whose digits mean nothing for such operands, and keep the product of the
    // signs.
    const Term_* zc = band(bnot(nan), bor(band(bnot(inf), b.inf), band(a.zero, bnot(b.zero))));
    debug_track_term(zc, "div_zero_cond");
    const Term_* r = mux(zc, cat(band(bnot(nan), sign), num(0, e + s)), rounded);
    debug_track_term(r, "div_result");
    return r;
}

const Term_* FpBvEncoder::encode_sqrt(const Term_* t)
{
    std::size_t e = 0, s = 0;
    fp_manager->is_fp_sqrt(t->get_symbol(), &e, &s);
    Format f(e, s);
    const Term_* rm = arg(t, 0);
    const Term_* x = arg(t, 1);
    Unpacked a = unpack(x, f);
    std::size_t ew = work_exp_width(f);
    const Term_* ex = sext(a.exp, ew - e);
    const Term_* mant = a.mant;
    enc_normalization_shift(f, ex, mant, 0, false);
    const Term_* odd = ext(0, 0, ex);
    // Subtracting the low bit first makes the halving exact for negative exponents too: -3 is odd,
    // gives -4 and then -2, and the spare factor of 2 moves into m.
    const Term_* half = bv_manager->make_bv_ashr(sub(ex, zext(odd, ew - 1)), num(1, ew));
    debug_track_term(half, "sqrt_exp_divided");
    // Restoring digit recurrence on the significand, doubled for an odd
    // exponent; one bit above the operands holds the sign of the trial.
    std::size_t w = s + 6;
    const Term_* m = bv_manager->make_bv_lshl(zext(mant, w - (s + 1)), zext(odd, w - 1));
    const Term_* q = num(QNumber(mpz_class(1) << (s + 2), mpz_class(1)), w);
    // With s + 2 fraction bits, q starts as 1 and r as m - 1. After step i, r equals 2^i * (m - q
    // * q), and the loop must keep this invariant.
    const Term_* r = sub(bv_manager->make_bv_lshl(m, num(2, w)), q);
    for (std::size_t i = 1; i <= s + 2; ++i) {
        const Term_* b = num(QNumber(mpz_class(1) << (s + 2 - i), mpz_class(1)), w);
        const Term_* ri = bv_manager->make_bv_lshl(r, num(1, w));
        const Term_* qi = bv_manager->make_bv_lshl(q, num(1, w));
        // The trial tests whether q + b still has a square no greater than m. For m = 2.25, r
        // starts at 1.25; step 1 has b = 0.5 and tt = 2.5 - (2 + 0.5) = 0, so q becomes 1.5 with r
        // = 0. Later trials are negative and leave q alone.
        const Term_* tt = sub(ri, add(qi, b));
        const Term_* neg = ext(w - 1, w - 1, tt);
        q = mux(neg, q, add(q, b));
        r = mux(neg, ri, tt);
    }
    debug_track_term(q, "sqrt_q_end");
    debug_track_term(r, "sqrt_r_end");
    // The leading one of q weighs 2^half; the last bit is sticky.
    const Term_* mant_r = cat(ext(s + 2, 0, q), bnot(is_zero_bits(r)));
    const Term_* rounded =
        enc_do_rounding(rm, f, bor(a.nan, a.sign), band(a.inf, bnot(a.sign)), a.sign, half, mant_r, 0, false);
    // A zero operand is returned unchanged, so the root of -0 is -0 although its sign bit also
    // raised the nan condition above.
    const Term_* res = mux(a.zero, x, rounded);
    debug_track_term(res, "sqrt_result");
    return res;
}

} // namespace fp
} // namespace bron
