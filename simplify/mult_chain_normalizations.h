// The arithmetic rules of a normaliser: canonical products and distribution
// of products over sums.
#ifndef BRON_SIMPLIFY_MULT_CHAIN_NORMALIZATIONS_H
#define BRON_SIMPLIFY_MULT_CHAIN_NORMALIZATIONS_H

#include <memory>
#include <vector>

#include "foundation/hashtable.h"

namespace bron {

class TermNormalizer;
class Term_;

#if BRON_LINUX_BUILD
namespace norm {

// The working state the ten product rules share. The product map lives for
// one normaliser run; the rest is scratch storage of one application.
struct MultChainState {
    std::vector<const Term_*> work;     // the search stack, then the factors of one product
    std::vector<const Term_*> products; // the products below the current parent
    std::vector<const Term_*> flatten;  // the product nodes still to take apart
    hsh::HashMap<const Term_*, const Term_*> product_map; // canonical forms and rebuilt terms
    hsh::HashSet<const Term_*> visited;
    std::vector<bool> scratch; // the substitution's marks
};

} // namespace norm

// Registers the ten product-canonicalising rules (one per parent operator),
// their session handler and the distributivity rule; n owns them all. The
// state they share is handed back for inspection.
std::shared_ptr<const norm::MultChainState> register_mult_chain_normalizations(TermNormalizer* n);
#endif

} // namespace bron

#endif
