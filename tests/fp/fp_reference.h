#ifndef BRON_TESTS_FP_FP_REFERENCE_H
#define BRON_TESTS_FP_FP_REFERENCE_H

// A reference floating-point arithmetic for tiny formats, written apart from
// the library (no IEEEFloat, no encoder): every finite value of a format is
// listed as an exact rational, and rounding picks a neighbour from the list.
// All five rounding modes of SMT-LIB, ties away from zero included.

#include <algorithm>
#include <cstddef>
#include <vector>

#include <gmpxx.h>

namespace bron {
namespace fpref {

enum Mode { RNE = 0, RTZ = 1, RTP = 2, RTN = 3, RNA = 4 };

struct Format {
    int e; // exponent bits
    int s; // significand bits without the hidden one
    bool operator==(Format const& o) const { return e == o.e && s == o.s; }
};

// A value: NaN (one, as in SMT-LIB), a signed infinity, or a signed finite
// magnitude (zero has a sign too).
struct Value {
    enum Kind { NAN_VALUE, INF, FINITE } kind = NAN_VALUE;
    bool neg = false;
    mpq_class mag; // finite only, >= 0

    static Value nan() { return Value(); }
    static Value inf(bool n)
    {
        Value v;
        v.kind = INF;
        v.neg = n;
        return v;
    }
    static Value finite(bool n, mpq_class const& m)
    {
        Value v;
        v.kind = FINITE;
        v.neg = n;
        v.mag = m;
        return v;
    }
    bool is_nan() const { return kind == NAN_VALUE; }
    bool is_inf() const { return kind == INF; }
    bool is_zero() const { return kind == FINITE && mag == 0; }
    // The signed rational of a finite value.
    mpq_class q() const { return neg ? mpq_class(-mag) : mag; }
    // SMT-LIB equality: one NaN, +0 and -0 apart.
    bool same(Value const& o) const
    {
        if (kind != o.kind) {
            return false;
        }
        return kind == NAN_VALUE || (neg == o.neg && (kind == INF || mag == o.mag));
    }
};

inline mpq_class pow2(long k)
{
    mpz_class p = 1;
    mpz_mul_2exp(p.get_mpz_t(), p.get_mpz_t(), static_cast<mp_bitcnt_t>(k < 0 ? -k : k));
    return k < 0 ? mpq_class(1, p) : mpq_class(p);
}

// The finite magnitudes of a format, ascending, zero first; the index's
// parity is the parity of the significand.
class Table {
public:
    explicit Table(Format f) : fmt(f)
    {
        long const bias = (1L << (f.e - 1)) - 1;
        long const emin = 1 - bias;
        long const count = 1L << f.s;
        for (long k = 0; k < count; ++k) {
            mags.push_back(mpq_class(k) * pow2(emin - f.s));
        }
        for (long ex = emin; ex <= bias; ++ex) {
            for (long k = 0; k < count; ++k) {
                mags.push_back(mpq_class(count + k) * pow2(ex - f.s));
            }
        }
        for (mpq_class& m : mags) {
            m.canonicalize();
        }
        ulp_max = pow2(bias - f.s);
        smallest_normal = pow2(emin);
    }
    Format fmt;
    std::vector<mpq_class> mags;
    mpq_class ulp_max;
    mpq_class smallest_normal;

    mpq_class const& max() const { return mags.back(); }
    // Every value of the format, one NaN among them.
    std::vector<Value> all() const
    {
        std::vector<Value> out{Value::nan(), Value::inf(false), Value::inf(true)};
        for (mpq_class const& m : mags) {
            out.push_back(Value::finite(false, m));
            out.push_back(Value::finite(true, m));
        }
        return out;
    }

