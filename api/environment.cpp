// The environment's assembly: it copies the caller's configuration, builds
// the solver components in a fixed order, and tears them down and rebuilds
// them on every reset while keeping the recorded assertions where asked.
#include "api/environment.h"

#include <algorithm>
#include <cstdio>

#include "api/classifier_sink.h"
#include "api/manager_share.h"
#include "dpll/external_dpll_hook.h"
#include "itp/atom_classifier.h"
#include "preprocess/constraint_encoder.h"
#include "preprocess/free_coder.h"
#include "preprocess/nnf_generator.h"
#include "preprocess/polarity_checker.h"
#include "preprocess/toplevel_propagator.h"
#include "preprocess/rewrite_stack.h"
#include "preprocess/tseitin_cnf_generator.h"
#include "proof/proof.h"
#include "proof/unsat_core_store.h"
#include "simplify/preprocessing_normalizations.h"
#include "simplify/std_term_simplifier.h"
#include "simplify/term_normalizer.h"
#include "smtlib/api_tracer.h"
#include "terms/term_manager.h"
#include "theory/atom_polarity.h"
#include "theory/theory_manager.h"

namespace bron {

// Wires one SAT engine and one theory manager to the rewriting passes, the encoder and the clause
// converter, all held through raw pointers that stay null for a part the configuration leaves out.
// init() allocates the parts and frees nothing, so delete_components() must have run before it is
// called again; do_reset() is that teardown plus the loss of the recorded assertions. The
// constructors and the switch to an external engine catch a failed build and tear down whatever
// part of it exists. The termination test and the external engine are remembered outside the
// components, so init() can apply them to each new set.
template class TseitinCNFGenerator<Environment::ClassifierSink>;

void Environment::ClassifierSink::end_clause()
{
    // The classifier's sink wraps dpll_sink, so exactly one of the two is asked to finish the
    // clause; it must be the one that begin_clause and add_literal went to.
    dpll::Clause* c = classifier_sink != nullptr ? classifier_sink->end_clause() : dpll_sink->end_clause();
    // The clause may come back null, and the store is null when only interpolation is on; in
    // either case there is nothing to record.
    if (c != nullptr && core_store != nullptr) {
        core_store->add_clause(c);
    }
}

// Remembers the current setting instead of assuming it was on, so a scope opened while checking is
// already off leaves it off when it ends.
Environment::TypecheckOff::TypecheckOff(TermManager* m) : manager(m), saved(m->typecheck_enabled)
{
    m->typecheck_enabled = false;
}

// Runs on exceptions too, so a failing operation cannot leave checking switched off. Nested scopes
// must end in reverse order, and the manager must outlive them.
Environment::TypecheckOff::~TypecheckOff() { manager->typecheck_enabled = saved; }

namespace {

// The polarity checker as the theory framework asks it.
class PolarityAdapter : public AtomPolarity {
public:
    PolarityAdapter(PolarityChecker* c, DpllSolver const* d) : checker(c), dpll(d) {}
    int polarity(Term_ const* term) const override { return checker->polarity(term); }
    void add_literal(Term_ const* atom, bool negated) override { checker->add_literal(atom, negated); }
    // The clause conversion makes every variable it names a problem variable.
    bool is_input_atom(Term_ const* atom) const override
    {
        auto found = dpll->term_to_var().find(atom);
        // An atom without a variable counts as input, and this test comes first because the other
        // two need the variable from the found entry.
        return found == dpll->term_to_var().end() || dpll->is_problem_var(found->second) ||
               dpll->reported_by_allsat(found->second);
    }

private:
    PolarityChecker* checker; // not owned
    DpllSolver const* dpll;   // not owned
};

} // namespace

void Environment::gc_hook::operator()(std::vector<Term_ const*>&, std::vector<Symbol const*>&,
                                      std::vector<DataType const*>&)
{
}

// The initializers set the component pointers to null before anything can throw; the cleanup in
// the catch block depends on that, since it deletes whatever is set.
Environment::Environment(Configuration const& cfg)
    : out_stream(stdout), manager(nullptr), owns_manager(true), simplifier(nullptr), dpll(nullptr),
      external_engine(nullptr), theory_manager(nullptr), unsat_level(-1), unsat_itp_group(-1),
      termination_test(nullptr), rewrite_stack(nullptr), toplevel_propagator(nullptr), normalizer(nullptr),
      free_coder(nullptr), encoder(nullptr), polarity_checker(nullptr), atom_polarity(nullptr), clause_sink(nullptr), cnf(nullptr),
      nnf(nullptr), model(nullptr), core_store(nullptr), num_processed(0), next_label_index(1),
      classifier(nullptr), classifier_sink(nullptr), status(-1), ie_local_proof(nullptr), interrupted(false),
      tracer(nullptr), trace_stream(nullptr)
{
    share = std::make_shared<ManagerShare>();
    manager = share->manager;
    share->members.push_back(this);
    try {
        // The copy comes first because the logger setup, the manager settings and init() all read
        // the member, not the caller's object.
        cfg.copy_to(&config);
        logger.out = &out_stream;
        // The simplifier is also stored in the share, because it belongs with the manager and not
        // with the components that a reset rebuilds.
        simplifier = share->simplifier = new StdTermSimplifier(manager);
        manager->simplifier = simplifier;
        manager->set_simplification(true);
        simplifier->set_logger(&logger);
        manager->bool_args_forbidden = !config.allow_bool_function_args;
#if BRON_LINUX_BUILD
        if (!config.term_simplifications) {
            manager->set_simplification(false);
        }
#endif
        set_up_logger();
        init();
        set_up_tracing();
    } catch (...) {
        // A constructor that throws never gets its destructor run, so the half-built components
        // and the entry in the share's member list must be removed here.
        do_reset();
        leave_share();
        throw;
    }
}

namespace {

// Checks the pointer while the delegated constructor's arguments are being evaluated, before the
// environment stores or uses it.
TermManager* non_null_manager(TermManager* m)
{
    if (m == nullptr) {
        throw Environment::error("no term manager to share");
    }
    return m;
}

} // namespace

Environment::Environment(Configuration const& cfg, TermManager* shared)
    : Environment(cfg, non_null_manager(shared), nullptr)
{
}

Environment::Environment(Configuration const& cfg, Environment& other)
    : Environment(cfg, other.manager, other.share)
{
}

Environment::Environment(Configuration const& cfg, TermManager* shared, std::shared_ptr<ManagerShare> const& s)
    : out_stream(stdout), manager(shared), owns_manager(false), simplifier(nullptr), dpll(nullptr),
      external_engine(nullptr), theory_manager(nullptr), unsat_level(-1), unsat_itp_group(-1),
      termination_test(nullptr), rewrite_stack(nullptr), toplevel_propagator(nullptr), normalizer(nullptr),
      free_coder(nullptr), encoder(nullptr), polarity_checker(nullptr), atom_polarity(nullptr), clause_sink(nullptr), cnf(nullptr),
      nnf(nullptr), model(nullptr), core_store(nullptr), num_processed(0), next_label_index(1),
      classifier(nullptr), classifier_sink(nullptr), status(-1), ie_local_proof(nullptr), interrupted(false),
      tracer(nullptr), trace_stream(nullptr), share(s)
{
    // Over a bare manager the share is null and no membership is recorded. Unlike the first
    // constructor, this one leaves the manager's simplifier, simplification switch and
    // Boolean-argument rule alone: they stay as they were, whatever this configuration says.
    if (share != nullptr) {
        share->members.push_back(this);
    }
    try {
        cfg.copy_to(&config);
        logger.out = &out_stream;
        set_up_logger();
        init();
        set_up_tracing();
    } catch (...) {
        do_reset();
        leave_share();
        throw;
    }
}

// Does nothing without a share, and a second call is harmless because the first one clears the
// pointer.
void Environment::leave_share()
{
    if (share == nullptr) {
        return;
    }
    std::vector<Environment*>& members = share->members;
    // The search result is erased unchecked, so this environment must be in the list; each
    // constructor that holds a share adds it before its try block.
    members.erase(std::find(members.begin(), members.end(), this));
    share.reset();
}

Environment::~Environment()
{
    // The encoder goes before the trace is closed; the null left behind makes delete_components()
    // skip its own encoder step.
    if (encoder != nullptr) {
        encoder->reset();
    }
    delete encoder;
    encoder = nullptr;
    // The tracer writes its epilogue while the other components and the manager still exist.
    close_trace();
    delete_components();
    leave_share();
}

void Environment::set_up_logger()
{
    logger.verbosity = static_cast<int>(config.verbosity);
    // The default list holds one empty name, which names no section: it
    // enables everything, as the empty list does.
    bool named = false;
    for (std::string const& name : config.log_sections) {
        if (!name.empty()) {
            logger.enable_section(name.c_str());
            named = true;
        }
    }
    logger.enable_all_sections(!named);
}

// Old component pointers are overwritten here without being deleted, so the caller must have torn
// them down first. An exception leaves a partial set, which the callers in the constructors and
// set_external_solver() remove with do_reset().
void Environment::init()
{
    unsat_level = -1;
    rounding_level = -1;
    label_rounding = false;
    unsat_itp_group = -1;
    status = -1;
    answer_popped = false;
    interrupted = false;
    // The new solver has seen none of the recorded entries, so they all count as unprocessed
    // again.
    num_processed = 0;
    ie_local_proof = nullptr;
    model = nullptr;
    assumption_labels.clear();
    caller_assumptions.clear();

    if (external_engine != nullptr) {
        // Every rebuild starts the hook's variables from the first one again:
        // the engine must forget the old ones, or the numbering would drift.
        external_engine->reset_interface();
        ExternalDpllEngineHook* hook = new ExternalDpllEngineHook(&config.dpll, manager);
        // Stored before the interface is attached, so that a failure there still leaves the hook
        // where delete_components() finds and frees it.
        dpll = hook;
        hook->set_dpll_engine_interface(external_engine);
    } else {
        dpll = new DpllSolver(&config.dpll, manager);
    }
    theory_manager = new TheoryManager(&config.theory, manager, dpll);
    // Engine and theory manager refer to each other: the manager takes the engine at construction,
    // and the engine learns of the manager only afterwards.
    dpll->set_theory_manager(theory_manager);
    dpll->set_logger(&logger, config.verbosity > 2 ? "DPLL" : "", "");
    theory_manager->set_logger(&logger);

    // Made before the propagator, the normalizations and the free coder, which all receive this
    // same stack.
    rewrite_stack = new RewriteStack();
    if (config.preprocessor.toplevel_propagation) {
        toplevel_propagator = new ToplevelPropagator(manager, rewrite_stack, config.model_generation, true);
        toplevel_propagator->set_logger(&logger);
    }
    // The option is a set of bits. With 5 (4 + 1) the mask 14 yields 4 and the normalizer is
    // built; with 1 it yields 0 and there is none, though bit 1 still turns on the term-ite
    // simplification below.
    if ((config.preprocessor.simplification & (2 | 4 | 8)) != 0) {
        normalizer = new TermNormalizer(manager);
        normalizer->set_logger(&logger);
        register_preprocessing_normalizations(&config, normalizer, rewrite_stack);
    }

    // The constants that stand for free inputs belong to no group: under
    // interpolation they would reach the interpolant.
    if (config.preprocessor.free_input_propagation && !config.interpolation) {
        free_coder = new FreeCoder(manager, rewrite_stack);
        free_coder->set_logger(&logger);
    }

    ConstraintEncoder::config settings;
    settings.interpolation_ite_elimination = config.interpolation && config.preprocessor.interpolation_ite_elimination;
    settings.term_ite_simplification = (config.preprocessor.simplification & 1) != 0;
    settings.ite_minimization = config.preprocessor.ite_minimization;
    settings.ite_minimization_call_limit = static_cast<std::int64_t>(config.preprocessor.ite_minimization_call_limit);
    settings.bv_div_by_zero_uf = config.theory.bv.div_by_zero_mode == 1;
    settings.fp_minmax_zero_uf = config.theory.fp.minmax_zero_mode == 4;
#if BRON_LINUX_BUILD
    settings.arith_encoding = (config.preprocessor.simplification & 16) != 0;
#endif
    encoder = new ConstraintEncoder(manager, settings, nullptr);

    polarity_checker = new PolarityChecker(manager);
    // The adapter borrows both the checker and the engine, and the clause sink below gets the same
    // checker, so the theories and the clause conversion consult one object.
    atom_polarity = new PolarityAdapter(polarity_checker, dpll);
    theory_manager->set_polarity_checker(atom_polarity);

    if (config.unsat_core_generation != 0) {
        core_store = new UnsatCoreStore(dpll);
    }
    // Level 1 gives a core store without lemma lifting, level 2 gives both, and 0 gives neither.
    bool lemma_lifting = config.unsat_core_generation == 2;
    clause_sink = new DpllClauseSink(manager, dpll, polarity_checker, lemma_lifting);

    if (config.interpolation) {
        classifier = new itp::AtomClassifier();
        classifier->set_solver(dpll);
        theory_manager->set_classifier(classifier);
        encoder->set_classifier(classifier);
    }
    // Cores without interpolation also take this branch: the classifier is still null then, so the
    // sink passes clauses straight to clause_sink and only adds the recording. With both options
    // off the converter writes to clause_sink directly.
    if (config.interpolation || config.unsat_core_generation != 0) {
        classifier_sink = new ClassifierSink(manager, classifier, core_store, clause_sink);
        cnf = new TseitinCNFGenerator<ClassifierSink>(manager, classifier_sink);
    } else {
        cnf = new TseitinCNFGenerator<DpllClauseSink>(manager, clause_sink);
    }
    if (config.preprocessor.partial_nnf_conversion) {
        nnf = new NNFGenerator(manager);
    }
    next_label_index = 1;

    // Must stay at the end, because hand_termination_test() uses the engine, theory manager,
    // converter and encoder without checking them for null.
    if (termination_test != nullptr) {
        hand_termination_test();
    }
}

// Works on a complete, partial or empty set, since each pointer is null when its part is absent
// and is nulled after deletion. The recorded assertions are left alone, so a rebuilt solver can be
// given them again.
void Environment::delete_components()
{
    if (encoder != nullptr) {
        encoder->reset();
    }
    delete encoder;
    encoder = nullptr;
    release_ie_local_proof();
    delete toplevel_propagator;
    toplevel_propagator = nullptr;
    delete normalizer;
    normalizer = nullptr;
    delete free_coder;
    free_coder = nullptr;
    delete classifier;
    classifier = nullptr;
    delete nnf;
    nnf = nullptr;
    delete cnf;
    cnf = nullptr;
    delete classifier_sink;
    classifier_sink = nullptr;
    delete clause_sink;
    clause_sink = nullptr;
    delete core_store;
    core_store = nullptr;
    // Has to happen while the theory manager and engine are alive: a model store that is still
    // held is cut loose from them here.
    detach_model();
    // Deleted only after the propagator, normalizer and free coder, which were built on it.
    delete rewrite_stack;
    rewrite_stack = nullptr;
    delete atom_polarity;
    atom_polarity = nullptr;
    delete polarity_checker;
    polarity_checker = nullptr;
    delete theory_manager;
    theory_manager = nullptr;
    // The engine goes last because the theory manager, core store, clause sink and polarity
    // adapter were all given a pointer to it.
    delete dpll;
    dpll = nullptr;
}

// Leaves the environment without an engine, so init() must follow before any further use, except
// when construction is being abandoned.
void Environment::do_reset()
{
    delete_components();
    pending_assertions.clear();
    pending_itp_groups.clear();
    shallow_labels.clear();
}

void Environment::release_ie_local_proof()
{
    proof::Proof::release(ie_local_proof);
    ie_local_proof = nullptr;
}

void Environment::begin_answer()
{
    // Set before the search, so that a check ended by an exception reads as unknown and not as the
    // previous answer.
    status = -1;
    release_ie_local_proof();
    answer_popped = false;
}

void Environment::hand_termination_test()
{
    dpll->set_termination_test(termination_test);
    theory_manager->set_termination_test(termination_test);
    cnf->set_termination_test(termination_test);
    // The propagator depends on an option and the model on an earlier check, so only these two may
    // be missing here.
    if (toplevel_propagator != nullptr) {
        toplevel_propagator->set_termination_test(termination_test);
    }
    encoder->set_termination_test(termination_test);
    if (model != nullptr) {
        model->set_termination_test(termination_test);
    }
}

void Environment::set_termination_test(TerminationTest const* test)
{
    // Stored as well as handed out, because components built by a later init() get the test from
    // this member.
    termination_test = test;
    hand_termination_test();
}

void Environment::set_external_solver(dpll::ExternalDpllInterface* engine)
{
    // The reset below clears the recorded assertions, so the switch is refused while there are any
    // to lose.
    if (!pending_assertions.empty()) {
        throw error("can't set external solver, assertion stack is not empty");
    }
    // Set before init(), which chooses between the external hook and the built-in engine by this
    // pointer.
    external_engine = engine;
    do_reset();
    try {
        init();
    } catch (...) {
        // An engine the solver cannot be built around is not kept: the
        // environment goes back to its own engine, usable as before.
        external_engine = nullptr;
        // Clears what the failed init() had already built; calling init() again without this would
        // leak those parts.
        do_reset();
        init();
        throw;
    }
}

DataType const* Environment::get_simple_type(std::string const& name)
{
    // With true the manager only looks the name up and may return null; declare_simple_type()
    // passes false to create the type.
    DataType const* t = manager->get_simple_type(name, true);
    if (t == nullptr) {
        throw error("Undeclared type: " + name);
    }
    return t;
}

DataType const* Environment::get_compound_type(std::vector<DataType const*> const& components)
{
    return manager->get_compound_type(components);
}

void Environment::declare_simple_type(std::string const& name)
{
    // The lookup must precede the creating call, which is not used to detect a name that is
    // already taken.
    if (manager->get_simple_type(name, true) != nullptr) {
        throw error("Already-declared type: " + name);
    }
    DataType const* t = manager->get_simple_type(name, false);
    trace([&](ApiTracer& tr) { tr.trace_type_declaration(t); });
}

Symbol const* Environment::declare_function(std::string const& name, DataType const* type)
{
    Symbol const* s = manager->make_symbol(name, type);
    // Traced only once the symbol exists, so a declaration that throws leaves no entry in the
    // trace.
    trace([&](ApiTracer& tr) { tr.trace_symbol_declaration(s); });
    return s;
}

Symbol const* Environment::get_symbol(std::string const& name) const { return manager->get_user_symbol(name); }

Term_ const* Environment::apply_substitution(Term_ const* term, hsh::HashMap<Term_ const*, Term_ const*>& map,
                                             std::vector<bool>& visited)
{
    return manager->substitute(term, map, visited, true);
}

Term_ const* Environment::apply_substitution(Term_ const* term,
                                             hsh::HashMap<Term_ const*, Term_ const*> const& map)
{
    // The substitution writes to its cache, so it works on a copy. The map is copied on each call;
    // for many terms under one substitution the other overload keeps the cache between calls.
    hsh::HashMap<Term_ const*, Term_ const*> cache(map);
    std::vector<bool> visited;
    return manager->substitute(term, cache, visited, true);
}

} // namespace bron
