// The A/B view of one theory lemma: side sets of symbols and terms filled
// from the interpolation groups of the lemma's atoms, and walks that
// classify terms against them. A term-ite is opaque: it is recorded and
// looked up whole, never through its symbol or its branches.
#include "itp/theory_atom_classifier.h"

#include <iostream>

#include "dpll/dpll_solver.h"
#include "foundation/sort.h"
#include "itp/atom_classifier.h"
#include "terms/term_manager.h"

namespace bron {
namespace itp {

TheoryAtomClassifier::TheoryAtomClassifier(AtomClassifier* c)
    : classifier(c), manager(c->get_solver()->term_manager())
{
    // True goes to both sides before any atom arrives, so both term sets hold it and classify_atom
    // gives AB_COMMON for it. When true has a variable, add_side_atom also files it with the
    // query's classifier as a temporary atom of each side.
    add_A_atom(manager->make_true());
    add_B_atom(manager->make_true());
}

Term_ const* TheoryAtomClassifier::term_of(int var) const { return classifier->term_of(var); }

// An explicit stack replaces recursion, so a deep term cannot exhaust the call stack, and visited
// makes a shared subterm count once: for f(a, a) the visit sees f(a, a) and a. Both containers are
// mutable members that classify uses as well, so a visit callback must not start another walk or a
// classify on the same object.
template <typename Visit>
void TheoryAtomClassifier::walk(Term_ const* t, Visit visit) const
{
    visited.clear();
    stack.clear();
    stack.push_back(t);
    while (!stack.empty()) {
        Term_ const* u = stack.back();
        stack.pop_back();
        if (!visited.insert(u).second) {
            continue;
        }
        visit(u);
        if (manager->is_term_ite(u->get_symbol(), nullptr)) {
            continue;
        }
        for (std::size_t i = 0; i < u->get_arity(); ++i) {
            stack.push_back(u->get_child(i));
        }
    }
}

void TheoryAtomClassifier::do_add_term(Term_ const* t, hsh::HashSet<Symbol const*>& symbols,
                                       hsh::HashSet<Term_ const*>& terms)
{
    walk(t, [&](Term_ const* u) {
        terms.insert(u);
        if (!manager->is_term_ite(u->get_symbol(), nullptr)) {
            symbols.insert(u->get_symbol());
        }
    });
}

void TheoryAtomClassifier::add_side_atom(Term_ const* t, bool A)
{
    if (A) {
        do_add_term(t, A_symbols, A_terms);
    } else {
        do_add_term(t, B_symbols, B_terms);
    }
    auto const& table = classifier->get_solver()->term_to_var();
    auto found = table.find(t);
    if (found == table.end() || found->second == -1) {
        return;
    }
    if (A) {
        classifier->add_temporary_A_atom(found->second);
    } else {
        classifier->add_temporary_B_atom(found->second);
    }
}

void TheoryAtomClassifier::do_add_atom(int var, std::vector<Term_ const*>* mixed)
{
    Term_ const* t = term_of(var);
    if (t == nullptr) {
        return;
    }
    // The groups place an atom filed in one; the symbols place any other.
    bool in_A = classifier->atom_is_of_A(var);
    bool in_B = classifier->atom_is_of_B(var);
    if (!in_A && !in_B) {
        // Purity can hold for both sides at once, when all the symbols are shared; common_to_A
        // then decides, as it does for an atom filed in both groups.
        in_A = classifier->term_is_A_pure(t);
        in_B = classifier->term_is_B_pure(t);
    }
    // An atom on both sides becomes a term of one side, not a common one:
    // of B, unless the labelling colours shared atoms A.
    bool const to_A = in_A && (!in_B || common_to_A);
    if (to_A) {
        do_add_term(t, A_symbols, A_terms);
    } else if (in_B) {
        do_add_term(t, B_symbols, B_terms);
    } else if (mixed != nullptr) {
        walk(t, [mixed](Term_ const* u) { mixed->push_back(u); });
    }
}

namespace {

struct term_lt {
    bool operator()(Term_ const* a, Term_ const* b) const { return a->get_id() < b->get_id(); }
};

} // namespace

// Works in stages whose order matters: placed atoms fill the side sets first, then the collected
// subterms of mixed atoms add shared symbols that no placed atom brought in, and last, with split,
// mixed equalities are divided. The middle stage tests membership in sets the first has filled.
void TheoryAtomClassifier::add_clause(dpll::Clause const& clause, bool split)
{
    std::vector<Term_ const*> mixed;
    for (dpll::Lit l : clause) {
        if (!classifier->is_btpoint_atom(dpll::var(l))) {
            do_add_atom(dpll::var(l), &mixed);
        }
    }
    // Subterms come before the terms that contain them.
    sortimpl::sort(mixed.data(), mixed.size(), term_lt());
    for (Term_ const* u : mixed) {
        // A term-ite is looked up as a term and anything else by its symbol, matching how
        // do_add_term recorded them. Duplicates in mixed do no harm: once a subterm has gone into
        // both sides, its next occurrence is skipped here.
        if (manager->is_term_ite(u->get_symbol(), nullptr)) {
            if (A_terms.find(u) != A_terms.end() || B_terms.find(u) != B_terms.end()) {
                continue;
            }
        } else if (A_symbols.find(u->get_symbol()) != A_symbols.end() ||
                   B_symbols.find(u->get_symbol()) != B_symbols.end()) {
            continue;
        }
        if (classifier->term_is_A_pure(u) && classifier->term_is_B_pure(u)) {
            do_add_term(u, A_symbols, A_terms);
            do_add_term(u, B_symbols, B_terms);
        }
    }
    if (!split) {
        return;
    }
    for (dpll::Lit l : clause) {
        int v = dpll::var(l);
        if (classifier->is_btpoint_atom(v) || dpll::sign(l) != 0) {
            continue;
        }
        Term_ const* t = term_of(v);
        if (t != nullptr && manager->is_equality(t->get_symbol())) {
            add_mixed_interface_equality(v);
        }
    }
}

// An equality filed in a group or pure on one side needs no split. For x = y with y pure in A and
// x not, the arguments are swapped, so y goes to A and x to B; the equality term itself enters
// neither set here.
void TheoryAtomClassifier::add_mixed_interface_equality(int var)
{
    if (classifier->atom_is_of_A(var) || classifier->atom_is_of_B(var)) {
        return;
    }
    Term_ const* t = term_of(var);
    if (t == nullptr || classifier->term_is_A_pure(t) || classifier->term_is_B_pure(t)) {
        return;
    }
    Term_ const* l = t->get_child(0);
    Term_ const* r = t->get_child(1);
    if (!classifier->term_is_A_pure(l)) {
        std::swap(l, r);
    }
    do_add_term(l, A_symbols, A_terms);
    do_add_term(r, B_symbols, B_terms);
}

bool TheoryAtomClassifier::is_shared(Term_ const* t) const
{
    return classifier->term_is_A_pure(t) && classifier->term_is_B_pure(t);
}

// Intersects the sides over the counted symbols. For f(a, b) with f on both sides, a in A alone
// and b in B alone, in_A falls at b and in_B at a, which gives AB_MIXED; a single symbol on
// neither side ends the walk with UNKNOWN. A term of interpreted symbols alone, asked without the
// flag, leaves both true and is AB_COMMON.
TheoryAtomClassifier::status TheoryAtomClassifier::classify(Term_ const* t, bool interpreted) const
{
    visited.clear();
    stack.clear();
    stack.push_back(t);
    bool in_A = true;
    bool in_B = true;
    while (!stack.empty()) {
        Term_ const* u = stack.back();
        stack.pop_back();
        if (!visited.insert(u).second) {
            continue;
        }
        Symbol const* s = u->get_symbol();
        bool pA;
        bool pB;
        if (manager->is_term_ite(s, nullptr)) {
            pA = A_terms.find(u) != A_terms.end();
            pB = B_terms.find(u) != B_terms.end();
        } else {
            // The children are queued before the interpreted test, because an uninterpreted symbol
            // below an interpreted one, such as x in x + 1, still has to be checked.
            for (std::size_t i = 0; i < u->get_arity(); ++i) {
                stack.push_back(u->get_child(i));
            }
            if (!interpreted && manager->is_interpreted(s)) {
                continue;
            }
            pA = A_symbols.find(s) != A_symbols.end();
            pB = B_symbols.find(s) != B_symbols.end();
        }
        if (!pA && !pB) {
            stack.clear();
            return UNKNOWN;
        }
        in_A = in_A && pA;
        in_B = in_B && pB;
    }
    if (in_A != in_B) {
        return in_A ? A_LOCAL : B_LOCAL;
    }
    return in_A ? AB_COMMON : AB_MIXED;
}

namespace {

TheoryAtomClassifier::status side_of(bool in_A, bool in_B)
{
    if (in_A && in_B) {
        return TheoryAtomClassifier::AB_COMMON;
    }
    if (in_A || in_B) {
        return in_A ? TheoryAtomClassifier::A_LOCAL : TheoryAtomClassifier::B_LOCAL;
    }
    return TheoryAtomClassifier::UNKNOWN;
}

} // namespace

// A lookup of t itself without a walk, so a term whose subterms are all known but which was not
// added is UNKNOWN; AB_MIXED cannot result.
TheoryAtomClassifier::status TheoryAtomClassifier::classify_atom(Term_ const* t) const
{
    return side_of(A_terms.find(t) != A_terms.end(), B_terms.find(t) != B_terms.end());
}

TheoryAtomClassifier::status TheoryAtomClassifier::classify_symbol(Symbol const* s) const
{
    return side_of(A_symbols.find(s) != A_symbols.end(), B_symbols.find(s) != B_symbols.end());
}

// The constructor's seeds are overwritten by the swapped sets. These hold true as well, since
// every classifier starts with it and nothing is removed from the sets.
TheoryAtomClassifier TheoryAtomClassifier::flip() const
{
    TheoryAtomClassifier out(classifier);
    out.A_symbols = B_symbols;
    out.A_terms = B_terms;
    out.B_symbols = A_symbols;
    out.B_terms = A_terms;
    return out;
}

std::string TheoryAtomClassifier::to_str(status s) const
{
    switch (s) {
    case A_LOCAL:
        return "A_LOCAL";
    case B_LOCAL:
        return "B_LOCAL";
    case AB_COMMON:
        return "AB_COMMON";
    case AB_MIXED:
        return "AB_MIXED";
    default:
        return "UNKNOWN";
    }
}

void TheoryAtomClassifier::debug_dump() const
{
    auto symbols = [](hsh::HashSet<Symbol const*> const& set) {
        for (Symbol const* s : set) {
            std::cout << "  " << s->get_name() << "\n";
        }
    };
    auto terms = [](hsh::HashSet<Term_ const*> const& set) {
        for (Term_ const* t : set) {
            std::cout << "  <" << t->get_id() << ">  " << t->to_str() << "\n";
        }
    };
    std::cout << "BEGIN TCLASSIFIER DUMP\n" << "SYMBOLS OF A:\n";
    symbols(A_symbols);
    std::cout << "TERMS OF A:\n";
    terms(A_terms);
    std::cout << "\nSYMBOLS OF B:\n";
    symbols(B_symbols);
    std::cout << "TERMS OF B:\n";
    terms(B_terms);
    std::cout << "END TCLASSIFIER DUMP" << std::endl;
}

} // namespace itp
} // namespace bron
