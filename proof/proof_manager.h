#ifndef BRON_PROOF_PROOF_MANAGER_H
#define BRON_PROOF_PROOF_MANAGER_H

#include <cstddef>
#include <vector>

#include "foundation/hashtable.h"
#include "terms/fresh_symbols.h"

namespace bron {

class DpllSolver;
class Term_;
class TermManager;
class TheoryManager;

namespace proof {
class Proof;
}

// One node of an exported proof: a term leaf, or a rule name with children.
// Nodes belong to their ProofManager.
class ExternalProof {
public:
    // Unique within the manager, 1, 2, 3... in creation order.
    std::size_t get_id() const { return id; }
    bool is_term() const { return term != nullptr; }
    // The leaf's term; null for an inner node.
    Term_ const* get_term() const { return term; }
    // The rule name; null for a leaf.
    char const* get_name() const { return name; }
    std::size_t get_arity() const { return children.size(); }
    // Child i; null when i is not below the arity.
    ExternalProof* get_child(std::size_t i) const { return i < children.size() ? children[i] : nullptr; }

private:
    friend class ProofManager;
    ExternalProof(std::size_t id, Term_ const* term, char const* name, std::vector<ExternalProof*> children)
        : id(id), term(term), name(name), children(std::move(children))
    {
    }

    std::size_t id;
    Term_ const* term;
    char const* name; // static lifetime, not copied
    std::vector<ExternalProof*> children;
};

// Converts a proof of unsatisfiability into a read-only graph of
// ExternalProof nodes; theory proofs are converted by the theory manager
// and its solvers through the same manager. Owns every node it makes.
class ProofManager {
public:
    // Takes a reference on the root.
    ProofManager(TermManager* tm, DpllSolver* dpll, TheoryManager* theories, proof::Proof* root);
    ~ProofManager();
    ProofManager(ProofManager const&) = delete;
    ProofManager& operator=(ProofManager const&) = delete;

    // The node of the root, converting what is not converted yet.
    ExternalProof* get();
    // The node made for a proof node, or null.
    ExternalProof* find_in_cache(proof::Proof* p) const;
    // The one leaf of a term.
    ExternalProof* get_term_proof(Term_ const* t);
    // A new inner node; the children are copied, the name (static) is not.
    ExternalProof* new_ExternalProof(char const* name, std::size_t n, ExternalProof* const* children);
    // Records the node of a proof node, taking a reference on it.
    void store_in_cache(proof::Proof* p, ExternalProof* node);

    TermManager* get_term_manager() const { return term_manager; }

private:
    // Room in the node list for one more node.
    void make_room();
    // The atom of a variable; a variable without one (a backtrack point's
    // label) stands for itself as a system constant, so that no clause loses
    // the literal and no chain loses the step.
    Term_ const* atom_of(int var);
    // The leaf of a clause literal.
    ExternalProof* literal_leaf(int lit);

    TermManager* term_manager; // not owned
    DpllSolver* dpll;          // not owned
    TheoryManager* theories;   // not owned
    proof::Proof* root;
    std::size_t next_id = 1;
    hsh::HashMap<proof::Proof*, ExternalProof*> cache;
    hsh::HashMap<Term_ const*, ExternalProof*> leaves;
    std::vector<ExternalProof*> nodes;
    FreshSymbols labels;
};

} // namespace bron

#endif
