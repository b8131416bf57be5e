#ifndef BRON_DPLL_DPLL_SOLVER_H
#define BRON_DPLL_DPLL_SOLVER_H

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "dpll/allsat_hook.h"
#include "dpll/clause.h"
#include "dpll/lit.h"
#include "foundation/configuration.h"
#include "foundation/exception.h"
#include "foundation/hashtable.h"
#include "foundation/heap.h"
#include "foundation/logger.h"
#include "foundation/realloc_vector.h"
#include "foundation/termination_test.h"

namespace bron {

class Term_;
class TermManager;
class TheoryManager;
class DpllPreprocessor;
class DpllProbe;

namespace proof {
class Proof;
}

namespace dpll {
class GhostFilter;
}

// The conflict-driven clause-learning SAT engine.
class DpllSolver {
    friend class DpllPreprocessor;
    // Tests' access to internals (tests/dpll/dpll_probe.h).
    friend class DpllProbe;

public:
    BRON_NESTED_ERROR(interrupted);
    typedef dpll::Lit Lit;
    typedef dpll::Clause Clause;

    struct Watch {
        Lit blocker;
        std::uintptr_t cref; // clause pointer, bit 0 set for binary clauses

        Clause* clause() const { return reinterpret_cast<Clause*>(cref & ~std::uintptr_t(1)); }
        bool binary() const { return (cref & 1) != 0; }
    };

    struct VarOrderLt {
        std::vector<double> const* activity;
        bool operator()(int a, int b) const
        {
            // Popped variables may linger in the heap; they sort last.
            std::size_t n = activity->size();
            double x = static_cast<std::size_t>(a) < n ? (*activity)[a] : -1.0;
            double y = static_cast<std::size_t>(b) < n ? (*activity)[b] : -1.0;
            return x > y || (x == y && a < b);
        }
    };

    // Orders literals of a partly assigned clause: unassigned first, then
    // assigned ones most recent first (true and false not compared).
    struct TheoryClauseLitLess {
        DpllSolver const* s;
        bool operator()(Lit x, Lit y) const;
    };

    struct ReduceDbClauseLess {
        float theory_factor;
        bool operator()(Clause const* x, Clause const* y) const;
    };

    // The counters reported as ":sat-" statistics, in report order.
    struct stats {
        std::uint64_t checks = 0;
        std::uint64_t restarts = 0;
        std::uint64_t decisions = 0;
        std::uint64_t random_decisions = 0;
        std::uint64_t propagations = 0;
        std::uint64_t theory_propagations = 0;
        std::uint64_t watched_clauses_visited = 0;
        std::uint64_t binary_watched_clauses_visited = 0;
        std::uint64_t conflicts = 0;
        std::uint64_t theory_conflicts = 0;
    };

    DpllSolver(Configuration::Dpll* config, TermManager* tm);
    virtual ~DpllSolver();
    DpllSolver(DpllSolver const&) = delete;
    DpllSolver& operator=(DpllSolver const&) = delete;

    // --- virtual interface (dpll_solver.cpp, dpll_propagate.cpp, dpll_search.cpp, dpll_btpoints.cpp,
    //     dpll_models.cpp, dpll_theory.cpp, dpll_preprocessor_hooks.cpp) ---------------------------------
    virtual bool make_proxy(Term_ const* term, int* var);
    virtual Clause* add_clause_inplace(std::vector<Lit>& lits, bool theory_flag, bool ghost_flag);
    virtual bool solve();
    virtual int push_backtrack_point();
    virtual int pop_backtrack_point();
    virtual int next_var() const { return static_cast<int>(assigns_.size()); }
    virtual void build_model();
    virtual void set_frozen(int var, bool frozen);
    virtual int new_var();
    virtual int pop_var();
    virtual bool enqueue_theory_implications();
    virtual lbool add_theory_lemmas();
    virtual void cancel_until(unsigned long level);
    virtual bool solve(std::vector<Lit> const& assumptions);
    virtual void remove_clauses_containing(int var);

    // --- set-up (dpll_solver.cpp) ------------------------------------------
    void set_theory_manager(TheoryManager* tm);
    void set_termination_test(TerminationTest const* t) { termination_test_ = t; }
    void set_proof_logging(bool on) { proof_logging_ = on; }
    bool proof_logging() const { return proof_logging_; }
    void set_problem_var(int var, bool value);
    bool is_problem_var(int var) const;
    // Replaces the engine's logger (not owned) and sets the log section and
    // the prefix of every log line.
    void set_logger(Logger* logger, std::string const& section, std::string const& prefix);
    Logger* logger() const { return logger_; }

