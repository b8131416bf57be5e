#ifndef BRON_API_ENVIRONMENT_H
#define BRON_API_ENVIRONMENT_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "dpll/allsat_hook.h"
#include "dpll/dpll_solver.h"
#include "dpll/lit.h"
#include "foundation/configuration.h"
#include "foundation/exception.h"
#include "foundation/hashtable.h"
#include "foundation/logger.h"
#include "foundation/streams.h"
#include "foundation/termination_test.h"
#include "preprocess/model_store.h"
#include "theory/theory_lit.h"
#include "theory/theory_solver.h"

namespace bron {

class TermManager;
class Term_;
class Symbol;
class DataType;
class StdTermSimplifier;
class TheoryManager;
class RewriteStack;
class TermNormalizer;
class ConstraintEncoder;
class CNFGenerator;
class NNFGenerator;
class DpllClauseSink;
class AtomPolarity;
class PolarityChecker;
class ToplevelPropagator;
class FreeCoder;
class ModelStore;
class ModelFoundHook;
class UnsatCoreStore;
class BooleanUnsatCoreExtractor;
class ProofManager;
class ApiTracer;

namespace dpll {
class ExternalDpllInterface;
}
namespace itp {
class AtomClassifier;
}
namespace proof {
class Proof;
}

// One solving context: its own copy of the configuration, logger, SAT engine,
// theory manager and preprocessing chain over an own or a shared term manager.
// Assertions and backtrack points are only recorded; the next solving
// operation replays them into the solver. Callers build the configuration
// with ConfigurationSetter::update_config_copy, so that settings implied by
// one option never stick to the caller's configuration handle.
class Environment {
public:
    BRON_NESTED_ERROR(error);

    // The raw statistics: the SAT engine's record, then per theory group its
    // name and (statistic, value) pairs.
    struct stats {
        DpllSolver::stats sat;
        std::vector<std::pair<std::string, TheorySolver::Stats>> theories;
    };

    // Adds further roots before a garbage collection.
    class gc_hook {
    public:
        virtual ~gc_hook() = default;
        // Appends to the roots; the default adds nothing.
        virtual void operator()(std::vector<Term_ const*>& terms, std::vector<Symbol const*>& symbols,
                                std::vector<DataType const*>& types);
    };

    // The assumptions behind the last unsatisfiable check under assumptions,
    // as the caller gave them.
    class unsat_assumptions_iterator {
    public:
        unsat_assumptions_iterator(Environment const* env, dpll::Lit const* pos);
        TheoryLit const& operator*();
        TheoryLit const* operator->() { return &**this; }
        unsat_assumptions_iterator& operator++();
        unsat_assumptions_iterator operator++(int);
        bool operator==(unsat_assumptions_iterator const& o) const { return pos == o.pos; }
        bool operator!=(unsat_assumptions_iterator const& o) const { return pos != o.pos; }

    private:
        // Moves past conflict literals that are not the caller's assumptions.
        void skip_foreign();

        Environment const* env;
        dpll::Lit const* pos;
        TheoryLit current;
    };

    // The theory lemmas the SAT engine stored, each read as a disjunction.
    class theory_lemmas_iterator {
    public:
        theory_lemmas_iterator(Environment const* env, std::size_t position);
        Term_ const* const& operator*();
        Term_ const* const* operator->() { return &**this; }
        theory_lemmas_iterator& operator++();
        theory_lemmas_iterator operator++(int);
        bool operator==(theory_lemmas_iterator const& o) const { return position == o.position; }
        bool operator!=(theory_lemmas_iterator const& o) const { return position != o.position; }

    private:
        // Moves past lemmas that mention a variable without a term.
        void skip_unreadable();

        Environment const* env;
        std::size_t position;
        Term_ const* current;
    };

    // The formulas of an unsat core.
    typedef std::vector<Term_ const*>::const_iterator unsat_core_iterator;

    // Stream-output wrapper: a term as SMT-LIB v2.
    struct outsmt2term {
        Environment const* env;
        Term_ const* term;
    };
    // Stream-output wrapper: a formula as a complete SMT-LIB v2 script.
    struct outsmt2script {
        Environment const* env;
        Term_ const* term;
        std::string logic;
        bool flag;
    };

