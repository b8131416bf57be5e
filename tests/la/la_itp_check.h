// Checks of an interpolant through the environment, by the library itself:
// A implies I, I and B have no common model, I mentions only shared symbols;
// and the text of exported proof rules.
#ifndef BRON_TESTS_LA_LA_ITP_CHECK_H
#define BRON_TESTS_LA_LA_ITP_CHECK_H

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/env_test_util.h"
#include "proof/proof_manager.h"
#include "terms/term.h"
#include "terms/term_manager.h"

namespace bron {
namespace itpcheck {

inline bool unsat_together(Environment& env, std::vector<Term_ const*> const& formulas)
{
    Environment check(envtest::make_config({}), env);
    for (Term_ const* f : formulas) {
        check.assert_formula(f);
    }
    return check.check() == 0;
}

// The uninterpreted symbols of t outside `allowed`, as text; empty when none.
inline std::string foreign_symbols(TermManager* m, Term_ const* t, std::vector<Symbol const*> const& allowed)
{
    std::string out;
    std::vector<Term_ const*> stack{t};
    while (!stack.empty()) {
        Term_ const* x = stack.back();
        stack.pop_back();
        Symbol const* s = x->get_symbol();
        if (!m->is_interpreted(s) && std::find(allowed.begin(), allowed.end(), s) == allowed.end()) {
            out += x->to_str() + " ";
        }
        for (std::size_t i = 0; i < x->get_arity(); ++i) {
            stack.push_back(x->get_child(i));
        }
    }
    return out;
}

// The rule text of an exported node: name(children...), leaves as terms.
inline std::string rule_text(ExternalProof const* n)
{
    if (n->is_term()) {
        return n->get_term()->to_str();
    }
    std::string out = std::string(n->get_name()) + "(";
    for (std::size_t i = 0; i < n->get_arity(); ++i) {
        out += (i > 0 ? ", " : "") + rule_text(n->get_child(i));
    }
    return out + ")";
}

// Constants x0, x1, ... of one type, with their symbols.
inline std::vector<Term_ const*> make_vars(TermManager* m, DataType const* type, int n,
                                           std::vector<Symbol const*>* syms)
{
    std::vector<Term_ const*> out;
    for (int i = 0; i < n; ++i) {
        syms->push_back(m->make_symbol("x" + std::to_string(i), type));
        out.push_back(m->make_constant(syms->back()));
    }
    return out;
}

struct Problem {
    std::vector<Term_ const*> a;
    std::vector<Term_ const*> b;
};

// A in group 0, B in group 1.
inline void assert_split(Environment& env, Problem const& p)
{
    env.new_interpolation_group();
    env.new_interpolation_group();
    env.set_interpolation_group(0);
    for (Term_ const* f : p.a) {
        env.assert_formula(f);
    }
    env.set_interpolation_group(1);
    for (Term_ const* f : p.b) {
        env.assert_formula(f);
    }
}

inline void check_interpolant(Environment& env, Problem const& p, std::vector<Symbol const*> const& shared,
                              std::string const& what)
{
    TermManager* m = env.get_manager();
    Term_ const* I = env.get_interpolant({0});
    std::vector<Term_ const*> a_not_i = p.a;
    a_not_i.push_back(m->make_not(I));
    std::vector<Term_ const*> i_b = p.b;
    i_b.push_back(I);
    EXPECT_TRUE(unsat_together(env, a_not_i)) << what << " A does not imply " << I->to_str();
    EXPECT_TRUE(unsat_together(env, i_b)) << what << " B meets " << I->to_str();
    EXPECT_EQ("", foreign_symbols(m, I, shared)) << what << " " << I->to_str();
}

} // namespace itpcheck
} // namespace bron

#endif
