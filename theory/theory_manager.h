#ifndef BRON_THEORY_THEORY_MANAGER_H
#define BRON_THEORY_THEORY_MANAGER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dpll/lit.h"
#include "foundation/configuration.h"
#include "foundation/exception.h"
#include "foundation/hashtable.h"
#include "foundation/logger.h"
#include "foundation/termination_test.h"
#include "theory/atom_polarity.h"
#include "theory/theory_lit.h"
#include "theory/theory_solver.h"
#include "theory/theory_solver_factory.h"

namespace bron {

class Term_;
class Symbol;
class TermManager;
class DpllSolver;
class TheoryEqPropagator;
class TManagerModelComputer;
namespace dpll {
namespace proof {
class TheoryProof;
}
} // namespace dpll
namespace itp {
class AtomClassifier;
class EqItpMap;
class TheoryAtomClassifier;
} // namespace itp
namespace proof {
class TheoryCombinationChain;
}

// Stands between the DPLL engine and the theory solvers: owns the solvers,
// tells them atoms and assignments, gathers their conflicts, implications,
// explanations and lemmas in the engine's terms, and keeps statistics.
// The engine's operations are virtual so that a stand-in can take the
// manager's place in the engine's own tests.
class TheoryManager {
public:
    BRON_NESTED_ERROR(error);

    // Counters kept per solver.
    struct TSBasicStats {
        std::uint64_t total_calls = 0;
        std::uint64_t complete_calls = 0;
        std::uint64_t conflicts = 0;
        std::uint64_t implications = 0;
        std::uint64_t explanations = 0;
    };
    // The producer of a lemma (null: the cardinality check) and its handle.
    struct TLemmaInfo {
        TheorySolver* solver = nullptr;
        void* handle = nullptr;
    };
    // One entry of the theory-combination undo trail: kind 0 records a
    // registered theory atom's variable, 1 an interface term, 2 a solver-group
    // mark and 3 an argument position (both records on the heap, freed when
    // the frame is undone), 4 a constant equality.
    struct TCombUndoFrame {
        std::uintptr_t payload;
        unsigned kind;
    };
    // The solver groups that use a term natively: bit g of `mask` for group g
    // (0: the EUF extensions, 1: the others); `count` bits are set.
    struct TSolverIndexSet {
        std::uint16_t mask = 0;
        std::uint16_t count = 0;
    };
    // A function symbol and an argument position.
    typedef std::pair<Symbol const*, int> ArgPos;
    // Hash and equality of argument positions.
    struct ArgPos_hash_eq {
        std::uint64_t operator()(ArgPos const& p) const;
        bool operator()(ArgPos const& a, ArgPos const& b) const { return a == b; }
    };
    typedef hsh::HashSet<ArgPos, ArgPos_hash_eq, ArgPos_hash_eq> ArgPosSet;
    class InterfaceTermDetector;
    class InterfaceEqIterator;

    // Builds every solver of `factory` in the fixed order, enabled or not.
    TheoryManager(Configuration::Theory* config, TermManager* tm, DpllSolver* dpll,
                  TheorySolverFactory const& factory = default_theory_solver_factory());
    virtual ~TheoryManager();
    TheoryManager(TheoryManager const&) = delete;
    TheoryManager& operator=(TheoryManager const&) = delete;

    // --- installers ------------------------------------------------------------
    // Replaces the logger (not owned) here and in every solver.
    void set_logger(Logger* logger);
    // Installs the termination test in every solver.
    void set_termination_test(TerminationTest const* test);
    // Installs the input's polarities here and in every solver.
    void set_polarity_checker(AtomPolarity* checker);
    // Installs the interpolation classifier here and in every solver.
    void set_classifier(itp::AtomClassifier* classifier);

    // The exported form of a lemma's theory proof, or null (theory_manager_export.cpp).
    ExternalProof* get_external_proof(ProofManager* manager, dpll::proof::TheoryProof* tp);

