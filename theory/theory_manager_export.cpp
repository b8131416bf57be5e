// The exported form of theory proofs: a combination chain becomes a
// "nelson-oppen" node here; every other proof is exported by its solver.
#include <vector>

#include "dpll/dpll_proof.h"
#include "proof/proof_manager.h"
#include "theories/euf/interface_equality.h"
#include "theory/theory_combination_chain.h"
#include "theory/theory_manager.h"

namespace bron {

// Recurses through nested combination chains, with tp->proof rather than the wrapper as the cache
// key. A null result means there is no export, and one null piece makes the whole enclosing chain
// null. tp itself must not be null.
ExternalProof* TheoryManager::get_external_proof(ProofManager* manager, dpll::proof::TheoryProof* tp)
{
    proof::Proof* p = tp->proof;
    if (ExternalProof* done = manager->find_in_cache(p)) {
        return done;
    }
    if (auto* chain = dynamic_cast<proof::TheoryCombinationChain*>(p)) {
        std::vector<ExternalProof*> children;
        ExternalProof* base = chain->base != nullptr ? get_external_proof(manager, chain->base) : nullptr;
        if (base == nullptr) {
            return nullptr;
        }
        children.push_back(base);
        for (auto const& step : chain->chain) {
            // Each step adds two children, the equality's term proof and then the step's own
            // proof, after the base at index 0; a chain of two steps gives 1 + 2 * 2 = 5 children.
            children.push_back(manager->get_term_proof(
                make_interface_equality(manager->get_term_manager(), step.first->first, step.first->second)));
            ExternalProof* sub = step.second != nullptr ? get_external_proof(manager, step.second) : nullptr;
            if (sub == nullptr) {
                return nullptr;
            }
            children.push_back(sub);
        }
        return manager->new_ExternalProof("nelson-oppen", children.size(), children.data());
    }
    if (tp->solver != nullptr) {
        return tp->solver->get_external_proof(manager, p);
    }
    // Reached by a proof with neither chain nor solver.
    return nullptr;
}

} // namespace bron
