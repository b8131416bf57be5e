// Numeral values as the generated rewrite rules test them: exact, in both
// forms of QNumber, without allocating for values that fit a machine word.
#ifndef BRON_SIMPLIFY_REWRITE_RULE_VALUES_H
#define BRON_SIMPLIFY_REWRITE_RULE_VALUES_H

#include "foundation/qnumber.h"

namespace bron {
namespace genrules {

struct RuleValues {
    // v is the unsigned value of a numeral (a non-negative integer).
    static bool is_all_ones(const QNumber& v, unsigned long w);
    // Sign of a - b and of a - k.
    static int cmp(const QNumber& a, const QNumber& b);
    static int cmp_uint(const QNumber& a, unsigned long k);
    // v = 2^n for some n >= 0.
    static bool is_pow2(const QNumber& v, unsigned long* n);
    // a + b < 2^w.
    static bool sum_fits(const QNumber& a, const QNumber& b, unsigned long w);
    // The w-bit pattern of a small literal (-1 gives 2^w - 1).
    static QNumber literal(long k, unsigned long w);
};

}  // namespace genrules
}  // namespace bron

#endif
