// The C interface's models end to end on QF_UF scripts: every value read
// back makes the assertions true, models go with pops and come back with
// checks, and iterators and snapshots never read a solver that is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/brontal.h"
#include "api/c_api_frame.h"

using namespace bron;

namespace {

// An environment with model generation (or without, when `models` is false).
bron_env model_env(bool models = true)
{
    bron_config cfg = bron_create_config();
    EXPECT_EQ(0, bron_set_option(cfg, "model_generation", models ? "true" : "false"));
    bron_env e = bron_create_env(cfg);
    bron_destroy_config(cfg);
    return e;
}

bron_term constant(bron_env e, char const* name) { return bron_make_constant(e, bron_find_decl(e, name)); }

// Whether the model makes every formula true, each read through the library.
bool all_true(bron_env e, std::vector<bron_term> const& formulas)
{
    for (bron_term f : formulas) {
        if (bron_get_model_value(e, f).ptr != bron_make_true(e).ptr) {
            return false;
        }
    }
    return true;
}

char const* const kScript = "(declare-sort U 0)(declare-fun a () U)(declare-fun b () U)(declare-fun c () U)"
                            "(declare-fun f (U) U)(declare-fun p (U) Bool)(declare-fun x () Bool)"
                            "(assert (or x (= (f a) b)))(assert (= (f b) c))(assert (p (f (f a))))";

TEST(CApiModels, ValuesSatisfyTheAssertionsAcrossPushAndPop)
{
    bron_env e = model_env();
    bron_term base = bron_from_smtlib2(e, kScript);
    ASSERT_FALSE(BRON_ERROR_TERM(base)) << bron_last_error_message(e);
    std::vector<bron_term> live{base};
    ASSERT_EQ(0, bron_assert_formula(e, base));
    ASSERT_EQ(BRON_SAT, bron_solve(e));
    EXPECT_TRUE(all_true(e, live));

    bron_term a = constant(e, "a");
    bron_term b = constant(e, "b");
    bron_term c = constant(e, "c");
    bron_term x = constant(e, "x");
    std::vector<bron_term> steps{bron_make_not(e, x), bron_make_equal(e, a, c),
                                 bron_make_not(e, bron_make_equal(e, b, c))};
    for (bron_term s : steps) {
        ASSERT_EQ(0, bron_push_backtrack_point(e));
        ASSERT_EQ(0, bron_assert_formula(e, s));
        live.push_back(s);
        ASSERT_EQ(BRON_SAT, bron_solve(e));
        EXPECT_TRUE(all_true(e, live)) << live.size();
    }
    // Under not x and a = c, f(a) = b and f(b) = c = a hold in the model.
    bron_term fa = bron_get_model_value(e, bron_make_term(e, bron_find_decl(e, "f"), &a));
    EXPECT_EQ(bron_get_model_value(e, b).ptr, fa.ptr);

    ASSERT_EQ(0, bron_push_backtrack_point(e));
    ASSERT_EQ(0, bron_assert_formula(e, bron_make_equal(e, b, c)));
    ASSERT_EQ(BRON_UNSAT, bron_solve(e));
    EXPECT_TRUE(BRON_ERROR_TERM(bron_get_model_value(e, a)));
    EXPECT_STREQ("model generation not enabled", bron_last_error_message(e));
    ASSERT_EQ(0, bron_pop_backtrack_point(e));
    // Popped: no model until the next check.
    ASSERT_EQ(0, bron_pop_backtrack_point(e));
    live.pop_back();
    EXPECT_TRUE(BRON_ERROR_TERM(bron_get_model_value(e, a)));
    EXPECT_TRUE(BRON_ERROR_MODEL_ITERATOR(bron_create_model_iterator(e)));
    ASSERT_EQ(BRON_SAT, bron_solve(e));
    EXPECT_TRUE(all_true(e, live));
    bron_destroy_env(e);
}

TEST(CApiModels, RefusalsWithoutAModel)
{
    bron_env plain = model_env(false);
    bron_term p = bron_make_constant(plain, bron_declare_function(plain, "p", bron_get_bool_type(plain)));
    ASSERT_EQ(0, bron_assert_formula(plain, p));
    ASSERT_EQ(BRON_SAT, bron_solve(plain));
    EXPECT_TRUE(BRON_ERROR_TERM(bron_get_model_value(plain, p)));
    EXPECT_STREQ("model generation not enabled", bron_last_error_message(plain));
    EXPECT_TRUE(BRON_ERROR_MODEL(bron_get_model(plain)));
    EXPECT_STREQ("no model available", bron_last_error_message(plain));
    EXPECT_EQ(-1, bron_solve_diversify(plain, &p, 1, [](bron_model_iterator, void*) { return 1; }, nullptr));
    EXPECT_STREQ("model generation must be enabled for diversification", bron_last_error_message(plain));
    bron_destroy_env(plain);

    // Null handles and arguments give the error values.
    bron_term t;
    bron_term v;
    EXPECT_EQ(0, bron_model_iterator_has_next(bron_model_iterator{nullptr}));
    EXPECT_EQ(-1, bron_model_iterator_next(bron_model_iterator{nullptr}, &t, &v));
    EXPECT_TRUE(BRON_ERROR_TERM(bron_model_eval(bron_model{nullptr}, t)));
    EXPECT_TRUE(BRON_ERROR_MODEL_ITERATOR(bron_model_create_iterator(bron_model{nullptr})));
    bron_destroy_model(bron_model{nullptr});
    bron_destroy_model_iterator(bron_model_iterator{nullptr});
    EXPECT_TRUE(BRON_ERROR_MODEL(bron_get_model(bron_env{nullptr})));
    EXPECT_EQ(-1, bron_solve_diversify(bron_env{nullptr}, nullptr, 0, nullptr, nullptr));
}

TEST(CApiModels, IteratorVisitsEachEntryOnce)
{
    bron_env e = model_env();
    ASSERT_EQ(0, bron_assert_formula(e, bron_from_smtlib2(e, kScript)));
    ASSERT_EQ(BRON_SAT, bron_solve(e));
    bron_model_iterator it = bron_create_model_iterator(e);
    ASSERT_FALSE(BRON_ERROR_MODEL_ITERATOR(it));
    std::vector<void*> seen;
    bron_term t;
    bron_term v;
    while (bron_model_iterator_has_next(it)) {
        ASSERT_EQ(0, bron_model_iterator_next(it, &t, &v));
        EXPECT_EQ(bron_get_model_value(e, t).ptr, v.ptr);
        for (void* s : seen) {
            EXPECT_NE(s, t.ptr);
        }
        seen.push_back(t.ptr);
    }
    EXPECT_GE(seen.size(), 4u);
    bron_term kept = t;
    EXPECT_EQ(-1, bron_model_iterator_next(it, &t, &v));
    EXPECT_EQ(kept.ptr, t.ptr);
    bron_destroy_model_iterator(it);
    bron_destroy_env(e);
}

// An application over an array is listed over its argument's value, which
// need not be written as the model writes the array elsewhere (here a write
// over a write at one index): the entry still has the application's value.
TEST(CApiModels, IteratorValuesAnApplicationOverAnArrayAsTheFormulaDoes)
{
    bron_env e = model_env();
    char const* script = "(declare-fun i () Int)(declare-fun k () Int)(declare-fun x () Int)(declare-fun y () Int)"
                         "(declare-fun a () (Array Int Int))(declare-fun c () (Array Int Int))"
                         "(declare-fun g ((Array Int Int)) Int)"
                         "(assert (= (g (store a x k)) (select a 1)))"
                         "(assert (<= (select (ite (= y (ite (= x i) k y)) c a) i) x))";
    ASSERT_EQ(0, bron_assert_formula(e, bron_from_smtlib2(e, script)));
    ASSERT_EQ(BRON_SAT, bron_solve(e));
    bron_term read = bron_make_array_read(e, constant(e, "a"), bron_make_number(e, "1"));
    bron_term expected = bron_get_model_value(e, read);
    bron_model_iterator it = bron_create_model_iterator(e);
    ASSERT_FALSE(BRON_ERROR_MODEL_ITERATOR(it));
    int applications = 0;
    bron_term t;
    bron_term v;
    while (bron_model_iterator_has_next(it)) {
        ASSERT_EQ(0, bron_model_iterator_next(it, &t, &v));
        char* name = bron_decl_get_name(bron_term_get_decl(t));
        if (std::string(name) == "g") {
            ++applications;
            EXPECT_EQ(expected.ptr, v.ptr);
        }
        bron_free(name);
    }
    EXPECT_EQ(1, applications);
    bron_destroy_model_iterator(it);
    bron_destroy_env(e);
}

std::string repr(bron_term t)
{
    char* s = bron_term_repr(t);
    std::string out = s != nullptr ? s : "<?>";
    bron_free(s);
    return out;
}

// The element of an array value (writes over a constant array) at an index value.
bron_term cell(bron_env e, bron_term array, bron_term index)
{
    while (bron_term_is_array_write(e, array) == 1) {
        if (bron_term_get_arg(array, 1).ptr == index.ptr) {
            return bron_term_get_arg(array, 2);
        }
        array = bron_term_get_arg(array, 0);
    }
    return bron_term_is_array_const(e, array) == 1 ? bron_term_get_arg(array, 0) : bron_term{nullptr};
}

// A function sees an array's value, not how it is written: g over the value
// of (store a x k), written as the model writes it or otherwise, has the
// value of (g (store a x k)), which the assertion ties to a[1] (g over the
// model's own writing of that value took a free value).
TEST(CApiModels, ApplicationOverAnArrayValueHasTheFormulasValue)
{
    for (char const* mode : {"0", "1"}) {
        SCOPED_TRACE(mode);
        bron_config cfg = bron_create_config();
        ASSERT_EQ(0, bron_set_option(cfg, "model_generation", "true"));
        ASSERT_EQ(0, bron_set_option(cfg, "theory.arr.mode", mode));
        bron_env e = bron_create_env(cfg);
        bron_destroy_config(cfg);
        char const* script = "(declare-fun k () Int)(declare-fun x () Int)(declare-fun a () (Array Int Int))"
                             "(declare-fun g ((Array Int Int)) Int)(assert (= (g (store a x k)) (select a (- 1))))"
                             "(assert (= x 1))(assert (= (select a 1) 3))(assert (not (= k 3)))";
        ASSERT_EQ(0, bron_assert_formula(e, bron_from_smtlib2(e, script)));
        ASSERT_EQ(BRON_SAT, bron_solve(e));
        bron_term a = constant(e, "a");
        bron_term x = bron_get_model_value(e, constant(e, "x"));
        bron_term k = bron_get_model_value(e, constant(e, "k"));
        bron_decl g = bron_find_decl(e, "g");
        bron_term va = bron_get_model_value(e, a);
        bron_term minus_one = bron_make_number(e, "-1");
        bron_term expected = cell(e, va, minus_one);
        ASSERT_FALSE(BRON_ERROR_TERM(expected)) << repr(va);
        bron_term written = bron_make_array_write(e, a, constant(e, "x"), constant(e, "k"));
        bron_term value = bron_get_model_value(e, written);
        EXPECT_EQ(k.ptr, cell(e, value, x).ptr);
        EXPECT_EQ(expected.ptr, cell(e, value, minus_one).ptr);
        // The value's writes in the other order, and with a write at x
        // that a later one covers.
        std::vector<std::pair<bron_term, bron_term>> writes;
        bron_term base = value;
        for (; bron_term_is_array_write(e, base) == 1; base = bron_term_get_arg(base, 0)) {
            writes.push_back({bron_term_get_arg(base, 1), bron_term_get_arg(base, 2)});
        }
        bron_term reordered = base;
        for (auto const& w : writes) {
            reordered = bron_make_array_write(e, reordered, w.first, w.second);
        }
        bron_term covered = bron_make_array_write(e, bron_make_array_write(e, value, x, bron_make_number(e, "0")),
                                                  minus_one, expected);
        covered = bron_make_array_write(e, covered, x, k);
        std::vector<bron_term> spellings{written, value, reordered, covered};
        for (bron_term arg : spellings) {
            bron_term app = bron_make_uf(e, g, &arg);
            EXPECT_EQ(expected.ptr, bron_get_model_value(e, app).ptr) << repr(app);
        }
        bron_destroy_env(e);
    }
}

// A function's value at an array no formula holds, spelled otherwise than
// the model writes the array of an assertion (writes in another order, a
// write of the element a cell already holds, a write written over): the
// same array, so the same value. They took a free value.
TEST(CApiModels, FunctionValueAtAnArraySpelledOtherwise)
{
    char const* decls = "(declare-fun k () Int)(declare-fun j () Int)(declare-fun a () (Array Int Int))"
                        "(declare-fun g ((Array Int Int)) Int)";
    char const* facts = "(assert (= a (store (store ((as const (Array Int Int)) 0) 1 5) 2 6)))"
                        "(assert (= (g a) 3))(assert (= k 7))(assert (= j 0))";
    char const* spellings[] = {
        "(store (store ((as const (Array Int Int)) 0) 2 6) 1 5)",
        "(store a k j)",
        "(store (store a 1 9) 1 5)",
        "(store (store a k 4) k (select a 0))",
    };
    for (char const* arg : spellings) {
        SCOPED_TRACE(arg);
        bron_env e = model_env();
        std::string script = std::string(decls) + facts + "(assert (let ((z (! (g " + arg + ") :named q))) true))";
        ASSERT_EQ(0, bron_assert_formula(e, bron_from_smtlib2(e, (std::string(decls) + facts).c_str())));
        std::size_t n = 0;
        char** names = nullptr;
        bron_term* terms = nullptr;
        ASSERT_EQ(0, bron_named_list_from_smtlib2(e, script.c_str(), &n, &names, &terms))
            << bron_last_error_message(e);
        ASSERT_EQ(1u, n);
        bron_term query = terms[0];
        bron_free(names[0]);
        bron_free(names);
        bron_free(terms);
        ASSERT_EQ(BRON_SAT, bron_solve(e));
        EXPECT_EQ(bron_make_number(e, "3").ptr, bron_get_model_value(e, query).ptr);
        bron_destroy_env(e);
    }
}

// The named terms of a script, in their order; none when it fails to read.
std::vector<bron_term> named_terms(bron_env e, std::string const& script)
{
    std::size_t n = 0;
    char** names = nullptr;
    bron_term* terms = nullptr;
    if (bron_named_list_from_smtlib2(e, script.c_str(), &n, &names, &terms) != 0) {
        return {};
    }
    std::vector<bron_term> out(terms, terms + n);
    for (std::size_t i = 0; i < n; ++i) {
        bron_free(names[i]);
    }
    bron_free(names);
    bron_free(terms);
    return out;
}

// Two classes of the assertions spell a's array otherwise (a write of the
// element a holds at k, and at m): g over a, asked, is g over both. Joined
// to the first class only, g at a took a free value against the other's 3,
// and a later question that joined the other failed with "Invalid model".
TEST(CApiModels, FunctionValueAtAnArrayTwoClassesSpellOtherwise)
{
    char const* decls = "(declare-fun k () Int)(declare-fun m () Int)(declare-fun a () (Array Int Int))"
                        "(declare-fun g ((Array Int Int)) Int)";
    // a[k] = a[m] = 0: both writes are a itself, so g over each is 3.
    char const* facts = "(assert (= (select a 1) 5))(assert (> k 2))(assert (> m 2))(assert (distinct k m))"
                        "(assert (= (select a k) 0))(assert (= (select a m) 0))";
    char const* held[][2] = {{"(store a k 0)", "(store a m 0)"}, {"(store a m 0)", "(store a k 0)"}};
    char const* queries = "(assert (let ((z (! (g a) :named q0))(y (! (g (store a m 0)) :named q1))"
                          "(x (! (g (store a k 0)) :named q2))(w (! (g (store (store a k 7) k 0)) :named q3))) true))";
    for (auto const& pair : held) {
        for (bool forward : {true, false}) {
            SCOPED_TRACE(std::string(pair[0]) + (forward ? " forward" : " backward"));
            bron_env e = model_env();
            std::string script = std::string(decls) + facts + "(assert (= (g " + pair[0] + ") 3))" +
                                 "(assert (= (select " + pair[1] + " 1) 5))";
            ASSERT_EQ(0, bron_assert_formula(e, bron_from_smtlib2(e, script.c_str())));
            std::vector<bron_term> asked = named_terms(e, decls + std::string(queries));
            ASSERT_EQ(4u, asked.size()) << bron_last_error_message(e);
            if (!forward) {
                std::reverse(asked.begin(), asked.end());
            }
            ASSERT_EQ(BRON_SAT, bron_solve(e));
            bron_term va = bron_get_model_value(e, constant(e, "a"));
            bron_term zero = bron_make_number(e, "0");
            EXPECT_EQ(zero.ptr, cell(e, va, bron_get_model_value(e, constant(e, "k"))).ptr) << repr(va);
            EXPECT_EQ(zero.ptr, cell(e, va, bron_get_model_value(e, constant(e, "m"))).ptr) << repr(va);
            for (bron_term q : asked) {
                bron_term v = bron_get_model_value(e, q);
                EXPECT_EQ(bron_make_number(e, "3").ptr, v.ptr)
                    << repr(q) << ": " << (BRON_ERROR_TERM(v) ? bron_last_error_message(e) : repr(v));
            }
            bron_destroy_env(e);
        }
    }
}

// Whether two array values (writes over a constant array) are the same
// array: the same element at every index either writes, and the same default.
bool same_array(bron_env e, bron_term x, bron_term y)
{
    std::vector<bron_term> indices;
    for (bron_term t : {x, y}) {
        for (; bron_term_is_array_write(e, t) == 1; t = bron_term_get_arg(t, 0)) {
            indices.push_back(bron_term_get_arg(t, 1));
        }
    }
    for (bron_term i : indices) {
        if (cell(e, x, i).ptr != cell(e, y, i).ptr) {
            return false;
        }
    }
    bron_term none = bron_make_number(e, "1000001");
    return cell(e, x, none).ptr == cell(e, y, none).ptr;
}

// g over a write whose index and element are function values no formula
// holds: they take free values, and with them the write may be b itself.
// g took a free value of its own before its argument was closed into an
// array, against g at b. Each order of the questions, the model checked:
// g over the write is g at b whenever the write's value is b's.
TEST(CApiModels, FunctionValueAtAWriteOfFreeValues)
{
    char const* decls = "(declare-fun j () Int)(declare-fun k () Int)(declare-fun a () (Array Int Int))"
                        "(declare-fun b () (Array Int Int))(declare-fun f (Int) Int)"
                        "(declare-fun g ((Array Int Int)) Int)";
    char const* facts = "(assert (not (= (store ((as const (Array Int Int)) 2) k (g b)) b)))";
    char const* queries = "(assert (let ((z (! (g (store b (g a) (f j))) :named q0))(y (! (g a) :named q1))"
                          "(x (! (f j) :named q2))(w (! (g b) :named q3))) true))";
    for (bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "forward" : "backward");
        bron_env e = model_env();
        ASSERT_EQ(0, bron_assert_formula(e, bron_from_smtlib2(e, (std::string(decls) + facts).c_str())));
        std::vector<bron_term> asked = named_terms(e, decls + std::string(queries));
        std::size_t const n = asked.size();
        ASSERT_EQ(4u, n) << bron_last_error_message(e);
        ASSERT_EQ(BRON_SAT, bron_solve(e));
        std::vector<bron_term> got(n);
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t at = forward ? i : n - 1 - i;
            got[at] = bron_get_model_value(e, asked[at]);
            ASSERT_FALSE(BRON_ERROR_TERM(got[at])) << repr(asked[at]) << ": " << bron_last_error_message(e);
        }
        bron_term vb = bron_get_model_value(e, constant(e, "b"));
        bron_term written = bron_make_array_write(e, vb, got[1], got[2]);
        if (same_array(e, written, vb)) {
            EXPECT_EQ(got[3].ptr, got[0].ptr) << repr(vb) << " " << repr(got[1]) << " " << repr(got[2]);
        }
        // The assertion, from the values alone.
        bron_term two = bron_make_array_const(e, bron_term_get_type(vb), bron_make_number(e, "2"));
        bron_term left = bron_make_array_write(e, two, bron_get_model_value(e, constant(e, "k")), got[3]);
        EXPECT_FALSE(same_array(e, left, vb)) << repr(left) << " " << repr(vb);
        bron_destroy_env(e);
    }
}

