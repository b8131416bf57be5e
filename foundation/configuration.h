/*
 * Declares one record that holds all solver settings as plain typed fields, grouped into nested
 * sections for the preprocessor, the DPLL engine, the theories and the printer. Code that is
 * handed a single section can climb through parent: a solver section leads to Theory, and Theory
 * leads to the whole record. The same Dpll type serves the main engine and the inner engines
 * inside the Bv sections, and Fp carries a Bv section of its own, so equal field names can exist
 * several times with separate values. Some fields exist on one platform only.
 */
#ifndef BRON_FOUNDATION_CONFIGURATION_H
#define BRON_FOUNDATION_CONFIGURATION_H

#include <string>
#include <vector>

namespace bron {

// The typed record of every solver setting. Each component is handed its
// own section and reaches settings outside it through the back-pointers.
// Copying (copy_to, the copy constructor, assignment) points every
// back-pointer of the copy into the copy.
class Configuration {
public:
    // Settings of the formula-level preprocessing; Dpll::Preprocessor is a different type for the
    // clause level.
    struct Preprocessor {
        explicit Preprocessor(Configuration* parent);

        bool toplevel_propagation;
        // Number of iterations, where 0 means unlimited.
        int toplevel_propagation_limit;
        int simplification; // bit set: 1 term-ITE, 2 BV, 4 arrays, 8 global (, 16 arithmetic)
        bool free_input_propagation;
        bool ite_minimization;
        // Number of calls, where 0 means unlimited; the option refuses negative values.
        int ite_minimization_call_limit;
        bool interpolation_ite_elimination;
        bool partial_nnf_conversion;
        Configuration* parent;
    };

    // Settings of one DPLL engine. A record holds three of these: dpll, theory.bv.lazydpll and
    // theory.fp.bv.lazydpll.
    struct Dpll {
        struct Preprocessor {
            explicit Preprocessor(Dpll* parent);

            int mode;
            int clause_size_limit;
            int subsumption_size_limit;
            int elimination_grow_limit;
            int elimination_phase;
            bool elimination_recent_vars_only;
            bool try_reelimination;
            // Points at the engine that contains this section, not at the record; the record is
            // one step further, through Dpll::parent.
            Dpll* parent;
        };

        explicit Dpll(Configuration* parent);

        // Copies every value (the preprocessor's too); the target keeps its
        // own parent.
        void copy_to(Dpll* target) const;

        // Stored as the reciprocal of the decay, 1 / 0.95 by default; clause_decay follows the
        // same convention with 1 / 0.999.
        double var_decay;
        double clause_decay;
        double branching_random_frequency;
        int restart_strategy;
        // A count of conflicts, or the Luby unit when that restart strategy is chosen. The option
        // refuses values below 1.
        int restart_initial;
        double restart_geometric_factor;
        double restart_agility_decay;
        double restart_agility_high;
        double restart_agility_low;
        double reduce_db_activity_factor;
        bool deep_learnt_minimization;
        bool remove_satisfied;
        bool store_tlemmas;
        int branching_initial_phase;
        int branching_cache_phase;
        bool branching_random_invalidate_phase_cache;
        bool branching_random_ignore_polarity;
        bool ghost_filtering;
        bool minimize_model;
        bool allsat_minimize_model;
        bool pop_btpoint_reset_var_order;
        bool glucose_var_activity;
        bool glucose_learnt_minimization;
        int interpolation_mode;
        bool proof_simplification;
        bool allsat_allow_duplicates;
        Preprocessor preprocessor;
        Configuration* parent; // always the whole record
    };

    struct Theory {
        struct Euf {
            explicit Euf(Theory* parent);

            bool enabled;
            bool accept_all_atoms;
            int dyn_ack;
            unsigned int dyn_ack_threshold;
            unsigned int dyn_ack_limit;
            Theory* parent;
        };

        struct La {
            explicit La(Theory* parent);

            bool enabled;
            unsigned int lazy_expl_threshold;
            bool split_rat_eq;
            bool delay_alien;
            int pivoting_greedy_threshold;
            int interpolation_mode;
            bool interpolation_laz_use_floor;
            bool pure_equality_filtering;
            bool detect_euf_fragment;
            bool deduction_enabled;
            bool laz_equality_elimination;
            bool laz_internal_branch_and_bound;
            int laz_internal_branch_and_bound_limit;
            int laz_cuts_from_proofs_mode;
            bool laz_enabled;
            bool laz_unit_cube_test;
            Theory* parent;
        };

