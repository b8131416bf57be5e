// Clause states and occurrence lists. Every problem clause carries a state in
// its extension word, and the state decides who holds it and where it is
// listed, so the engine and the preprocessor share one clause record:
//
//   ACTIVE    in the problem: watched by the engine, counted in the
//             occurrence lists and statistics. Clauses told by the engine
//             and resolvents not satisfied start here.
//   INACTIVE  removed by eliminating one of its variables and kept in that
//             variable's saved lists for model extension. When the variable
//             is brought back it becomes ACTIVE, or IGNORED / DROPPED when it
//             is satisfied; a pop of its guard's point releases it.
//   IGNORED   satisfied, or subsumed, only while a backtrack point is open:
//             parked in that point's ignored list, not watched. When the
//             point pops it is checked again: ACTIVE when nothing satisfies
//             it any more, DROPPED when it is satisfied for good, released
//             when the popped label guards it.
//   LOCKED    satisfied under a point but the reason of an assignment: parked
//             like IGNORED yet still watched. After the pop it becomes ACTIVE,
//             or stays parked as the reason of the unit it asserts again.
//   DROPPED   gone for good: satisfied at the root, subsumed, or retracted by
//             the engine. Its list entries are stale.
//
// Occurrence lists delete lazily: a clause that leaves ACTIVE only stops
// counting, and its entries go (with their references) when their literal is
// cleaned.

#include "dpll/dpll_preprocessor.h"

#include <algorithm>
#include <cstring>

#include "dpll/dpll_preprocessor_engine.h"
#include "dpll/dpll_solver.h"

namespace bron {

using dpll::Clause;
using dpll::Lit;
using dpll::lit_Undef;
using dpll::neg;
using dpll::sign;
using dpll::var;
using namespace pp_engine;

// ---------------------------------------------------------------------------
// Clauses from the engine and shared bookkeeping
// ---------------------------------------------------------------------------

void DpllPreprocessor::tell_clause(Clause* c)
{
    if (c->learnt()) {
        return;
    }
    c->set_state(ACTIVE);
    remove_repeated_literals(c);
    add_to_occurence_and_update_following_clause_addition(c);
    if (c->size() == 1 && value(engine_, var((*c)[0])) == l_Undef &&
        std::find(pending_units_.begin(), pending_units_.end(), c) == pending_units_.end()) {
        // The engine could not assert it (its variable is eliminated), and
        // the clause is never watched: left alone, the fact would be lost
        // once the opposite literal got assigned under a backtrack point.
        pend(pending_units_, c);
    }
}

void DpllPreprocessor::remove_repeated_literals(Clause* c)
{
    // Clauses added during a search come as they are; the occurrence lists
    // hold a clause once per literal, so a repeated literal goes here.
    std::size_t need = 2 * static_cast<std::size_t>(nvars(engine_));
    if (marks_.size() < need) {
        marks_.resize(need, 0);
    }
    std::uint32_t n = c->size();
    bool rep = false;
    for (std::uint32_t i = 0; i < n && !rep; ++i) {
        rep = marks_[(*c)[i]] != 0;
        marks_[(*c)[i]] = 1;
    }
    for (Lit l : *c) {
        marks_[l] = 0;
    }
    if (!rep) {
        return;
    }
    bool attached = n >= 2;
    if (attached) {
        engine_.detach_clause(*c);
    }
    std::uint32_t* w = reinterpret_cast<std::uint32_t*>(c);
    std::uint32_t j = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        Lit l = (*c)[i];
        if (marks_[l] == 0) {
            marks_[l] = 1;
            w[1 + j++] = static_cast<std::uint32_t>(l);
        }
    }
    for (std::uint32_t i = 0; i < j; ++i) {
        marks_[(*c)[i]] = 0;
    }
    std::size_t tail = 3 + (c->has_extension() ? 2 : 0);
    std::memmove(&w[1 + j], &w[1 + n], tail * sizeof(std::uint32_t));
    w[0] = (w[0] & ~Clause::MAX_SIZE) | j;
    c->recompute_abstraction();
    sort_clause(c);
    if (j >= 2) {
        engine_.attach_clause(*c);
    } else if (std::find(engine_.pending_.begin(), engine_.pending_.end(), c) == engine_.pending_.end()) {
        // Now a unit: it is asserted with the engine's pending clauses.
        engine_.pend(c);
    }
}

void DpllPreprocessor::retract_clause(Clause* c)
{
    // Only an active clause is still counted in the occurrence statistics.
    if (!c->has_extension() || c->state() != ACTIVE) {
        return;
    }
    c->set_state(DROPPED);
    updates_occurence_stats_following_clause_removal(c);
}

void DpllPreprocessor::sort_clause(Clause* c)
{
    if (c->size() > 1) {
        std::sort(c->begin(), c->end(), DpllSolver::TheoryClauseLitLess{&engine_});
    }
}

