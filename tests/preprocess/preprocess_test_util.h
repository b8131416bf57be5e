#ifndef BRON_TESTS_PREPROCESS_TEST_UTIL_H
#define BRON_TESTS_PREPROCESS_TEST_UTIL_H

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "foundation/exception.h"
#include "foundation/hashtable.h"
#include "terms/term_manager.h"

namespace bron {
namespace testutil {

typedef std::pair<Term_ const*, bool> TLit; // term, negated
typedef std::vector<TLit> TClause;

// A term manager with Boolean constants p0, p1, ... and short builders.
struct BoolTerms {
    TermManager tm;
    std::vector<Term_ const*> inputs;

    explicit BoolTerms(int n = 6)
    {
        for (int i = 0; i < n; ++i) {
            inputs.push_back(var("p" + std::to_string(i)));
        }
    }
    Term_ const* var(std::string const& name) { return tm.make_constant(tm.make_symbol(name, tm.get_bool_type())); }
    Term_ const* And(Term_ const* a, Term_ const* b) { return tm.make_and(a, b); }
    Term_ const* Or(Term_ const* a, Term_ const* b) { return tm.make_or(a, b); }
    Term_ const* Not(Term_ const* a) { return tm.make_not(a); }
    Term_ const* Iff(Term_ const* a, Term_ const* b) { return tm.make_iff(a, b); }

    // The formula's value with input i set to bit i of `bits`.
    bool eval(Term_ const* t, std::uint32_t bits) const
    {
        Symbol const* s = t->get_symbol();
        if (s == tm.get_not_symbol()) {
            return !eval(t->get_child(0), bits);
        }
        if (s == tm.get_and_symbol()) {
            return eval(t->get_child(0), bits) && eval(t->get_child(1), bits);
        }
        if (s == tm.get_or_symbol()) {
            return eval(t->get_child(0), bits) || eval(t->get_child(1), bits);
        }
        if (s == tm.get_iff_symbol()) {
            return eval(t->get_child(0), bits) == eval(t->get_child(1), bits);
        }
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            if (inputs[i] == t) {
                return ((bits >> i) & 1) != 0;
            }
        }
        throw Exception("not an input: ") << t->to_str();
    }

    // The connective subformulas of f, f first.
    std::vector<Term_ const*> connectives_in(Term_ const* f) const
    {
        std::vector<Term_ const*> out, stack{f};
        hsh::HashSet<Term_ const*> seen;
        while (!stack.empty()) {
            Term_ const* t = stack.back();
            stack.pop_back();
            if (t->get_arity() == 0 || !seen.insert(t).second) {
                continue;
            }
            out.push_back(t);
            for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
                stack.push_back(t->get_child(i));
            }
        }
        return out;
    }

    // The connectives of two random formulas: formulas asserted from this
    // pool meet, whole or in part, what earlier ones defined.
    std::vector<Term_ const*> random_pool(std::mt19937& rng, int n_inputs)
    {
        std::vector<Term_ const*> pool;
        for (int k = 0; k < 2; ++k) {
            std::vector<Term_ const*> parts = connectives_in(random_formula(rng, n_inputs, 2 + rng() % 6));
            pool.insert(pool.end(), parts.begin(), parts.end());
        }
        return pool;
    }

    // Whether every formula of every level holds.
    bool all_hold(std::vector<std::vector<Term_ const*>> const& levels, std::uint32_t bits) const
    {
        for (auto const& level : levels) {
            for (Term_ const* f : level) {
                if (!eval(f, bits)) {
                    return false;
                }
            }
        }
        return true;
    }

    // A random formula over the first `n_inputs` inputs with about `ops`
    // connectives; subformulas are drawn again from a pool, so parts are shared.
    Term_ const* random_formula(std::mt19937& rng, int n_inputs, int ops)
    {
        std::vector<Term_ const*> pool(inputs.begin(), inputs.begin() + n_inputs);
        Term_ const* last = pool.back();
        for (int k = 0; k < ops; ++k) {
            auto pick = [&]() { return pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(rng)]; };
            Term_ const* a = rng() % 3 == 0 ? last : pick();
            Term_ const* b = pick();
            switch (rng() % 7) {
            case 0:
            case 1: last = And(a, b); break;
            case 2:
            case 3: last = Or(a, b); break;
            case 4:
            case 5: last = Not(a); break;
            default: last = Iff(a, b); break;
            }
            pool.push_back(last);
        }
        return last;
    }
};

// The bit set of the input assignments (bit i of an assignment is input i)
// that satisfy the formula.
inline std::uint64_t models_of(std::function<bool(std::uint32_t)> const& holds, int n_inputs)
{
    std::uint64_t m = 0;
    for (std::uint32_t bits = 0; bits < (1u << n_inputs); ++bits) {
        if (holds(bits)) {
            m |= std::uint64_t(1) << bits;
        }
    }
    return m;
}

// The input assignments under which the clauses are satisfiable: a
// backtracking search over the other terms, taken in id order so that a label
// comes after its operands and a wrong value fails at once.
inline std::uint64_t projected_models(std::vector<TClause> const& clauses, std::vector<Term_ const*> const& inputs,
                                      int n_inputs)
{
    hsh::HashMap<Term_ const*, int> index;
    for (int i = 0; i < n_inputs; ++i) {
        index[inputs[i]] = i;
    }
    std::vector<Term_ const*> aux;
    for (TClause const& c : clauses) {
        for (TLit const& l : c) {
            if (index.find(l.first) == index.end()) {
                index[l.first] = -1;
                aux.push_back(l.first);
            }
        }
    }
    std::sort(aux.begin(), aux.end(), [](Term_ const* a, Term_ const* b) { return a->get_id() < b->get_id(); });
    for (std::size_t k = 0; k < aux.size(); ++k) {
        index[aux[k]] = n_inputs + static_cast<int>(k);
    }
    int n = n_inputs + static_cast<int>(aux.size());
    // Clauses filed under their last variable: checked once it has a value.
    std::vector<std::vector<std::vector<int>>> due(n + 1);
    for (TClause const& c : clauses) {
        std::vector<int> lits;
        int last = 0;
        for (TLit const& l : c) {
            int v = index[l.first];
            lits.push_back(2 * v + (l.second ? 1 : 0));
            last = std::max(last, v);
        }
        due[lits.empty() ? 0 : last].push_back(lits);
    }
    std::vector<int> value(n, 0);
    auto ok = [&](int v) {
        for (auto const& c : due[v]) {
            bool sat = false;
            for (int l : c) {
                sat = sat || (value[l / 2] != (l & 1));
            }
            if (!sat) {
                return false;
            }
        }
        return true;
    };
    std::function<bool(int)> search = [&](int v) -> bool {
        if (v == n) {
            return true;
        }
        for (int b = 0; b < 2; ++b) {
            value[v] = b;
            if (ok(v) && search(v + 1)) {
                return true;
            }
        }
        return false;
    };
    return models_of(
        [&](std::uint32_t bits) {
            if (n == 0) {
                return due[0].empty();
            }
            for (int i = 0; i < n_inputs; ++i) {
                value[i] = (bits >> i) & 1;
                if (!ok(i)) {
                    return false;
                }
            }
            return search(n_inputs);
        },
        n_inputs);
}

} // namespace testutil
} // namespace bron

#endif
