/*
 * Shared helpers for the E-graph tests: a signature that builds terms over one sort, a reference
 * decision procedure, and a proof checker. brute_force_euf_sat collects subterms, merges them with
 * union-find until no congruence is left, and only then looks at the disequalities. It uses none
 * of the solver's code, so its verdict can be set against the solver's. check_eq_proof walks a
 * proof recursively and reports the first fault as text, while gathering the hypotheses used on
 * the way.
 */
#ifndef BRON_TESTS_EUF_TEST_UTIL_H
#define BRON_TESTS_EUF_TEST_UTIL_H

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/euf/euf_proof.h"

namespace bron {
namespace testutil {

// A small signature over one uninterpreted sort U: constants, a unary f, a
// binary g and a unary predicate p.
struct EufSignature {
    // Keeps a reference to the manager, which must outlive the signature. u is set first because
    // the function types are built from it.
    explicit EufSignature(TermManager& tm) : tm(tm)
    {
        u = tm.get_simple_type("U", false);
        f = tm.make_symbol("f", tm.get_function_type({u}, u));
        g = tm.make_symbol("g", tm.get_function_type({u, u}, u));
        p = tm.make_symbol("p", tm.get_function_type({u}, tm.get_bool_type()));
    }
    // Tests build the same term repeatedly and compare pointers, so they rely on the manager
    // returning one object for equal terms.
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
        // Each literal must be an equality, since its two children are read without a check. The
        // atom itself gets no entry in the table.
        stack.push_back(l.first->get_child(0));
        stack.push_back(l.first->get_child(1));
    }
    while (!stack.empty()) {
        Term_ const* t = stack.back();
        stack.pop_back();
        // A shared subterm can be pushed several times, but it gets one index.
        if (index.count(t) != 0) {
            continue;
        }
        index[t] = static_cast<int>(terms.size());
        terms.push_back(t);
        // Pushing the children guarantees that every argument has an index. The lookups below use
        // operator[], which would quietly turn a missing term into index 0.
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
            // Path halving: each visited node is linked to its grandparent. In a chain 0 to 1 to 2
            // with root 2, a lookup of 0 sets parent[0] to 2 and stops there.
            x = parent[x] = parent[parent[x]];
        }
        return x;
    };
    // The positive literals are merged first. Disequalities wait until the end, because a later
    // merge could still violate one that looked fine.
    for (auto const& l : lits) {
        if (l.second) {
            parent[find(index[l.first->get_child(0)])] = find(index[l.first->get_child(1)]);
        }
    }
    // A merge can make a pair congruent that this pass has already gone by, so passes repeat until
    // one changes nothing. This ends because each merge leaves one class fewer.
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t i = 0; i < terms.size(); ++i) {
            for (std::size_t j = i + 1; j < terms.size(); ++j) {
                Term_ const* a = terms[i];
                Term_ const* b = terms[j];
                // Terms without arguments are skipped, as the loop below would find nothing to
                // compare and call them congruent. Equal symbols let the arity of a serve for b
                // too.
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

// Checks an E-graph proof step by step: hypotheses join their atom's sides
// (an equality) or the atom and its truth value, transitivity steps chain (a
// step may run either way), congruences join applications of one symbol whose
// argument pairs are proved or identical, a disequality's proof joins its
// atom's sides. The hypotheses used are added to `hyps`. Returns an empty
// string or the first fault found.
inline std::string check_eq_proof(TermManager& tm, euf::EqProof* p, std::set<Term_ const*>& hyps)
{
    // Equality is symmetric, so a proof may state its two ends in either order.
    auto same_ends = [](euf::EqProof* q, Term_ const* a, Term_ const* b) {
        return (q->get_left() == a && q->get_right() == b) || (q->get_left() == b && q->get_right() == a);
    };
    if (p == nullptr) {
        return "null step";
    }
    if (auto* h = dynamic_cast<euf::EqHyp*>(p)) {
        // The atom is recorded before it is checked, so after a fault hyps may hold atoms of a
        // rejected proof.
        hyps.insert(h->atom);
        bool eq = tm.is_equality(h->atom->get_symbol());
        bool truth = same_ends(h, h->atom, tm.make_true()) || same_ends(h, h->atom, tm.make_false());
        // The equality test comes before the child accesses, so a predicate such as p(a) is never
        // asked for two sides.
        if (!truth && !(eq && same_ends(h, h->atom->get_child(0), h->atom->get_child(1)))) {
            return "hypothesis does not match its atom: " + h->atom->to_str();
        }
        return "";
    }
    if (auto* t = dynamic_cast<euf::EqTrans*>(p)) {
        // The cursor is the term reached so far. For a to c with steps b = a and b = c, the first
        // step is read backwards and moves it to b, the second moves it to c.
        Term_ const* cursor = t->left;
        for (euf::EqProof* s : t->steps) {
            std::string e = check_eq_proof(tm, s, hyps);
            if (!e.empty()) {
                return e;
            }
            if (s->get_left() == cursor) {
                cursor = s->get_right();
            } else if (s->get_right() == cursor) {
                cursor = s->get_left();
            } else {
                return "broken transitivity chain at " + cursor->to_str();
            }
        }
        // With no steps the cursor is still at the left end, so an empty chain passes only between
        // identical terms.
        return cursor == t->right ? "" : "transitivity ends at " + cursor->to_str();
    }
    if (auto* c = dynamic_cast<euf::EqCongr*>(p)) {
        if (c->left->get_symbol() != c->right->get_symbol() || c->args.size() != c->left->get_arity()) {
            return "congruence of different applications";
        }
        for (std::size_t i = 0; i < c->args.size(); ++i) {
            Term_ const* a = c->left->get_child(i);
            Term_ const* b = c->right->get_child(i);
            // A null argument proof is allowed as shorthand for identical arguments. It has to be
            // handled before the recursion, which rejects null.
            if (c->args[i] == nullptr) {
                if (a != b) {
                    return "missing argument proof";
                }
                continue;
            }
            std::string e = check_eq_proof(tm, c->args[i], hyps);
            if (!e.empty()) {
                return e;
            }
            // The argument proof may be sound in itself and still prove something else, so its
            // ends are compared with this argument pair.
            if (!same_ends(c->args[i], a, b)) {
                return "argument proof of other terms";
            }
        }
        return "";
    }
    if (auto* n = dynamic_cast<euf::EqNeq*>(p)) {
        // The inner proof's hypotheses count as used too, so they land in the same set.
        std::string e = check_eq_proof(tm, n->proof, hyps);
        if (!e.empty()) {
            return e;
        }
        return same_ends(n->proof, n->get_left(), n->get_right()) ? "" : "disequality proof of other terms";
    }
    return "unexpected proof node";
}

} // namespace testutil
} // namespace bron

#endif
