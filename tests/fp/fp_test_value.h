#ifndef BRON_TESTS_FP_FP_TEST_VALUE_H
#define BRON_TESTS_FP_FP_TEST_VALUE_H

// A double as a value of a floating-point format, for the FP tests: NaN, the
// infinities and signed zeros included.

#include "foundation/ieee_float.h"

#include <cmath>

namespace bron {

// The value d of format f, rounded to nearest-even.
inline IEEEFloat fp_test_value(double d, const IEEEFloat::format& f)
{
    IEEEFloat v(f, IEEEFloat::ROUND_EVEN);
    if (std::isnan(d)) {
        v.self_nan();
    } else if (std::isinf(d)) {
        v.self_inf(d < 0);
    } else if (d == 0) {
        v.self_zero(std::signbit(d));
    } else {
        v = IEEEFloat::from_number(QNumber(mpq_class(d)), f, IEEEFloat::ROUND_EVEN);
    }
    return v;
}

} // namespace bron

#endif