    // --- clauses and propagation (dpll_propagate.cpp) -----------------------
    bool do_add_clause(std::vector<Lit>& lits, Clause*& out, bool simplify);
    bool do_add_clause(std::vector<Lit>& lits);
    void attach_clause(Clause& c);
    void detach_clause(Clause& c);
    bool add_pending_units();
    // Queues c to be checked for a unit or a conflict at the next root-level
    // pass; the queue holds its own reference.
    void pend(Clause* c);
    // Empties the pending queue, dropping its references.
    void drop_pending();
    // Pends the reasons of literals above level whose causes all lie at or
    // below it, before a cancel to level would lose them.
    void pend_lower_implications(int level);
    void unchecked_enqueue(Lit l, Clause* reason);
    Clause* propagate();
    void new_decision_level();
    bool remove_clause(Clause& c, bool retract_from_theory);
    void delete_proof(Clause* c);

    // --- analysis and learning (dpll_analyze.cpp) ------------------------------
    void analyze(Clause* conflict, std::vector<Lit>& learnt, int& btlevel);
    bool lit_redundant(Lit l, unsigned abstract_levels, bool level0_allowed);
    bool backjump_and_learn(Clause* conflict);
    void analyze_final(Lit p, std::vector<Lit>& out);
    void build_toplevel_conflict_proof(Clause* conflict);
    void build_toplevel_conflict_proof(Lit l);
    void create_assumption_proof(Lit l);
    void store_proof(Clause* c, proof::Proof* p);
    void store_hyp_proof(Clause* c);
    proof::Proof* get_proof_of(Clause const* c);
    unsigned long get_clause_levels(Clause const& c, int first_level);

    // --- theory interaction (dpll_theory.cpp) -------------------------------------
    void check_theory(bool approx);
    Clause* get_theory_conflict();
    Clause* get_theory_reason(Lit lit, bool lazy);
    void set_decision_var(int var, bool flag);
    void set_decision_var_dep(int var, int master);

    // --- branching (dpll_branch.cpp) ---------------------------------------------
    Lit pick_branch_lit();
    void add_preferred_for_branching(int var) { preferred_.push_back(var); }
    void clear_preferred_for_branching() { preferred_.clear(); }
    // One draw of the engine's random generator (advances the state).
    std::uint32_t random_draw();

    // --- search (dpll_search.cpp) -------------------------------------------------
    lbool solve_limited(std::vector<Lit> const& assumptions, unsigned long long conflicts,
                        unsigned long long propagations, unsigned long long decisions);
    lbool do_solve(std::vector<Lit> const& assumptions);
    lbool search();
    // The complete theory check on a full assignment: l_Undef when the theories agree,
    // l_True when a conflict was learnt and the search goes on, l_False when it ends it.
    lbool complete_theory_check();
    char search_btpoints();
    int reduce_db();
    void remove_satisfied(std::vector<Clause*>& list, int label_var);
    bool simplify();
    void verify_model() {}
    static int luby(int index);

    // --- backtrack points (dpll_btpoints.cpp) ---------------------------------------
    unsigned remove_clauses(hsh::HashSet<Clause const*> const& set);
    unsigned remove_learnt_clauses();
    void get_backtrack_points(std::vector<int>& out) const;
    void reset_var_order();

    // --- All-SAT and models (dpll_models.cpp) ---------------------------------------
    int allsat(AllSatModelFoundHook const* hook, std::vector<int> const& important);
    bool allsat_backjump_and_learn();
    long minimize_model();
    lbool get_model_value(int var) const;
    bool model_is_good(bool allow_undef_non_decision) const;
    void dump_bool_model();
    void unproxy(int var);
    bool pending_theory_lemmas();
    unsigned next_theory_lemma(std::vector<Lit>& out, bool* ghost_relevant, bool* permanent);

