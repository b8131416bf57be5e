// A caller's SAT engine through the C interface: a plain DPLL written in C
// answers as the built-in engine does on Boolean and EUF problems with push,
// pop and assumptions, its models satisfy the assertions, and a misbehaving
// engine or bad callback input gives errors, never a crash.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "api/brontal.h"
#include "capi/plain_dpll_engine.h"

namespace {

char const* const kDecls = "(declare-sort U 0)(declare-fun a () U)(declare-fun b () U)(declare-fun c () U)"
                           "(declare-fun d () U)(declare-fun f (U) U)(declare-fun g (U U) U)"
                           "(declare-fun p (U) Bool)(declare-fun x () Bool)(declare-fun y () Bool)"
                           "(declare-fun z () Bool)";

using Options = std::vector<std::pair<char const*, char const*>>;

bron_env new_env(Options const& options)
{
    bron_config cfg = bron_create_config();
    EXPECT_EQ(0, bron_set_option(cfg, "model_generation", "true"));
    for (auto const& o : options) {
        EXPECT_EQ(0, bron_set_option(cfg, o.first, o.second)) << o.first;
    }
    bron_env e = bron_create_env(cfg);
    bron_destroy_config(cfg);
    EXPECT_FALSE(BRON_ERROR_ENV(e));
    return e;
}

bron_env new_env(char const* option = nullptr, char const* value = nullptr)
{
    return new_env(option != nullptr ? Options{{option, value}} : Options{});
}

// An environment whose search is the plain DPLL engine.
struct ExternalEnv {
    plain_dpll engine;
    bron_env env;
    // No top-level propagation by default: facts then reach the engine as
    // clauses instead of being substituted away.
    explicit ExternalEnv(Options const& options = {{"preprocessor.toplevel_propagation", "false"}})
    {
        plain_dpll_init(&engine);
        env = new_env(options);
        EXPECT_EQ(0, bron_set_external_dpll_engine(env, &engine.base)) << bron_last_error_message(env);
    }
    ~ExternalEnv()
    {
        bron_destroy_env(env);
        plain_dpll_free(&engine);
    }
    ExternalEnv(ExternalEnv const&) = delete;
    ExternalEnv& operator=(ExternalEnv const&) = delete;
};

bron_term parse(bron_env e, std::string const& text)
{
    bron_term t = bron_from_string(e, text.c_str());
    EXPECT_FALSE(BRON_ERROR_TERM(t)) << text << ": " << bron_last_error_message(e);
    return t;
}

// Whether the model makes every formula true.
bool model_satisfies(bron_env e, std::vector<bron_term> const& formulas)
{
    bron_term t = bron_make_true(e);
    for (bron_term f : formulas) {
        if (bron_get_model_value(e, f).ptr != t.ptr) {
            return false;
        }
    }
    return true;
}

// One step of a script run on both engines.
struct Step {
    enum Kind { ASSERT, PUSH, POP, SOLVE, ASSUME } kind;
    std::string text; // the formula, or the assumed literals separated by ';'
};

// Random Boolean and EUF formulas over the declarations above.
class Generator {
public:
    explicit Generator(unsigned seed) : rng(seed) {}

