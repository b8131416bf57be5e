// Bounded variable elimination: a variable goes when all resolvents of its
// clauses together are not much more than the clauses themselves. The
// clauses are kept (INACTIVE) with an elimination step, so the variable's
// value can be rebuilt in a model and the variable can be brought back when
// a later clause mentions it again. Resolvents satisfied under a backtrack
// point are parked rather than added, so a pop can bring them back.

#include "dpll/dpll_preprocessor.h"

#include <algorithm>

#include "dpll/dpll_preprocessor_engine.h"
#include "dpll/dpll_solver.h"

namespace bron {

using dpll::Clause;
using dpll::Lit;
using dpll::lit_Undef;
using dpll::neg;
using dpll::sign;
using dpll::var;
using namespace pp_engine;

// ---------------------------------------------------------------------------
// Elimination
// ---------------------------------------------------------------------------

void DpllPreprocessor::mark_lits(Clause const& c, int skip_var, bool on) const
{
    std::size_t need = 2 * static_cast<std::size_t>(nvars(engine_));
    if (marks_.size() < need) {
        marks_.resize(need, 0);
    }
    for (Lit l : c) {
        if (var(l) != skip_var) {
            marks_[l] = on ? 1 : 0;
        }
    }
}

// Size of the resolvent on v of the shorter clause into the longer one, or
// -1 for a tautology. With out, also collects the new literals of the shorter
// clause, in order.
long DpllPreprocessor::resolve(Clause const& p, Clause const& n, int v, std::vector<Lit>* out) const
{
    Clause const& s = p.size() < n.size() ? p : n;
    Clause const& l = p.size() < n.size() ? n : p;
    long size = static_cast<long>(l.size()) - 1;
    mark_lits(l, v, true);
    for (Lit a : s) {
        if (var(a) == v || marks_[a] != 0) {
            continue;
        }
        if (marks_[neg(a)] != 0) {
            size = -1;
            break;
        }
        ++size;
        if (out != nullptr) {
            out->push_back(a);
        }
    }
    mark_lits(l, v, false);
    return size;
}

bool DpllPreprocessor::test_merge(Clause const& p, Clause const& n, int v, unsigned long& size) const
{
    long r = resolve(p, n, v, nullptr);
    if (r < 0) {
        return false;
    }
    size = static_cast<unsigned long>(r);
    return true;
}

int DpllPreprocessor::merge(Clause const& p, Clause const& n, int v, std::vector<Lit>& out) const
{
    out.clear();
    if (resolve(p, n, v, &out) < 0) {
        return 4;
    }
    Clause const& l = p.size() < n.size() ? n : p;
    for (Lit b : l) {
        if (var(b) != v) {
            out.push_back(b);
        }
    }
    for (Lit a : out) {
        if (is_true(engine_, a)) {
            return 2;
        }
    }
    return 0;
}

Clause* DpllPreprocessor::make_resolvent(Clause const& p, Clause const& n, int v, std::vector<Lit>& lits,
                                         VariableEliminationStep& step, bool* all_false)
{
    int cls = merge(p, n, v, lits);
    if (cls == 4) {
        return nullptr;
    }
    Clause* r = dpll::Clause_new(true, engine_.take_clause_id(), lits, false, false);
    r->set_state(static_cast<std::uint32_t>(cls));
    r->set_guard(std::max(p.guard(), n.guard()));
    if (all_false != nullptr) {
        bool f = true;
        for (Lit l : *r) {
            if (!is_false(engine_, l)) {
                f = false;
                break;
            }
        }
        *all_false = *all_false || f;
        if (f) {
            note_false_clause(*r);
        }
    }
    add_resolvant(r);
    r->retain();
    step.resolvents.push_back(r);
    return r;
}

void DpllPreprocessor::save_and_deactivate(ReallocVector<Clause*>& list, Clause* c)
{
    detach(c);
    c->set_state(INACTIVE);
    updates_occurence_stats_following_clause_removal(c);
    dpll::release(c);
    list.push_back(c);
}

bool DpllPreprocessor::eliminate(int v)
{
    ++stats_.elimination_calls;
    Lit pos = dpll::mk_lit(v, false);
    Lit ng = dpll::mk_lit(v, true);
    if (occ_count_[ng] > 20 && occ_count_[pos] > 20) {
        skip_[v] = true;
        return true;
    }
    occs_.clean(pos);
    occs_.clean(ng);
    ReallocVector<Clause*>& P = occs_[pos];
    ReallocVector<Clause*>& N = occs_[ng];
    // A clause holding both v and not v (added during a search, where the
    // engine keeps clauses as they come) cannot be resolved on v.
    if (has_tautology_on(P, N, v)) {
        skip_[v] = true;
        return true;
    }
    std::int64_t total = occ_count_[pos] + occ_count_[ng];
    std::int64_t resolvents = 0;
    // Fewer clauses can still mean far more literals: a variable in one long
    // clause and many binary ones (an at-least-one beside its at-most-one
    // pairs) trades the binaries for long resolvents, which propagate later
    // and make the search much longer (pigeonhole needed twice the conflicts).
    // A grow limit raised for clauses allows as many more literals.
    std::int64_t literals = 0;
    for (ReallocVector<Clause*>* side : {&P, &N}) {
        for (Clause* c : *side) {
            literals += c->size();
        }
    }
    std::int64_t resolvent_literals = 0;
    for (Clause* p : P) {
        for (Clause* n : N) {
            unsigned long size = 0;
            if (!test_merge(*p, *n, v, size)) {
                continue;
            }
            ++resolvents;
            resolvent_literals += static_cast<std::int64_t>(size);
            if (resolvents > grow_limit_ + total || 2 * (resolvent_literals - grow_limit_) > 3 * literals ||
                (clause_size_limit_ != 0 && static_cast<std::int64_t>(size) > clause_size_limit_)) {
                skip_[v] = true;
                return true;
            }
        }
    }
    ++stats_.eliminated_vars;
    VariableEliminationStep* step = new VariableEliminationStep(this, v);
    rewrite_stack_.push_back(step);
    elim_steps_.push_back(step);

    // Resolvents may enter the occurrence lists of other literals only, so
    // P and N stay put while they are built.
    bool all_false = false;
    std::vector<Lit> lits;
    for (std::size_t i = 0; i < P.size(); ++i) {
        for (std::size_t k = 0; k < N.size(); ++k) {
            make_resolvent(*P[i], *N[k], v, lits, *step, &all_false);
        }
    }
    for (Clause* c : N) {
        save_and_deactivate(saved_neg_[v], c);
    }
    for (Clause* c : P) {
        save_and_deactivate(saved_pos_[v], c);
    }
    P.clear();
    N.clear();
    step_index_[v] = static_cast<int>(elim_steps_.size()) - 1;
    if (all_false) {
        return false;
    }
    engine_.set_decision_var(v, false);
    return true;
}

void DpllPreprocessor::add_resolvant(Clause* r)
{
    if (r->size() == 1) {
        engine_.pend(r);
    }
    // A unit resolvent also gets a holder for its first reference, like
    // every other resolvent, so it is neither leaked nor left uncounted.
    if (r->state() == IGNORED) {
        park(r, ignored_.size() - 1);
    } else if (r->state() == ACTIVE) {
        add_clause_to_problem(r);
        add_to_occurence_and_update_following_clause_addition(r);
    }
}

} // namespace bron
