// Fresh variables: freed numbers are reused last first, but only while they
// are still below the mapper's counter and no real variable took them; the
// numbers the mapper's counter passes back over are dropped.
#include "theories/laz/fresh_vars.h"

#include <algorithm>

#include "theories/la/linear_term_mapper.h"

namespace bron {
namespace laz {

int TermMapperFreshVarProvider::new_var()
{
    while (!free_list.empty()) {
        const int v = free_list.back();
        free_list.pop_back();
        if (free_set.erase(v) && v < mapper->next_var_) {
            return v;
        }
    }
    return mapper->next_var_++;
}

void TermMapperFreshVarProvider::drop_from(int v)
{
    // Every number of free_set is in free_list.
    auto kept = std::remove_if(free_list.begin(), free_list.end(), [this, v](int f) {
        if (f < v) {
            return false;
        }
        free_set.erase(f);
        return true;
    });
    free_list.erase(kept, free_list.end());
}

void TermMapperFreshVarProvider::free_var(int v)
{
    free_list.push_back(v);
    free_set.insert(v);
}

} // namespace laz
} // namespace bron
