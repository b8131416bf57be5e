// The equality atom of two interface terms, the same whichever solver asks.
#ifndef BRON_THEORIES_EUF_INTERFACE_EQUALITY_H
#define BRON_THEORIES_EUF_INTERFACE_EQUALITY_H

namespace bron {

class Term_;
class TermManager;

// The atom a = b with its sides in a canonical order (smaller term id
// first); the true term for identical sides.
Term_ const* make_interface_equality(TermManager* tm, Term_ const* a, Term_ const* b);

} // namespace bron

#endif
