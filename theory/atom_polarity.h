#ifndef BRON_THEORY_ATOM_POLARITY_H
#define BRON_THEORY_ATOM_POLARITY_H

namespace bron {

class Term_;

// What the theory framework needs of the input's polarity checker (built
// with the preprocessing passes, which derive it from this interface).
class AtomPolarity {
public:
    virtual ~AtomPolarity() = default;
    // 1: only negative occurrences, 2: only positive, 3: both, 0: none.
    virtual int polarity(Term_ const* atom) const = 0;
    // Records one more occurrence of the atom with that sign.
    virtual void add_literal(Term_ const* atom, bool negated) = 0;
};

} // namespace bron

#endif
