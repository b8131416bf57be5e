// The lemmas-on-demand array engine: array terms are registered as atoms
// arrive; a complete check sends every read through the writes and array
// equalities of a candidate model built from the other theories' values and
// queues a lemma wherever that model breaks the array axioms.
#ifndef BRON_THEORIES_ARR_LOD_ENGINE_H
#define BRON_THEORIES_ARR_LOD_ENGINE_H

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "foundation/configuration.h"
#include "foundation/exception.h"
#include "foundation/hashtable.h"
#include "foundation/logger.h"
#include "foundation/termination_test.h"
#include "theories/euf/egraph.h"
#include "theory/theory_lit.h"
#include "theory/theory_solver.h"

namespace bron {

class DataType;
class EufSolverInterface;
class Term_;
class TermManager;

namespace itp {
class AtomClassifier;
}

namespace arr {

class LemmaProof;
class ModelBuilder;
class ModelComputer;

// The array engine of "theory.arr.mode" 1.
class ArraySolverLOD {
public:
    BRON_NESTED_ERROR(error);

    // One step of a read through the array graph (a seed when the read is an array equality).
    struct ToCheck {
        // How the read got from its parent array to the array it is examined at.
        enum Kind : std::int32_t { DOWN = 0, UP = 1, EQ = 2, INIT = 3 };

        Term_ const* read;   // the read, or the asserted array equality of a seed
        Term_ const* array;  // where the read's value is examined (null in a seed)
        Term_ const* parent; // where the read came from (null at its start)
        std::int32_t kind;   // a Kind

        // "[r:" read " c:" array " p:" parent " t: " kind " ]".
        std::string to_str() const;
    };

    // What the term walk does with the array terms of one atom.
    enum ArrVisitMode { VISIT_REGISTER = 0, VISIT_REMOVE = 1 };

    // The callback of the term walk that registers or removes an atom's array terms.
    struct ArrTermVisitor {
        ArraySolverLOD* engine;
        ArrVisitMode mode;
        Term_ const* atom; // the atom being walked
        bool owned;        // some subterm was taken

        // Registers or removes t after its arguments; does not enter a term if-then-else.
        int visit(Term_ const* t, bool preorder);
    };

    // Reads ordered by decision level, then id; a read without a level comes last.
    struct TermLevelLt {
        hsh::HashMap<Term_ const*, std::int32_t> const* levels; // -1 or missing: no level

        // Whether a comes before b.
        bool operator()(Term_ const* a, Term_ const* b) const;
    };

    typedef hsh::HashMap<Term_ const*, Term_ const*> ValueCache;

    // An engine over the array section, the manager and the EUF solver (a private one when EUF is off).
    ArraySolverLOD(Configuration::Theory::Arr* config, TermManager* mgr, EufSolverInterface* euf);
    // Deletes the model builder, the owned EUF solver and the owned logger.
    ~ArraySolverLOD();
    ArraySolverLOD(ArraySolverLOD const&) = delete;
    ArraySolverLOD& operator=(ArraySolverLOD const&) = delete;

    // Replaces the logger (not owned).
    void set_logger(Logger* l);
    // Stores the termination test.
    void set_termination_test(TerminationTest const* t) { termination_test = t; }
    // Stores the source of the other theories' values.
    void set_model_computer(ModelComputer* c) { model_computer = c; }

    // Registers the atom's array terms: (some term was taken, wants the assignments).
    std::pair<bool, bool> tell_atom(Term_ const* atom);
    // Removes the atom's array terms.
    void retract_atom(Term_ const* atom);
    // Records the literal on the trail; always true.
    bool assume(TheoryLit lit);
    // Opens a decision level on the trail.
    void new_decision_level();
    // Undoes the trail above the level.
    void cancel_until(int level);
    // Opens a backtrack point.
    void push_backtrack_point();
    // Drops pending lemmas of removed terms and hands out again those the pop took from the search.
    void pop_backtrack_point();
    // The EUF solver's conflict.
    void get_conflict(std::vector<TheoryLit>& out);

    // Consistency check; false only on an EUF conflict, lemmas are queued.
    bool check(bool approx);
    // Whether a lemma is pending.
    bool has_lemmas() const;
    // The next lemma's clause into out (write, extensionality, a Boolean index atom's, then refinement); an error
    // when none is pending.
    TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out);
    // Nothing: handed-out lemmas are not kept.
    void retract_lemma(void* handle);
    // The four counters.
    TheorySolver::Stats get_stats() const;
    // Builds the array values of the last complete check.
    void build_model();
    // The model value of an array term, or null.
    Term_ const* get_model_value(Term_ const* t);

