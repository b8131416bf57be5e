// Clause addition, watched-literal propagation and backtracking.
#include <algorithm>
#include <functional>

#include "dpll/dpll_proof.h"
#include "dpll/dpll_solver.h"
#include "foundation/check.h"
#include "foundation/sort.h"
#include "dpll/ghost_filter.h"
#include "theory/theory_manager.h"

namespace bron {

using dpll::Clause;
using dpll::Lit;

using dpll::neg;
using dpll::sign;
using dpll::var;

// Clauses enter through add_clause_inplace, which hands them to do_add_clause at or below the
// backtrack-point levels; during search it stores them itself and queues those that are already
// unit or false. enqueue writes assignments to the trail, and propagate reads them from qhead_ on,
// walking the watch lists that attach_clause fills. cancel_until cuts the trail back and pulls
// both queue heads with it. add_pending_units later settles the queued clauses at the root.
// Unsatisfiability is recorded in unsat_marker_, and the first two literals of an attached clause
// are always its watched ones.
bool DpllSolver::TheoryClauseLitLess::operator()(Lit x, Lit y) const
{
    // Unassigned literals first; then by trail position, latest first. Equal
    // positions (only unassigned ones) fall back to the literal code. This is
    // a total order, so mixed true and false literals also sort by recency,
    // which keeps the first two positions valid watches.
    bool ux = s->is_unassigned(x);
    bool uy = s->is_unassigned(y);
    if (ux != uy) {
        return ux;
    }
    int px = s->trail_pos_[var(x)];
    int py = s->trail_pos_[var(y)];
    if (px != py) {
        return px > py;
    }
    return x < y;
}

void DpllSolver::unchecked_enqueue(Lit l, Clause* reason)
{
    enqueue(l, reason);
}

// Only records that l is true; its consequences follow when propagate() reaches it on the trail.
// The reason is stored without taking a reference, so the clause must stay alive for as long as
// the assignment stands.
void DpllSolver::enqueue(Lit l, Clause* reason)
{
    int v = var(l);
    // The assignment of an eliminated variable is dropped silently, so a caller cannot assume the
    // variable has a value afterwards.
    if (preprocessor_ != nullptr && pp_skip_enqueue(v)) {
        return;
    }
    // A variable is assigned once per branch; the trail records each assignment at its level.
    BRON_ASSERT(assigns_[v] == l_Undef);
    // Analysis resolves on a reason's other literals: they must be the false ones.
    BRON_ASSERT(reason == nullptr || reason == theory_reason_marker_ || implies(*reason, l));
    // True is 0 and false is 1, so the sign bit of the literal is the variable's value: a negated
    // literal has sign 1 and stores false.
    assigns_[v] = static_cast<lbool>(sign(l));
    levels_[v] = decision_level();
    reasons_[v] = reason;
    trail_pos_[v] = static_cast<int>(trail_.size());
    trail_.push_back(l);
}

bool DpllSolver::implies(Clause const& reason, Lit l) const
{
    std::uint32_t n = reason.size();
    // propagate() does not reorder a binary clause when it implies a literal, so l may stand
    // second there. In longer clauses the implied literal must be first.
    std::uint32_t first = n == 2 && reason[1] == l ? 1 : 0;
    if (n == 0 || reason[first] != l) {
        return false;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        if (i != first && !is_false(reason[i])) {
            return false;
        }
    }
    return true;
}

// A decaying average of how often assignments differ from the saved phase. With a decay of 0.9, an
// agility of 0.5 becomes 0.45 when the phase is repeated and 0.55 when it flips. It reads the new
// value, so it has to run after enqueue().
void DpllSolver::agility_update(int v)
{
    if (restart_strategy_ != 2) {
        return;
    }
    double decay = config_->restart_agility_decay;
    agility_ *= decay;
    if (assigns_[v] != polarity_[v]) {
        agility_ += 1 - decay;
    }
}

void DpllSolver::attach_clause(Clause& c)
{
    // Units live on the trail, not in the watch lists.
    BRON_ASSERT(c.size() >= 2 && c[0] != c[1]);
    // The low bit of the address marks a binary clause, which works because clause blocks are
    // aligned to whole words. For such a clause the blocker is the entire rest of the clause.
    std::uintptr_t ref = reinterpret_cast<std::uintptr_t>(&c) | (c.size() == 2 ? 1u : 0u);
    // A watch is filed under the negation of the watched literal, so the list indexed by p holds
    // exactly the watches that break when p becomes true.
    watches_[neg(c[0])].push_back(Watch{c[1], ref});
    watches_[neg(c[1])].push_back(Watch{c[0], ref});
    if (c.learnt()) {
        learnt_literals_ += c.size();
    } else {
        problem_literals_ += c.size();
    }
}

// Searches only the lists of c[0] and c[1], so the literals must not have been reordered across
// those positions since the clause was attached. The literal counters go down whether or not a
// watch was found.
void DpllSolver::detach_clause(Clause& c)
{
    for (int k = 0; k < 2; ++k) {
        ReallocVector<Watch>& ws = watches_[neg(c[k])];
        std::size_t n = ws.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (ws[i].clause() == &c) {
                for (std::size_t j = i + 1; j < n; ++j) {
                    ws[j - 1] = ws[j];
                }
                ws.pop_back();
                break;
            }
        }
    }
    if (c.learnt()) {
        learnt_literals_ -= c.size();
        if (c.theory()) {
            // attach_clause() does not raise this counter, so whoever attaches a learnt theory
            // clause has to do it.
            --attached_learnt_theory_clauses_;
        }
    } else {
        problem_literals_ -= c.size();
    }
}