    // --- construction ------------------------------------------------------------
    // An environment with its own term manager.
    explicit Environment(Configuration const& config);
    // An environment sharing `manager`, which must outlive it.
    Environment(Configuration const& config, TermManager* manager);
    // An environment sharing the manager of `other`: the manager lives until
    // the last environment sharing it goes, and a collection run by the owner
    // keeps this environment's assertions and rebuilds its solver too.
    Environment(Configuration const& config, Environment& other);
    ~Environment();
    Environment(Environment const&) = delete;
    Environment& operator=(Environment const&) = delete;

    // The term manager every term of this environment belongs to.
    TermManager* get_manager() const { return manager; }
    // The environment's own copy of the configuration.
    Configuration const& get_config() const { return config; }
    // The environment's logger.
    Logger& get_logger() { return logger; }
    // Stores the test (not owned, null for none) and hands it to every component.
    void set_termination_test(TerminationTest const* test);
    // Installs an external SAT engine (null: the built-in one again).
    void set_external_solver(dpll::ExternalDpllInterface* engine);

    // --- types, declarations and substitution -------------------------------------
    // A declared simple type; fails when there is none.
    DataType const* get_simple_type(std::string const& name);
    // The function type of the components.
    DataType const* get_compound_type(std::vector<DataType const*> const& components);
    // Declares a new simple type; fails when the name is taken.
    void declare_simple_type(std::string const& name);
    // Declares a symbol of the given type.
    Symbol const* declare_function(std::string const& name, DataType const* type);
    // The symbol declared under that name, or null (also for a name the system took for itself).
    Symbol const* get_symbol(std::string const& name) const;
    // Substitution with the caller's map as cache (rebuilt subterms are added).
    Term_ const* apply_substitution(Term_ const* term, hsh::HashMap<Term_ const*, Term_ const*>& map,
                                    std::vector<bool>& visited);
    // Substitution leaving the caller's map unchanged.
    Term_ const* apply_substitution(Term_ const* term, hsh::HashMap<Term_ const*, Term_ const*> const& map);

    // --- assertion stack and checks ---------------------------------------------------
    // Records a formula.
    void assert_formula(Term_ const* formula);
    // Records a backtrack point.
    void push_backtrack_point();
    // Drops everything since the last backtrack point.
    void pop_backtrack_point();
    // The number of recorded backtrack points, applied or not.
    std::int32_t num_backtrack_points() const;
    // Empties the stack and rebuilds the solver.
    void reset_assertions();
    // 1 satisfiable, 0 unsatisfiable, -1 unknown.
    int check();
    // Bounds on the engine's conflicts and decisions in each later check
    // (0: none). A check that reaches one answers -1 at a point where the
    // engine stops cleanly: the context stays as it is, learnt clauses and
    // all, for the next check.
    void set_search_bounds(std::uint64_t conflicts, std::uint64_t decisions);
    // Whether the last check stopped at a search bound.
    bool search_bound_reached() const { return bound_reached; }
    // The same under the literals given (atoms only).
    int check_with_assumptions(std::vector<TheoryLit> const& assumptions);
    // Prefers a Boolean constant in the given phase when branching.
    void add_preferred_for_branching(Term_ const* atom, lbool phase);
    // Forgets every branching preference.
    void clear_preferred_for_branching();
    // The assumptions responsible for the last unsatisfiable answer.
    unsat_assumptions_iterator unsat_assumptions_begin();
    unsat_assumptions_iterator unsat_assumptions_end();
    // Every recorded formula, replayed or not, in order.
    void get_asserted_formulas(std::vector<Term_ const*>& out) const;
    // The result of the last check.
    int get_status() const { return status; }
    // The last check answered unsat and no pop took away what it rested on.
    bool unsat_answer_stands() const { return status == 0 && !answer_popped; }

