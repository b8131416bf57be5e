#ifndef BRON_THEORY_ATOM_POLARITY_H
#define BRON_THEORY_ATOM_POLARITY_H

#include "preprocess/polarity_query.h"

namespace bron {

// What the theory framework needs of the input's polarity checker (built
// with the preprocessing passes, which derive it from this interface): the
// clause sinks' query, and recording the atoms a theory lemma brings in.
class AtomPolarity : public PolarityQuery {
public:
    // Records one more occurrence of the atom with that sign.
    virtual void add_literal(Term_ const* atom, bool negated) = 0;
    // Whether a clause of the input names the atom, not only theory lemmas;
    // without that knowledge every atom counts as the input's.
    virtual bool is_input_atom(Term_ const* /*atom*/) const { return true; }
};

} // namespace bron

#endif
