// Unsat cores through the environment: by proof, by an external extractor
// and by labels. Every core is checked by solving its formulas alone again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "env_test_util.h"
#include "proof/unsat_core_store.h"
#include "terms/term_manager.h"

namespace bron {
namespace {

using envtest::make_env;

std::string error_of(std::function<void()> const& f)
{
    try {
        f();
    } catch (Exception const& e) {
        return e.what();
    }
    return "(no error)";
}

std::vector<Term_ const*> core_of(Environment& env)
{
    return std::vector<Term_ const*>(env.unsat_core_begin(), env.unsat_core_end());
}

// Answers with every formula group: the whole clause set is a core when it is unsat.
class AllGroups : public BooleanUnsatCoreExtractor {
public:
    bool operator()(std::vector<std::vector<int>> const& clauses, std::vector<int> const& groups,
                    std::vector<int>& core) override
    {
        ++calls;
        seen_clauses = clauses;
        seen_groups = groups;
        core.clear();
        for (int g : groups) {
            if (g != 0 && std::find(core.begin(), core.end(), g) == core.end()) {
                core.push_back(g);
            }
        }
        core.insert(core.end(), extra.begin(), extra.end());
        return answer;
    }
    int calls = 0;
    bool answer = true;
    std::vector<int> extra;
    std::vector<std::vector<int>> seen_clauses;
    std::vector<int> seen_groups;
};

// The core is part of the current stack and unsat on its own, in a fresh environment.
void expect_valid_core(Environment& env, std::vector<Term_ const*> const& core)
{
    std::vector<Term_ const*> asserted;
    env.get_asserted_formulas(asserted);
    for (Term_ const* f : core) {
        EXPECT_NE(asserted.end(), std::find(asserted.begin(), asserted.end(), f)) << f->to_str();
    }
    Environment alone(envtest::make_config({}), env.get_manager());
    for (Term_ const* f : core) {
        alone.assert_formula(f);
    }
    EXPECT_EQ(0, alone.check());
}

// A random clause of one to three literals over the atoms.
Term_ const* random_clause(TermManager* m, std::vector<Term_ const*> const& atoms, std::mt19937& rng)
{
    int n = 1 + static_cast<int>(rng() % 3);
    Term_ const* c = nullptr;
    for (int i = 0; i < n; ++i) {
        Term_ const* a = atoms[rng() % atoms.size()];
        Term_ const* l = rng() % 2 != 0 ? m->make_not(a) : a;
        c = c == nullptr ? l : m->make_or(c, l);
    }
    return c;
}

// One random step: a push (one in `odds`), a pop, or a random clause.
void random_step(Environment& env, std::vector<Term_ const*> const& atoms, std::mt19937& rng, unsigned odds)
{
    unsigned r = rng() % odds;
    if (r == 0) {
        env.push_backtrack_point();
    } else if (r == 1 && env.num_backtrack_points() > 0) {
        env.pop_backtrack_point();
    } else {
        env.assert_formula(random_clause(env.get_manager(), atoms, rng));
    }
}

struct Mode {
    std::string core_option;
    bool extractor;
};

const Mode modes[] = {{"1", false}, {"2", true}, {"3", false}};

// Random stacks of clauses with pushes and pops; every unsat answer is
// checked by brute force and its core by solving it again.
TEST(EnvironmentCores, RandomBooleanStacks)
{
    for (Mode const& mode : modes) {
        std::mt19937 rng(7);
        int unsat = 0;
        for (int round = 0; round < 16; ++round) {
            auto env = make_env({{"unsat_core_generation", mode.core_option}});
            TermManager* m = env->get_manager();
            auto inputs = envtest::bool_inputs(*env, 4);
            AllGroups extractor;
            if (mode.extractor) {
                env->set_external_core_extractor(&extractor);
            }
            for (int step = 0; step < 14; ++step) {
                random_step(*env, inputs, rng, 10);
                if (rng() % 3 != 0) {
                    continue;
                }
                std::vector<Term_ const*> asserted;
                env->get_asserted_formulas(asserted);
                int answer = env->check();
                ASSERT_EQ(envtest::brute_force_sat(*m, inputs, asserted) ? 1 : 0, answer);
                if (answer == 0) {
                    ++unsat;
                    auto core = core_of(*env);
                    EXPECT_TRUE(!core.empty());
                    expect_valid_core(*env, core);
                    EXPECT_FALSE(envtest::brute_force_sat(*m, inputs, core));
                }
            }
        }
        EXPECT_GT(unsat, 10) << mode.core_option;
    }
}

// The same over equalities and an uninterpreted function, where the
// contradictions need the EUF solver's lemmas.
TEST(EnvironmentCores, RandomUninterpretedFunctions)
{
    for (Mode const& mode : modes) {
        std::mt19937 rng(11);
        int unsat = 0;
        for (int round = 0; round < 10; ++round) {
            auto env = make_env({{"unsat_core_generation", mode.core_option}});
            TermManager* m = env->get_manager();
            env->declare_simple_type("U");
            DataType const* u = env->get_simple_type("U");
            Symbol const* f = env->declare_function("f", m->get_function_type({u}, u));
            std::vector<Term_ const*> consts;
            for (char const* name : {"a", "b", "c"}) {
                Term_ const* k = m->make_constant(env->declare_function(name, u));
                consts.push_back(k);
                consts.push_back(m->make_term(f, {k}));
            }
            std::vector<Term_ const*> atoms;
            for (std::size_t i = 0; i < consts.size(); ++i) {
                for (std::size_t j = i + 1; j < consts.size(); ++j) {
                    atoms.push_back(m->make_equal(consts[i], consts[j]));
                }
            }
            AllGroups extractor;
            if (mode.extractor) {
                env->set_external_core_extractor(&extractor);
            }
            for (int step = 0; step < 12; ++step) {
                random_step(*env, atoms, rng, 8);
                if (env->check() == 0) {
                    ++unsat;
                    expect_valid_core(*env, core_of(*env));
                }
            }
        }
        EXPECT_GT(unsat, 5) << mode.core_option;
    }
}

TEST(EnvironmentCores, AssertingFalseGivesTheTrivialCore)
{
    for (char const* mode : {"1", "2", "3"}) {
        auto env = make_env({{"unsat_core_generation", mode}});
        TermManager* m = env->get_manager();
        auto p = envtest::bool_inputs(*env, 2);
        env->assert_formula(p[0]);
        env->push_backtrack_point();
        Term_ const* bad = m->make_and(p[1], m->make_false());
        env->assert_formula(bad);
        env->push_backtrack_point();
        env->assert_formula(m->make_not(p[0]));
        EXPECT_EQ(0, env->check());
        EXPECT_EQ(std::vector<Term_ const*>{bad}, core_of(*env)) << mode;
        // Popping above the false formula keeps the core, below it ends it.
        env->pop_backtrack_point();
        EXPECT_EQ(0, env->check());
        EXPECT_EQ(std::vector<Term_ const*>{bad}, core_of(*env)) << mode;
        env->pop_backtrack_point();
        // Not even before the next check: an empty core would claim p unsat.
        EXPECT_EQ("the environment status is not UNSAT", error_of([&] { core_of(*env); })) << mode;
        EXPECT_EQ(1, env->check());
        EXPECT_EQ("the environment status is not UNSAT", error_of([&] { core_of(*env); }));
    }
}

// Labels are numbered by their position, backtrack markers included, and
// popped numbers are taken again.
TEST(EnvironmentCores, LabelsAcrossPushAndPop)
{
    auto env = make_env({{"unsat_core_generation", "3"}});
    TermManager* m = env->get_manager();
    auto p = envtest::bool_inputs(*env, 3);
    env->assert_formula(p[0]);
    env->push_backtrack_point();
    env->assert_formula(p[1]);
    EXPECT_EQ(1, env->check());
    EXPECT_NE(nullptr, m->get_symbol(".{uclbl}0"));
    Symbol const* second = m->get_symbol(".{uclbl}2");
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(nullptr, m->get_symbol(".{uclbl}1"));
    env->pop_backtrack_point();
    env->push_backtrack_point();
    env->assert_formula(m->make_not(p[0]));
    EXPECT_EQ(0, env->check());
    EXPECT_EQ(second, m->get_symbol(".{uclbl}2"));
    EXPECT_EQ(nullptr, m->get_symbol(".{uclbl}3"));
    auto core = core_of(*env);
    EXPECT_EQ(2u, core.size());
    expect_valid_core(*env, core);
    // The labels are no answer to the caller's assumptions.
    EXPECT_EQ(0, env->check_with_assumptions({TheoryLit(p[2], false)}));
    EXPECT_EQ(env->unsat_assumptions_begin(), env->unsat_assumptions_end());
    EXPECT_EQ(2u, core_of(*env).size());
}

// A caller's symbol of a label's name stays the caller's.
TEST(EnvironmentCores, LabelsAvoidTheCallersNames)
{
    auto env = make_env({{"unsat_core_generation", "3"}});
    TermManager* m = env->get_manager();
    Term_ const* user = m->make_constant(env->declare_function(".{uclbl}0", m->get_bool_type()));
    auto p = envtest::bool_inputs(*env, 1);
    env->assert_formula(m->make_not(user));
    env->assert_formula(p[0]);
    env->assert_formula(m->make_not(p[0]));
    EXPECT_EQ(0, env->check());
    auto core = core_of(*env);
    EXPECT_EQ(2u, core.size());
    EXPECT_EQ(core.end(), std::find(core.begin(), core.end(), m->make_not(user)));
    expect_valid_core(*env, core);
}

TEST(EnvironmentCores, CoresAnswerOnlyForTheLastUnsatCheck)
{
    for (char const* mode : {"1", "3"}) {
        auto env = make_env({{"unsat_core_generation", mode}});
        TermManager* m = env->get_manager();
        auto p = envtest::bool_inputs(*env, 2);
        EXPECT_EQ("the environment status is not UNSAT", error_of([&] { core_of(*env); }));
        env->assert_formula(p[0]);
        env->push_backtrack_point();
        env->assert_formula(m->make_not(p[0]));
        EXPECT_EQ(0, env->check());
        EXPECT_EQ(2u, core_of(*env).size());
        // A pop leaves the answer behind until the next check.
        env->pop_backtrack_point();
        EXPECT_EQ("the environment status is not UNSAT", error_of([&] { core_of(*env); })) << mode;
        env->assert_formula(m->make_or(m->make_not(p[0]), p[1]));
        env->assert_formula(m->make_not(p[1]));
        EXPECT_EQ(0, env->check());
        auto core = core_of(*env);
        EXPECT_EQ(3u, core.size());
        expect_valid_core(*env, core);
        // A later unsat answer without a search keeps the core.
        env->push_backtrack_point();
        env->assert_formula(p[1]);
        EXPECT_EQ(0, env->check());
        EXPECT_EQ(core, core_of(*env));
        env->pop_backtrack_point();
        EXPECT_EQ(0, env->check());
        EXPECT_EQ(core, core_of(*env));
    }
}

// a = b; then, above a backtrack point, b = c with a clause and a != c.
std::unique_ptr<Environment> transitivity_env()
{
    auto env = make_env({{"unsat_core_generation", "2"}});
    TermManager* m = env->get_manager();
    env->declare_simple_type("U");
    DataType const* u = env->get_simple_type("U");
    Term_ const* a = m->make_constant(env->declare_function("a", u));
    Term_ const* b = m->make_constant(env->declare_function("b", u));
    Term_ const* c = m->make_constant(env->declare_function("c", u));
    auto p = envtest::bool_inputs(*env, 1);
    env->assert_formula(m->make_equal(a, b));
    env->push_backtrack_point();
    env->assert_formula(m->make_and(m->make_equal(b, c), m->make_or(p[0], m->make_equal(a, b))));
    env->assert_formula(m->make_not(m->make_equal(a, c)));
    EXPECT_EQ(0, env->check());
    return env;
}

TEST(EnvironmentCores, ExtractorSeesSortedDimacsAndTheoryLemmas)
{
    auto env = transitivity_env();
    EXPECT_EQ("no unsatisfiability proof, impossible to compute unsat core", error_of([&] { core_of(*env); }));

    AllGroups extractor;
    env->set_external_core_extractor(&extractor);
    auto core = core_of(*env);
    EXPECT_EQ(1, extractor.calls);
    EXPECT_EQ(3u, core.size());
    expect_valid_core(*env, core);
    // Formula groups number in order of first appearance, stored lemmas last
    // in group 0; each clause sorted.
    ASSERT_EQ(extractor.seen_clauses.size(), extractor.seen_groups.size());
    int max_group = 0;
    bool lemma_seen = false;
    for (std::size_t i = 0; i < extractor.seen_groups.size(); ++i) {
        int g = extractor.seen_groups[i];
        if (g == 0) {
            lemma_seen = true;
        } else {
            EXPECT_FALSE(lemma_seen);
            EXPECT_LE(g, max_group + 1);
            max_group = std::max(max_group, g);
        }
        std::vector<int> const& cl = extractor.seen_clauses[i];
        EXPECT_TRUE(std::is_sorted(cl.begin(), cl.end()));
    }
    EXPECT_EQ(3, max_group);
    EXPECT_TRUE(lemma_seen);
}

TEST(EnvironmentCores, ExtractorAnswersNamingNoFormulaFail)
{
    for (int bad : {0, 4, -1}) {
        auto env = transitivity_env();
        AllGroups extractor;
        env->set_external_core_extractor(&extractor);
        extractor.extra = {bad};
        EXPECT_EQ("failure in computing unsat core with external extractor", error_of([&] { core_of(*env); }));
        // Nothing was marked computed: a good answer is taken next time.
        extractor.extra.clear();
        EXPECT_EQ(3u, core_of(*env).size());
    }
    auto env = transitivity_env();
    AllGroups extractor;
    extractor.answer = false;
    env->set_external_core_extractor(&extractor);
    EXPECT_EQ("failure in computing unsat core with external extractor", error_of([&] { core_of(*env); }));
}

TEST(EnvironmentCores, ExtractorOnlyOutsideLabelMode)
{
    for (char const* mode : {"1", "3"}) {
        auto env = make_env({{"unsat_core_generation", mode}});
        TermManager* m = env->get_manager();
        auto p = envtest::bool_inputs(*env, 2);
        AllGroups extractor;
        env->set_external_core_extractor(&extractor);
        env->assert_formula(p[1]);
        env->assert_formula(p[0]);
        env->assert_formula(m->make_not(p[0]));
        EXPECT_EQ(0, env->check());
        auto core = core_of(*env);
        expect_valid_core(*env, core);
        EXPECT_EQ(std::string(mode) == "1" ? 1 : 0, extractor.calls);
    }
    auto plain = make_env();
    EXPECT_EQ("unsat core generation not enabled", error_of([&] { plain->set_external_core_extractor(nullptr); }));
    EXPECT_EQ("unsat core generation not enabled", error_of([&] { plain->unsat_core_end(); }));
}

TEST(EnvironmentCores, FormulaTrueNeverInTheCore)
{
    auto env = make_env({{"unsat_core_generation", "1"}});
    TermManager* m = env->get_manager();
    auto p = envtest::bool_inputs(*env, 1);
    Term_ const* valid = m->make_or(p[0], m->make_true());
    env->assert_formula(valid);
    env->assert_formula(p[0]);
    env->assert_formula(m->make_not(p[0]));
    EXPECT_EQ(0, env->check());
    auto core = core_of(*env);
    EXPECT_EQ(2u, core.size());
    EXPECT_EQ(core.end(), std::find(core.begin(), core.end(), valid));
}

} // namespace
} // namespace bron

