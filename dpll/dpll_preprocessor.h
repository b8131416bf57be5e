#ifndef BRON_DPLL_DPLL_PREPROCESSOR_H
#define BRON_DPLL_DPLL_PREPROCESSOR_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dpll/clause.h"
#include "dpll/lit.h"
#include "foundation/configuration.h"
#include "foundation/heap.h"
#include "foundation/realloc_vector.h"

namespace bron {

class DpllSolver;

namespace dpll {

// Per-literal lists with lazy deletion: entries of clauses that the deletion
// predicate rejects stay until their literal is cleaned. Cleaning releases
// the removed entries' clause references.
template <typename Idx, typename Vec, typename Deleted>
class OccLists {
public:
    explicit OccLists(Deleted const& d = Deleted()) : deleted_(d) {}
    OccLists(OccLists const&) = delete;
    OccLists& operator=(OccLists const&) = delete;

    void init(Idx lit)
    {
        std::size_t n = static_cast<std::size_t>(lit) + 1;
        if (occs_.size() < n) {
            occs_.resize(n);
        }
        dirty_.grow_to(n, 0);
    }
    Vec& operator[](Idx lit) { return occs_[lit]; }
    Vec const& operator[](Idx lit) const { return occs_[lit]; }
    std::size_t size() const { return occs_.size(); }
    bool is_dirty(Idx lit) const { return dirty_[lit] != 0; }

    void smudge(Idx lit)
    {
        if (dirty_[lit] == 0) {
            dirty_[lit] = 1;
            dirties_.push_back(lit);
        }
    }
    void clean(Idx lit)
    {
        if (dirty_[lit] == 0) {
            return;
        }
        Vec& v = occs_[lit];
        std::size_t j = 0;
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (deleted_(v[i])) {
                release(v[i]);
            } else {
                v[j++] = v[i];
            }
        }
        v.shrink(j);
        dirty_[lit] = 0;
    }
    void clean_all()
    {
        for (Idx lit : dirties_) {
            if (static_cast<std::size_t>(lit) < occs_.size()) {
                clean(lit);
            }
        }
        dirties_.clear();
    }
    // Forgets every dirty mark without cleaning.
    void clear_dirty()
    {
        for (Idx lit : dirties_) {
            if (static_cast<std::size_t>(lit) < dirty_.size()) {
                dirty_[lit] = 0;
            }
        }
        dirties_.clear();
    }
    // Drops the last list (its remaining entries are released) and its flag.
    void pop_last()
    {
        Vec& v = occs_.back();
        for (std::size_t i = 0; i < v.size(); ++i) {
            release(v[i]);
        }
        occs_.pop_back();
        dirty_.pop_back();
    }

private:
    std::vector<Vec> occs_;
    ReallocVector<char> dirty_;
    std::vector<Idx> dirties_;
    Deleted deleted_;
};

} // namespace dpll

// The SAT-level preprocessor of one engine: bounded variable elimination,
// backward subsumption and self-subsuming strengthening on the engine's own
// clause records, kept valid across backtrack points and new clauses.
class DpllPreprocessor {
public:
    // Clause states, kept in the clause's extension word (their transitions are
    // described in dpll_preprocessor_clause_states.cpp).
    enum State : std::uint32_t { ACTIVE = 0, INACTIVE = 1, IGNORED = 2, LOCKED = 3, DROPPED = 4 };
    // Mark bit of a clause that lost a literal by strengthening.
    static constexpr std::uint32_t STRENGTHENED = 1;

    class RewriteStep {
    public:
        virtual ~RewriteStep() = default;
        virtual int type() const = 0;
        virtual void extend_model_based_on_this_rewrite() = 0;

        bool active = true;
    };

    class VariableEliminationStep : public RewriteStep {
    public:
        VariableEliminationStep(DpllPreprocessor* owner, int var) : owner(owner), variable(var) {}
        ~VariableEliminationStep() override;
        int type() const override { return 2; }
        void extend_model_based_on_this_rewrite() override;
        bool resolvants_satisfied() const;
        bool saved_clause_satisfied() const;

