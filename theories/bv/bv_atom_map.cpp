// The lazy bit-vector solver's atom map.

#include "theories/bv/bv_atom_map.h"

#include <algorithm>

#include "foundation/logger.h"
#include "terms/term.h"

namespace bron {
namespace bv {
namespace lazy {

void AtomMap::add_atom(Term_ const* atom, BvLit lit)
{
    auto it = atom_to_lit.find(atom);
    if (it != atom_to_lit.end()) {
        // The first encoding stays: the inner engine's clauses speak of it.
        if (it->second != lit && logger != nullptr) {
            (*logger)("BV") << loglevel(1) << "Atom : " << atom->to_str()
                            << ": already seen with a different clausification" << endlog;
        }
        return;
    }
    atom_to_lit[atom] = lit;
    // The sign is dropped here: literals 5 and -5 both give variable 3.
    int const v = var_of(lit);
    var_to_atom[v] = atom;
    max_var = std::max(max_var, v);
}

// The highest index max_var stays as it is, even when the removed atom held it.
void AtomMap::remove_atom(Term_ const* atom)
{
    auto it = atom_to_lit.find(atom);
    if (it == atom_to_lit.end()) {
        return;
    }
    // The variable entry goes first, while the iterator that supplies its literal is still valid.
    var_to_atom.erase(var_of(it->second));
    atom_to_lit.erase(atom);
}

BvLit AtomMap::lit_of(Term_ const* atom) const
{
    auto it = atom_to_lit.find(atom);
    return it == atom_to_lit.end() ? l_undef : it->second;
}

Term_ const* AtomMap::atom_of(int v) const
{
    auto it = var_to_atom.find(v);
    return it == var_to_atom.end() ? nullptr : it->second;
}

void AtomMap::push_backtrack_point() { max_var_stack.push_back(max_var); }

// Pops one saved mark; without one it does nothing. If the mark is 4, atoms on variables 5 and 7
// go and one on 4 stays.
void AtomMap::pop_backtrack_point()
{
    if (max_var_stack.empty()) {
        return;
    }
    max_var = max_var_stack.back();
    max_var_stack.pop_back();
    // The variables are collected first because erasing during the loop could invalidate its
    // iterator.
    std::vector<int> gone;
    for (auto const& entry : var_to_atom) {
        if (entry.first > max_var) {
            gone.push_back(entry.first);
        }
    }
    for (int v : gone) {
        auto it = var_to_atom.find(v);
        // The atom is read from this entry, so the entry must be erased last.
        atom_to_lit.erase(it->second);
        var_to_atom.erase(v);
    }
}

} // namespace lazy
} // namespace bv
} // namespace bron
