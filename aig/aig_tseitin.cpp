// Fan-out counts of an and-inverter-graph cone, which the conversions to
// clauses start with: a conjunction used once is absorbed into its parent.

#include "aig/aig_tseitin.h"

namespace bron {

void AigManager::find_parents(std::vector<unsigned long>& stack, unsigned long root,
                              hsh::HashMap<unsigned long, int>& counts) const
{
    // A node is expanded when its first parent counts it, so once.
    stack.clear();
    stack.push_back(root);
    counts[root] = 0;
    while (!stack.empty()) {
        Aig_ const* n = node(stack.back());
        stack.pop_back();
        if (is_leaf(n)) {
            continue;
        }
        for (unsigned long c : {n->left & ~1UL, n->right & ~1UL}) {
            if (counts[c]++ == 0) {
                stack.push_back(c);
            }
        }
    }
}

} // namespace bron
