// Random propositional assert/push/pop/check sequences, with and without
// assumptions, against brute force on the live assertions: deep and shallow
// backtracking, per-formula and conjoined replay, every SAT preprocessor
// mode, with and without free-input propagation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "env_test_util.h"

namespace bron {
namespace {

using envtest::Options;

// options() turns the preprocessor mode and the core switch into option strings, while the test
// body writes the other two fields straight into the Configuration. A new field has to be wired
// into one of those places and into mode_name, or two modes would run the same setup or clash in
// name.
struct StackMode {
    bool shallow;
    int sat_preprocessor;
    bool per_formula; // cores on: formulas replayed one by one
    bool free_inputs; // free-input propagation on
};

// Builds the test name suffix, which gtest requires to be unique and alphanumeric: {true, 2, true,
// false} becomes ShallowPp2PerFormula.
std::string mode_name(testing::TestParamInfo<StackMode> const& info)
{
    StackMode const& m = info.param;
    return std::string(m.shallow ? "Shallow" : "Deep") + "Pp" + std::to_string(m.sat_preprocessor) +
           (m.per_formula ? "PerFormula" : "Conjoined") + (m.free_inputs ? "FreeInputs" : "");
}

class StackRandom : public testing::TestWithParam<StackMode> {
protected:
    Options options() const
    {
        StackMode const& m = GetParam();
        Options o = {{"dpll.preprocessor.mode", std::to_string(m.sat_preprocessor)}};
        if (m.per_formula) {
            o.push_back({"unsat_core_generation", "3"});
        }

        return o;
    }
};

// Depth bounds the recursion: at zero the modulus drops from 6 to 2, so just a literal can come
// out, and depth 2 gives at most four literals. Picks 4 and 5 both make a disjunction, twice as
// likely as a conjunction. The list of inputs must not be empty, because its size is a divisor.
Term_ const* random_formula(TermManager* m, std::vector<Term_ const*> const& in, std::mt19937& rng, int depth)
{
    int pick = static_cast<int>(rng() % (depth <= 0 ? 2 : 6));
    if (pick < 2) {
        Term_ const* v = in[rng() % in.size()];
        return pick == 0 ? v : m->make_not(v);
    }
    // Both operands are drawn in separate statements because the evaluation order of call
    // arguments is unspecified, and a seed must give the same formula everywhere.
    Term_ const* a = random_formula(m, in, rng, depth - 1);
    Term_ const* b = random_formula(m, in, rng, depth - 1);
    switch (pick) {
    case 2:
        return m->make_and(a, b);
    case 3:
        return m->make_iff(a, b);
    default:
        return m->make_or(a, b);
    }
}

// Longer runs by hand: BRON_ENV_SEED (first seed) and BRON_ENV_ROUNDS.
TEST_P(StackRandom, AgreesWithBruteForce)
{
    char const* seed = std::getenv("BRON_ENV_SEED");
    char const* rounds = std::getenv("BRON_ENV_ROUNDS");
    unsigned base = seed != nullptr ? static_cast<unsigned>(std::atol(seed)) : 12345;
    int n = rounds != nullptr ? std::atoi(rounds) : 12;
    // Modes that differ just in cores or free inputs get the same seed and so the same sequence of
    // operations; shallow with mode 2 starts from 12345 + 14 + 1 = 12360. The generator runs on
    // across rounds, so a failing later round needs the earlier ones to be repeated.
    std::mt19937 rng(base + GetParam().sat_preprocessor * 7 + (GetParam().shallow ? 1 : 0));
    for (int round = 0; round < n; ++round) {
        Configuration c = envtest::make_config(options());
        c.shallow_incrementality = GetParam().shallow;
        c.preprocessor.free_input_propagation = GetParam().free_inputs;
        auto env = std::unique_ptr<Environment>(new Environment(c));
        TermManager* m = env->get_manager();
        std::vector<Term_ const*> in = envtest::bool_inputs(*env, 5);
        int checks = 0;
        for (int step = 0; step < 60; ++step) {
            // Out of ten draws, four assert, two push, one pops, two check plainly and one checks
            // under assumptions. Pushes outnumber pops, so the stack tends to grow deeper within a
            // round.
            unsigned op = rng() % 10;
            if (op < 4) {
                env->assert_formula(random_formula(m, in, rng, 2));
            } else if (op < 6) {
                env->push_backtrack_point();
            } else if (op < 7) {
                if (env->num_backtrack_points() > 0) {
                    env->pop_backtrack_point();
                }
            } else {
                std::vector<Term_ const*> live;
                env->get_asserted_formulas(live);
                if (op < 9) {
                    bool expected = envtest::brute_force_sat(*m, in, live);
                    ASSERT_EQ(expected ? 1 : 0, env->check()) << "round " << round << " step " << step;
                } else {
                    std::vector<TheoryLit> assumptions;
                    std::vector<Term_ const*> with = live;
                    // The two draws may hit the same input, even with opposite signs. Such a pair
                    // is contradictory by itself, and brute force then expects 0 because the same
                    // literals go into its list.
                    for (int k = 0; k < 2; ++k) {
                        Term_ const* v = in[rng() % in.size()];
                        bool neg = (rng() & 1) != 0;
                        assumptions.emplace_back(v, neg);
                        with.push_back(neg ? m->make_not(v) : v);
                    }
                    bool expected = envtest::brute_force_sat(*m, in, with);
                    ASSERT_EQ(expected ? 1 : 0, env->check_with_assumptions(assumptions))
                        << "round " << round << " step " << step;
                    if (!expected) {
                        // The answer names only assumptions the caller gave, and
                        // they are enough for unsatisfiability.
                        std::vector<Term_ const*> core = live;
                        for (auto it = env->unsat_assumptions_begin(); it != env->unsat_assumptions_end(); ++it) {
                            bool given = false;
                            for (TheoryLit const& a : assumptions) {
                                given = given || a == *it;
                            }
                            ASSERT_TRUE(given);
                            core.push_back(it->is_negated() ? m->make_not(it->atom()) : it->atom());
                        }
                        // The live formulas plus the reported literals must already be
                        // contradictory. If the live formulas are so by themselves, an empty
                        // report passes.
                        ASSERT_FALSE(envtest::brute_force_sat(*m, in, core));
                    }
                }
                ++checks;
            }
        }
        EXPECT_GT(checks, 0);
    }
}

// The first six entries cross both backtracking kinds with the three preprocessor modes. The other
// six repeat each of those pairs once with cores, free inputs or both switched on, which covers 12
// of the 24 combinations.
INSTANTIATE_TEST_SUITE_P(Modes, StackRandom,
                         testing::Values(StackMode{false, 0, false, false}, StackMode{false, 1, false, false},
                                         StackMode{false, 2, false, false}, StackMode{true, 0, false, false},
                                         StackMode{true, 1, false, false}, StackMode{true, 2, false, false},
                                         StackMode{false, 0, true, false}, StackMode{true, 2, true, false},
                                         StackMode{false, 1, false, true}, StackMode{true, 0, true, true},
                                         StackMode{true, 1, false, true}, StackMode{false, 2, true, true}),
                         mode_name);

} // namespace
} // namespace bron
