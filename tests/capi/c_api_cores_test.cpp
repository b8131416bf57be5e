// Cores computed by a C callback (what the callback is given, how the
// capacity of its buffer binds its answer, and that the adapter never
// stays installed after the call), the walk over an exported proof, and
// interpolants checked by solving.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "api/brontal.h"
#include "capi/capi_checkers.h"

namespace {

// What the callback saw, and how it answers.
struct Callback {
    std::vector<int> clauses;
    std::vector<int> groups;
    std::size_t capacity = 0;
    // Added to the size it reports, or its return value.
    std::size_t overshoot = 0;
    int result = 0;
    // Written over the first group of the answer, when given.
    std::vector<int> bogus;
    int calls = 0;
};

// Answers with every formula group once.
int record_all_groups(int* clauses, int* core, size_t* size, void* data)
{
    Callback& cb = *static_cast<Callback*>(data);
    ++cb.calls;
    cb.capacity = *size;
    cb.groups.assign(core, core + *size);
    cb.clauses.clear();
    for (std::size_t ended = 0; ended < *size; ++clauses) {
        cb.clauses.push_back(*clauses);
        ended += *clauses == 0 ? 1 : 0;
    }
    std::size_t n = 0;
    for (int g : cb.groups) {
        bool seen = g == 0;
        for (std::size_t j = 0; j < n && !seen; ++j) {
            seen = core[j] == g;
        }
        if (!seen) {
            core[n++] = g;
        }
    }
    if (!cb.bogus.empty()) {
        core[0] = cb.bogus[0];
    }
    *size = n + cb.overshoot;
    return cb.result;
}

class CApiCores : public ::testing::Test {
protected:
    void SetUp() override
    {
        bron_config cfg = bron_create_config();
        ASSERT_EQ(0, bron_set_option(cfg, "unsat_core_generation", "2"));
        env = bron_create_env(cfg);
        bron_destroy_config(cfg);
        bron_type b = bron_get_bool_type(env);
        bron_term p = bron_make_constant(env, bron_declare_function(env, "p", b));
        bron_term q = bron_make_constant(env, bron_declare_function(env, "q", b));
        bron_term r = bron_make_constant(env, bron_declare_function(env, "r", b));
        ASSERT_EQ(0, bron_assert_formula(env, r));
        ASSERT_EQ(0, bron_assert_formula(env, bron_make_or(env, p, q)));
        ASSERT_EQ(0, bron_assert_formula(env, bron_make_not(env, p)));
        ASSERT_EQ(0, bron_assert_formula(env, bron_make_not(env, q)));
        ASSERT_EQ(BRON_UNSAT, bron_solve(env));
    }
    void TearDown() override { bron_destroy_env(env); }

    bron_env env;
};

TEST_F(CApiCores, CallbackSeesZeroEndedClausesAndGroups)
{
    Callback cb;
    size_t n = 0;
    bron_term* core = bron_get_unsat_core_ext(env, &n, record_all_groups, &cb);
    ASSERT_NE(nullptr, core) << bron_last_error_message(env);
    EXPECT_EQ(4u, n);
    bron_free(core);
    EXPECT_EQ(1, cb.calls);
    EXPECT_EQ(cb.groups.size(), cb.capacity);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), cb.groups);
    // Units the engine keeps no clause for come first (id 0, shortest first).
    EXPECT_EQ((std::vector<int>{1, 0, -2, 0, -3, 0, 2, 3, 0}), cb.clauses);
}

TEST_F(CApiCores, AnswersBeyondTheCapacityOrRefusedFail)
{
    struct {
        char const* what;
        std::size_t overshoot;
        int result;
        std::vector<int> bogus;
    } const rows[] = {
        {"size beyond the capacity", 1, 0, {}},
        {"non-zero return", 0, 1, {}},
        // Groups that name no formula: the answer would drop a formula the
        // core needs.
        {"group of no formula", 0, 0, {12345}},
        {"negative group", 0, 0, {-7}},
        {"group 0, the lemmas'", 0, 0, {0}},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.what);
        Callback cb;
        cb.overshoot = row.overshoot;
        cb.result = row.result;
        cb.bogus = row.bogus;
        size_t n = 7;
        EXPECT_EQ(nullptr, bron_get_unsat_core_ext(env, &n, record_all_groups, &cb));
        EXPECT_STREQ("failure in computing unsat core with external extractor", bron_last_error_message(env));
    }
    // The adapter went with the call: the store is back to proofs, which
    // this mode does not make.
    size_t n = 0;
    EXPECT_EQ(nullptr, bron_get_unsat_core(env, &n));
    EXPECT_STREQ("no unsatisfiability proof, impossible to compute unsat core", bron_last_error_message(env));
}

} // namespace

