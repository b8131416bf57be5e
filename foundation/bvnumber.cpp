/*
 * Does modular and signed arithmetic on bit-vector constants held as QNumber integers in their
 * unsigned w-bit reading. The basic steps take a machine-word path when a value is small (den_ is
 * not 0) and the width allows it, and otherwise work on GMP integers in QNumber::Scratch
 * temporaries. The signed operations reduce to unsigned ones: they read bit w - 1 as the sign,
 * work on magnitudes or a logical shift, and then put the sign back. Shift amounts are compared
 * with the width before they are narrowed to a machine word.
 */
#include "foundation/bvnumber.h"

namespace bron {

namespace {

// Whether a shift amount reaches the width.
bool at_least(const QNumber& b, size_t w)
{
    // This cmp is given a long, so a width above LONG_MAX is compared as a GMP integer instead.
    if (w > static_cast<size_t>(LONG_MAX)) {
        return !(b < QNumber(mpz_class(static_cast<unsigned long>(w)), mpz_class(1)));
    }
    return b.cmp(static_cast<long>(w)) >= 0;
}

// A shift amount below a width, hence within a machine word.
size_t amount(const QNumber& b)
{
    return b.is_small() ? static_cast<size_t>(b.small_num()) : mpz_get_ui(b.big_num());
}

} // namespace

void BVNumber::pow2(size_t w, QNumber* out)
{
    // 2^62 is the largest power the word path builds, since 2^63 does not fit a signed long.
    if (w <= 62) {
        *out = QNumber(1L << w);
        return;
    }
    QNumber::Scratch t;
    mpz_set_ui(t[0], 1);
    mpz_mul_2exp(t[0], t[0], w);
    mpz_set_ui(t[1], 1);
    *out = QNumber(t[0], t[1], true);
}

void BVNumber::trim(QNumber& x, size_t w)
{
    if (x.den_ != 0) {
        // A negative word reads as a huge unsigned value, so it is masked too: with w = 4, 19
        // becomes 3 and -1 becomes 15.
        if (w <= 63 && static_cast<unsigned long>(x.num_) >= (1UL << w)) {
            x = QNumber(static_cast<long>(static_cast<unsigned long>(x.num_) & ((1UL << w) - 1)));
        }
        return;
    }
    // mpz_sizeinbase looks at the magnitude only, so a negative number needs its own test; mpz_and
    // then reads it as two's complement.
    if (mpz_sizeinbase(mpq_numref(x.big()), 2) > w || mpz_sgn(mpq_numref(x.big())) < 0) {
        QNumber m;
        pow2(w, &m);
        m -= QNumber(1);
        bit_op(x, m, bit_and_l, mpz_and, &x);
    }
}

void BVNumber::neg(size_t w, const QNumber& x, QNumber* out)
{
    // 2^w - 0 would be 2^w, one past the range, so zero maps to itself. Otherwise w = 4 and x = 3
    // give 13.
    if (x.is_zero()) {
        *out = x;
        return;
    }
    QNumber p;
    pow2(w, &p);
    p -= x;
    *out = p;
}

void BVNumber::twos_complement(const QNumber& x, size_t w, QNumber* out)
{
    if (x.sign() >= 0) {
        *out = x;
        return;
    }
    QNumber p;
    pow2(w, &p);
    p += x;
    *out = p;
}

void BVNumber::bit_complement(const QNumber& x, QNumber* out)
{
    if (x.den_ != 0) {
        *out = QNumber(~x.num_);
        return;
    }
    QNumber::Scratch t;
    mpz_com(t[0], mpq_numref(x.big()));
    *out = QNumber(t[0], mpq_denref(x.big()), true);
}

void BVNumber::bit_left_shift(const QNumber& x, size_t n, QNumber* out)
{
    if (n == 0) {
        *out = x;
        return;
    }
    // The top n + 1 bits clear: non-negative, and the shifted word stays below 2^63.
    if (x.den_ != 0 && n <= 61 && (x.num_ >> (63 - n)) == 0) {
        *out = QNumber(x.num_ << n);
        return;
    }
    QNumber::Scratch t;
    if (x.den_ != 0) {
        mpz_set_si(t[0], x.num_);
    } else {
        mpz_set(t[0], mpq_numref(x.big()));
    }
    mpz_mul_2exp(t[0], t[0], n);
    // A result that fits a long goes back to word form, except LONG_MIN, which stays in GMP form;
    // -1 shifted left by 63 is such a value.
    if (mpz_fits_slong_p(t[0]) && mpz_cmp_si(t[0], LONG_MIN) != 0) {
        *out = QNumber(mpz_get_si(t[0]));
        return;
    }
    mpz_set_ui(t[1], 1);
    *out = QNumber(t[0], t[1], true);
}

void BVNumber::bit_right_shift(const QNumber& x, size_t n, QNumber* out)
{
    if (n == 0) {
        *out = x;
        return;
    }
    if (x.den_ != 0) {
        // floor(x / 2^n) for either sign.
        *out = QNumber(n < 64 ? x.num_ >> n : (x.num_ < 0 ? -1 : 0));
        return;
    }
    QNumber::Scratch t;
    mpz_fdiv_q_2exp(t[0], mpq_numref(x.big()), n);
    *out = QNumber(t[0], mpq_denref(x.big()), true);
}

// Both operands are copies, so out may point at the caller's own a or b.
void BVNumber::lshl(size_t w, QNumber a, QNumber b, QNumber* out)
{
    if (at_least(b, w)) {
        *out = QNumber(0);
        return;
    }
    bit_left_shift(a, amount(b), &a);
    trim(a, w);
    *out = a;
}

QNumber BVNumber::lshl(size_t w, const QNumber& a, const QNumber& b)
{
    QNumber r;
    lshl(w, a, b, &r);
    return r;
}

void BVNumber::lshr(size_t w, QNumber a, QNumber b, QNumber* out)
{
    if (at_least(b, w)) {
        *out = QNumber(0);
        return;
    }
    bit_right_shift(a, amount(b), out);
}

QNumber BVNumber::lshr(size_t w, const QNumber& a, const QNumber& b)
{
    QNumber r;
    lshr(w, a, b, &r);
    return r;
}

void BVNumber::ashr(size_t w, const QNumber& a, const QNumber& b, QNumber* out)
{
    // Read both operands before out, which may be one of them, changes.
    bool negative = a.test_bit(w - 1);
    // An amount of w or more fills the whole width. With w = 4, a = 8 (read as -8) and b = 1, the
    // logical shift gives 4, the fill sets bit 3, and the result 12 reads as -4.
    size_t k = at_least(b, w) ? w : amount(b);
    lshr(w, a, b, out);
    if (!negative || k == 0) {
        return;
    }
    // Fill bits w - k to w - 1.
    if (w <= 62 && out->is_small()) {
        *out = QNumber(out->small_num() | (((1L << k) - 1) << (w - k)));
        return;
    }
    QNumber::Scratch t;
    if (out->is_small()) {
        mpz_set_si(t[0], out->small_num());
    } else {
        mpz_set(t[0], out->big_num());
    }
    mpz_set_ui(t[1], 1);
    // Builds (2^k - 1) * 2^(w - k), that is k ones moved to the top of the field.
    mpz_mul_2exp(t[1], t[1], k);
    mpz_sub_ui(t[1], t[1], 1);
    mpz_mul_2exp(t[1], t[1], w - k);
    mpz_ior(t[0], t[0], t[1]);
    mpz_set_ui(t[1], 1);
    *out = QNumber(t[0], t[1], true);
}

namespace {

// Quotient and remainder of the magnitudes of two signed w-bit values; reports their sign bits.
void divmod_magnitudes(size_t w, const QNumber& a, const QNumber& b, bool& sa, bool& sb, QNumber& q, QNumber& r)
{
    sa = a.test_bit(w - 1);
    sb = b.test_bit(w - 1);
    QNumber x, y;
    // The most negative value works as well: with w = 4, 8 reads as -8 and its magnitude is 16 - 8
    // = 8.
    if (sa) {
        BVNumber::neg(w, a, &x);
    } else {
        x = a;
    }
    if (sb) {
        BVNumber::neg(w, b, &y);
    } else {
        y = b;
    }
    x.divmod(y, q, r);
}

} // namespace

void BVNumber::srem(size_t w, const QNumber& a, const QNumber& b, QNumber* out)
{
    bool sa, sb;
    QNumber q, r;
    divmod_magnitudes(w, a, b, sa, sb, q, r);
    // With w = 4, -7 is stored as 9; the magnitudes 7 and 2 leave 1, which is negated to 15, read
    // as -1.
    if (sa) {
        neg(w, r, out);
    } else {
        *out = r;
    }
}

void BVNumber::sdiv(size_t w, const QNumber& a, const QNumber& b, QNumber* out)
{
    bool sa, sb;
    QNumber q, r;
    divmod_magnitudes(w, a, b, sa, sb, q, r);
    // For -7 / 2 in 4 bits the magnitudes give 3, negated to 13, read as -3.
    if (sa != sb) {
        neg(w, q, out);
    } else {
        *out = q;
    }
}

void BVNumber::mul(size_t w, const QNumber& a, const QNumber& b, QNumber* out)
{
    QNumber p = a * b;
    trim(p, w);
    *out = p;
}

size_t BVNumber::count_leading_zeros(const QNumber& x, size_t w)
{
    if (x.den_ == 0) {
        mpz_srcptr n = mpq_numref(x.big());
        size_t len = mpz_sgn(n) == 0 ? 0 : mpz_sizeinbase(n, 2);
        return len >= w ? 0 : w - len;
    }
    unsigned long v = static_cast<unsigned long>(x.num_);
    if (w <= 63 && v >= (1UL << w)) {
        return 0;
    }
    // __builtin_clzl is undefined for 0, hence the separate case.
    size_t z = v == 0 ? 64 : static_cast<size_t>(__builtin_clzl(v));
    if (w >= 64) {
        return z + (w - 64);
    }
    // z counts within 64 bits, so the 64 - w bits above the field come off: w = 8 and v = 5 give
    // 61 - 56 = 5.
    return z > 64 - w ? z - (64 - w) : 0;
}

} // namespace bron