namespace bron {
namespace {

class CountAll : public AllSatModelFoundHook {
public:
    bool operator()(std::vector<TheoryLit> const&) const override
    {
        ++models;
        return true;
    }
    mutable int models = 0;
};

// Formulas guarded by labels still hold in an enumeration, and its answer
// leaves no core behind; the next check, unsat as well, gives one (the
// enumeration's refutation held the labels as units: no core in it).
TEST(EnvironmentCores, AllSatWithLabels)
{
    auto env = make_env({{"unsat_core_generation", "3"}});
    TermManager* m = env->get_manager();
    auto p = envtest::bool_inputs(*env, 2);
    env->assert_formula(m->make_or(p[0], p[1]));
    CountAll hook;
    EXPECT_EQ(3, env->allsat(hook, p));
    EXPECT_EQ(3, hook.models);
    env->assert_formula(m->make_not(p[0]));
    env->assert_formula(m->make_not(p[1]));
    EXPECT_EQ(0, env->allsat(hook, p));
    EXPECT_EQ("the environment status is not UNSAT", error_of([&] { core_of(*env); }));
    EXPECT_EQ(0, env->check());
    auto core = core_of(*env);
    EXPECT_EQ(3u, core.size());
    expect_valid_core(*env, core);
    EXPECT_EQ(0, env->allsat(hook, p));
    EXPECT_EQ(0, env->check_with_assumptions({TheoryLit(p[0], false)}));
    expect_valid_core(*env, core_of(*env));
}

} // namespace
} // namespace bron

