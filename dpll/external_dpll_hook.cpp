// The external engine searches; the hook keeps what the theories and the
// environment need of a SAT engine (variables, term mapping, a mirror of the
// trail) and translates between its literals and the engine's DIMACS numbers.
#include "dpll/external_dpll_hook.h"

#include <algorithm>
#include <climits>

#include "dpll/dpll_callback_events.h"
#include "dpll/ghost_filter.h"
#include "foundation/sort.h"
#include "theory/theory_manager.h"

namespace bron {

using dpll::Clause;
using dpll::Lit;
using dpll::neg;
using dpll::var;

// Orders a clause's literals by value, highest first. Unassigned literals count as 2 and so come
// before assigned ones, whose values are 0 or 1. Equal values put the later trail position first,
// and equal positions fall back to the smaller literal. send_clause relies on this to find the
// open literal at index 0 and, when the others are all false, the latest of them at index 1.
bool ExternalDpllEngineHook::ClauseLitLess::operator()(Lit x, Lit y) const
{
    int tx = s->tv(x);
    int ty = s->tv(y);
    bool ux = (tx & 2) != 0;
    bool uy = (ty & 2) != 0;
    // Two unassigned literals tie even when their raw values differ, since only the bit for 2
    // decides; the last line of this operator folds them to 2 in the same way.
    if ((ux && uy) || (!ux && !uy && tx == ty)) {
        int px = s->trail_pos(var(x));
        int py = s->trail_pos(var(y));
        return px > py || (px == py && x < y);
    }
    return (ux ? 2 : tx) > (uy ? 2 : ty);
}

ExternalDpllEngineHook::ExternalDpllEngineHook(Configuration::Dpll* config, TermManager* tm) : DpllSolver(config, tm)
{
    if (config->parent != nullptr && config->parent->proof_generation) {
        // Thrown before events_ is allocated, because the destructor does not run for an object
        // whose constructor throws.
        throw Exception("proof generation is not compatible with external SAT solvers");
    }
    events_ = new dpll::DpllCallbackEvents(this);
}

ExternalDpllEngineHook::~ExternalDpllEngineHook() { delete events_; }

// The engine is only borrowed, as the destructor deletes nothing but events_. Passing null
// uninstalls it, after which every use through engine() throws.
void ExternalDpllEngineHook::set_dpll_engine_interface(dpll::ExternalDpllInterface* e)
{
    engine_ = e;
    if (e != nullptr) {
        e->set_callback_sink(events_);
    }
}

dpll::ExternalDpllInterface& ExternalDpllEngineHook::engine() const
{
    if (engine_ == nullptr) {
        throw Exception("no external SAT engine installed");
    }
    return *engine_;
}

Lit ExternalDpllEngineHook::to_lit(long n) const
{
    // The engine's numbers index the hook's arrays: anything outside the
    // variables made so far must not reach them.
    if (n == 0 || n < -static_cast<long>(next_var()) || n > static_cast<long>(next_var())) {
        throw Exception("literal out of range from the external SAT solver: ") << n;
    }
    // Number n stands for variable |n| - 1, negated when n is negative. With three variables the
    // range is -3 to 3 without 0, and -3 becomes the negated literal of variable 2.
    return dpll::mk_lit(static_cast<int>(n < 0 ? -n : n) - 1, n < 0);
}

// Makes the variable on both sides and checks that they agree. If the hook's new variable is 4,
// the engine must answer 5, or 0, which is accepted as no statement about the number; a negative
// answer is an error.
int ExternalDpllEngineHook::new_var()
{
    dpll::ExternalDpllInterface& e = engine();
    int v = DpllSolver::new_var();
    int answer = e.new_var(true, true);
    // The engine's numbering must follow ours, or every literal handed over
    // would name another variable.
    if (answer < 0) {
        throw Exception("error reported by the external SAT solver on new_var");
    }
    if (answer != 0 && answer != v + 1) {
        throw Exception("external SAT solver made variable ") << answer << " where " << v + 1 << " was expected";
    }
    // Each variable starts out frozen, and frozen_ gets one entry per variable so that it can be
    // indexed by variable just like the base class's arrays.
    e.set_frozen(v + 1, true);
    frozen_.push_back(true);
    if (in_callback_) {
        new_var_in_callback_ = true;
    }
    return v;
}

void ExternalDpllEngineHook::set_frozen(int v, bool frozen)
{
    if (v < 0 || v >= next_var()) {
        throw Exception("invalid variable: ") << v;
    }
    // The engine hears only of real changes, which holds as long as frozen_ matches what it was
    // last told.
    if (frozen_[static_cast<std::size_t>(v)] == frozen) {
        return;
    }
    frozen_[static_cast<std::size_t>(v)] = frozen;
    engine().set_frozen(v + 1, frozen);
}

// Under a backtrack point the caller's vector grows by the negated innermost label. The clause
// then binds only while solve_with assumes that label, and pop_backtrack_point can remove it by
// the label's variable. The result is null because the clause lives in the engine and no Clause
// object is made here.
Clause* ExternalDpllEngineHook::add_clause_inplace(std::vector<Lit>& lits, bool, bool ghost_flag)
{
    if (log_on(4)) {
        log_begin() << "adding clause: " << dpll::outlits{lits};
        log_end();
    }
    if (!btpoint_labels_.empty()) {
        lits.push_back(neg(btpoint_labels_.back()));
    }
    send_clause(lits, ghost_flag);
    return nullptr;
}

void ExternalDpllEngineHook::send_clause(std::vector<Lit>& lits, bool ghost_flag)
{
    sortimpl::sort(lits.data(), lits.size(), ClauseLitLess{this});
    numbers_.clear();
    // Stays true for an empty clause, which is therefore treated like a conflicting one.
    bool all_false = true;
    for (Lit l : lits) {
        numbers_.push_back(to_number(l));
        all_false = all_false && is_false(l);
    }
    numbers_.push_back(0);
    bool asserting = false;
    if (lits.size() >= 2 && is_unassigned(lits[0])) {
        asserting = true;
        for (std::size_t i = 1; i < lits.size() && asserting; ++i) {
            asserting = is_false(lits[i]);
        }
        // The sort put the latest false literal at index 1. At level 5, a clause with one open
        // literal and false ones from levels 3 and 1 should have propagated at level 3, so it
        // counts as asserting. If the latest false literal is from level 5 itself, it does not.
        asserting = asserting && level(var(lits[1])) != decision_level();
    }
    // In the middle of a callback, a conflicting, unit or asserting clause affects the engine's
    // current assignment, so the reset must come before the clause is added.
    if (in_callback_ && (all_false || lits.size() == 1 || asserting)) {
        engine().fiver_reset();
    }
    if (!engine().add_clause(numbers_, ghost_flag, in_callback_)) {
        throw Exception("error reported by the external SAT solver on add_clause");
    }
}

int ExternalDpllEngineHook::push_backtrack_point()
{
    searched_ = false;
    // The label is a fresh variable, so everything made inside the point has a higher index.
    // pop_backtrack_point depends on this when it walks from the newest variable down to the
    // label.
    int v = new_var();
    btpoint_labels_.push_back(dpll::mk_lit(v));
    btpoint_trail_sizes_.push_back(trail_.size());
    // Marks where this point's entries begin. Real entries come from set_decision_var_dep, which
    // rejects a negative master, so the pair cannot be mistaken for one.
    decision_deps_undo_.emplace_back(-1, -1);
    if (ghost_filter_ != nullptr) {
        ghost_filter_->push_backtrack_point();
    }
    if (theory_manager_ != nullptr) {
        theory_manager_->push_backtrack_point();
    }
    return v;
}

int ExternalDpllEngineHook::pop_backtrack_point()
{
    if (btpoint_labels_.empty()) {
        throw Exception("no backtrack points to pop");
    }
    engine().fiver_reset();
    int v = var(btpoint_labels_.back());
    // Must run while the label's variable is still known to be in use; its clauses go before the
    // atoms they mention are retracted.
    remove_clauses_containing(v);
    // Newest first, down to and including the label. Atoms are retracted before the theory manager
    // pops its own point.
    for (int w = next_var() - 1; w >= v; --w) {
        if (theory_manager_ != nullptr && static_cast<std::size_t>(w) < var_to_term_.size() &&
            var_to_term_[w] != nullptr) {
            theory_manager_->retract_atom(var_to_term_[w], w);
        }
        unproxy(w);
    }
    btpoint_labels_.pop_back();
    undo_decision_deps();
    if (theory_manager_ != nullptr) {
        // Must precede the removal of the recorded trail size, which is read just below. If the
        // trail had 10 entries at the push and the theories had seen 14, the queue head returns to
        // 10 and offer_trail_to_theory offers the entries from 10 on again.
        theory_manager_->pop_backtrack_point();
        // Facts the engine found at its level 0 inside the point stay
        // assigned there and are never reported again, but the theories
        // just forgot them.
        theory_qhead_ = std::min(theory_qhead_, btpoint_trail_sizes_.back());
    }
    btpoint_trail_sizes_.pop_back();
    if (ghost_filter_ != nullptr) {
        ghost_filter_->pop_backtrack_point();
    }
    searched_ = false;
    return v;
}

void ExternalDpllEngineHook::remove_clauses_containing(int v)
{
    if (log_on(4)) {
        log_begin() << "removing clauses containing: " << v << " ==> " << v + 1;
        log_end();
    }
    engine().remove_clauses_containing(v + 1);
}

bool ExternalDpllEngineHook::solve() { return solve_with(std::vector<Lit>()); }

bool ExternalDpllEngineHook::solve(std::vector<Lit> const& assumptions) { return solve_with(assumptions); }

bool ExternalDpllEngineHook::solve_with(std::vector<Lit> const& assumptions)
{
    // Checked before any state changes, so a bad literal leaves the previous model and conflict in
    // place.
    for (Lit l : assumptions) {
        if (l < 0 || var(l) >= next_var()) {
            throw Exception("invalid assumption literal: ") << l;
        }
    }
    dpll::ExternalDpllInterface& e = engine();
    ++stats_.checks;
    searched_ = true;
    model_.clear();
    final_conflict_.clear();
    assumptions_ = assumptions;
    std::vector<int> list;
    // The labels of all open points are passed as assumptions ahead of the caller's, which
    // switches on the clauses guarded by their negations. A 0 ends the list.
    for (Lit l : btpoint_labels_) {
        list.push_back(to_number(l));
    }
    for (Lit l : assumptions) {
        list.push_back(to_number(l));
    }
    list.push_back(0);
    std::vector<bool> saved;
    saved.reserve(assumptions.size());
    for (Lit l : assumptions) {
        saved.push_back(frozen_[static_cast<std::size_t>(var(l))]);
        set_frozen(var(l), true);
    }
    bool sat = false;
    try {
        sat = e.solve(list, failed_assumptions_);
        for (std::size_t i = 0; i < assumptions.size(); ++i) {
            set_frozen(var(assumptions[i]), saved[i]);
        }
        if (sat) {
            build_model();
        }
    } catch (...) {
        // The mirror of the engine's trail means nothing outside a search.
        abandon_callback();
        cancel_until(0);
        drop_theory_clauses();
        throw;
    }
    cancel_until(0);
    drop_theory_clauses();
    return sat;
}

// Compacts learnts_ in place. A clause stays if it is the reason of an assignment, has an entry in
// theory_lemma_map_, or remove_clause declines to remove it. Callers first cancel to level 0, so
// that few clauses are still locked.
void ExternalDpllEngineHook::drop_theory_clauses()
{
    // The engine has its own copies of the conflicts and reasons handed to
    // it; ours only serve the mirrored trail, so they go once no assignment
    // rests on them, or a long run of checks would keep every one.
    std::size_t j = 0;
    for (Clause* c : learnts_) {
        bool keep = (c->size() > 0 && locked(*c)) || theory_lemma_map_.count(c->id()) != 0;
        if (keep || !remove_clause(*c, false)) {
            learnts_[j++] = c;
        }
    }
    learnts_.resize(j);
}

void ExternalDpllEngineHook::build_model()
{
    dpll::ExternalDpllInterface& e = engine();
    model_.assign(static_cast<std::size_t>(next_var()), l_Undef);
    for (int v = 0; v < next_var(); ++v) {
        int r = e.model_value(v + 1);
        // Any answer other than 1 or -1 leaves the variable undefined in the model.
        model_[static_cast<std::size_t>(v)] = r == 1 ? l_True : r == -1 ? l_False : l_Undef;
    }
}

bool ExternalDpllEngineHook::enqueue_theory_implications()
{
    if (theory_manager_ == nullptr || decision_level() < num_btpoints()) {
        return false;
    }
    bool any = false;
    for (Lit l = theory_manager_->get_next_implied(); l != dpll::lit_Undef; l = theory_manager_->get_next_implied()) {
        // Called for its effect: the explanation clause is built and stored in learnts_, and
        // drop_theory_clauses clears it up after the search. The literal is not put on the
        // mirrored trail here but handed to the engine.
        get_theory_reason(l, false);
        int n = to_number(l);
        if (log_on(4)) {
            log_begin() << "Passing down assigment l:" << dpll::outlit{l} << " ==> " << n << " ..";
            log_end();
        }
        engine().enqueue_assignment(n);
        ++stats_.theory_propagations;
        any = true;
    }
    return any;
}

// Sends each pending lemma to the engine and leaves conflicts and backjumps to it, so unlike the
// base version this one does not return l_False.
lbool ExternalDpllEngineHook::add_theory_lemmas()
{
    if (theory_manager_ == nullptr && allsat_hook_ == nullptr) {
        return l_Undef;
    }
    bool any = false;
    while (pending_theory_lemmas()) {
        lemma_.clear();
        bool ghost_relevant = true;
        bool permanent = true;
        next_theory_lemma(lemma_, &ghost_relevant, &permanent);
        // Guarded by the point of its newest variable, not the innermost
        // one: the theory does not send a lemma over older atoms again
        // after the pop.
        std::size_t before = lemma_.size();
        // With labels at variables 5 and 12, a lemma whose largest variable is 9 is guarded by 5
        // and outlives the pop of 12, while one reaching variable 15 is guarded by 12.
        append_guard(lemma_, false);
        // Compared before the negation below, because btpoint_labels_ holds the labels unnegated.
        bool innermost = lemma_.size() > before && lemma_.back() == btpoint_labels_.back();
        if (lemma_.size() > before) {
            lemma_.back() = neg(lemma_.back());
        }
        if (innermost) {
            add_clause_inplace(lemma_, true, true);
        } else {
            send_clause(lemma_, true);
        }
        any = true;
    }
    std::uint64_t n = clauses_.size();
    // The limit only grows: 50000 below 3000 clauses, then 50 for each full three clauses, so 9000
    // clauses give 150000.
    learnt_limit_ = std::max<std::uint64_t>(learnt_limit_, n < 3000 ? 50000 : (n / 3) * 50);
    return any ? l_True : l_Undef;
}

void ExternalDpllEngineHook::cancel_until(unsigned long level)
{
    if (log_on(4)) {
        log_begin() << "canceling until " << level << " ..";
        log_end();
    }
    long dl = decision_level();
    if (theory_manager_ != nullptr) {
        // Each undone level restores the queue head saved for it; the bottom entry of the stack is
        // never popped.
        for (long k = static_cast<long>(level); k < dl && theory_qhead_stack_.size() > 1; ++k) {
            theory_qhead_ = static_cast<std::size_t>(theory_qhead_stack_.back());
            theory_qhead_stack_.pop_back();
        }
        theory_manager_->cancel_until(static_cast<int>(std::min<unsigned long>(level, INT_MAX)));
    }
    if (static_cast<long>(level) < dl) {
        // trail_lim_[level] is the trail size at which the next level began. With limits 3, 7 and
        // 9, cancelling to level 1 keeps the first 7 entries and only the limit 3.
        std::size_t stop = static_cast<std::size_t>(trail_lim_[level]);
        for (std::size_t t = trail_.size(); t-- > stop;) {
            int v = var(trail_[t]);
            assigns_[static_cast<std::size_t>(v)] = l_Undef;
            trail_pos_[static_cast<std::size_t>(v)] = -1;
        }
        trail_.resize(stop);
        trail_lim_.resize(level);
        theory_qhead_ = std::min(theory_qhead_, trail_.size());
        qhead_ = std::min(qhead_, trail_.size());
    }
    // Runs even when no level is undone, so deferred variables always return to the heap here.
    for (int v : deferred_heap_vars_) {
        if (!order_heap_.in_heap(v) && decision_[static_cast<std::size_t>(v)]) {
            order_heap_.insert(v);
        }
    }
    deferred_heap_vars_.clear();
}

void ExternalDpllEngineHook::set_incallback() { in_callback_ = true; }

// Ends the callback and carries out the backtrack held back during it. The cancel must precede the
// replay, since light_unchecked_enqueue stamps each literal with the level current at that time.
void ExternalDpllEngineHook::unset_incallback()
{
    in_callback_ = false;
    if (pending_level_ >= 0) {
        int p = pending_level_;
        pending_level_ = -1;
        cancel_until(static_cast<unsigned long>(p));
        for (Lit l : pending_assignments_) {
            // Reported after the backtrack, the literal is open again; a
            // second report of it changes nothing.
            if (is_unassigned(l)) {
                light_unchecked_enqueue(l);
            }
        }
        pending_assignments_.clear();
    }
    pending_level_ = -1;
    new_var_in_callback_ = false;
}

// Cleanup for a search that ended in an exception. It tries the held-back backtrack first, then
// resets the callback state regardless, so the next search starts without leftovers.
void ExternalDpllEngineHook::abandon_callback() noexcept
{
    if (in_callback_) {
        try {
            unset_incallback();
        } catch (...) {
            // The state is cleared below whatever failed.
        }
    }
    in_callback_ = false;
    pending_level_ = -1;
    pending_assignments_.clear();
    new_var_in_callback_ = false;
}

// Outside a callback the backtrack happens at once; inside, only the lowest requested level is
// remembered for unset_incallback. With 4 pending, a request for 6 or 4 changes nothing, while 2
// replaces it.
void ExternalDpllEngineHook::call_back_safe_cancel_until(std::size_t level)
{
    if (log_on(3)) {
        log_begin() << "Recieved a safe_cancel_unit request to: " << level
                    << " level_to_go_back_to_:" << pending_level_ << " d:" << decision_level() << " ..";
        log_end();
    }
    if (!in_callback_) {
        cancel_until(level);
        return;
    }
    if (pending_level_ >= 0 && static_cast<std::size_t>(pending_level_) <= level) {
        return;
    }
    // Literals collected for the higher pending level are dropped, as the deeper backtrack
    // supersedes them.
    pending_assignments_.clear();
    pending_level_ = static_cast<int>(std::min<std::size_t>(level, INT_MAX));
}

// Records an assignment on the mirrored trail without propagating or telling the theories, which
// pick it up later from theory_qhead_. The literal must be unassigned, or its variable would stand
// on the trail twice. Returns its trail position.
int ExternalDpllEngineHook::light_unchecked_enqueue(Lit l)
{
    if (log_on(4)) {
        log_begin() << "Assigning " << dpll::outlit{l} << " ..";
        log_end();
    }
    std::size_t v = static_cast<std::size_t>(var(l));
    // The stored value belongs to the variable, so the literal's sign is used directly: 0 for a
    // positive literal, 1 for a negated one.
    assigns_[v] = static_cast<lbool>(dpll::sign(l));
    levels_[v] = decision_level();
    trail_pos_[v] = static_cast<int>(trail_.size());
    trail_.push_back(l);
    return trail_pos_[v];
}

} // namespace bron
