// Backward subsumption and self-subsuming strengthening. Each queued clause
// is tried against the clauses of its least frequent variable: a subsumed one
// is dropped, one that resolves into a subset of itself loses a literal. When
// the subsumer was added under a newer backtrack point than the candidate,
// the candidate is only parked (IGNORED): the subsumer goes with that point.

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
// Subsumption and strengthening
// ---------------------------------------------------------------------------

void DpllPreprocessor::release_queue_from(std::size_t i)
{
    for (; i < subsumption_queue_.size(); ++i) {
        dpll::release(subsumption_queue_[i]);
    }
    subsumption_queue_.clear();
}

namespace {

// Outcome of comparing a subsumer C with a candidate D.
enum Relation { NO_RELATION, SUBSUMED, SET_ASIDE, STRENGTHEN };

// Whether the clause holds a literal and its negation (a theory's split
// lemma, x or not x).
bool is_tautology(Clause const& c)
{
    std::vector<Lit> lits(c.begin(), c.end());
    std::sort(lits.begin(), lits.end());
    for (std::size_t i = 1; i < lits.size(); ++i) {
        if (var(lits[i]) == var(lits[i - 1])) {
            return true;
        }
    }
    return false;
}

} // namespace

bool DpllPreprocessor::backward_subsumption_check()
{
    for (std::size_t qi = 0; qi < subsumption_queue_.size(); ++qi) {
        Clause* C = subsumption_queue_[qi];
        bool active = C->state() == ACTIVE;
        dpll::release(C);
        if (!active) {
            continue;
        }
        // A tautology resolves with nothing: as a subsumer it would strengthen
        // a candidate by the very literal it repeats.
        if (C->size() == 0 || is_tautology(*C)) {
            continue;
        }
        int best = var((*C)[0]);
        for (std::uint32_t i = 1; i < C->size(); ++i) {
            int w = var((*C)[i]);
            if (occ_count_[2 * w] + occ_count_[2 * w + 1] < occ_count_[2 * best] + occ_count_[2 * best + 1]) {
                best = w;
            }
        }
        int gC = C->guard();
        int lC = gC == -1 ? 0 : level(engine_, gC);
        for (int side = 0; side < 2; ++side) {
            Lit bl = dpll::mk_lit(best, side == 0);
            occs_.clean(bl);
            ReallocVector<Clause*>& list = occs_[bl];
            for (std::size_t di = 0; di < list.size(); ++di) {
                Clause* D = list[di];
                if ((clause_size_limit_ != 0 && static_cast<std::int64_t>(D->size()) >= subsumption_size_limit_) ||
                    D->state() != ACTIVE || D == C || locked(*D)) {
                    continue;
                }
                if (D->size() < C->size() || static_cast<std::int64_t>(D->size()) > subsumption_size_limit_ ||
                    D->size() == 1) {
                    ++stats_.half_subsumption_checks;
                    continue;
                }
                ++stats_.full_subsumption_checks;
                int gD = D->guard();
                Relation rel = SUBSUMED;
                Lit strengthen = lit_Undef;
                for (Lit c : *C) {
                    if (var(c) == gC || (is_false(engine_, c) && level(engine_, var(c)) <= lC)) {
                        continue;
                    }
                    bool found = false;
                    if (strengthen == lit_Undef) {
                        for (Lit d : *D) {
                            if (d == c) {
                                found = true;
                                break;
                            }
                            if (d == neg(c) && gC <= gD && strengthen_in_place_) {
                                strengthen = c;
                                found = true;
                                break;
                            }
                        }
                    } else {
                        for (Lit d : *D) {
                            if (d == c) {
                                found = true;
                                break;
                            }
                        }
                    }
                    if (!found) {
                        rel = NO_RELATION;
                        break;
                    }
                }
                if (rel == NO_RELATION) {
                    continue;
                }
                if (gC > gD) {
                    rel = SET_ASIDE;
                } else if (strengthen != lit_Undef) {
                    rel = STRENGTHEN;
                }
                if (rel == SUBSUMED) {
                    ++stats_.subsumptions;
                    detach(D);
                    D->set_state(DROPPED);
                    updates_occurence_stats_following_clause_removal(D);
                } else if (rel == SET_ASIDE) {
                    detach(D);
                    // Under the innermost point, not the decision level: the
                    // engine may stand at the root while points are open, and
                    // a clause parked at the root would outlive the subsumer.
                    park(D, ignored_.size() - 1);
                    D->set_state(IGNORED);
                    updates_occurence_stats_following_clause_removal(D);
                } else {
                    ++stats_.strengthened_clauses;
                    if (!strenghten_clause(D, neg(strengthen))) {
                        release_queue_from(qi + 1);
                        return false;
                    }
                    if (var(strengthen) == best) {
                        --di;
                    }
                }
            }
        }
    }
    subsumption_queue_.clear();
    if (!add_pending_shortend_clauses()) {
        return false;
    }
    mark_satisfied_clauses_as_dropped();
    return true;
}

