/*
 * Turns option text into a Configuration record and a record back into text. A static table
 * describes the options, and initialize_options registers them with the parser, which must happen
 * before options can be recognized. Values then arrive by two routes: set_option hands them to the
 * parser at once, while load only files entries by section until parse_active_config feeds the
 * default section and the active one to the parser. update_config runs that step first, then reads
 * each option into its field and applies the settings some options imply. dump writes a record
 * under the same keys in a form that load can read.
 */
#include "foundation/configuration_setter.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <sstream>

#include "foundation/tokenizer.h"

namespace bron {

// The built-in configuration text, as pieces that load_default joins in order. The null pointer
// ends the list and must stay last. The single piece is a comment line, so loading it files no
// entries.
const char* const bron_default_config[] = {
    "# default configuration settings (empty)\n",
    nullptr,
};

//-----------------------------------------------------------------------------
// The option table
//-----------------------------------------------------------------------------

namespace {

// The values index group_titles, so both lists must keep the same order and length.
enum HelpGroup { G_GENERAL, G_DEBUG, G_PRINTER, G_PREPROCESSOR, G_DPLL, G_THEORY };

// Indexed by HelpGroup: G_GENERAL is 0 and picks the first title, G_THEORY is 5 and picks the
// last.
const char* const group_titles[] = {
    "General options:", "Debug options:", "Printer options:",
    "Preprocessor options:", "DPLL options:", "Theory options:",
};

// The options of the two inner DPLL engines share the help text of the
// top-level option of the same last name in one fixed sentence.
enum HelpForm { AS_IS, BV_LAZY_DPLL, FP_DPLL };

// One registered option. The table rows are aggregate initializers, so the order of these members
// is the order of the columns.
struct OptionRow {
    // Rows of one group should stand together, since initialize_options sets a heading again
    // whenever the group changes from one row to the next.
    HelpGroup group;
    // The full dotted name. It is the link between the table, range_of, update_config and dump,
    // and has to be spelled the same in all of them.
    const char* key;
    // Decides how the parser reads the value; set_option also uses it to choose between the float
    // and the integer range check.
    OptionType kind;
    HelpForm form;
    // Null for the rows of the inner engines, whose text help_text composes. A row marked AS_IS
    // needs a real string here, because it is turned into a std::string.
    const char* help;
};

// clang-format off
const OptionRow option_table[] = {
    {G_GENERAL, "verbosity", OPT_UINT, AS_IS, "Set the vebosity level, between 0 and 2."},
    {G_GENERAL, "proof_generation", OPT_BOOL, AS_IS, "Enable proof generation."},
    {G_GENERAL, "interpolation", OPT_BOOL, AS_IS, "Enable interpolation."},
    {G_GENERAL, "model_generation", OPT_BOOL, AS_IS, "Enable model generation."},
    {G_GENERAL, "bool_model_generation", OPT_BOOL, AS_IS, "Enable a restricted form of model generation, that only assigns values to the atoms seen by the DPLL engine."},
    {G_GENERAL, "unsat_core_generation", OPT_UINT, AS_IS, "Enable unsat core generation. Possible values are:\n- 0 : turn off unsat core generation\n- 1 : use proof-based unsat core generation\n- 2 : use lemma-lifting algorithm\n- 3 : use assumptions-based algorithm."},
    {G_GENERAL, "random_seed", OPT_UINT, AS_IS, "Set seed for pseudo-random number generators."},
    {G_DEBUG, "debug.api_call_trace", OPT_UINT, AS_IS, "Enable API call tracing facility. Possible values are:\n- 0 : turn off tracing\n- 1 : trace as an SMT-LIB v2 script (with global declarations)\n- 2 : trace as a C source file\n- 3 : trace as an SMT-LIB v2 script (with scoped declarations)"},
    {G_DEBUG, "debug.api_call_trace_filename", OPT_STR, AS_IS, "Name of the output file for API call tracing.If not given, stdout will be used."},
    {G_DEBUG, "debug.api_call_trace_dump_config", OPT_BOOL, AS_IS, "If true, include the current config settings in the trace of API calls."},
    {G_DEBUG, "debug.dump_theory_lemmas", OPT_BOOL, AS_IS, "If true, dump all the theory lemmas (in SMT-LIB v2 format) to files called tlemma_XXX.smt2 in the current directory."},
    {G_DEBUG, "debug.solver_enabled", OPT_BOOL, AS_IS, "If false, the solver will be disabled. This is useful e.g. in combination with debug.api_call_trace to generate traces of queries without actually solving them."},
    {G_PRINTER, "printer.bv_number_format", OPT_UINT, AS_IS, "Select the format for printing BV numbers. Possible values are:\n- 0 : decimal format\n- 1 : binary format\n- 2 : hexadecimal format (binary will be used if the bit-width is not a multiple of 4)."},
    {G_PRINTER, "printer.fp_number_format", OPT_UINT, AS_IS, "Select the format for printing BV numbers. Possible values are:\n- 0 : decimal representation of the BV encoding\n- 1 : binary representation of the BV encoding\n- 2 : decimal floating-point format."},
    {G_PRINTER, "printer.defines_prefix", OPT_STR, AS_IS, "Custom prefix for defines/let bindings."},
    {G_PRINTER, "printer.model_as_formula", OPT_BOOL, AS_IS, "If true, (get-model) will produce a formula instead of a list of assignments."},
    {G_PREPROCESSOR, "preprocessor.toplevel_propagation", OPT_BOOL, AS_IS, "Enable propagation of toplevel facts."},
    {G_PREPROCESSOR, "preprocessor.toplevel_propagation_limit", OPT_UINT, AS_IS, "Limit on the number of iterations during toplevel propagation (0: unlimited)."},
#if BRON_MACOS_BUILD
    {G_PREPROCESSOR, "preprocessor.simplification", OPT_UINT, AS_IS, "Controls the kind of formula simplifications performed during preprocessing. INT should be a bitwise-or of the following values:\n- 0 : no simplification\n- 1 : generic Term-ITE simplifications\n- 2 : bit-vector specific simplifications\n- 4 : array-specific simplifications\n- 8 : global simplifications."},
#else
    {G_PREPROCESSOR, "preprocessor.simplification", OPT_UINT, AS_IS, "Controls the kind of formula simplifications performed during preprocessing. INT should be a bitwise-or of the following values:\n- 0 : no simplification\n- 1 : generic Term-ITE simplifications\n- 2 : bit-vector specific simplifications\n- 4 : array-specific simplifications\n- 8 : global simplifications\n- 16 : arithmetic simplifications."},
#endif
    {G_PREPROCESSOR, "preprocessor.ite_minimization", OPT_BOOL, AS_IS, "Controls the use of agressive ite_minimization"},
    {G_PREPROCESSOR, "preprocessor.ite_minimization_call_limit", OPT_UINT, AS_IS, "Controls the maximum nr of calls made in ite minimization (0: unlimited)."},
    {G_PREPROCESSOR, "preprocessor.interpolation_ite_elimination", OPT_BOOL, AS_IS, "If true, ensure that interpolants do not contain term-ITEs."},
    {G_PREPROCESSOR, "preprocessor.partial_nnf_conversion", OPT_BOOL, AS_IS, "If true, apply (partial) NNF conversion before toplevel propagation."},
    {G_DPLL, "dpll.restart_strategy", OPT_UINT, AS_IS, "Restart strategy. Possible values are:\n- 0 : geometric strategy\n- 1 : frequent restart strategy based on Luby sequence\n- 2 : like 1, but adjust dynamically the Luby unit according to agility\n- 3 : use the dynamic restart strategy of the Glucose SAT solver."},
    {G_DPLL, "dpll.restart_initial", OPT_UINT, AS_IS, "With the geometric strategy, perform first restart after INT conflict. For the Luby strategy, this is the Luby unit."},
    {G_DPLL, "dpll.restart_geometric_factor", OPT_FLOAT, AS_IS, "Multiplicative factor to use for the geometric strategy."},
    {G_DPLL, "dpll.store_tlemmas", OPT_BOOL, AS_IS, "Store all the T-lemmas generated during search, so that it is possible to retrieve them."},
    {G_DPLL, "dpll.branching_random_frequency", OPT_FLOAT, AS_IS, "Frequency of random case splits."},
    {G_DPLL, "dpll.branching_initial_phase", OPT_UINT, AS_IS, "Initial phase used when branching on a variable. Possible values are:\n- 0: false first\n- 1: true first\n- 2: according to polarity of the atom (true if variable occurs only negatively in the formula, false otherwise)."},
    {G_DPLL, "dpll.branching_cache_phase", OPT_UINT, AS_IS, "Controls the kind of phase caching when branching on a variable. Possible values are:\n- 0: disable phase caching\n- 1: cache phase except for variables assigned at the last decision level\n- 2: always cache phase."},
    {G_DPLL, "dpll.branching_random_invalidate_phase_cache", OPT_BOOL, AS_IS, "If true, invalidate the phase cache of selected variables when performing random branching."},
    {G_DPLL, "dpll.branching_random_ignore_polarity", OPT_BOOL, AS_IS, "If true, use random polarity when performing random branching."},
    {G_DPLL, "dpll.ghost_filtering", OPT_BOOL, AS_IS, "If true, enable ghost literal filtering."},
    {G_DPLL, "dpll.minimize_model", OPT_BOOL, AS_IS, "Minimize propositional models."},
    {G_DPLL, "dpll.allsat_minimize_model", OPT_BOOL, AS_IS, "Minimize propositional models before calling the All-SAT callback."},
    {G_DPLL, "dpll.pop_btpoint_reset_var_order", OPT_BOOL, AS_IS, "If true, reset variable ordering when popping a backtracking point."},
    {G_DPLL, "dpll.glucose_var_activity", OPT_BOOL, AS_IS, "Use the Glucose var activity update heuristic."},
    {G_DPLL, "dpll.glucose_learnt_minimization", OPT_BOOL, AS_IS, "Use the Glucose learnt clause minimization heuristic."},
    {G_DPLL, "dpll.preprocessor.mode", OPT_UINT, AS_IS, "Selects which SAT-level preprocessing mode to use. Possible values are:\n- 0 : off\n- 1 : preprocessing\n- 2 : inprocessing."},
    {G_DPLL, "dpll.preprocessor.clause_size_limit", OPT_UINT, AS_IS, "The maximum size of created simplified clauses."},
    {G_DPLL, "dpll.preprocessor.subsumption_size_limit", OPT_UINT, AS_IS, "The maximum size of clauses for which subsumption is echecked."},
    {G_DPLL, "dpll.preprocessor.elimination_grow_limit", OPT_UINT, AS_IS, "The allowed increase in the number of clauses when eliminating a variable."},
    {G_DPLL, "dpll.preprocessor.elimination_phase", OPT_UINT, AS_IS, "In an incremental setting, controls how often variable elimination is perfored (1 means every sat check, 2 every other check, and so on)."},
    {G_DPLL, "dpll.preprocessor.elimination_recent_vars_only", OPT_BOOL, AS_IS, "In an incremental setting, if true elimination is tried only for newly-pushed variables."},
    {G_DPLL, "dpll.preprocessor.try_reelimination", OPT_BOOL, AS_IS, "In an incremental setting, controls the re-elimination of pushed eliminated variables."},
    {G_DPLL, "dpll.interpolation_mode", OPT_UINT, AS_IS, "Select the propositional interpolation algorithm to use. Possible values are:\n- 0 : McMillan's algorithm\n- 1 : symmetric algorithm\n- 2 : inverse McMillan."},
    {G_DPLL, "dpll.proof_simplification", OPT_BOOL, AS_IS, "If true, perform proof simplification before computing interpolants."},
    {G_DPLL, "dpll.allsat_allow_duplicates", OPT_BOOL, AS_IS, "If true, allow duplicates in All-SAT enumeration."},
    {G_THEORY, "theory.eq_propagation", OPT_BOOL, AS_IS, "Enable intra-theory equality propagation."},
    {G_THEORY, "theory.interface_eq_policy", OPT_UINT, AS_IS, "Strategy for generating interface equalities for theory combinations. Possible values are:\n- 0 : lazy generation\n- 1 : eager generation\n- 2 : heuristic generation based on equalities considered \"interesting\" by the theory solvers\n- 3 : turn off generation of interface equalities completely."},
    {G_THEORY, "theory.pairwise_interface_eq", OPT_BOOL, AS_IS, "If true, filter-out interface equalities between variables that do not occur in the same position as arguments of the same uninterpreted function."},
    {G_THEORY, "theory.interface_eq_batch_size", OPT_UINT, AS_IS, "max number of interface equalities to generate in a single batch (0: unlimited)."},
    {G_THEORY, "theory.pure_literal_filtering", OPT_BOOL, AS_IS, "Enable pure literal filtering."},
    {G_THEORY, "theory.la.enabled", OPT_BOOL, AS_IS, "if false, the LA solver will be disabled."},
    {G_THEORY, "theory.la.split_rat_eq", OPT_BOOL, AS_IS, "Split rational equalities into inequalities instead of handling disequalities directly."},
    {G_THEORY, "theory.la.delay_alien", OPT_BOOL, AS_IS, "Delay alien terms in the LA solver."},
    {G_THEORY, "theory.la.pivoting_greedy_threshold", OPT_UINT, AS_IS, "Threshold for switching from a \"greedy\" pivoting strategy to the Bland's rule in the Simplex. A value of 0 means to use a value proportional to the number of problem variables."},
    {G_THEORY, "theory.la.lazy_expl_threshold", OPT_UINT, AS_IS, "Threshold for lazy explanation generation of LA implications."},
    {G_THEORY, "theory.la.interpolation_laz_use_floor", OPT_BOOL, AS_IS, "If true, allow floor functions in interpolants in LA(Z)."},
    {G_THEORY, "theory.la.pure_equality_filtering", OPT_BOOL, AS_IS, "If true, filter negated equalities occurring purely positively in the input formula, regardless of the value of theory.pure_literal_filtering."},
    {G_THEORY, "theory.la.detect_euf_fragment", OPT_BOOL, AS_IS, "If true, detect problems that can be solved by EUF only, and avoid calling the LA solver. Warning: theory.euf.enabled must be set to true, otherwise the solver is unsound."},
    {G_THEORY, "theory.la.deduction_enabled", OPT_BOOL, AS_IS, "If false, disable LA theory deduction."},
    {G_THEORY, "theory.la.laz_equality_elimination", OPT_BOOL, AS_IS, "If true, enable the equality elimination step for LA(Z)."},
    {G_THEORY, "theory.la.laz_internal_branch_and_bound", OPT_BOOL, AS_IS, "If true, enable the internal branch and bound for LA(Z)."},
    {G_THEORY, "theory.la.laz_internal_branch_and_bound_limit", OPT_UINT, AS_IS, "Limit on internal branch and bound case splits. 0 means unlimited, and 1 means a value proportional to the number of variables in the problem."},
    {G_THEORY, "theory.la.laz_cuts_from_proofs_mode", OPT_UINT, AS_IS, "Controls the use of the \"cuts from proofs\" algorithm for extended branch and bound lemmas. Possible values are:\n- 0 : off\n- 1 : always enabled\n- 2 : enabled only for external branch and bound\n- 3 : external with branching on equalities over defining constraints."},
    {G_THEORY, "theory.la.laz_enabled", OPT_BOOL, AS_IS, "If false, the LA(Z) solver will be disabled."},
    {G_THEORY, "theory.la.laz_unit_cube_test", OPT_BOOL, AS_IS, "If false, disable the unit cube test heuristic for finding integer solutions."},
    {G_THEORY, "theory.la.interpolation_mode", OPT_UINT, AS_IS, "Interpolation technique to use for LA. Possible values are:\n- 0 : single summaries from A\n- 1 : multiple summaries from A\n- 2 : single negated summaries from B."},
    {G_THEORY, "theory.euf.enabled", OPT_BOOL, AS_IS, "if false, the EUF solver will be disabled."},
    {G_THEORY, "theory.euf.dyn_ack", OPT_UINT, AS_IS, "Dynamic Ackermann expansion. Possible values are:\n- 0 : off\n- 1 : use only toplevel congruences\n- 2 : use all congruences."},
    {G_THEORY, "theory.euf.dyn_ack_threshold", OPT_UINT, AS_IS, "Number of times a congruence rule should occur in a conflict before the corresponding dynamic Ackermann lemma is generated."},
    {G_THEORY, "theory.euf.dyn_ack_limit", OPT_UINT, AS_IS, "Max number of dynamic Ackermann lemmas active at the same time."},
    {G_THEORY, "theory.arr.enabled", OPT_BOOL, AS_IS, "If false, the array solver will be disabled."},
    {G_THEORY, "theory.arr.mode", OPT_UINT, AS_IS, "Select the kind of array solver to use. Possible values are:\n- 0 : lazy axiom instantiation\n- 1 : Boolector-style lemmas-on-demand."},
    {G_THEORY, "theory.arr.lazy_lemmas", OPT_BOOL, AS_IS, "Lazy versus eager array lemma instantiation, when true, lemmas are instantiated in a lazy fashion."},
#if BRON_MACOS_BUILD
    {G_THEORY, "theory.arr.check_on_approx", OPT_BOOL, AS_IS, "Allow array lemma instantiation on non-complete calls."},
    {G_THEORY, "theory.arr.auto_wr_lemma", OPT_BOOL, AS_IS, "Allow array writes to automatically generate internal read in array solver."},
    {G_THEORY, "theory.arr.enable_wr_lemmas", OPT_BOOL, AS_IS, "Enable generation of write lemmas."},
    {G_THEORY, "theory.arr.enable_row_lemmas", OPT_BOOL, AS_IS, "Enable generation of read-over-write lemmas."},
    {G_THEORY, "theory.arr.enable_ext_lemmas", OPT_BOOL, AS_IS, "Enable generation of extensionality lemmas."},
    {G_THEORY, "theory.arr.max_wr_lemmas", OPT_UINT, AS_IS, "Restrict the number of write lemmas generated at each check (0 means unrestricted)."},
    {G_THEORY, "theory.arr.max_row_lemmas", OPT_UINT, AS_IS, "Restrict the number of read-over-write lemmas generated at each check (0 means unrestricted)."},
#endif
    {G_THEORY, "theory.arr.max_ext_lemmas", OPT_UINT, AS_IS, "Restrict the number of extensionality lemmas generated at each check (0 means unrestricted)."},
    {G_THEORY, "theory.arr.enable_ext_polarity", OPT_BOOL, AS_IS, "Check for pure literals during Ext lemma generation."},
    {G_THEORY, "theory.arr.enable_ext_arg", OPT_BOOL, AS_IS, "Enable ext_arg condition for Ext lemma instantiation."},
    {G_THEORY, "theory.arr.enable_witness", OPT_BOOL, AS_IS, "Enable witness set for Ext lemma instantiation."},
#if BRON_MACOS_BUILD
    {G_THEORY, "theory.arr.enable_nonlinear", OPT_BOOL, AS_IS, "Enable nonlinear set for RoW lemma instantiation."},
    {G_THEORY, "theory.arr.enable_nonlinear_strat", OPT_BOOL, AS_IS, "Enable nonlinear-stratification set for RoW lemma instantiation."},
    {G_THEORY, "theory.arr.enable_foreign", OPT_BOOL, AS_IS, "Enable foreign set for Ext lemma instantiation."},
    {G_THEORY, "theory.arr.permanent_lemma_inst", OPT_BOOL, AS_IS, "Set instantiated array lemmas as permanent, they cannot be backtracked."},
#endif
    {G_THEORY, "theory.bv.enabled", OPT_BOOL, AS_IS, "If false, the BV solver will be disabled."},
    {G_THEORY, "theory.bv.delay_propagated_eqs", OPT_BOOL, AS_IS, "If true, equalities propagated by the EUF solver will be given lower priority than other literals when checking satisfiability."},
    {G_THEORY, "theory.bv.eager", OPT_BOOL, AS_IS, "If true, BV atoms will be bit-blasted into the main DPLL solver."},
    {G_THEORY, "theory.bv.bit_blast_mode", OPT_UINT, AS_IS, "Controls the way in which BV constraints are bit-blasted. Possible values are:\n- 0 : bit blast directly in CNF\n- 1 : use intermediate AIG representation and Tseitin CNF conversion\n- 2 : use intermediate AIG representation and CNF conversion with logic syntesis."},
    {G_THEORY, "theory.bv.interpolation_mode", OPT_UINT, AS_IS, "Interpolation technique to use for bit-vectors. Possible values are:\n- 0 : equality substitution + LA(Z) encoding  + bit-level interpolation\n- 1 : LA(Z) encoding + bit-level interpolation\n- 2 : bit-level interpolation only\n- 3 : LA(Z) encoding + equality substitution + bit-level interpolation\n- 4 : equality substitution + bit-level interpolation."},
    {G_THEORY, "theory.bv.proof_simplification", OPT_BOOL, AS_IS, "If true, perform proof simplification before computing interpolants."},
    {G_THEORY, "theory.bv.lazydpll.restart_strategy", OPT_UINT, BV_LAZY_DPLL, nullptr},
    {G_THEORY, "theory.bv.lazydpll.restart_initial", OPT_UINT, BV_LAZY_DPLL, nullptr},
    {G_THEORY, "theory.bv.lazydpll.restart_geometric_factor", OPT_FLOAT, BV_LAZY_DPLL, nullptr},
    {G_THEORY, "theory.bv.lazydpll.branching_random_frequency", OPT_FLOAT, BV_LAZY_DPLL, nullptr},
    {G_THEORY, "theory.bv.lazydpll.branching_initial_phase", OPT_UINT, BV_LAZY_DPLL, nullptr},
    {G_THEORY, "theory.bv.lazydpll.branching_cache_phase", OPT_UINT, BV_LAZY_DPLL, nullptr},
    {G_THEORY, "theory.bv.lazydpll.branching_random_invalidate_phase_cache", OPT_BOOL, BV_LAZY_DPLL, nullptr},
    {G_THEORY, "theory.bv.lazydpll.branching_random_ignore_polarity", OPT_BOOL, BV_LAZY_DPLL, nullptr},
    {G_THEORY, "theory.bv.lazydpll.ghost_filtering", OPT_BOOL, BV_LAZY_DPLL, nullptr},
    {G_THEORY, "theory.bv.lazydpll.glucose_var_activity", OPT_BOOL, BV_LAZY_DPLL, nullptr},
    {G_THEORY, "theory.bv.lazydpll.glucose_learnt_minimization", OPT_BOOL, BV_LAZY_DPLL, nullptr},
    {G_THEORY, "theory.bv.div_by_zero_mode", OPT_UINT, AS_IS, "Select the semantics used for division (and remainder) by zero. Possible values are:\n- 0 : use the semantics commonly implemented by hardware dividers, i.e. (bvudiv a 0) returns INT_MAX and (bvurem a 0) returns a\n- 1 : use an uninterpreted function to leave the result unspecified (this is the semantics mandated by SMT-LIB)."},
    {G_THEORY, "theory.fp.enabled", OPT_BOOL, AS_IS, "If false, the FP solver will be disabled."},
    {G_THEORY, "theory.fp.mode", OPT_UINT, AS_IS, "Select which FP solver to use. Possible values are:\n- 0 : BV encoding with lazy bit-blasting\n- 1 : BV encoding with eager bit-blasting\n- 2 : ACDCL with interval domain."},
    {G_THEORY, "theory.fp.bv_combination_enabled", OPT_BOOL, AS_IS, "If true, enable support for theory combination between FP and BV."},
    {G_THEORY, "theory.fp.bit_blast_mode", OPT_UINT, AS_IS, "Controls the way in which FP constraints are bit-blasted. Possible values are:\n- 0 : bit blast directly in CNF\n- 1 : use intermediate AIG representation and Tseitin CNF conversion\n- 2 : use intermediate AIG representation and CNF conversion with logic syntesis."},
    {G_THEORY, "theory.fp.dpll.restart_strategy", OPT_UINT, FP_DPLL, nullptr},
    {G_THEORY, "theory.fp.dpll.restart_initial", OPT_UINT, FP_DPLL, nullptr},
    {G_THEORY, "theory.fp.dpll.restart_geometric_factor", OPT_FLOAT, FP_DPLL, nullptr},
    {G_THEORY, "theory.fp.dpll.branching_random_frequency", OPT_FLOAT, FP_DPLL, nullptr},
    {G_THEORY, "theory.fp.dpll.branching_initial_phase", OPT_UINT, FP_DPLL, nullptr},
    {G_THEORY, "theory.fp.dpll.branching_cache_phase", OPT_UINT, FP_DPLL, nullptr},
    {G_THEORY, "theory.fp.dpll.branching_random_invalidate_phase_cache", OPT_BOOL, FP_DPLL, nullptr},
    {G_THEORY, "theory.fp.dpll.branching_random_ignore_polarity", OPT_BOOL, FP_DPLL, nullptr},
    {G_THEORY, "theory.fp.dpll.ghost_filtering", OPT_BOOL, FP_DPLL, nullptr},
    {G_THEORY, "theory.fp.dpll.glucose_var_activity", OPT_BOOL, FP_DPLL, nullptr},
    {G_THEORY, "theory.fp.dpll.glucose_learnt_minimization", OPT_BOOL, FP_DPLL, nullptr},
    {G_THEORY, "theory.fp.acdcl_conflict_generalization", OPT_UINT, AS_IS, "Select the kind of conflict generalization to use in the ACDCL-based solver. Possible values are:\n- 0: no conflict analysis or generalization\n- 1: conflict-driven learning and backjumping, but no generalization\n- 2: 1 + cheap conflict generalization\n- 3: 1 + aggressive conflict generalization."},
    {G_THEORY, "theory.fp.interpolation_mode", OPT_UINT, AS_IS, "Select the interpolation mode for the ACDCL-based FP solver. Possible values are:\n- 0: equality inlining + ACDCL-based interpolation with McMillan's algorithm\n- 1: ACDCL-based interpolation with McMillan's algorithm only\n- 2: equality inlining + ACDCL-based interpolation with symmetric algorithm\n- 3: ACDCL-based interpolation with symmetric algorithm only\n- 4: equality inlining + ACDCL-based interpolation with inverse McMillan algorithm\n- 5: ACDCL-based interpolation with inverse McMillan algorithm only."},
    {G_THEORY, "theory.fp.acdcl_single_propagation_limit", OPT_UINT, AS_IS, "Limit on the number of subsequent propagations performed on the same variable in the ACDCL-based solver (0 means unlimited)."},
    {G_THEORY, "theory.fp.acdcl_single_generalization_limit", OPT_UINT, AS_IS, "Limit on the number of generalization attempts performed on a single variable in the ACDCL-based solver (0 means unlimited)."},
    {G_THEORY, "theory.fp.acdcl_generalization_fair", OPT_BOOL, AS_IS, "If true, use a fair strategy for conflict generalization in the ACDCL-based solver."},
    {G_THEORY, "theory.fp.minmax_zero_mode", OPT_UINT, AS_IS, "Select the semantics used for fp.min and fp.max when one argument is +0 and the other is -0. Possible values are:\n- 0 : fp.min returns -0, fp.max returns +0\n- 1 : always return +0\n- 2 : always return the first argument\n- 3 : always return the second argument\n- 4 : use an uninterpreted function to leave the result unspecified, i.e. either +0 or -0 (this is the semantics mandated by SMT-LIB)."},
#if BRON_LINUX_BUILD
    {G_THEORY, "theory.na.enabled", OPT_BOOL, AS_IS, "If false, the NA solver will be disabled."},
    {G_THEORY, "theory.na.permanent_lemmas", OPT_BOOL, AS_IS, "If true, NA lemmas will be learnt permanently."},
    {G_THEORY, "theory.na.eager_lemmas", OPT_BOOL, AS_IS, "If true, use an eager lemma instantiation strategy."},
    {G_THEORY, "theory.na.enable_tangent_lemmas_frontier", OPT_BOOL, AS_IS, "If true, enable frontier heuristic for the generation of tangent lemmas."},
    {G_THEORY, "theory.na.tangent_lemmas_rat_approx", OPT_UINT, AS_IS, "If nonzero, try approximating tangent points with continued fractions of the given order for tangent lemma generation."},
    {G_THEORY, "theory.na.tangent_lemmas_limit", OPT_UINT, AS_IS, "Maximum number of tangent lemmas to generate in a single refinement (0: unlimited)."},
#endif
    // Registered last so that every earlier option keeps its number.
    {G_PREPROCESSOR, "preprocessor.free_input_propagation", OPT_BOOL, AS_IS, "If true, replace the terms that inputs occurring only once leave unconstrained by fresh constants."},
};
// clang-format on

std::string help_text(const OptionRow& row)
{
    // Must come first: only AS_IS rows carry their own text, and the others would pass a null
    // pointer to std::string.
    if (row.form == AS_IS) {
        return row.help;
    }
    const std::string key = row.key;
    // The prefix has to match the start of the key exactly, because only its length is used below
    // to cut the key.
    const std::string prefix = row.form == BV_LAZY_DPLL ? "theory.bv.lazydpll." : "theory.fp.dpll.";
    const std::string tail = row.form == BV_LAZY_DPLL ? " option for the inner DPLL solver used by BV in lazy mode."
                                                      : " option for the inner DPLL solver used by FP.";
    // For theory.fp.dpll.restart_initial the prefix has 16 characters, the rest is
    // restart_initial, and the text reads "dpll.restart_initial" option for the inner DPLL solver
    // used by FP.
    return "\"dpll." + key.substr(prefix.size()) + "\"" + tail;
}

// The values an int or float option may take, where they are limited.
struct Range {
    // Each kind is one-sided or a single exclusion. AT_MOST tests the upper end only, and
    // AT_MOST_UNSIGNED covers both ends with one comparison.
    enum Kind { AT_MOST, AT_MOST_UNSIGNED, AT_LEAST, NOT_ZERO } kind;
    // The limit itself is still allowed: at_most(3) accepts 3. NOT_ZERO does not look at it.
    int bound;

