/* The C interface used from C: each family once on its main path, and bad
 * input at the boundary answered with the error value and a message. */
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "brontal.h"

/* Exercises the library from plain C and turns the outcome into a process exit code. The main
   function runs the test functions in sequence; they make and destroy their own environments, so
   what they share is the failure counter, raised by the check macro and by two table-driven loops.
   A failed check prints and carries on, so a single run can report several failures, and later
   steps may run on a value that an earlier check rejected. Error messages are read soon after the
   refused call, because a later refusal can replace the text. */
static int failures = 0;

/* Evaluates the condition exactly once, so calls with side effects, such as asserting a formula,
   can stand inside it; the macro must therefore never be compiled out. The do-while wrapper makes
   it a single statement. It does not leave the function on failure, which is why code that would
   use a null stream still has its own test after the check. */
#define CHECK(cond)                                                          \
    do {                                                                     \
        if (!(cond)) {                                                       \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                      \
        }                                                                    \
    } while (0)

/* A null text answers false instead of reaching strncmp, so a writer that returned null shows up
   as a failed check and not as a crash. */
static int starts_with(const char *text, const char *prefix)
{
    return text != NULL && strncmp(text, prefix, strlen(prefix)) == 0;
}

static int ends_with(const char *text, const char *suffix)
{
    /* Null counts as length 0 and so fails the length test against a nonempty suffix. That test
       must come before strcmp: it keeps the start of the comparison from falling before the text.
       For "abc)" and ")" the lengths are 4 and 1, so the comparison starts at offset 3. */
    size_t n = text ? strlen(text) : 0, k = strlen(suffix);
    return n >= k && strcmp(text + n - k, suffix) == 0;
}

/* Gives an environment with the default configuration. The caller owns it and has to pass it to
   bron_destroy_env. */
static bron_env new_env(void)
{
    bron_config cfg = bron_create_config();
    bron_env env;
    CHECK(!BRON_ERROR_CONFIG(cfg));
    env = bron_create_env(cfg);
    /* The configuration goes away before the environment is first used, so these tests also rely
       on an environment not needing its configuration once it is made. */
    bron_destroy_config(cfg);
    CHECK(!BRON_ERROR_ENV(env));
    return env;
}

static void test_frame(void)
{
    char *v1 = bron_get_version();
    char *v2 = bron_get_version();
    bron_env env = new_env();
    bron_term p, n, bad;
    const char *msg;
    size_t num = 99;
    bron_term *none;

    /* The pointers must differ while the texts agree: each call hands out its own block. Were the
       two the same block, the two frees below would release it twice. */
    CHECK(v1 != NULL && v2 != NULL && v1 != v2 && strcmp(v1, v2) == 0);
    bron_free(v1);
    bron_free(v2);
    bron_free(NULL);

    p = bron_make_constant(env, bron_declare_function(env, "p", bron_get_bool_type(env)));
    n = bron_make_number(env, "3");
    /* A Boolean and a number under one conjunction is a type error, the simplest way to get a
       refusal whose message can be held on to. */
    bad = bron_make_and(env, p, n);
    CHECK(BRON_ERROR_TERM(bad));
    msg = bron_last_error_message(env);
    CHECK(msg[0] != '\0');
    /* A successful call leaves the message where it was. */
    CHECK(!BRON_ERROR_TERM(bron_make_not(env, p)));
    /* Compares addresses, not texts: the pointer taken after the refusal must still be the current
       message after a successful call. */
    CHECK(bron_last_error_message(env) == msg);

    /* The count starts at 99, so a 0 afterwards must have been written by the call. An empty list
       is still a non-null block that has to be freed, which keeps it apart from the null that
       signals a refusal. */
    none = bron_get_asserted_formulas(env, &num);
    CHECK(none != NULL && num == 0);
    bron_free(none);
    bron_destroy_env(env);
}

static void test_config(void)
{
    bron_config cfg;
    bron_env env;
    CHECK(BRON_ERROR_CONFIG(bron_create_default_config(NULL)));
    CHECK(BRON_ERROR_CONFIG(bron_parse_config(NULL)));
    CHECK(BRON_ERROR_CONFIG(bron_parse_config_file(NULL)));

    cfg = bron_create_config();
    /* An unknown name and a bad value are both refused on the spot with -1, and neither spoils the
       configuration: the same handle then takes a valid option and makes a working environment. */
    CHECK(bron_set_option(cfg, "no_such_option", "1") == -1);
    CHECK(bron_set_option(cfg, "interpolation", "maybe") == -1);
    CHECK(bron_set_option(cfg, "interpolation", "true") == 0);
    env = bron_create_env(cfg);
    CHECK(!BRON_ERROR_ENV(env));
    bron_destroy_env(env);
    bron_destroy_config(cfg);

    /* Unknown options in configuration text are found when the environment is made. */
    cfg = bron_parse_config("no_such_option = 1\n");
    CHECK(!BRON_ERROR_CONFIG(cfg));
    CHECK(BRON_ERROR_ENV(bron_create_env(cfg)));
    /* The handle from a failed creation is itself the argument here, since it is what a caller has
       left to ask for the reason. The configuration also survives the failed attempt just above
       and can be tried again. */
    CHECK(bron_last_error_message(bron_create_env(cfg))[0] != '\0');
    bron_destroy_config(cfg);

    /* A section the built-in text lacks leaves the defaults; a malformed
       header is refused when the text is read. */
    cfg = bron_create_default_config("NOPE");
    CHECK(!BRON_ERROR_CONFIG(cfg));
    env = bron_create_env(cfg);
    CHECK(!BRON_ERROR_ENV(env));
    bron_destroy_env(env);
    bron_destroy_config(cfg);
    {
        /* A null environment handle is how the message of a call that takes no environment, such
           as parsing a configuration, is read. The malformed header stands on the second line,
           after a valid setting, and still makes the whole text fail. */
        bron_env none = {NULL};
        CHECK(BRON_ERROR_CONFIG(bron_parse_config("model_generation = true\n[oops\n")));
        CHECK(strcmp(bron_last_error_message(none), "bad format of configuration file: [oops, value: ") == 0);
    }

    bron_destroy_config(bron_create_config());
    {
        /* Destroying null handles must do nothing, so that cleanup code can run without first
           testing what was made. */
        bron_config none = {NULL};
        bron_env no_env = {NULL};
        bron_destroy_config(none);
        bron_destroy_env(no_env);
    }
}

