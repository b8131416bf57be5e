#ifndef BRON_THEORIES_FP_ACDCL_SEARCH_H
#define BRON_THEORIES_FP_ACDCL_SEARCH_H

// One search of the interval solver: the objects of a check built in order,
// the assumed literals turned into constraints, and the loop of propagation,
// decisions, conflict analysis, learning and geometric restarts, leaving a
// model or the literals a refutation used. Propagation is bounded, so a
// candidate model is checked on every literal and excluded when one is false.

#include "foundation/hashtable.h"
#include "foundation/ieee_float.h"
#include "foundation/logger.h"
#include "foundation/termination_test.h"
#include "theories/fp/acdcl_abduction.h"
#include "theories/fp/acdcl_decision.h"
#include "theories/fp/acdcl_deduction.h"
#include "theories/fp/acdcl_dependencies.h"
#include "theories/fp/acdcl_engine.h"
#include "theories/fp/acdcl_search_frames.h"
#include "theories/fp/fp_interval_domain.h"
#include "theories/fp/fp_interval_proof.h"
#include "theory/theory_lit.h"

#include <utility>
#include <vector>

namespace bron {

class TermManager;

namespace fp {

// What the engine is instantiated with for floating point.
struct FpAcdclTraits {
    using Element = const FpBoundElement*;
    using MutableElement = FpBoundElement*;
    using Constraint = FpConstraint;
    using Domain = FpIntervalDomain;
    using Trail = FpBoundsTrail;
    using DeductionManager = FpIntervalDeductionManager;
    using ConstraintDepManager = FpIntervalConstraintDepManager;
    using DecisionHeuristic = FpIntervalDecisionHeuristic;
    using AbductionManager = FpIntervalAbductionManager;
    using ChoiceHeuristic = FpIntervalChoiceHeuristic;
    using ProofManager = FpIntervalProofManager;
};

// The options a search reads.
struct FpAcdclOptions {
    int conflict_generalization = 2;
    int single_propagation_limit = 0;
    int single_generalization_limit = 0;
    bool generalization_fair = true;
    bool proofs = false;
};

// The order literals become constraints in: equalities first, negated order predicates last, then by position.
class AcdclConstr_lt {
public:
    explicit AcdclConstr_lt(TermManager* tm) : tm(tm) { }
    // Whether a precedes b.
    bool operator()(const std::pair<TheoryLit, unsigned long>& a, const std::pair<TheoryLit, unsigned long>& b) const;

private:
    int rank(TheoryLit l) const;
    TermManager* tm;
};

// The objects of one check, built in order and destroyed in reverse.
class FpAcdclSearch {
public:
    using Engine = acdcl::Acdcl<FpAcdclTraits>;

    // deps is the solver's dependency manager; its active literals are the caller's to fill.
    FpAcdclSearch(Logger* logger, TermManager* tm, FpDecDepManager& deps, const FpAcdclOptions& options);
    FpAcdclSearch(const FpAcdclSearch&) = delete;
    FpAcdclSearch& operator=(const FpAcdclSearch&) = delete;

    // Counts propagation and generalisation into the caller's records.
    void set_stats(FpIcp::stats& icp, FpIntervalAbductionManager::stats& abduction);
    // Fixes the rounding-mode term t to m (whose constant is c) for propagation, generalisation and evaluation.
    void set_rounding_value(const Term_* t, IEEEFloat::rounding_mode m, const Term_* c);
    // Searches under the literals (each with its trail position); true with a model, false with a conflict.
    bool run(std::vector<std::pair<TheoryLit, unsigned long>> literals);

    // Polled at every decision and conflict when set; it stops the search by throwing.
    const TerminationTest* termination = nullptr;
    // After a true answer: the value of every variable on the trail.
    hsh::HashMap<const Term_*, IEEEFloat> model;
    // After a true answer: whether some literal has no value under the model (it may be false).
    bool undecided = false;
    // After a false answer: the literals the refutation used.
    std::vector<TheoryLit> conflict;

    TermManager* tm;
    FpDecDepManager& dependencies;
    FpIntervalDomain domain;
    FpBoundsTrail trail;
    FpIntervalDeductionManager deduction;
    FpIntervalAbductionManager abduction;
    FpIntervalConstraintDepManager constraint_deps;
    FpIntervalDecisionHeuristic decisions;
    FpIntervalChoiceHeuristic choice;
    FpIntervalProofManager proof_manager;
    Engine engine;

private:
    // Runs propagation from the head; false at the first conflict.
    bool propagate_from_head();
    // Moves the watches x falsifies and propagates the clauses left without a free element.
    bool propagate_watches(const FpBoundElement* x);
    // Whether the blocker of w holds on the current bounds, read from its
    // packed rank without looking into the clause.
    bool blocker_true(const FpIntervalConstraintDepManager::Watch& w) const;
    // Fills the model from the trail's terminals (only those with one value when fixed_only).
    void finish_model(bool fixed_only);
    void finish_conflict();
    // Evaluates every literal under the model; true when a false one was excluded. When complete, a
    // literal without a value sets undecided.
    bool refute_candidate(bool complete);
    // Records the terminals of the atom that putting the fixed rounding modes in rebuilds.
    void note_rebuilt_terminals(const Term_* atom, hsh::HashSet<const Term_*>& seen);
    // Adds a constraint ruling out the candidate values of the leaves of c's atom; false when that conflicts.
    bool exclude_candidate(const FpTLitConstraint* c, const Term_* atom);

    // Each literal constraint with its atom, fixed rounding modes put in, for evaluation.
    std::vector<std::pair<const FpTLitConstraint*, const Term_*>> evaluated;
    // Terminals over a fixed rounding-mode term and their rebuilt forms in
    // the evaluated atoms: a rebuilt term takes its terminal's model value.
    std::vector<std::pair<const Term_*, const Term_*>> rebuilt;
    // The model with the rebuilt terminals' values, when there are any.
    hsh::HashMap<const Term_*, IEEEFloat> evaluation_model;
    // The fixed rounding-mode terms and their constants.
    std::vector<const Term_*> rounding_terms;
    std::vector<const Term_*> rounding_constants;
    // Watches moved while a watch list is walked, added after it.
    std::vector<std::pair<std::uintptr_t, FpIntervalConstraintDepManager::Watch>> moved;
    // Ranked watches on false elements, with the trail position of the bound
    // that made them false and their list's key, in trail order; each goes
    // back to its list when that bound is popped.
    struct Held {
        std::size_t position;
        std::uintptr_t key;
        FpIntervalConstraintDepManager::Watch watch;
    };
    std::vector<Held> held;
};

} // namespace fp
} // namespace bron

#endif