    std::string term(int depth)
    {
        static char const* const consts[] = {"a", "b", "c", "d"};
        int k = pick(depth > 0 ? 6 : 4);
        if (k < 4) {
            return consts[k];
        }
        if (k == 4) {
            return "(f " + term(depth - 1) + ")";
        }
        return "(g " + term(depth - 1) + " " + term(depth - 1) + ")";
    }
    std::string atom()
    {
        static char const* const bools[] = {"x", "y", "z"};
        int k = pick(6);
        if (k < 3) {
            return "(= " + term(1) + " " + term(1) + ")";
        }
        if (k < 5) {
            return "(p " + term(1) + ")";
        }
        return bools[pick(3)];
    }
    std::string literal() { return pick(2) == 0 ? atom() : "(not " + atom() + ")"; }
    // A literal no simplification turns into a constant.
    std::string assumption()
    {
        static char const* const atoms[] = {"x", "y", "z", "(p a)", "(p (f b))", "(= a b)", "(= c (f d))"};
        std::string a = atoms[pick(7)];
        return pick(2) == 0 ? a : "(not " + a + ")";
    }
    std::string formula()
    {
        int k = pick(5);
        if (k == 0) {
            return literal();
        }
        if (k == 1) {
            return "(=> " + literal() + " " + literal() + ")";
        }
        if (k == 2) {
            return "(= " + atom() + " " + literal() + ")";
        }
        std::string s = "(or";
        for (int i = 0, n = 2 + pick(2); i < n; ++i) {
            s += " " + literal();
        }
        return s + ")";
    }
    std::vector<Step> script(int length)
    {
        std::vector<Step> steps;
        int depth = 0;
        for (int i = 0; i < length; ++i) {
            int k = pick(10);
            if (k < 5) {
                steps.push_back({Step::ASSERT, formula()});
            } else if (k == 5) {
                steps.push_back({Step::PUSH, ""});
                ++depth;
            } else if (k == 6 && depth > 0) {
                steps.push_back({Step::POP, ""});
                --depth;
            } else if (k == 7) {
                std::string lits = assumption();
                for (int j = pick(3); j > 0; --j) {
                    lits += ";" + assumption();
                }
                steps.push_back({Step::ASSUME, lits});
            } else {
                steps.push_back({Step::SOLVE, ""});
            }
        }
        steps.push_back({Step::SOLVE, ""});
        return steps;
    }

private:
    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    std::mt19937 rng;
};

std::string describe(std::vector<Step> const& steps)
{
    std::string out;
    for (Step const& s : steps) {
        static char const* const names[] = {"assert ", "push", "pop", "solve", "assume "};
        out += names[s.kind] + s.text + "\n";
    }
    return out;
}

// Runs the script on env; the answers of its checks, each model checked
// against the formulas asserted at that point.
std::vector<int> run(bron_env env, std::vector<Step> const& steps)
{
    int step_no = 0;
    EXPECT_FALSE(BRON_ERROR_TERM(bron_from_smtlib2(env, kDecls))) << bron_last_error_message(env);
    std::vector<int> answers;
    std::vector<std::vector<bron_term>> frames(1);
    for (Step const& s : steps) {
        ++step_no;
        switch (s.kind) {
        case Step::ASSERT: {
            bron_term f = parse(env, s.text);
            EXPECT_EQ(0, bron_assert_formula(env, f)) << bron_last_error_message(env);
            frames.back().push_back(f);
            break;
        }
        case Step::PUSH:
            EXPECT_EQ(0, bron_push_backtrack_point(env));
            frames.emplace_back();
            break;
        case Step::POP:
            EXPECT_EQ(0, bron_pop_backtrack_point(env));
            frames.pop_back();
            break;
        case Step::SOLVE:
        case Step::ASSUME: {
            std::vector<bron_term> assumed;
            bron_result r;
            if (s.kind == Step::SOLVE) {
                r = bron_solve(env);
            } else {
                std::size_t start = 0;
                while (start <= s.text.size()) {
                    std::size_t end = s.text.find(';', start);
                    end = end == std::string::npos ? s.text.size() : end;
                    assumed.push_back(parse(env, s.text.substr(start, end - start)));
                    start = end + 1;
                }
                r = bron_solve_with_assumptions(env, assumed.data(), assumed.size());
            }
            EXPECT_NE(BRON_UNKNOWN, r) << bron_last_error_message(env);
            answers.push_back(r);
            if (r == BRON_SAT) {
                // The model store rebuilds the asserted formulas' model only.
                std::vector<bron_term> live;
                for (auto const& frame : frames) {
                    live.insert(live.end(), frame.begin(), frame.end());
                }
                EXPECT_TRUE(model_satisfies(env, live)) << "step " << step_no << "\n" << describe(steps);
            }
            break;
        }
        }
    }
    return answers;
}

TEST(CApiExternalEngine, AnswersAsTheBuiltInEngineOnRandomScripts)
{
    int sat = 0;
    int unsat = 0;
    // BRON_CAPI_SEEDS widens the run by hand.
    char const* seeds = std::getenv("BRON_CAPI_SEEDS");
    unsigned last = seeds != nullptr ? static_cast<unsigned>(std::atoi(seeds)) : 16;
    for (unsigned seed = 1; seed <= last; ++seed) {
        SCOPED_TRACE(seed);
        // Ghost filtering on every other pair of seeds, for both engines.
        Options const options = {{"preprocessor.toplevel_propagation", seed % 2 == 0 ? "true" : "false"},
                                 {"dpll.ghost_filtering", seed % 4 >= 2 ? "true" : "false"}};
        std::vector<Step> steps = Generator(seed).script(20);
        bron_env builtin = new_env(options);
        std::vector<int> expected = run(builtin, steps);
        bron_destroy_env(builtin);
        ExternalEnv ext(options);
        std::vector<int> got = run(ext.env, steps);
        EXPECT_EQ(expected, got) << "seed " << seed;
        EXPECT_EQ(0, ext.engine.callback_failed) << "seed " << seed;
        for (int r : expected) {
            (r == BRON_SAT ? sat : unsat) += 1;
        }
    }
    // Both answers are exercised, not one of them only.
    EXPECT_GT(sat, 10);
    EXPECT_GT(unsat, 10);
}

TEST(CApiExternalEngine, TheoryReasonsAskedForEveryImpliedLiteralKeepTheAnswers)
{
    for (unsigned seed = 100; seed < 106; ++seed) {
        std::vector<Step> steps = Generator(seed).script(20);
        bron_env builtin = new_env("preprocessor.toplevel_propagation", "false");
        std::vector<int> expected = run(builtin, steps);
        bron_destroy_env(builtin);
        ExternalEnv ext;
        ext.engine.ask_reasons = 1;
        EXPECT_EQ(expected, run(ext.env, steps)) << "seed " << seed;
        EXPECT_EQ(0, ext.engine.callback_failed) << "seed " << seed;
    }
}

TEST(CApiExternalEngine, EufConflictsAndPopsReachTheEngine)
{
    ExternalEnv ext;
    bron_env e = ext.env;
    ASSERT_FALSE(BRON_ERROR_TERM(bron_from_smtlib2(e, kDecls)));
    ASSERT_EQ(0, bron_assert_formula(e, parse(e, "(and (= a b) (= (f a) c))")));
    ASSERT_EQ(BRON_SAT, bron_solve(e));
    ASSERT_EQ(0, bron_push_backtrack_point(e));
    ASSERT_EQ(0, bron_assert_formula(e, parse(e, "(not (= (f b) c))")));
    EXPECT_EQ(BRON_UNSAT, bron_solve(e));
    EXPECT_GT(ext.engine.theory_conflicts, 0);
    ASSERT_EQ(0, bron_pop_backtrack_point(e));
    EXPECT_EQ(1, ext.engine.removals);
    EXPECT_EQ(BRON_SAT, bron_solve(e));
    // A reset rebuilds the solver: the engine is told to forget everything.
    int resets = ext.engine.resets;
    ASSERT_EQ(0, bron_reset_env(e));
    EXPECT_EQ(resets + 1, ext.engine.resets);
    ASSERT_EQ(0, bron_assert_formula(e, parse(e, "(and (p a) (not (p b)) (= a b))")));
    EXPECT_EQ(BRON_UNSAT, bron_solve(e));
}

TEST(CApiExternalEngine, InstallationIsRefusedWhereItCannotWork)
{
    plain_dpll engine;
    plain_dpll_init(&engine);
    bron_env e = new_env();
    ASSERT_FALSE(BRON_ERROR_TERM(bron_from_smtlib2(e, kDecls)));
    ASSERT_EQ(0, bron_assert_formula(e, parse(e, "x")));
    EXPECT_EQ(-1, bron_set_external_dpll_engine(e, &engine.base));
    EXPECT_STREQ("can't set external solver, assertion stack is not empty", bron_last_error_message(e));
    EXPECT_EQ(BRON_SAT, bron_solve(e));
    bron_destroy_env(e);

    e = new_env("proof_generation", "true");
    EXPECT_EQ(-1, bron_set_external_dpll_engine(e, &engine.base));
    EXPECT_STREQ("proof generation is not compatible with external SAT solvers", bron_last_error_message(e));
    // The environment goes on with its own engine.
    ASSERT_FALSE(BRON_ERROR_TERM(bron_from_smtlib2(e, kDecls)));
    ASSERT_EQ(0, bron_assert_formula(e, parse(e, "(and x (not x))")));
    EXPECT_EQ(BRON_UNSAT, bron_solve(e));
    bron_destroy_env(e);
    plain_dpll_free(&engine);
}

// The engine misbehaving: every fault becomes an error of the call that met
// it, and the environment answers correctly once the engine behaves again.
TEST(CApiExternalEngine, EngineFaultsBecomeErrors)
{
    struct Case {
        char const* name;
        int plain_dpll::*flag;
        char const* message;
    };
    Case const cases[] = {
        {"unknown", &plain_dpll::answer_unknown, "external SAT solver returned unknown"},
        // Inside a callback the failure reaches the engine as -1, which then
        // gives up with unknown.
        {"enqueue", &plain_dpll::fail_enqueue, "external SAT solver returned unknown"},
        {"numbering", &plain_dpll::misnumber, "external SAT solver made variable"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ExternalEnv ext;
        bron_env e = ext.env;
        ASSERT_FALSE(BRON_ERROR_TERM(bron_from_smtlib2(e, kDecls)));
        ext.engine.*c.flag = 1;
        // a = b and b = c imply the atom a = c, which the theory passes down.
        ASSERT_EQ(0, bron_assert_formula(e, parse(e, "(and (= a b) (= b c) (or x (= a c)) (or (not x) (= a d)))")));
        EXPECT_EQ(BRON_UNKNOWN, bron_solve(e));
        EXPECT_EQ(0, std::string(bron_last_error_message(e)).rfind(c.message, 0)) << bron_last_error_message(e);
        if (c.flag == &plain_dpll::misnumber) {
            continue; // the numbering is broken for good
        }
        ext.engine.*c.flag = 0;
        EXPECT_EQ(BRON_SAT, bron_solve(e)) << bron_last_error_message(e);
        ASSERT_EQ(0, bron_assert_formula(e, parse(e, "(not (= a c))")));
        EXPECT_EQ(BRON_UNSAT, bron_solve(e));
    }
}

TEST(CApiExternalEngine, RefusedClausesAreErrors)
{
    ExternalEnv ext;
    bron_env e = ext.env;
    ASSERT_FALSE(BRON_ERROR_TERM(bron_from_smtlib2(e, kDecls)));
    ext.engine.refuse_clauses = 2;
    ASSERT_EQ(0, bron_push_backtrack_point(e));
    ASSERT_EQ(0, bron_assert_formula(e, parse(e, "(and x (not y))")));
    EXPECT_EQ(BRON_UNKNOWN, bron_solve(e));
    EXPECT_STREQ("error reported by the external SAT solver on add_clause", bron_last_error_message(e));
    // The next check rebuilds the solver and gives the engine everything again.
    ext.engine.refuse_clauses = 0;
    EXPECT_EQ(BRON_SAT, bron_solve(e));
    ASSERT_EQ(0, bron_assert_formula(e, parse(e, "y")));
    EXPECT_EQ(BRON_UNSAT, bron_solve(e));
}

TEST(CApiExternalEngine, CallbackInputIsChecked)
{
    ExternalEnv ext;
    bron_env e = ext.env;
    ASSERT_FALSE(BRON_ERROR_TERM(bron_from_smtlib2(e, kDecls)));
    ASSERT_EQ(0, bron_assert_formula(e, parse(e, "(or x (p a))")));
    ASSERT_EQ(BRON_SAT, bron_solve(e));
    bron_dpll_callback cb = ext.engine.cb;
    ASSERT_FALSE(BRON_ERROR_DPLL_CALLBACK(cb));
    int n = ext.engine.nvars;
    int status = 7;
    int* lits = nullptr;
    // Numbers outside the variables made so far never reach the hook's arrays.
    for (int bad : {0, n + 1, -(n + 1), INT_MAX, INT_MIN}) {
        EXPECT_EQ(-1, bron_dpll_callback_notify_assignment(cb, bad)) << bad;
        EXPECT_EQ(-1, bron_dpll_callback_ask_theory_reason(cb, bad, &lits)) << bad;
    }
    EXPECT_EQ(-1, bron_dpll_callback_notify_backtrack(cb, -1));
    // A literal the theories did not imply has no reason: -1, not an empty clause.
    EXPECT_EQ(-1, bron_dpll_callback_ask_theory_reason(cb, 1, &lits));
    EXPECT_EQ(nullptr, lits);
    EXPECT_EQ(-1, bron_dpll_callback_ask_theory_reason(cb, 1, nullptr));
    EXPECT_EQ(-1, bron_dpll_callback_no_conflict_after_bcp(cb, nullptr, &lits));
    EXPECT_EQ(-1, bron_dpll_callback_model_found(cb, &status, nullptr));
    EXPECT_EQ(7, status);
    bron_dpll_callback none = {nullptr};
    EXPECT_EQ(-1, bron_dpll_callback_notify_new_level(none));
    EXPECT_EQ(-1, bron_dpll_callback_no_conflict_after_bcp(none, &status, &lits));
    // The checks left nothing behind: the environment still answers.
    ASSERT_EQ(0, bron_assert_formula(e, parse(e, "(not x)")));
    EXPECT_EQ(BRON_SAT, bron_solve(e));
    ASSERT_EQ(0, bron_assert_formula(e, parse(e, "(not (p a))")));
    EXPECT_EQ(BRON_UNSAT, bron_solve(e));
}

} // namespace