// Batch form of detach_clause(): every affected list is swept once, however many of the clauses it
// holds. The clauses themselves are neither released nor changed.
void DpllSolver::detach_clauses(std::vector<Clause*> const& cs)
{
    std::vector<Clause*> gone;
    std::vector<Lit> lists;
    std::vector<char> listed(watches_.size(), 0);
    for (Clause* c : cs) {
        if (c->size() < 2) {
            continue;
        }
        gone.push_back(c);
        for (int k = 0; k < 2; ++k) {
            Lit w = neg((*c)[k]);
            if (listed[w] == 0) {
                listed[w] = 1;
                lists.push_back(w);
            }
        }
        if (c->learnt()) {
            learnt_literals_ -= c->size();
            if (c->theory()) {
                --attached_learnt_theory_clauses_;
            }
        } else {
            problem_literals_ -= c->size();
        }
    }
    // Sorted by address so that the sweep can look up each watch's clause by binary search.
    std::sort(gone.begin(), gone.end());
    for (Lit w : lists) {
        ReallocVector<Watch>& ws = watches_[w];
        Watch* j = ws.begin();
        for (Watch* i = ws.begin(); i != ws.end(); ++i) {
            if (!std::binary_search(gone.begin(), gone.end(), i->clause())) {
                *j++ = *i;
            }
        }
        ws.shrink(static_cast<std::size_t>(j - ws.begin()));
    }
}