        // The fields depend on the platform, so code that touches the lemma switches beyond the
        // common seven settings must sit under the same condition.
        struct Arr {
            explicit Arr(Theory* parent);

#if BRON_MACOS_BUILD
            bool enabled;
            int mode;
            bool lazy_lemmas;
            bool check_on_approx;
            bool auto_wr_lemma;
            bool enable_wr_lemmas;
            bool enable_row_lemmas;
            bool enable_ext_lemmas;
            int max_wr_lemmas;
            int max_row_lemmas;
            int max_ext_lemmas;
            bool enable_ext_polarity;
            bool enable_ext_arg;
            bool enable_witness;
            bool enable_nonlinear;
            bool enable_nonlinear_strat;
            bool enable_foreign;
            bool permanent_lemma_inst;
            // Empty by default; the only string among the solver sections.
            std::string debug_filename;
            bool debug_data;
            bool debug_lemmas;
#else
            bool enabled;
            int mode;
            bool lazy_lemmas;
            int max_ext_lemmas;
            bool enable_ext_polarity;
            bool enable_ext_arg;
            bool enable_witness;
#endif
            Theory* parent;
        };

        struct Bv {
            explicit Bv(Theory* parent);

            bool enabled;
            bool delay_propagated_eqs;
            bool eager;
            int bit_blast_mode;
            int interpolation_mode;
            int div_by_zero_mode;
            bool proof_simplification;
            Dpll lazydpll; // inner engine of the lazy solver
            Theory* parent;
        };

        struct Fp {
            explicit Fp(Theory* parent);

            bool enabled;
            int mode;
            bool bv_combination_enabled;
            int acdcl_conflict_generalization;
            int interpolation_mode;
            int acdcl_single_propagation_limit;
            int acdcl_single_generalization_limit;
            bool acdcl_generalization_fair;
            int minmax_zero_mode;
            // Separate from Theory::bv, with its own bit_blast_mode and inner engine, which the
            // theory.fp.bit_blast_mode and theory.fp.dpll options fill. Its parent is the Theory,
            // not this section.
            Bv bv; // the bit-vector layer under the FP solvers
            Theory* parent;
        };

#if BRON_LINUX_BUILD
        struct Na {
            explicit Na(Theory* parent);

            bool enabled;
            bool permanent_lemmas;
            bool eager_lemmas;
            bool enable_tangent_lemmas_frontier;
            int tangent_lemmas_rat_approx;
            int tangent_lemmas_limit;
            Theory* parent;
        };
#endif

        explicit Theory(Configuration* parent);

        int interface_eq_policy;
        bool pairwise_interface_eq;
        bool eq_propagation;
        bool pure_literal_filtering;
        int interface_eq_batch_size;
        // Must stay declared before the solver sections: members are initialized in declaration
        // order, and the Bv constructor reads this pointer to find the record.
        Configuration* parent;
        Euf euf;
        La la;
        Arr arr;
        Bv bv;
        Fp fp;
#if BRON_LINUX_BUILD
        Na na;
#endif
    };

    // Has no back-pointer, so plain assignment copies it completely.
    struct Printer {
        Printer();

        int bv_number_format;
        int fp_number_format;
        std::string defines_prefix;
        bool model_as_formula;
    };

    Configuration();
    Configuration(const Configuration& other);
    Configuration& operator=(const Configuration& other);
    ~Configuration();

    // Overwrites everything in target, which must be a constructed record; copying onto itself
    // does nothing.
    void copy_to(Configuration* target) const;

    unsigned int verbosity;
    bool proof_generation;
    bool interpolation;
    bool model_generation;
    bool bool_model_generation;
    bool allow_bool_function_args;
    // 0 is off. When ConfigurationSetter applies a nonzero value it also turns toplevel
    // propagation off, and the values 1 and 2 switch on proof_generation and dpll.store_tlemmas
    // respectively.
    int unsat_core_generation;
    bool shallow_incrementality;
    // The option refuses 0 as a seed.
    int random_seed;
    int api_call_trace;
    std::string api_call_trace_filename;
    bool api_call_trace_dump_config;
    bool dump_theory_lemmas;
    // An empty list stands for every name; the option value ALL is stored that way.
    std::vector<std::string> log_sections;
    bool solver_enabled;
#if BRON_LINUX_BUILD
    bool term_simplifications;
#endif
    Preprocessor preprocessor;
    Dpll dpll;
    Theory theory;
    Printer printer;
};

} // namespace bron

#endif
