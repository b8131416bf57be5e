// Rounding proof nodes and their export. The export of a symbolic-rounding
// node needs the export of its interval proof, which the caller's walk over
// interval proofs makes first; so the node names that child instead of
// converting it here.

#include "theories/fp/fp_rounding_proof.h"

#include "proof/proof_manager.h"
#include "terms/term_manager.h"

namespace bron {
namespace fp {

FpRoundingEqProof::~FpRoundingEqProof() { proof::Proof::release(euf_proof); }

FpIntervalSymbolicRounding::FpIntervalSymbolicRounding(FpIntervalProof* p, std::vector<TheoryLit>& lits) : proof(p)
{
    proof->retain();
    atoms.reserve(lits.size());
    for (const TheoryLit l : lits) {
        atoms.push_back(l.atom());
    }
}

FpIntervalSymbolicRounding::~FpIntervalSymbolicRounding() { proof::Proof::release(proof); }

proof::Proof* rounding_proof_child(proof::Proof* p)
{
    const auto* s = dynamic_cast<const FpIntervalSymbolicRounding*>(p);
    return s == nullptr ? nullptr : s->proof;
}

ExternalProof* rounding_external_proof(ProofManager* pm, proof::Proof* p)
{
    if (ExternalProof* done = pm->find_in_cache(p)) {
        return done;
    }
    const char* rule;
    std::vector<ExternalProof*> premises;
    if (const auto* l = dynamic_cast<const FpRoundingLemma*>(p)) {
        rule = "fp-rounding-lemma";
        premises.push_back(pm->get_term_proof(l->term));
    } else if (dynamic_cast<const FpRoundingEqProof*>(p) != nullptr) {
        rule = "fp-rounding-eqproof";
    } else if (const auto* s = dynamic_cast<const FpIntervalSymbolicRounding*>(p)) {
        ExternalProof* refutation = pm->find_in_cache(s->proof);
        if (refutation == nullptr) {
            return nullptr;
        }
        rule = "fp-rounding-proof";
        premises.push_back(refutation);
        for (const Term_* a : s->atoms) {
            premises.push_back(pm->get_term_proof(a));
        }
    } else {
        return nullptr;
    }
    ExternalProof* node = pm->new_ExternalProof(rule, premises.size(), premises.data());
    pm->store_in_cache(p, node);
    return node;
}

} // namespace fp
} // namespace bron