bool DpllPreprocessor::queue_if_unit(Clause* c)
{
    if (c->size() == 0) {
        return false;
    }
    unsigned undef = 0;
    unsigned falses = 0;
    for (Lit l : *c) {
        int t = tv(engine_, l);
        if (t & 2) {
            ++undef;
        } else if (t == 1) {
            ++falses;
        }
    }
    if (undef != 1 || falses + 1 != c->size()) {
        return false;
    }
    if (c->size() > 1 && level(engine_, var((*c)[1])) != 0) {
        pend(pending_shortened_, c);
    } else {
        pend(pending_units_, c);
    }
    return true;
}

bool DpllPreprocessor::is_falsified(Clause const& c) const
{
    for (Lit l : c) {
        if (!is_false(engine_, l)) {
            return false;
        }
    }
    return true;
}

void DpllPreprocessor::add_clause_to_problem(Clause* c)
{
    sort_clause(c);
    bool active = !c->has_extension() || c->state() == ACTIVE;
    bool queued = active && queue_if_unit(c);
    ++stats_.clauses_added;
    if (c->size() >= 2) {
        engine_.attach_clause(*c);
        if (active && !queued && is_falsified(*c)) {
            recheck_at_root(c);
        }
    } else if (!queued) {
        // A clause of one literal (or none) cannot be watched: it is
        // asserted as a unit at level 0 instead (an empty one is a conflict).
        pend(pending_units_, c);
    }
    engine_.clauses_.push_back(c);
}

void DpllPreprocessor::recheck_at_root(Clause* c)
{
    // A clause that comes in false is watched on literals whose falsity was
    // propagated already: the engine would never look at it again, and its
    // conflict would be lost. The engine's pending clauses are checked at
    // level 0 (false there: unsatisfiable; otherwise unit or open again
    // once the points are decided anew).
    if (std::find(engine_.pending_.begin(), engine_.pending_.end(), c) == engine_.pending_.end()) {
        engine_.pend(c);
    }
}

void DpllPreprocessor::touch_eliminated(int v)
{
    // The range is kept by step index: the variables at its ends may be
    // brought back while it is worked off, the steps stay where they are.
    int idx = step_index_[v];
    if (first_idx_ == -1 || idx < first_idx_) {
        first_idx_ = idx;
        first_touched_elim_ = v;
    }
    if (last_idx_ == -1 || idx > last_idx_) {
        last_idx_ = idx;
        last_touched_elim_ = v;
    }
}

void DpllPreprocessor::widen_touched_range()
{
    if (first_idx_ == -1) {
        return;
    }
    first_idx_ = 0;
    last_idx_ = elim_steps_.empty() ? 0 : static_cast<int>(elim_steps_.size()) - 1;
}

void DpllPreprocessor::add_to_subsumption_queue(Clause& c)
{
    if (clause_size_limit_ == 0 || static_cast<std::int64_t>(c.size()) < subsumption_size_limit_) {
        c.retain();
        subsumption_queue_.push_back(&c);
    }
}

void DpllPreprocessor::add_to_occurence_and_update_following_clause_addition(Clause* c)
{
    add_to_subsumption_queue(*c);
    for (Lit l : *c) {
        c->retain();
        occs_[l].push_back(c);
        ++occ_count_[l];
        int v = var(l);
        touched_[v] = true;
        if (step_index_[v] != -1) {
            touch_eliminated(v);
        }
        update_heap(v);
    }
}

void DpllPreprocessor::updates_occurence_stats_following_clause_removal(Clause* c)
{
    ++stats_.clauses_removed;
    for (Lit l : *c) {
        --occ_count_[l];
        update_heap(var(l));
        occs_.smudge(l);
        skip_[var(l)] = false;
    }
}

bool DpllPreprocessor::locked(Clause const& c) const
{
    if (c.size() == 0) {
        return false;
    }
    Lit a = c[0];
    if (reason(engine_, var(a)) == &c && is_true(engine_, a)) {
        return true;
    }
    if (c.size() == 2) {
        Lit b = c[1];
        if (reason(engine_, var(b)) == &c && is_true(engine_, b)) {
            return true;
        }
    }
    return false;
}

bool DpllPreprocessor::has_complementary_pair(Clause const& c) const
{
    std::size_t need = 2 * static_cast<std::size_t>(nvars(engine_));
    if (marks_.size() < need) {
        marks_.resize(need, 0);
    }
    bool taut = false;
    for (Lit l : c) {
        if (marks_[neg(l)] != 0) {
            taut = true;
            break;
        }
        marks_[l] = 1;
    }
    for (Lit l : c) {
        marks_[l] = 0;
    }
    return taut;
}

bool DpllPreprocessor::has_tautology_on(ReallocVector<Clause*> const& P, ReallocVector<Clause*> const& N,
                                        int v) const
{
    // Such a clause sits in both lists; looking through the shorter one is enough.
    bool small_is_pos = P.size() <= N.size();
    ReallocVector<Clause*> const& small = small_is_pos ? P : N;
    Lit other = dpll::mk_lit(v, small_is_pos);
    for (Clause* c : small) {
        for (Lit l : *c) {
            if (l == other) {
                return true;
            }
        }
    }
    return false;
}

