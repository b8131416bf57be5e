/* Example program: reads an SMT-LIB v2 script, asserts it, solves and
 * prints "sat", "unsat" or "unknown" on the first line.
 * Usage: brontal_solve FILE.smt2 [option=value ...]
 *
 * The library reads a script into the conjunction of its assertions (those
 * after the last reset-assertions) and passes over commands such as
 * check-sat-assuming. The program answers one check of that conjunction,
 * so a script that asks
 * anything else is refused, with the command and its line, before it is
 * read: an answer is printed only when it is the answer to the script. */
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

/* The whole content of f as a null-terminated text, or NULL. */
static char *read_all(FILE *f, size_t *size)
{
    size_t cap = 1 << 16;
    size_t n = 0;
    char *text = malloc(cap);
    while (text) {
        size_t got = fread(text + n, 1, cap - n - 1, f);
        n += got;
        if (got == 0) {
            break;
        }
        if (n + 1 == cap) {
            char *grown = realloc(text, cap * 2);
            if (!grown) {
                free(text);
                return NULL;
            }
            text = grown;
            cap *= 2;
        }
    }
    if (text && ferror(f)) {
        free(text);
        return NULL;
    }
    if (text) {
        text[n] = '\0';
        *size = n;
    }
    return text;
}

/* A light scan of the script's text: its tokens as far as parentheses,
 * strings, quoted symbols and comments go, with lines counted as the
 * library's reader counts them. */
typedef struct {
    const char *p;
    const char *end;
    int line;
} cursor;

enum { END_OF_TEXT, OPEN, CLOSE, WORD, QUOTED };

static int next_token(cursor *c, char *word, size_t cap)
{
    size_t n = 0;
    while (c->p < c->end) {
        if (*c->p == '\n') {
            ++c->line;
            ++c->p;
        } else if (*c->p == ';') {
            while (c->p < c->end && *c->p != '\n') {
                ++c->p;
            }
        } else if (*c->p == ' ' || *c->p == '\t' || *c->p == '\r') {
            ++c->p;
        } else {
            break;
        }
    }
    if (c->p == c->end) {
        return END_OF_TEXT;
    }
    if (*c->p == '(' || *c->p == ')') {
        return *c->p++ == '(' ? OPEN : CLOSE;
    }
    if (*c->p == '"' || *c->p == '|') {
        /* "" inside a string and \| inside a quoted symbol do not close it. */
        char close = *c->p++;
        while (c->p < c->end) {
            if (close == '"' && c->p[0] == '"' && c->p + 1 < c->end && c->p[1] == '"') {
                c->p += 2;
            } else if (close == '|' && c->p[0] == '\\' && c->p + 1 < c->end && c->p[1] == '|') {
                c->p += 2;
            } else if (*c->p == close) {
                ++c->p;
                break;
            } else {
                c->line += *c->p++ == '\n';
            }
        }
        return QUOTED;
    }
    while (c->p < c->end && !strchr(" \t\r\n();\"|", *c->p)) {
        if (n + 1 < cap) {
            word[n++] = *c->p;
        }
        ++c->p;
    }
    word[n] = '\0';
    return WORD;
}

/* Commands whose meaning is more than one check of all assertions. */
static const char *const refused[][2] = {
    {"check-sat-assuming", "a check under assumptions"},
    {"check-sat-assumptions", "a check under assumptions"},
    {"check-allsat", "an enumeration of models"},
    {"reset-assertions", "removing the assertions"},
    {"reset", "a reset"},
    {".internal-parse-terms", "replacing the assertions"},
    {"push", "a backtrack point"},
    {"pop", "a backtrack point"},
};

/* 0 when the script asks one check of its assertions (or none); otherwise
 * prints why it cannot be answered and gives the exit status. */
static int check_script(const char *text, size_t size)
{
    cursor c;
    char name[64];
    int depth = 0;
    int check_line = 0;
    const char *nul = memchr(text, '\0', size);
    size_t i;
    int k;

    c.p = text;
    c.end = nul ? nul : text + size;
    c.line = 1;
    while ((k = next_token(&c, name, sizeof name)) != END_OF_TEXT) {
        if (k == CLOSE) {
            depth -= depth > 0;
            continue;
        }
        if (k != OPEN) {
            continue;
        }
        if (depth++ > 0) {
            continue;
        }
        k = next_token(&c, name, sizeof name);
        depth += k == OPEN ? 1 : k == CLOSE ? -1 : 0;
        if (k != WORD) {
            continue;
        }
        if (strcmp(name, "exit") == 0) {
            /* The reader stops there too. */
            return 0;
        }
        for (i = 0; i < sizeof refused / sizeof refused[0]; ++i) {
            if (strcmp(name, refused[i][0]) == 0) {
                fprintf(stderr, "error: line %d: %s: %s is not supported; this program answers one check"
                        " of the script's assertions\n", c.line, name, refused[i][1]);
                return 1;
            }
        }
        if (check_line != 0 && (strcmp(name, "check-sat") == 0 || strcmp(name, "assert") == 0)) {
            fprintf(stderr, "error: line %d: %s after the check-sat of line %d is not supported; this program"
                    " answers one check of the script's assertions\n", c.line, name, check_line);
            return 1;
        }
        if (strcmp(name, "check-sat") == 0) {
            check_line = c.line;
        }
    }
    if (nul) {
        fprintf(stderr, "error: line %d: the script holds a null byte\n", c.line);
        return 1;
    }
    return 0;
}

int main(int argc, char **argv)
{
    bron_config cfg;
    bron_env env;
    bron_term formula;
    bron_result answer;
    FILE *in;
    char *text;
    size_t size = 0;
    int i;
    int status = 0;

    if (argc < 2) {
        fprintf(stderr, "usage: %s FILE.smt2 [option=value ...]\n", argv[0]);
        return 2;
    }
    in = fopen(argv[1], "r");
    if (!in) {
        fprintf(stderr, "error: cannot open %s\n", argv[1]);
        return 1;
    }
    text = read_all(in, &size);
    fclose(in);
    if (!text) {
        fprintf(stderr, "error: cannot read %s\n", argv[1]);
        return 1;
    }
    status = check_script(text, size);
    if (status != 0) {
        free(text);
        return status;
    }
    env.ptr = NULL;
    cfg = bron_create_config();
    if (BRON_ERROR_CONFIG(cfg)) {
        free(text);
        return fail("cannot create the configuration", env);
    }
    for (i = 2; i < argc; ++i) {
        char *eq = strchr(argv[i], '=');
        if (!eq) {
            fprintf(stderr, "error: option '%s' is not of the form key=value\n", argv[i]);
            bron_destroy_config(cfg);
            free(text);
            return 2;
        }
        *eq = '\0';
        if (bron_set_option(cfg, argv[i], eq + 1) != 0) {
            fprintf(stderr, "error: bad option %s=%s: %s\n", argv[i], eq + 1,
                    bron_last_error_message(env));
            bron_destroy_config(cfg);
            free(text);
            return 2;
        }
    }
    env = bron_create_env(cfg);
    bron_destroy_config(cfg);
    if (BRON_ERROR_ENV(env)) {
        free(text);
        return fail("cannot create the environment", env);
    }
    formula = bron_from_smtlib2(env, text);
    free(text);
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