    // The value of t in the other theories' model (t itself without a computer).
    Term_ const* compute_model_value(Term_ const* t, ValueCache& cache);
    // Starts a fresh value cache and rebuilds the other theories' models; whether they were due.
    bool build_internal_model();
    // The fresh witness constant of an array equality (the same one each time).
    Term_ const* make_witness_index(DataType const* index_type, Term_ const* eq);
    // Whether t is a witness constant made here.
    bool is_witness(Term_ const* t) const;

    // Sends the queued reads; false on the first conflict, its lemma in lemma_lits.
    bool check_queue();
    // Queues as array equalities the array terms that EUF holds equal with
    // no such equality on the trail.
    void queue_congruent_arrays();
    // Whether the term's array type has Boolean indices.
    bool has_bool_index(Term_ const* array) const;
    // The value of an index term: a Boolean one's truth value, else its model value.
    Term_ const* index_value(Term_ const* t);
    // Whether every Boolean index has a truth value; else queues the lemmas that give its atoms one.
    bool bool_indices_decided();
    // Appends the negated equalities of the two cells of an equality between Bool-indexed arrays.
    void bool_ext_cells(Term_ const* eq, std::vector<TheoryLit>& out);
    // Appends the congruence reasons and write indices of a read's path.
    void calculate_reason(ToCheck const& x, std::vector<Term_ const*>& reasons, std::vector<Term_ const*>& indices);
    // The decision level of each read, from the trail and the computer's hints.
    void assign_term_levels(std::vector<Term_ const*> const& terms);

#if BRON_LINUX_BUILD
    // Stores the interpolation groups' classifier (not owned).
    void set_classifier(itp::AtomClassifier* c) { classifier = c; }
    // Keeps refinement lemmas within interpolation groups while set.
    void set_respect_partition(bool on) { group_filter = on; }
    // The proof of the lemma handed out last, once (one reference to the caller).
    LemmaProof* take_last_proof();
    // The same, as the front asks for it.
    LemmaProof* get_lemma_proof() { return take_last_proof(); }
#endif

private:
    // The first step that reached one array, by the value of its read's index.
    typedef hsh::HashMap<Term_ const*, ToCheck> IndexMap;

    // The logger opened on "ARR" at level 4.
    Logger& log();
    // Whether t has an array type.
    bool is_array_term(Term_ const* t) const;
    // Whether t is an equality between arrays.
    bool is_array_equality(Term_ const* t) const;
    // The registration of one subterm; whether the engine took it.
    bool register_term(Term_ const* t, Term_ const* atom);
    // The removal of one subterm of a retracted atom.
    void remove_term(Term_ const* t, Term_ const* atom);
    // The witness reads and their equality of an array equality.
    void witness_reads_of(Term_ const* eq, Term_ const*& r1, Term_ const*& r2);
    // Registers or removes every subterm of the atom once, arguments first.
    void walk_atom(Term_ const* atom, ArrVisitMode mode, bool& owned);
    // The value of t in the current check.
    Term_ const* value(Term_ const* t) { return compute_model_value(t, value_cache); }
    // Moves to the step that brought the read to step's parent; false at the path's start.
    bool previous_step(ToCheck& step);
    // Lemmas of arrays of one class resting on constants with different elements.
    void constant_base_lemmas();
    // Lemmas for constant arrays with values apart that writes link across classes.
    void linked_constant_lemmas();
    // Queues as atoms the equalities of array arguments EUF keeps apart
    // under applications with different values; whether any was queued.
    bool separate_array_arguments();
    // The lemma of a read whose value is not the constant array's element e.
    void constant_conflict(ToCheck const& x, Term_ const* e);
    // The lemma of two reads with equal index values and different values at one array.
    void two_read_conflict(ToCheck const& x, ToCheck const& y);
    // The lemma of a conflict over Boolean indices, with the other read y or the constant's element other.
    void bool_index_conflict(ToCheck const& x, ToCheck const* y, Term_ const* other);
    // The equality of two terms, true for one term twice.
    Term_ const* equality(Term_ const* x, Term_ const* y);
    // Adds a literal to the lemma under construction unless it is false or already there.
    void add_lemma_lit(Term_ const* atom, bool negated);
    // Queues lemma_lits as a refinement lemma; whether the check stops there.
    bool queue_refinement_lemma();
    // The pair of the extensionality lemma of a registered array equality.
    std::pair<Term_ const*, Term_ const*> ext_lemma_of(Term_ const* eq);
#if BRON_LINUX_BUILD
    // The interpolation groups whose symbols cover t.
    std::vector<int> groups_of(Term_ const* t);
    // The common members of two ascending lists.
    static std::vector<int> intersect(std::vector<int> const& a, std::vector<int> const& b);
    // Starts the colouring of a lemma over its two terms.
    void start_colouring(Term_ const* first, Term_ const* second);
    // Adds the negated reasons, narrowing the lemma's groups (colour 0 when none is left).
    void colour_reasons(std::vector<Term_ const*> const& reasons);
    // The literals of a read's path, in path order (i2 null for a constant conflict).
    void add_path_literals(ToCheck const& x, Term_ const* i, Term_ const* i2);
    // The literal of a write index j on the path.
    void add_index_literal(Term_ const* j, Term_ const* i, Term_ const* i2);
    // (j = x) for the model value x of idx, with the clause's ¬(idx = x) that makes it valid.
    void add_value_substitute(Term_ const* j, Term_ const* idx);
    // Keeps the proof of the lemma handed out, releasing the one before.
    void set_last_proof(LemmaProof* p);
#endif

