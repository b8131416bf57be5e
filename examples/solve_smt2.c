/* Example program: reads an SMT-LIB v2 script, asserts it, solves and
 * prints "sat", "unsat" or "unknown" on the first line.
 * Usage: brontal_solve FILE.smt2 [option=value ...] */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "brontal.h"

/* Prints the failure and the library's message; gives the exit status. */
static int fail(const char *what, bron_env env)
{
    fprintf(stderr, "error: %s: %s\n", what, bron_last_error_message(env));
    return 1;
}

int main(int argc, char **argv)
{
    bron_config cfg;
    bron_env env;
    bron_term formula;
    bron_result answer;
    FILE *in;
    int i;
    int status = 0;

    if (argc < 2) {
        fprintf(stderr, "usage: %s FILE.smt2 [option=value ...]\n", argv[0]);
        return 2;
    }
    env.ptr = NULL;
    cfg = bron_create_config();
    if (BRON_ERROR_CONFIG(cfg)) {
        return fail("cannot create the configuration", env);
    }
    for (i = 2; i < argc; ++i) {
        char *eq = strchr(argv[i], '=');
        if (!eq) {
            fprintf(stderr, "error: option '%s' is not of the form key=value\n", argv[i]);
            bron_destroy_config(cfg);
            return 2;
        }
        *eq = '\0';
        if (bron_set_option(cfg, argv[i], eq + 1) != 0) {
            fprintf(stderr, "error: bad option %s=%s: %s\n", argv[i], eq + 1,
                    bron_last_error_message(env));
            bron_destroy_config(cfg);
            return 2;
        }
    }
    env = bron_create_env(cfg);
    bron_destroy_config(cfg);
    if (BRON_ERROR_ENV(env)) {
        return fail("cannot create the environment", env);
    }
    in = fopen(argv[1], "r");
    if (!in) {
        fprintf(stderr, "error: cannot open %s\n", argv[1]);
        bron_destroy_env(env);
        return 1;
    }
    formula = bron_from_smtlib2_file(env, in);
    fclose(in);
    if (BRON_ERROR_TERM(formula)) {
        status = fail("cannot read the script", env);
    } else if (bron_assert_formula(env, formula) != 0) {
        status = fail("cannot assert the formula", env);
    } else {
        answer = bron_solve(env);
        if (answer == BRON_SAT) {
            printf("sat\n");
        } else if (answer == BRON_UNSAT) {
            printf("unsat\n");
        } else if (bron_last_error_message(env)[0] != '\0') {
            /* Every earlier call succeeded, so a message is the check's failure. */
            status = fail("cannot solve", env);
        } else {
            printf("unknown\n");
        }
    }
    bron_destroy_env(env);
    return status;
}
