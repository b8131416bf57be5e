#ifndef BRON_AIG_AIG_TSEITIN_H
#define BRON_AIG_AIG_TSEITIN_H

// Tseitin conversion of an and-inverter-graph cone. Trees of unnegated
// conjunctions whose inner nodes have a single parent are flattened into one
// multi-input conjunction with one literal, so inner nodes used once cost no
// variable and no clause. An exclusive or, and(not and(a, b), not and(not a,
// not b)), gets the four clauses of its gate over a and b: its two inner
// conjunctions would cost two variables and six clauses more. A multiplexer,
// and(not and(s, t), not and(not s, e)), likewise gets the six clauses of an
// if-then-else gate over s, t and e, whose two redundant clauses also settle
// the output when both data inputs agree and s is open. A full adder's carry,
// and(not and(a, b), not and(xor(a, b), c)) negated, gets the six clauses of
// a majority gate over a, b and c, so neither inner conjunction needs a
// variable. Both directions of every definition are written.
//
// The sink names literals of nodes: has(g), lit(g) for a reference,
// encode(g) giving g's node a literal, add(clause), and root_lit as output.

#include <cstddef>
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
    // Whether the node of g is not maj(a, b, c) in the full adder's shape,
    // and(not and(a, b), not and(xor(a, b), c)); the inputs go to a, b and c.
    auto majority = [&](unsigned long g, unsigned long& a, unsigned long& b, unsigned long& c) {
        Aig_ const* n = node(g);
        if (is_leaf(n) || !is_negated(n->left) || !is_negated(n->right)) {
            return false;
        }
        for (int i = 0; i < 2; ++i) {
            Aig_ const* p = node(i == 0 ? n->left : n->right);
            Aig_ const* q = node(i == 0 ? n->right : n->left);
            if (is_leaf(p) || is_leaf(q)) {
                continue;
            }
            for (int j = 0; j < 2; ++j) {
                unsigned long const e = j == 0 ? q->left : q->right;
                unsigned long xa, xb;
                // xor(a, b) = xor(not a, not b); any other polarity is not a carry.
                if (is_negated(e) || !exclusive_or(e, xa, xb)) {
                    continue;
                }
                unsigned long const pa = p->left;
                unsigned long const pb = p->right;
                bool const same = (xa == pa && xb == pb) || (xa == pb && xb == pa);
                bool const both_negated = (xa == aig_not(pa) && xb == aig_not(pb)) || (xa == aig_not(pb) && xb == aig_not(pa));
                unsigned long const cin = j == 0 ? q->right : q->left;
                if ((!same && !both_negated) || ((cin ^ pa) & ~1UL) == 0 || ((cin ^ pb) & ~1UL) == 0) {
                    continue;
                }
                a = pa;
                b = pb;
                c = cin;
                return true;
            }
        }
        return false;
    };
    // Whether the node of g is not ite(s, t, e) (an exclusive or is tested
    // first); the selector and data inputs go to s, t and e.
    auto multiplexer = [](unsigned long g, unsigned long& s, unsigned long& t, unsigned long& e) {
        Aig_ const* n = node(g);
        if (is_leaf(n) || !is_negated(n->left) || !is_negated(n->right)) {
            return false;
        }
        Aig_ const* p = node(n->left);
        Aig_ const* q = node(n->right);
        if (is_leaf(p) || is_leaf(q)) {
            return false;
        }
        for (int i = 0; i < 2; ++i) {
            for (int j = 0; j < 2; ++j) {
                unsigned long const ps = i == 0 ? p->left : p->right;
                unsigned long const qs = j == 0 ? q->left : q->right;
                if (ps != aig_not(qs)) {
                    continue;
                }
                s = ps;
                t = i == 0 ? p->right : p->left;
                e = j == 0 ? q->right : q->left;
                // A data input on the selector's node is left to the plain conjunctions.
                return ((s ^ t) & ~1UL) != 0 && ((s ^ e) & ~1UL) != 0;
            }
        }
        return false;
    };
    // Whether the conjunction g is flattened into its parent's.
    auto absorbed = [&](unsigned long g) {
        unsigned long a, b, c;
        return !is_negated(g) && !is_leaf(node(g)) && count(g) < 2 && !exclusive_or(g, a, b) &&
               !majority(g, a, b, c) && !multiplexer(g, a, b, c);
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
        // A gate over up to three inputs: once they all have literals, s gets
        // its literal x and the rows become clauses, in each of which 1 stands
        // for x and 2 + i for input i, negative for the negation.
        unsigned long in[3];
        int const(*rows)[3] = nullptr;
        std::size_t n_rows = 0;
        std::size_t n_in = 0;
        static int const xor_rows[4][3] = {{-1, 2, 3}, {-1, -2, -3}, {1, -2, 3}, {1, 2, -3}};
        // x is the node, not maj(in0, in1, in2).
        static int const maj_rows[6][3] = {{1, 2, 3}, {1, 2, 4}, {1, 3, 4}, {-1, -2, -3}, {-1, -2, -4}, {-1, -3, -4}};
        // x is the node, not ite(in0, in1, in2).
        static int const mux_rows[6][3] = {{-1, -2, -3}, {-1, 2, -4}, {1, -2, 3}, {1, 2, 4}, {-1, -3, -4}, {1, 3, 4}};
        if (exclusive_or(s, in[0], in[1])) {
            rows = xor_rows;
            n_rows = 4;
            n_in = 2;
        } else if (majority(s, in[0], in[1], in[2])) {
            rows = maj_rows;
            n_rows = 6;
            n_in = 3;
        } else if (multiplexer(s, in[0], in[1], in[2])) {
            rows = mux_rows;
            n_rows = 6;
            n_in = 3;
        }
        if (rows != nullptr) {
            bool ready = true;
            for (std::size_t k = 0; k < n_in; ++k) {
                if (!sink.has(in[k])) {
                    stack.push_back(in[k]);
                    ready = false;
                }
            }
            if (!ready) {
                continue;
            }
            typename Sink::Lit lits[4];
            lits[0] = sink.encode(s);
            for (std::size_t k = 0; k < n_in; ++k) {
                lits[k + 1] = sink.lit(in[k]);
            }
            for (std::size_t r = 0; r < n_rows; ++r) {
                clause.clear();
                for (int e : rows[r]) {
                    typename Sink::Lit const l = lits[(e < 0 ? -e : e) - 1];
                    clause.push_back(e < 0 ? -l : l);
                }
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
