#ifndef BRON_THEORIES_FP_FP_LAZY_SOLVER_H
#define BRON_THEORIES_FP_FP_LAZY_SOLVER_H

// The floating-point back end of theory.fp.mode 0: atoms are encoded into
// bit-vector terms of a private term manager and handed to an inner lazy
// bit-vector solver with its own SAT engine, so the main search only sees the
// floating-point atoms. Each complete check replays the assumed literals into
// the inner solver; an inner conflict comes back over the main atoms.

#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/configuration.h"
#include "foundation/hashtable.h"
#include "simplify/std_term_simplifier.h"
#include "terms/term_manager.h"
#include "theories/bv/bv_lazy_solver.h"
#include "theories/fp/fp_encoder.h"
#include "theories/fp/fp_front.h"
#include "theories/fp/fp_lazy_itp.h"
#include "theory/theory_solver.h"

namespace bron {
namespace fp {

// The proof of a lazy floating-point conflict: its literals over main atoms.
class FpBvProof : public proof::Proof {
public:
    FpBvProof() = default;
    ~FpBvProof() override = default;

    // The conflict's literals, in the inner conflict's order.
    std::vector<TheoryLit> lits;
};

class FpBvLazySolver : public TheorySolver, public FpBvCombListener {
public:
    // A private manager and encoder, and an inner lazy solver over the
    // section's bit-vector block.
    FpBvLazySolver(Configuration::Theory::Fp* section, TermManager* main);
    ~FpBvLazySolver() override;

    // The inner solver logs under "FP", the encoder too.
    void set_logger(Logger* l) override;
    // Passed to the inner solver and the encoder.
    void set_termination_test(TerminationTest const* test) override;
    // Queues a floating-point atom for encoding: (taken, wants assignments).
    std::pair<bool, bool> tell_atom(Term_ const* atom) override;
    // Drops the atom's encoding (and what was encoded after it), or its queue entry.
    void retract_atom(Term_ const* atom) override;
    void new_decision_level() override;
    void cancel_until(int level) override;
    // Encodes the queued atoms first, so that they belong below the point.
    void push_backtrack_point() override;
    void pop_backtrack_point() override;
    // Records the literal; always true.
    bool assume(TheoryLit lit) override;
    // Records an equality of floating-point interface terms; false when it is false outright.
    bool assume(TheoryEq* eq) override;
    // Replays the assumptions into the inner solver and checks it.
    bool check(bool approx) override;
    // The inner conflict over the main atoms, interface equalities explained.
    void get_conflict(std::vector<TheoryLit>& out) override;
    // Hands over the proof of the last conflict (null with proofs off).
    proof::Proof* get_conflict_proof() override;
    void build_model() override;
    // The value of a floating-point or rounding-mode term in the inner model, or null.
    Term_ const* get_model_value(Term_ const* t) override;
    void build_abstract_model() override;
    // 0 same value, 1 different values, 2 when either has none.
    int equal_in_model(Term_ const* a, Term_ const* b) override;
    bool is_alien(Term_ const* t) override;
    // Bits for a shared term; interface equalities count from the first floating-point one.
    void notify_interface_term(Term_ const* t) override;
    // Drops the encoding's side constraints of a term encoded on its own.
    void retract_interface_term(Term_ const* t) override;
    // "fpbv calls", then the inner solver's statistics prefixed "fpbv ".
    Stats get_stats() const override;
    // The interpolant of one of its conflict proofs; the interpolator is made on first use.
    Term_ const* get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) override;
    // Refused.
    std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryAtomClassifier* c, proof::Proof* p,
                                                              itp::EqItpMap& eqs) override;
    // The "fp-conflict" node of a conflict proof of this solver.
    ExternalProof* get_external_proof(ProofManager* manager, proof::Proof* p) override;

    // Refused: this back end takes no part in the FP/BV combination.
    void set_fp_bv_combination(FpBvCombination* c) override;
    // Refused.
    void fp_bv_comb_notify_tell(Term_ const* t) override;
    // Refused.
    void fp_bv_comb_get_bits(Term_ const* t, std::vector<bv::BvLit>& out) override;

    // Whether the atom is a floating-point atom.
    bool should_handle(Term_ const* t) { return fp::should_handle(term_manager, t); }
    // Whether a floating-point interface term has been notified.
    bool has_alien_terms() const { return alien_terms; }
    // Whether t has an encoding.
    bool has_atom(Term_ const* t) const { return atom_info.find(t) != atom_info.end(); }
    // Whether t is the atom of an assumed literal.
    bool has_constraint(Term_ const* t) const;
    // Cancels the newest decision level.
    void cancel_until_last();
    // The inner solver (for tests).
    bv::lazy::LazyBVSolverInterface* get_inner() const { return inner; }

private:
    // What a main atom or term became: its encoding and its side constraints (or null).
    struct Encoded {
        Term_ const* encoding;
        Term_ const* side;
    };

    // The encoding of t, its side constraints left in side_list; refuses free bit-vector operands.
    Encoded encode(Term_ const* t);
    // Tells the inner solver the conjunction of side_list as a fact; null when empty.
    Term_ const* tell_side_list();
    // Encodes a queued atom and tells the inner solver.
    void do_tell_atom(Term_ const* a);
    // Encodes a queued interface term that no atom holds and gives it bits.
    void do_tell_term(Term_ const* t);
    // Encodes every queued term.
    void encode_pending();
    // The main atom assumed with the sign of inner literal x.
    TheoryLit to_main(TheoryLit x) const;
    // Whether proofs are asked for.
    bool proofs_wanted() const;
    // The inner model value of t's encoding, or null.
    Term_ const* encoded_value(Term_ const* t);

    Configuration::Theory::Fp* section; // not owned
    TermManager bv_manager;
    StdTermSimplifier simplifier;
    FpBvEncoder encoder;
    bv::lazy::LazyBVSolverInterface* inner;
    std::deque<Term_ const*> pending;
    std::vector<TheoryLit> trail;
    hsh::HashMap<TheoryLit, int> assumed;
    hsh::HashMap<Term_ const*, Encoded> atom_info;
    // Interface terms encoded on their own, and those queued for it.
    hsh::HashMap<Term_ const*, Encoded> term_info;
    hsh::HashSet<Term_ const*> pending_terms;
    // Every main atom of an encoding: atoms may share one (a same-format cast).
    hsh::HashMap<Term_ const*, std::vector<Term_ const*>> atoms_of;
    std::vector<std::size_t> level_starts;
    std::vector<std::size_t> eq_starts;
    std::vector<TheoryEq*> eqs;
    hsh::HashMap<TheoryLit, TheoryEq*> eq_map;
    TheoryEq* conflict_eq = nullptr;
    proof::Proof* conflict_proof = nullptr;
    std::unique_ptr<FpLazyBvInterpolator> interpolator;
    bool alien_terms = false;
    Term_ const* interface_atom = nullptr;
    Term_ const* last_atom = nullptr;
    std::uint64_t checks = 0;
    std::vector<Term_ const*> side_list;
};

} // namespace fp
} // namespace bron

#endif