    // Integer form, used for the options whose kind is not OPT_FLOAT. A new kind needs a case here
    // and in text, or it falls into the default branch and behaves like NOT_ZERO.
    bool rejects(int v) const
    {
        switch (kind) {
        case AT_MOST:
            return v > bound;
        case AT_MOST_UNSIGNED:
            // The cast makes negative numbers huge, so with a bound of 2 the value -1 becomes
            // 4294967295 and is refused by the same test as 3.
            return static_cast<unsigned int>(v) > static_cast<unsigned int>(bound);
        case AT_LEAST:
            return v < bound;
        default:
            return v == 0;
        }
    }

    // Float form. It tells AT_MOST from everything else and treats the rest as a lower bound,
    // which fits because the float options use only at_most(1) and at_least(1). Another kind would
    // need its own branch before a float option could use it.
    bool rejects(float v) const
    {
        return kind == AT_MOST ? v > static_cast<float>(bound) : v < static_cast<float>(bound);
    }

    // Wording for the error message, which raise_invalid_value puts in parentheses. It has to
    // agree with what rejects does for the same kind.
    std::string text() const
    {
        switch (kind) {
        case AT_MOST:
            return "at most " + std::to_string(bound);
        case AT_MOST_UNSIGNED:
            return "0 to " + std::to_string(bound);
        case AT_LEAST:
            return "at least " + std::to_string(bound);
        default:
            return "any value other than 0";
        }
    }
};

// Upper limit only, bound included: at_most(2) refuses 3 and higher.
Range at_most(int bound)
{
    return Range{Range::AT_MOST, bound};
}

// Lower limit only, bound included: at_least(1) refuses 0 and negative numbers, and for a float
// option also 0.99.
Range at_least(int bound)
{
    return Range{Range::AT_LEAST, bound};
}

// The range of every option that has one; the float options are the restart
// factors (at least 1) and the random branching frequencies (at most 1).
const Range* range_of(const std::string& key)
{
    // Built once, on the first call, and constant afterwards, so the pointers handed out by
    // range_of stay valid for the rest of the run. A key misspelled here raises no error; the
    // option it was meant for is simply left without a limit.
    static const hsh::HashMap<std::string, Range> ranges = [] {
        hsh::HashMap<std::string, Range> r;
        r["debug.api_call_trace"] = at_most(3);
        r["printer.bv_number_format"] = at_most(2);
        r["printer.fp_number_format"] = at_most(2);
        r["verbosity"] = at_most(2);
#if BRON_MACOS_BUILD
        // 15 = 1 + 2 + 4 + 8, every simplification bit known on this platform.
        r["preprocessor.simplification"] = at_most(15);
#else
        // 31 = 1 + 2 + 4 + 8 + 16. The arithmetic bit 16 exists only in this branch, so the limit
        // has to follow the help text in the option table.
        r["preprocessor.simplification"] = at_most(31);
#endif
        // Zero stays allowed, as it means unlimited.
        r["preprocessor.ite_minimization_call_limit"] = at_least(0);
        r["unsat_core_generation"] = at_most(3);
        // Every seed except 0 is accepted, negative ones included as far as this check goes. The
        // second member only fills the aggregate.
        r["random_seed"] = Range{Range::NOT_ZERO, 0};
        // The main engine and the two inner ones share these six limits. The prefixes end in a dot
        // so that the last part of the name can be appended directly, giving for example
        // theory.fp.dpll.restart_strategy.
        for (const char* prefix : {"dpll.", "theory.bv.lazydpll.", "theory.fp.dpll."}) {
            const std::string p = prefix;
            r[p + "restart_strategy"] = at_most(3);
            // Restart limits below one conflict would restart before every conflict.
            r[p + "restart_geometric_factor"] = at_least(1);
            // With 0 the restart limit would start below one conflict, as described for the factor
            // above.
            r[p + "restart_initial"] = at_least(1);
            // A frequency is a fraction of the case splits, so 1 is the highest meaningful value.
            r[p + "branching_random_frequency"] = at_most(1);
            r[p + "branching_initial_phase"] = at_most(2);
            r[p + "branching_cache_phase"] = at_most(2);
        }
        // The unsigned kind refuses negative modes as well as those above 2, and its message reads
        // "0 to 2".
        r["dpll.preprocessor.mode"] = Range{Range::AT_MOST_UNSIGNED, 2};
        // The value is a period in satisfiability checks (1 for every check, 2 for every other
        // one), so 0 would have no meaning.
        r["dpll.preprocessor.elimination_phase"] = at_least(1);
        r["dpll.interpolation_mode"] = at_most(2);
        r["theory.interface_eq_policy"] = at_most(3);
        r["theory.la.laz_cuts_from_proofs_mode"] = at_most(3);
        r["theory.la.interpolation_mode"] = at_most(2);
        r["theory.euf.dyn_ack"] = at_most(2);
        r["theory.arr.mode"] = at_most(1);
        r["theory.bv.bit_blast_mode"] = at_most(2);
        r["theory.bv.interpolation_mode"] = at_most(4);
        r["theory.bv.div_by_zero_mode"] = at_most(1);
        r["theory.fp.mode"] = at_most(2);
        // Same limit as theory.bv.bit_blast_mode, although update_config stores this one in the Bv
        // section inside Fp.
        r["theory.fp.bit_blast_mode"] = at_most(2);
        r["theory.fp.acdcl_conflict_generalization"] = at_most(3);
        r["theory.fp.interpolation_mode"] = at_most(5);
        r["theory.fp.minmax_zero_mode"] = at_most(4);
        return r;
    }();
    auto it = ranges.find(key);
    // Null means the option is not limited; both callers treat it as nothing to check.
    return it == ranges.end() ? nullptr : &it->second;
}

// The error names the option, the value and what the option takes.
template <typename T>
[[noreturn]] void raise_invalid_value(const std::string& key, T value, const Range& range)
{
    // The value is formatted through a stream so that one template serves both int and float.
    std::ostringstream text;
    text << value;
    OptionParser::error e("invalid value for option " + key, key, text.str(), "");
    // For verbosity set to 5 the message ends in "(at most 2)".
    e << " (" << range.text() << ")";
    throw e;
}

// Refuses a stored value outside the option's range.
template <typename T>
void check_range(const std::string& key, T value)
{
    // Called from two places: set_option, right after the parser took a value, and Applier, when
    // values are moved into a record. The second call catches entries that came from configuration
    // text and never passed through set_option.
    const Range* range = range_of(key);
    // T selects the overload of rejects, so a caller passes an int or a float; a double would fit
    // both equally well and would not compile.
    if (range != nullptr && range->rejects(value)) {
        raise_invalid_value(key, value, *range);
    }
}

} // namespace

// Registers the whole option table with the parser, in table order, under the group headings. The
// constructor does not do this, so it has to be called before set_option can tell which options
// exist and which limits apply to them.
void ConfigurationSetter::initialize_options()
{
    // Forces the heading for the first row. Without it, a table that starts with G_GENERAL would
    // equal the initial group and get no title.
    bool first = true;
    HelpGroup group = G_GENERAL;
    for (const OptionRow& row : option_table) {
        if (first || row.group != group) {
            // The parser keeps a current help group, so the heading must be set before the options
            // that belong to it are added. The last row returns to the preprocessor group after
            // the theory rows and therefore sets that heading a second time.
            parser.set_cur_help_group(group_titles[row.group]);
            group = row.group;
            first = false;
        }
        // help_text builds the sentence for the inner engine options here, so the parser receives
        // a complete text for each row.
        parser.add_option(row.key, row.kind, help_text(row));
    }
}

//-----------------------------------------------------------------------------
// Construction and option values
//-----------------------------------------------------------------------------

ConfigurationSetter::ConfigurationSetter() : parser(BOOL_STYLE_VALUE) {}

ConfigurationSetter::~ConfigurationSetter() = default;

ConfigurationSetter::ConfigEntryPrinter::~ConfigEntryPrinter() = default;

// Gives one option a value at a priority, checks it at once, and removes the filed text entries it
// replaces. Failures are reported by exceptions. When the line-break check or the range check
// fails, the option keeps its former value and the filed entries are left alone.
bool ConfigurationSetter::set_option(const std::string& key, const std::string& value, int priority)
{
    // Configuration text holds one entry per line and loses the blanks around
    // a value, so a string value with a line break or outer blanks would not
    // come back from dump and load as it was.
    OptionType kind = OPT_STR;
    // For a known option this also fills in kind. An unknown key goes on to parse_option, so the
    // parser decides how to treat it.
    const bool known = parser.has_option(key, &kind);
    if (known && kind == OPT_STR && !value.empty() &&
        (value.find_first_of("\r\n") != std::string::npos || std::isspace(static_cast<unsigned char>(value[0])) ||
         std::isspace(static_cast<unsigned char>(value.back())))) {
        // Thrown before the parser is touched, so nothing has to be undone. An empty string passes
        // the test above, since there is no first or last character to look at.
        throw OptionParser::error("bad value for option", key, value, "");
    }
    // The limits are looked up only for registered options, since the check below needs the stored
    // Option to exist.
    const Range* range = known ? range_of(key) : nullptr;
    if (range == nullptr) {
        parser.parse_option(key, value, priority);
    } else {
        // A value out of range is refused here, where the caller gives it,
        // and the option keeps what it held.
        const Option before = *parser.get_option(key);
        // An error raised by the parser itself leaves from here, outside the try block, so the
        // restoring code below handles only a value that was parsed but lies outside its range.
        parser.parse_option(key, value, priority);
        Option* now = parser.get_option(key);
        // Targets for the typed getters below; only the one that fits the kind of the option is
        // filled.
        int i = 0;
        float f = 0.0f;
        try {
            // The value is checked only if the option now holds something at the priority given
            // here. Otherwise what it holds was set at another priority, and blaming the caller's
            // value for it would be wrong.
            if (now->is_set() && now->get_priority() == priority) {
                // The getter has to match the kind. The float options are the restart factors and
                // the random branching frequencies; the other options with a range are integers.
                if (kind == OPT_FLOAT && parser.get_float_option(key, f)) {
                    check_range(key, f);
                } else if (kind != OPT_FLOAT && parser.get_int_option(key, i)) {
                    check_range(key, i);
                }
            }
        } catch (...) {
            *now = before;
            // Rethrows the same exception, so the caller still sees the key, the value and the
            // permitted range.
            throw;
        }
    }
    // The filed text entries this value outranks are replaced by it: a bad
    // one would otherwise fail every later application of the text.
    for (auto it = sections.begin(); it != sections.end(); ++it) {
        // Sections that are not active are searched too, because set_active_config may select one
        // of them later.
        std::vector<OptEntry>& entries = it->second;
        // A smaller number is the stronger priority. A value set with priority 2 removes entries
        // of the same name filed with 2 or 3 and keeps one filed with 1. remove_if only moves the
        // kept entries to the front, and erase then cuts off the rest.
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const OptEntry& e) { return e.name == key && e.priority >= priority; }),
                      entries.end());
    }
    // Reached only on success, so the result is always true; callers learn of a failure through
    // the exception.
    return true;
}

