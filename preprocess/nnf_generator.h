#ifndef BRON_PREPROCESS_NNF_GENERATOR_H
#define BRON_PREPROCESS_NNF_GENERATOR_H

#include <vector>

#include "foundation/hashtable.h"
#include "preprocess/bool_connectives.h"
#include "theory/theory_lit.h"

namespace bron {

class TermManager;
class Term_;

// Negation normal form of a formula's Boolean structure: equivalences
// become conjunctions of implications and negations move down to the atoms.
// The partial form keeps the equivalences that define an uninterpreted
// constant at top-level conjunct positions.
class NNFGenerator {
public:
    explicit NNFGenerator(TermManager* manager);
    NNFGenerator(NNFGenerator const&) = delete;
    NNFGenerator& operator=(NNFGenerator const&) = delete;

    // The full form: no equivalence is left.
    Term_ const* operator()(Term_ const* formula);
    // The partial form.
    Term_ const* apply_partial(Term_ const* formula);
    // Moves every negation down to the atoms.
    Term_ const* push_not(Term_ const* formula);
    // Expands equivalences; with `partial`, keeps those at top-level conjunct
    // positions that have an uninterpreted constant on one side.
    template <bool partial>
    Term_ const* elim_iff(Term_ const* formula);

private:
    // The expansion of A <=> B: (~A | B) & (~B | A).
    Term_ const* expand_iff(Term_ const* a, Term_ const* b);
    // push_not's result for a node whose arguments are done, or null when
    // some are not.
    Term_ const* nnf_of(Term_ const* u, bool negative);
    // Pushes (t, negative) when its result is missing; tells whether it did.
    bool want(Term_ const* t, bool negative);

    TermManager* manager; // not owned
    BoolConnectives conn;
    hsh::HashMap<TheoryLit, Term_ const*> nnf_cache;  // per call of push_not: (term, negated) to result
    hsh::HashMap<Term_ const*, Term_ const*> iff_map; // per call of elim_iff
    std::vector<Term_ const*> work_stack;
    std::vector<bool> flags; // parallel to work_stack: negated in push_not, top-level conjunct in elim_iff
    std::vector<Term_ const*> args;
};

} // namespace bron

#endif
