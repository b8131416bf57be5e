#ifndef BRON_THEORIES_BV_BV_LAZY_CONFLICT_H
#define BRON_THEORIES_BV_BV_LAZY_CONFLICT_H

// The conflict reporting shared by the two solvers that decide through an
// inner SAT engine under assumptions (bit-vectors, and floating point over
// them): interface equalities in a conflict are replaced by the literals the
// solver that derived them gives, with a combination chain as the proof, and
// a conflict is exported as one rule node over its literals. A conflict is
// never empty: that would make the whole problem unsat.

#include <vector>

#include "foundation/hashtable.h"
#include "theory/theory_combination_chain.h"
#include "theory/theory_solver.h"

namespace bron {

class ExternalProof;
class ProofManager;

namespace bv {
namespace lazy {

// Builds the explained conflict of one solver.
class ConflictExplainer {
public:
    // Explains into out (cleared); base (one reference, may be null) is the
    // solver's own proof, which a chain wraps once an equality is used.
    ConflictExplainer(TheorySolver* owner, proof::Proof* base, std::vector<TheoryLit>& out);
    // x, or the explanation of the equality eqs maps x to, when it has one.
    void add(TheoryLit x, hsh::HashMap<TheoryLit, TheoryEq*> const& eqs);
    // The proof of the whole (the base or the chain; the caller gets the
    // reference); raises an internal error when the conflict is empty.
    proof::Proof* finish();

private:
    TheorySolver* owner;
    proof::Proof* base;
    proof::TheoryCombinationChain* chain = nullptr;
    std::vector<TheoryLit>& out;
    std::vector<TheoryLit> scratch;
};

// The explanation of an interface equality that was false outright, into
// out; eq is destroyed and cleared; *proof gets its proof when proof is not
// null. Raises an internal error when it explains nothing.
void explain_false_equality(TheoryEq*& eq, std::vector<TheoryLit>& out, proof::Proof** proof);

// The node `rule` over the literals of a conflict proved by key (cached in pm).
ExternalProof* export_conflict(ProofManager* pm, TermManager* tm, proof::Proof* key,
                               std::vector<TheoryLit> const& lits, char const* rule);

} // namespace lazy
} // namespace bv
} // namespace bron

#endif