static void test_types_and_terms(void)
{
    /* Terms and declarations are compared through their ptr fields throughout: building the same
       term twice in one environment must give the same pointer, so pointer equality stands for
       term equality. This holds within one environment, not across two. */
    bron_env env = new_env();
    bron_type b = bron_get_bool_type(env), i = bron_get_integer_type(env);
    bron_type bv8 = bron_get_bv_type(env, 8), arr, idx, elem;
    bron_type params[1];
    bron_decl f, x;
    bron_term xt, fx, args[1], a, c;
    size_t w = 7, ew = 0, mw = 0;
    char *text;

    CHECK(bron_is_bool_type(env, b) && !bron_is_bool_type(env, i));
    CHECK(bron_is_integer_type(env, i));
    CHECK(bron_is_bv_type(env, bv8, &w) && w == 8);
    /* The query above wrote 8 into w. It is set back to 7 so that the next line can tell that a
       query answering no leaves the output untouched. */
    w = 7;
    CHECK(!bron_is_bv_type(env, i, &w) && w == 7);
    arr = bron_get_array_type(env, i, bv8);
    CHECK(bron_is_array_type(env, arr, &idx, &elem) && bron_type_equals(idx, i) && bron_type_equals(elem, bv8));
    /* The output pointers are optional: a caller who wants just the yes or no may pass null for
       them. */
    CHECK(bron_is_array_type(env, arr, NULL, NULL));
    CHECK(bron_is_fp_type(env, bron_get_fp_type(env, 8, 23), &ew, &mw) && ew == 8);
    CHECK(bron_is_fp_type(env, bron_get_fp_type(env, 8, 23), NULL, NULL));
    CHECK(bron_is_fp_roundingmode_type(env, bron_get_fp_roundingmode_type(env)));
    text = bron_type_repr(i);
    CHECK(text != NULL && text[0] != '\0');
    bron_free(text);

    /* No parameters: the error type, with a message that says so. */
    CHECK(BRON_ERROR_TERM(bron_make_and(env, bron_make_true(env), bron_make_number(env, "1"))));
    CHECK(BRON_ERROR_TYPE(bron_get_function_type(env, params, 0, i)));
    CHECK(strcmp(bron_last_error_message(env), "a function type needs at least one parameter type") == 0);
    params[0] = i;
    f = bron_declare_function(env, "f", bron_get_function_type(env, params, 1, i));
    x = bron_declare_function(env, "x", i);
    CHECK(!BRON_ERROR_DECL(f) && !BRON_ERROR_DECL(x));
    CHECK(bron_find_decl(env, "f").ptr == f.ptr);
    CHECK(BRON_ERROR_DECL(bron_find_decl(env, "nope")));
    xt = bron_make_constant(env, x);
    /* The argument arrays carry no length; the number of entries read follows from the
       declaration's arity, so one entry is enough for the unary f. */
    args[0] = xt;
    fx = bron_make_uf(env, f, args);
    /* Applying f again, through bron_make_uf or through the general bron_make_term, must find the
       existing term and not make a second one. */
    CHECK(bron_make_uf(env, f, args).ptr == fx.ptr);
    CHECK(bron_make_term(env, f, args).ptr == fx.ptr);
    CHECK(bron_term_arity(fx) == 1 && bron_term_get_arg(fx, 0).ptr == xt.ptr);
    /* The arity is 1, so index 0 is the last valid one and index 1 gives the error term. */
    CHECK(BRON_ERROR_TERM(bron_term_get_arg(fx, 1)));
    CHECK(bron_term_get_decl(fx).ptr == f.ptr && bron_type_equals(bron_term_get_type(fx), i));
    text = bron_decl_get_name(f);
    CHECK(text != NULL && strcmp(text, "f") == 0);
    bron_free(text);
    CHECK(bron_term_is_constant(env, xt) && !bron_term_is_constant(env, fx));

    /* Equality by the first argument's type. */
    a = bron_make_constant(env, bron_declare_function(env, "a", b));
    c = bron_make_constant(env, bron_declare_function(env, "c", b));
    /* For Boolean arguments bron_make_eq builds the same term as bron_make_iff, while for
       integers, on the next line, it matches bron_make_equal. */
    CHECK(bron_make_eq(env, a, c).ptr == bron_make_iff(env, a, c).ptr);
    CHECK(bron_make_eq(env, xt, fx).ptr == bron_make_equal(env, xt, fx).ptr);
    /* Number texts are normalised before the term is looked up, so a fraction and a decimal of
       equal value give one term. */
    CHECK(bron_make_number(env, "1/2").ptr == bron_make_number(env, "0.5").ptr);
    CHECK(bron_term_is_number(env, bron_make_number(env, "7")));

    /* Bit-vector numerals in the three bases. */
    CHECK(bron_make_bv_number(env, "255", 8, 10).ptr == bron_make_bv_number(env, "ff", 8, 16).ptr);
    CHECK(bron_make_bv_number(env, "11111111", 8, 2).ptr == bron_make_bv_number(env, "ff", 8, 16).ptr);
    CHECK(!BRON_ERROR_TERM(bron_make_bv_plus(env, bron_make_bv_number(env, "1", 8, 10),
                                             bron_make_bv_number(env, "2", 8, 10))));
    /* The rounding mode comes first, then two operands of equal widths. Only the building of the
       term is checked, not what infinity plus NaN evaluates to. */
    CHECK(!BRON_ERROR_TERM(bron_make_fp_plus(env, bron_make_fp_roundingmode_nearest_even(env),
                                             bron_make_fp_plus_inf(env, 8, 23), bron_make_fp_nan(env, 8, 23))));
    /* The array type maps integers to 8-bit vectors, so the index has to be an integer term such
       as xt. */
    CHECK(!BRON_ERROR_TERM(bron_make_array_read(env, bron_make_constant(env, bron_declare_function(env, "m", arr)),
                                                xt)));
    bron_destroy_env(env);
}

