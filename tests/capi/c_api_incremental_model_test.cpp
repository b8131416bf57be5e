// Incremental scripts whose later checks depend on what earlier checks left
// behind: facts found inside a popped point, assumption atoms made before a
// fact substitutes their terms. Each sat model is evaluated against every
// live formula, on the built-in and the external engine, with and without
// top-level propagation.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "api/brontal.h"
#include "capi/plain_dpll_engine.h"
#include "z3_oracle.h"

namespace {

char const* const kDecls = "(declare-sort U 0)(declare-fun a () U)(declare-fun b () U)(declare-fun c () U)"
                           "(declare-fun d () U)(declare-fun f (U) U)(declare-fun p (U) Bool)"
                           "(declare-fun q () Bool)(declare-fun r () Bool)(declare-fun z () Bool)"
                           "(declare-fun x0 () Int)(declare-fun x1 () Int)(declare-fun h (Int) Int)"
                           "(declare-fun v0 () (_ BitVec 4))(declare-fun v1 () (_ BitVec 4))"
                           "(declare-fun k ((_ BitVec 4)) (_ BitVec 4))";

// One step: 'a' asserts, '+' pushes, '-' pops, 's' checks, 'A' checks under
// the assumed literals (separated by ';'); checks expect the given answer.
struct Op {
    char kind;
    char const* text;
    int expect;
};

struct Script {
    char const* name;
    std::vector<Op> ops;
};

bron_term parse(bron_env e, char const* text)
{
    bron_term t = bron_from_string(e, text);
    EXPECT_FALSE(BRON_ERROR_TERM(t)) << text << ": " << bron_last_error_message(e);
    return t;
}

using Options = std::vector<std::pair<char const*, char const*>>;

// A walk ends a check with unknown, a failure, instead of running for ever.
struct Budget {
    std::clock_t start = std::clock();
    static int past(void* self)
    {
        return std::clock() - static_cast<Budget*>(self)->start > 20 * CLOCKS_PER_SEC ? 1 : 0;
    }
};

// With constants to judge, z3 also checks their model values against the
// live formulas and assumptions after each sat answer.
void run(Script const& s, bool external, bool propagation, Options const& extra = {}, char const* decls = kDecls,
         std::vector<char const*> const& judged = {})
{
    SCOPED_TRACE(std::string(s.name) + (external ? " external" : " built-in") +
                 (propagation ? " propagation" : ""));
    bron_config cfg = bron_create_config();
    ASSERT_EQ(0, bron_set_option(cfg, "model_generation", "true"));
    ASSERT_EQ(0, bron_set_option(cfg, "preprocessor.toplevel_propagation", propagation ? "true" : "false"));
    for (auto const& o : extra) {
        ASSERT_EQ(0, bron_set_option(cfg, o.first, o.second)) << o.first;
    }
    bron_env e = bron_create_env(cfg);
    bron_destroy_config(cfg);
    plain_dpll engine;
    plain_dpll_init(&engine);
    if (external) {
        ASSERT_EQ(0, bron_set_external_dpll_engine(e, &engine.base)) << bron_last_error_message(e);
    }
    Budget budget;
    ASSERT_EQ(0, bron_set_termination_test(e, &Budget::past, &budget));
    ASSERT_FALSE(BRON_ERROR_TERM(bron_from_smtlib2(e, decls))) << bron_last_error_message(e);
    std::vector<std::vector<bron_term>> frames(1);
    std::vector<std::vector<std::string>> texts(1);
    std::vector<bron_term> assumed;
    std::vector<std::string> assumed_texts;
    int step = 0;
    for (Op const& o : s.ops) {
        ++step;
        int r = -2;
        switch (o.kind) {
        case 'a':
            frames.back().push_back(parse(e, o.text));
            texts.back().push_back(o.text);
            EXPECT_EQ(0, bron_assert_formula(e, frames.back().back()));
            break;
        case '+':
            EXPECT_EQ(0, bron_push_backtrack_point(e));
            frames.emplace_back();
            texts.emplace_back();
            break;
        case '-':
            EXPECT_EQ(0, bron_pop_backtrack_point(e));
            frames.pop_back();
            texts.pop_back();
            break;
        case 's':
            budget.start = std::clock();
            r = bron_solve(e);
            break;
        default: {
            assumed.clear();
            assumed_texts.clear();
            std::string text = o.text;
            for (std::size_t start = 0; start <= text.size();) {
                std::size_t end = std::min(text.find(';', start), text.size());
                assumed_texts.push_back(text.substr(start, end - start));
                assumed.push_back(parse(e, assumed_texts.back().c_str()));
                start = end + 1;
            }
            budget.start = std::clock();
            r = bron_solve_with_assumptions(e, assumed.data(), assumed.size());
        }
        }
        if (r == -2) {
            continue;
        }
        EXPECT_EQ(o.expect, r) << "step " << step;
        if (r != BRON_SAT) {
            continue;
        }
        bron_term t = bron_make_true(e);
        std::vector<bron_term> all = o.kind == 'A' ? assumed : std::vector<bron_term>();
        for (auto const& frame : frames) {
            all.insert(all.end(), frame.begin(), frame.end());
        }
        for (bron_term f : all) {
            EXPECT_EQ(t.ptr, bron_get_model_value(e, f).ptr) << "step " << step << ": " << bron_last_error_message(e);
        }
        if (judged.empty()) {
            continue;
        }
        std::string z3 = decls;
        for (auto const& frame : texts) {
            for (std::string const& f : frame) {
                z3 += "(assert " + f + ")";
            }
        }
        for (std::string const& a : o.kind == 'A' ? assumed_texts : std::vector<std::string>()) {
            z3 += "(assert " + a + ")";
        }
        for (char const* c : judged) {
            char* v = bron_to_smtlib2_term(e, bron_get_model_value(e, parse(e, c)));
            EXPECT_NE(nullptr, v) << "step " << step << ": " << c << ": " << bron_last_error_message(e);
            if (v != nullptr) {
                z3 += std::string("(assert (= ") + c + " " + v + "))";
                bron_free(v);
            }
        }
        EXPECT_EQ("sat", bron::test::run_z3(z3 + "(check-sat)")) << "step " << step << ": " << z3;
    }
    bron_destroy_env(e);
    plain_dpll_free(&engine);
}

// Every script on the built-in and the external engine, each with and
// without top-level propagation.
void run_in_every_mode(std::vector<Script> const& scripts, Options const& extra = {}, char const* decls = kDecls,
                       std::vector<char const*> const& judged = {})
{
    for (Script const& s : scripts) {
        for (int mode = 0; mode < 4; ++mode) {
            run(s, mode & 1, mode & 2, extra, decls, judged);
        }
    }
}

TEST(CApiIncrementalModels, LaterChecksKeepWhatEarlierOnesLeft)
{
    const int sat = BRON_SAT;
    const int unsat = BRON_UNSAT;
    const std::vector<Script> scripts = {
        // A unit the engine keeps at its level 0 after a check inside a
        // point was told to the theories inside that point only.
        {"fact found inside a popped point",
         {{'a', "(= a d)", 0},
          {'+', "", 0},
          {'s', "", sat},
          {'-', "", 0},
          {'a', "(not (= (f a) (f d)))", 0},
          {'s', "", unsat}}},
        {"fact found inside a popped point, sat",
         {{'a', "(= a d)", 0},
          {'+', "", 0},
          {'a', "(or (p a) (p b))", 0},
          {'s', "", sat},
          {'-', "", 0},
          {'a', "(= (p (f a)) (not (p (f d))))", 0},
          {'s', "", unsat}}},
        // The assumed atom's variable sits on b: a later fact must not
        // substitute b away from it.
        {"assumption atom before a defining fact",
         {{'A', "(= a b)", sat},
          {'a', "(or (p (f d)) (not (= d a)) (not (= c a)))", 0},
          {'a', "(= c b)", 0},
          {'s', "", sat},
          {'A', "(not (= a c))", sat},
          {'A', "(= a b)", sat}}},
        {"assumed atom then a fact on its constant",
         {{'A', "(p b)", sat}, {'a', "(= c b)", 0}, {'a', "(not (p c))", 0}, {'A', "(p b)", unsat}}},
        {"atom of a popped point then a fact on its constant",
         {{'+', "", 0},
          {'a', "(p (f b))", 0},
          {'s', "", sat},
          {'-', "", 0},
          {'a', "(= c b)", 0},
          {'a', "(not (p (f c)))", 0},
          {'s', "", sat},
          {'A', "(p (f b))", unsat}}},
        // (h x0) was an interface term in the first check only (equal to
        // -1 there): the arithmetic solver's stale value of it must not come
        // back in the second model, where x0 is 0 and (h x0) is free.
        {"application an older check made an interface term",
         {{'a', "(= (+ x1 x0) (- 1))", 0},
          {'a', "(not (= (h (h x0)) 0))", 0},
          {'A', "(>= (h (- 1)) 0)", sat},
          {'A', "(= x1 (- 1))", sat}}},
#if BRON_LINUX_BUILD
        // After a first check the search reaches a quotient by a term with
        // the equality that gives an if-then-else its value false: the
        // product model check took that negation as binding (and tried no
        // divisor of 1 or -1), so no point passed and the lemmas ran on.
        {"quotient by a term after an earlier check",
         {{'s', "", sat},
          {'a', "(< 0 (abs (div 15241578753238836750437433565526596567801 (- (- 9223372036854775808) x0))))", 0},
          {'s', "", sat}}},
        {"quotient by a term after an earlier check, then a choice",
         {{'a', "(or true q)", 0},
          {'s', "", sat},
          {'a', "(< 0 (abs (div 15241578753238836750437433565526596567801 (- (- 9223372036854775808) x0))))", 0},
          {'a', "(ite q true (= (< 0 (- 9223372036854775808)) true (<= x1 (- 9223372036854775808))))", 0},
          {'s', "", sat},
          {'s', "", sat}}},
#endif
    };
    run_in_every_mode(scripts);
}

TEST(CApiIncrementalModels, AssumptionsTakeThePreprocessingOfFormulas)
{
    const int sat = BRON_SAT;
    const int unsat = BRON_UNSAT;
    const std::vector<Script> scripts = {
        // The term-ITE of an assumption must be tied to its branches.
        {"ite in an assumption over substituted constants",
         {{'a', "(= x1 3)", 0}, {'a', "(= x0 3)", 0}, {'A', "(<= (ite q x0 x1) 1)", unsat}, {'s', "", sat}}},
        {"ite in an assumption whose atom a popped formula had",
         {{'+', "", 0},
          {'a', "(<= (ite q x0 x1) 1)", 0},
          {'s', "", sat},
          {'-', "", 0},
          {'a', "(= x1 3)", 0},
          {'a', "(= x0 3)", 0},
          {'A', "(<= (ite q x0 x1) 1)", unsat},
          {'A', "(not (<= (ite q x0 x1) 1))", sat}}},
        // An ITE assumed in an unsat check stays defined for later models.
        {"ite assumed in an unsat check, then a plain check",
         {{'A', "(= c d);(not q)", sat},
          {'A', "(not r);r;(= (ite (= b c) a c) d);q", unsat},
          {'s', "", sat}}},
        // An atom the formulas hold only positively, assumed false: the
        // model must follow the assumption, not the formulas' polarity.
        {"assumed atom against the polarity of the formulas",
         {{'+', "", 0},
          {'s', "", sat},
          {'+', "", 0},
          {'a', "(or (= c b) (p a) (not z))", 0},
          {'a', "(or (not (= d (f a))) (not q))", 0},
          {'a', "(not q)", 0},
          {'s', "", sat},
          {'A', "(not (p a));(not z)", sat}}},
    };
    run_in_every_mode(scripts);
}

// Free-input propagation replaced (bvslt v1 v0) by a fresh constant; a later
// fact substituted z by that atom, so the inputs came back only inside the
// substituted value, unseen by the pass, and the model reconstruction found
// them valued already: every model value failed ("term is not free").
TEST(CApiIncrementalModels, InputsFreedBeforeASubstitutionMentionsThem)
{
    BRON_REQUIRE_ORACLE("z3");
    const int sat = BRON_SAT;
    const int unsat = BRON_UNSAT;
    const std::vector<Script> scripts = {
        {"atom freed by an assumption",
         {{'A', "(bvsle v0 v1)", sat},
          {'a', "(= (bvsle v0 v1) z)", 0},
          {'A', "(not z)", sat},
          {'s', "", sat},
          {'A', "(bvslt v1 v0);z", unsat}}},
        {"atom freed by a formula",
         {{'a', "(or (bvsle v0 v1) q)", 0},
          {'s', "", sat},
          {'a', "(= (bvsle v0 v1) z)", 0},
          {'A', "(not z)", sat},
          {'a', "(not q)", 0},
          {'s', "", sat}}},
        {"input of a freed sum in a later value",
         {{'a', "(or (= (bvadd v0 #b0011) v1) q)", 0},
          {'s', "", sat},
          {'a', "(= (bvult v0 #b0010) z)", 0},
          {'A', "z;(not q)", sat}}},
    };
    run_in_every_mode(scripts, {{"preprocessor.free_input_propagation", "true"}}, kDecls, {"v0", "v1", "q", "z"});
}

// (h 0) and x0 share an EUF class apart from the numeral 0: unless the
// numeral argument and x0 are interface terms, arithmetic puts x0 at 0 unseen
// by EUF and (h x0) is (h 0). The assumed form comes through the normaliser
// ((h (- x0 x0)) is (h 0)).
TEST(CApiIncrementalModels, ClassValueOfATermArithmeticDoesNotShare)
{
    const std::vector<Script> scripts = {
        {"asserted", {{'a', "(= x0 (h 0))", 0}, {'a', "(= (h x0) 2)", 0}, {'s', "", BRON_SAT}}},
        {"assumed after normalising",
         {{'a', "(or (not z) (= (h (- 1)) (h (- 1))) (= a a))", 0},
          {'A', "(= (ite (<= x1 (- 1)) x0 x0) (h (- x0 x0)));(= (h (- x0 0)) 2);(= a (f a))", BRON_SAT}}},
    };
    for (char const* preprocessor : {"0", "2"}) {
        run_in_every_mode(
            scripts,
            {{"dpll.preprocessor.mode", preprocessor}, {"unsat_core_generation", "2"}, {"theory.arr.mode", "0"}});
    }
}

#if BRON_LINUX_BUILD
// A product's factor that is also an array read: the model the product check
// confirmed holds the read's value, not the linear relaxation's (which made
// x*y = 4 under x*y > 7), in both array solvers.
TEST(CApiIncrementalModels, ArrayReadFactorTakesTheCheckedProductValue)
{
    char const* const decls = "(declare-const a (Array Int Int))(declare-const x Int)(declare-const y Int)"
                              "(declare-const p Bool)";
    const std::vector<Script> scripts = {
        {"read equal to the factor",
         {{'a', "(= (ite p x y) (mod x 3))", 0},
          {'a', "(> (* x y) 7)", 0},
          {'a', "(= (select a 0) x)", 0},
          {'s', "", BRON_SAT}}},
        {"read as the factor",
         {{'a', "(= (ite p (select a 0) y) (mod (select a 0) 3))", 0},
          {'a', "(> (* (select a 0) y) 7)", 0},
          {'s', "", BRON_SAT}}},
    };
    for (char const* mode : {"0", "1"}) {
        run_in_every_mode(scripts, {{"theory.arr.mode", mode}}, decls);
    }
}
#endif

// With delayed alien equalities (array reads equal to an integer that the
// integer layer substitutes) the model is built while they hold, as in the
// check that found it; built without them, the reads parted from the integer
// and the model was refused.
TEST(CApiIncrementalModels, DelayedAlienEqualitiesHoldInTheModel)
{
    char const* const decls = "(declare-const i Int)(declare-const a (Array Int Int))(declare-const b (Array Int Int))";
    const std::vector<Script> scripts = {
        {"stores of one odd value",
         {{'a', "(not ((_ divisible 2) i))", 0}, {'a', "(= (store b 5 i) (store a 10 i))", 0}, {'s', "", BRON_SAT}}},
        {"and a read of the other array",
         {{'a', "(= (store b 5 i) (store a 10 i))", 0},
          {'s', "", BRON_SAT},
          {'+', "", 0},
          {'a', "(= (select a 5) (+ (select b 10) 2))", 0},
          {'s', "", BRON_UNSAT},
          {'-', "", 0},
          {'A', "(< i 0);(not ((_ divisible 3) i))", BRON_SAT}}},
    };
    run_in_every_mode(scripts, {{"theory.la.delay_alien", "true"}}, decls);
}

// Equalities of the point's div/mod terms follow from (= i1 i0) at the root,
// so the arithmetic solver takes them at level 0 and no backtracking pops
// them; the pop retracted their constraints while one stayed active.
TEST(CApiIncrementalModels, RootEqualitiesOfAPoppedPointLeaveTheSimplex)
{
    char const* const decls = "(declare-fun i0 () Int)(declare-fun i1 () Int)";
    const std::vector<Script> scripts = {
        {"div and mod of equal integers",
         {{'a', "(= i1 i0)", 0},
          {'s', "", BRON_SAT},
          {'+', "", 0},
          {'a', "(distinct 2 (ite (= 0 (ite (= 0 (ite (= 0 (ite (and (<= 0 (mod i0 3)) (= i0 (div i1 3))) 5 i1)) 0 7)) 1 0)) 0 i0))", 0},
          {'s', "", BRON_SAT},
          {'-', "", 0},
          {'s', "", BRON_SAT}}},
    };
    for (char const* delay : {"true", "false"}) {
        run_in_every_mode(scripts, {{"theory.la.delay_alien", delay}}, decls);
    }
}

// The preprocessor re-eliminates at the root while the theory lemmas are
// taken: a final round that brings no lemma but undoes the assignment must
// not end the search with the undone variables open.
TEST(CApiIncrementalModels, ReeliminationAfterTheLastLemmasSearchesOn)
{
    const std::vector<Script> scripts = {
        {"eager interface equality under an assumption",
         {{'a', "(and (bvslt v0 (k (ite (= a b) v1 #b0111))) (bvsle (bvnot v0) v1))", 0}, {'A', "q", BRON_SAT}}},
    };
    run_in_every_mode(scripts, {{"dpll.preprocessor.mode", "1"}, {"theory.interface_eq_policy", "1"}});
}

// An eager interface equality is assigned only by propagation through its
// bit-level definition. The second check eliminates the definition's inner
// variables, after which nothing propagates the equality: the search must
// still give it a value, or the model extension reads it open and breaks
// the saved clauses that mention it.
TEST(CApiIncrementalModels, EqualityLeftToAnEliminatedDefinitionIsDecided)
{
    const std::vector<Script> scripts = {
        {"assumption check, then a plain one",
         {{'a', "(= (not (= (f a) b)) (bvule (k v0) (bvor (ite q #b1111 #b0010) v0)))", 0},
          {'A', "(= (bvand v0 v1) #b1011)", BRON_SAT},
          {'s', "", BRON_SAT}}},
    };
    for (char const* blast : {"1", "2"}) {
        run_in_every_mode(scripts,
                          {{"dpll.preprocessor.mode", "1"},
                           {"theory.interface_eq_policy", "1"},
                           {"theory.bv.bit_blast_mode", blast}},
                          kDecls, {"v0", "v1", "q"});
    }
}

// Popping the point retracts the equation of a slack that is not basic: the
// tableau pivots it in, and the basic variable that leaves must no longer be
// repaired through a row (the next check read its missing row).
TEST(CApiIncrementalModels, VariableLeavingTheBasisOnRetractionIsNoLongerRepaired)
{
    char const* const decls =
        "(declare-sort U 0)(declare-fun f (U) U)(declare-fun g (U U) U)(declare-fun P (U) Bool)"
        "(declare-fun h (Int) Int)(declare-fun p0 () Bool)(declare-fun u0 () U)(declare-fun x0 () Int)"
        "(declare-fun p1 () Bool)(declare-fun u1 () U)(declare-fun x1 () Int)";
    const std::vector<Script> scripts = {
        {"slack retracted on pop",
         {{'a', "(not (>= (h (ite (= u1 u0) x1 (- 1))) (ite (not (= u1 u1)) (+ x0 x0) (ite (<= x1 (- 1)) 0 3))))", 0},
          {'a', "(= (* 2 (+ 2 x1)) 2)", 0},
          {'A', "(>= 2 (ite (not p1) 1 (+ x1 2)));(< (- (+ x0 x1) (+ x0 x0)) x1)", BRON_SAT},
          {'a', "(and (or (>= (+ (h x0) (+ x0 x0)) (- 2)) (= u0 u1)) (not p1))", 0},
          {'a', "(or p1 (<= x0 (ite (<= x1 2) x1 x1)))", 0},
          {'A', "(not (P u1))", BRON_SAT},
          {'+', "", 0},
          {'a', "(< (ite (<= x0 1) (ite (not p0) x1 x0) (* (- 1) x0)) x0)", 0},
          {'A', "(not (= (f (g u1 u1)) u0));(P (g u1 u0));(not p1)", BRON_UNSAT},
          {'-', "", 0},
          {'s', "", BRON_SAT}}},
    };
    run_in_every_mode(scripts, {{"preprocessor.partial_nnf_conversion", "true"}}, decls);
}

// A pop frees the numbers of the arithmetic terms told inside the point; the
// next new term took one with the value its old term (a real) had, and as an
// integer in no constraint kept it: the array model got 1/2 for an index.
TEST(CApiIncrementalModels, FreedArithmeticNumberStartsFromZero)
{
    char const* const decls = "(declare-fun A0 () (Array Int Int))(declare-fun x1 () Int)(declare-fun x2 () Int)"
                              "(declare-fun r0 () Real)(declare-fun r1 () Real)";
    const std::vector<Script> scripts = {
        {"integer index after a popped assumption over reals",
         {{'a', "(= (>= (- 2) (select (store A0 x1 3) (- 3))) (not (<= (select A0 2) (* 2 (- 3 x1)))))", 0},
          {'+', "", 0},
          {'A', "(= (ite (not (<= x2 2)) (* 2.0 r1) r1) r0)", BRON_SAT},
          {'-', "", 0},
          {'s', "", BRON_SAT},
          {'a', "(< 2 (- (select A0 3) (select A0 x2)))", 0},
          {'s', "", BRON_SAT}}},
    };
    for (Script const& s : scripts) {
        for (char const* split : {"false", "true"}) {
            for (char const* mode : {"0", "1"}) {
                run(s, false, true, {{"theory.la.split_rat_eq", split}, {"theory.arr.mode", mode}}, decls);
            }
        }
    }
}

// The pop retracts the bound on x1 and the arithmetic solver forgets x1's
// value alone, so its maps of values and of bounds differ in size: each model
// built afterwards (the array engine builds one at every complete check)
// doubled both, and the last check never ended.
TEST(CApiIncrementalModels, ModelsAfterARetractedBoundTakeNoMoreRoom)
{
    char const* const decls = "(declare-fun k ((_ BitVec 4)) (_ BitVec 4))(declare-fun x0 () Int)(declare-fun x1 () Int)"
                              "(declare-fun b0 () (_ BitVec 4))(declare-fun b1 () (_ BitVec 4))"
                              "(declare-fun A0 () (Array Int Int))(declare-fun A1 () (Array Int Int))";
    const std::vector<Script> scripts = {
        {"array equality after a popped point",
         {{'a', "(or (= (k b0) #b1110) (= 1 x0))", 0},
          {'+', "", 0},
          {'a', "false", 0},
          {'A', "(= x1 4);(= A1 ((as const (Array Int Int)) 1))", BRON_UNSAT},
          {'-', "", 0},
          {'s', "", BRON_SAT},
          {'A', "(bvslt b1 (k b1))", BRON_SAT},
          {'A', "(= A1 A0)", BRON_SAT}}},
    };
    for (char const* mode : {"0", "1"}) {
        SCOPED_TRACE(std::string("theory.arr.mode=") + mode);
        run_in_every_mode(scripts, {{"theory.arr.mode", mode}, {"theory.interface_eq_policy", "1"}}, decls);
    }
}

// The assumed equality is told inside the point, and the graph has dropped
// its node by the pop: the pop must still retract it, or the equality the
// graph makes again later is implied with no variable in the search (under
// cores, which the external engine does not serve).
TEST(CApiIncrementalModels, AssumedAtomOfAPoppedPointIsNoLongerImplied)
{
    char const* const decls =
        "(declare-fun p0 () Bool)(declare-fun r0 () Real)(declare-fun p1 () Bool)(declare-fun r1 () Real)";
    const std::vector<Script> scripts = {
        {"assumed equality after an unsat answer, then a pop",
         {{'a',
           "(and (and (ite p0 p1 p0) p1) (or (= (+ (ite (not p0) r0 0.0) r0) (/ 1 2)) (< (ite (not p1) (* 2.0 r1) r1) "
           "(ite p0 (ite p0 r0 r1) 0.0))))",
           0},
          {'a',
           "(and (or (ite p0 p1 p0) (< (ite p1 (* (/ 1 3) (- 3.0)) (* 2.0 r0)) 1.0)) (or (< (ite p0 r0 r1) (+ r1 "
           "(ite p0 r1 1.0))) (= r1 r0)))",
           0},
          {'+', "", 0},
          {'+', "", 0},
          {'a', "(or (not (<= (* (/ 1 3) (+ r0 r0)) r0)) (= (< 0.0 (ite p1 r0 (/ 1 2))) (<= r1 (- 3.0))))", 0},
          {'s', "", BRON_UNSAT},
          {'A', "(not (= (* (/ 1 3) r0) (* 2.0 r0)))", BRON_UNSAT},
          {'-', "", 0},
          {'s', "", BRON_SAT}}},
    };
    for (Script const& s : scripts) {
        for (char const* cores : {"1", "2"}) {
            for (bool propagation : {false, true}) {
                run(s, false, propagation, {{"unsat_core_generation", cores}}, decls);
            }
        }
    }
}

// A congruence lemma of g(u0, u0) against g(u1, u1) named u0 = u1 once per
// argument: the engine watched the same literal twice and stopped.
TEST(CApiIncrementalModels, CongruenceLemmaOfRepeatedArgumentsUnderAssumptions)
{
    char const* const decls = "(declare-sort U 0)(declare-fun f (U) U)(declare-fun g (U U) U)(declare-fun p0 () Bool)"
                              "(declare-fun p1 () Bool)(declare-fun u0 () U)(declare-fun u1 () U)";
    const std::vector<Script> scripts = {
        {"repeated argument equality",
         {{'a', "(or (or (= (f u0) u1) (= u0 (f u0))) (or (= (g (g u1 u0) u1) u0) p1))", 0},
          {'A', "(= u0 (ite (not p0) u1 u1))", BRON_SAT},
          {'A',
           "(= (ite p1 (ite p1 u0 u1) (g u0 u0)) (ite p0 (f u0) u0));"
           "(= (ite (not p0) u0 (g u1 u1)) (ite (= u0 u1) (ite (= u0 u0) u1 u0) (f u1)))",
           BRON_SAT}}},
    };
    for (Script const& s : scripts) {
        run(s, false, false, {{"theory.euf.dyn_ack", "2"}, {"preprocessor.simplification", "0"}}, decls);
    }
}

// The lemmas-on-demand array engine splits on an array equality with the
// lemma (x or not x). Taken as a subsumer by the SAT-level preprocessor
// (core labels made the formula's clauses long enough to be candidates), it
// strengthened (not x, ...) to drop not x, and the last check answered unsat.
TEST(CApiIncrementalModels, SplitLemmaStrengthensNothing)
{
    Script const split{"array equality split after two checks under assumptions",
                       {{'A', "(= (F B) 0)", BRON_SAT},
                        {'A', "(distinct k (F A))", BRON_SAT},
                        {'a', "(= (= B A) (not (= (store A j i) A)))", 0},
                        {'s', "", BRON_SAT}}};
    for (char const* mode : {"1", "2"}) {
        SCOPED_TRACE(std::string("dpll.preprocessor.mode=") + mode);
        run_in_every_mode({split},
                          {{"dpll.preprocessor.mode", mode}, {"unsat_core_generation", "3"}, {"theory.arr.mode", "1"}},
                          "(declare-fun i () Int)(declare-fun j () Int)(declare-fun k () Int)"
                          "(declare-fun A () (Array Int Int))(declare-fun B () (Array Int Int))"
                          "(declare-fun F ((Array Int Int)) Int)",
                          {"i", "j", "k", "A", "B"});
    }
}

// The first check splits the interface equality (= (f y) 2) into two
// inequalities, which the integer layer leaves out as split atoms; the
// second assumes one of them, (>= (f y) 2), and the layer's model still left
// it out: (f y) = 1 (invalid model).
TEST(CApiIncrementalModels, AssumedSplitAtomBindsTheIntegerModel)
{
    Script const assumed{"assumption on a split atom",
                         {{'a', "(or (= (mod x 3) y) (= (g x 2) 0) (>= x (f y)))", 0},
                          {'A', "(= x (- 1))", BRON_SAT},
                          {'A', "(>= (f y) 2)", BRON_SAT}}};
    run_in_every_mode({assumed}, {{"theory.la.laz_equality_elimination", "false"}},
                      "(declare-fun x () Int)(declare-fun y () Int)(declare-fun f (Int) Int)"
                      "(declare-fun g (Int Int) Int)",
                      {"x", "y", "(f y)", "(g x 2)"});
}

// The integer layer splits a form that two derived bounds pin to a constant
// once, as the same split again changes nothing. The lemma of that split
// goes when the point it was made under pops, but its record stayed: the same
// check under a later point never split the pin again, and the splits walked
// the floors over r0 outward (seeds 2, 3 and 6 past 8 s of CPU in the second
// check, where each check takes a fraction of a second).
TEST(CApiIncrementalModels, PinnedBoundsSplitAgainAfterItsPointPops)
{
    char const* const decls = "(declare-fun r0 () Real)(declare-fun x0 () Int)(declare-fun x1 () Int)";
    char const* const formulas[] = {
        "(is_int (+ (* (/ 1.0 3.0) r0) (* 2.0 (to_real x1))))",
        "(is_int (* 3.0 r0))",
        "(not (is_int (+ (* (/ 1.0 3.0) (to_real x1)) (* 2.0 r0))))",
        "(or (not (= (mod (+ (* 1 x0) (- 1)) 3) 1)) (not (<= (+ (* 3 x0) (* (- 1) x1)) (+ (* 3 (to_int (+ (* (- "
        "1.0) r0) (- 2.0)))) 3))))",
        "(= (mod (+ (* 3 (to_int (* (/ 1.0 3.0) r0))) (- 1)) 4) 1)",
        "(or (= (div (+ (* 1 (to_int (+ (* (/ 1.0 3.0) r0) (* 1.0 r0) (- (/ 1.0 3.0))))) (* 3 x1)) 3) (* 2 x1)) (= "
        "x1 (to_int (* 2.0 (to_real x0)))))",
        "(= (div (+ (* 3 x1) (* (- 1) (to_int (+ (* (/ 1.0 3.0) r0) (* (/ 1.0 3.0) r0) (/ 5.0 2.0))))) 2) (* 1 x0))",
    };
    Script again{"the same floor windows in three points one after the other", {}};
    for (int point = 0; point < 3; ++point) {
        again.ops.push_back({'+', "", 0});
        for (char const* f : formulas) {
            again.ops.push_back({'a', f, 0});
        }
        again.ops.push_back({'s', "", BRON_SAT});
        again.ops.push_back({'-', "", 0});
    }
    for (char const* seed : {"2", "3", "6"}) {
        SCOPED_TRACE(std::string("random_seed=") + seed);
        run_in_every_mode({again}, {{"random_seed", seed}}, decls, {"r0", "x0", "x1"});
    }
}

// is_int(r1) ties r1 to its floor, and the integer layer tests the rows of
// such equalities, reduced in stack order, over the integers: with r1 = -5
// the combination reads floor(r1) = -5 and its test was kept under the ids
// of the equalities. The next check puts r1 = 1 in the place of r1 = -5: the
// combination was rebuilt under the same id, and the kept system still read
// floor(r1) = -5, so the check answered unsat (a lemma that r1 = 1 is no
// integer).
TEST(CApiIncrementalModels, CombinationRebuiltAfterAnotherRowIsTestedAgain)
{
    char const* const f = "(ite (is_int r1) (<= r0 0) (ite (> 0 x2) true (is_int (ite (is_int r0) 0 r0))))";
    Script const assumed{"the second value assumed",
                         {{'a', f, 0}, {'A', "(= r1 (- 5))", BRON_SAT}, {'A', "(= r1 1)", BRON_SAT}}};
    Script const asserted{"the second value asserted under a point",
                          {{'a', f, 0},
                           {'A', "(= r1 (- 5))", BRON_SAT},
                           {'s', "", BRON_SAT},
                           {'+', "", 0},
                           {'a', "(= r1 1)", 0},
                           {'s', "", BRON_SAT}}};
    run_in_every_mode({assumed, asserted}, {}, "(declare-fun x2 () Int)(declare-fun r0 () Real)(declare-fun r1 () Real)",
                      {"x2", "r0", "r1"});
}

TEST(CApiIncrementalModels, ConstantArraysOverBitVectorIndices)
{
    // k writes change at most k cells. Over 8-bit indices two writes leave
    // cells where linked constant arrays agree: after a first check the
    // lemma for it was missing (wrong sat, a model that failed). Over a 1-bit
    // index two writes may cover both cells, so the constants may differ.
    const int sat = BRON_SAT;
    const int unsat = BRON_UNSAT;
    char const* const decls = "(declare-fun v3 () (_ BitVec 4))(declare-fun v4 () (_ BitVec 4))"
                              "(declare-fun x () (_ BitVec 4))(declare-fun v6 () (_ BitVec 8))"
                              "(declare-fun a8 () (Array (_ BitVec 8) (_ BitVec 4)))"
                              "(declare-fun b () (Array (_ BitVec 1) (_ BitVec 4)))";
    const std::vector<Script> scripts = {
        {"constants linked by two writes over 8-bit indices",
         {{'a', "(= (store a8 #x79 #x5) (store ((as const (Array (_ BitVec 8) (_ BitVec 4))) v4) v6 v3))", 0},
          {'s', "", sat},
          {'a', "(= a8 ((as const (Array (_ BitVec 8) (_ BitVec 4))) #xe))", 0},
          {'s', "", sat},
          {'A', "(= v3 v4)", unsat},
          {'a', "(= v3 v4)", 0},
          {'s', "", unsat}}},
        {"two writes cover a 1-bit index",
         {{'a', "(= b (store (store ((as const (Array (_ BitVec 1) (_ BitVec 4))) v3) #b0 x) #b1 x))", 0},
          {'s', "", sat},
          {'a', "(= b ((as const (Array (_ BitVec 1) (_ BitVec 4))) v4))", 0},
          {'a', "(not (= v3 v4))", 0},
          {'s', "", sat},
          {'A', "(not (= x v4))", unsat}}},
    };
    for (char const* mode : {"0", "1"}) {
        SCOPED_TRACE(std::string("theory.arr.mode=") + mode);
        run_in_every_mode(scripts, {{"theory.arr.mode", mode}}, decls);
    }
}

// Theory combination compared the models of the first complete check on a
// full assignment; the check after it moved them and the answer took the
// moved ones, on which the solvers disagreed (one function application, two
// values). The lazy bit-vector engine solved anew with the bits of the eager
// equalities, and came back with v1 = 15, where (bvor v0 v1) and the concat
// are both 15; the integer layer took the main simplex's values instead of
// its own, with x1 = -1 while EUF kept (h x1) and (h -1) apart.
TEST(CApiIncrementalModels, ModelsTheLastCompleteCheckLeftAgree)
{
    const int sat = BRON_SAT;
    const std::vector<std::pair<Script, Options>> cases = {
        {{"lazy bit-vector engine solving anew",
          {{'a', "(bvult #b1101 (k (bvor v0 v1)))", 0},
           {'a', "(bvslt #b0000 (k (concat #b11 ((_ extract 3 2) v1))))", 0},
           {'s', "", sat}}},
         {{"theory.bv.eager", "false"}, {"theory.interface_eq_policy", "1"}, {"theory.bv.bit_blast_mode", "2"}}},
        {{"integer layer taking the simplex's values",
          {{'a',
            "(= (not (= (h (* (- 2) x0)) (* (- 2) (- 2)))) (or (= (bvor (concat ((_ extract 1 0) v0) "
            "((_ extract 3 2) #b0110)) (k v1)) #b0000) (not (ite q q q))))",
            0},
           {'s', "", sat},
           {'A',
            "(= a (f a));(= a (f a));(bvule (ite (not (<= x1 2)) #b1101 #b1110) (ite (<= x0 1) (bvxor #b1001 v0) v1))",
            sat},
           {'A',
            "(not (p (f a)));(= (ite (not (<= x1 2)) (h (- 1)) (ite (not (<= x0 (- 2))) x1 0)) "
            "(ite (<= x1 (- 1)) (h x1) x0))",
            sat}}},
         {{"theory.bv.eager", "false"}, {"preprocessor.partial_nnf_conversion", "true"}}},
    };
    for (auto const& c : cases) {
        run_in_every_mode({c.first}, c.second);
    }
}

// With a ghost filter (model minimization, ghost filtering), and always on
// the external engine, the clauses the eager bit-vector solver sent inside a
// point for a formula asserted below it were guarded by the innermost point
// and went with its pop; the solver does not send them again, and the check
// after the pop answered sat.
TEST(CApiIncrementalModels, LemmasOfFormulasBelowAPointOutliveItsPop)
{
    const std::vector<Script> scripts = {
        {"check inside the point",
         {{'a', "(= v0 (bvnot (bvand #b0001 v0)))", 0},
          {'+', "", 0},
          {'s', "", BRON_UNSAT},
          {'-', "", 0},
          {'s', "", BRON_UNSAT}}},
        {"check under assumptions inside the point",
         {{'a', "(bvult v1 (bvand v0 #b0011))", 0},
          {'+', "", 0},
          {'a', "r", 0},
          {'A', "(= v1 #b0011)", BRON_UNSAT},
          {'-', "", 0},
          {'A', "(= v1 #b0011)", BRON_UNSAT},
          {'s', "", BRON_SAT}}},
    };
    for (char const* filter : {"", "dpll.minimize_model", "dpll.ghost_filtering", "dpll.allsat_minimize_model"}) {
        for (char const* blast : {"1", "2"}) {
            SCOPED_TRACE(std::string(filter) + " theory.bv.bit_blast_mode=" + blast);
            Options options = {{"theory.bv.bit_blast_mode", blast}};
            if (filter[0] != '\0') {
                options.push_back({filter, "true"});
            }
            run_in_every_mode(scripts, options);
        }
    }
}

// Inprocessing runs at the root while points are open. A clause of the
// outer formulas subsumed by a lemma guarded by the inner point was parked at
// the root, not under the point, so the pop left it out for good and the last
// check answered sat with the first formula false.
TEST(CApiIncrementalModels, ClauseSubsumedUnderAPointComesBackAtItsPop)
{
    char const* const decls = "(declare-sort I 0)(declare-fun a () (Array I Int))(declare-fun b () (Array I Int))"
                              "(declare-fun c () (Array I Int))(declare-fun i () I)(declare-fun j () I)"
                              "(declare-fun k () I)(declare-fun d () Int)(declare-fun e () Int)"
                              "(declare-fun p () Bool)(declare-fun q () Bool)(declare-fun x () Int)"
                              "(declare-fun f ((Array I Int)) Int)(declare-fun g (Int) I)";
    const std::vector<Script> scripts = {
        {"lemma under a point subsumes an outer clause",
         {{'a', "(= (ite (= (select c j) 3) (ite (= j i) d 3) 0) (select (store c k e) j))", 0},
          {'a', "(= j k)", 0},
          {'a', "(= a c)", 0},
          {'A', "q", BRON_SAT},
          {'+', "", 0},
          {'a', "(ite (= (ite (ite (= x (f a)) (= k i) (= i k)) 3 (select a j)) (+ d (+ e d))) (= k i) (not q))", 0},
          {'a', "(and (= (ite (not (= (select a j) (select a j))) (g e) i) j) (not (= e 0)))", 0},
          {'A',
           "p;(not (= (ite (or (= e (select a i)) (<= (ite (= a (store c j d)) x x) d)) j i) k));"
           "(= (ite (= (ite (= (select c i) (+ e e)) i j) k) (select c i) (select a i)) (+ (select a i) (select c k)))",
           BRON_UNSAT},
          {'-', "", 0},
          {'a',
           "(ite (or (not (<= (+ 1 d) (select a i))) (and (= a (store c k e)) (= (store b i x) (store a k 2)))) "
           "(<= (select (ite (= j i) b c) (g x)) 1) "
           "(= e (select (ite (= i (ite (= (store a i (- 2)) b) k k)) c b) j)))",
           0},
          {'A', "(= e 2)", BRON_UNSAT}}},
    };
    run_in_every_mode(
        scripts, {{"dpll.minimize_model", "true"}, {"dpll.preprocessor.mode", "2"}, {"unsat_core_generation", "2"}},
        decls);
}

// Ghost filtering keeps from the theories a ghost that a learnt clause
// propagated: here the encoding atom d = (ite (<= e 0) 1 d), false after a
// conflict. Its value in the model was the search's alone, against the
// theories' values (d = 1 there), and the model was refused ("invalid
// model"); the atom takes the value their model gives it. Search seeds from
// 6 on met it.
TEST(CApiIncrementalModels, GhostFilteredAtomsTakeTheTheoriesValues)
{
    char const* const decls = "(declare-fun j () Int)(declare-fun d () Int)(declare-fun e () Int)";
    const std::vector<Script> scripts = {
        {"encoding atom of a nested term-ite", {{'a', "(= d (ite (<= 0 j) (ite (<= e 0) 1 d) d))", 0}, {'s', "", BRON_SAT}}},
    };
    for (int seed = 1; seed <= 12; ++seed) {
        std::string const s = std::to_string(seed);
        SCOPED_TRACE("random_seed=" + s);
        for (int mode = 0; mode < 4; ++mode) {
            run(scripts[0], mode & 1, mode & 2, {{"dpll.ghost_filtering", "true"}, {"random_seed", s.c_str()}}, decls);
        }
    }
}

// Arithmetic ignores a false equality that occurs only positively. A
// theory conflict's clause gave d = (ite (<= e 0) 1 d) its negative sign
// while the atom stayed false, and the external engine, which need not
// assign it again, answered sat with d and the ite equal in arithmetic
// ("invalid model"); the split is now asked for at the complete check.
TEST(CApiIncrementalModels, EqualityMadeImpureWhileFalseIsSplit)
{
    char const* const decls = "(declare-fun j () Int)(declare-fun d () Int)(declare-fun e () Int)"
                              "(declare-fun x () Int)(declare-fun y () Int)";
    const std::vector<Script> scripts = {
        {"encoding atom of a nested term-ite", {{'a', "(= d (ite (<= 0 j) (ite (<= e 0) 1 d) d))", 0}, {'s', "", BRON_SAT}}},
        {"inside a point, then again after its pop",
         {{'a', "(<= 0 x)", 0},
          {'+', "", 0},
          {'a', "(= d (ite (<= 0 j) (ite (<= e 0) 1 d) d))", 0},
          {'s', "", BRON_SAT},
          {'-', "", 0},
          {'a', "(or (= x y) (= d (ite (<= e x) y d)))", 0},
          {'s', "", BRON_SAT},
          {'A', "(not (= x y))", BRON_SAT}}},
    };
    for (char const* filter : {"", "dpll.ghost_filtering"}) {
        SCOPED_TRACE(filter);
        Options options;
        if (filter[0] != '\0') {
            options.push_back({filter, "true"});
        }
        run_in_every_mode(scripts, options, decls, {"j", "d", "e", "x", "y"});
    }
}

// Pure literal filtering keeps a false atom that occurs only positively from
// the theories. A theory conflict's clause gave y = (ite (= e 0) y (f y)) its
// negative sign while it stayed false, and the external engine, which need
// not assign it again, answered sat on theories that had put the two sides
// together ("invalid model"): the complete check now tells them the literal.
TEST(CApiIncrementalModels, PureFilteredLiteralMadeImpureIsTold)
{
    char const* decls = "(declare-fun j () Int)(declare-fun d () Int)(declare-fun e () Int)(declare-fun y () Int)"
                        "(declare-fun f (Int) Int)";
    const std::vector<Script> scripts = {
        {"encoding atom of a term-ite over an application",
         {{'a', "(<= (ite (= e 0) y (f y)) y)", 0}, {'s', "", BRON_SAT}}},
        {"encoding atom of a nested term-ite", {{'a', "(= d (ite (<= 0 j) (ite (<= e 0) 1 d) d))", 0}, {'s', "", BRON_SAT}}},
        {"inside a point, then after its pop",
         {{'a', "(<= 0 j)", 0},
          {'+', "", 0},
          {'a', "(<= (ite (= e 0) y (f y)) y)", 0},
          {'s', "", BRON_SAT},
          {'-', "", 0},
          {'a', "(or (= j y) (<= (ite (= e j) y (f y)) y))", 0},
          {'s', "", BRON_SAT},
          {'A', "(not (= j y))", BRON_SAT}}},
    };
    run_in_every_mode(scripts, {{"theory.pure_literal_filtering", "true"}}, decls, {"j", "d", "e", "y", "(f y)"});
}

// Model minimisation left theory atoms open: the solvers had built their
// values on the whole assignment, and a bit read back as 0 where they had it
// 1 (the witness of two different arrays over a 1-bit index) made the model
// query fail with "invalid model". Constants inside theory terms and plain
// Boolean structure are in the table too.
TEST(CApiIncrementalModels, MinimisedModelsKeepWhatTheTheoriesRead)
{
    const int sat = BRON_SAT;
    char const* const decls = "(declare-fun i0 () (_ BitVec 1))(declare-fun i2 () (_ BitVec 1))"
                              "(declare-fun v0 () (_ BitVec 4))(declare-fun v1 () (_ BitVec 4))"
                              "(declare-fun x0 () Int)(declare-fun q () Bool)(declare-fun r () Bool)"
                              "(declare-fun a1 () (Array (_ BitVec 1) (_ BitVec 3)))"
                              "(declare-fun a2 () (Array (_ BitVec 1) (_ BitVec 3)))";
    const std::vector<Script> scripts = {
        {"arrays apart over a 1-bit index",
         {{'a', "(= #b011 (select a1 #b0))", 0}, {'a', "(not (or (= a2 a1) (= i0 i2)))", 0}, {'s', "", sat}}},
        {"constants inside theory terms",
         {{'a', "(or q r (bvult v0 v1))", 0},
          {'a', "(= (ite q v0 v1) (bvadd v0 #b0001))", 0},
          {'a', "(distinct (ite r x0 1) (ite q 2 x0))", 0},
          {'s', "", sat},
          {'A', "(not (= (select a2 i0) (select a1 i2)))", sat}}},
    };
    for (char const* eager : {"true", "false"}) {
        SCOPED_TRACE(std::string("theory.bv.eager=") + eager);
        run_in_every_mode(scripts, {{"dpll.minimize_model", "true"}, {"theory.bv.eager", eager}}, decls);
    }
}

// An extensionality lemma the assignment already satisfied (two constant
// arrays of different elements) was dropped but counted, and the array check
// of the lazy-axiom engine passed over the next pair: a0, kept apart from
// const(e0), came out equal to it. Small batches of interface equalities
// reached that check last.
TEST(CApiIncrementalModels, SatisfiedArrayLemmaLeavesTheRestChecked)
{
    char const* const decls = "(declare-fun i1 () (_ BitVec 1))(declare-fun e0 () (_ BitVec 1))"
                              "(declare-fun e1 () (_ BitVec 1))(declare-fun e2 () (_ BitVec 1))"
                              "(declare-fun a0 () (Array (_ BitVec 1) (_ BitVec 1)))";
    const std::vector<Script> scripts = {
        {"array apart from a constant one",
         {{'a',
           "(= (store (store ((as const (Array (_ BitVec 1) (_ BitVec 1))) #b0) i1 e1) #b1 "
           "(ite (= ((as const (Array (_ BitVec 1) (_ BitVec 1))) e0) a0) e2 #b1)) "
           "((as const (Array (_ BitVec 1) (_ BitVec 1))) e1))",
           0},
          {'s', "", BRON_SAT},
          {'A', "(= e0 (select a0 i1))", BRON_SAT}}},
    };
    for (char const* batch : {"1", "2", "3", "100"}) {
        SCOPED_TRACE(std::string("theory.interface_eq_batch_size=") + batch);
        run_in_every_mode(scripts, {{"theory.arr.mode", "0"}, {"theory.interface_eq_batch_size", batch}}, decls);
    }
}

// An array constant defined by cases, (= a0 (ite c (store a1 3 x0) a1)), is
// eliminated by top-level propagation and rebuilt from its definition. The
// model walked into the branch taken and valued the write, but the class of
// the definition by cases kept a constant array of its own: with c true, a0
// came out equal to a1 (or the query failed with "invalid model"). z3 judges
// the constants' values.
TEST(CApiIncrementalModels, ArrayDefinedByCasesTakesTheBranchValue)
{
    BRON_REQUIRE_ORACLE("z3");
    std::string const decls = "(declare-fun x0 () Int)(declare-fun x1 () Int)(declare-fun q () Bool)"
                              "(declare-fun a0 () (Array Int Int))(declare-fun a1 () (Array Int Int))";
    char const* const constants[] = {"x0", "x1", "q", "a0", "a1"};
    std::vector<std::vector<std::string>> const cases = {
        {"(= a0 (ite (<= x0 x1) (store a1 3 x0) a1))"},
        {"(= a0 (ite (= (= (<= x0 0) (<= x0 x1)) q) (store a1 3 x0) a1))"},
        {"q", "(= a0 (ite (= (= (ite (<= x0 0) q false) (<= x0 x1)) q) (store a1 3 x0) a1))"},
        {"(= a0 (ite (<= x0 x1) (ite q (store a1 3 x0) (store a1 4 x1)) a1))"},
        {"(not (<= x0 x1))", "(= a0 (ite (<= x0 x1) a1 (store (store a1 3 x0) x1 7)))"},
    };
    for (auto const& texts : cases) {
        for (char const* propagation : {"true", "false"}) {
            SCOPED_TRACE(texts.back() + " toplevel_propagation=" + propagation);
            bron_config cfg = bron_create_config();
            ASSERT_EQ(0, bron_set_option(cfg, "model_generation", "true"));
            ASSERT_EQ(0, bron_set_option(cfg, "preprocessor.toplevel_propagation", propagation));
            bron_env e = bron_create_env(cfg);
            bron_destroy_config(cfg);
            ASSERT_FALSE(BRON_ERROR_TERM(bron_from_smtlib2(e, decls.c_str()))) << bron_last_error_message(e);
            std::string z3 = decls;
            for (std::string const& t : texts) {
                EXPECT_EQ(0, bron_assert_formula(e, parse(e, t.c_str())));
                z3 += "(assert " + t + ")";
            }
            ASSERT_EQ(BRON_SAT, bron_solve(e));
            for (char const* c : constants) {
                char* v = bron_to_smtlib2_term(e, bron_get_model_value(e, parse(e, c)));
                ASSERT_NE(nullptr, v) << c << ": " << bron_last_error_message(e);
                z3 += std::string("(assert (= ") + c + " " + v + "))";
                bron_free(v);
            }
            EXPECT_EQ("sat", bron::test::run_z3(z3 + "(check-sat)")) << z3;
            bron_destroy_env(e);
        }
    }
}

// A term no formula holds, an if-then-else whose condition is an equality of
// two arrays, is valued before the arrays are: the condition was fixed true
// while its arguments were free, and the arrays' later values made it false
// (the ite answered its then-branch), or made the model invalid ("invalid
// model"). Two arrays over an uninterpreted index sort that differ in their
// defaults differ, as the array solver takes that sort. z3 judges every value
// asked, abstract values as distinct constants.
TEST(CApiIncrementalModels, FreshArrayEqualityIsDecidedByTheArraysValues)
{
    BRON_REQUIRE_ORACLE("z3");
    std::string const decls = "(declare-sort I 0)(declare-fun a () (Array I I))(declare-fun b () (Array I I))"
                              "(declare-fun c () (Array I I))(declare-fun i () I)(declare-fun j () I)"
                              "(declare-fun k () I)(declare-fun d () I)(declare-fun e () I)";
    struct Case {
        std::vector<std::string> assertions;
        std::string assumed;
        std::vector<std::string> asked; // in this order, the fresh term first
    };
    std::vector<Case> const cases = {
        {{},
         "(not (= (select a (select a k)) (select (ite (= a (store a j i)) c a) j)))",
         {"(ite (= (store b i e) (store c j d)) d k)", "a", "k", "j", "i", "c", "b", "e", "d"}},
        {{"(= e (ite (= (store ((as const (Array I I)) d) j (select c k)) b) d (select c j)))"},
         "",
         {"e", "b", "c", "d", "j", "k"}},
    };
    std::regex const abstract("@[A-Za-z0-9_]+");
    for (Case const& c : cases) {
        SCOPED_TRACE(c.asked.front());
        bron_config cfg = bron_create_config();
        ASSERT_EQ(0, bron_set_option(cfg, "model_generation", "true"));
        bron_env e = bron_create_env(cfg);
        bron_destroy_config(cfg);
        ASSERT_FALSE(BRON_ERROR_TERM(bron_from_smtlib2(e, decls.c_str()))) << bron_last_error_message(e);
        std::string facts;
        for (std::string const& f : c.assertions) {
            EXPECT_EQ(0, bron_assert_formula(e, parse(e, f.c_str())));
            facts += "(assert " + f + ")";
        }
        if (c.assumed.empty()) {
            ASSERT_EQ(BRON_SAT, bron_solve(e));
        } else {
            bron_term a = parse(e, c.assumed.c_str());
            ASSERT_EQ(BRON_SAT, bron_solve_with_assumptions(e, &a, 1));
            facts += "(assert " + c.assumed + ")";
        }
        std::set<std::string> names;
        for (std::string const& t : c.asked) {
            char* v = bron_to_smtlib2_term(e, bron_get_model_value(e, parse(e, t.c_str())));
            ASSERT_NE(nullptr, v) << t << ": " << bron_last_error_message(e);
            std::string value = v;
            bron_free(v);
            for (std::sregex_iterator m(value.begin(), value.end(), abstract), end; m != end; ++m) {
                names.insert("abs" + m->str().substr(1));
            }
            facts += "(assert (= " + t + " " + std::regex_replace(value, abstract, "abs$&") + "))";
        }
        std::string z3 = decls;
        for (std::string const& n : names) {
            z3 += "(declare-const " + n + " I)";
        }
        if (names.size() > 1) {
            z3 += "(assert (distinct";
            for (std::string const& n : names) {
                z3 += " " + n;
            }
            z3 += "))";
        }
        z3 = std::regex_replace(z3 + facts, std::regex("abs@"), "abs");
        EXPECT_EQ("sat", bron::test::run_z3(z3 + "(check-sat)")) << z3;
        bron_destroy_env(e);
    }
}

// The cardinality check repairs the model of a rounding-mode variable to its
// value then (r3 is RTP); the complete check that follows searches the lazy
// floating-point solver again and finds r3 = RTN, yet the model kept RTP, under
// which the last assertion is false (+oo against 15.5). The atom's own value
// stayed true, so z3 judges the constants' values.
TEST(CApiIncrementalModels, RoundingModeRepairTakesTheValuesOfTheLastCheck)
{
    BRON_REQUIRE_ORACLE("z3");
    std::string const decls =
        "(declare-fun f0 () (_ FloatingPoint 3 5))(declare-fun f1 () (_ FloatingPoint 3 5))"
        "(declare-fun f2 () (_ FloatingPoint 5 11))(declare-fun r3 () RoundingMode)";
    std::vector<std::string> const texts = {
        "(fp.lt (fp.div RTN (fp.sub RTN f2 f2) (fp.add RTP f2 f2)) ((_ to_fp 5 11) RTP (fp.add RTP f2 f2)))",
        "(xor (xor (or (fp.isZero f0) (fp.isInfinite f2)) (fp.leq f1 f1)) "
        "(fp.isSubnormal (fp.add RTZ (_ NaN 5 11) (_ +oo 5 11))))",
        "(not (fp.lt f0 (fp.neg f1)))",
        "(fp.lt (ite (fp.eq f2 f2) f2 f2) (fp.add r3 (fp.sub r3 f2 f2) (fp.add RTZ f2 f2)))",
        "(fp.lt (fp.sub RTP (fp.add r3 f2 f2) (fp.add r3 f2 (_ -zero 5 11))) (fp.div RNE (fp.abs f2) f2))",
        "(fp.eq (fp.sub r3 (fp.roundToIntegral RNE f1) (fp.sub RNE f0 f1)) (fp.add RTN (fp.add RTN f1 f1) "
        "(ite (fp.leq ((_ to_fp 5 11) RTN 100.0) f2) f1 f1)))",
        "f0", "f1", "f2", "r3"};
    std::size_t const first_constant = 6;
    // Assert 0 and 1, check assuming 2, push, assert 3 and 4, check, assert 5, check.
    std::vector<std::vector<std::size_t>> const live = {{0, 1, 2}, {0, 1, 3, 4}, {0, 1, 3, 4, 5}};
    {
        bron_config cfg = bron_create_config();
        Options const options = {
            {"model_generation", "true"}, {"theory.fp.mode", "0"}, {"theory.fp.bv_combination_enabled", "false"}};
        for (auto const& o : options) {
            ASSERT_EQ(0, bron_set_option(cfg, o.first, o.second)) << o.first;
        }
        bron_env e = bron_create_env(cfg);
        bron_destroy_config(cfg);
        // Every term made in one text before the first check, as a script reader makes them.
        std::string naming = decls;
        for (std::size_t k = 0; k < texts.size(); ++k) {
            naming += "(assert (let ((b (! " + texts[k] + " :named t" + std::to_string(k) + "))) true))";
        }
        std::size_t n = 0;
        char** names = nullptr;
        bron_term* terms = nullptr;
        ASSERT_EQ(0, bron_named_list_from_smtlib2(e, naming.c_str(), &n, &names, &terms))
            << bron_last_error_message(e);
        std::vector<bron_term> f(texts.size());
        for (std::size_t k = 0; k < n; ++k) {
            f[std::stoul(std::string(names[k]).substr(1))] = terms[k];
            bron_free(names[k]);
        }
        bron_free(names);
        bron_free(terms);
        auto check = [&](std::size_t c, int r) {
            ASSERT_EQ(BRON_SAT, r) << "check " << c;
            std::string z3 = decls;
            for (std::size_t k : live[c]) {
                z3 += "(assert " + texts[k] + ")";
            }
            for (std::size_t k = first_constant; k < texts.size(); ++k) {
                char* v = bron_to_smtlib2_term(e, bron_get_model_value(e, f[k]));
                ASSERT_NE(nullptr, v) << texts[k] << ": " << bron_last_error_message(e);
                z3 += "(assert (= " + texts[k] + " " + v + "))";
                bron_free(v);
            }
            EXPECT_EQ("sat", bron::test::run_z3(z3 + "(check-sat)")) << "check " << c << ": " << z3;
        };
        EXPECT_EQ(0, bron_assert_formula(e, f[0]));
        EXPECT_EQ(0, bron_assert_formula(e, f[1]));
        check(0, bron_solve_with_assumptions(e, &f[2], 1));
        EXPECT_EQ(0, bron_push_backtrack_point(e));
        EXPECT_EQ(0, bron_assert_formula(e, f[3]));
        EXPECT_EQ(0, bron_assert_formula(e, f[4]));
        check(1, bron_solve(e));
        EXPECT_EQ(0, bron_assert_formula(e, f[5]));
        check(2, bron_solve(e));
        bron_destroy_env(e);
    }
}

// Mode 2 floating point: interval propagation does not look through square
// roots, absolute values, minima, maxima and roundings to integral values.
// Each check assuming a2 took 15-20 s: the search could judge a2 only by
// evaluating it once x35_1 and x35_2 were fixed, and excluded their values
// pair by pair (about 50,000 conflicts), again at every later check since
// nothing learnt outlives a check.
TEST(CApiIncrementalModels, IntervalSearchFoldsOperationsItCannotNarrowThrough)
{
    BRON_REQUIRE_ORACLE("z3");
    const int sat = BRON_SAT, unsat = BRON_UNSAT;
    char const* const decls = "(declare-fun x46_2 () (_ FloatingPoint 4 6))(declare-fun x35_0 () (_ FloatingPoint 3 5))"
                              "(declare-fun x35_1 () (_ FloatingPoint 3 5))(declare-fun x35_2 () (_ FloatingPoint 3 5))"
                              "(declare-fun y () (_ FloatingPoint 3 5))(declare-fun a0 () Bool)"
                              "(declare-fun a1 () Bool)(declare-fun a2 () Bool)(declare-fun a3 () Bool)";
    std::vector<Script> const scripts = {
        {"product under an absolute value",
         {{'a', "(distinct (fp.roundToIntegral RTZ x35_2) (fp.max (fp #b0 #b011 #b0000) x35_0))", 0},
          {'a', "(= a0 (fp.eq (fp.roundToIntegral RTP (fp #b0 #b0000 #b00000)) ((_ to_fp 4 6) RTZ x35_1)))", 0},
          {'A', "a0", sat},
          {'+', nullptr, 0},
          {'s', nullptr, sat},
          {'+', nullptr, 0},
          {'a', "(= a1 (fp.isPositive ((_ to_fp 3 5) RTP (_ +oo 2 3))))", 0},
          {'A', "a1", sat},
          {'a', "(= ((_ to_fp 3 5) RNE x46_2) (fp.sqrt RTZ (fp #b1 #b110 #b0000)))", 0},
          {'+', nullptr, 0},
          {'a', "(= a2 (= (fp.mul RTN ((_ to_fp 3 5) RTP (- 2.75)) x35_1) (fp.abs (fp.mul RTZ x35_2 (_ -oo 3 5)))))",
           0},
          {'A', "a2", sat},
          {'+', nullptr, 0},
          {'-', nullptr, 0},
          {'a', "(= a3 (fp.isInfinite (fp.abs x46_2)))", 0},
          {'A', "a3", unsat},
          {'s', nullptr, sat},
          {'A', "a2;(not (fp.isNaN x35_1))", sat},
          {'A', "a2;(not (fp.isNaN x35_1));(not (fp.isInfinite x35_1))", unsat},
          {'s', nullptr, sat}}},
        {"rounding to an integral value, square root and minimum",
         {{'a', "(= y (fp.roundToIntegral RTN (fp.mul RNE x35_0 (_ +oo 3 5))))", 0},
          {'A', "(fp.isNegative y)", sat},
          {'+', nullptr, 0},
          {'a', "(fp.lt (fp.sqrt RNE (fp.abs x35_0)) (fp.min x35_1 (fp #b0 #b011 #b0000)))", 0},
          {'A', "(fp.isInfinite y)", sat},
          {'a', "(not (fp.isNaN y))", 0},
          {'A', "(fp.isZero x35_0)", unsat},
          {'-', nullptr, 0},
          {'s', nullptr, sat}}},
    };
    run_in_every_mode(scripts, {{"theory.fp.mode", "2"}, {"theory.fp.minmax_zero_mode", "4"}}, decls,
                      {"x46_2", "x35_0", "x35_1", "x35_2", "y", "a0", "a1", "a2", "a3"});
}

// Mode 2 floating point gives each rounding-mode term the lemma that it is
// one of the four modes it serves, and judges the literals over the term
// under the mode the check fixed. A lemma learnt inside a pushed point left
// with the point while the atoms it was made for stayed: later checks bound
// m0 to no mode, could not judge the literal over it, and answered unknown.
TEST(CApiIncrementalModels, LiteralsOverARoundingModeVariableAreJudged)
{
    BRON_REQUIRE_ORACLE("z3");
    const int sat = BRON_SAT;
    char const* const decls = "(declare-fun fl0 () (_ FloatingPoint 3 5))(declare-fun fl1 () (_ FloatingPoint 3 5))"
                              "(declare-fun m0 () RoundingMode)(declare-fun p0 () Bool)(declare-fun p2 () Bool)";
    std::vector<Script> const scripts = {
        {"first check inside a point",
         {{'a', "(fp.isInfinite (fp.sqrt m0 fl1))", 0},
          {'+', nullptr, 0},
          {'s', nullptr, sat},
          {'-', nullptr, 0},
          {'s', nullptr, sat},
          {'+', nullptr, 0},
          {'a', "(fp.lt (fp.add m0 fl0 fl0) fl0)", 0},
          {'s', nullptr, sat},
          {'-', nullptr, 0},
          {'A', "(fp.isPositive fl1)", sat},
          {'s', nullptr, sat}}},
        // With m0's mode put in, the literal folded to true, which the
        // evaluation of the model took for a leaf without a value (unknown).
        {"literal ground once its mode is put in",
         {{'a', "(fp.gt (fp.roundToIntegral m0 (_ +zero 3 5)) (fp.neg (_ +oo 3 5)))", 0},
          {'s', nullptr, sat},
          {'+', nullptr, 0},
          {'A', "(fp.lt fl0 (fp.roundToIntegral m0 (fp #b0 #b011 #b1000)))", sat},
          {'-', nullptr, 0},
          {'s', nullptr, sat}}},
        // Putting m0's mode in rebuilt the term-ITE over it as a term the
        // model had no value for: the literal stayed undecided (unknown).
        {"term-ITE over a rounding-mode term",
         {{'s', nullptr, sat},
          {'+', nullptr, 0},
          {'a',
           "(and (or (= RTN m0) p0) (not (fp.gt (ite p2 (fp.roundToIntegral m0 (_ +zero 3 5)) fl1) "
           "(fp.neg (_ +oo 3 5)))))",
           0},
          {'s', nullptr, sat}}},
    };
    run_in_every_mode(scripts, {{"theory.fp.mode", "2"}}, decls, {"fl0", "fl1"});
}

} // namespace

