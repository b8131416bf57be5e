#ifndef BRON_PREPROCESS_MODEL_STORE_H
#define BRON_PREPROCESS_MODEL_STORE_H

// The model of the formulas as the caller asserted them, rebuilt after a
// satisfiable check from the engine's assignment, the theories' values and
// the rewrites the preprocessing recorded, and evaluated on demand.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/exception.h"
#include "foundation/hashtable.h"
#include "foundation/qnumber.h"
#include "terms/fresh_symbols.h"
#include "preprocess/model_egraph.h"
#include "simplify/std_term_simplifier.h"
#include "terms/symbol_tag.h"

namespace bron {

class DataType;
class DpllSolver;
class FreeCoder;
class Logger;
class ModelRootSelector;
class PolarityQuery;
class RewriteStack;
class Symbol;
class Term_;
class TermManager;
class TermNormalizer;
class TerminationTest;

namespace adhoccalculator {
class AdHocCalculator;
}

// Reference-counted model of one satisfiable check.
class ModelStore {
public:
    BRON_NESTED_ERROR(error);

    // A fact or a rewrite collected for the reconstruction.
    struct ModelData {
        Term_ const* first;
        Term_ const* second;
        bool flag;
    };

    // Walks the (terminal, value) pairs of the model.
    class ModelIterator {
    public:
        ModelIterator(ModelStore* store, std::size_t pos) : store(store), pos(pos), cur(nullptr, nullptr) {}
        // The terminal at the position and its value.
        std::pair<Term_ const*, Term_ const*> const& operator*();
        // Moves to the next terminal.
        ModelIterator& operator++()
        {
            ++pos;
            return *this;
        }
        bool operator==(ModelIterator const& o) const { return pos == o.pos; }
        bool operator!=(ModelIterator const& o) const { return pos != o.pos; }

    private:
        ModelStore* store;
        std::size_t pos;
        std::pair<Term_ const*, Term_ const*> cur;
    };

    // Makes the E-graph the model is built in, over the given term manager.
    typedef std::function<ModelEGraph*(TermManager*)> EGraphFactory;

    // A store over its collaborators (none owned); `theory` null means
    // Boolean-model mode; stack, coder, polarity and normalizer may be null.
    ModelStore(TermManager* tm, RewriteStack* stack, FreeCoder* coder, DpllSolver* dpll, ModelTheoryValues* theory,
               PolarityQuery* polarity, TermNormalizer* normalizer);
    ~ModelStore();
    ModelStore(ModelStore const&) = delete;
    ModelStore& operator=(ModelStore const&) = delete;

    // Adds a reference.
    void add_ref() { ++refcount; }
    // Drops a reference; deletes the store at zero.
    void release();
    // The current reference count.
    std::int64_t ref_count() const { return refcount; }
    // Cuts the store from its collaborators, which are about to go: every
    // later query raises an error instead of reading freed memory.
    void detach();
    // Computes the whole model now and forgets the solver's components, which
    // may change or go: later queries need only the term manager.
    void make_self_contained();
    // Whether detach() was called.
    bool is_detached() const { return detached; }

    // Sets how the model E-graph is made (required for full models).
    void set_egraph_factory(EGraphFactory factory) { egraph_factory = std::move(factory); }
    // Stores the termination test (not polled).
    void set_termination_test(TerminationTest const* test) { termination_test = test; }
    // Logs to `l` (not owned) from now on.
    void set_logger(Logger* l);
    // Whether bit-vector division by zero has the hardware results (the
    // bit-blaster's default), so that evaluation can fold it.
    void set_bv_div_by_zero_hardware(bool on) { bv_div_by_zero_hardware = on; }
    // The semantics of fp.min and fp.max of zeros of opposite signs
    // (theory.fp.minmax_zero_mode), so that evaluation can fold them.
    void set_fp_minmax_zero_mode(int mode) { fp_minmax_zero_mode = mode; }
    // Appends an asserted formula.
    void add_formula(Term_ const* f);
    // Collects the engine's, the theories' and the rewrite stack's facts.
    void compute();
    // Rebuilds the full model from the collected facts.
    void compute_full();
    // 0 created, 1 collected, 2 reconstructed.
    int get_state() const { return state; }

