// Proof nodes of the E-graph's explanations. They refer to terms, not to
// nodes, so they outlive the graph state that produced them; each holds one
// reference of every node it refers to.
#ifndef BRON_THEORIES_EUF_EUF_PROOF_H
#define BRON_THEORIES_EUF_EUF_PROOF_H

#include <deque>
#include <vector>

#include "proof/proof.h"

namespace bron {

class Term_;

namespace euf {

// Base of the EUF proof nodes: proves left = right (or a clash between them).
class EqProof : public proof::Proof {
public:
    // The left side of what the node proves (null in the base).
    virtual Term_ const* get_left() const { return nullptr; }
    // The right side of what the node proves (null in the base).
    virtual Term_ const* get_right() const { return nullptr; }

protected:
    // Drops one reference of a child proof (null allowed).
    static void drop(EqProof* p) { proof::Proof::release(p); }
};

// An asserted atom: its two sides, or (atom, true) for a predicate.
class EqHyp : public EqProof {
public:
    EqHyp(Term_ const* left, Term_ const* right, Term_ const* atom) : left(left), right(right), atom(atom) {}
    Term_ const* get_left() const override { return left; }
    Term_ const* get_right() const override { return right; }

    Term_ const* left;
    Term_ const* right;
    Term_ const* atom;
};

// left = right by transitivity through the steps, in order.
class EqTrans : public EqProof {
public:
    EqTrans(Term_ const* left, Term_ const* right) : left(left), right(right) {}
    ~EqTrans() override
    {
        for (EqProof* s : steps) {
            drop(s);
        }
    }
    Term_ const* get_left() const override { return left; }
    Term_ const* get_right() const override { return right; }

    Term_ const* left;
    Term_ const* right;
    std::deque<EqProof*> steps;
};

// Two applications of one symbol with pairwise equal arguments (null where
// both arguments are the same term).
class EqCongr : public EqProof {
public:
    EqCongr(Term_ const* left, Term_ const* right) : left(left), right(right) {}
    ~EqCongr() override
    {
        for (EqProof* a : args) {
            drop(a);
        }
    }
    Term_ const* get_left() const override { return left; }
    Term_ const* get_right() const override { return right; }

    Term_ const* left;
    Term_ const* right;
    std::vector<EqProof*> args;
};

// `proof` makes equal what `atom` asserts to differ.
class EqNeq : public EqProof {
public:
    EqNeq(Term_ const* atom, EqProof* proof, Term_ const* rhs) : atom(atom), proof(proof), rhs(rhs) {}
    ~EqNeq() override { drop(proof); }
    Term_ const* get_left() const override;
    Term_ const* get_right() const override;

    Term_ const* atom;
    EqProof* proof;
    Term_ const* rhs;
};

// `proof` makes two distinct numerals equal.
class EqNumericNeq : public EqProof {
public:
    EqNumericNeq(Term_ const* left, Term_ const* right, EqProof* proof) : left(left), right(right), proof(proof) {}
    ~EqNumericNeq() override { drop(proof); }
    Term_ const* get_left() const override { return left; }
    Term_ const* get_right() const override { return right; }

    Term_ const* left;
    Term_ const* right;
    EqProof* proof;
};

// `atom` (a negated <= or a disequality) contradicts the numerals of its sides.
class EqNumericRel : public EqProof {
public:
    EqNumericRel(Term_ const* left, Term_ const* right, Term_ const* atom, EqProof* left_proof,
                 EqProof* right_proof)
        : left(left), right(right), atom(atom), left_proof(left_proof), right_proof(right_proof)
    {
    }
    ~EqNumericRel() override
    {
        drop(left_proof);
        drop(right_proof);
    }
    Term_ const* get_left() const override { return left; }
    Term_ const* get_right() const override { return right; }

    Term_ const* left;
    Term_ const* right;
    Term_ const* atom;
    EqProof* left_proof;
    EqProof* right_proof;
};

// A dynamic Ackermann lemma for two congruent applications.
class EqDynAck : public EqProof {
public:
    EqDynAck(Term_ const* left, Term_ const* right) : left(left), right(right) {}
    Term_ const* get_left() const override { return left; }
    Term_ const* get_right() const override { return right; }

    Term_ const* left;
    Term_ const* right;
};

} // namespace euf
} // namespace bron

#endif
