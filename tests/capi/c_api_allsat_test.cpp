// All-SAT answers checked independently. Where a theory's check can end
// without confirming a model: every reported cube, conjoined with the
// assertions, is satisfiable (z3), and an enumeration that claims to be
// complete leaves nothing satisfiable outside its cubes. The floating-point
// ACDCL solver accepts an assignment it cannot decide (a plain check answers
// unknown there); the enumeration took such assignments as cubes:
// isNaN(min f1 f2) together with f1 <= f0/f0 has no model, yet came out as
// one. Random formulas under the engine's filtering and minimisation options
// are checked against the models found by trying every assignment of the
// important atoms. Every -1 end carries its reason as the last error.

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/brontal.h"
#include "z3_oracle.h"

namespace bron {
namespace {

using Options = std::vector<std::pair<const char*, const char*>>;

struct Case {
    const char* name;
    const char* decls;
    std::vector<const char*> definitions;  // one per important constant p0, p1, ...
    Options options;
};

// An environment under the options with the script's formulas asserted,
// after a push when asked; null, with the failure recorded, when a step fails.
bron_env asserted(const Options& options, const std::string& script, bool pushed = false)
{
    bron_config cfg = bron_create_config();
    for (const auto& o : options) {
        EXPECT_EQ(0, bron_set_option(cfg, o.first, o.second)) << o.first;
    }
    bron_env env = bron_create_env(cfg);
    bron_destroy_config(cfg);
    if (BRON_ERROR_ENV(env)) {
        ADD_FAILURE() << "no environment";
        return env;
    }
    bron_term f = bron_from_smtlib2(env, script.c_str());
    if ((pushed && bron_push_backtrack_point(env) != 0) || BRON_ERROR_TERM(f) || bron_assert_formula(env, f) != 0) {
        ADD_FAILURE() << bron_last_error_message(env);
        bron_destroy_env(env);
        return bron_env{nullptr};
    }
    return env;
}

// The Boolean constants p0 ... p<n-1> of the environment.
std::vector<bron_term> important_constants(bron_env env, std::size_t n)
{
    std::vector<bron_term> out;
    for (std::size_t i = 0; i < n; ++i) {
        bron_decl d = bron_find_decl(env, ("p" + std::to_string(i)).c_str());
        EXPECT_FALSE(BRON_ERROR_DECL(d));
        out.push_back(bron_make_constant(env, d));
    }
    return out;
}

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
        std::string decls = c.decls;
        std::string assertions;
        for (std::size_t i = 0; i < c.definitions.size(); ++i) {
            std::string p = "p" + std::to_string(i);
            decls += "(declare-fun " + p + " () Bool)";
            assertions += "(assert (= " + p + " " + c.definitions[i] + "))";
        }
        bron_env env = asserted(c.options, decls + assertions);
        ASSERT_FALSE(BRON_ERROR_ENV(env));
        std::vector<bron_term> important = important_constants(env, c.definitions.size());
        std::pair<bron_env, std::vector<std::string>> found{env, {}};
        int n = bron_all_sat(env, important.data(), important.size(), collect, &found);
        // -1 is an enumeration that could not be trusted to its end (no
        // error: the cubes before it stand); -2 would claim a model.
        EXPECT_TRUE(n == -1 || n == static_cast<int>(found.second.size())) << n;
        test::expect_cubes_hold(decls + assertions, found.second, n >= 0);
        bron_destroy_env(env);
    }
}

