// Unsat cores: which asserted formulas an unsatisfiable check needed. The
// store maps the clauses of each formula's conversion back to the formula
// (or guards each formula by a label assumption) and reads the core from the
// resolution proof, an external Boolean extractor or the final conflict.
#include "proof/unsat_core_store.h"

#include <string>

#include "dpll/dpll_proof.h"
#include "dpll/dpll_solver.h"
#include "foundation/sort.h"
#include "terms/term_manager.h"

namespace bron {

CNFUnsatCoreStore::CNFUnsatCoreStore(dpll::proof::BooleanResolutionChain* r) : root(r) { root->retain(); }

CNFUnsatCoreStore::~CNFUnsatCoreStore()
{
    for (dpll::Clause* c : clauses) {
        dpll::release(c);
    }
    proof::Proof::release(root);
}

std::vector<dpll::Clause*>::const_iterator CNFUnsatCoreStore::begin()
{
    if (!computed) {
        compute();
    }
    return clauses.begin();
}

std::vector<dpll::Clause*>::const_iterator CNFUnsatCoreStore::end()
{
    if (!computed) {
        compute();
    }
    return clauses.end();
}

void CNFUnsatCoreStore::compute()
{
    computed = true;
    hsh::HashSet<proof::Proof const*> seen;
    std::vector<proof::Proof*> todo{root};
    while (!todo.empty()) {
        proof::Proof* p = todo.back();
        todo.pop_back();
        if (p == nullptr || !seen.insert(p).second) {
            continue;
        }
        if (auto* chain = dynamic_cast<dpll::proof::BooleanResolutionChain*>(p)) {
            todo.push_back(chain->first);
            for (auto const& step : chain->chain) {
                todo.push_back(step.second);
            }
        } else if (auto* hyp = dynamic_cast<dpll::proof::ClauseHyp*>(p)) {
            hyp->clause->retain();
            clauses.push_back(hyp->clause);
        }
    }
}

UnsatCoreStore::UnsatCoreStore(DpllSolver* s)
    : solver(s),
      label_mode(s->config()->parent != nullptr && s->config()->parent->unsat_core_generation == 3)
{
}

UnsatCoreStore::~UnsatCoreStore()
{
    while (!formulas.empty()) {
        forget_last_clauses();
        formulas.pop_back();
        definitions.pop_back();
    }
}

Term_ const* UnsatCoreStore::record_formula(Term_ const* f)
{
    TermManager* m = solver->term_manager();
    formulas.push_back(f);
    definitions.push_back(false);
    formula_clauses.emplace_back();
    if (!core_computed && f->get_symbol() == m->get_false_symbol()) {
        set_trivial_unsat_core();
    }
    if (!label_mode) {
        return f;
    }
    Term_ const* label = create_label();
    int v;
    solver->make_proxy(label, &v);
    // The label is assumed in every search, so no SAT-level pass may remove it.
    solver->set_frozen(v, true);
    label_lits.push_back(dpll::mk_lit(v, true));
    return f;
}

void UnsatCoreStore::record_definition(Term_ const* f)
{
    formulas.push_back(f);
    definitions.push_back(true);
    formula_clauses.emplace_back();
    if (label_mode) {
        label_lits.push_back(dpll::lit_Undef);
    }
}

Term_ const* UnsatCoreStore::guard(Term_ const* f) const
{
    if (!label_mode) {
        return f;
    }
    TermManager* m = solver->term_manager();
    Term_ const* label = solver->var_to_term()[dpll::var(label_lits.back())];
    return m->make_or(m->make_not(label), f);
}

Term_ const* UnsatCoreStore::create_label()
{
    TermManager* m = solver->term_manager();
    // Popped labels free their numbers; the same number gives back the same
    // constant. A name the caller declared is never taken for a label.
    std::string name = ".{uclbl}" + std::to_string(label_lits.size());
    return m->make_constant(labels.declare(m, name, m->get_bool_type()));
}

void UnsatCoreStore::add_clause(dpll::Clause* c)
{
    if (label_mode || formulas.empty() || formulas.back() == nullptr) {
        return;
    }
    int pos = static_cast<int>(formulas.size()) - 1;
    auto found = clause_formula.find(c);
    if (found != clause_formula.end() && found->second == pos) {
        return;
    }
    c->retain();
    if (found != clause_formula.end()) {
        found->second = pos;
    } else {
        clause_formula.insert(std::make_pair(c, pos));
    }
    formula_clauses.back().push_back(c);
}

void UnsatCoreStore::push_backtrack_point()
{
    formulas.push_back(nullptr);
    definitions.push_back(false);
    formula_clauses.emplace_back();
    if (label_mode) {
        label_lits.push_back(dpll::lit_Undef);
    }
}

void UnsatCoreStore::drop_answer()
{
    if (trivial_index == -1) {
        clear_core();
        core_computed = false;
        answer_valid = false;
    }
}

void UnsatCoreStore::pop_backtrack_point()
{
    drop_answer();
    while (!formulas.empty()) {
        Term_ const* f = formulas.back();
        int pos = static_cast<int>(formulas.size()) - 1;
        forget_last_clauses();
        formulas.pop_back();
        definitions.pop_back();
        if (label_mode) {
            label_lits.pop_back();
        }
        if (f == nullptr) {
            break;
        }
        if (pos == trivial_index) {
            // The false formula the answer stood on is gone, and no search
            // answered for the rest: an empty core would claim it unsat.
            trivial_index = -1;
            core_computed = false;
            answer_valid = false;
            clear_core();
        }
    }
}

void UnsatCoreStore::forget_last_clauses()
{
    int pos = static_cast<int>(formulas.size()) - 1;
    for (dpll::Clause* c : formula_clauses.back()) {
        auto found = clause_formula.find(c);
        if (found != clause_formula.end() && found->second == pos) {
            clause_formula.erase(c);
        }
        dpll::release(c);
    }
    formula_clauses.pop_back();
}

void UnsatCoreStore::set_trivial_unsat_core()
{
    if (trivial_index != -1) {
        return;
    }
    for (int i = static_cast<int>(formulas.size()) - 1; i >= 0; --i) {
        if (formulas[i] != nullptr && !definitions[i]) {
            trivial_index = i;
            break;
        }
    }
    if (trivial_index == -1) {
        return;
    }
    core_computed = true;
    clear_core();
    add_to_core(formulas[trivial_index]);
}

bool UnsatCoreStore::get_assumptions(std::vector<dpll::Lit>& out) const
{
    if (!label_mode) {
        return false;
    }
    for (dpll::Lit l : label_lits) {
        if (l != dpll::lit_Undef) {
            out.push_back(l ^ 1);
        }
    }
    return true;
}

void UnsatCoreStore::new_check()
{
    answer_valid = true;
    if (trivial_index == -1) {
        clear_core();
        core_computed = false;
    }
}

UnsatCoreStore::iterator UnsatCoreStore::begin()
{
    if (!core_computed) {
        compute();
    }
    return core.begin();
}

UnsatCoreStore::iterator UnsatCoreStore::end()
{
    if (!core_computed) {
        compute();
    }
    return core.end();
}

void UnsatCoreStore::compute()
{
    // The core counts as computed only once it was: a failed computation is
    // tried again on the next request rather than answered with stale content.
    // After a pop the engine's proof and conflict belong to formulas that
    // may be gone: only a new check answers again.
    if (!answer_valid) {
        throw error("the environment status is not UNSAT");
    }
    clear_core();
    if (label_mode) {
        compute_from_labels();
    } else if (extractor != nullptr) {
        compute_external();
    } else {
        compute_from_proof();
    }
    core_computed = true;
}

void UnsatCoreStore::clear_core()
{
    core.clear();
    in_core.clear();
}

void UnsatCoreStore::add_to_core(Term_ const* f)
{
    if (in_core.insert(f).second) {
        core.push_back(f);
    }
}

void UnsatCoreStore::compute_from_labels()
{
    hsh::HashSet<dpll::Lit> conflict(solver->final_conflict().begin(), solver->final_conflict().end());
    for (std::size_t i = 0; i < label_lits.size(); ++i) {
        if (label_lits[i] != dpll::lit_Undef && conflict.find(label_lits[i]) != conflict.end()) {
            add_to_core(formulas[i]);
        }
    }
}

void UnsatCoreStore::compute_from_proof()
{
    auto* root = dynamic_cast<dpll::proof::BooleanResolutionChain*>(solver->get_unsat_proof());
    if (root == nullptr) {
        throw error("no unsatisfiability proof, impossible to compute unsat core");
    }
    CNFUnsatCoreStore leaves(root);
    for (dpll::Clause const* c : leaves) {
        auto found = clause_formula.find(c);
        if (found != clause_formula.end() && !definitions[found->second]) {
            add_to_core(formulas[found->second]);
        }
    }
}

namespace {

// The extractor's clause order: by id, and clauses of id 0 (made outside the
// engine) by length, then by their literal codes.
struct DimacsClause_lt {
    bool operator()(dpll::Clause const* a, dpll::Clause const* b) const
    {
        if (a->id() != b->id()) {
            return a->id() < b->id();
        }
        if (a->id() != 0) {
            return false;
        }
        if (a->size() != b->size()) {
            return a->size() < b->size();
        }
        for (std::uint32_t i = 0; i < a->size(); ++i) {
            if ((*a)[i] != (*b)[i]) {
                return (*a)[i] < (*b)[i];
            }
        }
        return false;
    }
};

} // namespace

void UnsatCoreStore::compute_external()
{
    std::vector<int> btvars;
    solver->get_backtrack_points(btvars);
    hsh::HashSet<int> dropped(btvars.begin(), btvars.end());

    std::vector<dpll::Clause const*> sorted;
    sorted.reserve(clause_formula.size());
    for (auto const& entry : clause_formula) {
        sorted.push_back(entry.first);
    }
    sortimpl::sort(sorted.data(), sorted.size(), DimacsClause_lt());

    std::vector<std::vector<int>> clauses(sorted.size());
    std::vector<int> groups;
    groups.reserve(sorted.size());
    // Position 0 stands for no formula: the theory lemmas' group.
    std::vector<int> group_formula{-1};
    hsh::HashMap<int, int> group_of;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        clause_to_dimacs(*sorted[i], dropped, clauses[i]);
        int pos = clause_formula.find(sorted[i])->second;
        if (definitions[pos]) {
            groups.push_back(0);
            continue;
        }
        auto g = group_of.insert(std::make_pair(pos, static_cast<int>(group_formula.size())));
        if (g.second) {
            group_formula.push_back(pos);
        }
        groups.push_back(g.first->second);
    }
    for (dpll::Clause const* lemma : solver->stored_theory_lemmas()) {
        clauses.emplace_back();
        clause_to_dimacs(*lemma, dropped, clauses.back());
        groups.push_back(0);
    }
    // The assumptions the answer rests on hold like the lemmas: units of no formula.
    for (dpll::Lit l : solver->final_conflict()) {
        int v = dpll::var(l);
        if (dropped.find(v) == dropped.end()) {
            clauses.push_back({dpll::sign(l) ? v + 1 : -(v + 1)});
            groups.push_back(0);
        }
    }

    std::vector<int> answer;
    if (!(*extractor)(clauses, groups, answer)) {
        throw error("failure in computing unsat core with external extractor");
    }
    // Group 0 names no formula and larger numbers name none either: such an
    // answer is as good as a failure.
    for (int g : answer) {
        if (g <= 0 || static_cast<std::size_t>(g) >= group_formula.size()) {
            throw error("failure in computing unsat core with external extractor");
        }
    }
    for (int g : answer) {
        add_to_core(formulas[group_formula[g]]);
    }
}

void UnsatCoreStore::clause_to_dimacs(dpll::Clause const& c, hsh::HashSet<int> const& dropped, std::vector<int>& out)
{
    out.clear();
    out.reserve(c.size());
    for (dpll::Lit l : c) {
        int v = dpll::var(l);
        if (dropped.find(v) != dropped.end()) {
            continue;
        }
        out.push_back(dpll::sign(l) ? -(v + 1) : v + 1);
    }
    sortimpl::sort(out.data(), out.size(), std::less<int>());
}

} // namespace bron