// The integer layer caches each bound's form after the equalities substitute
// into it. The pop retracted the derived bounds, and the next atoms took their
// numbers: the cache gave x1's bound the form of (> r0 r1), and the model broke
// the floor of r0 (every value query failed with "Invalid model").
TEST(CApiIncrementalModels, SubstitutedBoundOfAPoppedPointIsDerivedAgain)
{
    char const* const decls =
        "(declare-fun x1 () Int)(declare-fun x2 () Int)(declare-fun r0 () Real)(declare-fun r1 () Real)";
    const std::vector<Script> scripts = {
        {"bound substituted inside a popped point",
         {{'a', "(ite (distinct 0 (to_int r0)) false (= 0 (mod x2 4)))", 0},
          {'s', "", BRON_SAT},
          {'a', "(> 0 x1)", 0},
          {'a', "(is_int (+ r0 r0))", 0},
          {'+', "", 0},
          {'A', "(not (< x1 x2))", BRON_SAT},
          {'-', "", 0},
          {'A', "(not (<= r0 r1));(not (= r1 0))", BRON_SAT},
          {'s', "", BRON_SAT}}},
    };
    run_in_every_mode(scripts, {}, decls, {"x1", "x2", "r0", "r1"});
}

// The equality system's fresh variables take the term mapper's numbers. A
// check inside a point gave them numbers above the point's atom; the pop gave
// that atom's numbers back, and the div term after it took the number of a
// fresh variable that a system over the equalities of the root still held
// (and the free list another): the system rewrote the div term's bounds as
// its own and answered unsat.
TEST(CApiIncrementalModels, FreshVariablesOfTheEqualitySystemOutliveNoPop)
{
    char const* const decls =
        "(declare-fun x0 () Int)(declare-fun x1 () Int)(declare-fun x2 () Int)(declare-fun x3 () Int)";
    char const* const mod_fact = "(not (=> (= (* (- 2) x1) (mod x1 5)) (>= x1 x0)))";
    char const* const div_bound = "(not (> (div x2 2) x2))";
    const std::vector<Script> scripts = {
        {"div bound asserted after a checked point",
         {{'a', mod_fact, 0},
          {'a', "(not (<= x2 x0))", 0},
          {'a', "(not (> 0 x2))", 0},
          {'+', "", 0},
          {'a', "(>= 0 x3)", 0},
          {'s', "", BRON_SAT},
          {'-', "", 0},
          {'a', div_bound, 0},
          {'s', "", BRON_SAT}}},
        {"div bound assumed after a point checked under an assumption",
         {{'a', mod_fact, 0},
          {'a', "(not (<= x2 x0))", 0},
          {'a', "(not (> 0 x2))", 0},
          {'+', "", 0},
          {'A', "(>= 0 x3)", BRON_SAT},
          {'-', "", 0},
          {'A', div_bound, BRON_SAT}}},
    };
    run_in_every_mode(scripts, {}, decls, {"x0", "x1", "x2", "x3"});
}