        DpllPreprocessor* owner;
        int variable;
        std::vector<dpll::Clause*> resolvents;
    };

    struct OccursDeleted {
        bool operator()(dpll::Clause const* c) const { return c->has_extension() && c->state() != ACTIVE; }
    };

    struct ElimLt {
        explicit ElimLt(std::vector<int> const& counts) : counts(&counts) {}
        // Occurrence product as a 32-bit signed number; variables already
        // removed from the engine cost nothing.
        std::int32_t cost(int v) const
        {
            std::size_t p = 2 * static_cast<std::size_t>(v);
            if (p + 1 >= counts->size()) {
                return 0;
            }
            std::uint32_t a = static_cast<std::uint32_t>((*counts)[p]);
            std::uint32_t b = static_cast<std::uint32_t>((*counts)[p + 1]);
            return static_cast<std::int32_t>(a * b);
        }
        bool operator()(int x, int y) const { return cost(x) < cost(y); }
        std::vector<int> const* counts;
    };

    typedef dpll::OccLists<int, ReallocVector<dpll::Clause*>, OccursDeleted> Occurrences;

    DpllPreprocessor(Configuration::Dpll::Preprocessor* settings, DpllSolver& engine);
    ~DpllPreprocessor();
    DpllPreprocessor(DpllPreprocessor const&) = delete;
    DpllPreprocessor& operator=(DpllPreprocessor const&) = delete;

    // Variables, following the engine's.
    void new_var();
    void pop_var();
    void set_frozen(int v, bool f) { frozen_[v] = f; }
    bool is_frozen(int v) const { return frozen_[v]; }
    bool has_been_eliminated(int v) const
    {
        return static_cast<std::size_t>(v) < step_index_.size() && step_index_[v] != -1;
    }
    int get_number_of_active_occurences(int v) const { return occ_count_[2 * v] + occ_count_[2 * v + 1]; }
    bool is_bt_point(int v) const;
    bool is_pending_unit_clause(int v) const;
    // -1 when no eliminated variable has reappeared in a new clause.
    int first_touched_eliminated_var() const { return first_touched_elim_; }
    int last_touched_eliminated_var() const { return last_touched_elim_; }
    bool has_pending_work() const { return !pending_units_.empty() || !pending_shortened_.empty(); }

    // Clauses from the engine.
    void tell_clause(dpll::Clause* c);
    void retract_clause(dpll::Clause* c);

    // Shared bookkeeping.
    void add_clause_to_problem(dpll::Clause* c);
    void add_to_occurence_and_update_following_clause_addition(dpll::Clause* c);
    void updates_occurence_stats_following_clause_removal(dpll::Clause* c);
    void add_to_subsumption_queue(dpll::Clause& c);
    int check_satsified(dpll::Clause const& c, int& level, dpll::Lit& unit) const;

    void make_active_clause_inactive(dpll::Clause* c, bool release);
    void make_active_clause_ignored(dpll::Clause* c, unsigned long level, bool release);
    void make_active_clause_locked(dpll::Clause* c, unsigned long level, bool release);
    void make_active_clause_dropped(dpll::Clause* c, bool release);
    void make_inactive_clause_ignored(dpll::Clause* c, unsigned long level);
    void make_inactive_clause_dropped(dpll::Clause* c);
    void make_ignored_clause_dropped(dpll::Clause* c);
    bool make_inactive_clause_active(dpll::Clause* c);
    void make_ignored_clause_active(dpll::Clause* c);
    void make_locked_clause_active(dpll::Clause* c);

