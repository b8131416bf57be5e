#ifndef BRON_THEORIES_BV_FP_BV_COMBINATION_H
#define BRON_THEORIES_BV_FP_BV_COMBINATION_H

// The object that gives a term crossing between the floating-point and the
// bit-vector sorts one set of bits, so that both solvers reason about the
// same SAT variables. The bit-blasters only ask it for bits; which solver
// owns a term and when it is forgotten is the combination's business.

#include <vector>

#include "foundation/exception.h"
#include "theories/bv/bv_lit.h"

namespace bron {

class Term_;

// Hands shared terms between the two solvers.
class FpBvCombination {
public:
    // The combination's error.
    BRON_NESTED_ERROR(error);

    virtual ~FpBvCombination() = default;
    // Makes t a term shared by both solvers; raises `error` when the configuration forbids it.
    virtual void tell_term(Term_ const* t) = 0;
    // Forgets a told term.
    virtual void retract_term(Term_ const* t) = 0;
    // The bits stored for a told term (for a float: 1 + e + m, significand first).
    virtual void get_bits(Term_ const* t, std::vector<bv::BvLit>& out) = 0;
    // Opens a backtrack point.
    virtual void push_backtrack_point() = 0;
    // Forgets the terms told since the matching push.
    virtual void pop_backtrack_point() = 0;
};

} // namespace bron

#endif
