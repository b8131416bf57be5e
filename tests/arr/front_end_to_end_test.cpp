// The array solver end to end through the environment: the examples of
// the solver's own cases, and random scripts against z3 run as a program.

#if BRON_LINUX_BUILD
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/environment.h"
#include "foundation/configuration.h"
#include "foundation/configuration_setter.h"
#include "foundation/qnumber.h"
#include "terms/term_manager.h"
#include "front_test_util.h"
#include "random_array_scripts.h"

namespace bron {
namespace {

// Builds array formulas as terms or from SMT-LIB text, checks them under a grid of options, and
// tests the answer and, in most satisfiable cases, the model too. The grid comes from one
// function, and other code reads its entries by position, so their order is part of the contract.
// Terms belong to the manager of one environment, which is why formulas are built anew for each
// environment and not shared. Models are judged by a separate evaluator that asks the environment
// for values. The last two tests bring their own options and assert parsed scripts one after the
// other.
typedef std::vector<std::pair<std::string, std::string>> Options;

// Applies the options to a setter, copies the result over a default configuration and builds the
// environment from that. The environment has its own term manager, so terms from one call must not
// be mixed with those from another.
std::unique_ptr<Environment> make_env(Options const& options, bool bool_args = false)
{
    ConfigurationSetter setter;
    setter.initialize_options();
    for (auto const& o : options) {
        // An option that is refused throws, so a misspelled name cannot turn a test into a silent
        // run with the defaults.
        if (!setter.set_option(o.first, o.second, 0)) {
            throw Exception("bad test option ") << o.first;
        }
    }
    Configuration base;
    Configuration c;
    setter.update_config_copy(base, &c);
    // Set directly on the configuration, after the copy has filled it, so that the copy cannot
    // overwrite it.
    c.allow_bool_function_args = bool_args;
    return std::unique_ptr<Environment>(new Environment(c));
}

// Every formula true in the model of the last check, by an evaluation of
// the test's own from the constants' values.
void expect_model_holds(Environment& env, std::vector<Term_ const*> const& formulas, std::string const& where)
{
    // Values are fetched from the environment when the evaluator asks for them, so this has to run
    // after a check that answered 1 and before the environment is changed again.
    auto model = [&env](Term_ const* t) { return env.get_model_value(t); };
    test::ArrayModelCheck<decltype(model)> model_check(env.get_manager(), model);
    for (std::string const& f : model_check.failures({formulas})) {
        // Each failure is reported without stopping, so one run names every formula the model
        // misses.
        ADD_FAILURE() << where << ": " << f;
    }
}

// The option sets every example runs under (in mode 1 too when asked).
std::vector<Options> option_sets(bool mode_one = false)
{
    // Two simplification levels times two interface policies give four sets for mode 0, and eight
    // when mode 1 is asked for as well.
    std::vector<Options> out;
    for (char const* mode : {"0", "1"}) {
        if (mode[0] == '1' && !mode_one) {
            continue;
        }
        for (char const* simp : {"0", "23"}) {
            for (char const* policy : {"0", "3"}) {
                // The order matters: the tests read entry 0 as simplification, 1 as the policy and
                // 4 as the mode when they build messages or choose a path. A new option belongs at
                // the end.
                out.push_back({{"preprocessor.simplification", simp},
                               {"theory.interface_eq_policy", policy},
                               {"theory.la.enabled", "false"},
                               {"model_generation", "true"},
                               {"theory.arr.mode", mode}});
            }
        }
    }
    return out;
}

// The terms of one case: arrays from Bool to an uninterpreted sort E, and
// from Bool to Int.
struct BoolArrays {
    explicit BoolArrays(TermManager* m)
        : m(m), B(m->get_bool_type()), E(m->get_simple_type("E", false)), A(m->get_array_type(B, E)),
          AI(m->get_array_type(B, m->get_integer_type())), t(m->make_true()), f(m->make_false())
    {
    }
    Term_ const* con(char const* n, DataType const* type) { return m->make_constant(m->make_symbol(n, type)); }
    Term_ const* rd(Term_ const* x, Term_ const* i) { return m->make_array_read(x, i); }
    Term_ const* wr(Term_ const* x, Term_ const* i, Term_ const* v) { return m->make_array_write(x, i, v); }
    Term_ const* eq(Term_ const* x, Term_ const* y) { return m->make_equal(x, y); }
    Term_ const* neq(Term_ const* x, Term_ const* y) { return m->make_not(m->make_equal(x, y)); }
    // The array that holds v at every index; ints(1) has 1 in both of its cells.
    Term_ const* ints(long v) { return m->make_array_const(AI, m->make_number(QNumber(v))); }
    // The constant 0 array with 1 written at i, then at j.
    Term_ const* ones_at(Term_ const* i, Term_ const* j)
    {
        Term_ const* one = m->make_number(QNumber(1));
        // With i true and j false both cells end up as 1, which equals ints(1). With both indices
        // true the cell at false keeps its 0, and the arrays differ.
        return wr(wr(ints(0), i, one), j, one);
    }