namespace {

// Every node below the root, each once.
std::vector<bron_proof> all_nodes(bron_proof root)
{
    std::vector<bron_proof> out;
    std::vector<bron_proof> todo{root};
    std::vector<size_t> seen;
    while (!todo.empty()) {
        bron_proof p = todo.back();
        todo.pop_back();
        size_t id = bron_proof_id(p);
        if (std::find(seen.begin(), seen.end(), id) != seen.end()) {
            continue;
        }
        seen.push_back(id);
        out.push_back(p);
        for (size_t i = 0; i < bron_proof_get_arity(p); ++i) {
            todo.push_back(bron_proof_get_child(p, i));
        }
    }
    return out;
}

TEST(CApiProofs, ExportedProofIsADagOfRulesAndTermLeaves)
{
    bron_config cfg = bron_create_config();
    ASSERT_EQ(0, bron_set_option(cfg, "proof_generation", "true"));
    // Propagating not p would answer before the search, with no proof.
    ASSERT_EQ(0, bron_set_option(cfg, "preprocessor.toplevel_propagation", "false"));
    bron_env env = bron_create_env(cfg);
    bron_destroy_config(cfg);
    bron_type b = bron_get_bool_type(env);
    bron_term p = bron_make_constant(env, bron_declare_function(env, "p", b));
    bron_term q = bron_make_constant(env, bron_declare_function(env, "q", b));
    ASSERT_EQ(0, bron_assert_formula(env, bron_make_or(env, p, q)));
    ASSERT_EQ(0, bron_assert_formula(env, bron_make_or(env, p, bron_make_not(env, q))));
    ASSERT_EQ(0, bron_assert_formula(env, bron_make_not(env, p)));
    ASSERT_EQ(BRON_UNSAT, bron_solve(env));

    bron_proof_manager pm = bron_get_proof_manager(env);
    ASSERT_FALSE(BRON_ERROR_PROOF_MANAGER(pm));
    bron_proof root = bron_get_proof(pm);
    ASSERT_FALSE(BRON_ERROR_PROOF(root));
    EXPECT_EQ(root.ptr, bron_get_proof(pm).ptr);
    EXPECT_STREQ("res-chain", bron_proof_get_name(root));
    EXPECT_TRUE(BRON_ERROR_PROOF(bron_proof_get_child(root, bron_proof_get_arity(root))));

    std::vector<bron_proof> nodes = all_nodes(root);
    std::vector<void*> leaf_terms;
    int hyps = 0;
    for (bron_proof n : nodes) {
        if (bron_proof_is_term(n)) {
            EXPECT_EQ(nullptr, bron_proof_get_name(n));
            EXPECT_EQ(0u, bron_proof_get_arity(n));
            EXPECT_TRUE(BRON_ERROR_PROOF(bron_proof_get_child(n, 0)));
            // One leaf per term.
            void* t = bron_proof_get_term(n).ptr;
            EXPECT_EQ(leaf_terms.end(), std::find(leaf_terms.begin(), leaf_terms.end(), t));
            leaf_terms.push_back(t);
        } else {
            EXPECT_TRUE(BRON_ERROR_TERM(bron_proof_get_term(n)));
            std::string name = bron_proof_get_name(n);
            EXPECT_TRUE(name == "res-chain" || name == "clause-hyp") << name;
            hyps += name == "clause-hyp" ? 1 : 0;
        }
        EXPECT_GE(bron_proof_id(n), 1u);
    }
    EXPECT_GE(hyps, 3);
    // p and not p have leaves of their own.
    EXPECT_NE(leaf_terms.end(), std::find(leaf_terms.begin(), leaf_terms.end(), p.ptr));
    EXPECT_NE(leaf_terms.end(), std::find(leaf_terms.begin(), leaf_terms.end(), bron_make_not(env, p).ptr));
    bron_destroy_proof_manager(pm);
    bron_destroy_proof_manager(bron_proof_manager{nullptr});

    // Without a proof: the error handle, the last message untouched.
    bron_config plain_cfg = bron_create_config();
    bron_env plain = bron_create_env(plain_cfg);
    bron_destroy_config(plain_cfg);
    bron_pop_backtrack_point(plain);
    std::string before = bron_last_error_message(plain);
    EXPECT_TRUE(BRON_ERROR_PROOF_MANAGER(bron_get_proof_manager(plain)));
    EXPECT_EQ(before, bron_last_error_message(plain));
    bron_destroy_env(plain);
    bron_destroy_env(env);
}

} // namespace

