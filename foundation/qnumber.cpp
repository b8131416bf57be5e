/*
 * Implements exact rational arithmetic on values that have two forms. In the small form num_ and
 * den_ are the numerator and a positive denominator; when den_ is 0, num_ instead holds the
 * address of a heap-allocated GMP rational that the object owns. Constructors reduce the fraction,
 * and equality, reciprocals and floor rely on that. LONG_MIN is kept out of the small form, so
 * negating a word cannot overflow. The slow arithmetic moves its target to the big form and mostly
 * leaves it there, so one value can exist in either form and comparisons must handle mixed pairs.
 */
#include "foundation/qnumber.h"

#include <cstdlib>

#include "foundation/exception.h"

namespace bron {

#if BRON_MACOS_BUILD
uint64_t gcd_cache[1024 * 1024];

QNumber::GmpTemporaries::GmpTemporaries()
{
    mpz_init(t0);
    mpz_init(t1);
    mpz_init(t2);
    mpz_init(t3);
}

QNumber::GmpTemporaries::~GmpTemporaries()
{
    mpz_clear(t3);
    mpz_clear(t2);
    mpz_clear(t1);
    mpz_clear(t0);
}

// The macOS build has one set of four integers behind all Scratch objects. Two that are alive
// together therefore overwrite each other's values, so a result must be copied out before calling
// anything that uses Scratch itself.
QNumber::GmpTemporaries QNumber::gmp_tmp;

QNumber::Scratch::~Scratch() = default;

mpz_ptr QNumber::Scratch::operator[](int i)
{
    switch (i) {
    case 0:
        return gmp_tmp.t0;
    case 1:
        return gmp_tmp.t1;
    case 2:
        return gmp_tmp.t2;
    default:
        return gmp_tmp.t3;
    }
}
#else
// Clears just the integers whose bit in live_ is set, since the others were never initialised.
QNumber::Scratch::~Scratch()
{
    for (int i = 3; i >= 0; --i) {
        if (live_ & (1U << i)) {
            mpz_clear(t_[i]);
        }
    }
}

// Initialises a slot on first use and records it in live_, so a path that needs no temporaries
// pays for none. The index must be 0 to 3.
mpz_ptr QNumber::Scratch::operator[](int i)
{
    if (!(live_ & (1U << i))) {
        mpz_init(t_[i]);
        live_ |= 1U << i;
    }
    return t_[i];
}
#endif

namespace {

// Returns an owned pair holding 0/1. The caller stores its address in num_ and sets den_ to 0,
// after which free_big can release it.
mpq_ptr new_pair()
{
    mpq_ptr q = new __mpq_struct;
    mpq_init(q);
    return q;
}

// Read-only GMP rational over the words of a small value, its digits kept in two scratch integers.
class SmallView {
public:
    SmallView(mpz_ptr n, mpz_ptr d, long p, long q)
    {
        mpz_set_si(n, p);
        mpz_set_si(d, q);
        // These are shallow copies that share the digits of n and d, so they must follow the
        // assignments, which may reallocate. Both integers have to stay alive and unchanged while
        // the view is used, and the view itself must not be cleared.
        view_._mp_num = *n;
        view_._mp_den = *d;
    }
    mpq_srcptr get() const { return &view_; }

private:
    __mpq_struct view_;
};

} // namespace

void QNumber::throw_division_by_zero()
{
    throw Exception("division by zero in QNumber");
}

// Reduces to lowest terms with a positive denominator: for 6/-4 the gcd is 2, giving 3/-2, and the
// sign flip then stores -3/2.
QNumber::QNumber(long n, long d) : num_(n), den_(d)
{
    if (d == 0) {
        throw_division_by_zero();
    }
    // LONG_MIN has no positive counterpart in a long, so the sign flip below could overflow; GMP
    // takes these inputs instead.
    if (n == LONG_MIN || d == LONG_MIN) {
        init_big_words(n, d);
        return;
    }
    if (n == 0) {
        den_ = 1;
        return;
    }
    long g = static_cast<long>(qnum::word_gcd(qnum::uabs(n), qnum::uabs(d)));
    num_ = n / g;
    den_ = d / g;
    if (den_ < 0) {
        num_ = -num_;
        den_ = -den_;
    }
}

QNumber::QNumber(const mpq_class& q) : QNumber(q.get_num(), q.get_den()) {}

// The members start as 0/1 because the assignment below needs a valid small target. A value such
// as 5000000000/1 becomes big even though it would fit in a long.
QNumber::QNumber(const mpz_class& n, const mpz_class& d) : num_(0), den_(1)
{
    if (mpz_sgn(d.get_mpz_t()) == 0) {
        throw_division_by_zero();
    }
    // Values within 32 bits take the small form; the rest stay with GMP.
    if (mpz_fits_sint_p(n.get_mpz_t()) && mpz_fits_sint_p(d.get_mpz_t())) {
        *this = QNumber(mpz_get_si(n.get_mpz_t()), mpz_get_si(d.get_mpz_t()));
        return;
    }
    mpq_ptr q = new_pair();
    mpz_set(mpq_numref(q), n.get_mpz_t());
    mpz_set(mpq_denref(q), d.get_mpz_t());
    mpq_canonicalize(q);
    num_ = reinterpret_cast<long>(q);
    den_ = 0;
}

// Always builds the big form, whatever the size; the unnamed flag only selects this overload. The
// inputs are copied, so they may be scratch integers, and they need not be reduced.
QNumber::QNumber(mpz_srcptr n, mpz_srcptr d, bool) : num_(0), den_(1)
{
    if (mpz_sgn(d) == 0) {
        throw_division_by_zero();
    }
    mpq_ptr q = new_pair();
    mpz_set(mpq_numref(q), n);
    mpz_set(mpq_denref(q), d);
    mpq_canonicalize(q);
    num_ = reinterpret_cast<long>(q);
    den_ = 0;
}

// Overwrites num_ and den_ without releasing anything, so the object must not own a pair when this
// is called.
void QNumber::init_big_words(long n, long d)
{
    mpq_ptr q = new_pair();
    mpz_set_si(mpq_numref(q), n);
    mpz_set_si(mpq_denref(q), d);
    mpq_canonicalize(q);
    num_ = reinterpret_cast<long>(q);
    den_ = 0;
}

// Requires other to be big and this object to own no pair, as the old num_ is simply overwritten.
void QNumber::copy_big_from(const QNumber& other)
{
    mpq_ptr q = new_pair();
    mpq_set(q, other.big());
    num_ = reinterpret_cast<long>(q);
    den_ = 0;
}

void QNumber::make_big()
{
    if (den_ != 0) {
        init_big_words(num_, den_);
    }
}

// Leaves num_ pointing at freed memory with den_ still 0; the caller must store a new value at
// once, as mul_slow does.
void QNumber::free_big()
{
    mpq_ptr q = big();
    mpq_clear(q);
    delete q;
}

// Comparing the two parts separately is enough because the pair is in lowest terms.
bool QNumber::is_one_big() const
{
    return mpz_cmp_ui(mpq_numref(big()), 1) == 0 && mpz_cmp_ui(mpq_denref(big()), 1) == 0;
}

bool QNumber::eq_long_big(long c) const
{
    return mpz_cmp_si(mpq_numref(big()), c) == 0 && mpz_cmp_ui(mpq_denref(big()), 1) == 0;
}

int QNumber::cmp_long_big(long c) const
{
    // GMP promises only the sign of the result, so it is reduced to -1, 0 or 1.
    int r = mpq_cmp_si(big(), c, 1UL);
    return (r > 0) - (r < 0);
}

QNumber& QNumber::assign_slow(const QNumber& other)
{
    if (this == &other) {
        return *this;
    }
    if (other.den_ != 0) {
        if (den_ != 0) {
            num_ = other.num_;
            den_ = other.den_;
        } else {
            // A big target keeps its pair.
            mpz_set_si(mpq_numref(big()), other.num_);
            // The source is already reduced with a positive denominator, so no canonicalisation is
            // needed. The target is now a big number with a small value.
            mpz_set_si(mpq_denref(big()), other.den_);
        }
        return *this;
    }
    if (den_ != 0) {
        copy_big_from(other);
    } else {
        mpq_set(big(), other.big());
    }
    return *this;
}

// Computes in place on the big form of this object. For x += x with a small x, r and s still hold
// the old words after make_big has replaced them; with a big x, GMP accepts the same operand in
// all positions.
QNumber& QNumber::add_slow(const QNumber& y, bool sub)
{
    // Read y first: it may be this object, which is about to change form.
    bool y_small = y.den_ != 0;
    long r = y.num_, s = y.den_;
    make_big();
    mpq_ptr x = big();
    if (!y_small) {
        (sub ? mpq_sub : mpq_add)(x, x, y.big());
        return *this;
    }
    // Integer with integer needs no common denominator. The GMP calls take an unsigned operand, so
    // the sign picks the operation: adding -5 subtracts 5, and subtracting -5 adds 5.
    if (s == 1 && mpz_cmp_ui(mpq_denref(x), 1) == 0) {
        if (sub != (r < 0)) {
            mpz_sub_ui(mpq_numref(x), mpq_numref(x), qnum::uabs(r));
        } else {
            mpz_add_ui(mpq_numref(x), mpq_numref(x), qnum::uabs(r));
        }
        return *this;
    }
    Scratch t;
    SmallView v(t[0], t[1], r, s);
    (sub ? mpq_sub : mpq_add)(x, x, v.get());
    return *this;
}

// As in add_slow, the words of y are read before make_big because y may be this object.
QNumber& QNumber::mul_slow(const QNumber& y)
{
    bool y_small = y.den_ != 0;
    long r = y.num_, s = y.den_;
    make_big();
    mpq_ptr x = big();
    if (!y_small) {
        mpq_mul(x, x, y.big());
        return *this;
    }
    if (s == 1 && mpz_cmp_ui(mpq_denref(x), 1) == 0) {
        // A big integer times 0 is the big 0/1.
        mpz_mul_si(mpq_numref(x), mpq_numref(x), r);
        return *this;
    }
    // Only a big fraction gets here with a zero factor; it drops its pair and goes back to the
    // small 0/1.
    if (r == 0) {
        free_big();
        num_ = 0;
        den_ = 1;
        return *this;
    }
    Scratch t;
    SmallView v(t[0], t[1], r, s);
    mpq_mul(x, x, v.get());
    return *this;
}

QNumber& QNumber::div_slow(const QNumber& y)
{
    if (y.is_zero()) {
        throw_division_by_zero();
    }
    // The reciprocal is a separate object, so dividing a number by itself does not disturb the
    // divisor midway.
    QNumber yi = y.inv();
    return *this *= yi;
}

int QNumber::cmp_slow(const QNumber& x, const QNumber& y)
{
    int r;
    if (x.den_ != 0 && y.den_ != 0) {
        // Cross-multiplication keeps the order because both denominators are positive, and 128
        // bits hold the products. For 1/2 and 2/3 it compares 3 with 4 and returns -1.
        __int128 l = static_cast<__int128>(x.num_) * y.den_, rr = static_cast<__int128>(y.num_) * x.den_;
        return (l > rr) - (l < rr);
    } else if (x.den_ != 0) {
        // GMP takes the big operand first, so this compares y with x and negates the answer.
        r = -mpq_cmp_si(y.big(), x.num_, static_cast<unsigned long>(x.den_));
    } else if (y.den_ != 0) {
        r = mpq_cmp_si(x.big(), y.num_, static_cast<unsigned long>(y.den_));
    } else {
        r = mpq_cmp(x.big(), y.big());
    }
    return (r > 0) - (r < 0);
}

// Reduced fractions are equal exactly when their parts match, so mixed forms are compared part by
// part without allocating.
bool QNumber::eq_slow(const QNumber& x, const QNumber& y)
{
    if (x.den_ != 0 && y.den_ != 0) {
        return x.num_ == y.num_ && x.den_ == y.den_;
    }
    if (x.den_ != 0) {
        return mpz_cmp_si(mpq_numref(y.big()), x.num_) == 0 && mpz_cmp_si(mpq_denref(y.big()), x.den_) == 0;
    }
    if (y.den_ != 0) {
        return mpz_cmp_si(mpq_numref(x.big()), y.num_) == 0 && mpz_cmp_si(mpq_denref(x.big()), y.den_) == 0;
    }
    return mpq_equal(x.big(), y.big()) != 0;
}

mpq_class QNumber::to_mpq() const
{
    mpq_class r;
    if (den_ != 0) {
        mpz_set_si(r.get_num_mpz_t(), num_);
        mpz_set_si(r.get_den_mpz_t(), den_);
    } else {
        mpq_set(r.get_mpq_t(), big());
    }
    return r;
}

QNumber QNumber::get_num() const
{
    if (den_ != 0) {
        return QNumber(num_);
    }
    QNumber r;
    r.set_integer(mpq_numref(big()));
    return r;
}

QNumber QNumber::get_den() const
{
    if (den_ != 0) {
        return QNumber(den_);
    }
    QNumber r;
    r.set_integer(mpq_denref(big()));
    return r;
}

mpz_class QNumber::get_num_mpz() const
{
    return den_ != 0 ? mpz_class(num_) : mpz_class(mpq_numref(big()));
}

mpz_class QNumber::get_den_mpz() const
{
    return den_ != 0 ? mpz_class(den_) : mpz_class(mpq_denref(big()));
}

// Reads the numerator alone; a big one that does not fit in a long yields 0.
long QNumber::to_long() const
{
    if (den_ != 0) {
        return num_;
    }
    mpz_srcptr n = mpq_numref(big());
    return mpz_fits_slong_p(n) ? mpz_get_si(n) : 0;
}

bool QNumber::is_int32() const
{
    if (den_ != 0) {
        return den_ == 1 && num_ >= INT_MIN && num_ <= INT_MAX;
    }
    return is_integral() && mpz_fits_sint_p(mpq_numref(big()));
}

bool QNumber::test_bit(size_t i) const
{
    if (den_ != 0) {
        // Negative numbers act as two's complement with endless sign bits, so past bit 63 the sign
        // gives the answer, in line with mpz_tstbit.
        return i < 64 ? ((num_ >> i) & 1) != 0 : num_ < 0;
    }
    return mpz_tstbit(mpq_numref(big()), i) != 0;
}

// Returns the index of the first set bit at or above from, or ULONG_MAX if there is none, matching
// mpz_scan1. A negative number has every bit set from 64 upwards, hence from itself.
size_t QNumber::scan1(size_t from) const
{
    if (den_ != 0) {
        if (from >= 64) {
            return num_ < 0 ? from : ULONG_MAX;
        }
        unsigned long w = static_cast<unsigned long>(num_) & (~0UL << from);
        return w != 0 ? static_cast<size_t>(__builtin_ctzl(w)) : ULONG_MAX;
    }
    return mpz_scan1(mpq_numref(big()), from);
}

void QNumber::clear_bit(size_t i)
{
    if (den_ != 0) {
        if (i <= 62) {
            long v = num_ & ~(1L << i);
            // Clearing bit 0 of LONG_MIN + 1 gives LONG_MIN, which the small form may not hold, so
            // that case goes on to GMP.
            if (v != LONG_MIN) {
                num_ = v;
                return;
            }
        } else if (num_ >= 0) {
            return;
        }
        make_big();
    }
    mpz_clrbit(mpq_numref(big()), i);
}

size_t QNumber::bit_length() const
{
    if (den_ != 0) {
        return num_ == 0 ? 0 : 64 - static_cast<size_t>(__builtin_clzl(qnum::uabs(num_)));
    }
    mpz_srcptr n = mpq_numref(big());
    return mpz_sgn(n) == 0 ? 0 : mpz_sizeinbase(n, 2);
}

bool QNumber::less_than_pow2(size_t n) const
{
    if (den_ != 0) {
        // The numerator is below 2^63 and the denominator is at least 1, so the answer is known;
        // for smaller n the shifted denominator fits in 128 bits.
        if (n >= 63) {
            return true;
        }
        return static_cast<__int128>(num_) < (static_cast<__int128>(den_) << n);
    }
    mpq_srcptr x = big();
    if (mpz_sgn(mpq_numref(x)) <= 0) {
        return true;
    }
    if (mpz_cmp_ui(mpq_denref(x), 1) == 0) {
        // A positive integer is below 2^n exactly when it has at most n bits: 7 has 3 bits and is
        // below 2^3, while 8 has 4.
        return mpz_sizeinbase(mpq_numref(x), 2) <= n;
    }
    Scratch t;
    mpz_mul_2exp(t[0], mpq_denref(x), n);
    return mpz_cmp(mpq_numref(x), t[0]) < 0;
}

void QNumber::set_integer(long v)
{
    if (den_ != 0) {
        if (v == LONG_MIN) {
            init_big_words(v, 1);
        } else {
            num_ = v;
            den_ = 1;
        }
        return;
    }
    mpz_set_si(mpq_numref(big()), v);
    mpz_set_ui(mpq_denref(big()), 1);
}

// A small target gets a fresh pair and a big one reuses its own. The result is big even for tiny
// values, which other methods use to obtain a pair to write into.
void QNumber::set_integer(mpz_srcptr v)
{
    if (den_ != 0) {
        num_ = reinterpret_cast<long>(new_pair());
        den_ = 0;
    }
    mpz_set(mpq_numref(big()), v);
    mpz_set_ui(mpq_denref(big()), 1);
}

// Adds a * b to this object. The word path covers three integers without overflow; p is separate
// from num_, so a failed check leaves the object intact for the general route.
QNumber& QNumber::self_addmul(const QNumber& a, const QNumber& b)
{
    if (__builtin_expect(a.den_ != 0 && b.den_ != 0, 1)) {
        long p;
        if (den_ == 1 && a.den_ == 1 && b.den_ == 1 && qnum::mul_ok(a.num_, b.num_, &p) &&
            qnum::add_ok(num_, p, &p)) {
            num_ = p;
            return *this;
        }
        return *this += a * b;
    }
    Scratch t;
    if (a.den_ != 0) {
        mpz_mul_si(t[0], mpq_numref(b.big()), a.num_);
        mpz_mul_si(t[1], mpq_denref(b.big()), a.den_);
    } else if (b.den_ != 0) {
        mpz_mul_si(t[0], mpq_numref(a.big()), b.num_);
        mpz_mul_si(t[1], mpq_denref(a.big()), b.den_);
    } else {
        mpz_mul(t[0], mpq_numref(a.big()), mpq_numref(b.big()));
        mpz_mul(t[1], mpq_denref(a.big()), mpq_denref(b.big()));
    }
    // The raw product may be unreduced, such as 2/3 times 3/2 as 6/6; this constructor copies and
    // canonicalises it before the addition.
    QNumber prod(t[0], t[1], true);
    return *this += prod;
}

QNumber QNumber::neg() const
{
    QNumber r(*this);
    if (den_ != 0) {
        r.num_ = -num_;
    } else {
        mpq_neg(r.big(), r.big());
    }
    return r;
}

QNumber QNumber::inv() const
{
    if (is_zero()) {
        throw_division_by_zero();
    }
    QNumber r;
    if (den_ != 0) {
        // The sign moves to the new numerator, so -3/2 becomes -2/3 with a positive denominator.
        r.num_ = num_ < 0 ? -den_ : den_;
        r.den_ = num_ < 0 ? -num_ : num_;
        return r;
    }
    r.num_ = reinterpret_cast<long>(new_pair());
    r.den_ = 0;
    mpq_inv(r.big(), big());
    return r;
}

QNumber QNumber::floor() const
{
    if (den_ == 1) {
        return *this;
    }
    if (den_ != 0) {
        // A reduced fraction with a denominator above 1 never divides evenly, so a negative one is
        // always one below its truncated quotient: -7/2 truncates to -3 and the floor is -4.
        return QNumber(num_ / den_ - (num_ < 0 ? 1 : 0));
    }
    if (is_integral()) {
        return *this;
    }
    QNumber r;
    r.set_integer(mpq_numref(big()));
    mpz_fdiv_q(mpq_numref(r.big()), mpq_numref(big()), mpq_denref(big()));
    return r;
}

// Divides numerator by numerator and ignores denominators, so it is meant for integers. Inputs are
// copied before any output is written, so quot or rem may be an operand, but they must be two
// distinct objects. Dividing -7 by 2 gives -3 and -1.
void QNumber::divmod(const QNumber& d, QNumber& quot, QNumber& rem) const
{
    if (__builtin_expect(den_ != 0 && d.den_ != 0, 1)) {
        long a = num_, b = d.num_;
        if (b == 0) {
            throw_division_by_zero();
        }
        // a is never -2^63, so a / -1 cannot overflow.
        ldiv_t qr = ldiv(a, b);
        quot.set_integer(qr.quot);
        rem.set_integer(qr.rem);
        return;
    }
    Scratch t;
    if (den_ != 0) {
        mpz_set_si(t[0], num_);
    } else {
        mpz_set(t[0], mpq_numref(big()));
    }
    if (d.den_ != 0) {
        mpz_set_si(t[1], d.num_);
    } else {
        mpz_set(t[1], mpq_numref(d.big()));
    }
    if (mpz_sgn(t[1]) == 0) {
        throw_division_by_zero();
    }
    // Truncation, as on the word path, so one value gives one answer in either form.
    mpz_tdiv_qr(t[2], t[3], t[0], t[1]);
    quot.set_integer(t[2]);
    rem.set_integer(t[3]);
}

// Returns the whole part and keeps the fraction here: -7/2 returns -3 and leaves -1/2.
QNumber QNumber::self_decompose()
{
    if (den_ != 0) {
        ldiv_t qr = ldiv(num_, den_);
        *this = QNumber(qr.rem, den_);
        return QNumber(qr.quot);
    }
    QNumber whole;
    whole.set_integer(mpq_numref(big()));
    // Truncation, as in the small form: the fraction keeps the sign of the value and stays reduced.
    mpz_tdiv_qr(mpq_numref(whole.big()), mpq_numref(big()), mpq_numref(big()), mpq_denref(big()));
    if (mpz_sgn(mpq_numref(big())) == 0) {
        mpz_set_ui(mpq_denref(big()), 1);
    }
    return whole;
}

QNumber abs(const QNumber& x)
{
    QNumber r(x);
    if (x.den_ != 0) {
        r.num_ = x.num_ < 0 ? -x.num_ : x.num_;
    } else {
        mpq_abs(r.big(), r.big());
    }
    return r;
}

// Works on numerators only and gives a non-negative result.
QNumber gcd(const QNumber& a, const QNumber& b)
{
    if (a.den_ != 0 && b.den_ != 0) {
        unsigned long x = qnum::uabs(a.num_), y = qnum::uabs(b.num_);
        if (y == 0) {
            return QNumber(static_cast<long>(x));
        }
        return QNumber(static_cast<long>(qnum::word_gcd(x, y)));
    }
    if (a.den_ != 0 || b.den_ != 0) {
        const QNumber& small = a.den_ != 0 ? a : b;
        const QNumber& large = a.den_ != 0 ? b : a;
        // With a zero operand the gcd is the other number, which may not fit the word that
        // mpz_gcd_ui returns. Otherwise the gcd is at most the small operand and fits in a long.
        if (small.num_ == 0) {
            return abs(large);
        }
        return QNumber(static_cast<long>(mpz_gcd_ui(nullptr, mpq_numref(large.big()), qnum::uabs(small.num_))));
    }
    QNumber r;
    r.set_integer(mpq_numref(a.big()));
    mpz_gcd(mpq_numref(r.big()), mpq_numref(a.big()), mpq_numref(b.big()));
    return r;
}

QNumber lcm(const QNumber& a, const QNumber& b)
{
    if (a.den_ != 0 && b.den_ != 0) {
        if (a.num_ == 0 || b.num_ == 0) {
            return QNumber(0);
        }
        unsigned long x = qnum::uabs(a.num_), y = qnum::uabs(b.num_);
        unsigned long l;
        // Dividing by the gcd first keeps the product as small as possible: for 6 and 4 it is 6 /
        // 2 * 4 = 12. A result beyond LONG_MAX is recomputed by GMP below.
        if (!__builtin_mul_overflow(x / qnum::word_gcd(x, y), y, &l) && l <= static_cast<unsigned long>(LONG_MAX)) {
            return QNumber(static_cast<long>(l));
        }
    }
    QNumber::Scratch t;
    if (a.den_ != 0) {
        mpz_set_si(t[0], a.num_);
    } else {
        mpz_set(t[0], mpq_numref(a.big()));
    }
    if (b.den_ != 0) {
        mpz_set_si(t[1], b.num_);
    } else {
        mpz_set(t[1], mpq_numref(b.big()));
    }
    QNumber r;
    r.set_integer(t[0]);
    mpz_lcm(mpq_numref(r.big()), t[0], t[1]);
    return r;
}

} // namespace bron
