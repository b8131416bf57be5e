// Arrays indexed by Booleans: an index term is a formula, whose value is the
// search's truth value of its atoms combined through its connectives. The
// atoms are what a lemma may speak of: a connective put into a lemma would
// become a fresh variable the search knows nothing about.
#ifndef BRON_THEORIES_ARR_BOOL_INDEX_VALUES_H
#define BRON_THEORIES_ARR_BOOL_INDEX_VALUES_H

#include <vector>

#include "theory/theory_lit.h"

namespace bron {

class Term_;
class TermManager;

namespace arr {

class ModelComputer;

// The truth values of Boolean index terms in the current model.
class BoolIndexValues {
public:
    // Values over the manager and the computer of the atoms' truth values (neither owned).
    BoolIndexValues(TermManager* tm, ModelComputer* computer) : tm(tm), computer(computer) { }

    // The true or false term k evaluates to, or null when an atom it needs has no value.
    Term_ const* value(Term_ const* k);
    // Appends literals true in the model whose conjunction gives k its value (which must be known).
    void explain(Term_ const* k, std::vector<TheoryLit>& out);
    // Appends the atoms of k that have no truth value.
    void undecided_atoms(Term_ const* k, std::vector<Term_ const*>& out);

private:
    // Whether t is one of the connectives not, and, or, iff.
    bool is_connective(Term_ const* t) const;
    // The atom's truth value as a bool into v; false when it has none.
    bool atom_value(Term_ const* a, bool& v);
    // k's value into v; false when it has none.
    bool eval(Term_ const* k, bool& v);
    // Appends the literals that give k the value v.
    void explain_as(Term_ const* k, bool v, std::vector<TheoryLit>& out);

    TermManager* tm;
    ModelComputer* computer;
};

} // namespace arr
} // namespace bron

#endif