// Only remembers the name. The section is looked up when parse_active_config runs, so it may be
// loaded after this call, and a name without a section adds nothing to the default entries.
void ConfigurationSetter::set_active_config(const std::string& name)
{
    active_config = name;
}

#if BRON_MACOS_BUILD

// Feeds the filed entries to the parser, the default section first and then the active one. An
// exception from the parser ends the pass at the first bad entry, and the entries after it are not
// applied.
void ConfigurationSetter::parse_active_config()
{
    // The empty name is the default section, which applies whichever section is active. The
    // subscript creates it if nothing has been loaded yet, and the loop then has no entries to
    // visit.
    for (const OptEntry& e : sections[std::string()]) {
        parser.parse_option(e.name, e.value, e.priority);
    }
    if (active_config.empty()) {
        return;
    }
    // find is used instead of the subscript so that an unknown name does not create an empty
    // section.
    auto it = sections.find(active_config);
    if (it == sections.end()) {
        return;
    }
    for (const OptEntry& e : it->second) {
        parser.parse_option(e.name, e.value, e.priority);
    }
}

#else

// Every entry is tried; the messages of all that fail are reported together.
void ConfigurationSetter::parse_active_config()
{
    // Holds copies of the messages, since each exception object is gone once its handler ends.
    std::vector<std::string> errors;
    auto apply = [&](const std::vector<OptEntry>& entries) {
        // The try block sits inside the loop, so one bad entry does not keep the following ones
        // from the parser.
        for (const OptEntry& e : entries) {
            try {
                parser.parse_option(e.name, e.value, e.priority);
            } catch (Exception& ex) {
                errors.push_back(ex.what());
            }
        }
    };
    // The default section goes first, then the active one. Both use the same error list, so the
    // final message covers them together.
    apply(sections[std::string()]);
    if (!active_config.empty()) {
        // A name that was never loaded is not an error here; only the default entries apply then.
        auto it = sections.find(active_config);
        if (it != sections.end()) {
            apply(it->second);
        }
    }
    // Without errors nothing is thrown and update_config goes on to fill the record.
    if (errors.empty()) {
        return;
    }
    // The object starts with an empty text and is filled through the stream operator: first the
    // number of errors, then one message to a line.
    warning w("");
    w << errors.size() << " error(s) while parsing " << "the configuration file:";
    for (const std::string& msg : errors) {
        w << "\n" << msg;
    }
    // Thrown only after every entry was tried, so the parser already holds the good values.
    // update_config does not catch it and stops before it writes a field, so a caller that accepts
    // the warning still has no updated record.
    throw w;
}

