// Sparse linear form sum(c_i * x_i) + k = 0 over LA variables: the tableau's
// row type. Its central operation substitutes one variable by the expression
// another equation gives for it, in one linear merge.
#ifndef BRON_THEORIES_LA_EQUATION_H
#define BRON_THEORIES_LA_EQUATION_H

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/qnumber.h"

namespace bron {
namespace la {

class Equation {
public:
    // One term: a variable and its non-zero coefficient.
    struct VarCoeff {
        int var;
        QNumber coeff;
    };

    // The coefficient returned for an absent variable.
    static const QNumber coeff_zero;

    // No terms, no constant, no basic variable.
    Equation() = default;
    // Copies the terms and the word; a constant gets a new heap copy.
    Equation(const Equation& o);
    // Same as the copy constructor, into this equation.
    Equation& operator=(const Equation& o);
    // Frees the constant and the terms.
    ~Equation();

    // Coefficient of v, coeff_zero when v does not occur.
    const QNumber& coeff(int v) const;
    // Terms in ascending variable order.
    const std::vector<VarCoeff>& coeffs() const { return coeffs_; }
    std::vector<VarCoeff>::const_iterator begin() const { return coeffs_.begin(); }
    std::vector<VarCoeff>::const_iterator end() const { return coeffs_.end(); }
    // Number of terms.
    size_t size() const { return coeffs_.size(); }
    // The basic variable, -1 when none.
    int basic_var() const { return (const_or_basic_ & 1) ? -1 : static_cast<int>(const_or_basic_ / 2) - 1; }
    // Makes b the basic variable word (only on equations without constant).
    void set_basic_word(int b) { free_const(); const_or_basic_ = (static_cast<uintptr_t>(b) + 1) * 2; }
    // The constant, null when none.
    const QNumber* constant() const;
    // The raw first word.
    uintptr_t word() const { return const_or_basic_; }

    // Adds c*v keeping the terms sorted and non-zero.
    void add_var(const QNumber& c, int v);
    // Adds q to the constant; a zero sum drops it.
    void add_const(const QNumber& q);
    // Exactly one term, with coefficient 1 or -1.
    bool is_simple() const;
    // Multiplies every coefficient and the constant by non-zero k.
    void mult(const QNumber& k);
    // A heap copy owned by the caller.
    Equation* new_copy() const { return new Equation(*this); }
    // Replaces x by the expression e (which holds x with coefficient -1) gives for it.
    void substitute_var(int x, const Equation& e, std::vector<int>* removed, std::vector<VarCoeff>& scratch);
    // The same with a scratch vector of its own.
    void substitute_var(int x, const Equation& e, std::vector<int>* removed);
    // The variables in ascending order.
    std::vector<int> get_variables() const;
    // A variable that can serve as basic above m (may negate the equation).
    int guess_basic_var(int m);
    // Makes x (which must occur) the basic variable: x = sum of the others.
    void change_basic_var(int x);
    // Printed form; with all false the basic variable's term is left out.
    std::string to_str(bool all) const;

private:
    void free_const();
    std::vector<VarCoeff>::iterator find(int v);

    uintptr_t const_or_basic_ = 0;
    std::vector<VarCoeff> coeffs_;
};

} // namespace la
} // namespace bron

#endif
