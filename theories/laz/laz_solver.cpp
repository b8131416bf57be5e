// The integer layer's state: construction, the integrality test, the
// hand-over of conflicts and lemmas, the reactions to the simplex's stack,
// statistics, and the helpers that turn variables and numbers into terms.
#include "theories/laz/laz_solver.h"

#include <algorithm>

#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/la/constraint_mapper.h"
#include "theories/la/linear_term_mapper.h"
#include "theories/la/simplex.h"
#include "theories/laz/laz_proof.h"

namespace bron {
namespace laz {

namespace {

// The whole configuration the La section belongs to, null for a detached section.
const Configuration* top_of(const Configuration::Theory::La* config)
{
    return config->parent != nullptr ? config->parent->parent : nullptr;
}

} // namespace

Solver::Solver(Configuration::Theory::La* config, TermManager* tm, Logger* logger, la::Solver* solver,
               la::LinearTermMapper* mapper, la::ConstraintMapper* cmapper)
    : config(config), tm(tm), logger(logger), solver(solver), mapper(mapper), cmapper(cmapper),
      fresh_vars(new TermMapperFreshVarProvider(mapper)),
      proof_generation(top_of(config) != nullptr && top_of(config)->proof_generation), dioph(fresh_vars, true),
      cut_dioph(fresh_vars, false), mixed_dioph(fresh_vars, false),
      bb_random_state(static_cast<uint64_t>(static_cast<int64_t>(top_of(config) != nullptr ? top_of(config)->random_seed
                                                                                           : 91648253)))
{
    mapper->release_listener_ = this;
}

Solver::~Solver()
{
    if (mapper->release_listener_ == this) {
        mapper->release_listener_ = nullptr;
    }
    proof::Proof::release(conflict_proof);
    for (auto& kv : equation_cache) {
        delete kv.second;
    }
    for (auto& kv : proof_rewrite_memo) {
        proof::Proof::release(kv.second);
    }
    release_bb_proofs();
    delete bb_solver;
    delete bb_mapper;
    delete fresh_vars;
}

Logger& Solver::log(int level)
{
    Logger& l = (*logger)("LAZ");
    l << loglevel(level);
    if (l.is_active()) {
        l << "LAZ - ";
    }
    return l;
}

void Solver::set_termination_test(const TerminationTest* test)
{
    termination_test = test;
    dioph.set_termination_test(test);
    // The cut system eliminates equalities as the main one does, as long.
    cut_dioph.set_termination_test(test);
    mixed_dioph.set_termination_test(test);
}

uint32_t Solver::random_draw()
{
    bb_random_state = bb_random_state * 25214903917ULL + 11;
    return static_cast<uint32_t>(bb_random_state >> 16);
}

bool Solver::is_int_var(int v) const
{
    const Term_* t = mapper->term(v);
    return t != nullptr && t->get_symbol()->get_output_type() == tm->get_integer_type();
}

bool Solver::value_is_integral(int v, bool* exists)
{
    la::DNumber value;
    *exists = solver->get_abstract_value(v, &value);
    return *exists && value.d().is_zero() && value.r().is_integral();
}

bool Solver::model_is_integral()
{
    if (solver->all_integral_ && solver->tableau_.elim_integral()) {
        model_state = 2;
        return keeps_int_disequalities();
    }
    return model_is_integral(true);
}

bool Solver::keeps_int_disequalities()
{
    violated_diseq = 0;
    // The simplex keeps a disequality by a strict side (delta), which no
    // integer value takes: an unsplit one over integers (an atom that no
    // interpolation group can hold) must hold at the integral values.
    for (int k : solver->active_diseqs_) {
        if (!constr_is_int(k)) {
            continue;
        }
        const la::LinearTerm& t = linear_term(k);
        la::DNumber sum;
        bool known = true;
        for (const la::Equation::VarCoeff& vc : t.sum) {
            la::DNumber w;
            known = known && get_abstract_model_value(vc.var, &w);
            sum += w * vc.coeff;
        }
        if (known && la::full_cmp(sum, la::DNumber(t.constant)) == 0) {
            log(4) << "integral model meets the excluded value of constraint " << k << endlog;
            violated_diseq = k;
            model_state = 0;
            return false;
        }
    }
    return true;
}

bool Solver::substitution_meets_non_integer()
{
    bool met = false;
    for_each_stack_position(solver, [&](int c, int) {
        const la::LinearTerm& t = linear_term(c);
        bool substituted = false;
        bool non_integer = false;
        for (const la::Equation::VarCoeff& vc : t.sum) {
            substituted = substituted || dioph.has_substitution(vc.var);
            non_integer = non_integer || (!is_int_var(vc.var) && !dioph.is_artificial_var(vc.var));
        }
        met = substituted && non_integer;
        return !met;
    });
    return met;
}

bool Solver::model_is_integral(bool full)
{
    if (!full && model_state != 0) {
        return true;
    }
    // A substituted variable's model value comes from its form, which a
    // constraint over non-integer variables never saw: such a constraint
    // holds only at the simplex's own values.
    if (!full && substitution_meets_non_integer()) {
        return model_is_integral(true);
    }
    nonint_vars.clear();
    candidate_eqs.clear();
    model_state = 0;
    bool artificial_nonint = false;
    for (int v : cmapper->get_all_vars()) {
        if (!full && dioph.has_substitution(v)) {
            continue;
        }
        bool exists = false;
        if (value_is_integral(v, &exists) || !exists) {
            continue;
        }
        if (dioph.is_artificial_var(v)) {
            artificial_nonint = true;
            continue;
        }
        if (is_int_var(v)) {
            nonint_vars.push_back(v);
        }
    }
    if (full) {
        if (nonint_vars.empty()) {
            model_state = 2;
            return keeps_int_disequalities();
        }
        return false;
    }
    for (int s : cmapper->get_all_equation_vars()) {
        bool exists = false;
        if (value_is_integral(s, &exists) || !exists) {
            continue;
        }
        bool all_int = true;
        for (const la::Equation::VarCoeff& vc : *cmapper->get_equation(s)) {
            if (vc.var != s && (!is_int_var(vc.var) || dioph.is_artificial_var(vc.var))) {
                all_int = false;
                break;
            }
        }
        if (all_int) {
            log(3) << "CANDIDATE EQUATION: " << s << endlog;
            candidate_eqs.push_back(s);
        }
    }
    if (!nonint_vars.empty()) {
        model_state = 0;
        return false;
    }
    if (artificial_nonint) {
        model_state = 2;
        for (int v : cmapper->get_all_vars()) {
            bool exists = false;
            if (is_int_var(v) && !dioph.is_artificial_var(v) && !value_is_integral(v, &exists) && exists) {
                nonint_vars.push_back(v);
            }
        }
        if (nonint_vars.empty()) {
            return keeps_int_disequalities();
        }
        model_state = 0;
        return false;
    }
    model_state = 1;
    return keeps_int_disequalities();
}

bool Solver::get_conflict(std::vector<int>& out)
{
    if (conflict.empty()) {
        return false;
    }
    std::swap(conflict, out);
    conflict.clear();
    if (proof_generation && !conflict_proof_set) {
        proof::Proof::release(conflict_proof);
        conflict_proof = new LaZConflict(out);
    }
    return true;
}

proof::Proof* Solver::get_conflict_proof()
{
    proof::Proof* p = conflict_proof;
    conflict_proof = nullptr;
    conflict_proof_set = false;
    return p;
}

bool Solver::get_branch_and_bound_clause(std::vector<const Term_*>& out, bool& extended)
{
    if (bb_clause.empty()) {
        return false;
    }
    std::swap(bb_clause, out);
    bb_clause.clear();
    extended = bb_clause_extended;
    return true;
}

proof::Proof* Solver::make_branch_and_bound_proof(TheoryLit a, TheoryLit b, TheoryLit c)
{
    return new LaZBBLemma(a, b, c);
}

void Solver::notify_pushed_constraint(int /*id*/)
{
    model_state = 0;
    mixed_system_current = false;
}

void Solver::pop_constraint(int id)
{
    mixed_system_current = false;
    if (dioph.get_last_added_equation() == id) {
        dioph.pop_equation();
        equalities_changed = true;
    }
    if (subst_mark >= 0 && static_cast<uint64_t>(subst_mark) >= solver->num_active_constraints_) {
        --subst_mark;
    }
    subst_constraints.erase(id);
}

void Solver::retract_constraint(int id)
{
    auto e = equation_cache.find(id);
    if (e != equation_cache.end()) {
        delete e->second;
        equation_cache.erase(id);
    }
    bb_atom_constraints.erase(id);
    cut_atom_constraints.erase(id);
    linear_terms.erase(id);
    subst_constraints.erase(id);
    // A derived bound's id comes back for the next atom: the cache entry of
    // the constraint it came from (the last of its sources) would name it.
    auto src = subst_sources.find(id);
    if (src != subst_sources.end() && !src->second.empty()) {
        auto cached = subst_constraints.find(src->second.back());
        if (cached != subst_constraints.end() && cached->second == id) {
            subst_constraints.erase(src->second.back());
        }
    }
    subst_sources.erase(id);
    // The next atom takes its id, possibly on the same variable: the same
    // stack of ids then holds another bound than the kept model met.
    if (std::any_of(bb_model_stack.begin(), bb_model_stack.end(),
                    [id](const std::pair<int, int>& e) { return e.first == id; })) {
        bb_model_stack.clear();
        combined_model_state = 0;
    }
    mixed_derived.erase(id);
    forget_mixed_row(id);
    // Its id may come back for another equality: a test naming it is stale.
    if (std::find(mixed_checked.begin(), mixed_checked.end(), id) != mixed_checked.end()) {
        mixed_checked.clear();
    }
    mixed_system_current = false;
}

void Solver::vars_released(int v)
{
    // The fresh variables take the mapper's numbers: those from v upward name
    // the next terms the mapper meets (after a pop, a div term took the
    // number of an equality system's fresh variable, and the system then
    // rewrote that term's bounds as its own).
    if (dioph.holds_fresh_from(v)) {
        dioph.reset();
        subst_mark = -1;
        subst_constraints.clear();
        model_state = 0;
    }
    if (mixed_dioph.holds_fresh_from(v)) {
        mixed_dioph.reset();
        mixed_checked.clear();
        mixed_system_current = false;
        subst_mark = -1;
        subst_constraints.clear();
    }
    if (cut_dioph.holds_fresh_from(v)) {
        cut_dioph.reset();
    }
    static_cast<TermMapperFreshVarProvider*>(fresh_vars)->drop_from(v);
}

void Solver::set_backtrack_depth(std::size_t depth)
{
    if (depth < btpoint_depth) {
        var_split_counts.clear();
        // A lemma not yet handed out goes with the point as well: its atoms
        // may name terms whose definitions went with it (the next complete
        // check makes the lemma the live constraints need).
        bb_clause.clear();
    }
    btpoint_depth = depth;
    while (!pins_split_trail.empty() && pins_split_trail.back().first > depth) {
        pins_split.erase(pins_split_trail.back().second);
        pins_split_trail.pop_back();
    }
    while (!split_atom_trail.empty() && split_atom_trail.back().first > depth) {
        bb_atom_constraints.erase(split_atom_trail.back().second);
        split_atom_trail.pop_back();
    }
}

void Solver::set_linear_term(int id, const la::LinearTerm& t)
{
    linear_terms[id] = t;
    forget_mixed_row(id);
    mixed_system_current = false;
}

la::LinearTerm& Solver::linear_term(int id)
{
    auto found = linear_terms.find(id);
    if (found != linear_terms.end()) {
        return found->second;
    }
    la::LinearTerm t = mapper->linear_term(id);
    la::LinearTerm& stored = linear_terms[id];
    stored = t;
    return stored;
}

const Term_* Solver::number(const QNumber& c)
{
    const Term_*& t = number_terms[c];
    if (t == nullptr) {
        t = tm->make_number(c);
    }
    return t;
}

const Term_* Solver::linear_sum(const la::Equation& e, const Term_* start)
{
    const Term_* sum = start;
    for (const la::Equation::VarCoeff& vc : e) {
        const Term_* product = tm->make_times(number(vc.coeff), mapper->term(vc.var));
        sum = sum == nullptr ? product : tm->make_plus(sum, product);
    }
    return sum;
}

const Term_* Solver::get_term_for_var(int v)
{
    if (!cmapper->is_equation_var(v)) {
        return mapper->term(v);
    }
    la::Equation rest;
    for (const la::Equation::VarCoeff& vc : *cmapper->get_equation(v)) {
        if (vc.var != v) {
            rest.add_var(vc.coeff, vc.var);
        }
    }
    return linear_sum(rest, nullptr);
}

void Solver::mark_extended_bb_constraint(const Term_* atom)
{
    if (mapper->is_mapped(atom)) {
        return;
    }
    cut_atom_constraints.insert(mapper->map_term(atom, false, nullptr, false));
    cut_atom_constraints.insert(mapper->map_term(atom, true, nullptr, false));
}

void Solver::mark_split_atom(const Term_* atom)
{
    for (const bool negated : {false, true}) {
        const int id = mapper->map_term(atom, negated, nullptr, false);
        if (bb_atom_constraints.insert(id).second) {
            split_atom_trail.emplace_back(btpoint_depth, id);
        }
    }
}

void Solver::get_stats(std::vector<std::pair<std::string, std::string>>& stats)
{
    const std::pair<const char*, uint64_t> counters[] = {
        {"num equational conflicts", num_equational_conflicts},
        {"num equality elimination + tightening conflicts", num_subst_conflicts},
        {"num internal branch and bound calls", num_internal_bb_calls},
        {"num internal branch and bound timeouts", num_internal_bb_timeouts},
        {"num internal branch and bound conflicts", num_internal_bb_conflicts},
        {"num internal branch and bound branches", num_internal_bb_branches},
        {"num normal branch and bound lemmas", num_bb_lemmas},
        {"num extended branch and bound lemmas", num_extended_bb_lemmas},
    };
    for (auto const& c : counters) {
        stats.emplace_back(c.first, std::to_string(c.second));
    }
}

} // namespace laz

namespace la {

IntegerLayer* make_integer_layer(Configuration::Theory::La* config, TermManager* tm, Logger* logger, Solver* simplex,
                                 LinearTermMapper* mapper, ConstraintMapper* constraint_mapper)
{
    return new laz::Solver(config, tm, logger, simplex, mapper, constraint_mapper);
}

} // namespace la
} // namespace bron