/* Bad input at the boundary: each row gives the error value and a message. */
static void test_bad_input(void)
{
    bron_env env = new_env();
    /* A null environment serves twice below: as bad input in its own right, and as the handle
       through which messages of calls without an environment are read. */
    bron_env none = {NULL};
    bron_term nt = {NULL}, x = bron_make_constant(env, bron_declare_function(env, "x", bron_get_integer_type(env)));
    bron_decl nd = {NULL};
    bron_type ntype = {NULL};
    bron_type int_type = bron_get_integer_type(env);
    bron_decl g = bron_declare_function(env, "g", bron_get_function_type(env, &int_type, 1, int_type));
    mpz_t m;
    /* The array has room for exactly the twelve ROW lines below. ROW does not test the count, so a
       further row needs a larger array. */
    struct {
        const char *name;
        bron_term result;
        const char *message_prefix;
    } rows[12];
    size_t k, count = 0;

    mpz_init_set_ui(m, 3);
/* The call runs where the ROW line stands, and its result is kept for the loop further down. The
   stringised expression becomes the name printed when a row fails. */
#define ROW(expr, prefix)                                                    \
    do {                                                                     \
        rows[count].name = #expr;                                            \
        rows[count].result = (expr);                                         \
        rows[count].message_prefix = (prefix);                               \
        ++count;                                                             \
    } while (0)
    ROW(bron_make_not(env, nt), "null term handle");
    ROW(bron_make_constant(env, nd), "null declaration handle");
    ROW(bron_make_array_const(env, ntype, x), "null type handle");
    ROW(bron_make_number(env, "abc"), "invalid argument to Number::from_str: ");
    /* The text is a well-formed fraction, so it is the value that is refused and not the spelling. */
    ROW(bron_make_number(env, "1/0"), "");
    ROW(bron_make_number(env, NULL), "null text");
    /* Bases 2, 10 and 16 are the ones accepted in this file. Base 8 is refused for the base
       itself, although 17 would be a valid octal numeral. */
    ROW(bron_make_bv_number(env, "17", 8, 8), "unsupported base for number: 8");
    /* The base is supported but the digit 2 does not exist in binary; the next row does the same
       with letters outside the hexadecimal digits. */
    ROW(bron_make_bv_number(env, "12", 8, 2), "bad value for number in base 2: ");
    ROW(bron_make_bv_number(env, "xyz", 8, 16), "bad value for number in base 16: ");
    ROW(bron_make_uf(env, g, NULL), "null term array");
    ROW(bron_from_smtlib2_file(env, NULL), "null file");
    /* The modulus and the first term are good, so the refusal has to come from the null handle in
       the last place. */
    ROW(bron_make_int_modular_congruence(env, m, x, nt), "null term handle");
#undef ROW
    for (k = 0; k < count; ++k) {
        if (!BRON_ERROR_TERM(rows[k].result) || bron_last_error_message(env)[0] == '\0') {
            fprintf(stderr, "bad input accepted: %s\n", rows[k].name);
            ++failures;
        }
    }
    mpz_clear(m);
#if defined(BRON_LINUX_BUILD) && BRON_LINUX_BUILD
    {
        mpq_t q;
        mpq_init(q);
        /* The two halves are set directly and mpq_canonicalize is not called, as GMP cannot
           canonicalise a fraction with a zero denominator. The library has to notice the zero
           itself. */
        mpz_set_ui(mpq_numref(q), 1);
        mpz_set_ui(mpq_denref(q), 0);
        CHECK(BRON_ERROR_TERM(bron_make_number_from_mpq(env, q)));
        CHECK(strcmp(bron_last_error_message(env), "zero denominator") == 0);
        /* GMP's mpq_set_si does not reduce, so q really holds 6/4 here and the library must reduce
           it to reach the same term as 3/2. */
        mpq_set_si(q, 6, 4);
        CHECK(bron_make_number_from_mpq(env, q).ptr == bron_make_number(env, "3/2").ptr);
        /* Unreduced, sign on the denominator: set without canonicalising. */
        mpz_set_si(mpq_numref(q), 4);
        /* 4/-6 has the common factor 2 and its sign below the line; reduced with a positive
           denominator it is -2/3, which must be the very term read from text. */
        mpz_set_si(mpq_denref(q), -6);
        CHECK(bron_make_number_from_mpq(env, q).ptr == bron_make_number(env, "-2/3").ptr);
        mpz_set_si(mpq_numref(q), -12);
        /* -12/-4 comes to 3, so the result must be the integer constant. The type check after it
           makes sure that a fraction which reduces to a whole number is typed as an integer. */
        mpz_set_si(mpq_denref(q), -4);
        CHECK(bron_make_number_from_mpq(env, q).ptr == bron_make_int_number(env, 3).ptr);
        CHECK(bron_is_integer_type(env, bron_term_get_type(bron_make_number_from_mpq(env, q))));
        mpq_clear(q);
        CHECK(bron_make_int_number(env, -4).ptr == bron_make_number(env, "-4").ptr);
        /* INT_MIN has no positive counterpart in int, so a conversion that negates first would
           overflow. The expected text assumes a 32-bit int. */
        CHECK(bron_make_int_number(env, INT_MIN).ptr == bron_make_number(env, "-2147483648").ptr);
        CHECK(bron_make_bv_int_number(env, 255, 8).ptr == bron_make_bv_number(env, "255", 8, 10).ptr);
        /* 8 bits hold 0 to 255, so 256 is the first value that does not fit; 255 is accepted on
           the line above. */
        CHECK(BRON_ERROR_TERM(bron_make_bv_int_number(env, 256, 8)));
        CHECK(strcmp(bron_last_error_message(env), "the number 256 doesn't fit in 8 bits") == 0);
        CHECK(BRON_ERROR_TERM(bron_make_bv_int_number(env, -1, 8)));
        CHECK(strcmp(bron_last_error_message(env), "can't make a bv number from a negative number: -1") == 0);
        /* The value 0 would fit anywhere, so the width of 0 is what gets refused. */
        CHECK(BRON_ERROR_TERM(bron_make_bv_int_number(env, 0, 0)));
        {
            mpz_t z;
            mpz_init_set_si(z, -5);
            CHECK(BRON_ERROR_TERM(bron_make_bv_number_from_mpz(env, z, 8)));
            CHECK(strcmp(bron_last_error_message(env), "can't make a bv number from a negative number: -5") == 0);
            /* 200 lies above 127, the largest signed 8-bit value, so its acceptance shows that the
               range is the unsigned one, 0 to 255. */
            mpz_set_ui(z, 200);
            CHECK(bron_make_bv_number_from_mpz(env, z, 8).ptr == bron_make_bv_int_number(env, 200, 8).ptr);
            mpz_clear(z);
        }
        {
            bron_term one = bron_make_number(env, "1"), zero = bron_make_int_number(env, 0);
            bron_term p = bron_make_constant(env, bron_declare_function(env, "p", bron_get_bool_type(env)));
            bron_term y = bron_make_constant(env, bron_declare_function(env, "y", bron_get_integer_type(env)));
            /* Neither divisor is a nonzero constant: one is a variable, the other is zero. In both
               cases the division is kept as a divide term, and dividing by zero is not an error
               here. */
            bron_term xy = bron_make_divide(env, x, y), x0 = bron_make_divide(env, x, zero);
            CHECK(bron_term_is_divide(env, bron_make_divide(env, one, x)));
            CHECK(bron_term_is_divide(env, xy) && bron_term_is_divide(env, x0));
            /* Dividing two integers gives a rational term, yet the comparison on the next line may
               still mix it with the integer constant 1. */
            CHECK(bron_is_rational_type(env, bron_term_get_type(xy)));
            CHECK(!BRON_ERROR_TERM(bron_make_leq(env, xy, one)));
            CHECK(!bron_term_is_divide(env, bron_make_times(env, x, y)));
            CHECK(!bron_term_is_divide(env, one) && !bron_term_is_divide(env, x));
            /* Division by the nonzero constant 2 does not stay a divide term, in contrast to x
               divided by y or by zero above. */
            CHECK(!bron_term_is_divide(env, bron_make_divide(env, x, bron_make_number(env, "2"))));
            /* A null term and a null environment both make the query answer 0, the same value as
               an ordinary no. */
            CHECK(bron_term_is_divide(env, nt) == 0 && bron_term_is_divide(none, xy) == 0);
            CHECK(BRON_ERROR_TERM(bron_make_divide(env, p, x)));
            /* The middle of the message depends on how the offending term is printed, so only its
               start and its end are pinned. */
            CHECK(starts_with(bron_last_error_message(env), "type error. term "));
            CHECK(ends_with(bron_last_error_message(env), " was expected. (make_divide)"));
        }
    }
#endif
    /* The messages of a few rows, checked one by one. */
    CHECK(BRON_ERROR_TERM(bron_make_bv_number(env, "17", 8, 8)));
    CHECK(strcmp(bron_last_error_message(env), "unsupported base for number: 8") == 0);
    CHECK(BRON_ERROR_TERM(bron_make_number(env, "abc")));
    CHECK(starts_with(bron_last_error_message(env), "invalid argument to Number::from_str: "));
    CHECK(BRON_ERROR_TERM(bron_make_bv_number(env, "12", 8, 2)));
    CHECK(starts_with(bron_last_error_message(env), "bad value for number in base 2: "));

    /* Null environments and counts. */
    CHECK(BRON_ERROR_TERM(bron_make_true(none)));
    CHECK(bron_assert_formula(none, x) == -1);
    CHECK(bron_solve(none) == BRON_UNKNOWN);
    CHECK(bron_get_asserted_formulas(env, NULL) == NULL);
    CHECK(bron_solve_with_assumptions(env, NULL, 2) == BRON_UNKNOWN);
    CHECK(bron_gc_env(env, NULL, 3) == -1);
    CHECK(bron_get_interpolant(env, NULL, 1).ptr == NULL);
    CHECK(bron_get_bv_type(env, 0).ptr == NULL);
    CHECK(bron_assert_formula(env, nt) == -1);
    CHECK(bron_term_arity(nt) == 0 && bron_term_get_arg(nt, 0).ptr == NULL);
    /* Accessors that name no environment: a null handle leaves its message
       where such calls leave theirs; an index past the arity is an answer of
       its own and leaves the message as it was. */
    {
        /* Eleven slots for the eleven ACC lines, again without a bounds test. The message field
           may cut a long text short, which does no harm: the comparison is made on the full
           message before it is copied, and the copy is just for printing. */
        struct {
            const char *name;
            int error_value;
            int message_right;
            char message[64];
        } acc[11];
        size_t a, n_acc = 0;
/* Each use first provokes a refusal with a known text. Afterwards the message tells the two
   outcomes apart: a null handle must have replaced that text with its own, while an index past the
   end must have left it standing. */
#define ACC(expr, message_text)                                              \
    do {                                                                     \
        (void)bron_parse_config(NULL); /* "null configuration text" */       \
        acc[n_acc].name = #expr;                                             \
        acc[n_acc].error_value = (expr);                                     \
        acc[n_acc].message_right = strcmp(bron_last_error_message(none), message_text) == 0; \
        snprintf(acc[n_acc].message, sizeof acc[n_acc].message, "%s", bron_last_error_message(none)); \
        ++n_acc;                                                             \
    } while (0)
        ACC(bron_term_get_type(nt).ptr == NULL, "null term handle");
        ACC(bron_term_get_decl(nt).ptr == NULL, "null term handle");
        ACC(bron_term_get_arg(nt, 0).ptr == NULL, "null term handle");
        ACC(bron_term_id(nt) == 0, "null term handle");
        ACC(bron_term_arity(nt) == 0, "null term handle");
        ACC(bron_decl_id(nd) == 0, "null declaration handle");
        ACC(bron_decl_get_arity(nd) == 0, "null declaration handle");
        ACC(bron_decl_get_return_type(nd).ptr == NULL, "null declaration handle");
        ACC(bron_decl_get_arg_type(nd, 0).ptr == NULL, "null declaration handle");
        /* x is a constant with arity 0, so even index 0 is past its end. The result is null, but
           the message planted by the macro has to survive; g on the next line has one parameter
           and is asked for index 1. */
        ACC(bron_term_get_arg(x, 0).ptr == NULL, "null configuration text");
        ACC(bron_decl_get_arg_type(g, 1).ptr == NULL, "null configuration text");
#undef ACC
        for (a = 0; a < n_acc; ++a) {
            if (!acc[a].error_value || !acc[a].message_right) {
                fprintf(stderr, "%s: error value %d, message '%s'\n", acc[a].name, acc[a].error_value,
                        acc[a].message);
                ++failures;
            }
        }
        /* The same g with a valid index, so the null answers above are down to the index and the
           handle, not to the declaration. */
        CHECK(bron_decl_get_arg_type(g, 0).ptr == int_type.ptr);
        CHECK(bron_decl_get_return_type(g).ptr == int_type.ptr);
    }
    /* Streams: null is refused, and a stream open only for reading cannot take a script. */
    CHECK(bron_to_smtlib2_file(env, x, NULL) == -1);
    CHECK(strcmp(bron_last_error_message(env), "null file") == 0);
    {
        /* Writes to a stream opened for reading fail, and the term itself is valid, so the -1
           below must come from the writer noticing the failed output. */
        FILE *ro = fopen("/dev/null", "r");
        CHECK(ro != NULL);
        if (ro) {
            CHECK(bron_to_smtlib2_ext_file(env, bron_make_leq(env, x, x), "QF_LIA", 1, ro) == -1);
            CHECK(bron_last_error_message(env)[0] != '\0');
            fclose(ro);
        }
    }
    CHECK(bron_to_smtlib2(env, nt) == NULL);
    CHECK(bron_type_repr(ntype) == NULL && bron_term_repr(nt) == NULL);
    bron_destroy_env(env);
}