#endif

//-----------------------------------------------------------------------------
// Applying the options to a record
//-----------------------------------------------------------------------------

namespace {

// Reads option values from the parser into record fields. Each call
// returns whether the option held a value.
class Applier {
public:
    // Keeps a reference to the parser, so an Applier must not outlive it. The type of the field
    // passed to a call selects the overload, and with it the way the option is read and checked.
    explicit Applier(const OptionParser& parser) : parser(parser) {}

    // Booleans have no range, so the parser writes to the field directly.
    bool operator()(const std::string& key, bool& field) const
    {
        return parser.get_bool_option(key, field);
    }

    // Strings are not limited here; set_option already refuses line breaks and outer blanks for
    // values that come through it.
    bool operator()(const std::string& key, std::string& field) const
    {
        return parser.get_str_option(key, field);
    }

    bool operator()(const std::string& key, int& field) const
    {
        // Read into a local first, so an option without a value leaves the field at its default
        // and a value out of range leaves it unchanged as well.
        int v = 0;
        if (!parser.get_int_option(key, v)) {
            return false;
        }
        // Needed although set_option checks too, because entries from configuration text go from
        // load to the parser without a range check. The exception leaves update_config part way,
        // with the fields before this one already written.
        check_range(key, v);
        field = v;
        return true;
    }

