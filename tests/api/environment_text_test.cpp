// SMT-LIB v2 text read into the environment's manager, and scripts solved
// end to end: read, assert, check.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "env_test_util.h"
#include "terms/term_manager.h"

namespace bron {
namespace {

TEST(EnvironmentText, TermsReadIntoTheManager)
{
    auto env = envtest::make_env();
    TermManager* m = env->get_manager();
    auto p = envtest::bool_inputs(*env, 2);
    EXPECT_EQ(m->make_true(), env->from_smt2(""));
    EXPECT_EQ(p[0], env->from_smt2(std::string("p0")));
    EXPECT_EQ(m->make_and(m->make_or(p[0], p[1]), m->make_not(p[1])), env->from_smt2("(or p0 p1) (not p1)"));
    EXPECT_THROW(env->from_smt2("(or p0 undeclared)"), Exception);
    EXPECT_THROW(env->from_smt2(static_cast<char const*>(nullptr)), Environment::error);
}

TEST(EnvironmentText, ScriptsSolvedEndToEnd)
{
    struct Case {
        char const* script;
        int expected;
    };
    Case const cases[] = {
        {"(set-logic QF_UF)(declare-fun a () Bool)(declare-fun b () Bool)"
         "(assert (or a b))(assert (not a))(check-sat)",
         1},
        {"(declare-fun a () Bool)(declare-fun b () Bool)"
         "(assert (=> a b))(assert a)(assert (not b))(check-sat)",
         0},
        {"(declare-fun x () Bool)(define-fun y () Bool (not x))(assert (= x y))", 0},
        {"(set-info :status sat)", 1},
    };
    for (Case const& c : cases) {
        auto env = envtest::make_env();
        std::istringstream in(c.script);
        env->assert_formula(env->from_smt2_script(in));
        EXPECT_EQ(c.expected, env->check()) << c.script;
    }
}

} // namespace
} // namespace bron
