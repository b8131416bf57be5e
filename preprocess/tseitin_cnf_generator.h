#ifndef BRON_PREPROCESS_TSEITIN_CNF_GENERATOR_H
#define BRON_PREPROCESS_TSEITIN_CNF_GENERATOR_H

#include <cstdint>
#include <vector>

#include "foundation/hashtable.h"
#include "preprocess/bool_connectives.h"
#include "preprocess/cnf_generator.h"
#include "preprocess/cnf_helper.h"
#include "terms/term_manager.h"

namespace bron {

// Tseitin conversion into a clause sink. Clause-shaped formulas go to the sink
// as they are; every other connective is named by its own term and gets
// two-sided definition clauses, unshared nested `and`/`or` chains flattened into
// one wide definition. Definitions persist across formulas and are undone per
// backtrack level.
//
// The sink needs, without virtual dispatch: begin_clause(bool),
// add_literal(Term_ const*, bool negated) (a `not` term standing for the negated
// literal of its argument), end_clause() and create_label(Term_ const*); their
// results are ignored.
template <typename Sink>
class TseitinCNFGenerator : public CNFGenerator {
public:
    TseitinCNFGenerator(TermManager* manager, Sink* sink);
    TseitinCNFGenerator(TseitinCNFGenerator const&) = delete;
    TseitinCNFGenerator& operator=(TseitinCNFGenerator const&) = delete;

    // Converts one formula and adds its clauses through the sink.
    void operator()(Term_ const* formula) override;
    // Opens a backtrack level in every undo trail.
    void push_backtrack_point() override;
    // Undoes the definitions, clause records and parent counts of the top level.
    void pop_backtrack_point() override;

private:
    // A set of term ids; bits past the end read as clear.
    class IdBits {
    public:
        // Whether t's id is in the set.
        bool test(Term_ const* t) const { return t->get_id() < bits.size() && bits[t->get_id()]; }
        // Adds or removes t's id; grows to twice the size, or to the id, when needed.
        void set(Term_ const* t, bool value)
        {
            std::uint64_t id = t->get_id();
            if (id >= bits.size()) {
                if (!value) {
                    return;
                }
                std::size_t n = 2 * bits.size();
                bits.resize(n > id + 1 ? n : id + 1, false);
            }
            bits[id] = value;
        }

    private:
        std::vector<bool> bits;
    };

    // Emits a clause-shaped formula (negated: it is a `not`) once.
    void handle_clause(Term_ const* g, bool negated);
    // Defines g and everything below it that is not defined yet, then asserts g.
    void make_cnf(Term_ const* g);
    // Whether the operands of t's flattened chain are defined; pushes those that are not.
    bool do_collapse(Term_ const* t, std::vector<Term_ const*>& stack);
    // The definition of an `and` with its unshared `and` descendants flattened.
    void handle_and(Term_ const* t);
    // The definition of an `or` with its unshared `or` descendants flattened.
    void handle_or(Term_ const* t);
    // The four clauses of an equivalence's label.
    void handle_iff(Term_ const* t);
    // The definition of a flattened `and` (is_and) or `or`.
    void handle_junction(Term_ const* t, bool is_and);
    // Emits the definition of a connective that is ready.
    void define(Term_ const* t);
    // Adds t to `defined`, on the trail when a level is open.
    void mark_defined(Term_ const* t);
    // How often t stands as an argument of a connective in the live formulas.
    int parents(Term_ const* t) const;
    // Whether t is neither a connective nor a truth value.
    bool is_atom(Term_ const* t) const { return !conn.is_connective(t->get_symbol()) && !conn.is_truth_value(t->get_symbol()); }
    // Appends t to the trail when a level is open.
    static void record(std::vector<Term_ const*>& trail, Term_ const* t);
    // Removes the trail's top level (its separator too), clearing its terms' bits.
    static void undo_level(std::vector<Term_ const*>& trail, IdBits& bits);
    // Emits a clause of two literals.
    void clause2(Term_ const* a, bool na, Term_ const* b, bool nb);
    // Emits a clause of three literals.
    void clause3(Term_ const* a, bool na, Term_ const* b, bool nb, Term_ const* c, bool nc);