    bool operator()(const std::string& key, unsigned int& field) const
    {
        int v = 0;
        // v is an int, so this picks the int overload and the range is tested on the signed value,
        // before the conversion below could turn a negative number into a large positive one.
        if (!(*this)(key, v)) {
            return false;
        }
        field = static_cast<unsigned int>(v);
        return true;
    }

    bool operator()(const std::string& key, double& field) const
    {
        // The parser delivers floats, so the double field gets a widened float: an option value of
        // 0.01 is stored as about 0.00999999978, not as the nearest double.
        float v = 0.0f;
        if (!parser.get_float_option(key, v)) {
            return false;
        }
        // The check runs on the float, the form for which Range has an overload.
        check_range(key, v);
        field = v;
        return true;
    }

    // A comma-separated list of names, not trimmed; "ALL" alone stands for
    // every name and is kept as the empty list.
    bool operator()(const std::string& key, std::vector<std::string>& field) const
    {
        std::string v;
        if (!parser.get_str_option(key, v)) {
            return false;
        }
        // Names are split at commas only, so in "a, b" the second name keeps its leading blank.
        str::Tokenizer names = str::get_tokenizer(v, ",", 0);
        std::vector<std::string> list(names.begin(), names.end());
        // ALL is special only as the sole name; in "ALL,x" it is an ordinary list entry and the
        // list keeps both names.
        if (list.size() == 1 && list[0] == "ALL") {
            list.clear();
        }
        // Replaces the whole list, including the single empty name that a new record starts with.
        field = list;
        return true;
    }

private:
    // Not owned; update_config passes the setter's own parser.
    const OptionParser& parser;
};

// The eleven keys of an inner DPLL engine, in the order they are applied.
void apply_inner_dpll(const Applier& get, const std::string& prefix, Configuration::Dpll& d)
{
    get(prefix + "restart_strategy", d.restart_strategy);
    get(prefix + "restart_geometric_factor", d.restart_geometric_factor);
    get(prefix + "restart_initial", d.restart_initial);
    get(prefix + "branching_random_frequency", d.branching_random_frequency);
    get(prefix + "branching_initial_phase", d.branching_initial_phase);
    get(prefix + "branching_cache_phase", d.branching_cache_phase);
    get(prefix + "branching_random_invalidate_phase_cache", d.branching_random_invalidate_phase_cache);
    get(prefix + "branching_random_ignore_polarity", d.branching_random_ignore_polarity);
    get(prefix + "ghost_filtering", d.ghost_filtering);
    get(prefix + "glucose_var_activity", d.glucose_var_activity);
    get(prefix + "glucose_learnt_minimization", d.glucose_learnt_minimization);
}

} // namespace

