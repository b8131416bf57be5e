// The theory solver for linear arithmetic: atoms become numbered constraints
// (through the term and constraint mappers), assumed literals reach the
// simplex through queues at each check, and the simplex's conflicts and
// implications go back as theory literals. Integer reasoning sits behind the
// integer-layer seam.
#ifndef BRON_THEORIES_LA_LA_SOLVER_INTERFACE_H
#define BRON_THEORIES_LA_LA_SOLVER_INTERFACE_H

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <utility>
#include <vector>

#include "foundation/configuration.h"
#include "foundation/hashtable.h"
#include "theories/la/constraint_mapper.h"
#include "theories/la/integer_layer.h"
#include "theories/la/linear_term_mapper.h"
#include "theories/la/simplex.h"
#include "theory/theory_solver.h"

namespace bron {

namespace la {
class Interpolator;
class LaItpMapper;
} // namespace la

class LaSolverInterface : public TheorySolver {
public:
    // Equality atom flags: a split equality, and its lemma still deferred; a
    // <= atom made by splitting holds its equality's address instead.
    typedef std::uintptr_t SplitInfo;
    enum : SplitInfo { SPLIT_EQ = 1, SPLIT_DEFERRED = 2 };
    // Constraint ids of an implied literal's reason, with its proof.
    struct Expl {
        std::vector<int> ids;
        proof::Proof* proof = nullptr;
    };

    // A solver with its own simplex, over the options of the LA section.
    LaSolverInterface(Configuration::Theory::La* config, TermManager* tm);
    // Releases the simplex, the integer layer, the proofs and the received equalities.
    ~LaSolverInterface() override;

    // "la".
    const char* get_name() const override;
    // Uses the logger for the solver, the term mapper and the integer layer.
    void set_logger(Logger* logger) override;
    // Hands the test to the simplex and the integer layer.
    void set_termination_test(TerminationTest const* test) override;
    // Maps an arithmetic atom (and most negations) to simplex constraints.
    std::pair<bool, bool> tell_atom(Term_ const* atom) override;
    // Undoes tell_atom; atoms go last told first.
    void retract_atom(Term_ const* atom) override;
    // Opens a decision level.
    void new_decision_level() override;
    // Pops what the levels above `level` pushed.
    void cancel_until(int level) override;
    // Sets the simplex up.
    void push_backtrack_point() override;
    // Tells the integer layer the point is gone.
    void pop_backtrack_point() override;
    // Queues the literal's constraint for the next check.
    bool assume(TheoryLit lit) override;
    // Turns another solver's equality into a constraint; false on a conflict.
    bool assume(TheoryEq* eq) override;
    // Pushes the queued constraints and checks; false on a conflict.
    bool check(bool approx) override;
    // The literals of the last conflict.
    void get_conflict(std::vector<TheoryLit>& out) override;
    // Proof of the last conflict (one reference to the caller).
    proof::Proof* get_conflict_proof() override;
    // The next literal the simplex implied, or the empty literal.
    TheoryLit get_next_implied() override;
    // The reason of an implied literal; false when it is long and not forced.
    bool get_explanation(TheoryLit lit, bool force, std::vector<TheoryLit>& out) override;
    // Proof of an implied literal (one reference to the caller).
    proof::Proof* get_implied_proof(TheoryLit lit) override;
    // Whether a unit, split or branch-and-bound lemma is due.
    bool has_lemmas() override;
    // The next lemma.
    TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override;
    // Proof of the lemma handed out last (the reference goes to the caller).
    proof::Proof* get_lemma_proof(void* handle) override;
    // A retracted split lemma is offered again.
    void retract_lemma(void* handle) override;
    // The rational model of the current assignment.
    void build_model() override;
    // While on (until turned off, the next check or the next model build),
    // model values are the simplex's relaxed assignment, integral or not:
    // with an integer split pending the integer layer has no model, yet a
    // caller may want a point to choose valid lemmas by.
    void set_relaxed_model(bool on) { relaxed_model_ = on; }
    // Whether the pending lemma is an integer split (after has_lemmas).
    bool integer_split_pending() const { return !bb_clause_.empty(); }
    // A numeral for an arithmetic term, null when unknown.
    Term_ const* get_model_value(Term_ const* t) override;
    // Moves the assignment so that interface terms differ where they may.
    void build_abstract_model() override;
    // 0 equal, 1 different, 2 no opinion.
    int equal_in_model(Term_ const* a, Term_ const* b) override;
    // Whether the term lies outside arithmetic.
    bool is_alien(Term_ const* t) override;
    // The term is shared with another solver.
    void notify_interface_term(Term_ const* t) override;
    // The term is no longer shared.
    void retract_interface_term(Term_ const* t) override;
    // Numerals against unary applications are worth deciding.
    bool is_interesting_interface_equality(Term_ const* a, Term_ const* b) override;
    // The interpolant of one of this solver's lemmas.
    Term_ const* get_theory_interpolant(itp::TheoryAtomClassifier* classifier, proof::Proof* p) override;
    // Splits a lemma proof with an AB-mixed equality (or rewrites earlier splits).
    std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryAtomClassifier* classifier, proof::Proof* p,
                                                              itp::EqItpMap& map) override;
    // The exported form of one of this solver's lemma proofs.
    ExternalProof* get_external_proof(ProofManager* manager, proof::Proof* p) override;
    // "num equalities split", the simplex's, then the integer layer's.
    Stats get_stats() const override;

