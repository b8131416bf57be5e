// Arithmetic interpolants through the environment: random unsatisfiable
// QF_LRA and QF_UFLRA problems split into A and B, under each LA
// interpolation mode, each interpolant checked by the library itself.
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

// A random constraint over vars[lo..hi]: two or three terms, small coefficients.
Term_ const* random_constraint(TermManager* m, std::vector<Term_ const*> const& vars, int lo, int hi,
                               std::mt19937& rng)
{
    std::uniform_int_distribution<int> pick(lo, hi);
    std::uniform_int_distribution<int> coeff(-3, 3);
    Term_ const* sum = nullptr;
    const int n = 2 + static_cast<int>(rng() % 2);
    for (int i = 0; i < n; ++i) {
        int c = coeff(rng);
        if (c == 0) {
            c = 1;
        }
        Term_ const* t = m->make_times(m->make_number(QNumber(c)), vars[pick(rng)]);
        sum = sum == nullptr ? t : m->make_plus(sum, t);
    }
    Term_ const* k = m->make_number(QNumber(static_cast<long>(rng() % 7) - 3));
    switch (rng() % 6) {
    case 0:
        return m->make_not(m->make_leq(sum, k)); // sum > k
    case 1:
        return m->make_equal(sum, k);
    case 2:
        return m->make_not(m->make_equal(sum, k));
    default:
        return m->make_leq(sum, k);
    }
}

// A over x0..x3, B over x2..x5; x2 and x3 are shared.
TEST(LaItpEnv, RandomLraSplitsInEachMode)
{
    for (char const* mode : {"0", "1", "2"}) {
        std::mt19937 rng(11);
        int unsat = 0;
        for (int round = 0; round < 40 && unsat < 10; ++round) {
            auto env = make_env({{"interpolation", "true"}, {"theory.la.interpolation_mode", mode}});
            TermManager* m = env->get_manager();
            std::vector<Symbol const*> syms;
            std::vector<Term_ const*> vars = itpcheck::make_vars(m, m->get_rational_type(), 6, &syms);
            Problem p;
            for (int i = 0; i < 4; ++i) {
                p.a.push_back(random_constraint(m, vars, 0, 3, rng));
                p.b.push_back(random_constraint(m, vars, 2, 5, rng));
            }
            assert_split(*env, p);
            if (env->check() != 0) {
                continue;
            }
            ++unsat;
            check_interpolant(*env, p, {syms[2], syms[3]}, std::string("mode ") + mode + " round " +
                                                               std::to_string(round));
        }
        EXPECT_GE(unsat, 5) << mode;
    }
}

// A: x <= y and y <= z - 1 ; B: z <= x. Shared x and z; the interpolant is x <= z - 1 in some form.
TEST(LaItpEnv, ChainThroughALocalVariable)
{
    for (char const* mode : {"0", "1", "2"}) {
        auto env = make_env({{"interpolation", "true"}, {"theory.la.interpolation_mode", mode}});
        TermManager* m = env->get_manager();
        Symbol const* sx = m->make_symbol("x", m->get_rational_type());
        Symbol const* sy = m->make_symbol("y", m->get_rational_type());
        Symbol const* sz = m->make_symbol("z", m->get_rational_type());
        Term_ const* x = m->make_constant(sx);
        Term_ const* y = m->make_constant(sy);
        Term_ const* z = m->make_constant(sz);
        Problem p;
        p.a = {m->make_leq(x, y), m->make_leq(y, m->make_plus(z, m->make_number(QNumber(-1))))};
        p.b = {m->make_leq(z, x)};
        assert_split(*env, p);
        ASSERT_EQ(0, env->check());
        check_interpolant(*env, p, {sx, sz}, mode);
    }
}

// QF_UFLRA: A says a <= s <= a and f(a) = 1, B says b <= s <= b and f(b) = 2;
// the equality a = b that LA hands to EUF mixes the sides and is split
// through a middle term over s. Declaring b first turns the equality's
// normal form around; with an offset, a = s + 1 and 2b = 2s + 2.
TEST(LaItpEnv, MixedEqualityThroughTheoryCombination)
{
    for (int shape = 0; shape < 4; ++shape) {
        const bool b_first = shape % 2 == 1;
        const bool offset = shape >= 2;
        for (char const* mode : {"0", "1", "2"}) {
            auto env = make_env({{"interpolation", "true"}, {"theory.la.interpolation_mode", mode}});
            TermManager* m = env->get_manager();
            DataType const* r = m->get_rational_type();
            Symbol const* sa = m->make_symbol("a", r);
            Symbol const* sb = m->make_symbol("b", r);
            Symbol const* ss = m->make_symbol("s", r);
            Symbol const* f = m->make_symbol("f", m->get_function_type({r}, r));
            Term_ const* b = b_first ? m->make_constant(sb) : nullptr;
            Term_ const* a = m->make_constant(sa);
            b = b_first ? b : m->make_constant(sb);
            Term_ const* s = m->make_constant(ss);
            Term_ const* two = m->make_number(QNumber(2));
            Term_ const* sa_side = offset ? m->make_plus(s, m->make_number(QNumber(1))) : s;
            Term_ const* sb_side = offset ? m->make_times(two, sa_side) : s;
            Term_ const* bb = offset ? m->make_times(two, b) : b;
            Problem p;
            p.a = {m->make_leq(a, sa_side), m->make_leq(sa_side, a),
                   m->make_equal(m->make_term(f, {a}), m->make_number(QNumber(1)))};
            p.b = {m->make_leq(bb, sb_side), m->make_leq(sb_side, bb), m->make_equal(m->make_term(f, {b}), two)};
            assert_split(*env, p);
            ASSERT_EQ(0, env->check());
            check_interpolant(*env, p, {ss, f}, std::string(mode) + " shape " + std::to_string(shape));
        }
    }
}

} // namespace
} // namespace bron
