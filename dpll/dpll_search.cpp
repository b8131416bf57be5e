// The restart loop, one restart's search, learnt-clause reduction and
// top-level simplification.
#include <algorithm>
#include <iomanip>

#include "foundation/logger.h"

#include "dpll/dpll_proof.h"
#include "dpll/dpll_solver.h"
#include "foundation/check.h"
#include "theory/theory_manager.h"

namespace bron {

using dpll::Clause;
using dpll::Lit;

using dpll::neg;
using dpll::var;

// Computes the Luby sequence 1, 1, 2, 1, 1, 2, 4, ... for an index that must be at least 1; with 0
// the search for j finds no fitting range. An index of the form 2^(k+1) - 1 gives 2^k. Other
// indexes are mapped back to the earlier position they repeat: index 6 has j = 3, becomes 6 - 4 +
// 1 = 3, and returns 2.
int DpllSolver::luby(int index)
{
    long long i = index;
    while (true) {
        for (int k = 0; k <= 30; ++k) {
            if (i == (2LL << k) - 1) {
                return 1 << k;
            }
        }
        int j = 1;
        while (!((1LL << (j - 1)) <= i && i < (1LL << j) - 1)) {
            ++j;
        }
        i = i - (1LL << (j - 1)) + 1;
    }
}

bool DpllSolver::solve() { return solve(std::vector<Lit>()); }

// Clears the bounds so that limits from an earlier solve_limited() do not apply here. Without
// bounds do_solve() keeps restarting until it has an answer, so comparing with l_True loses no
// undecided case.
bool DpllSolver::solve(std::vector<Lit> const& assumptions)
{
    conflict_bound_ = propagation_bound_ = decision_bound_ = 0;
    bounds_set_ = false;
    return do_solve(assumptions) == l_True;
}

// A bound of 0 means no limit on that quantity. The bounds are compared with counters that
// do_solve() sets back to zero, so they cover this call alone. l_Undef means that a bound ended
// the search first.
lbool DpllSolver::solve_limited(std::vector<Lit> const& assumptions, unsigned long long conflicts,
                                unsigned long long propagations, unsigned long long decisions)
{
    conflict_bound_ = conflicts;
    propagation_bound_ = propagations;
    decision_bound_ = decisions;
    bounds_set_ = conflicts != 0 || propagations != 0 || decisions != 0;
    return do_solve(assumptions);
}

// Polled between search steps, not inside them, so a counter can pass its bound before the search
// stops, for instance during one long propagation.
bool DpllSolver::bound_reached() const
{
    return bounds_set_ && ((conflict_bound_ != 0 && solve_conflicts_ >= conflict_bound_) ||
                           (decision_bound_ != 0 && solve_decisions_ >= decision_bound_) ||
                           (propagation_bound_ != 0 && solve_propagations_ >= propagation_bound_));
}

// Opens a level that holds no decision. Labels and assumptions are looked up by decision level, so
// one that is already true still needs a level of its own to keep later ones at the right index.
// The theories get a matching scope, and the saved theory_qhead_ belongs to that scope.
void DpllSolver::open_level_no_decision()
{
    if (theory_manager_ != nullptr) {
        theory_manager_->new_decision_level();
        theory_qhead_stack_.push_back(static_cast<int>(theory_qhead_));
    }
    trail_lim_.push_back(static_cast<int>(trail_.size()));
}

// Runs one check: validates the assumptions, resets the per-check state, restarts search() until
// it answers or a bound is hit, then extracts the model. A non-negative unsat_marker_ records that
// the clauses and labels are already unsatisfiable, so the call answers at once.
lbool DpllSolver::do_solve(std::vector<Lit> const& assumptions)
{
    if (unsat_marker_ >= 0) {
        // Results of an earlier check must not pass for this one's.
        model_.clear();
        final_conflict_.clear();
        return l_False;
    }
    // Checked before any state of the new check is set up, so a bad literal leaves the previous
    // results in place.
    for (Lit l : assumptions) {
        if (l < 0 || var(l) >= next_var()) {
            throw Exception("invalid assumption literal: ") << l;
        }
    }
    ++stats_.checks;
    preprocessing_done_ = false;
    searched_ = true;
    model_.clear();
    final_conflict_.clear();
    proof::Proof::release(unsat_proof_);
    unsat_proof_ = nullptr;
    unsat_proof_simplified_ = false;
    assumptions_ = assumptions;
    // An eliminated variable cannot be assumed: it is brought back first.
    pp_protect_assumptions();

    if (log_on(2)) {
        log_begin() << std::string(77, '=');
        log_end();
    }
    logger_->show_interactive_progress();
    // Besides serving the bounds, solve_conflicts_ is the divisor of the running average in
    // restart_due() and the clock of reduce_if_due().
    solve_conflicts_ = solve_decisions_ = solve_propagations_ = 0;
    std::uint64_t n = clauses_.size();
    if (log_on(2)) {
        log_begin() << "searching (vars: " << order_heap_.size() << ", clauses: " << n << ")";
        log_end();
    }
    logger_->show_interactive_progress();
    init_reduce_schedule(n);
    init_restart_schedule();

    lbool r;
    // l_Undef from search() means a restart or a bound. The schedule advances after every round,
    // and the bound test here tells the two cases apart.
    do {
        log_restart();
        r = search();
        advance_restart_schedule();
    } while (r == l_Undef && !bound_reached());
    (*logger_)(log_section_.c_str()) << loglevel(1) << flushlog;
    if (log_on(2)) {
        log_begin() << std::string(77, '=');
        log_end();
    }
    // The model has to be read while the assignment is still on the trail, thus before
    // cancel_until() below removes it.
    if (r == l_True) {
        build_model();
        BRON_ASSERT(model_is_good(true));
        BRON_ASSERT(std::all_of(assumptions_.begin(), assumptions_.end(),
                                [this](Lit l) { return get_model_value(var(l)) == dpll::sign(l); }));
        if (config_->minimize_model) {
            minimize_model();
        }
    }
    // Drops the levels of assumptions and decisions but keeps those of the backtrack point labels.
    cancel_until(static_cast<unsigned long>(num_btpoints()));
    return r;
}

// Sizes clause reduction by the number of problem clauses. 9000 clauses give a base of 9000
// conflicts, a step of 900 and a learnt limit of 3000 * 50 = 150000; 1000 clauses give 3000, 500
// and 50000.
void DpllSolver::init_reduce_schedule(std::uint64_t problem_clauses)
{
    std::uint64_t n = problem_clauses;
    reduce_base_ = std::max<std::uint64_t>(n, 3000);
    learnt_limit_ = n < 3000 ? 50000 : (n / 3) * 50;
    reduce_step_ = std::max<std::uint64_t>(500, n / 10);
}

int DpllSolver::restart_initial() const
{
    // A limit below one conflict would restart before every conflict, forever.
    return std::max(1, config_->restart_initial);
}

// restart_limit_ has two meanings. For strategies 0 to 2 it is the number of conflicts allowed in
// one search() call; in the default case it starts at 0 and restart_due() divides it by
// solve_conflicts_ to get an average.
void DpllSolver::init_restart_schedule()
{
    switch (restart_strategy_) {
    case 0:
        restart_limit_ = restart_initial();
        break;
    case 1:
    case 2:
        luby_index_ = 1;
        luby_unit_ = restart_initial();
        restart_limit_ = restart_initial();
        break;
    default:
        restart_limit_ = 0;
        lbd_queue_.capacity = 100;
        lbd_queue_.buf.assign(100, 0);
        lbd_queue_.clear();
        break;
    }
}

void DpllSolver::advance_restart_schedule()
{
    switch (restart_strategy_) {
    case 0:
        // The factor is held at 1.0 or more so that the limit cannot shrink. Starting at 100 with
        // factor 1.5, the limits run 100, 150, 225.
        restart_limit_ *= std::max(1.0, config_->restart_geometric_factor);
        break;
    case 2:
        // High agility doubles the unit, which makes restarts rarer; low agility halves it, but
        // not below the initial restart value. Between the two thresholds the unit stays as it is.
        if (agility_ >= config_->restart_agility_high) {
            luby_unit_ *= 2;
        } else if (agility_ <= config_->restart_agility_low) {
            luby_unit_ = std::max(luby_unit_ / 2, restart_initial());
        }
        // fall through
    case 1:
        ++luby_index_;
        // Index 1 was used by init_restart_schedule(), so the index is raised first. With a
        // constant unit of 100 the limits are 100, 100, 200, 100, 100, 200, 400.
        restart_limit_ = luby_unit_ * luby(luby_index_);
        break;
    default:
        // The window must fill again before restart_due() can fire, which spaces the restarts.
        // restart_limit_ is kept, so the long-term average spans the whole check.
        lbd_queue_.clear();
        break;
    }
}

void DpllSolver::log_restart()
{
    if (log_on(2)) {
        Logger& o = log_begin();
        o << "restarting (after " << solve_conflicts_ << " conflicts";
        if (restart_strategy_ == 2) {
            // setprecision stays in force on the stream, so the old value is saved here and put
            // back after the agility is printed.
            std::streamsize prec = o.out->precision();
            o << ", with agility " << std::setprecision(3) << agility_ << std::setprecision(static_cast<int>(prec))
              << " and luby unit " << luby_unit_;
        }
        o << ")";
        log_end();
        logger_->show_interactive_progress();
    }
}

// The parameter counts conflicts of the current search() call, while strategy 3 uses
// solve_conflicts_, which runs across restarts. There the window mean is truncated to an integer:
// a sum of 1050 over 100 entries gives 10, and 10 * 0.7 = 7 exceeds an overall average of 6.5, so
// a restart is due.
bool DpllSolver::restart_due(std::uint64_t conflicts) const
{
    if (restart_strategy_ == 3) {
        // Glucose: the recent learnt clauses are worse than the average so far.
        return lbd_queue_.full() && solve_conflicts_ != 0 &&
               static_cast<double>(static_cast<std::uint32_t>(lbd_queue_.sum / lbd_queue_.count)) * 0.7 >
                   restart_limit_ / static_cast<double>(solve_conflicts_);
    }
    return restart_limit_ <= static_cast<double>(conflicts);
}

// Two triggers lead to reduce_db(): enough conflicts, or too many learnt clauses. A learnt_limit_
// of 0 turns the second off. The limit grows each time it is exceeded, whichever trigger fired.
void DpllSolver::reduce_if_due()
{
    bool over_limit = learnt_limit_ != 0 && learnts_.size() > learnt_limit_;
    // With reduce_mult_ 1, base 3000 and step 500, the trigger fires at 3000 conflicts. The
    // multiplier becomes 2 and the base 3500, so the next one comes at 7000, then at 3 * 4000 =
    // 12000.
    if (solve_conflicts_ >= reduce_mult_ * reduce_base_) {
        // When both triggers hold, only the size limit moves. The conflict condition stays true,
        // so the next call reduces again.
        if (over_limit) {
            learnt_limit_ = static_cast<unsigned>(learnt_limit_ * learnt_limit_growth_);
        } else {
            reduce_mult_ = solve_conflicts_ / reduce_base_ + 1;
            reduce_base_ += reduce_step_;
        }
        reduce_db();
    } else if (over_limit) {
        learnt_limit_ = static_cast<unsigned>(learnt_limit_ * learnt_limit_growth_);
        reduce_db();
    }
}

// Puts the backtrack point labels on the trail, label i opening level i + 1. Returns 0 after
// enqueuing one label, which the caller must propagate before the next is looked at; 1 if a label
// is already false, hence unsatisfiable; 2 once every label has its level.
char DpllSolver::search_btpoints()
{
    while (decision_level() < num_btpoints()) {
        Lit label = btpoint_labels_[decision_level()];
        if (is_true(label)) {
            open_level_no_decision();
        } else if (is_false(label)) {
            analyze_final(neg(label), final_conflict_);
            build_toplevel_conflict_proof(label);
            // The false label is number decision_level() + 1 counted from one, so the marker names
            // how many labels suffice for the contradiction: at level 2 it is the third label and
            // the marker is 3.
            unsat_marker_ = decision_level() + 1;
            return 1;
        } else {
            open_level_no_decision();
            enqueue(label, nullptr);
            return 0;
        }
    }
    return 2;
}

// Runs the theories' full check. l_Undef means no conflict, l_True that a conflict was learnt and
// the search must go on after the backjump, l_False that it could not be resolved and the problem
// is unsatisfiable.
lbool DpllSolver::complete_theory_check()
{
    if (theory_manager_ == nullptr) {
        return l_Undef;
    }
    check_theory(false);
    if (!theory_manager_->conflict()) {
        return l_Undef;
    }
    Clause* c = get_theory_conflict();
    if (log_on(3)) {
        log_begin() << "theory complete conflict: " << *c;
        log_end();
    }
    return backjump_and_learn(c) ? l_True : l_False;
}

// Finds the next assumption to decide; their levels sit directly above the labels. Here l_True
// means that next was set, l_Undef that all assumptions are in place, and l_False that one is
// contradicted.
lbool DpllSolver::next_assumption(Lit& next)
{
    int nbt = num_btpoints();
    while (decision_level() - nbt < static_cast<int>(assumptions_.size())) {
        Lit p = assumptions_[static_cast<std::size_t>(decision_level() - nbt)];
        if (is_true(p)) {
            open_level_no_decision();
        } else if (is_false(p)) {
            // Unlike a false label, a false assumption leaves unsat_marker_ alone: the
            // contradiction depends on assumptions that hold for this check only.
            analyze_final(neg(p), final_conflict_);
            build_toplevel_conflict_proof(p);
            return l_False;
        } else {
            next = p;
            return l_True;
        }
    }
    return l_Undef;
}

// The cheaper theory step, run on partial assignments. l_True asks the caller to propagate again
// because a conflict was learnt, a lemma was added or an implication was enqueued; l_Undef means
// nothing changed.
lbool DpllSolver::approximate_theory_round(std::uint64_t& conflicts)
{
    if (theory_manager_ != nullptr) {
        check_theory(true);
        if (theory_manager_->conflict()) {
            Clause* c = get_theory_conflict();
            if (log_on(3)) {
                log_begin() << "theory conflict: " << *c;
                log_end();
            }
            // Theory conflicts are added to the caller's count, so they bring the restart closer
            // just as Boolean ones do.
            ++conflicts;
            return backjump_and_learn(c) ? l_True : l_False;
        }
    }
    lbool l = add_theory_lemmas();
    if (l == l_False) {
        return l_False;
    }
    if (enqueue_theory_implications() || l == l_True) {
        return l_True;
    }
    return l_Undef;
}

// Interprets the outcome of theory combination: a k of 0 or more is the level to return to before
// searching on, a negative k means nothing has to be undone. Even then the assignment is accepted
// only if no branch literal and no pending unit is left.
DpllSolver::FullAssignment DpllSolver::after_combination(int k, Lit& next)
{
    if (k >= 0) {
        cancel_until(static_cast<unsigned long>(k));
        return FullAssignment::again;
    }
    // The theories may have made variables branchable again.
    next = pick_branch_lit();
    if (next != dpll::lit_Undef) {
        return FullAssignment::decide;
    }
    return pending_.empty() ? FullAssignment::sat : FullAssignment::again;
}

// Decides whether a full assignment is a model. Each stage can send the search back with again,
// and only an assignment that passes all of them without adding a conflict, lemma, implication or
// open variable reaches sat. With decide, next holds the literal to branch on.
DpllSolver::FullAssignment DpllSolver::settle_full_assignment(Lit& next)
{
    lbool complete = complete_theory_check();
    if (complete != l_Undef) {
        return complete == l_False ? FullAssignment::unsat : FullAssignment::again;
    }
    lbool l = add_theory_lemmas();
    if (l == l_True) {
        return FullAssignment::again;
    }
    if (l == l_False) {
        return FullAssignment::unsat;
    }
    if (enqueue_theory_implications()) {
        return FullAssignment::again;
    }
    // Without theories there is nothing to combine, and -1 leads straight to the test for open
    // variables.
    FullAssignment after =
        after_combination(theory_manager_ != nullptr ? theory_manager_->boolean_model_found() : -1, next);
    if (after != FullAssignment::sat) {
        return after;
    }
    // Combination can leave the theories in a changed state, so the check, the lemmas and the
    // implications are gone through once more before the assignment is accepted.
    complete = complete_theory_check();
    if (complete != l_Undef) {
        return complete == l_False ? FullAssignment::unsat : FullAssignment::again;
    }
    l = add_theory_lemmas();
    if (!pending_.empty() || l == l_True) {
        return FullAssignment::again;
    }
    if (l == l_False) {
        return FullAssignment::unsat;
    }
    if (enqueue_theory_implications()) {
        return FullAssignment::again;
    }
    if (theory_manager_ != nullptr) {
        // That check may have moved the models combination compared (a lazy
        // bit-vector engine solves anew): the answer's are compared again.
        int const vars_before = next_var();
        after = after_combination(theory_manager_->recompare_models(), next);
        if (after != FullAssignment::sat) {
            return after;
        }
        // Atoms made meanwhile have been through no check.
        if (next_var() != vars_before) {
            return FullAssignment::again;
        }
    }
    next = pp_open_model_lit();
    if (next != dpll::lit_Undef) {
        return FullAssignment::decide;
    }
    // A model the theories accepted without confirming it (a check that gave
    // up) is no cube: the enumeration ends there, satisfiable as far as known.
    if (allsat_ && (theory_manager_ == nullptr || !theory_manager_->answer_incomplete())) {
        // When enumerating, a model counts as a conflict to learn from. The search continues to
        // the next one, and ends as unsat when no backjump is possible any more.
        return allsat_backjump_and_learn() ? FullAssignment::again : FullAssignment::unsat;
    }
    dump_bool_model();
    // The theory model is built here because the assignment is still complete; do_solve()
    // backtracks soon after the answer.
    if (config_->parent != nullptr && config_->parent->model_generation && theory_manager_ != nullptr) {
        theory_manager_->build_model();
    }
    return FullAssignment::sat;
}

// One run up to a restart. Each pass settles the cheapest work first: pending units, propagation,
// labels, the approximate theory round, simplification, and only then a new decision. A step that
// changes the assignment jumps back to the top, so later steps see a propagated state. Returns
// l_Undef for a restart or a bound.
lbool DpllSolver::search()
{
    ++stats_.restarts;
    std::uint64_t conflicts = 0;
    int nbt = num_btpoints();
    while (true) {
        // The count can stay at a multiple of 100 for many passes, so the test may run repeatedly
        // between two conflicts, and it runs at least once in every call.
        if (termination_test_ != nullptr && conflicts % 100 == 0) {
            (*termination_test_)();
        }
        // Below the labels (after a backjump under them) the search first
        // puts them back, propagated: a stop there would leave implied
        // literals queued under levels that later operations build over them.
        if (decision_level() >= nbt && (bound_reached() || restart_due(conflicts))) {
            cancel_until(static_cast<unsigned long>(nbt));
            return l_Undef;
        }
        // Set where the result of a step is not passed on (units asserted
        // while the preprocessor brings a variable back): unsatisfiable.
        if (unsat_marker_ >= 0) {
            return l_False;
        }
        if (!pending_.empty() && !add_pending_units()) {
            return l_False;
        }
        Clause* confl = propagate();
        if (confl != nullptr) {
            if (log_on(3)) {
                log_begin() << "boolean conflict: " << *confl;
                log_end();
            }
            ++conflicts;
            if (!backjump_and_learn(confl)) {
                return l_False;
            }
            continue;
        }
        char bt = search_btpoints();
        if (bt == 0) {
            continue;
        }
        if (bt == 1) {
            return l_False;
        }
        lbool theory = approximate_theory_round(conflicts);
        if (theory == l_False) {
            return l_False;
        }
        if (theory == l_True) {
            continue;
        }
        // At or below the label levels no assumption or free decision is on the trail, so what is
        // true there does not hang on a branch that will be undone.
        if (decision_level() <= nbt && !simplify()) {
            return l_False;
        }
        if (decision_level() < nbt) {
            // Preprocessing asserted units at level 0: the labels are decided again first.
            continue;
        }
        reduce_if_due();
        Lit next = dpll::lit_Undef;
        lbool assumption = next_assumption(next);
        if (assumption == l_False) {
            return l_False;
        }
        // Assumptions skip this block and so do not count towards the decision bound.
        if (assumption == l_Undef) {
            ++stats_.decisions;
            ++solve_decisions_;
            if (stats_.decisions % 100 == 0) {
                logger_->show_interactive_progress();
            }
            next = pick_branch_lit();
            if (next == dpll::lit_Undef) {
                next = pp_open_model_lit();
            }
        }
        // On decide, settle_full_assignment() has filled next and control falls through to the
        // decision below.
        if (next == dpll::lit_Undef) {
            // Every decision variable is assigned.
            FullAssignment f = settle_full_assignment(next);
            if (f == FullAssignment::unsat) {
                return l_False;
            }
            if (f == FullAssignment::sat) {
                return l_True;
            }
            if (f == FullAssignment::again) {
                continue;
            }
        }
        // The level is opened first so that backtracking over it also removes the literal; the
        // null reason marks a literal that no clause implied.
        new_decision_level();
        enqueue(next, nullptr);
    }
}

// Tells whether c is the reason of an assigned literal and must therefore stay for conflict
// analysis. The clause must not be empty. The implied literal is looked for at position 0, and in
// binary clauses also at position 1. With proof logging, a recorded reason counts even if its
// literal is not true at present.
bool DpllSolver::locked(Clause const& c) const
{
    Lit l0 = c[0];
    if (reasons_[var(l0)] == &c && (proof_logging_ || is_true(l0))) {
        return true;
    }
    if (c.size() == 2) {
        Lit l1 = c[1];
        if (reasons_[var(l1)] == &c && (proof_logging_ || is_true(l1))) {
            return true;
        }
    }
    return false;
}

// Puts the clauses to drop first: long ones by rising activity, with binary clauses behind them.
// theory_factor scales the activity of theory clauses, so a factor below 1 makes them go earlier.
bool DpllSolver::ReduceDbClauseLess::operator()(Clause const* x, Clause const* y) const
{
    if (x->size() <= 2) {
        return false;
    }
    if (y->size() == 2) {
        return true;
    }
    float wx = x->activity() * (x->theory() ? theory_factor : 1.0f);
    float wy = y->activity() * (y->theory() ? theory_factor : 1.0f);
    return wx < wy;
}

int DpllSolver::reduce_db()
{
    std::size_t n = learnts_.size();
    if (n == 0) {
        return 0;
    }
    // Clauses past the first part are dropped only if their activity is below this threshold. With
    // 200 clauses, cla_inc_ 1 and reduce_fraction_ 0.5, the first 100 go regardless of activity
    // and the others go below 0.005.
    double extra_lim = cla_inc_ / static_cast<double>(n);
    ReduceDbClauseLess less{static_cast<float>(config_->reduce_db_activity_factor)};
    // Selection into place keeps the sort safe under this non-total order.
    std::stable_sort(learnts_.begin(), learnts_.end(), less);
    std::size_t half = static_cast<std::size_t>(static_cast<double>(n) * reduce_fraction_);
    std::size_t j = 0;
    std::vector<Clause*> gone;
    for (std::size_t i = 0; i < n; ++i) {
        Clause* c = learnts_[i];
        // Clauses with an LBD of 1 or 2 are kept whatever their activity, as are those that serve
        // as reasons.
        bool glue = c->lbd() == 1 || c->lbd() == 2;
        bool keep = glue || (c->size() > 0 && locked(*c));
        if (!keep && i >= half) {
            keep = static_cast<double>(c->activity()) >= extra_lim;
        }
        if (keep) {
            learnts_[j++] = c;
        } else {
            gone.push_back(c);
        }
    }
    learnts_.resize(j);
    // Retracting from the theory never refuses, so the clauses can leave the
    // watch lists together.
    detach_clauses(gone);
    int removed = 0;
    for (Clause* c : gone) {
        if (forget_clause(*c, true)) {
            ++removed;
        } else {
            learnts_.push_back(c);
        }
    }
    if (log_on(2)) {
        log_begin() << "reduced clause db (removed " << removed << " / " << n << " learnt clauses)";
        log_end();
    }
    return removed;
}

// Drops satisfied clauses from list. A label_var of -1 means level 0, where a true literal stays
// true. Otherwise only literals assigned no later than the label count, and the clause must also
// contain a variable numbered label_var or higher: with label 40, a satisfied clause over 12 and
// 45 goes, while one over 12 and 30 stays, since it may be needed once the label is gone.
void DpllSolver::remove_satisfied(std::vector<Clause*>& list, int label_var)
{
    int t = label_var >= 0 ? trail_pos_[label_var] : -1;
    std::size_t j = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        Clause* c = list[i];
        bool remove = false;
        if (c->size() > 0 && !locked(*c)) {
            bool sat = false;
            for (Lit l : *c) {
                if (is_true(l) && (t == -1 || trail_pos_[var(l)] <= t)) {
                    sat = true;
                    break;
                }
            }
            if (sat) {
                if (label_var == -1) {
                    remove = true;
                } else {
                    for (Lit l : *c) {
                        if (var(l) >= label_var) {
                            remove = true;
                            break;
                        }
                    }
                }
            }
        }
        // remove_clause() can refuse, and the clause then keeps its place in the list.
        if (remove && remove_clause(*c, false)) {
            continue;
        }
        list[j++] = c;
    }
    list.resize(j);
}

