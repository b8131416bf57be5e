// The conversion encodings: between formats, to an integral value, from
// signed and unsigned bit-vectors and from an IEEE bit pattern. Every path
// that may lose bits goes through the shared rounding pipeline.
#include "theories/fp/fp_encoder.h"

#include <algorithm>

#include <gmpxx.h>

namespace bron {
namespace fp {

const Term_* FpBvEncoder::encode_cast(const Term_* t)
{
    std::size_t e1 = 0, s1 = 0, e2 = 0, s2 = 0;
    fp_manager->is_fp_cast(t->get_symbol(), &e1, &s1, &e2, &s2);
    const Term_* rm = arg(t, 0);
    const Term_* x = arg(t, 1);
    debug_track_term(rm, "cast_arg0");
    debug_track_term(x, "cast_arg1");
    Format f1(e1, s1), f2(e2, s2);
    if (f1 == f2) {
        return x;
    }
    Unpacked a = unpack(x, f1);
    const Term_* exp = a.exp;
    const Term_* mant = a.mant;
    const Term_* sign = a.sign;
    const Term_* nan = a.nan;
    const Term_* inf = a.inf;
    const Term_* r;
    // A widening keeps every value exact; without rounding it is only right
    // when each subnormal of the source is normal (or stays subnormal with
    // the same exponent) in the target, else it takes the rounding path too.
    bool widening = e2 >= e1 && s2 >= s1;
    bool subnormals_fit = e2 == e1 || f2.bias() >= f1.bias() + QNumber(long(s1));
    if (widening && subnormals_fit) {
        if (s2 > s1) {
            mant = cat(mant, num(0, s2 - s1));
        }
        if (e2 > e1) {
            exp = sext(exp, e2 - e1);
            enc_normalization_shift(f2, exp, mant, 0, false);
        }
        debug_track_term(mant, "cast_mant_padded");
        debug_track_term(exp, "cast_exp_padded");
        r = enc_pack_and_bias(f2, nan, inf, sign, exp, mant, nullptr);
    } else {
        r = enc_do_rounding(rm, f2, nan, inf, sign, exp, mant, 0, !widening);
    }
    debug_track_term(r, "cast_result");
    return r;
}

// The integer part is taken by a right shift of at most s + 2 places, with
// the remainder compared against one half; the rounded integer is then
// packed through the pipeline, which is exact for it.
const Term_* FpBvEncoder::encode_round_to_int(const Term_* t)
{
    std::size_t e = 0, s = 0;
    fp_manager->is_fp_round_to_int(t->get_symbol(), &e, &s);
    Format f(e, s);
    const Term_* rm = arg(t, 0);
    const Term_* x = arg(t, 1);
    debug_track_term(rm, "round_to_int_arg0");
    debug_track_term(x, "round_to_int_arg1");
    Unpacked a = unpack(x, f);
    const Term_* exp = a.exp;
    const Term_* sign = a.sign;
    const Term_* special = bor(bor(a.inf, a.nan), a.zero);
    std::size_t dw = std::max(e, digits(s + 2)) + 2;
    const Term_* dist = sub(num(long(s), dw), sext(exp, dw - e));
    debug_track_term(dist, "round_to_int_distance");
    const Term_* integral = to_bit(bv_manager->make_bv_sle(dist, num(0, dw)));
    std::size_t w = s + 3;
    const Term_* cap = num(long(s + 2), dw);
    const Term_* r = mux(to_bit(bv_manager->make_bv_sle(dist, cap)), dist, cap);
    r = dw > w ? ext(w - 1, 0, r) : zext(r, w - dw);
    const Term_* wide = zext(a.mant, 2);
    const Term_* q = bv_manager->make_bv_lshr(wide, r);
    const Term_* low = sub(wide, bv_manager->make_bv_lshl(q, r));
    const Term_* unit = bv_manager->make_bv_lshl(num(1, w), r);
    const Term_* half = bv_manager->make_bv_lshr(unit, num(1, w));
    const Term_* inexact = bnot(is_zero_bits(low));
    const Term_* above = to_bit(bv_manager->make_bv_ult(half, low));
    const Term_* tie = band(eqb(low, half), inexact);
    const Term_* nearest = bor(above, band(tie, ext(0, 0, q)));
    const Term_* inc = by_mode(rm, nearest, num(0, 1), band(bnot(sign), inexact), band(sign, inexact));
    debug_track_term(inc, "round_to_int_is_rounding_up");
    const Term_* q1 = add(q, zext(inc, w - 1));
    debug_track_term(q1, "round_to_int_res_mant");
    const Term_* rounded =
        enc_do_rounding(rm, f, num(0, 1), num(0, 1), sign, num(long(w - 1), dw), q1, 0, false);
    const Term_* res = mux(bor(special, integral), x, rounded);
    debug_track_term(res, "round_to_int_result");
    return res;
}

const Term_* FpBvEncoder::encode_from_sbv(const Term_* t) { return enc_from_bv(t, true); }
const Term_* FpBvEncoder::encode_from_ubv(const Term_* t) { return enc_from_bv(t, false); }

const Term_* FpBvEncoder::enc_from_bv(const Term_* t, bool is_signed)
{
    std::size_t w = 0, e = 0, s = 0;
    if (is_signed) {
        fp_manager->is_fp_from_sbv(t->get_symbol(), &w, &e, &s);
    } else {
        fp_manager->is_fp_from_ubv(t->get_symbol(), &w, &e, &s);
    }
    const Term_* rm = arg(t, 0);
    const Term_* b = arg(t, 1);
    const Term_* sgn = num(0, 1);
    const Term_* mag = b;
    if (is_signed) {
        sgn = ext(w - 1, w - 1, b);
        mag = mux(sgn, bv_manager->make_bv_neg(b), b);
    }
    std::size_t k = digits(w - 1) + 1;
    return enc_do_rounding(rm, Format(e, s), num(0, 1), num(0, 1), sgn, num(long(w - 1), k), mag, 0, false);
}

const Term_* FpBvEncoder::encode_from_ieeebv(const Term_* t)
{
    std::size_t e = 0, s = 0;
    fp_manager->is_fp_from_ieeebv(t->get_symbol(), &e, &s);
    Format f(e, s);
    const Term_* b = arg(t, 0);
    const Term_* v = encode_constant(t);
    const Term_* c = bit(enc_is_nan(b, f));
    TermManager* m = bv_manager;
    side_constraints.push_back(m->make_and(m->make_or(m->make_not(c), m->make_equal(v, nan_bits(f))),
                                           m->make_or(c, m->make_equal(v, b))));
    return v;
}

} // namespace fp
} // namespace bron
