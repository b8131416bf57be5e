// Floating-point problems solved end to end through the environment by the
// eager back end: fixed scripts with known answers (with bit-vectors through
// the FP/BV combination, with EUF through interface equalities), refusals,
// and random problems over a tiny format with backtrack points and
// assumptions, checked against brute force over every value and every model
// checked on every assertion by IEEE evaluation.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "api/env_test_util.h"
#include "foundation/exception.h"
#include "foundation/ieee_float.h"
#include "terms/term_manager.h"
#include "theories/fp/fp_model_eval.h"

namespace bron {
namespace {

// 1 sat, 0 unsat.
int solve(std::string const& script, envtest::Options options = {})
{
    options.push_back({"model_generation", "true"});
    std::unique_ptr<Environment> env = envtest::make_env(options);
    std::istringstream in(script);
    env->assert_formula(env->from_smt2_script(in));
    return env->check();
}

struct Case {
    char const* script;
    int expected;
};

TEST(FpEagerEndToEnd, FixedCases)
{
    std::string const f32 = "(declare-fun x () Float32) (declare-fun y () Float32) (declare-fun z () Float32)";
    Case const cases[] = {
        // Arithmetic and comparisons.
        {"(assert (fp.eq (fp.add RNE x y) ((_ to_fp 8 24) RNE 3.0))) (assert (fp.lt x y))", 1},
        {"(assert (fp.lt x x))", 0},
        {"(assert (fp.isNaN x)) (assert (fp.eq x x))", 0},
        {"(assert (fp.isNaN x)) (assert (fp.isNaN y)) (assert (not (= x y)))", 0},
        {"(assert (fp.isZero x)) (assert (fp.isZero y)) (assert (not (= x y)))", 1},
        {"(assert (fp.isZero x)) (assert (fp.isZero y)) (assert (not (fp.eq x y)))", 0},
        {"(assert (= z (fp.mul RTZ x x))) (assert (fp.isNegative z)) (assert (not (fp.isNaN x)))", 0},
        {"(assert (fp.gt (fp.add RNE x ((_ to_fp 8 24) RNE 1.0)) x)) (assert (fp.isNormal x))", 1},
        {"(assert (= (fp.add RNE x (_ +zero 8 24)) x)) (assert (fp.isNegative x)) (assert (fp.isZero x))", 0},
        {"(assert (fp.eq (fp.sqrt RNE x) ((_ to_fp 8 24) RNE 3.0))) (assert (not (fp.eq x ((_ to_fp 8 24) RNE 9.0))))",
         0},
        // Rounding modes as variables.
        {"(declare-fun r () RoundingMode) (assert (not (= (fp.add r x y) (fp.add RNE x y))))", 1},
        // The fifth mode (ties away) is no constant here: unknown, never unsat.
        {"(declare-fun r () RoundingMode) (assert (not (= r RNE))) (assert (not (= r RTZ))) (assert (not (= r RTP)))"
         "(assert (not (= r RTN)))",
         -1},
        // Casts between formats.
        {"(declare-fun a () Float16) (assert (fp.eq ((_ to_fp 8 24) RNE a) ((_ to_fp 8 24) RNE 65504.0)))"
         "(assert (fp.isInfinite a))",
         0},
        {"(declare-fun a () Float16) (assert (= ((_ to_fp 5 11) RNE x) a)) (assert (fp.isInfinite a))"
         "(assert (fp.lt x ((_ to_fp 8 24) RNE 70000.0)))",
         1},
        // Bit-vectors shared with the bit-vector solver.
        {"(declare-fun v () (_ BitVec 32)) (assert (= ((_ to_fp 8 24) v) x)) (assert (= v #x3f800000))"
         "(assert (not (fp.eq x ((_ to_fp 8 24) RNE 1.0))))",
         0},
        {"(declare-fun v () (_ BitVec 8)) (assert (= ((_ to_fp_unsigned 8 24) RNE v) x)) (assert (bvugt v #x10))"
         "(assert (fp.lt x ((_ to_fp 8 24) RNE 16.0)))",
         0},
        // (Out of range the conversions to bit-vectors may give anything.)
        {"(declare-fun v () (_ BitVec 8)) (assert (= ((_ fp.to_ubv 8) RTZ x) v)) (assert (= v #x07))"
         "(assert (fp.gt x ((_ to_fp 8 24) RNE 8.0)))",
         1},
        {"(declare-fun v () (_ BitVec 8)) (assert (= ((_ fp.to_ubv 8) RTZ x) v)) (assert (= v #x07))"
         "(assert (fp.gt x ((_ to_fp 8 24) RNE 8.0))) (assert (fp.lt x ((_ to_fp 8 24) RNE 200.0)))",
         0},
        {"(declare-fun v () (_ BitVec 8)) (assert (= ((_ fp.to_sbv 8) RTZ x) v)) (assert (bvslt v #x00))"
         "(assert (fp.gt x ((_ to_fp 8 24) RNE 1.0))) (assert (fp.lt x ((_ to_fp 8 24) RNE 100.0)))",
         0},
        // Uninterpreted functions over floats: interface equalities.
        {"(declare-fun f (Float32) Float32) (assert (fp.eq x y)) (assert (not (fp.isZero x)))"
         "(assert (not (= (f x) (f y))))",
         0},
        {"(declare-fun f (Float32) Float32) (assert (fp.eq x y)) (assert (not (= (f x) (f y))))", 1},
        {"(declare-fun f (Float32) Bool) (assert (f (fp.add RNE x y))) (assert (not (f (fp.add RNE y x))))", 0},
    };
    for (Case const& c : cases) {
        std::string const script = f32 + c.script;
        EXPECT_EQ(c.expected, solve(script)) << c.script;
    }
    // Floats that only applications and arrays hold, in no atom of the back
    // end: equal values must still meet through interface equalities, in
    // both bit-blasting back ends (both answered sat).
    std::string const small = "(declare-fun x () (_ FloatingPoint 2 4)) (declare-fun y () (_ FloatingPoint 2 4))"
                              "(declare-fun g ((_ FloatingPoint 2 4)) (_ BitVec 1))";
    Case const held[] = {
        {"(assert (fp.isZero x)) (assert (fp.isZero y)) (assert (fp.isPositive x))"
         "(assert (not (= (g (fp.max x x)) (g (fp.abs y)))))",
         0},
        {"(assert (fp.isZero x)) (assert (fp.isZero y)) (assert (not (= (g (fp.max x x)) (g (fp.abs y)))))", 1},
        {"(declare-fun a () (Array (_ BitVec 2) (_ FloatingPoint 2 4)))"
         "(declare-fun b () (Array (_ BitVec 2) (_ FloatingPoint 2 4))) (assert (= a (store b #b01 (fp.abs y))))"
         "(assert (not (= (g (select a #b01)) (g (fp.neg (fp.neg (fp.abs y)))))))",
         0},
    };
    envtest::Options const lazy = {{"theory.fp.mode", "0"}, {"theory.fp.bv_combination_enabled", "false"}};
    for (Case const& c : held) {
        std::string const script = small + c.script;
        EXPECT_EQ(c.expected, solve(script)) << c.script;
        EXPECT_EQ(c.expected, solve(script, lazy)) << "lazy: " << c.script;
    }
    // The same in bit-blast mode 0.
    EXPECT_EQ(0, solve(f32 + "(assert (fp.lt (fp.add RNE x y) x)) (assert (fp.gt y (_ +zero 8 24)))",
                       {{"theory.fp.bit_blast_mode", "0"}}));
}

// Floats only applications hold, across backtrack points and assumptions,
// in both bit-blasting back ends: after a pop retracted their atoms they are
// encoded again.
TEST(FpEagerEndToEnd, HeldFloatsAcrossBacktrackPoints)
{
    envtest::Options const lazy = {{"theory.fp.mode", "0"}, {"theory.fp.bv_combination_enabled", "false"}};
    for (envtest::Options const& options : {envtest::Options{}, lazy}) {
        envtest::Options o = options;
        o.push_back({"model_generation", "true"});
        std::unique_ptr<Environment> env = envtest::make_env(o);
        TermManager* m = env->get_manager();
        Term_ const* x = m->make_constant(env->declare_function("x", m->get_fp_type(2, 3)));
        Term_ const* y = m->make_constant(env->declare_function("y", m->get_fp_type(2, 3)));
        Symbol const* g = env->declare_function("g", m->get_function_type({m->get_fp_type(2, 3)}, m->get_bv_type(1)));
        auto same = [&](Term_ const* a, Term_ const* b) {
            return m->make_equal(m->make_term(g, {a}), m->make_term(g, {b}));
        };
        env->assert_formula(m->make_fp_iszero(x));
        for (int round = 0; round < 2; ++round) {
            env->push_backtrack_point();
            env->assert_formula(m->make_not(same(m->make_fp_max(x, x), m->make_fp_abs(y))));
            env->assert_formula(m->make_fp_iszero(y));
            EXPECT_EQ(1, env->check()) << "round " << round;
            EXPECT_EQ(0, env->check_with_assumptions({TheoryLit(m->make_fp_ispos(x), false)})) << "round " << round;
            env->pop_backtrack_point();
        }
        Term_ const* held = same(m->make_fp_min(x, x), m->make_fp_neg(y));
        EXPECT_EQ(0, env->check_with_assumptions({TheoryLit(held, true), TheoryLit(m->make_fp_iszero(y), false),
                                                  TheoryLit(m->make_fp_isneg(y), false),
                                                  TheoryLit(m->make_fp_ispos(x), false)}));
        EXPECT_EQ(1, env->check());
    }
}

TEST(FpEagerEndToEnd, Refusals)
{
    std::string const shared = "(declare-fun v () (_ BitVec 8)) (declare-fun x () Float32)"
                               "(assert (fp.lt ((_ to_fp_unsigned 8 24) RNE v) x)) (assert (bvugt v #x10))";
    struct Refusal {
        envtest::Options options;
        char const* script;
        char const* message;
    } const refusals[] = {
        // A bit-vector operand no combination binds would be left free.
        {{{"theory.fp.bv_combination_enabled", "false"}}, shared.c_str(), "no FP<->BV combination binds it"},
        {{{"theory.bv.enabled", "false"}}, shared.c_str(), "no FP<->BV combination binds it"},
        {{{"proof_generation", "true"}}, "(declare-fun x () Float32) (assert (fp.isNaN x))",
         "eager fp solver does not support proof generation"},
    };
    for (Refusal const& r : refusals) {
        try {
            solve(r.script, r.options);
            ADD_FAILURE() << "accepted: " << r.script;
        } catch (Exception const& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find(r.message)) << e.what();
        }
    }
    // Without floating-point atoms proofs are fine.
    EXPECT_EQ(0, solve("(declare-fun p () Bool) (assert p) (assert (not p))", {{"proof_generation", "true"}}));
}

// Random problems over (_ FloatingPoint 2 3), small enough for every pair of
// values to be tried.
class RandomTinyFp {
public:
    // With symbolic, operations may also round by the rounding-mode variable r.
    explicit RandomTinyFp(Environment* env, unsigned seed, bool symbolic = false) : tm(env->get_manager()), rng(seed)
    {
        type = tm->get_fp_type(2, 2);
        x = tm->make_constant(tm->make_symbol("x", type));
        y = tm->make_constant(tm->make_symbol("y", type));
        if (symbolic) {
            r = tm->make_constant(tm->make_symbol("r", tm->get_fprounding_type()));
        }
        for (long p = 0; p < 32; ++p) {
            IEEEFloat v = IEEEFloat::from_bits(QNumber(p), IEEEFloat::format(2, 2));
            if (!v.is_nan() || p == 31) {
                values.push_back(v);
            }
        }
    }
    // A clause of one or two literals.
    Term_ const* clause()
    {
        Term_ const* c = literal();
        return pick(2) == 0 ? tm->make_or(c, literal()) : c;
    }
    Term_ const* x;
    Term_ const* y;
    Term_ const* r = nullptr;
    std::vector<IEEEFloat> values;
    TermManager* tm;

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    Term_ const* rm()
    {
        switch (pick(r != nullptr ? 6 : 4)) {
        case 0:
            return tm->make_fprounding_even();
        case 1:
            return tm->make_fprounding_zero();
        case 2:
            return tm->make_fprounding_plus_inf();
        case 3:
            return tm->make_fprounding_minus_inf();
        default:
            return r;
        }
    }
    Term_ const* constant()
    {
        IEEEFloat const& v = values[static_cast<std::size_t>(pick(static_cast<int>(values.size())))];
        return tm->make_fp_bits_number(v.get_bits(), 2, 2);
    }
    Term_ const* term(int depth)
    {
        if (depth == 0 || pick(3) == 0) {
            int k = pick(5);
            return k < 2 ? x : k < 4 ? y : constant();
        }
        Term_ const* a = term(depth - 1);
        switch (pick(9)) {
        case 0:
            return tm->make_fp_add(rm(), a, term(depth - 1));
        case 1:
            return tm->make_fp_sub(rm(), a, term(depth - 1));
        case 2:
            return tm->make_fp_mul(rm(), a, term(depth - 1));
        case 3:
            return tm->make_fp_div(rm(), a, term(depth - 1));
        case 4:
            return tm->make_fp_sqrt(rm(), a);
        case 5:
            return tm->make_fp_round_to_int(rm(), a);
        case 6:
            return tm->make_fp_neg(a);
        case 7:
            return tm->make_fp_abs(a);
        default:
            return a;
        }
    }
    Term_ const* literal()
    {
        Term_ const* a = term(2);
        Term_ const* atom;
        switch (pick(9)) {
        case 0:
            atom = tm->make_fp_equal(a, term(2));
            break;
        case 1:
            atom = tm->make_fp_lt(a, term(2));
            break;
        case 2:
            atom = tm->make_fp_le(a, term(2));
            break;
        case 3:
            atom = tm->make_equal(a, term(2));
            break;
        case 4:
            atom = tm->make_fp_isnan(a);
            break;
        case 5:
            atom = tm->make_fp_iszero(a);
            break;
        case 6:
            atom = tm->make_fp_issubnormal(a);
            break;
        case 7:
            atom = tm->make_fp_isinf(a);
            break;
        default:
            atom = tm->make_fp_isneg(a);
            break;
        }
        return pick(2) == 0 ? tm->make_not(atom) : atom;
    }

