// The proofs of array lemmas: each kind names what the array interpolator
// needs to rebuild the lemma's atoms and colour them.
#ifndef BRON_THEORIES_ARR_ARRAY_LEMMA_PROOF_H
#define BRON_THEORIES_ARR_ARRAY_LEMMA_PROOF_H

#include <utility>
#include <vector>

#include "proof/proof.h"
#include "theory/theory_lit.h"

namespace bron {

class Term_;

namespace arr {

// An array lemma whose kind is unknown (the proof the fronts hand out when
// an engine makes none).
class LemmaProof : public proof::Proof {
};

// The write lemma read(w, j) = v of w = write(a, i, v).
class WriteProof : public LemmaProof {
public:
    WriteProof(Term_ const* write, Term_ const* index) : write(write), index(index) {}
    Term_ const* write;
    Term_ const* index;
};

#if BRON_LINUX_BUILD
// A read-over-write or refinement lemma, kept as its clause.
class RoWProof : public LemmaProof {
public:
    explicit RoWProof(std::vector<TheoryLit> clause) : clause(std::move(clause)) {}
    std::vector<TheoryLit> clause;
};
#else
// The read-over-write lemma of w = write(a, i, v) at the read index j.
class RoWProof : public LemmaProof {
public:
    RoWProof(Term_ const* write, Term_ const* index) : write(write), index(index) {}
    Term_ const* write;
    Term_ const* index;
};
#endif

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
