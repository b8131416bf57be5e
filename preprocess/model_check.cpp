/*
 * Evaluates formulas bottom-up against a model's leaf values and reports the first that comes out
 * false or meets a missing or conflicting leaf value. falsified() drives value(), which walks a
 * formula with a stack and gives each term, with its arguments' values, to compute(). There a null
 * means "did not fold" and passes upward unless a connective or an if-then-else can do without it.
 * Results, seen applications and the problem text are kept between formulas and calls, so one
 * object can judge only one model.
 */
#include "preprocess/model_check.h"

#include "foundation/exception.h"
#include "foundation/qnumber.h"
#include "simplify/termsimpl.h"
#include "terms/term_manager.h"

namespace bron {

ModelCheck::ModelCheck(TermManager* m, std::function<Term_ const*(Term_ const*)> leaf)
    : manager(m), leaf_value(std::move(leaf))
{
}

std::string ModelCheck::falsified(std::vector<Term_ const*> const& formulas)
{
    // Folding needs the simplifier; the caller's setting comes back after.
    struct Restore {
        TermManager* m;
        bool on;
        // Being a destructor, this also runs on the early returns below and when an exception of
        // another type leaves the function.
        ~Restore() { m->simplification_enabled = on; }
    } restore{manager, manager->simplification_enabled};
    manager->simplification_enabled = true;
    for (Term_ const* f : formulas) {
        Term_ const* v;
        try {
            v = value(f);
        } catch (Exception const& e) {
            return "no model value for " + f->to_str() + ": " + e.what();
        }
        // A clash between applications still yields an ordinary value, so the problem text has to
        // be looked at before v.
        if (!problem.empty()) {
            return problem;
        }
        if (v == manager->make_false()) {
            return "the model falsifies " + f->to_str();
        }
    }
    return "";
}

Term_ const* ModelCheck::value(Term_ const* root)
{
    // Children first, with an explicit stack: formulas nest deeply.
    std::vector<Term_ const*> stack{root};
    std::vector<Term_ const*> args;
    while (!stack.empty()) {
        Term_ const* t = stack.back();
        // A shared argument can be stacked twice, as x is for f(x, x); the later copy is dropped
        // here. The test is for an entry, not a non-null one: a term that did not fold is done
        // too, and would otherwise be stacked again forever.
        if (values.find(t) != values.end()) {
            stack.pop_back();
            continue;
        }
        bool ready = true;
        for (std::size_t i = 0; i < t->get_arity(); ++i) {
            if (values.find(t->get_child(i)) == values.end()) {
                stack.push_back(t->get_child(i));
                ready = false;
            }
        }
        if (!ready) {
            continue;
        }
        stack.pop_back();
        args.clear();
        for (std::size_t i = 0; i < t->get_arity(); ++i) {
            args.push_back(values.find(t->get_child(i))->second);
        }
        values[t] = compute(t, args);
    }
    return values.find(root)->second;
}

Term_ const* ModelCheck::equal_values(Term_ const* a, Term_ const* b)
{
    if (a == b) {
        return manager->make_true();
    }
    QNumber x;
    QNumber y;
    if (manager->is_number(a->get_symbol(), &x) && manager->is_number(b->get_symbol(), &y)) {
        // An integral Real value may be an Int numeral.
        return x == y ? manager->make_true() : manager->make_false();
    }
    // One array can be spelled by different terms, so falling through to "different" would be
    // wrong here; an undecided comparison stays null.
    if (manager->is_array_type(a->get_symbol()->get_output_type(), nullptr, nullptr)) {
        termsimpl::ValueCmp c = termsimpl::compare_array_values(manager, a, b);
        return c == termsimpl::ValueCmp::UNDECIDED ? nullptr
               : c == termsimpl::ValueCmp::EQUAL   ? manager->make_true()
                                                   : manager->make_false();
    }
    // Distinct literals and distinct abstract values are different elements.
    return manager->make_false();
}

Term_ const* ModelCheck::compute(Term_ const* t, std::vector<Term_ const*> const& args)
{
    Symbol const* s = t->get_symbol();
    Term_ const* tt = manager->make_true();
    Term_ const* ff = manager->make_false();
    // AND and OR may be settled by another argument, and an if-then-else may not take the null
    // branch; anything else needs all its arguments.
    for (Term_ const* a : args) {
        if (a == nullptr && s != manager->get_and_symbol() && s != manager->get_or_symbol() &&
            !manager->is_term_ite(s, nullptr)) {
            return nullptr;
        }
    }
    if (manager->is_constant(s) || manager->is_uninterpreted_function(s)) {
        Term_ const* v = leaf_value(t);
        if (v == nullptr || !termsimpl::is_value(manager, v, true)) {
            problem = "the model gives " + t->to_str() + " no value";
            return nullptr;
        }
        if (t->get_arity() > 0) {
            // The key is built from the arguments' values, not the arguments: if f has id 7 and x
            // and y both have the value with id 12, f(x) and f(y) share "7,12" and must agree.
            std::string key = std::to_string(s->get_id());
            for (Term_ const* a : args) {
                key += "," + std::to_string(a->get_id());
            }
            auto seen = applications.find(key);
            if (seen != applications.end() && seen->second != v) {
                problem = "applications of " + std::string(s->get_name()) + " to equal arguments differ: " + t->to_str();
            }
            applications[key] = v;
        }
        return v;
    }
    if (s == manager->get_not_symbol()) {
        return args[0] == tt ? ff : tt;
    }
    if (s == manager->get_and_symbol() || s == manager->get_or_symbol()) {
        bool is_and = s == manager->get_and_symbol();
        bool open = false;
        for (Term_ const* a : args) {
            // One deciding argument outweighs nulls: AND of null and false is false, while AND of
            // null and true stays null.
            if (a == (is_and ? ff : tt)) {
                return a;
            }
            open = open || a == nullptr;
        }
        return open ? nullptr : (is_and ? tt : ff);
    }
    if (s == manager->get_iff_symbol()) {
        return args[0] == args[1] ? tt : ff;
    }
    if (manager->is_term_ite(s, nullptr)) {
        return args[0] == nullptr ? nullptr : args[args[0] == tt ? 1 : 2];
    }
    if (manager->is_equality(s)) {
        return equal_values(args[0], args[1]);
    }
    // The other interpreted operators fold on values.
    std::vector<Term_ const*> copy(args);
    // This folds only because falsified() has switched simplification on.
    Term_ const* v = manager->make_term(s, copy);
    return termsimpl::is_value(manager, v, true) ? v : nullptr;
}

} // namespace bron
