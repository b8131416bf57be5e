/*
 * Exact arithmetic tests on numeral values for the generated rewrite rules, with machine words for
 * small cases and QNumber arithmetic beyond them.
 */
#include "simplify/rewrite_rule_values.h"

#include <climits>

#include "foundation/bvnumber.h"

namespace bron {
namespace genrules {

bool RuleValues::is_all_ones(const QNumber& v, unsigned long w)
{
    if (w < 63) {
        return v == static_cast<long>((1UL << w) - 1);
    }
    QNumber p;
    BVNumber::pow2(w, &p);
    p -= QNumber(1);
    return v == p;
}

int RuleValues::cmp(const QNumber& a, const QNumber& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int RuleValues::cmp_uint(const QNumber& a, unsigned long k)
{
    if (k <= static_cast<unsigned long>(LONG_MAX)) {
        return a.cmp(static_cast<long>(k));
    }
    // A k above LONG_MAX is halved, doubled and given back its low bit: 2^63 + 1 becomes 2 * 2^62
    // + 1.
    QNumber q(static_cast<long>(k >> 1));
    q += q;
    q += QNumber(static_cast<long>(k & 1));
    return cmp(a, q);
}

bool RuleValues::is_pow2(const QNumber& v, unsigned long* n)
{
    if (v.sign() <= 0 || !v.is_integral()) {
        return false;
    }
    size_t len = v.bit_length();
    // The lowest set bit must also be the highest: 8 has bit 3 and length 4, while 12 has bit 2
    // and fails.
    if (v.scan1(0) != len - 1) {
        return false;
    }
    *n = len - 1;
    return true;
}

bool RuleValues::sum_fits(const QNumber& a, const QNumber& b, unsigned long w)
{
    QNumber s(a);
    s += b;
    // For w = 8, 200 + 55 = 255 has 8 bits and fits; 256 has 9.
    return s.bit_length() <= w;
}

QNumber RuleValues::literal(long k, unsigned long w)
{
    QNumber v;
    BVNumber::twos_complement(QNumber(k), w, &v);
    return v;
}

}  // namespace genrules
}  // namespace bron