// An enumeration under a rounding-mode term (its cubes cover both values of
// p0); the check after it answers. The enumeration learnt the mode
// term's lemma of mode 2 floating point under its own backtrack point, which
// took the lemma along, and the check could judge no literal over the term.
TEST(CApiAllSat, CheckAfterAnEnumerationUnderARoundingModeTerm)
{
    const std::string script = "(declare-fun p0 () Bool)(declare-fun f0 () (_ FloatingPoint 3 5))"
                               "(declare-fun f1 () (_ FloatingPoint 3 5))(declare-fun m () RoundingMode)"
                               "(assert (and (fp.isInfinite (fp.sqrt m f1)) (= p0 (fp.isZero f0))))";
    bron_env env = asserted({{"theory.fp.mode", "2"}, {"model_generation", "true"}}, script);
    ASSERT_FALSE(BRON_ERROR_ENV(env));
    std::vector<bron_term> important = important_constants(env, 1);
    std::pair<bron_env, std::vector<std::string>> found{env, {}};
    const int n = bron_all_sat(env, important.data(), important.size(), collect, &found);
    EXPECT_EQ(2, n) << bron_last_error_message(env);  // the two cubes leave nothing out
    EXPECT_EQ(found.second.size(), 2u);
    ASSERT_EQ(BRON_SAT, bron_solve(env)) << bron_last_error_message(env);
    bron_term f = bron_from_smtlib2(env, script.c_str());
    EXPECT_EQ(bron_make_true(env).ptr, bron_get_model_value(env, f).ptr) << bron_last_error_message(env);
    bron_destroy_env(env);
}

// The terms diversified over and the cubes of their values in each model.
struct Diversified {
    bron_env env;
    std::vector<bron_term> terms;
    std::vector<std::string> cubes;
};

int collect_diversified(bron_model_iterator, void* data)
{
    auto* d = static_cast<Diversified*>(data);
    std::string cube = "(and true";
    for (bron_term t : d->terms) {
        char* name = bron_to_smtlib2_term(d->env, t);
        const bool value = bron_get_model_value(d->env, t).ptr == bron_make_true(d->env).ptr;
        cube += value ? std::string(" ") + name : std::string(" (not ") + name + ")";
        bron_free(name);
    }
    d->cubes.push_back(cube + ")");
    return 1;
}

