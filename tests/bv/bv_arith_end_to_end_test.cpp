// Products, quotients and remainders solved end to end through the
// environment in bit-blast modes 0 to 2: random formulas over small widths
// against brute force (with the hardware results of a zero divisor, or with
// free results per operator and dividend), every model checked, and the two
// semantics of division by zero.

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "api/env_test_util.h"
#include "terms/term_manager.h"
#include "z3_oracle.h"

namespace bron {
namespace {

// A random term over variables v0.., printed as SMT-LIB and evaluated on
// unsigned readings.
struct Node {
    std::string op; // "" for a leaf
    int var = -1;   // a variable's index, or -1 for a numeral
    long value = 0; // a numeral's value
    std::vector<Node> kids;
};

struct Gen {
    std::mt19937 rng;
    int w;
    int vars;

    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    Node term(int depth)
    {
        Node n;
        if (depth == 0 || pick(4) == 0) {
            if (pick(3) == 0) {
                n.value = pick(1 << w);
            } else {
                n.var = pick(vars);
            }
            return n;
        }
        static char const* const ops[] = {"bvmul", "bvudiv", "bvurem", "bvsdiv", "bvsrem", "bvmul", "bvadd", "bvneg"};
        n.op = ops[pick(8)];
        n.kids.push_back(term(depth - 1));
        if (n.op != "bvneg") {
            n.kids.push_back(term(depth - 1));
        }
        return n;
    }
};

std::string text(Node const& n, int w)
{
    if (n.op.empty()) {
        return n.var >= 0 ? "v" + std::to_string(n.var) : "(_ bv" + std::to_string(n.value) + " " + std::to_string(w) + ")";
    }
    std::string s = "(" + n.op;
    for (Node const& k : n.kids) {
        s += " " + text(k, w);
    }
    return s + ")";
}

// The result of a division by zero (n the division, a its dividend's
// value), or -1 when none is chosen yet.
typedef std::function<long(Node const& n, long a)> ByZero;

// The results of hardware dividers.
long hardware(Node const& n, long a, int w)
{
    long const mask = (1L << w) - 1;
    if (n.op == "bvudiv") {
        return mask;
    }
    if (n.op == "bvsdiv") {
        return (a >> (w - 1)) & 1 ? 1 : mask;
    }
    return a; // both remainders
}

// The value of n, -1 when a division by zero in it has no result yet.
long eval(Node const& n, int w, std::vector<long> const& env, ByZero const& by_zero)
{
    long const mask = (1L << w) - 1;
    if (n.op.empty()) {
        return n.var >= 0 ? env[static_cast<std::size_t>(n.var)] : n.value;
    }
    long const a = eval(n.kids[0], w, env, by_zero);
    long const b = n.kids.size() > 1 ? eval(n.kids[1], w, env, by_zero) : 0;
    if (a < 0 || b < 0) {
        return -1;
    }
    auto sgn = [&](long x) { return (x >> (w - 1)) & 1 ? x - (1L << w) : x; };
    if (n.op == "bvmul") {
        return (a * b) & mask;
    }
    if (n.op == "bvadd") {
        return (a + b) & mask;
    }
    if (n.op == "bvneg") {
        return (-a) & mask;
    }
    if (b == 0) {
        return by_zero(n, a);
    }
    if (n.op == "bvudiv") {
        return a / b;
    }
    if (n.op == "bvurem") {
        return a % b;
    }
    if (n.op == "bvsdiv") {
        return (sgn(a) / sgn(b)) & mask; // C++ division truncates toward zero
    }
    // bvsrem: the remainder has the dividend's sign
    return (sgn(a) % sgn(b)) & mask;
}

struct Atom {
    int kind; // 0 =, 1 bvult, 2 bvslt
    bool negated;
    Node lhs;
    Node rhs;
};

// 1 when the atom holds, 0 when not, -1 when a division by zero in it has no result yet.
int holds(Atom const& a, int w, std::vector<long> const& env, ByZero const& by_zero)
{
    long const x = eval(a.lhs, w, env, by_zero);
    long const y = eval(a.rhs, w, env, by_zero);
    if (x < 0 || y < 0) {
        return -1;
    }
    auto sgn = [&](long v) { return (v >> (w - 1)) & 1 ? v - (1L << w) : v; };
    bool const r = a.kind == 0 ? x == y : (a.kind == 1 ? x < y : sgn(x) < sgn(y));
    return r != a.negated ? 1 : 0;
}

// With the results of hardware dividers.
bool holds(Atom const& a, int w, std::vector<long> const& env)
{
    return holds(a, w, env, [w](Node const& d, long x) { return hardware(d, x, w); }) == 1;
}

std::string script(std::vector<Atom> const& atoms, int w, int vars)
{
    static char const* const preds[] = {"=", "bvult", "bvslt"};
    std::string s;
    for (int i = 0; i < vars; ++i) {
        s += "(declare-fun v" + std::to_string(i) + " () (_ BitVec " + std::to_string(w) + "))\n";
    }
    for (Atom const& a : atoms) {
        std::string const p = std::string("(") + preds[a.kind] + " " + text(a.lhs, w) + " " + text(a.rhs, w) + ")";
        s += "(assert " + (a.negated ? "(not " + p + ")" : p) + ")\n";
    }
    return s;
}

// Solves s in a bit-blast mode; a model must satisfy every atom.
int solve_checked(std::string const& s, std::vector<Atom> const& atoms, Gen const& gen, int mode)
{
    std::unique_ptr<Environment> e =
        envtest::make_env({{"theory.bv.bit_blast_mode", std::to_string(mode)}, {"model_generation", "true"}});
    std::istringstream in(s);
    e->assert_formula(e->from_smt2_script(in));
    int const r = e->check();
    if (r == 1) {
        TermManager* tm = e->get_manager();
        std::vector<long> env(static_cast<std::size_t>(gen.vars), 0);
        for (int i = 0; i < gen.vars; ++i) {
            Symbol const* sym = tm->get_symbol("v" + std::to_string(i));
            QNumber q;
            EXPECT_TRUE(tm->is_number(e->get_model_value(tm->make_constant(sym))->get_symbol(), &q));
            env[static_cast<std::size_t>(i)] = q.to_long();
        }
        for (Atom const& a : atoms) {
            EXPECT_TRUE(holds(a, gen.w, env)) << "mode " << mode;
        }
    }
    return r;
}

std::vector<Atom> random_atoms(Gen& gen)
{
    std::vector<Atom> atoms;
    for (int i = 1 + gen.pick(3); i > 0; --i) {
        atoms.push_back(Atom{gen.pick(3), gen.pick(3) == 0, gen.term(2), gen.term(2)});
    }
    return atoms;
}

// Whether the atoms can hold with the variables' values env.
typedef std::function<bool(std::vector<Atom> const& atoms, int w, std::vector<long> const& env)> SatUnder;
// Solves a script in a bit-blast mode, its model checked: 1 sat, 0 unsat.
typedef std::function<int(std::string const& s, std::vector<Atom> const& atoms, Gen const& gen, int mode)> Solve;

// 36 random scripts over widths 1 to max_w, each in bit-blast modes 0 to 2
// against brute force over the variables; both answers must come up.
void random_rounds(unsigned seed, int max_w, SatUnder const& sat_under, Solve const& solve)
{
    Gen gen{std::mt19937(seed), 1, 2};
    int answers[2] = {0, 0};
    for (int round = 0; round < 36; ++round) {
        gen.w = 1 + round % max_w;
        gen.vars = gen.w <= 2 ? 3 : 2;
        std::vector<Atom> atoms = random_atoms(gen);
        std::string const s = script(atoms, gen.w, gen.vars);
        SCOPED_TRACE(s);
        int expected = 0;
        std::vector<long> env(static_cast<std::size_t>(gen.vars), 0);
        for (long m = 0; m < (1L << (gen.w * gen.vars)) && expected == 0; ++m) {
            for (int i = 0; i < gen.vars; ++i) {
                env[static_cast<std::size_t>(i)] = (m >> (i * gen.w)) & ((1L << gen.w) - 1);
            }
            expected = sat_under(atoms, gen.w, env) ? 1 : 0;
        }
        answers[expected] += 1;
        for (int mode : {0, 1, 2}) {
            EXPECT_EQ(expected, solve(s, atoms, gen, mode)) << "mode " << mode;
        }
    }
    EXPECT_GT(answers[0], 5);
    EXPECT_GT(answers[1], 5);
}

TEST(BvArithEndToEnd, RandomFormulasMatchBruteForceInEveryMode)
{
    auto all_hold = [](std::vector<Atom> const& atoms, int w, std::vector<long> const& env) {
        for (Atom const& a : atoms) {
            if (!holds(a, w, env)) {
                return false;
            }
        }
        return true;
    };
    random_rounds(7121, 4, all_hold, solve_checked);
}

// Division by zero in mode 1: each operator is a function of the dividend
// alone, chosen freely. The choices made so far, by operator and dividend.
typedef std::map<std::pair<std::string, long>, long> ZeroChoices;

// Whether some choice of results for the divisions by zero that evaluation
// meets satisfies every atom under env.
bool satisfiable_by_zero(std::vector<Atom> const& atoms, int w, std::vector<long> const& env, ZeroChoices& chosen)
{
    std::pair<std::string, long> missing;
    ByZero const by_zero = [&](Node const& n, long a) {
        auto it = chosen.find({n.op, a});
        if (it == chosen.end()) {
            missing = {n.op, a};
            return -1L;
        }
        return it->second;
    };
    for (Atom const& a : atoms) {
        int const r = holds(a, w, env, by_zero);
        if (r == 0) {
            return false;
        }
        if (r < 0) {
            std::pair<std::string, long> const key = missing;
            for (long v = 0; v < (1L << w); ++v) {
                chosen[key] = v;
                if (satisfiable_by_zero(atoms, w, env, chosen)) {
                    return true;
                }
            }
            chosen.erase(key);
            return false;
        }
    }
    return true;
}

// Solves s in division-by-zero mode 1. A model must give equal results to
// the same operator over equal dividends by zero, and satisfy every atom
// with the variables' values and those results.
int solve_checked_by_zero(std::string const& s, std::vector<Atom> const& atoms, Gen const& gen, int mode)
{
    std::unique_ptr<Environment> e = envtest::make_env({{"theory.bv.bit_blast_mode", std::to_string(mode)},
                                                        {"theory.bv.div_by_zero_mode", "1"},
                                                        {"model_generation", "true"}});
    std::istringstream in(s);
    e->assert_formula(e->from_smt2_script(in));
    int const r = e->check();
    if (r != 1) {
        return r;
    }
    TermManager* tm = e->get_manager();
    auto value = [&](std::string const& text) {
        QNumber q;
        Term_ const* v = e->get_model_value(e->from_smt2(text));
        EXPECT_TRUE(tm->is_number(v->get_symbol(), &q)) << text << " is " << v->to_str();
        return q.to_long();
    };
    std::vector<long> env(static_cast<std::size_t>(gen.vars), 0);
    for (int i = 0; i < gen.vars; ++i) {
        env[static_cast<std::size_t>(i)] = value("v" + std::to_string(i));
    }
    ZeroChoices seen;
    ByZero const from_model = [&](Node const& n, long a) {
        long const v = value(text(n, gen.w));
        auto it = seen.insert({{n.op, a}, v}).first;
        EXPECT_EQ(it->second, v) << text(n, gen.w) << ": " << n.op << " of " << a << " by zero";
        return v;
    };
    static char const* const preds[] = {"=", "bvult", "bvslt"};
    for (Atom const& a : atoms) {
        EXPECT_EQ(1, holds(a, gen.w, env, from_model)) << "mode " << mode;
        std::string const p =
            std::string("(") + preds[a.kind] + " " + text(a.lhs, gen.w) + " " + text(a.rhs, gen.w) + ")";
        EXPECT_EQ(a.negated ? tm->make_false() : tm->make_true(), e->get_model_value(e->from_smt2(p))) << p;
    }
    return r;
}

// Mode 1 against brute force over the variables and the results of the
// divisions by zero.
TEST(BvArithEndToEnd, RandomFormulasWithFreeDivisionByZero)
{
    auto some_choice = [](std::vector<Atom> const& atoms, int w, std::vector<long> const& env) {
        ZeroChoices chosen;
        return satisfiable_by_zero(atoms, w, env, chosen);
    };
    random_rounds(4646, 3, some_choice, solve_checked_by_zero);
}

// Widths up to 8 against z3 and cvc5 as black boxes, in modes 1 and 2: a
// few rounds in CI, more by hand with BRON_BV_ORACLE_ROUNDS (e.g. 200) and
// BRON_BV_ORACLE_SEED.
TEST(BvArithEndToEnd, RandomFormulasMatchZ3AndCvc5)
{
    BRON_REQUIRE_ORACLE("z3");
    BRON_REQUIRE_ORACLE("cvc5");
    Gen gen{std::mt19937(test::knob("BRON_BV_ORACLE_SEED", 5150)), 1, 3};
    int const rounds = static_cast<int>(test::knob("BRON_BV_ORACLE_ROUNDS", 8));
    test::ScratchFile const scratch(::testing::TempDir() + "bv_arith_oracle_" + std::to_string(::getpid()) + ".smt2");
    std::string const& path = scratch.path;
    for (int round = 0; round < rounds; ++round) {
        gen.w = 1 + round % 8;
        std::vector<Atom> atoms = random_atoms(gen);
        std::string const s = script(atoms, gen.w, gen.vars);
        std::ofstream(path) << "(set-logic QF_BV)\n" << s << "(check-sat)\n";
        SCOPED_TRACE(s);
        std::vector<int> const z3 = test::solver_answers("z3 -smt2", path);
        ASSERT_EQ(z3, test::solver_answers("cvc5 --lang smt2", path)) << "the oracles disagree";
        ASSERT_EQ(1u, z3.size());
        for (int mode : {1, 2}) {
            EXPECT_EQ(z3[0], solve_checked(s, atoms, gen, mode)) << "mode " << mode;
        }
    }
}

int solve(std::string const& s, int mode, int zero_mode)
{
    std::unique_ptr<Environment> e = envtest::make_env({{"theory.bv.bit_blast_mode", std::to_string(mode)},
                                                        {"theory.bv.div_by_zero_mode", std::to_string(zero_mode)},
                                                        {"model_generation", "true"}});
    std::istringstream in(s);
    e->assert_formula(e->from_smt2_script(in));
    int const r = e->check();
    if (r == 1 && zero_mode == 0) {
        // The model holds every variable; a definition over a division by zero is evaluated too.
        TermManager* tm = e->get_manager();
        for (char const* v : {"a", "b", "c", "d", "v1"}) {
            if (Symbol const* sym = tm->get_symbol(v)) {
                EXPECT_TRUE(tm->is_number(e->get_model_value(tm->make_constant(sym))->get_symbol(), nullptr)) << v;
            }
        }
    }
    return r;
}

TEST(BvArithEndToEnd, DivisionByZeroModes)
{
    std::string const decl = "(declare-fun a () (_ BitVec 4)) (declare-fun c () (_ BitVec 4))"
                             "(declare-fun b () (_ BitVec 4)) (declare-fun d () (_ BitVec 4))";
    struct Case {
        std::string body;
        int mode0;
        int mode1;
    } const cases[] = {
        // Mode 0: the hardware results.
        {"(assert (= b #x0)) (assert (not (= (bvudiv a b) #xf)))", 0, 1},
        {"(assert (= b #x0)) (assert (not (= (bvurem a b) a)))", 0, 1},
        {"(assert (= b #x0)) (assert (bvslt a #x0)) (assert (not (= (bvsdiv a b) #x1)))", 0, 1},
        {"(assert (= b #x0)) (assert (= (bvudiv a b) #x5))", 0, 1},
        // Mode 1: equal dividends by zero give equal results, different ones need not.
        {"(assert (= b #x0)) (assert (= d #x0)) (assert (not (= (bvudiv a b) (bvudiv a d))))", 0, 0},
        {"(assert (= b #x0)) (assert (= d #x0)) (assert (not (= (bvsrem a b) (bvsrem a d))))", 0, 0},
        {"(assert (= b #x0)) (assert (= d #x0)) (assert (not (= (bvudiv a b) (bvudiv c d))))", 0, 1},
        // A divisor other than zero is not affected.
        {"(assert (= b #x3)) (assert (= a #xd)) (assert (not (= (bvudiv a b) #x4)))", 0, 0},
        {"(assert (= (bvmul a #x3) #x1)) (assert (not (= a #xb)))", 0, 0},
        // A variable defined by a division, eliminated before the check.
        {"(declare-fun v1 () (_ BitVec 4)) (assert (= v1 (bvsrem #xa b)))", 1, 1},
        {"(declare-fun v1 () (_ BitVec 4)) (assert (= v1 (bvudiv #xa b))) (assert (= b #x0))"
         "(assert (not (= v1 #xf)))", 0, 1},
    };
    for (int mode : {0, 1, 2}) {
        for (Case const& c : cases) {
            SCOPED_TRACE(c.body);
            EXPECT_EQ(c.mode0, solve(decl + c.body, mode, 0)) << c.body << " bit-blast mode " << mode;
            EXPECT_EQ(c.mode1, solve(decl + c.body, mode, 1)) << c.body << " bit-blast mode " << mode;
        }
    }
}

} // namespace
} // namespace bron
