#ifndef BRON_THEORIES_BV_WORD_MUL_DIV_H
#define BRON_THEORIES_BV_WORD_MUL_DIV_H

// Products, quotients and remainders, written once over the bit type: both
// clausifiers build the same circuits and differ only in their primitives,
// which an Ops adapter supplies:
//   Bit f(), t()                              the constants
//   Bit and_(a, b), xor_(a, b), ite(c, t, e)  single gates
//   Bit fresh()                               an unconstrained bit
//   Bits* make(); release(Bits*)              pooled vectors
//   Bits* add(x, y), neg(x), ule(x, y)        word circuits (pooled results)
//   Bit equal(x, y)                           word equality
//   void word_and(out, x, y)                  bitwise and into a sized out
//   bool logs(int); Logger& log(int); show(v) the driver's log and bit-list printer
//   Bits const& child(t, i); store(t, v); trace(label, t)
//   TermManager* manager(); int div_by_zero_mode()

#include <cstddef>
#include <vector>

#include "foundation/bvnumber.h"
#include "foundation/logger.h"
#include "foundation/qnumber.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/bv/clausifier_common.h"

namespace bron {
namespace bv {

// acc := acc + p (the adder's first operand is the accumulator).
template <typename Ops>
void accumulate(Ops& ops, typename Ops::Bits& acc, typename Ops::Bits const& p)
{
    typename Ops::Bits* sum = ops.add(acc, p);
    acc.swap(*sum);
    ops.release(sum);
}

// Shift-and-add product of the numeral c and x: one adder per set bit of c
// above bit 0, no gate at all; the result has x's width.
template <typename Ops>
typename Ops::Bits* shift_and_add(Ops& ops, QNumber const& c, typename Ops::Bits const& x)
{
    typedef typename Ops::Bits Bits;
    std::size_t const w = x.size();
    Bits* acc = ops.make();
    acc->assign(w, ops.f());
    if (c.sign() == 0) {
        return acc;
    }
    if (c.test_bit(0)) {
        *acc = x;
    }
    std::size_t const top = c.bit_length() < w ? c.bit_length() : w;
    Bits* s = ops.make();
    for (std::size_t k = 1; k < top; ++k) {
        if (!c.test_bit(k)) {
            continue;
        }
        s->assign(w, ops.f());
        for (std::size_t j = k; j < w; ++j) {
            (*s)[j] = x[j - k];
        }
        accumulate(ops, *acc, *s);
    }
    ops.release(s);
    return acc;
}

// The set bits of c below bit w.
inline std::size_t set_bits(QNumber const& c, std::size_t w)
{
    std::size_t n = 0;
    for (std::size_t k = 0; k < w; ++k) {
        n += c.test_bit(k) ? 1 : 0;
    }
    return n;
}

// Product of the numeral c (in 0 .. 2^w - 1) and x. A factor with many set
// bits, such as 2^w - 2^8, is taken as -((2^w - c) * x) when its negation
// has fewer: one shift and a negation instead of a chain of adders, and a
// circuit that matches the operand's own negation shifted, so that such
// equivalences fall to propagation.
template <typename Ops>
typename Ops::Bits* mul_by_constant(Ops& ops, QNumber const& c, typename Ops::Bits const& x)
{
    std::size_t const w = x.size();
    if (c.sign() != 0) {
        QNumber minus_c;
        BVNumber::neg(w, c, &minus_c);
        if (set_bits(minus_c, w) < set_bits(c, w)) {
            typename Ops::Bits* p = shift_and_add(ops, minus_c, x);
            typename Ops::Bits* r = ops.neg(*p);
            ops.release(p);
            return r;
        }
    }
    return shift_and_add(ops, c, x);
}

// Array multiplier: row i adds the partial product b[i] * a shifted by i;
// bits that would land at w or above are not built.
template <typename Ops>
typename Ops::Bits* mul_generic(Ops& ops, typename Ops::Bits const& a, typename Ops::Bits const& b)
{
    typedef typename Ops::Bits Bits;
    std::size_t const w = a.size();
    Bits* acc = ops.make();
    acc->resize(w);
    for (std::size_t j = 0; j < w; ++j) {
        (*acc)[j] = ops.and_(a[j], b[0]);
    }
    Bits* p = ops.make();
    for (std::size_t i = 1; i < w; ++i) {
        p->assign(w, ops.f());
        for (std::size_t j = 0; i + j < w; ++j) {
            (*p)[i + j] = ops.and_(b[i], a[j]);
        }
        accumulate(ops, *acc, *p);
    }
    ops.release(p);
    return acc;
}

// The hook of a product by a numeral factor, in either place.
template <typename Ops>
void mul_by_constant_hook(Ops& ops, Term_ const* t)
{
    ops.trace("word mul by c ", t);
    QNumber c(0);
    std::size_t const other = ops.manager()->is_number(t->get_child(0)->get_symbol(), &c) ? 1 : 0;
    if (other == 0) {
        ops.manager()->is_number(t->get_child(1)->get_symbol(), &c);
    }
    ops.store(t, mul_by_constant(ops, c, ops.child(t, other)));
}

// The hook of a product through the array multiplier.
template <typename Ops>
void mul_generic_hook(Ops& ops, Term_ const* t)
{
    ops.trace("word mul generic ", t);
    ops.store(t, mul_generic(ops, ops.child(t, 0), ops.child(t, 1)));
}

// The hook of products: shift and add when either factor is a numeral (the
// first is tested first).
template <typename Ops>
void mul_hook(Ops& ops, Term_ const* t)
{
    ops.trace("word_mul ", t);
    TermManager* m = ops.manager();
    if (m->is_number(t->get_child(0)->get_symbol(), nullptr) || m->is_number(t->get_child(1)->get_symbol(), nullptr)) {
        mul_by_constant_hook(ops, t);
    } else {
        mul_generic_hook(ops, t);
    }
}

// Restoring division of a by b into q and r (sized by the caller): one
// subtractor per row, whose borrow gives the quotient bit and whose
// difference is kept when that bit is set. Row i works on the low n - i bits
// only: the partial remainder never exceeds the dividend's top n - i bits, so
// the bits above stay zero, and a divisor with a bit set up there exceeds the
// row's remainder. A zero divisor gives all ones and a, the hardware results.
template <typename Ops>
void udiv_simple(Ops& ops, typename Ops::Bits const& a, typename Ops::Bits const& b, typename Ops::Bits& q,
                 typename Ops::Bits& r)
{
    typedef typename Ops::Bits Bits;
    typedef typename Ops::Bit Bit;
    std::size_t const n = a.size();
    if (ops.logs(3)) {
        ops.log(3) << "word_udiv " << endlog;
    }
    if (ops.logs(4)) {
        ops.log(4) << ops.show(a) << " /u " << ops.show(b) << endlog;
    }
    r.assign(n, ops.f());
    if (n == 0) {
        return;
    }
    // high_zero[k]: no bit of b at k or above is set.
    Bits* high_zero = ops.make();
    high_zero->assign(n + 1, ops.t());
    for (std::size_t k = n - 1; k > 0; --k) {
        (*high_zero)[k] = ops.and_((*high_zero)[k + 1], ops.not_(b[k]));
    }
    Bits* diff = ops.make();
    for (std::size_t i = n; i-- > 0;) {
        std::size_t const k = n - i;
        for (std::size_t j = k - 1; j > 0; --j) {
            r[j] = r[j - 1];
        }
        r[0] = a[i];
        diff->resize(k);
        (*diff)[0] = ops.xor_(r[0], b[0]);
        Bit borrow = ops.and_(ops.not_(r[0]), b[0]);
        for (std::size_t j = 1; j < k; ++j) {
            Bit const e = ops.xor_(r[j], b[j]);
            (*diff)[j] = ops.xor_(e, borrow);
            borrow = ops.ite(e, b[j], borrow);
        }
        Bit const ge = ops.and_((*high_zero)[k], ops.not_(borrow));
        q[i] = ge;
        for (std::size_t j = 0; j < k; ++j) {
            r[j] = ops.ite(ge, (*diff)[j], r[j]);
        }
        if (ops.logs(4)) {
            ops.log(4) << "stage = " << static_cast<long>(i) << endlog;
            ops.log(4) << "   quotient (after) = " << ops.show(q) << endlog;
            ops.log(4) << "   remainder (after) = " << ops.show(r) << endlog;
        }
    }
    ops.release(diff);
    ops.release(high_zero);
}

// Signed division over the magnitudes: the quotient rounds toward zero and
// the remainder takes the dividend's sign.
template <typename Ops>
void sdiv_simple(Ops& ops, typename Ops::Bits const& a, typename Ops::Bits const& b, typename Ops::Bits& q,
                 typename Ops::Bits& r)
{
    typedef typename Ops::Bits Bits;
    typedef typename Ops::Bit Bit;
    std::size_t const n = a.size();
    if (ops.logs(3)) {
        ops.log(3) << "word_sdiv simple " << endlog;
    }
    Bit const sa = a[n - 1];
    Bit const sb = b[n - 1];
    Bits* na = ops.neg(a);
    Bits* nb = ops.neg(b);
    Bits* abs_a = ops.make();
    Bits* abs_b = ops.make();
    abs_a->resize(n);
    abs_b->resize(n);
    for (std::size_t j = 0; j < n; ++j) {
        (*abs_a)[j] = ops.ite(sa, (*na)[j], a[j]);
        (*abs_b)[j] = ops.ite(sb, (*nb)[j], b[j]);
    }
    udiv_simple(ops, *abs_a, *abs_b, q, r);
    ops.release(abs_a);
    ops.release(abs_b);
    ops.release(na);
    ops.release(nb);
    Bits* nr = ops.neg(r);
    for (std::size_t j = 0; j < n; ++j) {
        r[j] = ops.ite(sa, (*nr)[j], r[j]);
    }
    ops.release(nr);
    Bits* nq = ops.neg(q);
    Bit const s = ops.xor_(sa, sb);
    for (std::size_t j = 0; j < n; ++j) {
        q[j] = ops.ite(s, (*nq)[j], q[j]);
    }
    ops.release(nq);
    if (ops.logs(4)) {
        ops.log(4) << "Final signed quotient = " << ops.show(q) << endlog;
        ops.log(4) << "Final signed remainder = " << ops.show(r) << endlog;
    }
}

// In division-by-zero mode 1 a zero divisor leaves every bit of v free (the
// constraint encoder ties equal dividends together); else v stays.
template <typename Ops>
void div_complete_semantics(Ops& ops, typename Ops::Bits const& b, typename Ops::Bits& v)
{
    if (ops.div_by_zero_mode() != 1) {
        return;
    }
    typename Ops::Bits* zero = ops.make();
    zero->assign(b.size(), ops.f());
    typename Ops::Bit const z = ops.equal(b, *zero);
    ops.release(zero);
    for (std::size_t j = 0; j < v.size(); ++j) {
        typename Ops::Bit const f = ops.fresh();
        v[j] = ops.ite(z, f, v[j]);
    }
}

// The four division hooks: which divider, and whether t is the remainder.
template <typename Ops>
void div_hook(Ops& ops, Term_ const* t, bool is_signed, bool remainder)
{
    typedef typename Ops::Bits Bits;
    static char const* const labels[2][2] = {{"word_udiv ", "word_urem "}, {"word_sdiv B..", "word_srem B.."}};
    ops.trace(labels[is_signed][remainder], t);
    Bits const& a = ops.child(t, 0);
    Bits const& b = ops.child(t, 1);
    std::size_t const w = a.size();
    if (is_signed && !remainder && ops.logs(4)) {
        Term_ const* x = t->get_child(0);
        Term_ const* y = t->get_child(1);
        ops.log(4) << outshallow{x} << endlog;
        ops.log(4) << outshallow{y} << endlog;
        ops.log(4) << "width: " << static_cast<long>(w) << " dividend: " << outshallow{x} << "("
                   << static_cast<long>(a.size()) << ")-" << "divisor:" << outshallow{y} << "("
                   << static_cast<long>(b.size()) << ")\n"
                   << endlog;
    }
    Bits* q = ops.make();
    Bits* r = ops.make();
    q->assign(w, typename Ops::Bit(0));
    r->assign(w, typename Ops::Bit(0));
    if (is_signed) {
        sdiv_simple(ops, a, b, *q, *r);
    } else {
        udiv_simple(ops, a, b, *q, *r);
        if (!remainder && ops.logs(4)) {
            ops.log(4) << "Final unsigned quotient = " << ops.show(*q) << endlog;
            ops.log(4) << "Final unsigned remainder = " << ops.show(*r) << endlog;
        }
    }
    Bits* value = remainder ? r : q;
    div_complete_semantics(ops, b, *value);
    ops.release(remainder ? q : r);
    ops.store(t, value);
}

} // namespace bv
} // namespace bron

#endif
