// Models read through the environment: every model is checked against the
// assertions by an evaluator of the test's own, which reads only the values
// of constants and of uninterpreted applications to values, so congruence
// and the Boolean structure are checked independently of the model store.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include "api/env_test_util.h"
#include "api/model_found_hook.h"
#include "foundation/check.h"
#include "foundation/qnumber.h"
#include "terms/term_manager.h"

namespace bron {
namespace {

using envtest::make_env;

std::string error_of(std::function<void()> f)
{
    try {
        f();
    } catch (Exception const& e) {
        return e.what();
    }
    return "";
}

// The value of a term under the environment's model, computed bottom-up.
class ModelEvaluator {
public:
    explicit ModelEvaluator(Environment& env) : env(env), m(env.get_manager()) {}

    Term_ const* value(Term_ const* t)
    {
        auto hit = memo.find(t);
        if (hit != memo.end()) {
            return hit->second;
        }
        Symbol const* s = t->get_symbol();
        std::vector<Term_ const*> vals;
        for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
            vals.push_back(value(t->get_child(i)));
        }
        Term_ const* tt = m->make_true();
        Term_ const* ff = m->make_false();
        Term_ const* v;
        if (s == m->get_true_symbol() || s == m->get_false_symbol()) {
            v = t;
        } else if (s == m->get_and_symbol() || s == m->get_or_symbol()) {
            bool is_and = s == m->get_and_symbol();
            v = is_and ? tt : ff;
            for (Term_ const* c : vals) {
                if (c == (is_and ? ff : tt)) {
                    v = c;
                }
            }
        } else if (s == m->get_not_symbol()) {
            v = vals[0] == tt ? ff : tt;
        } else if (s == m->get_iff_symbol() || m->is_equality(s)) {
            v = vals[0] == vals[1] ? tt : ff;
        } else if (m->is_term_ite(s, nullptr)) {
            v = vals[0] == tt ? vals[1] : vals[2];
        } else {
            // Constants and uninterpreted applications: the model's table.
            v = env.get_model_value(t->get_arity() == 0 ? t : m->make_term(s, vals));
        }
        memo[t] = v;
        return v;
    }

private:
    Environment& env;
    TermManager* m;
    hsh::HashMap<Term_ const*, Term_ const*> memo;
};

// Random QF_UF formulas over a declared sort, its constants, a unary and a
// binary function, a predicate and Boolean constants.
class UfGen {
public:
    UfGen(Environment& env, std::uint32_t seed) : m(env.get_manager()), rng(seed)
    {
        env.declare_simple_type("U");
        DataType const* u = env.get_simple_type("U");
        DataType const* b = m->get_bool_type();
        for (int i = 0; i < 4; ++i) {
            us.push_back(m->make_constant(env.declare_function("a" + std::to_string(i), u)));
        }
        for (int i = 0; i < 3; ++i) {
            bs.push_back(m->make_constant(env.declare_function("b" + std::to_string(i), b)));
        }
        f = env.declare_function("f", m->get_function_type({u}, u));
        g = env.declare_function("g", m->get_function_type({u, u}, u));
        p = env.declare_function("p", m->get_function_type({u}, b));
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    Term_ const* term(int depth)
    {
        if (depth == 0 || pick(3) == 0) {
            return us[pick(4)];
        }
        switch (pick(3)) {
        case 0: return m->make_term(f, {term(depth - 1)});
        case 1: return m->make_term(g, {term(depth - 1), term(depth - 1)});
        default: return m->make_term_ite(formula(0), term(depth - 1), term(depth - 1));
        }
    }

    Term_ const* formula(int depth)
    {
        if (depth == 0 || pick(4) == 0) {
            switch (pick(3)) {
            case 0: return bs[pick(3)];
            case 1: return m->make_term(p, {term(1)});
            default: return m->make_equal(term(2), term(2));
            }
        }
        switch (pick(4)) {
        case 0: return m->make_and(formula(depth - 1), formula(depth - 1));
        case 1: return m->make_or(formula(depth - 1), formula(depth - 1));
        case 2: return m->make_not(formula(depth - 1));
        default: return m->make_iff(formula(depth - 1), formula(depth - 1));
        }
    }

    TermManager* m;
    std::mt19937 rng;
    std::vector<Term_ const*> us;
    std::vector<Term_ const*> bs;
    Symbol const* f;
    Symbol const* g;
    Symbol const* p;
};

// Which of the live formulas the model makes false (empty when all hold).
std::string false_under_model(Environment& env, std::vector<std::vector<Term_ const*>> const& live)
{
    ModelEvaluator eval(env);
    for (auto const& level : live) {
        for (Term_ const* a : level) {
            if (eval.value(a) != env.get_manager()->make_true()) {
                return a->to_str();
            }
        }
    }
    return "";
}

// Random assert/push/pop/check runs on QF_UF: after every satisfiable check
// the model satisfies every live assertion, and after a pop the model is
// gone until the next check.
void random_stack_models(bool shallow)
{
    int sat = 0;
    int unsat = 0;
    for (std::uint32_t seed = 1; seed <= 35; ++seed) {
        auto env = make_env({{"model_generation", "true"}}, shallow);
        UfGen gen(*env, seed);
        std::vector<std::vector<Term_ const*>> live(1);
        for (int step = 0; step < 14; ++step) {
            int op = gen.pick(6);
            if (op <= 1) {
                Term_ const* a = gen.formula(3);
                env->assert_formula(a);
                live.back().push_back(a);
            } else if (op == 2) {
                env->push_backtrack_point();
                live.emplace_back();
            } else if (op == 3 && live.size() > 1) {
                int before = env->check();
                env->pop_backtrack_point();
                live.pop_back();
                if (before != -1) {
                    EXPECT_EQ("model generation not enabled",
                              error_of([&] { env->get_model_value(gen.us[0]); }))
                        << "seed " << seed;
                }
            } else {
                int r = env->check();
                ASSERT_NE(-1, r);
                if (r == 1) {
                    ++sat;
                    EXPECT_EQ("", false_under_model(*env, live)) << "seed " << seed << " step " << step;
                } else {
                    ++unsat;
                }
            }
        }
    }
    EXPECT_GT(sat, 35);
    EXPECT_GT(unsat, 3);
}

TEST(EnvironmentModels, RandomUfStackModelsHoldDeep) { random_stack_models(false); }

TEST(EnvironmentModels, RandomUfStackModelsHoldShallow) { random_stack_models(true); }

// A model-generating environment with a declared sort U.
struct UfEnv {
    UfEnv() : env(make_env({{"model_generation", "true"}})), m(env->get_manager())
    {
        env->declare_simple_type("U");
        u = env->get_simple_type("U");
    }
    // A new constant of U (or of the type given).
    Term_ const* constant(std::string const& name, DataType const* type = nullptr)
    {
        return m->make_constant(env->declare_function(name, type != nullptr ? type : u));
    }
    std::unique_ptr<Environment> env;
    TermManager* m;
    DataType const* u;
};

// The model of a check belongs to the formulas it saw: a formula recorded
// afterwards leaves it valid until the next check, and a pop takes it away.
TEST(EnvironmentModels, ModelLifetimeOnTheStack)
{
    UfEnv uf;
    auto& env = uf.env;
    TermManager* m = uf.m;
    Term_ const* a = uf.constant("a");
    Term_ const* b = uf.constant("b");
    Term_ const* x = uf.constant("x", m->get_bool_type());
    env->assert_formula(m->make_or(x, m->make_equal(a, b)));
    env->assert_formula(m->make_not(x));
    ASSERT_EQ(1, env->check());
    // Computed on the first query; a checked build's own model check has
    // computed it already.
    EXPECT_EQ(checked_build ? 2 : 0, env->get_model_store()->get_state());
    EXPECT_EQ(env->get_model_value(a), env->get_model_value(b));
    EXPECT_EQ(2, env->get_model_store()->get_state());
    env->compute_model();
    EXPECT_EQ(m->make_false(), env->get_model_value(x));
    EXPECT_EQ(m->make_true(), env->get_model_value(m->make_equal(a, b)));

    env->push_backtrack_point();
    env->assert_formula(m->make_not(m->make_equal(a, b)));
    // Recorded, not solved: the old model stands, and it is still consistent.
    EXPECT_EQ(env->get_model_value(a), env->get_model_value(b));
    EXPECT_EQ(0, env->check());
    EXPECT_EQ("model generation not enabled", error_of([&] { env->get_model_value(a); }));
    env->pop_backtrack_point();
    EXPECT_EQ("model generation not enabled", error_of([&] { env->get_model_value(a); }));
    ASSERT_EQ(1, env->check());
    EXPECT_EQ(env->get_model_value(a), env->get_model_value(b));

    env->push_backtrack_point();
    Term_ const* c = uf.constant("c");
    env->assert_formula(m->make_not(m->make_equal(a, c)));
    ASSERT_EQ(1, env->check());
    EXPECT_NE(env->get_model_value(a), env->get_model_value(c));
    env->pop_backtrack_point();
    EXPECT_EQ("model generation not enabled", error_of([&] { env->get_model_value(a); }));
}

TEST(EnvironmentModels, ModelIteratorListsTerminalsOnce)
{
    UfEnv uf;
    auto& env = uf.env;
    TermManager* m = uf.m;
    Term_ const* a = uf.constant("a");
    Term_ const* b = uf.constant("b");
    Symbol const* f = env->declare_function("f", m->get_function_type({uf.u}, uf.u));
    env->assert_formula(m->make_equal(m->make_term(f, {a}), b));
    env->assert_formula(m->make_equal(m->make_term(f, {b}), b));
    ASSERT_EQ(1, env->check());
    std::vector<Term_ const*> seen;
    for (auto it = env->model_begin(), e = env->model_end(); it != e; ++it) {
        seen.push_back((*it).first);
        EXPECT_EQ(env->get_model_value((*it).first), (*it).second);
    }
    // a, b and f applied to values; f(a) and f(b) may meet at one value of a.
    EXPECT_GE(seen.size(), 3u);
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_NE(seen[i - 1], seen[i]);
    }
}

TEST(EnvironmentModels, BooleanModelsWithoutTheories)
{
    auto env = make_env({{"bool_model_generation", "true"}});
    TermManager* m = env->get_manager();
    auto p = envtest::bool_inputs(*env, 3);
    env->assert_formula(m->make_and(p[0], m->make_not(p[1])));
    ASSERT_EQ(1, env->check());
    EXPECT_EQ(m->make_true(), env->get_model_value(p[0]));
    EXPECT_EQ(m->make_false(), env->get_model_value(p[1]));
    EXPECT_EQ(1, env->get_model_store()->get_state());
}

// Counts the models and records the values of the watched terms.
class Collect : public ModelFoundHook {
public:
    explicit Collect(int stop_after = -1) : stop_after(stop_after) {}
    bool operator()(ModelStore::ModelIterator begin, ModelStore::ModelIterator end) const override
    {
        int n = 0;
        for (; begin != end; ++begin) {
            ++n;
        }
        sizes.push_back(n);
        return stop_after < 0 || static_cast<int>(sizes.size()) < stop_after;
    }
    int stop_after;
    mutable std::vector<int> sizes;
};

TEST(EnvironmentModels, DiversifyEnumeratesDistinctModels)
{
    for (bool shallow : {false, true}) {
        auto env = make_env({{"model_generation", "true"}}, shallow);
        TermManager* m = env->get_manager();
        auto p = envtest::bool_inputs(*env, 3);
        env->push_backtrack_point();
        env->assert_formula(m->make_or(p[0], p[1]));
        Collect all;
        EXPECT_EQ(3, env->diversify(all, {p[0], p[1]}));
        EXPECT_EQ(3u, all.sizes.size());
        // One blocking formula per model stays asserted.
        std::vector<Term_ const*> asserted;
        env->get_asserted_formulas(asserted);
        EXPECT_EQ(4u, asserted.size());
        EXPECT_EQ(0, env->check());
        env->pop_backtrack_point();
        EXPECT_EQ(1, env->check());

        Collect first(1);
        env->assert_formula(p[2]);
        EXPECT_EQ(1, env->diversify(first, {p[2]}));
        EXPECT_EQ(m->make_true(), env->get_model_value(p[2]));
    }
}

TEST(EnvironmentModels, DiversifyRefusals)
{
    auto plain = make_env();
    Collect hook;
    EXPECT_EQ("model generation must be enabled for diversification", error_of([&] { plain->diversify(hook, {}); }));
    UfEnv uf;
    Term_ const* a = uf.constant("a");
    uf.env->assert_formula(uf.m->make_equal(a, a));
    EXPECT_EQ("bad model value for diversifier: @0", error_of([&] { uf.env->diversify(hook, {a}); }));
}

// A store shared with a handle survives the next check with the values of
// its own check, and is cut off when the environment resets.
TEST(EnvironmentModels, HeldStoreIsSelfContainedThenDetached)
{
    auto env = make_env({{"model_generation", "true"}});
    TermManager* m = env->get_manager();
    auto p = envtest::bool_inputs(*env, 1);
    env->assert_formula(p[0]);
    ASSERT_EQ(1, env->check());
    ModelStore* held = env->get_model_store();
    held->add_ref();
    env->assert_formula(m->make_false());
    EXPECT_EQ(0, env->check());
    EXPECT_EQ(m->make_true(), held->get_value(p[0]));
    env->reset_assertions();
    EXPECT_TRUE(held->is_detached());
    EXPECT_NE("", error_of([&] { held->get_value(p[0]); }));
    held->release();
}

// A caller's constants named like the store's abstract values ("@0", "@1")
// are never taken as values of other terms; equal ones stay equal.
TEST(EnvironmentModels, CallersAtNamesAreNoAbstractValues)
{
    for (bool join : {false, true}) {
        SCOPED_TRACE(join);
        UfEnv uf;
        TermManager* m = uf.m;
        Term_ const* a = uf.constant("a");
        Term_ const* at0 = uf.constant("@0");
        Term_ const* at1 = uf.constant("@1");
        std::vector<Term_ const*> asserted = {m->make_not(m->make_equal(a, at0)),
                                              m->make_not(m->make_equal(a, at1)),
                                              join ? m->make_equal(at0, at1) : m->make_not(m->make_equal(at0, at1))};
        for (Term_ const* f : asserted) {
            uf.env->assert_formula(f);
        }
        ASSERT_EQ(1, uf.env->check());
        for (Term_ const* f : asserted) {
            EXPECT_EQ(m->make_true(), uf.env->get_model_value(f)) << f->to_str();
        }
        Term_ const* va = uf.env->get_model_value(a);
        EXPECT_NE(va, uf.env->get_model_value(at0));
        EXPECT_NE(va, uf.env->get_model_value(at1));
        EXPECT_EQ(join, uf.env->get_model_value(at0) == uf.env->get_model_value(at1));
        EXPECT_NE(at0->get_symbol(), va->get_symbol());
        EXPECT_NE(at1->get_symbol(), va->get_symbol());
    }
}

// Names like the reader's parameter variables ("'0", "'1"), declared by the
// caller before or after a definition that makes such variables: constants
// with values of their own, listed by the iterator, the definition applied
// to them as to any argument.
TEST(EnvironmentModels, CallersApostropheNamesAreConstants)
{
    char const* const scripts[] = {
        "(declare-fun |'0| () Int)(declare-fun |'1| () Int)(define-fun f ((x Int) (y Int)) Int (- x y))"
        "(assert (= (f |'1| |'0|) 2))(assert (= (f |'0| 3) 1))",
        "(define-fun f ((x Int) (y Int)) Int (- x y))(declare-fun |'0| () Int)(declare-fun |'1| () Int)"
        "(assert (= (f |'1| |'0|) 2))(assert (= (f |'0| 3) 1))",
        "(declare-fun |'1| () Bool)(declare-fun |'2| () Int)(assert (and |'1| (< 5 |'2| 7)))",
    };
    for (char const* script : scripts) {
        SCOPED_TRACE(script);
        auto env = make_env({{"model_generation", "true"}});
        TermManager* m = env->get_manager();
        std::istringstream in(script);
        Term_ const* f = env->from_smt2_script(in);
        env->assert_formula(f);
        ASSERT_EQ(1, env->check());
        EXPECT_EQ(m->make_true(), env->get_model_value(f));
        std::vector<std::string> listed;
        for (auto it = env->model_begin(), end = env->model_end(); !(it == end); ++it) {
            listed.push_back((*it).first->to_str());
        }
        for (char const* name : {"'0", "'1", "'2"}) {
            Symbol const* s = m->get_user_symbol(name);
            if (s == nullptr) {
                continue;
            }
            EXPECT_TRUE(m->is_constant(s)) << name;
            Term_ const* v = env->get_model_value(m->make_constant(s));
            EXPECT_TRUE(m->is_number(v->get_symbol(), nullptr) || v == m->make_true()) << name << " " << v->to_str();
            EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), m->make_constant(s)->to_str())) << name;
        }
    }
}

} // namespace
} // namespace bron

