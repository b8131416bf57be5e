#ifndef BRON_PROOF_PROOF_WALK_H
#define BRON_PROOF_PROOF_WALK_H

// Helpers of the iterative post-order walks over resolution proofs: a chain
// waits on the stack until every premise is done, so deep proofs need no
// recursion.

#include <vector>

#include "dpll/dpll_proof.h"

namespace bron {
namespace proof {

// Pushes the first premise, then every step premise, that is not done yet;
// true when something was pushed.
template <typename Done>
bool push_unfinished_premises(dpll::proof::BooleanResolutionChain const* chain, std::vector<Proof*>& stack,
                              Done const& done)
{
    bool pushed = false;
    if (!done(chain->first)) {
        stack.push_back(chain->first);
        pushed = true;
    }
    for (auto const& step : chain->chain) {
        if (!done(step.second)) {
            stack.push_back(step.second);
            pushed = true;
        }
    }
    return pushed;
}

} // namespace proof
} // namespace bron

#endif
