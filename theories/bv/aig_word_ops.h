/*
 * Adapts the graph bit-blaster to the interface that circuits written once for several back ends
 * expect. A circuit works on bits and words through this struct, and each call goes on to the
 * clausifier it points to or to its graph. The pointer c has no default and must be set before any
 * member other than not_ is used.
 */
#ifndef BRON_THEORIES_BV_AIG_WORD_OPS_H
#define BRON_THEORIES_BV_AIG_WORD_OPS_H

// The graph primitives under the names the shared arithmetic circuits use
// (word_mul_div.h, word_fp_to_bv.h): every gate is a composition of
// conjunctions, folded and shared by the manager.

#include "theories/bv/aig_circuits.h"
#include "theories/bv/aig_word_clausifier.h"

namespace bron {
namespace bv {

struct AigWordClausifier::Ops : OpsBase {
    typedef unsigned long Bit;
    typedef AigWordClausifier::Refs Bits;

    AigWordClausifier* c;

    Bit f() const { return c->aig.aig_false(); }
    Bit t() const { return c->aig.aig_true(); }
    Bit not_(Bit a) const { return AigManager::aig_not(a); }
    Bit and_(Bit a, Bit b) { return c->aig.aig_and(a, b); }
    Bit or_(Bit a, Bit b) { return aig_or(c->aig, a, b); }
    Bit xor_(Bit a, Bit b) { return aig_xor(c->aig, a, b); }
    Bit ite(Bit s, Bit x, Bit y) { return aig_ite(c->aig, s, x, y); }
    Bit fresh() { return c->fresh_input(); }
    // A vector from make, or from an operation returning a pointer, is the circuit's to give to
    // release or store.
    Bits* make() { return c->new_refs(); }
    void release(Bits* v) { c->release_refs(v); }
    Bits* add(Bits const& x, Bits const& y) { return c->word_add(x, y); }
    Bits* neg(Bits const& x) { return c->word_neg(x); }
    Bits* ule(Bits const& x, Bits const& y) { return c->word_ule(x, y); }
    Bits* ult(Bits const& x, Bits const& y) { return c->word_ult(x, y); }
    // Returns a bare bit, whereas ule and ult return a one-element vector that needs releasing.
    Bit equal(Bits const& x, Bits const& y) { return aig_word_equal(c->aig, x, y); }
    void word_and(Bits& out, Bits const& x, Bits const& y) { aig_word_and(c->aig, out, x, y); }
    Bits* sl(Bits const& x, Bits const& s) { return c->word_sl(x, s); }
    // The false makes this the logical shift, filling with zeros.
    Bits* sr(Bits const& x, Bits const& s) { return c->word_sr(x, s, false); }
    Bits rounding(IEEEFloat::rounding_mode m) const { return c->fp_rounding(m); }
    outaiglist show(Bits const& v) const { return outaiglist{&c->aig, &v}; }
    Bits const& child(Term_ const* t, std::size_t i) { return c->child_refs(t, i); }
    void store(Term_ const* t, Bits* v) { c->store(t, v); }
};

} // namespace bv
} // namespace bron

#endif
