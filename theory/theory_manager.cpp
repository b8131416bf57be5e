// The theory manager's data model, construction and search protocol: the
// engine's literals and variables on one side, the solvers' theory literals
// on the other.
#include "theory/theory_manager.h"

#include <sstream>
#include <string>

#include "dpll/dpll_proof.h"
#include "dpll/dpll_solver.h"
#include "itp/atom_classifier.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theory/cardinality_checker.h"
#include "theory/theory_eq_propagator.h"
#include "theory/tmanager_model_computer.h"

namespace bron {

using dpll::Lit;

// Leaves config_ null, which is what bare() tests. The conflict, explanation, lemma and proof
// calls then return nothing, and the loops over solvers_ run zero times.
TheoryManager::TheoryManager() = default;

// Config, term manager and engine are borrowed and must outlive the manager. A null config is
// refused because bare() would take the result for a manager without solvers.
TheoryManager::TheoryManager(Configuration::Theory* config, TermManager* tm, DpllSolver* dpll,
                             TheorySolverFactory const& factory)
    : config_(config), term_manager_(tm), dpll_(dpll)
{
    if (config == nullptr || tm == nullptr || dpll == nullptr) {
        throw error("theory manager needs a configuration, a term manager and a DPLL engine");
    }
    // A destructor does not run for an object whose constructor throws, so a half-finished build
    // is released here before the exception goes on.
    try {
        build(factory);
    } catch (...) {
        release();
        throw;
    }
}

// Creates the parts in dependency order: the solvers in TheoryKind order, then the enable flags,
// the equality propagator, the model computer and the cardinality checker, with the combination
// state last. A solver's index in solvers_ is its TheoryKind value, and solver_enabled_,
// solver_stats_ and the interest bits all rely on that index.
void TheoryManager::build(TheorySolverFactory const& factory)
{
    logger_ = new Logger();
    owns_logger_ = true;
    // Every solver exists whatever its flag; a disabled one is never called.
    // (The FP/BV combination comes with the builders of those solvers.)
    for (std::size_t i = 0; i < THEORY_KIND_COUNT; ++i) {
        TheoryKind kind = static_cast<TheoryKind>(i);
        // The context is made anew for each kind, at a moment when solvers_ holds just the solvers
        // of the lower kinds.
        TheorySolverContext ctx{config_, term_manager_, dpll_, solvers_};
        TheorySolver* s = factory.make_solver(kind, ctx);
        // A kind the factory cannot supply still takes its slot, so that the indices of the later
        // solvers do not shift.
        if (s == nullptr) {
            s = new UnavailableTheorySolver(term_manager_, kind);
        }
        // Until push_back succeeds the solver is not in solvers_, so release() would not find it
        // and it has to be deleted here.
        try {
            solvers_.push_back(s);
        } catch (...) {
            delete s;
            throw;
        }
    }
    // The non-linear solver works in the linear solver's model: without
    // that solver it would claim the arithmetic terms and answer nothing.
    bool enabled[] = {config_->euf.enabled, config_->la.enabled,  config_->bv.enabled,
                      config_->fp.enabled,  config_->arr.enabled,
#if BRON_LINUX_BUILD
                      config_->na.enabled && config_->la.enabled
#endif
    };
    // The flags are listed by hand in TheoryKind order. The assertion catches a missing or surplus
    // entry but not two entries in the wrong order.
    static_assert(sizeof(enabled) / sizeof(enabled[0]) == THEORY_KIND_COUNT, "one flag per theory");
    for (bool e : enabled) {
        solver_enabled_.push_back(e ? 1 : 0);
    }
    if (config_->eq_propagation) {
        eq_propagator_ = new TheoryEqPropagator();
    }
    model_computer_ = new TManagerModelComputer(this, static_cast<std::size_t>(TheoryKind::ARR));
    factory.connect_model_computer(solvers_[static_cast<std::size_t>(TheoryKind::ARR)], model_computer_);
    for (std::size_t i = 0; i < solvers_.size(); ++i) {
        solver_stats_.emplace_back();
        // Only enabled solvers are subscribed, so a disabled one gets no equalities from the
        // propagator.
        if (eq_propagator_ != nullptr && solver_enabled_[i]) {
            solvers_[i]->set_eq_propagator(eq_propagator_);
            eq_propagator_->subscribe(solvers_[i]);
        }
    }
    Configuration const* parent = config_->parent;
    bool models = parent != nullptr && parent->model_generation;
    // The checker is built around solver 0, the EUF solver, so it needs that solver enabled. It
    // also needs either model generation on the parent configuration or array mode 1.
    if ((models || config_->arr.mode == 1) && solver_enabled_[0]) {
        std::vector<TheorySolver*> others;
        for (std::size_t i = 1; i < solvers_.size(); ++i) {
            if (solver_enabled_[i]) {
                others.push_back(solvers_[i]);
            }
        }
        cardinality_checker_ = factory.make_cardinality_checker(solvers_[0], others);
        // The factory may return null. has_lemmas then reports solver lemmas only, and lemma_info
        // rejects a record that names no solver.
        if (cardinality_checker_ != nullptr) {
            cardinality_checker_->set_logger(logger_);
        }
        // The repair takes the values the model gives: a solver still holds
        // a value for a term an older atom made an interface term, which
        // nothing constrains there any more (two applications to different
        // arguments, one the representative of a class with another value,
        // came into one class).
        if (CardinalityChecker* c = dynamic_cast<CardinalityChecker*>(cardinality_checker_)) {
            // The mask 0xffff admits all solver groups. The lambda captures this, so the checker
            // must not outlive the manager; release() deletes it before the solvers it would
            // query.
            c->set_value_source([this](Term_ const* t) { return solver_value(t, 0xffff); });
        }
    }
    // Zero or a negative option means no limit: converting -1 to size_t gives the largest value,
    // which no candidate count reaches. An option of 10 stays 10.
    interface_eq_batch_size_ = config_->interface_eq_batch_size <= 0
                                   ? static_cast<std::size_t>(-1)
                                   : static_cast<std::size_t>(config_->interface_eq_batch_size);
    build_combination();
}

TheoryManager::~TheoryManager() { release(); }

// Users go before what they point to: the checker before the solvers, the solvers before the
// propagator and the model computer they were given, and the logger at the end. Pointers are
// nulled and solvers_ is emptied, so a second call does nothing more to them.
void TheoryManager::release()
{
    release_combination();
    delete cardinality_checker_;
    cardinality_checker_ = nullptr;
    for (TheorySolver* s : solvers_) {
        delete s;
    }
    solvers_.clear();
    delete eq_propagator_;
    eq_propagator_ = nullptr;
    delete model_computer_;
    model_computer_ = nullptr;
    if (owns_logger_) {
        delete logger_;
    }
    logger_ = nullptr;
    owns_logger_ = false;
}

// The prefix is written only when the section is active at this level; the caller goes on
// streaming into the returned logger.
Logger& TheoryManager::log(int level)
{
    Logger& l = (*logger_)("TMANAGER") << loglevel(level);
    if (l.is_active()) {
        l << "TMANAGER - ";
    }
    return l;
}

bool TheoryManager::model_generation() const
{
    return config_ != nullptr && config_->parent != nullptr && config_->parent->model_generation;
}

// --- installers --------------------------------------------------------------

void TheoryManager::set_logger(Logger* l)
{
    // Only the logger made in build() is deleted. Once a caller's logger is installed,
    // owns_logger_ stays false and release() leaves that logger alone.
    if (owns_logger_) {
        delete logger_;
        owns_logger_ = false;
    }
    logger_ = l;
    for (TheorySolver* s : solvers_) {
        s->set_logger(l);
    }
    if (cardinality_checker_ != nullptr) {
        cardinality_checker_->set_logger(l);
    }
}

void TheoryManager::set_termination_test(TerminationTest const* test)
{
    termination_test_ = test;
    for (TheorySolver* s : solvers_) {
        s->set_termination_test(test);
    }
}

void TheoryManager::set_polarity_checker(AtomPolarity* checker)
{
    polarity_checker_ = checker;
    for (TheorySolver* s : solvers_) {
        s->set_polarity_checker(checker);
    }
}

void TheoryManager::set_classifier(itp::AtomClassifier* c)
{
    classifier_ = c;
    for (TheorySolver* s : solvers_) {
        s->set_classifier(c);
    }
}

// --- atoms -------------------------------------------------------------------

bool TheoryManager::is_theory_atom(TermManager const* tm, Term_ const* atom)
{
    if (tm == nullptr || atom == nullptr) {
        return false;
    }
    Symbol const* s = atom->get_symbol();
    return s->get_arity() > 0 && s->get_output_type() == tm->get_bool_type() && s != tm->get_and_symbol() &&
           s != tm->get_or_symbol() && s != tm->get_not_symbol() && s != tm->get_iff_symbol() &&
           s != tm->get_true_symbol() && s != tm->get_false_symbol();
}

// A variable outside the table counts as purely Boolean, so an unknown index never leads to a
// solver call.
bool TheoryManager::is_non_theory_var(int var) const
{
    return var < 0 || static_cast<std::size_t>(var) >= non_theory_vars_.size() || non_theory_vars_[var];
}

std::uint64_t TheoryManager::interested_solvers(int var) const
{
    if (var < 0 || static_cast<std::size_t>(var) >= interested_solvers_.size()) {
        return 0;
    }
    return interested_solvers_[var];
}

// Keeps both per-variable tables at the same length. Growth at least doubles: with 4 entries and
// var 4, need is 5 and the new size is 8. The entries 5 to 7 that nobody has told yet read as
// purely Boolean with no interested solver.
void TheoryManager::grow_tables(int var)
{
    std::size_t need = static_cast<std::size_t>(var) + 1;
    if (need <= non_theory_vars_.size()) {
        return;
    }
    std::size_t n = std::max(non_theory_vars_.size() * 2, need);
    non_theory_vars_.resize(n, true);
    interested_solvers_.resize(n, 0);
}

// Fills the variable's mark and interest bits, then records the atom for theory combination. A
// purely Boolean atom stops after the tables are set: no solver hears of it and no undo frame is
// pushed, which retract_atom counts on.
void TheoryManager::tell_atom(Term_ const* atom, int var)
{
    if (var < 0) {
        throw error("invalid variable for a theory atom: " + std::to_string(var));
    }
    grow_tables(var);
    bool theory = is_theory_atom(term_manager_, atom);
    non_theory_vars_[var] = !theory;
    // The slot may hold bits from an earlier use of the same variable number, so it is cleared
    // before the solvers add theirs.
    interested_solvers_[var] = 0;
    if (!theory) {
        return;
    }
    for (std::size_t i = 0; i < solvers_.size(); ++i) {
        // Every enabled solver is told the atom; the second part of its answer says whether it
        // wants the assignments. If solvers 0 and 2 want them, the bits become 1 | 4 = 5, and
        // do_assume calls just those two.
        if (solver_enabled_[i] && solvers_[i]->tell_atom(atom).second) {
            interested_solvers_[var] |= std::uint64_t(1) << i;
        }
    }
    // The atom's frame goes on the trail before update_interface_terms runs, so that whatever the
    // scan records lies above it. Interface equalities get this frame too, although their terms
    // are not scanned.
    comb_undo_trail_.push_back(TCombUndoFrame{static_cast<std::uintptr_t>(var), 0});
    if (generating_interface_eqs_ || interface_eq_vars_.find(var) != interface_eq_vars_.end()) {
        return;
    }
    update_interface_terms(atom);
}

// Undoes tell_atom and then cuts both tables to var entries, which also drops the entries of
// higher variables. Atoms therefore have to be retracted from the highest variable down: after
// retracting 5, a call for 7 returns early and no solver hears of it.
void TheoryManager::retract_atom(Term_ const* atom, int var)
{
    if (var < 0) {
        throw error("invalid variable for a theory atom: " + std::to_string(var));
    }
    atoms_retracted_ = true;
    if (static_cast<std::size_t>(var) >= non_theory_vars_.size()) {
        // Never told: no solver knows the atom.
        return;
    }
    non_theory_vars_.resize(static_cast<std::size_t>(var) + 1);
    interested_solvers_.resize(static_cast<std::size_t>(var) + 1);
    if (!non_theory_vars_[var]) {
        std::uint64_t bits = interested_solvers_[var];
        // Solver 0 is told whether or not its interest bit is set; the other solvers are told only
        // when they had asked for the assignments.
        if (!solvers_.empty() && solver_enabled_[0]) {
            solvers_[0]->retract_atom(atom);
        }
        for (std::size_t i = 1; i < solvers_.size(); ++i) {
            if ((bits >> i) & 1) {
                solvers_[i]->retract_atom(atom);
            }
        }
        undo_theory_combination_info(atom, var);
    }
    // Removes the variable's own entry too, so the number is out of range, and so purely Boolean,
    // until tell_atom sets it again.
    non_theory_vars_.resize(static_cast<std::size_t>(var));
    interested_solvers_.resize(static_cast<std::size_t>(var));
}

// --- levels ------------------------------------------------------------------

void TheoryManager::new_decision_level()
{
    for (std::size_t i = 0; i < solvers_.size(); ++i) {
        if (solver_enabled_[i]) {
            solvers_[i]->new_decision_level();
        }
    }
}

void TheoryManager::push_backtrack_point()
{
    for (std::size_t i = 0; i < solvers_.size(); ++i) {
        if (solver_enabled_[i]) {
            solvers_[i]->push_backtrack_point();
        }
    }
}

void TheoryManager::pop_backtrack_point()
{
    for (std::size_t i = 0; i < solvers_.size(); ++i) {
        if (solver_enabled_[i]) {
            solvers_[i]->pop_backtrack_point();
        }
    }
}

// Takes the solvers back to the level, forgets the pending conflict and trims the record of
// filtered literals. Equalities are held while the solvers backtrack one after another, so none
// reaches a solver that is still at the old level; flush() delivers them afterwards.
void TheoryManager::cancel_until(int level)
{
    if (eq_propagator_ != nullptr) {
        eq_propagator_->hold();
    }
    for (std::size_t i = 0; i < solvers_.size(); ++i) {
        if (solver_enabled_[i]) {
            solvers_[i]->cancel_until(level);
        }
    }
    // Must come before flush(), whose refusal may set a new conflict that would otherwise be wiped
    // out.
    conflicting_solver_ = -1;
    // Entries are in assignment order, so those above the level form the tail of the vector.
    while (!pure_filtered_.empty() && pure_filtered_.back().level > level) {
        told_filtered_ -= pure_filtered_.back().told >= 0 ? 1 : 0;
        pure_filtered_.pop_back();
    }
    // A literal can stay assigned while the solvers forget it. One assigned at level 2 and told at
    // level 7 survives a return to level 5, but its told becomes -1 so that it can be told again;
    // a return to level 1 removes it altogether. The scan stops as soon as no told entry is left.
    for (std::size_t i = pure_filtered_.size(); told_filtered_ > 0 && i-- > 0;) {
        if (pure_filtered_[i].told > level) {
            pure_filtered_[i].told = -1;
            --told_filtered_;
        }
    }
    if (eq_propagator_ != nullptr && !eq_propagator_->flush()) {
        // A solver that refused a queued equality is in conflict: report it
        // at the engine's next look rather than lose it.
        TheorySolver* r = eq_propagator_->refusing_solver();
        for (std::size_t i = 0; i < solvers_.size(); ++i) {
            if (solvers_[i] == r) {
                ++solver_stats_[i].conflicts;
                conflicting_solver_ = static_cast<int>(i);
                break;
            }
        }
    }
}

// --- literals ------------------------------------------------------------------

TheoryLit TheoryManager::to_theory(Lit lit) const
{
    int v = dpll::var(lit);
    std::vector<Term_ const*> const& atoms = dpll_->var_to_term();
    if (v < 0 || static_cast<std::size_t>(v) >= atoms.size() || atoms[v] == nullptr) {
        throw error("literal without an atom: " + std::to_string(lit));
    }
    return TheoryLit(atoms[v], dpll::sign(lit) != 0);
}

// An atom without a variable is an error here, since conflicts, explanations and implications must
// be expressible in the engine's literals.
Lit TheoryManager::to_dpll(TheoryLit lit) const
{
    if (lit.atom() == nullptr) {
        throw error("empty theory literal");
    }
    hsh::HashMap<Term_ const*, int> const& vars = dpll_->term_to_var();
    auto it = vars.find(lit.atom());
    if (it == vars.end() || it->second < 0) {
        throw error("theory atom without a variable: " + lit.atom()->to_shallow_str());
    }
    return dpll::mk_lit(it->second, lit.is_negated());
}

void TheoryManager::to_dpll(std::vector<TheoryLit> const& in, std::vector<Lit>& out) const
{
    out.clear();
    for (TheoryLit t : in) {
        out.push_back(to_dpll(t));
    }
}

// Literals true at level 0 always go to the solvers. Ghost filtering is tested before pure literal
// filtering, and *ghost is only ever set to true, so the caller has to initialise it.
bool TheoryManager::filtered_out(Lit lit, TheoryLit t, bool* ghost) const
{
    if (dpll_->level(dpll::var(lit)) == 0) {
        return false;
    }
    if (dpll_->filtered_ghost(lit)) {
        if (ghost != nullptr) {
            *ghost = true;
        }
        return true;
    }
    return pure_filtered(t);
}

// Polarity 1 holds back the positive literal and polarity 2 the negated one; with any other value
// both signs are passed on. Without a polarity checker, or with the option off, nothing is held
// back.
bool TheoryManager::pure_filtered(TheoryLit t) const
{
    if (config_->pure_literal_filtering && polarity_checker_ != nullptr) {
        int p = polarity_checker_->polarity(t.atom());
        return (p == 2 && t.is_negated()) || (p == 1 && !t.is_negated());
    }
    return false;
}

void TheoryManager::assume_unpure_filtered()
{
    // A lemma can give a filtered literal's negation a place while the
    // literal stays assigned: the built-in search backjumps and assumes it
    // again, an external engine need not, and the model would hold the
    // search's value against the solvers' (invalid model).
    for (PureFiltered& f : pure_filtered_) {
        // The literal is told with filter false, so do_assume cannot append to pure_filtered_
        // while this loop walks it. The current decision level is stored, not the literal's own,
        // because that is the level at which the solvers learn it and at which cancel_until makes
        // them forget it.
        if (f.told < 0 && !pure_filtered(to_theory(f.lit))) {
            f.told = dpll_->decision_level();
            ++told_filtered_;
            do_assume(f.lit, false);
        }
    }
}

// Passes the literal to the interested solvers in index order and stops at the first that refuses
// it. That solver becomes the conflicting one, and the solvers after it do not see the literal.
// While a conflict is pending no solver is told anything.
void TheoryManager::do_assume(Lit lit, bool filter)
{
    int v = dpll::var(lit);
    if (v < 0 || static_cast<std::size_t>(v) >= non_theory_vars_.size() || non_theory_vars_[v]) {
        // No solver was told this variable's atom.
        return;
    }
    TheoryLit t = to_theory(lit);
    bool ghost = false;
    if (filter && filtered_out(lit, t, &ghost)) {
        // Only literals held back by pure literal filtering are remembered, because a later lemma
        // can end their purity. Ghost-filtered ones are not recorded.
        if (!ghost) {
            pure_filtered_.push_back({lit, dpll_->level(v), -1});
        }
        Logger& log = (*logger_)("TMANAGER") << loglevel(2);
        if (log.is_active()) {
            log << "TMANAGER - " << "filtering out " << outtlit{term_manager_, t};
        }
        log << endlog;
        return;
    }
    std::uint64_t bits = interested_solvers_[v];
    for (std::size_t i = 0; i < solvers_.size() && conflicting_solver_ == -1; ++i) {
        if (((bits >> i) & 1) && !solvers_[i]->assume(t)) {
            ++solver_stats_[i].conflicts;
            conflicting_solver_ = static_cast<int>(i);
        }
    }
}

// Runs the enabled solvers' cheap check in index order up to the first conflict.
void TheoryManager::check_approx()
{
    for (std::size_t i = 0; i < solvers_.size() && conflicting_solver_ == -1; ++i) {
        if (!solver_enabled_[i]) {
            continue;
        }
        ++solver_stats_[i].total_calls;
        if (!solvers_[i]->check(true)) {
            ++solver_stats_[i].conflicts;
            conflicting_solver_ = static_cast<int>(i);
        }
    }
    // Restarts the walk of get_next_implied at solver 0, since the check may have given any of the
    // solvers new implications.
    implied_cursor_ = 0;
}

bool TheoryManager::answer_incomplete() const
{
    for (std::size_t i = 0; i < solvers_.size(); ++i) {
        if (solver_enabled_[i] && solvers_[i]->is_incomplete()) {
            return true;
        }
    }
    return false;
}

bool TheoryManager::refutation_incomplete() const
{
    for (std::size_t i = 0; i < solvers_.size(); ++i) {
        if (solver_enabled_[i] && solvers_[i]->refutation_incomplete()) {
            return true;
        }
    }
    return false;
}

// The full check: like check_approx, but each solver must decide completely, and its phase hints
// are collected even when it has just reported a conflict.
void TheoryManager::check_complete()
{
    // Filtered literals that have lost their purity must reach the solvers before the final check.
    // If one of them causes a conflict, the loop below runs no solver.
    if (!pure_filtered_.empty()) {
        assume_unpure_filtered();
    }
    for (std::size_t i = 0; i < solvers_.size() && conflicting_solver_ == -1; ++i) {
        if (!solver_enabled_[i]) {
            continue;
        }
        ++solver_stats_[i].total_calls;
        ++solver_stats_[i].complete_calls;
        if (!solvers_[i]->check(false)) {
            ++solver_stats_[i].conflicts;
            conflicting_solver_ = static_cast<int>(i);
        }
        take_phase_hints(solvers_[i]);
    }
    implied_cursor_ = 0;
}

void TheoryManager::take_phase_hints(TheorySolver* solver)
{
    // A hint becomes the atom's preferred phase: the search keeps deciding
    // it that way, as for interface equalities, until a conflict forces the
    // other value.
    lit_buffer_.clear();
    solver->take_phase_hints(lit_buffer_);
    for (TheoryLit lit : lit_buffer_) {
        // A hint on an atom that has no variable is skipped instead of raising an error as in
        // to_dpll, because it is only advice to the search.
        auto it = dpll_->term_to_var().find(lit.atom());
        if (it != dpll_->term_to_var().end()) {
            dpll_->set_preferred_phase(it->second, lit.is_negated() ? l_False : l_True);
        }
    }
}

// --- conflicts and implications ----------------------------------------------------

void TheoryManager::get_conflict(std::vector<Lit>& out)
{
    if (bare()) {
        return;
    }
    if (conflicting_solver_ == -1) {
        throw error("no theory conflict to describe");
    }
    lit_buffer_.clear();
    solvers_[conflicting_solver_]->get_conflict(lit_buffer_);
    to_dpll(lit_buffer_, out);
    Logger& log = (*logger_)("TMANAGER") << loglevel(1);
    if (log.is_active()) {
        std::ostringstream text;
        for (std::size_t i = 0; i < out.size(); ++i) {
            // Negated literals are shown with a tilde: variable 3 negated and variable 5 positive
            // give "~3 5".
            text << (i > 0 ? " " : "") << (dpll::sign(out[i]) ? "~" : "") << dpll::var(out[i]);
        }
        log << "TMANAGER - " << "Conflict: " << text.str() << " ..";
    }
    log << endlog;
    if (dumping()) {
        dump_tlemma(TheoryLit(), lit_buffer_, false);
    }
}

dpll::proof::TheoryProof* TheoryManager::get_conflict_proof()
{
    if (bare()) {
        return nullptr;
    }
    if (conflicting_solver_ == -1) {
        throw error("no theory conflict to prove");
    }
    TheorySolver* s = solvers_[conflicting_solver_];
    return new dpll::proof::TheoryProof(s, s->get_conflict_proof());
}

// Drains the solvers one by one, starting at implied_cursor_. The empty literal means a solver has
// no more, and the cursor moves on; with all solvers drained the result is lit_Undef until a check
// resets the cursor.
Lit TheoryManager::get_next_implied()
{
    while (implied_cursor_ < solvers_.size()) {
        std::size_t i = implied_cursor_;
        if (!solver_enabled_[i]) {
            ++implied_cursor_;
            continue;
        }
        TheoryLit t = solvers_[i]->get_next_implied();
        if (t == TheoryLit()) {
            ++implied_cursor_;
            continue;
        }
        Lit l = to_dpll(t);
        // A literal already assigned or filtered out is dropped without moving the cursor, so the
        // same solver is asked again. Each solver must hand out an implication once only, or this
        // loop would not end.
        if (dpll_->value(dpll::var(l)) != l_Undef || filtered_out(l, t)) {
            continue;
        }
        ++solver_stats_[i].implications;
        // Remembers who implied the literal, so that get_explanation and get_implied_proof later
        // ask that solver. If another solver implies it again, the newer one replaces it.
        implier_[t] = i;
        return l;
    }
    return dpll::lit_Undef;
}

std::size_t TheoryManager::implier_of(TheoryLit t) const
{
    auto it = implier_.find(t);
    if (it == implier_.end()) {
        std::ostringstream text;
        text << "no solver implied the literal " << outtlit{term_manager_, t};
        throw error(text.str());
    }
    return it->second;
}

// Works only for literals that get_next_implied has returned; for others implier_of throws. When
// the solver declines to explain, out is left unchanged.
bool TheoryManager::get_explanation(Lit lit, bool required, std::vector<Lit>& out)
{
    if (bare()) {
        return false;
    }
    TheoryLit t = to_theory(lit);
    std::size_t i = implier_of(t);
    lit_buffer_.clear();
    if (!solvers_[i]->get_explanation(t, required, lit_buffer_)) {
        return false;
    }
    ++solver_stats_[i].explanations;
    to_dpll(lit_buffer_, out);
    if (dumping()) {
        dump_tlemma(t, lit_buffer_, false);
    }
    return true;
}

dpll::proof::TheoryProof* TheoryManager::get_implied_proof(Lit lit)
{
    if (bare()) {
        return nullptr;
    }
    TheoryLit t = to_theory(lit);
    TheorySolver* s = solvers_[implier_of(t)];
    return new dpll::proof::TheoryProof(s, s->get_implied_proof(t));
}

// --- lemmas ----------------------------------------------------------------------

bool TheoryManager::has_lemmas()
{
    lemma_source_ = nullptr;
    lemma_pending_ = false;
    for (std::size_t i = 0; i < solvers_.size(); ++i) {
        if (solver_enabled_[i] && solvers_[i]->has_lemmas()) {
            lemma_source_ = solvers_[i];
            lemma_pending_ = true;
            return true;
        }
    }
    lemma_pending_ = cardinality_checker_ != nullptr && cardinality_checker_->has_lemmas();
    return lemma_pending_;
}

namespace {
// Clears a flag when the scope ends, also on failure.
struct FlagReset {
    bool& flag;
    ~FlagReset() { flag = false; }
};
} // namespace

// Gives one lemma literal its engine variable and appends the engine's literal to out. The order
// matters: the interface flag and the polarity are set before make_proxy, and dependency, groups
// and problem mark need the variable it returns.
void TheoryManager::register_lemma_atom(TheoryLit lit, std::uint32_t flags, int dep_var, std::vector<Lit>& out)
{
    Term_ const* atom = lit.atom();
    if (atom == nullptr) {
        throw error("empty literal in a theory lemma");
    }
    // The variable enters interface_eq_vars_ only after make_proxy has returned it, so this flag
    // is what makes a tell_atom during that call skip the interface scan.
    generating_interface_eqs_ = (flags & TLEMMA_NO_INTERFACE_SCAN) != 0;
    FlagReset reset{generating_interface_eqs_};
    if (polarity_checker_ != nullptr) {
        // Recorded for known atoms as well as new ones. An added sign can end the purity of a
        // literal held back earlier, which assume_unpure_filtered then passes on.
        polarity_checker_->add_literal(atom, lit.is_negated());
    }
    int v = -1;
    if (dpll_->make_proxy(atom, &v)) {
        if (flags & TLEMMA_NO_INTERFACE_SCAN) {
            interface_eq_vars_.insert(v);
        }
        if (dep_var != -1) {
            dpll_->set_decision_var_dep(v, dep_var);
        }
        if ((flags & TLEMMA_CLASSIFY_ATOMS) && classifier_ != nullptr) {
            classify_lemma_atom(v, dep_var, atom);
        }
        Configuration const* parent = config_->parent;
        if ((flags & TLEMMA_PROBLEM_ATOMS) && parent != nullptr && parent->model_generation) {
            dpll_->set_problem_var(v, true);
        }
    } else if ((flags & TLEMMA_PROBLEM_CLAUSE) && v >= 0 && v != dep_var && !dpll_->decision_var(v) &&
               interface_eq_vars_.find(v) != interface_eq_vars_.end()) {
        // An equality the eager generation left to propagation: a lemma the
        // solver keeps asking for holds only once the search may decide it.
        // Not so the lemma's own dependency (the split of an equality already
        // assigned): its new atoms follow its flag, and deciding it for good
        // would make nearly every eager equality a decision, in every later
        // check too.
        dpll_->set_decision_var(v, true);
    }
    out.push_back(dpll::mk_lit(v, lit.is_negated()));
}

void TheoryManager::classify_lemma_atom(int var, int dep_var, Term_ const* atom)
{
    // A lemma atom that stands for another joins that one's groups;
    // otherwise every group whose symbols it fits.
    if (dep_var != -1) {
        classifier_->add_atom_to_same_groups(var, dep_var);
        return;
    }
    for (int g : classifier_->get_compatible_groups(atom, false)) {
        classifier_->add_atom(var, g);
    }
}

// Hands over the lemma that has_lemmas found, with its atoms registered as variables. A lemma
// flagged as a problem clause is permanent unless it is also removable; one without the problem
// flag is never permanent.
unsigned TheoryManager::get_lemma(std::vector<Lit>& out, bool* problem, bool* permanent)
{
    if (bare()) {
        return 0;
    }
    if (!lemma_pending_) {
        throw error("no pending theory lemma");
    }
    lemma_pending_ = false;
    TheorySolver* source = lemma_source_;
    lit_buffer_.clear();
    TheoryLemmaInfo info =
        source != nullptr ? source->get_lemma(lit_buffer_) : cardinality_checker_->get_lemma(lit_buffer_);
    // Recorded before the atoms get their variables: the lemma is the
    // solver's to retract even if that fails half-way.
    unsigned id;
    // Retracted ids are reused, the latest first: with 1, 2 and 3 given out and 2 retracted, the
    // next lemma is 2 and the one after it 4.
    if (!free_lemma_ids_.empty()) {
        id = free_lemma_ids_.back();
        free_lemma_ids_.pop_back();
    } else {
        id = next_lemma_id_++;
    }
    lemmas_[id] = TLemmaInfo{source, info.handle};
    *problem = (info.flags & TLEMMA_PROBLEM_CLAUSE) != 0;
    *permanent = *problem && (info.flags & TLEMMA_REMOVABLE) == 0;
    int dep_var = -1;
    if ((info.flags & TLEMMA_DECISION_DEPENDENCY) && info.dependency != nullptr) {
        // If the term the lemma depends on has no variable, dep_var stays -1 and the new atoms are
        // registered without a dependency.
        auto it = dpll_->term_to_var().find(info.dependency);
        if (it != dpll_->term_to_var().end()) {
            dep_var = it->second;
        }
    }
    out.clear();
    for (TheoryLit t : lit_buffer_) {
        register_lemma_atom(t, info.flags, dep_var, out);
    }
    if (dumping()) {
        dump_tlemma(TheoryLit(), lit_buffer_, true);
    }
    return id;
}

// A null solver in the record stands for the cardinality checker and is accepted only while that
// checker exists, so callers may use whichever source the record names.
TheoryManager::TLemmaInfo const& TheoryManager::lemma_info(unsigned id) const
{
    auto it = lemmas_.find(id);
    if (it == lemmas_.end()) {
        throw error("unknown theory lemma id: " + std::to_string(id));
    }
    if (it->second.solver == nullptr && cardinality_checker_ == nullptr) {
        throw error("theory lemma without a source: " + std::to_string(id));
    }
    return it->second;
}

dpll::proof::TheoryProof* TheoryManager::get_lemma_proof(unsigned id)
{
    if (bare()) {
        return nullptr;
    }
    TLemmaInfo const& info = lemma_info(id);
    proof::Proof* p = info.solver != nullptr ? info.solver->get_lemma_proof(info.handle)
                                             : cardinality_checker_->get_lemma_proof(info.handle);
    return new dpll::proof::TheoryProof(info.solver, p);
}

// The producer drops its own data before the id is released. An unknown id throws in lemma_info,
// so retracting a lemma twice in a row cannot put its id on the free list twice.
void TheoryManager::retract_lemma(unsigned id)
{
    if (bare()) {
        return;
    }
    TLemmaInfo info = lemma_info(id);
    if (info.solver != nullptr) {
        info.solver->retract_lemma(info.handle);
    } else {
        cardinality_checker_->retract_lemma(info.handle);
    }
    free_lemma_ids_.push_back(id);
    lemmas_.erase(id);
}

} // namespace bron