namespace {

using capitest::env_with;

// Lemma-lifting cores: the extractor (the library solving the clause groups)
// gets a clause set that is unsatisfiable, also when the assumptions decide
// the answer, when the formulas are popped to below a check and after an
// all-SAT that found nothing (its lemmas went with its internal point), and
// the core is the formulas that make it so.
TEST(CApiCoresLemmaLifting, ExtractorGetsAnUnsatisfiableClauseSet)
{
    struct Case {
        char const* name;
        std::vector<char const*> asserted; // "+" pushes, "-" pops, "?" checks, "*" runs an all-SAT over q
        char const* assumed;               // null: a plain check
        std::vector<char const*> core;
        std::vector<std::pair<char const*, char const*>> options = {};
    };
    const std::vector<Case> cases = {
        {"x < 0 and x > 0", {"(< x 0)", "(> x 0)"}, nullptr, {"(< x 0)", "(> x 0)"}},
        {"an assumption with a term-ITE decides", {"(<= 0 x)"}, "(= (ite q 5 7) 1)", {}},
        {"an assumption against a formula", {"q", "(<= 0 x)"}, "(not q)", {"q"}},
        {"after push, push, pop", {"(= a b)", "+", "(= b c)", "+", "(= c a)", "-", "(not (= (f a) (f c)))"}, nullptr,
         {"(= a b)", "(= b c)", "(not (= (f a) (f c)))"}},
        // The array lemma that ends the search under the points is no
        // assumption: the final conflict holds none of its literals, whose
        // units would stand in for the other formula. Both array engines.
        {"a conflict lemma under the backtrack points, array engine 0",
         {"(= (select m x) (- 1))", "(= ((as const (Array Int Int)) 1) m)", "+", "+", "?", "-"}, nullptr,
         {"(= (select m x) (- 1))", "(= ((as const (Array Int Int)) 1) m)"}, {{"theory.arr.mode", "0"}}},
        {"a conflict lemma under the backtrack points, array engine 1",
         {"(= (select m x) (- 1))", "(= ((as const (Array Int Int)) 1) m)", "+", "+", "?", "-"}, nullptr,
         {"(= (select m x) (- 1))", "(= ((as const (Array Int Int)) 1) m)"}, {{"theory.arr.mode", "1"}}},
        // Branch and bound and read-over-write make atoms of their own in
        // the enumeration's point, so their lemmas leave with it.
        {"an integer refutation by branching, after an all-SAT",
         {"(and (<= 0 x) (<= x 10) (<= 0 y) (<= y 10) (= (+ (* 7 x) (* 5 y)) 36))", "(not (= x 3))", "*"}, "q",
         {"(and (<= 0 x) (<= x 10) (<= 0 y) (<= y 10) (= (+ (* 7 x) (* 5 y)) 36))", "(not (= x 3))"}},
        {"an array refutation by read-over-write, after an all-SAT",
         {"(= (select (store m x y) z) 5)", "(and (not (= (select m z) 5)) (not (= y 5)))", "*"}, "q",
         {"(= (select (store m x y) z) 5)", "(and (not (= (select m z) 5)) (not (= y 5)))"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<char const*, char const*>> options = c.options;
        options.push_back({"unsat_core_generation", "2"});
        bron_env e = env_with(options);
        ASSERT_FALSE(BRON_ERROR_TERM(bron_from_smtlib2(
            e, "(declare-fun x () Int)(declare-fun y () Int)(declare-fun z () Int)(declare-fun q () Bool)"
               "(declare-sort U 0)(declare-fun a () U)(declare-fun b () U)(declare-fun c () U)(declare-fun f (U) U)"
               "(declare-fun m () (Array Int Int))")));
        for (char const* f : c.asserted) {
            if (f[0] == '*') {
                bron_term q = bron_from_string(e, "q");
                auto none = [](bron_term*, int, void*) { return 1; };
                ASSERT_EQ(0, bron_all_sat(e, &q, 1, none, nullptr)) << bron_last_error_message(e);
            } else if (f[0] == '+' || f[0] == '-') {
                ASSERT_EQ(0, f[0] == '+' ? bron_push_backtrack_point(e) : bron_pop_backtrack_point(e));
            } else if (f[0] == '?') {
                ASSERT_NE(BRON_UNKNOWN, bron_solve(e)) << bron_last_error_message(e);
            } else {
                ASSERT_EQ(0, bron_assert_formula(e, bron_from_string(e, f)));
            }
        }
        bron_term a = c.assumed != nullptr ? bron_from_string(e, c.assumed) : bron_term{nullptr};
        ASSERT_EQ(BRON_UNSAT, c.assumed != nullptr ? bron_solve_with_assumptions(e, &a, 1) : bron_solve(e))
            << bron_last_error_message(e);
        capitest::ExtractorRecord rec;
        size_t n = 0;
        bron_term* core = bron_get_unsat_core_ext(e, &n, capitest::library_extractor, &rec);
        ASSERT_NE(nullptr, core) << bron_last_error_message(e);
        EXPECT_FALSE(rec.satisfiable);
        std::set<void*> got(reinterpret_cast<void**>(core), reinterpret_cast<void**>(core) + n);
        bron_free(core);
        std::set<void*> want;
        for (char const* f : c.core) {
            want.insert(bron_from_string(e, f).ptr);
        }
        EXPECT_EQ(want, got);
        bron_destroy_env(e);
    }
}

// An explicit dpll.store_tlemmas=false wins over the lemma lifting that
// turns it on: the extractor gets the formulas' clauses without the theory
// lemmas. A refutation by a theory leaves it a satisfiable set, and the core
// request fails with the extractor's message; a Boolean one keeps its core.
TEST(CApiCoresLemmaLifting, WithoutStoredLemmasOnlyBooleanRefutationsHaveCores)
{
    struct Case {
        std::vector<char const*> asserted;
        char const* assumed; // null: a plain check
        bool core;
    };
    const std::vector<Case> cases = {
        {{"(< x 0)", "(> x 0)"}, nullptr, false},
        {{"(<= x 0)"}, "(> x 5)", false},
        {{"(or q (< x 0))", "(not q)", "(not (< x 0))"}, nullptr, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.asserted[0]);
        bron_env e = env_with({{"unsat_core_generation", "2"}, {"dpll.store_tlemmas", "false"}});
        ASSERT_FALSE(BRON_ERROR_TERM(bron_from_smtlib2(e, "(declare-fun x () Int)(declare-fun q () Bool)")));
        for (char const* f : c.asserted) {
            ASSERT_EQ(0, bron_assert_formula(e, bron_from_string(e, f)));
        }
        bron_term a = c.assumed != nullptr ? bron_from_string(e, c.assumed) : bron_term{nullptr};
        ASSERT_EQ(BRON_UNSAT, c.assumed != nullptr ? bron_solve_with_assumptions(e, &a, 1) : bron_solve(e));
        capitest::ExtractorRecord rec;
        size_t n = 0;
        bron_term* core = bron_get_unsat_core_ext(e, &n, capitest::library_extractor, &rec);
        EXPECT_EQ(c.core, core != nullptr) << bron_last_error_message(e);
        EXPECT_EQ(!c.core, rec.satisfiable);
        if (core == nullptr) {
            EXPECT_STREQ("failure in computing unsat core with external extractor", bron_last_error_message(e));
        } else {
            EXPECT_EQ(c.asserted.size(), n);
        }
        bron_free(core);
        bron_destroy_env(e);
    }
}

// SAT-level preprocessing shortens problem clauses by resolving them with
// others; a lemma-lifting core must still be unsat with the formulas as
// given (a shortened clause counted for its own formula alone left out the
// one that shortened it).
TEST(CApiCoresLemmaLifting, CoreHoldsUnderSatLevelPreprocessing)
{
    std::vector<char const*> const below = {
        "(= u0 u1)",
        "(not p1)",
        "(= (and (= u0 u1) (not (= (f (f u1)) (ite p1 u1 (ite (= u1 u1) u1 u0))))) (or (P (f u0)) p0))",
        "p0",
        "(=> (or (P (f u1)) p0) (= (= (g u0 u0) u0) (P u0)))",
        "(= (or (P (g u0 u0)) (= u0 (f u0))) (= (not p1) (= (f u1) u0)))",
    };
    char const* above = "(= (= (= u1 u0) (P u0)) (=> (not (= u1 (f (g u0 u0)))) (= (f (ite p1 u0 u0)) (f (ite p1 u1 u0)))))";
    for (char const* mode : {"1", "2"}) {
        SCOPED_TRACE(std::string("dpll.preprocessor.mode=") + mode);
        bron_env e = env_with({{"unsat_core_generation", "2"}, {"dpll.preprocessor.mode", mode}});
        ASSERT_FALSE(BRON_ERROR_TERM(bron_from_smtlib2(
            e, "(declare-sort U 0)(declare-fun f (U) U)(declare-fun g (U U) U)(declare-fun P (U) Bool)"
               "(declare-fun p0 () Bool)(declare-fun p1 () Bool)(declare-fun u0 () U)(declare-fun u1 () U)")));
        for (char const* f : below) {
            ASSERT_EQ(0, bron_assert_formula(e, bron_from_string(e, f)));
        }
        ASSERT_EQ(0, bron_push_backtrack_point(e));
        ASSERT_EQ(0, bron_assert_formula(e, bron_from_string(e, above)));
        ASSERT_EQ(BRON_UNSAT, bron_solve(e)) << bron_last_error_message(e);
        capitest::ExtractorRecord rec;
        size_t n = 0;
        bron_term* core = bron_get_unsat_core_ext(e, &n, capitest::library_extractor, &rec);
        ASSERT_NE(nullptr, core) << bron_last_error_message(e);
        EXPECT_FALSE(rec.satisfiable);
        bron_env fresh = env_with({});
        for (size_t i = 0; i < n; ++i) {
            ASSERT_EQ(0, bron_assert_formula(fresh, bron_make_copy_from(fresh, core[i], e)));
        }
        bron_free(core);
        EXPECT_EQ(BRON_UNSAT, bron_solve(fresh)) << "the core is satisfiable";
        bron_destroy_env(fresh);
        bron_destroy_env(e);
    }
}

// The eager back ends put clauses into the engine that no formula owns:
// a lemma-lifting core is refused rather than computed from a part.
TEST(CApiCoresLemmaLifting, EagerBitVectorsRefuse)
{
    bron_env e = env_with({{"unsat_core_generation", "2"}, {"theory.bv.eager", "true"}});
    ASSERT_FALSE(BRON_ERROR_TERM(bron_from_smtlib2(e, "(declare-fun v () (_ BitVec 4))")));
    // No square is 2 modulo 16: only bit-blasting finds out.
    ASSERT_EQ(0, bron_assert_formula(e, bron_from_string(e, "(= (bvmul v v) #b0010)")));
    EXPECT_EQ(BRON_UNKNOWN, bron_solve(e));
    EXPECT_STREQ("eager bv solver does not support lemma-lifting unsat cores", bron_last_error_message(e));
    bron_destroy_env(e);
}

// The refusal comes while the assumptions' definitions are converted, after
// the integrality atom was registered: the next check must not leave that
// atom to the engine unconstrained (its model was refused).
TEST(CApiCoresLemmaLifting, RefusedAssumptionsLeaveNoHalfDefinition)
{
    bron_env e = env_with({{"unsat_core_generation", "2"}, {"model_generation", "true"}});
    ASSERT_FALSE(BRON_ERROR_TERM(bron_from_smtlib2(
        e, "(declare-fun x0 () (_ BitVec 8))(declare-fun x1 () (_ BitVec 8))(declare-fun r0 () Real)")));
    bron_term assumed[] = {bron_from_string(e, "(not (bvslt x1 x0))"), bron_from_string(e, "(is_int r0)")};
    EXPECT_EQ(BRON_UNKNOWN, bron_solve_with_assumptions(e, assumed, 2));
    EXPECT_STREQ("eager bv solver does not support lemma-lifting unsat cores", bron_last_error_message(e));
    ASSERT_EQ(BRON_SAT, bron_solve(e));
    bron_term r0 = bron_get_model_value(e, bron_from_string(e, "r0"));
    ASSERT_FALSE(BRON_ERROR_TERM(r0)) << bron_last_error_message(e);
    ASSERT_TRUE(bron_term_is_number(e, r0));
    bron_term integral = bron_get_model_value(e, assumed[1]);
    ASSERT_FALSE(BRON_ERROR_TERM(integral)) << bron_last_error_message(e);
    char* text = bron_term_repr(r0);
    bool whole = std::string(text).find('/') == std::string::npos;
    bron_free(text);
    EXPECT_EQ(whole, bool(bron_term_is_true(e, integral)));
    bron_destroy_env(e);
}

// The refusal comes mid-search, for an index atom an array lemma brings in:
// the next check must not go on with that atom's variable unconstrained (it
// answered sat with a model its own check refused).
TEST(CApiCoresLemmaLifting, RefusalMidSearchLeavesNoUnconstrainedAtom)
{
    bron_env e = env_with({{"unsat_core_generation", "2"},
                           {"model_generation", "true"},
                           {"theory.fp.mode", "0"},
                           {"theory.fp.bv_combination_enabled", "false"}});
    ASSERT_FALSE(BRON_ERROR_TERM(bron_from_smtlib2(e, "(declare-fun v4 () (_ BitVec 4))(declare-fun v8 () (_ BitVec 8))"
                                                      "(declare-fun a () (Array (_ BitVec 4) (_ FloatingPoint 3 5)))"
                                                      "(declare-fun m () (Array (_ BitVec 8) (_ BitVec 4)))")));
    ASSERT_EQ(0, bron_assert_formula(e, bron_from_string(e, "(= m (store m (bvxor #xff v8) v4))")));
    bron_term assumed = bron_from_string(e, "(not (fp.isNegative (select a v4)))");
    EXPECT_EQ(BRON_UNKNOWN, bron_solve_with_assumptions(e, &assumed, 1));
    EXPECT_STREQ("eager bv solver does not support lemma-lifting unsat cores", bron_last_error_message(e));
    bron_result again = bron_solve(e);
    if (again == BRON_SAT) {
        bron_term v = bron_get_model_value(e, bron_from_string(e, "v4"));
        EXPECT_FALSE(BRON_ERROR_TERM(v)) << bron_last_error_message(e);
    } else {
        EXPECT_EQ(BRON_UNKNOWN, again);
        EXPECT_STREQ("eager bv solver does not support lemma-lifting unsat cores", bron_last_error_message(e));
    }
    bron_destroy_env(e);
}

// The text of a proof: rule names and leaf terms, in tree order.
std::string proof_text(bron_proof p)
{
    if (BRON_ERROR_PROOF(p)) {
        return "<null>";
    }
    if (bron_proof_is_term(p)) {
        return capitest::repr(bron_proof_get_term(p));
    }
    std::string out = std::string("(") + bron_proof_get_name(p);
    for (size_t i = 0; i < bron_proof_get_arity(p); ++i) {
        out += " " + proof_text(bron_proof_get_child(p, i));
    }
    return out + ")";
}

// A proof manager taken after an unsat check in a point, read after the pop
// and a later check, gives the proof it gave at once: read late it named
// the later check's atoms in place of its own (Boolean case), or failed
// with a constraint of the popped point (arithmetic case).
TEST(CApiProofs, AProofReadAfterAPopAndAnotherCheckIsTheOneOfItsCheck)
{
    struct {
        char const* what;
        char const* in_point;
        char const* later;
    } const rows[] = {
        {"Boolean", "(and (or p q) (or (not p) q) (or p (not q)) (or (not p) (not q)))",
         "(and (or (= x 1) (= y 2)) (= (f x) 3))"},
        {"arithmetic", "(and (< x 1) (> x 2))", "(= (f x) 3)"},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.what);
        std::string text[2];
        for (int late = 0; late < 2; ++late) {
            bron_env e = env_with({{"proof_generation", "true"}});
            ASSERT_FALSE(BRON_ERROR_TERM(bron_from_smtlib2(e, "(declare-fun p () Bool)(declare-fun q () Bool)"
                                                              "(declare-fun x () Int)(declare-fun y () Int)"
                                                              "(declare-fun f (Int) Int)")));
            ASSERT_EQ(0, bron_push_backtrack_point(e));
            ASSERT_EQ(0, bron_assert_formula(e, bron_from_string(e, row.in_point)));
            ASSERT_EQ(BRON_UNSAT, bron_solve(e));
            bron_proof_manager pm = bron_get_proof_manager(e);
            ASSERT_FALSE(BRON_ERROR_PROOF_MANAGER(pm)) << bron_last_error_message(e);
            if (late == 0) {
                capitest::ProofChecker checker(e);
                EXPECT_EQ("", checker.replay(bron_get_proof(pm)));
                text[0] = proof_text(bron_get_proof(pm));
            }
            ASSERT_EQ(0, bron_pop_backtrack_point(e));
            ASSERT_EQ(0, bron_assert_formula(e, bron_from_string(e, row.later)));
            ASSERT_EQ(BRON_SAT, bron_solve(e));
            if (late == 1) {
                text[1] = proof_text(bron_get_proof(pm));
            }
            bron_destroy_proof_manager(pm);
            bron_destroy_env(e);
        }
        EXPECT_EQ(text[0], text[1]);
    }
}

// With proof generation every unsat answer has a proof, also when a formula
// preprocesses to false (p then not p, with or without top-level
// propagation) and when a check under assumptions finds the stack unsat.
TEST(CApiProofs, EveryUnsatAnswerHasAProofThatReplays)
{
    for (char const* propagation : {"true", "false"}) {
        SCOPED_TRACE(propagation);
        bron_env e = env_with({{"proof_generation", "true"}, {"preprocessor.toplevel_propagation", propagation}});
        ASSERT_FALSE(BRON_ERROR_TERM(bron_from_smtlib2(e, "(declare-fun p () Bool)(declare-fun q () Bool)")));
        ASSERT_EQ(0, bron_assert_formula(e, bron_from_string(e, "p")));
        ASSERT_EQ(BRON_SAT, bron_solve(e));
        ASSERT_EQ(0, bron_push_backtrack_point(e));
        ASSERT_EQ(0, bron_assert_formula(e, bron_from_string(e, "(not p)")));
        bron_term q = bron_from_string(e, "q");
        for (int check = 0; check < 2; ++check) {
            ASSERT_EQ(BRON_UNSAT, check == 0 ? bron_solve(e) : bron_solve_with_assumptions(e, &q, 1));
            bron_proof_manager pm = bron_get_proof_manager(e);
            ASSERT_FALSE(BRON_ERROR_PROOF_MANAGER(pm)) << "check " << check;
            capitest::ProofChecker checker(e);
            EXPECT_EQ("", checker.replay(bron_get_proof(pm)));
            bron_destroy_proof_manager(pm);
        }
        ASSERT_EQ(0, bron_pop_backtrack_point(e));
        EXPECT_EQ(BRON_SAT, bron_solve(e));
        bron_destroy_env(e);
    }
}

// Dynamic Ackermann lemmas learnt in earlier checks under assumptions end up
// in the last refutation: its proof exports and replays (the export failed
// on the lemma's EUF proof, which has no rule of its own), and every theory
// lemma in it is valid.
TEST(CApiProofs, ProofsWithDynamicAckermannLemmasExport)
{
    bron_env e = env_with({{"proof_generation", "true"}, {"unsat_core_generation", "3"}, {"theory.euf.dyn_ack", "1"}});
    ASSERT_FALSE(BRON_ERROR_TERM(bron_from_smtlib2(e, "(declare-sort U 0)(declare-fun f (U) U)(declare-fun g (U U) U)"
                                                      "(declare-fun P (U) Bool)(declare-fun p0 () Bool)"
                                                      "(declare-fun p1 () Bool)(declare-fun u0 () U)"
                                                      "(declare-fun u1 () U)")));
    auto check = [&](std::vector<char const*> const& literals) {
        std::vector<bron_term> as;
        for (char const* l : literals) {
            as.push_back(bron_from_string(e, l));
        }
        return bron_solve_with_assumptions(e, as.data(), as.size());
    };
    EXPECT_EQ(BRON_SAT, check({"p0", "p1", "(P u0)"}));
    for (char const* f : {"(= u1 (f u1))", "(or (P (f u1)) (P (g u0 u1)) p0)", "(=> (= (= u1 u0) (not (P u1))) (P u0))"}) {
        ASSERT_EQ(0, bron_assert_formula(e, bron_from_string(e, f)));
    }
    EXPECT_EQ(BRON_SAT, check({"(P u1)", "(= u1 (ite (not (= u1 u1)) (f u0) (f u1)))"}));
    ASSERT_EQ(BRON_UNSAT, check({"(not (P u0))", "(P (f u1))"}));
    bron_proof_manager pm = bron_get_proof_manager(e);
    ASSERT_FALSE(BRON_ERROR_PROOF_MANAGER(pm)) << bron_last_error_message(e);
    bron_proof root = bron_get_proof(pm);
    ASSERT_FALSE(BRON_ERROR_PROOF(root)) << bron_last_error_message(bron_env{nullptr});
    capitest::ProofChecker checker(e);
    EXPECT_EQ("", checker.replay(root));
    EXPECT_FALSE(checker.lemmas.empty());
    for (auto const& lemma : checker.lemmas) {
        std::vector<bron_term> negated;
        for (bron_term l : lemma) {
            negated.push_back(bron_make_not(e, l));
        }
        EXPECT_EQ(0, capitest::fresh_answer(e, negated)) << "a theory lemma that is not valid";
    }
    bron_destroy_proof_manager(pm);
    bron_destroy_env(e);
}

// An unsat search the check does not answer unsat (a rounding mode the
// solver takes for one of four, while SMT-LIB knows a fifth) leaves no
// proof: its lemma that the mode is one of the four is no valid one.
TEST(CApiProofs, NoProofBehindAnUnknownAnswer)
{
    bron_env e = env_with({{"proof_generation", "true"}, {"theory.fp.mode", "2"}});
    ASSERT_FALSE(BRON_ERROR_TERM(bron_from_smtlib2(e, "(declare-fun rm () RoundingMode)")));
    for (char const* f : {"(not (= rm RNE))", "(not (= rm RTZ))", "(not (= rm RTP))", "(not (= rm RTN))"}) {
        ASSERT_EQ(0, bron_assert_formula(e, bron_from_string(e, f)));
    }
    ASSERT_EQ(BRON_UNKNOWN, bron_solve(e)) << bron_last_error_message(e);
    EXPECT_TRUE(BRON_ERROR_PROOF_MANAGER(bron_get_proof_manager(e)));
    bron_destroy_env(e);
}

// What an unsat check leaves behind after the stack changed: a pop of a
// point the refutation used ends the answer (the proof named atoms that
// went with it; an interpolant asked before the pop was cached over them);
// recorded pushes, asserts and pops of points above the refutation leave it.
// Group numbers never made count for nothing.
TEST(CApiInterpolation, AnswersAfterThePopOfTheCheckedPoint)
{
    struct Case {
        char const* name;
        // "a", "b": the group of the next formulas; "+" push, "-" pop,
        // "?" a check that must answer unsat, "I" an interpolant asked.
        std::vector<char const*> script;
        bool answers;
    };
    const std::vector<Case> cases = {
        {"pop of the checked point", {"a", "(< x y)", "(< y z)", "+", "b", "(< z x)", "?", "-"}, false},
        {"pop after an interpolant was cached", {"a", "(< x y)", "(< y z)", "+", "b", "(< z x)", "?", "I", "-"}, false},
        {"pop of a point applied before the check",
         {"a", "(< x y)", "+", "(< y z)", "b", "(< z x)", "?", "I", "-", "+", "(< z x)"}, false},
        {"push and assert after the check", {"a", "(< x y)", "(< y z)", "b", "(< z x)", "?", "I", "+", "(< y 0)"}, true},
        {"pop of a point pushed after the check",
         {"a", "(< x y)", "(< y z)", "b", "(< z x)", "?", "I", "+", "(< y 0)", "-"}, true},
        {"pop above the level the check made unsat",
         {"a", "(< x y)", "(< y z)", "b", "(< z x)", "?", "+", "(< y 0)", "?", "I", "-"}, true},
        {"the check again after the pop",
         {"a", "(< x y)", "+", "(< y z)", "b", "(< z x)", "?", "I", "-", "(< y z)", "(< z x)", "?"}, true},
        {"a false formula below the popped point", {"a", "(< x x)", "b", "(< z x)", "+", "(< y z)", "?", "I", "-"}, true},
    };
    char const* decls = "(declare-fun x () Real)(declare-fun y () Real)(declare-fun z () Real)";
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        bron_env e = env_with({{"interpolation", "true"}, {"proof_generation", "true"}});
        ASSERT_FALSE(BRON_ERROR_TERM(bron_from_smtlib2(e, decls)));
        int ga = bron_create_itp_group(e);
        int gb = bron_create_itp_group(e);
        // The formulas on the stack per group, with the sizes at each push.
        std::vector<std::pair<int, bron_term>> stack;
        std::vector<std::size_t> marks;
        int group = ga;
        for (char const* op : c.script) {
            std::string o = op;
            if (o == "a" || o == "b") {
                group = o == "a" ? ga : gb;
                ASSERT_EQ(0, bron_set_itp_group(e, group));
            } else if (o == "+") {
                ASSERT_EQ(0, bron_push_backtrack_point(e));
                marks.push_back(stack.size());
            } else if (o == "-") {
                ASSERT_EQ(0, bron_pop_backtrack_point(e));
                stack.resize(marks.back());
                marks.pop_back();
            } else if (o == "?") {
                ASSERT_EQ(BRON_UNSAT, bron_solve(e)) << bron_last_error_message(e);
            } else if (o == "I") {
                EXPECT_FALSE(BRON_ERROR_TERM(bron_get_interpolant(e, &ga, 1))) << bron_last_error_message(e);
            } else {
                bron_term f = bron_from_string(e, op);
                ASSERT_EQ(0, bron_assert_formula(e, f));
                stack.push_back({group, f});
            }
        }
        int groups[] = {ga, 5, -1};
        bron_term itp = bron_get_interpolant(e, groups, 3);
        bron_proof_manager pm = bron_get_proof_manager(e);
        if (!c.answers) {
            EXPECT_TRUE(BRON_ERROR_TERM(itp));
            EXPECT_STREQ("the environment status is not UNSAT", bron_last_error_message(e));
            EXPECT_TRUE(BRON_ERROR_PROOF_MANAGER(pm));
            bron_destroy_env(e);
            continue;
        }
        ASSERT_FALSE(BRON_ERROR_TERM(itp)) << bron_last_error_message(e);
        EXPECT_EQ(itp.ptr, bron_get_interpolant(e, &ga, 1).ptr);
        std::vector<bron_term> a_not_i{bron_make_not(e, itp)};
        std::vector<bron_term> b_i{itp};
        for (auto const& entry : stack) {
            (entry.first == ga ? a_not_i : b_i).push_back(entry.second);
        }
        EXPECT_EQ(BRON_UNSAT, capitest::fresh_answer(e, a_not_i)) << "A does not imply " << capitest::repr(itp);
        EXPECT_EQ(BRON_UNSAT, capitest::fresh_answer(e, b_i)) << "B meets " << capitest::repr(itp);
        ASSERT_FALSE(BRON_ERROR_PROOF_MANAGER(pm));
        capitest::ProofChecker checker(e);
        EXPECT_EQ("", checker.replay(bron_get_proof(pm)));
        bron_destroy_proof_manager(pm);
        bron_destroy_env(e);
    }
}

// A pop past the formulas of an unsat answer ends the answer: an interpolant
// asked then is refused as a core is (it was built over a proof whose groups
// were gone and failed with another message), and there is no proof (the
// engine's last refutation, over the popped clauses, failed to export). An
// unsatisfiability reached below the point still answers, with the
// interpolant it gave before and a proof that replays.
TEST(CApiInterpolation, APopEndsTheAnswerUnlessTheUnsatIsBelowIt)
{
    struct Case {
        char const* name;
        bool b_below; // B asserted before the push
        char const* b;
        bool answers_after_pop;
    };
    Case const cases[] = {
        {"B inside the point", false, "(< y 0)", false},
        {"B below the point, found by search", true, "(< y 0)", true},
        {"B false below the point", true, "false", true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        bron_env e = env_with({{"interpolation", "true"}, {"proof_generation", "true"}});
        ASSERT_FALSE(BRON_ERROR_TERM(bron_from_smtlib2(e, "(declare-fun x () Int)(declare-fun y () Int)")));
        int ga = bron_create_itp_group(e);
        int gb = bron_create_itp_group(e);
        ASSERT_EQ(0, bron_set_itp_group(e, ga));
        ASSERT_EQ(0, bron_assert_formula(e, bron_from_string(e, "(and (<= x y) (<= 0 x))")));
        auto assert_b = [&] {
            ASSERT_EQ(0, bron_set_itp_group(e, gb));
            ASSERT_EQ(0, bron_assert_formula(e, bron_from_string(e, c.b)));
        };
        if (c.b_below) {
            assert_b();
            ASSERT_EQ(BRON_UNSAT, bron_solve(e));
        }
        ASSERT_EQ(0, bron_push_backtrack_point(e));
        if (!c.b_below) {
            assert_b();
        }
        ASSERT_EQ(BRON_UNSAT, bron_solve(e));
        bron_term before = bron_get_interpolant(e, &ga, 1);
        ASSERT_FALSE(BRON_ERROR_TERM(before)) << bron_last_error_message(e);
        ASSERT_EQ(0, bron_pop_backtrack_point(e));
        bron_term after = bron_get_interpolant(e, &ga, 1);
        bron_proof_manager pm = bron_get_proof_manager(e);
        EXPECT_EQ(c.answers_after_pop, !BRON_ERROR_PROOF_MANAGER(pm));
        if (!BRON_ERROR_PROOF_MANAGER(pm)) {
            capitest::ProofChecker checker(e);
            EXPECT_EQ("", checker.replay(bron_get_proof(pm)));
            bron_destroy_proof_manager(pm);
        }
        if (c.answers_after_pop) {
            ASSERT_FALSE(BRON_ERROR_TERM(after)) << bron_last_error_message(e);
            EXPECT_EQ(before.ptr, after.ptr);
        } else {
            EXPECT_TRUE(BRON_ERROR_TERM(after));
            EXPECT_STREQ("the environment status is not UNSAT", bron_last_error_message(e));
            EXPECT_EQ(BRON_SAT, bron_solve(e));
        }
        bron_destroy_env(e);
    }
}

} // namespace

#if BRON_LINUX_BUILD
// Under interpolation an assumption whose atom the formulas hold is assumed
// as itself, with no label: the atom occurs in the formulas with one sign
// only, and its assumed other value went untold to the theories under pure
// literal filtering (a wrong sat) and unbound in the model (invalid model).
TEST(CApiInterpolation, AnAtomAssumedAsItselfBindsItsValue)
{
    struct Case {
        char const* name;
        char const* decls;
        char const* formula;
        char const* assumption; // an atom, or (not atom)
        int answer;
        std::vector<char const*> shown; // Boolean terms whose values are checked
    };
    const std::vector<Case> cases = {
        {"negated atom of positive occurrences", "(declare-fun x () Int)", "(or (> x 2) (> x 5))", "(not (> x 2))",
         BRON_UNSAT, {}},
        {"atom of negative occurrences", "(declare-fun x () Int)", "(or (not (> x 2)) (< x 0))", "(> x 2)",
         BRON_UNSAT, {}},
        {"negated atom, satisfiable", "(declare-fun x () Int)", "(or (> x 2) (< x (- 5)))", "(not (> x 2))", BRON_SAT,
         {"(> x 2)", "(< x (- 5))"}},
        {"negated predicate", "(declare-sort U 0)(declare-fun a () U)(declare-fun c () U)(declare-fun P (U) Bool)",
         "(or (P a) (distinct a c))", "(not (P a))", BRON_SAT, {"(P a)", "(= a c)"}},
    };
    for (char const* filtering : {"false", "true"}) {
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", pure literal filtering " + filtering);
            bron_env e = capitest::env_with(
                {{"interpolation", "true"}, {"model_generation", "true"}, {"theory.pure_literal_filtering", filtering}});
            ASSERT_FALSE(BRON_ERROR_ENV(e));
            std::string const decls = c.decls;
            auto read = [&](char const* t) { return bron_from_smtlib2(e, (decls + "(assert " + t + ")").c_str()); };
            ASSERT_EQ(0, bron_set_itp_group(e, bron_create_itp_group(e)));
            bron_term f = read(c.formula);
            ASSERT_EQ(0, bron_assert_formula(e, f));
            bron_term lit = read(c.assumption);
            ASSERT_EQ(c.answer, bron_solve_with_assumptions(e, &lit, 1)) << bron_last_error_message(e);
            if (c.answer == BRON_SAT) {
                // The values, asserted with the formula and the assumption
                // into a fresh environment, must leave it satisfiable.
                std::vector<bron_term> all{f, lit};
                for (char const* t : c.shown) {
                    bron_term term = read(t);
                    bron_term v = bron_get_model_value(e, term);
                    ASSERT_FALSE(BRON_ERROR_TERM(v)) << t << ": " << bron_last_error_message(e);
                    all.push_back(bron_make_iff(e, term, v));
                }
                EXPECT_EQ(BRON_SAT, capitest::fresh_answer(e, all));
            }
            bron_destroy_env(e);
        }
    }
}

