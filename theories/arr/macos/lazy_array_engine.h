// The lazy axiom-instantiation engine of the macOS build's array solver
// (theory.arr.mode 0). It decides no equality itself: it keeps a registry of
// the array terms of the told atoms and, reading the EUF E-graph's classes,
// proposes the instances of the array axioms that those classes make relevant,
// as lemma records the front turns into clauses.
#ifndef BRON_THEORIES_ARR_MACOS_LAZY_ARRAY_ENGINE_H
#define BRON_THEORIES_ARR_MACOS_LAZY_ARRAY_ENGINE_H

#if BRON_MACOS_BUILD

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/configuration.h"
#include "foundation/hashtable.h"
#include "foundation/logger.h"
#include "foundation/termination_test.h"
#include "theory/theory_lit.h"
#include "theories/arr/macos/arr_solver_base.h"

namespace bron {

class DataType;
class PolarityQuery;
class Term_;
class TermManager;

namespace euf {
class Solver;
}
namespace itp {
class AtomClassifier;
}

namespace arr {

class ModelBuilder;
class ModelComputer;

// The array engine of theory.arr.mode 0 in the macOS build.
class Solver : public ArrSolverBase {
public:
    // The engine's counters, in the order they are reported.
    struct ArrayStats {
        std::uint64_t write_added = 0;
        std::uint64_t write_removed = 0;
        std::uint64_t row_added = 0;
        std::uint64_t row_removed = 0;
        std::uint64_t ext_added = 0;
        std::uint64_t ext_removed = 0;
        std::uint64_t wit_execs = 0;
        std::uint64_t wit_impact = 0;
        std::uint64_t nonlinear_execs = 0;
        std::uint64_t nonlinear_impact = 0;
        std::uint64_t ext_arg_execs = 0;
        std::uint64_t ext_arg_impact = 0;
        std::uint64_t foreign_execs = 0;
        std::uint64_t foreign_impact = 0;
        std::uint64_t row_type1_added = 0;
        std::uint64_t row_type2_added = 0;
        std::uint64_t const_added = 0;
        std::uint64_t const_removed = 0;
    };

    // read(write, index) = e of write = write(a, index, e).
    struct WriteLemma {
        Term_ const* write;
        Term_ const* index;
        bool operator==(WriteLemma const& o) const { return write == o.write && index == o.index; }
    };
    // (i = index) or read(write, index) = read(a, index) of write = write(a, i, e).
    struct RoWLemma {
        Term_ const* write;
        Term_ const* index;
        bool operator==(RoWLemma const& o) const { return write == o.write && index == o.index; }
    };
    // first = second, or the two differ at a fresh index; the list takes no part in identity.
    struct ExtLemma {
        Term_ const* first;
        Term_ const* second;
        std::vector<Term_ const*> disequalities;
        bool operator==(ExtLemma const& o) const { return first == o.first && second == o.second; }
    };
    // not array_equality, or value_equality.
    struct ConstLemma {
        Term_ const* array_equality;
        Term_ const* value_equality;
        bool operator==(ConstLemma const& o) const
        {
            return array_equality == o.array_equality && value_equality == o.value_equality;
        }
    };
    // Hashes a record by the ids of its two terms.
    struct ArrLemma_hasher {
        std::uint64_t operator()(WriteLemma const& l) const { return pair(l.write, l.index); }
        std::uint64_t operator()(RoWLemma const& l) const { return pair(l.write, l.index); }
        std::uint64_t operator()(ExtLemma const& l) const { return pair(l.first, l.second); }
        std::uint64_t operator()(ConstLemma const& l) const { return pair(l.array_equality, l.value_equality); }
        static std::uint64_t pair(Term_ const* a, Term_ const* b);
    };

    typedef hsh::HashMap<Term_ const*, std::uint64_t> CountMap;
    typedef hsh::HashMap<Term_ const*, hsh::HashMap<Term_ const*, std::uint64_t>> NestedMap;
    typedef hsh::HashSet<Term_ const*> TermSet;

    // The live uses and the order number of one sort.
    struct ArrSort {
        std::uint64_t uses = 0;
        std::uint64_t id = 0;
    };
    // What an atom walk does with its terms.
    enum ArrVisitMode { VISIT_TELL = 0, VISIT_REMOVE = 1 };
    // The callback of the atom walk.
    struct ArrTermVisitor {
        Solver* solver;
        ArrVisitMode mode;
        bool taken;
        // Skips the arguments of a term if-then-else; registers or removes after the arguments.
        int visit(Term_ const* t, bool preorder);
    };
    // The callback of a nonlinear walk.
    struct ArrNonlinearVisitor {
        Solver* solver;
        Term_ const* root;
        // Adds writes and the first array below them to the nonlinear set.
        int visit(Term_ const* t, bool preorder);
    };
    // The callback of a stratified nonlinear walk.
    struct ArrNonlinearStratVisitor {
        Solver* solver;
        Term_ const* last;
        // Adds the terms that may follow the last one added.
        int visit(Term_ const* t, bool preorder);
    };

