#ifndef BRON_FOUNDATION_QNUMBER_H
#define BRON_FOUNDATION_QNUMBER_H

#include <gmp.h>
#include <gmpxx.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace bron {

template <typename T>
struct Hasher;

#if BRON_MACOS_BUILD
// gcd of every operand pair below 1024 met so far, 0 while unknown.
extern uint64_t gcd_cache[1024 * 1024];
#endif

namespace qnum {

// gcd of two machine words, a >= 0 and b > 0.
inline unsigned long word_gcd(unsigned long a, unsigned long b)
{
#if BRON_MACOS_BUILD
    for (;;) {
        if (a <= 1023 && b <= 1023) {
            uint64_t& entry = gcd_cache[a * 1024 + b];
            if (entry != 0) {
                return entry;
            }
            unsigned long x = a, y = b;
            while (y != 0) {
                unsigned long m = x % y;
                x = y;
                y = m;
            }
            entry = x;
            gcd_cache[b * 1024 + a] = x;
            return x;
        }
        unsigned long m = a % b;
        if (m == 0) {
            return b;
        }
        a = b;
        b = m;
    }
#else
    // Binary gcd: shifts and subtractions instead of the slow hardware division.
    if (a == 0) {
        return b;
    }
    int shift = __builtin_ctzl(a | b);
    a >>= __builtin_ctzl(a);
    do {
        b >>= __builtin_ctzl(b);
        if (a > b) {
            unsigned long t = a;
            a = b;
            b = t;
        }
        b -= a;
    } while (b != 0);
    return a << shift;
#endif
}

// Word steps accepted only inside [-(2^63 - 1), 2^63 - 1]: the small form never holds -2^63.
inline bool add_ok(long a, long b, long* r)
{
    return !__builtin_add_overflow(a, b, r) && *r != LONG_MIN;
}

inline bool sub_ok(long a, long b, long* r)
{
    return !__builtin_sub_overflow(a, b, r) && *r != LONG_MIN;
}

inline bool mul_ok(long a, long b, long* r)
{
    return !__builtin_mul_overflow(a, b, r) && *r != LONG_MIN;
}

inline unsigned long uabs(long a)
{
    return a < 0 ? 0UL - static_cast<unsigned long>(a) : static_cast<unsigned long>(a);
}

} // namespace qnum

// Exact rational. Small form: a reduced fraction of two machine words (denominator > 0, neither word
// -2^63). Big form (den_ == 0): num_ holds the address of a heap GMP rational. Results of the GMP
// paths stay big, so one value may be held in either form; comparison and hashing look at values.
class QNumber {
public:
#if BRON_MACOS_BUILD
    // Process-wide scratch integers of the big-form paths.
    struct GmpTemporaries {
        mpz_t t0;
        mpz_t t1;
        mpz_t t2;
        mpz_t t3;
        GmpTemporaries();
        ~GmpTemporaries();
        GmpTemporaries(const GmpTemporaries&) = delete;
        GmpTemporaries& operator=(const GmpTemporaries&) = delete;
    };
    static GmpTemporaries gmp_tmp;
#endif

    // The four scratch integers of one operation: the shared static ones in the macOS build, local
    // ones (initialised on first use, cleared at scope exit) in the Linux build.
    class Scratch {
    public:
        Scratch() = default;
        ~Scratch();
        Scratch(const Scratch&) = delete;
        Scratch& operator=(const Scratch&) = delete;
        mpz_ptr operator[](int i);

    private:
#if BRON_LINUX_BUILD
        mpz_t t_[4];
        unsigned live_ = 0;
#endif
    };

    QNumber() : num_(0), den_(1) {}
    QNumber(long n) : num_(n), den_(1)
    {
        if (__builtin_expect(n == LONG_MIN, 0)) {
            init_big_words(n, 1);
        }
    }
    // d must not be 0.
    QNumber(long n, long d);
    explicit QNumber(const mpq_class& q);
    QNumber(const mpz_class& n, const mpz_class& d);
    // Always the big form; the flag only selects this constructor.
    QNumber(mpz_srcptr n, mpz_srcptr d, bool);