    // --- statistics, proof access and dumps (dpll_models.cpp) -------------------------
    stats get_stats() const { return stats_; }
    proof::Proof* get_unsat_proof();
    bool check_unsat_proof(proof::Proof*, std::vector<Lit>*) { return true; }
    std::ostream& print_proof(std::ostream& os);
    std::ostream& dump_trail(std::ostream& os, bool atoms_only);
    // The trail dump on standard output.
    std::ostream& dump_trail(bool atoms_only);
    // The trail as an SMT-LIB v2 script, one assertion per literal; ghost
    // literals are commented out when mark_ghosts is set.
    void dump_trail_smtlib(std::ostream& os, bool atoms_only, bool mark_ghosts);
    void dump_trail_smtlib(bool atoms_only, bool mark_ghosts);
    std::ostream& debug_dump(std::ostream& os);
    // The per-variable dump on standard output.
    std::ostream& debug_dump();
    void debug_dump(char const* path);

    // --- state read by other components and tests (inline; activity bumps in dpll_analyze.cpp) ---
    lbool value(int v) const { return assigns_[v]; }
    // Truth of a literal: 0 true, 1 false, 2/3 unassigned.
    int tv(Lit l) const { return dpll::sign(l) ^ assigns_[dpll::var(l)]; }
    bool is_true(Lit l) const { return tv(l) == 0; }
    bool is_false(Lit l) const { return tv(l) == 1; }
    bool is_unassigned(Lit l) const { return (tv(l) & 2) != 0; }
    int level(int v) const { return levels_[v]; }
    Clause* reason(int v) const { return reasons_[v]; }
    int trail_pos(int v) const { return trail_pos_[v]; }
    int decision_level() const { return static_cast<int>(trail_lim_.size()); }
    std::vector<Lit> const& trail() const { return trail_; }
    std::vector<int> const& trail_limits() const { return trail_lim_; }
    std::size_t propagation_head() const { return qhead_; }
    std::vector<Clause*> const& problem_clauses() const { return clauses_; }
    std::vector<Clause*> const& learnt_clauses() const { return learnts_; }
    std::vector<Clause*> const& pending_clauses() const { return pending_; }
    std::vector<Clause*> const& unit_proof_clauses() const { return unit_proof_clauses_; }
    std::vector<Clause*> const& stored_theory_lemmas() const { return stored_tlemmas_; }
    ReallocVector<Watch> const& watches(Lit l) const { return watches_[l]; }
    int unsat_marker() const { return unsat_marker_; }
    Clause* theory_reason_marker() const { return theory_reason_marker_; }
    std::vector<lbool> const& model() const { return model_; }
    std::vector<Lit> const& final_conflict() const { return final_conflict_; }
    std::uint8_t saved_phase(int v) const { return polarity_[v]; }
    void set_saved_phase(int v, std::uint8_t p) { polarity_[v] = p; }
    lbool preferred_phase(int v) const { return preferred_phase_[v]; }
    void set_preferred_phase(int v, lbool p) { preferred_phase_[v] = p; }
    bool decision_var(int v) const { return decision_[v] != 0; }
    double activity(int v) const { return activity_[v]; }
    void set_activity(int v, double a) { activity_[v] = a; }
    void var_bump_activity(int v);
    void cla_bump_activity(Clause& c);
    Heap<VarOrderLt>& order_heap() { return order_heap_; }
    std::vector<int> const& deferred_heap_vars() const { return deferred_heap_vars_; }
    std::vector<int> const& preferred_for_branching() const { return preferred_; }
    std::uint64_t random_seed() const { return random_seed_; }
    std::uint64_t problem_literals() const { return problem_literals_; }
    std::uint64_t learnt_literals() const { return learnt_literals_; }
    std::uint64_t attached_learnt_theory_clauses() const { return attached_learnt_theory_clauses_; }
    std::uint64_t learnt_literals_before_minimization() const { return learnt_before_; }
    std::uint64_t learnt_literals_after_minimization() const { return learnt_after_; }
    hsh::HashMap<int, int> const& theory_lemma_map() const { return theory_lemma_map_; }
    bool allsat_mode() const { return allsat_; }
    std::vector<int> const& important_vars() const { return allsat_important_; }
    dpll::GhostFilter* ghost_filter() const { return ghost_filter_; }
    DpllPreprocessor* preprocessor() const { return preprocessor_; }
    TheoryManager* theory_manager() const { return theory_manager_; }
    TermManager* term_manager() const { return term_manager_; }
    Configuration::Dpll* config() const { return config_; }
    std::vector<Term_ const*> const& var_to_term() const { return var_to_term_; }
    hsh::HashMap<Term_ const*, int> const& term_to_var() const { return term_to_var_; }
    std::vector<Lit> const& backtrack_labels() const { return btpoint_labels_; }
    std::vector<Lit>& assumptions() { return assumptions_; }
    proof::Proof* learnt_proof() const { return learnt_proof_; }
    proof::Proof* unsat_proof_root() const { return unsat_proof_; }
    hsh::HashMap<int, proof::Proof*> const& proofs() const { return proofs_; }
    std::uint64_t learnt_limit() const { return learnt_limit_; }
    std::uint64_t reduce_base() const { return reduce_base_; }
    std::uint64_t reduce_step() const { return reduce_step_; }
    std::uint64_t reduce_multiplier() const { return reduce_mult_; }
    double var_inc() const { return var_inc_; }
    double cla_inc() const { return cla_inc_; }
    double agility() const { return agility_; }
    int restart_strategy() const { return restart_strategy_; }
    unsigned char seen(int v) const { return seen_[v]; }
    int next_clause_id() const { return next_clause_id_; }
    // The next clause id, consumed.
    int take_clause_id() { return next_clause_id_++; }
    std::vector<int> const& theory_queue_head_stack() const { return theory_qhead_stack_; }
    std::size_t theory_queue_head() const { return theory_qhead_; }

protected:
    bool has_extension() const { return preprocessor_ != nullptr; }
    Clause* new_clause(std::vector<Lit> const& lits, bool learnt, bool theory = false)
    {
        return dpll::Clause_new(has_extension(), next_clause_id_++, lits, learnt, theory);
    }
    void enqueue(Lit l, Clause* reason);
    void agility_update(int v);
    int num_btpoints() const { return static_cast<int>(btpoint_labels_.size()); }
    bool locked(Clause const& c) const;
    // Whether a bound of solve_limited is reached in this check.
    bool bound_reached() const;
    void open_level_no_decision();
    bool decide_label(Lit label);
    void offer_trail_to_theory();
    void append_guard(std::vector<Lit>& lits, bool innermost);
    std::uint8_t initial_phase() const { return config_->branching_initial_phase == 1 ? 0 : 1; }
    lbool sign_for(int v, bool random_polarity);
    bool eligible(int v) const;
    void release_all(std::vector<Clause*>& list);

