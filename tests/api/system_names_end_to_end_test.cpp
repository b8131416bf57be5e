// A script that declares the very name of a proxy the solver made for itself
// (quoted symbols allow any name) gets a symbol of its own: the proxy keeps
// its meaning under another name, the answers agree with z3 and the models
// make every assertion true.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "api/brontal.h"
#include "api/c_api_frame.h"
#include "api/env_test_util.h"
#include "z3_oracle.h"

namespace bron {
namespace {

struct Case {
    char const* what;
    char const* prefix; // of the proxies' names
    envtest::Options options;
    char const* script; // satisfiable, and makes proxies of that prefix
};

// The names of the manager's symbols that start with the prefix.
std::vector<std::string> names_with_prefix(TermManager* tm, std::string const& prefix)
{
    std::vector<std::string> out;
    for (auto const& entry : *tm->get_signature()) {
        if (std::string(entry.first).compare(0, prefix.size(), prefix) == 0) {
            out.push_back(entry.first);
        }
    }
    return out;
}

class SystemNamesEndToEnd : public ::testing::TestWithParam<Case> {};

// The ways a caller declares a name.
enum class Path { script, environment, c_api };

TEST_P(SystemNamesEndToEnd, DeclaringAProxysNameGivesAFreshSymbol)
{
    Case const& c = GetParam();
    bron_config cfg = bron_create_config();
    envtest::Options options = c.options;
    options.push_back({"model_generation", "true"});
    for (auto const& o : options) {
        ASSERT_EQ(0, bron_set_option(cfg, o.first.c_str(), o.second.c_str()));
    }
    bron_env handle = bron_create_env(cfg);
    bron_destroy_config(cfg);
    struct Guard {
        bron_env e;
        ~Guard() { bron_destroy_env(e); }
    } guard{handle};
    Environment* env = capi::env_of(handle)->env;
    TermManager* tm = env->get_manager();
    std::istringstream first(c.script);
    Term_ const* base = env->from_smt2_script(first);
    env->assert_formula(base);
    ASSERT_EQ(1, env->check());
    std::vector<std::string> proxies = names_with_prefix(tm, c.prefix);
    ASSERT_FALSE(proxies.empty()) << "no proxy made";
    // The caller's constant is free: each polarity is satisfiable. Had the
    // declaration returned the proxy, the polarity against the proxy's
    // value (fixed by the rest) would be unsat.
    std::string const name = proxies[0];
    Symbol const* proxy = tm->get_symbol(name);
    Symbol const* mine = nullptr;
    for (Path path : {Path::script, Path::environment, Path::c_api}) {
        for (bool positive : {true, false}) {
            SCOPED_TRACE(name + " path " + std::to_string(static_cast<int>(path)) + (positive ? " +" : " -"));
            std::string const decl = "(declare-fun |" + name + "| () Bool)";
            std::string const atom = positive ? "|" + name + "|" : "(not |" + name + "|)";
            env->push_backtrack_point();
            Symbol const* declared = nullptr;
            Term_ const* extra = nullptr;
            if (path == Path::script) {
                std::istringstream second(decl + "(assert " + atom + ")");
                extra = env->from_smt2_script(second);
                declared = tm->get_symbol(name);
            } else {
                if (path == Path::environment) {
                    declared = env->declare_function(name, tm->get_bool_type());
                } else {
                    bron_decl d = bron_declare_function(handle, name.c_str(), bron_get_bool_type(handle));
                    declared = static_cast<Symbol const*>(d.ptr);
                    EXPECT_EQ(d.ptr, bron_find_decl(handle, name.c_str()).ptr);
                }
                extra = tm->make_constant(declared);
                extra = positive ? extra : tm->make_not(extra);
            }
            // The same declaration made again is the same symbol.
            EXPECT_EQ(mine == nullptr ? declared : mine, declared);
            mine = declared;
            EXPECT_NE(mine, proxy);
            EXPECT_NE(std::string(proxy->get_name()), name);
            env->assert_formula(extra);
            int answer = env->check();
            if (path == Path::script && test::z3_installed()) {
                std::string const full = std::string(c.script) + decl + "(assert " + atom + ")(check-sat)";
                EXPECT_EQ(answer == 1 ? "sat" : "unsat", test::run_z3(full));
            }
            EXPECT_EQ(1, answer);
            if (answer == 1) {
                for (Term_ const* f : {base, extra}) {
                    EXPECT_EQ(tm->make_true(), env->get_model_value(f)) << f->to_str();
                }
            }
            env->pop_backtrack_point();
        }
    }
}

// In each script the E-graph finds u = v and hands (f u) = (f v) to the
// solver, whose proxy for it is then true in every model.
Case const cases[] = {
    {"eager FP", ".fpteq", {{"theory.fp.mode", "1"}},
     "(declare-sort U 0) (declare-fun u () U) (declare-fun v () U) (declare-fun w () U)"
     "(declare-fun f (U) Float32) (assert (or (= u v) (= u w))) (assert (not (= u w)))"
     "(assert (fp.isNormal (f u))) (assert (fp.isNormal (f v)))"},
    {"eager BV", ".bvteq", {{"theory.bv.eager", "true"}},
     "(declare-sort U 0) (declare-fun u () U) (declare-fun v () U) (declare-fun w () U)"
     "(declare-fun f (U) (_ BitVec 4)) (assert (or (= u v) (= u w))) (assert (not (= u w)))"
     "(assert (bvult (f u) #x5)) (assert (bvugt (f v) #x1))"},
};

INSTANTIATE_TEST_SUITE_P(Proxies, SystemNamesEndToEnd, ::testing::ValuesIn(cases),
                         [](::testing::TestParamInfo<Case> const& info) {
                             std::string n = info.param.what;
                             for (char& ch : n) {
                                 ch = ch == ' ' ? '_' : ch;
                             }
                             return n;
                         });


} // namespace
} // namespace bron
