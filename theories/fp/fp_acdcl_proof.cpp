// The export of interval conflict proofs. Proofs are DAGs that may be deep
// (a chain of learnt constraints), so the walk keeps its own stack and
// leaves a node there until every premise has its export.

#include "theories/fp/fp_acdcl_proof.h"

#include "foundation/hashtable.h"
#include "proof/proof_manager.h"
#include "terms/term_manager.h"
#include "theories/fp/fp_interval_proof.h"
#include "theories/fp/fp_rounding_proof.h"
#include "theory/theory_solver.h"

#include <vector>

namespace bron {
namespace fp {

namespace {

ExternalProof* literal_leaf(ProofManager* pm, TermManager* tm, TheoryLit l)
{
    return pm->get_term_proof(l.is_negated() ? tm->make_not(l.atom()) : l.atom());
}

} // namespace

ForeignExport export_foreign_node(ProofManager* pm, TermManager*, proof::Proof* node)
{
    // The proof nodes of rounding-mode reasoning; a symbolic-rounding node
    // waits for the export of its interval proof.
    ForeignExport f;
    proof::Proof* child = rounding_proof_child(node);
    if (child != nullptr && pm->find_in_cache(child) == nullptr) {
        f.first = child;
    } else {
        f.node = rounding_external_proof(pm, node);
    }
    return f;
}

ExternalProof* acdcl_external_proof(ProofManager* pm, TermManager* tm, proof::Proof* p)
{
    if (p == nullptr) {
        return nullptr;
    }
    std::vector<proof::Proof*> stack{p};
    // Nodes whose premises were pushed once: a premise still without export
    // when such a node comes back is of a kind nothing can export.
    hsh::HashSet<proof::Proof*> waiting;
    std::vector<ExternalProof*> premises;
    while (!stack.empty()) {
        proof::Proof* q = stack.back();
        if (q == nullptr || pm->find_in_cache(q) != nullptr) {
            stack.pop_back();
            continue;
        }
        premises.clear();
        const char* rule = nullptr;
        if (FpIntervalHyp* h = dynamic_cast<FpIntervalHyp*>(q)) {
            rule = "fp-hyp";
            premises.push_back(literal_leaf(pm, tm, h->lit));
        } else if (FpIntervalLemma* l = dynamic_cast<FpIntervalLemma*>(q)) {
            rule = "fp-icp-lemma";
            for (const FpBoundLit& b : l->lits) {
                premises.push_back(literal_leaf(pm, tm, b.to_lit(tm)));
            }
        } else if (FpIntervalRes* r = dynamic_cast<FpIntervalRes*>(q)) {
            std::vector<proof::Proof*> missing;
            ExternalProof* first = pm->find_in_cache(r->first);
            if (first == nullptr) {
                missing.push_back(r->first);
            }
            premises.push_back(first);
            for (const FpIntervalRes::Step& s : r->steps) {
                premises.push_back(literal_leaf(pm, tm, s.first.to_lit(tm)));
                ExternalProof* e = pm->find_in_cache(s.second);
                if (e == nullptr) {
                    missing.push_back(s.second);
                }
                premises.push_back(e);
            }
            if (!missing.empty()) {
                if (!waiting.insert(q).second) {
                    throw TheorySolver::error("fp: proof node of an unknown kind below a resolution");
                }
                stack.insert(stack.end(), missing.begin(), missing.end());
                continue;
            }
            rule = "fp-acdcl-res";
        } else {
            const ForeignExport f = export_foreign_node(pm, tm, q);
            if (f.node != nullptr) {
                pm->store_in_cache(q, f.node);
            } else if (f.first != nullptr && pm->find_in_cache(f.first) == nullptr && waiting.insert(q).second) {
                stack.push_back(f.first);
                continue;
            }
            stack.pop_back();
            continue;
        }
        stack.pop_back();
        pm->store_in_cache(q, pm->new_ExternalProof(rule, premises.size(), premises.data()));
    }
    return pm->find_in_cache(p);
}

} // namespace fp
} // namespace bron
