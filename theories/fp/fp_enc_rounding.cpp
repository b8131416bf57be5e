// The shared steps of every rounded encoding: unpacking an encoded value,
// normalising and denormalising an exact significand, rounding it under a
// (possibly symbolic) mode, detecting overflow and packing the result with
// its special values. Exponents are widened before the steps so that no
// format, however lopsided, wraps an intermediate.
#include "theories/fp/fp_encoder.h"

#include <algorithm>

#include <gmpxx.h>

namespace bron {
namespace fp {

namespace {

QNumber pow2(std::size_t n) { return QNumber(mpz_class(1) << n, mpz_class(1)); }

} // namespace

const Term_* FpBvEncoder::sign_of(const Term_* x, const Format& f)
{
    std::size_t top = f.exp_width + f.mant_width;
    return ext(top, top, x);
}

const Term_* FpBvEncoder::zero_of(const Term_* x, const Format& f)
{
    return is_zero_bits(ext(f.exp_width + f.mant_width - 1, 0, x));
}

// hidden ++ fraction: infinities and NaNs have hidden bit 0.
const Term_* FpBvEncoder::mant_of(const Term_* x, const Format& f)
{
    std::size_t e = f.exp_width, s = f.mant_width;
    const Term_* field = ext(e + s - 1, s, x);
    const Term_* hidden =
        band(bnot(is_zero_bits(field)), bnot(eqb(field, num(f.max_exponent(), e))));
    return cat(hidden, ext(s - 1, 0, x));
}

FpBvEncoder::Unpacked FpBvEncoder::unpack(const Term_* x, const Format& f)
{
    return Unpacked{sign_of(x, f), enc_get_exponent(x, f, true), mant_of(x, f),
                    enc_is_nan(x, f),  enc_is_inf(x, f),              zero_of(x, f)};
}

const Term_* FpBvEncoder::enc_get_exponent(const Term_* x, const Format& f, bool unbiased)
{
    std::size_t e = f.exp_width, s = f.mant_width;
    const Term_* field = ext(e + s - 1, s, x);
    if (!unbiased) {
        return field;
    }
    return add(sub(field, num(f.bias(), e)), zext(is_zero_bits(field), e - 1));
}

const Term_* FpBvEncoder::enc_is_nan(const Term_* x, const Format& f)
{
    std::size_t e = f.exp_width, s = f.mant_width;
    const Term_* field = ext(e + s - 1, s, x);
    return band(eqb(field, num(f.max_exponent(), e)), bnot(is_zero_bits(ext(s - 1, 0, x))));
}

const Term_* FpBvEncoder::enc_is_inf(const Term_* x, const Format& f)
{
    std::size_t e = f.exp_width, s = f.mant_width;
    const Term_* field = ext(e + s - 1, s, x);
    return band(eqb(field, num(f.max_exponent(), e)), is_zero_bits(ext(s - 1, 0, x)));
}

void FpBvEncoder::enc_normalization_shift(const Format&, const Term_*& exp, const Term_*& mant, std::size_t limit,
                                          bool extend)
{
    if (extend) {
        exp = sext(exp, 1);
    }
    debug_track_term(exp, "norm_shift_exp");
    debug_track_term(mant, "norm_shift_mant");
    if (bv_manager->is_number(mant->get_symbol(), nullptr)) {
        enc_normalization_shift_const(exp, mant, limit);
    } else if (limit > 0) {
        enc_normalization_shift_linear(exp, mant, limit);
    } else {
        enc_normalization_shift_log(exp, mant);
    }
}

void FpBvEncoder::enc_normalization_shift_const(const Term_*& exp, const Term_*& mant, std::size_t limit)
{
    QNumber value;
    bv_manager->is_number(mant->get_symbol(), &value);
    std::size_t m = width(mant);
    std::size_t n = limit > 0 ? std::min(limit, m) : m;
    for (std::size_t k = 0; k < n; ++k) {
        if (value.test_bit(m - 1 - k)) {
            if (k > 0) {
                mant = bv_manager->make_bv_lshl(mant, num(long(k), m));
                exp = add(exp, num(-long(k), width(exp)));
            }
            return;
        }
    }
}

// At most limit - 1 leading zeros are looked for; the caller guarantees fewer.
void FpBvEncoder::enc_normalization_shift_linear(const Term_*& exp, const Term_*& mant, std::size_t limit)
{
    std::size_t m = width(mant), w = width(exp);
    std::size_t n = std::min(limit, m);
    const Term_* z = num(0, w);
    for (std::size_t j = 0; j < n; ++j) {
        const Term_* test = eqb(ext(m - 1, m - 1 - j, mant), num(1, j + 1));
        z = bor(z, band(num(long(j), w), sext(test, w - 1)));
    }
    const Term_* zm = w < m ? zext(z, m - w) : ext(m - 1, 0, z);
    mant = bv_manager->make_bv_lshl(mant, zm);
    exp = sub(exp, z);
}

// Binary search for the leading one: each stage shifts by a power of two when
// that many top bits are zero, so log2(m) fixed shifts replace a barrel shifter.
void FpBvEncoder::enc_normalization_shift_log(const Term_*& exp, const Term_*& mant)
{
    std::size_t m = width(mant), w = width(exp);
    std::size_t stages = digits(m > 1 ? m - 1 : 1);
    const Term_* lz = num(0, w);
    for (std::size_t i = stages; i-- > 0;) {
        std::size_t amount = std::size_t(1) << i;
        if (amount >= m) {
            continue;
        }
        const Term_* top_zero = is_zero_bits(ext(m - 1, m - amount, mant));
        const Term_* shifted = cat(ext(m - 1 - amount, 0, mant), num(0, amount));
        mant = mux(top_zero, shifted, mant);
        lz = bor(lz, band(num(long(amount), w), sext(top_zero, w - 1)));
    }
    debug_track_term(lz, "enc_norm_log_shift");
    exp = sub(exp, lz);
    debug_track_term(exp, "enc_norm_log_final_exp");
    debug_track_term(mant, "enc_norm_log_final_mant");
}

void FpBvEncoder::enc_denormalization_shift(const Format& f, const Term_*& exp, const Term_*& mant)
{
    debug_track_term(exp, "denorm_shift_exp");
    debug_track_term(mant, "denorm_shift_mant");
    // Room for the round bit below the kept bits whatever the shift: a value
    // shifted past it must land wholly in the sticky bit.
    std::size_t need = f.mant_width + 3;
    if (width(mant) < need) {
        mant = cat(mant, num(0, need - width(mant)));
    }
    std::size_t a = width(exp), b = width(mant);
    const Term_* small = num(QNumber(1) - f.bias(), a);
    const Term_* dist = sub(small, exp);
    const Term_* den = bv_manager->make_bv_slt(exp, small);
    const Term_* den_bit = to_bit(den);
    debug_track_term(den, "denorm_shift_denormal");
    exp = mux(den_bit, num(f.bias().neg(), a), exp);
    std::size_t wide = std::max(a, b);
    const Term_* d = zext(dist, wide - a);
    const Term_* lim = num(long(b - 1), wide);
    const Term_* r = mux(to_bit(bv_manager->make_bv_ult(d, lim)), d, lim);
    r = b < wide ? ext(b - 1, 0, r) : r;
    debug_track_term(r, "denorm_shift_rshift");
    const Term_* shifted = mux(den_bit, bv_manager->make_bv_lshr(mant, r), mant);
    const Term_* lost = bv_manager->make_bv_xor(bv_manager->make_bv_lshl(shifted, r), mant);
    const Term_* sticky = band(den_bit, bnot(is_zero_bits(lost)));
    mant = cat(shifted, sticky);
    debug_track_term(mant, "denorm_shift_out_mant");
    debug_track_term(exp, "denorm_shift_out_exp");
}

void FpBvEncoder::enc_round_mantissa(const Term_* rm, const Format& f, const Term_* sign, const Term_*& exp,
                                     const Term_*& mant, const Term_*& corr, bool extend)
{
    std::size_t s = f.mant_width, c = s + 1, m = width(mant);
    debug_track_term(mant, "round_mant_before");
    debug_track_term(rm, "round_rounding");
    if (m <= c) {
        if (m < c) {
            mant = cat(mant, num(0, c - m));
        }
        return;
    }
    std::size_t k = m - c;
    const Term_* sticky = k >= 2 ? bnot(is_zero_bits(ext(k - 2, 0, mant))) : num(0, 1);
    const Term_* round = ext(k - 1, k - 1, mant);
    const Term_* kept = ext(m - 1, k, mant);
    const Term_* least = ext(0, 0, kept);
    debug_track_term(sticky, "round_sticky_bit");
    debug_track_term(round, "round_rounding_bit");
    const Term_* inexact = bor(round, sticky);
    const Term_* nsign = bnot(sign);
    const Term_* inc = by_mode(rm, band(round, bor(least, sticky)), num(0, 1), band(nsign, inexact),
                               band(sign, inexact));
    corr = by_mode(rm, num(0, 1), num(1, 1), sign, nsign);
    debug_track_term(inc, "round_increment");
    debug_track_term(corr, "out_correction_bit");
    const Term_* sum = add(zext(kept, 1), zext(inc, c));
    const Term_* overflow = ext(c, c, sum);
    debug_track_term(overflow, "round_overflow");
    if (extend) {
        exp = sext(exp, 1);
    }
    exp = add(exp, zext(overflow, width(exp) - 1));
    const Term_* hidden = bnot(is_zero_bits(ext(c, s, sum)));
    mant = cat(hidden, ext(s - 1, 0, sum));
    debug_track_term(mant, "mant_round_mant");
    debug_track_term(exp, "exp_round_mant");
}

void FpBvEncoder::enc_round_exponent(const Format& f, const Term_* nan, const Term_* mant, const Term_*& exp,
                                     const Term_*& inf, const Term_*& corr)
{
    std::size_t e = f.exp_width, w = width(exp);
    if (w == e) {
        return;
    }
    const Term_* maxexp = num(pow2(e - 1), w);
    const Term_* too_large = bv_manager->make_and(bv_manager->make_not(bv_manager->make_bv_slt(exp, maxexp)),
                                                  bv_manager->make_not(bv_manager->make_equal(mant, num(0, width(mant)))));
    const Term_* t = to_bit(too_large);
    debug_track_term(t, "exp_exponent_too_large");
    if (corr != nullptr) {
        corr = mux(band(band(bnot(nan), bnot(inf)), t), corr, num(0, 1));
        debug_track_term(corr, "exp_out_correction_bit");
    }
    inf = bor(inf, t);
    exp = ext(e - 1, 0, exp);
    debug_track_term(exp, "exp_round_exp");
}

const Term_* FpBvEncoder::enc_pack_and_bias(const Format& f, const Term_* nan, const Term_* inf, const Term_* sign,
                                            const Term_* exp, const Term_* mant, const Term_* corr)
{
    std::size_t e = f.exp_width, s = f.mant_width;
    debug_track_term(mant, "pack_input_mant");
    const Term_* biased = add(exp, num(f.bias(), e));
    debug_track_term(biased, "biased_exp");
    const Term_* hidden = ext(s, s, mant);
    const Term_* frac = ext(s - 1, 0, mant);
    const Term_* f0 = band(biased, sext(hidden, e - 1));
    const Term_* low = bor(ext(0, 0, f0), band(is_zero_bits(f0), hidden));
    const Term_* f1 = e >= 2 ? cat(ext(e - 1, 1, f0), low) : low;
    const Term_* res_sign = bor(nan, sign);
    const Term_* special = bor(nan, inf);
    const Term_* frac_low = bor(band(ext(0, 0, frac), bnot(inf)), nan);
    const Term_* res_frac =
        s >= 2 ? cat(band(ext(s - 1, 1, frac), sext(bnot(special), s - 2)), frac_low) : frac_low;
    const Term_* res_exp = bor(sext(special, e - 1), f1);
    const Term_* body = cat(res_exp, res_frac);
    if (corr != nullptr && corr != num(0, 1)) {
        body = sub(body, zext(corr, e + s - 1));
    }
    debug_track_term(res_sign, "pack_res_sign");
    debug_track_term(res_exp, "pack_res_exp");
    debug_track_term(res_frac, "pack_res_mant");
    return cat(res_sign, body);
}

const Term_* FpBvEncoder::enc_do_rounding(const Term_* rm, const Format& f, const Term_* nan, const Term_* inf,
                                          const Term_* sign, const Term_* exp, const Term_* mant, std::size_t limit,
                                          bool extend)
{
    // Wide enough for the exponent minus every leading zero of mant, and for
    // the comparisons with the format's extremes.
    std::size_t d = std::max({digits(f.mant_width), std::size_t(f.exp_width), width(exp), digits(width(mant))}) + 3;
    exp = sext(exp, d - width(exp));
    enc_normalization_shift(f, exp, mant, limit, extend);
    enc_denormalization_shift(f, exp, mant);
    const Term_* corr = nullptr;
    enc_round_mantissa(rm, f, sign, exp, mant, corr, extend);
    enc_round_exponent(f, nan, mant, exp, inf, corr);
    if (corr != nullptr) {
        debug_track_term(corr, "round_correction_bit");
    }
    const Term_* r = enc_pack_and_bias(f, nan, inf, sign, exp, mant, corr);
    debug_track_term(r, "round_ret");
    return r;
}

} // namespace fp
} // namespace bron