// A value asked of a read over a write at its own index leaves the read's
// rewrite for the model of the next check, which holds the if-then-else of
// the index and its parts while no formula does: the if-then-else took a
// free value of its own there, against its condition and branches.
TEST(CApiModels, IteOfAnEarlierValueQueryFollowsItsCondition)
{
    char const* decls = "(declare-fun a () (Array Int Int))(declare-fun p () Bool)(declare-fun q () Bool)"
                        "(declare-fun i () Int)(declare-fun j () Int)(declare-fun k () Int)";
    struct Case {
        char const* asked; // the query between the two checks
        char const* ite;   // then read after the second check
        char const* cond;
        char const* then_branch;
        char const* else_branch;
    } const cases[] = {
        {"(select (store a (ite p i j) 5) (ite p i j))", "(ite p i j)", "p", "i", "j"},
        {"(select (store a (ite p i (+ (ite (not q) k j) 1)) 5) (ite p i (+ (ite (not q) k j) 1)))",
         "(ite (not q) k j)", "(not q)", "k", "j"},
    };
    for (char const* mode : {"0", "1"}) {
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string("theory.arr.mode=") + mode + " " + c.asked);
            bron_config cfg = bron_create_config();
            ASSERT_EQ(0, bron_set_option(cfg, "model_generation", "true"));
            ASSERT_EQ(0, bron_set_option(cfg, "theory.arr.mode", mode));
            bron_env e = bron_create_env(cfg);
            bron_destroy_config(cfg);
            ASSERT_FALSE(BRON_ERROR_TERM(bron_from_smtlib2(e, decls))) << bron_last_error_message(e);
            auto term = [&](char const* text) {
                bron_term t = bron_from_string(e, text);
                EXPECT_FALSE(BRON_ERROR_TERM(t)) << text << ": " << bron_last_error_message(e);
                return t;
            };
            ASSERT_EQ(BRON_SAT, bron_solve(e));
            ASSERT_FALSE(BRON_ERROR_TERM(bron_get_model_value(e, term(c.asked)))) << bron_last_error_message(e);
            ASSERT_EQ(BRON_SAT, bron_solve(e));
            bron_term v = bron_get_model_value(e, term(c.ite));
            bron_term b = bron_get_model_value(e, term(c.cond));
            ASSERT_FALSE(BRON_ERROR_TERM(v) || BRON_ERROR_TERM(b)) << bron_last_error_message(e);
            bron_term branch = bron_get_model_value(e, term(b.ptr == bron_make_true(e).ptr ? c.then_branch
                                                                                          : c.else_branch));
            EXPECT_EQ(branch.ptr, v.ptr) << repr(v) << " " << repr(b) << " " << repr(branch);
            bron_destroy_env(e);
        }
    }
}