/* Records the walk as (id, preorder) pairs; answers from a fixed table. */
struct walk {
    /* Room for the first 16 steps; later ones are counted but not stored. */
    size_t ids[16];
    int pre[16];
    /* Counts all calls, including those past the arrays, so a walk that is too long shows up as a
       wrong total and not as an overrun. */
    int steps;
    int answer;   /* answered on every call */
    size_t skip;  /* id whose arguments are skipped (answer 1), 0 for none */
};

/* Visitor that logs each call and steers the walk by its answer: 0 goes on, 1 leaves out the
   arguments of the current term, 2 ends the walk. */
static int record_step(bron_env e, bron_term t, int preorder, void *data)
{
    struct walk *w = (struct walk *)data;
    (void)e;
    if (w->steps < 16) {
        w->ids[w->steps] = bron_term_id(t);
        w->pre[w->steps] = preorder;
    }
    ++w->steps;
    /* The skip test applies to one chosen term and other terms get the fixed answer. Using 0 for
       "none" fits the accessor checks above, where 0 is the id given for a null handle. */
    return w->skip != 0 && bron_term_id(t) == w->skip ? 1 : w->answer;
}

static void test_queries(void)
{
    bron_env env = new_env();
    bron_type i = bron_get_integer_type(env), ps[2];
    bron_decl f;
    bron_term c1, c2, s, args[2], fa, sub;
    struct walk w;
    mpq_t q;
    char *text;
    int round;

    ps[0] = i;
    ps[1] = i;
    f = bron_declare_function(env, "f", bron_get_function_type(env, ps, 2, i));
    c1 = bron_make_constant(env, bron_declare_function(env, "c1", i));
    c2 = bron_make_constant(env, bron_declare_function(env, "c2", i));
    args[0] = c1;
    args[1] = c2;
    s = bron_make_uf(env, f, args);
    /* A declared function has tag 0, while the declaration behind a conjunction reports its
       operator. The conjunction joins two different comparisons. */
    CHECK(bron_decl_get_tag(env, f) == 0);
    CHECK(bron_decl_get_tag(env, bron_term_get_decl(bron_make_and(env, bron_make_leq(env, c1, c2),
                                                                  bron_make_leq(env, c2, c1)))) == BRON_TAG_AND);
    CHECK(bron_type_equals(bron_decl_get_arg_type(f, 1), i) && BRON_ERROR_TYPE(bron_decl_get_arg_type(f, 2)));
    text = bron_decl_repr(bron_find_decl(env, "c1"));
    CHECK(text != NULL && strncmp(text, "c1:", 3) == 0);
    bron_free(text);
    CHECK(bron_term_is_uf(env, s) && bron_term_is_atom(env, bron_make_leq(env, c1, c2)));
    CHECK(bron_term_is_leq(env, bron_make_leq(env, c1, c2)));
    /* An atom has to be a Boolean term that is not a plain truth value: the comparison above
       counts, the constant true and the integer-valued f(c1, c2) do not. */
    CHECK(!bron_term_is_atom(env, bron_make_true(env)) && !bron_term_is_atom(env, s));

    /* Pre-order and post-order steps, last argument first; two walks alike. */
    for (round = 0; round < 2; ++round) {
        /* Cleared for each round, since the visitor adds to steps and would otherwise write the
           second walk behind the first. The second round would fail if the first left any visited
           marks behind. */
        memset(&w, 0, sizeof w);
        CHECK(bron_visit_term(env, s, record_step, &w) == 0);
        /* For f(c1, c2) the six calls are: enter f, enter c2, leave c2, enter c1, leave c1, leave
           f. */
        CHECK(w.steps == 6);
        CHECK(w.ids[0] == bron_term_id(s) && w.pre[0] == 1);
        CHECK(w.ids[1] == bron_term_id(c2) && w.pre[1] == 1 && w.ids[2] == bron_term_id(c2) && w.pre[2] == 0);
        CHECK(w.ids[3] == bron_term_id(c1) && w.ids[4] == bron_term_id(c1));
        CHECK(w.ids[5] == bron_term_id(s) && w.pre[5] == 0);
    }
    memset(&w, 0, sizeof w);
    w.skip = bron_term_id(s);
    /* Skipping the arguments of the root still leaves two calls, one entering it and one leaving
       it. */
    CHECK(bron_visit_term(env, s, record_step, &w) == 0 && w.steps == 2);
    memset(&w, 0, sizeof w);
    w.answer = 2;
    /* Ending the walk early is not a failure: the visit returns 0 after its single step. */
    CHECK(bron_visit_term(env, s, record_step, &w) == 0 && w.steps == 1);
    /* A shared argument is entered once. */
    args[1] = c1;
    fa = bron_make_uf(env, f, args);
    memset(&w, 0, sizeof w);
    /* f(c1, c1) takes four calls, two for f and two for c1, where six would mean that the shared
       argument was walked twice. */
    CHECK(bron_visit_term(env, fa, record_step, &w) == 0 && w.steps == 4);

    /* Substitution: the later pair of a term listed twice wins. */
    {
        bron_term from[2], to[2];
        from[0] = c1;
        to[0] = c2;
        from[1] = c1;
        to[1] = bron_make_number(env, "5");
        /* The pairs are c1 to c2 and then c1 to 5, so f(c1, c1) must become f(5, 5) and not f(c2,
           c2). */
        sub = bron_apply_substitution(env, fa, 2, from, to);
        args[0] = to[1];
        args[1] = to[1];
        CHECK(sub.ptr == bron_make_uf(env, f, args).ptr);
    }

    mpq_init(q);
    CHECK(bron_term_to_number(env, bron_make_number(env, "-3/4"), q) == 0);
    CHECK(mpq_cmp_si(q, -3, 4) == 0);
    /* A term that is no number gives -1 and leaves q alone, so it still holds -3/4 from the call
       before. */
    CHECK(bron_term_to_number(env, c1, q) == -1 && mpq_cmp_si(q, -3, 4) == 0);
    mpq_clear(q);
    bron_destroy_env(env);
}