    // The exact rational q rounded in mode m; an exact zero takes the sign
    // zero_neg, a value rounded to zero the sign of q.
    Value round(mpq_class const& q, Mode m, bool zero_neg = false) const
    {
        if (q == 0) {
            return Value::finite(zero_neg, 0);
        }
        bool const neg = q < 0;
        mpq_class const a = neg ? mpq_class(-q) : q;
        if (a > max()) {
            bool to_inf;
            switch (m) {
            case RTZ:
                to_inf = false;
                break;
            case RTP:
                to_inf = !neg;
                break;
            case RTN:
                to_inf = neg;
                break;
            default:
                to_inf = a >= max() + ulp_max / 2;
                break;
            }
            return to_inf ? Value::inf(neg) : Value::finite(neg, max());
        }
        std::size_t hi = static_cast<std::size_t>(std::lower_bound(mags.begin(), mags.end(), a) - mags.begin());
        if (mags[hi] == a) {
            return Value::finite(neg, a);
        }
        std::size_t lo = hi - 1;
        bool up; // away from zero
        switch (m) {
        case RTZ:
            up = false;
            break;
        case RTP:
            up = !neg;
            break;
        case RTN:
            up = neg;
            break;
        default: {
            int c = cmp(a - mags[lo], mags[hi] - a);
            up = c > 0 || (c == 0 && (m == RNA || hi % 2 == 0));
            break;
        }
        }
        return Value::finite(neg, up ? mags[hi] : mags[lo]);
    }

    // The positive square root of a > 0 rounded in mode m.
    Value round_sqrt(mpq_class const& a, Mode m) const
    {
        // The largest listed magnitude whose square is at most a.
        std::size_t lo = 0;
        while (lo + 1 < mags.size() && mags[lo + 1] * mags[lo + 1] <= a) {
            ++lo;
        }
        if (mags[lo] * mags[lo] == a) {
            return Value::finite(false, mags[lo]);
        }
        bool const beyond = lo + 1 == mags.size();
        mpq_class const next = beyond ? mpq_class(max() + ulp_max) : mags[lo + 1];
        bool up;
        if (m == RTZ || m == RTN) {
            up = false;
        } else if (m == RTP) {
            up = true;
        } else {
            mpq_class mid = (mags[lo] + next) / 2;
            int c = cmp(a, mid * mid);
            up = c > 0 || (c == 0 && (m == RNA || (lo + 1) % 2 == 0));
        }
        if (!up) {
            return Value::finite(false, mags[lo]);
        }
        return beyond ? Value::inf(false) : Value::finite(false, next);
    }

    // The value of a bit pattern 1 + e + s bits wide.
    Value decode(unsigned long bits) const
    {
        unsigned long const mant = bits & ((1UL << fmt.s) - 1);
        unsigned long const ex = (bits >> fmt.s) & ((1UL << fmt.e) - 1);
        bool const neg = ((bits >> (fmt.s + fmt.e)) & 1) != 0;
        if (ex == (1UL << fmt.e) - 1) {
            return mant == 0 ? Value::inf(neg) : Value::nan();
        }
        std::size_t index = ex == 0 ? mant : ((ex - 1) << fmt.s) + (1UL << fmt.s) + mant;
        return Value::finite(neg, mags[index]);
    }
    // The pattern of a value (NaN: exponent all ones, significand 100...0).
    unsigned long encode(Value const& v) const
    {
        unsigned long const ones = (1UL << fmt.e) - 1;
        unsigned long sign = v.neg ? 1UL << (fmt.e + fmt.s) : 0;
        if (v.is_nan()) {
            return (ones << fmt.s) | (1UL << (fmt.s - 1));
        }
        if (v.is_inf()) {
            return sign | (ones << fmt.s);
        }
        std::size_t index =
            static_cast<std::size_t>(std::lower_bound(mags.begin(), mags.end(), v.mag) - mags.begin());
        unsigned long const count = 1UL << fmt.s;
        if (index < count) {
            return sign | index;
        }
        return sign | (((index - count) / count + 1) << fmt.s) | ((index - count) % count);
    }

