#ifndef BRON_AIG_AIG_TSEITIN_H
#define BRON_AIG_AIG_TSEITIN_H

// Tseitin conversion of an and-inverter-graph cone. Trees of unnegated
// conjunctions whose inner nodes have a single parent are flattened into one
// multi-input conjunction with one literal, so inner nodes used once cost no
// variable and no clause. Both directions of every definition are written.
//
// The sink names literals of nodes: has(g), lit(g) for a reference,
// encode(g) giving g's node a literal, add(clause), and root_lit as output.

#include <vector>

#include "aig/aig_manager.h"
#include "foundation/hashtable.h"

namespace bron {

template <typename Sink>
void AigManager::aig2cnf_tseitin(unsigned long root, Sink& sink) const
{
    hsh::HashMap<unsigned long, int> counts;
    std::vector<unsigned long> stack;
    find_parents(stack, root, counts);
    auto count = [&](unsigned long g) {
        auto it = counts.find(g);
        return it == counts.end() ? 0 : it->second;
    };
    std::vector<unsigned long> work;
    std::vector<unsigned long> inputs;
    std::vector<typename Sink::Lit> clause;
    stack.push_back(root);
    while (!stack.empty()) {
        unsigned long const s = stack.back() & ~1UL;
        if (sink.has(s)) {
            stack.pop_back();
            continue;
        }
        Aig_ const* sn = node(s);
        if (is_leaf(sn)) {
            sink.encode(s);
            continue;
        }
        // Ready when every input of the flattened tree below s has a literal.
        bool ready = true;
        work.assign({sn->left, sn->right});
        while (!work.empty()) {
            unsigned long l = work.back();
            work.pop_back();
            if (sink.has(l)) {
                continue;
            }
            Aig_ const* ln = node(l);
            if (!is_leaf(ln) && !is_negated(l) && count(l) < 2) {
                work.push_back(ln->left);
                work.push_back(ln->right);
            } else {
                stack.push_back(l);
                ready = false;
            }
        }
        if (!ready) {
            continue;
        }
        inputs.clear();
        work.assign({s});
        while (!work.empty()) {
            unsigned long l = work.back();
            work.pop_back();
            if (sink.has(l) || is_negated(l) || is_leaf(node(l))) {
                inputs.push_back(l);
            } else if (l == s || count(l) <= 1) {
                work.push_back(node(l)->left);
                work.push_back(node(l)->right);
            } else {
                inputs.push_back(l);
            }
        }
        typename Sink::Lit const x = sink.encode(s);
        for (unsigned long g : inputs) {
            clause.assign({-x, sink.lit(g)});
            sink.add(clause);
        }
        clause.assign({x});
        for (unsigned long g : inputs) {
            clause.push_back(-sink.lit(g));
        }
        sink.add(clause);
    }
    sink.root_lit = sink.lit(root);
}

} // namespace bron

#endif