// Brings the record up to date with the parser: options that hold a value overwrite their field,
// the others leave what c already had. The order of the reads matters where one option implies
// another setting, since a later read overwrites an earlier one. An exception part way leaves the
// fields read so far changed.
void ConfigurationSetter::update_config(Configuration* c)
{
    // Must run before the reads below, because entries from load reach the parser only here. If it
    // throws, the record has not been touched.
    parse_active_config();

    // One reader for all fields; the int, unsigned and double overloads check the range as they
    // go.
    const Applier get(parser);
    get("debug.api_call_trace", c->api_call_trace);
    get("debug.api_call_trace_filename", c->api_call_trace_filename);
    get("debug.api_call_trace_dump_config", c->api_call_trace_dump_config);
    get("debug.dump_theory_lemmas", c->dump_theory_lemmas);
    get("debug.log_sections", c->log_sections);
    get("debug.solver_enabled", c->solver_enabled);
#if BRON_LINUX_BUILD
    get("debug.term_simplifications", c->term_simplifications);
#endif
    get("printer.bv_number_format", c->printer.bv_number_format);
    get("printer.fp_number_format", c->printer.fp_number_format);
    get("printer.defines_prefix", c->printer.defines_prefix);
    get("printer.model_as_formula", c->printer.model_as_formula);
    get("verbosity", c->verbosity);
    get("proof_generation", c->proof_generation);

    // These come before interpolation and unsat_core_generation on purpose: both of those may
    // switch toplevel_propagation off, and reading that option later would switch it on again.
    Configuration::Preprocessor& pp = c->preprocessor;
    get("preprocessor.toplevel_propagation", pp.toplevel_propagation);
    get("preprocessor.toplevel_propagation_limit", pp.toplevel_propagation_limit);
    get("preprocessor.simplification", pp.simplification);
    get("preprocessor.ite_minimization", pp.ite_minimization);
    get("preprocessor.ite_minimization_call_limit", pp.ite_minimization_call_limit);
    get("preprocessor.interpolation_ite_elimination", pp.interpolation_ite_elimination);
    get("preprocessor.free_input_propagation", pp.free_input_propagation);
    get("preprocessor.partial_nnf_conversion", pp.partial_nnf_conversion);

    // Applies only when the option itself holds true. A record that already had interpolation set,
    // with no such option in the parser, gets no implied settings here.
    if (get("interpolation", c->interpolation) && c->interpolation) {
        // Interpolants are computed from proofs, so this overrides even an explicit
        // proof_generation = false, which was read further up.
        c->proof_generation = true;
        // Overrides the option in the same way, so toplevel facts are not propagated away before
        // solving.
        pp.toplevel_propagation = false;
    }
    get("model_generation", c->model_generation);
    get("bool_model_generation", c->bool_model_generation);
    // Every nonzero mode switches toplevel propagation off. Mode 1 works on proofs and switches
    // them on, mode 2 works on the theory lemmas and has them stored, and mode 3 needs nothing
    // more.
    if (get("unsat_core_generation", c->unsat_core_generation) && c->unsat_core_generation != 0) {
        pp.toplevel_propagation = false;
        if (c->unsat_core_generation == 1) {
            c->proof_generation = true;
        } else if (c->unsat_core_generation == 2) {
            // dpll.store_tlemmas is read after this line, so a value held by that option has the
            // last word.
            c->dpll.store_tlemmas = true;
        }
    }
    get("shallow_incrementality", c->shallow_incrementality);
    get("random_seed", c->random_seed);
    get("allow_bool_function_args", c->allow_bool_function_args);

    // The main engine is read key by key because it has options the inner engines lack, such as
    // model minimization and the clause preprocessor. A setting that all engines should offer must
    // also be added to apply_inner_dpll and dump_inner_dpll.
    Configuration::Dpll& d = c->dpll;
    get("dpll.restart_strategy", d.restart_strategy);
    get("dpll.restart_geometric_factor", d.restart_geometric_factor);
    get("dpll.restart_initial", d.restart_initial);
    get("dpll.store_tlemmas", d.store_tlemmas);
    get("dpll.branching_random_frequency", d.branching_random_frequency);
    get("dpll.branching_initial_phase", d.branching_initial_phase);
    get("dpll.branching_cache_phase", d.branching_cache_phase);
    get("dpll.branching_random_invalidate_phase_cache", d.branching_random_invalidate_phase_cache);
    get("dpll.branching_random_ignore_polarity", d.branching_random_ignore_polarity);
    get("dpll.ghost_filtering", d.ghost_filtering);
    get("dpll.minimize_model", d.minimize_model);
    get("dpll.allsat_minimize_model", d.allsat_minimize_model);
    get("dpll.allsat_allow_duplicates", d.allsat_allow_duplicates);
    get("dpll.pop_btpoint_reset_var_order", d.pop_btpoint_reset_var_order);
    get("dpll.glucose_var_activity", d.glucose_var_activity);
    get("dpll.glucose_learnt_minimization", d.glucose_learnt_minimization);
    get("dpll.preprocessor.mode", d.preprocessor.mode);
    get("dpll.preprocessor.clause_size_limit", d.preprocessor.clause_size_limit);
    get("dpll.preprocessor.elimination_grow_limit", d.preprocessor.elimination_grow_limit);
    get("dpll.preprocessor.subsumption_size_limit", d.preprocessor.subsumption_size_limit);
    get("dpll.preprocessor.elimination_phase", d.preprocessor.elimination_phase);
    get("dpll.preprocessor.elimination_recent_vars_only", d.preprocessor.elimination_recent_vars_only);
    get("dpll.preprocessor.try_reelimination", d.preprocessor.try_reelimination);
    get("dpll.interpolation_mode", d.interpolation_mode);
    get("dpll.proof_simplification", d.proof_simplification);

    // References into the record, so the reads below write straight to c.
    Configuration::Theory& t = c->theory;
    get("theory.eq_propagation", t.eq_propagation);
    get("theory.interface_eq_policy", t.interface_eq_policy);
    get("theory.pairwise_interface_eq", t.pairwise_interface_eq);
    get("theory.interface_eq_batch_size", t.interface_eq_batch_size);
    get("theory.pure_literal_filtering", t.pure_literal_filtering);

    // None of the options in this section implies another, so their order does not matter.
    Configuration::Theory::La& la = t.la;
    get("theory.la.enabled", la.enabled);
    get("theory.la.split_rat_eq", la.split_rat_eq);
    get("theory.la.delay_alien", la.delay_alien);
    get("theory.la.pivoting_greedy_threshold", la.pivoting_greedy_threshold);
    get("theory.la.lazy_expl_threshold", la.lazy_expl_threshold);
    get("theory.la.interpolation_laz_use_floor", la.interpolation_laz_use_floor);
    get("theory.la.pure_equality_filtering", la.pure_equality_filtering);
    get("theory.la.detect_euf_fragment", la.detect_euf_fragment);
    get("theory.la.deduction_enabled", la.deduction_enabled);
    get("theory.la.laz_equality_elimination", la.laz_equality_elimination);
    get("theory.la.laz_internal_branch_and_bound", la.laz_internal_branch_and_bound);
    get("theory.la.laz_internal_branch_and_bound_limit", la.laz_internal_branch_and_bound_limit);
    get("theory.la.laz_cuts_from_proofs_mode", la.laz_cuts_from_proofs_mode);
    get("theory.la.laz_enabled", la.laz_enabled);
    get("theory.la.laz_unit_cube_test", la.laz_unit_cube_test);
    get("theory.la.interpolation_mode", la.interpolation_mode);

    get("theory.euf.enabled", t.euf.enabled);
    get("theory.euf.dyn_ack", t.euf.dyn_ack);
    get("theory.euf.dyn_ack_threshold", t.euf.dyn_ack_threshold);
    get("theory.euf.dyn_ack_limit", t.euf.dyn_ack_limit);

    // The platform decides which fields Arr has, so each branch may read only the options whose
    // fields exist there.
    Configuration::Theory::Arr& arr = t.arr;
#if BRON_MACOS_BUILD
    get("theory.arr.enabled", arr.enabled);
    get("theory.arr.lazy_lemmas", arr.lazy_lemmas);
    get("theory.arr.check_on_approx", arr.check_on_approx);
    get("theory.arr.auto_wr_lemma", arr.auto_wr_lemma);
    get("theory.arr.enable_wr_lemmas", arr.enable_wr_lemmas);
    get("theory.arr.enable_row_lemmas", arr.enable_row_lemmas);
    get("theory.arr.enable_ext_lemmas", arr.enable_ext_lemmas);
    get("theory.arr.max_wr_lemmas", arr.max_wr_lemmas);
    get("theory.arr.max_row_lemmas", arr.max_row_lemmas);
    get("theory.arr.max_ext_lemmas", arr.max_ext_lemmas);
    get("theory.arr.enable_ext_polarity", arr.enable_ext_polarity);
    get("theory.arr.enable_witness", arr.enable_witness);
    get("theory.arr.enable_nonlinear", arr.enable_nonlinear);
    // The stratified variant needs the nonlinear set itself. This has to follow the read of
    // theory.arr.enable_nonlinear, so that an explicit false there is overridden.
    if (get("theory.arr.enable_nonlinear_strat", arr.enable_nonlinear_strat) && arr.enable_nonlinear_strat) {
        arr.enable_nonlinear = true;
    }
    get("theory.arr.enable_foreign", arr.enable_foreign);
    get("theory.arr.permanent_lemma_inst", arr.permanent_lemma_inst);
    get("theory.arr.enable_ext_arg", arr.enable_ext_arg);
    get("theory.arr.mode", arr.mode);
    get("theory.arr.debug_data", arr.debug_data);
    get("theory.arr.debug_lemmas", arr.debug_lemmas);
    get("theory.arr.debug_filename", arr.debug_filename);
#else
    get("theory.arr.enabled", arr.enabled);
    get("theory.arr.lazy_lemmas", arr.lazy_lemmas);
    get("theory.arr.max_ext_lemmas", arr.max_ext_lemmas);
    get("theory.arr.enable_ext_polarity", arr.enable_ext_polarity);
    get("theory.arr.enable_witness", arr.enable_witness);
    get("theory.arr.enable_ext_arg", arr.enable_ext_arg);
    get("theory.arr.mode", arr.mode);
#endif

    // The options of the plain bit-vector solver; the Bv section under Fp is a separate object and
    // is not affected.
    Configuration::Theory::Bv& bv = t.bv;
    get("theory.bv.enabled", bv.enabled);
    get("theory.bv.delay_propagated_eqs", bv.delay_propagated_eqs);
    get("theory.bv.eager", bv.eager);
    get("theory.bv.bit_blast_mode", bv.bit_blast_mode);
    get("theory.bv.interpolation_mode", bv.interpolation_mode);
    get("theory.bv.proof_simplification", bv.proof_simplification);
    // The prefix must end with the dot, since the helper appends the last part of each name to it.
    apply_inner_dpll(get, "theory.bv.lazydpll.", bv.lazydpll);
    get("theory.bv.div_by_zero_mode", bv.div_by_zero_mode);

    // Only the bit_blast_mode and the inner engine of fp.bv can be reached through options; its
    // remaining fields keep the values the record had.
    Configuration::Theory::Fp& fp = t.fp;
    get("theory.fp.enabled", fp.enabled);
    get("theory.fp.mode", fp.mode);
    get("theory.fp.bv_combination_enabled", fp.bv_combination_enabled);
    get("theory.fp.bit_blast_mode", fp.bv.bit_blast_mode);
    // The keys say theory.fp.dpll, but the engine they set lives in the bit-vector layer of the
    // section, at fp.bv.lazydpll.
    apply_inner_dpll(get, "theory.fp.dpll.", fp.bv.lazydpll);
    get("theory.fp.acdcl_conflict_generalization", fp.acdcl_conflict_generalization);
    get("theory.fp.interpolation_mode", fp.interpolation_mode);
    get("theory.fp.acdcl_single_propagation_limit", fp.acdcl_single_propagation_limit);
    get("theory.fp.acdcl_single_generalization_limit", fp.acdcl_single_generalization_limit);
    get("theory.fp.acdcl_generalization_fair", fp.acdcl_generalization_fair);
    get("theory.fp.minmax_zero_mode", fp.minmax_zero_mode);

#if BRON_LINUX_BUILD
    // Na exists on Linux only, in the record as well as in the option table, so this block has to
    // stay under the same condition.
    Configuration::Theory::Na& na = t.na;
    get("theory.na.enabled", na.enabled);
    get("theory.na.permanent_lemmas", na.permanent_lemmas);
    get("theory.na.eager_lemmas", na.eager_lemmas);
    get("theory.na.enable_tangent_lemmas_frontier", na.enable_tangent_lemmas_frontier);
    get("theory.na.tangent_lemmas_rat_approx", na.tangent_lemmas_rat_approx);
    get("theory.na.tangent_lemmas_limit", na.tangent_lemmas_limit);
#endif
}