    // Members are initialized in the order of their declaration. The manager has to come first and
    // the types before the constants, because the default initializers below call con with them.
    TermManager* m;
    DataType const* B;
    DataType const* E;
    DataType const* A;
    DataType const* AI;
    Term_ const* t;
    Term_ const* f;
    Term_ const* a = con("a", A);
    Term_ const* b = con("b", A);
    Term_ const* u = con("u", E);
    Term_ const* v = con("v", E);
    Term_ const* p = con("p", B);
    Term_ const* q = con("q", B);
};

struct BoolIndexCase {
    char const* name;
    int answer; // 1 sat, 0 unsat
    // A function rather than a list of terms: each option set has a new environment, and the terms
    // must be made in its manager.
    std::function<std::vector<Term_ const*>(BoolArrays&)> formulas;
};

// Whether the only Boolean indices are true and false: the lazy-axiom
// engine of mode 0 refuses others.
bool cells_only(BoolArrays& x, std::vector<Term_ const*> const& fs)
{
    // Walks over all subterms with a stack of its own. Shared subterms are visited once per use,
    // which is fine for formulas of this size. Formulas without a read or write give true.
    std::vector<Term_ const*> todo(fs.begin(), fs.end());
    while (!todo.empty()) {
        Term_ const* t = todo.back();
        todo.pop_back();
        if (x.m->is_array_read(t->get_symbol(), nullptr, nullptr) ||
            x.m->is_array_write(t->get_symbol(), nullptr, nullptr)) {
            // Child 1 is the index in reads and writes alike, as the argument order of rd and wr
            // shows.
            Term_ const* i = t->get_child(1);
            // Compared by address with the two constants, so an index such as p or (not p) counts
            // as something else even where the formulas fix its value.
            if (i != x.m->make_true() && i != x.m->make_false()) {
                return false;
            }
        }
        for (std::uint64_t n = 0; n < t->get_arity(); ++n) {
            todo.push_back(t->get_child(n));
        }
    }
    return true;
}

// The answer and, when satisfiable, whether the model makes every formula
// true, evaluated from the values of the constants alone.
void expect_answer(Options const& o, std::vector<Term_ const*> const& formulas, Environment& env, int answer,
                   std::string const& name = std::string())
{
    // Adds to whatever the environment already holds, so callers pass a new one for each expected
    // answer.
    for (Term_ const* f : formulas) {
        env.assert_formula(f);
    }
    // Reads the options by position and so needs a set made by option_sets. For the case "x" with
    // simplification 23, policy 3 and mode 1 the text is "x 23 3 mode 1".
    std::string where = name + " " + o[0].second + " " + o[1].second + " mode " + o[4].second;
    // A failed assertion leaves only this helper, and the calling test goes on with its next
    // option set. It also keeps the model from being asked for after an unexpected answer.
    ASSERT_EQ(answer, env.check()) << where;
    if (answer == 1) {
        auto model = [&env](Term_ const* t) { return env.get_model_value(t); };
        test::ArrayModelCheck<decltype(model)> check(env.get_manager(), model);
        for (std::string const& f : check.failures({formulas})) {
            ADD_FAILURE() << where << ": " << f;
        }
    }
}

TEST(ArrEndToEnd, ReadsPastAWriteInBothModes)
{
    for (Options const& o : option_sets(true)) {
        // Each answer has an environment of its own, since i = j and its negation could not be
        // asserted together.
        for (int answer : {0, 1}) {
            auto env = make_env(o);
            TermManager* m = env->get_manager();
            DataType const* u = m->get_simple_type("U", false);
            DataType const* at = m->get_array_type(u, u);
            Term_ const* a = m->make_constant(m->make_symbol("a", at));
            Term_ const* i = m->make_constant(m->make_symbol("i", u));
            Term_ const* j = m->make_constant(m->make_symbol("j", u));
            Term_ const* e = m->make_constant(m->make_symbol("e", u));
            Term_ const* differ = m->make_not(m->make_equal(i, j));
            // Unsatisfiable with i and j apart, satisfiable with them equal and e new.
            std::vector<Term_ const*> fs{
                answer == 0 ? differ : m->make_not(differ),
                m->make_not(m->make_equal(m->make_array_read(m->make_array_write(a, i, e), j), m->make_array_read(a, j)))};
            expect_answer(o, fs, *env, answer);
        }
    }
}

TEST(ArrEndToEnd, StoresOverEqualIndicesAreUnsat)
{
    for (Options const& o : option_sets(true)) {
        auto env = make_env(o);
        TermManager* m = env->get_manager();
        DataType const* z = m->get_integer_type();
        Term_ const* a = m->make_constant(m->make_symbol("a", m->get_array_type(z, z)));
        Term_ const* i = m->make_constant(m->make_symbol("i", z));
        Term_ const* j = m->make_constant(m->make_symbol("j", z));
        Term_ const* two = m->make_number(QNumber(2));
        // The write at j comes last. Once i = j is asserted it covers the 1, so reading s at i
        // gives 2 and the negated equality below is a contradiction.
        Term_ const* s = m->make_array_write(m->make_array_write(a, i, m->make_number(QNumber(1))), j, two);
        env->assert_formula(m->make_equal(i, j));
        env->assert_formula(m->make_not(m->make_equal(m->make_array_read(s, i), two)));
        EXPECT_EQ(0, env->check()) << o[0].second << " " << o[1].second;
    }
}

TEST(ArrEndToEnd, IntArraysWithoutArithmeticHaveModels)
{
    // With the linear solver off no arithmetic solver may claim the Int
    // reads: their values come from the E-graph, and the model holds.
    for (Options const& o : option_sets(true)) {
        auto env = make_env(o);
        TermManager* m = env->get_manager();
        DataType const* z = m->get_integer_type();
        DataType const* at = m->get_array_type(z, z);
        Term_ const* a = m->make_constant(m->make_symbol("a", at));
        Term_ const* c = m->make_constant(m->make_symbol("c", at));
        Term_ const* k = m->make_constant(m->make_symbol("k", z));
        Term_ const* d = m->make_constant(m->make_symbol("d", z));
        Term_ const* e = m->make_constant(m->make_symbol("e", z));
        Term_ const* zero = m->make_number(QNumber(0));
        // The first formula forces c[0] = d, the second that the read at 0 after writing e at k is
        // not 0. One model has k = 0 and e = 1, with d free and c[0] following it.
        expect_answer(o,
                      {m->make_equal(c, m->make_array_write(c, zero, d)),
                       m->make_not(m->make_equal(m->make_array_read(m->make_array_write(a, k, e), zero), zero))},
                      *env, 1);
    }
}

TEST(ArrEndToEnd, BoolIndexedArraysEqualAtBothIndicesAreEqual)
{
    for (Options const& o : option_sets(true)) {
        // The flag allows Bool arguments, which these arrays need because their index is a Bool.
        auto env = make_env(o, true);
        TermManager* m = env->get_manager();
        DataType const* e = m->get_simple_type("E", false);
        DataType const* at = m->get_array_type(m->get_bool_type(), e);
        Term_ const* a = m->make_constant(m->make_symbol("a", at));
        Term_ const* b = m->make_constant(m->make_symbol("b", at));
        env->assert_formula(m->make_not(m->make_equal(a, b)));
        // True and false are all the indices there are. With both reads equal the arrays agree
        // everywhere, which contradicts the disequality above.
        for (Term_ const* k : {m->make_true(), m->make_false()}) {
            env->assert_formula(m->make_equal(m->make_array_read(a, k), m->make_array_read(b, k)));
        }
        EXPECT_EQ(0, env->check()) << o[0].second << " " << o[1].second << " mode " << o[4].second;
        // One read apart: satisfiable.
        auto env2 = make_env(o, true);
        TermManager* m2 = env2->get_manager();
        // The second environment has its own manager, so the sort, the array type and both
        // constants are made again. Here the cell at false stays open, and the arrays can differ
        // there.
        DataType const* at2 = m2->get_array_type(m2->get_bool_type(), m2->get_simple_type("E", false));
        Term_ const* a2 = m2->make_constant(m2->make_symbol("a", at2));
        Term_ const* b2 = m2->make_constant(m2->make_symbol("b", at2));
        env2->assert_formula(m2->make_not(m2->make_equal(a2, b2)));
        env2->assert_formula(
            m2->make_equal(m2->make_array_read(a2, m2->make_true()), m2->make_array_read(b2, m2->make_true())));
        EXPECT_EQ(1, env2->check()) << o[0].second << " " << o[1].second << " mode " << o[4].second;
    }
}

TEST(ArrEndToEnd, BoolIndexedArraysHaveTwoCells)
{
    typedef std::vector<Term_ const*> Fs;
    std::vector<BoolIndexCase> cases = {
        {"store(store(const 0, true, 1), false, 1) = const 1", 1,
         [](BoolArrays& x) { return Fs{x.eq(x.ones_at(x.t, x.f), x.ints(1))}; }},
        {"store(store(const 0, true, 1), false, 1) != const 1", 0,
         [](BoolArrays& x) { return Fs{x.neq(x.ones_at(x.t, x.f), x.ints(1))}; }},
        {"one cell written twice is not const 1", 0,
         [](BoolArrays& x) { return Fs{x.eq(x.ones_at(x.t, x.t), x.ints(1))}; }},
        {"cells at p and not p equal: the arrays are equal", 0,
         [](BoolArrays& x) {
             Term_ const* np = x.m->make_not(x.p);
             // Whatever value p takes, p and (not p) together name both cells, so the two equal
             // reads leave no place where a and b could differ.
             return Fs{x.neq(x.a, x.b), x.eq(x.rd(x.a, x.p), x.rd(x.b, x.p)), x.eq(x.rd(x.a, np), x.rd(x.b, np))};
         }},
        {"both cells written equal any array holding them", 0,
         [](BoolArrays& x) {
             // Both cells of a are overwritten, with u at true and v at false. b is said to hold
             // the same two values, so it must be that array whatever a was.
             return Fs{x.neq(x.wr(x.wr(x.a, x.t, x.u), x.f, x.v), x.b), x.eq(x.rd(x.b, x.t), x.u),
                       x.eq(x.rd(x.b, x.f), x.v)};
         }},
        {"writes at p and not p over different bases are equal", 0,
         [](BoolArrays& x) {
             Term_ const* np = x.m->make_not(x.p);
             Term_ const* nq = x.m->make_not(x.q);
             // With p and q equivalent both sides hold u at p and v at the other cell. They are
             // written in opposite orders over different bases, so the solver has to see that
             // neither the order nor the base is left visible.
             return Fs{x.m->make_iff(x.p, x.q),
                       x.neq(x.wr(x.wr(x.a, x.p, x.u), np, x.v), x.wr(x.wr(x.b, nq, x.v), x.q, x.u))};
         }},
        {"a read past a write at an equivalent index", 0,
         [](BoolArrays& x) { return Fs{x.m->make_iff(x.p, x.q), x.neq(x.rd(x.wr(x.a, x.p, x.u), x.q), x.u)}; }},
        {"a read past a write at another index", 1,
         [](BoolArrays& x) { return Fs{x.neq(x.rd(x.wr(x.a, x.p, x.u), x.q), x.u)}; }},
        {"a read of an if-then-else array at a formula index", 0,
         [](BoolArrays& x) {
             Term_ const* k = x.m->make_and(x.p, x.q);
             Term_ const* ite = x.m->make_term_ite(x.con("c", x.B), x.wr(x.a, k, x.u), x.wr(x.b, k, x.u));
             // The write uses (and p q) and the read (and q p), which have the same value though
             // the arguments are swapped. Both branches write u there, so the read gives u
             // whichever way c goes.
             return Fs{x.neq(x.rd(ite, x.m->make_and(x.q, x.p)), x.u)};
         }},
        {"a read at an atom index is one of the two cells", 0,
         [](BoolArrays& x) {
             Term_ const* w = x.con("w", x.E);
             // The index (= u v) is itself a Boolean, hence true or false, and the read is one of
             // the two cells. A value w that differs from both of them is impossible.
             return Fs{x.eq(x.rd(x.a, x.eq(x.u, x.v)), w), x.neq(w, x.rd(x.a, x.t)), x.neq(w, x.rd(x.a, x.f))};
         }},
    };
    bool z3 = arrtest::have_z3();
    for (BoolIndexCase const& c : cases) {
        for (Options const& o : option_sets(true)) {
            auto env = make_env(o, true);
            BoolArrays x(env->get_manager());
            std::vector<Term_ const*> fs = c.formulas(x);
            // An index such as p sends the case down this path in mode 0 only; mode 1 has to
            // answer every case.
            if (o[4].second == "0" && !cells_only(x, fs)) {
                // Refused rather than answered wrongly, unless preprocessing answers.
                try {
                    // The assertions are inside the try block along with the check, so a refusal
                    // is accepted from either step.
                    for (Term_ const* f : fs) {
                        env->assert_formula(f);
                    }
                    EXPECT_EQ(c.answer, env->check()) << c.name << ": mode 0 " << o[0].second;
                } catch (Exception const& e) {
                    // Only the refusal of a Boolean index is accepted; an exception with another
                    // message fails the test.
                    EXPECT_NE(std::string::npos, std::string(e.what()).find("Boolean index")) << e.what();
                }
                continue;
            }
            // Picks one of the eight option sets, so z3 is asked once per case. Its answer depends
            // on the formulas alone, and asking again for the other sets would only cost time.
            if (z3 && o[4].second == "1" && o[0].second == "0" && o[1].second == "0") {
                Term_ const* all = x.m->make_true();
                // Starting from true, the loop joins the formulas into the single term that is
                // handed to z3.
                for (Term_ const* f : fs) {
                    all = x.m->make_and(all, f);
                }
                EXPECT_EQ(c.answer == 1 ? "sat" : "unsat", arrtest::z3_answer(x.m, all)) << c.name;
            }
            expect_answer(o, fs, *env, c.answer, c.name);
        }
    }
}

TEST(ArrEndToEnd, AClauseAfterACheckDecidesTheEagerEqualitiesItNames)
{
    // The first check's eager interface equalities j = 0 and d = e are left to
    // propagation; the clause asserted after it names both, and the engine
    // must be free to decide them, or the second check answers with both
    // unassigned and a model that falsifies the clause.
    std::string const decls = "(declare-fun c () (Array Int Int))(declare-fun i () Int)(declare-fun j () Int)"
                              "(declare-fun d () Int)(declare-fun a () (Array Int Int))(declare-fun k () Int)"
                              "(declare-fun e () Int)(declare-fun cc () (Array Int (Array Int Int)))";
    // Each inner list is asserted before one check, and nothing is popped in between. The first
    // check therefore sees two formulas and the second sees three.
    std::vector<std::vector<std::string>> const checks = {
        {"(let ((p (= i j))) (or (not (= (select (store (store c i d) j 1) i) 0)) p))",
         "(let ((q (not (= k 1)))) (let ((w (not (= a (store (select cc i) i e))))) "
         "(or (or (= (select (store c k 1) 1) (select (store a j 0) k)) w) q)))"},
        {"(let ((s (store (store c 0 e) 1 e))) (or (= j 0) (or (= d e) (not (= (store (store a j 1) 1 0) s)))))"},
    };
    auto env = make_env({{"model_generation", "true"},
                         {"theory.interface_eq_policy", "1"},
                         {"dpll.branching_initial_phase", "1"},
                         {"theory.la.enabled", "false"}});
    std::vector<Term_ const*> formulas;
    for (std::vector<std::string> const& check : checks) {
        for (std::string const& text : check) {
            // Each text is parsed as a script of its own, so the declarations go in front every
            // time. Declaring a name again with the same type gives the same symbol, which is how
            // the formulas come to share their constants.
            std::istringstream in(decls + "(assert " + text + ")");
            formulas.push_back(env->from_smt2_script(in));
            env->assert_formula(formulas.back());
        }
        ASSERT_EQ(1, env->check());
        // All formulas asserted so far are tested, not just the new ones, so the second model also
        // has to satisfy the two formulas of the first round.
        expect_model_holds(*env, formulas, "after " + std::to_string(formulas.size()) + " formulas");
    }
}

TEST(ArrEndToEnd, GhostFilteringLeavesNoAtomOfMergedSidesUndecided)
{
    // With the eager equalities left to propagation (and their arithmetic
    // splits with them), combination makes an atom whose sides equality
    // propagation merged a decision. A ghost then, branching passed over it
    // and the search answered without the round that rebuilds the arrays'
    // values: the arrays had none. Each case makes its terms in the order
    // that met it, under the search seeds that did and others.
    struct Case {
        char const* name;
        std::string decls;
        // Asserted in this order; changing it changes the order in which the terms are made.
        std::vector<std::string> texts;
        Options options;
    };
    std::vector<Case> const cases = {
        {"splits over witness reads",
         "(declare-fun k () Int)(declare-fun e () Int)(declare-fun a () (Array Int Int))"
         "(declare-fun b () (Array Int Int))(declare-fun d () Int)",
         {"(let ((i (+ k (- 1)))) (let ((r (select (store a k (- 1)) i))) "
          "(not (<= (select (store ((as const (Array Int Int)) 0) k 1) 0) r))))",
          "(<= d (select (store b 0 0) 0))", "(not (= (+ e (* (- 2) (ite (<= d k) d (- 1)))) 0))"},
         {{"preprocessor.simplification", "0"}}},
        {"array under a term-ite",
         "(declare-fun x0 () Int)(declare-fun A0 () (Array Int Int))(declare-fun x1 () Int)"
         "(declare-fun A1 () (Array Int Int))",
         {"(= (store A0 (- 3) x0) A1)", "(= (ite (<= x1 1) A0 A1) ((as const (Array Int Int)) 1))"},
         {{"dpll.branching_random_frequency", "0.3"}}},
    };
    for (Case const& c : cases) {
        // Twelve seeds for each of the two cases, each in a new environment, so nothing learned
        // under one seed carries over to the next.
        for (int seed = 1; seed <= 12; ++seed) {
            Options options = {{"model_generation", "true"},        {"unsat_core_generation", "1"},
                               {"theory.arr.mode", "1"},            {"dpll.ghost_filtering", "true"},
                               {"theory.interface_eq_policy", "1"}, {"random_seed", std::to_string(seed)}};
            // Appended after the common options, and make_env sets them in list order, so what
            // belongs to a case is applied last.
            options.insert(options.end(), c.options.begin(), c.options.end());
            auto env = make_env(options);
            std::vector<Term_ const*> formulas;
            for (std::string const& text : c.texts) {
                std::istringstream in(c.decls + "(assert " + text + ")");
                // A text is parsed and asserted before the next one is read. Parsing them all
                // first would make the terms of later texts earlier than the case intends.
                formulas.push_back(env->from_smt2_script(in));
                env->assert_formula(formulas.back());
            }
            std::string const where = std::string(c.name) + ", seed " + std::to_string(seed);
            // Both cases are satisfiable. In the first, k = 0, a[-1] = 0, d = 0 and e = 1 make the
            // three formulas true. In the second, A0 holding 1 everywhere with x0 = 1 makes A1 the
            // same array, so either branch of the ite equals the constant array.
            ASSERT_EQ(1, env->check()) << where;
            expect_model_holds(*env, formulas, where);
        }
    }
}

} // namespace
} // namespace bron

#endif