    // An engine over the section, the manager and the E-graph (none owned), with a logger of its own.
    Solver(Configuration::Theory::Arr* config, TermManager* manager, euf::Solver* euf);
    // Deletes the model builder and the own logger.
    ~Solver() override;

    // Replaces the logger (the caller's).
    void set_logger(Logger* l);
    // Stores the test polled by the generators.
    void set_termination_test(TerminationTest const* t) { termination_test = t; }
    // Stores the interpolation groups' classifier.
    void set_classifier(itp::AtomClassifier* c) { classifier = c; }
    // Whether lemmas must stay within one interpolation group.
    void set_only_local_lemmas(bool on) { only_local_lemmas = on; }
    // Stores the source of the other solvers' values.
    void set_model_computer(ModelComputer* c) { model_computer = c; }
    // Stores the input's polarities (the caller's).
    void set_polarity_checker(PolarityQuery const* p) { polarity_checker = p; }

    // Selects the section and the level on the logger; writes "section - " when printing.
    Logger& log(int level, char const* section);

    // Registers the array terms of the atom; whether it has any.
    bool tell_atom(Term_ const* t);
    // Unregisters them; the same answer as tell_atom.
    bool remove_atom(Term_ const* t);
    // Retracts every registered write and read.
    void remove_atoms();
    // Always true.
    bool check() const { return status; }
    // Whether the E-graph gives both terms one representative (false for an unknown term).
    bool equal_in_model(Term_ const* a, Term_ const* b) const;
    // Nothing: the E-graph's classes are the abstract model.
    void build_abstract_model() {}
    // Builds the array values when a model computer is set.
    void build_model();
    // The model value of an array term, or null.
    Term_ const* get_model_value(Term_ const* t);

    // Registers one term of an atom; whether it is an array term.
    bool do_tell_atom(Term_ const* t);
    // Unregisters one term of an atom.
    bool do_remove_atom(Term_ const* t);
    // Counts one more instance; makes the entry only with create.
    static bool add_inst(CountMap& map, Term_ const* t, bool create);
    // Counts one more instance; whether the count was 0.
    static bool add_inst(CountMap& map, Term_ const* t);
    // Counts one instance less; whether that was the last.
    static bool remove_inst(CountMap& map, Term_ const* t);
    // Registers the read r over a.
    bool add_read(Term_ const* a, Term_ const* r, bool create);
    // Unregisters the read r over a; whether its last instance went.
    bool remove_read(Term_ const* a, Term_ const* r);
    // Registers t's array sort with its components; whether the sort is new.
    bool add_sort(Term_ const* t);
    // Undoes add_sort.
    bool remove_sort(Term_ const* t);

    // Write lemmas of the registered writes not yet handed out.
    bool generate_write_lemmas(std::vector<WriteLemma>& out);
    // Read-over-write lemmas of the current classes.
    bool generate_row_lemmas(std::vector<RoWLemma>& out);
    // The instances of one write w carrying the reads of t's class; their count.
    std::uint64_t generate_row_lemmas(Term_ const* w, Term_ const* t, std::vector<RoWLemma>& out,
                                      hsh::HashSet<RoWLemma, ArrLemma_hasher>& seen, std::uint64_t budget);
    // Extensionality lemmas of pairs of arrays; across bowtie classes too with cross.
    bool generate_ext_lemmas(std::vector<ExtLemma>& out, bool cross);
    // One pass over the pairs of arrays.
    bool do_generate_ext_lemmas(std::vector<ExtLemma>& out, hsh::HashSet<ExtLemma, ArrLemma_hasher>& seen,
                                bool cross);
    // Constant-array lemmas of the current classes.
    bool generate_const_lemmas(std::vector<ConstLemma>& out);
    // The clauses of constant arrays with elements apart that writes link
    // across classes: not the equalities that link them, or their elements equal.
    bool generate_linked_const_lemmas(std::vector<std::vector<TheoryLit>>& out);
    // The record may be generated again.
    void remove_write_lemma(WriteLemma& l) { write_lemmas.erase(l); }
    // The record may be generated again.
    void remove_row_lemma(RoWLemma& l) { row_lemmas.erase(l); }
    // The record may be generated again.
    void remove_ext_lemma(ExtLemma& l) { ext_lemmas.erase(l); }
    // The record may be generated again.
    void remove_const_lemma(ConstLemma& l) { const_lemmas.erase(l); }

