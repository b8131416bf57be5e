// The product model check: in a nested environment over the same terms,
// every product is a fresh constant, and for each product one factor takes a
// fixed value so that the product is linear in the other. A model of that
// linear problem is a model of the products too. The fixed value is the
// factor's model value or one of a few simple rationals near it (zero, its
// continued-fraction convergents): the linear model often sits next to a
// rational point without reaching it exactly. The assignment's literals bind
// the nested problem, except inequalities that only this solver's lemmas name:
// those clauses are valid whatever the inequality's value.
#include "theories/na/na_solver_interface.h"

#if BRON_LINUX_BUILD

#include <algorithm>

#include "foundation/system_utils.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "terms/term_output.h"
#include "theory/atom_polarity.h"
#include "theory/nested_solver.h"

namespace bron {

Term_ const* NaSolverInterface::make_product_var(Term_ const* p)
{
    // A caller's symbol of that name is never taken for the product's.
    std::string name = ".{na-fmul}" + std::to_string(p->get_id());
    return term_manager->make_constant(fresh_symbols.declare(term_manager, name, p->get_symbol()->get_output_type()));
}

std::vector<QNumber> NaSolverInterface::fixed_values(QNumber const& value, bool integer)
{
    std::vector<QNumber> out{value};
    auto add = [&](QNumber const& c) {
        if ((!integer || c.is_integral()) && std::find(out.begin(), out.end(), c) == out.end()) {
            out.push_back(c);
        }
    };
    add(QNumber(0));
    if (!value.is_integral()) {
        for (unsigned order = 1; order <= 3; ++order) {
            add(na::approximate_rational(approx_cache, value, order));
        }
        add(value.floor() + QNumber(1));
    }
    return out;
}

bool NaSolverInterface::is_own_inequality(TheoryLit lit) const
{
    Term_ const* atom = lit.atom();
    return term_manager->get_tag(atom->get_symbol()) == SymbolTag::LEQ && own_atoms.find(atom) != own_atoms.end() &&
           polarity_checker != nullptr && !polarity_checker->is_input_atom(atom);
}

bool NaSolverInterface::check_sat()
{
    ScopeTimer timer(sat_check_time);
    ++num_sat_checks;
    if (nested_env != nullptr) {
        nested_env->reset();
        nested_env->set_termination_test(termination_test);
    } else {
        nested_env = new NestedSolver(NestedSolver::NA_PRODUCT_MODEL, term_manager, termination_test);
    }
    std::vector<Term_ const*> from;
    std::vector<Term_ const*> to;
    std::vector<Term_ const*> formulas;
    for (auto const& entry : products) {
        Term_ const* p = entry.first;
        from.push_back(p);
        to.push_back(make_product_var(p));
        Term_ const* x = p->get_child(0);
        Term_ const* y = p->get_child(1);
        QNumber a;
        QNumber b;
        if (!evaluate(x, a, true) || !evaluate(y, b, true)) {
            Logger& l = log(2);
            if (l.is_active()) {
                l << "check_sat: failure to get model value for [" << p->get_id() << "] " << outterm{term_manager, p};
            }
            l << endlog;
            return false;
        }
        Term_ const* v = to.back();
        Term_ const* choices = term_manager->make_false();
        // x = A and v = A*y, or y = B and v = B*x; a square's two lists are one.
        for (int side = 0; side < (x == y ? 1 : 2); ++side) {
            Term_ const* fixed = side == 0 ? x : y;
            Term_ const* other = side == 0 ? y : x;
            const bool integer = fixed->get_symbol()->get_output_type() == term_manager->get_integer_type();
            for (QNumber const& c : fixed_values(side == 0 ? a : b, integer)) {
                Term_ const* C = term_manager->make_number(c);
                choices = term_manager->make_or(
                    choices, term_manager->make_and(term_manager->make_equal(fixed, C),
                                                    term_manager->make_equal(v, term_manager->make_times(C, other))));
            }
        }
        formulas.push_back(choices);
    }
    hsh::HashMap<Term_ const*, Term_ const*> cache;
    std::vector<bool> marks;
    auto put = [&](Term_ const* f) { nested_env->assert_formula(term_manager->substitute(f, from, to, cache, marks)); };
    for (TheoryLit lit : trail) {
        // The search decides a lemma's inequalities too, often on the side
        // away from the simple rational points; only the input's bind.
        if (is_own_inequality(lit)) {
            continue;
        }
        put(lit.is_negated() ? term_manager->make_not(lit.atom()) : lit.atom());
    }
    for (TheoryEq const* eq : eq_trail) {
        put(term_manager->make_equal(eq->first, eq->second));
    }
    for (Term_ const* f : formulas) {
        put(f);
    }
    const int r = nested_env->check();
    log(2) << "check_sat: " << (r == 1 ? "ok!" : "fail") << endlog;
    return r == 1;
}

} // namespace bron

#endif
