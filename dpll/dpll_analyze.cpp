// Conflict analysis, learning, final analysis over assumptions and the
// proof of the empty clause.
#include <algorithm>

#include "dpll/dpll_proof.h"
#include "dpll/dpll_solver.h"
#include "foundation/check.h"
#include "foundation/sort.h"
#include "theory/theory_manager.h"

namespace bron {

using dpll::Clause;
using dpll::Lit;

using dpll::neg;
using dpll::var;
using dpll::proof::AssumptionHyp;
using dpll::proof::BooleanResolutionChain;
using dpll::proof::ClauseHyp;

// Raises v and, once its activity passes 1e100, scales every activity and the increment by 1e-100
// together. That keeps their order, so the heap stays valid and just v has to move.
void DpllSolver::var_bump_activity(int v)
{
    if ((activity_[v] += var_inc_) > 1e100) {
        for (double& a : activity_) {
            a *= 1e-100;
        }
        var_inc_ *= 1e-100;
    }
    if (order_heap_.in_heap(v)) {
        order_heap_.decrease(v);
    }
}

// Clause activities are floats, so the limit is 1e20, well below the float maximum near 3.4e38.
// The increment is scaled along to keep its relation to them.
void DpllSolver::cla_bump_activity(Clause& c)
{
    float a = c.activity() + static_cast<float>(cla_inc_);
    c.set_activity(a);
    if (a > 1e20f) {
        for (Clause* l : learnts_) {
            l->set_activity(l->activity() * 1e-20f);
        }
        cla_inc_ *= 1e-20;
    }
}

void DpllSolver::store_proof(Clause* c, proof::Proof* p) { proofs_[c->id()] = p; }

void DpllSolver::store_hyp_proof(Clause* c)
{
    c->retain();
    proof::Proof*& slot = proofs_[c->id()];
    proof::Proof::release(slot);
    slot = new ClauseHyp(c);
}

proof::Proof* DpllSolver::get_proof_of(Clause const* c) { return proofs_[c->id()]; }

// Counts distinct levels by stamping them with a number that is new for each call, so nothing has
// to be cleared. A first_level of 0 or more stands in for the level of the first literal: levels
// 5, 3, 3, 0 give 3, and with first_level 3 they give 2.
unsigned long DpllSolver::count_levels(Lit const* lits, std::size_t n, int first_level)
{
    ++lbd_stamp_;
    unsigned long count = 0;
    auto count_level = [&](int lv) {
        // An unassigned literal (level -1) counts with the root.
        if (lv < 0) {
            lv = 0;
        }
        std::size_t need = static_cast<std::size_t>(lv) + 1;
        if (level_stamps_.size() < need) {
            level_stamps_.grow_to(std::max(level_stamps_.size() * 2, need), 0);
        }
        if (level_stamps_[lv] != lbd_stamp_) {
            level_stamps_[lv] = lbd_stamp_;
            ++count;
        }
    };
    std::size_t start = 0;
    if (first_level >= 0 && n > 0) {
        count_level(first_level);
        start = 1;
    }
    for (std::size_t i = start; i < n; ++i) {
        count_level(levels_[var(lits[i])]);
    }
    return count;
}

unsigned long DpllSolver::get_clause_levels(Clause const& c, int first_level)
{
    return count_levels(c.begin(), c.size(), first_level);
}

// Binary reasons are not kept in propagation order: put the implied literal first.
static inline void order_binary(Clause& c, int v)
{
    // Longer clauses are expected to have the implied literal first already. The loops over a
    // reason that start at index 1 rely on this.
    if (c.size() == 2 && var(c[0]) != v) {
        std::swap(c[0], c[1]);
    }
}

// Root literals can be left out of a learnt clause unless a proof has to resolve them away or
// theory lemmas are stored.
bool DpllSolver::skip_root_literals() const { return !proof_logging_ && !config_->store_tlemmas; }

void DpllSolver::chain_reason(BooleanResolutionChain* chain, Lit pivot, Clause* reason)
{
    proof::Proof* pr = get_proof_of(reason);
    if (pr != nullptr) {
        pr->retain();
        chain->add_to_chain(pivot, pr);
    }
}

// Walks the trail backwards and replaces literals of the current level by their reasons until one
// is left, the first unique implication point. counter is the number of marked literals of this
// level still to be visited. Example: a is on level 2, b and c are on level 5, the conflict is (~a
// ~b ~c) and c has the reason (c ~b). counter starts at 2, visiting c leaves b, and the learnt
// clause is (~b ~a).
Lit DpllSolver::derive_first_uip(Clause* conflict, std::vector<Lit>& learnt, BooleanResolutionChain*& chain)
{
    learnt.push_back(dpll::lit_Error);
    int counter = 0;
    Lit p = dpll::lit_Undef;
    int index = static_cast<int>(trail_.size()) - 1;
    bool skip0 = skip_root_literals();
    int dl = decision_level();
    Clause* c = conflict;
    bool first = true;
    do {
        if (c != nullptr) {
            if (p != dpll::lit_Undef) {
                order_binary(*c, var(p));
            }
            if (first && proof_logging_) {
                proof::Proof* start = get_proof_of(conflict);
                if (start != nullptr) {
                    start->retain();
                }
                chain = new BooleanResolutionChain(start);
            }
            if (c->learnt()) {
                cla_bump_activity(*c);
            }
            // Index 0 of a reason is p itself, which is being resolved away; the conflict is read
            // in full.
            for (std::uint32_t k = first ? 0 : 1; k < c->size(); ++k) {
                Lit q = (*c)[k];
                int v = var(q);
                if (!seen_[v] && (levels_[v] > 0 || !skip0)) {
                    var_bump_activity(v);
                    seen_[v] = SEEN_IN_CLAUSE;
                    if (levels_[v] >= dl) {
                        ++counter;
                        if (config_->glucose_var_activity && reasons_[v] != nullptr && reasons_[v]->learnt()) {
                            glucose_last_level_.push_back(q);
                        }
                    } else {
                        learnt.push_back(q);
                    }
                }
            }
        }
        first = false;
        // Ends within the trail as long as counter is above 0, since a marked literal of this
        // level is then still ahead.
        while (!seen_[var(trail_[index])]) {
            --index;
        }
        p = trail_[index];
        --index;
        c = reasons_[var(p)];
        // counter still includes p here. At 1, p is the result and its reason is not needed, so
        // the theory is not asked.
        if (counter > 1 && c == theory_reason_marker_) {
            c = get_theory_reason(p, true);
        }
        seen_[var(p)] = SEEN_CLEAR;
        --counter;
        // A literal of this level without reason (a unit enqueued above level
        // 0 without a clause) is taken as a fact: nothing to resolve with.
        if (counter > 0 && proof_logging_ && c != nullptr) {
            chain_reason(chain, p, c);
        }
    } while (counter > 0);
    learnt[0] = neg(p);
    return p;
}

// Drops a literal when the others in its reason are in the clause already, looking one step back.
// Dropped literals keep their marks and may justify dropping further ones, because the remaining
// clause still implies them. Slot 0 is not examined.
void DpllSolver::minimize_local(std::vector<Lit>& learnt)
{
    bool skip0 = skip_root_literals();
    std::size_t j = 1;
    for (std::size_t i = 1; i < learnt.size(); ++i) {
        int v = var(learnt[i]);
        Clause* r = reasons_[v];
        bool drop = false;
        if (r != nullptr && r != theory_reason_marker_) {
            order_binary(*r, v);
            drop = true;
            for (std::uint32_t k = 1; k < r->size(); ++k) {
                int w = var((*r)[k]);
                if (!seen_[w] && !(levels_[w] == 0 && skip0)) {
                    drop = false;
                    break;
                }
            }
        }
        if (drop) {
            if (proof_logging_) {
                analyze_toclear_.push_back(learnt[i]);
            }
        } else {
            learnt[j++] = learnt[i];
        }
    }
    learnt.resize(j);
}

bool DpllSolver::root_has_lazy_theory_reason() const
{
    std::size_t end0 = trail_lim_.empty() ? trail_.size() : static_cast<std::size_t>(trail_lim_[0]);
    for (std::size_t t = 0; t < end0; ++t) {
        if (reasons_[var(trail_[t])] == theory_reason_marker_) {
            return true;
        }
    }
    return false;
}

void DpllSolver::minimize_recursive(std::vector<Lit>& learnt)
{
    unsigned abstract_levels = 0;
    bool has_level0 = false;
    for (std::size_t i = 1; i < learnt.size(); ++i) {
        int lv = levels_[var(learnt[i])];
        // A 32-bit summary of the levels in the clause: levels 3 and 35 share bit 3. A clash can
        // cost lit_redundant extra search, but its result still rests on marks and reasons.
        abstract_levels |= 1u << (lv & 31);
        has_level0 = has_level0 || lv == 0;
    }
    // A root literal explained lazily by a theory has no clause to resolve
    // with; stored theory lemmas need the root literals that led to it.
    bool level0_allowed = !(has_level0 && config_->store_tlemmas && root_has_lazy_theory_reason());
    std::size_t j = 1;
    for (std::size_t i = 1; i < learnt.size(); ++i) {
        if (!lit_redundant(learnt[i], abstract_levels, level0_allowed)) {
            learnt[j++] = learnt[i];
        }
    }
    learnt.resize(j);
    // Failed marks hold for one clause and need not be in analyze_toclear_, so they are removed
    // here.
    for (Lit l : analyze_failed_) {
        seen_[var(l)] = SEEN_CLEAR;
    }
    analyze_failed_.clear();
}

// Tests whether l follows from the other literals of the clause through reasons of any depth. An
// explicit stack holds literals and the index to go on from in their reasons, so long implication
// chains do not use the call stack.
bool DpllSolver::lit_redundant(Lit l, unsigned abstract_levels, bool level0_allowed)
{
    Clause* r0 = reasons_[var(l)];
    if (r0 == nullptr || r0 == theory_reason_marker_ || (!level0_allowed && levels_[var(l)] == 0)) {
        return false;
    }
    // Depth first, so that on a failure the literals on the path to it are
    // known: they are marked failed and never explored again in this
    // analysis. Literals whose whole reason graph was explored keep their
    // seen mark (they are implied by the clause) when no proof is logged.
    std::size_t top = analyze_toclear_.size();
    analyze_stack_.clear();
    Lit q = l;
    Clause* r = r0;
    order_binary(*r, var(q));
    std::uint32_t k = 1;
    for (;;) {
        if (k == r->size()) {
            if (analyze_stack_.empty()) {
                break;
            }
            q = analyze_stack_.back().first;
            k = analyze_stack_.back().second;
            analyze_stack_.pop_back();
            r = reasons_[var(q)];
            continue;
        }
        Lit x = (*r)[k++];
        int v = var(x);
        unsigned char mark = seen_[v];
        if (mark == SEEN_IN_CLAUSE || (mark == SEEN_CLEAR && !proof_logging_ && levels_[v] == 0)) {
            continue;
        }
        Clause* rv = reasons_[v];
        // A literal without a reason, a theory reason not fetched yet or a level missing from the
        // clause ends the search: such a path cannot be shown to end in the clause.
        if (mark == SEEN_FAILED || rv == nullptr || rv == theory_reason_marker_ ||
            ((abstract_levels >> (levels_[v] & 31)) & 1u) == 0) {
            if (proof_logging_) {
                // Only the literals the learnt clause needs join the proof.
                for (std::size_t i = top; i < analyze_toclear_.size(); ++i) {
                    seen_[var(analyze_toclear_[i])] = SEEN_CLEAR;
                }
                analyze_toclear_.resize(top);
            }
            // The current literal joins the path with a dummy index. This has to follow the
            // clearing above, which would wipe the failed marks. l is left out of the marking
            // because it is in the clause and keeps its own mark.
            analyze_stack_.emplace_back(q, 0);
            for (auto const& frame : analyze_stack_) {
                int w = var(frame.first);
                if (w != var(l)) {
                    seen_[w] = SEEN_FAILED;
                    analyze_failed_.push_back(frame.first);
                }
            }
            return false;
        }
        seen_[v] = SEEN_IN_CLAUSE;
        analyze_toclear_.push_back(x);
        analyze_stack_.emplace_back(q, k);
        q = x;
        r = rv;
        order_binary(*r, v);
        k = 1;
    }
    // l is resolved away by its reason too. Without a proof, analyze_toclear_ has it already from
    // minimize_learnt.
    if (proof_logging_) {
        analyze_toclear_.push_back(l);
    }
    return true;
}

void DpllSolver::minimize_learnt(std::vector<Lit>& learnt)
{
    // Without a proof the list starts as the whole clause, so the marks of dropped literals are
    // cleared later as well. With one it collects just what has to be resolved, and
    // chain_minimized_reasons adds the clause afterwards.
    if (!proof_logging_) {
        analyze_toclear_ = learnt;
    } else {
        analyze_toclear_.clear();
    }
    std::size_t before = learnt.size();
    if (config_->deep_learnt_minimization) {
        minimize_recursive(learnt);
    } else {
        minimize_local(learnt);
    }
    learnt_before_ += before;
    learnt_after_ += learnt.size();
}

void DpllSolver::chain_minimized_reasons(BooleanResolutionChain* chain, std::vector<Lit> const& learnt)
{
    // The literals minimisation dropped (and the ones it went through) are
    // resolved away latest first, each by its reason.
    sortimpl::sort(analyze_toclear_.data(), analyze_toclear_.size(),
                   [this](Lit a, Lit b) { return trail_pos_[var(a)] > trail_pos_[var(b)]; });
    // A reason holds literals assigned before the one it implies, so in this order a literal
    // resolved away does not come back. Minimisation has already put the implied literal at index
    // 0.
    for (Lit l : analyze_toclear_) {
        Clause* r = reasons_[var(l)];
        if (r == nullptr || r == theory_reason_marker_) {
            continue;
        }
        chain_reason(chain, (*r)[0], r);
    }
    analyze_toclear_.insert(analyze_toclear_.end(), learnt.begin(), learnt.end());
}

// Drops literals that a binary clause with ~uip can remove: given (~uip x) and the learnt clause
// (~uip ~x ~y), resolving on x leaves (~uip ~y). Clauses over more than 6 levels are left as they
// are.
void DpllSolver::minimize_binary(std::vector<Lit>& learnt, Lit uip)
{
    if (count_levels(learnt.data(), learnt.size(), -1) > 6) {
        return;
    }
    for (std::size_t i = 1; i < learnt.size(); ++i) {
        seen_[var(learnt[i])] = SEEN_BINARY_CANDIDATE;
        analyze_toclear_.push_back(learnt[i]);
    }
    // The binary clauses holding the negation of the UIP literal: a true
    // other literal of one of them is implied by the UIP literal alone.
    int found = 0;
    for (Watch const& w : watches_[uip]) {
        if (w.binary() && is_true(w.blocker) && seen_[var(w.blocker)] == SEEN_BINARY_CANDIDATE) {
            seen_[var(w.blocker)] = SEEN_BINARY_IMPLIED;
            ++found;
        }
    }
    if (found == 0) {
        return;
    }
    std::size_t n = learnt.size();
    for (std::size_t i = 1; i < n;) {
        if (seen_[var(learnt[i])] == SEEN_BINARY_IMPLIED) {
            std::swap(learnt[i], learnt[n - 1]);
            --n;
        } else {
            ++i;
        }
    }
    learnt.resize(n);
}

// Moves the literal with the highest level after slot 0 to slot 1 and returns that level: levels
// 7, 2, 5, 3 become 7, 5, 2, 3 and give 5. After going back there, slot 0 is unassigned and the
// others are still false, so slot 0 can be enqueued. A unit clause gives 0.
int DpllSolver::place_backjump_literal(std::vector<Lit>& learnt)
{
    if (learnt.size() == 1) {
        return 0;
    }
    std::size_t max_i = 1;
    for (std::size_t i = 2; i < learnt.size(); ++i) {
        if (levels_[var(learnt[i])] > levels_[var(learnt[max_i])]) {
            max_i = i;
        }
    }
    std::swap(learnt[1], learnt[max_i]);
    return levels_[var(learnt[1])];
}

void DpllSolver::clear_analysis_marks()
{
    for (Lit l : analyze_toclear_) {
        seen_[var(l)] = SEEN_CLEAR;
    }
}

bool DpllSolver::asserting_at(std::vector<Lit> const& learnt, int btlevel) const
{
    int dl = decision_level();
    if (learnt.empty() || levels_[var(learnt[0])] != dl || (learnt.size() > 1 && levels_[var(learnt[1])] != btlevel)) {
        return false;
    }
    for (std::size_t i = 0; i < learnt.size(); ++i) {
        if (!is_false(learnt[i]) || (i > 0 && levels_[var(learnt[i])] >= dl)) {
            return false;
        }
    }
    return true;
}

void DpllSolver::finish_learnt_proof(BooleanResolutionChain* chain)
{
    // An empty chain is replaced by its first proof, which is retained before the chain that
    // refers to it is released.
    if (chain->chain.empty()) {
        learnt_proof_ = chain->first;
        if (learnt_proof_ != nullptr) {
            learnt_proof_->retain();
        }
        proof::Proof::release(chain);
    } else {
        learnt_proof_ = chain;
    }
}

// The order matters: minimisation reads the marks left by derive_first_uip, the proof needs the
// list of dropped literals, and the marks are cleared after both. minimize_binary is not run with
// a proof, since its resolutions are not added to the chain.
void DpllSolver::analyze(Clause* conflict, std::vector<Lit>& learnt, int& btlevel)
{
    BooleanResolutionChain* chain = nullptr;
    Lit uip = derive_first_uip(conflict, learnt, chain);
    minimize_learnt(learnt);
    if (proof_logging_) {
        chain_minimized_reasons(chain, learnt);
    }
    if (config_->glucose_learnt_minimization && !proof_logging_ && learnt.size() <= 30) {
        minimize_binary(learnt, uip);
    }
    btlevel = place_backjump_literal(learnt);
    clear_analysis_marks();
    BRON_ASSERT(analysis_marks_clear());
    if (proof_logging_) {
        finish_learnt_proof(chain);
    }
}

bool DpllSolver::analysis_marks_clear() const
{
    // Analysis marks only assigned variables.
    return std::all_of(trail_.begin(), trail_.end(), [this](Lit l) { return seen_[var(l)] == SEEN_CLEAR; });
}

void DpllSolver::LbdQueue::push(std::uint32_t v)
{
    if (capacity == 0) {
        return;
    }
    // When full, the oldest value leaves the sum first. With capacity 3, pushing 4, 2, 6, 3 gives
    // the sum 12 and then 12 - 4 + 3 = 11.
    if (count == capacity) {
        sum -= buf[read];
        read = (read + 1) % capacity;
    } else {
        ++count;
    }
    sum += v;
    buf[write] = v;
    write = (write + 1) % capacity;
}

// Uses up one reference to conflict on each path. Returns false when the conflict holds at level
// 0, where there is nothing left to undo; otherwise the trail is shortened and the asserted
// literal is enqueued.
bool DpllSolver::backjump_and_learn(Clause* conflict)
{
    // The first two literals are taken to have the highest levels. A conflict that lies wholly
    // below the current level is moved to its own level first, because analysis needs a literal of
    // the current level to start from.
    int lv = conflict->size() > 0 ? levels_[var((*conflict)[0])] : 0;
    if (conflict->size() > 1 && levels_[var((*conflict)[1])] > lv) {
        lv = levels_[var((*conflict)[1])];
    }
    if (lv < decision_level()) {
        cancel_until(static_cast<unsigned long>(lv < 0 ? 0 : lv));
        if (conflict->size() > 0) {
            sortimpl::sort(conflict->begin(), conflict->size(), TheoryClauseLitLess{this});
        }
    }
    ++stats_.conflicts;
    ++solve_conflicts_;
    if (decision_level() == 0) {
        build_toplevel_conflict_proof(conflict);
        dpll::release(conflict);
        unsat_marker_ = 0;
        return false;
    }
    // A unit conflict needs no analysis: its literal is false above level 0, and going back to the
    // root lets it be enqueued as a fact.
    if (conflict->size() == 1) {
        if (log_on(3)) {
            log_begin() << "unit conflict, backtracking to level zero";
            log_end();
        }
        cancel_until(0);
        Lit l = (*conflict)[0];
        if (proof_logging_) {
            // Every one-literal conflict is also held by a list (unit proof
            // clauses or problem clauses), which keeps it alive as a reason.
            enqueue(l, conflict);
        } else {
            enqueue(l, nullptr);
        }
        agility_update(var(l));
        dpll::release(conflict);
        return true;
    }
    learnt_clause_.clear();
    int btlevel = 0;
    analyze(conflict, learnt_clause_, btlevel);
    BRON_ASSERT(asserting_at(learnt_clause_, btlevel));
    // The levels have to be counted before cancel_until takes literals off the trail.
    std::uint32_t lbd = static_cast<std::uint32_t>(count_levels(learnt_clause_.data(), learnt_clause_.size(), -1));
    if (config_->glucose_var_activity) {
        for (Lit q : glucose_last_level_) {
            Clause* r = reasons_[var(q)];
            if (r != nullptr && r->lbd() < lbd) {
                var_bump_activity(var(q));
            }
        }
        glucose_last_level_.clear();
    }
    cancel_until(static_cast<unsigned long>(btlevel));
    if (log_on(3)) {
        log_begin() << "backtracking to level " << btlevel;
        log_end();
        log_begin() << "learnt clause: " << dpll::outlits{learnt_clause_};
        log_end();
    }
    if (restart_strategy_ == 3) {
        lbd_queue_.push(lbd);
        restart_limit_ += lbd;
    }
    Lit asserting = learnt_clause_[0];
    if (!proof_logging_) {
        if (learnt_clause_.size() == 1) {
            if (!allsat_ || !config_->allsat_minimize_model) {
                enqueue(asserting, nullptr);
            } else {
                Clause* c = new_clause(learnt_clause_, true);
                learnts_.push_back(c);
                enqueue(asserting, c);
            }
        } else {
            Clause* c = new_clause(learnt_clause_, true);
            c->set_lbd(lbd);
            learnts_.push_back(c);
            attach_clause(*c);
            cla_bump_activity(*c);
            enqueue(asserting, c);
        }
    } else {
        Clause* c = new_clause(learnt_clause_, true);
        c->set_lbd(lbd);
        if (learnt_clause_.size() == 1) {
            unit_proof_clauses_.push_back(c);
        } else {
            learnts_.push_back(c);
            attach_clause(*c);
            cla_bump_activity(*c);
        }
        enqueue(asserting, c);
        proof::Proof*& slot = proofs_[c->id()];
        proof::Proof::release(slot);
        slot = learnt_proof_;
        learnt_proof_ = nullptr;
    }
    agility_update(var(asserting));
    // Changes the increments instead of each activity: with factors above 1, later bumps outweigh
    // older ones, and the bump methods rescale when the numbers grow too large.
    var_inc_ *= config_->var_decay;
    cla_inc_ *= config_->clause_decay;
    dpll::release(conflict);
    return true;
}

void DpllSolver::analyze_final(Lit p, std::vector<Lit>& out)
{
    hsh::HashSet<int> const& labels = btpoint_vars_;
    out.clear();
    if (labels.count(var(p)) == 0) {
        out.push_back(p);
    }
    if (decision_level() == 0) {
        return;
    }
    seen_[var(p)] = SEEN_IN_CLAUSE;
    trace_final(out);
    // trace_final clears marks just above the root, and p may lie below that.
    seen_[var(p)] = SEEN_CLEAR;
}

void DpllSolver::analyze_final(Clause const& c, std::vector<Lit>& out)
{
    // No literal of c is an assumption itself: each is false by the
    // assumptions and facts behind it, which the walk finds.
    out.clear();
    if (decision_level() == 0) {
        return;
    }
    for (Lit l : c) {
        // Root literals hold without assumptions, and the walk would not reach them to clear their
        // marks.
        if (levels_[var(l)] > 0) {
            seen_[var(l)] = SEEN_IN_CLAUSE;
        }
    }
    trace_final(out);
}

// Walks from the end of the trail down to the first decision, swapping marked literals for the
// literals of their reasons. What has no reason and opens a level ends up negated in out, unless
// its variable is in btpoint_vars_. Marks are cleared on the way, so seen_ needs no cleanup for
// the literals visited.
void DpllSolver::trace_final(std::vector<Lit>& out)
{
    hsh::HashSet<int> const& labels = btpoint_vars_;
    for (int t = static_cast<int>(trail_.size()) - 1; t >= trail_lim_[0]; --t) {
        int x = var(trail_[t]);
        if (!seen_[x]) {
            continue;
        }
        Clause* r = reasons_[x];
        if (r == theory_reason_marker_) {
            // Theory reasons are fetched from the newest literal down, unmarked ones included,
            // before the one at t. They are stored in reasons_, so a later step does not fetch
            // them again.
            for (int s = static_cast<int>(trail_.size()) - 1; s > t; --s) {
                if (reasons_[var(trail_[s])] == theory_reason_marker_) {
                    Clause* e = get_theory_reason(trail_[s], true);
                    reasons_[var(trail_[s])] = e;
                }
            }
            r = get_theory_reason(trail_[t], true);
            reasons_[x] = r;
        }
        if (r == nullptr) {
            bool first_of_level = t == 0 || levels_[var(trail_[t - 1])] != levels_[x];
            // A literal without reason that is not the first of its level is a
            // unit fact enqueued without a clause: it needs no assumption.
            if (first_of_level && labels.count(x) == 0) {
                out.push_back(neg(trail_[t]));
                if (proof_logging_) {
                    create_assumption_proof(trail_[t]);
                }
            }
        } else {
            order_binary(*r, x);
            for (std::uint32_t k = 1; k < r->size(); ++k) {
                int w = var((*r)[k]);
                if (levels_[w] > 0) {
                    seen_[w] = SEEN_IN_CLAUSE;
                }
            }
        }
        seen_[x] = SEEN_CLEAR;
    }
}

// Resolves the conflict with the reasons of its literals, latest first, down to the start of the
// trail, and keeps the chain as the proof of unsatisfiability. With just store_tlemmas set no
// chain is built, but the walk still fetches the theory reasons it meets.
void DpllSolver::build_toplevel_conflict_proof(Clause* conflict)
{
    if (!proof_logging_ && !config_->store_tlemmas) {
        return;
    }
    std::vector<Lit> remembered;
    if (proof_logging_) {
        // Labels without a reason get a unit clause for the time of the walk, so that the chain
        // can resolve them away; the end of this method takes it back.
        for (Lit label : btpoint_labels_) {
            if (reasons_[var(label)] == nullptr) {
                create_assumption_proof(label);
                remembered.push_back(label);
            }
        }
    }
    std::vector<char> mark(assigns_.size(), 0);
    BooleanResolutionChain* chain = nullptr;
    Clause* c = conflict;
    int position = static_cast<int>(trail_.size()) - 1;
    bool first = true;
    while (true) {
        if (c != nullptr) {
            if (first) {
                for (Lit l : *c) {
                    mark[var(l)] = 1;
                }
                if (proof_logging_) {
                    proof::Proof* start = get_proof_of(c);
                    if (start != nullptr) {
                        start->retain();
                    }
                    chain = new BooleanResolutionChain(start);
                }
            } else {
                // position was moved on after the last literal was picked, so that literal is at
                // position + 1.
                order_binary(*c, var(trail_[position + 1]));
                for (std::uint32_t k = 1; k < c->size(); ++k) {
                    mark[var((*c)[k])] = 1;
                }
            }
        }
        first = false;
        while (position >= 0 && !mark[var(trail_[position])]) {
            --position;
        }
        if (position < 0) {
            break;
        }
        Lit p = trail_[position];
        mark[var(p)] = 0;
        c = reasons_[var(p)];
        if (c == theory_reason_marker_) {
            c = get_theory_reason(p, true);
            reasons_[var(p)] = c;
        }
        if (c != nullptr && proof_logging_) {
            proof::Proof* pr = get_proof_of(c);
            if (pr != nullptr) {
                pr->retain();
                chain->add_to_chain(p, pr);
            }
        }
        // The first literal on the trail has none before it that its reason could bring in.
        if (position == 0) {
            break;
        }
        --position;
    }
    if (proof_logging_) {
        proof::Proof::release(unsat_proof_);
        unsat_proof_simplified_ = false;
        unsat_proof_ = chain;
        // Goes newest first, to match pop_back on unit_proof_clauses_. The proof is deleted before
        // the last reference to its clause is dropped.
        for (std::size_t k = remembered.size(); k-- > 0;) {
            int v = var(remembered[k]);
            Clause* u = reasons_[v];
            unit_proof_clauses_.pop_back();
            reasons_[v] = nullptr;
            delete_proof(u);
            dpll::release(u);
        }
    }
}

void DpllSolver::build_toplevel_conflict_proof(Lit l)
{
    Clause* c = new_clause(std::vector<Lit>{l}, false);
    if (proof_logging_) {
        unit_proof_clauses_.push_back(c);
        c->retain();
        proof::Proof*& slot = proofs_[c->id()];
        proof::Proof::release(slot);
        slot = new AssumptionHyp(c);
    }
    build_toplevel_conflict_proof(c);
    if (!proof_logging_) {
        dpll::release(c);
    }
}

// Makes l resolvable: a new unit clause is stored as its reason, with an assumption as its proof.
// The clause's two references belong to unit_proof_clauses_ and to the proof.
void DpllSolver::create_assumption_proof(Lit l)
{
    Clause* c = new_clause(std::vector<Lit>{l}, false);
    unit_proof_clauses_.push_back(c);
    c->retain();
    proof::Proof*& slot = proofs_[c->id()];
    proof::Proof::release(slot);
    slot = new AssumptionHyp(c);
    reasons_[var(l)] = c;
}

} // namespace bron