    DataType const* type;
    std::mt19937 rng;
};

// Whether the formula is true with x and y set to the values.
bool holds(TermManager* tm, RandomTinyFp const& g, Term_ const* f, IEEEFloat const& vx, IEEEFloat const& vy)
{
    hsh::HashMap<Term_ const*, IEEEFloat> model;
    model[g.x] = vx;
    model[g.y] = vy;
    // The manager folds a clause it can decide at once; the evaluation
    // takes a Boolean constant for a leaf without a value.
    if (f == tm->make_true() || f == tm->make_false()) {
        return f == tm->make_true();
    }
    Term_ const* r = fp::evaluate_with_model(tm, model, f);
    if (r != tm->make_true() && r != tm->make_false()) {
        ADD_FAILURE() << "not folded: " << f->to_str();
    }
    return r == tm->make_true();
}

// The four rounding-mode constants.
std::vector<Term_ const*> rounding_constants(TermManager* tm)
{
    return {tm->make_fprounding_even(), tm->make_fprounding_zero(), tm->make_fprounding_plus_inf(),
            tm->make_fprounding_minus_inf()};
}

// The truth table of a formula over every pair of values (and every value of
// r when the generator has it, r's mode outermost), made once.
std::vector<bool> const& table(TermManager* tm, RandomTinyFp const& g, Term_ const* f,
                               hsh::HashMap<Term_ const*, std::vector<bool>>& tables)
{
    std::vector<bool>& t = tables[f];
    if (t.empty()) {
        std::vector<Term_ const*> instances{f};
        if (g.r != nullptr) {
            instances.clear();
            for (Term_ const* c : rounding_constants(tm)) {
                instances.push_back(tm->substitute(f, {g.r}, {c}));
            }
        }
        for (Term_ const* h : instances) {
            for (IEEEFloat const& vx : g.values) {
                for (IEEEFloat const& vy : g.values) {
                    t.push_back(holds(tm, g, h, vx, vy));
                }
            }
        }
    }
    return t;
}

IEEEFloat value_of(TermManager* tm, Term_ const* v)
{
    QNumber bits;
    EXPECT_TRUE(v != nullptr && tm->is_number(v->get_symbol(), &bits));
    return IEEEFloat::from_bits(bits, IEEEFloat::format(2, 2));
}

// Random clauses under backtrack points and assumptions, each answer checked
// against brute force and each model on every clause in force. The interval
// back end (mode 2) may answer unknown (-1) where it cannot evaluate a literal.
void random_against_brute_force(char const* mode, bool symbolic, unsigned seeds)
{
    bool const may_give_up = std::string(mode) == "2";
    int answers[3] = {0, 0, 0};
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        std::unique_ptr<Environment> env = envtest::make_env(
            {{"model_generation", "true"}, {"theory.fp.mode", mode}, {"theory.fp.bv_combination_enabled", "false"}});
        TermManager* tm = env->get_manager();
        RandomTinyFp g(env.get(), seed, symbolic);
        std::size_t const cells = g.values.size() * g.values.size();
        hsh::HashMap<Term_ const*, std::vector<bool>> tables;
        std::mt19937 rng(seed * 7919u);
        // The formulas in force, one list per backtrack point.
        std::vector<std::vector<Term_ const*>> frames(1);
        for (int step = 0; step < 8; ++step) {
            int const action = std::uniform_int_distribution<int>(0, 5)(rng);
            if (action == 0) {
                env->push_backtrack_point();
                frames.emplace_back();
            } else if (action == 1 && frames.size() > 1) {
                env->pop_backtrack_point();
                frames.pop_back();
            } else {
                Term_ const* c = g.clause();
                env->assert_formula(c);
                frames.back().push_back(c);
            }
            // Assumptions: guards of two fresh clauses, one assumed.
            Term_ const* guard = tm->make_constant(
                tm->make_symbol("g" + std::to_string(seed) + "_" + std::to_string(step), tm->get_bool_type()));
            Term_ const* guarded = g.clause();
            env->assert_formula(tm->make_or(tm->make_not(guard), guarded));
            std::vector<Term_ const*> active;
            for (auto const& frame : frames) {
                active.insert(active.end(), frame.begin(), frame.end());
            }
            bool const assume = std::uniform_int_distribution<int>(0, 1)(rng) == 1;
            if (assume) {
                active.push_back(guarded);
            }
            std::vector<bool> some(cells * (symbolic ? 4 : 1), true);
            for (Term_ const* f : active) {
                std::vector<bool> const& t = table(tm, g, f, tables);
                for (std::size_t k = 0; k < some.size(); ++k) {
                    some[k] = some[k] && t[k];
                }
            }
            bool const expected = std::find(some.begin(), some.end(), true) != some.end();
            std::vector<TheoryLit> assumptions;
            if (assume) {
                assumptions.push_back(TheoryLit(guard, false));
            }
            int const r = env->check_with_assumptions(assumptions);
            // A rounding-mode variable may be the fifth mode, which the brute
            // force does not try: unsat may only come out as unknown.
            if (r == -1 && (may_give_up || (symbolic && !expected))) {
                ++answers[2];
                continue;
            }
            ASSERT_EQ(expected ? 1 : 0, r) << "mode " << mode << " seed " << seed << " step " << step;
            ++answers[r];
            if (r == 1) {
                IEEEFloat vx = value_of(tm, env->get_model_value(g.x));
                IEEEFloat vy = value_of(tm, env->get_model_value(g.y));
                std::vector<Term_ const*> modes{nullptr};
                if (symbolic) {
                    modes = rounding_constants(tm);
                }
                // Every clause holds under the model's values of x, y and r.
                bool some_mode = false;
                for (Term_ const* m : modes) {
                    if (symbolic && env->get_model_value(g.r) != m) {
                        continue;
                    }
                    some_mode = true;
                    for (Term_ const* f : active) {
                        Term_ const* h = symbolic ? tm->substitute(f, {g.r}, {m}) : f;
                        EXPECT_TRUE(holds(tm, g, h, vx, vy))
                            << "mode " << mode << " seed " << seed << " step " << step << ": " << f->to_str();
                    }
                }
                EXPECT_TRUE(some_mode) << "no rounding mode in the model, mode " << mode << " seed " << seed;
            }
        }
    }
    // Both answers occur, or the problems test little.
    int const checks = static_cast<int>(seeds) * 8;
    EXPECT_GT(answers[0] + (symbolic ? answers[2] : 0), checks / 10) << mode;
    EXPECT_GT(answers[1], checks / 10) << mode;
    if (!symbolic) {
        EXPECT_LE(answers[2], (answers[0] + answers[1]) / 8) << mode;
    }
}

