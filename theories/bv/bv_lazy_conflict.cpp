// Conflicts of the solvers over an inner SAT engine: explained, proved and
// exported.

#include "theories/bv/bv_lazy_conflict.h"

#include "dpll/dpll_proof.h"
#include "proof/proof_manager.h"
#include "terms/term_manager.h"

namespace bron {
namespace bv {
namespace lazy {

// An explainer serves one conflict: after construction, add() takes its literals one at a time and
// finish() then hands over the proof. Clearing the output here means that finish() judges
// emptiness by this conflict alone.
ConflictExplainer::ConflictExplainer(TheorySolver* s, proof::Proof* b, std::vector<TheoryLit>& o)
    : owner(s), base(b), out(o)
{
    out.clear();
}

void ConflictExplainer::add(TheoryLit x, hsh::HashMap<TheoryLit, TheoryEq*> const& eqs)
{
    auto it = eqs.find(x);
    if (it != eqs.end()) {
        scratch.clear();
        dpll::proof::TheoryProof* eq_proof = nullptr;
        // The reasons go to scratch first, so a failed explanation leaves nothing in the output
        // and the literal itself is kept below. Repeats stay: if x maps to reasons {a, b}, y to
        // {b} and z to none, the output is a, b, b, z.
        if (it->second->explain(scratch, base != nullptr ? &eq_proof : nullptr)) {
            out.insert(out.end(), scratch.begin(), scratch.end());
            if (base != nullptr) {
                // The first explained equality wraps base in a chain, and later ones extend that
                // chain. With no explained equality, finish() returns base itself.
                if (chain == nullptr) {
                    chain = new proof::TheoryCombinationChain(new dpll::proof::TheoryProof(owner, base));
                }
                // The chain gets a copy because the map still refers to the original equality.
                chain->add_to_chain(it->second->new_copy(), eq_proof);
            }
            return;
        }
        proof::Proof::release(eq_proof);
    }
    out.push_back(x);
}

proof::Proof* ConflictExplainer::finish()
{
    proof::Proof* p = chain != nullptr ? static_cast<proof::Proof*>(chain) : base;
    if (out.empty()) {
        proof::Proof::release(p);
        throw TheorySolver::error("internal error: empty conflict of a lazy solver");
    }
    return p;
}

void explain_false_equality(TheoryEq*& eq, std::vector<TheoryLit>& out, proof::Proof** proof)
{
    // Reasons are collected locally, so the caller's list is unchanged when this throws, whereas
    // eq is destroyed and nulled on both paths.
    std::vector<TheoryLit> reasons;
    dpll::proof::TheoryProof* eq_proof = nullptr;
    bool const ok = eq->explain(reasons, proof != nullptr ? &eq_proof : nullptr);
    TheoryEq::destroy(eq);
    eq = nullptr;
    if (!ok || reasons.empty()) {
        proof::Proof::release(eq_proof);
        throw TheorySolver::error("internal error: a false interface equality has no explanation");
    }
    out.insert(out.end(), reasons.begin(), reasons.end());
    if (proof != nullptr) {
        *proof = eq_proof;
    }
}

ExternalProof* export_conflict(ProofManager* pm, TermManager* tm, proof::Proof* key,
                               std::vector<TheoryLit> const& lits, char const* rule)
{
    // The cache is keyed by the proof alone, so a repeated export returns the first node whatever
    // lits and rule are passed.
    if (ExternalProof* done = pm->find_in_cache(key)) {
        return done;
    }
    std::vector<ExternalProof*> premises;
    premises.reserve(lits.size());
    for (TheoryLit l : lits) {
        premises.push_back(pm->get_term_proof(l.is_negated() ? tm->make_not(l.atom()) : l.atom()));
    }
    ExternalProof* node = pm->new_ExternalProof(rule, premises.size(), premises.data());
    pm->store_in_cache(key, node);
    return node;
}

} // namespace lazy
} // namespace bv
} // namespace bron
