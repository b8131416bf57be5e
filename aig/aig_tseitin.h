#ifndef BRON_AIG_AIG_TSEITIN_H
#define BRON_AIG_AIG_TSEITIN_H

// Tseitin conversion of an and-inverter-graph cone. Trees of unnegated
// conjunctions whose inner nodes have a single parent are flattened into one
// multi-input conjunction with one literal, so inner nodes used once cost no
// variable and no clause. An exclusive or, and(not and(a, b), not and(not a,
// not b)), gets the four clauses of its gate over a and b: its two inner
// conjunctions would cost two variables and six clauses more. Both
// directions of every definition are written.
//
// The sink names literals of nodes: has(g), lit(g) for a reference,
// encode(g) giving g's node a literal, add(clause), and root_lit as output.

#include <vector>

#include "aig/aig_manager.h"
#include "foundation/check.h"

namespace bron {

template <typename Sink>
void AigManager::aig2cnf_tseitin(unsigned long root, Sink& sink) const
{
    // One conversion at a time: the sink never starts another.
    BRON_ASSERT(fanout_touched.empty());
    std::vector<unsigned long> stack;
    // The counts go back to zero however the conversion ends.
    struct Reset {
        std::vector<int>& fanout;
        std::vector<unsigned long>& touched;
        ~Reset()
        {
            for (unsigned long g : touched) {
                fanout[node(g)->id] = 0;
            }
            touched.clear();
        }
    } reset{fanout_scratch, fanout_touched};
    count_fanout(stack, root, fanout_scratch, fanout_touched);
    auto count = [&](unsigned long g) { return fanout_scratch[node(g)->id]; };
    // Whether the node of g is an exclusive or; its operands go to a and b.
    auto exclusive_or = [](unsigned long g, unsigned long& a, unsigned long& b) {
        Aig_ const* n = node(g);
        if (is_leaf(n) || !is_negated(n->left) || !is_negated(n->right)) {
            return false;
        }
        Aig_ const* p = node(n->left);
        Aig_ const* q = node(n->right);
        if (is_leaf(p) || is_leaf(q) || ((p->left ^ p->right) & ~1UL) == 0) {
            return false;
        }
        if ((q->left != aig_not(p->left) || q->right != aig_not(p->right)) &&
            (q->left != aig_not(p->right) || q->right != aig_not(p->left))) {
            return false;
        }
        a = p->left;
        b = p->right;
        return true;
    };
    // Whether the conjunction g is flattened into its parent's.
    auto absorbed = [&](unsigned long g) {
        unsigned long a, b;
        return !is_negated(g) && !is_leaf(node(g)) && count(g) < 2 && !exclusive_or(g, a, b);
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
        unsigned long xa, xb;
        if (exclusive_or(s, xa, xb)) {
            bool ready = true;
            for (unsigned long g : {xa, xb}) {
                if (!sink.has(g)) {
                    stack.push_back(g);
                    ready = false;
                }
            }
            if (!ready) {
                continue;
            }
            typename Sink::Lit const x = sink.encode(s);
            typename Sink::Lit const a = sink.lit(xa);
            typename Sink::Lit const b = sink.lit(xb);
            typename Sink::Lit const gate[4][3] = {{-x, a, b}, {-x, -a, -b}, {x, -a, b}, {x, a, -b}};
            for (auto const& c : gate) {
                clause.assign(c, c + 3);
                sink.add(clause);
            }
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
            if (absorbed(l)) {
                work.push_back(node(l)->left);
                work.push_back(node(l)->right);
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
            } else if (l == s || absorbed(l)) {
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
