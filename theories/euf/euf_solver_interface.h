// The theory solver for equality with uninterpreted functions: turns the
// theory manager's protocol into E-graph operations, and the E-graph's
// atoms back into theory literals.
#ifndef BRON_THEORIES_EUF_EUF_SOLVER_INTERFACE_H
#define BRON_THEORIES_EUF_EUF_SOLVER_INTERFACE_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "foundation/configuration.h"
#include "foundation/hashtable.h"
#include "terms/symbol_tag.h"
#include "theories/euf/ab_classifier.h"
#include "theories/euf/egraph.h"
#include "theory/theory_solver.h"

namespace bron {

class EufEqPropagator;
namespace euf {
class Interpolator;
}

class EufSolverInterface : public TheorySolver {
public:
    // A solver over its own E-graph, with the options of the EUF section.
    EufSolverInterface(Configuration::Theory::Euf* config, TermManager* manager);
    // Releases the E-graph, the propagator, the last proof and the received equalities.
    ~EufSolverInterface() override;

    // "euf".
    const char* get_name() const override;
    // True: the solver is the congruence closure itself.
    bool is_euf_extension() const override;
    // Uses the logger for the solver and its E-graph.
    void set_logger(Logger* logger) override;
    // Sends the E-graph's equalities between interface terms through p.
    void set_eq_propagator(TheoryEqPropagator* p) override;
    // Registers the atom with the E-graph: (owns it, wants its assignments).
    std::pair<bool, bool> tell_atom(Term_ const* atom) override;
    // Undoes the atom's registration (nothing when the E-graph never saw it).
    void retract_atom(Term_ const* atom) override;
    // Opens an E-graph checkpoint.
    void new_decision_level() override;
    // Backtracks the E-graph to `level` checkpoints and drops queued literals.
    void cancel_until(int level) override;
    // Keeps told atoms of one more level across backtracking.
    void push_backtrack_point() override;
    // Keeps told atoms of one level fewer across backtracking.
    void pop_backtrack_point() override;
    // Queues the literal for the next check; never refuses.
    bool assume(TheoryLit lit) override;
    // Queues the equality atom of another solver's equality; never refuses.
    bool assume(TheoryEq* eq) override;
    // Pushes the queued literals into the E-graph; false on a conflict.
    bool check(bool approx) override;
    // The true literals of the E-graph's conflict.
    void get_conflict(std::vector<TheoryLit>& out) override;
    // Proof of the last conflict (one reference to the caller).
    proof::Proof* get_conflict_proof() override;
    // The next literal the E-graph implies among the told atoms, or the empty literal.
    TheoryLit get_next_implied() override;
    // The true literals implying an implied literal (only when forced).
    bool get_explanation(TheoryLit lit, bool force, std::vector<TheoryLit>& out) override;
    // Proof of the explanation computed last (one reference to the caller).
    proof::Proof* get_implied_proof(TheoryLit lit) override;
    // Whether the term lies outside EUF.
    bool is_alien(Term_ const* t) override;
    // Interpolant of one of its conflict proofs, the sides given through the interpolator's seam.
    Term_ const* get_theory_interpolant(euf::AbClassifier* classifier, proof::Proof* p);
    // The same with the framework's lemma classifier.
    Term_ const* get_theory_interpolant(itp::TheoryAtomClassifier* classifier, proof::Proof* p) override;
    // A conflict proof rewritten over the split AB-mixed equalities (one reference of each proof).
    std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(euf::AbClassifier* classifier, proof::Proof* p,
                                                              euf::EqSplitMap& map);
    // The same with the framework's classifier and split map.
    std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryAtomClassifier* classifier,
                                                              proof::Proof* p, itp::EqItpMap& map) override;
    // The external form of one of its proofs; an EUF step without an external rule is an error.
    ExternalProof* get_external_proof(ProofManager* manager, proof::Proof* p) override;
    // The E-graph's seven counters, then the lemma counters when dynamic Ackermann is on.
    Stats get_stats() const override;

    // Whether the solver decides the atom.
    bool owns_atom(Term_ const* atom) const;
    // The copy kept of another solver's equality for the literal, or null.
    TheoryEq* get_teq(TheoryLit lit) const;
    // The E-graph.
    euf::Solver* get_solver() const { return egraph_; }

    // The E-graph's representative of t, or t itself when it has no node.
    Term_ const* get_representative(Term_ const* t) const;
    // Iterator over t's class, from its root.
    euf::Solver::ClassIterator congruence_class_begin(Term_ const* t) const
    {
        return egraph_->congruence_class_begin(t);
    }
    // End of the iteration over t's class.
    euf::Solver::ClassIterator congruence_class_end(Term_ const* t) const { return egraph_->congruence_class_end(t); }
    // Nothing to build: the E-graph's classes are the abstract model.
    void build_abstract_model() override;
    // 0 when a and b are in one class, 1 in different classes, 2 when either has no node.
    int equal_in_model(Term_ const* a, Term_ const* b) override;
    // Counts the congruences of the last explanation; queues those that reach the threshold.
    void enqueue_dyn_ack_lemmas();
    // Counts the transitivity steps of the last explanation; queues those that reach the threshold.
    void enqueue_transitivity_lemmas();
    // Forgets the lemmas not yet handed out: after a pop they may name atoms
    // and terms of the popped point (a term-ITE whose definition went with it).
    void drop_queued_lemmas();
    // Lets congruences between applications of an interpreted symbol with this tag get lemmas.
    void add_dyn_ack_tag(SymbolTag::tag tag);
    // Whether a dynamic Ackermann lemma is due.
    bool has_lemmas() override;
    // Appends the next lemma's clause; flags 2, no dependency.
    TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override;
    // An EqDynAck node over the lemma's congruence (one reference to the caller).
    proof::Proof* get_lemma_proof(void* handle) override;
    // Forgets the lemma and the count of its congruence.
    void retract_lemma(void* handle) override;
    // Builds the clause of a congruence into out (and holds a predicate's second clause).
    void* make_dyn_ack_lemma(std::pair<Term_ const*, Term_ const*> const& congruence, std::vector<TheoryLit>& out);
    // The next lemma id.
    std::size_t new_dyn_ack_id() { return next_dyn_ack_id_++; }

