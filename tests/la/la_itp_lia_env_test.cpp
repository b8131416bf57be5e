// Integer interpolants through the environment: random QF_LIA problems split
// into A and B whose refutations need integrality (parities of defined
// variables, bands without an integer point), under each LA interpolation
// mode with floors on and off, each interpolant checked by the library.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "api/env_test_util.h"
#include "la/la_itp_check.h"
#include "foundation/exception.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "z3_oracle.h"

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

// A refuted through bounds over reals that equalities tie to integers: the
// integer layer tightens the strict bound r - x > 0 with r = 0 to -x >= 1, and
// the A-side summary must keep that step (x > -1 alone refutes nothing).
TEST(LaItpLiaEnv, StrictMixedBoundsTightenedOnASide)
{
    struct Case {
        char const* what;
        // Over the real r and the integers x, y; y is B's only symbol.
        std::function<std::vector<Term_ const*>(TermManager*, Term_ const*, Term_ const*)> a;
    };
    auto num = [](TermManager* m, long p, long q = 1) { return m->make_number(QNumber(p, q)); };
    auto lt = [](TermManager* m, Term_ const* u, Term_ const* v) { return m->make_not(m->make_leq(v, u)); };
    const Case cases[] = {
        {"x < r < x + 1 at r = 0",
         [&](TermManager* m, Term_ const* r, Term_ const* x) {
             return std::vector<Term_ const*>{m->make_equal(r, num(m, 0)), lt(m, x, r),
                                              lt(m, r, m->make_plus(x, num(m, 1)))};
         }},
        {"floor(r) < r at r = 0",
         [&](TermManager* m, Term_ const* r, Term_ const*) {
             return std::vector<Term_ const*>{m->make_equal(r, num(m, 0)), lt(m, m->make_floor(r), r)};
         }},
        {"r = 5r and r/3 not integral",
         [&](TermManager* m, Term_ const* r, Term_ const*) {
             Term_ const* third = m->make_times(num(m, 1, 3), r);
             return std::vector<Term_ const*>{m->make_equal(r, m->make_times(num(m, 5), r)),
                                              m->make_not(m->make_equal(third, m->make_floor(third)))};
         }},
        {"2x < r < 2x + 1 at r = 3",
         [&](TermManager* m, Term_ const* r, Term_ const* x) {
             Term_ const* twice = m->make_times(num(m, 2), x);
             return std::vector<Term_ const*>{m->make_equal(r, num(m, 3)), lt(m, twice, r),
                                              lt(m, r, m->make_plus(twice, num(m, 1)))};
         }},
    };
    for (Case const& c : cases) {
        for (char const* floor : {"true", "false"}) {
            for (char const* mode : {"0", "1", "2"}) {
                auto env = make_env({{"interpolation", "true"},
                                     {"theory.la.interpolation_mode", mode},
                                     {"theory.la.interpolation_laz_use_floor", floor}});
                TermManager* m = env->get_manager();
                Term_ const* r = m->make_constant(m->make_symbol("r", m->get_rational_type()));
                Term_ const* x = m->make_constant(m->make_symbol("x", m->get_integer_type()));
                Term_ const* y = m->make_constant(m->make_symbol("y", m->get_integer_type()));
                Problem p;
                p.a = c.a(m, r, x);
                p.b = {m->make_equal(y, num(m, 1))};
                assert_split(*env, p);
                ASSERT_EQ(0, env->check()) << c.what;
                check_interpolant(*env, p, {}, std::string(c.what) + ", floor " + floor + " mode " + mode);
            }
        }
    }
}