// Snapshots and iterators keep their store: two snapshots need two
// destroys; a later check leaves their values as they were; a reset or the
// environment's end turns their reads into error values, never a crash.
TEST(CApiModels, HandlesOutliveChecksNotTheSolver)
{
    bron_env e = model_env();
    bron_term base = bron_from_smtlib2(e, kScript);
    ASSERT_EQ(0, bron_assert_formula(e, base));
    ASSERT_EQ(BRON_SAT, bron_solve(e));
    bron_term a = constant(e, "a");
    bron_term value_of_a = bron_get_model_value(e, a);
    bron_model s1 = bron_get_model(e);
    bron_model s2 = bron_get_model(e);
    ASSERT_EQ(s1.ptr, s2.ptr);
    ModelStore* store = static_cast<ModelStore*>(s1.ptr);
    EXPECT_EQ(3, store->ref_count());
    bron_destroy_model(s2);
    EXPECT_EQ(2, store->ref_count());
    bron_model_iterator it = bron_create_model_iterator(e);

    ASSERT_EQ(0, bron_push_backtrack_point(e));
    ASSERT_EQ(0, bron_assert_formula(e, bron_make_not(e, base)));
    ASSERT_EQ(BRON_UNSAT, bron_solve(e));
    EXPECT_EQ(bron_make_true(e).ptr, bron_model_eval(s1, base).ptr);
    EXPECT_EQ(value_of_a.ptr, bron_model_eval(s1, a).ptr);
    EXPECT_EQ(1, bron_model_iterator_has_next(it));
    bron_model_iterator again = bron_model_create_iterator(s1);
    EXPECT_FALSE(BRON_ERROR_MODEL_ITERATOR(again));

    ASSERT_EQ(0, bron_reset_env(e));
    bron_term t;
    bron_term v;
    EXPECT_TRUE(BRON_ERROR_TERM(bron_model_eval(s1, a)));
    EXPECT_EQ(-1, bron_model_iterator_next(it, &t, &v));
    EXPECT_TRUE(BRON_ERROR_MODEL_ITERATOR(bron_model_create_iterator(s1)));

    // A handle of a destroyed environment can still be destroyed.
    ASSERT_EQ(0, bron_assert_formula(e, base));
    ASSERT_EQ(BRON_SAT, bron_solve(e));
    bron_model late = bron_get_model(e);
    bron_destroy_env(e);
    EXPECT_TRUE(BRON_ERROR_TERM(bron_model_eval(late, a)));
    bron_destroy_model(late);
    bron_destroy_model_iterator(again);
    bron_destroy_model_iterator(it);
    bron_destroy_model(s1);
}