    bool is_subnormal(Value const& v) const
    {
        return v.kind == Value::FINITE && v.mag != 0 && v.mag < smallest_normal;
    }
    bool is_normal(Value const& v) const { return v.kind == Value::FINITE && v.mag >= smallest_normal; }
};

// IEEE-754 operations on values of the table's format.
inline Value add(Table const& t, Mode m, Value const& x, Value const& y)
{
    if (x.is_nan() || y.is_nan() || (x.is_inf() && y.is_inf() && x.neg != y.neg)) {
        return Value::nan();
    }
    if (x.is_inf()) {
        return x;
    }
    if (y.is_inf()) {
        return y;
    }
    mpq_class sum = x.q() + y.q();
    bool const zero_neg = x.is_zero() && y.is_zero() && x.neg == y.neg ? x.neg : m == RTN;
    return t.round(sum, m, zero_neg);
}

inline Value neg(Value v)
{
    if (!v.is_nan()) {
        v.neg = !v.neg;
    }
    return v;
}

inline Value mul(Table const& t, Mode m, Value const& x, Value const& y)
{
    if (x.is_nan() || y.is_nan() || (x.is_inf() && y.is_zero()) || (x.is_zero() && y.is_inf())) {
        return Value::nan();
    }
    bool const n = x.neg != y.neg;
    if (x.is_inf() || y.is_inf()) {
        return Value::inf(n);
    }
    mpq_class p = x.q() * y.q();
    return p == 0 ? Value::finite(n, 0) : t.round(p, m);
}

inline Value div(Table const& t, Mode m, Value const& x, Value const& y)
{
    if (x.is_nan() || y.is_nan() || (x.is_inf() && y.is_inf()) || (x.is_zero() && y.is_zero())) {
        return Value::nan();
    }
    bool const n = x.neg != y.neg;
    if (x.is_inf() || y.is_zero()) {
        return Value::inf(n);
    }
    if (y.is_inf() || x.is_zero()) {
        return Value::finite(n, 0);
    }
    return t.round(x.q() / y.q(), m);
}

inline Value sqrt(Table const& t, Mode m, Value const& x)
{
    if (x.is_nan() || (x.neg && !x.is_zero())) {
        return Value::nan();
    }
    if (x.is_inf() || x.is_zero()) {
        return x;
    }
    return t.round_sqrt(x.mag, m);
}

// The integer nearest to q in mode m.
inline mpz_class round_integer(mpq_class const& q, Mode m)
{
    mpz_class fl, ce;
    mpz_fdiv_q(fl.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
    mpz_cdiv_q(ce.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
    if (fl == ce) {
        return fl;
    }
    switch (m) {
    case RTZ:
        return q < 0 ? ce : fl;
    case RTP:
        return ce;
    case RTN:
        return fl;
    default: {
        int c = cmp(q - fl, mpq_class(ce) - q);
        if (c != 0) {
            return c < 0 ? fl : ce;
        }
        if (m == RNA) {
            return q < 0 ? fl : ce;
        }
        return mpz_even_p(fl.get_mpz_t()) ? fl : ce;
    }
    }
}

inline Value round_to_integral(Table const& t, Mode m, Value const& x)
{
    if (!(x.kind == Value::FINITE) || x.is_zero()) {
        return x;
    }
    mpz_class n = round_integer(x.q(), m);
    return t.round(mpq_class(n), m, x.neg);
}

// Conversion of a value of any format into the table's format.
inline Value cast(Table const& t, Mode m, Value const& x)
{
    if (x.kind != Value::FINITE || x.is_zero()) {
        return x;
    }
    return t.round(x.q(), m);
}

// The integer a conversion to a bit-vector gives in range, or false for an
// argument SMT-LIB leaves unspecified (NaN, infinite, out of range).
inline bool to_integer(Value const& x, Mode m, int w, bool is_signed, mpz_class* out)
{
    if (x.kind != Value::FINITE) {
        return false;
    }
    mpz_class n = round_integer(x.q(), m);
    mpz_class lo = is_signed ? mpz_class(-(mpz_class(1) << (w - 1))) : mpz_class(0);
    mpz_class hi = is_signed ? mpz_class((mpz_class(1) << (w - 1)) - 1) : mpz_class((mpz_class(1) << w) - 1);
    if (n < lo || n > hi) {
        return false;
    }
    *out = n < 0 ? mpz_class(n + (mpz_class(1) << w)) : n;
    return true;
}

inline bool fp_eq(Value const& x, Value const& y)
{
    if (x.is_nan() || y.is_nan()) {
        return false;
    }
    if (x.is_zero() && y.is_zero()) {
        return true;
    }
    return x.same(y);
}

inline bool fp_lt(Value const& x, Value const& y)
{
    if (x.is_nan() || y.is_nan() || fp_eq(x, y)) {
        return false;
    }
    if (x.is_inf()) {
        return x.neg;
    }
    if (y.is_inf()) {
        return !y.neg;
    }
    return x.q() < y.q();
}

} // namespace fpref
} // namespace bron

#endif
