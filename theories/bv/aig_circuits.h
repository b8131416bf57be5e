#ifndef BRON_THEORIES_BV_AIG_CIRCUITS_H
#define BRON_THEORIES_BV_AIG_CIRCUITS_H

// Gates and comparators over and-inverter-graph references. Only conjunction
// and negation are primitive; the other gates are composed in fixed shapes
// (the node creation order is part of the contract, since it fixes ids), and
// the manager's folding replaces the gate level's constant cases.

#include <vector>

#include "aig/aig_manager.h"

namespace bron {
namespace bv {

// not(and(not a, not b)).
unsigned long aig_or(AigManager& m, unsigned long a, unsigned long b);
// and(not and(a, b), not and(not a, not b)).
unsigned long aig_xor(AigManager& m, unsigned long a, unsigned long b);
// The negation of aig_xor.
unsigned long aig_iff(AigManager& m, unsigned long a, unsigned long b);
// not and(not and(s, t), not and(not s, e)).
unsigned long aig_ite(AigManager& m, unsigned long s, unsigned long t, unsigned long e);
// out[i] = and(x[i], y[i]) for every index of x; out is sized by the caller.
void aig_word_and(AigManager& m, std::vector<unsigned long>& out, std::vector<unsigned long> const& x,
                  std::vector<unsigned long> const& y);
// The reference of x = y.
unsigned long aig_word_equal(AigManager& m, std::vector<unsigned long> const& x, std::vector<unsigned long> const& y);
// The reference of x < y (unsigned).
unsigned long aig_word_ult(AigManager& m, std::vector<unsigned long> const& x, std::vector<unsigned long> const& y);
// The reference of x <= y (unsigned).
unsigned long aig_word_ule(AigManager& m, std::vector<unsigned long> const& x, std::vector<unsigned long> const& y);

} // namespace bv
} // namespace bron

#endif
