// Random QF_AX scripts through the whole solver in array modes 0 and 1,
// answered against z3 run as a program; every model must make every active
// assertion true. And random states of the E-graph whose array lemmas must
// all be valid clauses.
#if BRON_MACOS_BUILD

#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/environment.h"
#include "arr_macos_test_util.h"
#include "foundation/configuration_setter.h"
#include "terms/symbol.h"
#include "theories/arr/unsimplified_read.h"

namespace bron {
namespace {

using arrmac::Front;

// The terms of one script: Int to Int with numerals and a constant array
// (variant 0), or 2-bit vectors to 2-bit vectors (variant 1).
struct ScriptTerms {
    ScriptTerms(TermManager* m, int variant, std::mt19937& rng) : m(m), rng(rng)
    {
        DataType const* sort = variant == 0 ? m->get_integer_type() : m->get_bv_type(2);
        array = m->get_array_type(sort, sort);
        for (char const* n : {"a", "b", "c"}) {
            arrays.push_back(m->make_constant(m->make_symbol(n, array)));
        }
        for (char const* n : {"i", "j", "k"}) {
            indices.push_back(m->make_constant(m->make_symbol(n, sort)));
        }
        for (char const* n : {"d", "e"}) {
            elements.push_back(m->make_constant(m->make_symbol(n, sort)));
        }
        Term_ const* zero = variant == 0 ? m->make_number(QNumber(0)) : m->make_bv_number(QNumber(0), 2);
        Term_ const* one = variant == 0 ? m->make_number(QNumber(1)) : m->make_bv_number(QNumber(1), 2);
        indices.push_back(zero);
        elements.push_back(zero);
        elements.push_back(one);
        arrays.push_back(m->make_array_const(array, zero));
    }
    template <typename T>
    T pick(std::vector<T> const& v)
    {
        return v[rng() % v.size()];
    }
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
        case 0:
            return m->make_equal(array_term(2), array_term(2));
        case 1:
            return m->make_equal(pick(indices), pick(indices));
        default:
            return m->make_equal(element_term(3), element_term(2));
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

std::unique_ptr<Environment> make_env(int mode, int round)
{
    ConfigurationSetter setter;
    setter.initialize_options();
    Configuration base;
    Configuration c;
    setter.update_config_copy(base, &c);
    c.model_generation = true;
    c.theory.arr.mode = mode;
    c.theory.arr.lazy_lemmas = round % 2 == 1;
    c.theory.arr.permanent_lemma_inst = round % 4 != 3;
    c.preprocessor.simplification = round % 3 == 0 ? 0 : c.preprocessor.simplification;
    return std::unique_ptr<Environment>(new Environment(c));
}

TEST(ArrMacRandom, ScriptsAgreeWithZ3AndModelsSatisfyTheAssertions)
{
    if (!test::z3_installed()) {
        GTEST_SKIP() << "z3 not installed";
    }
    std::vector<std::string> scripts;
    std::vector<std::string> answers;
    std::vector<std::string> where;
    int sat = 0;
    int refused = 0;
    for (int mode : {0, 1}) {
        for (int round = 0; round < 30; ++round) {
            std::mt19937 rng(4200 + round);
            std::unique_ptr<Environment> env = make_env(mode, round);
            TermManager* m = env->get_manager();
            ScriptTerms terms(m, round % 2, rng);
            std::vector<std::vector<Term_ const*>> frames(1);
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
                std::string at = "mode " + std::to_string(mode) + " round " + std::to_string(round) + " step " +
                                 std::to_string(step);
                int answer = env->check();
                scripts.push_back(arrmac::script_of(m, all));
                answers.push_back(answer == 1 ? "sat" : answer == 0 ? "unsat" : "unknown");
                where.push_back(at + ": " + all->to_str());
                if (answer != 1) {
                    continue;
                }
                ++sat;
                try {
                    for (auto const& f : frames) {
                        for (Term_ const* t : f) {
                            EXPECT_EQ(m->make_true(), env->get_model_value(t)) << at << ": " << t->to_str();
                        }
                    }
                } catch (Exception const& e) {
                    ADD_FAILURE() << at << ": " << e.what();
                    ++refused;
                }
            }
        }
    }
    std::vector<std::string> expected = arrmac::z3_answers(scripts);
    ASSERT_EQ(answers.size(), expected.size());
    for (std::size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(expected[i], answers[i]) << where[i];
    }
    EXPECT_GT(sat, 10);
    EXPECT_LT(sat, static_cast<int>(answers.size()) - 10);
    std::cout << answers.size() << " checks, " << sat << " sat, " << refused << " models refused\n";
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
    if (!test::z3_installed()) {
        GTEST_SKIP() << "z3 not installed";
    }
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
        ScriptTerms terms(&f.tm, 0, rng);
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
