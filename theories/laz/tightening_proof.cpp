// Rewrites a simplex conflict proof bottom-up so that every hypothesis on a
// bound derived by equality substitution becomes a tightening node naming the
// equalities and the original bound it came from.
#include "theories/la/linear_term_mapper.h"
#include "theories/laz/laz_proof.h"
#include "theories/laz/laz_solver.h"

namespace bron {
namespace laz {

// Walks the proof from root with an explicit stack and stores an image of each node in
// proof_rewrite_memo once its premises have theirs, so a shared subproof is rewritten once.
// Hypotheses listed in subst_sources turn into tightening nodes, other hypotheses stay as they
// are, and inner nodes are rebuilt around the images. The memo holds one reference to each image
// until the end, so a new parent needs a further one. The call consumes the caller's reference to
// root and returns a proof the caller owns; an unknown node type throws.
proof::Proof* Solver::get_tightening_proof(proof::Proof* root)
{
    // A call that ended in the exception below leaves its images here, so their references are
    // dropped before the memo is reused.
    for (auto& kv : proof_rewrite_memo) {
        proof::Proof::release(kv.second);
    }
    proof_rewrite_memo.clear();
    const int mark = mapper->next_var_;
    auto image = [this](proof::Proof* p) -> proof::Proof* {
        auto found = proof_rewrite_memo.find(p);
        return found != proof_rewrite_memo.end() ? found->second : nullptr;
    };
    std::vector<proof::Proof*> stack{root};
    while (!stack.empty()) {
        proof::Proof* n = stack.back();
        if (n != nullptr && image(n) != nullptr) {
            stack.pop_back();
            continue;
        }
        if (auto* comb = dynamic_cast<la::LaComb*>(n)) {
            proof::Proof* a = image(comb->premise1);
            proof::Proof* b = image(comb->premise2);
            if (a == nullptr) {
                stack.push_back(comb->premise1);
            }
            if (b == nullptr) {
                stack.push_back(comb->premise2);
            }
            if (a != nullptr && b != nullptr) {
                stack.pop_back();
                a->retain();
                b->retain();
                // The coefficients are copied because releasing root at the end may take the old
                // node with it; a null one stays null.
                proof_rewrite_memo[n] = new la::LaComb(comb->coeff1 != nullptr ? new QNumber(*comb->coeff1) : nullptr, a,
                                                       comb->coeff2 != nullptr ? new QNumber(*comb->coeff2) : nullptr, b,
                                                       0, 0, 0);
            }
        } else if (auto* hyp = dynamic_cast<la::LaHyp*>(n)) {
            stack.pop_back();
            auto src = subst_sources.find(hyp->constraint);
            if (src != subst_sources.end()) {
                auto const& data = tightening_data[hyp->constraint];
                proof_rewrite_memo[n] = new LaZTighteningProof(src->second, data.second, data.first, mapper->next_var_++);
            } else {
                // The node is its own image: this reference pays for the release in the memo loop.
                n->retain();
                proof_rewrite_memo[n] = n;
            }
        } else if (auto* neq = dynamic_cast<la::LaNeq*>(n)) {
            proof::Proof* a = image(neq->lt_proof);
            proof::Proof* b = image(neq->gt_proof);
            if (a == nullptr) {
                stack.push_back(neq->lt_proof);
            }
            if (b == nullptr) {
                stack.push_back(neq->gt_proof);
            }
            if (a != nullptr && b != nullptr) {
                stack.pop_back();
                a->retain();
                b->retain();
                auto* copy = new la::LaNeq();
                copy->constraint = neq->constraint;
                copy->lt_proof = a;
                copy->gt_proof = b;
                proof_rewrite_memo[n] = copy;
            }
        } else {
            throw Exception("Unrecognized proof rule: PN4bron5proof5ProofE");
        }
    }
    if (mapper->next_var_ > mark) {
        mapper->free_vars_upto(mark);
    }
    proof::Proof* result = image(root);
    // Retained before the memo lets go, whose reference may be the last. If root is an unchanged
    // hypothesis, result is root itself and its count runs 1, 2, 3, 2, 1.
    result->retain();
    for (auto& kv : proof_rewrite_memo) {
        proof::Proof::release(kv.second);
    }
    proof_rewrite_memo.clear();
    proof::Proof::release(root);
    return result;
}

} // namespace laz
} // namespace bron
