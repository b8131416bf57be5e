// Integer equations: combinations build on the LA equation's sorted merge.
#include "theories/laz/laz_equation.h"

#include <ostream>
#include <utility>

namespace bron {
namespace laz {

Equation::Equation(const la::Equation& e)
{
    for (const VarCoeff& t : e) {
        add_var(t.coeff, t.var);
    }
    if (e.constant() != nullptr) {
        add_const(*e.constant());
    }
}

Equation& Equation::comb_with(const Equation& e, const QNumber& b)
{
    // Scaling a copy leaves e unchanged and lets e be this very equation.
    Equation t(e);
    t.mult(b);
    for (const VarCoeff& vc : *this) {
        t.add_var(vc.coeff, vc.var);
    }
    if (constant() != nullptr) {
        t.add_const(*constant());
    }
    std::swap(static_cast<la::Equation&>(*this), static_cast<la::Equation&>(t));
    return *this;
}

Equation& Equation::comb_with(const QNumber& a, const Equation& e, const QNumber& b)
{
    // Scales in place before e is read, so e must be a different object from this one.
    mult(a);
    return comb_with(e, b);
}

Equation& Equation::substitute_var(int x, const Equation& def)
{
    // Read before the substitution, which takes x and its coefficient out of the terms.
    const QNumber c = coeff(x);
    la::Equation::substitute_var(x, def, nullptr);
    // With c = 3 and def -1*x + 2*y + 5 = 0, x stands for 2*y + 5, so 3 * 5 = 15 is added.
    if (!c.is_zero() && def.constant() != nullptr) {
        add_const(c * *def.constant());
    }
    return *this;
}

std::string Equation::to_str() const { return la::Equation::to_str(true); }

std::ostream& operator<<(std::ostream& out, const Equation& e) { return out << e.to_str(); }

} // namespace laz
} // namespace bron