// Changes lits in place. A null result is not a failure: the clause may have been a tautology,
// already true, or a unit kept only on the trail. Unsatisfiability found by do_add_clause() shows
// in unsat_marker_, since its return value is not passed on.
Clause* DpllSolver::add_clause_inplace(std::vector<Lit>& lits, bool theory_flag, bool ghost_flag)
{
    for (Lit l : lits) {
        if (l < 0 || var(l) >= next_var()) {
            throw Exception("invalid literal in clause: ") << l;
        }
    }
    if (log_on(3)) {
        log_begin() << "adding clause (size " << lits.size() << "): " << dpll::outlits{lits};
        log_end();
    }
    if (decision_level() > num_btpoints()) {
        // Clauses told during search (words with bits in common bit-blasted) may
        // repeat a literal or hold both signs of one: the watches need two
        // distinct literals, and a tautology is no clause.
        sortimpl::sort(lits.data(), lits.size(), std::less<Lit>());
        std::size_t j = 0;
        for (std::size_t i = 0; i < lits.size(); ++i) {
            // The two literals of a variable have neighbouring codes, so sorting brings them
            // together. With codes 7, 6, 6 the order becomes 6, 6, 7: the second 6 is skipped as a
            // repeat, then 7 is the negation of the kept 6 and the clause is given up.
            if (j > 0 && lits[i] == neg(lits[j - 1])) {
                return nullptr;
            }
            if (j == 0 || lits[i] != lits[j - 1]) {
                lits[j++] = lits[i];
            }
        }
        lits.resize(j);
    }
    if (!btpoint_labels_.empty()) {
        // Ties the clause to the innermost backtrack point: {a} under label b is stored as {a, not
        // b}, which demands nothing once b is no longer assumed.
        lits.push_back(neg(btpoint_labels_.back()));
    }
    Clause* out = nullptr;
    if (decision_level() <= num_btpoints()) {
        do_add_clause(lits, out, !theory_flag);
    } else if (lits.empty()) {
        // Only possible without backtrack points: a conflict independent of
        // the search. It waits as a pending clause, which fails at once.
        out = new_clause(lits, false);
        clauses_.push_back(out);
        pend(out);
    } else if (lits.size() == 1) {
        // A unit has no second literal to watch, and asserting it at the current level would lose
        // it on backtracking. It waits for add_pending_units() at the root.
        out = new_clause(lits, false);
        pend(out);
        clauses_.push_back(out);
    } else {
        // Puts the literals that become free first on backtracking into the watched positions. If
        // b is open, c was falsified at trail position 9 and a at 5, the order is b, c, a.
        sortimpl::sort(lits.data(), lits.size(), TheoryClauseLitLess{this});
        out = new_clause(lits, false);
        attach_clause(*out);
        clauses_.push_back(out);
        // The watches will not report a clause that is unit or false on arrival. It is queued if
        // no literal is open, or if lits[0] alone is open and all others are false. A queued
        // clause may also turn out to be true; add_pending_units() sorts that out.
        bool pending = !is_unassigned(lits[0]);
        if (!pending && !is_unassigned(lits[1])) {
            pending = true;
            for (std::size_t i = 1; i < lits.size(); ++i) {
                if (!is_false(lits[i])) {
                    pending = false;
                    break;
                }
            }
        }
        if (pending) {
            pend(out);
        }
    }
    if (out != nullptr && proof_logging_ && decision_level() > num_btpoints()) {
        // Clauses stored during search serve as reasons later: they need a
        // hypothesis node, or resolution chains would get null premises.
        store_hyp_proof(out);
    }
    if (out != nullptr) {
        if (!btpoint_labels_.empty() && preprocessor_ != nullptr) {
            out->set_guard(var(btpoint_labels_.back()));
        }
        if (theory_flag) {
            out->set_theory(true);
        }
        if (ghost_flag && ghost_filter_ != nullptr) {
            ghost_filter_->tell_clause(out);
        }
        if (preprocessor_ != nullptr) {
            pp_tell_clause(out);
        }
    }
    return out;
}

bool DpllSolver::do_add_clause(std::vector<Lit>& lits)
{
    Clause* out = nullptr;
    return do_add_clause(lits, out, true);
}