    // --- models, all-SAT and diversification --------------------------------------------
    // Computes the current model.
    void compute_model();
    // The value of a term in the model of the last satisfiable check.
    Term_ const* get_model_value(Term_ const* term);
    // Enumerates the models over the important Boolean constants (all atoms
    // when empty): the number of models, or -2 when the enumeration did not
    // end unsatisfiable.
    int allsat(AllSatModelFoundHook const& hook, std::vector<Term_ const*> const& important);
    // Finds further models, blocking each on the terms' values.
    int diversify(ModelFoundHook const& hook, std::vector<Term_ const*> const& terms);
    // The (terminal, value) pairs of the current model.
    ModelStore::ModelIterator model_begin();
    ModelStore::ModelIterator model_end();
    // The model store of the last satisfiable check, or null.
    ModelStore* get_model_store() const { return model; }
    // A checked build stops when the model of the last satisfiable check
    // falsifies a formula the check saw, one of `also` or an application's
    // consistency, judged by an evaluation of its own (run after every
    // satisfiable check); other builds do nothing.
    void check_model(std::vector<Term_ const*> const& also = {});
    // Off: the caller judges the model itself and drops a bad one (a nested
    // check of a problem this context reads only in part).
    bool self_check_models = true;

    // --- cores, interpolation and theory lemmas -------------------------------------------
    // Computes cores with an external Boolean extractor (not owned).
    void set_external_core_extractor(BooleanUnsatCoreExtractor* extractor);
    // The asserted formulas of the core of the last unsatisfiable check.
    unsat_core_iterator unsat_core_begin();
    unsat_core_iterator unsat_core_end();
    // A new interpolation group.
    int new_interpolation_group();
    // The group of the formulas asserted from now on.
    void set_interpolation_group(int group);
    // An interpolant of the A groups against the others.
    Term_ const* get_interpolant(std::vector<int> const& a_groups);
    // A new exporter of the proof of the last unsatisfiable check (the
    // caller owns it); null when the SAT engine has no such proof.
    ProofManager* new_proof_manager();
    // The stored theory lemmas.
    theory_lemmas_iterator theory_lemmas_begin() const;
    theory_lemmas_iterator theory_lemmas_end() const;

    // --- statistics and garbage collection ---------------------------------------------
    stats get_raw_stats() const;
    // The search's counters alone: cheap enough to poll during a check.
    DpllSolver::stats get_sat_stats() const { return dpll->get_stats(); }
    // Cooked statistics as (name, value) pairs.
    static std::vector<std::pair<std::string, std::string>> get_stats(stats const& raw);
    std::vector<std::pair<std::string, std::string>> get_stats() const { return get_stats(get_raw_stats()); }
    // One line per statistic: prefix, name, blank, value.
    static void print_stats(std::vector<std::pair<std::string, std::string>> const& stats, std::ostream& out,
                            char const* prefix);
    void print_stats(std::ostream& out, char const* prefix) const;
    // Rebuilds the solver and frees every term not reachable from keep, the
    // recorded assertions, the shallow labels and the hook's roots.
    void gc(hsh::HashSet<Term_ const*> const& keep, gc_hook& hook);
    void gc(hsh::HashSet<Term_ const*> const& keep);

    // --- assertion dumps and SMT-LIB text ------------------------------------------------
    // The recorded stack, one formula a line, backtrack points as separators.
    void dump_assertion_stack(std::ostream& out);
    void dump_assertion_stack();
    // The conjunction of the recorded formulas as an SMT-LIB v2 script.
    void dump_assertion_stack_smtlib(char const* path);
    // The conjunction of the SMT-LIB v2 terms of the text.
    Term_ const* from_smt2(std::istream& in);
    Term_ const* from_smt2(char const* text);
    Term_ const* from_smt2(std::string const& text);
    // The conjunction of the assertions of an SMT-LIB v2 script.
    Term_ const* from_smt2_script(std::istream& in);
    // A term as SMT-LIB v2 text.
    std::string to_smt2_string(Term_ const* term) const;

private:
    class ClassifierSink;
    struct ManagerShare;

    // Switches the manager's type checking off for one operation.
    class TypecheckOff {
    public:
        explicit TypecheckOff(TermManager* m);
        ~TypecheckOff();
        TypecheckOff(TypecheckOff const&) = delete;
        TypecheckOff& operator=(TypecheckOff const&) = delete;

    private:
        TermManager* manager;
        bool saved;
    };