    // Whether the atom is arithmetic: <= or an equality over Int or Real.
    bool should_handle(Term_ const* atom) const;
    // Whether a variable of t stands for an integer term.
    bool check_int(la::LinearTerm const& t) const;
    // Drops the constraints made after constraint id (interface equalities, the integer layer's).
    void retract_internal_constraints_upto(int id);
    void unstack_constraints_from(int id);
    // The interface equality of constraint k needs pushing again.
    void activate_theory_eq(int k);
    // Whether the model agrees with every product.
    bool check_nonlinear_model();
    // Gives an arithmetic term a simplex variable (as an interface term gets one).
    void register_term(Term_ const* t) { mapper_.make_linear(t, false); }
    // Pushes what the EUF-fragment mode held back.
    void push_euf_fragment();
    // Value of a term without a variable of its own, null when it needs new variables.
    Term_ const* do_eval_model(Term_ const* t);
    // A variable's model value (0 when none).
    QNumber do_get_model_value(int var);
    // The simplex's statistics as text.
    void print_extra_stats(std::ostream& out) const;

    // The simplex, the term mapper and the constraint mapper.
    la::Solver* get_simplex() { return simplex_; }
    la::LinearTermMapper& get_mapper() { return mapper_; }
    la::ConstraintMapper& get_constraint_mapper() { return constraint_mapper_; }

private:
    // Key equality of interface equalities and their constraint info.
    struct TeqEntryKey {
        TheoryEq const* operator()(const std::pair<TheoryEq*, std::uintptr_t>& e) const { return e.first; }
    };
    struct TeqHash {
        uint64_t operator()(TheoryEq const* e) const { return hsh::hash<TheoryEq*>()(e); }
    };
    struct TeqEq {
        bool operator()(TheoryEq const* a, TheoryEq const* b) const { return TheoryEq_eq()(a, b); }
    };
    typedef hsh::Hashtable<std::pair<TheoryEq*, std::uintptr_t>, TeqEntryKey, TheoryEq const*, TeqHash, TeqEq>
        TeqTable;