int stop_at_once(void*) { return 1; }

// A check the caller stops makes the next one rebuild the solver; the
// snapshots taken before stay as they are, whatever comes next.
TEST(CApiModels, HandlesOutliveACheckTheCallerStops)
{
    struct Case {
        char const* next;
    };
    for (Case const& c : std::vector<Case>{{"check"}, {"check under an assumption"}, {"pop, then check"}}) {
        SCOPED_TRACE(c.next);
        bron_env e = model_env();
        bron_term base = bron_from_smtlib2(e, kScript);
        ASSERT_EQ(0, bron_assert_formula(e, base));
        ASSERT_EQ(BRON_SAT, bron_solve(e));
        bron_term a = constant(e, "a");
        bron_term value_of_a = bron_get_model_value(e, a);
        bron_model snapshot = bron_get_model(e);
        ASSERT_FALSE(BRON_ERROR_MODEL(snapshot));

        ASSERT_EQ(0, bron_push_backtrack_point(e));
        ASSERT_EQ(0, bron_assert_formula(e, bron_from_string(e, "(= a b)")));
        ASSERT_EQ(0, bron_set_termination_test(e, stop_at_once, nullptr));
        EXPECT_EQ(BRON_UNKNOWN, bron_solve(e));
        ASSERT_EQ(0, bron_set_termination_test(e, nullptr, nullptr));

        bron_term x = constant(e, "x");
        if (std::string(c.next) == "check") {
            EXPECT_EQ(BRON_SAT, bron_solve(e));
        } else if (std::string(c.next) == "check under an assumption") {
            EXPECT_EQ(BRON_SAT, bron_solve_with_assumptions(e, &x, 1));
        } else {
            ASSERT_EQ(0, bron_pop_backtrack_point(e));
            EXPECT_EQ(BRON_SAT, bron_solve(e));
        }
        EXPECT_EQ(bron_make_true(e).ptr, bron_model_eval(snapshot, base).ptr);
        EXPECT_EQ(value_of_a.ptr, bron_model_eval(snapshot, a).ptr);
        bron_destroy_model(snapshot);
        bron_destroy_env(e);
    }
}

