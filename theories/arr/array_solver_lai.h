// The lazy-axiom array engine (theory.arr.mode 0): reads the congruence
// classes of the EUF solver and asks the search for the array axioms it
// needs as lemmas, at final checks only. It never decides an equality itself.
#ifndef BRON_THEORIES_ARR_ARRAY_SOLVER_LAI_H
#define BRON_THEORIES_ARR_ARRAY_SOLVER_LAI_H

#if BRON_LINUX_BUILD

#include <cstddef>
#include <cstdint>
#include <deque>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/configuration.h"
#include "foundation/hashtable.h"
#include "foundation/logger.h"
#include "foundation/termination_test.h"
#include "terms/fresh_symbols.h"
#include "theories/arr/unsimplified_read.h"
#include "theory/atom_polarity.h"
#include "theory/theory_lit.h"
#include "theory/theory_solver.h"

namespace bron {

class Term_;
class TermManager;

namespace euf {
class Solver;
}

namespace arr {

// A term for the engine's log lines; a null term prints as "null".
struct outopt {
    TermManager const* manager;
    Term_ const* term;
};
std::ostream& operator<<(std::ostream& out, outopt const& t);

class LemmaProof;
class ModelComputer;
class ModelBuilderPart;


class ArraySolverLAI {
public:
    // Counted references to terms.
    class TermCounts {
    public:
        typedef hsh::HashMap<Term_ const*, std::size_t> Map;
        // Adds a reference; true when it is the first.
        bool add(Term_ const* t);
        // Drops a reference; true when it was the last (false for an absent term).
        bool drop(Term_ const* t);
        bool contains(Term_ const* t) const { return map.find(t) != map.end(); }
        // The count of t, 0 when absent.
        std::size_t count(Term_ const* t) const;
        bool empty() const { return map.empty(); }
        std::size_t size() const { return map.size(); }
        Map::const_iterator begin() const { return map.begin(); }
        Map::const_iterator end() const { return map.end(); }

    private:
        Map map;
    };

    // Two terms, smaller id first.
    struct TermPair {
        Term_ const* first;
        Term_ const* second;
        TermPair(Term_ const* a, Term_ const* b);
        bool operator==(TermPair const& o) const { return first == o.first && second == o.second; }
    };
    struct TermPairHash {
        std::uint64_t operator()(TermPair const& p) const;
    };
    typedef hsh::HashSet<TermPair, TermPairHash> PairSet;

    // One queued lemma.
    struct PendingLemma {
        std::vector<TheoryLit> clause;
        LemmaProof* proof = nullptr;   // one reference; null without proofs
        Term_ const* source = nullptr; // the handle given out with the clause
    };

    // How the read-over-write search reached a representative.
    struct RowStep {
        Term_ const* parent = nullptr;
        Term_ const* write = nullptr;
        bool down = false;
    };

    // How an application takes an array: the argument position, and how
    // many told references to the application there are.
    struct ArgUse {
        std::size_t position = 0;
        std::size_t count = 0;
    };
    // Array to the applications that take it.
    typedef hsh::HashMap<Term_ const*, hsh::HashMap<Term_ const*, ArgUse>> ArgTable;

    // An engine over the array options, the term manager and the EUF solver's E-graph.
    ArraySolverLAI(Configuration::Theory::Arr const* config, TermManager* tm, euf::Solver* euf);
    ArraySolverLAI(ArraySolverLAI const&) = delete;
    ArraySolverLAI& operator=(ArraySolverLAI const&) = delete;
    // Drops the proofs it holds, the model builder and its own logger.
    ~ArraySolverLAI();

    // Replaces the logger (not owned afterwards).
    void set_logger(Logger* l);
    // Installs the test polled during long work.
    void set_termination_test(TerminationTest const* t) { termination_test = t; }
    // Installs the source of other solvers' values (not owned).
    void set_model_computer(ModelComputer* mc) { model_computer = mc; }
    // Installs the interpolation classifier.
    void set_classifier(itp::AtomClassifier* c) { classifier = c; }
    // Installs the input's polarity information.
    void set_polarity_checker(PolarityQuery const* p) { polarity_checker = p; }
    // Whether lemma terms must fit one interpolation group.
    void set_respect_partition(bool on) { respect_partition = on; }
    // Whether final checks may instantiate lemmas.
    void set_abstract_model_ready(bool on) { abstract_model_ready = on; }

    // Registers every array term of the atom; true when one mattered.
    bool tell_atom(Term_ const* atom);
    // Unregisters them again.
    bool remove_atom(Term_ const* atom);
    // Registers one term; true when it mattered.
    bool tell_term(Term_ const* t);
    // Unregisters one term.
    bool remove_term(Term_ const* t);
    // Whether two reads, one of each set, sit at merged indices but are known to differ.
    bool unmergeable_indicies(hsh::HashSet<Term_ const*> const& s1, hsh::HashSet<Term_ const*> const& s2);

    // Queues lemmas on a final check with an abstract model; always true.
    bool check(bool approximate);
    // Whether a lemma waits.
    bool has_lemmas() const { return !pending.empty(); }
    // Hands out the oldest lemma.
    TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out);
    // The proof of the lemma last handed out, once (one reference to the caller).
    proof::Proof* get_lemma_proof();
    // The search dropped the lemma with that handle.
    void retract_lemma(void* handle);
    // Drops the lemmas not yet handed out, as if retracted: after a pop they
    // may name terms of the popped point (a term-ITE whose definition went
    // with it); the final check makes again those the live terms need.
    void drop_pending_lemmas();
    // Makes a fresh model builder for the coming model.
    void build_abstract_model();
    // Computes the array values.
    void build_model();
    // The value of t, or null.
    Term_ const* get_model_value(Term_ const* t);
    // Whether the EUF solver holds both terms in one class (false for an unknown term).
    bool equal_in_model(Term_ const* s, Term_ const* t) const;
    // Whether t is a witness constant made here.
    bool is_witness(Term_ const* t) const;
    // The four lemma counters.
    TheorySolver::Stats get_stats() const;

