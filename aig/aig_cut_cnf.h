/*
 * Lists candidate cuts for a cone from the inputs up, picks one per node, and writes clauses for
 * the nodes that the picks need. The cut lists are the shared state: enumeration puts the trivial
 * cut in front, selection swaps the cheapest cut into that slot, and the mapping walk and clause
 * writer read only the front, so the steps must run in this order. Clauses go from oldest node to
 * youngest, so a cut's inner leaves have variables before they are used.
 */
#ifndef BRON_AIG_AIG_CUT_CNF_H
#define BRON_AIG_AIG_CUT_CNF_H

// Cut-based conversion of an and-inverter-graph cone (bit-blast mode 2):
// the cone is covered by sub-circuits of at most four inputs, chosen to keep
// the clause count low; only each sub-circuit's output gets a variable, and
// its function is written as the covers of its truth table and complement.
//
// The sink is the one of the Tseitin conversion (aig_tseitin.h).

#include <vector>

#include "aig/aig_manager.h"
#include "aig/aig_tseitin.h"
#include "foundation/hashtable.h"

namespace bron {

template <typename Encoded>
void AigManager::enumerate_cuts(std::vector<unsigned long>& stack, unsigned long root, CutLists& cuts, std::size_t k,
                                Encoded encoded) const
{
    Cut constant{0xFFFF, 0, 0, {0, 0, 0, 0}};
    // The node as its own single leaf: 0xAAAA is the table of variable 0. A signature holds one
    // bit per leaf, and different leaves may share a bit.
    auto trivial = [](unsigned long n) { return Cut{0xAAAA, 1, 1u << (n % 32), {n, 0, 0, 0}}; };
    cuts[true_ref].assign(1, constant);
    stack.clear();
    stack.push_back(root & ~1UL);
    while (!stack.empty()) {
        unsigned long const g = stack.back();
        if (cuts.find(g) != cuts.end()) {
            stack.pop_back();
            continue;
        }
        Aig_ const* n = node(g);
        if (is_leaf(n) || encoded(g)) {
            cuts[g].assign(1, trivial(g));
            stack.pop_back();
            continue;
        }
        unsigned long const l = n->left & ~1UL;
        unsigned long const r = n->right & ~1UL;
        bool pushed = false;
        if (cuts.find(l) == cuts.end()) {
            stack.push_back(l);
            pushed = true;
        }
        if (cuts.find(r) == cuts.end()) {
            stack.push_back(r);
            pushed = true;
        }
        if (pushed) {
            continue;
        }
        stack.pop_back();
        // Entries keep their addresses when the map grows.
        std::vector<Cut>& list = cuts[g];
        std::vector<Cut> const& left = cuts.find(l)->second;
        std::vector<Cut> const& right = cuts.find(r)->second;
        list.reserve(k);
        list.assign(1, trivial(g));
        // The limit k counts the trivial cut too. The first pair joins two front cuts of at most
        // one leaf each, so it always fits and every conjunction gets a cut besides its trivial
        // one.
        for (std::size_t i = 0; i < left.size() && list.size() < k; ++i) {
            for (std::size_t j = 0; j < right.size() && list.size() < k; ++j) {
                Cut t;
                if (!merge_cuts(left[i], right[j], t) || filter_cut(t, list)) {
                    continue;
                }
                t.truth_table =
                    cut_compute_truth_table(t, left[i], is_negated(n->left), right[j], is_negated(n->right));
                // Dropping ignored leaves can make listed cuts redundant, hence the second
                // filtering. If no leaf remains, it empties the list, trivial cut included, and
                // the constant becomes the only entry.
                if (cut_minimize_support(t, true)) {
                    filter_cut(t, list);
                }
                list.push_back(t);
            }
        }
    }
}

template <typename Sink>
void AigManager::aig2cnf_ls(unsigned long root, Sink& sink, std::uint64_t, bool) const
{
    SopTable const& table = sop_table();
    hsh::HashMap<unsigned long, int> counts;
    std::vector<unsigned long> stack;
    find_parents(stack, root, counts);
    std::size_t const n = counts.size();
    // Larger cones get shorter lists, since up to k * k pairs are tried per node: 100 at k = 10,
    // 16 at k = 4.
    std::size_t const k = n > 1000000 ? 4 : (n > 500000 ? 5 : (n <= 100000 ? 10 : 8));
    CutLists cuts;
    enumerate_cuts(stack, root, cuts, k, [&](unsigned long g) { return sink.has(g); });
    compute_best_cuts(stack, root, cuts, counts, table);
    std::vector<unsigned long> nodes;
    get_nodes_in_mapping(stack, root, cuts, counts, nodes);
    std::vector<typename Sink::Lit> clause;
    auto leaf_lit = [&](std::uint64_t leaf) { return sink.has(leaf) ? sink.lit(leaf) : sink.encode(leaf); };
    for (std::size_t i = nodes.size(); i-- > 0;) {
        unsigned long const g = nodes[i];
        if (sink.has(g)) {
            continue;
        }
        typename Sink::Lit const x = sink.encode(g);
        Cut const& c = cuts.find(g)->second.front();
        std::uint16_t const t = c.truth_table;
        if (c.size == 0) {
            clause.assign({t != 0 ? x : -x});
            sink.add(clause);
            continue;
        }
        for (int side = 0; side < 2; ++side) {
            // A cube of the complement forces x false, a cube of the function forces it true. For
            // a conjunction of two leaves, 0x8888 has code 44 and gives (x, -l0, -l1); 0x7777 has
            // codes 26 and 62 and gives (-x, l0) and (-x, l1).
            std::vector<unsigned char> const& cover = table[side == 0 ? static_cast<std::uint16_t>(t ^ 0xFFFF) : t];
            for (unsigned char code : cover) {
                clause.assign({side == 0 ? -x : x});
                int rest = code;
                for (int v = 3; v >= 0; --v, rest /= 3) {
                    int const digit = rest % 3;
                    // Digit 2 leaves the variable out. Primes never mention a variable the table
                    // ignores, so leaf slots from c.size on are not read.
                    if (digit != 2) {
                        typename Sink::Lit const l = leaf_lit(c.leaves[v]);
                        clause.push_back(digit == 0 ? l : -l);
                    }
                }
                sink.add(clause);
            }
        }
    }
    // An input or constant root is not in nodes and gets its variable here.
    if (!sink.has(root)) {
        sink.encode(root);
    }
    sink.root_lit = sink.lit(root);
}

} // namespace bron

#endif