struct DiversifyCount {
    int models = 0;
    int stop_at = -1;
    std::vector<std::string> values;
};

TEST(CApiModels, DiversifyHandsOutEachModel)
{
    bron_env e = model_env();
    bron_term f = bron_from_smtlib2(e, "(declare-fun p () Bool)(declare-fun q () Bool)(declare-fun r () Bool)"
                                       "(assert (or p q))(assert (=> r p))");
    ASSERT_EQ(0, bron_assert_formula(e, f));
    bron_term div[3] = {constant(e, "p"), constant(e, "q"), constant(e, "r")};
    DiversifyCount count;
    auto cb = [](bron_model_iterator it, void* data) {
        DiversifyCount* c = static_cast<DiversifyCount*>(data);
        bron_term t;
        bron_term v;
        while (bron_model_iterator_has_next(it)) {
            bron_model_iterator_next(it, &t, &v);
        }
        return ++c->models == c->stop_at ? 0 : 1;
    };
    ASSERT_EQ(0, bron_push_backtrack_point(e));
    // p or q, r implies p: 5 assignments of p, q, r.
    EXPECT_EQ(5, bron_solve_diversify(e, div, 3, cb, &count));
    EXPECT_EQ(5, count.models);
    EXPECT_EQ(BRON_UNSAT, bron_solve(e));
    ASSERT_EQ(0, bron_pop_backtrack_point(e));
    DiversifyCount two;
    two.stop_at = 2;
    EXPECT_EQ(2, bron_solve_diversify(e, div, 3, cb, &two));
    EXPECT_TRUE(all_true(e, {f}));
    bron_destroy_env(e);
}

