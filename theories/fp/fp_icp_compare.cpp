// Projections of comparisons, negation and conversion between formats. The
// comparisons move one end of an argument to the other argument's end; a
// false comparison swaps to its complement once NaN is excluded, since a NaN
// operand makes every negated comparison true.

#include "theories/fp/fp_icp.h"

#include "terms/term_manager.h"
#include "theories/fp/fp_icp_classes.h"

namespace bron {
namespace fp {

using namespace icp;

namespace {

// Each projection narrows one term's interval through the set_ calls and returns that term if
// something changed, or nullptr if nothing did. A contradiction is reported the same way: the
// interval is emptied and the term returned. The plain comparisons all end in do_cmp, and their
// negations reach it through swapped, which exchanges the two arguments and keeps the result and
// the rounding mode. The equalities intersect intervals or cut a single value off an end. Negation
// and conversion map the ends across, and turn to a conflict check when nothing changed or the
// target is already NaN-only.
FpIcp::ProjData swapped(const FpIcp::ProjData& d) { return FpIcp::ProjData{d.res, d.arg2, d.arg1, d.rm}; }

// A copy of v with a zero replaced by the zero of the given sign.
IEEEFloat zero_as(const IEEEFloat& v, bool neg)
{
    IEEEFloat r(v);
    if (r.is_zero()) {
        r.set_sign(neg);
    }
    return r;
}

// The mode is installed before the format, so that a value which does not fit the new format is
// rounded by m. With two fraction bits, 1.1 becomes 1 under ROUND_MINUS_INF and 1.25 under
// ROUND_PLUS_INF.
IEEEFloat converted(const IEEEFloat& v, const IEEEFloat::format& f, IEEEFloat::rounding_mode m)
{
    IEEEFloat r(v);
    r.set_rounding_mode(m);
    r.set_format(f);
    return r;
}

// Whether an interval is NaN-only or NaN-possible (it may be NaN and is not empty).
bool may_be_nan(const FpValueInterval& iv) { return nan_possible(nan_status(iv)); }

} // namespace

// ---- comparisons -------------------------------------------------------------------

namespace {

// The ARG1 kinds lower the upper end of the first argument; the ARG2 kinds raise the lower end of
// the second.
enum CmpKind { LT_ARG1, LT_ARG2, LE_ARG1, LE_ARG2 };

} // namespace

// z is the argument to narrow and w the one that supplies the end. For x < y with y in [1, 3],
// LT_ARG1 takes 3, steps to the value just below it and makes that the upper end of x if x reached
// higher. drop_nan tells whether NaN may be removed from z; the negated projections pass false,
// having already turned away operands that may be NaN.
static const Term_* do_cmp(FpIcp& icp, const FpIcp::ProjData& d, bool drop_nan, int kind)
{
    const bool first = kind == LT_ARG1 || kind == LE_ARG1;
    const Term_* z = first ? d.arg1 : d.arg2;
    const Term_* w = first ? d.arg2 : d.arg1;
    const NanStatus nw = nan_status(icp.current(w));
    // A comparison with a NaN operand is false, so a NaN-only w leaves no value for z.
    if (nw == NS_ONLY_NAN) {
        icp.set_empty(z);
        return z;
    }
    bool changed = false;
    const NanStatus nz = nan_status(icp.current(z));
    // A NaN-only z is left alone here; the projection onto the other argument meets it as w and
    // empties that side.
    if (nz == NS_ONLY_NAN) {
        return nullptr;
    }
    if (nz == NS_MAYBE_NAN) {
        if (!drop_nan) {
            return nullptr;
        }
        icp.set_nan(z, false);
        changed = true;
    }
    const FpValueInterval& wi = icp.current(w);
    IEEEFloat v;
    switch (kind) {
    case LT_ARG1:
        v = wi.hi();
        v.next_representable(false);
        break;
    case LT_ARG2:
        v = wi.lo();
        v.next_representable(true);
        break;
    // Comparison treats -0 and +0 as equal, but the packed order puts -0 below +0. If y ends at
    // -0, x <= y still allows x = +0, so a zero upper end becomes +0 and a zero lower end becomes
    // -0. Keeping the sign would lose a solution.
    case LE_ARG1: v = zero_as(wi.hi(), false); break;
    default: v = zero_as(wi.lo(), true); break;
    }
    // A NaN v gives no usable end, but NaN removed from z above still counts as a change.
    if (v.is_nan()) {
        return changed ? z : nullptr;
    }
    if (first) {
        // Only a strictly tighter end is written, so running the projection again on unchanged
        // intervals returns nullptr and propagation can come to rest.
        if (packed_lt(v, icp.current(z).hi())) {
            icp.set_upper(z, v);
            changed = true;
        }
    } else if (packed_lt(icp.current(z).lo(), v)) {
        icp.set_lower(z, v);
        changed = true;
    }
    return changed ? z : nullptr;
}

const Term_* FpIcp::do_proj_lt_arg1(const ProjData& d, bool drop_nan) { return do_cmp(*this, d, drop_nan, LT_ARG1); }
const Term_* FpIcp::do_proj_lt_arg2(const ProjData& d, bool drop_nan) { return do_cmp(*this, d, drop_nan, LT_ARG2); }
const Term_* FpIcp::do_proj_le_arg1(const ProjData& d, bool drop_nan) { return do_cmp(*this, d, drop_nan, LE_ARG1); }
const Term_* FpIcp::do_proj_le_arg2(const ProjData& d, bool drop_nan) { return do_cmp(*this, d, drop_nan, LE_ARG2); }

// The asserted forms may drop NaN from the narrowed argument, because a true comparison has no NaN
// operand.
const Term_* FpIcp::proj_lt_arg1(const ProjData& d) { return do_proj_lt_arg1(d, true); }
const Term_* FpIcp::proj_lt_arg2(const ProjData& d) { return do_proj_lt_arg2(d, true); }
const Term_* FpIcp::proj_le_arg1(const ProjData& d) { return do_proj_le_arg1(d, true); }
const Term_* FpIcp::proj_le_arg2(const ProjData& d) { return do_proj_le_arg2(d, true); }

// Without NaN, not (x < y) is y <= x. After the swap x is the second argument, so its lower end is
// raised to that of y: y in [2, 5] gives x >= 2.
const Term_* FpIcp::proj_lt_neg_arg1(const ProjData& d)
{
    if (may_be_nan(current(d.arg1)) || may_be_nan(current(d.arg2))) {
        return nullptr;
    }
    return do_proj_le_arg2(swapped(d), false);
}

// From the same y <= x, the upper end of y comes down to that of x: x in [2, 5] gives y <= 5.
const Term_* FpIcp::proj_lt_neg_arg2(const ProjData& d)
{
    if (may_be_nan(current(d.arg1)) || may_be_nan(current(d.arg2))) {
        return nullptr;
    }
    return do_proj_le_arg1(swapped(d), false);
}

// Without NaN, not (x <= y) is y < x, so the lower end of x must lie at least one value above that
// of y.
const Term_* FpIcp::proj_le_neg_arg1(const ProjData& d)
{
    if (may_be_nan(current(d.arg1)) || may_be_nan(current(d.arg2))) {
        return nullptr;
    }
    return do_proj_lt_arg2(swapped(d), false);
}

// Here y < x bounds y from above, by the value just below the upper end of x.
const Term_* FpIcp::proj_le_neg_arg2(const ProjData& d)
{
    if (may_be_nan(current(d.arg1)) || may_be_nan(current(d.arg2))) {
        return nullptr;
    }
    return do_proj_lt_arg1(swapped(d), false);
}

// ---- equalities ----------------------------------------------------------------------

const Term_* FpIcp::proj_eq_arg1(const ProjData& d)
{
    // Equality here is identity of values: NaN equals NaN, and -0 differs from +0, unlike in
    // proj_fpeq_arg1. The result is an intersection in the packed order: x in [1, 5] and y in [3,
    // 9] leave x in [3, 5].
    const Term_* x = d.arg1;
    const Term_* y = d.arg2;
    const NanStatus nx = nan_status(current(x)), ny = nan_status(current(y));
    if (nx == NS_ONLY_NAN) {
        if (nan_possible(ny)) {
            return nullptr;
        }
        set_empty(x);
        return x;
    }
    if (ny == NS_ONLY_NAN) {
        set_nan(x, true);
        return x;
    }
    bool changed = false;
    // x loses NaN only once y cannot be NaN; as long as both may be, NaN remains a common value.
    if (nx == NS_MAYBE_NAN && (ny == NS_FREE || ny == NS_EMPTY)) {
        set_nan(x, false);
        changed = true;
    }
    const FpValueInterval& yi = current(y);
    if (packed_lt(current(x).lo(), yi.lo())) {
        set_lower(x, yi.lo());
        changed = true;
    }
    if (packed_lt(yi.hi(), current(x).hi())) {
        set_upper(x, yi.hi());
        return x;
    }
    return changed ? x : nullptr;
}

const Term_* FpIcp::proj_eq_arg2(const ProjData& d) { return proj_eq_arg1(swapped(d)); }

// Disequality under identity of values. An interval cannot hold a gap, so y helps only once it is
// a single value that is also an end of x: y = [3, 3] makes x = [3, 7] start just above 3, but
// does nothing to [1, 7].
const Term_* FpIcp::eq_neg(const ProjData& d)
{
    const Term_* x = d.arg1;
    const FpValueInterval& xi = current(x);
    const FpValueInterval& yi = current(d.arg2);
    const NanStatus nx = nan_status(xi), ny = nan_status(yi);
    if (nx == NS_ONLY_NAN && ny == NS_ONLY_NAN) {
        set_empty(x);
        return x;
    }
    if (nx == NS_ONLY_NAN) {
        return nullptr;
    }
    if (ny == NS_ONLY_NAN) {
        if (nx == NS_EMPTY || nx == NS_FREE) {
            return nullptr;
        }
        set_nan(x, false);
        return x;
    }
    if (ny == NS_MAYBE_NAN || !yi.singleton() || yi.lo().is_nan()) {
        return nullptr;
    }
    // v is a copy, so it stays fixed while the ends of x move. With x = [v, v] both tests below
    // apply, and the ends are moved past each other.
    const IEEEFloat v = yi.lo();
    bool changed = false;
    if (packed_eq(current(x).lo(), v)) {
        set_lower(x, step_up(v));
        changed = true;
    }
    if (packed_eq(current(x).hi(), v)) {
        set_upper(x, step_down(v));
        return x;
    }
    return changed ? x : nullptr;
}

const Term_* FpIcp::proj_eq_neg_arg1(const ProjData& d) { return eq_neg(d); }

const Term_* FpIcp::proj_eq_neg_arg2(const ProjData& d) { return eq_neg(swapped(d)); }

// This is IEEE equality: NaN equals nothing, itself included, and the two zeros are equal. So a
// NaN-only y empties x, and zero ends are widened: y = [+0, +0] allows x the range [-0, +0].
const Term_* FpIcp::proj_fpeq_arg1(const ProjData& d)
{
    const Term_* x = d.arg1;
    const NanStatus nx = nan_status(current(x)), ny = nan_status(current(d.arg2));
    if (ny == NS_ONLY_NAN) {
        set_empty(x);
        return x;
    }
    if (nx == NS_ONLY_NAN) {
        return nullptr;
    }
    bool changed = false;
    if (nx == NS_MAYBE_NAN) {
        set_nan(x, false);
        changed = true;
    }
    const FpValueInterval& yi = current(d.arg2);
    const IEEEFloat l = zero_as(yi.lo(), true);
    if (packed_lt(current(x).lo(), l)) {
        set_lower(x, l);
        changed = true;
    }
    const IEEEFloat u = zero_as(yi.hi(), false);
    if (packed_lt(u, current(x).hi())) {
        set_upper(x, u);
        return x;
    }
    return changed ? x : nullptr;
}

const Term_* FpIcp::proj_fpeq_arg2(const ProjData& d) { return proj_fpeq_arg1(swapped(d)); }

// The guard is needed because eq_neg takes two NaNs as equal and reports a conflict, whereas under
// IEEE equality they are unequal and the constraint holds.
const Term_* FpIcp::proj_fpeq_neg_arg1(const ProjData& d)
{
    if (may_be_nan(current(d.arg1)) || may_be_nan(current(d.arg2))) {
        return nullptr;
    }
    return eq_neg(d);
}

const Term_* FpIcp::proj_fpeq_neg_arg2(const ProjData& d) { return proj_fpeq_neg_arg1(swapped(d)); }

// ---- negation ------------------------------------------------------------------------

const Term_* FpIcp::neg_step(const ProjData& d, bool direct)
{
    // Narrows t from t = -x. Negation reverses the order, so the ends change places: x in [1, 3]
    // gives t in [-3, -1].
    const Term_* t = d.res;
    if (nan_status(current(t)) == NS_ONLY_NAN) {
        return check_neg_conflict(t, d, direct);
    }
    const FpValueInterval& xi = current(d.arg1);
    const NanStatus nx = nan_status(xi);
    if (nx == NS_ONLY_NAN) {
        set_nan(t, true);
        return t;
    }
    const IEEEFloat lo = negated(xi.hi());
    const IEEEFloat hi = negated(xi.lo());
    bool changed = false;
    // If x may be NaN, so may t. NaN is lowest in the packed order, so raising the lower end of t
    // would wrongly rule it out.
    if (nx != NS_MAYBE_NAN && !lo.is_nan() && packed_lt(current(t).lo(), lo)) {
        set_lower(t, lo);
        changed = true;
    }
    if (!hi.is_nan() && packed_lt(hi, current(t).hi())) {
        set_upper(t, hi);
        return t;
    }
    return changed ? t : check_neg_conflict(t, d, direct);
}

const Term_* FpIcp::proj_neg_direct(const ProjData& d) { return neg_step(d, true); }

// Negation is its own inverse, so the same step runs with result and argument exchanged.
const Term_* FpIcp::proj_neg_inv(const ProjData& d) { return neg_step(ProjData{d.arg1, d.res, d.arg2, d.rm}, true); }

// If d.arg1 is a single value, its negation must lie in the interval of d.res. With d.arg1 = [2,
// 2] and a NaN-only d.res, -2 lies outside and z is emptied.
const Term_* FpIcp::check_neg_conflict(const Term_* z, const ProjData& d, bool direct)
{
    const FpValueInterval& j = current(d.arg1);
    if (!j.singleton()) {
        return nullptr;
    }
    const IEEEFloat v = negated(j.lo());
    const FpValueInterval& i = current(d.res);
    if (packed_le(i.lo(), v) && packed_le(v, i.hi())) {
        if (!direct || i.singleton()) {
            return nullptr;
        }
        set_lower(z, v);
        set_upper(z, v);
        return z;
    }
    set_empty(z);
    return z;
}

// ---- conversion ----------------------------------------------------------------------

const Term_* FpIcp::proj_cast_direct(const ProjData& d)
{
    const Term_* t = d.res;
    if (nan_status(current(t)) == NS_ONLY_NAN) {
        return check_cast_conflict(t, d, true);
    }
    const FpValueInterval& xi = current(d.arg1);
    const NanStatus nx = nan_status(xi);
    if (nx == NS_ONLY_NAN) {
        set_nan(t, true);
        return t;
    }
    const IEEEFloat::format f = current(t).lo().get_format();
    // Rounding keeps order, so the converted ends bound the converted values. If d.rm leaves the
    // mode open, rounding the lower end down and the upper end up encloses the outcome of every
    // mode.
    const IEEEFloat lo = converted(xi.lo(), f, resolve_rm(d.rm, IEEEFloat::ROUND_MINUS_INF));
    const IEEEFloat hi = converted(xi.hi(), f, resolve_rm(d.rm, IEEEFloat::ROUND_PLUS_INF));
    bool changed = false;
    if (nan_status(current(t)) == NS_MAYBE_NAN && (nx == NS_FREE || nx == NS_EMPTY)) {
        set_nan(t, false);
        changed = true;
    }
    if (!lo.is_nan() && packed_lt(current(t).lo(), lo)) {
        set_lower(t, lo);
        changed = true;
    }
    if (!hi.is_nan() && packed_lt(hi, current(t).hi())) {
        set_upper(t, hi);
        return t;
    }
    return changed ? t : check_cast_conflict(t, d, true);
}

const Term_* FpIcp::proj_cast_inv(const ProjData& d)
{
    const Term_* x = d.arg1;
    if (nan_status(current(x)) == NS_ONLY_NAN) {
        return check_cast_conflict(x, d, false);
    }
    const FpValueInterval& ti = current(d.res);
    const NanStatus nt = nan_status(ti);
    if (nt == NS_ONLY_NAN) {
        set_nan(x, true);
        return x;
    }
    const IEEEFloat::format f = current(x).lo().get_format();
    // Many arguments round to one result, so each end is first moved one value outward. If t has
    // two fraction bits and lies in [1.25, 1.5], an x just above 1 may have been rounded up and
    // one just below 1.75 rounded down, so x is bounded by [1, 1.75]. This holds for any mode, so
    // d.rm is not consulted.
    IEEEFloat lo = ti.lo();
    lo.packed_next(false);
    lo = converted(lo, f, IEEEFloat::ROUND_MINUS_INF);
    IEEEFloat hi = ti.hi();
    hi.packed_next(true);
    hi = converted(hi, f, IEEEFloat::ROUND_PLUS_INF);
    bool changed = false;
    if (nan_status(current(x)) == NS_MAYBE_NAN && (nt == NS_FREE || nt == NS_EMPTY)) {
        set_nan(x, false);
        changed = true;
    }
    if (!lo.is_nan() && packed_lt(current(x).lo(), lo)) {
        set_lower(x, lo);
        changed = true;
    }
    if (!hi.is_nan() && packed_lt(hi, current(x).hi())) {
        set_upper(x, hi);
        return x;
    }
    return changed ? x : check_cast_conflict(x, d, false);
}

// Unlike for negation, d is not swapped for the inverse: j is the argument and i the result either
// way. z is the term to change, which is the result if direct is set and the argument otherwise.
const Term_* FpIcp::check_cast_conflict(const Term_* z, const ProjData& d, bool direct)
{
    const FpValueInterval& j = current(d.arg1);
    if (!j.singleton()) {
        return nullptr;
    }
    const IEEEFloat::rounding_mode m = resolve_rm(d.rm, IEEEFloat::ROUND_MINUS_INF);
    // Differing answers mean the mode is still open. One argument may then have two results, and
    // no exact check is possible.
    if (m != resolve_rm(d.rm, IEEEFloat::ROUND_PLUS_INF)) {
        return nullptr;
    }
    const FpValueInterval& i = current(d.res);
    const IEEEFloat v = converted(j.lo(), i.lo().get_format(), m);
    if (packed_le(i.lo(), v) && packed_le(v, i.hi())) {
        // v has the format of the result, so it may be written to z only when z is the result.
        if (!direct || i.singleton()) {
            return nullptr;
        }
        set_lower(z, v);
        set_upper(z, v);
        return z;
    }
    set_empty(z);
    return z;
}

} // namespace fp
} // namespace bron
