// Random array scripts with push and pop, answered by the environment and
// by z3 run as a program: the answers must agree, and every model must
// make every active assertion true.

#if BRON_LINUX_BUILD
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "api/environment.h"
#include "foundation/configuration.h"
#include "foundation/configuration_setter.h"
#include "foundation/qnumber.h"
#include "terms/term_manager.h"
#include "front_test_util.h"
#include "random_array_scripts.h"

namespace bron {
namespace {

// The sorts of each variant of a round.
test::ArraySorts const variants[] = {test::ArraySorts::UNINTERPRETED, test::ArraySorts::INT,
                                     test::ArraySorts::BOOL_CELLS, test::ArraySorts::BOOL_FORMULAS};

std::unique_ptr<Environment> make_env(int mode, int variant, int round)
{
    Configuration c = test::script_configuration();
    c.allow_bool_function_args = variant >= 2;
    c.theory.la.enabled = false;
    c.theory.arr.mode = mode;
    c.theory.arr.lazy_lemmas = round % 2 == 1;
    c.theory.interface_eq_policy = round % 5 == 4 ? 3 : c.theory.interface_eq_policy;
    c.preprocessor.simplification = round % 3 == 0 ? 0 : c.preprocessor.simplification;
    return std::unique_ptr<Environment>(new Environment(c));
}

TEST(ArrRandom, ScriptsAgreeWithZ3AndModelsSatisfyTheAssertions)
{
    BRON_REQUIRE_ORACLE("z3");
    // Every check, handed to z3 in one run at the end.
    test::ScriptChecks log;
    // Each mode's answers by (round, step), compared with each other.
    std::map<std::pair<int, int>, std::string> by_mode[2];
    int invalid = 0;
    for (int mode : {0, 1}) {
        for (int round = 0; round < 48; ++round) {
            std::mt19937 rng(9100 + round);
            int variant = (round / 2) % 4;
            // The lazy-axiom engine refuses Boolean formulas as indices: mode 1 only.
            if (mode == 0 && variants[variant] == test::ArraySorts::BOOL_FORMULAS) {
                continue;
            }
            std::unique_ptr<Environment> env = make_env(mode, variant, round);
            TermManager* m = env->get_manager();
            test::ArrayScriptTerms terms(m, variants[variant], rng);
            auto on_check = [&](int step, int answer, Term_ const* all, std::vector<std::string> const& failures) {
                std::string at = "mode " + std::to_string(mode) + " round " + std::to_string(round) + " step " +
                                 std::to_string(step);
                log.add(arrtest::script_of(m, all), at, all, answer);
                by_mode[mode][{round, step}] = log.answers.back();
                for (std::string const& f : failures) {
                    ADD_FAILURE() << at << ": " << f;
                    ++invalid;
                }
            };
            test::run_array_script(*env, terms, rng, on_check);
        }
    }
    EXPECT_GT(log.answers.size(), 200u);
    for (auto const& a : by_mode[0]) {
        auto other = by_mode[1].find(a.first);
        ASSERT_NE(by_mode[1].end(), other);
        EXPECT_EQ(a.second, other->second) << "round " << a.first.first << " step " << a.first.second;
    }
    std::vector<std::string> expected = arrtest::z3_scripts(log.scripts);
    ASSERT_EQ(log.answers.size(), expected.size());
    for (std::size_t i = 0; i < log.answers.size(); ++i) {
        EXPECT_EQ(expected[i], log.answers[i]) << log.where[i];
    }
    EXPECT_GT(log.sat, 10);
    std::cout << log.answers.size() << " checks, " << log.sat << " sat, " << invalid << " models refused\n";
}

// Arrays over Int with linear arithmetic, the theories combined.
TEST(ArrRandom, AliaScriptsAgreeWithZ3AndModelsHold)
{
    if (!test::z3_installed()) {
        GTEST_SKIP() << "z3 not installed";
    }
    EXPECT_GT(test::check_random_alia(16), 60u);
}

// Arrays of arrays of Int, written and read at both levels and compared as
// wholes, with arithmetic off and on.
TEST(ArrRandom, NestedArrayScriptsAgreeWithZ3AndModelsHold)
{
    if (!test::z3_installed()) {
        GTEST_SKIP() << "z3 not installed";
    }
    EXPECT_GT(test::check_random_nested(16), 40u);
}

// A nested script whose third check left row reads that EUF merged by
// congruence, with no array equality on the trail: their reads never met,
// and a write's class held two values at the index it writes (model refused).
TEST(ArrRandom, NestedScriptWithCongruentRowReads)
{
    for (int mode : {0, 1}) {
        for (std::string const& f : test::alia_script_faults(mode, 7100, true)) {
            ADD_FAILURE() << "mode " << mode << ": " << f;
        }
    }
}

// With ghost filtering, the eager interface equalities (left to propagation)
// were filtered from the theories like lemma atoms: the second check of this
// nested script answered with arrays missing cells the search relied on.
TEST(ArrRandom, NestedScriptWithGhostFilteredEagerEqualities)
{
    setenv("BRON_GHOST_EAGER_CASE", "dpll.ghost_filtering=true,theory.interface_eq_policy=1,dpll.branching_initial_phase=1",
           1);
    for (std::string const& f : test::alia_script_faults(1, 19300, true, "BRON_GHOST_EAGER_CASE")) {
        ADD_FAILURE() << f;
    }
}

// Terms rewritten to constants that older steps eliminate, over several
// checks: read_rewritten_to_eliminated_constant,
// row_rewritten_to_eliminated_array_after_pop and, with arithmetic,
// constant_defined_by_sum_after_pop.
TEST(ArrRandom, TermsRewrittenToEliminatedConstantsAtLaterChecks)
{
    for (auto const& steps : {std::make_pair(&test::read_rewritten_to_eliminated_constant, false),
                              std::make_pair(&test::row_rewritten_to_eliminated_array_after_pop, false),
                              std::make_pair(&test::constant_defined_by_sum_after_pop, true)}) {
        for (std::string const& f : test::incremental_script_faults(*steps.first, steps.second)) {
            ADD_FAILURE() << f;
        }
    }
}

// A script of the long run whose second check left a class holding an
// array and a write over it: the model's normalization walked round it for
// ever (the internal model check after the check never returned).
TEST(ArrRandom, AliaScriptWithAWriteInItsArraysClassEnds)
{
    for (int mode : {0, 1}) {
        for (std::string const& f : test::alia_script_faults(mode, 400177)) {
            ADD_FAILURE() << "mode " << mode << ": " << f;
        }
    }
}

} // namespace
} // namespace bron

#endif