/* Reads the flag afresh at each call, which lets the test switch termination on and off without
   installing a new callback. */
static int stop_now(void *data)
{
    return *(int *)data;
}

static int count_models(bron_term *model, int size, void *data)
{
    (void)model;
    (void)size;
    ++*(int *)data;
    /* Nonzero asks for the next model; stop_models below returns 0 for the opposite. */
    return 1;
}

/* Asks the enumeration to stop at the first model. */
static int stop_models(bron_term *model, int size, void *data)
{
    (void)model;
    (void)size;
    (void)data;
    return 0;
}

static void test_solving(void)
{
    bron_env env = new_env();
    bron_type b = bron_get_bool_type(env);
    bron_term p = bron_make_constant(env, bron_declare_function(env, "p", b));
    bron_term q = bron_make_constant(env, bron_declare_function(env, "q", b));
    bron_term not_p = bron_make_not(env, p), important[2];
    bron_term *got;
    size_t n;
    int stop = 1, models = 0;
    char *stats;

    /* With nothing asserted the environment is satisfiable, not an error. */
    CHECK(bron_solve(env) == BRON_SAT);
    CHECK(bron_pop_backtrack_point(env) == -1);
    CHECK(strcmp(bron_last_error_message(env), "no backtrack points to pop") == 0);
    CHECK(bron_assert_formula(env, bron_make_or(env, p, q)) == 0);
    /* Not p leaves q to satisfy the disjunction. The assumption holds for this one check and is
       not asserted, which the count of asserted formulas further down relies on. */
    CHECK(bron_solve_with_assumptions(env, &not_p, 1) == BRON_SAT);
    CHECK(bron_push_backtrack_point(env) == 0);
    CHECK(bron_num_backtrack_points(env) == 1);
    /* Not p and not q together contradict the disjunction asserted outside the point. Popping the
       point takes both away, so the next check is satisfiable again. */
    CHECK(bron_assert_formula(env, not_p) == 0);
    CHECK(bron_assert_formula(env, bron_make_not(env, q)) == 0);
    CHECK(bron_solve(env) == BRON_UNSAT);
    CHECK(bron_pop_backtrack_point(env) == 0);
    CHECK(bron_solve(env) == BRON_SAT);
    got = bron_get_asserted_formulas(env, &n);
    /* Just the disjunction remains: neither the popped formulas nor the assumption may be listed. */
    CHECK(got != NULL && n == 1);
    bron_free(got);

    /* A conjunction is no literal. */
    {
        bron_term conj = bron_make_and(env, not_p, bron_make_not(env, q));
        /* Both conjuncts together contradict the asserted disjunction, so accepting the
           conjunction would give BRON_UNSAT; BRON_UNKNOWN shows the refusal instead. */
        CHECK(bron_solve_with_assumptions(env, &conj, 1) == BRON_UNKNOWN);
    }

    /* All models of p or q over p and q: three. */
    important[0] = p;
    important[1] = q;
    /* Of the four assignments only both false violates the disjunction. The return value and the
       number of callback calls must agree on the three that are left. */
    CHECK(bron_all_sat(env, important, 2, count_models, &models) == 3 && models == 3);
    /* A callback that stops is a failure: -1, as the header says. */
    CHECK(bron_all_sat(env, important, 2, stop_models, NULL) == -1);
    CHECK(strcmp(bron_last_error_message(env), "AllSat hook returned false, aborting") == 0);

    stats = bron_get_search_stats(env);
    CHECK(stats != NULL);
    bron_free(stats);

    /* A termination test that stops at once, then lets the next check run. */
    CHECK(bron_set_termination_test(env, stop_now, &stop) == 0);
    /* The disjunction and this equivalence are satisfied with p and q both true, so the first
       answer of BRON_UNKNOWN comes from the termination test and not from the formulas. */
    CHECK(bron_assert_formula(env, bron_make_iff(env, p, q)) == 0);
    CHECK(bron_solve(env) == BRON_UNKNOWN);
    stop = 0;
    CHECK(bron_solve(env) == BRON_SAT);

    CHECK(bron_reset_env(env) == 0);
    CHECK(bron_num_backtrack_points(env) == 0);
    bron_destroy_env(env);
}