// Under a rounding-mode term the refutations hold for four modes only, so an
// enumeration (all-SAT or diversification) that ends on one is unknown; cubes
// that leave no assignment of their atoms out end it on none, and the count
// stands. z3 checks each cube and, for a count, that nothing lies outside the
// cubes over all five modes.
TEST(CApiAllSat, CubesCoveringEveryAssignmentEndAnEnumerationUnderARoundingModeTerm)
{
    BRON_REQUIRE_ORACLE("z3");
    struct Row {
        const char* name;
        std::vector<const char*> definitions;  // of p0, p1, ...
        Options options;
        int expected;                          // -1: unknown
    };
    const std::string decls = "(declare-fun m () RoundingMode)(declare-fun f0 () (_ FloatingPoint 3 5))"
                              "(declare-fun f1 () (_ FloatingPoint 3 5))(declare-fun f2 () (_ FloatingPoint 3 5))";
    const std::string in_force = "(assert (fp.isInfinite (fp.sqrt m f2)))";
    const std::vector<Row> rows = {
        {"one atom, both values", {"(fp.isZero f0)"}, {{"theory.fp.mode", "2"}}, 2},
        {"one atom, both values, mode 1", {"(fp.isZero f0)"}, {{"theory.fp.mode", "1"}}, 2},
        {"two atoms, every pair", {"(fp.isZero f0)", "(fp.isNegative (fp.add m f0 f1))"}, {}, 4},
        {"minimised cubes", {"(or (fp.isZero (fp.mul m f0 f1)) (fp.isNegative f1))"},
         {{"dpll.allsat_minimize_model", "true"}}, 2},
        {"a pair no model has", {"(fp.isZero f0)", "(fp.isInfinite f0)"}, {}, -1},
        {"a value of the fifth mode only",
         {"(and (distinct m RNE) (distinct m RTP) (distinct m RTN) (distinct m RTZ))"}, {}, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string script = decls;
        std::string assertions = in_force;
        for (std::size_t i = 0; i < row.definitions.size(); ++i) {
            std::string p = "p" + std::to_string(i);
            script += "(declare-fun " + p + " () Bool)";
            assertions += "(assert (= " + p + " " + row.definitions[i] + "))";
        }
        script += assertions;
        for (const bool diversify : {false, true}) {
            SCOPED_TRACE(diversify ? "diversification" : "all-SAT");
            Options options = row.options;
            if (diversify) {
                options.push_back({"model_generation", "true"});
            }
            bron_env env = asserted(options, script);
            ASSERT_FALSE(BRON_ERROR_ENV(env));
            std::vector<bron_term> important = important_constants(env, row.definitions.size());
            std::pair<bron_env, std::vector<std::string>> found{env, {}};
            Diversified diversified{env, important, {}};
            const int n = diversify ? bron_solve_diversify(env, important.data(), important.size(), collect_diversified,
                                                           &diversified)
                                    : bron_all_sat(env, important.data(), important.size(), collect, &found);
            const std::vector<std::string>& cubes = diversify ? diversified.cubes : found.second;
            EXPECT_EQ(row.expected, n) << bron_last_error_message(env);
            if (n == -1) {
                EXPECT_NE(nullptr, std::strstr(bron_last_error_message(env), "rounding-mode terms"));
            } else {
                EXPECT_EQ(static_cast<std::size_t>(n), cubes.size());
            }
            test::expect_cubes_hold(script, cubes, n >= 0);
            bron_destroy_env(env);
        }
    }
}

#if !BRON_MACOS_BUILD // non-linear arithmetic is in the Linux build only
// With no important constants a cube reports every atom of the search,
// also those a theory made only for its lemmas (the linear solver's split
// x0 <= -3, -3 <= x0 of x0 != -3, made by the check under the assumption
// p1). The non-linear solver's model check left such atoms out, as it may
// in a plain check, and took x0 <= -3 with x0*x0 < 4 as a cube. The labels
// the check made for its assumption stand for p1 in the script.
TEST(CApiAllSat, EmptyListCubesHoldOnTheAtomsOfLemmas)
{
    BRON_REQUIRE_ORACLE("z3");
    const std::string decls = "(declare-fun x0 () Int)(declare-fun p1 () Bool)(declare-fun p5 () Bool)";
    const std::string assertions = "(assert (=> p5 (distinct x0 (- 3))))(assert (= p1 (>= (+ (- 2) (* x0 x0)) 2)))";
    bron_env env = asserted({}, decls + assertions);
    ASSERT_FALSE(BRON_ERROR_ENV(env));
    std::vector<bron_term> p1{bron_make_constant(env, bron_find_decl(env, "p1"))};
    ASSERT_EQ(1, bron_solve_with_assumptions(env, p1.data(), p1.size()));
    std::pair<bron_env, std::vector<std::string>> found{env, {}};
    int n = bron_all_sat(env, nullptr, 0, collect, &found);
    ASSERT_EQ(static_cast<int>(found.second.size()), n);
    ASSERT_GT(n, 0);
    std::string labels;
    std::vector<std::string> declared;
    for (const std::string& cube : found.second) {
        std::istringstream words(cube);
        std::string word;
        while (words >> word) {
            while (!word.empty() && word.back() == ')') {
                word.pop_back();
            }
            if (word.rfind(".assume", 0) == 0 &&
                std::find(declared.begin(), declared.end(), word) == declared.end()) {
                declared.push_back(word);
                labels += "(declare-fun |" + word + "| () Bool)(assert (= |" + word + "| p1))";
            }
        }
    }
    test::expect_cubes_hold(decls + labels + assertions, found.second, true);
    bron_destroy_env(env);
}
#endif

#if !BRON_MACOS_BUILD
int stop_at_deadline(void* data)
{
    auto const* end = static_cast<std::chrono::steady_clock::time_point const*>(data);
    return std::chrono::steady_clock::now() > *end ? 1 : 0;
}

// A limit on the tangent lemmas of one refinement stopped the phase at the
// first conflicting product each time. Here (campaign seed 990084) that was
// x2 * (x1/x2), whose lemmas only moved x2 on, one integer per round, while
// the product whose lemma refutes the assignment, (-x1) * (2/(-x1)) with
// x1 = -3, never got one: the second enumeration never ended.
TEST(CApiAllSat, ATangentLimitRefinesEveryConflictingProductInTurn)
{
    BRON_REQUIRE_ORACLE("z3");
    // The campaign's commands in its order (terms are made in that order):
    // 'd' declare, 'a' assert, 'h' a check under these assumptions, 'p'
    // push, 'e' enumerate over these constants.
    const std::vector<std::pair<char, std::string>> script = {
        {'d', "(declare-fun p0 () Bool)"},
        {'d', "(declare-fun x0 () Int)"},
        {'d', "(declare-fun p1 () Bool)"},
        {'d', "(declare-fun x1 () Int)"},
        {'d', "(declare-fun p2 () Bool)"},
        {'d', "(declare-fun x2 () Int)"},
        {'h', "(>= 4 (* (- 3) (mod x0 3)))|(= (* (div 2 x1) (- 3 x0)) (* (div x1 x2) 2))"},
        {'p', ""},
        {'a', "(= (or (>= (+ (* (- 3) x2) x1) (+ (* x2 x2) (- 3))) (ite p0 p1 p1))"
              " (or (not (>= x2 x1)) (<= (+ (+ x1 x1) (mod x1 x2)) (+ x1 x0))))"},
        {'d', "(declare-fun q0 () Bool)"},
        {'a', "(= q0 p0)"},
        {'d', "(declare-fun q1 () Bool)"},
        {'a', "(= q1 p0)"},
        {'d', "(declare-fun q2 () Bool)"},
        {'a', "(= q2 (distinct (- (ite (<= x2 (- 2)) x1 x0) x0) x2))"},
        {'d', "(declare-fun q3 () Bool)"},
        {'a', "(= q3 (= (- 3) x1))"},
        {'e', "q0|q1|q2|q3|q1"},
        {'a', "(= (=> (not p1) (< (* (ite (not p0) x2 x2) (+ x2 (- 1))) (+ (div 3 1) (ite (<= x0 2) x1 3))))"
              " (and p0 (not (ite p2 p2 p1))))"},
        {'d', "(declare-fun q4 () Bool)"},
        {'a', "(= q4 (< (div (* (- 3) 1) (- 3)) (ite (<= x2 1) (mod x0 x0) x0)))"},
        {'d', "(declare-fun q5 () Bool)"},
        {'a', "(= q5 (ite p2 p2 p1))"},
        {'d', "(declare-fun q6 () Bool)"},
        {'a', "(= q6 (= (mod x1 2) x1))"},
        {'d', "(declare-fun q7 () Bool)"},
        {'a', "(= q7 (ite p2 p0 p2))"},
        {'e', "q4|q5|q6|q7|p0"},
    };
    bron_env env = asserted({{"model_generation", "true"},
                             {"random_seed", "793"},
                             {"preprocessor.toplevel_propagation", "false"},
                             {"dpll.branching_random_ignore_polarity", "false"},
                             {"theory.la.laz_internal_branch_and_bound", "false"},
                             {"theory.na.tangent_lemmas_limit", "1"}},
                            "");
    ASSERT_FALSE(BRON_ERROR_ENV(env));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    ASSERT_EQ(0, bron_set_termination_test(env, stop_at_deadline, &deadline));
    std::string context;
    for (auto const& step : script) {
        SCOPED_TRACE(step.second);
        std::vector<bron_term> terms;
        std::istringstream list(step.first == 'd' ? "" : step.second);
        for (std::string text; std::getline(list, text, '|');) {
            terms.push_back(bron_from_string(env, text.c_str()));
            ASSERT_FALSE(BRON_ERROR_TERM(terms.back())) << bron_last_error_message(env);
        }
        switch (step.first) {
        case 'd':
            ASSERT_FALSE(BRON_ERROR_TERM(bron_from_smtlib2(env, step.second.c_str())));
            context += step.second;
            break;
        case 'a':
            ASSERT_EQ(0, bron_assert_formula(env, terms[0])) << bron_last_error_message(env);
            context += "(assert " + step.second + ")";
            break;
        case 'h': {
            ASSERT_EQ(BRON_SAT, bron_solve_with_assumptions(env, terms.data(), terms.size()))
                << bron_last_error_message(env);
            // The campaign then reads the value of every subterm, in this
            // order; the values of the variables must satisfy the assumptions.
            std::vector<bron_term> all;
            std::set<void*> seen;
            std::function<void(bron_term)> walk = [&](bron_term t) {
                if (seen.insert(t.ptr).second) {
                    for (std::size_t i = 0; i < bron_term_arity(t); ++i) {
                        walk(bron_term_get_arg(t, i));
                    }
                    all.push_back(t);
                }
            };
            std::string check = context;
            for (bron_term t : terms) {
                walk(t);
                char* text = bron_to_smtlib2_term(env, t);
                check += std::string("(assert ") + text + ")";
                bron_free(text);
            }
            for (bron_term t : all) {
                ASSERT_FALSE(BRON_ERROR_TERM(bron_get_model_value(env, t))) << bron_last_error_message(env);
            }
            for (const char* x : {"x0", "x1", "x2"}) {
                char* v = bron_to_smtlib2_term(env, bron_get_model_value(env, bron_from_string(env, x)));
                check += std::string("(assert (= ") + x + " " + v + "))";
                bron_free(v);
            }
            EXPECT_EQ("sat", test::run_z3(check + "(check-sat)")) << check;
            break;
        }
        case 'p':
            ASSERT_EQ(0, bron_push_backtrack_point(env));
            break;
        default: {
            std::pair<bron_env, std::vector<std::string>> found{env, {}};
            const int n = bron_all_sat(env, terms.data(), terms.size(), collect, &found);
            ASSERT_EQ(static_cast<int>(found.second.size()), n) << bron_last_error_message(env);
            test::expect_cubes_hold(context, found.second, true);
        }
        }
    }
    bron_destroy_env(env);
}
#endif

// Random formulas over four important constants, each defined by (or
// implying) a theory atom, with random clauses over the atoms: the models
// are found by asking z3 about each of the 16 assignments of the constants.
// Every such model must lie in a reported cube, and every cube must hold
// one, under the options that filter, minimise or preprocess the
// enumeration, at the top level and under a backtrack point. A constant
// that top-level propagation replaced by its atom is given its definition
// back for the enumeration; the atom's other sign went unrecorded, so the
// array engines took its disequality for pure and gave it no
// extensionality lemma: a = b, z = a[y] and store(a, y, z) != b came out
// as a cube (seed 16).
class RandomFormula {
public:
    RandomFormula(bool with_arrays, unsigned seed) : arrays(with_arrays), rng(seed) {}

    std::string text()
    {
        std::string s =
            "(declare-fun x () (_ BitVec 4))(declare-fun y () (_ BitVec 4))(declare-fun z () (_ BitVec 4))";
        if (arrays) {
            s += "(declare-fun a () (Array (_ BitVec 4) (_ BitVec 4)))"
                 "(declare-fun b () (Array (_ BitVec 4) (_ BitVec 4)))";
        }
        for (int i = 0; i < 4; ++i) {
            s += "(declare-fun p" + std::to_string(i) + " () Bool)";
        }
        for (int i = 0; i < 4; ++i) {
            std::string p = "p" + std::to_string(i);
            s += pick(3) == 0 ? "(assert (=> " + p + " " + atom() + "))" : "(assert (= " + p + " " + atom() + "))";
        }
        for (int i = 0, n = 1 + static_cast<int>(pick(3)); i < n; ++i) {
            s += "(assert (or " + literal() + " " + literal() + (pick(2) == 0 ? " " + literal() : "") + "))";
        }
        return s;
    }

private:
    std::size_t pick(std::size_t n) { return rng() % n; }
    std::string var() { return std::string(1, "xyz"[pick(3)]); }
    std::string value() { return "(_ bv" + std::to_string(pick(16)) + " 4)"; }
    std::string bv()
    {
        switch (pick(arrays ? 6 : 4)) {
        case 0:
            return "(bvadd " + var() + " " + value() + ")";
        case 1:
            return "(bvmul " + var() + " " + var() + ")";
        case 2:
        case 3:
            return var();
        case 4:
            return "(select a " + var() + ")";
        default:
            return "(select (store b " + var() + " " + var() + ") " + var() + ")";
        }
    }
    std::string atom()
    {
        switch (pick(arrays ? 5 : 3)) {
        case 0:
            return "(bvule " + bv() + " " + bv() + ")";
        case 1:
            return "(bvslt " + bv() + " " + value() + ")";
        case 2:
            return "(= " + bv() + " " + bv() + ")";
        case 3:
            return "(= (store a " + var() + " " + bv() + ") b)";
        default:
            return "(= a b)";
        }
    }
    std::string literal()
    {
        std::string l = pick(2) == 0 ? "p" + std::to_string(pick(4)) : atom();
        return pick(2) == 0 ? "(not " + l + ")" : l;
    }

    bool arrays;
    std::mt19937 rng;
};

// The cube's literals as a mask of the constants it fixes and their values
// (bit i for p<i>).
struct Cube {
    unsigned fixed = 0;
    unsigned values = 0;
    bool holds(unsigned assignment) const { return (assignment & fixed) == values; }
};

int collect_cube(bron_term* model, int size, void* data)
{
    auto* env_and_cubes = static_cast<std::pair<bron_env, std::vector<Cube>>*>(data);
    Cube cube;
    for (int i = 0; i < size; ++i) {
        char* text = bron_to_smtlib2_term(env_and_cubes->first, model[i]);
        std::string literal = text;
        bron_free(text);
        bool negated = literal.rfind("(not ", 0) == 0;
        unsigned bit = 1u << (literal[negated ? 6 : 1] - '0');
        cube.fixed |= bit;
        cube.values |= negated ? 0 : bit;
    }
    env_and_cubes->second.push_back(cube);
    return 1;
}

TEST(CApiAllSat, RandomEnumerationsCoverEveryModelOfTheImportantAtoms)
{
    BRON_REQUIRE_ORACLE("z3");
    const std::vector<Options> mixes = {
        {},
        {{"dpll.ghost_filtering", "true"}},
        {{"dpll.ghost_filtering", "true"}, {"dpll.allsat_minimize_model", "true"}},
        {{"dpll.allsat_minimize_model", "true"}},
        {{"dpll.minimize_model", "true"}, {"dpll.allsat_allow_duplicates", "true"}},
        {{"dpll.ghost_filtering", "true"}, {"dpll.preprocessor.mode", "1"}},
        {{"dpll.ghost_filtering", "true"}, {"preprocessor.toplevel_propagation", "true"}},
    };
    const unsigned formulas = 2 * test::knob("BRON_ALLSAT_ROUNDS", 8);
    // z3 answers for all 16 assignments of every formula in one run.
    std::vector<std::string> texts;
    std::string script;
    for (unsigned seed = 1; seed <= formulas; ++seed) {
        texts.push_back(RandomFormula(seed % 2 == 0, seed).text());
        script += "(push)" + texts.back();
        for (unsigned a = 0; a < 16; ++a) {
            script += "(check-sat-assuming (";
            for (int i = 0; i < 4; ++i) {
                std::string p = "p" + std::to_string(i);
                script += (a >> i & 1) != 0 ? " " + p : " (not " + p + ")";
            }
            script += "))";
        }
        script += "(pop)";
    }
    std::istringstream answers(test::run_z3(script));
    for (unsigned seed = 1; seed <= formulas; ++seed) {
        const std::string& formula = texts[seed - 1];
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + formula);
        std::vector<bool> model(16, false);
        std::string line;
        for (unsigned a = 0; a < 16; ++a) {
            ASSERT_TRUE(std::getline(answers, line) && (line == "sat" || line == "unsat")) << line;
            model[a] = line == "sat";
        }
        // Three mixes a formula, in turn: every mix meets formulas of both kinds.
        for (std::size_t k = 0; k < 3; ++k) {
            const std::size_t m = (3 * seed + k) % mixes.size();
            const bool pushed = (seed + k) % 2 == 0;
            SCOPED_TRACE("mix " + std::to_string(m) + (pushed ? " under a push" : ""));
            bron_env env = asserted(mixes[m], formula, pushed);
            ASSERT_FALSE(BRON_ERROR_ENV(env));
            std::vector<bron_term> important = important_constants(env, 4);
            std::pair<bron_env, std::vector<Cube>> found{env, {}};
            int n = bron_all_sat(env, important.data(), important.size(), collect_cube, &found);
            ASSERT_GE(n, 0) << bron_last_error_message(env);
            for (const Cube& cube : found.second) {
                bool holds_one = false;
                for (unsigned a = 0; a < 16; ++a) {
                    holds_one = holds_one || (model[a] && cube.holds(a));
                }
                EXPECT_TRUE(holds_one) << "a cube without a model: fixed " << cube.fixed << ", values "
                                       << cube.values;
            }
            for (unsigned a = 0; a < 16; ++a) {
                bool covered = false;
                for (const Cube& cube : found.second) {
                    covered = covered || cube.holds(a);
                }
                EXPECT_TRUE(!model[a] || covered) << "the model " << a << " (bit i for p<i>) lies in no cube";
            }
            bron_destroy_env(env);
        }
    }
}

