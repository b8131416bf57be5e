/* A plain DPLL engine over the external-engine record: decisions and
 * propagations are reported to the library, which checks the theories after
 * each propagation and on each full model. Assumptions are decided first,
 * one level each; a conflict flips the newest unflipped decision. */
#include "plain_dpll_engine.h"

#include <stdlib.h>
#include <string.h>

/* Returns an array with room for at least need elements and stores the new capacity once realloc
   has succeeded. Capacities run 8, 16, 32 and so on: a capacity of 8 with need 9 becomes 16. The
   added part is not cleared, so callers must write a slot before reading it. Running out of memory
   aborts, which is why no caller tests the result. */
static void *grow(void *p, int *cap, int need, size_t elem)
{
    int n = *cap;
    if (need <= n) {
        return p;
    }
    while (n < need) {
        n = n < 8 ? 8 : n * 2;
    }
    p = realloc(p, (size_t)n * elem);
    if (p == NULL) {
        abort();
    }
    *cap = n;
    return p;
}

static int var_of(int lit) { return lit < 0 ? -lit : lit; }

/* 1 true, -1 false, 0 open. */
static int lit_value(plain_dpll *e, int lit)
{
    /* Negating the stored value answers for the negative literal and leaves open at 0: with
       value[3] = -1, literal -3 gives 1. */
    int v = e->value[var_of(lit)];
    return lit < 0 ? -v : v;
}

/* Turns a callback's failure into a flag that stays set until the next solve. s_solve reads it
   right after propagate, so a failure while deciding or flipping is noticed on the next turn of
   its loop. */
static void call(plain_dpll *e, int rc)
{
    if (rc != 0) {
        e->callback_failed = 1;
    }
}

static void assign(plain_dpll *e, int lit)
{
    e->value[var_of(lit)] = (signed char)(lit < 0 ? -1 : 1);
    /* Needs no growth here: s_new_var sizes the trail along with the variables, and callers assign
       open variables only, so a variable is on the trail at most once. */
    e->trail[e->ntrail++] = lit;
    call(e, bron_dpll_callback_notify_assignment(e->cb, lit));
}

static void new_level(plain_dpll *e, int flipped)
{
    /* Two arrays share cap_levels, so each grow works on its own copy of the old capacity. Passing
       the field itself would let the first call raise it and the second skip its realloc. */
    int cap = e->cap_levels;
    e->lim = grow(e->lim, &cap, e->dlevel + 1, sizeof(int));
    cap = e->cap_levels;
    e->flipped = grow(e->flipped, &cap, e->dlevel + 1, sizeof(int));
    e->cap_levels = cap;
    /* The level's literals start at this trail index. The literal assigned right after is its
       decision, which resolve_conflict reads back from here. */
    e->lim[e->dlevel] = e->ntrail;
    e->flipped[e->dlevel] = flipped;
    ++e->dlevel;
    call(e, bron_dpll_callback_notify_new_level(e->cb));
}

static void backtrack(plain_dpll *e, int level)
{
    if (level >= e->dlevel) {
        return;
    }
    /* lim[level] is the trail length from before level + 1 was opened, so literals of the levels
       kept stay. With lim {0, 2} and five literals, going back to level 1 drops the last three. */
    while (e->ntrail > e->lim[level]) {
        e->value[var_of(e->trail[--e->ntrail])] = 0;
    }
    e->dlevel = level;
    /* Theory literals still queued may rest on assignments just undone. */
    e->npending = 0;
    call(e, bron_dpll_callback_notify_backtrack(e->cb, level));
}

static void add(plain_dpll *e, const int *lits)
{
    int n = 0;
    while (lits[n] != 0) {
        ++n;
    }
    e->clauses = grow(e->clauses, &e->cap_lits, e->nlits + n + 1, sizeof(int));
    memcpy(e->clauses + e->nlits, lits, (size_t)(n + 1) * sizeof(int));
    e->nlits += n + 1;
}