/* Counts a diversified model's entries into the int at data. */
static int count_entries(bron_model_iterator it, void *data)
{
    bron_term t, v;
    while (bron_model_iterator_has_next(it)) {
        if (bron_model_iterator_next(it, &t, &v) == 0) {
            ++*(int *)data;
        }
    }
    return 1;
}

/* Model values, iterators, snapshots and diversification on QF_UF. */
static void test_models(void)
{
    bron_config cfg = bron_create_config();
    bron_env env;
    bron_term f, a, b, t, v, tt;
    bron_model_iterator it;
    bron_model snap;
    int entries = 0;
    /* Has to be set before the environment is made, as the model calls below depend on it. */
    CHECK(bron_set_option(cfg, "model_generation", "true") == 0);
    env = bron_create_env(cfg);
    bron_destroy_config(cfg);
    f = bron_from_smtlib2(env, "(declare-sort U 0)(declare-fun a () U)(declare-fun b () U)"
                               "(declare-fun f (U) U)(assert (= (f a) b))(assert (= (f b) a))");
    /* Reading a script only returns its assertions as a term; nothing is in force until that term
       is asserted here. */
    CHECK(bron_assert_formula(env, f) == 0);
    /* Before the first check there is no model to copy, even though the option is on. */
    CHECK(BRON_ERROR_MODEL(bron_get_model(env)));
    CHECK(strcmp(bron_last_error_message(env), "no model available") == 0);
    CHECK(bron_solve(env) == BRON_SAT);
    tt = bron_make_true(env);
    /* The value of a Boolean term comes back as a term, so it can be compared by pointer with the
       true constant. */
    CHECK(bron_get_model_value(env, f).ptr == tt.ptr);
    a = bron_make_constant(env, bron_find_decl(env, "a"));
    b = bron_make_constant(env, bron_find_decl(env, "b"));
    it = bron_create_model_iterator(env);
    CHECK(!BRON_ERROR_MODEL_ITERATOR(it));
    while (bron_model_iterator_has_next(it)) {
        CHECK(bron_model_iterator_next(it, &t, &v) == 0);
        CHECK(!BRON_ERROR_TERM(t) && !BRON_ERROR_TERM(v));
        ++entries;
    }
    /* A lower bound, because a and b need values while the number of further entries is left open. */
    CHECK(entries >= 2);
    /* Stepping past the end is an error value, not a repeat of the last entry. */
    CHECK(bron_model_iterator_next(it, &t, &v) == -1);
    bron_destroy_model_iterator(it);
    snap = bron_get_model(env);
    CHECK(!BRON_ERROR_MODEL(snap));
    CHECK(bron_model_eval(snap, f).ptr == tt.ptr);
    /* The snapshot outlives the next check. */
    CHECK(bron_assert_formula(env, bron_make_not(env, bron_make_equal(env, a, b))) == 0);
    CHECK(bron_solve(env) == BRON_SAT);
    CHECK(bron_model_eval(snap, f).ptr == tt.ptr);
    bron_destroy_model(snap);
    /* The callback adds to the counter, so what the iterator loop left in it has to go first. The
       call below passes a count of 0 with the array, so it names no terms to diversify over. */
    entries = 0;
    CHECK(bron_solve_diversify(env, &a, 0, count_entries, &entries) == 1);
    CHECK(entries >= 2);
    bron_destroy_env(env);
}

/* Answers with every formula group it is given. */
static int all_groups(int *clauses, int *core, size_t *size, void *data)
{
    size_t i, n = 0, j;
    (void)clauses;
    (void)data;
    /* Works in place: n never passes i, so a write to core[n] cannot destroy an entry not yet
       read. Entries of 0 are dropped and repeats are kept once. For example 2, 0, 1, 2 becomes 2,
       1 with a size of 2. */
    for (i = 0; i < *size; ++i) {
        int seen = core[i] == 0;
        for (j = 0; j < n && !seen; ++j) {
            seen = core[j] == core[i];
        }
        if (!seen) {
            core[n++] = core[i];
        }
    }
    *size = n;
    return 0;
}

/* Cores by proof (three formulas of four) and by the caller's extractor
 * (which answers with all four). */
