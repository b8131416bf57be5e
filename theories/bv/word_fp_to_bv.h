#ifndef BRON_THEORIES_BV_WORD_FP_TO_BV_H
#define BRON_THEORIES_BV_WORD_FP_TO_BV_H

// The circuit of fp.to_sbv, written once over the bit type (the primitives
// come from an Ops adapter, see word_mul_div.h): the float is rounded to an
// integer in its rounding mode and written as a w-bit two's-complement
// number. The exponent arithmetic is wide enough that m - U never wraps, a
// subnormal keeps its exact value (hidden bit 0, exponent 1 - bias), and NaN
// and the infinities give 0, so every input agrees with
// IEEEFloat::to_integer reduced to w bits.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "foundation/ieee_float.h"
#include "foundation/qnumber.h"
#include "terms/term.h"
#include "terms/term_manager.h"

namespace bron {
namespace bv {

// A pooled vector of the low `width` bits of value.
template <typename Ops>
typename Ops::Bits* word_of(Ops& ops, std::size_t value, std::size_t width)
{
    typename Ops::Bits* v = ops.make();
    v->resize(width);
    for (std::size_t i = 0; i < width; ++i) {
        (*v)[i] = (i < sizeof(std::size_t) * 8 && ((value >> i) & 1) != 0) ? ops.t() : ops.f();
    }
    return v;
}

// The increment of rounding to nearest, ties to even: the cut-off fraction
// F = A - T against 2^D - F.
template <typename Ops>
typename Ops::Bit nearest_even_increment(Ops& ops, typename Ops::Bits const& a, typename Ops::Bits const& d,
                                         typename Ops::Bits const& r, typename Ops::Bits const& tr,
                                         typename Ops::Bit ir)
{
    typedef typename Ops::Bits Bits;
    std::size_t const n = a.size();
    Bits* h = word_of(ops, 1, n + 1);
    Bits* dz = ops.make();
    dz->assign(d.begin(), d.end());
    dz->push_back(ops.f());
    Bits* p = ops.sl(*h, *dz);
    Bits* fr = ops.make();
    fr->resize(n + 1);
    for (std::size_t k = 0; k < n; ++k) {
        (*fr)[k] = ops.xor_(a[k], tr[k]);
    }
    (*fr)[n] = ops.f();
    Bits* nf = ops.neg(*fr);
    Bits* g = ops.add(*p, *nf);
    Bits* gt = ops.ult(*g, *fr);
    typename Ops::Bit const tie = ops.equal(*g, *fr);
    typename Ops::Bit const inc = ops.and_(ir, ops.ite(tie, r[0], (*gt)[0]));
    for (Bits* v : {h, dz, p, fr, nf, g, gt}) {
        ops.release(v);
    }
    return inc;
}

// The hook of FP_TO_BV: child 0 the rounding mode, child 1 the float.
template <typename Ops>
void fp_to_bv_hook(Ops& ops, Term_ const* t)
{
    typedef typename Ops::Bits Bits;
    typedef typename Ops::Bit Bit;
    ops.trace("fp_to_bv ", t);
    TermManager* tm = ops.manager();
    IEEEFloat::format fmt;
    tm->is_fp_type(t->get_child(1)->get_symbol()->get_output_type(), &fmt);
    std::size_t const e = static_cast<std::size_t>(fmt.exp_width);
    std::size_t const m = static_cast<std::size_t>(fmt.mant_width);
    std::size_t w = 0;
    tm->is_bv_type(t->get_symbol()->get_output_type(), &w);
    Bits const& x = ops.child(t, 1);
    std::size_t mbits = 0;
    while (mbits < sizeof(std::size_t) * 8 && (m >> mbits) != 0) {
        ++mbits;
    }
    // Signed room for m - U: |U| <= 2^(e-1) and m < 2^mbits.
    std::size_t const ww = std::max(e, mbits) + 2;
    std::size_t const n = std::max(std::max(m + 1, w), ww);
    Bit const sign = x[m + e];

    Bits* ex = ops.make();
    ex->assign(x.begin() + static_cast<std::ptrdiff_t>(m), x.begin() + static_cast<std::ptrdiff_t>(m + e));
    Bits* zeros = word_of(ops, 0, e);
    Bit const z = ops.equal(*ex, *zeros);
    Bits* ones = ops.make();
    ones->assign(e, ops.t());
    Bit const special = ops.equal(*ex, *ones);

    // U = E - bias, a subnormal's exponent field counting as 1.
    Bits* ew = ops.make();
    ew->assign(ex->begin(), ex->end());
    ew->resize(ww, ops.f());
    (*ew)[0] = ops.or_((*ew)[0], z);
    Bits* bias = ops.make();
    bias->assign(ww, ops.f());
    for (std::size_t k = 0; k + 1 < e; ++k) {
        (*bias)[k] = ops.t(); // 2^(e-1) - 1
    }
    Bits* nbias = ops.neg(*bias);
    Bits* u = ops.add(*ew, *nbias);

    // A: the significand with its hidden bit.
    Bits* a = ops.make();
    a->assign(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(m));
    a->push_back(ops.not_(z));
    a->resize(n, ops.f());

    // D = m - U, sign-extended to n bits.
    Bits* mw = word_of(ops, m, ww);
    Bits* nu = ops.neg(*u);
    Bits* d = ops.add(*mw, *nu);
    d->resize(n, d->back());

    Bits* r = ops.sr(*a, *d);
    Bits* nd = ops.neg(*d);
    Bits* l = ops.sl(*a, *nd);
    Bit const neg = (*d)[n - 1];
    Bits* tr = ops.sl(*r, *d);
    Bit const ir = ops.and_(ops.not_(neg), ops.not_(ops.equal(*a, *tr)));

    Symbol const* rs = t->get_child(0)->get_symbol();
    Bit inc;
    if (tm->is_fprounding_even(rs)) {
        inc = nearest_even_increment(ops, *a, *d, *r, *tr, ir);
    } else if (tm->is_fprounding_zero(rs)) {
        inc = ops.f();
    } else if (tm->is_fprounding_plus_inf(rs)) {
        inc = ops.and_(ir, ops.not_(sign));
    } else if (tm->is_fprounding_minus_inf(rs)) {
        inc = ops.and_(ir, sign);
    } else {
        Bits const& rb = ops.child(t, 0);
        Bit const is_rne = ops.equal(rb, ops.rounding(IEEEFloat::ROUND_EVEN));
        Bit const is_rtz = ops.equal(rb, ops.rounding(IEEEFloat::ROUND_ZERO));
        Bit const is_rtp = ops.equal(rb, ops.rounding(IEEEFloat::ROUND_PLUS_INF));
        Bit const is_rtn = ops.equal(rb, ops.rounding(IEEEFloat::ROUND_MINUS_INF));
        Bit const i_rne = nearest_even_increment(ops, *a, *d, *r, *tr, ir);
        Bit const i_rtp = ops.and_(ir, ops.not_(sign));
        Bit const i_rtn = ops.and_(ir, sign);
        Bit const in_rtn = ops.ite(is_rtn, i_rtn, ops.f());
        Bit const in_rtp = ops.ite(is_rtp, i_rtp, in_rtn);
        Bit const in_rtz = ops.ite(is_rtz, ops.f(), in_rtp);
        inc = ops.ite(is_rne, i_rne, in_rtz);
    }

    Bits* q = ops.make();
    q->resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        (*q)[k] = ops.ite(neg, (*l)[k], (*r)[k]);
    }
    Bits* one = word_of(ops, 1, n);
    Bits* q1 = ops.add(*q, *one);
    for (std::size_t k = 0; k < n; ++k) {
        (*q)[k] = ops.ite(inc, (*q1)[k], (*q)[k]);
    }
    // Below one and not rounded up: 0. NaN and the infinities: 0.
    Bit const small = ops.and_(ops.not_(inc), ops.or_(z, (*u)[ww - 1]));
    for (std::size_t k = 0; k < n; ++k) {
        (*q)[k] = ops.and_(ops.and_((*q)[k], ops.not_(small)), ops.not_(special));
    }
    q->resize(w);
    Bits* nq = ops.neg(*q);
    Bits* out = ops.make();
    out->resize(w);
    for (std::size_t k = 0; k < w; ++k) {
        (*out)[k] = ops.ite(sign, (*nq)[k], (*q)[k]);
    }
    for (Bits* v : {ex, zeros, ones, ew, bias, nbias, u, a, mw, nu, d, r, nd, l, tr, q, one, q1, nq}) {
        ops.release(v);
    }
    ops.store(t, out);
}

} // namespace bv
} // namespace bron

#endif