// The integer layer keeps the model of its internal branch and bound for a
// later complete check under the same constraint stack. The pop retracted the
// bound (>= x 3), and the next bound on x, (<= x 2), took its id: the stack
// read the same, and the kept model, with x = 3, was answered again (every
// value query failed with "Invalid model").
// The lazy-axiom array engine kept the lemmas it had queued inside a popped
// point (read-over-write over the writes of that point's assumptions) and
// handed them to the next check, whose model then had no value for the
// array a0 ("Invalid model"). Pending lemmas now go with the pop. The
// values are of uninterpreted sorts, so each formula's value is the check.
TEST(CApiIncrementalModels, ArrayLemmasQueuedInAPoppedPointGoWithIt)
{
    char const* const decls =
        "(declare-sort I 0)(declare-sort E 0)(declare-fun a0 () (Array I E))(declare-fun a1 () (Array I E))"
        "(declare-fun a2 () (Array I E))(declare-fun i0 () I)(declare-fun i1 () I)(declare-fun e0 () E)"
        "(declare-fun e1 () E)(declare-fun e2 () E)(declare-fun p0 () Bool)(declare-fun p1 () Bool)";
    char const* const w = "(store (store (store a2 i1 (select a0 (ite (= i1 i1) i1 i1))) i1 (select a0 i0)) "
                          "(ite (= e2 e1) i1 i0) e2)";
    std::string const first = std::string("(not (= a1 ") + w + "))";
    std::string const inner =
        std::string("(= (select ") + w + " (ite p1 (ite p0 i1 i1) i0)) (select a0 (ite (= i1 i1) i1 i1)));" +
        "(= i0 (ite p0 i1 i1));" +
        "(= (store (store (store (store a2 i1 (select a0 (ite (= i1 i1) i1 i1))) i1 (select a2 i0)) "
        "(ite (= (select a2 (ite p0 i1 i1)) e1) i0 i1) e0) (ite (not p0) i0 (ite (= i1 (ite (= (select a0 "
        "(ite (= i1 i1) i1 i1)) e2) i1 i1)) (ite (= e2 e1) i1 i0) i0)) (select " +
        w + " (ite p1 (ite p0 i1 i1) i0))) a0)";
    std::vector<Script> const scripts = {
        {"lemmas queued under a point, then popped",
         {{'a', "(not (= (select a0 (ite (= i1 i1) i1 i1)) e0))", 0},
          {'a', "(= (select a1 i1) e0)", 0},
          {'A', first.c_str(), BRON_SAT},
          {'+', "", 0},
          {'a', "(= a1 a0)", 0},
          {'A', inner.c_str(), BRON_UNSAT},
          {'-', "", 0},
          {'A', "(= a2 a1)", BRON_SAT},
          {'a', "(= (select a0 (ite (not p0) (ite (= i1 i1) i1 i1) (ite (= i1 (ite p0 i1 i0)) (ite (= i1 i1) i1 "
                "i1) i0))) (select a2 (ite p0 i1 i0)))",
           0},
          {'a', "(= (select a2 (ite (not p1) (ite (= e2 e1) (ite (= e0 e2) i1 i0) i1) (ite p0 i1 i0))) e2)", 0},
          {'s', "", BRON_SAT}}},
    };
    run_in_every_mode(scripts,
                      {{"theory.arr.mode", "0"}, {"preprocessor.ite_minimization", "true"}}, decls);
}