void DpllPreprocessor::remove_lit(Clause* c, Lit p)
{
    // The words after the literals (id, flags, abstraction, extension) move
    // down with them; the block keeps its allocation.
    std::uint32_t* w = reinterpret_cast<std::uint32_t*>(c);
    std::uint32_t n = c->size();
    std::uint32_t k = 0;
    while (k < n && (*c)[k] != p) {
        ++k;
    }
    if (k == n) {
        return;
    }
    std::size_t tail = 3 + (c->has_extension() ? 2 : 0);
    std::memmove(&w[1 + k], &w[2 + k], ((n - 1 - k) + tail) * sizeof(std::uint32_t));
    w[0] = (w[0] & ~Clause::MAX_SIZE) | (n - 1);
    c->recompute_abstraction();
}

bool DpllPreprocessor::strenghten_clause(Clause* d, Lit p)
{
    // No longer what its parents give: a resolvent strengthened here must
    // outlive the return of its variable (it may have subsumed others since).
    d->set_marks(d->marks() | STRENGTHENED);
    add_to_subsumption_queue(*d);
    detach(d);
    remove_lit(d, p);
    ReallocVector<Clause*>& pl = occs_[p];
    for (std::size_t i = 0; i < pl.size(); ++i) {
        if (pl[i] == d) {
            for (std::size_t k = i + 1; k < pl.size(); ++k) {
                pl[k - 1] = pl[k];
            }
            pl.pop_back();
            dpll::release(d);
            break;
        }
    }
    --occ_count_[p];
    update_heap(var(p));
    skip_[var(p)] = false;

    if (d->size() == 1) {
        Lit u = (*d)[0];
        if (decision_level(engine_) == 0) {
            int t = tv(engine_, u);
            if (t & 2) {
                engine_.unchecked_enqueue(u, nullptr);
                return propagate_ok();
            }
            if (t == 1) {
                note_false_clause(*d);
            }
            return t == 0;
        }
        if (is_bt_point(var(u))) {
            note_false_clause(*d);
            return false;
        }
        pend(pending_units_, d);
        return true;
    }
    sort_clause(d);
    engine_.attach_clause(*d);
    if (d->state() == ACTIVE) {
        unsigned undef = 0;
        unsigned falses = 0;
        for (Lit l : *d) {
            int t = tv(engine_, l);
            if (t & 2) {
                ++undef;
            } else if (t == 1) {
                ++falses;
            }
        }
        if (falses == d->size()) {
            // Strengthened under the points by literals false there: a
            // conflict that watching false literals would never report.
            note_false_clause(*d);
            return false;
        }
        if (undef == 1 && falses + 1 == d->size()) {
            int L = level(engine_, var((*d)[1]));
            if (L == decision_level(engine_)) {
                engine_.unchecked_enqueue((*d)[0], d);
                return propagate_ok();
            }
            if (L == 0) {
                pend(pending_units_, d);
            } else {
                pend(pending_shortened_, d);
            }
        }
    }
    return true;
}

void DpllPreprocessor::gather_touched_clauses()
{
    const std::uint32_t GATHERED = 2;
    int n = nvars(engine_);
    for (int v = 0; v < n; ++v) {
        if (!touched_[v] || step_index_[v] != -1) {
            continue;
        }
        for (int s = 0; s < 2; ++s) {
            ReallocVector<Clause*>& list = occs_[2 * v + s];
            for (Clause* c : list) {
                if (c->state() != ACTIVE || (c->marks() & GATHERED) != 0) {
                    continue;
                }
                if (clause_size_limit_ == 0 || static_cast<std::int64_t>(c->size()) < subsumption_size_limit_) {
                    c->retain();
                    subsumption_queue_.push_back(c);
                }
                c->set_marks(c->marks() | GATHERED);
            }
        }
        touched_[v] = false;
    }
    for (Clause* c : subsumption_queue_) {
        c->set_marks(c->marks() & ~GATHERED);
    }
}

} // namespace bron