    Environment(Configuration const& config, TermManager* manager, std::shared_ptr<ManagerShare> const& share);
    // Leaves the manager's share; the last environment out deletes the manager.
    void leave_share();
    void set_up_logger();
    void set_up_tracing();
    // Hands one traced call to the tracer, when there is one. A tracer
    // failure never changes the call: it is logged and tracing stops.
    template <typename F>
    void trace(F&& op)
    {
        if (tracer != nullptr) {
            run_tracer(std::function<void(ApiTracer&)>(std::forward<F>(op)));
        }
    }
    void run_tracer(std::function<void(ApiTracer&)> const& op);
    // Deletes the tracer (it writes its epilogue), then its stream.
    void close_trace();
    void init();
    // Deletes the solver components in their teardown order.
    void delete_components();
    void do_reset();
    // Drops the environment's reference to its model store; a store that
    // model handles still hold is computed first, so it no longer needs the
    // solver's state.
    void release_model();
    // The same before the components go: a held store is cut from them.
    void detach_model();
    // The model store of a satisfiable check, as the options ask for one.
    void make_model_store();
    void release_ie_local_proof();
    // A check or enumeration starts its answer: the last one is gone.
    void begin_answer();
    void hand_termination_test();
    // Recovers when needed, then replays what is pending.
    void replay();
    void replay_pending();
    // Removes the last recorded entry with its group.
    void drop_last_entry();
    // The preprocessing road of one formula. Definitions (valid at every
    // level) skip the shallow label and the free-input pass.
    void do_assert_formula(Term_ const* formula, bool encode, bool definitions = false);
    void do_push_backtrack_point();
    void do_pop_backtrack_point();
    int do_push_shallow_backtrack_point();
    void do_pop_shallow_backtrack_point();
    int do_check();
    // The engine's search under the assumptions; when anything escapes it
    // (a theory refusing an atom a lemma brought in, a stop), the solver is
    // rebuilt from the stack at the next replay.
    bool search(std::vector<dpll::Lit> const& assumptions);
    // The same within the search bounds: l_Undef when one is reached.
    lbool bounded_search(std::vector<dpll::Lit> const& assumptions);
    // 1 for a satisfiable search, -1 when a theory could not confirm its model.
    int accepted_answer() const;
    // 0 for an unsatisfiable search, -1 when a formula in force (or an
    // assumption) has a rounding-mode term the solvers take for one of four
    // modes while SMT-LIB knows a fifth; with every_variable (a search that
    // also decides the assumption labels) the labels' definitions count too.
    int unsat_answer(bool assumed_rounding = false, bool every_variable = false) const;
    // Records that a formula going in at the current level has such a term.
    void note_rounding_terms(Term_ const* f, bool definitions);
    int do_check_with_assumptions(std::vector<TheoryLit> const& assumptions);
    void reset_after_interrupted();
    // The label an assumption is assumed through: a fresh Boolean constant
    // defined as the atom, the definition (pushed on `label_definitions`,
    // the constraints it restores on `definitions`) taking every
    // preprocessing step an asserted formula takes. A label is reused while
    // its definition is in the solver.
    Term_ const* assumption_label(Term_ const* atom, std::vector<Term_ const*>& definitions,
                                  std::vector<Term_ const*>& label_definitions);
    // Under interpolation, the variable an assumed atom already has, else -1.
    int interpolation_assumption_var(Term_ const* atom) const;
    // Appends the constraints the free-input pass must restore once the atom
    // is mentioned outside the assertions; the atom as the pass rewrote it.
    Term_ const* restore_freed_input(Term_ const* atom, std::vector<Term_ const*>& definitions);
    // Asserts the conjunction of the definitions (none: nothing), encoded;
    // `labels`: assumption labels' definitions (see unsat_answer).
    void assert_definitions(std::vector<Term_ const*> const& definitions, bool labels = false);
    // Converts the definition of a substituted term (unless it is true).
    void convert_definition(Term_ const* definition);
    // The SAT variable of a Boolean constant, restoring its top-level
    // substitution first when it has none; -1 when it still has none.
    int variable_of_constant(Term_ const* atom);
    // The negative literals of the open shallow labels.
    void append_shallow_assumptions(std::vector<dpll::Lit>& out) const;
    // Number of open backtrack points in the solver.
    int current_depth() const;
    // Reads the unset, the unconverted and the unavailable features alike.
    void require_model_store();

