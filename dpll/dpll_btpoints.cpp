// Backtrack points (label variables decided on levels of their own) and the
// clause removal they need.
#include <algorithm>

#include "dpll/dpll_proof.h"
#include "dpll/dpll_solver.h"
#include "dpll/ghost_filter.h"
#include "terms/term.h"
#include "theory/theory_manager.h"

namespace bron {

using dpll::Clause;
using dpll::Lit;
using dpll::neg;
using dpll::var;

// Returns true once a level is open for the label. On false no level was opened, because
// propagating the queued literals ran into a conflict, and the loops that decide several labels
// stop there.
bool DpllSolver::decide_label(Lit label)
{
    // What is queued below is propagated first: decided as a block, the
    // labels would lend their levels to literals implied by the lower ones,
    // and a backtrack to a lower label would lose those literals for good
    // (the propagation head already passed their causes).
    if (qhead_ < trail_.size()) {
        Clause* confl = propagate();
        if (confl != nullptr) {
            int dl = decision_level();
            if (dl == 0) {
                build_toplevel_conflict_proof(confl);
                unsat_marker_ = 0;
            } else {
                // The search meets the conflict again when it decides this level.
                cancel_until(static_cast<unsigned long>(dl - 1));
            }
            // The reference returned by propagate is dropped last, since the proof builder above
            // still reads the clause.
            dpll::release(confl);
            return false;
        }
    }
    open_level_no_decision();
    // A label that already has a value still gets its own, empty level. This keeps label i paired
    // with level i + 1, which the loops starting at decision_level() depend on.
    if (is_unassigned(label)) {
        enqueue(label, nullptr);
    }
    return true;
}

// Re-decides the labels from the current level on. A label that is already
// false is left undecided, so the next search finds it and answers unsat.
static inline bool label_false(DpllSolver const& s, Lit l) { return s.is_false(l); }

// Adds a label variable, records the marks that pop_backtrack_point needs to undo this point, and
// decides the labels as far as propagation allows. Returns the new label's variable.
int DpllSolver::push_backtrack_point()
{
    int n = num_btpoints();
    if (searched_) {
        cancel_until(static_cast<unsigned long>(std::max(n - 1, 0)));
    }
    searched_ = false;
    int v = new_var();
    btpoint_labels_.push_back(dpll::mk_lit(v));
    pp_set_frozen(v, true);
    btpoint_vars_.insert(v);
    // Clauses with a smaller id are older than the label, so remove_clauses_containing can pass
    // over them without reading their literals.
    btpoint_clause_ids_.push_back(next_clause_id_);
    // The pair (-1, -1) marks where this point begins; undo_decision_deps stops when it takes it
    // off.
    decision_deps_undo_.emplace_back(-1, -1);
    if (unsat_marker_ == -1) {
        // The bound leaves out the newest label, which has to wait until the components below have
        // pushed. With two old labels and the trail cut to level 1, the count is now 3: i = 1 is
        // decided, and i = 2 fails because 4 > 3.
        for (int i = decision_level(); i + 2 <= num_btpoints() && !label_false(*this, btpoint_labels_[i]); ++i) {
            if (!decide_label(btpoint_labels_[i])) {
                break;
            }
        }
    }
    if (config_->store_tlemmas) {
        stored_tlemmas_sizes_.push_back(stored_tlemmas_.size());
    }
    if (ghost_filter_ != nullptr) {
        ghost_filter_->push_backtrack_point();
    }
    pp_push();
    if (theory_manager_ != nullptr) {
        theory_manager_->push_backtrack_point();
    }
    // The new label is decided only if all older ones hold their levels; otherwise it would land
    // on a level belonging to another label.
    if (unsat_marker_ == -1 && decision_level() == num_btpoints() - 1) {
        decide_label(btpoint_labels_.back());
    }
    return v;
}

// Takes back the newest label together with the variables created after it and the clauses that
// mention it, then decides the remaining labels again. Returns the removed variable and throws if
// there is no point left.
int DpllSolver::pop_backtrack_point()
{
    if (btpoint_labels_.empty()) {
        throw Exception("no backtrack points to pop");
    }
    int n = num_btpoints();
    Lit l = btpoint_labels_.back();
    int v = var(l);
    cancel_until(static_cast<unsigned long>(n - 1));
    bool reinstate = false;
    if (is_false(l)) {
        // The label is still false below its own level, so the level that made it false must go
        // too. With three labels and the newest false at level 1, the first call cuts to level 2
        // and this one to 0. A label false at level 0 cannot be undone by backtracking, so the
        // trail is edited by hand further down.
        int lv = levels_[v];
        if (lv >= 1) {
            cancel_until(static_cast<unsigned long>(lv - 1));
        } else {
            cancel_until(0);
            reinstate = true;
        }
    }
    pp_pop();
    // This has to run while the label is still at the back of btpoint_labels_, because the id
    // bound is taken only for the newest label.
    remove_clauses_containing(v);
    // Variables go newest first until the label itself is gone: for label 5 with 6 and 7 created
    // later, the loop takes 7, 6 and 5. The theory manager retracts an atom before its term
    // mapping is erased.
    while (true) {
        int w = pop_var();
        if (static_cast<std::size_t>(w) < var_to_term_.size() && var_to_term_[w] != nullptr) {
            Term_ const* t = var_to_term_[w];
            if (theory_manager_ != nullptr) {
                theory_manager_->retract_atom(t, w);
            }
            term_to_var_.erase(t);
            var_to_term_[w] = nullptr;
        }
        if (w <= v) {
            break;
        }
    }
    if (config_->pop_btpoint_reset_var_order) {
        reset_var_order();
    }
    pp_flush();
    // A stale index would pass the range test in pick_branch_lit again as soon as new variables
    // reach that number.
    preferred_.erase(std::remove_if(preferred_.begin(), preferred_.end(), [this](int x) { return x >= next_var(); }),
                     preferred_.end());
    if (reinstate) {
        scratch_pairs_.clear();
        int nv = next_var();
        // Entries above the false label are unassigned and saved with their reasons, newest first.
        // For a trail a, neg(l), b, c the saved order is c, b, and the trail is left with a.
        while (!trail_.empty() && trail_.back() != neg(l)) {
            Lit x = trail_.back();
            trail_.pop_back();
            if (var(x) < nv) {
                scratch_pairs_.emplace_back(x, reasons_[var(x)]);
                assigns_[var(x)] = l_Undef;
                trail_pos_[var(x)] = -1;
                reasons_[var(x)] = nullptr;
            }
        }
        if (!trail_.empty()) {
            trail_.pop_back(); // the label's own entry
        }
        // Entries of removed variables below the label cannot stay either.
        std::size_t j = 0;
        for (std::size_t i = 0; i < trail_.size(); ++i) {
            if (var(trail_[i]) < nv) {
                trail_pos_[var(trail_[i])] = static_cast<int>(j);
                trail_[j++] = trail_[i];
            }
        }
        trail_.resize(j);
        // The head is set before the saved literals return, so those put back lie beyond it and
        // are propagated again.
        qhead_ = trail_.size();
        // Walking the pairs backwards restores the old trail order. A reason is thus tested after
        // the literals it rests on had their chance to return, and if one of them was dropped, the
        // literal it implied is dropped as well.
        for (std::size_t k = scratch_pairs_.size(); k-- > 0;) {
            Lit x = scratch_pairs_[k].first;
            Clause* c = scratch_pairs_[k].second;
            // A fact without a clause stays a fact; an implied literal stays
            // only while its reason still implies it.
            bool keep = c == nullptr;
            if (c != nullptr) {
                // A two-literal clause may hold its implied literal in second place, while the
                // test below expects it first.
                if (c->size() == 2 && var((*c)[0]) != var(x)) {
                    std::swap((*c)[0], (*c)[1]);
                }
                keep = (*c)[0] == x;
                for (std::uint32_t i = 1; i < c->size() && keep; ++i) {
                    keep = is_false((*c)[i]);
                }
            }
            if (keep && is_unassigned(x)) {
                enqueue(x, c);
            }
        }
        theory_qhead_ = std::min(theory_qhead_, trail_.size());
    } else {
        // Units the preprocessor asserted while popping still need propagating.
        qhead_ = std::min(qhead_, trail_.size());
    }
    if (config_->store_tlemmas && !stored_tlemmas_sizes_.empty()) {
        std::size_t s = stored_tlemmas_sizes_.back();
        stored_tlemmas_sizes_.pop_back();
        // Lemmas before s are older than this point and stay untouched. Survivors after it move
        // down and pass to the enclosing point: with s = 4, seven lemmas and a match at index 5,
        // six remain.
        std::size_t j = s;
        for (std::size_t i = s; i < stored_tlemmas_.size(); ++i) {
            Clause* c = stored_tlemmas_[i];
            if (std::find(c->begin(), c->end(), neg(l)) != c->end()) {
                dpll::release(c);
            } else {
                stored_tlemmas_[j++] = c;
            }
        }
        stored_tlemmas_.resize(j);
    }
    btpoint_vars_.erase(v);
    btpoint_labels_.pop_back();
    btpoint_clause_ids_.pop_back();
    // The marker is tied to a number of backtrack points. A marker of 2 is cleared when one point
    // is left, but 0, set by a top-level conflict, survives each pop.
    if (unsat_marker_ >= 0 && unsat_marker_ > num_btpoints()) {
        unsat_marker_ = -1;
    }
    undo_decision_deps();
    if (theory_manager_ != nullptr) {
        theory_manager_->pop_backtrack_point();
    }
    if (unsat_marker_ == -1) {
        for (int i = decision_level(); i < num_btpoints() && !label_false(*this, btpoint_labels_[i]); ++i) {
            if (!decide_label(btpoint_labels_[i])) {
                break;
            }
        }
    }
    if (ghost_filter_ != nullptr) {
        ghost_filter_->pop_backtrack_point();
    }
    searched_ = false;
    return v;
}

// Removes the dependencies recorded since the latest push, up to and including its marker. A set
// that becomes empty is erased with its key.
void DpllSolver::undo_decision_deps()
{
    while (!decision_deps_undo_.empty()) {
        std::pair<int, int> e = decision_deps_undo_.back();
        decision_deps_undo_.pop_back();
        if (e.first == -1) {
            break;
        }
        auto it = decision_deps_.find(e.first);
        if (it != decision_deps_.end()) {
            it->second.erase(e.second);
            if (it->second.empty()) {
                decision_deps_.erase(e.first);
            }
        }
    }
}

void DpllSolver::remove_clauses_containing(int v)
{
    if (log_on(4)) {
        log_begin() << "removing clauses containing: " << v;
        log_end();
    }
    // With d at -1 the id test excludes nothing and the literals decide; this applies when v is
    // not the newest label.
    int d = -1;
    if (!btpoint_labels_.empty() && v == var(btpoint_labels_.back())) {
        d = btpoint_clause_ids_.back();
    }
    unsigned count = 0;
    auto mentions = [v](Clause const* c) {
        for (Lit x : *c) {
            if (var(x) == v) {
                return true;
            }
        }
        return false;
    };
    // A pending clause the pop removes is dropped with its reference.
    {
        std::size_t start = 0;
        // Scanning from the back for the last older clause relies on ids rising along pending_.
        // Entries before it are kept unread; if none is older, start stays 0 and the whole list is
        // checked.
        if (preprocessor_ == nullptr && d >= 1) {
            for (std::size_t k = pending_.size(); k-- > 0;) {
                if (pending_[k]->id() < d) {
                    start = k;
                    break;
                }
            }
        }
        std::size_t j = start;
        for (std::size_t i = start; i < pending_.size(); ++i) {
            Clause* c = pending_[i];
            if (c->id() < d || !mentions(c)) {
                pending_[j++] = c;
            } else {
                dpll::release(c);
            }
        }
        pending_.resize(j);
    }
    for (std::vector<Clause*>* list : {&clauses_, &learnts_, &unit_proof_clauses_}) {
        std::size_t j = 0;
        for (std::size_t i = 0; i < list->size(); ++i) {
            Clause* c = (*list)[i];
            if (c->id() < d || !mentions(c)) {
                (*list)[j++] = c;
                continue;
            }
            if (c->size() == 2 && var((*c)[0]) != v) {
                for (int k = 0; k < 2; ++k) {
                    Lit x = (*c)[k];
                    if (reasons_[var(x)] == c && (is_true(x) || proof_logging_)) {
                        std::swap((*c)[0], (*c)[1]);
                        break;
                    }
                }
            }
            // No variable may keep a freed clause as its reason.
            for (Lit x : *c) {
                if (reasons_[var(x)] == c) {
                    reasons_[var(x)] = nullptr;
                }
            }
            // A clause that remove_clause refuses stays in its list and is not counted.
            if (remove_clause(*c, true)) {
                ++count;
            } else {
                (*list)[j++] = c;
            }
        }
        list->resize(j);
    }
    if (log_on(4)) {
        log_begin() << "removed " << count << ", clauses; clauses_ = " << clauses_.size()
                    << ", learnts_ = " << learnts_.size();
        log_end();
    }
}

unsigned DpllSolver::remove_clauses(hsh::HashSet<Clause const*> const& set)
{
    unsigned count = 0;
    std::size_t j = 0;
    for (std::size_t i = 0; i < clauses_.size(); ++i) {
        Clause* c = clauses_[i];
        // The order of the tests matters: remove_clause acts on the clause, so it must come last,
        // reached only for a clause that is in the set and not locked. Empty clauses skip the
        // locked test.
        if (set.count(c) == 0 || (c->size() > 0 && locked(*c)) || !remove_clause(*c, true)) {
            clauses_[j++] = c;
        } else {
            ++count;
        }
    }
    clauses_.resize(j);
    return count;
}

unsigned DpllSolver::remove_learnt_clauses()
{
    unsigned count = 0;
    for (Clause* c : learnts_) {
        for (Lit x : *c) {
            // A literal implied by a learnt clause keeps its value but loses its reason, so no
            // variable refers to a clause about to be removed.
            if (reasons_[var(x)] == c) {
                reasons_[var(x)] = nullptr;
            }
        }
        if (remove_clause(*c, true)) {
            ++count;
        }
    }
    learnts_.clear();
    return count;
}

void DpllSolver::get_backtrack_points(std::vector<int>& out) const
{
    out.clear();
    out.reserve(btpoint_labels_.size());
    for (Lit l : btpoint_labels_) {
        out.push_back(var(l));
    }
}

// Puts all variables back at zero activity, assigned ones included, since pick_branch_lit filters
// with eligible. During a pop it runs after the variables are removed, so the rebuilt heap holds
// only surviving ones.
void DpllSolver::reset_var_order()
{
    order_heap_.clear();
    for (int v = 0; v < next_var(); ++v) {
        activity_[v] = 0.0;
        order_heap_.insert(v);
    }
}

} // namespace bron
