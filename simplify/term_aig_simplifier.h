#ifndef BRON_SIMPLIFY_TERM_AIG_SIMPLIFIER_H
#define BRON_SIMPLIFY_TERM_AIG_SIMPLIFIER_H

// Simplifies the Boolean structure of a formula by a round trip through an
// and-inverter graph: structural hashing and the graph's local folding do
// the work, every non-connective term is an input.

#include <string>

#include "aig/aig_manager.h"
#include "foundation/hashtable.h"
#include "terms/term_manager.h"

namespace bron {

// Converts between Boolean terms and graph references; keeps its atom table.
class TermAigSimplifier {
public:
    // Raised for a variable number this simplifier never handed out.
    BRON_NESTED_ERROR(error);

    // With a null graph manager, makes one and owns it.
    TermAigSimplifier(TermManager* tm, AigManager* aig);
    ~TermAigSimplifier();
    TermAigSimplifier(TermAigSimplifier const&) = delete;
    TermAigSimplifier& operator=(TermAigSimplifier const&) = delete;

    // The graph of a Boolean term.
    unsigned long term2aig(Term_ const* t);
    // The term of a graph reference, over AND, OR, NOT and the atoms.
    Term_ const* aig2term(unsigned long r);
    // The round trip.
    Term_ const* operator()(Term_ const* t) { return aig2term(term2aig(t)); }
    // The input of an atom, made on first use.
    unsigned long aig_var(Term_ const* t);
    // The atom of a variable number this simplifier handed out.
    Term_ const* aig_term(int n) const;
    // The graph text of r, then one "n --> atom" line per variable.
    std::string aig2str(unsigned long r) const;
    // The graph manager in use.
    AigManager* get_aig_manager() const { return aig; }

private:
    TermManager* manager; // not owned
    hsh::HashMap<int, Term_ const*> var_to_term;
    hsh::HashMap<Term_ const*, int> term_to_var;
    AigManager* aig;
    int next_var = 1; // 0 is the graph's constant
    bool owns_aig;
};

} // namespace bron

#endif
