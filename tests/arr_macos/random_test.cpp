// Random QF_AX scripts through the whole solver in array modes 0 and 1,
// answered against z3 run as a program; every model must make every active
// assertion true. And random states of the E-graph whose array lemmas must
// all be valid clauses.
#if BRON_MACOS_BUILD

#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "api/environment.h"
#include "arr_macos_test_util.h"
#include "random_array_scripts.h"
#include "foundation/configuration_setter.h"
#include "terms/symbol.h"
#include "theories/arr/unsimplified_read.h"

namespace bron {
namespace {

using arrmac::Front;

// Int to Int (variant 0) or 2-bit vectors to 2-bit vectors, numerals and a constant array in both.
test::ArraySorts sorts_of(int variant) { return variant == 0 ? test::ArraySorts::INT : test::ArraySorts::BV2; }

std::unique_ptr<Environment> make_env(int mode, int round)
{
    Configuration c = test::script_configuration();
    c.theory.arr.mode = mode;
    c.theory.arr.lazy_lemmas = round % 2 == 1;
    c.theory.arr.permanent_lemma_inst = round % 4 != 3;
    c.preprocessor.simplification = round % 3 == 0 ? 0 : c.preprocessor.simplification;
    return std::unique_ptr<Environment>(new Environment(c));
}

TEST(ArrMacRandom, ScriptsAgreeWithZ3AndModelsSatisfyTheAssertions)
{
    BRON_REQUIRE_ORACLE("z3");
    // Every check, handed to z3 in one run at the end.
    test::ScriptChecks log;
    int refused = 0;
    for (int mode : {0, 1}) {
        for (int round = 0; round < 30; ++round) {
            std::mt19937 rng(4200 + round);
            std::unique_ptr<Environment> env = make_env(mode, round);
            TermManager* m = env->get_manager();
            test::ArrayScriptTerms terms(m, sorts_of(round % 2), rng);
            auto on_check = [&](int step, int answer, Term_ const* all, std::vector<std::string> const& failures) {
                std::string at = "mode " + std::to_string(mode) + " round " + std::to_string(round) + " step " +
                                 std::to_string(step);
                log.add(arrmac::script_of(m, all), at, all, answer);
                for (std::string const& f : failures) {
                    ADD_FAILURE() << at << ": " << f;
                    ++refused;
                }
            };
            test::run_array_script(*env, terms, rng, on_check);
        }
    }
    std::vector<std::string> expected = arrmac::z3_answers(log.scripts);
    ASSERT_EQ(log.answers.size(), expected.size());
    for (std::size_t i = 0; i < log.answers.size(); ++i) {
        EXPECT_EQ(expected[i], log.answers[i]) << log.where[i];
    }
    EXPECT_GT(log.sat, 10);
    EXPECT_LT(log.sat, static_cast<int>(log.answers.size()) - 10);
    std::cout << log.answers.size() << " checks, " << log.sat << " sat, " << refused << " models refused\n";
}

// Arrays over Int with linear arithmetic, the theories combined.
TEST(ArrMacRandom, AliaScriptsAgreeWithZ3AndModelsHold)
{
    if (!test::z3_installed()) {
        GTEST_SKIP() << "z3 not installed";
    }
    EXPECT_GT(test::check_random_alia(16), 60u);
}

// Arrays of arrays of Int, written and read at both levels and compared as
// wholes, with arithmetic off and on.
TEST(ArrMacRandom, NestedArrayScriptsAgreeWithZ3AndModelsHold)
{
    if (!test::z3_installed()) {
        GTEST_SKIP() << "z3 not installed";
    }
    EXPECT_GT(test::check_random_nested(16), 40u);
}

// A nested script whose third check left row reads that EUF merged by
// congruence, with no array equality on the trail: their reads never met,
// and a write's class held two values at the index it writes (model refused).
TEST(ArrMacRandom, NestedScriptWithCongruentRowReads)
{
    for (int mode : {0, 1}) {
        for (std::string const& f : test::alia_script_faults(mode, 7100, true)) {
            ADD_FAILURE() << "mode " << mode << ": " << f;
        }
    }
}

// Terms rewritten to constants that older steps eliminate, over several
// checks: read_rewritten_to_eliminated_constant,
// row_rewritten_to_eliminated_array_after_pop and, with arithmetic,
// constant_defined_by_sum_after_pop.
TEST(ArrMacRandom, TermsRewrittenToEliminatedConstantsAtLaterChecks)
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
TEST(ArrMacRandom, AliaScriptWithAWriteInItsArraysClassEnds)
{
    for (int mode : {0, 1}) {
        for (std::string const& f : test::alia_script_faults(mode, 400177)) {
            ADD_FAILURE() << "mode " << mode << ": " << f;
        }
    }
}

// Scripts of the long run whose last check left two reads in one EUF class
// (a read of c and a read of b at j, linked through c = (store b k (select c j)))
// at different arithmetic values: equality propagation compared one term per
// class, so no interface equality told arithmetic, and the model held two
// values for one cell.
TEST(ArrMacRandom, AliaScriptsWithOneClassAtTwoArithmeticValues)
{
    for (unsigned long seed : {452835ul, 453075ul}) {
        for (int mode : {0, 1}) {
            for (std::string const& f : test::alia_script_faults(mode, seed)) {
                ADD_FAILURE() << "seed " << seed << " mode " << mode << ": " << f;
            }
        }
    }
}

// A nested script of the long run whose check met a write the E-graph no
// longer held: the classes linked through writes were looked up with no
// class for it (a call through a null term).
TEST(ArrMacRandom, NestedScriptWithAWriteOutsideTheEGraph)
{
    for (std::string const& f : test::alia_script_faults(0, 70800, true)) {
        ADD_FAILURE() << f;
    }
}

TEST(ArrMacRandom, StoringAReadBackChangesNothing)
{
    for (int mode : {0, 1}) {
        std::unique_ptr<Environment> env = make_env(mode, 1);
        TermManager* m = env->get_manager();
        DataType const* array = m->get_array_type(m->get_integer_type(), m->get_integer_type());
        Term_ const* a = m->make_constant(m->make_symbol("a", array));
        Term_ const* b = m->make_constant(m->make_symbol("b", array));
        Term_ const* i = m->make_constant(m->make_symbol("i", m->get_integer_type()));
        env->assert_formula(m->make_equal(b, m->make_array_write(a, i, m->make_array_read(a, i))));
        env->assert_formula(m->make_not(m->make_equal(a, b)));
        EXPECT_EQ(0, env->check()) << mode;
    }
}

// The front's extensionality index in the clause, or null.
Term_ const* fresh_index_in(std::vector<TheoryLit> const& clause)
{
    std::vector<Term_ const*> todo;
    for (TheoryLit l : clause) {
        todo.push_back(l.atom());
    }
    while (!todo.empty()) {
        Term_ const* t = todo.back();
        todo.pop_back();
        if (t->get_arity() == 0 && std::string(t->get_symbol()->get_name()).find("._fresh_read_idx_") == 0) {
            return t;
        }
        for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
            todo.push_back(t->get_child(i));
        }
    }
    return nullptr;
}

TEST(ArrMacRandom, EveryLemmaOfRandomGraphStatesIsValid)
{
    BRON_REQUIRE_ORACLE("z3");
    std::vector<std::string> scripts;
    std::vector<std::string> what;
    hsh::HashSet<Term_ const*> fresh;
    int ext = 0;
    for (int round = 0; round < 24; ++round) {
        std::mt19937 rng(700 + round);
        Front f;
        f.conf.theory.arr.lazy_lemmas = round % 2 == 0;
        f.conf.theory.arr.enable_witness = round % 3 != 0;
        f.conf.theory.arr.enable_nonlinear_strat = round % 4 == 1;
        f.conf.theory.arr.enable_foreign = round % 5 == 2;
        f.build();
        test::ArrayScriptTerms terms(&f.tm, test::ArraySorts::INT, rng);
        for (int n = 0; n < 6; ++n) {
            Term_ const* atom = terms.atom();
            if (atom == f.tm.make_true() || atom == f.tm.make_false()) {
                continue;
            }
            f.tell(atom);
            // A value the E-graph accepts; the lemmas must hold whatever it is.
            f.graph().push_checkpoint();
            f.assume(atom, rng() % 2 == 0);
            if (!f.graph().check()) {
                f.graph().backtrack(1);
            }
        }
        for (int check = 0; check < 4; ++check) {
            f.front->check(false);
            for (auto const& l : f.drain()) {
                if (Term_ const* k = fresh_index_in(l.first)) {
                    // Extensionality holds for a fresh index, not for every one:
                    // (a = b) or the reads of a and b at the front's own new constant differ.
                    EXPECT_TRUE(fresh.insert(k).second) << "reused index " << k->to_str();
                    ASSERT_EQ(2u, l.first.size());
                    Term_ const* ab = l.first[0].atom();
                    EXPECT_FALSE(l.first[0].is_negated());
                    EXPECT_TRUE(l.first[1].is_negated());
                    EXPECT_EQ(f.eq(arr::make_unsimplified_read(&f.tm, ab->get_child(0), k),
                                   arr::make_unsimplified_read(&f.tm, ab->get_child(1), k)),
                              l.first[1].atom());
                    ++ext;
                    continue;
                }
                scripts.push_back(arrmac::script_of(&f.tm, arrmac::negated_clause(&f.tm, l.first)));
                what.push_back("round " + std::to_string(round) + ": " +
                               arrmac::negated_clause(&f.tm, l.first)->to_str());
                // Lemma atoms come back as atoms of the search.
                for (TheoryLit lit : l.first) {
                    f.tell(lit.atom());
                }
            }
        }
    }
    ASSERT_GT(scripts.size(), 30u);
    EXPECT_GT(ext, 0);
    std::vector<std::string> expected = arrmac::z3_answers(scripts);
    ASSERT_EQ(scripts.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ("unsat", expected[k]) << what[k];
    }
}

} // namespace
} // namespace bron

#endif