namespace {

// Whether the conjunction of the SMT-LIB formulas is unsatisfiable, by a
// plain environment of its own.
bool unsat_by_library(std::string const& decls, std::vector<std::string> const& formulas)
{
    bron_config cfg = bron_create_config();
    bron_env e = bron_create_env(cfg);
    bron_destroy_config(cfg);
    for (std::string const& f : formulas) {
        bron_assert_formula(e, bron_from_smtlib2(e, (decls + "(assert " + f + ")").c_str()));
    }
    bool unsat = bron_solve(e) == BRON_UNSAT;
    bron_destroy_env(e);
    return unsat;
}

// The A and B halves of an unsat array problem: only s0, s1 and s2 are
// shared, and B alone is satisfiable, so true is no interpolant.
struct ArrayItpProblem {
    std::string decls;
    std::vector<std::string> a = {"(= (select s2 1) 1)",
                                  "(and (not (= s2 (store a2 2 2))) (= a2 (store a2 2 1)))",
                                  "(not (= (select a1 1) (select a0 2)))",
                                  "(= s0 a2)",
                                  "(or (=> (= a1 s0) (<= (select s1 0) (select a0 0))) (= s0 (store a2 0 (select s2 1))))",
                                  "(= s1 (store s0 1 (select a0 2)))"};
    std::vector<std::string> b = {"(= (select s1 0) 1)", "(<= (select b0 2) (select s0 0))", "(= (select b0 2) 2)",
                                  "(<= (select s2 0) (select b0 1))"};
    std::vector<std::string> locals = {"a0", "a1", "a2", "b0"};

