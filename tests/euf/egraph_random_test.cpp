/*
 * Runs random scripts of assertions, checkpoints and backtracks against the E-graph and judges its
 * answers with testutil::brute_force_euf_sat. The levels vector mirrors the solver's checkpoint
 * stack, so the two must move together: a push adds a level, a backtrack(1) drops one. After an
 * assertion the script either examines the conflict and undoes the top level, or drains the
 * implied literals and examines their reasons. A conflict takes its last literal away with it, so
 * the literals are satisfiable before the next assertion.
 */
#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "theories/euf/egraph.h"
#include "euf_test_util.h"

namespace bron {
namespace {

// An atom and its polarity: true when the atom is asserted as it stands, false when it is negated.
typedef std::pair<Term_ const*, bool> Literal;

// Random conjunctions of equalities and disequalities with checkpoints,
// against congruence closure from scratch: the same answer after every
// assertion, every conflict unsatisfiable and made of asserted literals,
// every implied literal entailed and its explanation valid.
TEST(EgraphRandom, AgreesWithBruteForceCongruenceClosure)
{
    // The fixed seed makes a failure repeatable from its round and step. Plain remainders are used
    // because the standard fixes the output of mt19937 but not that of its distributions.
    std::mt19937 rng(424242);
    int conflicts = 0;
    int implications = 0;
    for (int round = 0; round < 150; ++round) {
        TermManager tm;
        testutil::EufSignature sig(tm);
        euf::Solver g(&tm);
        g.keep_told_ = true;
        // Even rounds build proofs and odd rounds do not, so explanations are exercised in both
        // modes.
        g.proofs_enabled_ = round % 2 == 0;
        std::vector<Term_ const*> pool;
        int nconst = 2 + static_cast<int>(rng() % 3);
        for (int i = 0; i < nconst; ++i) {
            pool.push_back(sig.c("a" + std::to_string(i)));
        }
        // Arguments come from the growing pool, so terms can nest: F(a0) may be followed by
        // G(F(a0), a1).
        for (int i = 0; i < 4; ++i) {
            Term_ const* x = pool[rng() % pool.size()];
            Term_ const* y = pool[rng() % pool.size()];
            pool.push_back(rng() % 2 ? sig.F(x) : sig.G(x, y));
        }
        std::vector<Term_ const*> atoms;
        for (int i = 0; i < 8; ++i) {
            Term_ const* x = pool[rng() % pool.size()];
            Term_ const* y = pool[rng() % pool.size()];
            if (x != y) {
                atoms.push_back(sig.eq(x, y));
                g.tell_atom(atoms.back());
            }
        }
        // The draws may have hit x == y eight times; the remainder by atoms.size() below would
        // then divide by zero.
        if (atoms.empty()) {
            continue;
        }
        // Asserted literals per open checkpoint.
        std::vector<std::vector<Literal>> levels(1);
        // Matches the one entry levels starts with, so a conflict at the bottom can also be undone
        // with backtrack(1).
        g.push_checkpoint();
        auto asserted = [&]() {
            std::vector<Literal> all;
            for (auto& l : levels) {
                all.insert(all.end(), l.begin(), l.end());
            }
            return all;
        };
        // Gives 1 for an atom asserted true, 0 for false and -1 for one not asserted.
        auto polarity_of = [&](Term_ const* atom) {
            for (auto& lv : levels) {
                for (auto& l : lv) {
                    if (l.first == atom) {
                        return l.second ? 1 : 0;
                    }
                }
            }
            return -1;
        };
        for (int step = 0; step < 40; ++step) {
            unsigned op = rng() % 10;
            if (op == 0) {
                g.push_checkpoint();
                levels.emplace_back();
                continue;
            }
            if (op == 1 && levels.size() > 1) {
                g.backtrack(1);
                levels.pop_back();
                continue;
            }
            Term_ const* atom = atoms[rng() % atoms.size()];
            // Keeps an atom from being asserted twice, so polarity_of has one answer for it.
            if (polarity_of(atom) >= 0) {
                continue;
            }
            bool pol = rng() % 3 != 0;
            g.push_constraint(atom, pol);
            levels.back().emplace_back(atom, pol);
            std::vector<Literal> now = asserted();
            bool expected = testutil::brute_force_euf_sat(now);
            ASSERT_EQ(expected, g.check()) << "round " << round << " step " << step;
            if (!expected) {
                ++conflicts;
                std::vector<Term_ const*> cs;
                bool first_negated = false;
                proof::Proof::release(g.get_conflict(cs, first_negated));
                std::vector<Literal> conflict;
                for (std::size_t i = 0; i < cs.size(); ++i) {
                    // The sign of a conflict literal has two sources: first_negated speaks for
                    // cs[0] alone, explained_negated for any position. A negated literal must have
                    // polarity 0 in levels.
                    bool neg = (i == 0 && first_negated) || g.explained_negated(cs[i]);
                    ASSERT_EQ(neg ? 0 : 1, polarity_of(cs[i])) << "round " << round << ": not asserted so";
                    conflict.emplace_back(cs[i], !neg);
                }
                EXPECT_FALSE(testutil::brute_force_euf_sat(conflict)) << "round " << round;
                g.backtrack(1);
                levels.pop_back();
                // The bottom level went with the conflict; a new one keeps levels.back() valid and
                // the stacks equally deep.
                if (levels.empty()) {
                    g.push_checkpoint();
                    levels.emplace_back();
                }
                continue;
            }
            Term_ const* t;
            bool neg;
            std::size_t pos;
            while (g.get_next_implied(&t, &neg, &pos)) {
                if (std::find(atoms.begin(), atoms.end(), t) == atoms.end() || polarity_of(t) >= 0) {
                    continue;
                }
                ++implications;
                std::vector<Literal> with_negation = now;
                // neg means t is implied false, so the opposite literal is (t, neg): for t implied
                // true, neg is false and (t, false) is added.
                with_negation.emplace_back(t, neg);
                EXPECT_FALSE(testutil::brute_force_euf_sat(with_negation)) << "round " << round << ": not entailed";
                std::vector<Term_ const*> reason;
                bool first_negated = false;
                proof::Proof::release(g.get_implied_reason(t, pos, neg, reason, first_negated));
                // Uses the reason alone instead of all asserted literals, so a reason that leaves
                // out a needed literal turns out satisfiable here.
                std::vector<Literal> check{Literal(t, neg)};
                for (std::size_t i = 0; i < reason.size(); ++i) {
                    bool rn = (i == 0 && first_negated) || g.explained_negated(reason[i]);
                    ASSERT_EQ(rn ? 0 : 1, polarity_of(reason[i])) << "round " << round;
                    check.emplace_back(reason[i], !rn);
                }
                EXPECT_FALSE(testutil::brute_force_euf_sat(check)) << "round " << round << ": invalid explanation";
            }
        }
    }
    // The checks above sit in branches that a run might hardly reach; these bounds keep the test
    // from passing without having tried them.
    EXPECT_GT(conflicts, 50);
    EXPECT_GT(implications, 20);
}

} // namespace
} // namespace bron
