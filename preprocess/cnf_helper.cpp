// Clause shape and parent counts for the Tseitin converter. Both are walks
// over the connective structure that mark in the term manager's shared
// scratch marks, so each distinct subformula is looked at once per call.
#include "preprocess/cnf_helper.h"

#include "terms/term_manager.h"

namespace bron {

// Connectives and truth values have Boolean output type too, so the type test alone would let them
// pass as atoms.
bool CnfHelper::is_bool_atom(TermManager const* m, BoolConnectives const& conn, Term_ const* t)
{
    Symbol const* s = t->get_symbol();
    return s->get_output_type() == m->get_bool_type() && !conn.is_connective(s) && !conn.is_truth_value(s);
}

CnfHelper::ClauseChecker::ClauseChecker(TermManager* m)
    : result(true), manager(m), clauses(nullptr), conn(m)
{
}

// A subformula already known: a clause is taken whole where it stands
// positively (an equivalence never, its clauses are not one disjunction).
int CnfHelper::ClauseChecker::known(Term_ const* u, bool is_clause)
{
    Symbol const* s = u->get_symbol();
    bool iff_like = s == conn.iff_sym || (s == conn.not_sym && u->get_child(0)->get_symbol() == conn.iff_sym);
    // The last entry is the polarity passed down by the parent, since nothing was pushed for u.
    // Under a negation a known clause becomes a conjunction, so it ends the walk just as a known
    // non-clause does.
    if (is_clause && !polarities.back() && !iff_like) {
        return 1;
    }
    result = false;
    return 0;
}

int CnfHelper::ClauseChecker::visit(Term_ const* u, bool before)
{
    auto it = clauses->find(u);
    if (it != clauses->end()) {
        return known(u, it->second);
    }
    if (!before) {
        polarities.pop_back();
        return 2;
    }
    bool negative = polarities.back();
    Symbol const* s = u->get_symbol();
    // A negated `and` is a disjunction of negated arguments. For not (and a (not b)) the
    // connectives push true, true and, at the inner `not`, false, which reads as the clause (not
    // a) or b.
    if ((!negative && s == conn.or_sym) || (negative && s == conn.and_sym)) {
        polarities.push_back(negative);
        return 2;
    }
    if (s == conn.not_sym) {
        polarities.push_back(!negative);
        return 2;
    }
    if (is_bool_atom(manager, conn, u)) {
        polarities.push_back(negative);
        return 1;
    }
    // What is left cannot stand inside one disjunction: a positive `and`, a negative `or`, an
    // `iff` or a truth value.
    result = false;
    return 0;
}

CnfHelper::ParentFinder::ParentFinder(TermManager* m) : manager(m), counts(nullptr), step(1), conn(m) {}

int CnfHelper::ParentFinder::visit(Term_ const* u, bool before)
{
    if (!before) {
        return 2;
    }
    if (is_bool_atom(manager, conn, u)) {
        return 1;
    }
    // Each occurrence counts: and(a, or(a, b)) adds 2 steps to a, 1 to the `or` and 1 to b. The
    // root gets none from its own walk.
    for (std::uint64_t i = 0, n = u->get_arity(); i < n; ++i) {
        Term_ const* c = u->get_child(i);
        int& count = (*counts)[c];
        count += step;
        if (count == 0) {
            counts->erase(c);
        }
    }
    return 2;
}

CnfHelper::CnfHelper(TermManager* m)
    : manager(m), conn(m), checker(m), finder(m), clause_walker(&checker, true), parent_walker(&finder, true)
{
}

bool CnfHelper::is_literal(Term_ const* t) const
{
    while (t->get_symbol() == conn.not_sym) {
        t = t->get_child(0);
    }
    return is_bool_atom(manager, conn, t);
}

void CnfHelper::check_clause(Term_ const* f, hsh::HashMap<Term_ const*, bool>& clauses)
{
    if (clauses.find(f) != clauses.end()) {
        return;
    }
    // An equivalence is settled here because the walk would reject it. Negated or not, it passes
    // when both sides are literals: iff(a, not b) gives true, iff(a, or(b, c)) false.
    Term_ const* e = f->get_symbol() == conn.not_sym ? f->get_child(0) : f;
    if (e->get_symbol() == conn.iff_sym) {
        clauses[f] = is_literal(e->get_child(0)) && is_literal(e->get_child(1));
        return;
    }
    checker.clauses = &clauses;
    // The root starts positive, and this entry keeps polarities.back() valid on the first visit.
    checker.polarities.assign(1, false);
    checker.result = true;
    clause_walker.set_marks(&manager->get_scratch_marks());
    clause_walker.visit(f, true);
    checker.polarities.clear();
    clauses[f] = checker.result;
}

void CnfHelper::find_parents(Term_ const* f, hsh::HashMap<Term_ const*, int>& counts, bool add)
{
    finder.counts = &counts;
    finder.step = add ? 1 : -1;
    parent_walker.set_marks(&manager->get_scratch_marks());
    parent_walker.visit(f, true);
}

} // namespace bron
