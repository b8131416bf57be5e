/*
 * Gathers the atoms behind one disequality and accepts it when each has polarity 2; a missing
 * polarity query or an empty collection gives false.
 */
#include "theories/arr/pure_disequality.h"

#include <vector>

#include "preprocess/polarity_query.h"
#include "theories/euf/egraph.h"

namespace bron {
namespace arr {

bool disequality_is_pure(euf::Solver* euf, PolarityQuery const* polarity, Term_ const* a, Term_ const* b)
{
    if (polarity == nullptr) {
        return false;
    }
    std::vector<Term_ const*> atoms;
    euf->collect_disequalities(a, b, atoms);
    for (Term_ const* d : atoms) {
        if (polarity->polarity(d) != 2) {
            return false;
        }
    }
    // An empty list passes the loop vacuously, so it is refused here.
    return !atoms.empty();
}

} // namespace arr
} // namespace bron
