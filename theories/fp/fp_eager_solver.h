// The default floating-point back end: each atom is encoded into bit-vector
// terms of a private manager and bit-blasted at once into the main SAT
// engine, so the main search decides floating point by itself. Left for the
// solver are interface equalities (proxy atoms tied to the bits), model
// values read back from the assignment, and bits shared with the bit-vector
// solver through the FP/BV combination.
#ifndef BRON_THEORIES_FP_FP_EAGER_SOLVER_H
#define BRON_THEORIES_FP_FP_EAGER_SOLVER_H

#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"
#include "foundation/hashtable.h"
#include "simplify/std_term_simplifier.h"
#include "terms/term_manager.h"
#include "theories/bv/eager_clause_sink.h"
#include "theories/bv/word_clausifier_interface.h"
#include "theories/fp/fp_encoder.h"
#include "theory/theory_solver.h"

namespace bron {

class FpBvCombination;

namespace fp {

class FpBvEagerSolver : public TheorySolver, public FpBvCombListener {
public:
    // A clausifier by the section's bit-blast mode over a private manager, writing into engine.
    FpBvEagerSolver(Configuration::Theory::Fp* section, TermManager* main, DpllSolver* engine);
    ~FpBvEagerSolver() override;
    FpBvEagerSolver(FpBvEagerSolver const&) = delete;
    FpBvEagerSolver& operator=(FpBvEagerSolver const&) = delete;

    // Logs through l, the clausifier and the encoder too.
    void set_logger(Logger* l) override;
    // Passed to the clausifier and the encoder.
    void set_termination_test(TerminationTest const* test) override;
    // Encodes and bit-blasts a floating-point atom, tied to its engine variable.
    std::pair<bool, bool> tell_atom(Term_ const* atom) override;
    // Drops what the atom alone cached (atoms go in the reverse order of telling).
    void retract_atom(Term_ const* atom) override;
    void new_decision_level() override { ++level; }
    // Drops the implied queue and a pending conflict when the level falls.
    void cancel_until(int k) override;
    void push_backtrack_point() override;
    void pop_backtrack_point() override;
    // Ties an equality of floating-point interface terms to a proxy atom; false on a conflict.
    bool assume(TheoryEq* eq) override;
    using TheorySolver::assume;
    // False while a conflict is pending.
    bool check(bool approx) override;
    // The explanation of the pending conflict, with the negated proxy.
    void get_conflict(std::vector<TheoryLit>& out) override;
    // The next proxy to assert, or the empty literal.
    TheoryLit get_next_implied() override;
    // Hands over the explanation of a proxy (only when needed, while delaying).
    bool get_explanation(TheoryLit lit, bool needed, std::vector<TheoryLit>& out) override;
    bool has_lemmas() override { return false; }
    void retract_lemma(void*) override {}
    void build_model() override;
    // A numeral of t's format (or a rounding-mode constant) from the engine's model.
    Term_ const* get_model_value(Term_ const* t) override;
    void build_abstract_model() override {}
    // Compared by their values in the current assignment.
    int equal_in_model(Term_ const* a, Term_ const* b) override;
    bool is_alien(Term_ const* t) override;
    // Bits for a shared term with an encoding; interface equalities are handled from then on.
    void notify_interface_term(Term_ const* t) override;

    void set_fp_bv_combination(FpBvCombination* c) override { combination = c; }
    // Encodes a floating-point term the bit-vector side shares.
    void fp_bv_comb_notify_tell(Term_ const* t) override;
    // The bits of a shared term's encoding.
    void fp_bv_comb_get_bits(Term_ const* t, std::vector<bv::BvLit>& out) override;

    // Whether the atom belongs to this solver.
    bool should_handle(Term_ const* atom) const;
    // The proxy atom of an interface-equality term, or null (for tests).
    Term_ const* get_proxy(Term_ const* eq) const;

private:
    // Raises when proofs are to be generated: this solver makes none.
    void check_proofs_off() const;
    // The encoding of t with its bit-vector operands bound, side constraints
    // in `side`; on failure nothing made for it stays cached.
    Term_ const* encode_bound(Term_ const* t);
    // Encodes and bit-blasts an atom tied to literal l.
    void tell_with_literal(Term_ const* atom, bv::BvLit l);
    // Encodes an interface equality q tied to l; false when it cannot hold.
    bool tell_teq(Term_ const* q, bv::BvLit l);
    // Unit clauses of the side constraints the clausifier has not cached.
    void add_side_constraints(std::vector<Term_ const*> const& side);
    // Tells and binds the bit-vector terms the encoder met since the last call.
    void bind_new_bv_terms();
    // Adds the clause in the sink's buffer.
    void add_clause(std::initializer_list<bv::BvLit> lits);
    // The engine's variable of a main-manager term, or -1.
    int var_of(Term_ const* t) const;
    // The value of an encoding as a private numeral, or null.
    Term_ const* encoding_value(Term_ const* t, bool from_model);
    void drop_conflict();
    bool logs() const { return logger->verbosity >= 4; }

    Configuration::Theory::Fp* section; // not owned
    DpllSolver* engine;                 // not owned
    bv::eager::EagerClauseSink sink;
    TermManager private_manager;
    StdTermSimplifier simplifier;
    FpBvEncoder encoder;
    bv::WordClausifierInterface* clausifier = nullptr;
    hsh::HashMap<Term_ const*, Term_ const*> encoding_map;
    hsh::HashMap<Term_ const*, Term_ const*> proxy_map;
    hsh::HashMap<TheoryLit, TheoryEq*> pending;
    std::deque<TheoryLit> pending_queue;
    hsh::HashMap<TheoryLit, std::vector<TheoryLit>> explanations;
    TheoryEq* conflict_eq = nullptr;
    TheoryLit conflict_proxy;
    // The atoms whose encoding got its bits when they were told: only their
    // retraction may drop bits, which another atom's circuit may share.
    hsh::HashSet<Term_ const*> owning_atoms;
    // The encoder's trail length at each open backtrack point.
    std::vector<std::size_t> encoder_marks;
    int level = 0;
    bool interface_flag = false;
    Term_ const* interface_atom = nullptr;
    Term_ const* last_atom = nullptr;
    FpBvCombination* combination = nullptr; // not owned
    std::vector<Term_ const*> scratch_terms;
    std::vector<Term_ const*> side;
};

} // namespace fp
} // namespace bron

#endif