// Returns false exactly when the clause set is known to be unsatisfiable. On true, out may still
// be null, because a satisfied clause, a tautology or a simplified unit is not stored.
bool DpllSolver::do_add_clause(std::vector<Lit>& lits, Clause*& out, bool simplify)
{
    // False literals may be cut out only when they are false for good, hence level 0 alone. With
    // proof logging the clause has to keep them, since the proof starts from the clause as given.
    simplify = simplify && !proof_logging_ && decision_level() == 0 &&
               (config_->parent == nullptr || config_->parent->unsat_core_generation == 0);
    if (unsat_marker_ >= 0) {
        return false;
    }
    sortimpl::sort(lits.data(), lits.size(), std::less<Lit>());
    Lit prev = dpll::lit_Undef;
    std::size_t j = 0;
    for (std::size_t i = 0; i < lits.size(); ++i) {
        Lit l = lits[i];
        int t = tv(l);
        // At this point a literal that is already true makes the clause redundant, and l next to
        // its negation makes it a tautology.
        if (t == 0 || l == neg(prev)) {
            return true;
        }
        if ((simplify && t == 1) || l == prev) {
            continue;
        }
        lits[j++] = l;
        prev = l;
    }
    lits.resize(j);
    if (lits.empty()) {
        // The marker holds the number of backtrack points open when the conflict was found, with
        // -1 meaning none is known.
        unsat_marker_ = num_btpoints();
        return false;
    }
    Clause* conflict = nullptr;
    // conflict may point to out, which is only borrowed, or to a clause from propagate(), which
    // comes with a reference. Only the second may be released at the end.
    bool conflict_owned = false;
    if (lits.size() == 1) {
        Lit l = lits[0];
        Clause* reason = nullptr;
        // Otherwise the unit lives on the trail alone and out stays null. Only proof logging makes
        // the stored clause the reason as well.
        if (proof_logging_ || !simplify_problem_clauses_) {
            out = new_clause(lits, false);
            clauses_.push_back(out);
            if (proof_logging_) {
                reason = out;
            }
        }
        if (is_false(l)) {
            unsat_marker_ = num_btpoints();
            if (out == nullptr) {
                return false;
            }
            conflict = out;
        } else {
            enqueue(l, reason);
            conflict = propagate();
            conflict_owned = conflict != nullptr;
        }
    } else {
        // Without simplification false literals remain, so literals that are not false are moved
        // into the watched positions. With f and g false, [f, g, a, b] becomes [a, g, f, b] and
        // then [a, b, f, g].
        if (!simplify) {
            for (int w = 0; w < 2; ++w) {
                if (is_false(lits[w])) {
                    for (std::size_t k = w + 1; k < lits.size(); ++k) {
                        if (!is_false(lits[k])) {
                            std::swap(lits[w], lits[k]);
                            break;
                        }
                    }
                }
            }
        }
        // The swaps found nothing better for the first position, so every literal is false and the
        // clause is itself the conflict.
        if (is_false(lits[0]) && is_false(lits[1])) {
            out = new_clause(lits, false);
            if (proof_logging_) {
                store_hyp_proof(out);
            }
            build_toplevel_conflict_proof(out);
            clauses_.push_back(out);
            attach_clause(*out);
            unsat_marker_ = num_btpoints();
            return false;
        }
        if (is_false(lits[0])) {
            std::swap(lits[0], lits[1]);
        }
        out = new_clause(lits, false);
        clauses_.push_back(out);
        attach_clause(*out);
        // A false second watch means no other open literal was left to swap in, so the clause is
        // unit and implies lits[0].
        if (is_false(lits[1])) {
            enqueue(lits[0], out);
            conflict = propagate();
            conflict_owned = conflict != nullptr;
        }
    }
    if (conflict_owned) {
        unsat_marker_ = num_btpoints();
    }
    // Must come before the conflict proof below, which may resolve with this clause.
    if (proof_logging_ && out != nullptr) {
        store_hyp_proof(out);
    }
    if (unsat_marker_ >= 0) {
        build_toplevel_conflict_proof(conflict);
    }
    if (conflict_owned) {
        // propagate() handed us a reference to the conflict.
        dpll::release(conflict);
    }
    return unsat_marker_ == -1;
}

void DpllSolver::pend(Clause* c)
{
    // The queue holds a reference of its own, which lets add_pending_units() recognise a clause
    // that everyone else has dropped.
    c->retain();
    pending_.push_back(c);
}

void DpllSolver::drop_pending()
{
    release_all(pending_);
}