// Formulas guarded by core labels hold in every diversified model: the
// searches once ran without the labels, so the formulas were free and the
// first model failed its check ("invalid model").
TEST(CApiModels, DiversifyKeepsTheFormulasUnderEveryCoreMode)
{
    for (char const* mode : {"0", "2", "3"}) {
        SCOPED_TRACE(std::string("unsat_core_generation ") + mode);
        bron_config cfg = bron_create_config();
        ASSERT_EQ(0, bron_set_option(cfg, "model_generation", "true"));
        ASSERT_EQ(0, bron_set_option(cfg, "unsat_core_generation", mode));
        bron_env e = bron_create_env(cfg);
        bron_destroy_config(cfg);
        bron_term f = bron_from_smtlib2(e, "(declare-fun x () Int)(declare-fun p () Bool)"
                                           "(assert (and (<= 0 x) (<= x 2) (=> p (= x 1))))");
        ASSERT_EQ(0, bron_assert_formula(e, f));
        bron_term div[2] = {constant(e, "x"), constant(e, "p")};
        struct Seen {
            bron_env e;
            bron_term f;
            int models = 0;
            int wrong = 0;
        } seen{e, f};
        auto cb = [](bron_model_iterator, void* data) {
            Seen* s = static_cast<Seen*>(data);
            ++s->models;
            s->wrong += all_true(s->e, {s->f}) ? 0 : 1;
            return 1;
        };
        // x in 0..2 with p false, and x = 1 with p true.
        EXPECT_EQ(4, bron_solve_diversify(e, div, 2, cb, &seen)) << bron_last_error_message(e);
        EXPECT_EQ(4, seen.models);
        EXPECT_EQ(0, seen.wrong);
        bron_destroy_env(e);
    }
}