static void test_cores(void)
{
    bron_config cfg = bron_create_config();
    bron_env env;
    bron_type b;
    bron_term p, q, *core;
    bron_proof_manager pm;
    size_t n = 0;
    const char *modes[2] = {"1", "2"};
    int m;
    for (m = 0; m < 2; ++m) {
        /* One configuration serves both rounds, with the option overwritten. Each environment is
           made after the change and so sees its own mode. */
        CHECK(bron_set_option(cfg, "unsat_core_generation", modes[m]) == 0);
        env = bron_create_env(cfg);
        b = bron_get_bool_type(env);
        p = bron_make_constant(env, bron_declare_function(env, "p", b));
        q = bron_make_constant(env, bron_declare_function(env, "q", b));
        CHECK(bron_assert_formula(env, bron_make_or(env, p, q)) == 0);
        CHECK(bron_assert_formula(env, bron_make_not(env, p)) == 0);
        /* The odd one out: the disjunction, not p and not q already contradict each other without
           this formula. A core taken from the proof therefore has three formulas, while the
           extractor above, which drops nothing but repeats, reports all four. */
        CHECK(bron_assert_formula(env, bron_make_not(env, bron_make_and(env, p, q))) == 0);
        CHECK(bron_assert_formula(env, bron_make_not(env, q)) == 0);
        CHECK(bron_solve(env) == BRON_UNSAT);
        core = m == 0 ? bron_get_unsat_core(env, &n) : bron_get_unsat_core_ext(env, &n, all_groups, NULL);
        CHECK(core != NULL && n == (m == 0 ? 3u : 4u));
        bron_free(core);
        /* Proof-based cores come with a proof to walk. */
        pm = bron_get_proof_manager(env);
        /* Mode 1 must offer a proof manager and mode 2 must refuse one, hence the comparison with
           the round number. */
        CHECK(BRON_ERROR_PROOF_MANAGER(pm) == (m != 0));
        if (!BRON_ERROR_PROOF_MANAGER(pm)) {
            bron_proof root = bron_get_proof(pm);
            CHECK(!BRON_ERROR_PROOF(root) && strcmp(bron_proof_get_name(root), "res-chain") == 0);
            /* The arity is one past the last child index, so it must give the error proof. The
               root and its children are read before the manager is destroyed below. */
            CHECK(BRON_ERROR_PROOF(bron_proof_get_child(root, bron_proof_get_arity(root))));
            CHECK(bron_proof_is_term(bron_proof_get_child(root, 1)) == 1);
            bron_destroy_proof_manager(pm);
        }
        CHECK(bron_get_unsat_core_ext(env, &n, NULL, NULL) == NULL);
        CHECK(strcmp(bron_last_error_message(env), "null unsat core extractor") == 0);
        bron_destroy_env(env);
    }
    bron_destroy_config(cfg);
    /* A default environment has no core support, and the extractor being valid here makes the
       missing option the reason for the refusal. */
    env = new_env();
    CHECK(bron_get_unsat_core_ext(env, &n, all_groups, NULL) == NULL);
    CHECK(strcmp(bron_last_error_message(env), "unsat core generation not enabled") == 0);
    bron_destroy_env(env);
}

/* Scripts read from text and from a stream, asserted and solved. */
static void test_smtlib(void)
{
    bron_env env = new_env();
    const char *script = "(declare-fun p () Bool)(declare-fun q () Bool)"
                         "(assert (or p q))(assert (not p))(check-sat)";
    bron_term f = bron_from_smtlib2(env, script);
    bron_term q;
    FILE *tmp;
    CHECK(!BRON_ERROR_TERM(f));
    CHECK(bron_assert_formula(env, f) == 0);
    /* Not p forces q to be true, so the formula alone is satisfiable, and assuming not q below
       turns the answer to unsatisfiable. */
    CHECK(bron_solve(env) == BRON_SAT);
    q = bron_make_not(env, bron_make_constant(env, bron_find_decl(env, "q")));
    CHECK(bron_solve_with_assumptions(env, &q, 1) == BRON_UNSAT);

    tmp = tmpfile();
    CHECK(tmp != NULL);
    if (tmp) {
        fputs("(declare-fun r () Bool)(assert (and r (not r)))", tmp);
        /* After writing, the position is at the end of the stream; without going back, the reader
           would find nothing. */
        rewind(tmp);
        f = bron_from_smtlib2_file(env, tmp);
        fclose(tmp);
        /* The formula contradicts itself, so the answer does not depend on what was asserted
           before. The order of the operands keeps a failed read from being asserted. */
        CHECK(!BRON_ERROR_TERM(f) && bron_assert_formula(env, f) == 0 && bron_solve(env) == BRON_UNSAT);
    }
    CHECK(BRON_ERROR_TERM(bron_from_smtlib2(env, "(assert (and")));
    CHECK(bron_last_error_message(env)[0] != '\0');
    CHECK(BRON_ERROR_TERM(bron_from_smtlib2(env, NULL)));
    bron_destroy_env(env);
}

/* The answer of a fresh environment to a formula read by the reader given. */
static bron_result answer_in_fresh_env(const char *text, int v1)
{
    /* The environment starts without any declarations, so the text can only be read if it declares
       all the symbols it uses. */
    bron_env env = new_env();
    bron_term f = v1 ? bron_from_smtlib1(env, text) : bron_from_smtlib2(env, text);
    /* Stays BRON_UNKNOWN when reading or asserting fails, which matches neither of the answers the
       callers expect. */
    bron_result r = BRON_UNKNOWN;
    CHECK(!BRON_ERROR_TERM(f));
    if (!BRON_ERROR_TERM(f) && bron_assert_formula(env, f) == 0) {
        r = bron_solve(env);
    }
    bron_destroy_env(env);
    return r;
}

/* Formulas and lists written as SMT-LIB text read back to the same terms in
 * the same environment and to the same answers in a fresh one. */
