#ifndef BRON_ITP_THEORY_ATOM_CLASSIFIER_H
#define BRON_ITP_THEORY_ATOM_CLASSIFIER_H

#include <string>
#include <vector>

#include "dpll/clause.h"
#include "foundation/hashtable.h"

namespace bron {

class Symbol;
class Term_;
class TermManager;

namespace itp {

class AtomClassifier;

// The A/B view of one theory lemma for a theory interpolator: the symbols
// and terms of each side, filled from the lemma's clause, from atoms added
// explicitly and from split interface equalities, and the classification
// of terms, atoms and symbols against them.
class TheoryAtomClassifier {
public:
    // The side of a term, atom or symbol.
    enum status { A_LOCAL = 0, B_LOCAL = 1, AB_COMMON = 2, AB_MIXED = 3, UNKNOWN = 4 };

    // Empty sides over the query's classifier, with true common to both.
    explicit TheoryAtomClassifier(AtomClassifier* classifier);

    // Puts a term on one side (its variable, when it has one, too).
    void add_A_atom(Term_ const* t) { add_side_atom(t, true); }
    void add_B_atom(Term_ const* t) { add_side_atom(t, false); }
    // Puts the atom of a variable on its side.
    void add_atom(int var) { do_add_atom(var, nullptr); }
    // The same; a mixed atom's subterms go to mixed when it is given.
    void do_add_atom(int var, std::vector<Term_ const*>* mixed);
    // Adds t and its subterms (a term-ite as a whole) to one side's sets.
    void do_add_term(Term_ const* t, hsh::HashSet<Symbol const*>& symbols, hsh::HashSet<Term_ const*>& terms);
    // Takes in the atoms of a theory lemma; with split, also splits its mixed
    // interface equalities.
    void add_clause(dpll::Clause const& clause, bool split);
    // Where an atom both sides hold goes: B by default; A when the Boolean
    // labelling colours such atoms A, so that the lemma's interpolant keeps
    // the invariant the resolution steps rely on.
    void set_common_atoms_to_A(bool on) { common_to_A = on; }
    // Splits one AB-mixed equality between the sides.
    void add_mixed_interface_equality(int var);

    // The side of a term; interpreted symbols count only with the flag.
    status classify(Term_ const* t, bool interpreted) const;
    // The side of a term or symbol as recorded.
    status classify_atom(Term_ const* t) const;
    status classify_symbol(Symbol const* s) const;
    // The side of two things together: mixed wins, then unknown; common
    // yields to the other; A with B is unknown.
    static status combine(status x, status y)
    {
        if (x == AB_MIXED || y == AB_MIXED) {
            return AB_MIXED;
        }
        if (x == UNKNOWN || y == UNKNOWN) {
            return UNKNOWN;
        }
        if (x == AB_COMMON) {
            return y;
        }
        return y == AB_COMMON || x == y ? x : UNKNOWN;
    }
    // Whether t speaks only of symbols both partitions of the query share
    // (the lemma's own sides may know fewer of them).
    bool is_shared(Term_ const* t) const;
    bool is_A_colorable(status s) const { return s == A_LOCAL || s == AB_COMMON; }
    bool is_B_colorable(status s) const { return s == B_LOCAL || s == AB_COMMON; }
    // The same sides swapped.
    TheoryAtomClassifier flip() const;
    // The name of a status.
    std::string to_str(status s) const;
    // The sides, to standard output.
    void debug_dump() const;

private:
    Term_ const* term_of(int var) const;
    void add_side_atom(Term_ const* t, bool A);
    // Visits every distinct subterm of t once; a term-ite ends its branch.
    template <typename Visit>
    void walk(Term_ const* t, Visit visit) const;

    AtomClassifier* classifier; // not owned
    TermManager* manager;
    hsh::HashSet<Symbol const*> A_symbols;
    hsh::HashSet<Term_ const*> A_terms;
    hsh::HashSet<Symbol const*> B_symbols;
    hsh::HashSet<Term_ const*> B_terms;
    bool common_to_A = false;
    mutable std::vector<Term_ const*> stack;
    mutable hsh::HashSet<Term_ const*> visited;
};

} // namespace itp
} // namespace bron

#endif