    // Snapshots the E-graph's classes as the model, with one value term per
    // class, preferring members of `relevant`.
    void build_model(hsh::HashSet<Term_ const*> const& relevant);
    // The value term of t's class at the last build_model, null when t had none.
    Term_ const* get_model_value(Term_ const* t) override;
    // The members of the class t represented at the last build_model, or null.
    std::vector<Term_ const*> const* get_model_congruence_class(Term_ const* t) const;

    // Converts E-graph atoms into the literals the search assigned.
    void atoms_to_literals(std::vector<Term_ const*> const& atoms, bool first_negated, std::vector<TheoryLit>& out,
                           dpll::proof::TheoryProof** proof);

    // What is known of one congruence pair.
    struct DynAckInfo {
        bool active = false;
        std::size_t count = 0;
    };
    // Hash and equality of ordered congruence pairs.
    struct dyn_ack_hash_eq {
        std::uint64_t operator()(std::pair<Term_ const*, Term_ const*> const& p) const;
        bool operator()(std::pair<Term_ const*, Term_ const*> const& a,
                        std::pair<Term_ const*, Term_ const*> const& b) const
        {
            return a.first == b.first && a.second == b.second;
        }
    };

private:
    typedef std::pair<Term_ const*, Term_ const*> TermPair;

    Logger& log(int level);
    // The interpolator, made on first use.
    euf::Interpolator* interpolator();

    Configuration::Theory::Euf* config_;
    euf::Solver* egraph_;
    EufEqPropagator* eq_propagator_ = nullptr;
    unsigned level_ = 0;
    int backtrack_points_ = 0;
    std::vector<Term_ const*> explanation_atoms_;
    euf::EqProof* last_proof_ = nullptr;
    hsh::HashMap<Term_ const*, std::size_t> implied_reasons_;
    std::deque<TheoryLit> pending_;
    hsh::HashMap<TheoryLit, TheoryEq*> received_eqs_;
    // Atoms told and not retracted: only these are reported as implied.
    hsh::HashMap<Term_ const*, unsigned> told_atoms_;
    std::vector<TheoryLit> scratch_;

    // Dynamic Ackermann lemmas.
    std::size_t next_dyn_ack_id_ = 1;
    hsh::HashMap<TermPair, DynAckInfo, dyn_ack_hash_eq, dyn_ack_hash_eq> dyn_ack_info_;
    hsh::HashMap<std::size_t, TermPair> dyn_ack_lemmas_;
    std::deque<TermPair> dyn_ack_queue_;
    std::size_t active_dyn_ack_lemmas_ = 0;
    std::vector<TheoryLit> held_lemma_;
    std::size_t held_lemma_id_ = 0;
    std::uint64_t dyn_ack_generated_ = 0;
    std::uint64_t dyn_ack_deleted_ = 0;
    std::vector<SymbolTag::tag> dyn_ack_tags_;

    // Transitivity lemmas: two asserted equalities a = b and b = c that show
    // up next to each other in conflicts give the clause "a = b and b = c
    // imply a = c", whose new atom the search can learn over (a chain of
    // diamonds needs it, or the search enumerates its paths). Counted,
    // limited and retracted as the congruence lemmas are, keyed by the pair
    // of atoms (smaller id first).
    struct TransLemma {
        Term_ const* ab;
        Term_ const* bc;
        Term_ const* ac;
    };
    // Builds the clause of a transitivity step into out; returns its handle.
    void* make_transitivity_lemma(TransLemma const& step, std::vector<TheoryLit>& out);
    // Whether the atom is a literal of the search (told, not another solver's equality).
    bool from_search(Term_ const* atom) const;
    hsh::HashMap<TermPair, DynAckInfo, dyn_ack_hash_eq, dyn_ack_hash_eq> trans_info_;
    hsh::HashMap<std::size_t, TermPair> trans_lemmas_;
    std::deque<TransLemma> trans_queue_;
    std::size_t active_trans_lemmas_ = 0;
    // Told equality atoms by their two sides (smaller id first): a = c and
    // c = a are two terms, and a lemma's conclusion takes the one told.
    hsh::HashMap<TermPair, std::vector<Term_ const*>, dyn_ack_hash_eq, dyn_ack_hash_eq> told_eqs_;
    // The two sides of an equality, smaller id first.
    static TermPair sides_of(Term_ const* eq);
    // A told atom equating a and b, or null; builds no term.
    Term_ const* told_equality(Term_ const* a, Term_ const* b) const;

    // The model of the last build_model.
    hsh::HashMap<Term_ const*, Term_ const*> model_values_;
    hsh::HashMap<Term_ const*, std::vector<Term_ const*>> model_classes_;
    // Made on the first interpolation request.
    euf::Interpolator* interpolator_ = nullptr;
};

} // namespace bron

#endif
