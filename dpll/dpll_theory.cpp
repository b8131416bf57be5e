// Exchanges with the theory manager: trail offers, conflicts, implied
// literals with their explanations, lemmas and decision flags.
#include <algorithm>

#include "dpll/dpll_proof.h"
#include "dpll/dpll_solver.h"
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
    std::sort(lits.begin(), lits.end(), TheoryClauseLitLess{this});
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
        ++stats_.attached_learnt_theory_clauses;
        cla_bump_activity(*c);
    } else if (proof_logging_) {
        // The list takes the creation reference; backjump_and_learn keeps a
        // unit alive as a reason but releases an empty conflict, so that one
        // needs a reference of its own.
        if (c->size() == 0) {
            c->retain();
        }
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
    std::sort(expl.begin(), expl.end(), TheoryClauseLitLess{this});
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
        ++stats_.attached_learnt_theory_clauses;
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
    std::vector<int> todo{v};
    std::unordered_set<int> done;
    // Iterative with a visited set: a cyclic dependency must not recurse forever.
    while (!todo.empty()) {
        int x = todo.back();
        todo.pop_back();
        if (!done.insert(x).second) {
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
    set_decision_var(v, decision_[master] != 0);
    if (decision_deps_[master].insert(v).second) {
        decision_deps_undo_.emplace_back(master, v);
    }
}

lbool DpllSolver::add_theory_lemmas()
{
    // The lemma path with its guard and backjump rules comes with the search.
    return l_Undef;
}

} // namespace bron