    QNumber(const QNumber& other) : num_(other.num_), den_(other.den_)
    {
        if (__builtin_expect(other.den_ == 0, 0)) {
            copy_big_from(other);
        }
    }
    QNumber(QNumber&& other) noexcept : num_(other.num_), den_(other.den_)
    {
        other.num_ = 0;
        other.den_ = 1;
    }
    QNumber& operator=(const QNumber& other)
    {
        if (__builtin_expect(den_ != 0 && other.den_ != 0, 1)) {
            num_ = other.num_;
            den_ = other.den_;
            return *this;
        }
        return assign_slow(other);
    }
    // A big source hands over its pair; a small one is copied as by the copy assignment.
    QNumber& operator=(QNumber&& other) noexcept
    {
        if (other.den_ == 0) {
            long n = num_, d = den_;
            num_ = other.num_;
            den_ = 0;
            other.num_ = n;
            other.den_ = d;
            return *this;
        }
        if (__builtin_expect(den_ != 0, 1)) {
            num_ = other.num_;
            den_ = other.den_;
            return *this;
        }
        mpz_set_si(mpq_numref(big()), other.num_);
        mpz_set_si(mpq_denref(big()), other.den_);
        return *this;
    }
    ~QNumber()
    {
        if (__builtin_expect(den_ == 0, 0)) {
            free_big();
        }
    }

    mpq_class to_mpq() const;

    // Queries read the words.
    bool is_small() const { return den_ != 0; }
    bool is_integral() const { return den_ == 1 || (den_ == 0 && mpz_cmp_ui(mpq_denref(big()), 1) == 0); }
    int sign() const { return den_ != 0 ? (num_ > 0) - (num_ < 0) : mpz_sgn(mpq_numref(big())); }
    bool is_zero() const { return den_ != 0 ? num_ == 0 : mpz_sgn(mpq_numref(big())) == 0; }
    bool is_one() const { return den_ != 0 ? num_ == 1 && den_ == 1 : is_one_big(); }

    // The words of the small form and the integers of the big form.
    long small_num() const { return num_; }
    long small_den() const { return den_; }
    mpz_srcptr big_num() const { return mpq_numref(big()); }
    mpz_srcptr big_den() const { return mpq_denref(big()); }

    // Numerator and denominator as integers.
    QNumber get_num() const;
    QNumber get_den() const;
    mpz_class get_num_mpz() const;
    mpz_class get_den_mpz() const;

    // The value of an integer as a machine word: the small numerator, or a big numerator that fits
    // (0 when it does not).
    long to_long() const;
    // An integer within the signed 32-bit range.
    bool is_int32() const;
    // Integer bit tests in two's complement reading (the small form reads its sign above bit 63).
    bool test_bit(size_t i) const;
    // Index of the lowest set bit at or above `from`; ULONG_MAX when there is none.
    size_t scan1(size_t from) const;
    void clear_bit(size_t i);
    // Number of binary digits of the integer's magnitude (0 for 0).
    size_t bit_length() const;
    // Whether the value is below 2^n.
    bool less_than_pow2(size_t n) const;

    QNumber& operator+=(const QNumber& y)
    {
        if (__builtin_expect(den_ != 0 && y.den_ != 0, 1)) {
            if (den_ == 1 && y.den_ == 1) {
                long r;
                if (qnum::add_ok(num_, y.num_, &r)) {
                    num_ = r;
                    return *this;
                }
            } else if (try_add_small(y.num_, y.den_, false)) {
                return *this;
            }
        }
        return add_slow(y, false);
    }
    QNumber& operator-=(const QNumber& y)
    {
        if (__builtin_expect(den_ != 0 && y.den_ != 0, 1)) {
            if (den_ == 1 && y.den_ == 1) {
                long r;
                if (qnum::sub_ok(num_, y.num_, &r)) {
                    num_ = r;
                    return *this;
                }
            } else if (try_add_small(y.num_, y.den_, true)) {
                return *this;
            }
        }
        return add_slow(y, true);
    }
    QNumber& operator*=(const QNumber& y)
    {
        if (__builtin_expect(den_ != 0 && y.den_ != 0, 1) && try_mul_small(y.num_, y.den_)) {
            return *this;
        }
        return mul_slow(y);
    }
    // y must not be 0.
    QNumber& operator/=(const QNumber& y)
    {
        if (__builtin_expect(den_ != 0 && y.den_ != 0, 1)) {
            if (y.num_ == 0) {
                throw_division_by_zero();
            }
            long r = y.num_ < 0 ? -y.den_ : y.den_;
            long s = y.num_ < 0 ? -y.num_ : y.num_;
            if (try_mul_small(r, s)) {
                return *this;
            }
        }
        return div_slow(y);
    }
    // this += a * b
    QNumber& self_addmul(const QNumber& a, const QNumber& b);

