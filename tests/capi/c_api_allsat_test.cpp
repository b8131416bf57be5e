// All-SAT where a theory's check can end without confirming a model: every
// reported cube, conjoined with the assertions, is satisfiable (z3), and an
// enumeration that claims to be complete leaves nothing satisfiable outside
// its cubes. The floating-point ACDCL solver accepts an assignment it cannot
// decide (a plain check answers unknown there); the enumeration took such
// assignments as cubes: isNaN(min f1 f2) together with f1 <= f0/f0 has no
// model, yet came out as one.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/brontal.h"
#include "z3_oracle.h"

namespace bron {
namespace {

struct Case {
    const char* name;
    const char* decls;
    std::vector<const char*> definitions;  // one per important constant p0, p1, ...
    std::vector<std::pair<const char*, const char*>> options;
};

int collect(bron_term* model, int size, void* data)
{
    auto* env_and_cubes = static_cast<std::pair<bron_env, std::vector<std::string>>*>(data);
    std::string cube = "(and true";
    for (int i = 0; i < size; ++i) {
        char* text = bron_to_smtlib2_term(env_and_cubes->first, model[i]);
        cube += std::string(" ") + text;
        bron_free(text);
    }
    env_and_cubes->second.push_back(cube + ")");
    return 1;
}

TEST(CApiAllSat, CubesAreModelsWhereTheTheoryMayGiveUp)
{
    BRON_REQUIRE_ORACLE("z3");
    const std::vector<Case> cases = {
        {"ACDCL floating point",
         "(declare-fun f0 () (_ FloatingPoint 3 3))(declare-fun f1 () (_ FloatingPoint 3 3))"
         "(declare-fun f2 () (_ FloatingPoint 3 3))",
         {"(fp.isNaN (fp.min f1 f2))", "(fp.leq f1 (fp.div RTZ f0 f0))"},
         {{"theory.fp.mode", "2"}}},
        {"ACDCL floating point, minimised cubes",
         "(declare-fun f0 () (_ FloatingPoint 3 3))(declare-fun f1 () (_ FloatingPoint 3 3))"
         "(declare-fun f2 () (_ FloatingPoint 3 3))",
         {"(fp.isNaN (fp.min f1 f2))", "(fp.leq f1 (fp.div RTZ f0 f0))", "(fp.isZero (fp.sub RTN f2 f2))"},
         {{"theory.fp.mode", "2"}, {"dpll.allsat_minimize_model", "true"}}},
        // A mode variable may be the fifth mode, which the solvers do not
        // know: no enumeration under it claims to be complete.
        {"symbolic rounding mode",
         "(declare-fun f0 () (_ FloatingPoint 3 3))(declare-fun f1 () (_ FloatingPoint 3 3))"
         "(declare-fun rm () RoundingMode)",
         {"(fp.eq (fp.add rm f0 f1) (fp #b0 #b100 #b00))", "(fp.eq f0 (fp #b0 #b011 #b11))",
          "(fp.eq f1 (fp #b0 #b000 #b01))"},
         {{"theory.fp.mode", "1"}}},
        // Complete enumerations stay complete.
        {"non-linear integers",
         "(declare-fun x () Int)(declare-fun y () Int)",
         {"(= (* x y) 6)", "(> x y)", "(< (* x x) 10)"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bron_config cfg = bron_create_config();
        for (const auto& o : c.options) {
            ASSERT_EQ(0, bron_set_option(cfg, o.first, o.second));
        }
        bron_env env = bron_create_env(cfg);
        bron_destroy_config(cfg);
        ASSERT_FALSE(BRON_ERROR_ENV(env));
        std::string decls = c.decls;
        std::string assertions;
        for (std::size_t i = 0; i < c.definitions.size(); ++i) {
            std::string p = "p" + std::to_string(i);
            decls += "(declare-fun " + p + " () Bool)";
            assertions += "(assert (= " + p + " " + c.definitions[i] + "))";
        }
        bron_term f = bron_from_smtlib2(env, (decls + assertions).c_str());
        ASSERT_FALSE(BRON_ERROR_TERM(f)) << bron_last_error_message(env);
        ASSERT_EQ(0, bron_assert_formula(env, f));
        std::vector<bron_term> important;
        for (std::size_t i = 0; i < c.definitions.size(); ++i) {
            bron_decl d = bron_find_decl(env, ("p" + std::to_string(i)).c_str());
            ASSERT_FALSE(BRON_ERROR_DECL(d));
            important.push_back(bron_make_constant(env, d));
        }
        std::pair<bron_env, std::vector<std::string>> found{env, {}};
        int n = bron_all_sat(env, important.data(), important.size(), collect, &found);
        // -1 is an enumeration that could not be trusted to its end (no
        // error: the cubes before it stand); -2 would claim a model.
        EXPECT_TRUE(n == -1 || n == static_cast<int>(found.second.size())) << n;
        std::string script = decls + assertions;
        for (const std::string& cube : found.second) {
            script += "(push)(assert " + cube + ")(check-sat)(pop)";
        }
        std::string expected;
        for (std::size_t i = 0; i < found.second.size(); ++i) {
            expected += "sat\n";
        }
        if (n >= 0) {
            for (const std::string& cube : found.second) {
                script += "(assert (not " + cube + "))";
            }
            script += "(check-sat)";
            expected += "unsat\n";
        }
        if (!expected.empty()) {
            expected.pop_back();
            EXPECT_EQ(expected, test::run_z3(script)) << script;
        }
        bron_destroy_env(env);
    }
}

} // namespace
} // namespace bron
