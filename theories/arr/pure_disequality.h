// A disequality the search may take without meaning it: the array engines
// give it no extensionality lemma, so the model may make its arrays equal.
#ifndef BRON_THEORIES_ARR_PURE_DISEQUALITY_H
#define BRON_THEORIES_ARR_PURE_DISEQUALITY_H

namespace bron {

class PolarityQuery;
class Term_;

namespace euf {
class Solver;
}

namespace arr {

// Whether the E-graph keeps the classes of the representatives a and b
// apart only by atoms that occur positively alone; false without polarities.
bool disequality_is_pure(euf::Solver* euf, PolarityQuery const* polarity, Term_ const* a, Term_ const* b);

} // namespace arr
} // namespace bron

#endif
