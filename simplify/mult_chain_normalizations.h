// The arithmetic rules of a normaliser: canonical products and distribution
// of products over sums.
#ifndef BRON_SIMPLIFY_MULT_CHAIN_NORMALIZATIONS_H
#define BRON_SIMPLIFY_MULT_CHAIN_NORMALIZATIONS_H

#include <memory>
#include <vector>

#include "foundation/hashtable.h"

namespace bron {

class TermManager;
class TermNormalizer;
class Term_;

#if BRON_LINUX_BUILD
namespace norm {

// The working state the ten product rules share. The product map lives for
// one normaliser run, and so do the findings; the rest is scratch storage of
// one application.
struct MultChainState {
    std::vector<const Term_*> work;     // the search stack, then the factors of one product
    std::vector<const Term_*> products; // the products below the current parent
    std::vector<const Term_*> flatten;  // the product nodes still to take apart
    hsh::HashMap<const Term_*, const Term_*> product_map; // canonical forms and rebuilt terms
    // Whether a term has no product below it (a product has one), for every
    // term the walks of this run went through.
    enum Finding : unsigned char { PENDING, FREE, NOT_FREE };
    hsh::HashMap<const Term_*, Finding> free_of_products;
    // The substitution's marks; every walk unsets the ones it set, so they
    // are kept, not cleared, between calls (clearing would cost one pass
    // over all ids per call).
    std::vector<bool> scratch;
};

} // namespace norm

// The canonical form the product rules give the product p below a parent;
// callers holding a product with no parent above it (a root) use it directly.
const Term_* canonical_product(TermManager* m, const Term_* p);

// Registers the ten product-canonicalising rules (one per parent operator),
// their session handler and the distributivity rule; n owns them all. The
// state they share is handed back for inspection.
std::shared_ptr<const norm::MultChainState> register_mult_chain_normalizations(TermNormalizer* n);
#endif

} // namespace bron

#endif
