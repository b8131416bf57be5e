// Products, quotients, remainders and fp.to_sbv of the graph bit-blaster:
// the shared circuits of word_mul_div.h and word_fp_to_bv.h over conjunctions
// of the clausifier's graph.

#include "theories/bv/word_fp_to_bv.h"
#include "theories/bv/word_mul_div.h"
#include "theories/bv/aig_word_ops.h"

namespace bron {
namespace bv {

void AigWordClausifier::word_mul(Term_ const* t)
{
    // The shared circuit takes its gates from ops, which carries this clausifier, so the nodes it
    // builds land in this graph.
    Ops ops{{this}, this};
    mul_hook(ops, t);
}

void AigWordClausifier::word_mul_by_constant(Term_ const* t)
{
    // Goes straight to the circuit for a constant factor, whereas word_mul goes through mul_hook.
    Ops ops{{this}, this};
    mul_by_constant_hook(ops, t);
}

void AigWordClausifier::word_mul_generic(Term_ const* t)
{
    Ops ops{{this}, this};
    mul_generic_hook(ops, t);
}

void AigWordClausifier::word_udiv(Term_ const* t)
{
    Ops ops{{this}, this};
    // The first flag selects signed division and the second the remainder in place of the
    // quotient; the next three hooks pass the other combinations.
    div_hook(ops, t, false, false);
}

void AigWordClausifier::word_urem(Term_ const* t)
{
    Ops ops{{this}, this};
    div_hook(ops, t, false, true);
}

void AigWordClausifier::word_sdiv(Term_ const* t)
{
    Ops ops{{this}, this};
    div_hook(ops, t, true, false);
}

void AigWordClausifier::word_srem(Term_ const* t)
{
    Ops ops{{this}, this};
    div_hook(ops, t, true, true);
}

// Both results are dereferenced on the way to the shared divider, so neither q nor r may be null
// even when the caller wants just one of them.
void AigWordClausifier::word_udiv_simple(Refs const* a, Refs const* b, Refs* q, Refs* r)
{
    Ops ops{{this}, this};
    udiv_simple(ops, *a, *b, *q, *r);
}

void AigWordClausifier::word_sdiv_simple(Refs const* a, Refs const* b, Refs* q, Refs* r)
{
    Ops ops{{this}, this};
    sdiv_simple(ops, *a, *b, *q, *r);
}

// The divisor b is read-only here; v is handed on by reference and changed in place.
void AigWordClausifier::word_div_complete_semantics(Refs const* b, Refs* v)
{
    Ops ops{{this}, this};
    div_complete_semantics(ops, *b, *v);
}

void AigWordClausifier::fp_to_bv(Term_ const* t)
{
    Ops ops{{this}, this};
    fp_to_bv_hook(ops, t);
}

} // namespace bv
} // namespace bron
