// Proof nodes of linear arithmetic: hypotheses, linear combinations, implied
// constraints, disequality refutations, split hypotheses and lemma proofs.
// Reference counted like every proof node; releasing a root frees the DAG.
#ifndef BRON_THEORIES_LA_LA_PROOF_H
#define BRON_THEORIES_LA_LA_PROOF_H

#include "foundation/qnumber.h"
#include "proof/proof.h"
#include "theories/la/equation.h"
#include "theory/theory_lit.h"

namespace bron {

class Term_;

namespace la {

// Base of the LA proof nodes.
class LaProof : public proof::Proof {};

// A told constraint used as a premise; side -1 the <= half, +1 the >= half, 0 a plain bound.
class LaHyp : public LaProof {
public:
    int constraint = 0;
    int side = 0;
};

// coeff1 * premise1 + coeff2 * premise2; a null coefficient stands for 1.
class LaComb : public LaProof {
public:
    // The rational 1 printed for a null coefficient.
    static const QNumber one;

    // Takes over both coefficients and one reference to each premise.
    LaComb(QNumber* c1, proof::Proof* p1, QNumber* c2, proof::Proof* p2, int row_kind, int bound_sign, int value_cmp)
        : coeff1(c1), coeff2(c2), premise1(p1), premise2(p2), row_kind(row_kind), bound_sign(bound_sign),
          value_cmp(value_cmp)
    {
    }
    ~LaComb() override
    {
        delete coeff1;
        delete coeff2;
        proof::Proof::release(premise1);
        proof::Proof::release(premise2);
    }

    QNumber* coeff1;
    QNumber* coeff2;
    proof::Proof* premise1;
    proof::Proof* premise2;
    // Annotations of a conflict row: its kind (1 below, 2 above), the bound used, a value comparison.
    int row_kind;
    int bound_sign;
    int value_cmp;
};

// An implied constraint; its negation with the premise is a contradiction.
class LaCombImp : public LaProof {
public:
    // Takes over one reference to the premise.
    LaCombImp(int constraint, int side, proof::Proof* premise) : constraint(constraint), side(side), premise(premise) {}
    ~LaCombImp() override { proof::Proof::release(premise); }

    int constraint;
    int side;
    proof::Proof* premise;
};

// Refutation of a disequality by both strict halves (< first, then >).
class LaNeq : public LaProof {
public:
    ~LaNeq() override
    {
        proof::Proof::release(lt_proof);
        proof::Proof::release(gt_proof);
    }

    int constraint = 0;
    proof::Proof* lt_proof = nullptr;
    proof::Proof* gt_proof = nullptr;
};

// Hypothesis on a made-up constraint of a split proof; owns its expression.
class LaFakeHyp : public LaProof {
public:
    ~LaFakeHyp() override { delete expr; }

    int constraint = 0;
    int side = 0;
    Equation* expr = nullptr;
};

// The lemma t1 = t2 or not(t1 <= t2) or not(t2 <= t1).
class LaEqSplitLemma : public LaProof {
public:
    const Term_* eq = nullptr;
    const Term_* le = nullptr;
    const Term_* ge = nullptr;
};

// The unit lemma of an atom that became trivially true or false.
class LaUnitLemma : public LaProof {
public:
    TheoryLit lit;
};

} // namespace la
} // namespace bron

#endif