// Undoes every level, then asserts the queued clauses that are unit at the root. It only enqueues,
// so the consequences wait for the next propagate(). False means that a queued clause is false at
// the root.
bool DpllSolver::add_pending_units()
{
    cancel_until(0);
    for (Clause* c : pending_) {
        // Only the queue still holds it: the clause left the formula while
        // it waited (an elimination undone, a reduced learnt), and what
        // replaced it is checked on its own. It must not become a reason.
        if (c->refcount() == 1) {
            continue;
        }
        std::size_t n = c->size();
        // An empty clause never enters the loop and so counts as all false. Assignments made
        // earlier in this pass count too: with {a} and {not a} queued, the first assigns a and the
        // second is then found false.
        bool all_false = true;
        for (std::size_t i = 0; i < n && all_false; ++i) {
            all_false = is_false((*c)[i]);
        }
        if (all_false) {
            build_toplevel_conflict_proof(c);
            // The conflict was found at level 0, so it depends on no backtrack point.
            unsat_marker_ = 0;
            drop_pending();
            return false;
        }
        Lit l = (*c)[0];
        if (n == 1) {
            if (is_unassigned(l)) {
                enqueue(l, proof_logging_ ? c : nullptr);
            }
            continue;
        }
        // The clause was unit or false only under the assignments just undone, or it is true. Its
        // watches take care of it from here.
        if (!unit_literal_first(*c)) {
            continue;
        }
        enqueue((*c)[0], c);
    }
    drop_pending();
    return true;
}

// Returns true only if exactly one literal is open and all others are false, and then moves that
// literal to the front, where a reason needs it. In any other case the clause is left untouched.
bool DpllSolver::unit_literal_first(Clause& c)
{
    std::size_t n = c.size();
    std::size_t open = n;
    for (std::size_t i = 0; i < n; ++i) {
        if (is_unassigned(c[i])) {
            if (open != n) {
                return false;
            }
            open = i;
        } else if (!is_false(c[i])) {
            return false;
        }
    }
    if (open == n) {
        return false;
    }
    if (open != 0) {
        // Watches are filed by the literals in positions 0 and 1, so a swap needs a detach before
        // and an attach after. A clause that is not attached must skip both, or the literal
        // counters would drift.
        bool watched = false;
        for (Watch const& w : watches_[neg(c[0])]) {
            watched = watched || w.clause() == &c;
        }
        if (watched) {
            detach_clause(c);
        }
        std::swap(c[0], c[open]);
        if (watched) {
            attach_clause(c);
        }
    }
    return true;
}

