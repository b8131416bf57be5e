#ifndef BRON_THEORIES_FP_ACDCL_SOLVER_H
#define BRON_THEORIES_FP_ACDCL_SOLVER_H

// The floating-point solver of theory.fp.mode 2: it collects the atoms told
// to it, keeps the literals the SAT engine assumes, and decides them on a full
// check by abstract CDCL over intervals. Rounding modes given as terms get a
// lemma that each takes one of the four modes, so the SAT engine fixes them;
// the assumed rounding-mode equalities are checked by an inner congruence
// closure, and one with a constant fixes its term for the search.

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

namespace euf {
class Solver;
}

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
    // Whether rounding-mode lemmas are pending.
    bool has_lemmas() override { return !pending_rounding_lemmas.empty(); }
    // The next lemma: the last pending rounding-mode term equals one of the four constants.
    TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override;
    // A new rounding lemma proof naming the handle's term.
    proof::Proof* get_lemma_proof(void* handle) override;
    void retract_lemma(void*) override { }
    // A point's pop gives again the lemmas given inside it whose terms told atoms still name.
    void push_backtrack_point() override;
    void pop_backtrack_point() override;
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

    // Records the atom's rounding-mode terms that are no constants and queues their lemmas.
    void collect_symbolic_roundings(Term_ const* atom);
    // Opens this check's checkpoint on the rounding solver when rounding terms are known.
    void init_rounding_solver_if_needed();
    // Whether l's atom equates rounding modes; t and m get the term and mode of an equality with one
    // constant, else null and 4.
    bool is_rounding_eq(TheoryLit l, Term_ const** t, IEEEFloat::rounding_mode* m) const;
    // Asserts l in the rounding solver (made on first use).
    void add_rounding_eq(TheoryLit l);
    // Whether the asserted rounding-mode equalities are consistent; false with the conflict set.
    bool check_rounding_eqs();

private:
    // The mode of a rounding-mode constant, or 4.
    int constant_mode(Term_ const* t) const;
    // Makes the rounding solver when missing and opens the check's checkpoint on it.
    void open_rounding_checkpoint();
    // Whether the global "proof_generation" is on.
    bool proofs_wanted() const;
    // Refuses a conversion from a bit-vector term that is no numeral: nothing here would bind its bits.
    void refuse_bit_vector_operands(Term_ const* atom) const;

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
    // Every rounding-mode term seen in a told atom.
    hsh::HashSet<Term_ const*> symbolic_rounding_terms;
    // The terms whose lemma is still to be given, taken from the end.
    std::vector<Term_ const*> pending_rounding_lemmas;
    // The terms whose lemma was given, in order, and their number at each open backtrack point.
    std::vector<Term_ const*> given_rounding_lemmas;
    std::vector<std::size_t> given_at_points;
    // The literal that fixed each rounding-mode term in the last check.
    hsh::HashMap<Term_ const*, TheoryLit> rounding_literals;
    // The rounding literals added to the last conflict.
    std::vector<TheoryLit> rounding_literal_list;
    // The inner congruence closure of rounding-mode equalities, made on first use.
    euf::Solver* rounding_solver = nullptr;
    // Whether this check opened a checkpoint on the rounding solver.
    bool rounding_checkpoint_open = false;
    // Whether the last satisfying answer rests on a literal the model could not evaluate.
    bool unconfirmed = false;
    // The rounding-mode terms the last check fixed, and their constants, for evaluation.
    std::vector<Term_ const*> rounding_terms;
    std::vector<Term_ const*> rounding_values;

    // The value of t under the model, with the fixed rounding modes put in; null if it has none.
    Term_ const* evaluate(Term_ const* t);
};

} // namespace fp
} // namespace bron

#endif
