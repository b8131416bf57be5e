#ifndef BRON_ITP_EQ_SUBST_INTERPOLATOR_H
#define BRON_ITP_EQ_SUBST_INTERPOLATOR_H

#include <vector>

#include "theory/theory_lit.h"

namespace bron {

class Term_;
class TermManager;

namespace itp {

class TheoryAtomClassifier;

// An interpolant of a conflict given as A and B literals, by congruence
// closure and substitution: local constants equal to a common term are
// replaced by it until one side says something in common terms only.
class EqSubstInterpolator {
public:
    EqSubstInterpolator(TermManager* m, TheoryAtomClassifier* k) : manager(m), classifier(k) {}

    // From the A side, else the negation of the B side's; null when neither yields one.
    Term_ const* get_interpolant(std::vector<TheoryLit> const& a, std::vector<TheoryLit> const& b);
    // The common consequence of the literals, or null.
    Term_ const* inline_equalities(std::vector<TheoryLit> const& lits);
    // Whether the term is an answer (the literals are not looked at).
    bool check_good(Term_ const* t, std::vector<TheoryLit> const&) const { return t != nullptr; }
    // A constant or a term-ite: a term that substitution may replace.
    bool as_constant(Term_ const* t) const;
    // Lets substitution replace any local term equal to a common one, not
    // only constants: a read of a local write, say, by its common equal. As
    // sound, but it may give another interpolant than the constants alone.
    void set_substitute_any_term(bool on) { any_term = on; }

private:
    TermManager* manager;             // not owned
    TheoryAtomClassifier* classifier; // not owned
    bool any_term = false;
};

} // namespace itp
} // namespace bron

#endif
