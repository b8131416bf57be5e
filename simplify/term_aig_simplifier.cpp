// The round trip of a formula's Boolean structure through an and-inverter
// graph. Both directions walk with explicit stacks and local caches, so
// shared subterms are converted once and deep formulas need no recursion.

#include "simplify/term_aig_simplifier.h"

#include <algorithm>
#include <vector>

namespace bron {

// A graph passed in stays the caller's and must outlive this object. Variable numbers are handed
// out per simplifier, so a graph reference has to be turned back into a term by the simplifier
// that made it.
TermAigSimplifier::TermAigSimplifier(TermManager* tm, AigManager* a)
    : manager(tm), aig(a != nullptr ? a : new AigManager()), owns_aig(a == nullptr)
{
}

TermAigSimplifier::~TermAigSimplifier()
{
    if (owns_aig) {
        delete aig;
    }
}

unsigned long TermAigSimplifier::aig_var(Term_ const* t)
{
    auto it = term_to_var.find(t);
    int n;
    if (it != term_to_var.end()) {
        n = it->second;
    } else {
        // Both maps are filled together and stay inverse to each other. They outlive a single
        // conversion, so an atom keeps its input across calls.
        n = next_var++;
        term_to_var[t] = n;
        var_to_term[n] = t;
    }
    return aig->aig_var(n);
}

Term_ const* TermAigSimplifier::aig_term(int n) const
{
    auto it = var_to_term.find(n);
    if (it == var_to_term.end()) {
        throw error("no atom for graph variable " + std::to_string(n));
    }
    return it->second;
}

// Walks the term in post-order: a connective stays on the stack until all its children have an
// entry in done, and is then combined from their references.
unsigned long TermAigSimplifier::term2aig(Term_ const* t)
{
    hsh::HashMap<Term_ const*, unsigned long> done;
    // Seeding the constants keeps true and false from being taken for atoms.
    done[manager->make_true()] = aig->aig_true();
    done[manager->make_false()] = aig->aig_false();
    std::vector<Term_ const*> stack{t};
    std::vector<unsigned long> args;
    while (!stack.empty()) {
        Term_ const* u = stack.back();
        if (done.find(u) != done.end()) {
            stack.pop_back();
            continue;
        }
        SymbolTag::tag const tag = manager->get_tag(u->get_symbol());
        unsigned long r;
        if (tag == SymbolTag::AND || tag == SymbolTag::OR || tag == SymbolTag::NOT || tag == SymbolTag::IFF) {
            args.clear();
            bool waiting = false;
            for (std::size_t i = 0; i < u->get_arity(); ++i) {
                auto it = done.find(u->get_child(i));
                if (it == done.end()) {
                    // A child shared by several parents may be pushed more than once; the later
                    // copies are dropped by the check at the top of the loop.
                    stack.push_back(u->get_child(i));
                    waiting = true;
                } else {
                    args.push_back(it->second);
                }
            }
            // args may be only partly filled at this point; the next visit to u clears it and
            // collects again.
            if (waiting) {
                continue;
            }
            unsigned long const c0 = args[0];
            if (tag == SymbolTag::NOT) {
                r = AigManager::aig_not(c0);
            } else {
                // AND, OR and IFF are read as binary connectives, so exactly two arguments are
                // expected.
                unsigned long const c1 = args[1];
                if (tag == SymbolTag::AND) {
                    r = aig->aig_and(c0, c1);
                } else if (tag == SymbolTag::OR) {
                    // The graph has only conjunction and negation, so a or b is written as not
                    // (not a and not b).
                    r = AigManager::aig_not(aig->aig_and(AigManager::aig_not(c0), AigManager::aig_not(c1)));
                } else {
                    unsigned long both = aig->aig_and(c0, c1);
                    unsigned long neither = aig->aig_and(AigManager::aig_not(c0), AigManager::aig_not(c1));
                    // This is "both or neither" in the same encoding. With a = 1 and b = 0 both
                    // parts are 0, the inner conjunction is 1 and the result is 0.
                    r = AigManager::aig_not(aig->aig_and(AigManager::aig_not(both), AigManager::aig_not(neither)));
                }
            }
        } else {
            // Any other operator becomes one opaque input, and Boolean structure beneath it is not
            // visited.
            r = aig_var(u);
        }
        stack.pop_back();
        done[u] = r;
    }
    return done[t];
}

// The reverse post-order walk. Entries in done are keyed by the signed reference, so a node and
// its negation each get their own term.
Term_ const* TermAigSimplifier::aig2term(unsigned long root)
{
    hsh::HashMap<unsigned long, Term_ const*> done;
    done[aig->aig_true()] = manager->make_true();
    done[aig->aig_false()] = manager->make_false();
    std::vector<unsigned long> stack{root};
    while (!stack.empty()) {
        unsigned long const f = stack.back();
        if (done.find(f) != done.end()) {
            stack.pop_back();
            continue;
        }
        Term_ const* term;
        if (AigManager::is_negated(f)) {
            unsigned long const g = AigManager::aig_not(f);
            auto it = done.find(g);
            if (it == done.end()) {
                stack.push_back(g);
                continue;
            }
            Term_ const* x = it->second;
            auto is_not = [this](Term_ const* y) { return manager->get_tag(y->get_symbol()) == SymbolTag::NOT; };
            // Undoes the encoding of OR: not (not a and not b) comes back as a or b. The test
            // looks at the built term, since the manager may have returned something other than a
            // binary conjunction.
            if (manager->get_tag(x->get_symbol()) == SymbolTag::AND && x->get_arity() == 2 && is_not(x->get_child(0)) &&
                is_not(x->get_child(1))) {
                term = manager->make_or(x->get_child(0)->get_child(0), x->get_child(1)->get_child(0));
            } else {
                term = manager->make_not(x);
            }
        } else {
            AigManager::Aig_ const* n = AigManager::node(f);
            if (!AigManager::is_leaf(n)) {
                auto l = done.find(n->left);
                auto r = done.find(n->right);
                bool const missing = l == done.end() || r == done.end();
                if (l == done.end()) {
                    stack.push_back(n->left);
                }
                if (r == done.end()) {
                    stack.push_back(n->right);
                }
                if (missing) {
                    continue;
                }
                term = manager->make_and(l->second, r->second);
            } else {
                // The constant was seeded above, so a leaf reaching this point is a variable,
                // whose number is stored in its left field. aig_term throws if the number is not
                // in this simplifier's table.
                term = aig_term(static_cast<int>(static_cast<std::int64_t>(n->left)));
            }
        }
        stack.pop_back();
        done[f] = term;
    }
    return done[root];
}

std::string TermAigSimplifier::aig2str(unsigned long r) const
{
    std::string out = aig->aig2str(r);
    out += "\n";
    std::vector<int> vars;
    for (auto const& e : var_to_term) {
        vars.push_back(e.first);
    }
    // Hash map order is arbitrary; sorting makes the listing stable. It covers all atoms known so
    // far, not just those below r.
    std::sort(vars.begin(), vars.end());
    for (int n : vars) {
        out += std::to_string(n) + " --> " + var_to_term.find(n)->second->to_shallow_str() + "\n";
    }
    return out;
}

} // namespace bron