// A check that a theory accepted without deciding it (ACDCL floating point;
// a plain check answers unknown) has no model to hand out: diversification
// handed one for this unsatisfiable pair and then counted the enumeration
// complete (1). A count whose refutations cannot be trusted (a symbolic
// rounding mode; here the one of p false) is no count either.
TEST(CApiModels, DiversifyHandsOutOnlyConfirmedModels)
{
    struct Case {
        const char* name;
        const char* script;
        const char* mode;
        bron_result check;
    };
    const Case cases[] = {
        {"undecided assignment",
         "(declare-fun f0 () (_ FloatingPoint 3 3))(declare-fun f1 () (_ FloatingPoint 3 3))"
         "(declare-fun f2 () (_ FloatingPoint 3 3))(declare-fun p () Bool)"
         "(assert (= p (fp.isNaN (fp.min f1 f2))))(assert p)(assert (fp.leq f1 (fp.div RTZ f0 f0)))",
         "2", BRON_UNKNOWN},
        {"untrusted refutation",
         "(declare-fun f0 () (_ FloatingPoint 3 3))(declare-fun rm () RoundingMode)(declare-fun p () Bool)"
         "(assert (= p (fp.eq (fp.add rm f0 f0) (fp #b0 #b100 #b00))))(assert p)",
         "1", BRON_SAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bron_config cfg = bron_create_config();
        ASSERT_EQ(0, bron_set_option(cfg, "model_generation", "true"));
        ASSERT_EQ(0, bron_set_option(cfg, "theory.fp.mode", c.mode));
        bron_env e = bron_create_env(cfg);
        bron_destroy_config(cfg);
        bron_term f = bron_from_smtlib2(e, c.script);
        EXPECT_EQ(0, bron_assert_formula(e, f));
        EXPECT_EQ(c.check, bron_solve(e));
        bron_term p = constant(e, "p");
        struct Seen {
            bron_env e;
            bron_term f;
            int wrong = 0;
        } seen{e, f};
        auto cb = [](bron_model_iterator, void* data) {
            Seen* s = static_cast<Seen*>(data);
            s->wrong += all_true(s->e, {s->f}) ? 0 : 1;
            return 1;
        };
        EXPECT_EQ(-1, bron_solve_diversify(e, &p, 1, cb, &seen));
        EXPECT_NE(std::string(bron_last_error_message(e)).find("the enumeration is unknown"), std::string::npos);
        EXPECT_EQ(0, seen.wrong);
        bron_destroy_env(e);
    }
}

} // namespace
