// Integer equations sum(c_i * x_i) + k = 0 of the Diophantine system: the LA
// equation with the combinations and substitution that elimination needs.
// Negative variables are labels naming the caller's equations.
#ifndef BRON_THEORIES_LAZ_LAZ_EQUATION_H
#define BRON_THEORIES_LAZ_LAZ_EQUATION_H

#include <iosfwd>
#include <string>

#include "theories/la/equation.h"

namespace bron {
namespace laz {

class Equation : public la::Equation {
public:
    // No terms, no constant.
    Equation() = default;
    // Copy of the terms and of the constant (a basic-variable word is not copied).
    explicit Equation(const la::Equation& e);

    // this := a * this + b * e.
    Equation& comb_with(const QNumber& a, const Equation& e, const QNumber& b);
    // this := this + b * e.
    Equation& comb_with(const Equation& e, const QNumber& b);
    // Replaces x by what def (holding x with coefficient -1) gives for it, constant included.
    Equation& substitute_var(int x, const Equation& def);
    // "2*x1 + -1*x-3 + 5 = 0"; "EMPTY" without terms and constant.
    std::string to_str() const;
};

// Writes to_str().
std::ostream& operator<<(std::ostream& out, const Equation& e);

} // namespace laz
} // namespace bron

#endif