/* Unit propagation to a fixpoint: 1 on a conflict. */
static int propagate(plain_dpll *e)
{
    int changed = 1;
    while (changed) {
        int i = 0;
        changed = 0;
        /* Takes the newest queued literal first. True ones are dropped and open ones assigned,
           unless ask_reasons is set; a false one needs its reason, since that clause is the
           conflict. */
        while (e->npending > 0) {
            int lit = e->pending[--e->npending];
            int val = lit_value(e, lit);
            int *reason = NULL;
            if (val > 0 || (val == 0 && !e->ask_reasons)) {
                if (val == 0) {
                    assign(e, lit);
                    changed = 1;
                }
                continue;
            }
            /* The theory's reason: the literal first, the rest false. It is
             * a conflict clause when the literal is false already. A
             * declined reason leaves the literal to the theory's checks. */
            ++e->reasons_asked;
            if (bron_dpll_callback_ask_theory_reason(e->cb, lit, &reason) != 0) {
                continue;
            }
            /* A reason that does not start with the literal counts as a failed callback; s_solve
               tests that flag before the conflict result, so the answer is -1. */
            if (reason[0] != lit) {
                e->callback_failed = 1;
                return 1;
            }
            add(e, reason);
            if (val < 0) {
                e->npending = 0;
                return 1;
            }
            assign(e, lit);
            changed = 1;
        }
        /* Clauses are reached by index and nlits is read anew on each turn, because assign calls
           the library, and a clause added from there can move the array. An empty clause has no
           open literal and is a conflict at once. */
        while (i < e->nlits) {
            int open = 0, open_lit = 0, sat = 0, j = i;
            for (; e->clauses[j] != 0; ++j) {
                int val = lit_value(e, e->clauses[j]);
                if (val > 0) {
                    sat = 1;
                } else if (val == 0) {
                    ++open;
                    open_lit = e->clauses[j];
                }
            }
            i = j + 1;
            if (sat) {
                continue;
            }
            if (open == 0) {
                return 1;
            }
            if (open == 1) {
                assign(e, open_lit);
                /* Asks for another pass, as earlier clauses may have become unit. With 1 true and
                   clauses {-2, 3}, {-1, 2}, the first pass sets 2, the second 3, and the third
                   finds nothing. */
                changed = 1;
            }
        }
    }
    return 0;
}

/* After a conflict: flips the newest unflipped decision above the
 * assumptions; 0 when there is none (unsat). */
static int resolve_conflict(plain_dpll *e, int nassumptions)
{
    int level = e->dlevel;
    int decision;
    /* A flipped level has had both values tried. With one assumption, level 2 unflipped and level
       3 flipped, a conflict on level 3 reopens level 2 with its decision negated. */
    while (level > nassumptions && e->flipped[level - 1]) {
        --level;
    }
    if (level <= nassumptions) {
        return 0;
    }
    decision = e->trail[e->lim[level - 1]];
    backtrack(e, level - 1);
    new_level(e, 1);
    assign(e, -decision);
    return 1;
}

static int s_new_var(bron_external_dpll_engine *self, int decision, int frozen)
{
    plain_dpll *e = (plain_dpll *)self;
    int n = e->nvars + 1, cap = e->cap_vars;
    (void)decision;
    /* The three arrays share cap_vars, hence a fresh copy of it for each grow. Variables count
       from 1, so n of them need n + 1 slots. */
    e->value = grow(e->value, &cap, n + 1, sizeof(signed char));
    cap = e->cap_vars;
    e->frozen = grow(e->frozen, &cap, n + 1, 1);
    cap = e->cap_vars;
    e->trail = grow(e->trail, &cap, n + 1, sizeof(int));
    e->cap_vars = cap;
    e->value[n] = 0;
    e->frozen[n] = (char)frozen;
    e->nvars = n;
    return e->misnumber ? n + 5 : n;
}

static int s_set_decision_var(bron_external_dpll_engine *self, int var, int flag)
{
    (void)self;
    (void)var;
    (void)flag;
    return 0;
}

static int s_set_frozen(bron_external_dpll_engine *self, int var, int flag)
{
    plain_dpll *e = (plain_dpll *)self;
    if (var < 1 || var > e->nvars) {
        return 1;
    }
    e->frozen[var] = (char)flag;
    return 0;
}

/* Checks every literal before storing, so a refused clause leaves the store as it was. Nothing
   else is needed in mid-search: the next propagate scans the new clause with the rest. */
static int s_add_clause(bron_external_dpll_engine *self, int *lits, int ghost, int in_callback)
{
    plain_dpll *e = (plain_dpll *)self;
    int i;
    (void)ghost;
    if (e->refuse_clauses == 2 || (in_callback && e->refuse_clauses == 1)) {
        return 1;
    }
    for (i = 0; lits[i] != 0; ++i) {
        if (var_of(lits[i]) > e->nvars) {
            return 1;
        }
    }
    add(e, lits);
    return 0;
}

