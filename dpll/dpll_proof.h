#ifndef BRON_DPLL_DPLL_PROOF_H
#define BRON_DPLL_DPLL_PROOF_H

#include <utility>
#include <vector>

#include "dpll/clause.h"
#include "proof/proof.h"

namespace bron {

class TheorySolver;

namespace dpll {
namespace proof {

// A clause taken as an input of the proof. Takes over one clause reference.
class ClauseHyp : public bron::proof::Proof {
public:
    explicit ClauseHyp(Clause* c) : clause(c) {}
    ~ClauseHyp() override { dpll::release(clause); }

    Clause* clause;
};

// The unit clause of an assumption or backtrack-point label.
class AssumptionHyp : public ClauseHyp {
public:
    explicit AssumptionHyp(Clause* c) : ClauseHyp(c) {}
};

// Starts from the clause of `first`, resolving with each step's premise on
// the variable of its pivot. Takes over the references it is given.
class BooleanResolutionChain : public bron::proof::Proof {
public:
    explicit BooleanResolutionChain(bron::proof::Proof* first) : first(first) {}
    ~BooleanResolutionChain() override
    {
        bron::proof::Proof::release(first);
        for (auto& s : chain) {
            bron::proof::Proof::release(s.second);
        }
    }
    void add_to_chain(Lit pivot, bron::proof::Proof* premise) { chain.emplace_back(pivot, premise); }

    bron::proof::Proof* first;
    std::vector<std::pair<Lit, bron::proof::Proof*>> chain;
};

// A theory solver's justification: the solver (not owned) and its own proof.
class TheoryProof : public bron::proof::Proof {
public:
    TheoryProof(TheorySolver* solver, bron::proof::Proof* p) : solver(solver), proof(p) {}
    ~TheoryProof() override { bron::proof::Proof::release(proof); }

    TheorySolver* solver;
    bron::proof::Proof* proof;
};

// A valid theory clause with the proof of the solver that produced it.
class TheoryLemma : public bron::proof::Proof {
public:
    TheoryLemma(Clause* c, TheoryProof* p) : clause(c), theory_proof(p) {}
    ~TheoryLemma() override
    {
        dpll::release(clause);
        bron::proof::Proof::release(theory_proof);
    }

    Clause* clause;
    TheoryProof* theory_proof;
};

} // namespace proof
} // namespace dpll

namespace proof {

// A clause handed to the engine by the All-SAT hook.
class AllSatNewClause : public dpll::proof::ClauseHyp {
public:
    explicit AllSatNewClause(dpll::Clause* c) : ClauseHyp(c) {}
};

} // namespace proof
} // namespace bron

#endif
