/*
 * Binds the shared circuit templates to a WordClausifier: their gate and word calls are forwarded
 * to it together with the sink, while fresh bits come from the sink directly. The adapter keeps no
 * circuit state of its own, so results live in the clausifier's pooled vectors.
 */
#ifndef BRON_THEORIES_BV_WORD_OPS_H
#define BRON_THEORIES_BV_WORD_OPS_H

// The gate-level primitives under the names the shared arithmetic circuits
// use (word_mul_div.h, word_fp_to_bv.h): every gate writes its clauses into
// the sink of the current call.

#include "theories/bv/word_clausifier.h"

namespace bron {
namespace bv {

struct WordClausifier::Ops : OpsBase {
    typedef BvLit Bit;
    typedef WordClausifier::Bits Bits;

    // Both pointers must be set before the first gate is built, as no method checks them for null;
    // neither is freed here.
    WordClausifier* c;
    ClauseSink* sink;

    Bit f() const { return l_false; }
    Bit t() const { return l_true; }
    // Flipping the sign needs no clause and no new atom, so the divider's not_(borrow) costs
    // nothing.
    Bit not_(Bit a) const { return -a; }
    Bit and_(Bit a, Bit b) { return c->bit_and(sink, a, b); }
    Bit or_(Bit a, Bit b) { return c->bit_or(sink, a, b); }
    Bit xor_(Bit a, Bit b) { return c->bit_xor(sink, a, b); }
    Bit ite(Bit s, Bit x, Bit y) { return c->bit_ite(sink, s, x, y); }
    // div_complete_semantics calls this once per result bit, which keeps those bits independent of
    // each other.
    Bit fresh() { return sink->new_atom(); }
    Bits* make() { return c->new_bits(); }
    void release(Bits* v) { c->release_bits(v); }
    Bits* add(Bits const& x, Bits const& y) { return c->word_add(sink, &x, &y); }
    Bits* neg(Bits const& x) { return c->word_neg(sink, &x); }
    Bits* ule(Bits const& x, Bits const& y) { return c->word_ule(sink, &x, &y, l_undef); }
    Bits* ult(Bits const& x, Bits const& y) { return c->word_ult(sink, &x, &y, l_undef); }
    Bit equal(Bits const& x, Bits const& y) { return c->word_equal(sink, &x, &y, l_undef); }
    void word_and(Bits& out, Bits const& x, Bits const& y) { c->word_and(sink, out, &x, &y); }
    Bits* sl(Bits const& x, Bits const& s) { return c->word_sl(sink, &x, &s); }
    Bits* sr(Bits const& x, Bits const& s) { return c->word_sr(sink, &x, &s, false); }
    Bits rounding(IEEEFloat::rounding_mode m) const { return c->fp_rounding(m); }
    outlits show(Bits const& v) const { return outlits{&v}; }
    Bits const& child(Term_ const* t, std::size_t i) { return c->child_bits(t, i); }
    // Replaces release for a finished result: div_hook stores either quotient or remainder and
    // releases only the other.
    void store(Term_ const* t, Bits* v) { c->store(t, v); }
};

} // namespace bv
} // namespace bron

#endif