    // Opens an "LA" line at level.
    Logger& log(int level);
    // Whether the polarity checker says the atom occurs only positively and
    // no other solver keeps its sides apart.
    bool only_positive(Term_ const* atom) const;
    // Queues the split lemma of an equality atom (once) and clears its deferred flag.
    void queue_split(Term_ const* atom);
    // Queues the splits of the ignored negations whose atoms no longer occur
    // only positively.
    void queue_unpure_splits();
    // The teq_info_ entry with the two sides of an equality atom.
    TeqTable::iterator find_teq(Term_ const* atom);
    // Creates the integer layer when integer atoms are present and it is wanted.
    void ensure_integer_layer();
    // Pushes one constraint and tells the integer layer.
    bool push(int k);
    // Pops one constraint and tells the integer layer.
    void pop();
    // Pops the delayed constraints a complete satisfiable check left pushed.
    void drop_kept_delayed();
    // Appends the literals of constraint ids, expanding interface equalities;
    // with limit, stops (false) once out holds more literals than that.
    bool ids_to_literals(std::vector<int> const& ids, std::vector<TheoryLit>& out, proof::Proof** proof,
                         std::size_t limit);
    // Refuses a complete answer that gives an integer variable a non-integral value.
    void check_integral_without_layer();
    // With the macOS build, refuses a model that disagrees with a product.
    void check_nonlinear_or_throw();
    // The interpolator and its mapper, made on first use.
    la::Interpolator* interpolator();
    // Whether an Int/Real term is a free arithmetic constant for the alien test.
    bool is_delay_plain(Term_ const* t) const;

    Configuration::Theory::La* config_;
    la::Solver* simplex_;
    la::LinearTermMapper mapper_;
    la::ConstraintMapper constraint_mapper_;
    std::vector<int32_t> level_pushed_counts_;
    int32_t pushed_at_level_ = 0;
    hsh::HashMap<Term_ const*, SplitInfo> split_info_;
    bool has_int_vars_ = false;
    bool last_check_sat_ = true;
    bool relaxed_model_ = false;
    hsh::HashMap<int, Expl> explanations_;
    int32_t last_implied_ = 0;
    std::deque<int32_t> assume_queue_;
    std::deque<int32_t> delayed_queue_;
    std::vector<std::pair<Term_ const*, int32_t>> tell_trail_;
    std::vector<Term_ const*> pending_splits_;
    hsh::HashSet<Term_ const*> pending_split_set_;
    // Equality atoms whose negation was ignored with no split queued (the
    // atom occurred only positively, or the EUF-fragment mode held it back),
    // with the level it was assumed at: only a negation still assigned may
    // want its split later.
    hsh::HashSet<Term_ const*> pure_ignored_;
    std::vector<std::pair<Term_ const*, std::size_t>> pure_ignored_trail_;
    uint64_t num_equalities_split_ = 0;
    std::vector<TheoryLit> unit_lemmas_;
    TeqTable teq_info_;
    hsh::HashMap<int, TheoryEq*> teq_by_constraint_;
    hsh::HashSet<int> teq_atom_constraints_;
    TheoryEq* false_teq_ = nullptr;
    bool has_alien_terms_ = false;
    int32_t alien_constraint_ = -1;
    uint64_t delayed_levels_ = 0;
    // Delayed constraints still pushed after a complete satisfiable check:
    // the model is built under them (the integer layer's substitution holds
    // them), and they come off at the next change.
    int kept_delayed_ = 0;
    std::vector<la::Equation> model_equations_;
    bool euf_fragment_;
    int32_t euf_fragment_end_ = -1;
    std::deque<int32_t> euf_queue_;
    uint64_t euf_levels_ = 0;
    proof::Proof* last_proof_ = nullptr;
    la::IntegerLayer* laz_ = nullptr;
    // Open backtrack points, for the integer layer.
    std::size_t btpoint_depth_ = 0;
    std::vector<Term_ const*> bb_clause_;
    uint64_t la_conflicts_ = 0;
    uint64_t laz_conflicts_ = 0;
    uint64_t laz_checks_ = 0;
    uint64_t laz_eq_conflicts_ = 0;
    uint64_t laz_subst_conflicts_ = 0;
    uint64_t bb_lemmas_ = 0;
    uint64_t bb_extended_lemmas_ = 0;
    // The atoms of equality splits, and those of them the integer layer
    // leaves out now: not named by a formula, an assumption or a cube.
    hsh::HashSet<TheoryLit> split_atoms_;
    hsh::HashSet<TheoryLit> skipped_split_atoms_;
    void update_skipped_split_atoms();
    hsh::HashSet<Term_ const*> interface_terms_;
    bool proofs_;
    la::LaItpMapper* itp_mapper_ = nullptr;
    la::Interpolator* interpolator_ = nullptr;
};

} // namespace bron

#endif
