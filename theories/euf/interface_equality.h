// The equality atom of two interface terms, the same whichever solver asks.
#ifndef BRON_THEORIES_EUF_INTERFACE_EQUALITY_H
#define BRON_THEORIES_EUF_INTERFACE_EQUALITY_H

#include <vector>

#include "terms/term_simplifier.h"

namespace bron {

class Term_;
class TermManager;

// Orders the two sides of an equality canonically while it is built: an
// uninterpreted side before a number, otherwise the smaller term id first;
// decides equalities of identical terms and of two numbers at once.
class InterfaceEqSimplifier : public TermSimplifier {
public:
    explicit InterfaceEqSimplifier(TermManager* tm) : tm_(tm) {}
    // The ordered equality (or true/false); other applications unchanged.
    Term_ const* operator()(Symbol const* s, std::vector<Term_ const*>& args) override;

private:
    TermManager* tm_;
};

// The atom a = b in canonical form (see InterfaceEqSimplifier), or the true
// or false term when it is decided at once.
Term_ const* make_interface_equality(TermManager* tm, Term_ const* a, Term_ const* b);

} // namespace bron

#endif
