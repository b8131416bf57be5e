#ifndef BRON_THEORIES_BV_EAGER_BV_SOLVER_INTERFACE_H
#define BRON_THEORIES_BV_EAGER_BV_SOLVER_INTERFACE_H

// The default bit-vector back end: every bit-vector atom is bit-blasted into
// the main SAT engine when told, its own variable the output of its circuit,
// so the SAT engine alone decides it. Left for the solver are atoms that fold
// to constants (unit lemmas), equalities other theories derive (tied to the
// bits through frozen equality constants), and model values.

#include <deque>
#include <utility>
#include <vector>

#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"
#include "foundation/hashtable.h"
#include "theories/bv/eager_clause_sink.h"
#include "theories/bv/word_clausifier_interface.h"
#include "theory/theory_solver.h"

namespace bron {
namespace bv {
namespace eager {

class EagerBVSolverInterface : public TheorySolver, public FpBvCombListener {
public:
    // A clausifier by the section's bit-blast mode, writing into dpll.
    EagerBVSolverInterface(Configuration::Theory::Bv* bv, TermManager* tm, DpllSolver* dpll);
    ~EagerBVSolverInterface() override;

    // "bv".
    const char* get_name() const override;
    // Logs through l, the clausifier too.
    void set_logger(Logger* l) override;
    // Passed to the clausifier, which polls it per hook.
    void set_termination_test(TerminationTest const* test) override;
    // Bit-blasts a bit-vector atom: (accepted, wants assignments); others are refused.
    std::pair<bool, bool> tell_atom(Term_ const* atom) override;
    // Drops the bits of the atom and of everything blasted after it.
    void retract_atom(Term_ const* atom) override;
    void new_decision_level() override { ++level; }
    // Drops the implied queue and a pending conflict when the level falls.
    void cancel_until(int k) override;
    void push_backtrack_point() override { clausifier->push_backtrack_point(); }
    void pop_backtrack_point() override { clausifier->pop_backtrack_point(); }
    // Ties an equality of bit-vector interface terms to the bits; false on a conflict.
    bool assume(TheoryEq* e) override;
    using TheorySolver::assume;
    // False while a conflict is pending.
    bool check(bool approx) override;
    // The explanation of the pending conflict, with the negated equality constant.
    void get_conflict(std::vector<TheoryLit>& out) override;
    // The next equality constant to assert, or the empty literal.
    TheoryLit get_next_implied() override;
    // Hands over the explanation of an implied constant (later, when delaying).
    bool get_explanation(TheoryLit lit, bool now, std::vector<TheoryLit>& out) override;
    bool has_lemmas() override { return !lemma_queue.empty(); }
    // The next unit lemma of an atom that folded to a constant.
    TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override;
    // Raises: this solver makes no proofs.
    proof::Proof* get_lemma_proof(void* handle) override;
    void retract_lemma(void* handle) override;
    void build_model() override;
    // From the model, compound terms evaluated.
    Term_ const* get_model_value(Term_ const* t) override;
    // The highest decision level of t's bit variables; -1 when t has no bits.
    int get_model_value_hint(Term_ const* t) override;
    void build_abstract_model() override;
    // Compared by their values in the current assignment.
    int equal_in_model(Term_ const* a, Term_ const* b) override;
    bool is_alien(Term_ const* t) override;
    // Bits for a shared bit-vector term; interface equalities are handled from then on.
    void notify_interface_term(Term_ const* t) override;

    void set_fp_bv_combination(FpBvCombination* c) override { clausifier->set_fp_combination(c); }
    void fp_bv_comb_notify_tell(Term_ const* t) override { clausifier->notify_interface_term(t, &sink); }
    void fp_bv_comb_get_bits(Term_ const* t, std::vector<BvLit>& out) override;

    // Whether t is an atom of this theory.
    bool should_handle(Term_ const* t) const;
    // The evaluator with the given flags, no floating-point sorts.
    Term_ const* do_get_model_value(Term_ const* t, bool compound, bool from_model);
    // The clausifier (for tests).
    WordClausifierInterface* get_clausifier() const { return clausifier; }

private:
    // Whether a pending conflict is recorded.
    void drop_conflict();
    // Whether q's variable is false in the current assignment.
    bool is_false(Term_ const* q) const;
    // q's SAT variable, or -1.
    int var_of(Term_ const* q) const;
    // Whether t has a bit-vector sort.
    bool is_bv_term(Term_ const* t) const;
    // Whether t equates two declared constants.
    bool is_constant_equality(Term_ const* t) const;

    Configuration::Theory::Bv* config; // not owned
    DpllSolver* dpll;                  // not owned
    WordClausifierInterface* clausifier;
    EagerClauseSink sink;
    hsh::HashMap<TheoryLit, TheoryEq*> eq_explainers;
    std::deque<TheoryLit> implied_queue;
    TheoryEq* conflict_eq = nullptr;
    hsh::HashMap<Term_ const*, Term_ const*> eq_constants;
    hsh::HashMap<TheoryLit, std::vector<TheoryLit>> explanations;
    Term_ const* conflict_const = nullptr;
    std::deque<TheoryLit> lemma_queue;
    // The atoms bit-blasting found constant, with their value's literal: a
    // point's pop may retract the lemma while the atom stays told.
    hsh::HashMap<Term_ const*, TheoryLit> constant_atoms;
    // The atoms being told when interface terms were notified, one entry per
    // term: interface equalities are handled while any is live.
    std::vector<Term_ const*> interface_atoms;
    Term_ const* current_atom = nullptr;
    int level = 0;
};

} // namespace eager
} // namespace bv
} // namespace bron

#endif
