// The integer layer over the LA solver's simplex: after a satisfiable simplex
// check it tests the assignment for integrality, eliminates the integer
// equalities (a Diophantine system), substitutes them into the other bounds
// and tightens those by the gcd, and otherwise hands a branch-and-bound or
// cuts-from-proofs lemma back to the search. The LA solver drives it through
// the integer-layer seam.
#ifndef BRON_THEORIES_LAZ_LAZ_SOLVER_H
#define BRON_THEORIES_LAZ_LAZ_SOLVER_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/configuration.h"
#include "foundation/hashtable.h"
#include "foundation/logger.h"
#include "theories/la/constraint_mapper.h"
#include "theories/la/integer_layer.h"
#include "theories/la/linear_term.h"
#include "theories/la/linear_term_mapper.h"
#include "theories/la/simplex.h"
#include "theories/laz/diophantine_system.h"
#include "theories/laz/fresh_vars.h"
#include "theories/laz/laz_equation.h"

namespace bron {
namespace laz {

// Calls f(id, position) for each position of s's constraint stack, bottom
// first, until f answers false; an equality's two entries are one position.
template <typename F>
void for_each_stack_position(const la::Solver* s, F f);

// Integer variables for model mutation: problem integers and the equality
// system's fresh variables, but not what the system eliminated.
struct IntVarTest {
    TermManager* tm;
    la::LinearTermMapper* mapper;
    const DiophantineSystem* dioph;
    // Whether v counts as an integer variable.
    bool operator()(int v) const;
};

class Solver : public la::IntegerLayer, public la::VarReleaseListener {
public:
    // One open decision of the internal branch and bound; a side's id is
    // negated once that side was taken or skipped.
    struct BBFrame {
        int branch_var = 0;
        int left = 0;
        int right = 0;
        hsh::HashSet<int> conflict_set;
        // Adds every id of s to the frame's conflict.
        template <typename Set>
        void update_conflict(const Set& s)
        {
            for (int id : s) {
                conflict_set.insert(id);
            }
        }
    };
    // How well branching on a variable went: non-integral variables left after its branches.
    struct BBVarScore {
        uint64_t sum = 0;
        uint64_t count = 0;
        // -sum/count, 0 before any branch; higher is better.
        double operator()() const
        {
            return count == 0 ? 0.0 : -static_cast<double>(sum) / static_cast<double>(count);
        }
    };
    // Hash and equality of integer equations (an absent constant counts as 0).
    struct Equation_hash_eq {
        uint64_t operator()(const Equation& e) const;
        bool operator()(const Equation& a, const Equation& b) const;
    };

    // A layer over the simplex, its term mapper and its constraint mapper (none
    // owned); it listens to the term mapper's released numbers.
    Solver(Configuration::Theory::La* config, TermManager* tm, Logger* logger, la::Solver* solver,
           la::LinearTermMapper* mapper, la::ConstraintMapper* cmapper);
    Solver(const Solver&) = delete;
    Solver& operator=(const Solver&) = delete;
    // Releases the pending proof, the cached equations and the fresh-variable
    // provider; stops listening to the mapper.
    ~Solver() override;

