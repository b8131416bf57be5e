#ifndef BRON_THEORIES_BV_WORD_WIRING_H
#define BRON_THEORIES_BV_WORD_WIRING_H

// Operators that only rearrange bits, and the barrel shifters, written once
// over the bit type: both clausifiers wire literals or graph references the
// same way and differ only in their if-then-else gate.

#include <cstddef>
#include <vector>

#include "foundation/qnumber.h"

namespace bron {
namespace bv {

// v := the width low bits of a numeral's value, as constants t and f.
template <typename Bit>
void wire_constant(std::vector<Bit>& v, QNumber const& value, std::size_t width, Bit t, Bit f)
{
    std::size_t const length = value.sign() < 0 ? width : value.bit_length();
    v.resize(width);
    for (std::size_t i = 0; i < width; ++i) {
        v[i] = (i < length && value.test_bit(i)) ? t : f;
    }
}

// r := a shifted left by n (exactly compared, so any size is handled), filled with f.
template <typename Bit>
void wire_shift_left(std::vector<Bit>& r, std::vector<Bit> const& a, QNumber const& n, Bit f)
{
    std::size_t const w = a.size();
    r.assign(w, f);
    if (static_cast<long>(w) <= n) {
        return;
    }
    std::size_t const k = static_cast<std::size_t>(n.to_long());
    for (std::size_t i = k; i < w; ++i) {
        r[i] = a[i - k];
    }
}

// r := a shifted right by n, filled with f.
template <typename Bit>
void wire_shift_right(std::vector<Bit>& r, std::vector<Bit> const& a, QNumber const& n, Bit f)
{
    std::size_t const w = a.size();
    r.assign(w, f);
    if (static_cast<long>(w) <= n) {
        return;
    }
    std::size_t const k = static_cast<std::size_t>(n.to_long());
    for (std::size_t i = 0; i + k < w; ++i) {
        r[i] = a[i + k];
    }
}

// r := a rotated left by k (taken modulo the width first, so nothing overflows).
template <typename Bit>
void wire_rotate_left(std::vector<Bit>& r, std::vector<Bit> const& a, std::size_t k)
{
    std::size_t const w = a.size();
    r.resize(w);
    if (w == 0) {
        return;
    }
    k %= w;
    for (std::size_t i = 0; i < w; ++i) {
        r[(i + k) % w] = a[i];
    }
}

// r := a rotated right by k, which is a rotation left by the rest.
template <typename Bit>
void wire_rotate_right(std::vector<Bit>& r, std::vector<Bit> const& a, std::size_t k)
{
    std::size_t const w = a.size();
    wire_rotate_left(r, a, w == 0 ? 0 : (w - k % w) % w);
}

// r := bits lsb..msb of a.
template <typename Bit>
void wire_extract(std::vector<Bit>& r, std::vector<Bit> const& a, std::size_t msb, std::size_t lsb)
{
    r.assign(a.begin() + static_cast<std::ptrdiff_t>(lsb), a.begin() + static_cast<std::ptrdiff_t>(msb + 1));
}

// r := hi followed by lo, lo at the low end.
template <typename Bit>
void wire_concat(std::vector<Bit>& r, std::vector<Bit> const& hi, std::vector<Bit> const& lo)
{
    r.assign(lo.begin(), lo.end());
    r.insert(r.end(), hi.begin(), hi.end());
}

// r := a padded with f up to w bits.
template <typename Bit>
void wire_extend(std::vector<Bit>& r, std::vector<Bit> const& a, std::size_t w, Bit f)
{
    r.assign(a.begin(), a.end());
    if (r.size() < w) {
        r.resize(w, f);
    }
}

// Whether stage i of a shifter over n bits moves by 2^i >= n; large stage
// numbers count as saturated rather than overflowing the shift.
inline bool shifter_stage_saturates(std::size_t i, std::size_t n)
{
    return i >= sizeof(std::size_t) * 8 - 1 || (std::size_t(1) << i) >= n;
}

// Right barrel shifter: r holds the word on entry and the result on exit;
// stage i moves by 2^i under amount bit s[i]. ite(c, t, e) is the gate.
template <typename Bit, typename Ite>
void barrel_shift_right(std::vector<Bit>& r, std::vector<Bit> const& s, Bit fill, Ite ite)
{
    std::size_t const n = r.size();
    bool saturated = false;
    for (std::size_t i = 0; i < n; ++i) {
        saturated = saturated || shifter_stage_saturates(i, n);
        if (saturated) {
            for (std::size_t k = 0; k < n; ++k) {
                r[k] = ite(s[i], fill, r[k]);
            }
            continue;
        }
        std::size_t const d = std::size_t(1) << i;
        // k rises, so r[k + d] still holds the previous stage's bit.
        for (std::size_t k = 0; k < n; ++k) {
            r[k] = ite(s[i], k + d < n ? r[k + d] : fill, r[k]);
        }
    }
}

// Left barrel shifter, filling with `fill` (false).
template <typename Bit, typename Ite>
void barrel_shift_left(std::vector<Bit>& r, std::vector<Bit> const& s, Bit fill, Ite ite)
{
    std::size_t const n = r.size();
    bool saturated = false;
    for (std::size_t i = 0; i < n; ++i) {
        saturated = saturated || shifter_stage_saturates(i, n);
        if (saturated) {
            for (std::size_t k = n; k-- > 0;) {
                r[k] = ite(s[i], fill, r[k]);
            }
            continue;
        }
        std::size_t const d = std::size_t(1) << i;
        // k falls, so r[k - d] still holds the previous stage's bit.
        for (std::size_t k = n; k-- > 0;) {
            r[k] = ite(s[i], k < d ? fill : r[k - d], r[k]);
        }
    }
}

} // namespace bv
} // namespace bron

#endif
