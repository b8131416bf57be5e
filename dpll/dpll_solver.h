#ifndef BRON_DPLL_DPLL_SOLVER_H
#define BRON_DPLL_DPLL_SOLVER_H

#include <cstdint>
#include <memory>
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
namespace proof {
class BooleanResolutionChain;
}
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

    // An entry of a literal's watch list.
    struct Watch {
        Lit blocker;
        std::uintptr_t cref; // clause pointer, bit 0 set for binary clauses

        Clause* clause() const { return reinterpret_cast<Clause*>(cref & ~std::uintptr_t(1)); }
        bool binary() const { return (cref & 1) != 0; }
    };

    // The branching heap's order: higher activity first, ties by variable.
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

    // The learnt-database reduction order: clauses to drop first.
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

    // --- set-up and variables (dpll_solver.cpp) ---------------------------------------------
    // An engine over config (not owned); tm may be null for pure SAT use.
    DpllSolver(Configuration::Dpll* config, TermManager* tm);
    virtual ~DpllSolver();
    DpllSolver(DpllSolver const&) = delete;
    DpllSolver& operator=(DpllSolver const&) = delete;

    // Connects the theory manager that checks assignments and supplies lemmas.
    void set_theory_manager(TheoryManager* tm);
    // The test polled during long searches; it throws to stop them.
    void set_termination_test(TerminationTest const* t) { termination_test_ = t; }
    // Whether resolution proofs of unsatisfiability are recorded.
    bool proof_logging() const { return proof_logging_; }
    // Marks var as belonging to the input problem (its value is reported in models).
    void set_problem_var(int var, bool value);
    // Whether var belongs to the input problem.
    bool is_problem_var(int var) const;
    // Whether the running all-SAT reports var's value in its cubes: a
    // theory's model then has to respect it as an input atom's.
    bool reported_by_allsat(int var) const
    {
        std::size_t const v = static_cast<std::size_t>(var);
        return allsat_ && (allsat_important_.empty() || (var >= 0 && v < allsat_reported_.size() && allsat_reported_[v]));
    }
    // Replaces the engine's logger (not owned) and sets the log section and
    // the prefix of every log line.
    void set_logger(Logger* logger, std::string const& section, std::string const& prefix);
    // The engine's logger.
    Logger* logger() const { return logger_; }
    // The variable standing for term, made when new (returns true then).
    virtual bool make_proxy(Term_ const* term, int* var);
    // Adds a fresh unassigned variable and returns it.
    virtual int new_var();
    // Removes the newest variable; returns the new variable count.
    virtual int pop_var();
    // The number of variables, which is also the next one new_var makes.
    virtual int next_var() const { return static_cast<int>(assigns_.size()); }

    // --- clauses and propagation (dpll_propagate.cpp) ----------------------------------------
    // Adds a clause under the current backtrack point (lits gets its guard);
    // the stored clause, null when none was stored.
    virtual Clause* add_clause_inplace(std::vector<Lit>& lits, bool theory_flag, bool ghost_flag);
    // Adds a problem clause, simplified at the root when simplify allows it;
    // out is the stored clause or null; false when the formula became unsat.
    bool do_add_clause(std::vector<Lit>& lits, Clause*& out, bool simplify);
    // do_add_clause with simplification and no interest in the stored clause.
    bool do_add_clause(std::vector<Lit>& lits);
    // Puts c on the watch lists of its first two literals.
    void attach_clause(Clause& c);
    // Takes c off the watch lists.
    void detach_clause(Clause& c);
    // Takes every clause of cs off the watch lists, each list filtered once
    // (detaching one clause at a time rescans the long lists for each).
    void detach_clauses(std::vector<Clause*> const& cs);
    // Back at the root, asserts the pending clauses' units; false on a conflict.
    bool add_pending_units();
    // Whether c has one open literal and the rest false; that literal is then moved first,
    // as a reason's implied literal must be (c is watched again when it was watched).
    bool unit_literal_first(Clause& c);
    // Queues c to be checked for a unit or a conflict at the next root-level
    // pass; the queue holds its own reference.
    void pend(Clause* c);
    // Empties the pending queue, dropping its references.
    void drop_pending();
    // Assigns l true with reason (null for a decision) without checking its value.
    void unchecked_enqueue(Lit l, Clause* reason);
    // Unit propagation to a fixpoint; the conflicting clause (retained) or null.
    Clause* propagate();
    // Opens a new decision level.
    void new_decision_level();
    // Undoes every assignment above level.
    virtual void cancel_until(unsigned long level);
    // Detaches c and frees its proof; a theory lemma is kept for the theory
    // unless retract_from_theory. False when c must stay.
    bool remove_clause(Clause& c, bool retract_from_theory);
    // remove_clause after c was detached (re-attached when c must stay).
    bool forget_clause(Clause& c, bool retract_from_theory);
    // Tells the theory (and the ghost filter) that lemma c is gone.
    void retract_theory_lemma(Clause& c);
    // Frees the recorded proof of c, if any.
    void delete_proof(Clause* c);

    // --- analysis and learning (dpll_analyze.cpp) -----------------------------------------------
    // The first-UIP clause of conflict and the level to jump back to.
    void analyze(Clause* conflict, std::vector<Lit>& learnt, int& btlevel);
    // Whether l is implied by other literals of the learnt clause (minimization).
    bool lit_redundant(Lit l, unsigned abstract_levels, bool level0_allowed);
    // Learns from conflict and jumps back; false when the conflict ends the search.
    bool backjump_and_learn(Clause* conflict);
    // The assumptions responsible for p being false, into out.
    void analyze_final(Lit p, std::vector<Lit>& out);
    // The assumptions responsible for every literal of c being false, into out.
    void analyze_final(Clause const& c, std::vector<Lit>& out);
    // Walks the trail back from the marked variables, adding the
    // assumptions reached to out.
    void trace_final(std::vector<Lit>& out);
    // Records the proof of a conflict at the root (when proofs or theory lemmas are stored).
    void build_toplevel_conflict_proof(Clause* conflict);
    // The same for a label or assumption l found false at the root.
    void build_toplevel_conflict_proof(Lit l);
    // Makes l's unit clause a hypothesis of the proof and the reason of l.
    void create_assumption_proof(Lit l);
    // Records p as the proof of c.
    void store_proof(Clause* c, proof::Proof* p);
    // Records c as a hypothesis (an input clause) of the proof.
    void store_hyp_proof(Clause* c);
    // The recorded proof of c, or null.
    proof::Proof* get_proof_of(Clause const* c);
    // The number of distinct decision levels among c's literals (its LBD),
    // the first literal counted at first_level when that is not negative.
    unsigned long get_clause_levels(Clause const& c, int first_level);
    // Raises v's branching activity.
    void var_bump_activity(int v);
    // Raises c's activity in the learnt database.
    void cla_bump_activity(Clause& c);

    // --- theory interaction (dpll_theory.cpp) ------------------------------------------------
    // Offers the new assignments to the theories and checks them (approx: a cheap check).
    void check_theory(bool approx);
    // The theories' conflict as a clause under the current guard.
    Clause* get_theory_conflict();
    // The clause that explains the theory-implied lit, or null when none is given.
    Clause* get_theory_reason(Lit lit, bool lazy);
    // Assigns what the theories imply; true when they implied anything.
    virtual bool enqueue_theory_implications();
    // Adds the theories' lemmas; l_False on unsat, l_True on a conflict handled, else l_Undef.
    virtual lbool add_theory_lemmas();
    // Lets var be branched on or not (and the variables that follow it).
    void set_decision_var(int var, bool flag);
    // Makes var branchable exactly when master is.
    void set_decision_var_dep(int var, int master);

    // --- branching (dpll_branch.cpp) ---------------------------------------------------
    // The next decision, or lit_Undef when every branchable variable is assigned.
    Lit pick_branch_lit();
    // Puts var ahead of the activity order in the next decisions.
    void add_preferred_for_branching(int var) { preferred_.push_back(var); }
    // Forgets the preferred variables.
    void clear_preferred_for_branching() { preferred_.clear(); }
    // Lets var, while no conflict has bumped it, come before the variables
    // of activity 0 (on ties the older variable comes first).
    void lead_unbumped(int var);
    // One draw of the engine's random generator (advances the state).
    std::uint32_t random_draw();

    // --- search (dpll_search.cpp) --------------------------------------------------------
    // Checks satisfiability; true when satisfiable (the model is then built).
    virtual bool solve();
    // Checks satisfiability under assumptions.
    virtual bool solve(std::vector<Lit> const& assumptions);
    // solve under bounds on conflicts, propagations and decisions (0 is none);
    // l_Undef when a bound stops it.
    lbool solve_limited(std::vector<Lit> const& assumptions, unsigned long long conflicts,
                        unsigned long long propagations, unsigned long long decisions);
    // The check itself, with the preprocessing and restarts around search.
    lbool do_solve(std::vector<Lit> const& assumptions);
    // One search between restarts: l_True sat, l_False unsat, l_Undef restart.
    lbool search();
    // The complete theory check on a full assignment: l_Undef when the theories agree,
    // l_True when a conflict was learnt and the search goes on, l_False when it ends it.
    lbool complete_theory_check();
    // Re-decides the next backtrack-point label: 0 when one was decided, 1 when
    // one is false (unsat), 2 when all of them hold.
    char search_btpoints();
    // Drops the less useful half of the learnt clauses; returns how many went.
    int reduce_db();
    // Removes from list the clauses satisfied at the root (or up to label_var's point).
    void remove_satisfied(std::vector<Clause*>& list, int label_var);
    // Root-level simplification of the clause database; false when unsat.
    bool simplify();
    // The index-th element of the Luby sequence.
    static int luby(int index);

    // --- backtrack points (dpll_btpoints.cpp) ---------------------------------------------
    // Opens a backtrack point; returns its label variable.
    virtual int push_backtrack_point();
    // Closes the innermost backtrack point and everything added under it;
    // returns its label variable.
    virtual int pop_backtrack_point();
    // Removes every clause mentioning var (a popped label).
    virtual void remove_clauses_containing(int var);
    // Removes the problem clauses in set that are not reasons; returns how many went.
    unsigned remove_clauses(hsh::HashSet<Clause const*> const& set);
    // Removes every learnt clause; returns how many went.
    unsigned remove_learnt_clauses();
    // The label variables of the open backtrack points, outermost first.
    void get_backtrack_points(std::vector<int>& out) const;
    // Zeroes every activity and refills the branching heap.
    void reset_var_order();

    // --- models, All-SAT and proofs (dpll_models.cpp) ---------------------------------------
    // Copies the assignment into the model and extends it over eliminated variables.
    virtual void build_model();
    // The model's value of var (l_Undef when out of range).
    lbool get_model_value(int var) const;
    // Leaves out of the model the literals ghost filtering kept from the theories.
    void forget_filtered_ghosts();
    // Unassigns model values no clause needs (with the ghost filter on); returns how many.
    long minimize_model();
    // Whether the model satisfies every problem clause (literals of non-decision
    // variables, and of ghost variables under ghost filtering, left unassigned
    // count when allow_undef_non_decision).
    bool model_is_good(bool allow_undef_non_decision) const;
    // Logs the assignment of the branchable variables.
    void dump_bool_model();
    // Forgets the term var stands for.
    void unproxy(int var);
    // Enumerates the models over important, handing each to hook; returns their number.
    int allsat(AllSatModelFoundHook const* hook, std::vector<int> const& important);
    // Blocks the model just found and backjumps; false when none is left.
    bool allsat_backjump_and_learn();
    // Whether the theories or the All-SAT hook have lemmas to add.
    bool pending_theory_lemmas();
    // The next pending lemma into out; returns the theory's lemma id (0 for All-SAT clauses).
    unsigned next_theory_lemma(std::vector<Lit>& out, bool* ghost_relevant, bool* permanent);
    // The counters so far.
    stats get_stats() const { return stats_; }
    // The proof of the last unsat answer (null without proof logging).
    proof::Proof* get_unsat_proof();
    // Prints the unsat proof.
    std::ostream& print_proof(std::ostream& os);
    // Prints the trail (only literals standing for atoms when atoms_only).
    std::ostream& dump_trail(std::ostream& os, bool atoms_only);
    // The trail dump on standard output.
    std::ostream& dump_trail(bool atoms_only);
    // Prints every variable with its value, level, reason and term.
    std::ostream& debug_dump(std::ostream& os);
    // The per-variable dump on standard output.
    std::ostream& debug_dump();
    // The per-variable dump into the file at path.
    void debug_dump(char const* path);

    // --- trail dumps in SMT-LIB (dpll_dump_smtlib.cpp) -------------------------------------
    // The trail as an SMT-LIB v2 script, one assertion per literal; ghost
    // literals are commented out when mark_ghosts is set.
    void dump_trail_smtlib(std::ostream& os, bool atoms_only, bool mark_ghosts);
    // The SMT-LIB trail dump on standard output.
    void dump_trail_smtlib(bool atoms_only, bool mark_ghosts);

    // --- preprocessor control (dpll_preprocessor_hooks.cpp) -------------------------------
    // Keeps var from being eliminated (it is seen from outside the clauses).
    virtual void set_frozen(int var, bool frozen);

    // --- state read by other components (inline; tests reach the rest through tests/dpll/dpll_probe.h) ---
    // The value of variable v.
    lbool value(int v) const { return assigns_[v]; }
    // Truth of a literal: 0 true, 1 false, 2/3 unassigned.
    int tv(Lit l) const { return dpll::sign(l) ^ assigns_[dpll::var(l)]; }
    // Whether l is true.
    bool is_true(Lit l) const { return tv(l) == 0; }
    // Whether l is false.
    bool is_false(Lit l) const { return tv(l) == 1; }
    // Whether l is unassigned.
    bool is_unassigned(Lit l) const { return (tv(l) & 2) != 0; }
    // The decision level v was assigned at.
    int level(int v) const { return levels_[v]; }
    // The clause that implied v (null for decisions and unassigned ones).
    Clause* reason(int v) const { return reasons_[v]; }
    // v's position on the trail, -1 when unassigned.
    int trail_pos(int v) const { return trail_pos_[v]; }
    // The current decision level.
    int decision_level() const { return static_cast<int>(trail_lim_.size()); }
    // The assigned literals in assignment order.
    std::vector<Lit> const& trail() const { return trail_; }
    // The theory lemmas kept for unsat cores.
    std::vector<Clause*> const& stored_theory_lemmas() const { return stored_tlemmas_; }
    // The watch list of l.
    ReallocVector<Watch> const& watches(Lit l) const { return watches_[l]; }
    // The reason standing for "implied by a theory, explanation not yet asked".
    Clause* theory_reason_marker() const { return theory_reason_marker_; }
    // The model of the last satisfiable check.
    std::vector<lbool> const& model() const { return model_; }
    // The assumptions behind the last unsatisfiable check under assumptions.
    std::vector<Lit> const& final_conflict() const { return final_conflict_; }
    // Sets the phase v takes when next decided.
    void set_saved_phase(int v, std::uint8_t p) { polarity_[v] = p; }
    // Sets the phase v always takes when decided (l_Undef for none).
    void set_preferred_phase(int v, lbool p) { preferred_phase_[v] = p; }
    // The term manager the engine's atoms come from.
    TermManager* term_manager() const { return term_manager_; }
    // Whether v is branched on.
    bool decision_var(int v) const { return decision_[v] != 0; }
    // The branching heap.
    Heap<VarOrderLt>& order_heap() { return order_heap_; }
    // The ghost-literal filter, null when ghost filtering is off.
    dpll::GhostFilter* ghost_filter() const { return ghost_filter_; }
    // Whether ghost filtering keeps the assigned literal l from the theories:
    // a ghost that a learnt clause propagated above level 0.
    bool filtered_ghost(Lit l) const;
    // The SAT-level preprocessor, null when preprocessing is off.
    DpllPreprocessor* preprocessor() const { return preprocessor_; }
    // The engine's configuration.
    Configuration::Dpll* config() const { return config_; }
    // The term each variable stands for (null for none).
    std::vector<Term_ const*> const& var_to_term() const { return var_to_term_; }
    // The variable of each term with a proxy.
    hsh::HashMap<Term_ const*, int> const& term_to_var() const { return term_to_var_; }
    // The labels of the open backtrack points, outermost first.
    std::vector<Lit> const& backtrack_labels() const { return btpoint_labels_; }
    // The next clause id, consumed.
    int take_clause_id() { return next_clause_id_++; }

