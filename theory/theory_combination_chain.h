#ifndef BRON_THEORY_THEORY_COMBINATION_CHAIN_H
#define BRON_THEORY_THEORY_COMBINATION_CHAIN_H

#include <utility>
#include <vector>

#include "dpll/dpll_proof.h"
#include "proof/proof.h"
#include "theory/theory_eq.h"

namespace bron {
namespace proof {

// A conflict proof of one solver that used equalities received from other
// solvers, followed by each equality with the proof its origin gave for it.
class TheoryCombinationChain : public Proof {
public:
    // Takes over the caller's reference of `base`.
    explicit TheoryCombinationChain(dpll::proof::TheoryProof* base) : base(base) {}
    ~TheoryCombinationChain() override
    {
        Proof::release(base);
        for (auto& step : chain) {
            TheoryEq::destroy(step.first);
            Proof::release(step.second);
        }
    }

    // Appends a step; the chain owns `eq` and one reference of `p` (either may be null).
    void add_to_chain(TheoryEq* eq, dpll::proof::TheoryProof* p) { chain.emplace_back(eq, p); }

    dpll::proof::TheoryProof* base;
    std::vector<std::pair<TheoryEq*, dpll::proof::TheoryProof*>> chain;
};

} // namespace proof
} // namespace bron

#endif
