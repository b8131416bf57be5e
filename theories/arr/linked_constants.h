// Constant arrays that writes and equalities link: they differ in no more
// cells than the writes touch, so over an index type with more values than
// that (Int, Real, bit-vectors, floats, rounding modes, declared sorts and arrays
// of these) their elements are equal. The engines look at
// cells that reads reach and miss this when no read is at an untouched index.
#ifndef BRON_THEORIES_ARR_LINKED_CONSTANTS_H
#define BRON_THEORIES_ARR_LINKED_CONSTANTS_H

#include <functional>
#include <utility>
#include <vector>

namespace bron {

class Term_;
class TermManager;

namespace arr {

// How const(u) reaches const(v): pairs of terms that one class holds, the
// second term of each pair a write over, or the array under, the first term
// of the next pair.
struct ConstLink {
    Term_ const* from;
    Term_ const* to;
    std::vector<std::pair<Term_ const*, Term_ const*>> same;
};

// The links between constant arrays whose elements `apart` says differ, over
// Int, Real or declared-sort indices, or bit-vector, float, rounding-mode or array indices with more values
// than the link has writes; at most one from each constant. `rep` gives a term's
// class (null for a term the classes do not hold); `writes` are the writes
// that link classes.
std::vector<ConstLink> linked_constants(TermManager* tm, std::vector<Term_ const*> const& writes,
                                        std::vector<Term_ const*> const& consts,
                                        std::function<Term_ const*(Term_ const*)> const& rep,
                                        std::function<bool(Term_ const*, Term_ const*)> const& apart);

// The same over the keys of an engine's maps of writes and of constant arrays.
template <typename Writes, typename Consts>
std::vector<ConstLink> linked_constants_of(TermManager* tm, Writes const& writes, Consts const& consts,
                                           std::function<Term_ const*(Term_ const*)> const& rep,
                                           std::function<bool(Term_ const*, Term_ const*)> const& apart)
{
    std::vector<Term_ const*> ws;
    for (auto const& w : writes) {
        ws.push_back(w.first);
    }
    std::vector<Term_ const*> cs;
    for (auto const& c : consts) {
        cs.push_back(c.first);
    }
    return linked_constants(tm, ws, cs, rep, apart);
}

// Whether the writes of the chains down from x and from y (arrays over two
// constant arrays, equal) may cover every value of a finite index type: then
// the two constants may differ. Writes at one index term change one cell.
bool chains_may_cover(TermManager* tm, Term_ const* x, Term_ const* y);

// The same with writes at indices that `same` puts together changing one
// cell. When that grouping leaves a cell untouched, `merged` gets the pairs
// of indices it rests on: the constants agree only while those are equal.
bool chains_may_cover(TermManager* tm, Term_ const* x, Term_ const* y,
                      std::function<bool(Term_ const*, Term_ const*)> const& same,
                      std::vector<std::pair<Term_ const*, Term_ const*>>* merged);

// `apart` for engines without values: elements in different classes, or
// outside the classes and not one term.
std::function<bool(Term_ const*, Term_ const*)> apart_classes(std::function<Term_ const*(Term_ const*)> const& rep);

} // namespace arr
} // namespace bron

#endif
