// Floating-point model evaluation: a bottom-up walk that replaces each term
// with a value in the model by its numeral and rebuilds the rest with
// simplification on, so the operators on numerals fold to numerals.
#include "theories/fp/fp_model_eval.h"

#include <vector>

#include "terms/term_visitor.h"
#include "theories/fp/fp_front.h"

namespace bron {
namespace fp {

namespace {

class ModelEvaluatorVisitor {
public:
    ModelEvaluatorVisitor(TermManager* manager, hsh::HashMap<Term_ const*, IEEEFloat> const& model,
                          hsh::HashMap<Term_ const*, Term_ const*>& cache)
        : manager(manager), model(model), cache(cache)
    {
    }

    // 0 stops the walk (a leaf without a value), 1 skips the arguments, 2 goes on.
    int visit(Term_ const* u, bool before)
    {
        if (!before) {
            if (cache.find(u) == cache.end()) {
                arguments.clear();
                bool complete = true;
                for (std::size_t i = 0; i < u->get_arity(); ++i) {
                    Term_ const* a = cache[u->get_child(i)];
                    complete = complete && a != nullptr;
                    arguments.push_back(a);
                }
                cache[u] = complete ? manager->make_term(u->get_symbol(), arguments) : nullptr;
            }
            return 2;
        }
        if (cache.find(u) != cache.end()) {
            return 1;
        }
        auto it = model.find(u);
        if (it != model.end()) {
            IEEEFloat::format const& f = it->second.get_format();
            cache[u] = manager->make_fp_bits_number(it->second.get_bits(), f.exp_width, f.mant_width);
            return 1;
        }
        Symbol const* s = u->get_symbol();
        // An atom may come folded to true or false (a rounding mode put in
        // made it ground): that is its value, no leaf without one.
        if (manager->is_number(s, nullptr) || u == manager->make_true() || u == manager->make_false()) {
            cache[u] = u;
            return 2;
        }
        if (s->get_output_type() == manager->get_fprounding_type()) {
            if (manager->is_fprounding_even(s) || manager->is_fprounding_zero(s) ||
                manager->is_fprounding_plus_inf(s) || manager->is_fprounding_minus_inf(s)) {
                cache[u] = u;
                return 2;
            }
            cache.clear();
            return 0;
        }
        if (!is_terminal(manager, u)) {
            return 2;
        }
        cache.clear();
        return 0;
    }

private:
    TermManager* manager;
    hsh::HashMap<Term_ const*, IEEEFloat> const& model;
    hsh::HashMap<Term_ const*, Term_ const*>& cache;
    std::vector<Term_ const*> arguments;
};

// Simplification on for one scope, as the caller had it afterwards.
struct SimplifyingScope {
    TermManager* manager;
    bool saved;
    explicit SimplifyingScope(TermManager* m) : manager(m), saved(m->simplification_enabled)
    {
        manager->simplification_enabled = true;
    }
    ~SimplifyingScope() { manager->simplification_enabled = saved; }
};

} // namespace

Term_ const* make_folded(TermManager* manager, Symbol const* s, std::vector<Term_ const*> const& args)
{
    SimplifyingScope scope(manager);
    return manager->make_term(s, args);
}

Term_ const* evaluate_with_model(TermManager* manager, hsh::HashMap<Term_ const*, IEEEFloat> const& model,
                                 Term_ const* t)
{
    SimplifyingScope scope(manager);
    hsh::HashMap<Term_ const*, Term_ const*> cache;
    ModelEvaluatorVisitor visitor(manager, model, cache);
    TermVisitor<ModelEvaluatorVisitor> walk(&visitor, true);
    // Marks of its own: an evaluation may run inside another walk.
    std::vector<bool> marks;
    walk.set_marks(&marks);
    walk.visit(t, true);
    auto it = cache.find(t);
    return it == cache.end() ? nullptr : it->second;
}

} // namespace fp
} // namespace bron
