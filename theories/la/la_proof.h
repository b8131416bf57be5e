// Proof nodes of the simplex: hypotheses (one side of a told constraint) and
// linear combinations of two premises. Reference counted like every proof node.
#ifndef BRON_THEORIES_LA_LA_PROOF_H
#define BRON_THEORIES_LA_LA_PROOF_H

#include <cstdint>

#include "foundation/qnumber.h"
#include "proof/proof.h"

namespace bron {
namespace la {

// Base of the LA proof nodes.
class LaProof : public proof::Proof {};

// One side of a told constraint: 0 for a bound, -1 upper and +1 lower side of an equality.
class LaHyp : public LaProof {
public:
    // The hypothesis of constraint id on the given side.
    LaHyp(int id, int8_t side) : id(id), side(side) {}
    int id;
    int8_t side;
};

// c1*p1 + c2*p2 (a null coefficient stands for 1); owns the coefficients and one reference to each premise.
class LaComb : public LaProof {
public:
    // Takes over c1, c2 and one reference to each premise.
    LaComb(QNumber* c1, proof::Proof* p1, QNumber* c2, proof::Proof* p2, int k, int s, int t)
        : c1(c1), p1(p1), c2(c2), p2(p2), k(k), s(s), t(t)
    {
    }
    ~LaComb() override
    {
        delete c1;
        delete c2;
        proof::Proof::release(p1);
        proof::Proof::release(p2);
    }
    QNumber* c1;
    proof::Proof* p1;
    QNumber* c2;
    proof::Proof* p2;
    // Row conflicts: 1 basic below its lower bound, 2 above its upper bound; 0 for a bound pair.
    int k;
    // Sign of the row coefficient.
    int s;
    // Sign of the term variable's value.
    int t;
};

} // namespace la
} // namespace bron

#endif
