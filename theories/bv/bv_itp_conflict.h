// What a bit-vector interpolation method is given: the literals of one
// conflict of the lazy bit-vector solver, which together are inconsistent,
// and the A/B view of the query they are interpolated for. The lazy solver
// hands over the literal list of its conflict proof; nothing here depends on
// how it stores them.
#ifndef BRON_THEORIES_BV_BV_ITP_CONFLICT_H
#define BRON_THEORIES_BV_BV_ITP_CONFLICT_H

#include <vector>

#include "theory/theory_lit.h"

namespace bron {

class Term_;
class TermManager;

namespace itp {
class TheoryAtomClassifier;
}

namespace bv {
namespace lazy {

// The literals of one conflict, in the solver's order.
typedef std::vector<TheoryLit> BvConflict;

// The literal as a formula: its atom, or the atom's negation.
Term_ const* literal_formula(TermManager* tm, TheoryLit l);
// Whether the literal goes to B (a B-local or common atom) rather than A (an
// A-local one); any other atom raises "Bad classification for lit ".
bool literal_on_B(TermManager* tm, itp::TheoryAtomClassifier* k, TheoryLit l);

} // namespace lazy
} // namespace bv
} // namespace bron

#endif
