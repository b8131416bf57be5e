// Finding the terms that solvers of both groups reason about, while the
// atoms are told to the theory manager.
#ifndef BRON_THEORY_INTERFACE_TERMS_H
#define BRON_THEORY_INTERFACE_TERMS_H

#include <cstddef>
#include <vector>

#include "foundation/hashtable.h"
#include "terms/term_visitor.h"
#include "theory/theory_manager.h"

namespace bron {

// The term walk's callback: records solver-group marks, argument positions,
// constant equalities and interface terms of one atom on the manager's
// combination trail.
class TheoryManager::InterfaceTermDetector {
public:
    explicit InterfaceTermDetector(TheoryManager* owner);
    InterfaceTermDetector(InterfaceTermDetector const&) = delete;
    InterfaceTermDetector& operator=(InterfaceTermDetector const&) = delete;

    // Prepares one update: empties the findings, takes the trail length and
    // the two solver groups.
    void init();
    // 1: skip the term's arguments, 2: enter them.
    int visit(Term_ const* t, bool preorder);
    // Spreads group marks along the constant equalities.
    void update_const_eqs();
    // Walks one atom (after init).
    void walk(Term_ const* atom) { visitor.visit(atom, true); }

    // Interface terms found by the current update, in order.
    std::vector<Term_ const*> new_interface_terms;
    // Constant equalities recorded by the current update.
    hsh::HashSet<Term_ const*> new_const_eqs;
    // Trail length when the update began.
    std::size_t trail_mark = 0;
    std::vector<TheorySolver*> euf_group;
    std::vector<TheorySolver*> other_group;

private:
    // Inserts c into the interface terms (frame and announcement when new).
    void add_interface_term(Term_ const* c);
    // Sets bit g of c's groups (with a frame) when clear.
    void mark_group(Term_ const* c, unsigned g);
    // Records a constant equality with its frame.
    void add_const_eq(Term_ const* e);
    // The first solver of group g that owns t, or null.
    TheorySolver* owner_in(unsigned g, Term_ const* t) const;
    bool is_const_or_ite(Term_ const* t) const;
    std::uint16_t count_of(Term_ const* t) const;

    TheoryManager* owner;
    TermVisitor<InterfaceTermDetector> visitor;
};

} // namespace bron

#endif
