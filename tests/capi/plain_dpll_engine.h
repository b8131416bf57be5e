/* A small plain DPLL engine written in C (chronological backtracking, no
 * learning, naive propagation over every clause) that plugs into the C API
 * as an external SAT engine, with switches that make it misbehave. */
#ifndef BRON_TESTS_CAPI_PLAIN_DPLL_ENGINE_H
#define BRON_TESTS_CAPI_PLAIN_DPLL_ENGINE_H

#include "api/brontal.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct plain_dpll {
    bron_external_dpll_engine base; /* first: the record's address is the engine's */
    bron_dpll_callback cb;
    int nvars, cap_vars;
    signed char *value;             /* per variable: 1 true, -1 false, 0 open */
    char *frozen;
    int *clauses;                   /* every clause followed by its 0 */
    int nlits, cap_lits;
    int *trail, ntrail;
    int *lim, *flipped, dlevel, cap_levels; /* per level: trail start, decision flipped */
    int *pending, npending, cap_pending;
    int failed[2];
    /* Counters the tests read. */
    int resets, theory_conflicts, model_callbacks, reasons_asked, removals;
    /* Switches: refuse clauses (1 those added inside callbacks, 2 all), fail enqueue_assignment,
     * number variables wrongly, answer unknown, ask a reason for every
     * theory-implied literal. */
    int refuse_clauses, fail_enqueue, misnumber, answer_unknown, ask_reasons;
    int callback_failed;            /* a bron_dpll_callback_ function returned -1 */
} plain_dpll;

/* A fresh engine (its record ready for bron_set_external_dpll_engine). */
void plain_dpll_init(plain_dpll *e);
/* Frees the engine's memory. */
void plain_dpll_free(plain_dpll *e);

#ifdef __cplusplus
}
#endif

#endif
