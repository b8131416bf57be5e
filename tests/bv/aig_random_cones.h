#ifndef BRON_TESTS_BV_AIG_RANDOM_CONES_H
#define BRON_TESTS_BV_AIG_RANDOM_CONES_H

// Random graphs for the conversions of cones to clauses, with conjunctions,
// exclusive ors, multiplexers and full-adder carries (either polarity, their
// inner conjunctions reusable) among the nodes.

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "bv_test_util.h"
#include "theories/bv/aig_word_clausifier.h"

namespace bron {
namespace bvtest {

// Per round, three roots of a random graph over five inputs are converted one
// after the other by `convert`, sharing node literals. With every input fixed,
// unit propagation assigns each root the value the graph computes, without
// a conflict.
inline void check_random_cones(std::function<void(AigManager&, unsigned long, bv::AigClauseSink&)> const& convert)
{
    std::mt19937 rng(1234);
    for (int round = 0; round < 40; ++round) {
        AigManager g;
        std::vector<unsigned long> pool;
        for (int i = 0; i < 5; ++i) {
            pool.push_back(g.aig_var(2 + i));
        }
        for (int i = 0; i < 25; ++i) {
            unsigned long x = pool[rng() % pool.size()] ^ (rng() & 1);
            unsigned long y = pool[rng() % pool.size()] ^ (rng() & 1);
            if (rng() % 3 == 0) {
                unsigned long const p = g.aig_and(x, y);
                unsigned long const q = g.aig_and(AigManager::aig_not(x), AigManager::aig_not(y));
                pool.push_back(p);
                x = AigManager::aig_not(p);
                y = AigManager::aig_not(q);
            } else if (rng() % 4 == 0) {
                // A multiplexer: not ite(x, y, z).
                unsigned long const z = pool[rng() % pool.size()] ^ (rng() & 1);
                unsigned long const p = g.aig_and(x, y);
                unsigned long const q = g.aig_and(AigManager::aig_not(x), z);
                pool.push_back(q);
                x = AigManager::aig_not(p);
                y = AigManager::aig_not(q);
            } else if (rng() % 4 == 0) {
                // A full adder's carry, negated: or(and(x, y), and(xor(x, y), z)).
                unsigned long const z = pool[rng() % pool.size()] ^ (rng() & 1);
                unsigned long const p = g.aig_and(x, y);
                unsigned long const e = g.aig_and(AigManager::aig_not(p),
                                                  AigManager::aig_not(g.aig_and(AigManager::aig_not(x), AigManager::aig_not(y))));
                pool.push_back(e);
                x = AigManager::aig_not(p);
                y = AigManager::aig_not(g.aig_and(e, z));
            }
            pool.push_back(g.aig_and(x, y));
        }
        std::vector<unsigned long> roots{pool[pool.size() - 1] ^ (rng() & 1), pool[pool.size() - 4], pool[12] ^ 1UL};
        RecordingSink sink;
        hsh::HashMap<unsigned long, BvLit> node_lits;
        std::vector<BvLit> root_lits;
        for (unsigned long r : roots) {
            bv::AigClauseSink a;
            a.manager = nullptr;
            a.target = &sink;
            a.node_lits = &node_lits;
            a.level = nullptr;
            convert(g, r, a);
            root_lits.push_back(a.root_lit);
        }
        for (int v = 0; v < 32; ++v) {
            std::vector<int> val(static_cast<std::size_t>(sink.next), 0);
            hsh::HashMap<unsigned long, bool> value;
            for (int i = 0; i < 5; ++i) {
                value[pool[static_cast<std::size_t>(i)]] = ((v >> i) & 1) != 0;
                auto it = node_lits.find(pool[static_cast<std::size_t>(i)]);
                if (it != node_lits.end()) {
                    val[static_cast<std::size_t>(it->second)] = ((v >> i) & 1) != 0 ? 1 : -1;
                }
            }
            std::function<bool(unsigned long)> eval = [&](unsigned long r) -> bool {
                unsigned long const n = r & ~1UL;
                auto it = value.find(n);
                bool x;
                if (it != value.end()) {
                    x = it->second;
                } else if (n == g.aig_true()) {
                    x = true;
                } else {
                    x = eval(AigManager::node(n)->left) && eval(AigManager::node(n)->right);
                    value[n] = x;
                }
                return AigManager::is_negated(r) ? !x : x;
            };
            ASSERT_TRUE(propagate(sink, val)) << round << " " << v;
            for (std::size_t k = 0; k < roots.size(); ++k) {
                EXPECT_EQ(eval(roots[k]) ? 1 : -1, lit_value(root_lits[k], val)) << round << " " << v;
            }
        }
    }
}

} // namespace bvtest
} // namespace bron

#endif