    // The value of t in the model.
    Term_ const* get_value(Term_ const* t);
    // t evaluated in the model E-graph, a value or not.
    Term_ const* get_normalized(Term_ const* t, bool apply_normalizer);
    // Gives the open terminals of t values; the value of t.
    Term_ const* assign_free_constants(Term_ const* t, int* counter);
    // Asserts a value for t; the counter after the search.
    int set_abstract_model_value(Term_ const* t, int counter, bool fresh);
    // The abstract value named name of the type: null when the name is taken by a caller or another type.
    Term_ const* abstract_constant(std::string const& name, DataType const* type);
    // A default value for t's type (a fixed abstract value for other types).
    Term_ const* get_abstract_model_value(Term_ const* t);
    // The numeral q of a numeric type.
    Term_ const* make_number(QNumber const& q, DataType const* type);
    // Whether t is a value (literal or abstract "@" constant).
    bool is_good_model_value(Term_ const* t) const;
    // The well-typed default value of a type.
    Term_ const* default_value(DataType const* type);

    // Asserts an atom in the model E-graph; "Invalid model" when inconsistent.
    void add_model_constraint(Term_ const* atom, bool polarity);
    // Asserts that t has the value v (a Boolean t joins the true or false class).
    void assert_value(Term_ const* t, Term_ const* v);
    // Whether a and b cannot be equal in the model.
    bool unmergeable_terms(Term_ const* a, Term_ const* b);
    // Enters the calculator (owned) for the tag.
    void register_ad_hoc_rule(SymbolTag::tag tag, adhoccalculator::AdHocCalculator* calc);
    // Makes the E-graph, the root selector and the calculators.
    void init_aux_structures();
    // Makes and registers the calculators.
    void register_ad_hoc_rules();
    // Makes the reconstruction's structures without reconstructing (tests).
    void test_init_aux_structures();

    // First pair of the model's terminals.
    ModelIterator begin();
    // Past the last pair.
    ModelIterator end();
    // Whether every added formula is true in the model.
    bool debug_check();
    // Nothing: the classes are not dumped.
    void dump_congruence_classes(std::ostream&) {}
    void dump_congruence_classes() {}
    // Known values (Boolean results of the calculators go here too).
    hsh::HashMap<Term_ const*, Term_ const*>& value_cache() { return values; }
    // The model E-graph, null before the reconstruction.
    ModelEGraph* egraph() const { return graph.get(); }
    // The term manager.
    TermManager* term_manager() const { return tm; }
    // Starts a log line of the store at `level`.
    Logger& log(int level);
    // Whether a line at `level` is printed.
    bool log_on(int level) const;

private:
    class ModelTermSimplifier;
    class SimplifierGuard;
    class AskingGuard;