    // Runs.
    bool boolean_preprocessing();
    bool boolean_preprocessing_loop();
    bool eliminate(int v);
    int merge(dpll::Clause const& p, dpll::Clause const& n, int v, std::vector<dpll::Lit>& out) const;
    bool test_merge(dpll::Clause const& p, dpll::Clause const& n, int v, unsigned long& size) const;
    void add_resolvant(dpll::Clause* r);
    bool backward_subsumption_check();
    bool strenghten_clause(dpll::Clause* d, dpll::Lit p);
    void gather_touched_clauses();
    void mark_satisfied_clauses_as_dropped();
    bool add_pending_shortend_clauses();
    void clean_solver_database();
    void clean_learnt_clauses(std::vector<dpll::Clause*>& learnts);
    void print_stats(double seconds, bool unsat);
    void reset_elimination_stats();
    void clean_dirty_occurrences() { occs_.clean_all(); }

    // Incremental operation and models.
    void push_backtrack_point();
    void pop_backtrack_point();
    void flush_pending_shortend_clauses(int g);
    void flush_subsumption_queue_of_clauses_to_be_deleted(int g);
    void flush_occurence_and_remove_references_containing(int g);
    void delete_resolvents_containing(int g);
    void delete_saved_clauses_containing(int g);
    void update_ignored_clauses_following_a_pop(int g);
    void flush_model_reconstruction_stack();
    void flush_elimination_queue();
    bool perform_reelimination();
    bool reeliminate(VariableEliminationStep& step, bool force, bool& unsat);
    bool return_saved_clauses(int v);
    void note_false_clause(dpll::Clause& c);
    void extend_model();
    void extend_model_with_assignment(dpll::Lit l);
    // A variable the model extension reads that the engine left unassigned
    // (one it never decides), -1 when there is none.
    int open_var_read_by_extension() const;
    // Freezes v and brings it back when it is eliminated (v is about to be
    // assumed); false when a returned clause is falsified.
    bool protect_variable(int v);

    // Consistency checks, run by the engine after each round in checked builds.
    bool no_outstanding_units() const;
    bool watches_correct() const;
    bool is_pending(dpll::Clause& c) const;
    bool is_unit(dpll::Clause& c) const;
    bool should_drop_learnt_clause(dpll::Clause& c) const;
    // Whether some literal of c is on an eliminated variable.
    bool mentions_eliminated_var(dpll::Clause const& c) const;

    // Read access for the engine, reports and tests.
    struct Stats {
        std::uint64_t reeliminated = 0;
        std::uint64_t not_reeliminated = 0;
        std::uint64_t did_not_reappear = 0;
        std::uint64_t eliminated_vars = 0;
        std::uint64_t elimination_calls = 0;
        std::uint64_t reelimination_calls = 0;
        std::uint64_t clauses_removed = 0;
        std::uint64_t clauses_added = 0;
        std::uint64_t strengthened_clauses = 0;
        std::uint64_t subsumptions = 0;
        std::uint64_t full_subsumption_checks = 0;
        std::uint64_t half_subsumption_checks = 0;
    };
    Stats const& stats() const { return stats_; }
    bool is_skip_marked(int v) const { return skip_[v]; }
    bool is_touched(int v) const { return touched_[v]; }
    int active_occurrences(dpll::Lit l) const { return occ_count_[l]; }
    Occurrences& occurrences() { return occs_; }
    std::vector<dpll::Clause*> const& subsumption_queue() const { return subsumption_queue_; }
    std::vector<dpll::Clause*> const& pending_unit_clauses() const { return pending_units_; }
    std::vector<dpll::Clause*> const& pending_shortened_clauses() const { return pending_shortened_; }
    std::vector<std::vector<dpll::Clause*>> const& ignored_clauses() const { return ignored_; }
    ReallocVector<dpll::Clause*> const& saved_clauses(int v, bool negative) const
    {
        return negative ? saved_neg_[v] : saved_pos_[v];
    }
    std::vector<VariableEliminationStep*> const& elimination_steps() const { return elim_steps_; }
    std::vector<RewriteStep*> const& model_reconstruction_stack() const { return rewrite_stack_; }
    Heap<ElimLt>& elimination_heap() { return elim_heap_; }
    int parked_occurrences(int v) const { return parked_[v]; }
    int recent_variable_boundary() const { return recent_boundary_; }
    std::uint64_t trail_mark() const { return trail_mark_; }

private:
    friend class VariableEliminationStep;