    // --- interpolation of theory lemmas (theory_manager_itp.cpp) -------------------
    // The interpolant of a lemma: its solver's, or a combination chain's.
    Term_ const* get_theory_interpolant(itp::TheoryAtomClassifier* tac, dpll::proof::TheoryProof* p);
    // The interpolant of a combination chain, from its pieces' interpolants.
    Term_ const* get_theory_combination_interpolant(itp::TheoryAtomClassifier* tac,
                                                    proof::TheoryCombinationChain* chain);
    // Splits a lemma's proof into (A part, B part); the B part may be null.
    std::pair<dpll::proof::TheoryProof*, dpll::proof::TheoryProof*>
    split_mixed_proof(itp::TheoryAtomClassifier* tac, dpll::proof::TheoryProof* p, itp::EqItpMap& map);
    // The same for a combination chain.
    std::pair<proof::TheoryCombinationChain*, proof::TheoryCombinationChain*>
    split_theory_combination_mixed_proof(itp::TheoryAtomClassifier* tac, proof::TheoryCombinationChain* chain,
                                         itp::EqItpMap& map);

    // --- the engine's operations -------------------------------------------------
    // A new variable's atom: classifies it and tells the enabled solvers.
    virtual void tell_atom(Term_ const* atom, int var);
    // A pop dropped the variable of an atom.
    virtual void retract_atom(Term_ const* atom, int var);
    // Size of the atom mark table and the marks: a set mark says the
    // variable's atom is purely Boolean (not a theory atom).
    virtual std::size_t non_theory_vars_size() const { return non_theory_vars_.size(); }
    virtual bool is_non_theory_var(int var) const;

    virtual void new_decision_level();
    virtual void cancel_until(int level);
    virtual void push_backtrack_point();
    virtual void pop_backtrack_point();

    // An assigned literal, told to the solvers interested in its variable
    // unless filtered out (ghost or pure literal) when `filter` is set.
    virtual void do_assume(dpll::Lit lit, bool filter);
    virtual void check_approx();
    virtual void check_complete();
    virtual bool conflict() const { return conflicting_solver_ != -1; }
    virtual void get_conflict(std::vector<dpll::Lit>& out);
    // The next implied literal of any solver, or lit_Undef.
    virtual dpll::Lit get_next_implied();
    virtual bool get_explanation(dpll::Lit lit, bool required, std::vector<dpll::Lit>& out);
    virtual bool has_lemmas();
    // The next lemma's literals; `problem` and `permanent` from its flags.
    // Returns the lemma's id (from 1).
    virtual unsigned get_lemma(std::vector<dpll::Lit>& out, bool* problem, bool* permanent);
    virtual void retract_lemma(unsigned id);

    virtual dpll::proof::TheoryProof* get_conflict_proof();
    virtual dpll::proof::TheoryProof* get_implied_proof(dpll::Lit lit);
    virtual dpll::proof::TheoryProof* get_lemma_proof(unsigned id);

    // Theory combination on a full Boolean model (built with interface
    // equalities): a level to backjump to, or -1 to accept the model.
    virtual int boolean_model_found();
    // Theory combination once more on the models the last complete check
    // left, with no abstract model rebuilt: a level to backjump to, or -1.
    int recompare_models();
    // Whether an enabled solver could not confirm the accepted assignment.
    bool answer_incomplete() const;
    // Whether an enabled solver's lemmas may rest on a rounding-mode term it
    // made (an unsat answer is then unknown).
    bool refutation_incomplete() const;
    // Models of the enabled solvers, the EUF model first.
    virtual void build_model();

    // --- models and statistics ----------------------------------------------------
    // One statistics group: its name and (statistic, value) pairs.
    typedef std::vector<std::pair<std::string, TheorySolver::Stats>> StatsGroups;
    // build_model without the cardinality check's part.
    void do_build_model();
    // The value of t in the combined model: a value, a representative or t itself.
    Term_ const* get_model_value(Term_ const* t);
    // The value the theories give t, or null.
    Term_ const* do_get_model_value(Term_ const* t);
    // The value the enabled solvers of the groups in mask (bit 0: EUF
    // extensions, bit 1: the others) give t, or null.
    Term_ const* solver_value(Term_ const* t, unsigned mask);
    // The manager's counters (unnamed group), then per enabled solver its counters and own statistics.
    StatsGroups get_stats() const;

    // --- queries -------------------------------------------------------------
    // Whether a term is a theory atom: a Boolean application of arity one
    // or more that is none of the connectives.
    static bool is_theory_atom(TermManager const* tm, Term_ const* atom);
    std::vector<TheorySolver*> const& solvers() const { return solvers_; }
    bool solver_enabled(std::size_t i) const { return solver_enabled_[i] != 0; }

