/*
 * Gives every solver setting its default value and copies whole records without leaving pointers
 * into the source. The constructors build a tree of sections in which each section stores a
 * pointer to its owner, and the inner Dpll engines of the bit-vector and floating-point sections
 * start from the general Dpll defaults before their owners adjust them. Copying assigns the
 * sections member by member, which also copies the source's pointers, and then redirects those
 * pointers into the target. A new nested section with a back-pointer must therefore be added to
 * copy_to as well.
 */
#include "foundation/configuration.h"

namespace bron {

// The default simplification set is 7 = 1 + 2 + 4 on macOS and 23 = 1 + 2 + 4 + 16 elsewhere, so
// bit 8, the global simplifications, starts switched off on both.
Configuration::Preprocessor::Preprocessor(Configuration* parent)
    : toplevel_propagation(true), toplevel_propagation_limit(0),
#if BRON_MACOS_BUILD
      simplification(7),
#else
      simplification(23),
#endif
      free_input_propagation(false), ite_minimization(false), ite_minimization_call_limit(150000),
      interpolation_ite_elimination(false), partial_nnf_conversion(false), parent(parent)
{
}

Configuration::Dpll::Preprocessor::Preprocessor(Dpll* parent)
    : mode(0), clause_size_limit(20), subsumption_size_limit(1000), elimination_grow_limit(0),
      elimination_phase(1), elimination_recent_vars_only(false), try_reelimination(true), parent(parent)
{
}

// var_decay and clause_decay hold reciprocals, about 1.053 and 1.001, so both are above 1. These
// defaults serve the main engine and also the two inner engines, whose owners then override some
// of them.
Configuration::Dpll::Dpll(Configuration* parent)
    : var_decay(1 / 0.95), clause_decay(1 / 0.999), branching_random_frequency(0.001), restart_strategy(0),
      restart_initial(200), restart_geometric_factor(1.5), restart_agility_decay(0.9999),
      restart_agility_high(0.2), restart_agility_low(0.15), reduce_db_activity_factor(1.6),
      deep_learnt_minimization(true), remove_satisfied(true), store_tlemmas(false), branching_initial_phase(0),
      branching_cache_phase(2), branching_random_invalidate_phase_cache(false),
      branching_random_ignore_polarity(true), ghost_filtering(false), minimize_model(false),
      allsat_minimize_model(false), pop_btpoint_reset_var_order(true), glucose_var_activity(false),
      glucose_learnt_minimization(false), interpolation_mode(0), proof_simplification(false),
      allsat_allow_duplicates(false), preprocessor(this), parent(parent)
{
}

void Configuration::Dpll::copy_to(Dpll* target) const
{
    if (target == this) {
        return;
    }
    // The assignment below overwrites target->parent with this engine's parent, so the target's
    // own pointer is saved first and put back afterwards.
    Configuration* keep = target->parent;
    *target = *this;
    target->parent = keep;
    // The assignment also left the nested preprocessor pointing at the source engine; it must
    // point at the engine that contains it.
    target->preprocessor.parent = target;
}

Configuration::Theory::Euf::Euf(Theory* parent)
    : enabled(true), accept_all_atoms(false), dyn_ack(0), dyn_ack_threshold(1), dyn_ack_limit(1000),
      parent(parent)
{
}

Configuration::Theory::La::La(Theory* parent)
    : enabled(true), lazy_expl_threshold(10), split_rat_eq(true), delay_alien(false),
      pivoting_greedy_threshold(0), interpolation_mode(0), interpolation_laz_use_floor(true),
      pure_equality_filtering(true), detect_euf_fragment(false), deduction_enabled(true),
      laz_equality_elimination(true), laz_internal_branch_and_bound(true),
      laz_internal_branch_and_bound_limit(1), laz_cuts_from_proofs_mode(3), laz_enabled(true),
      laz_unit_cube_test(true), parent(parent)
{
}

#if BRON_MACOS_BUILD
Configuration::Theory::Arr::Arr(Theory* parent)
    : enabled(true), mode(0), lazy_lemmas(true), check_on_approx(false), auto_wr_lemma(true),
      enable_wr_lemmas(true), enable_row_lemmas(true), enable_ext_lemmas(true), max_wr_lemmas(0),
      max_row_lemmas(0), max_ext_lemmas(0), enable_ext_polarity(true), enable_ext_arg(true),
      enable_witness(true), enable_nonlinear(true), enable_nonlinear_strat(false), enable_foreign(false),
      permanent_lemma_inst(true), debug_data(false), debug_lemmas(false), parent(parent)
{
}
#else
Configuration::Theory::Arr::Arr(Theory* parent)
    : enabled(true), mode(0), lazy_lemmas(false), max_ext_lemmas(0), enable_ext_polarity(true),
      enable_ext_arg(true), enable_witness(true), parent(parent)
{
}
#endif

// The inner engine is handed parent->parent, the whole record, not this section. That read needs
// Theory::parent to be set already, which holds because Theory declares parent before its solver
// sections.
Configuration::Theory::Bv::Bv(Theory* parent)
    : enabled(true), delay_propagated_eqs(true), eager(true), bit_blast_mode(1), interpolation_mode(0),
      div_by_zero_mode(0), proof_simplification(false), lazydpll(parent->parent), parent(parent)
{
    // Replaces the general default of 0.001, so the inner engine makes no random case splits
    // unless an option asks for them.
    lazydpll.branching_random_frequency = 0.0;
}

Configuration::Theory::Fp::Fp(Theory* parent)
    : enabled(true), mode(1), bv_combination_enabled(true), acdcl_conflict_generalization(2),
      interpolation_mode(0), acdcl_single_propagation_limit(0), acdcl_single_generalization_limit(0),
      acdcl_generalization_fair(true), minmax_zero_mode(1), bv(parent), parent(parent)
{
    // bv was just built with the plain bit-vector defaults, so these lines must follow its
    // construction. They change only the copy under the floating-point section; theory.bv keeps
    // its own values, such as a branching_random_frequency of 0.0 against 0.01 here.
    bv.bit_blast_mode = 2;
    bv.lazydpll.restart_strategy = 3;
    bv.lazydpll.branching_random_frequency = 0.01;
    bv.lazydpll.branching_cache_phase = 1;
    bv.lazydpll.glucose_var_activity = true;
    bv.lazydpll.glucose_learnt_minimization = true;
}

#if BRON_LINUX_BUILD
Configuration::Theory::Na::Na(Theory* parent)
    : enabled(true), permanent_lemmas(true), eager_lemmas(false), enable_tangent_lemmas_frontier(true),
      tangent_lemmas_rat_approx(0), tangent_lemmas_limit(0), parent(parent)
{
}
#endif

// The solver sections receive this while the object is still being built. They may store the
// pointer, but may read only members declared before them, as Bv does with parent.
Configuration::Theory::Theory(Configuration* parent)
    : interface_eq_policy(2), pairwise_interface_eq(true), eq_propagation(true), pure_literal_filtering(false),
      interface_eq_batch_size(100), parent(parent), euf(this), la(this), arr(this), bv(this), fp(this)
#if BRON_LINUX_BUILD
      ,
      na(this)
#endif
{
}

Configuration::Printer::Printer()
    : bv_number_format(0), fp_number_format(1), model_as_formula(false)
{
}

// log_sections starts as a list with one empty name, which differs from the empty list that the
// option value ALL produces.
Configuration::Configuration()
    : verbosity(0), proof_generation(false), interpolation(false), model_generation(false),
      bool_model_generation(false), allow_bool_function_args(false), unsat_core_generation(0),
      shallow_incrementality(false), random_seed(91648253), api_call_trace(0), api_call_trace_dump_config(true),
      dump_theory_lemmas(false), log_sections(1, std::string()), solver_enabled(true),
#if BRON_LINUX_BUILD
      term_simplifications(true),
#endif
      preprocessor(this), dpll(this), theory(this), printer()
{
}

// Delegating to the default constructor gives a fully formed record first, so copy_to only ever
// assigns to live members.
Configuration::Configuration(const Configuration& other) : Configuration()
{
    other.copy_to(this);
}

Configuration& Configuration::operator=(const Configuration& other)
{
    other.copy_to(this);
    return *this;
}

Configuration::~Configuration() = default;

// The top-level fields are copied one by one, so a setting added to the class must be added here
// too, or copies silently keep the target's old value.
void Configuration::copy_to(Configuration* target) const
{
    // Copying a record onto itself changes nothing.
    if (target == this) {
        return;
    }
    target->verbosity = verbosity;
    target->proof_generation = proof_generation;
    target->interpolation = interpolation;
    target->model_generation = model_generation;
    target->bool_model_generation = bool_model_generation;
    target->allow_bool_function_args = allow_bool_function_args;
    target->unsat_core_generation = unsat_core_generation;
    target->shallow_incrementality = shallow_incrementality;
    target->random_seed = random_seed;
    target->api_call_trace = api_call_trace;
    target->api_call_trace_filename = api_call_trace_filename;
    target->api_call_trace_dump_config = api_call_trace_dump_config;
    target->dump_theory_lemmas = dump_theory_lemmas;
    target->log_sections = log_sections;
    target->solver_enabled = solver_enabled;
#if BRON_LINUX_BUILD
    target->term_simplifications = term_simplifications;
#endif
    // These are the implicit member-wise assignments of the sections, so a field added inside a
    // section is copied without a change here.
    target->preprocessor = preprocessor;
    target->dpll = dpll;
    target->theory = theory;
    target->printer = printer;

    // Section assignment copied the source's back-pointers: point them all
    // into the target, so the source may go away.
    target->preprocessor.parent = target;
    target->dpll.parent = target;
    target->dpll.preprocessor.parent = &target->dpll;
    Theory& t = target->theory;
    t.parent = target;
    t.euf.parent = &t;
    t.la.parent = &t;
    t.arr.parent = &t;
    t.bv.parent = &t;
    // The parent of an inner engine is the whole record, while its preprocessor points at the
    // engine itself.
    t.bv.lazydpll.parent = target;
    t.bv.lazydpll.preprocessor.parent = &t.bv.lazydpll;
    t.fp.parent = &t;
    t.fp.bv.parent = &t;
    t.fp.bv.lazydpll.parent = target;
    t.fp.bv.lazydpll.preprocessor.parent = &t.fp.bv.lazydpll;
#if BRON_LINUX_BUILD
    t.na.parent = &t;
#endif
}

} // namespace bron