    // Replaces the logger (not owned).
    void set_logger(Logger* l) override { logger = l; }
    // Stores the test and hands it to the equality system.
    void set_termination_test(const TerminationTest* test) override;
    // A push makes any earlier integral answer stale.
    void notify_pushed_constraint(int id) override;
    // Follows one pop of the simplex's constraint stack.
    void pop_constraint(int id) override;
    // Forgets everything cached for a retracted constraint id.
    void retract_constraint(int id) override;
    // Drops the equality systems holding fresh variables from v upward, and
    // what was derived through them; the free numbers from v go too.
    void vars_released(int v) override;
    // Drops the split records made under points deeper than depth, and on a
    // pop the split counts.
    void set_backtrack_depth(std::size_t depth) override;
    // linear_terms[id] := a copy of t.
    void set_linear_term(int id, const la::LinearTerm& t) override;
    // The caller's integrality test, answering from the simplex's flags when it can.
    bool model_is_integral() override;
    // Whether a constraint on the stack holds both a substituted and a non-integer variable.
    bool substitution_meets_non_integer();
    // The integrality test proper; the partial one (full false) passes substituted variables.
    bool model_is_integral(bool full);
    // Whether the model of model_state keeps every active disequality over
    // integers off its excluded value; else the state goes back to 0 and
    // violated_diseq names one it meets.
    bool keeps_int_disequalities();
    // Equality elimination; false when it stored a conflict.
    bool check_equalities() override;
    // Eliminates the non-integer variables of the equalities on the stack and
    // tests the integer combinations that remain together with the integer
    // equalities; false when it stored a conflict.
    bool check_mixed_equalities();
    // 0 an integral model was found, 1 a conflict is stored, 2 undecided.
    int check_substitute_equalities(const hsh::HashSet<TheoryLit>& skip, bool full) override;
    // Leaves a lemma pending unless the model is integral up to substitutions; always true.
    bool branch_and_bound(const hsh::HashSet<TheoryLit>& literals, itp::AtomClassifier* classifier) override;
    // Swaps the pending lemma into out; false when none.
    bool get_branch_and_bound_clause(std::vector<const Term_*>& out, bool& extended) override;
    // Swaps the last conflict's ids into out; false when none.
    bool get_conflict(std::vector<int>& out) override;
    // The proof of that conflict (the reference goes to the caller).
    proof::Proof* get_conflict_proof() override;
    // A LaZBBLemma over the lemma's literals.
    proof::Proof* make_branch_and_bound_proof(TheoryLit a, TheoryLit b, TheoryLit c) override;
    // Prepares the values of interface terms for theory combination.
    void build_abstract_model(const hsh::HashSet<const Term_*>& terms) override;
    // Whether both have the same abstract value; false when either has none.
    bool equal_in_model(int a, int b) override;
    // A variable's delta-rational value, added to out; false when none.
    bool get_abstract_model_value(int v, la::DNumber* out) override;
    // The rational model keeping eqs false.
    void build_model(const std::vector<la::Equation>& eqs) override;
    // A variable's model value, added to out; false when none.
    bool get_model_value(int v, QNumber* out) override;
    // Appends the eight counters.
    void get_stats(std::vector<std::pair<std::string, std::string>>& stats) override;

    // The term an LA variable stands for (a slack's polynomial as a sum), null when none.
    const Term_* get_term_for_var(int v);
    // Records the constraint ids of a new cut atom, both polarities.
    void mark_extended_bb_constraint(const Term_* atom);
    // Records the constraint ids of a split atom, both polarities, until the
    // point it was made under pops.
    void mark_split_atom(const Term_* atom);
    // The constraint's integer equation (owned by the cache), null when it has none.
    Equation* get_equation(int id);
    // Whether the form is exactly 0 under s's values (its rational part only
    // when up_to_delta).
    static bool eval_to_zero(la::Solver* s, const Equation& e, bool up_to_delta = false);
    // Whether the constraint is over integers only.
    bool constr_is_int(int id);
    // Finds the constraints tight at s's assignment.
    void identify_defining_constraints(la::Solver* s);
    // Moves e, a constraint's integer form, onto the bound d that the
    // equalities rewrote and rounded it to, where d names their fresh
    // variables; false when d no longer matches e.
    bool tighten_to_derived_bound(int d, Equation* e);
    // Whether the defining constraints have no common integer solution.
    bool defining_constraints_infeasible();
    // Combines the certificate and judges its coefficients against alpha.
    bool good_unsat_proof();
    // The split t <= k or k + 1 <= t of the certificate.
    void build_branch_and_bound_clause_from_unsat_proof();
    // Whether q is an inequality over integers with an atom, which the split below can take.
    bool is_splittable_inequality(int q);
    // Whether the certificate of good_unsat_proof uses such an inequality.
    bool proof_has_splittable_inequality();
    // The split of one tight inequality into its equality and its strict part; false when none is tight.
    bool build_branch_and_bound_clause_from_defining_constraint();
    // The split f <= k - 1, f = k or k + 1 <= f of an integer form that two
    // derived bounds of the last substitution pin to k; false when none is
    // left to split.
    bool build_branch_and_bound_clause_from_pinned_bounds(itp::AtomClassifier* classifier);
    // A slack over integers with integer coefficients whose value is not
    // integral and whose simplex bounds are finite on both sides (the
    // narrowest), 0 when none.
    int bounded_nonintegral_form();
    // The split x <= floor(v) or floor(v) + 1 <= x of a non-integral variable.
    void build_branch_and_bound_clause_from_var();
    // The split a = b, a < b or b < a of the violated disequality not (a = b).
    void build_branch_and_bound_clause_from_disequality();
    // Rewrites a simplex proof so that hypotheses on derived bounds become tightening nodes.
    proof::Proof* get_tightening_proof(proof::Proof* root);
    // The node limit of the internal branch and bound (the option's 1 scales with the problem).
    int internal_bb_limit() const;
    // The internal branch and bound: 1 or 2 an integral model, -1 a conflict, 0 no answer.
    int internal_bb(const hsh::HashSet<TheoryLit>& skip, int limit);
    // Builds the private problem: 2 search, 1 infeasible (conflict set), 0 the unit cube gave a model.
    int internal_bb_init(const hsh::HashSet<TheoryLit>& skip);
    // Tells the copies of t tightened by half its coefficients' absolute sum (n is not used).
    void internal_bb_push_cube_constraints(int n, const la::LinearTerm& t, bool is_int);
    // Gives back the run's constraint ids, last first, and its proofs.
    void internal_bb_deinit();
    // Pushes a new frame; false when there is nothing to branch on.
    bool internal_bb_branch(bool use_unsat_proof);
    // The variable to branch on, 0 for none.
    int internal_bb_pick_variable();
    // Fills nonint_vars from the private model; whether it stayed empty.
    bool internal_bb_model_is_integral();
    // Whether the private solver's value under var is var's.
    bool owns_bb_value(int var) const;
    // A private model value (rounded for the unit-cube model), added to out; false when none.
    bool internal_bb_get_value(int var, QNumber* out);
    // The same as a delta-rational; false for variables the set-up eliminated.
    bool internal_bb_get_abstract_value(int var, la::DNumber* out);
    // Whether var suits branching (no artificial variable in its definition).
    bool var_is_good_for_bb(int var) const;
    // Whether every other variable of var's definition is a plain integer variable.
    bool equation_is_good_for_bb(int var) const;
    // One draw of the 48-bit generator.
    uint32_t random_draw();