    // --- theory combination --------------------------------------------------------
    // Interface equalities as new atoms of the engine: a level to backjump
    // to, or -1; sets *added when it made new decision atoms.
    int generate_interface_equalities(bool* added);
    // The solvers' abstract models built and the candidate equalities of
    // this assignment collected, at most a batch of them.
    void collect_candidates(std::vector<Term_ const*>& candidates);
    // Fills eager_eq_terms_ from the interface terms.
    void collect_eager_terms();
    // With interface equalities off: whether the solvers' models disagree
    // on a pair that a function application or EUF's classes make matter.
    bool models_unjoined();
    // Candidate equalities grouped by the solvers' model values (k 0: only
    // pairs one interpolation group can hold).
    void get_interface_eqs_model(std::vector<Term_ const*>& out, int k);
    // Candidate equalities on which the abstract models disagree.
    void get_interface_eqs_abstract_model(std::vector<Term_ const*>& out, int k);
    // Pairs of interface terms EUF merged that another solver's model separates.
    void get_split_class_eqs(std::vector<Term_ const*>& out, int k);
    // Whether a and b (or members of their classes) are arguments of one
    // function at one position; true when pairwise equalities are off.
    bool check_same_args(Term_ const* a, Term_ const* b);
    // (a, b) when the two may be equated, else (null, null).
    std::pair<Term_ const*, Term_ const*> do_create_interface_equality(Term_ const* a, Term_ const* b);
    // Puts an interface equality's variable into the groups both sides fit.
    bool tell_interface_equality_to_classifier(int var, Term_ const* eq);
    // Pairs of `interface_eq_terms`, in the set's order.
    InterfaceEqIterator interface_eq_begin();
    InterfaceEqIterator interface_eq_end();

protected:
    friend class TManagerModelComputer;
    // Tests read the state below through it.
    friend class TheoryManagerProbe;

    // A manager without solvers, which behaves as no theory at all (nothing
    // to describe, explain or prove): the engine's stand-ins start from it.
    TheoryManager();

private:
    // Gives the solver's phase hints to the engine as preferred phases.
    void take_phase_hints(TheorySolver* solver);
    bool bare() const { return config_ == nullptr; }
    // Every enabled solver's abstract model, unless recompare_models keeps them.
    void build_abstract_models();
    // Interest bits of a variable (bit i: solver i wants its assignments).
    std::uint64_t interested_solvers(int var) const;
    void build(TheorySolverFactory const& factory);
    void release();
    TheoryLit to_theory(dpll::Lit lit) const;
    dpll::Lit to_dpll(TheoryLit lit) const;
    void to_dpll(std::vector<TheoryLit> const& in, std::vector<dpll::Lit>& out) const;
    // Whether the literal is kept from the solvers; *ghost tells whether
    // ghost filtering is the reason.
    bool filtered_out(dpll::Lit lit, TheoryLit t, bool* ghost = nullptr) const;
    // Whether pure literal filtering keeps the literal from the solvers.
    bool pure_filtered(TheoryLit t) const;
    // Tells the solvers the filtered literals a lemma has made impure.
    void assume_unpure_filtered();
    void grow_tables(int var);
    TLemmaInfo const& lemma_info(unsigned id) const;
    std::size_t implier_of(TheoryLit t) const;
    void register_lemma_atom(TheoryLit lit, std::uint32_t flags, int dep_var, std::vector<dpll::Lit>& out);
    bool dumping() const;
    void dump_tlemma(TheoryLit lit, std::vector<TheoryLit> const& lits, bool is_clause);
    // Interface-term bookkeeping of theory combination.
    void update_interface_terms(Term_ const* atom);
    void undo_theory_combination_info(Term_ const* atom, int var);
    // Places a lemma's new atom into interpolation groups.
    void classify_lemma_atom(int var, int dep_var, Term_ const* atom);
    // The logger opened on section "TMANAGER" at a level, prefix written.
    Logger& log(int level);
    // Whether the general model-generation option is on.
    bool model_generation() const;
    // Theory combination's own state: built with the manager, freed with it.
    void build_combination();
    void release_combination();
    // Undoes one frame of the combination trail.
    void undo_comb_frame(TCombUndoFrame const& f);
    // The EUF representative of a term (the term itself when unknown).
    Term_ const* euf_representative(Term_ const* t) const;
    // The EUF model, interface terms preferred as class values.
    void build_euf_model();
    // Whether a candidate's current assignment is stale (filtered out).
    bool stale_candidate(int var, Term_ const* eq) const;