// Removes satisfied clauses and runs the preprocessor; false means unsatisfiable. It must be
// called at a level no higher than the number of labels, because the current level is used to
// index btpoint_labels_.
bool DpllSolver::simplify()
{
    if (unsat_marker_ >= 0) {
        return false;
    }
    if (decision_level() == 0) {
        Clause* confl = propagate();
        if (confl != nullptr) {
            // The proof is built from confl, so this has to come before its release.
            build_toplevel_conflict_proof(confl);
            dpll::release(confl);
            unsat_marker_ = num_btpoints();
            return false;
        }
    }
    // The work is skipped if the trail has not grown since the last run, if the budget in
    // simp_db_props_ is not used up, or if there are fewer clauses than variables in the heap. A
    // preprocessor that must run overrides all three.
    if (!pp_must_run() &&
        (static_cast<std::int64_t>(trail_.size()) == simp_db_assigns_ || simp_db_props_ > 0 ||
         clauses_.size() + learnts_.size() < order_heap_.size())) {
        return true;
    }
    std::size_t p0 = clauses_.size();
    std::size_t l0 = learnts_.size();
    std::size_t v0 = order_heap_.size();
    int label_var = decision_level() > 0 ? var(btpoint_labels_[static_cast<std::size_t>(decision_level() - 1)]) : -1;
    remove_satisfied(learnts_, label_var);
    if (simplify_problem_clauses_) {
        remove_satisfied(clauses_, label_var);
    }
    if (!pp_simplify()) {
        return false;
    }
    // Only level 0 assignments are permanent. Filtering higher up would lose variables that become
    // unassigned again on backtracking.
    if (decision_level() == 0) {
        order_heap_.filter([this](int v) { return v < next_var() && assigns_[v] == l_Undef && decision_[v] != 0; });
    }
    // Recorded after pp_simplify(), so units it added do not by themselves trigger the next run.
    // The new budget is the total number of literals in the database, which makes larger databases
    // wait longer.
    simp_db_assigns_ = static_cast<std::int64_t>(trail_.size());
    simp_db_props_ = static_cast<std::int64_t>(problem_literals_ + learnt_literals_);
    if (log_on(2)) {
        log_begin() << "simplified clause db (removed " << (p0 - clauses_.size()) << " / " << p0 << " orig clauses, "
                    << (l0 - learnts_.size()) << " / " << l0 << " learnt, " << (v0 - order_heap_.size()) << " / "
                    << v0 << " vars)";
        log_end();
    }
    return true;
}


} // namespace bron
