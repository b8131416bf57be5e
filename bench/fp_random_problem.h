// Random interval problems shared by the floating-point benchmarks: literals
// (a op b) compared with c over eight variables of binary32 or binary64, and
// random values of moderate magnitude.
#ifndef BRON_BENCH_FP_RANDOM_PROBLEM_H
#define BRON_BENCH_FP_RANDOM_PROBLEM_H

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "foundation/ieee_float.h"
#include "terms/term_manager.h"
#include "theories/fp/fp_icp.h"

namespace bron {
namespace fpbench {

// A value of moderate magnitude, so that intervals are neither all-infinite nor all-zero.
inline IEEEFloat random_value(std::mt19937_64& rng, const IEEEFloat::format& f)
{
    const double d = std::ldexp(static_cast<double>(rng() % 2000) - 1000.0, static_cast<int>(rng() % 20) - 10);
    return IEEEFloat::from_number(QNumber(mpq_class(d)), f, IEEEFloat::ROUND_EVEN);
}

// Eight variables of the width (32 or 64) and 64 literals over them; one in
// four negated when `negate_some`. Returns the variables' format.
inline IEEEFloat::format random_literals(TermManager& tm, int width, std::mt19937_64& rng, bool negate_some,
                                         std::vector<const Term_*>& vars, std::vector<fp::FpTLitConstraint>& lits)
{
    const std::size_t e = width == 32 ? 8 : 11, s = width == 32 ? 23 : 52;
    for (int i = 0; i < 8; ++i) {
        vars.push_back(tm.make_constant(tm.make_symbol("v" + std::to_string(i), tm.get_fp_type(e, s))));
    }
    const Term_* rne = tm.make_fprounding_even();
    for (int i = 0; i < 64; ++i) {
        const Term_* a = vars[rng() % 8];
        const Term_* b = vars[rng() % 8];
        const Term_* c = vars[rng() % 8];
        const Term_* op;
        switch (rng() % 4) {
        case 0: op = tm.make_fp_add(rne, a, b); break;
        case 1: op = tm.make_fp_sub(rne, a, b); break;
        case 2: op = tm.make_fp_mul(rne, a, b); break;
        default: op = tm.make_fp_div(rne, a, b); break;
        }
        const bool le = rng() % 2 != 0;
        const bool negated = negate_some && rng() % 4 == 0;
        lits.emplace_back(TheoryLit(le ? tm.make_fp_le(op, c) : tm.make_fp_lt(c, op), negated));
    }
    return IEEEFloat::format(e, s);
}

} // namespace fpbench
} // namespace bron

#endif