// Integrality of a real carried across the sides: a bound tightened over the
// integers with its parts on both sides (B's equality ties A's real to the
// integers, or B's strict bound is rounded by A's integral real), and
// equalities without integer solution whose A part holds a real B sees. With
// floors the interpolant is checked by z3 (within a box, where z3 decides
// these mixed problems); without floors each case has a checked interpolant
// or the clear refusal, never a wrong interpolant or another error.
TEST(LaItpLiaEnv, MixedIntegralityAcrossSides)
{
    BRON_REQUIRE_ORACLE("z3");
    struct Case {
        char const* what;
        char const* a;
        char const* b;
        std::vector<char const*> shared;
    };
    const Case cases[] = {
        {"floor(r) < r against r = 0", "(< (to_real (to_int r)) r)", "(= r 0.0)", {"r"}},
        {"r = 0 against floor(r) < r", "(= r 0.0)", "(< (to_real (to_int r)) r)", {"r"}},
        {"floor(r) < r against r = 2s, s = 3/2", "(< (to_real (to_int r)) r)", "(and (= r (* 2.0 s)) (= s 1.5))", {"r"}},
        {"r = 2s, 2x < r against r < 2x + 1, s = 0", "(and (= r (* 2.0 s)) (< (* 2.0 (to_real x)) r))",
         "(and (< r (+ (* 2.0 (to_real x)) 1.0)) (= s 0.0))", {"r", "s", "x"}},
        {"3x < r against r = 3 floor(s) + 1/2 < 3x + 1/2", "(< (* 3.0 (to_real x)) r)",
         "(and (= r (+ (* 3.0 (to_real (to_int s))) 0.5)) (< r (+ (* 3.0 (to_real x)) 0.5)))", {"r", "x"}},
        {"r = 5r, r/3 not integral (A alone unsat)", "(and (= r (* 5.0 r)) (not (is_int (* (/ 1.0 3.0) r))))",
         "(= x 1)", {}},
        {"2r = x, r < s against s < r + 1/2, s integral",
         "(and (= (* 2.0 r) (to_real x)) (< r s))", "(and (< s (+ r 0.5)) (= s (to_real (to_int s))))", {"r", "s"}},
        {"r = 2x against r = 2y + 1", "(= r (* 2.0 (to_real x)))", "(= r (+ (* 2.0 (to_real y)) 1.0))", {"r"}},
        {"3r = 6x + 1 against 3r = 6y", "(= (* 3.0 r) (+ (* 6.0 (to_real x)) 1.0))", "(= (* 3.0 r) (* 6.0 (to_real y)))",
         {"r"}},
    };
    const std::string decls =
        "(declare-fun r () Real)(declare-fun s () Real)(declare-fun x () Int)(declare-fun y () Int)";
    const std::string box = "(assert (and (<= (- 6.0) r 6.0) (<= (- 6.0) s 6.0) (<= (- 6) x 6) (<= (- 6) y 6)))";
    // One z3 run: A and not I, then I and B, for each interpolant.
    std::string script = decls + box;
    std::vector<std::string> checked;
    for (Case const& c : cases) {
        for (char const* floor : {"true", "false"}) {
            for (char const* mode : {"0", "1", "2"}) {
                const std::string what = std::string(c.what) + ", floor " + floor + " mode " + mode;
                auto env = make_env({{"interpolation", "true"},
                                     {"theory.la.interpolation_mode", mode},
                                     {"theory.la.interpolation_laz_use_floor", floor}});
                auto read = [&](char const* f) {
                    std::istringstream in(decls + "(assert " + f + ")");
                    return env->from_smt2_script(in);
                };
                Problem p;
                p.a = {read(c.a)};
                p.b = {read(c.b)};
                assert_split(*env, p);
                ASSERT_EQ(0, env->check()) << what;
                Term_ const* I = nullptr;
                try {
                    I = env->get_interpolant({0});
                } catch (Exception const& e) {
                    EXPECT_EQ("false", std::string(floor)) << what << ": " << e.what();
                    EXPECT_NE(std::string::npos, std::string(e.what()).find("without floors")) << what;
                    continue;
                }
                const std::string i = env->to_smt2_string(I);
                script += "(push 1)(assert " + std::string(c.a) + ")(assert (not " + i + "))(check-sat)(pop 1)";
                script += "(push 1)(assert " + std::string(c.b) + ")(assert " + i + ")(check-sat)(pop 1)";
                checked.push_back(what + ": A implies " + i);
                checked.push_back(what + ": B contradicts " + i);
                std::vector<Symbol const*> shared;
                for (char const* name : c.shared) {
                    shared.push_back(env->from_smt2(name)->get_symbol());
                }
                EXPECT_EQ("", itpcheck::foreign_symbols(env->get_manager(), I, shared)) << what << " " << i;
            }
        }
    }
    std::istringstream answers(test::run_z3(script));
    for (std::string const& claim : checked) {
        std::string answer;
        answers >> answer;
        EXPECT_EQ("unsat", answer) << claim;
    }
}

} // namespace
} // namespace bron