// Integer checks inside a point over a term-ITE, an application and div and
// mod whose definitions go with the point, the labels z and r defined at the
// root (so eliminated with top-level propagation): whatever the integer
// layer holds at the pop (a branch-and-bound lemma it made, a split) must
// name no term of the popped point, or a later model values such a term
// against its definition and the label with it. External branch and bound,
// so that the lemmas reach the search.
TEST(CApiIncrementalModels, IntegerLemmasOfAPoppedPointNameNoTermOfIt)
{
    BRON_REQUIRE_ORACLE("z3");
    const std::vector<Script> scripts = {
        {"labelled sum over an ite and an application",
         {{'a', "(= z (<= (+ (* 3 (ite q x0 x1)) (* 5 (h x0))) 2))", 0},
          {'+', "", 0},
          {'a', "(<= 1 (+ (* 3 (ite q x0 x1)) (* 5 (h x0))))", 0},
          {'A', "z;(not r)", BRON_SAT},
          {'a', "(<= 0 (h x0))", 0},
          {'a', "(<= (h x0) 1)", 0},
          {'A', "z;(= x0 (ite q x1 (* 2 x1)))", BRON_SAT},
          {'A', "z;(= x0 (* 2 x1));(<= 0 x1);(<= x1 0)", BRON_UNSAT},
          {'-', "", 0},
          {'A', "(not z)", BRON_SAT},
          {'s', "", BRON_SAT}}},
        {"labelled sum over mod and div of an ite",
         {{'a', "(= r (<= (+ (* 3 (mod x0 4)) (* 5 (div (ite q x1 x0) 3))) 2))", 0},
          {'+', "", 0},
          {'a', "(<= 1 (+ (* 3 (mod x0 4)) (* 5 (div (ite q x1 x0) 3))))", 0},
          {'A', "r;(<= 0 x1)", BRON_SAT},
          {'A', "r;(<= 0 x1);(<= x1 8);(<= 0 x0);(<= x0 7);q", BRON_UNSAT},
          {'-', "", 0},
          {'A', "(not r);(= x1 (* 3 x0))", BRON_SAT},
          {'s', "", BRON_SAT}}},
    };
    for (char const* cuts : {"2", "3"}) {
        run_in_every_mode(scripts,
                          {{"theory.la.laz_internal_branch_and_bound", "false"},
                           {"theory.la.laz_cuts_from_proofs_mode", cuts}},
                          kDecls, {"x0", "x1", "q", "r", "z", "(h x0)"});
    }
}

