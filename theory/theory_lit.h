#ifndef BRON_THEORY_THEORY_LIT_H
#define BRON_THEORY_THEORY_LIT_H

#include <cstdint>
#include <ostream>

#include "foundation/hashtable.h"

namespace bron {

class Term_;
class TermManager;

// A theory literal: one machine word, the atom's address with bit 0 set
// when the literal is negated. The word 0 is no literal.
class TheoryLit {
public:
    TheoryLit() = default;
    TheoryLit(Term_ const* atom, bool negated)
        : word_(reinterpret_cast<std::uintptr_t>(atom) | (negated ? 1u : 0u))
    {
    }

    Term_ const* atom() const { return reinterpret_cast<Term_ const*>(word_ & ~std::uintptr_t(1)); }
    bool is_negated() const { return (word_ & 1) != 0; }
    TheoryLit negation() const
    {
        TheoryLit t;
        t.word_ = word_ ^ 1;
        return t;
    }
    std::uintptr_t word() const { return word_; }
    bool operator==(TheoryLit const& o) const { return word_ == o.word_; }
    bool operator!=(TheoryLit const& o) const { return word_ != o.word_; }

private:
    std::uintptr_t word_ = 0;
};

// Prints a literal as its atom, or "(not " atom ")" when negated.
struct outtlit {
    TermManager const* tm;
    TheoryLit lit;
};
std::ostream& operator<<(std::ostream& out, outtlit const& l);

namespace hsh {

// A literal hashes and compares as its word.
template <>
struct hash<TheoryLit> {
    std::uint64_t operator()(TheoryLit l) const { return l.word(); }
};

} // namespace hsh

} // namespace bron

#endif