    QNumber neg() const;
    QNumber inv() const;
    QNumber floor() const;
    // Truncating integer division of two integers: the quotient rounds toward zero and the remainder
    // takes the sign of the dividend, in both forms.
    void divmod(const QNumber& d, QNumber& quot, QNumber& rem) const;
    // Returns the integer part (truncated toward zero) and keeps the fraction, which has the sign of
    // the value, in both forms.
    QNumber self_decompose();

    friend bool operator<(const QNumber& x, const QNumber& y)
    {
        // One branch per test: both small integers, then both small.
        if (((x.den_ - 1) | (y.den_ - 1)) == 0) {
            return x.num_ < y.num_;
        }
        if (__builtin_expect((x.den_ != 0) & (y.den_ != 0), 1)) {
            return static_cast<__int128>(x.num_) * y.den_ < static_cast<__int128>(y.num_) * x.den_;
        }
        return cmp_slow(x, y) < 0;
    }
    friend bool operator==(const QNumber& x, const QNumber& y)
    {
        if (__builtin_expect(x.den_ != 0 && y.den_ != 0, 1)) {
            return x.num_ == y.num_ && x.den_ == y.den_;
        }
        return eq_slow(x, y);
    }
    friend bool operator==(const QNumber& x, long c)
    {
        if (__builtin_expect(x.den_ != 0, 1)) {
            return x.num_ == c && x.den_ == 1;
        }
        return x.eq_long_big(c);
    }
    // Sign of x - c.
    int cmp(long c) const
    {
        if (__builtin_expect(den_ != 0, 1)) {
            __int128 l = num_, r = static_cast<__int128>(c) * den_;
            return (l > r) - (l < r);
        }
        return cmp_long_big(c);
    }

    std::string to_str() const;
    // Decimal integers, fractions "n/d", and decimals with an optional exponent.
    static QNumber from_str(const std::string& text);

    // Equal values hash alike whatever their form.
    uint64_t hash() const;

    friend std::ostream& operator<<(std::ostream& out, const QNumber& x);

private:
    mpq_ptr big() const { return reinterpret_cast<mpq_ptr>(num_); }

    bool try_add_small(long r, long s, bool sub)
    {
        long p = num_, q = den_;
        unsigned long g = q == 1 || s == 1 ? 1 : qnum::word_gcd(static_cast<unsigned long>(q), static_cast<unsigned long>(s));
        long a = q / static_cast<long>(g);
        long b = s / static_cast<long>(g);
        long ra, pb, t;
        if (!qnum::mul_ok(r, a, &ra) || !qnum::mul_ok(p, b, &pb)) {
            return false;
        }
        if (!(sub ? qnum::sub_ok(pb, ra, &t) : qnum::add_ok(pb, ra, &t))) {
            return false;
        }
        if (t == 0) {
            num_ = 0;
            den_ = 1;
            return true;
        }
        long u = g == 1 ? 1 : static_cast<long>(qnum::word_gcd(qnum::uabs(t), g));
        long d;
        if (!qnum::mul_ok(a, s / u, &d)) {
            return false;
        }
        num_ = t / u;
        den_ = d;
        return true;
    }

    // this *= r/s, both small and reduced, s > 0.
    bool try_mul_small(long r, long s)
    {
        long p = num_, q = den_;
        if (p == 0 || r == 0) {
            num_ = 0;
            den_ = 1;
            return true;
        }
        if (q == 1 && s == 1) {
            long n;
            if (!qnum::mul_ok(p, r, &n)) {
                return false;
            }
            num_ = n;
            return true;
        }
        long g = s == 1 ? 1 : static_cast<long>(qnum::word_gcd(qnum::uabs(p), static_cast<unsigned long>(s)));
        long h = q == 1 ? 1 : static_cast<long>(qnum::word_gcd(qnum::uabs(r), static_cast<unsigned long>(q)));
        long n, d;
        if (!qnum::mul_ok(p / g, r / h, &n) || !qnum::mul_ok(q / h, s / g, &d)) {
            return false;
        }
        num_ = n;
        den_ = d;
        return true;
    }