    // Hooks into the SAT-level preprocessor (inactive while none exists; dpll_preprocessor_hooks.cpp).
    bool pp_create();
    void pp_destroy();
    bool pp_has_been_eliminated(int v) const;
    bool pp_skip_enqueue(int v) const;
    void pp_new_var();
    void pp_pop_var();
    void pp_set_frozen(int v, bool f);
    void pp_tell_clause(Clause* c);
    void pp_retract_clause(Clause* c);
    bool pp_must_run() const;
    bool pp_simplify();
    void pp_push();
    void pp_pop();
    void pp_flush();
    void pp_extend_model();
    bool pp_reeliminate();
    bool pp_protect_assumptions();

    // Logging.
    bool log_on(int level)
    {
        log_level_ = level;
        return level <= logger_->verbosity && logger_->section_enabled(log_section_.c_str());
    }
    Logger& log_begin() { return (*logger_)(log_section_.c_str()) << loglevel(log_level_) << log_prefix_; }
    void log_end() { *logger_ << endlog; }

    // configuration
    Configuration::Dpll* config_;
    // model and final conflict
    std::vector<lbool> model_;
    std::vector<Lit> final_conflict_;
    // learnt-database schedule
    std::uint64_t reduce_base_ = 20000;
    std::uint64_t reduce_step_ = 500;
    std::uint64_t reduce_mult_ = 1;
    double reduce_fraction_ = 0.5;
    std::uint64_t learnt_limit_ = 0;
    double learnt_limit_growth_ = 1.1;
    // restarts
    int restart_strategy_;
    double restart_limit_ = 0; // global LBD sum with strategy 3
    int luby_index_ = 0;
    int luby_unit_ = 0;
    double agility_ = 0.0;
    struct LbdQueue {
        std::vector<std::uint32_t> buf;
        std::size_t count = 0;
        std::size_t capacity = 0;
        std::size_t write = 0;
        std::size_t read = 0;
        std::uint64_t sum = 0;
        void clear()
        {
            count = write = read = 0;
            sum = 0;
        }
        void push(std::uint32_t v);
        bool full() const { return capacity != 0 && count == capacity; }
    } lbd_queue_;
    // counters
    stats stats_;
    std::uint64_t problem_literals_ = 0;
    std::uint64_t learnt_literals_ = 0;
    std::uint64_t attached_learnt_theory_clauses_ = 0;
    std::uint64_t learnt_before_ = 0;
    std::uint64_t learnt_after_ = 0;
    std::uint64_t solve_conflicts_ = 0;
    std::uint64_t solve_propagations_ = 0;
    std::uint64_t solve_decisions_ = 0;
    int unsat_marker_ = -1;
    std::vector<Clause*> clauses_;
    std::vector<Clause*> learnts_;
    double cla_inc_ = 1.0;
    std::vector<double> activity_;
    double var_inc_ = 1.0;
    std::vector<ReallocVector<Watch>> watches_;
    std::vector<lbool> assigns_;
    std::vector<std::uint8_t> polarity_;
    std::vector<lbool> preferred_phase_;
    std::vector<std::uint8_t> decision_;
    hsh::HashMap<int, hsh::HashSet<int>> decision_deps_;
    std::vector<std::pair<int, int>> decision_deps_undo_;
    std::vector<int> preferred_;
    std::vector<Lit> trail_;
    std::vector<int> trail_pos_;
    std::vector<int> trail_lim_;
    std::vector<Clause*> reasons_;
    std::vector<int> levels_;
    std::size_t qhead_ = 0;
    std::int64_t simp_db_assigns_ = -1;
    std::int64_t simp_db_props_ = 0;
    std::vector<Lit> assumptions_;
    Heap<VarOrderLt> order_heap_;
    std::uint64_t random_seed_;
    bool simplify_problem_clauses_ = true;
    std::vector<Lit> glucose_last_level_;
    int next_clause_id_ = 0;
    bool proof_logging_ = false;
    std::vector<Clause*> unit_proof_clauses_;
    proof::Proof* learnt_proof_ = nullptr;
    proof::Proof* unsat_proof_ = nullptr;
    hsh::HashMap<int, proof::Proof*> proofs_;
    bool unsat_proof_simplified_ = false;
    TheoryManager* theory_manager_ = nullptr;
    std::size_t theory_qhead_ = 0;
    std::vector<int> theory_qhead_stack_;
    TermManager* term_manager_;
    Logger* logger_ = nullptr;
    bool owns_logger_ = false;
    int log_level_ = 0;
    std::string log_section_ = "DPLL";
    std::string log_prefix_;
    TerminationTest const* termination_test_ = nullptr;
    std::vector<Term_ const*> var_to_term_;
    hsh::HashMap<Term_ const*, int> term_to_var_;
    std::vector<bool> problem_vars_;
    std::vector<Lit> btpoint_labels_;
    hsh::HashSet<int> btpoint_vars_;
    bool searched_since_btpoint_ = false;
    std::vector<int> btpoint_clause_ids_;
    hsh::HashMap<int, int> theory_lemma_map_;
    std::vector<Clause*> stored_tlemmas_;
    std::vector<std::size_t> stored_tlemmas_sizes_;
    Clause* theory_reason_marker_ = nullptr;
    bool allsat_ = false;
    AllSatModelFoundHook const* allsat_hook_ = nullptr;
    std::vector<int> allsat_important_;
    int allsat_count_ = 0;
    std::vector<TheoryLit> allsat_buffer_;
    std::vector<Lit> allsat_blocking_;
    std::vector<Clause*> pending_tlemmas_;
    dpll::GhostFilter* ghost_filter_ = nullptr;
    std::vector<int> deferred_heap_vars_;
    DpllPreprocessor* preprocessor_ = nullptr;
    bool preprocessing_done_ = false;
    bool searched_ = false;
    std::uint64_t conflict_bound_ = 0;
    std::uint64_t propagation_bound_ = 0;
    std::uint64_t decision_bound_ = 0;
    bool bounds_set_ = false;
    std::vector<unsigned char> seen_;
    std::vector<Lit> analyze_stack_;
    std::vector<Lit> analyze_toclear_;
    std::vector<Lit> learnt_clause_;
    int lbd_stamp_ = 1;
    std::uint64_t distinct_levels_ = 0;
    ReallocVector<int> level_stamps_;
    std::vector<std::pair<Lit, Clause*>> scratch_pairs_;
    std::vector<Clause*> pending_;
    std::vector<char> minimize_assumed_;
};

} // namespace bron

#endif