namespace bron {
namespace {

// The free-input pass must not take a fresh label for an unconstrained input.
TEST(EnvironmentCores, LabelsSurviveFreeInputPropagation)
{
    for (bool shallow : {false, true}) {
        Configuration c = envtest::make_config({{"unsat_core_generation", "3"}});
        c.shallow_incrementality = shallow;
        c.preprocessor.free_input_propagation = true;
        Environment env(c);
        TermManager* m = env.get_manager();
        auto p = envtest::bool_inputs(env, 3);
        env.assert_formula(m->make_or(p[0], p[1]));
        env.assert_formula(m->make_not(p[0]));
        EXPECT_EQ(0, env.check_with_assumptions({TheoryLit(p[1], true)})) << shallow;
        EXPECT_EQ(1, env.check()) << shallow;
        env.assert_formula(m->make_not(p[1]));
        EXPECT_EQ(0, env.check()) << shallow;
        expect_valid_core(env, core_of(env));
    }
}

// Groups are made by the classifier; a check's replay leaves the caller's
// current group as it was, so later formulas keep the group the caller chose.
TEST(EnvironmentGroups, ReplayKeepsTheCallersGroup)
{
    auto env = make_env({{"interpolation", "true"}});
    TermManager* m = env->get_manager();
    auto p = envtest::bool_inputs(*env, 1);
    EXPECT_EQ(0, env->new_interpolation_group());
    EXPECT_EQ(1, env->new_interpolation_group());
    EXPECT_EQ("Invalid interpolation group", error_of([&] { env->set_interpolation_group(2); }));
    env->set_interpolation_group(0);
    env->assert_formula(p[0]);
    env->set_interpolation_group(1);
    EXPECT_EQ(1, env->check());
    env->assert_formula(m->make_false());
    EXPECT_EQ(0, env->check());
    EXPECT_EQ(m->make_true(), env->get_interpolant({0}));
    EXPECT_EQ(m->make_false(), env->get_interpolant({1}));
}
// A rebuilt solver (after an interrupted check or a collection) knows the
// caller's groups and current group again: old indices stay valid and file
// formulas where they did.
TEST(EnvironmentGroups, GroupsSurviveARebuild)
{
    for (bool by_gc : {false, true}) {
        for (std::string cores : {"0", "1"}) {
            auto env = make_env({{"interpolation", "true"}, {"unsat_core_generation", cores}});
            TermManager* m = env->get_manager();
            auto p = envtest::bool_inputs(*env, 10);
            Term_ const* chain = p[0];
            for (std::size_t i = 1; i < p.size(); ++i) {
                chain = m->make_iff(chain, p[i]);
            }
            EXPECT_EQ(0, env->new_interpolation_group());
            EXPECT_EQ(1, env->new_interpolation_group());
            EXPECT_EQ(2, env->new_interpolation_group());
            env->set_interpolation_group(0);
            env->assert_formula(m->make_or(p[0], p[1]));
            env->push_backtrack_point();
            env->set_interpolation_group(1);
            env->assert_formula(chain);
            envtest::StopTest stop;
            if (by_gc) {
                env->gc(hsh::HashSet<Term_ const*>());
            } else {
                env->set_termination_test(&stop);
                EXPECT_THROW(env->check(), TerminationTest::terminated);
                stop.armed = false;
            }
            EXPECT_EQ(1, env->check());
            // The current group is still 1.
            env->assert_formula(m->make_false());
            EXPECT_EQ(0, env->check());
            EXPECT_EQ(m->make_false(), env->get_interpolant({1}));
            EXPECT_EQ(m->make_true(), env->get_interpolant({0, 2}));
            env->pop_backtrack_point();
            EXPECT_EQ(1, env->check());
            EXPECT_EQ("Invalid interpolation group", error_of([&] { env->set_interpolation_group(3); }));
            env->set_interpolation_group(2);
            env->assert_formula(m->make_false());
            EXPECT_EQ(0, env->check());
            EXPECT_EQ(m->make_false(), env->get_interpolant({2}));
            EXPECT_EQ(m->make_true(), env->get_interpolant({0, 1}));
            if (cores == "1") {
                auto core = core_of(*env);
                EXPECT_EQ(std::vector<Term_ const*>{m->make_false()}, core) << by_gc;
                expect_valid_core(*env, core);
            }
            EXPECT_EQ(3, env->new_interpolation_group()) << by_gc;
        }
    }
}

} // namespace
} // namespace bron

