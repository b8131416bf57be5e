// Products, quotients, remainders and fp.to_sbv of the gate-level
// bit-blaster: the shared circuits of word_mul_div.h and word_fp_to_bv.h over
// gates that write their clauses into the sink.

#include "theories/bv/word_fp_to_bv.h"
#include "theories/bv/word_mul_div.h"
#include "theories/bv/word_ops.h"

namespace bron {
namespace bv {

// Binds the shared arithmetic circuits to this clausifier. Each method builds a local Ops from the
// clausifier and the sink of the call, then passes it to one circuit template, so the clauses go
// to that sink. The hooks pass a term on, while the simple dividers and the zero-divisor step work
// on bare bit vectors.
void WordClausifier::word_mul(ClauseSink* sink, Term_ const* t)
{
    Ops ops{{this}, this, sink};
    mul_hook(ops, t);
}

void WordClausifier::word_mul_by_constant(ClauseSink* sink, Term_ const* t)
{
    Ops ops{{this}, this, sink};
    mul_by_constant_hook(ops, t);
}

void WordClausifier::word_mul_generic(ClauseSink* sink, Term_ const* t)
{
    Ops ops{{this}, this, sink};
    mul_generic_hook(ops, t);
}

// The two flags of div_hook choose the signed form and the remainder, in that order; the four
// division hooks differ in nothing else.
void WordClausifier::word_udiv(ClauseSink* sink, Term_ const* t)
{
    Ops ops{{this}, this, sink};
    div_hook(ops, t, false, false);
}

void WordClausifier::word_urem(ClauseSink* sink, Term_ const* t)
{
    Ops ops{{this}, this, sink};
    div_hook(ops, t, false, true);
}

void WordClausifier::word_sdiv(ClauseSink* sink, Term_ const* t)
{
    Ops ops{{this}, this, sink};
    div_hook(ops, t, true, false);
}

void WordClausifier::word_srem(ClauseSink* sink, Term_ const* t)
{
    Ops ops{{this}, this, sink};
    div_hook(ops, t, true, true);
}

// No term is passed, so the circuit writes to the caller's q and r, and caching them is left to
// the caller.
void WordClausifier::word_udiv_simple(ClauseSink* sink, Bits const* a, Bits const* b, Bits* q, Bits* r)
{
    Ops ops{{this}, this, sink};
    udiv_simple(ops, *a, *b, *q, *r);
}

void WordClausifier::word_sdiv_simple(ClauseSink* sink, Bits const* a, Bits const* b, Bits* q, Bits* r)
{
    Ops ops{{this}, this, sink};
    sdiv_simple(ops, *a, *b, *q, *r);
}

void WordClausifier::word_div_complete_semantics(ClauseSink* sink, Bits const* b, Bits* v)
{
    Ops ops{{this}, this, sink};
    div_complete_semantics(ops, *b, *v);
}

void WordClausifier::fp_to_bv(ClauseSink* sink, Term_ const* t)
{
    Ops ops{{this}, this, sink};
    fp_to_bv_hook(ops, t);
}

} // namespace bv
} // namespace bron
