// Projections of rounded +, -, * and /, and the helpers every projection
// shares. A direct projection encloses every value the operation can give;
// an inverse one keeps every argument that some rounding mode maps into the
// result. Special values (NaN from inf - inf, 0 * inf, 0 / 0; infinities from
// x / 0) are settled before the corner bounds, which cannot show them.

#include "theories/fp/fp_icp.h"

#include "terms/term_manager.h"
#include "theories/fp/fp_icp_classes.h"
#include "theories/fp/fp_model_eval.h"

namespace bron {
namespace fp {

using namespace icp;

namespace {

// Whether an interval is a single value, per the single-value class.
enum SingleClass { SC_INF, SC_FINITE, SC_OTHER };
// The sign of both ends, or mixed.
enum SignClass { SG_NEG, SG_POS, SG_MIXED };

// The single-value class; the Linux build counts every finite interval as finite.
SingleClass single_class(const FpValueInterval& iv)
{
    if (iv.singleton()) {
        return iv.lo().is_inf() ? SC_INF : SC_FINITE;
    }
#if BRON_LINUX_BUILD
    if (iv.initialised() && !iv.lo().is_nan() && !iv.lo().is_inf() && !iv.hi().is_inf()) {
        return SC_FINITE;
    }
#endif
    return SC_OTHER;
}

// Whether the interval is a single finite value, the narrow class in both builds.
bool finite_single(const FpValueInterval& iv) { return iv.singleton() && !iv.lo().is_inf(); }

SignClass sign_class(const FpValueInterval& iv)
{
    if (!iv.initialised()) {
        return SG_MIXED;
    }
    if (!iv.empty() && (iv.lo().is_nan() || iv.hi().is_nan())) {
        return SG_MIXED;
    }
    const bool sl = iv.lo().get_sign(), sh = iv.hi().get_sign();
    if (sl != sh) {
        return SG_MIXED;
    }
    return sl ? SG_NEG : SG_POS;
}

SignClass flip(SignClass s) { return s == SG_MIXED ? s : (s == SG_NEG ? SG_POS : SG_NEG); }

FpIcp::specialval inf_of(SignClass s) { return s == SG_NEG ? FpIcp::SV_MINUS_INF : FpIcp::SV_PLUS_INF; }

// Whether the interval holds a zero or values of both signs.
bool touches_zero(const FpValueInterval& iv)
{
    return iv.lo().get_sign() != iv.hi().get_sign() || iv.lo().is_zero() || iv.hi().is_zero();
}

bool both_zero(const FpValueInterval& iv) { return iv.lo().is_zero() && iv.hi().is_zero(); }

// a op b rounded with mode m, computed on a copy of a.
IEEEFloat apply(FpIcp::operation op, const IEEEFloat& a, const IEEEFloat& b, IEEEFloat::rounding_mode m)
{
    IEEEFloat r(a);
    r.set_rounding_mode(m);
    switch (op) {
    case FpIcp::OP_ADD: r += b; break;
    case FpIcp::OP_SUB: r -= b; break;
    case FpIcp::OP_MUL: r *= b; break;
    case FpIcp::OP_DIV: r /= b; break;
    }
    return r;
}

// The bounds of a op b over the four corners, lo rounded with ml and hi with
// mu. A NaN corner (0 * inf, inf / inf) hides the values around it, zeros or
// huge quotients of either sign, so then neither end bounds: both come back NaN.
void corner_bounds(FpIcp::operation op, const FpValueInterval& a, const FpValueInterval& b,
                   IEEEFloat::rounding_mode ml, IEEEFloat::rounding_mode mu, IEEEFloat& lo, IEEEFloat& hi)
{
    const IEEEFloat* const as[2] = {&a.lo(), &a.hi()};
    const IEEEFloat* const bs[2] = {&b.lo(), &b.hi()};
    bool nan = false;
    for (int i = 0; i < 4; ++i) {
        IEEEFloat l = apply(op, *as[i / 2], *bs[i % 2], ml);
        IEEEFloat h = apply(op, *as[i / 2], *bs[i % 2], mu);
        nan = nan || l.is_nan() || h.is_nan();
        lo = i == 0 ? l : packed_min(lo, l);
        hi = i == 0 ? h : packed_max(hi, h);
    }
    if (nan) {
        lo.self_nan();
        hi.self_nan();
    }
}

} // namespace

IEEEFloat FpIcp::make_special(const IEEEFloat::format& f, specialval v)
{
    IEEEFloat w(f, IEEEFloat::ROUND_EVEN);
    switch (v) {
    case SV_NAN: w.self_nan(); break;
    case SV_PLUS_INF: w.self_inf(false); break;
    case SV_MINUS_INF: w.self_inf(true); break;
    case SV_PLUS_ZERO: w.self_zero(false); break;
    case SV_MINUS_ZERO: w.self_zero(true); break;
    }
    return w;
}

void FpIcp::set_nan(const Term_* t, bool only_nan)
{
    FpValueInterval& w = working_of(t);
    if (only_nan && (w.empty() || !w.lo().is_nan())) {
        // Narrowing never widens: a NaN-free interval has no NaN to keep.
        set_empty(t);
    } else if (only_nan) {
        IEEEFloat nan = make_special(w.lo().get_format(), SV_NAN);
        if (!packed_eq(w.lo(), nan) || !packed_eq(w.hi(), nan)) {
            moved = true;
        }
        w.lo() = nan;
        w.hi() = std::move(nan);
    } else if (w.lo().is_nan()) {
        w.lo() = make_special(w.lo().get_format(), SV_MINUS_INF);
        moved = true;
    }
}

void FpIcp::set_empty(const Term_* t)
{
    FpValueInterval& w = working_of(t);
    IEEEFloat s = make_special(w.lo().get_format(), SV_PLUS_ZERO);
    s.packed_next(true);
    if (!w.empty()) {
        moved = true;
    }
    w.lo() = std::move(s);
    w.hi() = make_special(w.lo().get_format(), SV_PLUS_ZERO);
}

const Term_* FpIcp::check_set_special(const Term_* t, specialval v)
{
    const FpValueInterval& iv = current(t);
    const IEEEFloat w = make_special(iv.lo().get_format(), v);
    if (packed_le(iv.lo(), w) && packed_le(w, iv.hi())) {
        if (iv.singleton()) {
            return nullptr;
        }
        set_lower(t, w);
        set_upper(t, w);
        return t;
    }
    set_empty(t);
    return t;
}

const Term_* FpIcp::check_op_conflict(operation op, const Term_* t, const ProjData& d, bool narrow)
{
    const FpValueInterval& a = current(d.arg1);
    const FpValueInterval& b = current(d.arg2);
    if (!a.singleton() || !b.singleton()) {
        return nullptr;
    }
    const IEEEFloat::rounding_mode m = resolve_rm(d.rm, IEEEFloat::ROUND_MINUS_INF);
    if (m != resolve_rm(d.rm, IEEEFloat::ROUND_PLUS_INF)) {
        return nullptr;
    }
    const IEEEFloat v = apply(op, a.lo(), b.lo(), m);
    const FpValueInterval& x = current(d.res);
    if (packed_le(x.lo(), v) && packed_le(v, x.hi())) {
        if (!narrow || x.singleton()) {
            return nullptr;
        }
        set_lower(t, v);
        set_upper(t, v);
        return t;
    }
    set_empty(t);
    return t;
}

const Term_* FpIcp::proj_fold_direct(const ProjData& d)
{
    // Without these, a literal over such an operation is judged only by
    // evaluation once every variable below it is fixed, and the search
    // excludes those values one combination at a time.
    if (!current(d.arg1).singleton() || (d.arg2 != nullptr && !current(d.arg2).singleton())) {
        return nullptr;
    }
    IEEEFloat::rounding_mode m = IEEEFloat::ROUND_EVEN;
    if (d.rm != nullptr) {
        m = resolve_rm(d.rm, IEEEFloat::ROUND_MINUS_INF);
        if (m != resolve_rm(d.rm, IEEEFloat::ROUND_PLUS_INF)) {
            return nullptr;
        }
    }
    const IEEEFloat a1 = current(d.arg1).lo();
    const IEEEFloat a2 = d.arg2 != nullptr ? current(d.arg2).lo() : a1;
    auto found = foldings.find(d.res);
    Folding* known = found == foldings.end() ? nullptr : &found->second;
    if (known == nullptr || known->mode != m || !packed_eq(known->arg1, a1) || !packed_eq(known->arg2, a2)) {
        std::vector<const Term_*> args;
        if (d.rm != nullptr) {
            args.push_back(tm->make_fprounding(m));
        }
        for (const Term_* a : {d.arg1, d.arg2}) {
            if (a != nullptr) {
                const IEEEFloat& v = a == d.arg1 ? a1 : a2;
                const IEEEFloat::format& f = v.get_format();
                args.push_back(tm->make_fp_bits_number(v.get_bits(), f.exp_width, f.mant_width));
            }
        }
        QNumber bits;
        const bool folded = tm->is_number(make_folded(tm, d.res->get_symbol(), args)->get_symbol(), &bits);
        const IEEEFloat::format& f = current(d.res).lo().get_format();
        known = &foldings[d.res];
        *known = Folding{a1, a2, m, folded, folded ? IEEEFloat::from_bits(bits, f) : a1};
    }
    if (!known->folded) {
        return nullptr;
    }
    const IEEEFloat& v = known->value;
    const FpValueInterval& x = current(d.res);
    if (packed_le(x.lo(), v) && packed_le(v, x.hi())) {
        if (x.singleton()) {
            return nullptr;
        }
        set_lower(d.res, v);
        set_upper(d.res, v);
        return d.res;
    }
    set_empty(d.res);
    return d.res;
}

IEEEFloat FpIcp::theta_round(operation op, bool up, const IEEEFloat& a, const IEEEFloat& b, bool perturb_first)
{
    // Sums of floats are 0 or at least the smallest subnormal, so a zero
    // operand needs no step; products and quotients can underflow to zero
    // and take the general path.
    if ((op == OP_ADD || op == OP_SUB) && (a.is_zero() || b.is_zero())) {
        return apply(op, a, b, up ? IEEEFloat::ROUND_PLUS_INF : IEEEFloat::ROUND_MINUS_INF);
    }
    const IEEEFloat& chosen = perturb_first ? a : b;
    IEEEFloat moved_op = up ? step_down(chosen) : step_up(chosen);
    // An infinity that cannot move stands for every value beyond it, so an
    // exact result (a zero from x / inf) is itself reachable and takes no step.
    const bool stuck = packed_eq(moved_op, chosen);
    const IEEEFloat& x = perturb_first ? moved_op : a;
    const IEEEFloat& y = perturb_first ? b : moved_op;
    IEEEFloat rp = apply(op, x, y, IEEEFloat::ROUND_PLUS_INF);
    IEEEFloat rm = apply(op, x, y, IEEEFloat::ROUND_MINUS_INF);
    if (!packed_eq(rp, rm)) {
        return up ? rp : rm;
    }
    if (rp.is_inf() || rp.is_nan() || stuck) {
        return rp;
    }
    return up ? step_up(rp) : step_down(rp);
}

// ---- addition and subtraction --------------------------------------------------

// Raises t's lower end to lo and lowers its upper end to hi where that
// narrows; t when either moved.
const Term_* FpIcp::narrow_to(const Term_* t, const IEEEFloat& lo, const IEEEFloat& hi)
{
    bool stored = false;
    if (packed_lt(current(t).lo(), lo)) {
        set_lower(t, lo);
        stored = true;
    }
    if (packed_lt(hi, current(t).hi())) {
        set_upper(t, hi);
        stored = true;
    }
    return stored ? t : nullptr;
}

// x - x is a zero for every finite x (-0 only rounding toward negative) and
// NaN for NaN and the infinities.
const Term_* FpIcp::sub_self_direct(const ProjData& d)
{
    const Term_* x = d.res;
    const FpValueInterval& a = current(d.arg1);
    const NanStatus na = nan_status(a);
    if (na == NS_ONLY_NAN || (a.singleton() && a.lo().is_inf())) {
        set_nan(x, true);
        return x;
    }
    if (na == NS_UNINIT || na == NS_EMPTY || !current(x).initialised()) {
        return nullptr;
    }
    const IEEEFloat::format f = a.lo().get_format();
    const bool down_lo = resolve_rm(d.rm, IEEEFloat::ROUND_MINUS_INF) == IEEEFloat::ROUND_MINUS_INF;
    const bool down_hi = resolve_rm(d.rm, IEEEFloat::ROUND_PLUS_INF) == IEEEFloat::ROUND_MINUS_INF;
    const IEEEFloat zero_hi = make_special(f, down_hi ? SV_MINUS_ZERO : SV_PLUS_ZERO);
    const bool finite = na == NS_FREE && !a.lo().is_inf() && !a.hi().is_inf();
    // Below the zeros in the packed order lie NaN and the negatives: only a
    // finite x cuts them off.
    const IEEEFloat zero_lo = finite ? make_special(f, down_lo ? SV_MINUS_ZERO : SV_PLUS_ZERO) : current(x).lo();
    return narrow_to(x, zero_lo, zero_hi);
}

const Term_* FpIcp::add_sub_direct(const ProjData& d, bool sub)
{
    const operation op = sub ? OP_SUB : OP_ADD;
    const Term_* x = d.res;
    {
        const FpValueInterval& xi = current(x);
        if (xi.initialised() && !xi.empty() && xi.hi().is_nan()) {
            return check_op_conflict(op, x, d, true);
        }
    }
    if (sub && d.arg1 == d.arg2) {
        return sub_self_direct(d);
    }
    const FpValueInterval& a = current(d.arg1);
    const FpValueInterval& b = current(d.arg2);
    const NanStatus na = nan_status(a), nb = nan_status(b);
    if (na == NS_ONLY_NAN || nb == NS_ONLY_NAN) {
        set_nan(x, true);
        return x;
    }
    if (na == NS_UNINIT || nb == NS_UNINIT || na == NS_MAYBE_NAN || nb == NS_MAYBE_NAN) {
        return nullptr;
    }
    const SingleClass fa = single_class(a), fb = single_class(b);
    const SignClass sa = sign_class(a);
    const SignClass sb = sub ? flip(sign_class(b)) : sign_class(b);
    if (fa == SC_INF) {
        if (fb == SC_INF) {
            return check_set_special(x, sa == sb ? inf_of(sa) : SV_NAN);
        }
        if (fb == SC_FINITE || sa == sb) {
            return check_set_special(x, inf_of(sa));
        }
    } else if (fb == SC_INF) {
        if (fa == SC_FINITE || sa == sb) {
            return check_set_special(x, inf_of(sb));
        }
    }
    const IEEEFloat::rounding_mode ml = resolve_rm(d.rm, IEEEFloat::ROUND_MINUS_INF);
    const IEEEFloat::rounding_mode mu = resolve_rm(d.rm, IEEEFloat::ROUND_PLUS_INF);
    const IEEEFloat lo = apply(op, a.lo(), sub ? b.hi() : b.lo(), ml);
    const IEEEFloat hi = apply(op, a.hi(), sub ? b.lo() : b.hi(), mu);
    bool stored = false;
    {
        const FpValueInterval& xi = current(x);
        if (!lo.is_nan() && packed_lt(xi.lo(), lo) &&
            (!xi.lo().is_nan() || fa == SC_FINITE || fb == SC_FINITE || (sa == sb && sa != SG_MIXED))) {
            set_lower(x, lo);
            stored = true;
        }
    }
    if (!hi.is_nan() && packed_lt(hi, current(x).hi())) {
        set_upper(x, hi);
        return x;
    }
    return stored ? x : check_op_conflict(op, x, d, true);
}

const Term_* FpIcp::proj_add_direct(const ProjData& d) { return add_sub_direct(d, false); }

const Term_* FpIcp::proj_sub_direct(const ProjData& d) { return add_sub_direct(d, true); }

// The skeleton of the inverse projections of + and -; which picks the row:
// 0 add_inv1, 1 sub_inv1, 2 sub_inv2 (add_inv2 is add_inv1 with the arguments exchanged).
const Term_* FpIcp::add_sub_inverse(const ProjData& d, operation op, const Term_* t, const Term_* o, int which)
{
    {
        const FpValueInterval& ti = current(t);
        if (ti.initialised() && !ti.empty() && ti.hi().is_nan()) {
            return check_op_conflict(op, t, d, false);
        }
    }
    const FpValueInterval& x = current(d.res);
    const FpValueInterval& oi = current(o);
    const NanStatus nx = nan_status(x), no = nan_status(oi);
    if (nx == NS_ONLY_NAN || no == NS_ONLY_NAN) {
        return check_op_conflict(op, t, d, false);
    }
    if (nx == NS_UNINIT || no == NS_UNINIT || nx == NS_MAYBE_NAN || no == NS_MAYBE_NAN) {
        return nullptr;
    }
    IEEEFloat lo, hi;
    const IEEEFloat::format f = x.lo().get_format();
    switch (which) {
    case 0: // t = x - o
        lo = x.lo().is_zero() && oi.hi().is_zero() ? make_special(f, SV_MINUS_ZERO)
                                                   : theta_round(OP_SUB, true, x.lo(), oi.hi(), true);
        hi = x.hi().is_zero() && oi.lo().is_zero() ? make_special(f, SV_PLUS_ZERO)
                                                   : theta_round(OP_SUB, false, x.hi(), oi.lo(), true);
        break;
    case 1: // a = x + b
        lo = x.lo().is_zero() && oi.lo().is_zero() ? make_special(f, SV_MINUS_ZERO)
                                                   : theta_round(OP_ADD, true, x.lo(), oi.lo(), true);
        hi = x.hi().is_zero() && oi.hi().is_zero() ? make_special(f, SV_PLUS_ZERO)
                                                   : theta_round(OP_ADD, false, x.hi(), oi.hi(), true);
        break;
    default: // b = a - x
        lo = x.hi().is_zero() && oi.lo().is_zero() ? make_special(f, SV_MINUS_ZERO)
                                                   : theta_round(OP_SUB, false, oi.lo(), x.hi(), false);
        hi = x.lo().is_zero() && oi.hi().is_zero() ? make_special(f, SV_PLUS_ZERO)
                                                   : theta_round(OP_SUB, true, oi.hi(), x.lo(), false);
        break;
    }
    bool stored = false;
    if (!lo.is_nan() && packed_lt(current(t).lo(), lo)) {
        set_lower(t, lo);
        stored = true;
    }
    if (!hi.is_nan() && packed_lt(hi, current(t).hi())) {
        set_upper(t, hi);
        return t;
    }
    return stored ? t : check_op_conflict(op, t, d, false);
}

const Term_* FpIcp::proj_add_inv1(const ProjData& d) { return add_sub_inverse(d, OP_ADD, d.arg1, d.arg2, 0); }

const Term_* FpIcp::proj_add_inv2(const ProjData& d)
{
    const ProjData e{d.res, d.arg2, d.arg1, d.rm};
    return add_sub_inverse(e, OP_ADD, e.arg1, e.arg2, 0);
}

const Term_* FpIcp::proj_sub_inv1(const ProjData& d) { return add_sub_inverse(d, OP_SUB, d.arg1, d.arg2, 1); }

const Term_* FpIcp::proj_sub_inv2(const ProjData& d) { return add_sub_inverse(d, OP_SUB, d.arg2, d.arg1, 2); }

// ---- multiplication and division -----------------------------------------------

const Term_* FpIcp::proj_mul_direct(const ProjData& d)
{
    const Term_* x = d.res;
    {
        const FpValueInterval& xi = current(x);
        if (xi.initialised() && !xi.empty() && xi.hi().is_nan()) {
            return check_op_conflict(OP_MUL, x, d, true);
        }
    }
    const FpValueInterval& a = current(d.arg1);
    const FpValueInterval& b = current(d.arg2);
    const NanStatus na = nan_status(a), nb = nan_status(b);
    if (na == NS_ONLY_NAN || nb == NS_ONLY_NAN) {
        set_nan(x, true);
        return x;
    }
    if (na == NS_UNINIT || nb == NS_UNINIT || na == NS_MAYBE_NAN || nb == NS_MAYBE_NAN) {
        return nullptr;
    }
    const SingleClass fa = single_class(a), fb = single_class(b);
    const SignClass sa = sign_class(a), sb = sign_class(b);
    const specialval inf = sa == sb ? SV_PLUS_INF : SV_MINUS_INF;
    if (fa == SC_INF && fb == SC_INF) {
        return check_set_special(x, inf);
    }
    if (fa == SC_INF || fb == SC_INF) {
        const FpValueInterval& other = fa == SC_INF ? b : a;
        const SignClass so = fa == SC_INF ? sb : sa;
        if (!touches_zero(other) && so != SG_MIXED) {
            return check_set_special(x, inf);
        }
        if (touches_zero(other) && both_zero(other)) {
            return check_set_special(x, SV_NAN);
        }
    }
    if (sa != SG_MIXED && sb != SG_MIXED && ((fa == SC_FINITE && both_zero(b)) || (fb == SC_FINITE && both_zero(a)))) {
        return check_set_special(x, sa == sb ? SV_PLUS_ZERO : SV_MINUS_ZERO);
    }
    const IEEEFloat::rounding_mode ml = resolve_rm(d.rm, IEEEFloat::ROUND_MINUS_INF);
    const IEEEFloat::rounding_mode mu = resolve_rm(d.rm, IEEEFloat::ROUND_PLUS_INF);
    IEEEFloat lo, hi;
    corner_bounds(OP_MUL, a, b, ml, mu, lo, hi);
    if (d.arg1 == d.arg2) {
        // A square is never negative, whatever the corners say.
        const IEEEFloat zero = make_special(a.lo().get_format(), SV_PLUS_ZERO);
        if (packed_lt(lo, zero)) {
            lo = zero;
        }
    }
    bool stored = false;
    {
        const FpValueInterval& xi = current(x);
        if (!lo.is_nan() && packed_lt(xi.lo(), lo) &&
            (!xi.lo().is_nan() || ((finite_single(a) || !touches_zero(a)) && (finite_single(b) || !touches_zero(b))))) {
            set_lower(x, lo);
            stored = true;
        }
    }
    if (!hi.is_nan() && packed_lt(hi, current(x).hi())) {
        set_upper(x, hi);
        return x;
    }
    return stored ? x : check_op_conflict(OP_MUL, x, d, true);
}

const Term_* FpIcp::proj_div_direct(const ProjData& d)
{
    const Term_* x = d.res;
    {
        const FpValueInterval& xi = current(x);
        if (xi.initialised() && !xi.empty() && xi.hi().is_nan()) {
            return check_op_conflict(OP_DIV, x, d, true);
        }
    }
    const FpValueInterval& a = current(d.arg1);
    const FpValueInterval& b = current(d.arg2);
    const NanStatus na = nan_status(a), nb = nan_status(b);
    if (na == NS_ONLY_NAN || nb == NS_ONLY_NAN) {
        set_nan(x, true);
        return x;
    }
    if (na == NS_UNINIT || nb == NS_UNINIT || na == NS_MAYBE_NAN || nb == NS_MAYBE_NAN) {
        return nullptr;
    }
    if (d.arg1 == d.arg2 && !touches_zero(a) && !a.lo().is_inf() && !a.hi().is_inf()) {
        // x / x is exactly 1 for every finite x other than zero.
        const IEEEFloat one = IEEEFloat::from_number(QNumber(1), a.lo().get_format(), IEEEFloat::ROUND_EVEN);
        const Term_* moved_x = narrow_to(x, one, one);
        return moved_x != nullptr ? moved_x : check_op_conflict(OP_DIV, x, d, true);
    }
    const bool ia = a.singleton() && a.lo().is_inf(), ib = b.singleton() && b.lo().is_inf();
    const SignClass sa = sign_class(a), sb = sign_class(b);
    const bool pos = sa == sb;
    const bool not_mixed = sa != SG_MIXED && sb != SG_MIXED;
    if (ia && ib) {
        return check_set_special(x, SV_NAN);
    }
    if (ia && sb != SG_MIXED && !b.lo().is_inf() && !b.hi().is_inf()) {
        return check_set_special(x, pos ? SV_PLUS_INF : SV_MINUS_INF);
    }
    if (ib && sa != SG_MIXED && !a.lo().is_inf() && !a.hi().is_inf()) {
        return check_set_special(x, pos ? SV_PLUS_ZERO : SV_MINUS_ZERO);
    }
    if (touches_zero(b)) {
        if (!b.singleton()) {
            return check_op_conflict(OP_DIV, x, d, true);
        }
        if (both_zero(a)) {
            return check_set_special(x, SV_NAN);
        }
        if (not_mixed && !a.lo().is_zero() && !a.hi().is_zero()) {
            return check_set_special(x, pos ? SV_PLUS_INF : SV_MINUS_INF);
        }
        return check_op_conflict(OP_DIV, x, d, true);
    }
    if (a.singleton() && a.lo().is_zero() && not_mixed) {
        return check_set_special(x, pos ? SV_PLUS_ZERO : SV_MINUS_ZERO);
    }
    const IEEEFloat::rounding_mode ml = resolve_rm(d.rm, IEEEFloat::ROUND_MINUS_INF);
    const IEEEFloat::rounding_mode mu = resolve_rm(d.rm, IEEEFloat::ROUND_PLUS_INF);
    IEEEFloat lo, hi;
    corner_bounds(OP_DIV, a, b, ml, mu, lo, hi);
    bool stored = false;
    if (!lo.is_nan() && packed_lt(current(x).lo(), lo)) {
        set_lower(x, lo);
        stored = true;
    }
    if (!hi.is_nan() && packed_lt(hi, current(x).hi())) {
        set_upper(x, hi);
        return x;
    }
    return stored ? x : check_op_conflict(OP_DIV, x, d, true);
}

// The inverse projections of * and /; which picks the row: 0 mul_inv1
// (mul_inv2 exchanges the arguments), 1 div_inv1, 2 div_inv2.
const Term_* FpIcp::mul_div_inverse(const ProjData& d, operation op, const Term_* t, const Term_* o, int which)
{
    {
        const FpValueInterval& ti = current(t);
        if (ti.initialised() && !ti.empty() && ti.hi().is_nan()) {
            return check_op_conflict(op, t, d, false);
        }
    }
    const FpValueInterval& x = current(d.res);
    const FpValueInterval& oi = current(o);
    const NanStatus nx = nan_status(x), no = nan_status(oi);
    if (nx == NS_ONLY_NAN || no == NS_ONLY_NAN) {
        return check_op_conflict(op, t, d, false);
    }
    if (nx == NS_UNINIT || no == NS_UNINIT || nx == NS_MAYBE_NAN || no == NS_MAYBE_NAN) {
        return nullptr;
    }
    if (touches_zero(which == 2 ? x : oi)) {
        return check_op_conflict(op, t, d, false);
    }
    // An infinite factor makes the product infinite whatever the magnitude
    // of the other one, so quotients by it bound nothing.
    if (which == 0 && (oi.lo().is_inf() || oi.hi().is_inf())) {
        return check_op_conflict(op, t, d, false);
    }
    IEEEFloat c[4];
    if (which == 2) {
        c[0] = theta_round(OP_DIV, true, oi.lo(), x.lo(), false);
        c[1] = theta_round(OP_DIV, true, oi.hi(), x.lo(), false);
        c[2] = theta_round(OP_DIV, false, oi.lo(), x.hi(), false);
        c[3] = theta_round(OP_DIV, false, oi.hi(), x.hi(), false);
    } else {
        const operation inv = which == 0 ? OP_DIV : OP_MUL;
        c[0] = theta_round(inv, true, x.lo(), oi.lo(), true);
        c[1] = theta_round(inv, true, x.lo(), oi.hi(), true);
        c[2] = theta_round(inv, false, x.hi(), oi.lo(), true);
        c[3] = theta_round(inv, false, x.hi(), oi.hi(), true);
    }
    IEEEFloat lo = c[0], hi = c[0];
    for (int i = 1; i < 4; ++i) {
        lo = packed_min(lo, c[i]);
        hi = packed_max(hi, c[i]);
    }
    // A NaN candidate (inf / inf, 0 * inf) hides the corner it stands for,
    // so the other corners bound neither side.
    if (lo.is_nan()) {
        hi = lo;
    }
    bool stored = false;
    if (!lo.is_nan() && packed_lt(current(t).lo(), lo)) {
        set_lower(t, lo);
        stored = true;
    }
    if (!hi.is_nan() && packed_lt(hi, current(t).hi())) {
        set_upper(t, hi);
        return t;
    }
    return stored ? t : check_op_conflict(op, t, d, false);
}

const Term_* FpIcp::proj_mul_inv1(const ProjData& d) { return mul_div_inverse(d, OP_MUL, d.arg1, d.arg2, 0); }

const Term_* FpIcp::proj_mul_inv2(const ProjData& d)
{
    const ProjData e{d.res, d.arg2, d.arg1, d.rm};
    return mul_div_inverse(e, OP_MUL, e.arg1, e.arg2, 0);
}

const Term_* FpIcp::proj_div_inv1(const ProjData& d) { return mul_div_inverse(d, OP_DIV, d.arg1, d.arg2, 1); }

const Term_* FpIcp::proj_div_inv2(const ProjData& d) { return mul_div_inverse(d, OP_DIV, d.arg2, d.arg1, 2); }

} // namespace fp
} // namespace bron
