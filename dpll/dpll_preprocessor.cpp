#include "dpll/dpll_preprocessor.h"

#include <algorithm>
#include <cstring>
#include <iomanip>

#include "dpll/dpll_solver.h"
#include "foundation/system_utils.h"

namespace bron {

using dpll::Clause;
using dpll::Lit;
using dpll::lit_Undef;
using dpll::neg;
using dpll::sign;
using dpll::var;

// ---------------------------------------------------------------------------
// Engine access. The preprocessor works on the engine's own state.
// ---------------------------------------------------------------------------
namespace {

inline int nvars(DpllSolver const& s) { return s.next_var(); }
inline lbool value(DpllSolver const& s, int v) { return s.value(v); }
// 0 true, 1 false, 2/3 unassigned
inline int tv(DpllSolver const& s, Lit l) { return s.tv(l); }
inline bool is_true(DpllSolver const& s, Lit l) { return s.is_true(l); }
inline bool is_false(DpllSolver const& s, Lit l) { return s.is_false(l); }
inline int level(DpllSolver const& s, int v) { return s.level(v); }
inline Clause* reason(DpllSolver const& s, int v) { return s.reason(v); }
inline int decision_level(DpllSolver const& s) { return s.decision_level(); }
inline int num_bt_points(DpllSolver const& s) { return static_cast<int>(s.backtrack_labels().size()); }

} // namespace

// One log line through the engine's log stream and prefix.
#define PP_LOG(eng, lvl, expr)                 \
    do {                                       \
        if ((eng).log_on(lvl)) {               \
            (eng).log_begin() << expr;         \
            (eng).log_end();                   \
        }                                      \
    } while (0)

bool DpllPreprocessor::propagate_ok()
{
    Clause* confl = engine_.propagate();
    if (confl == nullptr) {
        return true;
    }
    // The conflict holds while the points up to its highest level are open.
    note_false_clause(*confl);
    // propagate hands over one reference to its conflict clause.
    dpll::release(confl);
    return false;
}

// The pending lists hold a reference to each clause they list: a clause can
// stop being active, and lose its last other holder, while it waits there.
void DpllPreprocessor::pend(std::vector<Clause*>& list, Clause* c)
{
    c->retain();
    list.push_back(c);
}

void DpllPreprocessor::unpend_all()
{
    for (std::vector<Clause*>* list : {&pending_units_, &pending_shortened_}) {
        for (Clause* c : *list) {
            dpll::release(c);
        }
        list->clear();
    }
}

// ---------------------------------------------------------------------------
// Lifecycle and variables
// ---------------------------------------------------------------------------

DpllPreprocessor::DpllPreprocessor(Configuration::Dpll::Preprocessor* settings, DpllSolver& engine)
    : settings_(settings),
      engine_(engine),
      elim_heap_(ElimLt(occ_count_)),
      grow_limit_(settings->elimination_grow_limit),
      clause_size_limit_(settings->clause_size_limit),
      subsumption_size_limit_(settings->subsumption_size_limit)
{
    ignored_.emplace_back();
}

DpllPreprocessor::~DpllPreprocessor()
{
    // The engine releases its problem clauses after this: leave it only
    // clauses whose list reference is still its own.
    clean_solver_database();
    for (Clause* c : subsumption_queue_) {
        dpll::release(c);
    }
    unpend_all();
    std::size_t lits = std::min(occs_.size(), 2 * static_cast<std::size_t>(nvars(engine_)));
    for (std::size_t l = 0; l < lits; ++l) {
        ReallocVector<Clause*>& v = occs_[static_cast<int>(l)];
        for (Clause* c : v) {
            dpll::release(c);
        }
        v.clear();
    }
    for (auto* side : {&saved_pos_, &saved_neg_}) {
        for (ReallocVector<Clause*>& v : *side) {
            for (Clause* c : v) {
                dpll::release(c);
            }
            v.clear();
        }
    }
    for (std::vector<Clause*>& v : ignored_) {
        for (Clause* c : v) {
            dpll::release(c);
        }
    }
    for (RewriteStep* s : rewrite_stack_) {
        delete s;
    }
}

bool DpllPreprocessor::eligible(int v) const
{
    return !frozen_[v] && step_index_[v] == -1 && value(engine_, v) == l_Undef && !skip_[v] && parked_[v] == 0;
}

void DpllPreprocessor::update_heap(int v)
{
    if (elim_heap_.in_heap(v) || eligible(v)) {
        elim_heap_.update(v);
    }
}

void DpllPreprocessor::new_var()
{
    int v = nvars(engine_) - 1;
    frozen_.push_back(false);
    skip_.push_back(false);
    touched_.push_back(false);
    occs_.init(2 * v);
    occs_.init(2 * v + 1);
    occ_count_.push_back(0);
    occ_count_.push_back(0);
    saved_pos_.emplace_back();
    saved_neg_.emplace_back();
    step_index_.push_back(-1);
    parked_.push_back(0);
    // A removed variable of the same number may still sit in the heap:
    // update re-seats it instead of inserting it twice.
    if (eligible(v)) {
        elim_heap_.update(v);
    }
}

void DpllPreprocessor::pop_var()
{
    int n = nvars(engine_);
    int v = n - 1;
    occ_count_.pop_back();
    occ_count_.pop_back();
    for (int k = 0; k < 2; ++k) {
        occs_.clean_all();
        occs_.pop_last();
    }
    frozen_.pop_back();
    touched_.pop_back();
    skip_.pop_back();
    int idx = step_index_.back();
    step_index_.pop_back();
    parked_.pop_back();
    for (auto* side : {&saved_pos_, &saved_neg_}) {
        for (Clause* c : side->back()) {
            dpll::release(c);
        }
        side->pop_back();
    }
    recent_boundary_ = n - 1;
    if (idx != -1 && static_cast<std::size_t>(idx) < elim_steps_.size()) {
        elim_steps_[idx]->active = false;
    }
    // A pending re-elimination must not point at a variable that is gone.
    if (first_touched_elim_ >= v) {
        first_touched_elim_ = 0;
    }
    if (last_touched_elim_ >= v) {
        last_touched_elim_ = 0;
    }
    widen_touched_range();
}

bool DpllPreprocessor::is_bt_point(int v) const { return engine_.btpoint_vars_.count(v) != 0; }

bool DpllPreprocessor::is_pending_unit_clause(int v) const
{
    for (Clause* c : pending_units_) {
        if (c->size() != 0 && var((*c)[0]) == v) {
            return true;
        }
    }
    return false;
}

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

void DpllPreprocessor::add_clause_to_problem(Clause* c)
{
    sort_clause(c);
    bool queued = (!c->has_extension() || c->state() == ACTIVE) && queue_if_unit(c);
    ++stats_.clauses_added;
    if (c->size() >= 2) {
        engine_.attach_clause(*c);
    } else if (!queued) {
        // A clause of one literal (or none) cannot be watched: it is
        // asserted as a unit at level 0 instead (an empty one is a conflict).
        pend(pending_units_, c);
    }
    engine_.clauses_.push_back(c);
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

// ---------------------------------------------------------------------------
// Preprocessing runs
// ---------------------------------------------------------------------------

void DpllPreprocessor::reset_elimination_stats()
{
    stats_.reeliminated = 0;
    stats_.elimination_calls = 0;
    stats_.eliminated_vars = 0;
    stats_.clauses_added = 0;
    stats_.clauses_removed = 0;
    stats_.half_subsumption_checks = 0;
    stats_.full_subsumption_checks = 0;
    stats_.subsumptions = 0;
    stats_.strengthened_clauses = 0;
}

bool DpllPreprocessor::boolean_preprocessing()
{
    if (decision_level(engine_) != num_bt_points(engine_)) {
        return true;
    }
    PP_LOG(engine_, 2, "starting preprocessing with " << elim_heap_.size() << " candidates");
    double t0 = get_cpu_time_sec();
    bool r = boolean_preprocessing_loop();
    clean_solver_database();
    clean_learnt_clauses(engine_.learnts_);
    double t1 = get_cpu_time_sec();
    if ((stats_.eliminated_vars != 0 || stats_.subsumptions != 0 || stats_.strengthened_clauses != 0 ||
         stats_.clauses_removed != 0) &&
        engine_.get_stats().checks % settings_->elimination_phase == 0) {
        print_stats(t1 - t0, !r);
    }
    recent_boundary_ = nvars(engine_);
    return r;
}

bool DpllPreprocessor::boolean_preprocessing_loop()
{
    if (engine_.pending_theory_lemmas()) {
        return true;
    }
    if (!add_pending_shortend_clauses()) {
        return false;
    }
    occs_.clean_all();
    reset_elimination_stats();
    if (!backward_subsumption_check() || !perform_reelimination()) {
        return false;
    }
    if (engine_.get_stats().checks % settings_->elimination_phase != 0) {
        return true;
    }
    for (;;) {
        if (!backward_subsumption_check()) {
            return false;
        }
        while (!elim_heap_.empty()) {
            if (!backward_subsumption_check()) {
                return false;
            }
            int v = elim_heap_.remove_min();
            if (v >= nvars(engine_) || step_index_[v] != -1 || value(engine_, v) != l_Undef || frozen_[v] ||
                skip_[v] || parked_[v] != 0 || is_pending_unit_clause(v) ||
                (settings_->elimination_recent_vars_only && v < recent_boundary_)) {
                continue;
            }
            if (!eliminate(v)) {
                return false;
            }
        }
        if (subsumption_queue_.empty()) {
            gather_touched_clauses();
        }
        if (subsumption_queue_.empty()) {
            DpllSolver& e = engine_;
            e.order_heap().filter([&e](int x) {
                return x < e.next_var() && e.value(x) == l_Undef && e.decision_var(x);
            });
            return true;
        }
    }
}

void DpllPreprocessor::mark_lits(Clause const& c, int skip_var, bool on) const
{
    std::size_t need = 2 * static_cast<std::size_t>(nvars(engine_));
    if (marks_.size() < need) {
        marks_.resize(need, 0);
    }
    for (Lit l : c) {
        if (var(l) != skip_var) {
            marks_[l] = on ? 1 : 0;
        }
    }
}

// Size of the resolvent on v of the shorter clause into the longer one, or
// -1 for a tautology. With out, also collects the new literals of the shorter
// clause, in order.
long DpllPreprocessor::resolve(Clause const& p, Clause const& n, int v, std::vector<Lit>* out) const
{
    Clause const& s = p.size() < n.size() ? p : n;
    Clause const& l = p.size() < n.size() ? n : p;
    long size = static_cast<long>(l.size()) - 1;
    mark_lits(l, v, true);
    for (Lit a : s) {
        if (var(a) == v || marks_[a] != 0) {
            continue;
        }
        if (marks_[neg(a)] != 0) {
            size = -1;
            break;
        }
        ++size;
        if (out != nullptr) {
            out->push_back(a);
        }
    }
    mark_lits(l, v, false);
    return size;
}

bool DpllPreprocessor::test_merge(Clause const& p, Clause const& n, int v, unsigned long& size) const
{
    long r = resolve(p, n, v, nullptr);
    if (r < 0) {
        return false;
    }
    size = static_cast<unsigned long>(r);
    return true;
}

int DpllPreprocessor::merge(Clause const& p, Clause const& n, int v, std::vector<Lit>& out) const
{
    out.clear();
    if (resolve(p, n, v, &out) < 0) {
        return 4;
    }
    Clause const& l = p.size() < n.size() ? n : p;
    for (Lit b : l) {
        if (var(b) != v) {
            out.push_back(b);
        }
    }
    for (Lit a : out) {
        if (is_true(engine_, a)) {
            return 2;
        }
    }
    return 0;
}

Clause* DpllPreprocessor::make_resolvent(Clause const& p, Clause const& n, int v, std::vector<Lit>& lits,
                                         VariableEliminationStep& step, bool* all_false)
{
    int cls = merge(p, n, v, lits);
    if (cls == 4) {
        return nullptr;
    }
    Clause* r = dpll::Clause_new(true, engine_.take_clause_id(), lits, false, false);
    r->set_state(static_cast<std::uint32_t>(cls));
    r->set_guard(std::max(p.guard(), n.guard()));
    if (all_false != nullptr) {
        bool f = true;
        for (Lit l : *r) {
            if (!is_false(engine_, l)) {
                f = false;
                break;
            }
        }
        *all_false = *all_false || f;
        if (f) {
            note_false_clause(*r);
        }
    }
    add_resolvant(r);
    r->retain();
    step.resolvents.push_back(r);
    return r;
}

void DpllPreprocessor::save_and_deactivate(ReallocVector<Clause*>& list, Clause* c)
{
    detach(c);
    c->set_state(INACTIVE);
    updates_occurence_stats_following_clause_removal(c);
    dpll::release(c);
    list.push_back(c);
}

bool DpllPreprocessor::eliminate(int v)
{
    ++stats_.elimination_calls;
    Lit pos = dpll::mk_lit(v, false);
    Lit ng = dpll::mk_lit(v, true);
    if (occ_count_[ng] > 20 && occ_count_[pos] > 20) {
        skip_[v] = true;
        return true;
    }
    occs_.clean(pos);
    occs_.clean(ng);
    ReallocVector<Clause*>& P = occs_[pos];
    ReallocVector<Clause*>& N = occs_[ng];
    // A clause holding both v and not v (added during a search, where the
    // engine keeps clauses as they come) cannot be resolved on v.
    if (has_tautology_on(P, N, v)) {
        skip_[v] = true;
        return true;
    }
    std::int64_t total = occ_count_[pos] + occ_count_[ng];
    std::int64_t resolvents = 0;
    for (Clause* p : P) {
        for (Clause* n : N) {
            unsigned long size = 0;
            if (!test_merge(*p, *n, v, size)) {
                continue;
            }
            ++resolvents;
            if (resolvents > grow_limit_ + total ||
                (clause_size_limit_ != 0 && static_cast<std::int64_t>(size) > clause_size_limit_)) {
                skip_[v] = true;
                return true;
            }
        }
    }
    ++stats_.eliminated_vars;
    VariableEliminationStep* step = new VariableEliminationStep(this, v);
    rewrite_stack_.push_back(step);
    elim_steps_.push_back(step);

    // Resolvents may enter the occurrence lists of other literals only, so
    // P and N stay put while they are built.
    bool all_false = false;
    std::vector<Lit> lits;
    for (std::size_t i = 0; i < P.size(); ++i) {
        for (std::size_t k = 0; k < N.size(); ++k) {
            make_resolvent(*P[i], *N[k], v, lits, *step, &all_false);
        }
    }
    for (Clause* c : N) {
        save_and_deactivate(saved_neg_[v], c);
    }
    for (Clause* c : P) {
        save_and_deactivate(saved_pos_[v], c);
    }
    P.clear();
    N.clear();
    step_index_[v] = static_cast<int>(elim_steps_.size()) - 1;
    if (all_false) {
        return false;
    }
    engine_.set_decision_var(v, false);
    return true;
}

void DpllPreprocessor::add_resolvant(Clause* r)
{
    if (r->size() == 1) {
        engine_.pend(r);
    }
    // A unit resolvent also gets a holder for its first reference, like
    // every other resolvent, so it is neither leaked nor left uncounted.
    if (r->state() == IGNORED) {
        park(r, ignored_.size() - 1);
    } else if (r->state() == ACTIVE) {
        add_clause_to_problem(r);
        add_to_occurence_and_update_following_clause_addition(r);
    }
}

void DpllPreprocessor::release_queue_from(std::size_t i)
{
    for (; i < subsumption_queue_.size(); ++i) {
        dpll::release(subsumption_queue_[i]);
    }
    subsumption_queue_.clear();
}

namespace {

// Outcome of comparing a subsumer C with a candidate D.
enum Relation { NO_RELATION, SUBSUMED, SET_ASIDE, STRENGTHEN };

} // namespace

bool DpllPreprocessor::backward_subsumption_check()
{
    for (std::size_t qi = 0; qi < subsumption_queue_.size(); ++qi) {
        Clause* C = subsumption_queue_[qi];
        bool active = C->state() == ACTIVE;
        dpll::release(C);
        if (!active) {
            continue;
        }
        if (C->size() == 0) {
            continue;
        }
        int best = var((*C)[0]);
        for (std::uint32_t i = 1; i < C->size(); ++i) {
            int w = var((*C)[i]);
            if (occ_count_[2 * w] + occ_count_[2 * w + 1] < occ_count_[2 * best] + occ_count_[2 * best + 1]) {
                best = w;
            }
        }
        int gC = C->guard();
        int lC = gC == -1 ? 0 : level(engine_, gC);
        for (int side = 0; side < 2; ++side) {
            Lit bl = dpll::mk_lit(best, side == 0);
            occs_.clean(bl);
            ReallocVector<Clause*>& list = occs_[bl];
            for (std::size_t di = 0; di < list.size(); ++di) {
                Clause* D = list[di];
                if ((clause_size_limit_ != 0 && static_cast<std::int64_t>(D->size()) >= subsumption_size_limit_) ||
                    D->state() != ACTIVE || D == C || locked(*D)) {
                    continue;
                }
                if (D->size() < C->size() || static_cast<std::int64_t>(D->size()) > subsumption_size_limit_ ||
                    D->size() == 1) {
                    ++stats_.half_subsumption_checks;
                    continue;
                }
                ++stats_.full_subsumption_checks;
                int gD = D->guard();
                Relation rel = SUBSUMED;
                Lit strengthen = lit_Undef;
                for (Lit c : *C) {
                    if (var(c) == gC || (is_false(engine_, c) && level(engine_, var(c)) <= lC)) {
                        continue;
                    }
                    bool found = false;
                    if (strengthen == lit_Undef) {
                        for (Lit d : *D) {
                            if (d == c) {
                                found = true;
                                break;
                            }
                            if (d == neg(c) && gC <= gD) {
                                strengthen = c;
                                found = true;
                                break;
                            }
                        }
                    } else {
                        for (Lit d : *D) {
                            if (d == c) {
                                found = true;
                                break;
                            }
                        }
                    }
                    if (!found) {
                        rel = NO_RELATION;
                        break;
                    }
                }
                if (rel == NO_RELATION) {
                    continue;
                }
                if (gC > gD) {
                    rel = SET_ASIDE;
                } else if (strengthen != lit_Undef) {
                    rel = STRENGTHEN;
                }
                if (rel == SUBSUMED) {
                    ++stats_.subsumptions;
                    detach(D);
                    D->set_state(DROPPED);
                    updates_occurence_stats_following_clause_removal(D);
                } else if (rel == SET_ASIDE) {
                    detach(D);
                    park(D, static_cast<std::size_t>(decision_level(engine_)));
                    D->set_state(IGNORED);
                    updates_occurence_stats_following_clause_removal(D);
                } else {
                    ++stats_.strengthened_clauses;
                    if (!strenghten_clause(D, neg(strengthen))) {
                        release_queue_from(qi + 1);
                        return false;
                    }
                    if (var(strengthen) == best) {
                        --di;
                    }
                }
            }
        }
    }
    subsumption_queue_.clear();
    if (!add_pending_shortend_clauses()) {
        return false;
    }
    mark_satisfied_clauses_as_dropped();
    return true;
}

void DpllPreprocessor::remove_lit(Clause* c, Lit p)
{
    // The words after the literals (id, flags, abstraction, extension) move
    // down with them; the block keeps its allocation.
    std::uint32_t* w = reinterpret_cast<std::uint32_t*>(c);
    std::uint32_t n = c->size();
    std::uint32_t k = 0;
    while (k < n && (*c)[k] != p) {
        ++k;
    }
    if (k == n) {
        return;
    }
    std::size_t tail = 3 + (c->has_extension() ? 2 : 0);
    std::memmove(&w[1 + k], &w[2 + k], ((n - 1 - k) + tail) * sizeof(std::uint32_t));
    w[0] = (w[0] & ~Clause::MAX_SIZE) | (n - 1);
    c->recompute_abstraction();
}

bool DpllPreprocessor::strenghten_clause(Clause* d, Lit p)
{
    // No longer what its parents give: a resolvent strengthened here must
    // outlive the return of its variable (it may have subsumed others since).
    d->set_marks(d->marks() | STRENGTHENED);
    add_to_subsumption_queue(*d);
    detach(d);
    remove_lit(d, p);
    ReallocVector<Clause*>& pl = occs_[p];
    for (std::size_t i = 0; i < pl.size(); ++i) {
        if (pl[i] == d) {
            for (std::size_t k = i + 1; k < pl.size(); ++k) {
                pl[k - 1] = pl[k];
            }
            pl.pop_back();
            dpll::release(d);
            break;
        }
    }
    --occ_count_[p];
    update_heap(var(p));
    skip_[var(p)] = false;

    if (d->size() == 1) {
        Lit u = (*d)[0];
        if (decision_level(engine_) == 0) {
            int t = tv(engine_, u);
            if (t & 2) {
                engine_.unchecked_enqueue(u, nullptr);
                return propagate_ok();
            }
            if (t == 1) {
                note_false_clause(*d);
            }
            return t == 0;
        }
        if (is_bt_point(var(u))) {
            note_false_clause(*d);
            return false;
        }
        pend(pending_units_, d);
        return true;
    }
    sort_clause(d);
    engine_.attach_clause(*d);
    if (d->state() == ACTIVE) {
        unsigned undef = 0;
        unsigned falses = 0;
        for (Lit l : *d) {
            int t = tv(engine_, l);
            if (t & 2) {
                ++undef;
            } else if (t == 1) {
                ++falses;
            }
        }
        if (undef == 1 && falses + 1 == d->size()) {
            int L = level(engine_, var((*d)[1]));
            if (L == decision_level(engine_)) {
                engine_.unchecked_enqueue((*d)[0], d);
                return propagate_ok();
            }
            if (L == 0) {
                pend(pending_units_, d);
            } else {
                pend(pending_shortened_, d);
            }
        }
    }
    return true;
}

void DpllPreprocessor::gather_touched_clauses()
{
    const std::uint32_t GATHERED = 2;
    int n = nvars(engine_);
    for (int v = 0; v < n; ++v) {
        if (!touched_[v] || step_index_[v] != -1) {
            continue;
        }
        for (int s = 0; s < 2; ++s) {
            ReallocVector<Clause*>& list = occs_[2 * v + s];
            for (Clause* c : list) {
                if (c->state() != ACTIVE || (c->marks() & GATHERED) != 0) {
                    continue;
                }
                if (clause_size_limit_ == 0 || static_cast<std::int64_t>(c->size()) < subsumption_size_limit_) {
                    c->retain();
                    subsumption_queue_.push_back(c);
                }
                c->set_marks(c->marks() | GATHERED);
            }
        }
        touched_[v] = false;
    }
    for (Clause* c : subsumption_queue_) {
        c->set_marks(c->marks() & ~GATHERED);
    }
}

void DpllPreprocessor::mark_satisfied_clauses_as_dropped()
{
    std::vector<Lit> const& trail = engine_.trail();
    for (; trail_mark_ < trail.size(); ++trail_mark_) {
        Lit a = trail[trail_mark_];
        ReallocVector<Clause*>& list = occs_[a];
        for (std::size_t i = 0; i < list.size(); ++i) {
            Clause* c = list[i];
            if (c->state() != ACTIVE) {
                dpll::release(c);
                continue;
            }
            int lvl = 0;
            Lit unit = lit_Undef;
            switch (check_satsified(*c, lvl, unit)) {
            case 2:
                make_active_clause_ignored(c, static_cast<unsigned long>(lvl), true);
                break;
            case 3:
                make_active_clause_locked(c, static_cast<unsigned long>(lvl), true);
                break;
            case 4:
                make_active_clause_dropped(c, true);
                break;
            default:
                // Cannot happen for a clause holding a true literal; keep
                // the entry's reference balanced all the same.
                dpll::release(c);
                occs_.smudge(a);
                break;
            }
        }
        list.clear();
        touched_[var(a)] = true;
    }
}

bool DpllPreprocessor::add_pending_shortend_clauses()
{
    if (pending_units_.empty() && pending_shortened_.empty()) {
        return true;
    }
    engine_.cancel_until(0);
    for (Clause* u : pending_units_) {
        if (u->has_extension() && u->state() != ACTIVE) {
            continue;
        }
        bool sat = false;
        bool all_false = true;
        for (Lit l : *u) {
            int t = tv(engine_, l);
            if (t == 0) {
                sat = true;
            }
            if (t != 1) {
                all_false = false;
            }
        }
        if (sat) {
            continue;
        }
        if (u->size() == 0 || all_false) {
            note_false_clause(*u);
            return false;
        }
        engine_.unchecked_enqueue((*u)[0], u);
    }
    if (!propagate_ok()) {
        return false;
    }
    std::vector<Lit> const& labels = engine_.btpoint_labels_;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        Lit label = labels[i];
        if (value(engine_, var(label)) != l_Undef) {
            // Labels only occur negated: this one is implied false, so the
            // points from its own on cannot all hold.
            int k = static_cast<int>(i) + 1;
            if (engine_.unsat_marker_ < 0 || engine_.unsat_marker_ > k) {
                engine_.unsat_marker_ = k;
            }
            return false;
        }
        engine_.new_decision_level();
        engine_.unchecked_enqueue(label, nullptr);
        if (!propagate_ok()) {
            return false;
        }
    }
    unpend_all();
    return true;
}

void DpllPreprocessor::clean_solver_database()
{
    std::vector<Clause*>& cs = engine_.clauses_;
    std::size_t j = 0;
    for (std::size_t i = 0; i < cs.size(); ++i) {
        Clause* c = cs[i];
        if (!c->has_extension() || c->state() == ACTIVE) {
            cs[j++] = c;
        } else if (c->state() == DROPPED) {
            dpll::release(c);
        }
    }
    cs.resize(j);
}

void DpllPreprocessor::clean_learnt_clauses(std::vector<Clause*>& learnts)
{
    std::size_t removed = 0;
    std::size_t j = 0;
    for (std::size_t i = 0; i < learnts.size(); ++i) {
        Clause* c = learnts[i];
        if (c->lbd() == 1 || c->lbd() == 2 || locked(*c) || c->size() == 0 || !should_drop_learnt_clause(*c)) {
            learnts[j++] = c;
            continue;
        }
        if (engine_.remove_clause(*c, true)) {
            ++removed;
        } else {
            learnts[j++] = c;
        }
    }
    learnts.resize(j);
    PP_LOG(engine_, learnt_cleaning_log_level_, "We could remove " << removed
                                            << " learnt clauses that now have become obsolete ..");
}

void DpllPreprocessor::print_stats(double seconds, bool unsat)
{
    PP_LOG(engine_, 2, "number of calls to the elimination method: " << stats_.elimination_calls);
    PP_LOG(engine_, 2, "number of eliminated vars: " << stats_.eliminated_vars);
    PP_LOG(engine_, 2, "subsumption calls: "
                   << (stats_.half_subsumption_checks + stats_.full_subsumption_checks) << " ("
                   << stats_.half_subsumption_checks << " half, " << stats_.full_subsumption_checks << " full)");
    PP_LOG(engine_, 2, "number of subsumptions: " << stats_.subsumptions);
    PP_LOG(engine_, 2, "strengthened clauses: " << stats_.strengthened_clauses);
    PP_LOG(engine_, 2, "clauses added: " << stats_.clauses_added);
    PP_LOG(engine_, 2, "clauses removed: " << stats_.clauses_removed);
    PP_LOG(engine_, 2, "elapsed time: " << std::fixed << std::setprecision(3) << seconds << " s");
    PP_LOG(engine_, 2, "result: " << engine_.order_heap().size() << " vars, " << engine_.clauses_.size()
                   << " clauses");
    if (unsat) {
        PP_LOG(engine_, 2, "simplification resulted in UNSAT classification");
    }
}

// ---------------------------------------------------------------------------
// Backtrack points
// ---------------------------------------------------------------------------

void DpllPreprocessor::push_backtrack_point() { ignored_.emplace_back(); }

void DpllPreprocessor::flush_pending_shortend_clauses(int g)
{
    // The pending unit clauses go as well: they belong to the popped point.
    for (std::vector<Clause*>* list : {&pending_shortened_, &pending_units_}) {
        std::size_t j = 0;
        for (Clause* c : *list) {
            if (c->guard() != g) {
                (*list)[j++] = c;
            } else {
                dpll::release(c);
            }
        }
        list->resize(j);
    }
}

void DpllPreprocessor::flush_subsumption_queue_of_clauses_to_be_deleted(int g)
{
    std::size_t j = 0;
    for (Clause* c : subsumption_queue_) {
        if (c->guard() == g) {
            dpll::release(c);
        } else {
            subsumption_queue_[j++] = c;
        }
    }
    subsumption_queue_.resize(j);
}

void DpllPreprocessor::flush_occurence_and_remove_references_containing(int g)
{
    int n = nvars(engine_);
    for (int v = 0; v < n; ++v) {
        for (int s = 1; s >= 0; --s) {
            ReallocVector<Clause*>& list = occs_[2 * v + s];
            std::size_t j = 0;
            for (std::size_t i = 0; i < list.size(); ++i) {
                Clause* c = list[i];
                if (c->state() != ACTIVE || c->guard() == g) {
                    dpll::release(c);
                } else {
                    list[j++] = c;
                }
            }
            list.shrink(j);
        }
    }
    occs_.clear_dirty();
}

void DpllPreprocessor::delete_resolvents_containing(int g)
{
    for (VariableEliminationStep* s : elim_steps_) {
        std::size_t j = 0;
        for (Clause* c : s->resolvents) {
            if (c->guard() == g) {
                dpll::release(c);
            } else {
                s->resolvents[j++] = c;
            }
        }
        s->resolvents.resize(j);
    }
}

void DpllPreprocessor::delete_saved_clauses_containing(int g)
{
    for (auto* side : {&saved_neg_, &saved_pos_}) {
        for (ReallocVector<Clause*>& list : *side) {
            std::size_t j = 0;
            for (std::size_t i = 0; i < list.size(); ++i) {
                Clause* c = list[i];
                if (c->guard() == g) {
                    dpll::release(c);
                } else {
                    list[j++] = c;
                }
            }
            list.shrink(j);
        }
    }
}

void DpllPreprocessor::update_ignored_clauses_following_a_pop(int g)
{
    if (ignored_.size() < 2) {
        return;
    }
    std::vector<Clause*> X;
    X.swap(ignored_.back());
    ignored_.pop_back();
    std::vector<Clause*> S;
    for (Clause* c : X) {
        if (c->guard() == g) {
            unpark(c);
            if (c->state() == LOCKED && c->size() >= 2) {
                engine_.detach_clause(*c);
            }
            dpll::release(c);
            continue;
        }
        int lvl = 0;
        Lit unit = lit_Undef;
        if (c->state() == IGNORED) {
            switch (check_satsified(*c, lvl, unit)) {
            case 0:
                unpark(c);
                c->set_state(ACTIVE);
                add_clause_to_problem(c);
                add_to_occurence_and_update_following_clause_addition(c);
                break;
            case 4:
                unpark(c);
                c->set_state(DROPPED);
                dpll::release(c);
                break;
            default:
                S.push_back(c);
                break;
            }
        } else {
            int cls = check_satsified(*c, lvl, unit);
            if (cls == 0 && unit != lit_Undef) {
                engine_.unchecked_enqueue(unit, c);
                S.push_back(c);
            } else if (cls == 0) {
                unpark(c);
                c->set_state(ACTIVE);
                engine_.clauses_.push_back(c);
                add_to_occurence_and_update_following_clause_addition(c);
            } else {
                S.push_back(c);
            }
        }
    }
    std::vector<Clause*>& below = ignored_.back();
    below.insert(below.end(), S.begin(), S.end());
}

void DpllPreprocessor::pop_backtrack_point()
{
    int g = var(engine_.btpoint_labels_.back());
    flush_pending_shortend_clauses(g);
    flush_subsumption_queue_of_clauses_to_be_deleted(g);
    flush_occurence_and_remove_references_containing(g);
    delete_resolvents_containing(g);
    delete_saved_clauses_containing(g);
    update_ignored_clauses_following_a_pop(g);
    trail_mark_ = 0;
}

void DpllPreprocessor::flush_elimination_queue()
{
    // Steps move: a pending range can only be kept as a whole.
    widen_touched_range();
    std::size_t j = 0;
    for (VariableEliminationStep* s : elim_steps_) {
        if (s->active) {
            elim_steps_[j] = s;
            step_index_[s->variable] = static_cast<int>(j);
            ++j;
        }
    }
    elim_steps_.resize(j);
}

void DpllPreprocessor::flush_model_reconstruction_stack()
{
    flush_elimination_queue();
    std::size_t j = 0;
    for (RewriteStep* s : rewrite_stack_) {
        if (s->active) {
            rewrite_stack_[j++] = s;
        } else {
            delete s;
        }
    }
    rewrite_stack_.resize(j);
}

// ---------------------------------------------------------------------------
// Re-elimination
// ---------------------------------------------------------------------------

void DpllPreprocessor::note_false_clause(Clause& c)
{
    // A false clause makes the set unsatisfiable while the points up to the
    // highest level among its literals are open (for good if that is 0).
    // Marked only at the innermost point, the conflict would be forgotten at
    // the next pop: the clause (one literal, or watched on literals whose
    // falsity was propagated long ago) is never looked at again. For the same
    // reason it waits with the engine's pending clauses, which check it
    // again at the root: once a pop unassigns one literal it is unit there.
    int k = 0;
    for (Lit l : c) {
        if (!is_false(engine_, l)) {
            return;
        }
        k = std::max(k, level(engine_, var(l)));
    }
    if (k <= num_bt_points(engine_) && (engine_.unsat_marker_ < 0 || engine_.unsat_marker_ > k)) {
        engine_.unsat_marker_ = k;
    }
    if (k > 0) {
        engine_.pend(&c);
    }
}

bool DpllPreprocessor::return_saved_clauses(int v)
{
    // Stale entries of these clauses must go before the clauses count as
    // active again, or they would be entered twice.
    occs_.clean_all();
    bool falsified = false;
    for (auto* side : {&saved_neg_, &saved_pos_}) {
        ReallocVector<Clause*>& list = (*side)[v];
        for (Clause* c : list) {
            int lvl = 0;
            Lit unit = lit_Undef;
            switch (check_satsified(*c, lvl, unit)) {
            case 4:
                c->set_state(DROPPED);
                dpll::release(c);
                break;
            case 2:
                park(c, static_cast<std::size_t>(lvl));
                c->set_state(IGNORED);
                break;
            case 3:
                // Cannot be a reason while unwatched; keep it like an
                // ignored clause.
                park(c, static_cast<std::size_t>(lvl));
                c->set_state(IGNORED);
                break;
            default: {
                c->set_state(ACTIVE);
                add_clause_to_problem(c);
                add_to_occurence_and_update_following_clause_addition(c);
                bool all_false = true;
                for (Lit l : *c) {
                    if (!is_false(engine_, l)) {
                        all_false = false;
                        break;
                    }
                }
                note_false_clause(*c);
                falsified = falsified || all_false;
                break;
            }
            }
        }
        list.clear();
    }
    return falsified;
}

bool DpllPreprocessor::test_pair(Clause const& a, Clause const& b, int v, std::int64_t& count,
                                 std::int64_t limit) const
{
    unsigned long size = 0;
    if (!test_merge(a, b, v, size)) {
        return true;
    }
    ++count;
    return !(count > limit || (clause_size_limit_ != 0 && static_cast<std::int64_t>(size) > clause_size_limit_));
}

bool DpllPreprocessor::reeliminate(VariableEliminationStep& step, bool force, bool& unsat)
{
    int v = step.variable;
    Lit pos = dpll::mk_lit(v, false);
    Lit ng = dpll::mk_lit(v, true);
    if (occ_count_[pos] + occ_count_[ng] == 0 && !force && parked_[v] == 0) {
        ++stats_.did_not_reappear;
        return true;
    }
    ++stats_.reelimination_calls;
    occs_.clean(pos);
    occs_.clean(ng);
    ReallocVector<Clause*>& P = occs_[pos];
    ReallocVector<Clause*>& N = occs_[ng];
    ReallocVector<Clause*>& SP = saved_pos_[v];
    ReallocVector<Clause*>& SN = saved_neg_[v];

    // v still occurs in parked clauses, which elimination cannot account
    // for, or in a clause that also holds its negation.
    bool within = !force && parked_[v] == 0 && !has_tautology_on(P, N, v);
    if (within) {
        std::int64_t count = static_cast<std::int64_t>(step.resolvents.size());
        std::int64_t limit = grow_limit_ + static_cast<std::int64_t>(P.size() + N.size() + SP.size() + SN.size());
        for (std::size_t i = 0; within && i < P.size(); ++i) {
            for (std::size_t k = 0; within && k < N.size(); ++k) {
                within = test_pair(*P[i], *N[k], v, count, limit);
            }
        }
        for (std::size_t i = 0; within && i < SN.size(); ++i) {
            for (std::size_t k = 0; within && k < P.size(); ++k) {
                within = test_pair(*SN[i], *P[k], v, count, limit);
            }
        }
        for (std::size_t i = 0; within && i < SP.size(); ++i) {
            for (std::size_t k = 0; within && k < N.size(); ++k) {
                within = test_pair(*SP[i], *N[k], v, count, limit);
            }
        }
    }

    if (!within) {
        step_index_[v] = -1;
        unsat = return_saved_clauses(v) || unsat;
        // The new clauses of v were entered while v could not be assigned:
        // one that is unit or false now has not been noticed yet.
        for (ReallocVector<Clause*>* list : {&P, &N}) {
            for (Clause* c : *list) {
                if (c->state() != ACTIVE) {
                    continue;
                }
                // The unit rule reads the clause in its sorted order.
                if (c->size() >= 2) {
                    engine_.detach_clause(*c);
                    sort_clause(c);
                    engine_.attach_clause(*c);
                }
                if (queue_if_unit(c)) {
                    continue;
                }
                bool all_false = true;
                for (Lit l : *c) {
                    all_false = all_false && is_false(engine_, l);
                }
                note_false_clause(*c);
                unsat = unsat || all_false;
            }
        }
        step.active = false;
        engine_.set_decision_var(v, true);
        for (Clause* r : step.resolvents) {
            // The returned clauses imply a resolvent as it was made, not one
            // strengthened since: that one stays.
            if (r->state() == ACTIVE && !locked(*r) && (r->marks() & STRENGTHENED) == 0) {
                detach(r);
                r->set_state(DROPPED);
                updates_occurence_stats_following_clause_removal(r);
            }
            dpll::release(r);
        }
        step.resolvents.clear();
        skip_[v] = true;
        elim_heap_.update(v);
        ++stats_.not_reeliminated;
        return false;
    }

    // The saved lists and the occurrence lists of v are not touched while
    // resolvents are entered (they never contain v).
    // A falsified resolvent is a conflict here as in eliminate: entered
    // unnoticed it would leave a false clause watched as if it were open.
    std::vector<Lit> lits;
    bool all_false = false;
    for (std::size_t i = 0; i < P.size(); ++i) {
        for (std::size_t k = 0; k < N.size(); ++k) {
            make_resolvent(*P[i], *N[k], v, lits, step, &all_false);
        }
    }
    for (std::size_t i = 0; i < SN.size(); ++i) {
        for (std::size_t k = 0; k < P.size(); ++k) {
            make_resolvent(*SN[i], *P[k], v, lits, step, &all_false);
        }
    }
    for (std::size_t i = 0; i < SP.size(); ++i) {
        for (std::size_t k = 0; k < N.size(); ++k) {
            make_resolvent(*SP[i], *N[k], v, lits, step, &all_false);
        }
    }
    unsat = unsat || all_false;
    ++stats_.reeliminated;
    for (Clause* c : P) {
        save_and_deactivate(SP, c);
    }
    for (Clause* c : N) {
        save_and_deactivate(SN, c);
    }
    if (!engine_.pending_.empty()) {
        engine_.add_pending_units();
    }
    P.clear();
    N.clear();
    return true;
}

bool DpllPreprocessor::perform_reelimination()
{
    if (first_touched_elim_ == -1) {
        return true;
    }
    if (!engine_.pending_.empty()) {
        engine_.add_pending_units();
    }
    stats_.reelimination_calls = 0;
    stats_.did_not_reappear = 0;
    stats_.not_reeliminated = 0;
    stats_.reeliminated = 0;
    std::size_t s = first_idx_ < 0 ? 0 : static_cast<std::size_t>(first_idx_);
    PP_LOG(engine_, 2, "starting an elimination at step " << s);
    bool conflict = false;
    std::size_t i = s;
    for (; i < elim_steps_.size(); ++i) {
        VariableEliminationStep* step = elim_steps_[i];
        if (!step->active) {
            continue;
        }
        int v = step->variable;
        bool force = value(engine_, v) != l_Undef || is_pending_unit_clause(v) || !settings_->try_reelimination;
        bool unsat = false;
        reeliminate(*step, force, unsat);
        conflict = conflict || unsat;
        if (static_cast<int>(i) >= last_idx_) {
            break;
        }
    }
    PP_LOG(engine_, 2, "stopped @ elimination step " << i << " / " << elim_steps_.size());
    PP_LOG(engine_, 2, "rewrite trail size: " << elim_steps_.size());
    PP_LOG(engine_, 2, "reliminate calls made: " << stats_.reelimination_calls);
    PP_LOG(engine_, 2, "did not reappear: " << stats_.did_not_reappear);
    PP_LOG(engine_, 2, "reeliminated: " << stats_.reeliminated);
    PP_LOG(engine_, 2, "not_reeliminated: " << stats_.not_reeliminated);
    PP_LOG(engine_, 2, "UNSAT: " << (conflict ? 1 : 0));
    first_touched_elim_ = -1;
    last_touched_elim_ = -1;
    first_idx_ = -1;
    last_idx_ = -1;
    if (add_pending_shortend_clauses() && !conflict && propagate_ok()) {
        return backward_subsumption_check();
    }
    return false;
}

bool DpllPreprocessor::protect_variable(int v)
{
    set_frozen(v, true);
    if (!has_been_eliminated(v)) {
        return true;
    }
    // Clauses that come back may mention variables eliminated after v; they
    // count as touched and are handled by the next re-elimination.
    bool unsat = false;
    reeliminate(*elim_steps_[step_index_[v]], true, unsat);
    return !unsat;
}

// ---------------------------------------------------------------------------
// Models
// ---------------------------------------------------------------------------

void DpllPreprocessor::extend_model()
{
    for (std::size_t i = rewrite_stack_.size(); i-- > 0;) {
        if (rewrite_stack_[i]->active) {
            rewrite_stack_[i]->extend_model_based_on_this_rewrite();
        }
    }
}

void DpllPreprocessor::extend_model_with_assignment(Lit l)
{
    engine_.model_[var(l)] = static_cast<lbool>(sign(l));
}

namespace {

bool true_in_model(std::vector<lbool> const& m, Lit l)
{
    return static_cast<std::size_t>(var(l)) < m.size() && (sign(l) ^ m[var(l)]) == 0;
}

bool satisfied_in_model(std::vector<lbool> const& m, Clause const& c)
{
    for (Lit l : c) {
        if (true_in_model(m, l)) {
            return true;
        }
    }
    return false;
}

} // namespace

DpllPreprocessor::VariableEliminationStep::~VariableEliminationStep()
{
    for (Clause* r : resolvents) {
        dpll::release(r);
    }
}

void DpllPreprocessor::VariableEliminationStep::extend_model_based_on_this_rewrite()
{
    DpllSolver& e = owner->engine_;
    std::vector<lbool>& m = e.model_;
    int v = variable;
    bool negative = owner->saved_neg_[v].size() < owner->saved_pos_[v].size();
    ReallocVector<Clause*> const& list = negative ? owner->saved_neg_[v] : owner->saved_pos_[v];
    for (Clause* c : list) {
        bool sat = satisfied_in_model(m, *c);
        PP_LOG(e, 3, "Checking: " << *c << " satisfied:" << (sat ? 1 : 0) << " ..");
        if (!sat) {
            m[v] = negative ? l_False : l_True;
            return;
        }
    }
    m[v] = negative ? l_True : l_False;
}

bool DpllPreprocessor::VariableEliminationStep::resolvants_satisfied() const
{
    DpllSolver& e = owner->engine_;
    for (Clause* r : resolvents) {
        if (satisfied_in_model(e.model_, *r)) {
            continue;
        }
        PP_LOG(e, 2, "Error: Resolvant " << *r << " was not satisfied by original model ..");
        char const* letter = "";
        if (!r->has_extension() || r->state() == ACTIVE) {
            letter = "A";
        } else if (r->state() == IGNORED) {
            letter = "T";
        } else if (r->state() == INACTIVE) {
            letter = "I";
        }
        PP_LOG(e, 2, "Showing status:");
        PP_LOG(e, 2, letter);
        return false;
    }
    return true;
}

bool DpllPreprocessor::VariableEliminationStep::saved_clause_satisfied() const
{
    DpllSolver& e = owner->engine_;
    for (auto* list : {&owner->saved_pos_[variable], &owner->saved_neg_[variable]}) {
        for (Clause* c : *list) {
            if (!satisfied_in_model(e.model_, *c)) {
                PP_LOG(e, 2, "Error: " << *c << " is not satisfied !!");
                return false;
            }
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Diagnostics
// ---------------------------------------------------------------------------

bool DpllPreprocessor::is_pending(Clause& c) const
{
    if (c.has_extension() && c.state() != ACTIVE) {
        return false;
    }
    unsigned undef = 0;
    unsigned falses = 0;
    for (Lit l : c) {
        int t = tv(engine_, l);
        if (t & 2) {
            ++undef;
        } else if (t == 1) {
            ++falses;
        }
    }
    return undef == 1 && falses + 1 == c.size();
}

bool DpllPreprocessor::is_unit(Clause& c) const
{
    unsigned trues = 0;
    unsigned falses = 0;
    for (Lit l : c) {
        int t = tv(engine_, l);
        if (t == 0) {
            ++trues;
        } else if (t == 1) {
            ++falses;
        }
    }
    return trues == 1 && falses + 1 == c.size();
}

bool DpllPreprocessor::should_drop_learnt_clause(Clause& c) const
{
    for (Lit l : c) {
        if (is_true(engine_, l) || has_been_eliminated(var(l))) {
            return true;
        }
    }
    return false;
}

bool DpllPreprocessor::no_outstanding_units() const
{
    for (Clause* c : engine_.clauses_) {
        if ((!c->has_extension() || c->state() == ACTIVE) && is_pending(*c)) {
            PP_LOG(engine_, 2, "A-Error: " << *c << " is pending ..");
            return false;
        }
    }
    return true;
}

bool DpllPreprocessor::watches_correct() const
{
    for (Clause* c : engine_.clauses_) {
        if (c->size() < 2 || (c->has_extension() && c->state() != ACTIVE && c->state() != LOCKED)) {
            continue;
        }
        for (int k = 0; k < 2; ++k) {
            bool found = false;
            for (DpllSolver::Watch const& w : engine_.watches(neg((*c)[k]))) {
                if (w.clause() == c) {
                    found = true;
                    break;
                }
            }
            if (!found) {
                PP_LOG(engine_, 2, (k == 0 ? "A-Error: " : "B-Error: ") << *c << " watches are corrupt ..");
                return false;
            }
        }
    }
    return true;
}

} // namespace bron
