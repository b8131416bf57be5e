// Boolean models, All-SAT enumeration, statistics access and dumps.
#include <algorithm>
#include <fstream>
#include <iostream>

#include "dpll/dpll_proof.h"
#include "dpll/dpll_solver.h"
#include "foundation/sort.h"
#include "dpll/ghost_filter.h"
#include "proof/proof_simplifier.h"
#include "terms/term.h"
#include "theory/theory_manager.h"

namespace bron {

using dpll::Clause;
using dpll::Lit;
using dpll::neg;
using dpll::var;

void DpllSolver::build_model()
{
    model_.assign(assigns_.begin(), assigns_.end());
    pp_extend_model();
    forget_filtered_ghosts();
}

void DpllSolver::forget_filtered_ghosts()
{
    if (!config_->ghost_filtering || ghost_filter_ == nullptr) {
        return;
    }
    // The theories never heard a filtered ghost: its value here would be the
    // search's alone, which their values may contradict. Every clause
    // recorded with it holds by an earlier literal they did hear, so the
    // ghost takes the value their model gives its atom.
    for (int v = 0; v < next_var() && static_cast<std::size_t>(v) < model_.size(); ++v) {
        lbool a = assigns_[v];
        if (a != l_Undef && model_[v] == a && filtered_ghost(dpll::mk_lit(v, a == l_False))) {
            model_[v] = l_Undef;
        }
    }
}

bool DpllSolver::filtered_ghost(Lit l) const
{
    int v = var(l);
    if (!config_->ghost_filtering || ghost_filter_ == nullptr || levels_[v] == 0 || reasons_[v] == nullptr ||
        !reasons_[v]->learnt() || !ghost_filter_->is_ghost(l, true)) {
        return false;
    }
    // An assumption some learnt clause propagated before its turn is still
    // assumed: kept from the theories, their model could contradict it, and
    // the engine's model left it open.
    return std::none_of(assumptions_.begin(), assumptions_.end(), [v](Lit a) { return var(a) == v; });
}

lbool DpllSolver::get_model_value(int v) const
{
    if (v < 0 || static_cast<std::size_t>(v) >= model_.size()) {
        return l_Undef;
    }
    return model_[v];
}

// Whether some clause of the list has no literal true in the model vector.
static bool some_clause_unsupported(std::vector<Clause*> const* list, std::vector<lbool> const& model)
{
    if (list == nullptr) {
        return false;
    }
    for (Clause const* c : *list) {
        bool sat = false;
        for (Lit d : *c) {
            if (static_cast<std::size_t>(var(d)) < model.size() && model[var(d)] == dpll::sign(d)) {
                sat = true;
                break;
            }
        }
        if (!sat) {
            return true;
        }
    }
    return false;
}

// Whether no theory reads the model value of v, a variable standing for t.
// The theories built their values on the whole assignment: an atom left
// open, a bit of a bit-vector read back as 0, or a constant some term holds
// would give values they never checked. Only the labels of the Boolean
// structure are left to the clauses alone.
static bool theories_ignore_value(TheoryManager const* theories, TermManager const* terms, int v, Term_ const* t)
{
    if (theories == nullptr) {
        return true;
    }
    return t != nullptr && t->get_arity() > 0 && terms != nullptr && theories->is_non_theory_var(v) &&
           !TheoryManager::is_theory_atom(terms, t);
}

long DpllSolver::minimize_model()
{
    if (ghost_filter_ == nullptr) {
        return 0;
    }
    long count = 0;
    // The model must still show the assumptions true: their variables stay.
    std::vector<char>& assumed = minimize_assumed_;
    assumed.assign(model_.size(), 0);
    for (Lit l : assumptions_) {
        assumed[static_cast<std::size_t>(var(l))] = 1;
    }
    for (int v = 0; v < static_cast<int>(model_.size()); ++v) {
        lbool val = model_[v];
        if (val == l_Undef || levels_[v] <= num_btpoints() || assumed[static_cast<std::size_t>(v)] != 0 ||
            !theories_ignore_value(theory_manager_, term_manager_, v,
                                   static_cast<std::size_t>(v) < var_to_term_.size() ? var_to_term_[v] : nullptr)) {
            continue;
        }
        model_[v] = l_Undef;
        Lit t = dpll::mk_lit(v, val == l_False);
        if (some_clause_unsupported(ghost_filter_->get_clauses_of(t), model_)) {
            model_[v] = val;
        } else {
            ++count;
        }
    }
    return count;
}

bool DpllSolver::model_is_good(bool allow) const
{
    // A ghost variable is left open on purpose: every clause recorded with it
    // is satisfied, so a clause it leaves open was not recorded (a lemma the
    // theory did not mark relevant), and the theory answers for it. A clause
    // without such a variable must be satisfied.
    bool ghosts = allow && config_->ghost_filtering && ghost_filter_ != nullptr;
    for (Clause const* c : clauses_) {
        bool ok = false;
        for (Lit l : *c) {
            lbool m = get_model_value(var(l));
            if (m == dpll::sign(l) || (allow && m == l_Undef && !decision_[var(l)]) ||
                (ghosts && m == l_Undef && ghost_filter_->is_ghost(var(l)))) {
                ok = true;
                break;
            }
        }
        if (!ok) {
            return false;
        }
    }
    return true;
}

void DpllSolver::dump_bool_model()
{
    if (!log_on(4)) {
        return;
    }
    log_begin() << "BOOLEAN MODEL:";
    log_end();
    for (int v = 0; v < next_var(); ++v) {
        if (assigns_[v] == l_Undef || !decision_[v]) {
            continue;
        }
        Logger& o = log_begin();
        o << (assigns_[v] == l_True ? "  " : " ~") << v << " : ";
        if (static_cast<std::size_t>(v) < var_to_term_.size() && var_to_term_[v] != nullptr) {
            o << (assigns_[v] == l_False ? "(not " : "") << var_to_term_[v]->to_shallow_str()
              << (assigns_[v] == l_False ? ")" : "");
        }
        log_end();
    }
}

void DpllSolver::unproxy(int v)
{
    if (v < 0 || static_cast<std::size_t>(v) >= var_to_term_.size()) {
        return;
    }
    if (var_to_term_[v] != nullptr) {
        term_to_var_.erase(var_to_term_[v]);
    }
    var_to_term_[v] = nullptr;
}

int DpllSolver::allsat(AllSatModelFoundHook const* hook, std::vector<int> const& important)
{
    allsat_important_ = important;
    allsat_reported_.assign(static_cast<std::size_t>(next_var()), false);
    for (int v : important) {
        if (v >= 0 && v < next_var()) {
            allsat_reported_[static_cast<std::size_t>(v)] = true;
        }
    }
    allsat_hook_ = hook;
    allsat_ = true;
    allsat_count_ = 0;
    int result;
    try {
        if (next_var() == 0) {
            result = -2;
        } else {
            result = solve() ? -2 : allsat_count_;
        }
    } catch (...) {
        allsat_reported_.clear();
        allsat_count_ = 0;
        allsat_ = false;
        allsat_hook_ = nullptr;
        throw;
    }
    allsat_important_.clear();
    allsat_reported_.clear();
    allsat_count_ = 0;
    allsat_ = false;
    allsat_hook_ = nullptr;
    return result;
}

bool DpllSolver::allsat_backjump_and_learn()
{
    ++allsat_count_;
    std::vector<Lit>& blocking = allsat_blocking_;
    blocking.clear();
    // A variable named twice among the important ones is blocked (and reported) once:
    // a repeated literal would be watched twice and the clause never become unit.
    auto consider = [&](int v) {
        if (v >= 0 && v < next_var() && static_cast<std::size_t>(v) < var_to_term_.size() &&
            var_to_term_[v] != nullptr && assigns_[v] != l_Undef && seen_[v] == SEEN_CLEAR) {
            seen_[v] = SEEN_IN_CLAUSE;
            blocking.push_back(dpll::mk_lit(v, assigns_[v] == l_True));
        }
    };
    if (allsat_important_.empty()) {
        for (int v = 0; v < next_var(); ++v) {
            consider(v);
        }
    } else {
        for (int v : allsat_important_) {
            consider(v);
        }
    }
    for (Lit b : blocking) {
        seen_[var(b)] = SEEN_CLEAR;
    }
    if (config_->allsat_minimize_model && ghost_filter_ != nullptr) {
        model_.assign(assigns_.begin(), assigns_.end());
        std::size_t before = blocking.size();
        std::size_t j = 0;
        for (std::size_t i = 0; i < blocking.size(); ++i) {
            Lit b = blocking[i];
            int v = var(b);
            if (levels_[v] <= num_btpoints()) {
                blocking[j++] = b;
                continue;
            }
            lbool val = model_[v];
            model_[v] = l_Undef;
            if (some_clause_unsupported(ghost_filter_->get_clauses_of(neg(b)), model_)) {
                model_[v] = val;
                blocking[j++] = b;
            }
        }
        blocking.resize(j);
        if (log_on(4)) {
            log_begin() << "allsat minimization, orig: " << before << ", now: " << blocking.size();
            log_end();
        }
    }
    if (allsat_hook_ != nullptr) {
        allsat_buffer_.clear();
        for (Lit b : blocking) {
            // b is the negation of the model's literal.
            allsat_buffer_.emplace_back(var_to_term_[var(b)], dpll::sign(b) == 0);
        }
        if (!(*allsat_hook_)(allsat_buffer_)) {
            throw interrupted("AllSat hook returned false, aborting");
        }
    }
    if (!btpoint_labels_.empty()) {
        blocking.push_back(neg(btpoint_labels_.back()));
    }
    if (blocking.empty()) {
        // Nothing to block (minimisation dropped every literal, and no point
        // is open): every assignment extends this model, so nothing is left
        // to enumerate, now or in later checks.
        unsat_marker_ = 0;
        return false;
    }
    sortimpl::sort(blocking.data(), blocking.size(), TheoryClauseLitLess{this});
    Clause* c = new_clause(blocking, true);
    if (!config_->allsat_allow_duplicates) {
        c->retain();
        clauses_.push_back(c);
        if (proof_logging_) {
            store_hyp_proof(c);
        }
        if (c->size() >= 2) {
            attach_clause(*c);
        }
    }
    return backjump_and_learn(c);
}

bool DpllSolver::pending_theory_lemmas()
{
    return (theory_manager_ != nullptr && theory_manager_->has_lemmas()) ||
           (allsat_hook_ != nullptr && allsat_hook_->has_new_clauses());
}

unsigned DpllSolver::next_theory_lemma(std::vector<Lit>& out, bool* ghost_relevant, bool* permanent)
{
    if (theory_manager_ != nullptr && theory_manager_->has_lemmas()) {
        return theory_manager_->get_lemma(out, ghost_relevant, permanent);
    }
    std::vector<TheoryLit> lits;
    allsat_hook_->get_new_clause(lits);
    out.clear();
    for (TheoryLit const& t : lits) {
        int v = -1;
        make_proxy(t.atom(), &v);
        out.push_back(dpll::mk_lit(v, t.is_negated()));
    }
    *ghost_relevant = true;
    *permanent = false;
    return 0;
}

proof::Proof* DpllSolver::get_unsat_proof()
{
    if (unsat_proof_ != nullptr && config_->proof_simplification && !unsat_proof_simplified_) {
        proof::ProofSimplifier simplifier;
        proof::Proof* simplified = simplifier.simplify(unsat_proof_);
        proof::Proof::release(unsat_proof_);
        unsat_proof_ = simplified;
        unsat_proof_simplified_ = true;
    }
    return unsat_proof_;
}

std::ostream& DpllSolver::print_proof(std::ostream& os)
{
    os << (unsat_proof_ != nullptr ? "TODO" : "ERROR, NO UNSAT PROOF!") << std::endl;
    return os;
}

std::ostream& DpllSolver::dump_trail(std::ostream& os, bool atoms_only)
{
    auto print_lit = [&](Lit l) {
        int v = var(l);
        Term_ const* t = static_cast<std::size_t>(v) < var_to_term_.size() ? var_to_term_[v] : nullptr;
        if (t == nullptr && atoms_only) {
            return;
        }
        os << (dpll::sign(l) ? "~" : " ") << v << ": ";
        if (t == nullptr) {
            os << "<NULL>";
        } else {
            os << t->to_shallow_str();
        }
        if (reasons_[v] != nullptr) {
            os << " <- " << *reasons_[v];
        }
        os << "\n";
    };
    os << "----- ";
    int dl = decision_level();
    for (int i = 0; i < dl; ++i) {
        os << i << " -----\n";
        std::size_t from = i == 0 ? 0 : static_cast<std::size_t>(trail_lim_[i - 1]);
        for (std::size_t t = from; t < static_cast<std::size_t>(trail_lim_[i]); ++t) {
            print_lit(trail_[t]);
        }
        os << "----- ";
    }
    os << dl << " -----\n";
    for (std::size_t t = dl == 0 ? 0 : static_cast<std::size_t>(trail_lim_[dl - 1]); t < trail_.size(); ++t) {
        print_lit(trail_[t]);
    }
    os << std::endl;
    return os;
}

std::ostream& DpllSolver::dump_trail(bool atoms_only) { return dump_trail(std::cout, atoms_only); }

static char const* lbool_name(lbool b)
{
    return b == l_True ? "l_True" : (b == l_False ? "l_False" : "l_Undef");
}

std::ostream& DpllSolver::debug_dump(std::ostream& os)
{
    os << "BEGIN DPLL DUMP\n"
       << "  BEGIN VARS\n";
    for (int v = 0; v < next_var(); ++v) {
        os << "  --- " << v << " ---\n";
        os << "  reason: " << (reasons_[v] != nullptr ? reasons_[v]->id() : 0) << "\n";
        os << "  assigns: " << lbool_name(assigns_[v]) << "\n";
        os << "  level: " << levels_[v] << "\n";
        Term_ const* t = static_cast<std::size_t>(v) < var_to_term_.size() ? var_to_term_[v] : nullptr;
        os << "  term: " << (t != nullptr ? t->get_id() : 0) << "\n";
        os << "  activity: " << activity_[v] << "\n";
        os << "  trail_pos: " << trail_pos_[v] << "\n";
        os << "  polarity: " << lbool_name(preferred_phase_[v]) << "\n";
    }
    os << "  END VARS\n"
       << "END DPLL DUMP" << std::endl;
    return os;
}

std::ostream& DpllSolver::debug_dump() { return debug_dump(std::cout); }

void DpllSolver::debug_dump(char const* path)
{
    std::ofstream out(path, std::ios::out | std::ios::trunc);
    if (out) {
        debug_dump(out);
    }
}

} // namespace bron