// Fills target with the settings of base, overlaid with the options that hold a value. base stays
// as it was, provided target is another record.
void ConfigurationSetter::update_config_copy(const Configuration& base, Configuration* target)
{
    // The copy must come first, as it overwrites the whole target and would wipe out the options
    // applied before it. If update_config then throws at the parsing step, target is left as a
    // plain copy of base.
    base.copy_to(target);
    update_config(target);
}

//-----------------------------------------------------------------------------
// Configuration text
//-----------------------------------------------------------------------------

namespace {

// Removes white space at both ends, carriage returns included, so text with Windows line ends
// reads the same. A line of blanks becomes empty, which load uses to skip it.
std::string strip_space(const std::string& s)
{
    return str::strip(s, [](int c) { return std::isspace(c); });
}

// Passes the offending line as the key of the error. load does not undo its work, so the entries
// filed from earlier lines stay in their sections.
[[noreturn]] void bad_format(const std::string& line)
{
    throw OptionParser::error("bad format of configuration file", line, "", "");
}

} // namespace

// Reads configuration text and files each entry under its section, without asking the parser
// whether the name or the value is valid; mistakes in them surface in parse_active_config. Entries
// are appended, so several texts can be loaded one after another with different priorities.
void ConfigurationSetter::load(std::istream& in, int priority)
{
    // Entries before the first header belong to the default section, whose name is the empty
    // string.
    std::vector<OptEntry>* current = &sections[std::string()];
    // The other sections of a header that lists several names. They are held as pointers while new
    // sections are created, so the container must not move its elements when it grows.
    std::vector<std::vector<OptEntry>*> further;
    std::string raw;
    while (std::getline(in, raw)) {
        const std::string line = strip_space(raw);
        // A hash starts a comment only as the first character other than a blank. In "name = a #
        // b" it stays part of the value.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line[0] == '[') {
            // Each header starts afresh; without this, entries of the new section would also go to
            // the extra sections of the header before it.
            further.clear();
            // The line is already stripped, so the bracket must be its very last character; text
            // after the closing bracket is refused.
            if (line.size() < 2 || line[line.size() - 1] != ']') {
                bad_format(line);
            }
            std::string name = strip_space(line.substr(1, line.size() - 2));
            // Refuses "[]" and "[ ]". An empty name would otherwise mean the default section,
            // which has to be written as [default] to be named at all.
            if (name.empty()) {
                bad_format(line);
            }
            if (name == "default") {
                // The default section is stored under the empty string, so [default] lets a text
                // return to it after other sections.
                name.clear();
            }
            // Without a comma there is a single target. further was emptied above, so entries go
            // to this section alone.
            if (name.find(',') == std::string::npos) {
                current = &sections[name];
                continue;
            }
            str::Tokenizer pieces = str::get_tokenizer(name, ",", 0);
            for (auto p = pieces.begin(); p != pieces.end(); ++p) {
                const std::string piece = strip_space(*p);
                // A blank piece, as in "[a, ,b]", fails instead of being filed under the default
                // section.
                if (piece.empty()) {
                    bad_format(line);
                }
                further.push_back(&sections[piece]);
            }
            // The last section becomes current and leaves the list, so that no section receives an
            // entry twice: for [a,b,c] current is c and further holds a and b.
            current = further.back();
            further.pop_back();
            continue;
        }
        str::Tokenizer parts = str::get_tokenizer(line, "=", 1);
        auto p = parts.begin();
        OptEntry entry;
        // The line is not empty here, and the part before the first equals sign is the option
        // name.
        entry.name = strip_space(*p);
        ++p;
        // A line without an equals sign is accepted and files an empty value; whether the option
        // can take one is for the parser to decide.
        entry.value = p != parts.end() ? strip_space(*p) : std::string();
        // All entries of one load share its priority, which set_option later compares with its own
        // when it removes filed entries.
        entry.priority = priority;
        current->push_back(entry);
        // Every section of a list header gets its own copy, so removing or keeping an entry in one
        // does not depend on the others.
        for (std::vector<OptEntry>* s : further) {
            s->push_back(entry);
        }
    }
}

// Files the built-in text through the same path as any other configuration, so it may contain
// comments and section headers too.
void ConfigurationSetter::load_default()
{
    std::stringstream text;
    // Stops at the null pointer that ends the array.
    for (const char* const* s = bron_default_config; *s; ++s) {
        text << *s;
    }
    text.seekg(0);
    // Priority 3 lets any set_option call with priority 3 or a smaller number remove these
    // entries.
    load(text, 3);
}

namespace {

// Writes entries as configuration text.
class ConfigFileEntryPrinter : public ConfigurationSetter::ConfigEntryPrinter {
public:
    // Writes the words itself, so the result does not depend on whether the stream has boolalpha
    // set.
    void operator()(std::ostream& out, const std::string& name, bool value) const override
    {
        out << name << " = " << (value ? "true" : "false") << "\n";
    }
    // Used for modes and limits; negative numbers keep their sign.
    void operator()(std::ostream& out, const std::string& name, int value) const override
    {
        out << name << " = " << value << "\n";
    }
    // Needed beside the int form: an unsigned argument converts equally well to bool, int and
    // double, so the call would be ambiguous without it.
    void operator()(std::ostream& out, const std::string& name, unsigned int value) const override
    {
        out << name << " = " << value << "\n";
    }
    // Uses the precision of the stream, six significant digits unless the caller changed it. A
    // frequency that was read as the float nearest to 0.01 is therefore written as 0.01 again.
    void operator()(std::ostream& out, const std::string& name, double value) const override
    {
        out << name << " = " << value << "\n";
    }
    // Callers must pass a std::string. A bare character pointer would convert to bool first and be
    // written as true or false.
    void operator()(std::ostream& out, const std::string& name, const std::string& value) const override
    {
        // One line per entry: what follows a line break could be read back
        // as an entry of its own, so it is not written.
        out << name << " = " << value.substr(0, value.find_first_of("\r\n")) << "\n";
    }
};

// The eleven keys of an inner DPLL engine, in registration order.
void dump_inner_dpll(std::ostream& out, const ConfigurationSetter::ConfigEntryPrinter& p, const std::string& prefix,
                     const Configuration::Dpll& d)
{
    // The names match those in apply_inner_dpll, though the order differs slightly; reading back
    // does not depend on it, since each key fills one field of its own. A key added to one helper
    // belongs in the other as well.
    p(out, prefix + "restart_strategy", d.restart_strategy);
    p(out, prefix + "restart_initial", d.restart_initial);
    // The doubles go through the double overload, so their written form depends on the printer
    // passed in.
    p(out, prefix + "restart_geometric_factor", d.restart_geometric_factor);
    p(out, prefix + "branching_random_frequency", d.branching_random_frequency);
    p(out, prefix + "branching_initial_phase", d.branching_initial_phase);
    p(out, prefix + "branching_cache_phase", d.branching_cache_phase);
    p(out, prefix + "branching_random_invalidate_phase_cache", d.branching_random_invalidate_phase_cache);
    p(out, prefix + "branching_random_ignore_polarity", d.branching_random_ignore_polarity);
    p(out, prefix + "ghost_filtering", d.ghost_filtering);
    p(out, prefix + "glucose_var_activity", d.glucose_var_activity);
    p(out, prefix + "glucose_learnt_minimization", d.glucose_learnt_minimization);
}

} // namespace

// Writes the record as text that load can read. With a section name the entries come back under
// that section, and with an empty one no header is written, so at the start of a text they fall
// into the default section.
void ConfigurationSetter::dump(const Configuration* c, std::ostream& out, const std::string& section) const
{
    if (!section.empty()) {
        out << "[" << section << "]\n";
    }
    // Stays set on the caller's stream after the call; nothing here restores the former flags.
    out << std::boolalpha;
    // The temporary printer lives until the call returns, which is long enough because the other
    // overload only borrows it.
    dump(c, out, ConfigFileEntryPrinter());
}

