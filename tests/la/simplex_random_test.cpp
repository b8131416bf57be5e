// Random small problems under random push/pop/check, against exact
// Fourier-Motzkin elimination; every model and every conflict proof is checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "tests/la/la_oracle.h"
#include "tests/la/simplex_probe.h"
#include "theories/la/simplex.h"

namespace bron {
namespace la {
namespace {

using namespace oracle;

// Takes a value for each variable from the current assignment, then tests it on the slack rows,
// the active bounds and the exact oracle. Bounds are compared as DNumber pairs, so strict ones
// need no concrete delta: x < 3 is told as <3,-1>, and the value <3,0> breaks it.
void check_model(const Problem& p, Solver& s, const std::vector<int>& active)
{
    // Eliminated variables follow from their defining equations (acyclic: a few rounds settle them).
    const int vars = p.originals + static_cast<int>(p.slacks.size());
    Values val;
    for (int v = 1; v <= vars; ++v) {
        val[v] = SimplexProbe::cur_beta(s)[v];
    }
    // An ascending pass can read an old value when an equation names a higher-numbered eliminated
    // variable. A chain of such equations is no longer than vars, so vars passes reach its end.
    for (int round = 0; round < vars; ++round) {
        for (int v = 1; v <= vars; ++v) {
            if (s.tableau_.is_eliminated(v)) {
                val[v] = s.eval_equation(*s.tableau_.get_eliminated_equation(v), val, true);
            }
        }
    }
    for (auto& sl : p.slacks) {
        DNumber sum;
        for (auto& t : sl.second) {
            sum += val[t.first] * t.second;
        }
        EXPECT_EQ(sum, val[sl.first]) << "row of x" << sl.first;
    }
    for (int id : active) {
        const Told& t = p.told.at(id);
        const DNumber& v = val[t.var];
        // An EQUAL_BOUND passes both conditions and so is checked from both sides.
        if (t.kind != RangeConstraint::UPPER_BOUND) {
            EXPECT_GE(v, t.bound) << "constraint " << id;
        }
        if (t.kind != RangeConstraint::LOWER_BOUND) {
            EXPECT_LE(v, t.bound) << "constraint " << id;
        }
    }
    EXPECT_TRUE(feasible(p, active));
}

TEST(SimplexRandom, AgreesWithFourierMotzkin)
{
    std::mt19937 rng(20261213);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int sat = 0, unsat = 0;
    for (int trial = 0; trial < 300; ++trial) {
        Problem p;
        p.originals = pick(1, 3);
        const int slacks = pick(0, 5 - p.originals < 2 ? 5 - p.originals : 2);
        Solver s(true, 0);
        s.pivoting_greedy_threshold_ = static_cast<uint64_t>(pick(0, 3));
        for (int j = 0; j < slacks; ++j) {
            const int sv = p.originals + 1 + j;
            Lin def;
            Equation e;
            for (int v = 1; v <= p.originals; ++v) {
                long c = pick(-3, 3);
                if (c != 0) {
                    def[v] = QNumber(c);
                    e.add_var(QNumber(c), v);
                }
            }
            // The row is definition minus slack equals zero: picks 2 and -1 for x1 and x2 give
            // 2*x1 - x2 - x3 = 0. If all picks are 0, the row pins the slack to 0.
            e.add_var(QNumber(-1L), sv);
            e.set_basic_word(sv);
            p.slacks[sv] = def;
            s.tell_equation(1000 + j, e);
        }
        const int vars = p.originals + slacks;
        int n = pick(2, 8);
        auto tell_new = [&](int id) {
            int kind = pick(1, 6);
            kind = kind >= 4 ? (kind == 4 ? RangeConstraint::LOWER_BOUND : RangeConstraint::UPPER_BOUND) : kind;
            // The second part marks strictness: x > 2 is told as <2,1> and x < 2 as <2,-1>, while
            // an equality takes 0.
            int d = kind == RangeConstraint::EQUAL_BOUND ? 0 : pick(0, 1) * (kind == RangeConstraint::LOWER_BOUND ? 1 : -1);
            Told t{pick(1, vars), kind, DNumber(pick(-4, 4), d)};
            p.told[id] = t;
            s.do_tell_bound(id, t.var, t.bound, t.kind);
        };
        std::vector<int> active;
        for (int id = 1; id <= n; ++id) {
            tell_new(id);
        }
        size_t committed = 0; // pushes covered by the last successful check
        bool pending = false;
        for (int step = 0; step < 30; ++step) {
            int op = pick(0, 9);
            // After a conflict, nothing is pushed or checked until the pushes since the last
            // successful check are gone, one pop per step: with committed at 2 and five active,
            // three steps pop.
            if (pending || (op < 3 && !active.empty())) {
                s.pop_constraint();
                active.pop_back();
                committed = std::min(committed, active.size());
                if (active.size() <= committed) {
                    pending = false;
                }
            } else if (op == 9 && n < 10) {
                tell_new(++n); // after initialisation: may bring an eliminated variable back
            } else if (op < 7) {
                int id = pick(1, n);
                if (std::find(active.begin(), active.end(), id) != active.end()) {
                    continue;
                }
                // Recorded before the push because a refused constraint also needs its own pop,
                // and check_conflict must see it among the active ids.
                active.push_back(id);
                if (!s.push_constraint(id)) {
                    check_conflict(p, s, active);
                    pending = true;
                    ++unsat;
                }
            } else {
                if (s.check(false)) {
                    check_model(p, s, active);
                    committed = active.size();
                    ++sat;
                } else {
                    check_conflict(p, s, active);
                    pending = true;
                    ++unsat;
                }
            }
            // The helpers' EXPECT failures do not end the test by themselves, so the first bad
            // step stops it here.
            if (HasFailure()) {
                FAIL() << "trial " << trial << " step " << step;
            }
        }
    }
    // Without these floors, a generator that hardly ever reached one of the two outcomes would
    // still pass.
    EXPECT_GT(sat, 100);
    EXPECT_GT(unsat, 50);
}

} // namespace
} // namespace la
} // namespace bron
