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
    Term_ const* const write;
    Term_ const* const index;
};

#if BRON_LINUX_BUILD
// A read-over-write or refinement lemma, kept as its clause.
class RoWProof : public LemmaProof {
public:
    explicit RoWProof(std::vector<TheoryLit> clause) : clause(std::move(clause)) {}
    std::vector<TheoryLit> const clause;
};
#else
// The read-over-write lemma of w = write(a, i, v) at the read index j.
class RoWProof : public LemmaProof {
public:
    RoWProof(Term_ const* write, Term_ const* index) : write(write), index(index) {}
    Term_ const* const write;
    Term_ const* const index;
};
#endif

// A lemma over two atoms (a constant-array lemma).
class ConstProof : public LemmaProof {
public:
    ConstProof(Term_ const* first, Term_ const* second) : first(first), second(second) {}
    Term_ const* const first;
    Term_ const* const second;
};

// The extensionality lemma of two arrays (with the witness index when the
// engine names one).
class ExtProof : public LemmaProof {
public:
    ExtProof(Term_ const* a, Term_ const* b, Term_ const* witness = nullptr) : a(a), b(b), witness(witness) {}
    Term_ const* const a;
    Term_ const* const b;
    Term_ const* const witness;
};

} // namespace arr
} // namespace bron

#endif
