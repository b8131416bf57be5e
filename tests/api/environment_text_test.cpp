// SMT-LIB v2 text read into the environment's manager, scripts solved end to
// end (read, assert, check), and the stack, terms and scripts printed back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "env_test_util.h"
#include "terms/term_manager.h"

namespace bron {
namespace {

// Terms are compared as pointers here and in the tests below, so a match means the reader handed
// back the very term the manager builds, not merely an equivalent one.
TEST(EnvironmentText, TermsReadIntoTheManager)
{
    auto env = envtest::make_env();
    TermManager* m = env->get_manager();
    auto p = envtest::bool_inputs(*env, 2);
    // Empty text is not an error: it reads as the conjunction of no terms, which is true.
    EXPECT_EQ(m->make_true(), env->from_smt2(""));
    EXPECT_EQ(p[0], env->from_smt2(std::string("p0")));
    // Several terms in one text are joined by "and" in the order written, so this expects (and (or
    // p0 p1) (not p1)).
    EXPECT_EQ(m->make_and(m->make_or(p[0], p[1]), m->make_not(p[1])), env->from_smt2("(or p0 p1) (not p1)"));
    EXPECT_THROW(env->from_smt2("(or p0 undeclared)"), Exception);
    // The cast names the C string overload explicitly; a null pointer must surface as
    // Environment::error.
    EXPECT_THROW(env->from_smt2(static_cast<char const*>(nullptr)), Environment::error);
}

// A term text that closes the reader's wrapping early is refused, not read on
// as commands (which gave another term, or declared names as a side effect);
// parentheses inside strings, quoted symbols and comments do not count.
TEST(EnvironmentText, TermTextMayNotCloseTheList)
{
    auto env = envtest::make_env();
    TermManager* m = env->get_manager();
    auto p = envtest::bool_inputs(*env, 1);
    const char* const refused[][2] = {
        {"p0)) (assert false", "unbalanced ')' in SMT-LIB term text (line: 1)"},
        {"p0)) (declare-fun y () Int) (.internal-parse-terms ((= y 1)", "unbalanced ')' in SMT-LIB term text (line: 1)"},
        {"p0\n))(check-sat)(exit)(((", "unbalanced ')' in SMT-LIB term text (line: 2)"},
        {"(not p0)) (", "unbalanced ')' in SMT-LIB term text (line: 1)"},
        {")", "unbalanced ')' in SMT-LIB term text (line: 1)"},
    };
    for (const auto& c : refused) {
        try {
            env->from_smt2(c[0]);
            ADD_FAILURE() << "accepted: " << c[0];
        } catch (const Environment::error& e) {
            EXPECT_EQ(c[1], std::string(e.what())) << c[0];
        }
    }
    // The second refused row tried to declare y. The symbol must still be unknown, so the refusal
    // has to come before any command in the text takes effect.
    EXPECT_EQ(nullptr, m->get_symbol("y"));
    // The rows cover a bar-quoted ")", a backslash-escaped bar inside such a symbol, a doubled
    // quote inside a string, and a ")" in a comment. The last has no newline after its comment,
    // which must not swallow whatever follows the text. Annotations leave the term unchanged, so
    // all five give p0.
    const char* const accepted[] = {
        "(! p0 :named |q)|)", "(! p0 :named |a\\|)|)", "(! p0 :note \")\"\")\")", "(! p0 :note \"(\") ; )\n",
        "p0 ; a comment that closes the text",
    };
    for (const char* text : accepted) {
        EXPECT_EQ(p[0], env->from_smt2(text)) << text;
    }
}

TEST(EnvironmentText, ScriptsSolvedEndToEnd)
{
    struct Case {
        char const* script;
        int expected;
    };
    // The expected value is the result of check(): 1 for satisfiable, 0 for unsatisfiable. The
    // third script makes y the negation of x and then equates them, so it has no model; the last
    // asserts nothing and is satisfiable.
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
        // A new environment per script keeps declarations and assertions of one case out of the
        // next.
        auto env = envtest::make_env();
        std::istringstream in(c.script);
        // Reading a script only returns its assertions as one term; nothing is on the stack until
        // that term is asserted.
        env->assert_formula(env->from_smt2_script(in));
        EXPECT_EQ(c.expected, env->check()) << c.script;
    }
}

TEST(EnvironmentText, StackDumpOneFormulaALine)
{
    auto env = envtest::make_env();
    TermManager* m = env->get_manager();
    auto p = envtest::bool_inputs(*env, 2);
    env->assert_formula(p[0]);
    env->push_backtrack_point();
    env->assert_formula(m->make_or(p[0], m->make_not(p[1])));
    std::ostringstream out;
    env->dump_assertion_stack(out);
    // The separator carries the number of the backtrack level it opens, and the dump ends with an
    // empty line.
    EXPECT_EQ("p0\n----- 1 -----\n(or p0 (not p1))\n\n", out.str());
}

// The stack dumped as a script reads back to the same conjunction in the
// same manager, and to the same answer in a fresh environment.
TEST(EnvironmentText, ScriptDumpReadsBack)
{
    // The process id keeps test processes running at the same time from writing to one file.
    std::string path = testing::TempDir() + "brontal_dump_" + std::to_string(::getpid()) + ".smt2";
    auto env = envtest::make_env();
    TermManager* m = env->get_manager();
    // The bar and the space in the prefix make names that are not plain SMT-LIB symbols, so the
    // dump has to quote and escape them for the reader.
    auto p = envtest::bool_inputs(*env, 3, "x|y ");
    // Used in both assertions, on either side of the backtrack point, so the dump meets the same
    // subterm twice.
    Term_ const* shared = m->make_iff(p[0], p[1]);
    env->assert_formula(m->make_or(shared, p[2]));
    env->push_backtrack_point();
    env->assert_formula(m->make_and(m->make_not(shared), m->make_not(p[2])));
    env->dump_assertion_stack_smtlib(path.c_str());
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path.c_str());