    // Read access for tests and the front.
    TermCounts const& get_array_terms() const { return array_terms; }
    TermCounts const& get_writes() const { return writes; }
    TermCounts const& get_const_arrays() const { return const_arrays; }
    hsh::HashSet<Term_ const*> const& get_read_set() const { return read_set; }
    hsh::HashMap<Term_ const*, TermCounts> const& get_reads_of() const { return reads_of; }
    hsh::HashMap<Term_ const*, TermCounts> const& get_writes_over() const { return writes_over; }
    ArgTable const& get_array_args() const { return array_args; }
    hsh::HashMap<Term_ const*, Term_ const*> const& get_const_base() const { return const_base; }
    std::deque<PendingLemma> const& get_pending() const { return pending; }
    bool get_respect_partition() const { return respect_partition; }
    ModelComputer* get_model_computer() const { return model_computer; }
    bool get_abstract_model_ready() const { return abstract_model_ready; }

private:
    Logger& log(int level);
    void poll() const;
    bool proofs_on() const;
    void write_clause(Logger& l, std::vector<TheoryLit> const& clause);

    // Tells or removes every term of the atom.
    bool walk_atom(Term_ const* atom, bool tell);
    void register_write(Term_ const* w, Term_ const* a);
    void register_read(Term_ const* r, Term_ const* a);
    void unregister_write(Term_ const* w, Term_ const* a);
    void unregister_read(Term_ const* r, Term_ const* a);
    bool is_array_term(Term_ const* t) const;
    bool is_true(Term_ const* t) const;
    bool is_false(Term_ const* t) const;
    // The literal "x equals y": an equality, or over Bool the literal of one
    // side when the other is a truth value (an iff otherwise).
    TheoryLit same(Term_ const* x, Term_ const* y);
    // Whether the literal is the constant false (or true).
    bool lit_false(TheoryLit l) const;
    bool lit_true(TheoryLit l) const;
    Term_ const* rep(Term_ const* t) const;

    bool generate_write_lemmas();
    bool generate_const_lemmas();
    // Constant arrays with elements apart that writes link across classes.
    bool generate_linked_const_lemmas();
    bool generate_row_lemmas();
    bool generate_ext_lemmas();
    bool find_row_conflict(Term_ const* r);
    PendingLemma make_write_lemma(Term_ const* w);
    PendingLemma make_const_lemma(Term_ const* e, TheoryLit f);
    bool make_row_lemma(Term_ const* e, Term_ const* c, Term_ const* r);
    PendingLemma make_ext_lemma(Term_ const* a, Term_ const* b);
    Term_ const* witness_index(Term_ const* a, Term_ const* b, Term_ const* eq, DataType const* type);
    bool compatible(Term_ const* x, Term_ const* y) const;
    bool select_compatible_pair(Term_ const* x, Term_ const* y, std::pair<Term_ const*, Term_ const*>& out) const;
    Term_ const* find_compatible_member(Term_ const* x, Term_ const* y) const;
    void explain_equality(Term_ const* s, Term_ const* t);
    void compute_write_groups();
    bool generate_ext_lemmas_pass(PairSet& done, int pass);
    bool find_witness(Term_ const* a, Term_ const* b);
    bool ext_arg_condition(Term_ const* p, Term_ const* q);
    bool disequality_is_pure(Term_ const* p, Term_ const* q);
    Term_ const* write_group_of(Term_ const* t) const;
    // Queues the lemma unless it says nothing; whether it was queued.
    bool append(PendingLemma&& lemma);

    Configuration::Theory::Arr const* config;
    TermManager* mgr;
    euf::Solver* euf;
    Logger* logger;
    bool owns_logger;
    TerminationTest const* termination_test = nullptr;
    ModelComputer* model_computer = nullptr;
    ModelBuilderPart* model_builder = nullptr;
    itp::AtomClassifier* classifier = nullptr;
    bool respect_partition = false;
    bool abstract_model_ready = false;
    PolarityQuery const* polarity_checker = nullptr;
    TermCounts array_terms;
    TermCounts writes;
    hsh::HashMap<Term_ const*, TermCounts> reads_of;
    hsh::HashSet<Term_ const*> read_set;
    hsh::HashMap<Term_ const*, TermCounts> writes_over;
    ArgTable array_args;
    ArgTable array_args_by_class;
    hsh::HashMap<Term_ const*, Term_ const*> write_group;
    TermCounts const_arrays;
    hsh::HashMap<Term_ const*, Term_ const*> const_base;
    PairSet ext_instances;
    hsh::HashSet<Term_ const*> write_lemma_done;
    std::deque<PendingLemma> pending;
    LemmaProof* last_proof = nullptr;
    std::deque<Term_ const*> search_queue;
    hsh::HashMap<Term_ const*, RowStep> search_steps;
    // The true literals that explain the lemma being built (an atom the
    // E-graph used as false comes negated).
    std::vector<TheoryLit> reasons;
    std::vector<TheoryLit> index_atoms;
    std::size_t num_write_lemmas = 0;
    std::size_t num_row_lemmas = 0;
    std::size_t num_ext_lemmas = 0;
    std::size_t num_const_lemmas = 0;
    // The engine's own witness constants, one per pair of arrays.
    FreshSymbols witness_symbols;
    hsh::HashMap<TermPair, Term_ const*, TermPairHash> witnesses;
    hsh::HashSet<Term_ const*> witness_terms;
};

} // namespace arr
} // namespace bron

#endif

#endif