// Returns null once the queue is empty, or a conflict clause carrying a reference that the caller
// must release.
Clause* DpllSolver::propagate()
{
    enqueue_theory_implications();
    Clause* confl = nullptr;
    std::uint64_t props = 0;
    std::uint64_t visits = 0;
    std::uint64_t bin_visits = 0;
    // Propagation assigns but never adds variables or literals, so these
    // arrays stay where they are for the whole walk.
    lbool const* const assigns = assigns_.data();
    ReallocVector<Watch>* const lists = watches_.data();
    auto truth = [assigns](Lit l) { return dpll::sign(l) ^ assigns[dpll::var(l)]; };
    while (qhead_ < trail_.size()) {
        Lit p = trail_[qhead_++];
        Lit false_lit = neg(p);
        ReallocVector<Watch>& ws = lists[p];
        Watch* i = ws.begin();
        // i reads and j writes within the same list, so the watches that stay are packed together
        // as the walk goes on.
        Watch* j = i;
        Watch* const end = ws.end();
        while (i != end) {
            // Clause blocks lie apart in memory and reading them is most of
            // the walk's time: the block two watches ahead is fetched while
            // this one is handled.
            if (end - i > 2) {
                __builtin_prefetch(i[2].clause());
            }
            Lit blocker = i->blocker;
            int bt = truth(blocker);
            // A true blocker satisfies the clause, so its block need not be read at all.
            if (bt == 0) {
                *j++ = *i++;
                continue;
            }
            if (i->binary()) {
                ++visits;
                ++bin_visits;
                Clause* c = i->clause();
                *j++ = *i++;
                // The blocker is the only other literal: if false the clause is a conflict, and if
                // open it is implied.
                if (bt == 1) {
                    c->retain();
                    // Ends propagation for this trail; cancel_until() lowers the head again.
                    qhead_ = trail_.size();
                    if ((*c)[0] == false_lit) {
                        std::swap((*c)[0], (*c)[1]);
                    }
                    // The unread watches have to be carried over, or the shrink below would cut
                    // them off.
                    while (i != end) {
                        *j++ = *i++;
                    }
                    confl = c;
                    break;
                }
                enqueue(blocker, c);
                agility_update(var(blocker));
                continue;
            }
            Clause& c = *i->clause();
            Lit* lits = c.lits();
            // Puts the falsified watch second, so that lits[0] is the other watch and already
            // stands where an implied literal must be.
            if (lits[0] == false_lit) {
                lits[0] = lits[1];
                lits[1] = false_lit;
            }
            Lit first = lits[0];
            int ft = truth(first);
            if (first != blocker && ft == 0) {
                i->blocker = first;
                *j++ = *i++;
                continue;
            }
            ++visits;
            Lit* const lend = lits + c.size();
            Lit* k = lits + 2;
            // Looks for any literal that is not false to take over the watch. If a and b are
            // watched, b has become false and c is open, [a, b, c] becomes [a, c, b] and the watch
            // moves to c.
            while (k != lend && truth(*k) == 1) {
                ++k;
            }
            if (k != lend) {
                lits[1] = *k;
                *k = false_lit;
                // The new watch is not false while false_lit is, so this is never the list being
                // walked, and i, j and end remain valid.
                lists[neg(lits[1])].push_back(Watch{first, i->cref});
                ++i;
                continue;
            }
            *j++ = *i++;
            if (ft == 1) {
                c.retain();
                qhead_ = trail_.size();
                while (i != end) {
                    *j++ = *i++;
                }
                confl = &c;
                break;
            }
            enqueue(first, &c);
            agility_update(var(first));
        }
        ws.shrink(static_cast<std::size_t>(j - ws.begin()));
        ++props;
        if (confl != nullptr) {
            break;
        }
    }
    stats_.propagations += props;
    solve_propagations_ += props;
    stats_.watched_clauses_visited += visits;
    stats_.binary_watched_clauses_visited += bin_visits;
    simp_db_props_ -= static_cast<std::int64_t>(props);
    return confl;
}

// Must be called before the decision is enqueued, so that the decision becomes the first literal
// of its level. The saved theory head lets cancel_until() put the theory queue back.
void DpllSolver::new_decision_level()
{
    if (theory_manager_ != nullptr) {
        theory_manager_->new_decision_level();
        theory_qhead_stack_.push_back(static_cast<int>(theory_qhead_));
    }
    trail_lim_.push_back(static_cast<int>(trail_.size()));
    // The propagation and theory queues never run past the trail. Literals may
    // still wait in them: units a pop asserted, then a push decided a label over.
    BRON_ASSERT(qhead_ <= trail_.size() && theory_qhead_ <= trail_.size());
}