int stop_at_first(bron_term*, int, void*) { return 0; }
int take_all(bron_term*, int, void*) { return 1; }
int stop_now(void*) { return 1; }

// Each way an enumeration ends with -1 leaves its own reason as the last
// error (a failure seeded before it must not be what the caller reads).
// Rounding-mode variables may be the fifth mode, which the solvers do not
// know; a stack an earlier check refuted under such a term counted zero
// models with nothing enumerated, though m = RNA has two.
TEST(CApiAllSat, EveryUnknownEndCarriesItsReason)
{
    struct End {
        const char* name;
        std::string script;
        Options options;
        bool check_first;
        bron_all_sat_model_callback callback;
        bool stop;
        const char* reason;
    };
    const std::string rna = "(declare-fun m () RoundingMode)"
                            "(assert (and (distinct m RNE) (distinct m RTP) (distinct m RTN) (distinct m RTZ)))";
    const std::string fp3 = "(declare-fun f0 () (_ FloatingPoint 3 3))(declare-fun f1 () (_ FloatingPoint 3 3))"
                            "(declare-fun f2 () (_ FloatingPoint 3 3))";
    const std::vector<End> ends = {
        {"callback stops", "(assert (or p0 p1))", {}, false, stop_at_first, false,
         "AllSat hook returned false, aborting"},
        {"termination test", "(assert (or p0 p1))", {}, false, take_all, true, "user-requested termination"},
        {"solver disabled", "(assert (or p0 p1))", {{"debug.solver_enabled", "false"}}, false, take_all, false,
         "the solver is disabled"},
        {"rounding variable, enumerated", rna, {}, false, take_all, false, "rounding-mode terms"},
        {"rounding variable, refuted by a check", rna, {}, true, take_all, false, "rounding-mode terms"},
        {"ACDCL model not confirmed",
         fp3 + "(assert (= p0 (fp.isNaN (fp.min f1 f2))))(assert (= p1 (fp.leq f1 (fp.div RTZ f0 f0))))",
         {{"theory.fp.mode", "2"}}, false, take_all, false, "could not confirm a model"},
    };
    for (const End& end : ends) {
        SCOPED_TRACE(end.name);
        bron_env env = asserted(end.options, "(declare-fun p0 () Bool)(declare-fun p1 () Bool)" + end.script);
        ASSERT_FALSE(BRON_ERROR_ENV(env));
        if (end.check_first) {
            EXPECT_EQ(BRON_UNKNOWN, bron_solve(env));
        }
        EXPECT_EQ(-1, bron_pop_backtrack_point(env));
        ASSERT_STREQ("no backtrack points to pop", bron_last_error_message(env));
        if (end.stop) {
            ASSERT_EQ(0, bron_set_termination_test(env, stop_now, nullptr));
        }
        std::vector<bron_term> important = important_constants(env, 2);
        EXPECT_EQ(-1, bron_all_sat(env, important.data(), important.size(), end.callback, nullptr));
        EXPECT_NE(nullptr, std::strstr(bron_last_error_message(env), end.reason)) << bron_last_error_message(env);
        bron_destroy_env(env);
    }
}

