// Relations of linear terms, their truth without products, and their text.
#include "theories/la/linear_term.h"

#include <ostream>
#include <sstream>

namespace bron {
namespace la {

// Gives the relation of a linear constraint under negation and under multiplication by -1, decides
// constraints whose variables have all cancelled, and prints them. The two relation maps differ:
// negating x <= 3 gives x > 3, while multiplying -x <= 3 by -1 gives x >= -3.
LinearTerm::op LinearTerm::invert_op(op o)
{
    switch (o) {
    case NONE:
        return NONE;
    case LT:
        return GE;
    case LE:
        return GT;
    case EQ:
        return NE;
    case NE:
        return EQ;
    case GE:
        return LT;
    case GT:
        return LE;
    }
    return EQ;
}

LinearTerm::op LinearTerm::flip_op(op o)
{
    switch (o) {
    case LT:
        return GT;
    case LE:
        return GE;
    case NE:
        return NE;
    case GE:
        return LE;
    case GT:
        return LT;
    default:
        return EQ;
    }
}

bool LinearTerm::is_true() const
{
    if (sum.size() != 0) {
        return false;
    }
    // The left side is 0, so the sign test is mirrored: 0 < constant holds when the constant is
    // positive.
    const int s = constant.sign();
    switch (relation) {
    case LT:
        return s > 0;
    case LE:
        return s >= 0;
    case EQ:
        return s == 0;
    case NE:
        return s != 0;
    case GE:
        return s <= 0;
    case GT:
        return s < 0;
    default:
        return false;
    }
}

bool LinearTerm::is_false() const
{
    if (sum.size() != 0) {
        return false;
    }
    // Not simply the opposite of is_true: with variables left, or with relation NONE, both answer
    // false.
    switch (relation) {
    case LT:
    case LE:
    case EQ:
    case NE:
    case GE:
    case GT:
        return !is_true();
    default:
        return false;
    }
}

std::string LinearTerm::to_str() const
{
    // Indexed by the relation's value, so the order must follow the enum; NE prints "=" inside "!(
    // )".
    static const char* const texts[] = {"<", "<=", "=", "=", ">=", ">"};
    std::ostringstream out;
    if (relation == NE) {
        out << "!(";
    }
    bool first = true;
    for (const Equation::VarCoeff& t : sum) {
        out << (first ? "" : " + ") << t.coeff << "*x" << t.var;
        first = false;
    }
    const bool known = relation >= LT && relation <= GT;
    out << " " << (known ? texts[relation] : "?") << " " << constant;
    if (relation == NE) {
        out << ")";
    }
    return out.str();
}

std::ostream& operator<<(std::ostream& out, const LinearTerm& t) { return out << t.to_str(); }

} // namespace la
} // namespace bron
