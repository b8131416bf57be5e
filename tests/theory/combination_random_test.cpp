#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "combination_test_util.h"
#include "dpll/dpll_test_util.h"
#include "theory/theory_manager_probe.h"

namespace bron {
namespace {

using dpll::Lit;
using dpll::mk_lit;
using testutil::CombinationFixture;

// Integer values of the five terms a, b, c, f(a), f(b) (in that order);
// values below five cover every order type of five integers.
bool congruent(std::vector<int> const& v) { return v[0] != v[1] || v[3] == v[4]; }

// Whether some values of the five terms make every (atom, truth) pair hold;
// an atom is (kind 0: =, 1: <=, left index, right index).
struct Atom {
    int kind;
    int left;
    int right;
};

bool holds(Atom const& a, std::vector<int> const& v)
{
    return a.kind == 0 ? v[a.left] == v[a.right] : v[a.left] <= v[a.right];
}

template <typename Pred>
bool some_values(Pred pred)
{
    std::vector<int> v(5, 0);
    for (int code = 0; code < 5 * 5 * 5 * 5 * 5; ++code) {
        for (int i = 0, k = code; i < 5; ++i, k /= 5) {
            v[i] = k % 5;
        }
        if (congruent(v) && pred(v)) {
            return true;
        }
    }
    return false;
}

// A random clause set over equalities and bounds of EUF and order terms,
// given to the engine, with its answer by brute force over the integer
// values of the terms.
struct Round {
    std::vector<Atom> atoms;
    std::vector<int> vars;
    bool expected = false;

    Round(std::mt19937& rng, CombinationFixture& f)
    {
        Term_ const* a = f.c("a");
        Term_ const* b = f.c("b");
        std::vector<Term_ const*> terms{a, b, f.c("c"), f.F(a), f.F(b)};
        while (atoms.size() < 5) {
            Atom at{static_cast<int>(rng() % 2), static_cast<int>(rng() % 5), static_cast<int>(rng() % 5)};
            if (at.left == at.right) {
                continue;
            }
            Term_ const* t = at.kind == 0 ? f.eq(terms[at.left], terms[at.right])
                                          : f.leq(terms[at.left], terms[at.right]);
            int v = f.var(t);
            if (std::find(vars.begin(), vars.end(), v) != vars.end()) {
                continue;
            }
            atoms.push_back(at);
            vars.push_back(v);
        }
        testutil::Cnf cnf = testutil::random_cnf(rng, 5, 3 + static_cast<int>(rng() % 8), 3);
        expected = some_values([&](std::vector<int> const& v) {
            for (auto const& c : cnf) {
                bool any = false;
                for (Lit l : c) {
                    any = any || holds(atoms[dpll::var(l)], v) != (dpll::sign(l) != 0);
                }
                if (!any) {
                    return false;
                }
            }
            return true;
        });
        for (auto c : cnf) {
            for (Lit& l : c) {
                l = mk_lit(vars[dpll::var(l)], dpll::sign(l) != 0);
            }
            f.engine->add_clause_inplace(c, false, false);
        }
    }

    // Whether some values of the terms give every atom the model's truth.
    bool realisable(std::vector<lbool> const& m) const
    {
        return some_values([&](std::vector<int> const& v) {
            for (std::size_t i = 0; i < atoms.size(); ++i) {
                if (holds(atoms[i], v) != (m[vars[i]] == l_True)) {
                    return false;
                }
            }
            return true;
        });
    }
};

// The engine with EUF and the order solver combined through interface
// equalities agrees with brute force; a satisfiable answer's atom values
// must be realisable too.
TEST(CombinationRandom, AnswersMatchBruteForce)
{
    std::mt19937 rng(2531);
    int sat = 0;
    int unsat = 0;
    std::uint64_t necessary = 0;
    for (int round = 0; round < 120; ++round) {
        CombinationFixture f;
        f.conf.theory.interface_eq_policy = round % 3; // lazy, eager, interesting
        f.build();
        Round r(rng, f);
        bool got = f.engine->solve();
        ASSERT_EQ(r.expected, got) << "round " << round;
        necessary += TheoryManagerProbe::necessary_interface_eqs(*f.mgr);
        if (!got) {
            ++unsat;
            continue;
        }
        ++sat;
        EXPECT_TRUE(r.realisable(f.engine->model())) << "round " << round;
    }
    EXPECT_GT(sat, 20);
    EXPECT_GT(unsat, 20);
    EXPECT_GT(necessary, 0u);
}

// With interface equalities off, an accepted assignment the two models
// disagree on (a = b in the order, f(a) and f(b) apart in EUF) still gets
// the equalities that join them: the answers agree with brute force and
// none is left open.
TEST(CombinationRandom, InterfaceEqualitiesOffStillJoinDisagreeingModels)
{
    std::mt19937 rng(2531);
    int sat = 0;
    int unsat = 0;
    std::uint64_t necessary = 0;
    for (int round = 0; round < 120; ++round) {
        CombinationFixture f;
        f.conf.theory.interface_eq_policy = 3;
        f.build();
        Round r(rng, f);
        bool got = f.engine->solve();
        ASSERT_EQ(r.expected, got) << "round " << round;
        EXPECT_FALSE(f.mgr->answer_incomplete()) << "round " << round;
        necessary += TheoryManagerProbe::necessary_interface_eqs(*f.mgr);
        if (!got) {
            ++unsat;
            continue;
        }
        ++sat;
        EXPECT_TRUE(r.realisable(f.engine->model())) << "round " << round;
    }
    EXPECT_GT(sat, 20);
    EXPECT_GT(unsat, 20);
    EXPECT_GT(necessary, 0u) << "some rounds needed joining";
}

} // namespace
} // namespace bron
