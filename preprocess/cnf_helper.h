#ifndef BRON_PREPROCESS_CNF_HELPER_H
#define BRON_PREPROCESS_CNF_HELPER_H

#include <vector>

#include "foundation/hashtable.h"
#include "preprocess/bool_connectives.h"
#include "terms/term_visitor.h"

namespace bron {

class TermManager;
class Term_;

// The Tseitin converter's two questions about a formula: can it become
// clauses without a label, and how often does each subformula stand as an
// argument of a connective. Both answers live in maps the caller owns.
class CnfHelper {
public:
    // Callback of the clause-shape walk: descends through positive `or`,
    // negative `and` and `not`, and accepts atoms at either polarity.
    class ClauseChecker {
    public:
        explicit ClauseChecker(TermManager* m);
        // Walk callback: 0 stops the walk (no clause), 1 skips the children, 2 enters them.
        int visit(Term_ const* u, bool before);

        bool result; // false once something no clause may hold was met
        TermManager* manager;
        hsh::HashMap<Term_ const*, bool>* clauses; // the caller's answers, read and not written by the walk
        std::vector<bool> polarities;              // one entry per open subformula; true is negative

    private:
        // The answer for a subformula with a known shape.
        int known(Term_ const* u, bool is_clause);

        BoolConnectives conn;
    };

    // Callback of the parent-count walk: adds the step to every argument of a connective.
    class ParentFinder {
    public:
        explicit ParentFinder(TermManager* m);
        // Walk callback: 1 for atoms (their arguments are not counted), 2 otherwise.
        int visit(Term_ const* u, bool before);

        TermManager* manager;
        hsh::HashMap<Term_ const*, int>* counts; // the caller's counts
        int step;                                // +1 or -1

    private:
        BoolConnectives conn;
    };

    explicit CnfHelper(TermManager* m);
    CnfHelper(CnfHelper const&) = delete;
    CnfHelper& operator=(CnfHelper const&) = delete;

    // Makes sure `clauses` says whether f has the shape of a clause.
    void check_clause(Term_ const* f, hsh::HashMap<Term_ const*, bool>& clauses);
    // Adds (add) or takes away one parent for every argument occurrence in f;
    // counts that return to 0 are erased.
    void find_parents(Term_ const* f, hsh::HashMap<Term_ const*, int>& counts, bool add);

    // Whether t is a Boolean term that is neither a connective nor a truth value.
    static bool is_bool_atom(TermManager const* m, BoolConnectives const& conn, Term_ const* t);

private:
    // Whether t, with its `not`s stripped, is a Boolean atom.
    bool is_literal(Term_ const* t) const;

    TermManager* manager;
    BoolConnectives conn;
    ClauseChecker checker;
    ParentFinder finder;
    TermVisitor<ClauseChecker> clause_walker;
    TermVisitor<ParentFinder> parent_walker;
};

} // namespace bron

#endif
