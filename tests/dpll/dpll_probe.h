#ifndef BRON_TESTS_DPLL_DPLL_PROBE_H
#define BRON_TESTS_DPLL_DPLL_PROBE_H

#include <cstdint>
#include <vector>

#include "dpll/dpll_preprocessor.h"
#include "dpll/dpll_solver.h"

namespace bron {

// The one way tests reach past the engine's interface: set up states the
// public calls cannot make directly and read the model in place.
class DpllProbe {
public:
    // The engine's model, writable so a test can extend a chosen assignment.
    static std::vector<lbool>& model(DpllSolver& s) { return s.model_; }
    // The learnt-clause list, writable so a test can hand over clauses made by hand.
    static std::vector<dpll::Clause*>& learnts(DpllSolver& s) { return s.learnts_; }
    // The problem clauses.
    static std::vector<dpll::Clause*> const& problem_clauses(DpllSolver const& s) { return s.clauses_; }
    // The clauses queued for the next root-level pass.
    static std::vector<dpll::Clause*> const& pending_clauses(DpllSolver const& s) { return s.pending_; }
    // The unit clauses kept as proof hypotheses.
    static std::vector<dpll::Clause*> const& unit_proof_clauses(DpllSolver const& s) { return s.unit_proof_clauses_; }
    // Where each decision level starts on the trail.
    static std::vector<int> const& trail_limits(DpllSolver const& s) { return s.trail_lim_; }
    // The backtrack-point depth at which the formula became unsat, -1 while it is not.
    static int unsat_marker(DpllSolver const& s) { return s.unsat_marker_; }
    // The phase v takes when next decided.
    static std::uint8_t saved_phase(DpllSolver const& s, int v) { return s.polarity_[v]; }
    // The phase v always takes when decided (l_Undef for none).
    static lbool preferred_phase(DpllSolver const& s, int v) { return s.preferred_phase_[v]; }
    // Sets v's branching activity (the heap is not reordered).
    static void set_activity(DpllSolver& s, int v, double a) { s.activity_[v] = a; }
    // Clause id to the theory's lemma id, for the lemmas the theory still holds.
    static hsh::HashMap<int, int> const& theory_lemma_map(DpllSolver const& s) { return s.theory_lemma_map_; }
    // Whether an All-SAT enumeration is running.
    static bool allsat_mode(DpllSolver const& s) { return s.allsat_; }
    // The root of the last unsat proof.
    static proof::Proof* unsat_proof_root(DpllSolver const& s) { return s.unsat_proof_; }
    // The recorded proofs by clause id.
    static hsh::HashMap<int, proof::Proof*> const& proofs(DpllSolver const& s) { return s.proofs_; }
    // The learnt-clause count that triggers the next reduction.
    static std::uint64_t learnt_limit(DpllSolver const& s) { return s.learnt_limit_; }
    // The conflicts before the first reduction.
    static std::uint64_t reduce_base(DpllSolver const& s) { return s.reduce_base_; }
    // The growth of the reduction interval.
    static std::uint64_t reduce_step(DpllSolver const& s) { return s.reduce_step_; }
    // The analysis mark of v (clear between analyses).
    static unsigned char seen(DpllSolver const& s, int v) { return s.seen_[v]; }
    // Leaves a stale analysis mark on v, a state no public call makes.
    static void mark_seen(DpllSolver& s, int v) { s.seen_[v] = 1; }
    // The first analysis step alone (no proof logging): the first-UIP clause, its literals marked.
    static void first_uip_clause(DpllSolver& s, dpll::Clause* conflict, std::vector<dpll::Lit>& learnt)
    {
        dpll::proof::BooleanResolutionChain* chain = nullptr;
        s.derive_first_uip(conflict, learnt, chain);
    }
    // The minimisation step on a clause from first_uip_clause; then the analysis marks are cleared.
    static void minimize_and_clear(DpllSolver& s, std::vector<dpll::Lit>& learnt)
    {
        s.minimize_learnt(learnt);
        s.clear_analysis_marks();
    }
    // The state of the random generator.
    static std::uint64_t random_seed(DpllSolver const& s) { return s.random_seed_; }
    // The engine's preprocessor (present when preprocessing is on).
    static DpllPreprocessor& preprocessor(DpllSolver& s) { return *s.preprocessor_; }
    // A backtrack point as the engine makes it: a frozen label variable
    // decided true on a level of its own. Returns the label variable.
    static int open_point(DpllSolver& s)
    {
        int v = s.new_var();
        s.preprocessor_->set_frozen(v, true);
        s.btpoint_labels_.push_back(dpll::mk_lit(v));
        s.btpoint_vars_.insert(v);
        s.new_decision_level();
        s.unchecked_enqueue(dpll::mk_lit(v), nullptr);
        s.preprocessor_->push_backtrack_point();
        return v;
    }
};

} // namespace bron

#endif
