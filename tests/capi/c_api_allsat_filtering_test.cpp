// All-SAT under theory.pure_literal_filtering: a filtered literal is never
// told to the theories, which is sound only while every clause of the
// search has the atom in the sign the polarity records say. Two kinds of
// clause had it otherwise: the definition p <=> value that all-SAT gives an
// important constant the top-level propagator eliminated, and the blocking
// clauses over theory atoms when the important list is empty (every atom is
// reported). Both let a cube stand on a value no theory checked. Every cube
// is checked with z3 against the assertions of its moment, and a complete
// enumeration must leave nothing satisfiable outside its cubes.

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/brontal.h"
#include "z3_oracle.h"

namespace bron {
namespace {

struct Cubes {
    bron_env env;
    std::vector<std::string> found;
};

int collect(bron_term* model, int size, void* data)
{
    Cubes* c = static_cast<Cubes*>(data);
    std::string cube = "(and true";
    for (int i = 0; i < size; ++i) {
        char* text = bron_to_smtlib2_term(c->env, model[i]);
        cube += std::string(" ") + text;
        bron_free(text);
    }
    c->found.push_back(cube + ")");
    return 1;
}

// A step asserts the formula "(...)" or, for "allsat p q ...", enumerates
// over the named constants ("allsat" alone: over every atom).
struct Case {
    const char* name;
    const char* decls;
    std::vector<const char*> steps;
};

TEST(CApiAllSatFiltering, CubesHoldWithTheAssertions)
{
    BRON_REQUIRE_ORACLE("z3");
    const std::vector<Case> cases = {
        // The propagator replaces p, q and r by their atoms; each
        // enumeration defines them again.
        {"eliminated constants, enumerated twice",
         "(declare-sort U 0)(declare-fun a () U)(declare-fun b () U)(declare-fun c () U)"
         "(declare-fun f (U) U)(declare-fun p () Bool)(declare-fun q () Bool)(declare-fun r () Bool)",
         {"(= p (= a b))", "(= q (= (f a) (f b)))", "(= r (= c (f b)))", "(=> (= c (f a)) (not r))", "allsat p q r",
          "(or p q)", "allsat p q r"}},
#if !BRON_MACOS_BUILD
        // Every atom is important: the value of each is reported, so each
        // must be told in both signs.
        {"empty list, non-linear reals",
         "(declare-fun x0 () Real)(declare-fun x1 () Real)(declare-fun p1 () Bool)(declare-fun p4 () Bool)",
         {"(=> p1 (<= (+ x0 (- (/ 5 4))) (* x1 x1)))", "(=> p4 (< (+ (* 6 x0) (- 6)) (* (- (/ 1 4)) x1)))",
          "(or p1 p4)", "allsat", "allsat p1 p4"}},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bron_config cfg = bron_create_config();
        ASSERT_EQ(0, bron_set_option(cfg, "theory.pure_literal_filtering", "true"));
        bron_env env = bron_create_env(cfg);
        bron_destroy_config(cfg);
        ASSERT_FALSE(BRON_ERROR_ENV(env));
        std::string assertions;
        for (const char* step : c.steps) {
            SCOPED_TRACE(step);
            std::istringstream words(step);
            std::string word;
            words >> word;
            if (word != "allsat") {
                bron_term f = bron_from_smtlib2(env, (std::string(c.decls) + "(assert " + step + ")").c_str());
                ASSERT_FALSE(BRON_ERROR_TERM(f)) << bron_last_error_message(env);
                ASSERT_EQ(0, bron_assert_formula(env, f));
                assertions += std::string("(assert ") + step + ")";
                continue;
            }
            std::vector<bron_term> important;
            while (words >> word) {
                bron_decl d = bron_find_decl(env, word.c_str());
                ASSERT_FALSE(BRON_ERROR_DECL(d)) << word;
                important.push_back(bron_make_constant(env, d));
            }
            Cubes found{env, {}};
            int n = bron_all_sat(env, important.data(), important.size(), collect, &found);
            ASSERT_EQ(static_cast<int>(found.found.size()), n);
            ASSERT_GT(n, 0);
            test::expect_cubes_hold(c.decls + assertions, found.found, true);
        }
        bron_destroy_env(env);
    }
}

} // namespace
} // namespace bron
