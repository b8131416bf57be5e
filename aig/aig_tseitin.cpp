// Fan-out counts of an and-inverter-graph cone, which the conversions to
// clauses start with: a conjunction used once is absorbed into its parent.

#include "aig/aig_tseitin.h"

namespace bron {

namespace {

// Walks the cone of root; first_use(c) counts one more parent of node c and
// says whether it was the first, so a node is expanded once.
template <typename FirstUse>
void walk_parents(std::vector<unsigned long>& stack, unsigned long root, FirstUse first_use)
{
    stack.clear();
    stack.push_back(root);
    while (!stack.empty()) {
        AigManager::Aig_ const* n = AigManager::node(stack.back());
        stack.pop_back();
        if (AigManager::is_leaf(n)) {
            continue;
        }
        for (unsigned long c : {n->left & ~1UL, n->right & ~1UL}) {
            if (first_use(c)) {
                stack.push_back(c);
            }
        }
    }
}

} // namespace

void AigManager::find_parents(std::vector<unsigned long>& stack, unsigned long root,
                              hsh::HashMap<unsigned long, int>& counts) const
{
    counts[root] = 0;
    walk_parents(stack, root, [&](unsigned long c) { return counts[c]++ == 0; });
}

void AigManager::count_fanout(std::vector<unsigned long>& stack, unsigned long root, std::vector<int>& fanout,
                              std::vector<unsigned long>& touched) const
{
    if (fanout.size() < next_id) {
        fanout.resize(next_id, 0);
    }
    walk_parents(stack, root, [&](unsigned long c) {
        if (fanout[node(c)->id]++ != 0) {
            return false;
        }
        touched.push_back(c);
        return true;
    });
}

} // namespace bron