// The eager back end (mode 1), the lazy one (mode 0, without the FP/BV
// combination) and the interval one (mode 2).
class FpBackEndRandom : public ::testing::TestWithParam<char const*> { };

TEST_P(FpBackEndRandom, TinyFormatAgainstBruteForce)
{
    // The interval search is slower per check; fewer rounds keep it quick.
    random_against_brute_force(GetParam(), false, std::string(GetParam()) == "2" ? 2 : 10);
}

TEST_P(FpBackEndRandom, SymbolicRoundingAgainstBruteForce)
{
    random_against_brute_force(GetParam(), true, 2);
}

// The interval back end gives compound terms their value under the model.
TEST(FpEagerEndToEnd, IntervalModelOfCompoundTerms)
{
    std::unique_ptr<Environment> env = envtest::make_env({{"model_generation", "true"}, {"theory.fp.mode", "2"}});
    TermManager* tm = env->get_manager();
    DataType const* type = tm->get_fp_type(2, 2);
    Term_ const* x = tm->make_constant(tm->make_symbol("x", type));
    Term_ const* y = tm->make_constant(tm->make_symbol("y", type));
    Term_ const* sum = tm->make_fp_add(tm->make_fprounding_even(), x, y);
    Term_ const* product = tm->make_fp_mul(tm->make_fprounding_zero(), x, y);
    env->assert_formula(tm->make_fp_lt(sum, product));
    env->assert_formula(tm->make_not(tm->make_fp_isnan(x)));
    ASSERT_EQ(1, env->check());
    hsh::HashMap<Term_ const*, IEEEFloat> model;
    for (Term_ const* leaf : {x, y}) {
        model[leaf] = value_of(tm, env->get_model_value(leaf));
    }
    for (Term_ const* t : {sum, product}) {
        Term_ const* v = env->get_model_value(t);
        ASSERT_NE(nullptr, v) << t->to_str();
        EXPECT_EQ(fp::evaluate_with_model(tm, model, t), v) << t->to_str();
    }
}