namespace bron {
namespace {

// The model's value of a numeric term.
QNumber model_number(Environment& env, Term_ const* t)
{
    QNumber n;
    EXPECT_TRUE(env.get_manager()->is_number(env.get_model_value(t)->get_symbol(), &n)) << t->to_str();
    return n;
}

// The environment's own model check after a satisfiable answer stops a
// checked build on a model that falsifies what the check saw; a broken
// state here is a formula the model makes false, handed to the check.
// With i0 = i1 = 0 the queried sum equals its own if-then-else argument,
// whose else branch normalizes to the if-then-else the sum does: one class
// holds the sum and a term over it. The value must still follow the value
// the model then gives the predicate under it, not a default.
TEST(EnvironmentModels, QueriedTermEqualToItsOwnArgument)
{
    auto env = make_env({{"model_generation", "true"}});
    TermManager* m = env->get_manager();
    DataType const* int_type = m->get_integer_type();
    Term_ const* i0 = m->make_constant(env->declare_function("i0", int_type));
    Term_ const* i1 = m->make_constant(env->declare_function("i1", int_type));
    Term_ const* r1 = m->make_constant(env->declare_function("r1", m->get_rational_type()));
    Symbol const* g = env->declare_function("g0", m->get_function_type({m->get_rational_type()}, m->get_bool_type()));
    Term_ const* cond = m->make_term(g, {r1});
    Term_ const* ite = m->make_term_ite(cond, m->make_number(QNumber(10)), m->make_plus(i0, m->make_number(QNumber(5))));
    Term_ const* sum = m->make_plus(i1, ite);
    env->assert_formula(m->make_equal(i0, i1));
    ASSERT_EQ(1, env->check());
    QNumber v = model_number(*env, sum);
    QNumber a = model_number(*env, i0);
    QNumber b = model_number(*env, i1);
    Term_ const* c = env->get_model_value(cond);
    ASSERT_TRUE(c == m->make_true() || c == m->make_false());
    EXPECT_EQ(b + (c == m->make_true() ? QNumber(10) : a + 5), v) << "g0(r1) = " << c->to_str();
}

// Queried fp.min and fp.max of zeros of opposite signs, in no assertion:
// the model left such a term open and gave it a free value (a subnormal),
// so (fp.eq x (fp.min -0 x)) with x a zero came out false. The value must be
// the zero the mode names, as the bit-blasters encode it.
TEST(EnvironmentModels, QueriedMinMaxOfOppositeZeros)
{
    for (int mode = 0; mode <= 3; ++mode) {
        auto env = make_env({{"model_generation", "true"}, {"theory.fp.minmax_zero_mode", std::to_string(mode)}});
        TermManager* m = env->get_manager();
        Term_ const* x = m->make_constant(env->declare_function("x", m->get_fp_type(2, 3)));
        Term_ const* plus = m->make_fp_bits_number(QNumber(0), 2, 3);
        Term_ const* minus = m->make_fp_bits_number(QNumber(32), 2, 3);
        env->assert_formula(m->make_fp_iszero(x));
        env->assert_formula(m->make_not(m->make_fp_isneg(x)));
        ASSERT_EQ(1, env->check());
        ASSERT_EQ(plus, env->get_model_value(x));
        // Operands as written: -0 first, then x (+0).
        Term_ const* expect_min[] = {minus, plus, minus, plus};
        Term_ const* expect_max[] = {plus, plus, minus, plus};
        EXPECT_EQ(expect_min[mode], env->get_model_value(m->make_fp_min(minus, x))) << "mode " << mode;
        EXPECT_EQ(expect_max[mode], env->get_model_value(m->make_fp_max(minus, x))) << "mode " << mode;
        EXPECT_EQ(m->make_true(), env->get_model_value(m->make_fp_equal(x, m->make_fp_min(minus, x))))
            << "mode " << mode;
        EXPECT_EQ(m->make_false(), env->get_model_value(m->make_fp_lt(x, m->make_fp_max(x, minus))))
            << "mode " << mode;
    }
}

// Mode 4 leaves that zero open to the solver: a queried term of no assertion
// took a free value (no zero), so (fp.eq x (fp.min -0 x)) read false. It
// must be a zero, and a term with the operand values of an asserted one the
// zero the solver chose for that, in each back end that takes the mode.
TEST(EnvironmentModels, QueriedMinMaxOfOppositeZerosLeftOpen)
{
    struct Case {
        char const* fp_mode;
        char const* combination;
    };
    Case const cases[] = {{"0", "false"}, {"1", "true"}, {"2", "true"}};
    for (Case const& c : cases) {
        for (bool negative : {false, true}) {
            SCOPED_TRACE(std::string("theory.fp.mode=") + c.fp_mode + (negative ? " negative" : " positive"));
            auto env = make_env({{"model_generation", "true"},
                                 {"theory.fp.minmax_zero_mode", "4"},
                                 {"theory.fp.mode", c.fp_mode},
                                 {"theory.fp.bv_combination_enabled", c.combination}});
            TermManager* m = env->get_manager();
            DataType const* type = m->get_fp_type(2, 3);
            Term_ const* x = m->make_constant(env->declare_function("x", type));
            Term_ const* y = m->make_constant(env->declare_function("y", type));
            Term_ const* plus = m->make_fp_bits_number(QNumber(0), 2, 3);
            Term_ const* minus = m->make_fp_bits_number(QNumber(32), 2, 3);
            env->assert_formula(m->make_fp_iszero(x));
            env->assert_formula(m->make_fp_ispos(x));
            env->assert_formula(m->make_fp_iszero(y));
            env->assert_formula(m->make_fp_isneg(y));
            // Only the lazy and eager back ends reason about the operator.
            if (std::string(c.fp_mode) != "2") {
                auto sign = [&](Term_ const* t) { return negative ? m->make_fp_isneg(t) : m->make_fp_ispos(t); };
                env->assert_formula(sign(m->make_fp_max(x, y)));
                env->assert_formula(sign(m->make_fp_min(y, x)));
            }
            ASSERT_EQ(1, env->check());
            ASSERT_EQ(plus, env->get_model_value(x));
            ASSERT_EQ(minus, env->get_model_value(y));
            if (std::string(c.fp_mode) != "2") {
                Term_ const* chosen = negative ? minus : plus;
                EXPECT_EQ(chosen, env->get_model_value(m->make_fp_max(plus, y)));
                EXPECT_EQ(chosen, env->get_model_value(m->make_fp_min(minus, x)));
            }
            for (Term_ const* open : {m->make_fp_min(minus, x), m->make_fp_max(x, minus), m->make_fp_max(y, x),
                                      m->make_fp_min(x, y)}) {
                // The comparisons first: valued as an operand, the term took a fresh value.
                EXPECT_EQ(m->make_true(), env->get_model_value(m->make_fp_equal(x, open)));
                EXPECT_EQ(m->make_false(), env->get_model_value(m->make_fp_lt(x, open)));
                EXPECT_EQ(m->make_false(), env->get_model_value(m->make_fp_lt(open, y)));
                Term_ const* v = env->get_model_value(open);
                EXPECT_TRUE(v == plus || v == minus) << v->to_str();
            }
        }
    }
}

#if BRON_LINUX_BUILD
// A queried sum over quotients by zero, asked before its parts: the sum took
// a default while the quotients, valued later, made it another number.
// With r1 = 0 both quotients are of the same arguments and so are equal.
TEST(EnvironmentModels, QueriedSumOverQuotientsByZero)
{
    auto env = make_env({{"model_generation", "true"}});
    TermManager* m = env->get_manager();
    DataType const* real = m->get_rational_type();
    Term_ const* r0 = m->make_constant(env->declare_function("r0", real));
    Term_ const* r1 = m->make_constant(env->declare_function("r1", real));
    Term_ const* zero = m->make_number(QNumber(0));
    Term_ const* by_zero = m->make_divide(r0, zero);
    Term_ const* by_r1 = m->make_divide(r0, r1);
    Term_ const* minus_by_r1 = m->make_times(m->make_number(QNumber(-1)), by_r1);
    Term_ const* sum = m->make_plus(by_zero, m->make_plus(m->make_number(QNumber(-3)), minus_by_r1));
    env->assert_formula(m->make_equal(r1, zero));
    ASSERT_EQ(1, env->check());
    QNumber v = model_number(*env, sum);
    QNumber a = model_number(*env, by_zero);
    QNumber b = model_number(*env, by_r1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a - 3 - b, v);
}
#endif

TEST(EnvironmentModelCheck, StopsOnAFalsifiedFormula)
{
    if (!checked_build) {
        GTEST_SKIP() << "the check is compiled out of this build";
    }
    auto env = make_env({{"model_generation", "true"}});
    TermManager* m = env->get_manager();
    Term_ const* x = m->make_constant(m->make_symbol("x", m->get_integer_type()));
    Term_ const* one = m->make_number(QNumber(1));
    env->assert_formula(m->make_equal(x, one));
    ASSERT_EQ(1, env->check());
    env->check_model({m->make_leq(x, one)});
    EXPECT_DEATH(env->check_model({m->make_not(m->make_equal(x, one))}), "model check: the model falsifies");
}

// A mixed equality joins an Int and a Real input in one model class. The
// Real one, declared first, was the class's representative and went under
// the Int products of the other formula: the model failed with a type error
// (in either assertion order, top-level propagation on). Values are checked
// against the formulas here.
TEST(EnvironmentModels, AMixedEqualityLeavesIntOperatorsOverIntTerms)
{
    for (bool int_equality_first : {false, true}) {
        auto env = make_env({{"model_generation", "true"}});
        TermManager* m = env->get_manager();
        auto input = [&](char const* name, DataType const* type) {
            return m->make_constant(env->declare_function(name, type));
        };
        Term_ const* r0 = input("r0", m->get_rational_type());
        Term_ const* r1 = input("r1", m->get_rational_type());
        Term_ const* x0 = input("x0", m->get_integer_type());
        Term_ const* x2 = input("x2", m->get_integer_type());
        auto times = [&](long k, Term_ const* t) { return m->make_times(m->make_number(QNumber(k)), t); };
        Term_ const* sum = m->make_equal(r0, m->make_plus(times(3, x0), times(2, x2)));
        Term_ const* mixed = m->make_equal(r1, x0);
        env->assert_formula(int_equality_first ? sum : mixed);
        env->assert_formula(int_equality_first ? mixed : sum);
        ASSERT_EQ(1, env->check());
        QNumber v[4];
        Term_ const* inputs[] = {r0, r1, x0, x2};
        for (int i = 0; i < 4; ++i) {
            Term_ const* value = env->get_model_value(inputs[i]);
            ASSERT_NE(nullptr, value) << inputs[i]->to_str();
            ASSERT_TRUE(m->is_number(value->get_symbol(), &v[i])) << value->to_str();
        }
        EXPECT_TRUE(v[2].is_integral() && v[3].is_integral()) << v[2] << " " << v[3];
        EXPECT_EQ(v[0], QNumber(3) * v[2] + QNumber(2) * v[3]);
        EXPECT_EQ(v[1], v[2]);
    }
}

} // namespace
} // namespace bron

