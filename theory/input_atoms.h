#ifndef BRON_THEORY_INPUT_ATOMS_H
#define BRON_THEORY_INPUT_ATOMS_H

namespace bron {

class Term_;

// Whether a clause of the input names an atom, not only theory lemmas; the
// environment's polarity adapter answers it beside the polarities.
class InputAtoms {
public:
    virtual ~InputAtoms() = default;
    virtual bool is_input_atom(Term_ const* atom) const = 0;
};

} // namespace bron

#endif
