#ifndef BRON_THEORIES_FP_ACDCL_SOLVER_H
#define BRON_THEORIES_FP_ACDCL_SOLVER_H

// The floating-point solver of theory.fp.mode 2: it collects the atoms told
// to it, keeps the literals the SAT engine assumes, and decides them on a full
// check by abstract CDCL over intervals. Rounding modes given as terms are
// decided here only when an assumed equality fixes them to a constant; any
// other rounding-mode literal makes a satisfying answer unconfirmed.

#include "foundation/configuration.h"
#include "foundation/hashtable.h"
#include "foundation/ieee_float.h"
#include "theories/bv/word_clausifier_interface.h"
#include "theories/fp/acdcl_abduction.h"
#include "theories/fp/acdcl_dependencies.h"
#include "theories/fp/fp_icp.h"
#include "theory/theory_solver.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace bron {
namespace fp {

class FpIntervalInterpolator;

// The ACDCL floating-point theory solver.
class FpAcdclSolver : public TheorySolver, public FpBvCombListener {
public:
    FpAcdclSolver(Configuration::Theory::Fp* config, TermManager* tm);
    ~FpAcdclSolver() override;

    const char* get_name() const override { return "fp"; }
    void set_termination_test(TerminationTest const* test) override;
    std::pair<bool, bool> tell_atom(Term_ const* atom) override;
    void retract_atom(Term_ const* atom) override;
    void new_decision_level() override;
    void cancel_until(int level) override;
    bool assume(TheoryLit lit) override;
    bool assume(TheoryEq* eq) override;
    bool check(bool approx) override;
    void get_conflict(std::vector<TheoryLit>& out) override;
    // Hands over the proof of the last conflict (null without proof generation, or when taken).
    proof::Proof* get_conflict_proof() override;
    void retract_lemma(void*) override { }
    void build_model() override { }
    void build_abstract_model() override { }
    Term_ const* get_model_value(Term_ const* t) override;
    int equal_in_model(Term_ const* a, Term_ const* b) override;
    bool is_alien(Term_ const* t) override;
    void notify_interface_term(Term_ const* t) override;
    void retract_interface_term(Term_ const* t) override;
    Stats get_stats() const override;
    bool is_incomplete() const override { return unconfirmed; }
    // The interval interpolant of one of its conflict proofs; the interpolator is made on first use.
    Term_ const* get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) override;
    // Refused: "unimplemented".
    std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryAtomClassifier* c, proof::Proof* p,
                                                              itp::EqItpMap& eqs) override;
    // The export of one of its conflict proofs ("fp-hyp", "fp-icp-lemma", "fp-acdcl-res" nodes).
    ExternalProof* get_external_proof(ProofManager* pm, proof::Proof* p) override;

    void fp_bv_comb_notify_tell(Term_ const* t) override;
    void set_fp_bv_combination(FpBvCombination*) override { }
    void fp_bv_comb_get_bits(Term_ const* t, std::vector<bv::BvLit>& out) override;

    // Throws TheorySolver::error "unimplemented".
    [[noreturn]] void unimplemented() const;
    // The ACDCL counters of the last search: decisions, conflicts, propagations, learnts, restarts.
    const std::uint64_t* get_acdcl_counters() const { return acdcl_counters; }

private:
    // Whether the global "proof_generation" is on.
    bool proofs_wanted() const;
    // Whether l is an equality of rounding modes.
    bool is_rounding_eq(TheoryLit l) const;
    // The mode of a rounding-mode constant, or -1.
    int constant_mode(Term_ const* t) const;
    // Judges the rounding-mode literals; false with a conflict, and marks what it cannot confirm.
    bool check_rounding(std::vector<std::pair<Term_ const*, int>>& fixed);

    Configuration::Theory::Fp* configuration;
    std::vector<TheoryLit> assumptions;
    std::size_t level_count = 0;
    unsigned char status = 2;
    std::vector<TheoryLit> conflict;
    hsh::HashMap<Term_ const*, IEEEFloat> model;
    // The proof of the last conflict, one reference; null when none was made.
    proof::Proof* conflict_proof = nullptr;
    // Made at the first interpolation request.
    FpIntervalInterpolator* interpolator = nullptr;
    std::uint64_t acdcl_counters[5] = {0, 0, 0, 0, 0};
    FpIcp::stats icp_stats;
    FpIntervalAbductionManager::stats generalization_stats;
    FpDecDepManager dependencies;
    // The rounding-mode terms that occur symbolically in each told atom.
    hsh::HashMap<Term_ const*, std::vector<Term_ const*>> symbolic_roundings;
    // The literal that fixed each rounding-mode term in the last check.
    hsh::HashMap<Term_ const*, TheoryLit> rounding_literals;
    // Whether the last satisfying answer rests on rounding modes it could not decide.
    bool unconfirmed = false;
    // The rounding-mode terms the last check fixed, and their constants, for evaluation.
    std::vector<Term_ const*> rounding_terms;
    std::vector<Term_ const*> rounding_values;

    // The value of t under the model, with the fixed rounding modes put in; null if it has none.
    Term_ const* evaluate(Term_ const* t);
    // Whether every assumed literal is true under the model; marks the answer unconfirmed if not.
    void confirm_model();
};

} // namespace fp
} // namespace bron

#endif