    // Drops every collaborator but the term manager (the logger becomes an own one).
    void forget_solver();
    // Raises when the store was detached.
    void check_attached() const;
    // Raises when the store was detached or its reconstruction failed.
    void check_usable() const;
    // compute_full's work.
    void reconstruct();
    // Terminal collection of compute().
    void find_terminals();
    // The values of eliminated Boolean constants, for a store without theory values.
    void compute_bool_rewrites();
    // Sorted iteration list, built once.
    void init_iter_terminals();
    // The representative used by the evaluation.
    Term_ const* rep(Term_ const* x);
    // An array value made during an evaluation, joined to the class whose
    // value is the same array, if any.
    Term_ const* join_equal_array_value(Term_ const* n);
    // Caches the value the graph gives a Boolean constant not yet cached:
    // normalization reads such a constant from the cache, not the graph, so
    // an if-then-else over it sees the value chosen only once it is there.
    void cache_bool_constant(Term_ const* x);
    // Registers t with the E-graph when it has no node.
    void tell(Term_ const* t);
    // The theories' value (or the definition) of t's array class, null when there is none.
    Term_ const* theory_array_value(Term_ const* t);
    // Gives the parts of the theories' value (or the definition) of t's array class values, then the class that value.
    int set_theory_array_value(Term_ const* t, int counter, bool fresh);
    // Raises "Invalid model" when an operation of the terms under `roots`
    // that checked_operation names has another value than the operation on
    // its arguments' values.
    void check_operations(std::vector<Term_ const*> const& roots);
    // Equalities, array operations and linear arithmetic.
    bool checked_operation(Symbol const* s) const;
    // Whether two values differ (arrays compared cell by cell).
    bool different_values(Term_ const* a, Term_ const* b);
    // Gives t a value: an interpreted operation through its arguments, any
    // other term a free one; the counter after the search.
    int value_operation(Term_ const* t, int counter, bool fresh);
    // base with the cells that the reads of t's class, and the writes of
    // the class over itself, hold already.
    Term_ const* with_known_cells(Term_ const* t, Term_ const* base);
    // Decides a theory atom from its arguments' values; null when they fold to no truth value.
    Term_ const* atom_from_arguments(Term_ const* t);
    // The value of a definition, evaluated from its arguments' values.
    Term_ const* evaluate_definition(Term_ const* t, int* counter, int depth);
    // The value of t rebuilt from its arguments' current values, choosing
    // nothing; t itself when there is none.
    Term_ const* value_from_arguments(Term_ const* t, hsh::HashMap<Term_ const*, Term_ const*>& seen, int depth);
    // Whether t is an uninterpreted Boolean constant.
    bool is_bool_constant(Term_ const* t) const;
    bool is_bool(Term_ const* t) const;
    // The canonical equality of a and b (true for one term).
    Term_ const* interface_eq(Term_ const* a, Term_ const* b);
    // Sorts by the reconstruction's order.
    void sort_model(std::vector<Term_ const*>& v);
    // The ad-hoc step (proxy src replaced dst).
    void reverse_adhoc(Term_ const* src, Term_ const* dst);

    std::int64_t refcount;
    bool detached;
    // Full model (with the theories) rather than Boolean values only.
    bool full;
    TermManager* tm;
    RewriteStack* rewrite_stack;
    FreeCoder* coder;
    DpllSolver* dpll;
    ModelTheoryValues* theory;
    PolarityQuery* polarity;
    TermNormalizer* normalizer;
    bool bv_div_by_zero_hardware = false;
    int fp_minmax_zero_mode = 4;
    TerminationTest const* termination_test;
    Logger* logger;
    bool owns_logger;
    EGraphFactory egraph_factory;
    std::unique_ptr<ModelEGraph> graph;
    std::unique_ptr<ModelRootSelector> selector;
    int state;
    // The reconstruction's error, empty while it has not failed.
    std::string failure;
    StdTermSimplifier own_simplifier;
    FreshSymbols fresh_names;
    std::vector<Term_ const*> formulas;
    std::vector<Term_ const*> formula_terminals;
    std::vector<int> atom_vars;
    std::vector<Term_ const*> theory_terminals;
    // The theories' array values, then the array definitions of the rewrites,
    // evaluated again when their classes need a value.
    std::vector<Term_ const*> array_values;
    // The constants the rewrites define by a non-array term that was no
    // value yet, while those definitions wait to be evaluated.
    hsh::HashMap<Term_ const*, Term_ const*> open_definition_of;
    // The classes whose values are being evaluated: arrays, and reads
    // waiting for their array and index.
    hsh::HashSet<Term_ const*> in_progress;
    // While a value is asked: an array value made then joins the classes
    // that hold the same array, also once free values close its parts.
    bool asking = false;
    std::vector<Term_ const*> iter_terminals;
    // For each iterated terminal, the formula's term it was made from.
    std::vector<Term_ const*> iter_sources;
    hsh::HashMap<Term_ const*, Term_ const*> values;
    hsh::HashMap<DataType const*, Term_ const*> abstract_values;
    hsh::HashMap<int, adhoccalculator::AdHocCalculator*> calculators;
    std::vector<ModelData> constraints;
    std::vector<ModelData> rewrites;
    std::vector<Term_ const*> work;
    std::vector<Term_ const*> args;
    hsh::HashMap<Term_ const*, Term_ const*> memo;
};

} // namespace bron

#endif