    // The expected term folds the assertions from the bottom of the stack up, starting at true.
    // The nesting matters because the comparison is by pointer.
    Term_ const* all = m->make_and(m->make_and(m->make_true(), m->make_or(shared, p[2])),
                                   m->make_and(m->make_not(shared), m->make_not(p[2])));
    std::istringstream again(text.str());
    EXPECT_EQ(all, env->from_smt2_script(again)) << text.str();
    // This environment knows none of the symbols, so the script must declare all it uses. The
    // answer is 0 because the second assertion denies both disjuncts of the first.
    auto fresh = envtest::make_env();
    std::istringstream other(text.str());
    fresh->assert_formula(fresh->from_smt2_script(other));
    EXPECT_EQ(0, fresh->check());
    EXPECT_EQ(0, env->check());
}

TEST(EnvironmentText, ScriptDumpRefusesALink)
{
    std::string base = testing::TempDir() + "brontal_dump_" + std::to_string(::getpid());
    std::string target = base + ".target";
    std::string link = base + ".link";
    {
        // The inner scope closes the stream, so "keep" is on disk before the dump is tried.
        std::ofstream t(target);
        t << "keep";
    }
    // symlink() fails if the name already exists, so a link left by an earlier run is removed
    // first.
    std::remove(link.c_str());
    ASSERT_EQ(0, ::symlink(target.c_str(), link.c_str()));
    auto env = envtest::make_env();
    env->assert_formula(envtest::bool_inputs(*env, 1)[0]);
    EXPECT_THROW(env->dump_assertion_stack_smtlib(link.c_str()), Environment::error);
    std::ifstream in(target);
    std::string kept;
    in >> kept;
    // The exception alone is not enough: the file behind the link must not have been truncated or
    // overwritten before the refusal.
    EXPECT_EQ("keep", kept);
    std::remove(link.c_str());
    std::remove(target.c_str());
}

// Terms and scripts printed under the environment's printer options read
// back to the same terms.
TEST(EnvironmentText, PrintedTermsAndScriptsReadBack)
{
    for (char const* format : {"0", "1", "2"}) {
        auto env = envtest::make_env({{"printer.bv_number_format", format}});
        TermManager* m = env->get_manager();
        Term_ const* x = m->make_constant(m->make_symbol("x", m->get_bv_type(8)));
        // The number 5 occurs inside the sum and again on its own in f, so each format has to
        // print bit-vector constants that read back with the same value and width.
        Term_ const* sum = m->make_bv_add(x, m->make_bv_number(QNumber(5), 8));
        Term_ const* f = m->make_or(m->make_bv_ult(sum, x), m->make_equal(sum, m->make_bv_number(QNumber(5), 8)));
        EXPECT_EQ(f, env->from_smt2(env->to_smt2_string(f))) << env->to_smt2_string(f);
        for (bool defs : {false, true}) {
            std::ostringstream out;
            out << Environment::outsmt2script{env.get(), f, "QF_BV", defs};
            // A position of 0 means the logic command is the very start of the script, with
            // nothing printed before it.
            EXPECT_EQ(0u, out.str().find("(set-logic QF_BV)")) << out.str();
            std::istringstream in(out.str());
            EXPECT_EQ(f, env->from_smt2_script(in)) << out.str();
        }
    }
    auto env = envtest::make_env();
    EXPECT_THROW(env->to_smt2_string(nullptr), Environment::error);
}

} // namespace
} // namespace bron
