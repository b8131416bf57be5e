#ifndef BRON_DPLL_GHOST_FILTER_H
#define BRON_DPLL_GHOST_FILTER_H

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "dpll/clause.h"
#include "dpll/lit.h"
#include "foundation/hashtable.h"

namespace bron {

class DpllSolver;
class TheoryManager;

namespace dpll {

// Keeps, per literal, the clauses recorded with it and tells which assigned
// literals and unassigned variables no recorded clause needs.
class GhostFilter {
public:
    // 1 = backtrack-point marker; 2v = v marked never ghost; odd >= 3 = clause + 1.
    typedef std::uintptr_t UndoInfo;

    GhostFilter(DpllSolver* solver, bool all_variables);
    ~GhostFilter();
    GhostFilter(GhostFilter const&) = delete;
    GhostFilter& operator=(GhostFilter const&) = delete;

    void set_theory_manager(TheoryManager* tm) { theory_manager_ = tm; }
    void tell_clause(Clause* c);
    void retract_lemma(Clause* c);
    void set_never_ghost(int var);
    bool is_ghost(int var) const;
    bool is_ghost(Lit l, bool check_never) const;
    std::vector<Clause*> const* get_clauses_of(Lit l) const;
    void push_backtrack_point();
    void pop_backtrack_point();

private:
    bool candidate(int var) const;

    DpllSolver* solver_;
    TheoryManager* theory_manager_ = nullptr;
    bool all_variables_;
    std::vector<std::vector<Clause*>> occurs_;
    hsh::HashSet<int> never_ghost_;
    hsh::HashSet<Clause*> retracted_;
    hsh::HashSet<Clause*> removal_;
    std::vector<UndoInfo> undo_;
};

} // namespace dpll
} // namespace bron

#endif
