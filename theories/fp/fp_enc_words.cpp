// Word-level builders of the encoder over its bit-vector manager: short
// names for the operations every encoding repeats, with the empty cases
// (extension by nothing, a one-way mode selection) left out.
#include "theories/fp/fp_encoder.h"

#include <gmpxx.h>

namespace bron {
namespace fp {

std::size_t FpBvEncoder::digits(std::size_t n)
{
    std::size_t k = 1;
    while ((n >> k) != 0) {
        ++k;
    }
    return k;
}

std::size_t FpBvEncoder::width(const Term_* t) const
{
    std::size_t w = 0;
    bv_manager->is_bv_type(t->get_symbol()->get_output_type(), &w);
    return w;
}

// v modulo 2^w, so negative amounts come out in two's complement.
const Term_* FpBvEncoder::num(const QNumber& v, std::size_t w)
{
    mpz_class m = v.get_num_mpz();
    mpz_class mod = mpz_class(1) << w;
    m %= mod;
    if (m < 0) {
        m += mod;
    }
    return bv_manager->make_bv_number(QNumber(m, mpz_class(1)), w);
}

const Term_* FpBvEncoder::ext(std::size_t msb, std::size_t lsb, const Term_* t)
{
    if (lsb == 0 && msb + 1 == width(t)) {
        return t;
    }
    return bv_manager->make_bv_extract(msb, lsb, t);
}

const Term_* FpBvEncoder::cat(const Term_* hi, const Term_* lo) { return bv_manager->make_bv_concat(hi, lo); }

const Term_* FpBvEncoder::zext(const Term_* t, std::size_t k)
{
    return k == 0 ? t : bv_manager->make_bv_zero_extend(k, t);
}

const Term_* FpBvEncoder::sext(const Term_* t, std::size_t k)
{
    return k == 0 ? t : bv_manager->make_bv_sign_extend(k, t);
}

// Sign-extends or keeps the low bits, to exactly w bits.
const Term_* FpBvEncoder::resize(const Term_* t, std::size_t w)
{
    std::size_t v = width(t);
    return v < w ? sext(t, w - v) : ext(w - 1, 0, t);
}

const Term_* FpBvEncoder::bnot(const Term_* t) { return bv_manager->make_bv_not(t); }
const Term_* FpBvEncoder::band(const Term_* a, const Term_* b) { return bv_manager->make_bv_and(a, b); }
const Term_* FpBvEncoder::bor(const Term_* a, const Term_* b) { return bv_manager->make_bv_or(a, b); }
const Term_* FpBvEncoder::add(const Term_* a, const Term_* b) { return bv_manager->make_bv_add(a, b); }
const Term_* FpBvEncoder::sub(const Term_* a, const Term_* b) { return bv_manager->make_bv_sub(a, b); }
const Term_* FpBvEncoder::eqb(const Term_* a, const Term_* b) { return bv_manager->make_bv_comp(a, b); }
const Term_* FpBvEncoder::is_zero_bits(const Term_* t) { return eqb(t, num(0, width(t))); }

// The Boolean "b = 1" of a 1-bit term.
const Term_* FpBvEncoder::bit(const Term_* b) { return bv_manager->make_equal(b, num(1, 1)); }

// A Boolean as a bit, through the abstraction so that no if-then-else remains.
const Term_* FpBvEncoder::to_bit(const Term_* c) { return enc_make_term_ite(c, num(1, 1), num(0, 1)); }

// a where the 1-bit c is set, b elsewhere, as a bit mask: no fresh constant.
const Term_* FpBvEncoder::mux(const Term_* c, const Term_* a, const Term_* b)
{
    const Term_* m = sext(c, width(a) - 1);
    return bor(band(m, a), band(bnot(m), b));
}

// The value of the row of rounding mode rm: only that row for a constant mode.
const Term_* FpBvEncoder::by_mode(const Term_* rm, const Term_* v0, const Term_* v1, const Term_* v2,
                                  const Term_* v3)
{
    const Term_* rows[4] = {v0, v1, v2, v3};
    for (int k = 0; k < 4; ++k) {
        if (rm == rounding_constants[k]) {
            return rows[k];
        }
    }
    const Term_* r = enc_make_term_ite(bv_manager->make_equal(rm, rounding_constants[2]), v2, v3);
    r = enc_make_term_ite(bv_manager->make_equal(rm, rounding_constants[1]), v1, r);
    return enc_make_term_ite(bv_manager->make_equal(rm, rounding_constants[0]), v0, r);
}

const Term_* FpBvEncoder::nan_bits(const Format& f)
{
    IEEEFloat v(f, IEEEFloat::ROUND_EVEN);
    v.self_nan();
    return num(v.get_bits(), 1 + f.exp_width + f.mant_width);
}

} // namespace fp
} // namespace bron
