// A linear constraint or term over LA variables, read as: sum OP constant.
// The form in which every arithmetic atom and term reaches the simplex.
#ifndef BRON_THEORIES_LA_LINEAR_TERM_H
#define BRON_THEORIES_LA_LINEAR_TERM_H

#include <cstdint>
#include <iosfwd>
#include <string>

#include "foundation/qnumber.h"
#include "theories/la/equation.h"

namespace bron {

class Term_;

namespace la {

class LinearTerm {
public:
    // The relation; NONE for a plain arithmetic term (value sum - constant).
    enum op : int32_t { NONE = -1, LT = 0, LE = 1, EQ = 2, NE = 3, GE = 4, GT = 5 };

    // The relation of the negated constraint.
    static op invert_op(op o);
    // The relation after both sides are multiplied by -1.
    static op flip_op(op o);

    // Without products: whether 0 OP constant holds.
    bool is_true() const;
    // Without products: whether 0 OP constant fails.
    bool is_false() const;
    // "1*x1 + -2*x3 <= 5/2"; NE as "!(... = c)".
    std::string to_str() const;

    Term_ const* term = nullptr;
    bool negated = false;
    op relation = NONE;
    Equation sum;
    QNumber constant;
};

// Writes to_str().
std::ostream& operator<<(std::ostream& out, const LinearTerm& t);

} // namespace la
} // namespace bron

#endif
