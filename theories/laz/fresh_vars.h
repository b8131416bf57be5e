// Fresh integer variables for the Diophantine systems, numbered by the LA term
// mapper's counter so that they never collide with problem variables.
#ifndef BRON_THEORIES_LAZ_FRESH_VARS_H
#define BRON_THEORIES_LAZ_FRESH_VARS_H

#include <vector>

#include "foundation/hashtable.h"

namespace bron {
namespace la {
class LinearTermMapper;
}

namespace laz {

class FreshVarProvider {
public:
    virtual ~FreshVarProvider() = default;
    // A variable number for a fresh variable.
    virtual int new_var() = 0;
    // Gives v back.
    virtual void free_var(int v) = 0;
};

class TermMapperFreshVarProvider : public FreshVarProvider {
public:
    // Empty free lists over the mapper's variable counter.
    explicit TermMapperFreshVarProvider(la::LinearTermMapper* mapper) : mapper(mapper) {}

    // The most recently freed number still below the counter, else a new one.
    int new_var() override;
    // Remembers v for reuse.
    void free_var(int v) override;
    // Forgets the freed numbers from v upward: the mapper's counter went
    // down to v, so they go to its next terms.
    void drop_from(int v);

    la::LinearTermMapper* mapper;
    std::vector<int> free_list;
    hsh::HashSet<int> free_set;
};

} // namespace laz
} // namespace bron

#endif
