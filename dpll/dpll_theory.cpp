// Exchanges with the theory manager: trail offers, conflicts, implied
// literals with their explanations, lemmas and decision flags.
#include <algorithm>

#include "dpll/dpll_proof.h"
#include "dpll/dpll_solver.h"
#include "foundation/sort.h"
#include "dpll/ghost_filter.h"
#include "theory/theory_manager.h"

namespace bron {

using dpll::Clause;
using dpll::Lit;

using dpll::neg;
using dpll::var;

void DpllSolver::offer_trail_to_theory()
{
    if (theory_manager_ == nullptr) {
        return;
    }
    for (std::size_t i = theory_qhead_; i < trail_.size(); ++i) {
        Lit lit = trail_[i];
        int v = var(lit);
        if (static_cast<std::size_t>(v) < theory_manager_->non_theory_vars_size() && !theory_manager_->is_non_theory_var(v)) {
            theory_manager_->do_assume(lit, true);
        }
    }
    theory_qhead_ = trail_.size();
}

void DpllSolver::check_theory(bool approx)
{
    if (theory_manager_ == nullptr) {
        return;
    }
    offer_trail_to_theory();
    if (approx) {
        theory_manager_->check_approx();
    } else {
        theory_manager_->check_complete();
    }
}

// Appends (unnegated) the label that guards a clause built from theory
// information: the innermost label whose variable is below the clause's
// largest variable, or the innermost one outright.
void DpllSolver::append_guard(std::vector<Lit>& lits, bool innermost)
{
    if (btpoint_labels_.empty()) {
        return;
    }
    if (innermost) {
        lits.push_back(btpoint_labels_.back());
        return;
    }
    int m = 0;
    for (Lit l : lits) {
        m = std::max(m, var(l));
    }
    for (std::size_t k = btpoint_labels_.size(); k-- > 0;) {
        if (var(btpoint_labels_[k]) < m) {
            lits.push_back(btpoint_labels_[k]);
            return;
        }
    }
}

Clause* DpllSolver::get_theory_conflict()
{
    std::vector<Lit> lits;
    theory_manager_->get_conflict(lits);
    append_guard(lits, false);
    sortimpl::sort(lits.data(), lits.size(), TheoryClauseLitLess{this});
    std::size_t j = 0;
    for (std::size_t i = 0; i < lits.size(); ++i) {
        Lit l = neg(lits[i]);
        if (j > 0 && lits[j - 1] == l) {
            continue;
        }
        lits[j++] = l;
    }
    lits.resize(j);
    Clause* c = new_clause(lits, true, true);
    c->set_lbd(static_cast<unsigned>(get_clause_levels(*c, -1)));
    if (c->size() >= 2) {
        c->retain();
        learnts_.push_back(c);
        attach_clause(*c);
        ++attached_learnt_theory_clauses_;
        cla_bump_activity(*c);
    } else if (proof_logging_) {
        // The list holds a reference of its own: the conflict handler's
        // reference is released at once for a conflict found at level 0.
        c->retain();
        unit_proof_clauses_.push_back(c);
    }
    if (config_->store_tlemmas) {
        c->retain();
        stored_tlemmas_.push_back(c);
    }
    if (proof_logging_) {
        c->retain();
        proof::Proof*& slot = proofs_[c->id()];
        proof::Proof::release(slot);
        slot = new dpll::proof::TheoryLemma(c, theory_manager_->get_conflict_proof());
    }
    ++stats_.theory_conflicts;
    return c;
}

Clause* DpllSolver::get_theory_reason(Lit lit, bool lazy)
{
    if (theory_manager_ == nullptr) {
        return nullptr;
    }
    std::vector<Lit> expl;
    if (!theory_manager_->get_explanation(lit, lazy, expl)) {
        return nullptr;
    }
    expl.push_back(lit);
    append_guard(expl, false);
    sortimpl::sort(expl.data(), expl.size(), TheoryClauseLitLess{this});
    // The implied literal sorts first; keep it, negate the others.
    std::size_t j = 1;
    for (std::size_t i = 1; i < expl.size(); ++i) {
        Lit l = neg(expl[i]);
        if (j > 1 && expl[j - 1] == l) {
            continue;
        }
        expl[j++] = l;
    }
    expl.resize(j);
    Clause* c = new_clause(expl, true, true);
    int first_level = is_unassigned(lit) ? decision_level() : levels_[var(lit)];
    c->set_lbd(static_cast<unsigned>(get_clause_levels(*c, first_level)));
    learnts_.push_back(c);
    if (c->size() >= 2) {
        attach_clause(*c);
        ++attached_learnt_theory_clauses_;
    }
    cla_bump_activity(*c);
    if (proof_logging_) {
        c->retain();
        proof::Proof*& slot = proofs_[c->id()];
        proof::Proof::release(slot);
        slot = new dpll::proof::TheoryLemma(c, theory_manager_->get_implied_proof(lit));
    }
    if (config_->store_tlemmas) {
        c->retain();
        stored_tlemmas_.push_back(c);
    }
    return c;
}

bool DpllSolver::enqueue_theory_implications()
{
    if (theory_manager_ == nullptr ||
        decision_level() < num_btpoints() + static_cast<int>(assumptions_.size())) {
        return false;
    }
    bool any = false;
    for (Lit lit = theory_manager_->get_next_implied(); lit != dpll::lit_Undef;
         lit = theory_manager_->get_next_implied()) {
        any = true;
        if (!is_unassigned(lit)) {
            // Already known; a false one shows up as a conflict of the theory.
            continue;
        }
        Clause* reason = get_theory_reason(lit, false);
        enqueue(lit, reason != nullptr ? reason : theory_reason_marker_);
        ++stats_.theory_propagations;
    }
    return any;
}

void DpllSolver::set_decision_var(int v, bool flag)
{
    if (v < 0 || v >= next_var()) {
        throw Exception("invalid variable: ") << v;
    }
    std::vector<int> todo{v};
    std::unordered_set<int> done;
    // Iterative with a visited set: a cyclic dependency must not recurse forever.
    while (!todo.empty()) {
        int x = todo.back();
        todo.pop_back();
        if (x < 0 || x >= next_var() || !done.insert(x).second) {
            continue;
        }
        decision_[x] = flag ? 1 : 0;
        if (flag && !order_heap_.in_heap(x)) {
            order_heap_.insert(x);
        }
        auto it = decision_deps_.find(x);
        if (it != decision_deps_.end()) {
            for (int w : it->second) {
                todo.push_back(w);
            }
        }
    }
}

void DpllSolver::set_decision_var_dep(int v, int master)
{
    if (master < 0 || master >= next_var()) {
        throw Exception("invalid variable: ") << master;
    }
    set_decision_var(v, decision_[master] != 0);
    if (decision_deps_[master].insert(v).second) {
        decision_deps_undo_.emplace_back(master, v);
    }
}

lbool DpllSolver::add_theory_lemmas()
{
    if ((theory_manager_ == nullptr && allsat_hook_ == nullptr) || decision_level() < num_btpoints()) {
        return l_Undef;
    }
    lbool result = l_Undef;
    int target = -1;
    std::vector<Clause*> conflicts;
    // Lemmas held by the clause lists: a backjump (below a true literal, or
    // to another conflict lemma's level) can leave one unit.
    std::vector<Clause*> added;
    Clause* last_conflict = nullptr;
    std::vector<Lit> lemma;
    while (pending_theory_lemmas()) {
        lemma.clear();
        bool ghost_relevant = true;
        bool permanent = true;
        unsigned handle = next_theory_lemma(lemma, &ghost_relevant, &permanent);
        bool ghost = ghost_relevant && ghost_filter_ != nullptr;
        int guard = -1;
        if (ghost) {
            if (!btpoint_labels_.empty()) {
                lemma.push_back(neg(btpoint_labels_.back()));
                guard = var(lemma.back());
            }
        } else {
            std::size_t before = lemma.size();
            append_guard(lemma, false);
            if (lemma.size() > before) {
                lemma.back() = neg(lemma.back());
                guard = var(lemma.back());
            }
        }
        if (lemma.empty()) {
            // An empty lemma: the problem is unsatisfiable under the open
            // backtrack points (as an empty clause added at the top).
            if (handle != 0 && theory_manager_ != nullptr) {
                theory_manager_->retract_lemma(handle);
            }
            cancel_until(0);
            unsat_marker_ = 0;
            result = l_False;
            break;
        }
        sortimpl::sort(lemma.data(), lemma.size(), TheoryClauseLitLess{this});
        Clause* c = new_clause(lemma, !permanent, true);
        if (guard != -1 && preprocessor_ != nullptr) {
            // Like a clause added under the point: the preprocessor releases
            // what it parked once the label's point pops.
            c->set_guard(guard);
        }
        if (handle != 0) {
            theory_lemma_map_[c->id()] = static_cast<int>(handle);
        }
        if (log_on(3)) {
            log_begin() << "adding theory lemma: " << *c;
            log_end();
        }
        if (proof_logging_) {
            c->retain();
            proof::Proof*& slot = proofs_[c->id()];
            proof::Proof::release(slot);
            if (handle != 0) {
                slot = new dpll::proof::TheoryLemma(c, theory_manager_->get_lemma_proof(handle));
            } else {
                slot = new bron::proof::AllSatNewClause(c);
            }
        }
        for (std::size_t k = lemma.size(); k-- > 0;) {
            Lit l = lemma[k];
            if (is_true(l) || (ghost_filter_ != nullptr && is_false(l) && ghost_filter_->is_ghost(neg(l), true))) {
                int cand = std::max(levels_[var(l)] - 1, 0);
                if (target < 0 || cand < target) {
                    target = cand;
                }
                break;
            }
        }
        if (permanent) {
            clauses_.push_back(c);
            pp_tell_clause(c);
        } else {
            learnts_.push_back(c);
        }
        if (ghost) {
            ghost_filter_->tell_clause(c);
            for (int v : deferred_heap_vars_) {
                if (!order_heap_.in_heap(v) && decision_[v]) {
                    order_heap_.insert(v);
                }
            }
            deferred_heap_vars_.clear();
        }
        if (config_->store_tlemmas) {
            c->retain();
            stored_tlemmas_.push_back(c);
        }
        result = l_True;
        if (c->size() == 1) {
            if (log_on(3)) {
                log_begin() << "unit lemma, backtracking to level zero";
                log_end();
            }
            pend(c);
            continue;
        }
        attach_clause(*c);
        // Ghost-relevant ones too: a backjump to a false literal with a ghost
        // negation can leave one unit at the root, where it must not wait.
        added.push_back(c);
        if (c->learnt()) {
            ++attached_learnt_theory_clauses_;
        }
        Lit l0 = (*c)[0];
        Lit l1 = (*c)[1];
        if (!is_unassigned(l0) || is_unassigned(l1)) {
            if (is_false(l0)) {
                conflicts.push_back(c);
                last_conflict = c;
                bool all_false = true;
                for (std::uint32_t i = 1; i < c->size() && all_false; ++i) {
                    all_false = is_false((*c)[i]);
                }
                if (!all_false) {
                    conflicts.pop_back();
                } else {
                    if (log_on(3)) {
                        log_begin() << "conflict lemma!";
                        log_end();
                    }
                    if (levels_[var(l0)] == 0) {
                        unsat_marker_ = 0;
                        result = l_False;
                        break;
                    }
                }
            }
        } else {
            bool rest_false = true;
            for (std::uint32_t i = 1; i < c->size() && rest_false; ++i) {
                rest_false = is_false((*c)[i]);
            }
            if (rest_false) {
                if (log_on(3)) {
                    log_begin() << "unit lemma, adding to pending";
                    log_end();
                }
                pend(c);
            }
        }
    }
    if (result == l_False) {
        cancel_until(0);
        if (last_conflict != nullptr) {
            build_toplevel_conflict_proof(last_conflict);
        }
        unsat_marker_ = 0;
        return l_False;
    }
    if (!conflicts.empty()) {
        Clause* p = conflicts[0];
        for (Clause* c : conflicts) {
            if (trail_pos_[var((*c)[0])] < trail_pos_[var((*p)[0])]) {
                p = c;
            }
        }
        int lv0 = levels_[var((*p)[0])];
        int lv1 = levels_[var((*p)[1])];
        if (lv0 == lv1 && lv1 <= num_btpoints()) {
            analyze_final(*p, final_conflict_);
            build_toplevel_conflict_proof(p);
            unsat_marker_ = lv1;
            return l_False;
        }
        if (lv0 == lv1) {
            if (log_on(3)) {
                log_begin() << "backtracking to level " << lv1 - 1;
                log_end();
            }
            cancel_until(static_cast<unsigned long>(lv1 - 1));
        } else {
            if (log_on(3)) {
                log_begin() << "backtracking to level " << lv1;
                log_end();
            }
            cancel_until(static_cast<unsigned long>(lv1));
            enqueue((*p)[0], p);
        }
    }
    if (target >= 0 && target < decision_level()) {
        cancel_until(static_cast<unsigned long>(target));
    }
    // Its other literals were false before it was watched, so no propagation
    // visits it again: a lemma left unit by the backjump is asserted here (at
    // the root a clause waiting for its unit breaks the preprocessor's state).
    for (Clause* c : added) {
        if (!unit_literal_first(*c)) {
            continue;
        }
        bool root = true;
        for (std::uint32_t i = 1; i < c->size() && root; ++i) {
            root = levels_[var((*c)[i])] == 0;
        }
        if (root) {
            // Asserted at the root, where a later backjump keeps it.
            pend(c);
        } else {
            enqueue((*c)[0], c);
        }
    }
    // Re-elimination works at the root: the search must branch again on
    // what it undid, even when no lemma came this round.
    int level = decision_level();
    if (!pp_reeliminate()) {
        result = l_False;
    } else if (result == l_Undef && decision_level() < level) {
        result = l_True;
    }
    std::uint64_t n = clauses_.size();
    learnt_limit_ = std::max<std::uint64_t>(learnt_limit_, n < 3000 ? 50000 : (n / 3) * 50);
    return result;
}

} // namespace bron
