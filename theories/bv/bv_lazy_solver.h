#ifndef BRON_THEORIES_BV_BV_LAZY_SOLVER_H
#define BRON_THEORIES_BV_BV_LAZY_SOLVER_H

// The lazy bit-vector back end: each bit-vector atom it is told is bit-blasted
// once into a private SAT engine, and every complete check solves that engine
// under one assumption per assigned theory literal. The main search thus sees
// only the atoms; the solver answers "consistent" or a conflict, the assumed
// literals that the inner engine's final conflict names. It never implies
// literals and keeps no model: values are read back from the inner engine.

#include <utility>
#include <vector>

#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"
#include "foundation/hashtable.h"
#include "theories/bv/bv_atom_map.h"
#include "theories/bv/bv_lazy_proof.h"
#include "theories/bv/bv_lazy_sink.h"
#include "theories/bv/word_clausifier_interface.h"
#include "theory/theory_solver.h"

namespace bron {
namespace bv {
namespace lazy {

class Interpolator;

class LazyBVSolverInterface : public TheorySolver, public FpBvCombListener {
public:
    // A clausifier by the section's bit-blast mode over a private engine
    // configured by the section's embedded DPLL block.
    LazyBVSolverInterface(Configuration::Theory::Bv* bv, TermManager* tm);
    ~LazyBVSolverInterface() override;

    // "bv".
    const char* get_name() const override;
    // Logs through l; the inner engine logs under the log name.
    void set_logger(Logger* l) override;
    // Sets the log name ("BV", or "FP" inside the floating-point solver), then the logger.
    void set_logger(Logger* l, const char* name);
    // The current logger.
    Logger* get_logger() const { return logger; }
    // Passed to the clausifier and the inner engine.
    void set_termination_test(TerminationTest const* test) override;
    // Whether Boolean connectives are atoms too (inside the floating-point solver).
    void set_handle_boolean_connectives(bool on) { handle_boolean_connectives = on; }

    // Whether t is an atom of this solver.
    bool should_handle(Term_ const* t) const;
    bool is_alien(Term_ const* t) override;
    // Bit-blasts a bit-vector atom into the inner engine: (taken, wants assignments).
    std::pair<bool, bool> tell_atom(Term_ const* atom) override;
    // Bit-blasts t and maps it; nothing for an atom already mapped.
    void do_tell_atom(Term_ const* t);
    // Bit-blasts t and asserts it in the inner engine for good.
    void tell_unlabeled_atom(Term_ const* t);
    // Undoes one telling of the atom.
    void retract_atom(Term_ const* atom) override;
    // Bits for a shared bit-vector term; interface equalities count from then on.
    void notify_interface_term(Term_ const* t) override;

    void new_decision_level() override;
    void cancel_until(int level) override;
    void push_backtrack_point() override;
    void pop_backtrack_point() override;
    // Records the literal; always true.
    bool assume(TheoryLit lit) override;
    // Records an equality of bit-vector interface terms; false when it is false outright.
    bool assume(TheoryEq* eq) override;
    // Solves the inner engine under the assumed literals (approximate checks do nothing).
    bool check(bool approx) override;
    // The assumed literals of the last conflict, interface equalities explained.
    void get_conflict(std::vector<TheoryLit>& out) override;
    // Hands over the proof of the last conflict (null with proofs off).
    proof::Proof* get_conflict_proof() override;

    // Nothing: values are read on demand.
    void build_model() override { }
    // The value of a bit-vector term in the last inner model, or null.
    Term_ const* get_model_value(Term_ const* t) override;
    // Nothing: values are read on demand.
    void build_abstract_model() override { }
    // 0 same value, 1 different values, 2 when either has none.
    int equal_in_model(Term_ const* a, Term_ const* b) override;
    // From t's bits, else (when evaluate) from its parts' values.
    Term_ const* do_get_model_value(Term_ const* t, bool evaluate);
    // The inner engine's and the sink's counters.
    Stats get_stats() const override;
    // The "bv-conflict" node of a conflict proof of this solver.
    ExternalProof* get_external_proof(ProofManager* manager, proof::Proof* p) override;

    Term_ const* get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) override;
    std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryAtomClassifier* c, proof::Proof* p,
                                                              itp::EqItpMap& eqs) override;

    // Kept by the clausifier.
    void set_fp_bv_combination(FpBvCombination* c) override;
    // Refused: the lazy solver takes no part in the combination.
    void fp_bv_comb_notify_tell(Term_ const* t) override;
    // Refused: the lazy solver takes no part in the combination.
    void fp_bv_comb_get_bits(Term_ const* t, std::vector<BvLit>& out) override;

    // The atom map (for the interpolators and tests).
    AtomMap* get_atom_map() { return &atom_map; }
    // The clausifier (for the interpolators and tests).
    WordClausifierInterface* get_clausifier() const { return clausifier; }
    // The inner engine (for tests).
    DpllSolver* get_sat_solver() const { return sat_solver; }
    // The literals of the last conflict found by check, before explanation.
    std::vector<TheoryLit> const& get_last_conflict() const { return conflict; }

private:
    // Whether t has a bit-vector sort.
    bool is_bv_term(Term_ const* t) const;
    // Appends x's inner literal to the assumptions: false (and conflict [x]) when x is false outright.
    bool add_assumption(TheoryLit x);
    // Whether proofs are asked for.
    bool proofs_wanted() const;
    // The interpolation driver, made on first use.
    Interpolator* get_interpolator();
    // The mapped literal of an atom that must be mapped.
    BvLit mapped_lit(Term_ const* atom) const;

    Configuration::Theory::Bv* bv_config; // not owned
    WordClausifierInterface* clausifier;
    LazyClauseSink* sink;
    AtomMap atom_map;
    std::vector<Term_ const*> retold_atoms;
    std::vector<TheoryLit> trail;
    std::vector<std::size_t> level_starts;
    Configuration config;
    DpllSolver* sat_solver;
    std::vector<dpll::Lit> assumptions;
    std::vector<TheoryLit> conflict;
    TheoryEq* false_eq = nullptr;
    proof::Proof* conflict_proof = nullptr;
    hsh::HashMap<TheoryLit, TheoryEq*> eq_of_atom;
    std::vector<TheoryEq*> assumed_eqs;
    bool has_interface_terms = false;
    Term_ const* interface_anchor = nullptr;
    Term_ const* last_told = nullptr;
    Interpolator* interpolator = nullptr;
    bool handle_boolean_connectives = false;
    const char* log_name = "BV";
};

} // namespace lazy
} // namespace bv
} // namespace bron

#endif
