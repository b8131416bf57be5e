// Integer interpolants through the environment: random QF_LIA problems split
// into A and B whose refutations need integrality (parities of defined
// variables, bands without an integer point), under each LA interpolation
// mode with floors on and off, each interpolant checked by the library.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "api/env_test_util.h"
#include "la/la_itp_check.h"
#include "terms/term.h"
#include "terms/term_manager.h"

namespace bron {
namespace {

using envtest::make_env;
using itpcheck::assert_split;
using itpcheck::check_interpolant;
using itpcheck::Problem;

// One side over its local pair (l1, l2) and the shared x2, x3: l1 is defined
// as a multiple of l2 plus a constant, then bounded or tied to the shared ones.
void random_side(TermManager* m, std::vector<Term_ const*> const& v, int lo, std::mt19937& rng,
                 std::vector<Term_ const*>& out)
{
    auto n = [&](long k) { return m->make_number(QNumber(k)); };
    auto t = [&](long k, Term_ const* x) { return m->make_times(n(k), x); };
    auto c = [&]() { return static_cast<long>(2 + rng() % 3); };
    auto k = [&]() { return static_cast<long>(rng() % 7) - 3; };
    Term_ const* l1 = v[lo];
    Term_ const* l2 = v[lo + 1];
    Term_ const* s1 = v[2 + rng() % 2];
    Term_ const* s2 = v[2 + rng() % 2];
    if (rng() % 2 == 0) {
        out.push_back(m->make_equal(l1, m->make_plus(t(c(), l2), n(k()))));
    } else {
        // The same tie as two bounds, which only branch and bound or cuts refute.
        Term_ const* d = m->make_plus(t(c(), l1), t(-1, s2));
        const long at = k();
        out.push_back(m->make_leq(n(at), d));
        out.push_back(m->make_leq(d, n(at)));
        out.push_back(m->make_leq(n(-8), l1));
        out.push_back(m->make_leq(l1, n(8)));
    }
    switch (rng() % 4) {
    case 0:
        out.push_back(m->make_leq(n(k()), m->make_plus(t(c(), l1), t(c(), s1))));
        break;
    case 1:
        out.push_back(m->make_leq(m->make_plus(t(c(), l1), t(-c(), s1)), n(k())));
        break;
    case 2:
        out.push_back(m->make_equal(m->make_plus(t(c(), l2), t(c(), s1)), m->make_plus(t(c(), s2), n(k()))));
        break;
    default: {
        Term_ const* band = m->make_plus(t(c(), l2), t(c(), s1));
        const long lo_k = k();
        out.push_back(m->make_leq(n(lo_k), band));
        out.push_back(m->make_leq(band, n(lo_k + 1)));
    }
    }
    if (rng() % 2 == 0) {
        out.push_back(m->make_leq(m->make_plus(t(c(), s1), t(c(), l2)), n(k() + 4)));
    }
}

TEST(LaItpLiaEnv, RandomSplitsInEachModeWithAndWithoutFloors)
{
    for (char const* floor : {"true", "false"}) {
        for (char const* mode : {"0", "1", "2"}) {
            std::mt19937 rng(5);
            int unsat = 0;
            for (int round = 0; round < 100 && unsat < 16; ++round) {
                auto env = make_env({{"interpolation", "true"},
                                     {"theory.la.interpolation_mode", mode},
                                     {"theory.la.interpolation_laz_use_floor", floor}});
                TermManager* m = env->get_manager();
                std::vector<Symbol const*> syms;
                std::vector<Term_ const*> vars = itpcheck::make_vars(m, m->get_integer_type(), 6, &syms);
                Problem p;
                random_side(m, vars, 0, rng, p.a);
                random_side(m, vars, 4, rng, p.b);
                assert_split(*env, p);
                if (env->check() != 0) {
                    continue;
                }
                ++unsat;
                check_interpolant(*env, p, {syms[2], syms[3]},
                                  std::string("floor ") + floor + " mode " + mode + " round " + std::to_string(round));
            }
            EXPECT_GE(unsat, 12) << floor << " " << mode;
        }
    }
}

} // namespace
} // namespace bron
