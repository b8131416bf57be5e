// Proof nodes of array lemmas: each records which instance of which array
// axiom a lemma is, and has no premises. The array interpolator reads them
// back by dynamic type.
#ifndef BRON_THEORIES_ARR_ARRAY_LEMMA_PROOF_H
#define BRON_THEORIES_ARR_ARRAY_LEMMA_PROOF_H

#if BRON_LINUX_BUILD

#include <vector>

#include "proof/proof.h"
#include "theory/theory_lit.h"

namespace bron {

class Term_;

namespace arr {

// Base of the array lemma proofs; a bare one records no instance.
class LemmaProof : public proof::Proof {
};

// read(write, index) = the written value.
class WriteProof : public LemmaProof {
public:
    WriteProof(Term_ const* write, Term_ const* index) : write(write), index(index) {}
    Term_ const* write;
    Term_ const* index;
};

// not array_equality, or value_equality: two arrays over constant arrays.
class ConstProof : public LemmaProof {
public:
    ConstProof(Term_ const* array_equality, Term_ const* value_equality)
        : array_equality(array_equality), value_equality(value_equality)
    {
    }
    Term_ const* array_equality;
    Term_ const* value_equality;
};

// A read-over-write lemma, kept as its clause.
class RoWProof : public LemmaProof {
public:
    explicit RoWProof(std::vector<TheoryLit> clause) : clause(std::move(clause)) {}
    std::vector<TheoryLit> clause;
};

// first = second, or the two arrays differ at the witness index.
class ExtProof : public LemmaProof {
public:
    ExtProof(Term_ const* first, Term_ const* second, Term_ const* index) : first(first), second(second), index(index)
    {
    }
    Term_ const* first;
    Term_ const* second;
    Term_ const* index;
};

} // namespace arr
} // namespace bron

#endif

#endif