static int s_solve(bron_external_dpll_engine *self, int *assumptions, int **out)
{
    plain_dpll *e = (plain_dpll *)self;
    int na = 0, status, *lits;
    if (e->answer_unknown) {
        return -1;
    }
    while (assumptions[na] != 0) {
        ++na;
    }
    backtrack(e, 0);
    /* backtrack returns early when the engine is at level 0 already and then leaves the queue
       alone, so it is emptied here too. */
    e->npending = 0;
    e->callback_failed = 0;
    e->failed[0] = e->failed[1] = 0;
    for (;;) {
        int conflict = propagate(e), v;
        if (e->callback_failed) {
            return -1;
        }
        if (!conflict) {
            if (bron_dpll_callback_no_conflict_after_bcp(e->cb, &status, &lits) != 0) {
                return -1;
            }
            /* The library's answer of -1 sends the loop back to propagate; 0 comes with a conflict
               clause, which stays in the store. */
            if (status == -1) {
                continue;
            }
            if (status == 0) {
                ++e->theory_conflicts;
                add(e, lits);
                conflict = 1;
            }
        }
        if (conflict) {
            if (!resolve_conflict(e, na)) {
                *out = e->failed;
                return 0;
            }
            continue;
        }
        /* Level k + 1 belongs to assumption k. One that is true already still gets a level, empty,
           to keep this numbering; one that is false ends the search as the failed assumption. */
        if (e->dlevel < na) {
            int a = assumptions[e->dlevel];
            if (lit_value(e, a) < 0) {
                e->failed[0] = a;
                *out = e->failed;
                return 0;
            }
            new_level(e, 1); /* an assumption is never flipped */
            if (lit_value(e, a) == 0) {
                assign(e, a);
            }
            continue;
        }
        /* Picks the lowest open variable and tries false first; none open means a full model. */
        for (v = 1; v <= e->nvars && e->value[v] != 0; ++v) {
        }
        if (v > e->nvars) {
            ++e->model_callbacks;
            if (bron_dpll_callback_model_found(e->cb, &status, &lits) != 0) {
                return -1;
            }
            if (status == 1) {
                /* Returns without backtracking, so s_model_value can read the model from value
                   until the next solve. */
                return 1;
            }
            if (status == 0) {
                ++e->theory_conflicts;
                add(e, lits);
                if (!resolve_conflict(e, na)) {
                    *out = e->failed;
                    return 0;
                }
            }
            continue;
        }
        new_level(e, 0);
        assign(e, -v);
    }
}

static int s_model_value(bron_external_dpll_engine *self, int var)
{
    plain_dpll *e = (plain_dpll *)self;
    if (var < 1 || var > e->nvars || e->value[var] == 0) {
        return 2;
    }
    return e->value[var] > 0 ? 1 : 0;
}

/* Only queues the literal; propagate assigns it later, outside this call. */
static int s_enqueue_assignment(bron_external_dpll_engine *self, int lit)
{
    plain_dpll *e = (plain_dpll *)self;
    if (e->fail_enqueue) {
        return 1;
    }
    if (var_of(lit) < 1 || var_of(lit) > e->nvars) {
        return 1;
    }
    e->pending = grow(e->pending, &e->cap_pending, e->npending + 1, sizeof(int));
    e->pending[e->npending++] = lit;
    return 0;
}

static int s_remove_clauses_containing(bron_external_dpll_engine *self, int var)
{
    plain_dpll *e = (plain_dpll *)self;
    int i = 0, k = 0;
    ++e->removals;
    while (i < e->nlits) {
        int j = i, hit = 0;
        for (; e->clauses[j] != 0; ++j) {
            hit = hit || var_of(e->clauses[j]) == var;
        }
        if (!hit) {
            /* Closes the gaps in place; k never passes i, but the ranges can overlap, hence
               memmove. Removing variable 3 from 1 2 0 -2 3 0 4 0 moves 4 0 to index 3 and leaves
               five entries. */
            memmove(e->clauses + k, e->clauses + i, (size_t)(j + 1 - i) * sizeof(int));
            k += j + 1 - i;
        }
        i = j + 1;
    }
    e->nlits = k;
    return 0;
}

/* Keeps the arrays with their capacities, the callback, the counters and the switches; s_new_var
   clears each value slot as it hands it out again. */
static int s_reset(bron_external_dpll_engine *self)
{
    plain_dpll *e = (plain_dpll *)self;
    e->nvars = 0;
    e->nlits = 0;
    e->ntrail = 0;
    e->dlevel = 0;
    e->npending = 0;
    ++e->resets;
    return 0;
}

static int s_set_callback(bron_external_dpll_engine *self, bron_dpll_callback cb)
{
    ((plain_dpll *)self)->cb = cb;
    return 0;
}

/* Zeroing gives null arrays with capacity 0, which grow can start from, and turns the switches
   off, so a test must set them after this call. */
void plain_dpll_init(plain_dpll *e)
{
    memset(e, 0, sizeof(*e));
    e->base.new_var = s_new_var;
    e->base.set_decision_var = s_set_decision_var;
    e->base.set_frozen = s_set_frozen;
    e->base.add_clause = s_add_clause;
    e->base.solve = s_solve;
    e->base.model_value = s_model_value;
    e->base.enqueue_assignment = s_enqueue_assignment;
    e->base.remove_clauses_containing = s_remove_clauses_containing;
    e->base.reset = s_reset;
    e->base.set_callback = s_set_callback;
}

void plain_dpll_free(plain_dpll *e)
{
    free(e->value);
    free(e->frozen);
    free(e->clauses);
    free(e->trail);
    free(e->lim);
    free(e->flipped);
    free(e->pending);
    memset(e, 0, sizeof(*e));
}
