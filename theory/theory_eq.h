#ifndef BRON_THEORY_THEORY_EQ_H
#define BRON_THEORY_THEORY_EQ_H

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/hashtable.h"
#include "theory/theory_lit.h"

namespace bron {

class Term_;
namespace dpll {
namespace proof {
class TheoryProof;
}
} // namespace dpll

// An equality between two terms that one solver hands to another. A solver
// that can justify its equalities derives its own class from this one.
class TheoryEq {
public:
    TheoryEq(Term_ const* first, Term_ const* second) : first(first), second(second) {}
    virtual ~TheoryEq() = default;

    // Replaces `reasons` by literals whose conjunction implies the equality
    // and stores a proof through `proof` when it is not null; false when the
    // equality no longer holds (the base can justify nothing).
    virtual bool explain(std::vector<TheoryLit>& reasons, dpll::proof::TheoryProof** proof);
    // A heap copy holding the two terms smaller id first.
    virtual TheoryEq* new_copy() const;
    // Deletes an equality through its virtual destructor; null is left
    // alone (static, since a member call on null is undefined).
    static void destroy(TheoryEq* eq);

    // "Teq(= " first " " second ")" with the full texts of the terms.
    std::string to_str() const;

    Term_ const* first;
    Term_ const* second;

protected:
    TheoryEq(TheoryEq const&) = default;
    TheoryEq& operator=(TheoryEq const&) = default;
};

// Key equality of TheoryEq pointers: the same two sides in the same order.
struct TheoryEq_eq {
    bool operator()(TheoryEq const* a, TheoryEq const* b) const
    {
        return a->first == b->first && a->second == b->second;
    }
};

namespace hsh {

// The first side's id rotated left by 32 bits, plus the second side's id.
template <>
struct hash<TheoryEq*> {
    template <typename T>
    std::uint64_t operator()(T const* eq) const
    {
        std::uint64_t a = term_id(eq->first);
        return ((a << 32) | (a >> 32)) + term_id(eq->second);
    }

private:
    template <typename T>
    static std::uint64_t term_id(T const* t)
    {
        return t->get_id();
    }
};

} // namespace hsh

} // namespace bron

#endif
