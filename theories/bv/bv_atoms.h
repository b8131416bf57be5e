#ifndef BRON_THEORIES_BV_BV_ATOMS_H
#define BRON_THEORIES_BV_BV_ATOMS_H

// Which terms the bit-vector back ends take as atoms and which they see as
// alien, in one place so that the eager and lazy back ends agree.

namespace bron {

class Term_;
class TermManager;

namespace bv {

// Whether t is a bit-vector comparison or an equality of bit-vectors.
bool is_bv_predicate(TermManager* tm, Term_ const* t);
// For a term other than an equality or a connective: false for bit-vector
// operators and conversions to bit-vectors, and for bit-vector constants,
// term if-then-elses and numerals; true for everything else.
bool is_alien_bv_term(TermManager* tm, Term_ const* t);

} // namespace bv
} // namespace bron

#endif
