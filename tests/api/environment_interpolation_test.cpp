// Interpolants through the environment: random propositional problems split
// into A and B groups, under each of the three colourings. Every interpolant
// is checked by enumeration: A implies I, I and B have no common model, and
// I mentions only atoms of both sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "env_test_util.h"
#include "terms/term_manager.h"

namespace bron {
namespace {

using envtest::make_env;

const int NUM_INPUTS = 9;

// A random formula over inputs[lo..hi], mostly clauses, sometimes nested.
Term_ const* random_formula(TermManager* m, std::vector<Term_ const*> const& in, int lo, int hi, std::mt19937& rng,
                            int depth)
{
    std::uniform_int_distribution<int> pick(lo, hi);
    auto literal = [&] {
        Term_ const* a = in[pick(rng)];
        return rng() % 2 == 0 ? a : m->make_not(a);
    };
    if (depth == 0) {
        return literal();
    }
    switch (rng() % 6) {
    case 0:
        return m->make_and(random_formula(m, in, lo, hi, rng, depth - 1), random_formula(m, in, lo, hi, rng, depth - 1));
    case 1:
        return m->make_iff(random_formula(m, in, lo, hi, rng, depth - 1), literal());
    default: {
        Term_ const* c = literal();
        for (int i = 0; i < 2; ++i) {
            c = m->make_or(c, literal());
        }
        return c;
    }
    }
}

// The inputs a term mentions, as bits.
std::uint32_t atoms_of(TermManager const& m, std::vector<Term_ const*> const& in, Term_ const* t)
{
    std::uint32_t out = 0;
    std::vector<Term_ const*> stack{t};
    while (!stack.empty()) {
        Term_ const* x = stack.back();
        stack.pop_back();
        for (std::size_t i = 0; i < in.size(); ++i) {
            if (in[i] == x) {
                out |= 1u << i;
            }
        }
        for (std::size_t i = 0; i < x->get_arity(); ++i) {
            stack.push_back(x->get_child(i));
        }
    }
    (void)m;
    return out;
}

struct Asserted {
    Term_ const* formula;
    int group;
};

// The fault of an interpolant of the A groups, empty when there is none.
std::string itp_fault(TermManager const& m, std::vector<Term_ const*> const& in, std::vector<Asserted> const& all,
                      std::vector<int> const& a_groups, Term_ const* I)
{
    std::uint32_t a_atoms = 0;
    std::uint32_t b_atoms = 0;
    auto in_A = [&](int g) { return std::find(a_groups.begin(), a_groups.end(), g) != a_groups.end(); };
    for (Asserted const& f : all) {
        (in_A(f.group) ? a_atoms : b_atoms) |= atoms_of(m, in, f.formula);
    }
    if ((atoms_of(m, in, I) & ~(a_atoms & b_atoms)) != 0) {
        return "the interpolant " + I->to_str() + " mentions an atom that is not shared";
    }
    for (std::uint32_t bits = 0; bits < (1u << in.size()); ++bits) {
        bool a = true;
        bool b = true;
        for (Asserted const& f : all) {
            bool v = envtest::eval(m, in, f.formula, bits);
            (in_A(f.group) ? a : b) = (in_A(f.group) ? a : b) && v;
        }
        bool i = envtest::eval(m, in, I, bits);
        if (a && !i) {
            return "A does not imply " + I->to_str() + " at " + std::to_string(bits);
        }
        if (b && i) {
            return I->to_str() + " and B hold together at " + std::to_string(bits);
        }
    }
    return "";
}

// Random splits over three groups; the A side is every non-empty proper
// subset, so both sides of each split are checked. A backtrack point in the
// middle adds the labels of open points to the proof.
TEST(EnvironmentInterpolation, RandomSplitsUnderEachAlgorithm)
{
    for (char const* mode : {"0", "1", "2"}) {
        std::mt19937 rng(4711);
        int unsat = 0;
        for (int round = 0; round < 24; ++round) {
            auto env = make_env({{"interpolation", "true"}, {"dpll.interpolation_mode", mode}});
            TermManager* m = env->get_manager();
            auto in = envtest::bool_inputs(*env, NUM_INPUTS);
            for (int g = 0; g < 3; ++g) {
                env->new_interpolation_group();
            }
            std::vector<Asserted> all;
            bool pushed = round % 3 == 0;
            for (int k = 0; k < 14; ++k) {
                int g = static_cast<int>(rng() % 3);
                // Group 0 lives on the low inputs, 2 on the high ones, 1 across.
                int lo = g == 0 ? 0 : g == 1 ? 2 : 4;
                int hi = g == 0 ? 5 : g == 1 ? 7 : NUM_INPUTS - 1;
                Term_ const* f = random_formula(m, in, lo, hi, rng, static_cast<int>(rng() % 3));
                if (pushed && k == 7) {
                    env->push_backtrack_point();
                }
                env->set_interpolation_group(g);
                env->assert_formula(f);
                all.push_back({f, g});
            }
            if (env->check() != 0) {
                continue;
            }
            ++unsat;
            for (std::vector<int> a : {std::vector<int>{0}, {1}, {2}, {0, 1}, {0, 2}, {1, 2}}) {
                Term_ const* I = env->get_interpolant(a);
                EXPECT_EQ("", itp_fault(*m, in, all, a, I)) << "mode " << mode << " round " << round;
            }
            if (pushed) {
                env->pop_backtrack_point();
            }
        }
        EXPECT_GT(unsat, 6) << mode;
    }
}

// An assumption takes the side its atom's formulas give it, whichever group
// is current at the check: p is A's alone, q shared, r B's alone. Assuming
// p once went through a label whose definition the current group (B) took,
// and the interpolant of A named p.
TEST(EnvironmentInterpolation, AssumptionsKeepTheSideOfTheirAtoms)
{
    for (char const* mode : {"0", "1", "2"}) {
        for (int last : {0, 1}) {
            auto env = make_env({{"interpolation", "true"}, {"dpll.interpolation_mode", mode}});
            TermManager* m = env->get_manager();
            auto in = envtest::bool_inputs(*env, 3);
            Term_ const* p = in[0];
            Term_ const* q = in[1];
            Term_ const* r = in[2];
            env->new_interpolation_group();
            env->new_interpolation_group();
            std::vector<Asserted> all{{m->make_or(m->make_not(p), q), 0}, {m->make_or(r, m->make_not(q)), 1},
                                      {m->make_not(r), 1}};
            // The group asserted last is current at the check.
            std::stable_sort(all.begin(), all.end(),
                             [last](Asserted const& x, Asserted const& y) { return (x.group == last) < (y.group == last); });
            for (Asserted const& f : all) {
                env->set_interpolation_group(f.group);
                env->assert_formula(f.formula);
            }
            ASSERT_EQ(0, env->check_with_assumptions({TheoryLit(p, false)}));
            all.push_back({p, 0});
            for (std::vector<int> a : {std::vector<int>{0}, {1}}) {
                Term_ const* I = env->get_interpolant(a);
                EXPECT_EQ("", itp_fault(*m, in, all, a, I)) << "mode " << mode << " last group " << last;
            }
        }
    }
}

// Whether the formulas have no common model, asked of a fresh environment
// over the same terms.
bool unsat_together(Environment& env, std::vector<Term_ const*> const& formulas)
{
    Environment check(envtest::make_config({}), env);
    for (Term_ const* f : formulas) {
        check.assert_formula(f);
    }
    return check.check() == 0;
}

// Whether every symbol of t other than the connectives and equality is one of `allowed`.
bool only_symbols(TermManager* m, Term_ const* t, std::vector<Symbol const*> const& allowed)
{
    std::vector<Term_ const*> stack{t};
    while (!stack.empty()) {
        Term_ const* x = stack.back();
        stack.pop_back();
        Symbol const* s = x->get_symbol();
        bool connective = s == m->get_and_symbol() || s == m->get_or_symbol() || s == m->get_not_symbol() ||
                          s == m->get_true_symbol() || s == m->get_false_symbol() || s == m->get_iff_symbol() ||
                          m->is_equality(s);
        if (!connective && std::find(allowed.begin(), allowed.end(), s) == allowed.end()) {
            return false;
        }
        for (std::size_t i = 0; i < x->get_arity(); ++i) {
            stack.push_back(x->get_child(i));
        }
    }
    return true;
}

// EUF: A says a = c and f(a) = d, B says b = c and f(b) != d, with c, d and
// f shared; each algorithm's interpolant is checked by the engine.
TEST(EnvironmentInterpolation, EufThroughTheEngine)
{
    for (char const* mode : {"0", "1", "2"}) {
        auto env = make_env({{"interpolation", "true"}, {"dpll.interpolation_mode", mode}});
        TermManager* m = env->get_manager();
        DataType const* u = m->get_simple_type("U", false);
        auto constant = [&](char const* name) { return m->make_symbol(name, u); };
        Symbol const* sa = constant("a");
        Symbol const* sb = constant("b");
        Symbol const* sc = constant("c");
        Symbol const* sd = constant("d");
        Symbol const* f = m->make_symbol("f", m->get_function_type({u}, u));
        Term_ const* a = m->make_constant(sa);
        Term_ const* b = m->make_constant(sb);
        Term_ const* c = m->make_constant(sc);
        Term_ const* d = m->make_constant(sd);
        std::vector<Term_ const*> A{m->make_equal(a, c), m->make_equal(m->make_term(f, {a}), d)};
        std::vector<Term_ const*> B{m->make_equal(b, c), m->make_not(m->make_equal(m->make_term(f, {b}), d))};
        env->new_interpolation_group();
        env->new_interpolation_group();
        for (int g = 0; g < 2; ++g) {
            env->set_interpolation_group(g);
            for (Term_ const* x : g == 0 ? A : B) {
                env->assert_formula(x);
            }
        }
        ASSERT_EQ(0, env->check());
        Term_ const* I = env->get_interpolant({0});
        std::vector<Term_ const*> a_not_i = A;
        a_not_i.push_back(m->make_not(I));
        std::vector<Term_ const*> i_b = B;
        i_b.push_back(I);
        EXPECT_TRUE(unsat_together(*env, a_not_i)) << mode << " " << I->to_str();
        EXPECT_TRUE(unsat_together(*env, i_b)) << mode << " " << I->to_str();
        EXPECT_TRUE(only_symbols(m, I, {sc, sd, f})) << mode << " " << I->to_str();
    }
}

} // namespace
} // namespace bron
