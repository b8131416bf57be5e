/*
 * Evaluates bit-blasted terms under fixed leaf values, through two stateless types with matching
 * static members, so one test template can serve both. A caller first blasts the terms, then
 * passes them with the leaf values to bits(), and can turn a result into a number with
 * value_of_bits(). Leaves and terms must already be known to the clausifier, since the lookup
 * results are dereferenced directly. A bit is reported as 1, 0 or -1, where -1 means only that the
 * evaluation did not settle it.
 */
#ifndef BRON_TESTS_BV_CLAUSIFIER_EVAL_H
#define BRON_TESTS_BV_CLAUSIFIER_EVAL_H

// Reading a term's value off either clausifier with its leaves fixed: the
// gate level through its clauses by unit propagation, the graph by
// three-valued simulation.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "bv_test_util.h"
#include "foundation/qnumber.h"
#include "theories/bv/aig_word_clausifier.h"
#include "theories/bv/word_clausifier.h"

namespace bron {
namespace bvtest {

// The gate level: fix the leaves' literals, propagate, read the term's literals.
struct GateLevel {
    typedef bv::WordClausifier C;
    static std::size_t const one_and_nodes = 0;
    static std::size_t const one_and_clauses = 3;
    // The clauses land in sink, and bits() propagates over them, so both calls need the same sink.
    static void blast(C& c, RecordingSink& sink, Term_ const* t) { c.notify_interface_term(t, &sink); }
    static BvLit false_bit(C&) { return bv::l_false; }
    static std::size_t nodes(C&) { return 0; }

    // t's bits (1, 0, or -1 when left open) with each leaf's bits fixed to a value.
    static std::vector<int> bits(C& c, RecordingSink& sink, Term_ const* t, std::map<Term_ const*, QNumber> const& leaves)
    {
        return bits(c, sink, std::vector<Term_ const*>{t}, leaves)[0];
    }
    // The bits of several terms under one assignment of the leaves.
    static std::vector<std::vector<int>> bits(C& c, RecordingSink& sink, std::vector<Term_ const*> const& terms,
                                              std::map<Term_ const*, QNumber> const& leaves)
    {
        // One entry per variable numbered so far, all unknown. Variables created later would fall
        // outside it.
        std::vector<int> val(static_cast<std::size_t>(sink.next), 0);
        for (auto const& l : leaves) {
            std::vector<BvLit> const& in = *c.lookup(l.first);
            for (std::size_t i = 0; i < in.size(); ++i) {
                // Constant bits have no variable to assign.
                if (in[i] != bv::l_true && in[i] != bv::l_false) {
                    int const v = l.second.test_bit(i) ? 1 : -1;
                    // Stores the variable's value, not the literal's: a leaf bit of 1 held by
                    // literal -5 sets variable 5 to -1.
                    val[static_cast<std::size_t>(std::abs(in[i]))] = in[i] < 0 ? -v : v;
                }
            }
        }
        EXPECT_TRUE(propagate(sink, val));
        std::vector<std::vector<int>> out;
        for (Term_ const* t : terms) {
            out.emplace_back();
            for (BvLit b : *c.lookup(t)) {
                int const v = lit_value(b, val);
                // Translates between two codings: propagation uses -1 for false and 0 for unknown,
                // the result 0 for false and -1 for open.
                out.back().push_back(v == 0 ? -1 : (v > 0 ? 1 : 0));
            }
        }
        return out;
    }
};

// The graph: three-valued simulation (2 = unknown) from the leaves' inputs.
struct Graph {
    typedef bv::AigWordClausifier C;
    static std::size_t const one_and_nodes = 1;
    static std::size_t const one_and_clauses = 0;
    static void blast(C& c, RecordingSink&, Term_ const* t) { c.bit_blast(t); }
    static unsigned long false_bit(C& c) { return c.graph().aig_false(); }
    static std::size_t nodes(C& c) { return c.graph().node_count(); }

    static std::vector<int> bits(C& c, RecordingSink& sink, Term_ const* t, std::map<Term_ const*, QNumber> const& leaves)
    {
        return bits(c, sink, std::vector<Term_ const*>{t}, leaves)[0];
    }
    static std::vector<std::vector<int>> bits(C& c, RecordingSink&, std::vector<Term_ const*> const& terms,
                                              std::map<Term_ const*, QNumber> const& leaves)
    {
        // Shared by all terms of this call, so a node they have in common is simulated once.
        std::map<AigManager::Aig_ const*, int> known;
        known[AigManager::node(c.graph().aig_true())] = 1;
        for (auto const& l : leaves) {
            std::vector<unsigned long> const& in = *c.lookup(l.first);
            for (std::size_t i = 0; i < in.size(); ++i) {
                int const v = l.second.test_bit(i) ? 1 : 0;
                // Values are kept per node, so a leaf bit of 1 reached through a negated edge is
                // stored as 0.
                known[AigManager::node(in[i])] = AigManager::is_negated(in[i]) ? 1 - v : v;
            }
        }
        std::vector<std::vector<int>> out;
        for (Term_ const* t : terms) {
            out.emplace_back();
            for (unsigned long g : *c.lookup(t)) {
                int const v = simulate(known, g);
                out.back().push_back(v == 2 ? -1 : v);
            }
        }
        return out;
    }
    // Visits children before parents with an explicit stack, so a deep graph does not use up the
    // call stack. Results stay in known for the next root.
    static int simulate(std::map<AigManager::Aig_ const*, int>& known, unsigned long root)
    {
        std::vector<AigManager::Aig_ const*> stack{AigManager::node(root)};
        // Value of an edge: -1 if its node has not been computed yet. Negation swaps 0 and 1 but
        // leaves unknown (2) as it is.
        auto of = [&](unsigned long g) {
            auto it = known.find(AigManager::node(g));
            if (it == known.end()) {
                return -1;
            }
            return it->second == 2 || !AigManager::is_negated(g) ? it->second : 1 - it->second;
        };
        while (!stack.empty()) {
            AigManager::Aig_ const* n = stack.back();
            // A node can be on the stack more than once, for instance when two parents share it.
            // Later copies are dropped here, as are leaves just marked as free.
            if (known.count(n) != 0) {
                stack.pop_back();
                continue;
            }
            if (AigManager::is_leaf(n)) {
                known[n] = 2; // a free input
                continue;
            }
            int const l = of(n->left);
            int const r = of(n->right);
            if (l < 0 || r < 0) {
                if (l < 0) {
                    stack.push_back(AigManager::node(n->left));
                }
                if (r < 0) {
                    stack.push_back(AigManager::node(n->right));
                }
                continue;
            }
            // A single 0 decides the node even if the other side is unknown. Two unknown inputs
            // stay unknown, even when they are a variable and its own negation.
            known[n] = (l == 0 || r == 0) ? 0 : (l == 1 && r == 1 ? 1 : 2);
            stack.pop_back();
        }
        return of(root);
    }
};

// The unsigned value of bits read off a clausifier; -1 when one is open.
inline long value_of_bits(std::vector<int> const& bits)
{
    long r = 0;
    for (std::size_t i = 0; i < bits.size(); ++i) {
        if (bits[i] < 0) {
            // One open bit makes the whole value open.
            return -1;
        }
        // Bit 0 is the lowest: {1, 0, 1} gives 5. Up to 63 bits fit without touching the sign,
        // which keeps -1 free as the open mark.
        r |= bits[i] != 0 ? (1L << i) : 0;
    }
    return r;
}

} // namespace bvtest
} // namespace bron

#endif