// An assumption's label keeps its definition for later checks; a
// rounding-mode constant there binds nothing once the label is free, so a
// refutation without one in force answers unsat (it was unknown for good).
// Unknown stays for a constant assumed or in force, and for an enumeration
// over every variable, which decides the labels too.
TEST(FpEagerEndToEnd, RoundingModeOfAnEarlierAssumptionLeavesLaterRefutations)
{
    struct Models : AllSatModelFoundHook {
        bool operator()(std::vector<TheoryLit> const&) const override { return true; }
    };
    struct Case {
        char const* name;
        char const* asserted;
        bool assume_again;
        std::vector<char const*> enumerated; // "": every variable; empty: a check
        int expected;
    };
    std::vector<Case> const cases = {
        {"a check", "(fp.lt x x)", false, {}, 0},
        {"a check under the assumption again", "(fp.lt x x)", true, {}, -1},
        {"a check with the constant in force", "(and (fp.isNaN (fp.add r x x)) (not (fp.isNaN x)) (fp.isZero x))",
         false, {}, -1},
        {"an enumeration over a constant", "(or p (fp.lt x x))", false, {"p"}, 1},
        {"an enumeration over every variable", "(or p (fp.lt x x))", false, {""}, -1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Environment> env = envtest::make_env({{"model_generation", "true"}});
        std::istringstream decls("(declare-fun x () (_ FloatingPoint 3 5)) (declare-fun r () RoundingMode)"
                                 "(declare-fun p () Bool)");
        env->from_smt2_script(decls);
        TheoryLit const assumed(env->from_smt2("(fp.lt (fp.add r x x) x)"), false);
        ASSERT_EQ(1, env->check_with_assumptions({assumed}));
        env->assert_formula(env->from_smt2(c.asserted));
        if (c.enumerated.empty()) {
            EXPECT_EQ(c.expected, c.assume_again ? env->check_with_assumptions({assumed}) : env->check());
            continue;
        }
        std::vector<Term_ const*> important;
        for (char const* name : c.enumerated) {
            if (name[0] != '\0') {
                important.push_back(env->from_smt2(name));
            }
        }
        if (c.expected != -1) {
            EXPECT_EQ(c.expected, env->allsat(Models(), important));
            continue;
        }
        // An unknown end fails with its reason.
        std::string reason;
        try {
            env->allsat(Models(), important);
        } catch (Exception const& e) {
            reason = e.what();
        }
        EXPECT_NE(reason.find("the enumeration is unknown"), std::string::npos) << reason;
    }
}

INSTANTIATE_TEST_SUITE_P(FpEagerEndToEnd, FpBackEndRandom, ::testing::Values("1", "0", "2"));

} // namespace
} // namespace bron
