// Negation normal form in two memoised post-order passes over explicit
// stacks, so deep formulas cost no call stack and shared subformulas are
// rebuilt once (per polarity).
#include "preprocess/nnf_generator.h"

#include "terms/term_manager.h"

namespace bron {

NNFGenerator::NNFGenerator(TermManager* m) : manager(m), conn(m) {}

Term_ const* NNFGenerator::operator()(Term_ const* formula)
{
    // The order matters: expand_iff adds negations, also above compound sides, and the later
    // push_not moves them down to the atoms.
    return push_not(elim_iff<false>(formula));
}

Term_ const* NNFGenerator::apply_partial(Term_ const* formula)
{
    // An equivalence kept by elim_iff still passes through push_not, which rebuilds it from its
    // converted sides when positive and expands it when it is met under a negation.
    return push_not(elim_iff<true>(formula));
}

Term_ const* NNFGenerator::expand_iff(Term_ const* a, Term_ const* b)
{
    Term_ const* ab = manager->make_or(manager->make_not(a), b);
    Term_ const* ba = manager->make_or(manager->make_not(b), a);
    return manager->make_and(ab, ba);
}

// The mark of a node says that it stands as a top-level conjunct: the root
// and the arguments of `and` chains from the root. A term keeps the result of
// its first processing wherever else it occurs.
template <bool partial>
Term_ const* NNFGenerator::elim_iff(Term_ const* formula)
{
    // Results last for one call because the full and the partial form of the same term can differ.
    // The stacks and args are shared with push_not, which works since the two passes run one after
    // the other, never nested.
    iff_map.clear();
    work_stack.clear();
    flags.clear();
    args.clear();
    work_stack.push_back(formula);
    flags.push_back(partial);
    while (!work_stack.empty()) {
        Term_ const* u = work_stack.back();
        bool top = flags.back();
        // A shared subformula can be pushed again before its first copy is done; the later copies
        // are dropped here.
        if (iff_map.find(u) != iff_map.end()) {
            work_stack.pop_back();
            flags.pop_back();
            continue;
        }
        Symbol const* s = u->get_symbol();
        // Anything but a connective is a leaf that maps to itself, so an equivalence inside an
        // atom's arguments is not reached.
        if (!conn.is_connective(s)) {
            iff_map[u] = u;
            work_stack.pop_back();
            flags.pop_back();
            continue;
        }
        // A node with missing arguments stays on the stack below them and is rebuilt on the later
        // visit that finds them all in iff_map.
        bool waiting = false;
        for (std::uint64_t i = 0, n = u->get_arity(); i < n; ++i) {
            Term_ const* c = u->get_child(i);
            if (iff_map.find(c) == iff_map.end()) {
                work_stack.push_back(c);
                // In p & (q & (c <=> r)) the mark reaches the equivalence; in p | (c <=> r) it
                // stops at the disjunction, so that equivalence is expanded.
                flags.push_back(top && s == conn.and_sym);
                waiting = true;
            }
        }
        if (waiting) {
            continue;
        }
        work_stack.pop_back();
        flags.pop_back();
        args.clear();
        for (std::uint64_t i = 0, n = u->get_arity(); i < n; ++i) {
            args.push_back(iff_map.find(u->get_child(i))->second);
        }
        Term_ const* r;
        if (s == conn.iff_sym) {
            Term_ const* a = args[0];
            Term_ const* b = args[1];
            if (partial && top &&
                (manager->is_constant(a->get_symbol()) || manager->is_constant(b->get_symbol()))) {
                r = manager->make_iff(a, b);
            } else {
                r = expand_iff(a, b);
            }
        } else {
            r = manager->make_term(s, args);
        }
        iff_map[u] = r;
    }
    return iff_map.find(formula)->second;
}

// The template's body is in this file alone, so both forms are instantiated here for callers
// elsewhere to link against.
template Term_ const* NNFGenerator::elim_iff<false>(Term_ const*);
template Term_ const* NNFGenerator::elim_iff<true>(Term_ const*);

bool NNFGenerator::want(Term_ const* t, bool negative)
{
    if (nnf_cache.find(TheoryLit(t, negative)) != nnf_cache.end()) {
        return false;
    }
    work_stack.push_back(t);
    flags.push_back(negative);
    return true;
}

Term_ const* NNFGenerator::nnf_of(Term_ const* u, bool negative)
{
    Symbol const* s = u->get_symbol();
    if (s == conn.iff_sym && negative) {
        // Only a partial conversion leaves an equivalence that also stands
        // under a negation: expand it there, from both polarities of its sides.
        Term_ const* a = u->get_child(0);
        Term_ const* b = u->get_child(1);
        // Each call of want stands left of the ||, so that short-circuiting cannot skip it and one
        // visit pushes all the missing results.
        bool waiting = want(a, false);
        waiting = want(b, false) || waiting;
        waiting = want(a, true) || waiting;
        waiting = want(b, true) || waiting;
        if (waiting) {
            return nullptr;
        }
        auto get = [this](Term_ const* t, bool n) { return nnf_cache.find(TheoryLit(t, n))->second; };
        // ~(a <=> b) holds when exactly one side does: (a & ~b) | (b & ~a), built from sides
        // already in normal form.
        return manager->make_or(manager->make_and(get(a, false), get(b, true)),
                                manager->make_and(get(b, false), get(a, true)));
    }
    // A negation is absorbed into the polarity asked of its argument: for ~~p asked positively, ~p
    // is asked negatively and p positively again, which gives p.
    bool child_negative = s == conn.not_sym ? !negative : negative;
    bool waiting = false;
    for (std::uint64_t i = 0, n = u->get_arity(); i < n; ++i) {
        waiting = want(u->get_child(i), child_negative) || waiting;
    }
    if (waiting) {
        return nullptr;
    }
    args.clear();
    for (std::uint64_t i = 0, n = u->get_arity(); i < n; ++i) {
        args.push_back(nnf_cache.find(TheoryLit(u->get_child(i), child_negative))->second);
    }
    if (s == conn.not_sym) {
        return args[0];
    }
    if (!negative) {
        return manager->make_term(s, args);
    }
    // De Morgan: the arguments were already converted under negation, so ~(p & q) becomes ~p | ~q
    // by swapping the connective alone. This reads exactly two arguments.
    return s == conn.and_sym ? manager->make_or(args[0], args[1]) : manager->make_and(args[0], args[1]);
}

Term_ const* NNFGenerator::push_not(Term_ const* formula)
{
    nnf_cache.clear();
    work_stack.clear();
    flags.clear();
    work_stack.push_back(formula);
    flags.push_back(false);
    while (!work_stack.empty()) {
        Term_ const* u = work_stack.back();
        bool negative = flags.back();
        TheoryLit key(u, negative);
        if (nnf_cache.find(key) != nnf_cache.end()) {
            work_stack.pop_back();
            flags.pop_back();
            continue;
        }
        Term_ const* r;
        if (!conn.is_connective(u->get_symbol())) {
            // The one place where this pass builds a negation, hence directly above an atom.
            r = negative ? manager->make_not(u) : u;
        } else {
            r = nnf_of(u, negative);
            // Null means that nnf_of has pushed missing arguments above u, which must therefore
            // stay on the stack.
            if (r == nullptr) {
                continue;
            }
        }
        // The node is on top again once its arguments are done.
        work_stack.pop_back();
        flags.pop_back();
        nnf_cache[key] = r;
    }
    return nnf_cache.find(TheoryLit(formula, false))->second;
}

} // namespace bron
