// The FP/BV combination writes to the logger the environment gives its
// theory solvers: its lines appear from verbosity 4 on, under "FPBV".
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "api/env_test_util.h"

namespace bron {
namespace {

// The log of solving a script with a term shared by the two solvers, inside
// a backtrack point so that it is retracted too.
std::string log_of(int verbosity, char const* section)
{
    std::unique_ptr<Environment> env = envtest::make_env();
    std::ostringstream text;
    Logger& log = env->get_logger();
    log.out = &text;
    log.verbosity = verbosity;
    if (section != nullptr) {
        log.enable_section(section);
        log.enable_all_sections(false);
    }
    std::istringstream in("(declare-fun v () (_ BitVec 16)) (declare-fun x () Float16)"
                          "(assert (= ((_ to_fp 5 11) v) x)) (assert (fp.isInfinite x))");
    env->push_backtrack_point();
    env->assert_formula(env->from_smt2_script(in));
    EXPECT_EQ(1, env->check());
    env->pop_backtrack_point();
    return text.str();
}

TEST(FpBvCombinationLog, LinesAppearAtTheirVerbosity)
{
    std::string const tell = "FPBV comb - telling fp<->bv interface term: v\n";
    std::string const retract = "FPBV comb - retracting fp<->bv interface term: v\n";
    struct Case {
        int verbosity;
        char const* section;
        bool expected;
    };
    Case const cases[] = {
        {4, nullptr, true}, {5, "FPBV", true}, {3, nullptr, false}, {4, "FP", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.verbosity) + " " + (c.section != nullptr ? c.section : "all"));
        std::string const text = log_of(c.verbosity, c.section);
        EXPECT_EQ(c.expected, text.find(tell) != std::string::npos) << text;
        EXPECT_EQ(c.expected, text.find(retract) != std::string::npos) << text;
        if (c.expected) {
            EXPECT_LT(text.find(tell), text.find(retract));
        }
    }
}

} // namespace
} // namespace bron
