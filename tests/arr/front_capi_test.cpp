// Array scripts through the C API and the SMT-LIB reader: the answer each
// script names in its ":status" info, under the options that change the
// array solver's path.
#if BRON_LINUX_BUILD

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/brontal.h"

namespace bron {
namespace {

// Solves array scripts from the test data directory through the C API and compares each answer
// with the one the script states about itself. The expected answer is the first status line found
// in the text, and an empty string if there is none. Every pair of script and option set gets a
// new environment, because options are set on the configuration before the environment is made
// from it.
std::string status_of(std::string const& path)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find(":status unsat") != std::string::npos) {
            return "unsat";
        }
        if (line.find(":status sat") != std::string::npos) {
            return "sat";
        }
    }
    return "";
}

TEST(ArrCApi, ScriptsGiveTheirStatus)
{
    // The first set is empty, so each script also runs with the default options.
    std::vector<std::vector<std::pair<char const*, char const*>>> option_sets = {
        {},
        {{"preprocessor.simplification", "0"}},
        {{"theory.interface_eq_policy", "3"}},
        {{"theory.arr.lazy_lemmas", "true"}, {"theory.arr.max_ext_lemmas", "1"}},
        {{"theory.arr.mode", "1"}},
        {{"theory.arr.mode", "1"}, {"preprocessor.simplification", "0"}},
        {{"theory.arr.mode", "1"}, {"theory.arr.lazy_lemmas", "false"}},
    };
    for (char const* name : {"ax_ext_unsat", "ax_row_unsat", "ax_store_sat", "ax_swap_unsat"}) {
        std::string path = std::string(BRON_TEST_DATA_DIR) + "/arr/smt2/" + name + ".smt2";
        std::string expected = status_of(path);
        // A file that is missing or names no status stops the test here, before an empty string
        // could be taken for an expected answer.
        ASSERT_FALSE(expected.empty()) << path;
        for (auto const& options : option_sets) {
            bron_config cfg = bron_create_config();
            for (auto const& o : options) {
                ASSERT_EQ(0, bron_set_option(cfg, o.first, o.second));
            }
            bron_env env = bron_create_env(cfg);
            bron_destroy_config(cfg);
            ASSERT_FALSE(BRON_ERROR_ENV(env));
            FILE* f = std::fopen(path.c_str(), "r");
            ASSERT_NE(nullptr, f);
            bron_term formula = bron_from_smtlib2_file(env, f);
            // Closed before the result is looked at, so that a failed assertion below does not
            // leave the file open.
            std::fclose(f);
            ASSERT_FALSE(BRON_ERROR_TERM(formula)) << bron_last_error_message(env);
            ASSERT_EQ(0, bron_assert_formula(env, formula));
            bron_result r = bron_solve(env);
            // Without a definite answer the error text is compared instead, so that the failure
            // message shows the reason.
            EXPECT_EQ(expected, r == BRON_SAT ? "sat" : r == BRON_UNSAT ? "unsat" : bron_last_error_message(env))
                << name << " " << options.size();
            bron_destroy_env(env);
        }
    }
}

} // namespace
} // namespace bron

#endif