// 3*(x0 mod 4) + 5*(x1 div 3) in [1, 2] with x0, x1 >= 0: (x1 div 3) = 0 and
// 3*(x0 mod 4) is never 1 or 2. At the points the search reaches, x0 - 4*(x0
// div 4) sits at 1/3 or 2/3 while x0 and (x0 div 4) are free to climb
// together, so splits of either walked upward for ever (under these seeds,
// and under every seed with cuts off); the window [1, 3] leaves a model.
TEST(CApiIncrementalModels, SplitsAlongAnOpenDirectionOfModAndDivEnd)
{
    BRON_REQUIRE_ORACLE("z3");
    auto script = [](char const* name, char const* upper, int expect) {
        return Script{name,
                      {{'a', "(<= 1 (+ (* 3 (mod x0 4)) (* 5 (div x1 3))))", 0},
                       {'a', upper, 0},
                       {'a', "(<= 0 x1)", 0},
                       {'A', "(<= 0 x0)", expect},
                       {'a', "(<= 0 x0)", 0},
                       {'s', "", expect}}};
    };
    const std::vector<Script> scripts = {
        script("window [1, 2]", "(<= (+ (* 3 (mod x0 4)) (* 5 (div x1 3))) 2)", BRON_UNSAT),
        script("window [1, 3]", "(<= (+ (* 3 (mod x0 4)) (* 5 (div x1 3))) 3)", BRON_SAT)};
    const std::vector<Options> settings = {
        {},
        {{"random_seed", "1"}},
        {{"random_seed", "2"}},
        {{"random_seed", "4"}},
        {{"random_seed", "5"}},
        {{"theory.la.laz_cuts_from_proofs_mode", "0"}},
        {{"theory.la.laz_cuts_from_proofs_mode", "0"}, {"theory.la.laz_internal_branch_and_bound", "false"}},
        {{"theory.la.laz_cuts_from_proofs_mode", "2"}, {"random_seed", "5"}},
    };
    for (Options const& o : settings) {
        run_in_every_mode(scripts, o, kDecls, {"x0", "x1"});
    }
}

