// Conversion of E-graph proofs into the external proof format: a walk over
// the proof DAG, children first, with an explicit stack so that deep
// transitivity chains cannot overflow the call stack, memoised through the
// proof manager's cache so that a shared node is converted once. It is
// written against the manager's four operations (find_in_cache,
// store_in_cache, get_term_proof, new_ExternalProof) so that it serves the
// proof manager of the environment as well as a test's.
#ifndef BRON_THEORIES_EUF_EUF_EXTERNAL_PROOF_H
#define BRON_THEORIES_EUF_EUF_EXTERNAL_PROOF_H

#include <cstddef>
#include <vector>

#include "foundation/exception.h"
#include "theories/euf/euf_proof.h"

namespace bron {
namespace euf {

class ExternalProofExport {
public:
    // A step without an external rule inside a proof (a numeric relation, a
    // dynamic Ackermann lemma, a null step, another theory's proof):
    // exporting the proof without it would hand out a proof that proves
    // nothing.
    BRON_NESTED_ERROR(error);

    // The external node of `root`; `true_term` stands for an argument pair of
    // identical terms in a congruence. A dynamic Ackermann lemma or a numeric
    // relation conflict as the root has none: the theory lemma stands by its
    // clause alone, as the lemmas of solvers without an export do.
    template <class Manager>
    static auto run(Manager* manager, proof::Proof* root, Term_ const* true_term)
        -> decltype(manager->get_term_proof(true_term))
    {
        typedef decltype(manager->get_term_proof(true_term)) Node;
        if (dynamic_cast<EqDynAck*>(root) != nullptr || dynamic_cast<EqNumericRel*>(root) != nullptr) {
            return nullptr;
        }
        std::vector<proof::Proof*> stack{root};
        std::vector<Node> children;
        while (!stack.empty()) {
            proof::Proof* n = stack.back();
            if (n == nullptr) {
                throw error("EUF proof with a missing step");
            }
            if (manager->find_in_cache(n) != nullptr) {
                stack.pop_back();
                continue;
            }
            // Children without a node are pushed; the node waits for them.
            std::size_t waiting = stack.size();
            children.clear();
            auto need = [&](proof::Proof* c) {
                if (c == nullptr) {
                    throw error("EUF proof with a missing step");
                }
                Node x = manager->find_in_cache(c);
                if (x == nullptr) {
                    stack.push_back(c);
                }
                children.push_back(x);
            };
            char const* rule = nullptr;
            if (auto* h = dynamic_cast<EqHyp*>(n)) {
                rule = "euf-hyp";
                children.push_back(manager->get_term_proof(h->atom));
            } else if (auto* t = dynamic_cast<EqTrans*>(n)) {
                rule = "euf-trans";
                for (EqProof* s : t->steps) {
                    need(s);
                }
            } else if (auto* c = dynamic_cast<EqCongr*>(n)) {
                rule = "euf-congr";
                for (EqProof* a : c->args) {
                    if (a == nullptr) {
                        children.push_back(manager->get_term_proof(true_term));
                    } else {
                        need(a);
                    }
                }
            } else if (auto* q = dynamic_cast<EqNeq*>(n)) {
                rule = "euf-neq";
                children.push_back(manager->get_term_proof(q->atom));
                need(q->proof);
            } else if (auto* r = dynamic_cast<EqNumericNeq*>(n)) {
                rule = "euf-numneq";
                children.push_back(manager->get_term_proof(r->left));
                children.push_back(manager->get_term_proof(r->right));
                need(r->proof);
            } else if (dynamic_cast<EqNumericRel*>(n) != nullptr) {
                throw error("no external proof rule for a numeric relation conflict (EqNumericRel)");
            } else if (dynamic_cast<EqDynAck*>(n) != nullptr) {
                throw error("no external proof rule for a dynamic Ackermann lemma (EqDynAck)");
            } else {
                throw error("not an EUF proof step");
            }
            if (stack.size() != waiting) {
                continue;
            }
            stack.pop_back();
            manager->store_in_cache(n, manager->new_ExternalProof(rule, children.size(), children.data()));
        }
        return manager->find_in_cache(root);
    }
};

} // namespace euf
} // namespace bron

#endif