// Walks the record in a fixed order and leaves the format to p, so another printer can produce a
// different syntax from the same walk. The type of each field selects the overload of p. Some
// fields that update_config can set are not written, among them log_sections,
// shallow_incrementality and allow_bool_function_args.
void ConfigurationSetter::dump(const Configuration* c, std::ostream& out, const ConfigEntryPrinter& p) const
{
    p(out, "verbosity", c->verbosity);
    // These are the values in effect, not the options as given. A record updated with
    // interpolation = true is written with proof_generation = true and toplevel_propagation =
    // false, even if nobody set those two.
    p(out, "proof_generation", c->proof_generation);
    p(out, "interpolation", c->interpolation);
    p(out, "model_generation", c->model_generation);
    p(out, "bool_model_generation", c->bool_model_generation);
    p(out, "unsat_core_generation", c->unsat_core_generation);
    p(out, "random_seed", c->random_seed);
    p(out, "debug.api_call_trace", c->api_call_trace);
    // Written even when empty, as "name = " with nothing after it, which load reads back as an
    // empty value.
    p(out, "debug.api_call_trace_filename", c->api_call_trace_filename);
    p(out, "debug.api_call_trace_dump_config", c->api_call_trace_dump_config);
    p(out, "debug.dump_theory_lemmas", c->dump_theory_lemmas);
    p(out, "debug.solver_enabled", c->solver_enabled);
    p(out, "printer.bv_number_format", c->printer.bv_number_format);
    p(out, "printer.fp_number_format", c->printer.fp_number_format);
    p(out, "printer.defines_prefix", c->printer.defines_prefix);
    p(out, "printer.model_as_formula", c->printer.model_as_formula);

    // Every key from here on repeats the spelling of the option table; a different spelling would
    // produce an entry that names another option when it is loaded.
    const Configuration::Preprocessor& pp = c->preprocessor;
    p(out, "preprocessor.toplevel_propagation", pp.toplevel_propagation);
    p(out, "preprocessor.toplevel_propagation_limit", pp.toplevel_propagation_limit);
    // Written as the sum of its bits, for example 23 for the default outside macOS.
    p(out, "preprocessor.simplification", pp.simplification);
    p(out, "preprocessor.ite_minimization", pp.ite_minimization);
    p(out, "preprocessor.ite_minimization_call_limit", pp.ite_minimization_call_limit);
    p(out, "preprocessor.interpolation_ite_elimination", pp.interpolation_ite_elimination);
    p(out, "preprocessor.free_input_propagation", pp.free_input_propagation);
    p(out, "preprocessor.partial_nnf_conversion", pp.partial_nnf_conversion);

    // The main engine is written in full, including the settings that dump_inner_dpll leaves out
    // for the inner ones.
    const Configuration::Dpll& d = c->dpll;
    p(out, "dpll.restart_strategy", d.restart_strategy);
    p(out, "dpll.restart_initial", d.restart_initial);
    p(out, "dpll.restart_geometric_factor", d.restart_geometric_factor);
    p(out, "dpll.store_tlemmas", d.store_tlemmas);
    p(out, "dpll.branching_random_frequency", d.branching_random_frequency);
    p(out, "dpll.branching_initial_phase", d.branching_initial_phase);
    p(out, "dpll.branching_cache_phase", d.branching_cache_phase);
    p(out, "dpll.branching_random_invalidate_phase_cache", d.branching_random_invalidate_phase_cache);
    p(out, "dpll.branching_random_ignore_polarity", d.branching_random_ignore_polarity);
    p(out, "dpll.ghost_filtering", d.ghost_filtering);
    p(out, "dpll.minimize_model", d.minimize_model);
    p(out, "dpll.allsat_minimize_model", d.allsat_minimize_model);
    p(out, "dpll.allsat_allow_duplicates", d.allsat_allow_duplicates);
    p(out, "dpll.pop_btpoint_reset_var_order", d.pop_btpoint_reset_var_order);
    p(out, "dpll.glucose_var_activity", d.glucose_var_activity);
    p(out, "dpll.glucose_learnt_minimization", d.glucose_learnt_minimization);
    p(out, "dpll.interpolation_mode", d.interpolation_mode);
    p(out, "dpll.proof_simplification", d.proof_simplification);
    // The nested clause preprocessor belongs to the main engine only as far as options go; the
    // same section inside the inner engines is not written.
    p(out, "dpll.preprocessor.mode", d.preprocessor.mode);
    p(out, "dpll.preprocessor.clause_size_limit", d.preprocessor.clause_size_limit);
    p(out, "dpll.preprocessor.subsumption_size_limit", d.preprocessor.subsumption_size_limit);
    p(out, "dpll.preprocessor.elimination_grow_limit", d.preprocessor.elimination_grow_limit);
    p(out, "dpll.preprocessor.elimination_phase", d.preprocessor.elimination_phase);
    p(out, "dpll.preprocessor.elimination_recent_vars_only", d.preprocessor.elimination_recent_vars_only);
    p(out, "dpll.preprocessor.try_reelimination", d.preprocessor.try_reelimination);

    // The settings that concern the combination of theories come first, followed by one block for
    // each solver.
    const Configuration::Theory& t = c->theory;
    p(out, "theory.eq_propagation", t.eq_propagation);
    p(out, "theory.interface_eq_policy", t.interface_eq_policy);
    p(out, "theory.pairwise_interface_eq", t.pairwise_interface_eq);
    p(out, "theory.interface_eq_batch_size", t.interface_eq_batch_size);
    p(out, "theory.pure_literal_filtering", t.pure_literal_filtering);

    p(out, "theory.euf.enabled", t.euf.enabled);
    p(out, "theory.euf.dyn_ack", t.euf.dyn_ack);
    // The two thresholds here are unsigned and use the unsigned overload, unlike most limits in
    // this record.
    p(out, "theory.euf.dyn_ack_threshold", t.euf.dyn_ack_threshold);
    p(out, "theory.euf.dyn_ack_limit", t.euf.dyn_ack_limit);

    // Covers both the rational and the integer part of the solver; the laz keys belong to the
    // integer part.
    const Configuration::Theory::La& la = t.la;
    p(out, "theory.la.enabled", la.enabled);
    p(out, "theory.la.split_rat_eq", la.split_rat_eq);
    p(out, "theory.la.delay_alien", la.delay_alien);
    p(out, "theory.la.pivoting_greedy_threshold", la.pivoting_greedy_threshold);
    p(out, "theory.la.lazy_expl_threshold", la.lazy_expl_threshold);
    p(out, "theory.la.interpolation_laz_use_floor", la.interpolation_laz_use_floor);
    p(out, "theory.la.pure_equality_filtering", la.pure_equality_filtering);
    p(out, "theory.la.detect_euf_fragment", la.detect_euf_fragment);
    p(out, "theory.la.deduction_enabled", la.deduction_enabled);
    p(out, "theory.la.laz_equality_elimination", la.laz_equality_elimination);
    p(out, "theory.la.laz_internal_branch_and_bound", la.laz_internal_branch_and_bound);
    p(out, "theory.la.laz_internal_branch_and_bound_limit", la.laz_internal_branch_and_bound_limit);
    p(out, "theory.la.laz_cuts_from_proofs_mode", la.laz_cuts_from_proofs_mode);
    p(out, "theory.la.laz_enabled", la.laz_enabled);
    p(out, "theory.la.laz_unit_cube_test", la.laz_unit_cube_test);
    p(out, "theory.la.interpolation_mode", la.interpolation_mode);

    // The plain bit-vector section; the one below the floating-point solvers appears further down
    // under theory.fp keys.
    const Configuration::Theory::Bv& bv = t.bv;
    p(out, "theory.bv.enabled", bv.enabled);
    p(out, "theory.bv.div_by_zero_mode", bv.div_by_zero_mode);
    p(out, "theory.bv.delay_propagated_eqs", bv.delay_propagated_eqs);
    p(out, "theory.bv.eager", bv.eager);
    p(out, "theory.bv.bit_blast_mode", bv.bit_blast_mode);
    p(out, "theory.bv.interpolation_mode", bv.interpolation_mode);
    p(out, "theory.bv.proof_simplification", bv.proof_simplification);
    // Writes the engine under the keys that apply_inner_dpll reads with the same prefix.
    dump_inner_dpll(out, p, "theory.bv.lazydpll.", bv.lazydpll);

    // The keys outside the two macOS blocks exist on every platform, so a text written elsewhere
    // has only names that macOS knows for this section, while the reverse does not hold.
    const Configuration::Theory::Arr& arr = t.arr;
    p(out, "theory.arr.enabled", arr.enabled);
    p(out, "theory.arr.mode", arr.mode);
    p(out, "theory.arr.lazy_lemmas", arr.lazy_lemmas);
#if BRON_MACOS_BUILD
    // Must stay under the same condition as the fields in Arr and the rows in the option table;
    // otherwise this does not compile or writes keys that no option matches.
    p(out, "theory.arr.check_on_approx", arr.check_on_approx);
    p(out, "theory.arr.auto_wr_lemma", arr.auto_wr_lemma);
    p(out, "theory.arr.enable_wr_lemmas", arr.enable_wr_lemmas);
    p(out, "theory.arr.enable_row_lemmas", arr.enable_row_lemmas);
    p(out, "theory.arr.enable_ext_lemmas", arr.enable_ext_lemmas);
    p(out, "theory.arr.max_wr_lemmas", arr.max_wr_lemmas);
    p(out, "theory.arr.max_row_lemmas", arr.max_row_lemmas);
#endif
    p(out, "theory.arr.max_ext_lemmas", arr.max_ext_lemmas);
    p(out, "theory.arr.enable_ext_polarity", arr.enable_ext_polarity);
    p(out, "theory.arr.enable_ext_arg", arr.enable_ext_arg);
    p(out, "theory.arr.enable_witness", arr.enable_witness);
#if BRON_MACOS_BUILD
    p(out, "theory.arr.enable_nonlinear", arr.enable_nonlinear);
    p(out, "theory.arr.enable_nonlinear_strat", arr.enable_nonlinear_strat);
    p(out, "theory.arr.enable_foreign", arr.enable_foreign);
    p(out, "theory.arr.permanent_lemma_inst", arr.permanent_lemma_inst);
#endif

    // Mixes fields of the section itself with fields of its bit-vector layer, all under theory.fp
    // keys.
    const Configuration::Theory::Fp& fp = t.fp;
    p(out, "theory.fp.enabled", fp.enabled);
    p(out, "theory.fp.minmax_zero_mode", fp.minmax_zero_mode);
    p(out, "theory.fp.mode", fp.mode);
    p(out, "theory.fp.bv_combination_enabled", fp.bv_combination_enabled);
    // Taken from the nested Bv section, the same place where update_config stores this option.
    p(out, "theory.fp.bit_blast_mode", fp.bv.bit_blast_mode);
    // The key prefix is theory.fp.dpll, while the engine is the lazydpll of the nested section.
    dump_inner_dpll(out, p, "theory.fp.dpll.", fp.bv.lazydpll);
    p(out, "theory.fp.acdcl_conflict_generalization", fp.acdcl_conflict_generalization);
    p(out, "theory.fp.interpolation_mode", fp.interpolation_mode);
    p(out, "theory.fp.acdcl_single_propagation_limit", fp.acdcl_single_propagation_limit);
    p(out, "theory.fp.acdcl_single_generalization_limit", fp.acdcl_single_generalization_limit);
    p(out, "theory.fp.acdcl_generalization_fair", fp.acdcl_generalization_fair);

#if BRON_LINUX_BUILD
    // Linux only, like the section itself, so a text written on Linux holds keys that the option
    // tables of other platforms do not list.
    const Configuration::Theory::Na& na = t.na;
    p(out, "theory.na.enabled", na.enabled);
    p(out, "theory.na.permanent_lemmas", na.permanent_lemmas);
    p(out, "theory.na.eager_lemmas", na.eager_lemmas);
    p(out, "theory.na.enable_tangent_lemmas_frontier", na.enable_tangent_lemmas_frontier);
    p(out, "theory.na.tangent_lemmas_rat_approx", na.tangent_lemmas_rat_approx);
    p(out, "theory.na.tangent_lemmas_limit", na.tangent_lemmas_limit);
#endif
    // The API tracers write the dump into their trace files and count on it being out.
    out.flush();
}

} // namespace bron
