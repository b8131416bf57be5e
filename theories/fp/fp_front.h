// The floating-point theory solver as the theory manager sees it: a facade
// over one back end chosen by `theory.fp.mode`, and the FP side of the FP/BV
// combination. Beside it, the term classification every back end shares.
#ifndef BRON_THEORIES_FP_FP_FRONT_H
#define BRON_THEORIES_FP_FP_FRONT_H

#include <utility>
#include <vector>

#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"
#include "terms/term_manager.h"
#include "theories/bv/word_clausifier_interface.h"
#include "theory/theory_solver.h"

namespace bron {

// Builds the back end of a floating-point front. The bit-blasting solvers
// and the interval solver arrive separately; until then a factory stands in.
class FpBackEndFactory {
public:
    // Raised for a mode whose back end this build lacks.
    BRON_NESTED_ERROR(missing);

    virtual ~FpBackEndFactory() = default;
    // The back end for config->mode (the caller owns it); *listener receives
    // its FpBvCombListener part when the front is to connect it, else null.
    virtual TheorySolver* make_back_end(Configuration::Theory::Fp* config, TermManager* manager, DpllSolver* dpll,
                                        FpBvCombListener** listener) const = 0;
};

// The program's back ends: the lazy bit-blasting solver for mode 0, the eager one
// for mode 1, abstract CDCL over intervals for mode 2; any other mode raises
// FpBackEndFactory::missing.
FpBackEndFactory const& default_fp_back_end_factory();

class FPSolverInterface : public TheorySolver, public FpBvCombListener {
public:
    // Creates the back end of config's mode; its failure passes on.
    FPSolverInterface(Configuration::Theory::Fp* config, TermManager* manager, DpllSolver* dpll,
                      FpBackEndFactory const& factory = default_fp_back_end_factory());
    ~FPSolverInterface() override;

    const char* get_name() const override;
    void set_logger(Logger* l) override;
    void set_termination_test(TerminationTest const* test) override;
    std::pair<bool, bool> tell_atom(Term_ const* atom) override;
    void retract_atom(Term_ const* atom) override;
    void new_decision_level() override;
    void cancel_until(int level) override;
    void push_backtrack_point() override;
    void pop_backtrack_point() override;
    bool assume(TheoryLit lit) override;
    bool assume(TheoryEq* eq) override;
    bool check(bool approx) override;
    void get_conflict(std::vector<TheoryLit>& out) override;
    proof::Proof* get_conflict_proof() override;
    TheoryLit get_next_implied() override;
    bool get_explanation(TheoryLit lit, bool required, std::vector<TheoryLit>& out) override;
    proof::Proof* get_implied_proof(TheoryLit lit) override;
    bool has_lemmas() override;
    TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override;
    proof::Proof* get_lemma_proof(void* handle) override;
    void retract_lemma(void* handle) override;
    void build_model() override;
    Term_ const* get_model_value(Term_ const* t) override;
    void build_abstract_model() override;
    int equal_in_model(Term_ const* a, Term_ const* b) override;
    bool is_alien(Term_ const* t) override;
    void notify_interface_term(Term_ const* t) override;
    void retract_interface_term(Term_ const* t) override;
    bool is_interesting_interface_equality(Term_ const* a, Term_ const* b) override;
    Stats get_stats() const override;
    // Whether the back end's last satisfying answer is unconfirmed.
    bool is_incomplete() const override { return back_end->is_incomplete(); }
    void set_classifier(itp::AtomClassifier* c) override;
    Term_ const* get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) override;
    std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryAtomClassifier* c, proof::Proof* p,
                                                              itp::EqItpMap& eqs) override;
    ExternalProof* get_external_proof(ProofManager* manager, proof::Proof* p) override;

    void fp_bv_comb_notify_tell(Term_ const* t) override;
    void set_fp_bv_combination(FpBvCombination* c) override;
    void fp_bv_comb_get_bits(Term_ const* t, std::vector<bv::BvLit>& out) override;

    // The back end.
    TheorySolver* get_back_end() const { return back_end; }

private:
    TheorySolver* back_end;
    FpBvCombListener* back_end_listener;
};

namespace fp {

// Whether the atom belongs to the floating-point solver.
bool should_handle(TermManager* manager, Term_ const* atom);
// Whether t lies outside the floating-point theory.
bool is_alien(TermManager* manager, Term_ const* t);
// Whether t is a leaf of the floating-point term walks.
bool is_terminal(TermManager* manager, Term_ const* t);
// Whether t is one of the four rounding-mode constants.
bool is_concrete_rounding(TermManager* manager, Term_ const* t);
// Whether some rounding-mode term in f is neither one of the four constants
// nor an if-then-else: a term that may be the fifth mode of SMT-LIB, nearest
// with ties away from zero, which the back ends do not know.
bool has_symbolic_rounding(TermManager* manager, Term_ const* f);

} // namespace fp

} // namespace bron

#endif