    // The options; null for a bare manager.
    Configuration::Theory* config_ = nullptr;
    // The terms' manager, not owned.
    TermManager* term_manager_ = nullptr;
    // The engine, not owned.
    DpllSolver* dpll_ = nullptr;
    // The log, owned when owns_logger_ is set.
    Logger* logger_ = nullptr;
    // Whether logger_ was made here.
    bool owns_logger_ = false;
    // The caller's termination test, not owned.
    TerminationTest const* termination_test_ = nullptr;
    // The input's polarities, not owned.
    AtomPolarity* polarity_checker_ = nullptr;
    // Equalities between solvers; owned.
    TheoryEqPropagator* eq_propagator_ = nullptr;
    // Per variable: its atom is purely Boolean.
    std::vector<bool> non_theory_vars_;
    // Every solver in the fixed order; owned.
    std::vector<TheorySolver*> solvers_;
    // Per solver: its option is on.
    std::vector<char> solver_enabled_;
    // Per variable: solvers wanting its assignments.
    std::vector<std::uint64_t> interested_solvers_;
    // Solver of the pending conflict, or -1.
    int conflicting_solver_ = -1;
    // A literal pure literal filtering kept from the solvers, with its
    // level and the level it was told at after all (-1 while untold).
    struct PureFiltered {
        dpll::Lit lit;
        int level;
        int told;
    };
    // In assignment order; told_filtered_ of them told.
    std::vector<PureFiltered> pure_filtered_;
    std::size_t told_filtered_ = 0;
    // Scratch for literals in the solvers' terms.
    std::vector<TheoryLit> lit_buffer_;
    // Solver whose implications come next.
    std::size_t implied_cursor_ = 0;
    // Implied literal -> solver that implied it.
    hsh::HashMap<TheoryLit, std::size_t> implier_;
    // Next fresh lemma id.
    unsigned next_lemma_id_ = 1;
    // Ids of retracted lemmas, for reuse.
    std::vector<unsigned> free_lemma_ids_;
    // Solver of the lemma has_lemmas found (null: the cardinality checker).
    TheorySolver* lemma_source_ = nullptr;
    // A lemma has_lemmas found waits to be handed over.
    bool lemma_pending_ = false;
    // Lemma id -> producer and handle.
    hsh::HashMap<std::size_t, TLemmaInfo> lemmas_;
    // Number of the next dumped lemma file.
    int dump_counter_ = 1;
    // Variables of interface equalities.
    hsh::HashSet<int> interface_eq_vars_;
    // Set while generate_interface_equalities runs.
    bool generating_interface_eqs_ = false;
    // Set while recompare_models runs: candidates come from the models as they are.
    bool keep_abstract_models_ = false;
    // Atoms were retracted since the last generation.
    bool atoms_retracted_ = true;
    // Candidates taken per generation.
    std::size_t interface_eq_batch_size_ = 0;
    // Combination bookkeeping, undone with atoms.
    std::vector<TCombUndoFrame> comb_undo_trail_;
    // Counters, one entry per solver.
    std::vector<TSBasicStats> solver_stats_;
    // Equalities the models disagreed on.
    std::uint64_t necessary_interface_eqs_ = 0;
    // Equalities added eagerly by policy.
    std::uint64_t extra_interface_eqs_ = 0;
    // Interpolation groups, not owned.
    itp::AtomClassifier* classifier_ = nullptr;
    // Finite-sort cardinality lemmas; owned.
    TheoryLemmaSource* cardinality_checker_ = nullptr;
    // The array solvers' source of other solvers' values.
    TManagerModelComputer* model_computer_ = nullptr;
    // Terms both solver groups reason about.
    hsh::HashSet<Term_ const*> interface_terms_;
    // Groups that use a term natively.
    hsh::HashMap<Term_ const*, TSolverIndexSet> term_solver_groups_;
    // Argument positions a term fills.
    hsh::HashMap<Term_ const*, ArgPosSet> arg_positions_;
    // Equalities between constants (or ITEs).
    hsh::HashSet<Term_ const*> const_eqs_;
    // The constant equalities of a term.
    hsh::HashMap<Term_ const*, hsh::HashSet<Term_ const*>> const_eqs_of_term_;
    // Walks new atoms; owned.
    InterfaceTermDetector* interface_term_detector_ = nullptr;
    // Interface terms of the last generation (EUF representatives with equality propagation).
    hsh::HashSet<Term_ const*> interface_eq_terms_;
    // The same without the terms a solver made for itself: the eager pairs.
    hsh::HashSet<Term_ const*> eager_eq_terms_;
};

} // namespace bron

#endif