protected:
    // Marks of seen_ during conflict analysis; all clear between analyses.
    enum SeenMark : unsigned char {
        SEEN_CLEAR = 0,
        SEEN_IN_CLAUSE = 1,        // in the clause being built, or visited by minimisation
        SEEN_FAILED = 2,           // found not implied by the clause (recursive minimisation)
        SEEN_BINARY_CANDIDATE = 3, // literal of a short learnt clause (binary minimisation)
        SEEN_BINARY_IMPLIED = 4,   // such a literal, implied by the UIP literal through a binary clause
    };
    // What the search does after a full assignment was settled with the theories.
    enum class FullAssignment { again, decide, sat, unsat };

    // Analysis steps (dpll_analyze.cpp), in the order analyze runs them.
    // Resolves back to the first UIP; learnt gets the placeholder, then the lower-level
    // literals; returns the UIP literal (learnt[0] becomes its negation). With proof
    // logging chain is the new resolution chain.
    Lit derive_first_uip(Clause* conflict, std::vector<Lit>& learnt, dpll::proof::BooleanResolutionChain*& chain);
    // Drops the literals implied by the rest of the clause (recursive or local, by
    // the options) and counts the lengths before and after.
    void minimize_learnt(std::vector<Lit>& learnt);
    // A literal goes when its reason's other literals are all in the clause.
    void minimize_local(std::vector<Lit>& learnt);
    // A literal goes when lit_redundant proves it implied by the clause.
    void minimize_recursive(std::vector<Lit>& learnt);
    // Whether a root literal waits for its lazy theory explanation.
    bool root_has_lazy_theory_reason() const;
    // Adds the reasons of the literals minimisation removed to chain.
    void chain_minimized_reasons(dpll::proof::BooleanResolutionChain* chain, std::vector<Lit> const& learnt);
    // Drops the literals implied by the UIP literal through a binary clause
    // (short clauses of few levels only).
    void minimize_binary(std::vector<Lit>& learnt, Lit uip);
    // Moves the literal of the highest level below the conflict to position 1; its level.
    int place_backjump_literal(std::vector<Lit>& learnt);
    // Clears the marks of the to-clear list.
    void clear_analysis_marks();
    // Whether learnt asserts its first literal after a backjump to btlevel: every
    // literal false, the first alone at the current level, the second at btlevel.
    bool asserting_at(std::vector<Lit> const& learnt, int btlevel) const;
    // Whether every assigned variable's analysis mark is clear.
    bool analysis_marks_clear() const;
    // Makes chain (or its start, when it has no step) the learnt proof.
    void finish_learnt_proof(dpll::proof::BooleanResolutionChain* chain);
    // Appends reason's recorded proof to chain with pivot, when it has one.
    void chain_reason(dpll::proof::BooleanResolutionChain* chain, Lit pivot, Clause* reason);
    // Whether analysis leaves root literals out of learnt clauses (nothing needs them).
    bool skip_root_literals() const;
    // The number of distinct levels among n literals (the LBD); with first_level
    // not negative, the first literal counts at that level.
    unsigned long count_levels(Lit const* lits, std::size_t n, int first_level);

    // Schedules of the restart loop (dpll_search.cpp).
    // Sets the reduction base, step and learnt limit for a check over that many clauses.
    void init_reduce_schedule(std::uint64_t problem_clauses);
    // The first restart interval (at least one conflict).
    int restart_initial() const;
    // Sets the first restart limit of the strategy.
    void init_restart_schedule();
    // The restart limit after a restart.
    void advance_restart_schedule();
    // Logs a restart.
    void log_restart();
    // Whether the current restart has run long enough (conflicts: its conflicts so far).
    bool restart_due(std::uint64_t conflicts) const;
    // Reduces the learnt clauses when the conflicts or their number ask for it.
    void reduce_if_due();
    // Places the assumptions: l_True with next the one to decide, l_Undef when all
    // hold, l_False when one is false (the final conflict is then set).
    lbool next_assumption(Lit& next);
    // The cheap theory check, lemmas and implications after a Boolean fixpoint:
    // l_True when the search must look again, l_False unsat, l_Undef nothing new.
    lbool approximate_theory_round(std::uint64_t& conflicts);
    // The complete checks once every decision variable is assigned; decide sets next.
    FullAssignment settle_full_assignment(Lit& next);
    // After theory combination answered k (a level to backjump to, or -1):
    // the Boolean work it left, decide setting next, or sat when none is left.
    FullAssignment after_combination(int k, Lit& next);

    // Whether reason can be the reason of l now: l is its implied literal (the first,
    // or either literal of a binary clause) and every other literal is false.
    bool implies(Clause const& reason, Lit l) const;
    bool has_extension() const { return preprocessor_ != nullptr; }
    Clause* new_clause(std::vector<Lit> const& lits, bool learnt, bool theory = false)
    {
        return dpll::Clause_new(arena_.get(), has_extension(), next_clause_id_++, lits, learnt, theory);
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
    // Drops the decision dependencies recorded since the innermost backtrack point.
    void undo_decision_deps();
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
    dpll::Lit pp_open_model_lit();

    // Logging.
    bool log_on(int level)
    {
        log_level_ = level;
        return level <= logger_->verbosity && logger_->section_enabled(log_section_.c_str());
    }
    Logger& log_begin() { return (*logger_)(log_section_.c_str()) << loglevel(log_level_) << log_prefix_; }
    void log_end() { *logger_ << endlog; }

    // The engine's options (not owned).
    Configuration::Dpll* config_;
    // The model of the last satisfiable check, one value per variable.
    std::vector<lbool> model_;
    // The negated assumptions behind the last unsatisfiable check.
    std::vector<Lit> final_conflict_;

    // Learnt-database schedule (dpll_search.cpp).
    // Conflicts of a check (times reduce_mult_) before the next reduction.
    std::uint64_t reduce_base_ = 20000;
    // What reduce_base_ grows by at each scheduled reduction.
    std::uint64_t reduce_step_ = 500;
    // The multiple of reduce_base_ the check's conflicts must reach.
    std::uint64_t reduce_mult_ = 1;
    // The share of the learnt clauses (least active first) a reduction may drop.
    double reduce_fraction_ = 0.5;
    // Learnt clauses beyond this count force a reduction (0: no limit).
    std::uint64_t learnt_limit_ = 0;
    // What learnt_limit_ is multiplied by when it is reached.
    double learnt_limit_growth_ = 1.1;

    // Restarts (dpll_search.cpp).
    // 0 geometric, 1 Luby, 2 Luby with agility, 3 Glucose (LBD averages).
    int restart_strategy_;
    // Conflicts allowed in the current restart; with strategy 3 the LBD sum of the check.
    double restart_limit_ = 0;
    // Position in the Luby sequence.
    int luby_index_ = 0;
    // Conflicts per unit of the Luby sequence.
    int luby_unit_ = 0;
    // Decaying share of assignments against their saved phase (strategy 2).
    double agility_ = 0.0;
    // The LBDs of the latest learnt clauses, a ring with its running sum (strategy 3).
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

    // Counters.
    // The totals reported as statistics.
    stats stats_;
    // Literals in attached problem clauses.
    std::uint64_t problem_literals_ = 0;
    // Literals in attached learnt clauses.
    std::uint64_t learnt_literals_ = 0;
    // Attached learnt clauses that came from a theory.
    std::uint64_t attached_learnt_theory_clauses_ = 0;
    // Learnt-clause literals before minimisation.
    std::uint64_t learnt_before_ = 0;
    // Learnt-clause literals after minimisation.
    std::uint64_t learnt_after_ = 0;
    // Conflicts of the current check.
    std::uint64_t solve_conflicts_ = 0;
    // Propagations of the current check.
    std::uint64_t solve_propagations_ = 0;
    // Decisions of the current check.
    std::uint64_t solve_decisions_ = 0;
    // Backtrack points open when the formula became unsat (0: for good), -1 while it is not.
    int unsat_marker_ = -1;

    // Clauses and variables.
    // Problem clauses and permanent theory lemmas (one reference each).
    std::vector<Clause*> clauses_;
    // Learnt clauses and theory conflicts or explanations of two or more literals.
    std::vector<Clause*> learnts_;
    // What a clause activity bump adds (grows instead of decaying the others).
    double cla_inc_ = 1.0;
    // Branching activity per variable.
    std::vector<double> activity_;
    // What a variable activity bump adds.
    double var_inc_ = 1.0;
    // Per literal: the watches of the clauses holding its negation.
    std::vector<ReallocVector<Watch>> watches_;
    // Per variable: its value.
    std::vector<lbool> assigns_;
    // Per variable: the saved phase (0 true, 1 false, 4 invalidated).
    std::vector<std::uint8_t> polarity_;
    // Per variable: the phase forced on branching (l_Undef: none).
    std::vector<lbool> preferred_phase_;
    // Per variable: whether it may be branched on.
    std::vector<std::uint8_t> decision_;
    // Master variable to the variables whose decision flag follows it.
    hsh::HashMap<int, hsh::HashSet<int>> decision_deps_;
    // The dependencies recorded since each backtrack point ((-1, -1) separates points).
    std::vector<std::pair<int, int>> decision_deps_undo_;
    // Variables branched on before the activity order.
    std::vector<int> preferred_;

    // Trail.
    // The assigned literals in assignment order.
    std::vector<Lit> trail_;
    // Per variable: its position on the trail (-1 when unassigned).
    std::vector<int> trail_pos_;
    // Per decision level: where it starts on the trail.
    std::vector<int> trail_lim_;
    // Per variable: the clause that implied it (null: decision or fact; the marker: lazy theory reason).
    std::vector<Clause*> reasons_;
    // Per variable: the level it was assigned at (-1 before its first assignment).
    std::vector<int> levels_;
    // The next trail position unit propagation visits.
    std::size_t qhead_ = 0;
    // The trail size at the last root-level simplification (-1: none yet).
    std::int64_t simp_db_assigns_ = -1;
    // Propagations left before the next root-level simplification.
    std::int64_t simp_db_props_ = 0;
    // The assumptions of the current check.
    std::vector<Lit> assumptions_;
    // Unassigned decision variables by activity.
    Heap<VarOrderLt> order_heap_;
    // State of the random generator of branching.
    std::uint64_t random_seed_;
    // Whether root-level simplification may delete satisfied problem clauses.
    bool simplify_problem_clauses_ = true;
    // Literals of the conflict level implied by learnt clauses (Glucose bumping).
    std::vector<Lit> glucose_last_level_;

    // Where the engine's clause blocks come from.
    std::unique_ptr<dpll::ClauseArena, dpll::ClauseArena::Orphan> arena_{new dpll::ClauseArena()};

    // Proofs.
    // The id the next clause gets.
    int next_clause_id_ = 0;
    // Whether resolution proofs are recorded.
    bool proof_logging_ = false;
    // With proofs: unit learnt clauses and the unit clauses of assumption hypotheses.
    std::vector<Clause*> unit_proof_clauses_;
    // The proof of the clause just learnt, until it is stored.
    proof::Proof* learnt_proof_ = nullptr;
    // The proof of the last unsat answer.
    proof::Proof* unsat_proof_ = nullptr;
    // Clause id to the clause's proof.
    hsh::HashMap<int, proof::Proof*> proofs_;
    // Whether unsat_proof_ was already simplified.
    bool unsat_proof_simplified_ = false;

    // Theories.
    // The theory manager (not owned), null for pure SAT use.
    TheoryManager* theory_manager_ = nullptr;
    // The next trail position offered to the theories.
    std::size_t theory_qhead_ = 0;
    // Per decision level: theory_qhead_ when it was opened.
    std::vector<int> theory_qhead_stack_;
    // The term manager of the atoms (not owned).
    TermManager* term_manager_;
    // Where the engine logs (owned when owns_logger_).
    Logger* logger_ = nullptr;
    // Whether the engine made logger_ and deletes it.
    bool owns_logger_ = false;
    // The level of the message being logged.
    int log_level_ = 0;
    // The log section of the engine's messages.
    std::string log_section_ = "DPLL";
    // The text in front of every log line.
    std::string log_prefix_;
    // Polled during searches; throws to stop them (not owned).
    TerminationTest const* termination_test_ = nullptr;
    // Per variable: the term it stands for (null: none).
    std::vector<Term_ const*> var_to_term_;
    // Term to the variable standing for it.
    hsh::HashMap<Term_ const*, int> term_to_var_;
    // Per variable: whether it stands for an atom of the user's input.
    std::vector<bool> problem_vars_;

    // Backtrack points (dpll_btpoints.cpp).
    // The labels of the open points, outermost first.
    std::vector<Lit> btpoint_labels_;
    // The variables of btpoint_labels_.
    hsh::HashSet<int> btpoint_vars_;
    // Whether a check ran since the last push (the next push backtracks first).
    bool searched_ = false;
    // Per point: the next clause id when it was opened.
    std::vector<int> btpoint_clause_ids_;
    // Clause id to the theory's lemma id, for the lemmas the theory still holds.
    hsh::HashMap<int, int> theory_lemma_map_;
    // With store_tlemmas: every theory clause.
    std::vector<Clause*> stored_tlemmas_;
    // Per point: the size of stored_tlemmas_ when it was opened.
    std::vector<std::size_t> stored_tlemmas_sizes_;
    // The reason of a theory-implied literal whose explanation is not built yet.
    Clause* theory_reason_marker_ = nullptr;

    // All-SAT (dpll_models.cpp).
    // Whether an enumeration is running.
    bool allsat_ = false;
    // Receives each model found (not owned).
    AllSatModelFoundHook const* allsat_hook_ = nullptr;
    // The variables enumerated (empty: every variable with a term).
    std::vector<int> allsat_important_;
    // allsat_important_ by variable.
    std::vector<bool> allsat_reported_;
    // Models found by the current enumeration.
    int allsat_count_ = 0;
    // The model handed to the hook.
    std::vector<TheoryLit> allsat_buffer_;
    // The clause blocking the model just found.
    std::vector<Lit> allsat_blocking_;

    // The ghost-literal filter (owned), null when off.
    dpll::GhostFilter* ghost_filter_ = nullptr;
    // Variables branching set aside; the next backtrack puts them back into the heap.
    std::vector<int> deferred_heap_vars_;
    // The SAT-level preprocessor (owned), null in mode 0.
    DpllPreprocessor* preprocessor_ = nullptr;
    // Whether the current check already ran its mode-1 preprocessing.
    bool preprocessing_done_ = false;
    // Conflicts solve_limited allows in a check (0: no bound).
    std::uint64_t conflict_bound_ = 0;
    // Propagations solve_limited allows in a check (0: no bound).
    std::uint64_t propagation_bound_ = 0;
    // Decisions solve_limited allows in a check (0: no bound).
    std::uint64_t decision_bound_ = 0;
    // Whether any bound is set.
    bool bounds_set_ = false;

    // Analysis (dpll_analyze.cpp).
    // Per variable: its SeenMark.
    std::vector<unsigned char> seen_;
    // lit_redundant's path: each literal with the position in its reason to go on from.
    std::vector<std::pair<Lit, std::uint32_t>> analyze_stack_;
    // Literals marked failed by lit_redundant, cleared when the minimisation ends.
    std::vector<Lit> analyze_failed_;
    // Literals whose marks the analysis clears at its end.
    std::vector<Lit> analyze_toclear_;
    // The clause being learnt.
    std::vector<Lit> learnt_clause_;
    // The stamp of the current level count.
    int lbd_stamp_ = 1;
    // Per level: the stamp of the last count that met it.
    ReallocVector<int> level_stamps_;
    // Scratch (literal, reason) pairs of a pop (dpll_btpoints.cpp).
    std::vector<std::pair<Lit, Clause*>> scratch_pairs_;
    // Clauses to check for a unit or conflict at the next root-level pass (one reference each).
    std::vector<Clause*> pending_;
    // Scratch: per variable, whether model minimisation must keep it.
    std::vector<char> minimize_assumed_;
};

} // namespace bron

#endif