namespace bron {
namespace {

// An environment with free-input propagation and models, its inputs and
// their values as numbers.
struct FreeInputModel : ::testing::Test {
    std::unique_ptr<Environment> env =
        make_env({{"model_generation", "true"}, {"preprocessor.free_input_propagation", "true"}});
    TermManager* m = env->get_manager();

    Term_ const* input(std::string const& name, DataType const* type)
    {
        return m->make_constant(env->declare_function(name, type));
    }
    long value(Term_ const* t)
    {
        QNumber n;
        EXPECT_TRUE(m->is_number(env->get_model_value(t)->get_symbol(), &n)) << t->to_str();
        return n.to_long();
    }
};

// The free-input pass replaces divisions of inputs that occur once but never
// a remainder, which stays a constrained term; the model gives the inputs
// values, and the formulas as asserted hold under them (evaluated here with
// x / 0 = all ones and x rem 0 = x). The second remainder's value is all
// ones, which only a zero divisor gives.
TEST_F(FreeInputModel, DivisionAndRemainderChainsAreRebuilt)
{
    std::size_t const w = 8;
    long const ones = (1L << w) - 1;
    std::vector<Term_ const*> d;
    for (int i = 0; i < 6; ++i) {
        d.push_back(input("d" + std::to_string(i), m->get_bv_type(w)));
    }
    Term_ const* e0 = input("e0", m->get_bv_type(w));
    Term_ const* chain = m->make_bv_udiv(m->make_bv_srem(m->make_bv_urem(m->make_bv_udiv(d[0], d[1]), d[2]), d[3]), d[4]);
    env->assert_formula(m->make_equal(chain, m->make_bv_number(QNumber(77), w)));
    env->assert_formula(m->make_equal(m->make_bv_urem(e0, d[5]), m->make_bv_number(QNumber(ones), w)));
    ASSERT_EQ(1, env->check());
    std::vector<long> v;
    for (Term_ const* t : d) {
        v.push_back(value(t));
    }
    auto udiv = [&](long a, long b) { return b == 0 ? ones : a / b; };
    auto urem = [](long a, long b) { return b == 0 ? a : a % b; };
    auto sgn = [&](long a) { return a > ones / 2 ? a - ones - 1 : a; };
    auto srem = [&](long a, long b) { return b == 0 ? a : (sgn(a) % sgn(b) + ones + 1) & ones; };
    EXPECT_EQ(77, udiv(srem(urem(udiv(v[0], v[1]), v[2]), v[3]), v[4]));
    EXPECT_EQ(ones, urem(value(e0), v[5]));
}

// The pass replaces the negation and the equality, leaving the if-then-else
// over an input that nothing else constrains: its value in the model must
// follow the condition's value.
TEST_F(FreeInputModel, EqualityWithAnIfThenElseOverAFreeCondition)
{
    Term_ const* x = input("x0", m->get_bv_type(2));
    Term_ const* p = input("p0", m->get_bool_type());
    Term_ const* ite = m->make_term_ite(p, m->make_bv_number(QNumber(0), 2), m->make_bv_number(QNumber(2), 2));
    env->assert_formula(m->make_equal(m->make_bv_not(x), ite));
    ASSERT_EQ(1, env->check());
    bool vp = env->get_model_value(p) == m->make_true();
    EXPECT_EQ(vp ? 0 : 2, 3 - value(x)) << "p0 = " << vp;
}

// A Real if-then-else over a free condition and an Int branch (its to_real
// folded away) may be free-coded through its other branch, but a fractional
// value must go there: the Int input once took 1/2. Rows: the value the
// if-then-else equals, and whether the Real branch is an input or a
// constrained term.
TEST_F(FreeInputModel, IfThenElseWithAnIntBranchGivesAFractionToTheRealOne)
{
    struct Row {
        QNumber rhs;
        bool real_branch_free;
    };
    for (Row const& row : {Row{QNumber(1, 2), true}, Row{QNumber(3), true}, Row{QNumber(1, 2), false}}) {
        env = make_env({{"model_generation", "true"}, {"preprocessor.free_input_propagation", "true"}});
        m = env->get_manager();
        Term_ const* p = input("p", m->get_bool_type());
        Term_ const* x = input("x", m->get_integer_type());
        Term_ const* w = input("w", m->get_rational_type());
        Term_ const* e = row.real_branch_free ? w : m->make_plus(w, m->make_number(QNumber(1)));
        env->assert_formula(m->make_equal(m->make_term_ite(p, x, e), m->make_number(row.rhs)));
        if (!row.real_branch_free) {
            env->assert_formula(m->make_leq(w, m->make_number(QNumber(0))));
        }
        ASSERT_EQ(1, env->check());
        QNumber vx, vw;
        ASSERT_TRUE(m->is_number(env->get_model_value(x)->get_symbol(), &vx));
        ASSERT_TRUE(m->is_number(env->get_model_value(w)->get_symbol(), &vw));
        bool vp = env->get_model_value(p) == m->make_true();
        EXPECT_TRUE(vx.is_integral()) << vx;
        QNumber ve = row.real_branch_free ? vw : vw + QNumber(1);
        EXPECT_EQ(row.rhs, vp ? vx : ve) << "p = " << vp << ", x = " << vx << ", w = " << vw;
        if (!row.real_branch_free) {
            EXPECT_TRUE(vw <= QNumber(0)) << vw;
        }
    }
}

} // namespace
} // namespace bron
