// The theory solver for equality with uninterpreted functions: turns the
// theory manager's protocol into E-graph operations, and the E-graph's
// atoms back into theory literals.
#ifndef BRON_THEORIES_EUF_EUF_SOLVER_INTERFACE_H
#define BRON_THEORIES_EUF_EUF_SOLVER_INTERFACE_H

#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

#include "foundation/configuration.h"
#include "foundation/hashtable.h"
#include "theories/euf/egraph.h"
#include "theory/theory_solver.h"

namespace bron {

class EufEqPropagator;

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
    // The congruence classes are the abstract model: nothing to build.
    void build_abstract_model() override;
    // Whether a and b are in one congruence class (unknown terms only equal themselves).
    bool equal_in_model(Term_ const* a, Term_ const* b) override;

    // Whether the solver decides the atom.
    bool owns_atom(Term_ const* atom) const;
    // The copy kept of another solver's equality for the literal, or null.
    TheoryEq* get_teq(TheoryLit lit) const;
    // The E-graph.
    euf::Solver* get_solver() const { return egraph_; }
    // Seam of the dynamic Ackermann lemmas: fed by conflicts of the cheap check.
    void enqueue_dyn_ack_lemmas();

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

private:
    Logger& log(int level);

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
    // The model of the last build_model.
    hsh::HashMap<Term_ const*, Term_ const*> model_values_;
    hsh::HashMap<Term_ const*, std::vector<Term_ const*>> model_classes_;
};

} // namespace bron

#endif