// Keeps the assignments up to and including the given level. With trail_lim_ at 3, 7, 10 and level
// 1, positions 7 and above are undone. If the level is not below the current one, no assignment
// changes, but the deferred variables still return to the heap.
void DpllSolver::cancel_until(unsigned long level)
{
    long dl = decision_level();
    if (theory_manager_ != nullptr) {
        long d = dl - static_cast<long>(level);
        for (long k = 0; k < d && theory_qhead_stack_.size() > 1; ++k) {
            theory_qhead_ = static_cast<std::size_t>(theory_qhead_stack_.back());
            theory_qhead_stack_.pop_back();
        }
        theory_manager_->cancel_until(static_cast<int>(level));
    }
    if (static_cast<long>(level) < dl) {
        int mode = config_->branching_cache_phase;
        int last_start = trail_lim_.back();
        int stop = trail_lim_[level];
        for (int t = static_cast<int>(trail_.size()) - 1; t >= stop; --t) {
            int v = var(trail_[t]);
            // Mode 2 saves the phase of each undone variable. Mode 1 saves only those after the
            // first literal of the topmost level: if that level starts at 10, from position 11 on.
            // A stored 4 is replaced by the initial phase instead of the value.
            if (mode == 2 || (mode == 1 && t > last_start)) {
                polarity_[v] = polarity_[v] == 4 ? initial_phase() : assigns_[v];
            }
            assigns_[v] = l_Undef;
            trail_pos_[v] = -1;
            reasons_[v] = nullptr;
            // Eliminated variables are kept out of the heap, so the search does not pick them as
            // decisions.
            if ((preprocessor_ == nullptr || !pp_has_been_eliminated(v)) && decision_[v] && !order_heap_.in_heap(v)) {
                order_heap_.insert(v);
            }
        }
        // Literals below the new level that were never propagated (units a
        // pop asserted, then a push decided a label over them) stay queued.
        qhead_ = std::min(qhead_, static_cast<std::size_t>(stop));
        trail_.resize(static_cast<std::size_t>(stop));
        trail_lim_.resize(level);
        // What stays on the trail was assigned at the kept levels.
        BRON_ASSERT(trail_.empty() || levels_[var(trail_.back())] <= static_cast<int>(level));
        if (theory_qhead_ > trail_.size()) {
            theory_qhead_ = trail_.size();
        }
    }
    for (int v : deferred_heap_vars_) {
        if (!order_heap_.in_heap(v) && decision_[v]) {
            order_heap_.insert(v);
        }
    }
    deferred_heap_vars_.clear();
}

// Returns true if the clause was let go, after which the caller may not use it without a reference
// of its own. False means it was kept and is attached again.
bool DpllSolver::remove_clause(Clause& c, bool retract_from_theory)
{
    if (c.size() >= 2) {
        detach_clause(c);
    }
    return forget_clause(c, retract_from_theory);
}

// Expects the clause to be detached already, as remove_clause() does, since the watch lists are
// not touched when it is released.
bool DpllSolver::forget_clause(Clause& c, bool retract_from_theory)
{
    if (c.theory()) {
        auto it = theory_lemma_map_.find(c.id());
        if (it != theory_lemma_map_.end()) {
            if (!retract_from_theory) {
                // A recorded theory lemma that may not be retracted from its theory has to stay
                // during search. The detach is therefore undone, including the counter that
                // attach_clause() leaves alone.
                if (decision_level() > 0) {
                    attach_clause(c);
                    if (c.learnt()) {
                        ++attached_learnt_theory_clauses_;
                    }
                    return false;
                }
                theory_lemma_map_.erase(c.id());
            } else {
                retract_theory_lemma(c);
            }
        }
    }
    if (preprocessor_ != nullptr && !c.learnt()) {
        pp_retract_clause(&c);
    }
    if (proof_logging_) {
        delete_proof(&c);
    }
    // Comes last because the steps above still read the clause, and this may be its final
    // reference.
    dpll::release(&c);
    return true;
}

void DpllSolver::retract_theory_lemma(Clause& c)
{
    auto it = theory_lemma_map_.find(c.id());
    if (!c.theory() || it == theory_lemma_map_.end()) {
        return;
    }
    if (theory_manager_ != nullptr) {
        // it->second is needed here, so the map entry is erased only at the end.
        theory_manager_->retract_lemma(static_cast<unsigned>(it->second));
    }
    if (ghost_filter_ != nullptr) {
        ghost_filter_->retract_lemma(&c);
    }
    theory_lemma_map_.erase(c.id());
}

void DpllSolver::delete_proof(Clause* c)
{
    auto it = proofs_.find(c->id());
    if (it == proofs_.end()) {
        return;
    }
    // The pointer is copied out first because erasing the entry invalidates the iterator. Erasing
    // before the release also keeps the map from ever holding a freed proof.
    proof::Proof* p = it->second;
    proofs_.erase(c->id());
    proof::Proof::release(p);
}

} // namespace bron
