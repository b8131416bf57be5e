// Random array scripts with push and pop, answered by the environment and
// by z3 run as a program: the answers must agree, and every model must
// make every active assertion true.

#if BRON_LINUX_BUILD
#include <iostream>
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

// The terms of one script: sorts by variant (0 uninterpreted index and
// element sorts, 1 Int to Int with numerals and constant arrays, 2 Bool
// indices).
struct ScriptTerms {
    ScriptTerms(TermManager* m, int variant, std::mt19937& rng) : m(m), rng(rng)
    {
        DataType const* index = variant == 1   ? m->get_integer_type()
                                : variant == 2 ? m->get_bool_type()
                                               : m->get_simple_type("I", false);
        DataType const* element = variant == 1 ? m->get_integer_type() : m->get_simple_type("E", false);
        array = m->get_array_type(index, element);
        for (char const* n : {"a", "b", "c"}) {
            arrays.push_back(m->make_constant(m->make_symbol(n, array)));
        }
        if (variant == 2) {
            indices = {m->make_true(), m->make_false()};
        } else {
            for (char const* n : {"i", "j", "k"}) {
                indices.push_back(m->make_constant(m->make_symbol(n, index)));
            }
        }
        for (char const* n : {"d", "e"}) {
            elements.push_back(m->make_constant(m->make_symbol(n, element)));
        }
        if (variant == 1) {
            indices.push_back(m->make_number(QNumber(0)));
            elements.push_back(m->make_number(QNumber(0)));
            elements.push_back(m->make_number(QNumber(1)));
            arrays.push_back(m->make_array_const(array, m->make_number(QNumber(0))));
        }
    }
    template <typename T> T pick(std::vector<T> const& v) { return v[rng() % v.size()]; }
    Term_ const* array_term(int depth)
    {
        if (depth == 0 || rng() % 3 == 0) {
            return pick(arrays);
        }
        return m->make_array_write(array_term(depth - 1), pick(indices), element_term(0));
    }
    Term_ const* element_term(int depth)
    {
        if (depth == 0 || rng() % 2 == 0) {
            return pick(elements);
        }
        return m->make_array_read(array_term(depth - 1), pick(indices));
    }
    Term_ const* atom()
    {
        switch (rng() % 5) {
        case 0: return m->make_equal(array_term(2), array_term(2));
        case 1:
            if (indices.size() > 2) {
                return m->make_equal(pick(indices), pick(indices));
            }
            return m->make_equal(element_term(2), element_term(2));
        default: return m->make_equal(element_term(3), element_term(2));
        }
    }
    Term_ const* clause()
    {
        Term_ const* c = m->make_false();
        for (int n = 1 + static_cast<int>(rng() % 3); n > 0; --n) {
            Term_ const* a = atom();
            c = m->make_or(c, rng() % 2 ? a : m->make_not(a));
        }
        return c;
    }

    TermManager* m;
    std::mt19937& rng;
    DataType const* array;
    std::vector<Term_ const*> arrays;
    std::vector<Term_ const*> indices;
    std::vector<Term_ const*> elements;
};

std::unique_ptr<Environment> make_env(int mode, int variant, int round)
{
    ConfigurationSetter setter;
    setter.initialize_options();
    Configuration base;
    Configuration c;
    setter.update_config_copy(base, &c);
    c.model_generation = true;
    c.allow_bool_function_args = variant == 2;
    c.theory.la.enabled = false;
    c.theory.arr.mode = mode;
    c.theory.arr.lazy_lemmas = round % 2 == 1;
    c.theory.interface_eq_policy = round % 5 == 4 ? 3 : c.theory.interface_eq_policy;
    c.preprocessor.simplification = round % 3 == 0 ? 0 : c.preprocessor.simplification;
    return std::unique_ptr<Environment>(new Environment(c));
}

TEST(ArrRandom, ScriptsAgreeWithZ3AndModelsSatisfyTheAssertions)
{
    if (!arrtest::have_z3()) {
        GTEST_SKIP() << "z3 not installed";
    }
    // Every check's script and answer, handed to z3 in one run at the end.
    std::vector<std::string> scripts;
    std::vector<std::string> answers;
    std::vector<std::string> where;
    int checks = 0;
    int sat = 0;
    int refused = 0;
    int invalid = 0;
    for (int mode : {0, 1}) {
        for (int round = 0; round < 36; ++round) {
            std::mt19937 rng(9100 + round);
            int variant = round % 3;
            std::unique_ptr<Environment> env = make_env(mode, variant, round);
            TermManager* m = env->get_manager();
            ScriptTerms terms(m, variant, rng);
            std::vector<std::vector<Term_ const*>> frames(1);
            try {
                for (int step = 0; step < 12; ++step) {
                    unsigned r = rng() % 8;
                    if (r == 0 && frames.size() < 3) {
                        env->push_backtrack_point();
                        frames.emplace_back();
                        continue;
                    }
                    if (r == 1 && frames.size() > 1) {
                        env->pop_backtrack_point();
                        frames.pop_back();
                        continue;
                    }
                    Term_ const* c = terms.clause();
                    env->assert_formula(c);
                    frames.back().push_back(c);
                    if (step % 3 != 2) {
                        continue;
                    }
                    Term_ const* all = m->make_true();
                    for (auto const& f : frames) {
                        for (Term_ const* t : f) {
                            all = m->make_and(all, t);
                        }
                    }
                    int answer = env->check();
                    ++checks;
                    scripts.push_back(arrtest::script_of(m, all));
                    answers.push_back(answer == 1 ? "sat" : answer == 0 ? "unsat" : "unknown");
                    where.push_back("mode " + std::to_string(mode) + " round " + std::to_string(round) + " step " +
                                    std::to_string(step) + ": " + all->to_str());
                    if (answer != 1) {
                        continue;
                    }
                    ++sat;
                    try {
                        for (auto const& f : frames) {
                            for (Term_ const* t : f) {
                                EXPECT_EQ(m->make_true(), env->get_model_value(t))
                                    << "mode " << mode << " round " << round << ": " << t->to_str();
                            }
                        }
                    } catch (Exception const& e) {
                        ADD_FAILURE() << "mode " << mode << " round " << round << " step " << step << ": "
                                      << e.what();
                        ++invalid;
                    }
                }
            } catch (Exception const& e) {
                // The lemmas-on-demand engine refuses Boolean indices.
                ASSERT_EQ(1, mode) << e.what();
                ASSERT_EQ(2, variant) << e.what();
                ASSERT_NE(std::string::npos, std::string(e.what()).find("Boolean indices")) << e.what();
                ++refused;
            }
        }
    }
    EXPECT_GT(checks, 160);
    std::vector<std::string> expected = arrtest::z3_scripts(scripts);
    ASSERT_EQ(answers.size(), expected.size());
    for (std::size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(expected[i], answers[i]) << where[i];
    }
    EXPECT_GT(sat, 10);
    std::cout << checks << " checks, " << sat << " sat, " << invalid << " models refused, " << refused
              << " scripts refused\n";
}

} // namespace
} // namespace bron

#endif
