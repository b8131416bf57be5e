// Fan-out counts of an and-inverter-graph cone, which the conversions to
// clauses start with: a conjunction used once is absorbed into its parent.

#include "aig/aig_tseitin.h"

namespace bron {

void AigManager::find_parents(std::vector<unsigned long>& stack, unsigned long root,
                              hsh::HashMap<unsigned long, int>& counts) const
{
    hsh::HashSet<unsigned long> visited;
    stack.clear();
    stack.push_back(root);
    counts[root] = 0;
    while (!stack.empty()) {
        unsigned long const g = stack.back();
        stack.pop_back();
        Aig_ const* n = node(g);
        if (!visited.insert(ref(n)).second || is_leaf(n)) {
            continue;
        }
        stack.push_back(n->left);
        stack.push_back(n->right);
        counts[n->left & ~1UL] += 1;
        counts[n->right & ~1UL] += 1;
    }
}

} // namespace bron
