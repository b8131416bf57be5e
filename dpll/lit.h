#ifndef BRON_DPLL_LIT_H
#define BRON_DPLL_LIT_H

#include <cstdint>
#include <ostream>
#include <vector>

namespace bron {

// Three-valued truth in one byte. The encoding lets the truth of a literal be
// computed as sign XOR value (0 true, 1 false, 2/3 unassigned).
typedef std::uint8_t lbool;
const lbool l_True = 0;
const lbool l_False = 1;
const lbool l_Undef = 2;

namespace dpll {

// Variable times two plus the sign bit (1 = negated).
typedef std::int32_t Lit;
const Lit lit_Undef = -2;
const Lit lit_Error = -1;

inline Lit mk_lit(int var, bool negated = false) { return var * 2 + (negated ? 1 : 0); }
inline int var(Lit l) { return l >> 1; }
inline int sign(Lit l) { return l & 1; }
inline Lit neg(Lit l) { return l ^ 1; }

// Printing helpers: "~" then the variable for a negated literal.
struct outlit {
    Lit l;
};
struct outlits {
    std::vector<Lit> const& v;
};
std::ostream& operator<<(std::ostream& out, outlit const& l);
std::ostream& operator<<(std::ostream& out, outlits const& v);

} // namespace dpll
} // namespace bron

#endif
