#ifndef BRON_FOUNDATION_CONFIGURATION_H
#define BRON_FOUNDATION_CONFIGURATION_H

#include <cstdint>
#include <string>
#include <vector>

namespace bron {

// The typed record of the solver settings (the sections the DPLL engine
// reads; the option layer fills them).
struct Configuration {
    struct Dpll {
        struct Preprocessor {
            std::int32_t mode = 0;
            std::int32_t clause_size_limit = 20;
            std::int32_t subsumption_size_limit = 1000;
            std::int32_t elimination_grow_limit = 0;
            std::int32_t elimination_phase = 1;
            bool elimination_recent_vars_only = false;
            bool try_reelimination = true;
            Dpll* parent = nullptr;
        };

        explicit Dpll(Configuration* parent = nullptr) : parent(parent) { preprocessor.parent = this; }
        Dpll(Dpll const& other) { other.copy_to(this); }
        Dpll& operator=(Dpll const& other)
        {
            other.copy_to(this);
            return *this;
        }
        void copy_to(Dpll* target) const
        {
            if (target == this) {
                return;
            }
            target->var_decay = var_decay;
            target->clause_decay = clause_decay;
            target->branching_random_frequency = branching_random_frequency;
            target->restart_strategy = restart_strategy;
            target->restart_initial = restart_initial;
            target->restart_geometric_factor = restart_geometric_factor;
            target->restart_agility_decay = restart_agility_decay;
            target->restart_agility_high = restart_agility_high;
            target->restart_agility_low = restart_agility_low;
            target->reduce_db_activity_factor = reduce_db_activity_factor;
            target->deep_learnt_minimization = deep_learnt_minimization;
            target->remove_satisfied = remove_satisfied;
            target->store_tlemmas = store_tlemmas;
            target->branching_initial_phase = branching_initial_phase;
            target->branching_cache_phase = branching_cache_phase;
            target->branching_random_invalidate_phase_cache = branching_random_invalidate_phase_cache;
            target->branching_random_ignore_polarity = branching_random_ignore_polarity;
            target->ghost_filtering = ghost_filtering;
            target->minimize_model = minimize_model;
            target->allsat_minimize_model = allsat_minimize_model;
            target->pop_btpoint_reset_var_order = pop_btpoint_reset_var_order;
            target->glucose_var_activity = glucose_var_activity;
            target->glucose_learnt_minimization = glucose_learnt_minimization;
            target->interpolation_mode = interpolation_mode;
            target->proof_simplification = proof_simplification;
            target->allsat_allow_duplicates = allsat_allow_duplicates;
            target->preprocessor = preprocessor;
            target->preprocessor.parent = target;
            target->parent = parent;
        }

        double var_decay = 1 / 0.95;
        double clause_decay = 1 / 0.999;
        double branching_random_frequency = 0.001;
        std::int32_t restart_strategy = 0;
        std::int32_t restart_initial = 200;
        double restart_geometric_factor = 1.5;
        double restart_agility_decay = 0.9999;
        double restart_agility_high = 0.2;
        double restart_agility_low = 0.15;
        double reduce_db_activity_factor = 1.6;
        bool deep_learnt_minimization = true;
        bool remove_satisfied = true;
        bool store_tlemmas = false;
        std::int32_t branching_initial_phase = 0;
        std::int32_t branching_cache_phase = 2;
        bool branching_random_invalidate_phase_cache = false;
        bool branching_random_ignore_polarity = true;
        bool ghost_filtering = false;
        bool minimize_model = false;
        bool allsat_minimize_model = false;
        bool pop_btpoint_reset_var_order = true;
        bool glucose_var_activity = false;
        bool glucose_learnt_minimization = false;
        std::int32_t interpolation_mode = 0;
        bool proof_simplification = false;
        bool allsat_allow_duplicates = false;
        Preprocessor preprocessor;
        Configuration* parent;
    };

    Configuration() : dpll(this) {}
    Configuration(Configuration const& other) : Configuration() { *this = other; }
    Configuration& operator=(Configuration const& other)
    {
        verbosity = other.verbosity;
        proof_generation = other.proof_generation;
        interpolation = other.interpolation;
        model_generation = other.model_generation;
        bool_model_generation = other.bool_model_generation;
        allow_bool_function_args = other.allow_bool_function_args;
        unsat_core_generation = other.unsat_core_generation;
        shallow_incrementality = other.shallow_incrementality;
        random_seed = other.random_seed;
        other.dpll.copy_to(&dpll);
        dpll.parent = this;
        return *this;
    }

    std::uint32_t verbosity = 0;
    bool proof_generation = false;
    bool interpolation = false;
    bool model_generation = false;
    bool bool_model_generation = false;
    bool allow_bool_function_args = false;
    std::int32_t unsat_core_generation = 0;
    bool shallow_incrementality = false;
    std::int32_t random_seed = 91648253;
    Dpll dpll;
};

} // namespace bron

#endif
