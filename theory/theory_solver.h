#ifndef BRON_THEORY_THEORY_SOLVER_H
#define BRON_THEORY_THEORY_SOLVER_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/exception.h"
#include "foundation/logger.h"
#include "foundation/termination_test.h"
#include "theory/atom_polarity.h"
#include "theory/theory_eq.h"
#include "theory/theory_lit.h"

namespace bron {

class Term_;
class TermManager;
class TheoryEqPropagator;
class ProofManager;
class ExternalProof;

namespace proof {
class Proof;
}
namespace itp {
class AtomClassifier;
class TheoryAtomClassifier;
class EqItpMap;
} // namespace itp

// Bits of TheoryLemmaInfo::flags.
enum TheoryLemmaFlag : std::uint32_t {
    TLEMMA_PROBLEM_CLAUSE = 1,      // part of the problem: ghost filter, permanent clause
    TLEMMA_NO_INTERFACE_SCAN = 2,   // new atoms are not scanned for interface terms
    TLEMMA_DECISION_DEPENDENCY = 4, // new atoms are decision variables as `dependency` is
    TLEMMA_CLASSIFY_ATOMS = 8,      // new atoms go into interpolation groups
    TLEMMA_REMOVABLE = 16,          // with bit 0, still a learnt (removable) clause
    TLEMMA_PROBLEM_ATOMS = 32,      // with models on, new atoms are problem variables
};

// What a solver says about a lemma it produces.
struct TheoryLemmaInfo {
    void* handle = nullptr;             // the solver's own name of the lemma
    std::uint32_t flags = 0;            // TheoryLemmaFlag bits
    Term_ const* dependency = nullptr;  // atom the lemma depends on, or null
};

// One decision procedure for a background theory, driven by the theory
// manager. Every operation has a body: a neutral answer, or a failure with
// a fixed message for a capability the solver lacks.
class TheorySolver {
public:
    BRON_NESTED_ERROR(error);
    typedef std::vector<std::pair<std::string, std::string>> Stats;

    explicit TheorySolver(TermManager* tm);
    TheorySolver(TheorySolver const&) = delete;
    TheorySolver& operator=(TheorySolver const&) = delete;

    // Releases the solver and the logger it owns.
    virtual ~TheorySolver();
    // Short name of the theory ("euf", "la", ...).
    virtual const char* get_name() const;
    // True for solvers built on the congruence closure (EUF, arrays).
    virtual bool is_euf_extension() const;
    // Replaces the logger (not owned afterwards).
    virtual void set_logger(Logger* logger);
    // Installs the test polled during long work.
    virtual void set_termination_test(TerminationTest const* test);
    // Hands over the equality propagator.
    virtual void set_eq_propagator(TheoryEqPropagator* propagator);
    // Installs the input's polarity information.
    virtual void set_polarity_checker(AtomPolarity const* checker);
    // Announces a theory atom: (handles it, wants its assignments).
    virtual std::pair<bool, bool> tell_atom(Term_ const* atom);
    // Forgets an atom dropped by a pop.
    virtual void retract_atom(Term_ const* atom);
    // The engine opened a decision level.
    virtual void new_decision_level();
    // Undoes the assumptions above `level`.
    virtual void cancel_until(int level);
    // The user pushed a backtrack point.
    virtual void push_backtrack_point();
    // The user popped a backtrack point.
    virtual void pop_backtrack_point();
    // The literal became true; false reports a conflict.
    virtual bool assume(TheoryLit lit);
    // Another solver derived the equality; false reports a conflict.
    virtual bool assume(TheoryEq* eq);
    // Consistency check, cheap when `approx`; false reports a conflict.
    virtual bool check(bool approx);
    // Appends true literals whose conjunction is inconsistent.
    virtual void get_conflict(std::vector<TheoryLit>& out);
    // Proof of the last conflict (one reference to the caller).
    virtual proof::Proof* get_conflict_proof();
    // The next implied literal, or the empty literal.
    virtual TheoryLit get_next_implied();
    // Appends true literals implying `lit`; may decline when not `required`.
    virtual bool get_explanation(TheoryLit lit, bool required, std::vector<TheoryLit>& out);
    // Proof of an implied literal (one reference to the caller).
    virtual proof::Proof* get_implied_proof(TheoryLit lit);
    // Whether a lemma is pending.
    virtual bool has_lemmas();
    // Appends the literals of the next lemma (a valid clause) and describes it.
    virtual TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out);
    // Proof of a lemma it produced (one reference to the caller).
    virtual proof::Proof* get_lemma_proof(void* handle);
    // The engine removed the lemma's clause.
    virtual void retract_lemma(void* handle);
    // Builds the model of the current assignment.
    virtual void build_model();
    // A term's value in the model, null when unknown.
    virtual Term_ const* get_model_value(Term_ const* t);
    // Hint for array model building, -1 for none.
    virtual int get_model_value_hint(Term_ const* t);
    // Builds the model that compares interface terms.
    virtual void build_abstract_model();
    // Two terms in the model: 0 equal, 1 different, 2 no opinion.
    virtual int equal_in_model(Term_ const* a, Term_ const* b);
    // Whether the term lies outside the solver's theory.
    virtual bool is_alien(Term_ const* t);
    // The term became an interface term.
    virtual void notify_interface_term(Term_ const* t);
    // The term is no longer an interface term.
    virtual void retract_interface_term(Term_ const* t);
    // Whether the equality of two interface terms should be decided.
    virtual bool is_interesting_interface_equality(Term_ const* a, Term_ const* b);
    // Whether the solver made the term for itself (an index it invented, a
    // read at one): eager combination leaves it to the comparison of models.
    virtual bool made_for_itself(Term_ const* t);
    // The solver's own statistics as (name, value) pairs.
    virtual Stats get_stats() const;
    // Installs the interpolation classifier.
    virtual void set_classifier(itp::AtomClassifier* classifier);
    // Interpolant of one of its lemmas.
    virtual Term_ const* get_theory_interpolant(itp::TheoryAtomClassifier* classifier, proof::Proof* p);
    // Splits a proof that uses AB-mixed equalities into (A part, B part).
    virtual std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryAtomClassifier* classifier,
                                                                      proof::Proof* p, itp::EqItpMap& eqs);
    // Exported form of one of its proofs, null when it has none.
    virtual ExternalProof* get_external_proof(ProofManager* manager, proof::Proof* p);
    // Whether its last complete check let an assignment through that it
    // could not confirm (the answer is then unknown, not sat).
    virtual bool is_incomplete() const;
    // Whether a lemma it made holds a rounding-mode term of its own, which
    // the solvers take for one of four modes while SMT-LIB knows a fifth
    // (an unsat answer is then unknown).
    virtual bool refutation_incomplete() const;
    // Moves into `out` the literals its last complete check would have the
    // search decide that way (true in the model it is looking for).
    virtual void take_phase_hints(std::vector<TheoryLit>& out);

protected:
    TermManager* term_manager;
    Logger* logger;
    bool owns_logger;
    TerminationTest const* termination_test = nullptr;
    AtomPolarity const* polarity_checker = nullptr;
    itp::AtomClassifier* classifier = nullptr;
};

} // namespace bron

#endif