    Configuration::Theory::La* config;
    TermManager* tm;
    Logger* logger;
    la::Solver* solver;
    la::LinearTermMapper* mapper;
    la::ConstraintMapper* cmapper;
    FreshVarProvider* fresh_vars;
    const TerminationTest* termination_test = nullptr;
    bool proof_generation;
    proof::Proof* conflict_proof = nullptr;
    bool conflict_proof_set = false;
    std::vector<int> nonint_vars;
    // An integer disequality the last integrality test found on its excluded value (0 none).
    int violated_diseq = 0;
    std::vector<int> candidate_eqs;
    hsh::HashMap<int, Equation*> equation_cache;
    hsh::HashMap<int, Equation*> defining;
    // The defining forms of constraints over non-integer variables, as the mixed rows reduce them.
    hsh::HashMap<int, Equation> reduced_defining;
    QNumber alpha;
    DiophantineSystem dioph;
    int model_state = 0;
    // The constraint stack under which the internal branch and bound last found
    // its model, and the state of that model once combination has seen it
    // (0 before): a complete check under the same stack keeps that model, as
    // searching again could give another one that combination never saw.
    std::vector<std::pair<int, int>> bb_model_stack;
    int combined_model_state = 0;
    // The variable counter when that model was found: a later variable may
    // have a number the run's private slacks had.
    int bb_model_next_var = 0;
    bool equalities_changed = false;
    int subst_mark = -1;
    int cut_countdown = 1;
    int cut_period = 2;
    DiophantineSystem cut_dioph;
    // An equality over some non-integer variable, reduced by the rows before it
    // (stack order) and carrying label -id per source with its multiplier;
    // pivot is the non-integer variable it eliminates, 0 when none is left
    // and the row is an integer combination.
    struct MixedRow {
        int id;
        int pivot;
        Equation row;
    };
    std::vector<MixedRow> mixed_rows;
    DiophantineSystem mixed_dioph;
    // The equalities (integer ones, then the combinations' ids) of the last
    // test that found a solution.
    std::vector<int> mixed_checked;
    // Whether mixed_dioph holds that solution for the stack as it is now: a
    // bound reduced by the mixed rows, or one over integers that dioph leaves
    // alone, is then tightened through it, since the combinations constrain
    // the integers beyond the integer equalities.
    bool mixed_system_current = false;
    // The derived bounds made through mixed_dioph: their fresh variables are
    // not the equality system's, so the internal branch and bound keeps the
    // constraints they came from.
    hsh::HashSet<int> mixed_derived;
    std::vector<int> cut_proof_ids;
    Equation cut_equation;
    QNumber cut_gcd;
    std::vector<const Term_*> bb_clause;
    bool bb_clause_extended = false;
    hsh::HashSet<int> bb_atom_constraints;
    hsh::HashSet<int> cut_atom_constraints;
    std::vector<int> conflict;
    std::vector<QNumber> conflict_coeffs;
    hsh::HashMap<QNumber, const Term_*, Hasher<QNumber>> number_terms;
    hsh::HashMap<int, la::LinearTerm> linear_terms;
    hsh::HashMap<int, int> subst_constraints;
    hsh::HashMap<int, std::vector<int>> subst_sources;
    std::vector<int> derived_bounds;
    // Constraints (with their derived bounds) whose derived bound meets an
    // opposite one of the same form in the last substitution: an integer
    // equality that the simplex only sees as two bounds.
    std::vector<std::pair<int, int>> pinned_bounds;
    // The equalities of the pins split so far: their strict sides may hold
    // where the pinning bounds are derived through other equalities, and the
    // same split again would change nothing.
    hsh::HashSet<Equation, Equation_hash_eq, Equation_hash_eq> pins_split;
    // The backtrack depth each record above was made at, in making order: a
    // split's lemma goes when its point pops, and with its record the same
    // pin or atom is split again in a later scope.
    std::size_t btpoint_depth = 0;
    std::vector<std::pair<std::size_t, Equation>> pins_split_trail;
    std::vector<std::pair<std::size_t, int>> split_atom_trail;
    // How often each variable was split, since the last pop (the numbers
    // of popped variables go to new ones).
    hsh::HashMap<int, int> var_split_counts;
    static constexpr int walk_split_count = 20;
    uint64_t num_equational_conflicts = 0;
    uint64_t num_subst_conflicts = 0;
    uint64_t num_internal_bb_calls = 0;
    uint64_t num_internal_bb_timeouts = 0;
    uint64_t num_internal_bb_conflicts = 0;
    uint64_t num_internal_bb_branches = 0;
    uint64_t num_bb_lemmas = 0;
    uint64_t num_extended_bb_lemmas = 0;
    uint64_t bb_random_state;
    hsh::HashMap<int, std::pair<QNumber, std::vector<QNumber>>> tightening_data;
    hsh::HashMap<proof::Proof*, proof::Proof*> proof_rewrite_memo;
    la::Solver* bb_solver = nullptr;
    la::ConstraintMapper* bb_mapper = nullptr;
    std::vector<BBFrame> bb_frames;
    hsh::HashMap<int, BBVarScore> bb_var_scores;
    hsh::HashMap<int, proof::Proof*> bb_proofs;
    std::vector<int> bb_told_constraints;
    std::vector<int> bb_fresh_constraints;
    std::vector<int> bb_cube_constraints;
    hsh::HashSet<Equation, Equation_hash_eq, Equation_hash_eq> bb_proof_equations;
    std::vector<std::pair<int, std::vector<int>>> eliminated_vars;
    hsh::HashMap<int, QNumber> eliminated_values;
    // The same values from the abstract model, which combination compares.
    hsh::HashMap<int, QNumber> abstract_eliminated_values;
    hsh::HashSet<int> eliminated_set;
    int bb_var_mark = 0;
    bool bb_cut_vars = false;
    // The run gave the numbers from bb_var_mark back: the private solver's
    // values under them belong to no variable of the problem.
    bool bb_vars_freed = false;

private:
    // Opens a "LAZ - " line at level.
    Logger& log(int level);
    // linear_terms[id], fetched from the mapper on a miss.
    la::LinearTerm& linear_term(int id);
    // The cached number term of c.
    const Term_* number(const QNumber& c);
    // The left-leaning sum of c_i * term(x_i), starting from start when given.
    const Term_* linear_sum(const la::Equation& e, const Term_* start);
    // Whether v's term has the integer type.
    bool is_int_var(int v) const;
    // Whether the simplex value of v is integral; false when it has none (exists tells).
    bool value_is_integral(int v, bool* exists);
    // Whether v is artificial or has an integer term.
    bool counts_as_int(int v) const;
    // The same for the model's reads, with the fresh variables of the last model build.
    bool counts_as_int_in_model(int v) const;
    // Fills pinned_bounds from the derived bounds told, each with its constraint.
    void find_pinned_bounds(const std::vector<std::pair<int, int>>& told);
    // Pushes the derived bounds of the last substitution back on the simplex; how many went on.
    int push_derived_bounds();
    // Calls f with the derived bounds on the simplex in model state 1, where
    // the substituted variables' values come from their forms.
    template <typename F>
    void with_derived_bounds(F f);
    // The values of eliminated_vars' variables from the private model (or
    // its abstract one), last record first.
    void compute_eliminated_values(bool abstract = false);
    // Whether the unit-cube model, as the readers give it, satisfies every constraint on the stack.
    bool unit_cube_model_holds(const hsh::HashSet<TheoryLit>& skip);
    // The proof of a frame whose both sides failed (one reference for the caller), null when none.
    proof::Proof* frame_proof(const BBFrame& f);
    // Frees the run's constraint ids, last first.
    void release_fresh_constraints();
    // Gives back the references of bb_proofs and empties it.
    void release_bb_proofs();
    // Drops the mixed row of id and every row after it.
    void forget_mixed_row(int id);
    // Brings mixed_rows in line with the stack's equalities (integer ones
    // into ints when given); whether the rows changed.
    bool sync_mixed_rows(std::vector<int>* ints = nullptr);
    // c's constraint with the mixed rows' non-integer variables eliminated,
    // as get_equation makes it; false when one is left. sources gets the
    // equalities used.
    // multipliers, when given, gets each source's multiplier of its linear
    // term in the reduced row, and scale the factor that made out integral.
    bool reduce_by_mixed_rows(int c, Equation* out, std::vector<int>* sources,
                              std::vector<QNumber>* multipliers = nullptr, QNumber* scale = nullptr);
    // The bound the equalities rewrote constraint c into, 0 when none.
    int derived_bound(int c) const;
    // Eliminates the pivots of mixed_rows from row; the non-integer variable
    // left in it, 0 when none.
    int reduce_row(Equation& row) const;
    // c's boundary reduced by the mixed rows, without labels, when c is an
    // inequality over non-integer variables that s's assignment meets.
    bool tight_mixed_row(la::Solver* s, int c, Equation* out);
    // Eliminates the non-integer variables among the rows of tight mixed
    // inequalities; each row left over integers only, scaled to integer
    // coefficients, becomes its constraint's entry of reduced_defining.
    // Answers the ids given one.
    std::vector<int> combine_tight_mixed_rows(std::vector<std::pair<int, Equation>>& rows);
    // The mixed row of a combination's id, null when there is none.
    const MixedRow* find_mixed_row(int id) const;
    // The factor between an integer constraint's equation and its linear term.
    QNumber equation_scale(int id);
    // The factor that gives a combination row integer coefficients.
    QNumber combination_scale(const MixedRow& r) const;
    // A combination row as mixed_dioph holds it, times its scale.
    Equation combination_equation(const MixedRow& r) const;
    // Adds m to c's multiplier among ids and coeffs, c at the end when new.
    static void add_multiplier(int c, const QNumber& m, std::vector<int>* ids, std::vector<QNumber>* coeffs);
    // Adds q times a Diophantine label's equation to ids and coeffs as
    // multipliers of the constraints' own linear terms (a combination names
    // the equalities it combines); an id already there sums its multipliers.
    void add_source_multipliers(int id, const QNumber& q, std::vector<int>* ids, std::vector<QNumber>* coeffs);
    // Replaces each combination's id among mixed_dioph's labels by the
    // equalities it combines.
    void expand_mixed_sources(std::vector<int>* ids) const;
};

template <typename F>
void for_each_stack_position(const la::Solver* s, F f)
{
    int position = 0;
    for (auto it = s->constraint_stack_begin(); it != s->constraint_stack_end(); ++it) {
        if (it != s->constraint_stack_begin() && it->first == (it - 1)->first) {
            continue;
        }
        if (!f(it->first, position++)) {
            return;
        }
    }
}

} // namespace laz
} // namespace bron

#endif