int DpllPreprocessor::check_satsified(Clause const& c, int& lvl, Lit& unit) const
{
    lvl = decision_level(engine_) + 1;
    // A clause with a literal and its negation is satisfied for good. (A
    // literal that is merely repeated says nothing: such a clause is
    // classified like any other.)
    if (has_complementary_pair(c)) {
        return 4;
    }
    int g = c.has_extension() ? c.guard() : -1;
    int guard_level = g == -1 ? 0 : level(engine_, g);
    unsigned undef = 0;
    unsigned falses = 0;
    bool some_true = false;
    Lit last_undef = lit_Undef;
    for (Lit l : c) {
        int t = tv(engine_, l);
        if (t & 2) {
            ++undef;
            last_undef = l;
        } else if (t == 1) {
            ++falses;
        } else {
            some_true = true;
            lvl = std::min(lvl, level(engine_, var(l)));
        }
    }
    unit = (undef == 1 && falses + 1 == c.size()) ? last_undef : lit_Undef;
    if (!some_true) {
        return 0;
    }
    if (locked(c)) {
        return 3;
    }
    return lvl > guard_level ? 2 : 4;
}

void DpllPreprocessor::detach(Clause* c)
{
    if (c->size() >= 2) {
        engine_.detach_clause(*c);
    }
}

void DpllPreprocessor::park(Clause* c, std::size_t lvl)
{
    // Labels do not always sit on the level numbered after their point (one
    // may share the level of a refuted point below), so a clause may be
    // satisfied below its guard's point. It still waits in that point's list
    // at least: the pop of the point must find and drop it, or it would
    // outlive its guard's variables.
    int g = c->has_extension() ? c->guard() : -1;
    if (g != -1) {
        std::vector<Lit> const& labels = engine_.backtrack_labels();
        for (std::size_t i = labels.size(); i-- > 0;) {
            if (var(labels[i]) == g) {
                lvl = std::max(lvl, i + 1);
                break;
            }
        }
    }
    ignored_list(lvl).push_back(c);
    for (Lit l : *c) {
        ++parked_[var(l)];
    }
}

void DpllPreprocessor::unpark(Clause* c)
{
    for (Lit l : *c) {
        int v = var(l);
        if (static_cast<std::size_t>(v) < parked_.size()) {
            --parked_[v];
            if (parked_[v] == 0) {
                update_heap(v);
            }
        }
    }
}

std::vector<Clause*>& DpllPreprocessor::ignored_list(std::size_t lvl)
{
    // Levels above the open backtrack points fold into the innermost list.
    if (lvl >= ignored_.size()) {
        lvl = ignored_.size() - 1;
    }
    return ignored_[lvl];
}

void DpllPreprocessor::clean_stale_entries(Clause* c)
{
    for (Lit l : *c) {
        occs_.clean(l);
    }
}

void DpllPreprocessor::make_active_clause_inactive(Clause* c, bool rel)
{
    detach(c);
    c->set_state(INACTIVE);
    updates_occurence_stats_following_clause_removal(c);
    if (rel) {
        dpll::release(c);
    }
}

void DpllPreprocessor::make_active_clause_ignored(Clause* c, unsigned long lvl, bool rel)
{
    detach(c);
    park(c, lvl);
    c->set_state(IGNORED);
    updates_occurence_stats_following_clause_removal(c);
    if (rel) {
        dpll::release(c);
    }
}

void DpllPreprocessor::make_active_clause_locked(Clause* c, unsigned long lvl, bool rel)
{
    park(c, lvl);
    c->set_state(LOCKED);
    updates_occurence_stats_following_clause_removal(c);
    if (rel) {
        dpll::release(c);
    }
}

void DpllPreprocessor::make_active_clause_dropped(Clause* c, bool rel)
{
    detach(c);
    c->set_state(DROPPED);
    updates_occurence_stats_following_clause_removal(c);
    if (rel) {
        dpll::release(c);
    }
}

void DpllPreprocessor::make_inactive_clause_ignored(Clause* c, unsigned long lvl)
{
    park(c, lvl);
    c->set_state(IGNORED);
}

void DpllPreprocessor::make_inactive_clause_dropped(Clause* c)
{
    c->set_state(DROPPED);
    dpll::release(c);
}

void DpllPreprocessor::make_ignored_clause_dropped(Clause* c)
{
    c->set_state(DROPPED);
    dpll::release(c);
}

bool DpllPreprocessor::make_inactive_clause_active(Clause* c)
{
    clean_stale_entries(c);
    c->set_state(ACTIVE);
    add_clause_to_problem(c);
    add_to_occurence_and_update_following_clause_addition(c);
    for (Lit l : *c) {
        if (!is_false(engine_, l)) {
            return false;
        }
    }
    return true;
}

void DpllPreprocessor::make_ignored_clause_active(Clause* c)
{
    clean_stale_entries(c);
    c->set_state(ACTIVE);
    add_clause_to_problem(c);
    add_to_occurence_and_update_following_clause_addition(c);
}

void DpllPreprocessor::make_locked_clause_active(Clause* c)
{
    clean_stale_entries(c);
    c->set_state(ACTIVE);
    engine_.clauses_.push_back(c);
    add_to_occurence_and_update_following_clause_addition(c);
}

} // namespace bron