    void init_big_words(long n, long d);
    void copy_big_from(const QNumber& other);
    void make_big();
    void free_big();
    bool is_one_big() const;
    bool eq_long_big(long c) const;
    int cmp_long_big(long c) const;
    QNumber& assign_slow(const QNumber& other);
    QNumber& add_slow(const QNumber& y, bool sub);
    QNumber& mul_slow(const QNumber& y);
    QNumber& div_slow(const QNumber& y);
    void set_integer(long v);
    void set_integer(mpz_srcptr v);
    static int cmp_slow(const QNumber& x, const QNumber& y);
    static bool eq_slow(const QNumber& x, const QNumber& y);
    [[noreturn]] static void throw_division_by_zero();

    friend QNumber abs(const QNumber& x);
    friend QNumber gcd(const QNumber& a, const QNumber& b);
    friend QNumber lcm(const QNumber& a, const QNumber& b);
    friend class BVNumber;

    long num_;
    long den_;
};

inline bool operator!=(const QNumber& x, const QNumber& y) { return !(x == y); }
inline bool operator>(const QNumber& x, const QNumber& y) { return y < x; }
inline bool operator<=(const QNumber& x, const QNumber& y) { return x == y || x < y; }
inline bool operator>=(const QNumber& x, const QNumber& y) { return x == y || y < x; }

inline bool operator==(long c, const QNumber& x) { return x == c; }
inline bool operator!=(const QNumber& x, long c) { return !(x == c); }
inline bool operator!=(long c, const QNumber& x) { return !(x == c); }
inline bool operator<(const QNumber& x, long c) { return x.cmp(c) < 0; }
inline bool operator>(const QNumber& x, long c) { return x.cmp(c) > 0; }
inline bool operator<=(const QNumber& x, long c) { return x.cmp(c) <= 0; }
inline bool operator>=(const QNumber& x, long c) { return x.cmp(c) >= 0; }
inline bool operator<(long c, const QNumber& x) { return x.cmp(c) > 0; }
inline bool operator>(long c, const QNumber& x) { return x.cmp(c) < 0; }
inline bool operator<=(long c, const QNumber& x) { return x.cmp(c) >= 0; }
inline bool operator>=(long c, const QNumber& x) { return x.cmp(c) <= 0; }

inline QNumber operator+(const QNumber& x, const QNumber& y) { QNumber r(x); r += y; return r; }
inline QNumber operator-(const QNumber& x, const QNumber& y) { QNumber r(x); r -= y; return r; }
inline QNumber operator*(const QNumber& x, const QNumber& y) { QNumber r(x); r *= y; return r; }
inline QNumber operator/(const QNumber& x, const QNumber& y) { QNumber r(x); r /= y; return r; }
inline QNumber operator+(const QNumber& x, long y) { QNumber r(x); r += QNumber(y); return r; }
inline QNumber operator-(const QNumber& x, long y) { QNumber r(x); r -= QNumber(y); return r; }
inline QNumber operator*(const QNumber& x, long y) { QNumber r(x); r *= QNumber(y); return r; }
inline QNumber operator/(const QNumber& x, long y) { QNumber r(x); r /= QNumber(y); return r; }
inline QNumber operator*(long x, const QNumber& y) { QNumber r(x); r *= y; return r; }
inline QNumber operator/(long x, const QNumber& y) { QNumber r(x); r /= y; return r; }

QNumber abs(const QNumber& x);
// Of two integers; never negative; gcd(0, x) = |x|.
QNumber gcd(const QNumber& a, const QNumber& b);
// Of two integers; never negative; 0 when either is 0.
QNumber lcm(const QNumber& a, const QNumber& b);

template <>
struct Hasher<QNumber> {
    uint64_t operator()(const QNumber& x) const { return x.hash(); }
};

namespace hsh {
template <typename T>
struct hash;

template <>
struct hash<QNumber> : Hasher<QNumber> {};
} // namespace hsh

} // namespace bron

#endif
