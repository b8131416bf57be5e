// Operation sequences on one engine, every answer checked by brute force:
// sequences that once went wrong, and random ones in every preprocessor mode.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include "dpll/dpll_script.h"

namespace bron {
namespace {

using testutil::Script;

struct Case {
    char const* script;
    std::function<void(Configuration::Dpll&)> options;
};

// Each case runs in the three preprocessor modes.
void run_cases(Case const* cases, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        for (int mode = 0; mode < 3; ++mode) {
            Script s([&](Configuration& c) {
                if (cases[i].options) {
                    cases[i].options(c.dpll);
                }
                c.dpll.preprocessor.mode = mode;
            });
            EXPECT_EQ("", s.run(cases[i].script)) << "case " << i << " mode " << mode;
        }
    }
}

TEST(DpllIncremental, SequencesThatWentWrong)
{
    Case const cases[] = {
        // Clauses set aside as satisfied by literals implied at the innermost
        // label's level came back unwatched after a push unassigned them.
        {"v;s -1;v;a 1 -2;v;p;a -3 1;a 3 -1;p;a 3 1;s;p;a 1;s;s;p;o;o;s -3", nullptr},
        // A level-0 conflict found by the preprocessor was forgotten at a pop.
        {"v;v;a 1 -2;v;a -1 3;a -2 -1;a 2 -1 -3;a 1 2;p;s;o;s",
         [](Configuration::Dpll& d) { d.preprocessor.subsumption_size_limit = 3; }},
        // A bound reached right after a backjump below the points left the
        // asserting literal unpropagated under the labels.
        {"v;p;v;v;a 3;s;v;a 1;p;l 1 0 0;p;a -1 -3;l 2 0 0;p;a -4;p;o;o;s", nullptr},
        // A unit made by strengthening stayed listed after it was freed.
        {"v;v;p;a 2 -1;a -2 -1;a -1 -2;a 1 2;a 1 -2;p;s;o;o", nullptr},
        // A resolvent strengthened until it subsumed its own parent.
        {"v;v;v;s -1;a 1 3 2;v;a 4 -2;s;a 1 -4 3;s;s -3;s -4",
         [](Configuration::Dpll& d) {
             d.preprocessor.clause_size_limit = 0;
             d.preprocessor.elimination_phase = 2;
             d.branching_cache_phase = 0;
         }},
        // A glue clause learnt over a variable eliminated later stayed; with a
        // re-elimination pending it assigned that variable, a clause given back
        // counted as satisfied by it and was dropped, and the model extension
        // then gave the variable the other value (model breaking that clause).
        {"v;v;v;v;v;v;v;v;v;v;a -8 -1 3;a 8 7;a 10 6 6;a 6 2 -10;a -8 -4 -1;s;a 10;a -10 -4 7;p;s;a 4;s;o;a -6;s -8",
         nullptr},
        // Eliminated atoms were never assigned, so never blocked.
        {"v;v;a 1 2;x 1 2;s", nullptr},
        // A minimised blocking clause left empty exhausts the formula.
        {"v;v;x 1 2;s", [](Configuration::Dpll& d) { d.allsat_minimize_model = true; }},
        {"v;v;p;x 1 2;s;o;s;x 2", [](Configuration::Dpll& d) { d.allsat_minimize_model = true; }},
        // A minimised model dropped the assumed variables.
        {"v;s;l 3 0 0 -1;s 1", [](Configuration::Dpll& d) { d.minimize_model = true; }},
        // A pending clause whose open literal was not its first was never
        // asserted: after the pop it stayed unit at the root.
        {"v;s;v;a -1 2;v;a 1 -2 1 -2;s;a 1 2 2;s -2;a -2 3;p;a -1;p;o;x 3;o;s",
         [](Configuration::Dpll& d) {
             d.preprocessor.clause_size_limit = 0;
             d.preprocessor.elimination_grow_limit = 1;
             d.preprocessor.elimination_phase = 1;
             d.allsat_minimize_model = true;
         }},
        // A clause given back by an undone elimination was false under the
        // point; after the pop it was unit at the root and never propagated.
        {"v;v;v;s;a 1 2;s;a 3;a -3 -2;p;a -1;s -2 -3;o;s",
         [](Configuration::Dpll& d) {
             d.preprocessor.clause_size_limit = 3;
             d.preprocessor.subsumption_size_limit = 2;
             d.preprocessor.elimination_grow_limit = 0;
             d.preprocessor.elimination_phase = 2;
         }},
        // A clause strengthened under the points with all its literals false
        // there was watched as if open: All-SAT gave a model it falsified.
        {"v;a -1;s -1;v;v;p;a 1 3;a -3 1 2;s;p;x 2 1", nullptr},
        // A clause set aside as satisfied under the inner point came back unit at the
        // root on its pop and waited for the next preprocessing run; a conflict on it
        // under the outer point reordered it, and the run asserted its false literal.
        {"v;v;v;a 1 2;a -2 3;a -2 -3;p;p;a 1;s 2;o;a -1;o;s",
         [](Configuration::Dpll& d) {
             d.preprocessor.clause_size_limit = 3;
             d.preprocessor.subsumption_size_limit = 2;
         }},
    };
    run_cases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Sequences that lost a conflict across a pop: a unit on an eliminated
// variable never asserted; a false clause found by the preprocessor only
// marked at the innermost point; units a pop asserted skipped by the next
// backtrack.
TEST(DpllIncremental, ConflictsSurviveAPop)
{
    auto no_reelimination = [](Configuration::Dpll& d) { d.preprocessor.try_reelimination = false; };
    Case const cases[] = {
        {"v;v;v;v;v;v;v;v;v;v;s;a 6;a -6;p;s;o;s", nullptr},
        {"v;v;v;v;v;v;v;v;s;a 5;p;a -5;s -1;o;s -5", no_reelimination},
        {"v;v;v;v;v;v;s;a -1;p;a 1;p;s 5;o;s 4", nullptr},
        {"v;v;v;v;v;v;a 1 -5;p;s;a -1;a 5;p;s;o;p;o;s", nullptr},
        {"v;v;v;v;v;v;v;v;v;v;a -3 -10;s 8;a 10;p;a 3;p;s 6;o;s", nullptr},
        {"v;v;v;v;v;v;v;v;v;v;p;a 8 1;a 4 -8;a -7;a -4 -8;a 2;a 9 10;a 9;a -6;a -8 -5;a -1 8;p;a 5 8;a -10;"
         "s -6;o;s",
         nullptr},
    };
    run_cases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Engine options drawn for one random sequence; the mode cycles.
void random_options(std::mt19937& rng, int mode, Configuration::Dpll& d)
{
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    d.preprocessor.mode = mode;
    int const size_limits[] = {0, 2, 3, 20};
    d.preprocessor.clause_size_limit = size_limits[pick(4)];
    d.preprocessor.subsumption_size_limit = pick(2) != 0 ? 1000 : 2 + pick(3);
    d.preprocessor.elimination_grow_limit = pick(3);
    d.preprocessor.elimination_phase = 1 + pick(2);
    d.preprocessor.elimination_recent_vars_only = pick(4) == 0;
    d.preprocessor.try_reelimination = pick(3) != 0;
    d.restart_strategy = pick(4);
    d.restart_initial = 1 + pick(30);
    d.branching_cache_phase = pick(3);
    d.branching_initial_phase = pick(3);
    d.branching_random_frequency = pick(3) == 0 ? 0.2 : 0.0;
    d.remove_satisfied = pick(2) != 0;
    d.pop_btpoint_reset_var_order = pick(2) != 0;
    d.minimize_model = pick(4) == 0;
    d.allsat_minimize_model = pick(3) == 0;
    d.deep_learnt_minimization = pick(2) != 0;
}

// One random operation over the script's current state.
std::string random_op(std::mt19937& rng, Script const& s, int max_vars)
{
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    int n = s.vars();
    auto lit = [&]() {
        int v = 1 + pick(n);
        return std::to_string(pick(2) != 0 ? v : -v);
    };
    int r = pick(100);
    if (n == 0 || (r < 8 && n < max_vars)) {
        return "v";
    }
    if (r < 45) {
        std::string op = "a";
        int k = 1 + pick(3) + (pick(4) == 0 ? 1 : 0);
        for (int i = 0; i < k; ++i) {
            op += " " + lit();
        }
        return op;
    }
    if (r < 55) {
        return "p";
    }
    if (r < 64) {
        return s.points() > 0 ? "o" : "p";
    }
    if (r < 86) {
        std::string op = "s";
        for (int i = pick(3) == 0 ? 0 : pick(3); i > 0; --i) {
            op += " " + lit();
        }
        return op;
    }
    if (r < 95) {
        // Small bounds: conflicts, propagations or decisions.
        int b[3] = {0, 0, 0};
        b[pick(3)] = 1 + pick(4);
        std::string op = "l " + std::to_string(b[0]) + " " + std::to_string(b[1]) + " " + std::to_string(b[2]);
        if (pick(2) == 0) {
            op += " " + lit();
        }
        return op;
    }
    std::string op = "x";
    int k = 1 + pick(std::min(n, 3));
    for (int i = 0; i < k; ++i) {
        op += " " + std::to_string(1 + pick(n));
    }
    return op;
}

long env_number(char const* name, long fallback)
{
    char const* v = std::getenv(name);
    return v != nullptr ? std::atol(v) : fallback;
}

// Random sequences in modes 0, 1 and 2 with random options. Longer runs:
// BRON_DPLL_SEQUENCES (count, or with BRON_DPLL_SECONDS a time budget),
// BRON_DPLL_SEED (first seed), BRON_DPLL_VARS (most variables, up to 14),
// BRON_DPLL_MODE (one preprocessor mode instead of all three in turn).
TEST(DpllIncremental, RandomSequencesAgreeWithBruteForce)
{
    long only_mode = env_number("BRON_DPLL_MODE", -1);
    long sequences = env_number("BRON_DPLL_SEQUENCES", 240);
    long seconds = env_number("BRON_DPLL_SECONDS", 0);
    unsigned seed0 = static_cast<unsigned>(env_number("BRON_DPLL_SEED", 1));
    int max_vars = static_cast<int>(std::min(14L, env_number("BRON_DPLL_VARS", 8)));
    auto start = std::chrono::steady_clock::now();
    long done = 0;
    long answers = 0;
    for (long k = 0; seconds > 0 || k < sequences; ++k) {
        if (seconds > 0 && std::chrono::steady_clock::now() - start > std::chrono::seconds(seconds)) {
            break;
        }
        unsigned seed = seed0 + static_cast<unsigned>(k);
        std::mt19937 rng(seed);
        int mode = static_cast<int>(only_mode >= 0 && only_mode < 3 ? only_mode : k % 3);
        Script s([&](Configuration& c) { random_options(rng, mode, c.dpll); });
        int steps = 20 + static_cast<int>(rng() % 50);
        std::string err;
        for (int i = 0; i < steps && err.empty(); ++i) {
            err = s.step(random_op(rng, s, max_vars));
        }
        ASSERT_EQ("", err) << "seed " << seed << " mode " << mode << ": " << s.trace();
        ++done;
        answers += s.answers();
    }
    if (seconds > 0 || sequences != 240) {
        std::printf("%ld sequences, %ld answers checked\n", done, answers);
    }
}


} // namespace
} // namespace bron
