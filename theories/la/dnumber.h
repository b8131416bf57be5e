// Delta-rationals r + d*delta (delta a positive infinitesimal) and the two
// infinities: the number type of the simplex. One word pointing to a shared,
// counted record, so copies are cheap and += writes in place when unshared.
#ifndef BRON_THEORIES_LA_DNUMBER_H
#define BRON_THEORIES_LA_DNUMBER_H

#include <cstdint>
#include <iosfwd>
#include <string>
#include <type_traits>

#include "foundation/pool.h"
#include "foundation/qnumber.h"

namespace bron {
namespace la {

class DNumber {
public:
    // Shared record of a value; count is the number of words pointing to it.
    struct num_repr {
        QNumber r;
        QNumber d;
        int32_t count = 1;
    };

#if BRON_MACOS_BUILD
    // Process-wide pool every counted record comes from.
    static ObjectPool<num_repr, false> pool;
#endif
    // The value -infinity.
    static const DNumber minus_inf;
    // The value +infinity.
    static const DNumber plus_inf;
    // The record of the default value <0,0>; never counted or released.
    static num_repr zero;

    // The value <0,0>, with no allocation.
    DNumber() : repr_(reinterpret_cast<uintptr_t>(&zero)) {}
    // Shares the other's record.
    DNumber(const DNumber& o) : repr_(o.repr_) { share(); }
    // The value <r,0>.
    DNumber(const QNumber& r) : repr_(fresh(r, QNumber())) {}
    // The value <r,d>.
    DNumber(const QNumber& r, const QNumber& d) : repr_(fresh(r, d)) {}
    // The value <r,d> from two integers.
    template <typename A, typename B,
              typename = std::enable_if_t<std::is_integral<A>::value && std::is_integral<B>::value>>
    DNumber(const A& r, const B& d) : repr_(fresh(QNumber(static_cast<long>(r)), QNumber(static_cast<long>(d))))
    {
    }
    // Releases the record.
    ~DNumber() { release(); }

    // Releases the old record and shares the other's.
    DNumber& operator=(const DNumber& o)
    {
        if (repr_ != o.repr_) {
            release();
            repr_ = o.repr_;
            share();
        }
        return *this;
    }

    // Adds in place when the record is held only here, else into a fresh record.
    DNumber& operator+=(const DNumber& o);
    // *this += o * k with no record or number for the product: the simplex's
    // row updates run this once per entry of a pivot column.
    DNumber& add_scaled(const DNumber& o, const QNumber& k);
    // The sum; infinities keep their sign.
    DNumber operator+(const DNumber& o) const;
    // The difference; subtracting an infinity gives the opposite infinity.
    DNumber operator-(const DNumber& o) const;
    // Both parts scaled by k; a negative k flips an infinity.
    template <typename K>
    DNumber operator*(const K& k) const
    {
        return scaled(QNumber(k));
    }

    // Whether the value is one of the infinities.
    bool is_inf() const { return (repr_ & 1) != 0; }
    // Whether the value is +infinity.
    bool is_plus_inf() const { return is_inf() && !rec()->r.is_zero(); }
    // Whether the value is -infinity.
    bool is_minus_inf() const { return is_inf() && rec()->r.is_zero(); }
    // Rational part of a finite value.
    const QNumber& r() const { return rec()->r; }
    // Delta coefficient of a finite value.
    const QNumber& d() const { return rec()->d; }
    // The record the word points to (tag cleared).
    num_repr* rec() const { return reinterpret_cast<num_repr*>(repr_ & ~uintptr_t(1)); }
    // The raw word.
    uintptr_t word() const { return repr_; }

    // Integer floor of a finite value.
    QNumber floor() const;
    // Printed form: "<r,d>", "+INF" or "-INF".
    std::string to_str() const;

private:
    struct InfTag {};
    DNumber(InfTag, bool plus);

    static uintptr_t fresh(const QNumber& r, const QNumber& d);
    static void free_rec(num_repr* p);
    DNumber scaled(const QNumber& k) const;
    bool counted() const { return (repr_ & 1) == 0 && repr_ != reinterpret_cast<uintptr_t>(&zero); }
    void share()
    {
        if (counted()) {
            ++rec()->count;
        }
    }
    void release()
    {
        if (counted() && --rec()->count == 0) {
            free_rec(rec());
        }
    }

    uintptr_t repr_;
};

// Three-way comparison of two values of the same tag.
int cmp(const DNumber& a, const DNumber& b);
// Full comparison: -inf below every finite value, +inf above.
int full_cmp(const DNumber& a, const DNumber& b);

inline bool operator<(const DNumber& a, const DNumber& b) { return full_cmp(a, b) < 0; }
inline bool operator<=(const DNumber& a, const DNumber& b) { return full_cmp(a, b) <= 0; }
inline bool operator>(const DNumber& a, const DNumber& b) { return full_cmp(a, b) > 0; }
inline bool operator>=(const DNumber& a, const DNumber& b) { return full_cmp(a, b) >= 0; }
inline bool operator==(const DNumber& a, const DNumber& b) { return full_cmp(a, b) == 0; }
inline bool operator!=(const DNumber& a, const DNumber& b) { return full_cmp(a, b) != 0; }

// Writes to_str().
std::ostream& operator<<(std::ostream& out, const DNumber& x);

} // namespace la
} // namespace bron

#endif
