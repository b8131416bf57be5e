/*
 * Builds and tears down the SAT engine and keeps its table of variables. A variable is an index
 * into a set of parallel vectors, which new_var and pop_var must grow and shrink together, with
 * the size of assigns_ as the count. make_proxy sits on top: it ties a term to a fresh variable,
 * then informs the preprocessor and the theory manager. The theory manager and an outside logger
 * are attached after construction and stay owned by the caller.
 */
#include "dpll/dpll_solver.h"

#include "dpll/dpll_proof.h"
#include "dpll/ghost_filter.h"
#include "terms/symbol.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theory/theory_manager.h"

namespace bron {

using dpll::Clause;
using dpll::Lit;

DpllSolver::DpllSolver(Configuration::Dpll* config, TermManager* tm)
    : config_(config),
      restart_strategy_(config->restart_strategy),
      order_heap_(VarOrderLt{&activity_}),
      random_seed_(static_cast<std::uint64_t>(config->parent != nullptr ? config->parent->random_seed : 91648253)),
      term_manager_(tm)
{
    if (restart_strategy_ < 0 || restart_strategy_ > 3) {
        throw Exception("invalid restart strategy: ") << restart_strategy_;
    }
    // Level 0 has an entry too, so the stack is never empty at the start.
    theory_qhead_stack_.push_back(0);
    logger_ = new Logger();
    owns_logger_ = true;
    try {
        if (config_->allsat_minimize_model || config_->minimize_model || config_->ghost_filtering) {
            ghost_filter_ = new dpll::GhostFilter(this, config_->allsat_minimize_model || config_->minimize_model);
        }
        if (config_->preprocessor.mode != 0) {
            simplify_problem_clauses_ = false;
            pp_create();
        } else {
            simplify_problem_clauses_ = config_->remove_satisfied;
        }
        // Must follow pp_create, because has_extension() reads preprocessor_. The id -1 cannot
        // clash with real clauses, whose ids count up from 0.
        theory_reason_marker_ = dpll::Clause_new(has_extension(), -1, std::vector<Lit>(), false, false);
        if (config_->parent != nullptr && config_->parent->proof_generation) {
            if (config_->preprocessor.mode != 0) {
                throw Exception("proof generation is not compatible with SAT-level preprocessing");
            }
            proof_logging_ = true;
        }
    } catch (...) {
        // The destructor does not run when a constructor throws, so what the raw pointers own is
        // freed here. The marker is still null if the failure came before it was made.
        pp_destroy();
        if (theory_reason_marker_ != nullptr) {
            dpll::release(theory_reason_marker_);
        }
        delete ghost_filter_;
        delete logger_;
        throw;
    }
}

void DpllSolver::release_all(std::vector<Clause*>& list)
{
    // Gives up one reference per entry, so a clause also held elsewhere lives until its last
    // holder releases it.
    for (Clause* c : list) {
        dpll::release(c);
    }
    list.clear();
}

DpllSolver::~DpllSolver()
{
    pp_destroy();
    drop_pending();
    release_all(stored_tlemmas_);
    release_all(learnts_);
    release_all(clauses_);
    release_all(unit_proof_clauses_);
    proof::Proof::release(unsat_proof_);
    proof::Proof::release(learnt_proof_);
    for (auto& e : proofs_) {
        proof::Proof::release(e.second);
    }
    dpll::release(theory_reason_marker_);
    delete ghost_filter_;
    if (owns_logger_) {
        delete logger_;
    }
}

void DpllSolver::set_theory_manager(TheoryManager* tm)
{
    // make_proxy announces an atom only to the manager set at that moment; atoms proxied earlier
    // are not replayed here.
    theory_manager_ = tm;
    if (ghost_filter_ != nullptr) {
        ghost_filter_->set_theory_manager(tm);
    }
}

void DpllSolver::set_logger(Logger* logger, std::string const& section, std::string const& prefix)
{
    if (owns_logger_) {
        delete logger_;
    }
    logger_ = logger;
    // From here on the destructor leaves the logger alone, so the caller must keep it alive while
    // the engine logs.
    owns_logger_ = false;
    log_section_ = section;
    log_prefix_ = prefix;
}

void DpllSolver::set_problem_var(int var, bool value)
{
    if (var < 0 || var >= next_var()) {
        throw Exception("invalid variable: ") << var;
    }
    problem_vars_[var] = value;
}

bool DpllSolver::is_problem_var(int var) const
{
    // Unlike set_problem_var, an out-of-range variable is answered with false instead of an
    // exception.
    return var >= 0 && static_cast<std::size_t>(var) < problem_vars_.size() && problem_vars_[var];
}

bool DpllSolver::make_proxy(Term_ const* term, int* var)
{
    auto it = term_to_var_.find(term);
    if (it != term_to_var_.end()) {
        *var = it->second;
        return false;
    }
    int v = new_var();
    if (preprocessor_ != nullptr) {
        // Theory atoms are frozen: the theories see them, so the SAT-level
        // preprocessor must not eliminate them.
        pp_set_frozen(v, theory_manager_ != nullptr && TheoryManager::is_theory_atom(term_manager_, term));
    }
    if (static_cast<std::size_t>(v) >= var_to_term_.size()) {
        // Doubling keeps repeated growth cheap, and v + 1 covers an empty or far too short table:
        // size 4 with v = 5 gives max(8, 6) = 8, size 0 with v = 0 gives 1.
        std::size_t n = std::max(var_to_term_.size() * 2, static_cast<std::size_t>(v) + 1);
        var_to_term_.resize(n, nullptr);
    }
    var_to_term_[v] = term;
    term_to_var_[term] = v;
    *var = v;
    if (log_on(4)) {
        log_begin() << "proxied term: " << term->to_shallow_str() << ", with var: " << v;
        log_end();
    }
    if (theory_manager_ != nullptr) {
        // Called last, when both maps already link term and v.
        theory_manager_->tell_atom(term, v);
    }
    return true;
}

int DpllSolver::new_var()
{
    // Read before assigns_ grows: with three variables v is 3, and next_var() gives 4 afterwards.
    int v = next_var();
    // Two lists per variable, one for each of its literals.
    watches_.emplace_back();
    watches_.emplace_back();
    reasons_.push_back(nullptr);
    assigns_.push_back(l_Undef);
    polarity_.push_back(initial_phase());
    levels_.push_back(-1);
    activity_.push_back(0.0);
    seen_.push_back(0);
    preferred_phase_.push_back(l_Undef);
    decision_.push_back(1);
    trail_pos_.push_back(-1);
    problem_vars_.push_back(false);
    // pop_var leaves the heap alone, so a reused index may still be in it. activity_ has to be
    // extended before the insert, since the heap's order ranks indices past its end at -1.0.
    if (!order_heap_.in_heap(v)) {
        order_heap_.insert(v);
    }
    pp_new_var();
    return v;
}

int DpllSolver::pop_var()
{
    if (assigns_.empty()) {
        throw Exception("no variable to pop");
    }
    // Runs while the variable's entries still exist, the reverse of new_var, which calls its hook
    // last.
    pp_pop_var();
    watches_.pop_back();
    watches_.pop_back();
    reasons_.pop_back();
    assigns_.pop_back();
    polarity_.pop_back();
    levels_.pop_back();
    activity_.pop_back();
    seen_.pop_back();
    preferred_phase_.pop_back();
    decision_.pop_back();
    trail_pos_.pop_back();
    problem_vars_.pop_back();
    // The new count equals the index just removed: popping variable 3 of four returns 3.
    return next_var();
}

} // namespace bron
