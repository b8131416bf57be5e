/*
 * Indexes clauses by their literals and answers from the solver's current assignment whether a
 * literal or variable is still needed. Recording a clause takes one reference for each list it
 * enters, and retraction, a pop or the destructor gives them back. Clauses and never-ghost marks
 * added while a backtrack point is open go on one undo log, which a pop unwinds to the latest
 * marker.
 */
#include "dpll/ghost_filter.h"

#include "dpll/dpll_solver.h"
#include "theory/theory_manager.h"

namespace bron {
namespace dpll {

GhostFilter::GhostFilter(DpllSolver* solver, bool all_variables) : solver_(solver), all_variables_(all_variables) {}

GhostFilter::~GhostFilter()
{
    for (Clause* c : retracted_) {
        release(c);
    }
    for (auto& list : occurs_) {
        for (Clause* c : list) {
            release(c);
        }
    }
}

// Without the all-variables mode and without a theory manager no variable qualifies, so nothing is
// recorded or reported as ghost.
bool GhostFilter::candidate(int v) const
{
    if (all_variables_) {
        return true;
    }
    return theory_manager_ != nullptr && v >= 0 && static_cast<std::size_t>(v) < theory_manager_->non_theory_vars_size() &&
           !theory_manager_->is_non_theory_var(v);
}

void GhostFilter::tell_clause(Clause* c)
{
    if (c->size() == 0) {
        return;
    }
    bool recorded = false;
    for (Lit l : *c) {
        if (!candidate(var(l))) {
            continue;
        }
        // Lists are indexed by literal, so literal 7 needs at least 8 of them.
        if (occurs_.size() < static_cast<std::size_t>(l) + 1) {
            occurs_.resize(static_cast<std::size_t>(l) + 1);
        }
        c->retain();
        occurs_[l].push_back(c);
        recorded = true;
    }
    // An empty log means no open backtrack point, so such a clause survives later pops. The added
    // 1 makes the entry odd, which tells it from a variable entry.
    if (recorded && !undo_.empty()) {
        undo_.push_back(reinterpret_cast<UndoInfo>(c) + 1);
    }
}

bool GhostFilter::is_ghost(Lit l, bool check_never) const
{
    int v = var(l);
    if (!candidate(v)) {
        return false;
    }
    if (check_never && never_ghost_.count(v) != 0) {
        return false;
    }
    if (static_cast<std::size_t>(l) >= occurs_.size() || occurs_[l].empty()) {
        return true;
    }
    // A clause spares l only if another of its literals became true earlier on the trail. With l
    // at position 5, a true literal at 3 covers the clause but one at 8 does not.
    int pos = solver_->trail_pos(v);
    for (Clause* c : occurs_[l]) {
        bool covered = false;
        for (Lit d : *c) {
            if (d != l && solver_->is_true(d) && solver_->trail_pos(var(d)) < pos) {
                covered = true;
                break;
            }
        }
        if (!covered) {
            return false;
        }
    }
    return true;
}

bool GhostFilter::is_ghost(int v) const
{
    if (!candidate(v) || never_ghost_.count(v) != 0) {
        return false;
    }
    // Checks both polarities, for variable 3 the literals 6 and 7. Here any true literal is
    // enough, whatever its trail position.
    for (Lit l = mk_lit(v); l <= mk_lit(v, true); ++l) {
        if (static_cast<std::size_t>(l) >= occurs_.size()) {
            break;
        }
        for (Clause* c : occurs_[l]) {
            bool sat = false;
            for (Lit d : *c) {
                if (solver_->is_true(d)) {
                    sat = true;
                    break;
                }
            }
            if (!sat) {
                return false;
            }
        }
    }
    return true;
}

// Null means no list exists yet, while a list may also be empty. Recording a further clause can
// resize the table and invalidate the pointer.
std::vector<Clause*> const* GhostFilter::get_clauses_of(Lit l) const
{
    if (l < 0 || static_cast<std::size_t>(l) >= occurs_.size()) {
        return nullptr;
    }
    return &occurs_[l];
}

void GhostFilter::set_never_ghost(int v)
{
    never_ghost_.insert(v);
    if (!undo_.empty()) {
        // Variable 5 is logged as 10; the pop sees an even entry and erases 10 / 2 = 5.
        undo_.push_back(static_cast<UndoInfo>(v) * 2);
    }
}

void GhostFilter::push_backtrack_point() { undo_.push_back(1); }

void GhostFilter::retract_lemma(Clause* c)
{
    if (!undo_.empty()) {
        // The undo log may still name this clause: keep it alive until the pop.
        if (retracted_.insert(c).second) {
            c->retain();
        }
    }
    bool found = false;
    for (Lit l : *c) {
        if (static_cast<std::size_t>(l) >= occurs_.size()) {
            continue;
        }
        std::vector<Clause*>& list = occurs_[l];
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i] == c) {
                // Filling the gap with the last entry avoids shifting, so list order is not kept.
                list[i] = list.back();
                list.pop_back();
                release(c);
                found = true;
                break;
            }
        }
    }
    // If no list held the clause, the extra reference is dropped now instead of at a pop.
    if (!found && !undo_.empty() && retracted_.erase(c) != 0) {
        release(c);
    }
}

void GhostFilter::pop_backtrack_point()
{
    while (!undo_.empty()) {
        UndoInfo u = undo_.back();
        undo_.pop_back();
        if (u == 1) {
            break;
        }
        if ((u & 1) == 0) {
            never_ghost_.erase(static_cast<int>(u / 2));
        } else {
            Clause* c = reinterpret_cast<Clause*>(u - 1);
            // A retracted clause has already left the lists, so only its keep-alive reference
            // remains to be released.
            if (retracted_.erase(c) != 0) {
                release(c);
            } else {
                removal_.insert(c);
            }
        }
    }
    // Clauses are collected first so that one sweep over the lists removes them all, releasing one
    // reference per entry.
    if (!removal_.empty()) {
        for (auto& list : occurs_) {
            std::size_t j = 0;
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (removal_.count(list[i]) != 0) {
                    release(list[i]);
                } else {
                    list[j++] = list[i];
                }
            }
            list.resize(j);
        }
        removal_.clear();
    }
}

} // namespace dpll
} // namespace bron