    TermManager* manager;
    Sink* sink; // not owned
    BoolConnectives conn;
    hsh::HashMap<Term_ const*, int> parent_counts;
    hsh::HashMap<Term_ const*, bool> clause_cache; // never cleared: shape does not depend on the level
    CnfHelper cnf_helper;
    IdBits defined;      // connectives whose definitions are out, atoms and `not`s looked at
    IdBits clause_added; // clause-shaped formulas whose clauses are out
    // Working storage, reused by every call.
    std::vector<Term_ const*> work_stack;
    std::vector<Term_ const*> collapse_stack;
    std::vector<Term_ const*> leaves;
    std::vector<bool> polarities; // parallel to collapse_stack in the clause walk
    std::vector<Term_ const*> split_stack;
    // Undo trails; a null entry opens a level.
    std::vector<Term_ const*> defined_trail;
    std::vector<Term_ const*> clause_trail;
    std::vector<Term_ const*> formula_trail;
};

template <typename Sink>
TseitinCNFGenerator<Sink>::TseitinCNFGenerator(TermManager* m, Sink* s)
    : manager(m), sink(s), conn(m), cnf_helper(m)
{
}

// Nothing is recorded below the first backtrack point: level-0 work stays.
template <typename Sink>
void TseitinCNFGenerator<Sink>::record(std::vector<Term_ const*>& trail, Term_ const* t)
{
    if (!trail.empty()) {
        trail.push_back(t);
    }
}

template <typename Sink>
int TseitinCNFGenerator<Sink>::parents(Term_ const* t) const
{
    auto it = parent_counts.find(t);
    return it == parent_counts.end() ? 0 : it->second;
}

template <typename Sink>
void TseitinCNFGenerator<Sink>::mark_defined(Term_ const* t)
{
    defined.set(t, true);
    record(defined_trail, t);
}

template <typename Sink>
void TseitinCNFGenerator<Sink>::operator()(Term_ const* formula)
{
    record(formula_trail, formula);
    cnf_helper.find_parents(formula, parent_counts, true);
    split_stack.clear();
    split_stack.push_back(formula);
    while (!split_stack.empty()) {
        Term_ const* g = split_stack.back();
        split_stack.pop_back();
        if (g->get_symbol() == conn.and_sym && parents(g) <= 1) {
            split_stack.push_back(g->get_child(0));
            split_stack.push_back(g->get_child(1));
            continue;
        }
        cnf_helper.check_clause(g, clause_cache);
        if (clause_cache.find(g)->second) {
            handle_clause(g, g->get_symbol() == conn.not_sym);
        } else {
            make_cnf(g);
        }
    }
}

template <typename Sink>
void TseitinCNFGenerator<Sink>::clause2(Term_ const* a, bool na, Term_ const* b, bool nb)
{
    sink->begin_clause(true);
    sink->add_literal(a, na);
    sink->add_literal(b, nb);
    sink->end_clause();
}

template <typename Sink>
void TseitinCNFGenerator<Sink>::clause3(Term_ const* a, bool na, Term_ const* b, bool nb, Term_ const* c, bool nc)
{
    sink->begin_clause(true);
    sink->add_literal(a, na);
    sink->add_literal(b, nb);
    sink->add_literal(c, nc);
    sink->end_clause();
}

template <typename Sink>
void TseitinCNFGenerator<Sink>::handle_clause(Term_ const* g, bool negated)
{
    if (clause_added.test(g)) {
        return;
    }
    clause_added.set(g, true);
    record(clause_trail, g);
    Term_ const* h = negated ? g->get_child(0) : g;
    if (h->get_symbol() == conn.iff_sym) {
        Term_ const* a = h->get_child(0);
        Term_ const* b = h->get_child(1);
        if (!negated) {
            clause2(a, true, b, false);
            clause2(b, true, a, false);
        } else {
            clause2(a, false, b, false);
            clause2(b, true, a, true);
        }
        return;
    }
    sink->begin_clause(true);
    collapse_stack.clear();
    polarities.clear();
    collapse_stack.push_back(h);
    polarities.push_back(negated);
    while (!collapse_stack.empty()) {
        Term_ const* t = collapse_stack.back();
        bool n = polarities.back();
        collapse_stack.pop_back();
        polarities.pop_back();
        Symbol const* s = t->get_symbol();
        if ((s == conn.or_sym && !n) || (s == conn.and_sym && n)) {
            collapse_stack.push_back(t->get_child(0));
            polarities.push_back(n);
            collapse_stack.push_back(t->get_child(1));
            polarities.push_back(n);
        } else if (s == conn.not_sym) {
            collapse_stack.push_back(t->get_child(0));
            polarities.push_back(!n);
        } else {
            sink->add_literal(t, n);
        }
    }
    sink->end_clause();
}

template <typename Sink>
void TseitinCNFGenerator<Sink>::make_cnf(Term_ const* g)
{
    work_stack.clear();
    work_stack.push_back(g);
    while (!work_stack.empty()) {
        Term_ const* t = work_stack.back();
        if (defined.test(t)) {
            work_stack.pop_back();
            continue;
        }
        Symbol const* s = t->get_symbol();
        if (conn.is_truth_value(s)) {
            throw error("The CNF conversion does not support `true' and `false'");
        }
        if (is_atom(t)) {
            mark_defined(t);
            work_stack.pop_back();
            continue;
        }
        if ((s == conn.and_sym || s == conn.or_sym) && parents(t) <= 1) {
            if (!do_collapse(t, work_stack)) {
                continue;
            }
        } else {
            bool pushed = false;
            for (std::uint64_t i = 0, n = t->get_arity(); i < n; ++i) {
                Term_ const* c = t->get_child(i);
                if (!defined.test(c)) {
                    work_stack.push_back(c);
                    pushed = true;
                }
            }
            if (pushed) {
                continue;
            }
        }
        work_stack.pop_back();
        define(t);
        mark_defined(t);
        if (termination_test != nullptr) {
            (*termination_test)();
        }
    }
    sink->begin_clause(true);
    sink->add_literal(g, false);
    sink->end_clause();
}

template <typename Sink>
void TseitinCNFGenerator<Sink>::define(Term_ const* t)
{
    Symbol const* s = t->get_symbol();
    if (s == conn.and_sym) {
        handle_and(t);
    } else if (s == conn.or_sym) {
        handle_or(t);
    } else if (s == conn.iff_sym) {
        handle_iff(t);
    } else if (s != conn.not_sym) {
        // A `not` needs no clauses: its literal is its argument's, negated.
        throw error("Unexpected symbol: ") << s->get_name();
    }
}

template <typename Sink>
bool TseitinCNFGenerator<Sink>::do_collapse(Term_ const* t, std::vector<Term_ const*>& stack)
{
    collapse_stack.clear();
    collapse_stack.push_back(t);
    bool ready = true;
    while (!collapse_stack.empty()) {
        Term_ const* u = collapse_stack.back();
        collapse_stack.pop_back();
        if (defined.test(u)) {
            continue;
        }
        if (u->get_symbol() != t->get_symbol() || parents(u) > 1) {
            stack.push_back(u);
            ready = false;
        } else {
            collapse_stack.push_back(u->get_child(0));
            collapse_stack.push_back(u->get_child(1));
        }
    }
    return ready;
}

template <typename Sink>
void TseitinCNFGenerator<Sink>::handle_and(Term_ const* t)
{
    handle_junction(t, true);
}

template <typename Sink>
void TseitinCNFGenerator<Sink>::handle_or(Term_ const* t)
{
    handle_junction(t, false);
}

// For an `and`: [~T, C] per operand, then [T, ~C1, ..., ~Cn]; an `or` is the
// same with every sign flipped.
template <typename Sink>
void TseitinCNFGenerator<Sink>::handle_junction(Term_ const* t, bool is_and)
{
    sink->create_label(t);
    Symbol const* s = t->get_symbol();
    collapse_stack.clear();
    leaves.clear();
    collapse_stack.push_back(t);
    while (!collapse_stack.empty()) {
        Term_ const* u = collapse_stack.back();
        collapse_stack.pop_back();
        if (u->get_symbol() != s || defined.test(u) || (u != t && parents(u) > 1)) {
            leaves.push_back(u);
        } else {
            collapse_stack.push_back(u->get_child(0));
            collapse_stack.push_back(u->get_child(1));
        }
    }
    for (Term_ const* c : leaves) {
        clause2(t, is_and, c, !is_and);
    }
    sink->begin_clause(true);
    sink->add_literal(t, !is_and);
    for (Term_ const* c : leaves) {
        sink->add_literal(c, is_and);
    }
    sink->end_clause();
}

template <typename Sink>
void TseitinCNFGenerator<Sink>::handle_iff(Term_ const* t)
{
    sink->create_label(t);
    Term_ const* a = t->get_child(0);
    Term_ const* b = t->get_child(1);
    clause3(t, true, a, true, b, false);
    clause3(t, true, a, false, b, true);
    clause3(t, false, a, true, b, true);
    clause3(t, false, a, false, b, false);
}

template <typename Sink>
void TseitinCNFGenerator<Sink>::push_backtrack_point()
{
    defined_trail.push_back(nullptr);
    clause_trail.push_back(nullptr);
    formula_trail.push_back(nullptr);
}

template <typename Sink>
void TseitinCNFGenerator<Sink>::undo_level(std::vector<Term_ const*>& trail, IdBits& bits)
{
    while (!trail.empty()) {
        Term_ const* t = trail.back();
        trail.pop_back();
        if (t == nullptr) {
            break;
        }
        bits.set(t, false);
    }
}

template <typename Sink>
void TseitinCNFGenerator<Sink>::pop_backtrack_point()
{
    undo_level(defined_trail, defined);
    undo_level(clause_trail, clause_added);
    while (!formula_trail.empty()) {
        Term_ const* f = formula_trail.back();
        formula_trail.pop_back();
        if (f == nullptr) {
            break;
        }
        cnf_helper.find_parents(f, parent_counts, false);
    }
}

} // namespace bron

#endif