    ArrayItpProblem()
    {
        for (char const* c : {"a0", "a1", "a2", "b0", "s0", "s1", "s2"}) {
            decls += std::string("(declare-fun ") + c + " () (Array Int Int))";
        }
    }

    // Asks for the interpolant of a under the options and checks it by
    // solving: a implies it, it meets b in no model, and it names no local.
    void check(std::vector<std::pair<char const*, char const*>> const& options) const
    {
        bron_config cfg = bron_create_config();
        bron_set_option(cfg, "interpolation", "true");
        for (auto const& o : options) {
            ASSERT_EQ(0, bron_set_option(cfg, o.first, o.second)) << o.first;
        }
        bron_env e = bron_create_env(cfg);
        bron_destroy_config(cfg);
        int ga = bron_create_itp_group(e);
        int gb = bron_create_itp_group(e);
        for (auto const* side : {&a, &b}) {
            bron_set_itp_group(e, side == &a ? ga : gb);
            for (std::string const& f : *side) {
                ASSERT_EQ(0, bron_assert_formula(e, bron_from_smtlib2(e, (decls + "(assert " + f + ")").c_str())));
            }
        }
        ASSERT_EQ(BRON_UNSAT, bron_solve(e));
        bron_term itp = bron_get_interpolant(e, &ga, 1);
        ASSERT_FALSE(BRON_ERROR_TERM(itp)) << bron_last_error_message(e);
        char* text = bron_to_smtlib2_term(e, itp);
        std::string const i = text;
        bron_free(text);
        bron_destroy_env(e);
        std::vector<std::string> a_not_i = a;
        a_not_i.push_back("(not " + i + ")");
        std::vector<std::string> i_b = b;
        i_b.push_back(i);
        EXPECT_TRUE(unsat_by_library(decls, a_not_i)) << "A does not imply " << i;
        EXPECT_TRUE(unsat_by_library(decls, i_b)) << "B meets " << i;
        std::string spaced = i;
        std::replace(spaced.begin(), spaced.end(), '(', ' ');
        std::replace(spaced.begin(), spaced.end(), ')', ' ');
        spaced = " " + spaced + " ";
        for (std::string const& l : locals) {
            EXPECT_EQ(std::string::npos, spaced.find(" " + l + " ")) << l << " in " << i;
        }
    }
};

// Free-input propagation stands fresh constants for terms an input leaves
// unconstrained; under interpolation those reached the interpolant. The
// macOS build's array interpolation refuses this proof (an uncoloured atom).
TEST(CApiInterpolation, FreeInputPropagationLeavesTheSharedSymbols)
{
    for (char const* mode : {"0", "1"}) {
        SCOPED_TRACE(std::string("dpll.interpolation_mode ") + mode);
        ArrayItpProblem().check({{"preprocessor.free_input_propagation", "true"}, {"dpll.interpolation_mode", mode}});
    }
}

// Each Boolean labelling gives an interpolant; the one colouring shared
// atoms A once took the array lemmas' interpolants with shared atoms on B,
// and the answer came out true.
TEST(CApiInterpolation, EveryLabellingInterpolatesTheArrayLemmas)
{
    for (char const* mode : {"0", "1", "2"}) {
        SCOPED_TRACE(std::string("dpll.interpolation_mode ") + mode);
        ArrayItpProblem().check({{"dpll.interpolation_mode", mode}});
    }
}

} // namespace
#endif