    // Rebuilds the bowtie relation.
    void compute_bowtie_relation();
    // The bowtie representative of a term, null when it has none.
    Term_ const* bowtie_representative(Term_ const* t) const;
    // Rebuilds the nonlinear set.
    void compute_nonlinear();
    // Rebuilds the stratified nonlinear set.
    void compute_nonlinear_strat();
    // Adds the reach of w's class to the nonlinear set.
    void pull_nonlinear(Term_ const* w);
    // Adds the stratified reach of a's class to the nonlinear set.
    void pull_nonlinear_strat(Term_ const* a);
    // Regroups the uninterpreted applications over arrays by class.
    void compute_foreign_by_rep();
    // Whether equating the classes a and b could make two applications congruent.
    bool check_ext_arg_condition(Term_ const* a, Term_ const* b);
    // Whether one function takes a and b where equal arrays would make its applications one point.
    bool function_takes_both(Term_ const* a, Term_ const* b);
    // Whether a and b already have reads at equal indices with values known to differ.
    bool find_witness(Term_ const* a, Term_ const* b);
    // Whether a read of A and a read of B at one index class are known to differ.
    bool unmergeable_indicies(TermSet& A, TermSet& B, Term_ const** out_a, Term_ const** out_b);
    // Whether the E-graph keeps the arrays a and b apart only by atoms that
    // occur positively alone (their extensionality lemma is then dropped).
    bool disequality_is_pure(Term_ const* a, Term_ const* b);

    // Writes the registries to the log when debug_data is on.
    Logger& log_data_structures();
    // Writes the lemma-structure lines when debug_lemmas is on.
    Logger& log_lemma_structures();
    // Writes the registries to a file.
    void show_structures(std::string filename);

    // The statistics record.
    ArrayStats& get_stats() { return stats; }
    ArrayStats const& get_stats() const { return stats; }
    // Read access for the front and tests.
    CountMap const& get_arrays() const { return arrays; }
    CountMap const& get_writes() const { return writes; }
    CountMap const& get_consts() const { return consts; }
    NestedMap const& get_reads_map() const { return reads_map_; }
    NestedMap const& get_foreign() const { return foreign; }
    hsh::HashMap<Term_ const*, Term_ const*> const& get_const_base() const { return const_base; }
    hsh::HashMap<Term_ const*, Term_ const*> const& get_bowtie() const { return bowtie; }
    TermSet const& get_nonlinear() const { return nonlinear; }
    hsh::HashMap<DataType const*, ArrSort> const& get_sorts() const { return sorts; }
    ModelComputer* get_model_computer() const { return model_computer; }
    ModelBuilder* get_model_builder() const { return model_builder; }

private:
    // Whether t's sort is an array sort; its index and element sorts then.
    bool is_array_term(Term_ const* t, DataType const** index = nullptr, DataType const** element = nullptr) const;
    // Registers or removes the terms of an atom, arguments first; whether it has array terms.
    bool walk_atom(Term_ const* t, ArrVisitMode mode);
    // Pulls the first term of every class that holds two terms of `terms` into the nonlinear set.
    template <typename Pull>
    void compute_nonlinear_over(CountMap const& terms, bool log_terms, Pull pull);
    // Walks from every member of t's class with a fresh callback.
    template <typename Visitor>
    void pull_class(Term_ const* t);
    // Polls the termination test.
    void poll() const;
    // The E-graph's representative, or null.
    Term_ const* rep(Term_ const* t) const;
    // The cap of a generator: the setting while lazy_lemmas is on and it is positive, else 0.
    std::uint64_t cap(int setting) const;
    // The dump's text, each line opened by `open`.
    template <typename Open>
    void write_structures(Open open);

    TermManager* manager;
    euf::Solver* euf;
    Logger* logger;
    bool owns_logger = true;
    TerminationTest const* termination_test = nullptr;
    bool status = true;
    ModelComputer* model_computer = nullptr;
    ModelBuilder* model_builder = nullptr;
    PolarityQuery const* polarity_checker = nullptr;
    itp::AtomClassifier* classifier = nullptr;
    bool only_local_lemmas = false;
    CountMap arrays;
    std::uint64_t sort_counter = 0;
    hsh::HashMap<DataType const*, ArrSort> sorts;
    CountMap writes;
    NestedMap reads_map_;
    NestedMap foreign;
    // The live instances of each application in `foreign`.
    CountMap foreign_uses;
    NestedMap foreign_by_rep;
    hsh::HashMap<Term_ const*, Term_ const*> bowtie;
    TermSet nonlinear;
    CountMap consts;
    hsh::HashMap<Term_ const*, Term_ const*> const_base;
    hsh::HashSet<WriteLemma, ArrLemma_hasher> write_lemmas;
    hsh::HashSet<RoWLemma, ArrLemma_hasher> row_lemmas;
    hsh::HashSet<ExtLemma, ArrLemma_hasher> ext_lemmas;
    hsh::HashSet<ConstLemma, ArrLemma_hasher> const_lemmas;
    ArrayStats stats;
};

} // namespace arr
} // namespace bron

#endif

#endif