static void test_smtlib_output(void)
{
    bron_env env = new_env();
    bron_type b = bron_get_bool_type(env);
    bron_term p = bron_make_constant(env, bron_declare_function(env, "p", b));
    bron_term q = bron_make_constant(env, bron_declare_function(env, "q", b));
    bron_term shared = bron_make_iff(env, p, q);
    /* Satisfied by p true and q false: the equivalence is then false and p satisfies the
       disjunction. It uses the shared term twice, which gives the writers something to name or
       repeat. */
    bron_term f = bron_make_and(env, bron_make_or(env, shared, p), bron_make_not(env, shared));
    /* Adding not p makes it unsatisfiable, since with the equivalence false as well both sides of
       the disjunction fail. The two formulas thus give one example for each answer. */
    bron_term g = bron_make_and(env, f, bron_make_not(env, p));
    char *text;
    int defs;
    size_t n = 99, i;
    char **names = NULL, **annotations = NULL;
    bron_term *terms = NULL;
    const char *list_names[3];
    const char *list_annotations[4];
    bron_term list_terms[3];
    FILE *tmp;

    text = bron_to_smtlib1(env, f);
    CHECK(starts_with(text, "(benchmark "));
    CHECK(bron_from_smtlib1(env, text).ptr == f.ptr);
    CHECK(answer_in_fresh_env(text, 1) == BRON_SAT);
    bron_free(text);
    text = bron_to_smtlib1(env, g);
    CHECK(answer_in_fresh_env(text, 1) == BRON_UNSAT);
    bron_free(text);
    for (defs = 0; defs < 2; ++defs) {
        text = bron_to_smtlib2_ext(env, g, defs ? "QF_UF" : NULL, defs);
        CHECK(defs ? starts_with(text, "(set-logic QF_UF)") : strstr(text, "set-logic") == NULL);
        /* With or without a logic line and definitions, the text must lead back to the same term:
           the layout may change but not the meaning. */
        CHECK(bron_from_smtlib2(env, text).ptr == g.ptr);
        CHECK(answer_in_fresh_env(text, 0) == BRON_UNSAT);
        bron_free(text);
    }
    text = bron_to_smtlib2(env, f);
    {
        /* The short form must print exactly what the extended one prints with no logic and the
           flag at 0. */
        char *same = bron_to_smtlib2_ext(env, f, NULL, 0);
        CHECK(text && same && strcmp(text, same) == 0);
        bron_free(same);
    }
    bron_free(text);
    text = bron_to_smtlib2_term(env, shared);
    /* This is the text of a bare term, without declarations, so it is read back in the environment
       that already knows p and q. */
    CHECK(bron_from_string(env, text).ptr == shared.ptr);
    bron_free(text);

    tmp = tmpfile();
    CHECK(tmp != NULL);
    if (tmp) {
        CHECK(bron_to_smtlib1_file(env, g, tmp) == 0);
        rewind(tmp);
        CHECK(bron_from_smtlib1_file(env, tmp).ptr == g.ptr);
        fclose(tmp);
    }
    /* This writer signals failure with 1, while the SMT-LIB 2 file writer checked earlier uses -1,
       so callers should test for nonzero. */
    CHECK(bron_to_smtlib1_file(env, g, NULL) == 1);
    CHECK(strcmp(bron_last_error_message(env), "null file") == 0);
    CHECK(BRON_ERROR_TERM(bron_from_smtlib1_file(env, NULL)));
    CHECK(BRON_ERROR_TERM(bron_from_smtlib1(env, "(benchmark b\n:formula (and")));
    CHECK(ends_with(bron_last_error_message(env), ")") && strstr(bron_last_error_message(env), " (line: "));
    /* A benchmark without any formula reads as true, the empty conjunction, and is not an error. */
    CHECK(bron_from_smtlib1(env, "(benchmark b :status sat)").ptr == bron_make_true(env).ptr);

    /* A named list naming one term twice keeps both names. */
    list_names[0] = "first";
    /* A vertical bar cannot stand inside a quoted SMT-LIB symbol, so the writer needs some other
       way to carry this name and the reader must undo it. */
    list_names[1] = "second|name";
    list_names[2] = "third";
    list_terms[0] = f;
    list_terms[1] = shared;
    list_terms[2] = f;
    text = bron_named_list_to_smtlib2(env, 3, list_names, list_terms);
    CHECK(text != NULL);
    CHECK(bron_named_list_from_smtlib2(env, text, &n, &names, &terms) == 0);
    CHECK(n == 3);
    /* The second bound keeps the loop inside the three-element arrays should the count be wrong,
       after the check above has reported it. */
    for (i = 0; i < n && i < 3; ++i) {
        /* Read back in the order the script names them: by term id. */
        size_t k = strcmp(names[i], "first") == 0 ? 0 : strcmp(names[i], "third") == 0 ? 2 : 1;
        CHECK(strcmp(names[i], list_names[k]) == 0 && terms[i].ptr == list_terms[k].ptr);
        bron_free(names[i]);
    }
    /* The caller owns three layers: each name, the array of names and the array of terms. The
       terms themselves belong to the environment. */
    bron_free(names);
    bron_free(terms);
    bron_free(text);

    list_annotations[0] = "weight";
    list_annotations[1] = "3";
    list_annotations[2] = "named";
    list_annotations[3] = "s";
    list_terms[1] = p;
    tmp = tmpfile();
    CHECK(tmp != NULL);
    if (tmp) {
        /* The count is the number of terms; the annotations come as a key and a value for each, so
           2 terms use 4 strings, and entry i has its pair at 2 * i and 2 * i + 1. */
        CHECK(bron_annotated_list_to_smtlib2_file(env, 2, list_terms, list_annotations, tmp) == 0);
        rewind(tmp);
        CHECK(bron_annotated_list_from_smtlib2_file(env, tmp, &n, &terms, &annotations) == 0);
        fclose(tmp);
        CHECK(n == 2);
        for (i = 0; i < n && i < 2; ++i) {
            /* Read back in term id order: p before f. */
            size_t k = terms[i].ptr == p.ptr ? 1 : 0;
            CHECK(terms[i].ptr == list_terms[k].ptr);
            CHECK(strcmp(annotations[2 * i], list_annotations[2 * k]) == 0);
            CHECK(strcmp(annotations[2 * i + 1], list_annotations[2 * k + 1]) == 0);
            bron_free(annotations[2 * i]);
            bron_free(annotations[2 * i + 1]);
        }
        bron_free(annotations);
        bron_free(terms);
    }

    /* No names at all: two one-byte blocks. */
    CHECK(bron_named_list_from_smtlib2(env, "(declare-fun z () Bool)", &n, &names, &terms) == 0);
    CHECK(n == 0 && names != NULL && terms != NULL);
    bron_free(names);
    bron_free(terms);
    /* Bad input: the error value and a message. */
    CHECK(bron_named_list_from_smtlib2(env, "(assert (! p :named", &n, &names, &terms) == -1);
    /* The script is fine but there is nowhere to put the count, which is refused before a caller
       could be left with arrays of unknown length. */
    CHECK(bron_named_list_from_smtlib2(env, "(assert p)", NULL, &names, &terms) == -1);
    CHECK(bron_annotated_list_from_smtlib2(env, NULL, &n, &terms, &annotations) == -1);
    CHECK(bron_named_list_to_smtlib2(env, 2, NULL, list_terms) == NULL);
    CHECK(bron_annotated_list_to_smtlib2(env, 1, list_terms, NULL) == NULL);
    CHECK(bron_named_list_to_smtlib2_file(env, 1, list_names, list_terms, NULL) == -1);
    /* Here the array is valid but its one entry is null, so the writer has to look at the entries
       and not just at the array pointer. */
    list_names[0] = NULL;
    CHECK(bron_named_list_to_smtlib2(env, 1, list_names, list_terms) == NULL);
    CHECK(bron_last_error_message(env)[0] != '\0');
    bron_destroy_env(env);
}

int main(void)
{
    test_frame();
    test_config();
    test_types_and_terms();
    test_bad_input();
    test_queries();
    test_solving();
    test_models();
    test_cores();
    test_smtlib();
    test_smtlib_output();
    if (failures) {
        fprintf(stderr, "%d checks failed\n", failures);
        /* A fixed 1 and not the count: exit statuses are commonly cut to 8 bits, where 256
           failures would read as success. */
        return 1;
    }
    printf("all C interface checks passed\n");
    return 0;
}
