#ifndef BRON_THEORIES_BV_BV_ATOM_MAP_H
#define BRON_THEORIES_BV_BV_ATOM_MAP_H

// The two-way map of the lazy bit-vector solver between the atoms it has
// bit-blasted and the inner SAT engine's literals that stand for them. The way
// back (variable to atom) turns the inner engine's final conflict into theory
// literals, so each variable stands for at most one atom; the lazy solver
// keeps that invariant. Backtrack points drop the atoms on variables made
// after the push.

#include <vector>

#include "foundation/hashtable.h"
#include "terms/term.h"
#include "theories/bv/bv_lit.h"

namespace bron {

class Logger;

namespace bv {
namespace lazy {

// Atom to inner literal and inner variable index to atom.
class AtomMap {
public:
    // Both maps empty, no logger.
    AtomMap() = default;

    // The logger of the warning add_atom may write.
    void set_logger(Logger* l) { logger = l; }
    // Maps a new atom to lit; an atom mapped to another literal keeps it (logged).
    void add_atom(Term_ const* atom, BvLit lit);
    // Drops a mapped atom from both maps; an unmapped one is ignored.
    void remove_atom(Term_ const* atom);
    // Saves the highest variable index entered so far.
    void push_backtrack_point();
    // Drops the atoms whose variable index exceeds the saved one.
    void pop_backtrack_point();

    // Whether atom is mapped.
    bool has_atom(Term_ const* atom) const { return atom_to_lit.find(atom) != atom_to_lit.end(); }
    // The literal of a mapped atom; 0 when unmapped.
    BvLit lit_of(Term_ const* atom) const;
    // The atom on variable index v (-1 for the constants), or null.
    Term_ const* atom_of(int v) const;
    // Whether no atom is mapped.
    bool empty() const { return atom_to_lit.empty(); }
    // The number of mapped atoms.
    std::size_t size() const { return atom_to_lit.size(); }
    // The highest variable index entered since construction or the last pop.
    int get_max_var() const { return max_var; }

    // The variable index of a literal; -1 for the two constants.
    static int var_of(BvLit b) { return std::abs(b) - 2; }

private:
    hsh::HashMap<Term_ const*, BvLit> atom_to_lit;
    hsh::HashMap<int, Term_ const*> var_to_atom;
    std::vector<int> max_var_stack;
    int max_var = 0;
    Logger* logger = nullptr; // not owned
};

} // namespace lazy
} // namespace bv
} // namespace bron

#endif
