#ifndef BRON_TESTS_EUF_TEST_UTIL_H
#define BRON_TESTS_EUF_TEST_UTIL_H

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "terms/term.h"
#include "terms/term_manager.h"

namespace bron {
namespace testutil {

// A small signature over one uninterpreted sort U: constants, a unary f, a
// binary g and a unary predicate p.
struct EufSignature {
    explicit EufSignature(TermManager& tm) : tm(tm)
    {
        u = tm.get_simple_type("U", false);
        f = tm.make_symbol("f", tm.get_function_type({u}, u));
        g = tm.make_symbol("g", tm.get_function_type({u, u}, u));
        p = tm.make_symbol("p", tm.get_function_type({u}, tm.get_bool_type()));
    }
    Term_ const* c(std::string const& name) { return tm.make_constant(tm.make_symbol(name, u)); }
    Term_ const* F(Term_ const* a) { return tm.make_uninterpreted_function(f, {a}); }
    Term_ const* G(Term_ const* a, Term_ const* b) { return tm.make_uninterpreted_function(g, {a, b}); }
    Term_ const* P(Term_ const* a) { return tm.make_uninterpreted_function(p, {a}); }
    Term_ const* eq(Term_ const* a, Term_ const* b) { return tm.make_equal(a, b); }

    TermManager& tm;
    DataType const* u;
    Symbol const* f;
    Symbol const* g;
    Symbol const* p;
};

// Decides a conjunction of equality literals over uninterpreted terms by
// congruence closure on the terms' subterm set, computed from scratch.
inline bool brute_force_euf_sat(std::vector<std::pair<Term_ const*, bool>> const& lits)
{
    std::map<Term_ const*, int> index;
    std::vector<Term_ const*> terms;
    std::vector<Term_ const*> stack;
    for (auto const& l : lits) {
        stack.push_back(l.first->get_child(0));
        stack.push_back(l.first->get_child(1));
    }
    while (!stack.empty()) {
        Term_ const* t = stack.back();
        stack.pop_back();
        if (index.count(t) != 0) {
            continue;
        }
        index[t] = static_cast<int>(terms.size());
        terms.push_back(t);
        for (std::size_t i = 0; i < t->get_arity(); ++i) {
            stack.push_back(t->get_child(i));
        }
    }
    std::vector<int> parent(terms.size());
    for (std::size_t i = 0; i < parent.size(); ++i) {
        parent[i] = static_cast<int>(i);
    }
    auto find = [&](int x) {
        while (parent[x] != x) {
            x = parent[x] = parent[parent[x]];
        }
        return x;
    };
    for (auto const& l : lits) {
        if (l.second) {
            parent[find(index[l.first->get_child(0)])] = find(index[l.first->get_child(1)]);
        }
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t i = 0; i < terms.size(); ++i) {
            for (std::size_t j = i + 1; j < terms.size(); ++j) {
                Term_ const* a = terms[i];
                Term_ const* b = terms[j];
                if (a->get_symbol() != b->get_symbol() || a->get_arity() == 0 ||
                    find(static_cast<int>(i)) == find(static_cast<int>(j))) {
                    continue;
                }
                bool same = true;
                for (std::size_t k = 0; k < a->get_arity() && same; ++k) {
                    same = find(index[a->get_child(k)]) == find(index[b->get_child(k)]);
                }
                if (same) {
                    parent[find(static_cast<int>(i))] = find(static_cast<int>(j));
                    changed = true;
                }
            }
        }
    }
    for (auto const& l : lits) {
        if (!l.second && find(index[l.first->get_child(0)]) == find(index[l.first->get_child(1)])) {
            return false;
        }
    }
    return true;
}

} // namespace testutil
} // namespace bron

#endif