    bool propagate_ok();
    void pend(std::vector<dpll::Clause*>& list, dpll::Clause* c);
    void unpend_all();
    void mark_lits(dpll::Clause const& c, int skip_var, bool on) const;
    long resolve(dpll::Clause const& p, dpll::Clause const& n, int v, std::vector<dpll::Lit>* out) const;
    bool has_complementary_pair(dpll::Clause const& c) const;
    bool has_tautology_on(ReallocVector<dpll::Clause*> const& P, ReallocVector<dpll::Clause*> const& N,
                          int v) const;
    bool eligible(int v) const;
    void update_heap(int v);
    void touch_eliminated(int v);
    void widen_touched_range();
    bool locked(dpll::Clause const& c) const;
    void detach(dpll::Clause* c);
    void remove_lit(dpll::Clause* c, dpll::Lit p);
    void remove_repeated_literals(dpll::Clause* c);
    void clean_stale_entries(dpll::Clause* c);
    bool queue_if_unit(dpll::Clause* c);
    void sort_clause(dpll::Clause* c);
    bool is_falsified(dpll::Clause const& c) const;
    void recheck_at_root(dpll::Clause* c);
    dpll::Clause* make_resolvent(dpll::Clause const& p, dpll::Clause const& n, int v,
                                 std::vector<dpll::Lit>& lits, VariableEliminationStep& step, bool* all_false);
    bool test_pair(dpll::Clause const& a, dpll::Clause const& b, int v, std::int64_t& count,
                   std::int64_t limit) const;
    void save_and_deactivate(ReallocVector<dpll::Clause*>& list, dpll::Clause* c);
    void release_queue_from(std::size_t i);
    std::vector<dpll::Clause*>& ignored_list(std::size_t level);
    void park(dpll::Clause* c, std::size_t level);
    void unpark(dpll::Clause* c);

    Configuration::Dpll::Preprocessor* settings_;
    DpllSolver& engine_;
    Occurrences occs_;
    Stats stats_;
    std::uint64_t trail_mark_ = 0;
    int first_touched_elim_ = -1;
    int last_touched_elim_ = -1;
    // Step indices of the touched range, -1 when none.
    int first_idx_ = -1;
    int last_idx_ = -1;
    int learnt_cleaning_log_level_ = 4;
    int recent_boundary_ = -1;
    std::vector<int> occ_count_;
    Heap<ElimLt> elim_heap_;
    std::vector<VariableEliminationStep*> elim_steps_;
    std::vector<ReallocVector<dpll::Clause*>> saved_pos_;
    std::vector<ReallocVector<dpll::Clause*>> saved_neg_;
    std::vector<std::vector<dpll::Clause*>> ignored_;
    std::vector<int> step_index_;
    // Per variable: occurrences in clauses of the ignored-clause lists.
    std::vector<int> parked_;
    std::vector<dpll::Clause*> pending_units_;
    std::vector<dpll::Clause*> pending_shortened_;
    std::vector<dpll::Clause*> subsumption_queue_;
    std::vector<RewriteStep*> rewrite_stack_;
    std::vector<bool> frozen_;
    std::vector<bool> skip_;
    std::vector<bool> touched_;
    // Scratch marks per literal code, all clear between calls.
    mutable std::vector<std::uint8_t> marks_;
    std::int64_t grow_limit_;
    std::int64_t clause_size_limit_;
    std::int64_t subsumption_size_limit_;
    // Lemma-lifting cores read the problem clauses as they were given: a
    // clause shortened in place would count for its formula alone, though
    // the clause that shortened it belongs to another.
    bool strengthen_in_place_;
};

} // namespace bron

#endif