TEST(CApiIncrementalModels, KeptIntegerModelGoesWithARetractedBound)
{
    char const* const decls = "(declare-fun x () Int)(declare-fun y () Int)";
    std::vector<Op> const window = {{'a', "(<= 1 (- (* 3 x) (* 2 y)))", 0},
                                    {'a', "(<= (- (* 3 x) (* 2 y)) 2)", 0},
                                    {'a', "(<= 0 (+ x y))", 0},
                                    {'+', "", 0},
                                    {'a', "(>= x 3)", 0},
                                    {'s', "", BRON_SAT},
                                    {'-', "", 0}};
    std::vector<Script> scripts = {{"the next bound under a new point", window},
                                   {"the next bound at the root", window},
                                   {"the next bound assumed", window}};
    scripts[0].ops.insert(scripts[0].ops.end(), {{'+', "", 0}, {'a', "(<= x 2)", 0}, {'s', "", BRON_SAT}});
    scripts[1].ops.insert(scripts[1].ops.end(), {{'a', "(<= x 2)", 0}, {'s', "", BRON_SAT}});
    scripts[2].ops.insert(scripts[2].ops.end(), {{'A', "(<= x 2)", BRON_SAT}});
    run_in_every_mode(scripts, {}, decls, {"x", "y"});
}
