// The export of a proof of unsatisfiability: each internal node converted
// once (a cache keyed by node), each term one leaf, the DPLL part walked
// with an explicit stack so that deep proofs need no recursion.
#include "proof/proof_manager.h"

#include "dpll/dpll_proof.h"
#include "dpll/dpll_solver.h"
#include "proof/proof_walk.h"
#include "terms/term_manager.h"
#include "theory/theory_manager.h"

namespace bron {

// Turns a resolution proof into a graph of exported nodes. The walk in get starts at the root and
// converts a chain only after its premises; clauses become lists of term leaves, and theory proofs
// are handed to the theory manager together with this object. The cache maps proof nodes to their
// results and the leaf table maps terms to theirs, so shared parts of the proof stay shared in the
// export. The node list is what owns the exported nodes.
ProofManager::ProofManager(TermManager* tm, DpllSolver* d, TheoryManager* t, proof::Proof* r)
    : term_manager(tm), dpll(d), theories(t), root(r)
{
    root->retain();
}

ProofManager::~ProofManager()
{
    proof::Proof::release(root);
    // Each cache key carries the one reference that store_in_cache took.
    for (auto const& entry : cache) {
        proof::Proof::release(entry.first);
    }
    // Nodes share children, so deletion goes through the flat list, which holds each node once,
    // and not through the graph.
    for (ExternalProof* n : nodes) {
        delete n;
    }
}

ExternalProof* ProofManager::find_in_cache(proof::Proof* p) const
{
    auto found = cache.find(p);
    return found == cache.end() ? nullptr : found->second;
}

void ProofManager::make_room()
{
    // Room is made before a node is allocated, so that recording it cannot
    // fail and leak it; growing geometrically keeps that linear.
    if (nodes.size() == nodes.capacity()) {
        nodes.reserve(2 * nodes.size() + 16);
    }
}

ExternalProof* ProofManager::get_term_proof(Term_ const* t)
{
    auto found = leaves.find(t);
    if (found != leaves.end()) {
        return found->second;
    }
    make_room();
    ExternalProof* leaf = new ExternalProof(next_id++, t, nullptr, {});
    nodes.push_back(leaf);
    leaves.insert(std::make_pair(t, leaf));
    return leaf;
}

ExternalProof* ProofManager::new_ExternalProof(char const* name, std::size_t n, ExternalProof* const* children)
{
    make_room();
    ExternalProof* node = new ExternalProof(next_id++, nullptr, name, std::vector<ExternalProof*>(children, children + n));
    nodes.push_back(node);
    return node;
}

void ProofManager::store_in_cache(proof::Proof* p, ExternalProof* node)
{
    // Only a first insertion takes a reference, matching the single release per entry in the
    // destructor; a second call leaves the earlier node in place. The reference also keeps the
    // key's address from being reused by another proof node while the cache lives.
    if (cache.insert(std::make_pair(p, node)).second) {
        p->retain();
    }
}

Term_ const* ProofManager::atom_of(int v)
{
    std::vector<Term_ const*> const& terms = dpll->var_to_term();
    // A variable beyond the table and one with a null entry are treated alike: both get a label
    // constant.
    Term_ const* atom = v >= 0 && static_cast<std::size_t>(v) < terms.size() ? terms[v] : nullptr;
    if (atom == nullptr) {
        atom = term_manager->make_constant(
            labels.declare(term_manager, ".label" + std::to_string(v), term_manager->get_bool_type()));
    }
    return atom;
}

ExternalProof* ProofManager::literal_leaf(int lit)
{
    Term_ const* atom = atom_of(dpll::var(lit));
    return get_term_proof(dpll::sign(lit) != 0 ? term_manager->make_not(atom) : atom);
}

ExternalProof* ProofManager::get()
{
    std::vector<proof::Proof*> stack{root};
    std::vector<ExternalProof*> children;
    auto clause_leaves = [&](dpll::Clause const& c) {
        children.clear();
        for (dpll::Lit l : c) {
            children.push_back(literal_leaf(l));
        }
    };
    while (!stack.empty()) {
        proof::Proof* n = stack.back();
        // A premise shared by several chains can be on the stack more than once; later copies are
        // discarded here.
        if (find_in_cache(n) != nullptr) {
            stack.pop_back();
            continue;
        }
        if (auto* hyp = dynamic_cast<dpll::proof::ClauseHyp*>(n)) {
            stack.pop_back();
            clause_leaves(*hyp->clause);
            store_in_cache(n, new_ExternalProof("clause-hyp", children.size(), children.data()));
        } else if (auto* chain = dynamic_cast<dpll::proof::BooleanResolutionChain*>(n)) {
            // The chain stays on the stack below its premises and is looked at again once they are
            // cached, so the lookups further down find a node.
            if (proof::push_unfinished_premises(chain, stack,
                                                [this](proof::Proof* p) { return find_in_cache(p) != nullptr; })) {
                continue;
            }
            stack.pop_back();
            children.clear();
            children.push_back(find_in_cache(chain->first));
            // Children alternate after the first premise: pivot atom, then premise. A chain of two
            // steps thus gets five children. The atom is stored without the pivot's sign.
            for (auto const& step : chain->chain) {
                children.push_back(get_term_proof(atom_of(dpll::var(step.first))));
                children.push_back(find_in_cache(step.second));
            }
            store_in_cache(n, new_ExternalProof("res-chain", children.size(), children.data()));
        } else if (auto* lemma = dynamic_cast<dpll::proof::TheoryLemma*>(n)) {
            stack.pop_back();
            clause_leaves(*lemma->clause);
            std::vector<ExternalProof*> literals = children;
            ExternalProof* theory = lemma->theory_proof != nullptr && theories != nullptr
                                        ? theories->get_external_proof(this, lemma->theory_proof)
                                        : nullptr;
            // A lemma of three literals has three children, or four when a theory proof was
            // converted; the theory node comes last.
            if (theory != nullptr) {
                literals.push_back(theory);
            }
            store_in_cache(n, new_ExternalProof("theory-lemma", literals.size(), literals.data()));
        } else {
            // A null premise ends here too, since the casts of a null pointer all give null.
            throw Exception("proof export: unexpected proof node");
        }
    }
    return find_in_cache(root);
}

} // namespace bron