    // Takes the recorded lists out and deletes the solver (before a collection).
    void stash_for_gc(std::vector<Term_ const*>& stack, std::vector<std::int32_t>& groups,
                      std::vector<Term_ const*>& labels);
    // Rebuilds the solver and puts the recorded lists back (after a collection).
    void restore_after_gc(std::vector<Term_ const*>& stack, std::vector<std::int32_t>& groups);
    // Drops the names of labels a collection freed.
    void forget_freed_labels();
    // The interpolation groups made and the current one, which a rebuilt
    // solver must know again: callers hold their indices.
    struct ItpGroups {
        int count = 0;
        int current = -1;
    };
    ItpGroups itp_groups() const;
    void restore_itp_groups(ItpGroups const& kept);

    Configuration config;
    file_ostream out_stream;
    Logger logger;
    TermManager* manager;
    bool owns_manager;
    StdTermSimplifier* simplifier;
    DpllSolver* dpll;
    dpll::ExternalDpllInterface* external_engine;
    TheoryManager* theory_manager;
    std::int32_t unsat_level;
    std::int32_t unsat_itp_group;
    // The shallowest level whose formulas have a rounding-mode term of
    // unknown mode, or -1.
    std::int32_t rounding_level = -1;
    // Whether an assumption label's definition has such a term.
    bool label_rounding = false;
    TerminationTest const* termination_test;
    RewriteStack* rewrite_stack;
    ToplevelPropagator* toplevel_propagator; // null unless top-level propagation is on
    TermNormalizer* normalizer;
    FreeCoder* free_coder;
    ConstraintEncoder* encoder;
    PolarityChecker* polarity_checker;
    // The checker as the theory framework sees it.
    AtomPolarity* atom_polarity;
    DpllClauseSink* clause_sink;
    CNFGenerator* cnf;
    NNFGenerator* nnf;
    ModelStore* model;
    // Released stores that model handles still hold (one reference each),
    // cut off when the components go.
    std::vector<ModelStore*> held_models;
    // The theory manager's values as the model store asks for them.
    ModelTheoryValues* model_theory_values = nullptr;
    UnsatCoreStore* core_store; // null unless unsat cores are on
    std::vector<Term_ const*> pending_assertions;
    std::size_t num_processed;
    std::vector<std::int32_t> pending_itp_groups;
    std::vector<Term_ const*> shallow_labels;
    std::size_t next_label_index;
    // Names of the labels this environment made.
    hsh::HashSet<std::string> label_names;
    itp::AtomClassifier* classifier;
    ClassifierSink* classifier_sink;
    std::int32_t status;
    proof::Proof* ie_local_proof;
    // A pop took the level of the last answer away: the engine's proof may
    // rest on clauses and atoms that went with it.
    bool answer_popped = false;
    bool interrupted;
    // The bounds of set_search_bounds.
    std::uint64_t search_conflicts = 0;
    std::uint64_t search_decisions = 0;
    bool bound_reached = false;
    // The groups of a solver taken down for a collection.
    ItpGroups gc_itp_groups;
    // The engine's final conflict belongs to an earlier search (the last
    // check answered without one).
    bool stale_final_conflict = false;
    // The literals of the caller's last assumptions, each with the
    // assumption as the caller gave it.
    hsh::HashMap<dpll::Lit, TheoryLit> caller_assumptions;
    // Each assumed atom's label and the depth its definition was made at.
    struct AssumptionLabel {
        Term_ const* label;
        int depth;
    };
    hsh::HashMap<Term_ const*, AssumptionLabel> assumption_labels;
    ApiTracer* tracer;
    std::ostream* trace_stream;
    // The manager and simplifier with every environment using them; null for
    // an environment built over a bare shared manager.
    std::shared_ptr<ManagerShare> share;
};

// Writes the term as SMT-LIB v2.
std::ostream& operator<<(std::ostream& out, Environment::outsmt2term const& w);
// Writes the formula as an SMT-LIB v2 script.
std::ostream& operator<<(std::ostream& out, Environment::outsmt2script const& w);

} // namespace bron

#endif