    Configuration::Theory::Arr* config;
    TermManager* mgr;
    ModelComputer* model_computer = nullptr;
    Logger* logger;
    bool owns_logger = true;
    TerminationTest const* termination_test = nullptr;
    hsh::HashMap<Term_ const*, IndexMap> visited;
    hsh::HashMap<Term_ const*, hsh::HashSet<Term_ const*>> writes_over;
    hsh::HashMap<Term_ const*, Term_ const*> witness_reads;
    hsh::HashMap<Term_ const*, hsh::HashSet<Term_ const*>> read_atoms;
    // Uninterpreted applications with an array argument, with their atoms.
    hsh::HashMap<Term_ const*, hsh::HashSet<Term_ const*>> array_arg_apps;
    std::vector<Term_ const*> reads;
    hsh::HashMap<Term_ const*, Term_ const*> write_atoms;
    // The write terms whose lemmas are not yet handed out.
    std::vector<Term_ const*> pending_write_lemmas;
    hsh::HashSet<Term_ const*> ext_equalities;
    ValueCache value_cache;
    std::vector<bool> value_marks;
    hsh::HashSet<Term_ const*> seen_index_eqs;
    hsh::HashSet<Term_ const*> known_atoms;
    hsh::HashMap<Term_ const*, std::uint64_t> const_refs;
    hsh::HashMap<Term_ const*, Term_ const*> const_base;
    hsh::HashMap<Term_ const*, std::int32_t> levels;
    std::vector<std::pair<Term_ const*, Term_ const*>> pending_ext_lemmas;
    std::vector<TheoryLit> trail;
    std::uint64_t decision_level = 0;
    std::deque<ToCheck> queue;
    Configuration private_config;
    EufSolverInterface* euf;
    bool owns_euf = false;
    euf::Solver array_egraph;
    std::vector<TheoryLit> lemma_lits;
    std::vector<Term_ const*> reason_terms;
    std::deque<std::vector<TheoryLit>> refinement_lemmas;
    std::uint64_t next_lemma_id = 1;
    // Atoms of Boolean indices without a truth value, and equalities of
    // array arguments, each to be given a variable of the search by the
    // lemma (a or not a).
    std::vector<Term_ const*> pending_bool_atoms;
    // The truth values of the Boolean indices of the current check.
    ValueCache bool_index_cache;
    ModelBuilder* model_builder = nullptr;
    std::uint64_t write_lemmas_added = 0;
    std::uint64_t ext_lemmas_added = 0;
    std::uint64_t refinement_lemmas_added = 0;
    std::uint64_t euf_conflicts = 0;

    // The witness made for each array equality, kept so that a retold equality gets it again.
    hsh::HashMap<Term_ const*, Term_ const*> witnesses;
    hsh::HashSet<Term_ const*> witness_terms;
    // Per open backtrack point, the write and extensionality lemmas handed out
    // under it: the pop removes their clauses from the search.
    std::vector<std::vector<Term_ const*>> handed_out_writes;
    std::vector<std::vector<Term_ const*>> handed_out_exts;
    // Scratch: the literals already in the lemma under construction.
    hsh::HashSet<TheoryLit> lemma_seen;

#if BRON_LINUX_BUILD
    itp::AtomClassifier* classifier = nullptr;
    bool group_filter = false;
    std::vector<int> lemma_groups;
    int lemma_colour = 0;
    LemmaProof* last_proof = nullptr;
#endif
};

} // namespace arr
} // namespace bron

#endif
