#ifndef BRON_FOUNDATION_BVNUMBER_H
#define BRON_FOUNDATION_BVNUMBER_H

#include <cstddef>

#include "foundation/qnumber.h"

namespace bron {

// Arithmetic of bit-vector constants. A constant of width w is a QNumber holding its unsigned
// reading, an integer in [0, 2^w - 1]; results are written in that form unless stated otherwise.
// Words are used while values and widths allow, GMP otherwise.
class BVNumber {
public:
    BVNumber() = delete;

    // out = 2^w
    static void pow2(size_t w, QNumber* out);
    // x reduced in place to its low w bits.
    static void trim(QNumber& x, size_t w);
    // out = (2^w - x) mod 2^w
    static void neg(size_t w, const QNumber& x, QNumber* out);
    // out = x + 2^w for a negative x, else x.
    static void twos_complement(const QNumber& x, size_t w, QNumber* out);

    // out = x op y bitwise (two's complement for negative operands), with f on machine words and g
    // (as GMP's own bitwise functions) otherwise.
    template <typename F, typename G>
    static void bit_op(const QNumber& x, const QNumber& y, F f, G g, QNumber* out)
    {
        if (x.den_ != 0 && y.den_ != 0) {
            *out = QNumber(f(x.num_, y.num_));
            return;
        }
        QNumber::Scratch t;
        mpz_ptr r = t[0];
        mpz_srcptr xn = x.den_ != 0 ? (mpz_set_si(r, x.num_), r) : mpq_numref(x.big());
        mpz_srcptr yn = y.den_ != 0 ? (mpz_set_si(r, y.num_), r) : mpq_numref(y.big());
        g(r, xn, yn);
        mpz_srcptr den = x.den_ == 0 ? mpq_denref(x.big()) : mpq_denref(y.big());
        *out = QNumber(r, den, true);
    }
    static long bit_and_l(long a, long b) { return a & b; }
    static long bit_or_l(long a, long b) { return a | b; }
    static long bit_xor_l(long a, long b) { return a ^ b; }
    static void bit_and(const QNumber& x, const QNumber& y, QNumber* out) { bit_op(x, y, bit_and_l, mpz_and, out); }
    static void bit_or(const QNumber& x, const QNumber& y, QNumber* out) { bit_op(x, y, bit_or_l, mpz_ior, out); }
    static void bit_xor(const QNumber& x, const QNumber& y, QNumber* out) { bit_op(x, y, bit_xor_l, mpz_xor, out); }

    // out = -x - 1; the w-bit NOT is twos_complement(bit_complement(x), w).
    static void bit_complement(const QNumber& x, QNumber* out);
    // out = x * 2^n
    static void bit_left_shift(const QNumber& x, size_t n, QNumber* out);
    // out = floor(x / 2^n)
    static void bit_right_shift(const QNumber& x, size_t n, QNumber* out);

    // (a * 2^b) mod 2^w; 0 when b >= w.
    static void lshl(size_t w, QNumber a, QNumber b, QNumber* out);
    static QNumber lshl(size_t w, const QNumber& a, const QNumber& b);
    // floor(a / 2^b); 0 when b >= w.
    static void lshr(size_t w, QNumber a, QNumber b, QNumber* out);
    static QNumber lshr(size_t w, const QNumber& a, const QNumber& b);
    // Arithmetic shift right of the signed reading of a.
    static void ashr(size_t w, const QNumber& a, const QNumber& b, QNumber* out);
    // Signed remainder (sign of the dividend) and quotient (rounded toward zero); b must not be 0.
    static void srem(size_t w, const QNumber& a, const QNumber& b, QNumber* out);
    static void sdiv(size_t w, const QNumber& a, const QNumber& b, QNumber* out);
    // (a * b) mod 2^w
    static void mul(size_t w, const QNumber& a, const QNumber& b, QNumber* out);
    // Leading zero bits of x in a field of w bits.
    static size_t count_leading_zeros(const QNumber& x, size_t w);
};

} // namespace bron

#endif
