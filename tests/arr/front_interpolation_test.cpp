// Interpolants of array problems through the environment, in both array
// modes: A implies I, I and B are unsatisfiable (both asked of z3), and I
// speaks only of symbols A and B share.
#if BRON_LINUX_BUILD

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/environment.h"
#include "foundation/configuration.h"
#include "foundation/configuration_setter.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "front_test_util.h"

namespace bron {
namespace {

// The uninterpreted constants of t.
void constants_of(TermManager* m, Term_ const* t, std::set<std::string>& out)
{
    // Walks the term with an explicit stack. Shared subterms are visited once per occurrence; the
    // set drops repeated names.
    std::vector<Term_ const*> stack{t};
    while (!stack.empty()) {
        Term_ const* x = stack.back();
        stack.pop_back();
        // true and false also have arity 0. They are left out because an interpolant may use them
        // even if A and B do not.
        if (x->get_arity() == 0 && m->is_constant(x->get_symbol()) && x != m->make_true() && x != m->make_false()) {
            out.insert(x->get_symbol()->get_name());
        }
        for (std::uint64_t k = 0; k < x->get_arity(); ++k) {
            stack.push_back(x->get_child(k));
        }
    }
}

Term_ const* conjunction(TermManager* m, std::vector<Term_ const*> const& fs)
{
    // Starting from true makes an empty list give true; f1, f2 gives (true and f1) and f2.
    Term_ const* c = m->make_true();
    for (Term_ const* f : fs) {
        c = m->make_and(c, f);
    }
    return c;
}

// Each split is contradictory as a whole: a is asserted in interpolation group 0, b in group 1.
struct Split {
    char const* name;
    std::vector<Term_ const*> a;
    std::vector<Term_ const*> b;
};

TEST(ArrInterpolation, ArraySplitsGiveInterpolants)
{
    BRON_REQUIRE_ORACLE("z3");
    int checked = 0;
    for (int mode : {0, 1}) {
        for (int k = 0; k < 3; ++k) {
            // Each mode and split gets its own environment, since the assertions of one would
            // spoil the next. The options must be in c before the environment is made from it.
            ConfigurationSetter setter;
            setter.initialize_options();
            ASSERT_TRUE(setter.set_option("interpolation", "true", 0));
            ASSERT_TRUE(setter.set_option("theory.la.enabled", "false", 0));
            ASSERT_TRUE(setter.set_option("theory.arr.mode", std::to_string(mode), 0));
            Configuration base;
            Configuration c;
            setter.update_config_copy(base, &c);
            std::unique_ptr<Environment> env(new Environment(c));
            TermManager* m = env->get_manager();
            DataType const* index = m->get_simple_type("I", false);
            DataType const* element = m->get_simple_type("E", false);
            DataType const* array = m->get_array_type(index, element);
            auto constant = [m](char const* n, DataType const* t) { return m->make_constant(m->make_symbol(n, t)); };
            Term_ const* a = constant("a", array);
            Term_ const* b = constant("b", array);
            Term_ const* i = constant("i", index);
            Term_ const* j = constant("j", index);
            Term_ const* x = constant("x", element);
            Term_ const* y = constant("y", element);
            // In the first split b is private to A, and a[i] = x would do as interpolant. In the
            // second i is private: a[i] = y and i = j give a[j] = y. In the third b, i and x are
            // private: j differs from i, so a[j] = b[j] = y, which B denies.
            Split splits[] = {
                {"a read of the write at its index",
                 {m->make_equal(a, m->make_array_write(b, i, x))},
                 {m->make_not(m->make_equal(m->make_array_read(a, i), x))}},
                {"equal indices read alike",
                 {m->make_equal(m->make_array_read(a, i), y), m->make_equal(i, j)},
                 {m->make_not(m->make_equal(m->make_array_read(a, j), y))}},
                {"a read past the write",
                 {m->make_equal(a, m->make_array_write(b, i, x)), m->make_equal(m->make_array_read(b, j), y),
                  m->make_not(m->make_equal(i, j))},
                 {m->make_not(m->make_equal(m->make_array_read(a, j), y))}},
            };
            Split const& s = splits[k];
            // The two calls create the groups later named 0 and 1; each formula goes to the group
            // set last.
            env->new_interpolation_group();
            env->new_interpolation_group();
            for (int g = 0; g < 2; ++g) {
                env->set_interpolation_group(g);
                for (Term_ const* f : g == 0 ? s.a : s.b) {
                    env->assert_formula(f);
                }
            }
            ASSERT_EQ(0, env->check()) << mode << " " << s.name;
            Term_ const* itp = nullptr;
            try {
                // {0} names the groups that form A. A throw is recorded as a failure and the loop
                // goes on, so the other splits still run.
                itp = env->get_interpolant({0});
            } catch (Exception const& e) {
                ADD_FAILURE() << mode << " " << s.name << ": " << e.what();
                continue;
            }
            ++checked;
            Term_ const* fa = conjunction(m, s.a);
            Term_ const* fb = conjunction(m, s.b);
            EXPECT_EQ("unsat", arrtest::z3_answer(m, m->make_and(fa, m->make_not(itp))))
                << mode << " " << s.name << ": " << itp->to_str();
            EXPECT_EQ("unsat", arrtest::z3_answer(m, m->make_and(itp, fb)))
                << mode << " " << s.name << ": " << itp->to_str();
            std::set<std::string> in_a;
            std::set<std::string> in_b;
            std::set<std::string> in_itp;
            constants_of(m, fa, in_a);
            constants_of(m, fb, in_b);
            constants_of(m, itp, in_itp);
            for (std::string const& n : in_itp) {
                // In the first split, an interpolant mentioning b would fail here: b is in in_a
                // but not in in_b.
                EXPECT_TRUE(in_a.count(n) != 0 && in_b.count(n) != 0)
                    << mode << " " << s.name << ": " << n << " in " << itp->to_str();
            }
        }
    }
    // 2 modes times 3 splits. A split that threw is not counted.
    EXPECT_EQ(6, checked);
}

} // namespace
} // namespace bron

#endif
