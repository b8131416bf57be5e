/* A small session through the C interface with the C-program trace on: the
 * trace goes to the file named first, the answers of the checks to the file
 * named second, one a line as the traced program prints them. With a third
 * argument, the session is that SMT-LIB script instead: read, asserted and
 * checked once. */
#include <stdio.h>
#include <stdlib.h>

#include "brontal.h"

static FILE *answers;

static void record(bron_result r)
{
    fprintf(answers, "%s\n", r == BRON_SAT ? "sat" : r == BRON_UNSAT ? "unsat" : "unknown");
}

static void fail(bron_env env, const char *what)
{
    fprintf(stderr, "%s: %s\n", what, bron_last_error_message(env));
    exit(1);
}

/* The script's assertions checked once. */
static int script_session(bron_env env, const char *path)
{
    FILE *in = fopen(path, "r");
    bron_term formula;
    if (in == NULL) {
        fprintf(stderr, "cannot open %s\n", path);
        return 1;
    }
    formula = bron_from_smtlib2_file(env, in);
    fclose(in);
    if (BRON_ERROR_TERM(formula) || bron_assert_formula(env, formula) != 0) {
        fail(env, path);
    }
    record(bron_solve(env));
    bron_destroy_env(env);
    return fclose(answers) == 0 ? 0 : 1;
}

int main(int argc, char **argv)
{
    bron_config cfg;
    bron_env env;
    bron_type b;
    bron_term p, q, r, quoted, assumptions[2];
    bron_term *core;
    size_t n;

    if (argc < 3 || argc > 4 || (answers = fopen(argv[2], "w")) == NULL) {
        fprintf(stderr, "usage: trace_session TRACE.c ANSWERS [SCRIPT.smt2]\n");
        return 2;
    }
    cfg = bron_create_config();
    if (bron_set_option(cfg, "debug.api_call_trace", "2") != 0 ||
        bron_set_option(cfg, "debug.api_call_trace_filename", argv[1]) != 0 ||
        bron_set_option(cfg, "printer.defines_prefix", "a \"quoted\\ prefix\" ?\?/") != 0) {
        bron_env none = {NULL};
        fprintf(stderr, "options refused: %s\n", bron_last_error_message(none));
        bron_destroy_config(cfg);
        return 1;
    }
    env = bron_create_env(cfg);
    bron_destroy_config(cfg);
    if (BRON_ERROR_ENV(env)) {
        fprintf(stderr, "no environment\n");
        return 1;
    }
    if (argc == 4) {
        return script_session(env, argv[3]);
    }
    b = bron_get_bool_type(env);
    p = bron_make_constant(env, bron_declare_function(env, "p", b));
    q = bron_make_constant(env, bron_declare_function(env, "q", b));
    r = bron_make_constant(env, bron_declare_function(env, "r", b));
    /* A name that only full escaping keeps inside a C string. */
    quoted = bron_make_constant(env, bron_declare_function(env, "we\"ird\\ ?\?= name\n", b));
    if (bron_assert_formula(env, bron_make_or(env, p, bron_make_iff(env, q, quoted))) != 0) {
        fail(env, "assert");
    }
    record(bron_solve(env));
    bron_push_backtrack_point(env);
    bron_assert_formula(env, bron_make_not(env, p));
    bron_assert_formula(env, bron_make_not(env, bron_make_iff(env, q, quoted)));
    record(bron_solve(env));
    bron_pop_backtrack_point(env);
    assumptions[0] = bron_make_not(env, p);
    assumptions[1] = bron_make_or(env, q, r);
    /* Refused (not a literal), and traced all the same: unknown both times. */
    record(bron_solve_with_assumptions(env, assumptions, 2));
    assumptions[1] = r;
    record(bron_solve_with_assumptions(env, assumptions, 2));
    bron_assert_formula(env, bron_make_and(env, bron_make_not(env, q), quoted));
    record(bron_solve_with_assumptions(env, assumptions, 2));
    bron_assert_formula(env, r);
    record(bron_solve_with_assumptions(env, assumptions, 1));
    core = bron_get_unsat_assumptions(env, &n);
    if (core == NULL) {
        fail(env, "unsat assumptions");
    }
    bron_free(core);
    bron_reset_env(env);
    bron_assert_formula(env, bron_make_and(env, p, bron_make_not(env, r)));
    record(bron_solve(env));
    bron_destroy_env(env);
    return fclose(answers) == 0 ? 0 : 1;
}
