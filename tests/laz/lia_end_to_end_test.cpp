// Integer problems through the environment, under each setting of the integer
// layer: the small cases of halves and parities, and random formulas over a
// box whose answers and models are compared with enumeration of the box.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "api/environment.h"
#include "foundation/exception.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "tests/laz/lia_env_util.h"

namespace bron {
namespace {

using laz_test::make_env;

// Option settings under which every case must hold.
const std::vector<std::vector<std::pair<const char*, const char*>>> kSettings = {
    {},
    {{"theory.la.laz_cuts_from_proofs_mode", "0"}},
    {{"theory.la.laz_cuts_from_proofs_mode", "1"}},
    {{"theory.la.laz_equality_elimination", "false"}, {"theory.la.laz_cuts_from_proofs_mode", "0"}},
    {{"proof_generation", "true"}},
};

std::string settings_text(std::vector<std::pair<const char*, const char*>> const& options)
{
    std::string s;
    for (auto const& o : options) {
        s += std::string(o.first) + "=" + o.second + " ";
    }
    return s;
}

TEST(LiaEndToEnd, HalvesAndParities)
{
    struct Case {
        const char* name;
        // Asserts over x and y; answers 1 sat, 0 unsat.
        std::function<void(Environment&, TermManager*, Term_ const*, Term_ const*)> assert_it;
        int answer;
        long x; // x's value when sat
    };
    auto n = [](TermManager* m, long v) { return m->make_number(QNumber(v)); };
    auto twice = [n](TermManager* m, Term_ const* t) { return m->make_times(n(m, 2), t); };
    const Case cases[] = {
        {"3 < 2x < 5",
         [&](Environment& e, TermManager* m, Term_ const* x, Term_ const*) {
             e.assert_formula(m->make_not(m->make_leq(twice(m, x), n(m, 3))));
             e.assert_formula(m->make_not(m->make_leq(n(m, 5), twice(m, x))));
         },
         1, 2},
        {"4 < 2x < 5",
         [&](Environment& e, TermManager* m, Term_ const* x, Term_ const*) {
             e.assert_formula(m->make_not(m->make_leq(twice(m, x), n(m, 4))));
             e.assert_formula(m->make_not(m->make_leq(n(m, 5), twice(m, x))));
         },
         0, 0},
        {"2x = 1",
         [&](Environment& e, TermManager* m, Term_ const* x, Term_ const*) {
             e.assert_formula(m->make_equal(twice(m, x), n(m, 1)));
         },
         0, 0},
        {"x = 2y, x = 2z + 1",
         [&](Environment& e, TermManager* m, Term_ const* x, Term_ const* y) {
             Term_ const* z = m->make_constant(e.declare_function("z", m->get_integer_type()));
             e.assert_formula(m->make_equal(x, twice(m, y)));
             e.assert_formula(m->make_equal(x, m->make_plus(twice(m, z), n(m, 1))));
         },
         0, 0},
        {"x = 2y, 3 <= x <= 5, x != 4",
         [&](Environment& e, TermManager* m, Term_ const* x, Term_ const* y) {
             e.assert_formula(m->make_equal(x, twice(m, y)));
             e.assert_formula(m->make_leq(n(m, 3), x));
             e.assert_formula(m->make_leq(x, n(m, 5)));
             e.assert_formula(m->make_not(m->make_equal(x, n(m, 4))));
         },
         0, 0},
        {"3x + 5y = 7, 0 <= y <= 3",
         [&](Environment& e, TermManager* m, Term_ const* x, Term_ const* y) {
             e.assert_formula(m->make_equal(m->make_plus(m->make_times(n(m, 3), x), m->make_times(n(m, 5), y)),
                                            n(m, 7)));
             e.assert_formula(m->make_leq(n(m, 0), y));
             e.assert_formula(m->make_leq(y, n(m, 3)));
         },
         1, -1},
    };
    for (auto const& settings : kSettings) {
        for (Case const& c : cases) {
            SCOPED_TRACE(settings_text(settings) + c.name);
            auto env = make_env(settings);
            TermManager* m = env->get_manager();
            Term_ const* x = m->make_constant(env->declare_function("x", m->get_integer_type()));
            Term_ const* y = m->make_constant(env->declare_function("y", m->get_integer_type()));
            c.assert_it(*env, m, x, y);
            ASSERT_EQ(c.answer, env->check());
            if (c.answer == 1) {
                QNumber v;
                Term_ const* value = env->get_model_value(x);
                ASSERT_TRUE(value != nullptr && m->is_number(value->get_symbol(), &v));
                EXPECT_EQ(QNumber(c.x), v);
            }
        }
    }
}

// A random formula over integer variables in a box [-3, 3].
struct Formula {
    int vars = 0;
    struct Atom {
        std::vector<long> coeffs;
        int op; // 0 <=, 1 <, 2 =
        long k;
    };
    std::vector<Atom> atoms;
    std::vector<std::vector<int>> clauses; // atom index + 1, negative when negated
};

constexpr long kBox = 3;

Formula random_formula(std::mt19937& rng)
{
    Formula f;
    f.vars = 2 + static_cast<int>(rng() % 3);
    const int atoms = 3 + static_cast<int>(rng() % 3);
    for (int i = 0; i < atoms; ++i) {
        Formula::Atom a;
        for (int v = 0; v < f.vars; ++v) {
            a.coeffs.push_back(rng() % 3 == 0 ? 0 : static_cast<long>(rng() % 11) - 5);
        }
        a.op = static_cast<int>(rng() % 3);
        a.k = static_cast<long>(rng() % 13) - 6;
        f.atoms.push_back(a);
    }
    const int clauses = 2 + static_cast<int>(rng() % 3);
    for (int c = 0; c < clauses; ++c) {
        std::vector<int> clause;
        const int len = 1 + static_cast<int>(rng() % 2);
        for (int l = 0; l < len; ++l) {
            const int atom = 1 + static_cast<int>(rng() % atoms);
            clause.push_back(rng() % 2 ? atom : -atom);
        }
        f.clauses.push_back(clause);
    }
    return f;
}

bool holds(const Formula& f, const std::vector<long>& point)
{
    for (auto const& clause : f.clauses) {
        bool any = false;
        for (int l : clause) {
            const Formula::Atom& a = f.atoms[static_cast<std::size_t>(std::abs(l) - 1)];
            long sum = 0;
            for (int v = 0; v < f.vars; ++v) {
                sum += a.coeffs[static_cast<std::size_t>(v)] * point[static_cast<std::size_t>(v)];
            }
            const bool truth = a.op == 0 ? sum <= a.k : a.op == 1 ? sum < a.k : sum == a.k;
            any = any || truth == (l > 0);
        }
        if (!any) {
            return false;
        }
    }
    return true;
}

bool enumerate(const Formula& f)
{
    std::vector<long> point(static_cast<std::size_t>(f.vars), -kBox);
    do {
        if (holds(f, point)) {
            return true;
        }
    } while (laz_test::next_point(point, kBox));
    return false;
}

// Decides f under the settings, checks the answer against enumeration and a
// sat answer's model against f; 1 sat, 0 unsat.
int solve_and_check(const Formula& f, std::vector<std::pair<const char*, const char*>> const& settings)
{
    const bool expected = enumerate(f);
    auto env = make_env(settings);
    TermManager* m = env->get_manager();
    std::vector<Term_ const*> vars;
    for (int v = 0; v < f.vars; ++v) {
        vars.push_back(m->make_constant(env->declare_function("v" + std::to_string(v), m->get_integer_type())));
        env->assert_formula(m->make_leq(m->make_number(QNumber(-kBox)), vars.back()));
        env->assert_formula(m->make_leq(vars.back(), m->make_number(QNumber(kBox))));
    }
    for (auto const& clause : f.clauses) {
        Term_ const* c = m->make_false();
        for (int l : clause) {
            const Formula::Atom& a = f.atoms[static_cast<std::size_t>(std::abs(l) - 1)];
            Term_ const* sum = m->make_number(QNumber(0));
            for (int v = 0; v < f.vars; ++v) {
                sum = m->make_plus(sum, m->make_times(m->make_number(QNumber(a.coeffs[static_cast<std::size_t>(v)])),
                                                      vars[static_cast<std::size_t>(v)]));
            }
            Term_ const* k = m->make_number(QNumber(a.k));
            Term_ const* atom = a.op == 0   ? m->make_leq(sum, k)
                                : a.op == 1 ? m->make_not(m->make_leq(k, sum))
                                            : m->make_equal(sum, k);
            c = m->make_or(c, l > 0 ? atom : m->make_not(atom));
        }
        env->assert_formula(c);
    }
    const int answer = env->check();
    EXPECT_EQ(expected ? 1 : 0, answer);
    if (answer == 1) {
        std::vector<long> point;
        for (Term_ const* v : vars) {
            QNumber q;
            Term_ const* value = nullptr;
            try {
                value = env->get_model_value(v);
            } catch (Exception const& e) {
                ADD_FAILURE() << e.what();
                return answer;
            }
            EXPECT_TRUE(value != nullptr && m->is_number(value->get_symbol(), &q));
            EXPECT_TRUE(q.is_integral()) << q;
            if (value == nullptr || !q.is_integral()) {
                return answer;
            }
            point.push_back(q.small_num());
        }
        EXPECT_TRUE(holds(f, point));
    }
    return answer;
}

TEST(LiaEndToEnd, RandomFormulasAgreeWithEnumeration)
{
    // BRON_LIA_SEED and BRON_LIA_ROUNDS run other and longer series by hand.
    char const* seed_text = std::getenv("BRON_LIA_SEED");
    char const* rounds_text = std::getenv("BRON_LIA_ROUNDS");
    std::mt19937 rng(seed_text != nullptr ? static_cast<unsigned>(std::atoi(seed_text)) : 2024u);
    int sat = 0;
    const int rounds = rounds_text != nullptr ? std::atoi(rounds_text) : 60;
    for (int round = 0; round < rounds; ++round) {
        const Formula f = random_formula(rng);
        const auto& settings = kSettings[static_cast<std::size_t>(round) % kSettings.size()];
        SCOPED_TRACE("round " + std::to_string(round) + " " + settings_text(settings));
        sat += solve_and_check(f, settings);
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
    EXPECT_GT(sat, 0);
    EXPECT_LT(sat, rounds);
}

TEST(LiaEndToEnd, UnitCubeModelReadAfterTheSearchBacktracked)
{
    // (4v0 + 5v1 - 3v2 = -2 or 4v0 - 5v1 - v2 = 0) in the box: the first
    // equation's elimination takes a fresh variable, the unit cube gives the
    // model, and the values are read after the search popped the equation and
    // freed that variable, which must still be rounded to an integer.
    Formula f;
    f.vars = 3;
    f.atoms = {{{4, -5, -1}, 2, 0}, {{4, 5, -3}, 2, -2}};
    f.clauses = {{2, 1}, {2, 1}};
    for (auto const& settings : kSettings) {
        SCOPED_TRACE(settings_text(settings));
        EXPECT_EQ(1, solve_and_check(f, settings));
    }
}

TEST(LiaEndToEnd, LaterCheckKeepsANewVariableApartFromTheSearchsSlacks)
{
    // The first check's branch and bound gives its private slacks' numbers
    // back; the second assertion's i0 takes one of them, under an unchanged
    // constraint stack. The kept model must not hand i0 the slack's value
    // (a non-integer one here, which left the model without values).
    std::unique_ptr<Environment> env = make_env({});
    TermManager* tm = env->get_manager();
    std::istringstream first("(declare-fun r0 () Real) (declare-fun i0 () Int)"
                             "(assert (is_int (+ (- 1.5) (* 4 r0))))");
    Term_ const* a = env->from_smt2_script(first);
    env->assert_formula(a);
    ASSERT_EQ(1, env->check());
    std::istringstream second("(assert (or (= i0 3) (is_int (+ (- 1.5) (* 4 r0)))))");
    Term_ const* b = env->from_smt2_script(second);
    env->assert_formula(b);
    ASSERT_EQ(1, env->check());
    for (Term_ const* f : {a, b}) {
        EXPECT_EQ(tm->make_true(), env->get_model_value(f)) << f->to_str();
    }
    Term_ const* i0 = env->get_model_value(tm->make_constant(tm->get_symbol("i0")));
    QNumber value;
    ASSERT_TRUE(tm->is_number(i0->get_symbol(), &value)) << i0->to_str();
    EXPECT_TRUE(value.is_integral()) << value.to_str();
}

TEST(LiaEndToEnd, MixedConstraintOverASubstitutedVariableHoldsInTheLaterModel)
{
    // The second check's integer equality substitutes a variable that a mixed
    // constraint of the first keeps: the branch and bound must not leave out
    // a variable that the substitution ties to the rest, nor one whose value
    // would be computed from a constraint over the substituted variable.
    struct Case {
        const char* name;
        const char* first;
        const char* second;
    } const cases[] = {
        {"the substitution's variable bounded on one side",
         "(declare-fun i0 () Int) (declare-fun i2 () Int) (declare-fun r0 () Real)"
         "(assert (and (<= i0 0) (>= (to_real (* (- 3) i0)) r0) (>= r0 1.0)))",
         "(assert (= i2 i0))"},
        {"a real bounded on one side beside the substituted variable",
         "(declare-fun i0 () Int) (declare-fun i1 () Int) (declare-fun r0 () Real)"
         "(assert (<= r0 (to_real (* 4 i1))))",
         "(assert (<= (mod (+ (abs i1) i0 i1 i1) 2) 1))"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Environment> env = make_env({});
        TermManager* tm = env->get_manager();
        std::istringstream first(c.first);
        Term_ const* a = env->from_smt2_script(first);
        env->assert_formula(a);
        ASSERT_EQ(1, env->check());
        std::istringstream second(c.second);
        Term_ const* b = env->from_smt2_script(second);
        env->assert_formula(b);
        ASSERT_EQ(1, env->check());
        for (Term_ const* f : {a, b}) {
            EXPECT_EQ(tm->make_true(), env->get_model_value(f)) << f->to_str();
        }
    }
}

} // namespace
} // namespace bron