namespace bron {
namespace {

// An enumeration under labels holds them as units under its own backtrack
// point. With the point below it refuted (2*b = 5 has no solution), the
// enumeration's label shares that point's level, and the SAT-level
// preprocessor set a unit aside in the lower point's list: the next pop
// re-added it after its variables were gone. The stack stays usable and
// answers right after the pop.
TEST(EnvironmentCores, AllSatUnderRefutedPointThenPopWithPreprocessor)
{
    for (char const* mode : {"1", "2"}) {
        SCOPED_TRACE(std::string("preprocessor mode ") + mode);
        auto env = make_env({{"unsat_core_generation", "3"}, {"dpll.preprocessor.mode", mode}});
        TermManager* m = env->get_manager();
        auto p = envtest::bool_inputs(*env, 3);
        auto q = envtest::bool_inputs(*env, 3, "q");
        Term_ const* b = m->make_constant(m->make_symbol("b", m->get_bv_type(4)));
        EXPECT_EQ(1, env->check_with_assumptions({TheoryLit(p[1], false), TheoryLit(p[0], false)}));
        env->assert_formula(p[1]);
        env->push_backtrack_point();
        env->assert_formula(
            m->make_equal(m->make_bv_mul(b, m->make_bv_number(QNumber(2), 4)), m->make_bv_number(QNumber(5), 4)));
        CountAll hook;
        EXPECT_EQ(0, env->allsat(hook, q));
        EXPECT_EQ(0, hook.models);
        env->pop_backtrack_point();
        EXPECT_EQ(1, env->check());
        EXPECT_EQ(4, env->allsat(hook, {p[0], p[2]}));
        env->assert_formula(m->make_not(p[1]));
        EXPECT_EQ(0, env->check());
        expect_valid_core(*env, core_of(*env));
    }
}

} // namespace
} // namespace bron
