#ifndef BRON_THEORIES_BV_BV_SOLVER_INTERFACE_H
#define BRON_THEORIES_BV_BV_SOLVER_INTERFACE_H

// The bit-vector theory solver as the theory manager sees it: a facade over
// one back end, chosen once by `theory.bv.eager`, to which it forwards every
// operation. It is also the bit-vector side of the floating-point/bit-vector
// combination.

#include <utility>
#include <vector>

#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"
#include "theories/bv/word_clausifier_interface.h"
#include "theory/theory_solver.h"

namespace bron {

class BVSolverInterface : public TheorySolver, public FpBvCombListener {
public:
    // The eager back end over dpll, or with `theory.bv.eager` false the lazy
    // one with its own SAT engine.
    BVSolverInterface(Configuration::Theory::Bv* bv, TermManager* tm, DpllSolver* dpll);
    ~BVSolverInterface() override;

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
    bool get_explanation(TheoryLit lit, bool now, std::vector<TheoryLit>& out) override;
    proof::Proof* get_implied_proof(TheoryLit lit) override;
    bool has_lemmas() override;
    TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override;
    proof::Proof* get_lemma_proof(void* handle) override;
    void retract_lemma(void* handle) override;
    void build_model() override;
    Term_ const* get_model_value(Term_ const* t) override;
    int get_model_value_hint(Term_ const* t) override;
    void build_abstract_model() override;
    int equal_in_model(Term_ const* a, Term_ const* b) override;
    bool is_alien(Term_ const* t) override;
    void notify_interface_term(Term_ const* t) override;
    void retract_interface_term(Term_ const* t) override;
    bool is_interesting_interface_equality(Term_ const* a, Term_ const* b) override;
    Stats get_stats() const override;
    void set_classifier(itp::AtomClassifier* c) override;
    Term_ const* get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) override;
    std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryAtomClassifier* c, proof::Proof* p,
                                                              itp::EqItpMap& eqs) override;
    ExternalProof* get_external_proof(ProofManager* manager, proof::Proof* p) override;

    void set_fp_bv_combination(FpBvCombination* c) override;
    void fp_bv_comb_notify_tell(Term_ const* t) override;
    void fp_bv_comb_get_bits(Term_ const* t, std::vector<bv::BvLit>& out) override;

    // The back end.
    TheorySolver* get_back_end() const { return back_end; }

private:
    TheorySolver* back_end;
    FpBvCombListener* comb_part; // the back end's combination side

};

} // namespace bron

#endif
