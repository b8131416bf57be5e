// Proof nodes of the integer layer: tightened bounds, equality combinations
// without integer solution, internal case splits, plain integer conflicts and
// branch-and-bound lemmas. Reference counted like every proof node.
#ifndef BRON_THEORIES_LAZ_LAZ_PROOF_H
#define BRON_THEORIES_LAZ_LAZ_PROOF_H

#include <vector>

#include "dpll/dpll_proof.h"
#include "foundation/qnumber.h"
#include "theories/la/la_proof.h"
#include "theories/la/linear_term.h"
#include "theory/theory_lit.h"

namespace bron {
namespace laz {

// A hypothesis on a bound tightened by integrality after substituting equalities.
class LaZTighteningProof : public la::LaProof {
public:
    // Copies the equalities used and the tightened bound (last), their multipliers and the divisor.
    LaZTighteningProof(const std::vector<int>& constraints, const std::vector<QNumber>& coeffs,
                       const QNumber& divisor, int tight_var)
        : constraints(constraints), coeffs(coeffs), divisor(divisor), tight_var(tight_var)
    {
    }

    std::vector<int> constraints;
    std::vector<QNumber> coeffs;
    QNumber divisor;
    int tight_var;
};

// A combination of equality constraints whose gcd does not divide its constant.
class LaZEqSubProof : public dpll::proof::TheoryProof {
public:
    // Copies the ids and their multipliers.
    LaZEqSubProof(const std::vector<int>& constraints, const std::vector<QNumber>& coeffs)
        : dpll::proof::TheoryProof(nullptr, nullptr), constraints(constraints), coeffs(coeffs)
    {
    }

    std::vector<int> constraints;
    std::vector<QNumber> coeffs;
};

// A refutation by the split constraint1 or constraint2, one sub-proof per branch.
class LaZInternalBBProof : public dpll::proof::TheoryProof {
public:
    LaZInternalBBProof() : dpll::proof::TheoryProof(nullptr, nullptr) {}
    // Gives back the references on both branches.
    ~LaZInternalBBProof() override
    {
        proof::Proof::release(branch1);
        proof::Proof::release(branch2);
    }

    proof::Proof* branch1 = nullptr;
    proof::Proof* branch2 = nullptr;
    int constraint1 = 0;
    int constraint2 = 0;
    la::LinearTerm term1;
    la::LinearTerm term2;
};

// An integer conflict given only by its constraint ids.
class LaZConflict : public dpll::proof::TheoryProof {
public:
    // Copies the ids.
    explicit LaZConflict(const std::vector<int>& constraints)
        : dpll::proof::TheoryProof(nullptr, nullptr), constraints(constraints)
    {
    }

    std::vector<int> constraints;
};

// A branch-and-bound or cut lemma over its literals; lit3 is undefined for two.
class LaZBBLemma : public dpll::proof::TheoryProof {
public:
    LaZBBLemma(TheoryLit l1, TheoryLit l2, TheoryLit l3)
        : dpll::proof::TheoryProof(nullptr, nullptr), lit1(l1), lit2(l2), lit3(l3)
    {
    }

    TheoryLit lit1;
    TheoryLit lit2;
    TheoryLit lit3;
};

} // namespace laz
} // namespace bron

#endif
