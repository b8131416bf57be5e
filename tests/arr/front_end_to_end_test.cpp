// The array solver end to end through the environment: the examples of
// the solver's own cases, and random scripts against z3 run as a program.

#if BRON_LINUX_BUILD
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/environment.h"
#include "foundation/configuration.h"
#include "foundation/configuration_setter.h"
#include "foundation/qnumber.h"
#include "terms/term_manager.h"
#include "front_test_util.h"

namespace bron {
namespace {

typedef std::vector<std::pair<std::string, std::string>> Options;

std::unique_ptr<Environment> make_env(Options const& options, bool bool_args = false)
{
    ConfigurationSetter setter;
    setter.initialize_options();
    for (auto const& o : options) {
        if (!setter.set_option(o.first, o.second, 0)) {
            throw Exception("bad test option ") << o.first;
        }
    }
    Configuration base;
    Configuration c;
    setter.update_config_copy(base, &c);
    c.allow_bool_function_args = bool_args;
    return std::unique_ptr<Environment>(new Environment(c));
}

// The option sets every example runs under (in mode 1 too when asked).
std::vector<Options> option_sets(bool mode_one = false)
{
    std::vector<Options> out;
    for (char const* mode : {"0", "1"}) {
        if (mode[0] == '1' && !mode_one) {
            continue;
        }
        for (char const* simp : {"0", "23"}) {
            for (char const* policy : {"0", "3"}) {
                out.push_back({{"preprocessor.simplification", simp},
                               {"theory.interface_eq_policy", policy},
                               {"theory.la.enabled", "false"},
                               {"model_generation", "true"},
                               {"theory.arr.mode", mode}});
            }
        }
    }
    return out;
}

// The answer and, when satisfiable, whether the model makes every formula true.
void expect_answer(Options const& o, std::vector<Term_ const*> const& formulas, Environment& env, int answer)
{
    for (Term_ const* f : formulas) {
        env.assert_formula(f);
    }
    std::string where = o[0].second + " " + o[1].second + " mode " + o[4].second;
    ASSERT_EQ(answer, env.check()) << where;
    if (answer == 1) {
        for (Term_ const* f : formulas) {
            EXPECT_EQ(env.get_manager()->make_true(), env.get_model_value(f)) << where << ": " << f->to_str();
        }
    }
}

TEST(ArrEndToEnd, ReadsPastAWriteInBothModes)
{
    for (Options const& o : option_sets(true)) {
        for (int answer : {0, 1}) {
            auto env = make_env(o);
            TermManager* m = env->get_manager();
            DataType const* u = m->get_simple_type("U", false);
            DataType const* at = m->get_array_type(u, u);
            Term_ const* a = m->make_constant(m->make_symbol("a", at));
            Term_ const* i = m->make_constant(m->make_symbol("i", u));
            Term_ const* j = m->make_constant(m->make_symbol("j", u));
            Term_ const* e = m->make_constant(m->make_symbol("e", u));
            Term_ const* differ = m->make_not(m->make_equal(i, j));
            // Unsatisfiable with i and j apart, satisfiable with them equal and e new.
            std::vector<Term_ const*> fs{
                answer == 0 ? differ : m->make_not(differ),
                m->make_not(m->make_equal(m->make_array_read(m->make_array_write(a, i, e), j), m->make_array_read(a, j)))};
            expect_answer(o, fs, *env, answer);
        }
    }
}

TEST(ArrEndToEnd, StoresOverEqualIndicesAreUnsat)
{
    for (Options const& o : option_sets(true)) {
        auto env = make_env(o);
        TermManager* m = env->get_manager();
        DataType const* z = m->get_integer_type();
        Term_ const* a = m->make_constant(m->make_symbol("a", m->get_array_type(z, z)));
        Term_ const* i = m->make_constant(m->make_symbol("i", z));
        Term_ const* j = m->make_constant(m->make_symbol("j", z));
        Term_ const* two = m->make_number(QNumber(2));
        Term_ const* s = m->make_array_write(m->make_array_write(a, i, m->make_number(QNumber(1))), j, two);
        env->assert_formula(m->make_equal(i, j));
        env->assert_formula(m->make_not(m->make_equal(m->make_array_read(s, i), two)));
        EXPECT_EQ(0, env->check()) << o[0].second << " " << o[1].second;
    }
}

TEST(ArrEndToEnd, IntArraysWithoutArithmeticHaveModels)
{
    // With the linear solver off no arithmetic solver may claim the Int
    // reads: their values come from the E-graph, and the model holds.
    for (Options const& o : option_sets(true)) {
        auto env = make_env(o);
        TermManager* m = env->get_manager();
        DataType const* z = m->get_integer_type();
        DataType const* at = m->get_array_type(z, z);
        Term_ const* a = m->make_constant(m->make_symbol("a", at));
        Term_ const* c = m->make_constant(m->make_symbol("c", at));
        Term_ const* k = m->make_constant(m->make_symbol("k", z));
        Term_ const* d = m->make_constant(m->make_symbol("d", z));
        Term_ const* e = m->make_constant(m->make_symbol("e", z));
        Term_ const* zero = m->make_number(QNumber(0));
        expect_answer(o,
                      {m->make_equal(c, m->make_array_write(c, zero, d)),
                       m->make_not(m->make_equal(m->make_array_read(m->make_array_write(a, k, e), zero), zero))},
                      *env, 1);
    }
}

TEST(ArrEndToEnd, BoolIndexedArraysEqualAtBothIndicesAreEqual)
{
    for (Options const& o : option_sets()) {
        auto env = make_env(o, true);
        TermManager* m = env->get_manager();
        DataType const* e = m->get_simple_type("E", false);
        DataType const* at = m->get_array_type(m->get_bool_type(), e);
        Term_ const* a = m->make_constant(m->make_symbol("a", at));
        Term_ const* b = m->make_constant(m->make_symbol("b", at));
        env->assert_formula(m->make_not(m->make_equal(a, b)));
        for (Term_ const* k : {m->make_true(), m->make_false()}) {
            env->assert_formula(m->make_equal(m->make_array_read(a, k), m->make_array_read(b, k)));
        }
        EXPECT_EQ(0, env->check()) << o[0].second << " " << o[1].second;
        // One read apart: satisfiable.
        auto env2 = make_env(o, true);
        TermManager* m2 = env2->get_manager();
        DataType const* at2 = m2->get_array_type(m2->get_bool_type(), m2->get_simple_type("E", false));
        Term_ const* a2 = m2->make_constant(m2->make_symbol("a", at2));
        Term_ const* b2 = m2->make_constant(m2->make_symbol("b", at2));
        env2->assert_formula(m2->make_not(m2->make_equal(a2, b2)));
        env2->assert_formula(
            m2->make_equal(m2->make_array_read(a2, m2->make_true()), m2->make_array_read(b2, m2->make_true())));
        EXPECT_EQ(1, env2->check()) << o[0].second << " " << o[1].second;
    }
}

} // namespace
} // namespace bron

#endif