// The EUF solver queued a transitivity lemma over the equalities of a
// term-ITE with constant arrays during an enumeration and handed it to the
// next check, after the pop had taken the ITE's definition away: the model
// gave the ITE the value of an array it cannot equal, and the definition of
// an eliminated constant (q) came out true where it is false.
TEST(CApiAllSat, NoLemmaOfAnEnumerationOutlivesItsTerms)
{
    const std::string decls = "(declare-fun p () Bool)(declare-fun q () Bool)(declare-fun r () Bool)"
                              "(declare-fun b0 () (_ BitVec 4))(declare-fun b1 () (_ BitVec 4))"
                              "(declare-fun b2 () (_ BitVec 4))";
    const std::string definition = "(= q (= ((as const (Array (_ BitVec 4) (_ BitVec 4))) #b1000)"
                                   " (ite (bvult b2 #b0110) ((as const (Array (_ BitVec 4) (_ BitVec 4))) #b0010)"
                                   " ((as const (Array (_ BitVec 4) (_ BitVec 4))) #b1111))))";
    bron_env env = asserted({{"model_generation", "true"}, {"dpll.branching_initial_phase", "1"}},
                            decls + "(assert " + definition + ")");
    ASSERT_FALSE(BRON_ERROR_ENV(env));
    bron_term q = bron_from_string(env, "q");
    bron_term r = bron_from_string(env, "r");
    bron_term first[] = {q, r};
    EXPECT_EQ(2, bron_all_sat(env, first, 2, take_all, nullptr)) << bron_last_error_message(env);
    bron_term assumed[] = {bron_from_string(env, "p"),
                           bron_from_string(env, "(bvslt (bvadd (ite (not p) b0 b1) #b0001) (bvneg b2))")};
    EXPECT_EQ(BRON_SAT, bron_solve_with_assumptions(env, assumed, 2));
    EXPECT_EQ(2, bron_all_sat(env, first, 2, take_all, nullptr)) << bron_last_error_message(env);
    ASSERT_EQ(BRON_SAT, bron_solve(env));
    std::string check = decls + "(assert " + definition + ")";
    for (const char* c : {"q", "b2"}) {
        char* v = bron_to_smtlib2_term(env, bron_get_model_value(env, bron_from_string(env, c)));
        ASSERT_NE(nullptr, v) << bron_last_error_message(env);
        check += std::string("(assert (= ") + c + " " + v + "))";
        bron_free(v);
    }
    EXPECT_EQ("sat", test::run_z3(check + "(check-sat)")) << check;
    bron_destroy_env(env);
}

} // namespace
} // namespace bron
