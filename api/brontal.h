/* The library's C interface: flat functions over opaque handles. Every
 * failure gives the error value of the result kind; functions that take an
 * environment also store the failure's text, read with
 * bron_last_error_message. Strings and arrays handed out are malloc blocks
 * released with bron_free. A term, type or declaration handle that another
 * environment made (one not sharing the called one's term manager) is
 * refused like any failure; the tests of a symbol or a type answer 0 for it. */
#ifndef BRONTAL_H
#define BRONTAL_H

#include <stddef.h>
#include <stdio.h>

#include <gmp.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The macOS library exports these functions; the Linux one exports only its
 * JNI layer, by its own export rules. */
#if defined(BRON_MACOS_BUILD) && defined(__GNUC__)
#define BRON_API __attribute__((visibility("default")))
#else
#define BRON_API
#endif

/* Handles: one pointer, passed by value; a null pointer is the error value. */
typedef struct { void *ptr; } bron_config;
typedef struct { void *ptr; } bron_env;
typedef struct { void *ptr; } bron_term;
typedef struct { void *ptr; } bron_decl;
typedef struct { void *ptr; } bron_type;

#define BRON_ERROR_CONFIG(x) ((x).ptr == NULL)
#define BRON_ERROR_ENV(x) ((x).ptr == NULL)
#define BRON_ERROR_TERM(x) ((x).ptr == NULL)
#define BRON_ERROR_DECL(x) ((x).ptr == NULL)
#define BRON_ERROR_TYPE(x) ((x).ptr == NULL)

/* Answers of the solving functions. */
typedef enum { BRON_UNKNOWN = -1, BRON_UNSAT = 0, BRON_SAT = 1 } bron_result;

/* 0 false, 1 true, anything else undefined. */
typedef int bron_lbool;

/* Polled during long work; non-zero asks to stop. */
typedef int (*bron_termination_test)(void *user_data);

/* One model of an all-SAT enumeration; zero stops the enumeration. */
typedef int (*bron_all_sat_model_callback)(bron_term *model, int size, void *user_data);

/* One step of a term walk: before (preorder 1) and after (0) the arguments.
 * Answers 0 descend, 1 skip the arguments, anything else stop. */
typedef int (*bron_visit_term_callback)(bron_env e, bron_term t, int preorder, void *user_data);

/* Tags of interpreted symbols; 0 for an uninterpreted one. The Linux build
 * (BRON_LINUX_BUILD) has DIVIDE after TIMES. */
typedef enum {
    BRON_TAG_UNKNOWN = 0, BRON_TAG_TRUE, BRON_TAG_FALSE, BRON_TAG_AND, BRON_TAG_OR, BRON_TAG_NOT, BRON_TAG_IFF,
    BRON_TAG_PLUS, BRON_TAG_TIMES,
#if defined(BRON_LINUX_BUILD) && BRON_LINUX_BUILD
    BRON_TAG_DIVIDE,
#endif
    BRON_TAG_FLOOR, BRON_TAG_LEQ, BRON_TAG_EQ, BRON_TAG_ITE, BRON_TAG_INT_MOD_CONGR, BRON_TAG_BV_CONCAT,
    BRON_TAG_BV_EXTRACT, BRON_TAG_BV_NOT, BRON_TAG_BV_AND, BRON_TAG_BV_OR, BRON_TAG_BV_XOR, BRON_TAG_BV_ULT,
    BRON_TAG_BV_SLT, BRON_TAG_BV_ULE, BRON_TAG_BV_SLE, BRON_TAG_BV_COMP, BRON_TAG_BV_NEG, BRON_TAG_BV_ADD,
    BRON_TAG_BV_SUB, BRON_TAG_BV_MUL, BRON_TAG_BV_UDIV, BRON_TAG_BV_SDIV, BRON_TAG_BV_UREM, BRON_TAG_BV_SREM,
    BRON_TAG_BV_LSHL, BRON_TAG_BV_LSHR, BRON_TAG_BV_ASHR, BRON_TAG_BV_ROL, BRON_TAG_BV_ROR, BRON_TAG_BV_ZEXT,
    BRON_TAG_BV_SEXT, BRON_TAG_ARRAY_READ, BRON_TAG_ARRAY_WRITE, BRON_TAG_ARRAY_CONST, BRON_TAG_FP_EQ,
    BRON_TAG_FP_LT, BRON_TAG_FP_LE, BRON_TAG_FP_NEG, BRON_TAG_FP_ADD, BRON_TAG_FP_SUB, BRON_TAG_FP_MUL,
    BRON_TAG_FP_DIV, BRON_TAG_FP_SQRT, BRON_TAG_FP_ABS, BRON_TAG_FP_MIN, BRON_TAG_FP_MAX, BRON_TAG_FP_CAST,
    BRON_TAG_FP_ROUND_TO_INT, BRON_TAG_FP_FROM_SBV, BRON_TAG_FP_FROM_UBV, BRON_TAG_FP_TO_BV,
    BRON_TAG_FP_AS_IEEEBV, BRON_TAG_FP_ISNAN, BRON_TAG_FP_ISINF, BRON_TAG_FP_ISZERO, BRON_TAG_FP_ISSUBNORMAL,
    BRON_TAG_FP_ISNORMAL, BRON_TAG_FP_ISNEG, BRON_TAG_FP_ISPOS, BRON_TAG_FP_FROM_IEEEBV, BRON_TAG_INT_FROM_UBV,
    BRON_TAG_INT_FROM_SBV, BRON_TAG_INT_TO_BV
} bron_symbol_tag;

/* --- general ------------------------------------------------------------ */
/* Releases a string or array the library returned; null is allowed. */
BRON_API void bron_free(void *mem);
/* A fresh copy of the version banner. */
BRON_API char *bron_get_version(void);
/* The text of the last failure on e; with the error env, that of the last
 * failure of a function that takes no environment. */
BRON_API const char *bron_last_error_message(bron_env e);

/* --- configurations and environments --------------------------------------- */
/* A configuration with every option at its default. */
BRON_API bron_config bron_create_config(void);
/* A configuration with the built-in text and logic as its active section. */
BRON_API bron_config bron_create_default_config(const char *logic);
/* A configuration holding the entries of the configuration text. */
BRON_API bron_config bron_parse_config(const char *data);
/* The same, reading f to its end (f is not closed). */
BRON_API bron_config bron_parse_config_file(FILE *f);
/* Releases a configuration; the error config does nothing. */
BRON_API void bron_destroy_config(bron_config cfg);
/* Sets one option: 0, or -1 for an unknown option or a bad value. */
BRON_API int bron_set_option(bron_config cfg, const char *option, const char *value);
/* A new environment with its own term manager. */
BRON_API bron_env bron_create_env(bron_config cfg);
/* A new environment sharing sibling's term manager. */
BRON_API bron_env bron_create_shared_env(bron_config cfg, bron_env sibling);
/* Releases an environment; the error env does nothing. */
BRON_API void bron_destroy_env(bron_env e);
/* Installs the caller's termination test (null for none). */
BRON_API int bron_set_termination_test(bron_env e, bron_termination_test func, void *user_data);
/* Frees every term not reachable from the kept ones or the assertions. */
BRON_API int bron_gc_env(bron_env e, const bron_term *tokeep, size_t num_tokeep);

/* --- types -------------------------------------------------------------- */
BRON_API bron_type bron_get_bool_type(bron_env e);
BRON_API bron_type bron_get_rational_type(bron_env e);
BRON_API bron_type bron_get_integer_type(bron_env e);
BRON_API bron_type bron_get_bv_type(bron_env e, size_t width);
BRON_API bron_type bron_get_array_type(bron_env e, bron_type index, bron_type element);
BRON_API bron_type bron_get_fp_roundingmode_type(bron_env e);
BRON_API bron_type bron_get_fp_type(bron_env e, size_t exp_w, size_t mant_w);
/* The simple type of that name, made when it does not exist yet. */
BRON_API bron_type bron_get_simple_type(bron_env e, const char *name);
/* The type of functions from the n parameter types to ret (n > 0). */
BRON_API bron_type bron_get_function_type(bron_env e, const bron_type *params, size_t n, bron_type ret);
BRON_API int bron_is_bool_type(bron_env e, bron_type t);
BRON_API int bron_is_rational_type(bron_env e, bron_type t);
BRON_API int bron_is_integer_type(bron_env e, bron_type t);
/* Stores the index and element types through the non-null pointers. */
BRON_API int bron_is_array_type(bron_env e, bron_type t, bron_type *out_index, bron_type *out_element);
/* Stores the width through a non-null pointer. */
BRON_API int bron_is_bv_type(bron_env e, bron_type t, size_t *out_width);
BRON_API int bron_is_fp_roundingmode_type(bron_env e, bron_type t);
/* Stores the format's widths through the non-null pointers. */
BRON_API int bron_is_fp_type(bron_env e, bron_type t, size_t *out_exp_w, size_t *out_mant_w);
BRON_API int bron_type_equals(bron_type t1, bron_type t2);
/* A fresh copy of the type's text. */
BRON_API char *bron_type_repr(bron_type t);

/* --- declarations ------------------------------------------------------------ */
/* A symbol of that name and type (a constant unless type is a function type). */
BRON_API bron_decl bron_declare_function(bron_env e, const char *name, bron_type type);
/* The symbol of that name; the error decl, without message, when there is none. */
BRON_API bron_decl bron_find_decl(bron_env e, const char *name);

/* --- term construction ------------------------------------------------------- */
BRON_API bron_term bron_make_true(bron_env e);
BRON_API bron_term bron_make_false(bron_env e);
BRON_API bron_term bron_make_iff(bron_env e, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_or(bron_env e, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_and(bron_env e, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_not(bron_env e, bron_term t);
BRON_API bron_term bron_make_equal(bron_env e, bron_term t1, bron_term t2);
/* iff on Boolean terms, equality otherwise. */
BRON_API bron_term bron_make_eq(bron_env e, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_leq(bron_env e, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_plus(bron_env e, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_times(bron_env e, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_int_modular_congruence(bron_env e, mpz_t modulus, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_floor(bron_env e, bron_term t);
/* A numeral from an integer, a fraction "p/q" or a decimal text. */
BRON_API bron_term bron_make_number(bron_env e, const char *num_rep);
BRON_API bron_term bron_make_term_ite(bron_env e, bron_term c, bron_term t_then, bron_term t_else);
BRON_API bron_term bron_make_constant(bron_env e, bron_decl d);
/* Applies d to as many arguments as its arity. */
BRON_API bron_term bron_make_uf(bron_env e, bron_decl d, const bron_term *args);
/* Applies any symbol, interpreted or not, to as many arguments as its arity. */
BRON_API bron_term bron_make_term(bron_env e, bron_decl d, const bron_term *args);
/* The term t of src rebuilt in e's term manager. */
BRON_API bron_term bron_make_copy_from(bron_env e, bron_term t, bron_env src);
BRON_API bron_term bron_make_array_read(bron_env e, bron_term arr, bron_term index);
BRON_API bron_term bron_make_array_write(bron_env e, bron_term arr, bron_term index, bron_term value);
BRON_API bron_term bron_make_array_const(bron_env e, bron_type arrtype, bron_term value);
/* A bit-vector numeral read in base 10, 2 or 16. */
BRON_API bron_term bron_make_bv_number(bron_env e, const char *num_rep, size_t width, size_t base);
BRON_API bron_term bron_make_bv_concat(bron_env e, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_bv_extract(bron_env e, size_t msb, size_t lsb, bron_term t);
BRON_API bron_term bron_make_bv_or(bron_env e, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_bv_xor(bron_env e, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_bv_and(bron_env e, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_bv_not(bron_env e, bron_term t);
BRON_API bron_term bron_make_bv_lshl(bron_env e, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_bv_lshr(bron_env e, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_bv_ashr(bron_env e, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_bv_plus(bron_env e, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_bv_minus(bron_env e, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_bv_neg(bron_env e, bron_term t);
BRON_API bron_term bron_make_bv_times(bron_env e, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_bv_udiv(bron_env e, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_bv_urem(bron_env e, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_bv_sdiv(bron_env e, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_bv_srem(bron_env e, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_bv_ult(bron_env e, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_bv_uleq(bron_env e, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_bv_slt(bron_env e, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_bv_sleq(bron_env e, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_bv_comp(bron_env e, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_bv_rol(bron_env e, size_t amount, bron_term t);
BRON_API bron_term bron_make_bv_ror(bron_env e, size_t amount, bron_term t);
BRON_API bron_term bron_make_bv_zext(bron_env e, size_t amount, bron_term t);
BRON_API bron_term bron_make_bv_sext(bron_env e, size_t amount, bron_term t);
BRON_API bron_term bron_make_fp_roundingmode_nearest_even(bron_env e);
BRON_API bron_term bron_make_fp_roundingmode_zero(bron_env e);
BRON_API bron_term bron_make_fp_roundingmode_plus_inf(bron_env e);
BRON_API bron_term bron_make_fp_roundingmode_minus_inf(bron_env e);
BRON_API bron_term bron_make_fp_equal(bron_env e, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_fp_lt(bron_env e, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_fp_leq(bron_env e, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_fp_neg(bron_env e, bron_term t);
BRON_API bron_term bron_make_fp_plus(bron_env e, bron_term rm, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_fp_minus(bron_env e, bron_term rm, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_fp_times(bron_env e, bron_term rm, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_fp_div(bron_env e, bron_term rm, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_fp_sqrt(bron_env e, bron_term rm, bron_term t);
BRON_API bron_term bron_make_fp_min(bron_env e, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_fp_max(bron_env e, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_fp_round_to_int(bron_env e, bron_term rm, bron_term t);
BRON_API bron_term bron_make_fp_abs(bron_env e, bron_term t);
BRON_API bron_term bron_make_fp_cast(bron_env e, size_t exp_w, size_t mant_w, bron_term rm, bron_term t);
BRON_API bron_term bron_make_fp_to_bv(bron_env e, size_t width, bron_term rm, bron_term t);
BRON_API bron_term bron_make_fp_from_sbv(bron_env e, size_t exp_w, size_t mant_w, bron_term rm, bron_term t);
BRON_API bron_term bron_make_fp_from_ubv(bron_env e, size_t exp_w, size_t mant_w, bron_term rm, bron_term t);
BRON_API bron_term bron_make_fp_as_ieeebv(bron_env e, bron_term t);
BRON_API bron_term bron_make_fp_from_ieeebv(bron_env e, size_t exp_w, size_t mant_w, bron_term t);
BRON_API bron_term bron_make_fp_isnan(bron_env e, bron_term t);
BRON_API bron_term bron_make_fp_isinf(bron_env e, bron_term t);
BRON_API bron_term bron_make_fp_iszero(bron_env e, bron_term t);
BRON_API bron_term bron_make_fp_issubnormal(bron_env e, bron_term t);
BRON_API bron_term bron_make_fp_isnormal(bron_env e, bron_term t);
BRON_API bron_term bron_make_fp_isneg(bron_env e, bron_term t);
BRON_API bron_term bron_make_fp_ispos(bron_env e, bron_term t);
BRON_API bron_term bron_make_fp_plus_inf(bron_env e, size_t exp_w, size_t mant_w);
BRON_API bron_term bron_make_fp_minus_inf(bron_env e, size_t exp_w, size_t mant_w);
BRON_API bron_term bron_make_fp_nan(bron_env e, size_t exp_w, size_t mant_w);
/* The rational of the text rounded to the format. */
BRON_API bron_term bron_make_fp_rat_number(bron_env e, const char *num_rep, size_t exp_w, size_t mant_w, bron_term rm);
/* The integer of the text read as the format's IEEE bit pattern. */
BRON_API bron_term bron_make_fp_bits_number(bron_env e, const char *bits_rep, size_t exp_w, size_t mant_w);
BRON_API bron_term bron_make_int_to_bv(bron_env e, size_t width, bron_term t);
BRON_API bron_term bron_make_int_from_ubv(bron_env e, bron_term t);
BRON_API bron_term bron_make_int_from_sbv(bron_env e, bron_term t);

#if defined(BRON_LINUX_BUILD) && BRON_LINUX_BUILD
/* The Linux build's division terms and numerals from C and GMP numbers. */
BRON_API bron_term bron_make_divide(bron_env e, bron_term t1, bron_term t2);
BRON_API bron_term bron_make_int_number(bron_env e, int value);
BRON_API bron_term bron_make_number_from_mpq(bron_env e, mpq_t value);
BRON_API bron_term bron_make_bv_int_number(bron_env e, int value, size_t width);
BRON_API bron_term bron_make_bv_number_from_mpz(bron_env e, mpz_t value, size_t width);
BRON_API int bron_term_is_divide(bron_env e, bron_term t);
#endif

/* --- term and declaration queries ---------------------------------------------- */
BRON_API size_t bron_term_id(bron_term t);
BRON_API size_t bron_term_arity(bron_term t);
/* Argument i, or the error term when i is not below the arity. */
BRON_API bron_term bron_term_get_arg(bron_term t, size_t i);
BRON_API bron_type bron_term_get_type(bron_term t);
BRON_API bron_decl bron_term_get_decl(bron_term t);
/* A fresh copy of the term's text. */
BRON_API char *bron_term_repr(bron_term t);
/* Tests of a term's symbol: 1 or 0. */
BRON_API int bron_term_is_true(bron_env e, bron_term t);
BRON_API int bron_term_is_false(bron_env e, bron_term t);
BRON_API int bron_term_is_boolean_constant(bron_env e, bron_term t);
BRON_API int bron_term_is_atom(bron_env e, bron_term t);
BRON_API int bron_term_is_number(bron_env e, bron_term t);
BRON_API int bron_term_is_and(bron_env e, bron_term t);
BRON_API int bron_term_is_or(bron_env e, bron_term t);
BRON_API int bron_term_is_not(bron_env e, bron_term t);
BRON_API int bron_term_is_iff(bron_env e, bron_term t);
BRON_API int bron_term_is_term_ite(bron_env e, bron_term t);
BRON_API int bron_term_is_constant(bron_env e, bron_term t);
BRON_API int bron_term_is_uf(bron_env e, bron_term t);
BRON_API int bron_term_is_equal(bron_env e, bron_term t);
BRON_API int bron_term_is_leq(bron_env e, bron_term t);
BRON_API int bron_term_is_plus(bron_env e, bron_term t);
BRON_API int bron_term_is_times(bron_env e, bron_term t);
BRON_API int bron_term_is_floor(bron_env e, bron_term t);
BRON_API int bron_term_is_array_read(bron_env e, bron_term t);
BRON_API int bron_term_is_array_write(bron_env e, bron_term t);
BRON_API int bron_term_is_array_const(bron_env e, bron_term t);
BRON_API int bron_term_is_bv_concat(bron_env e, bron_term t);
BRON_API int bron_term_is_bv_or(bron_env e, bron_term t);
BRON_API int bron_term_is_bv_xor(bron_env e, bron_term t);
BRON_API int bron_term_is_bv_and(bron_env e, bron_term t);
BRON_API int bron_term_is_bv_not(bron_env e, bron_term t);
BRON_API int bron_term_is_bv_plus(bron_env e, bron_term t);
BRON_API int bron_term_is_bv_minus(bron_env e, bron_term t);
BRON_API int bron_term_is_bv_times(bron_env e, bron_term t);
BRON_API int bron_term_is_bv_neg(bron_env e, bron_term t);
BRON_API int bron_term_is_bv_udiv(bron_env e, bron_term t);
BRON_API int bron_term_is_bv_urem(bron_env e, bron_term t);
BRON_API int bron_term_is_bv_sdiv(bron_env e, bron_term t);
BRON_API int bron_term_is_bv_srem(bron_env e, bron_term t);
BRON_API int bron_term_is_bv_ult(bron_env e, bron_term t);
BRON_API int bron_term_is_bv_uleq(bron_env e, bron_term t);
BRON_API int bron_term_is_bv_slt(bron_env e, bron_term t);
BRON_API int bron_term_is_bv_sleq(bron_env e, bron_term t);
BRON_API int bron_term_is_bv_lshl(bron_env e, bron_term t);
BRON_API int bron_term_is_bv_lshr(bron_env e, bron_term t);
BRON_API int bron_term_is_bv_ashr(bron_env e, bron_term t);
BRON_API int bron_term_is_bv_comp(bron_env e, bron_term t);
BRON_API int bron_term_is_fp_roundingmode_nearest_even(bron_env e, bron_term t);
BRON_API int bron_term_is_fp_roundingmode_zero(bron_env e, bron_term t);
BRON_API int bron_term_is_fp_roundingmode_plus_inf(bron_env e, bron_term t);
BRON_API int bron_term_is_fp_roundingmode_minus_inf(bron_env e, bron_term t);
BRON_API int bron_term_is_fp_equal(bron_env e, bron_term t);
BRON_API int bron_term_is_fp_lt(bron_env e, bron_term t);
BRON_API int bron_term_is_fp_leq(bron_env e, bron_term t);
BRON_API int bron_term_is_fp_neg(bron_env e, bron_term t);
BRON_API int bron_term_is_fp_plus(bron_env e, bron_term t);
BRON_API int bron_term_is_fp_minus(bron_env e, bron_term t);
BRON_API int bron_term_is_fp_times(bron_env e, bron_term t);
BRON_API int bron_term_is_fp_div(bron_env e, bron_term t);
BRON_API int bron_term_is_fp_sqrt(bron_env e, bron_term t);
BRON_API int bron_term_is_fp_abs(bron_env e, bron_term t);
BRON_API int bron_term_is_fp_min(bron_env e, bron_term t);
BRON_API int bron_term_is_fp_max(bron_env e, bron_term t);
BRON_API int bron_term_is_fp_round_to_int(bron_env e, bron_term t);
BRON_API int bron_term_is_fp_cast(bron_env e, bron_term t);
BRON_API int bron_term_is_fp_to_bv(bron_env e, bron_term t);
BRON_API int bron_term_is_fp_from_sbv(bron_env e, bron_term t);
BRON_API int bron_term_is_fp_from_ubv(bron_env e, bron_term t);
BRON_API int bron_term_is_fp_as_ieeebv(bron_env e, bron_term t);
BRON_API int bron_term_is_fp_from_ieeebv(bron_env e, bron_term t);
BRON_API int bron_term_is_fp_isnan(bron_env e, bron_term t);
BRON_API int bron_term_is_fp_isinf(bron_env e, bron_term t);
BRON_API int bron_term_is_fp_iszero(bron_env e, bron_term t);
BRON_API int bron_term_is_fp_issubnormal(bron_env e, bron_term t);
BRON_API int bron_term_is_fp_isnormal(bron_env e, bron_term t);
BRON_API int bron_term_is_fp_isneg(bron_env e, bron_term t);
BRON_API int bron_term_is_fp_ispos(bron_env e, bron_term t);
BRON_API int bron_term_is_int_to_bv(bron_env e, bron_term t);
BRON_API int bron_term_is_int_from_ubv(bron_env e, bron_term t);
BRON_API int bron_term_is_int_from_sbv(bron_env e, bron_term t);
/* With the indices stored through the non-null pointers. */
BRON_API int bron_term_is_bv_extract(bron_env e, bron_term t, size_t *out_msb, size_t *out_lsb);
BRON_API int bron_term_is_bv_zext(bron_env e, bron_term t, size_t *out_amount);
BRON_API int bron_term_is_bv_sext(bron_env e, bron_term t, size_t *out_amount);
BRON_API int bron_term_is_bv_rol(bron_env e, bron_term t, size_t *out_amount);
BRON_API int bron_term_is_bv_ror(bron_env e, bron_term t, size_t *out_amount);
/* 1 with the modulus stored, 0, or -1 on failure. */
BRON_API int bron_term_is_int_modular_congruence(bron_env e, bron_term t, mpz_t out_modulus);
/* 0 with the numeral's value in out; -1 (no message) when t is no numeral. */
BRON_API int bron_term_to_number(bron_env e, bron_term t, mpq_t out);
/* Walks t once per subterm, arguments last to first. */
BRON_API int bron_visit_term(bron_env e, bron_term t, bron_visit_term_callback func, void *user_data);
/* t with each to_subst[i] replaced by values[i]. */
BRON_API bron_term bron_apply_substitution(bron_env e, bron_term t, size_t n, const bron_term *to_subst,
                                           const bron_term *values);
BRON_API size_t bron_decl_id(bron_decl d);
BRON_API size_t bron_decl_get_arity(bron_decl d);
BRON_API bron_type bron_decl_get_return_type(bron_decl d);
/* The type of argument i, or the error type when i is not below the arity. */
BRON_API bron_type bron_decl_get_arg_type(bron_decl d, size_t i);
/* The symbol's tag (a bron_symbol_tag). */
BRON_API size_t bron_decl_get_tag(bron_env e, bron_decl d);
/* A fresh text: the name, ":", the type. */
BRON_API char *bron_decl_repr(bron_decl d);
/* A fresh copy of the declaration's name. */
BRON_API char *bron_decl_get_name(bron_decl d);

/* --- solving ------------------------------------------------------------------ */
BRON_API int bron_push_backtrack_point(bron_env e);
BRON_API int bron_pop_backtrack_point(bron_env e);
BRON_API size_t bron_num_backtrack_points(bron_env e);
BRON_API int bron_reset_env(bron_env e);
BRON_API int bron_assert_formula(bron_env e, bron_term formula);
BRON_API int bron_add_preferred_for_branching(bron_env e, bron_term v, bron_lbool val);
BRON_API int bron_clear_preferred_for_branching(bron_env e);
BRON_API bron_result bron_solve(bron_env e);
/* Solves under the n literals (atoms or negated atoms). */
BRON_API bron_result bron_solve_with_assumptions(bron_env e, const bron_term *assumptions, size_t n);
/* Enumerates models over the important atoms: the number of models, -2 when
 * the enumeration did not end unsatisfiable, or -1 on a failure (the callback
 * answering 0 included) or an end that cannot be trusted (a model a theory
 * could not confirm, a refutation resting on rounding-mode terms), the
 * reason then in bron_last_error_message; the models handed out before
 * stand. */
BRON_API int bron_all_sat(bron_env e, const bron_term *important, size_t n, bron_all_sat_model_callback func,
                          void *user_data);
/* The recorded assertions, count in num. */
BRON_API bron_term *bron_get_asserted_formulas(bron_env e, size_t *num);
/* The stored theory lemmas, count in num. */
BRON_API bron_term *bron_get_theory_lemmas(bron_env e, size_t *num);
/* The statistics as text, one per line. */
BRON_API char *bron_get_search_stats(bron_env e);
BRON_API int bron_create_itp_group(bron_env e);
BRON_API int bron_set_itp_group(bron_env e, int group);
BRON_API bron_term bron_get_interpolant(bron_env e, int *groups_of_a, size_t n);

/* --- models and cores ------------------------------------------------------------- */
BRON_API bron_term bron_get_model_value(bron_env e, bron_term t);
/* The formulas of the unsat core, count in core_size. */
BRON_API bron_term *bron_get_unsat_core(bron_env e, size_t *core_size);
/* The assumptions of the final conflict, count in num. */
BRON_API bron_term *bron_get_unsat_assumptions(bron_env e, size_t *num);

/* --- model iterators, snapshots and diversification ------------------------------- */
/* An iterator over a model's (term, value) pairs; destroy it with
 * bron_destroy_model_iterator. */
typedef struct { void *ptr; } bron_model_iterator;
/* A snapshot of a model that survives later checks (not a reset or the
 * environment's end); destroy it with bron_destroy_model. */
typedef struct { void *ptr; } bron_model;
#define BRON_ERROR_MODEL_ITERATOR(x) ((x).ptr == NULL)
#define BRON_ERROR_MODEL(x) ((x).ptr == NULL)
/* One diversified model, valid during the call only (do not destroy it);
 * zero stops the enumeration. */
typedef int (*bron_solve_diversify_model_callback)(bron_model_iterator it, void *user_data);

/* Enumerates models that differ on the diversifiers: the number handed to
 * func, or -1 on a failure or an end that cannot be trusted (a model a theory
 * could not confirm, a refutation resting on rounding-mode terms), the reason
 * then in bron_last_error_message; the models handed out before stand. */
BRON_API int bron_solve_diversify(bron_env e, const bron_term *diversifiers, size_t n,
                                  bron_solve_diversify_model_callback func, void *user_data);
/* An iterator over the current model. */
BRON_API bron_model_iterator bron_create_model_iterator(bron_env e);
/* 1 while entries remain, else 0. */
BRON_API int bron_model_iterator_has_next(bron_model_iterator it);
/* 0 with the next entry in t and v; -1 at the end or on failure. */
BRON_API int bron_model_iterator_next(bron_model_iterator it, bron_term *t, bron_term *v);
BRON_API void bron_destroy_model_iterator(bron_model_iterator it);
/* A snapshot of the current model. */
BRON_API bron_model bron_get_model(bron_env e);
BRON_API void bron_destroy_model(bron_model m);
/* The value of t in the snapshot; the error term (no message) on failure. */
BRON_API bron_term bron_model_eval(bron_model m, bron_term t);
/* An iterator over the snapshot. */
BRON_API bron_model_iterator bron_model_create_iterator(bron_model m);

/* --- unsat cores by the caller's extractor ------------------------------------------ */
/* A Boolean core extractor. clauses holds the DIMACS clauses, each ended by a 0;
 * core holds the group number of each clause (0: a theory lemma of no formula)
 * and *size their count, which is also the capacity of core. On success the
 * extractor overwrites the start of core with the group numbers of an
 * unsatisfiable subset, stores their count in *size (never more than the
 * capacity) and returns 0. */
typedef int (*bron_unsat_core_extractor)(int *clauses, int *core, size_t *size, void *user_data);
/* The unsat core computed with ext, count in core_size. */
BRON_API bron_term *bron_get_unsat_core_ext(bron_env e, size_t *core_size, bron_unsat_core_extractor ext,
                                            void *user_data);

/* --- proofs ------------------------------------------------------------------------ */
typedef struct { void *ptr; } bron_proof_manager;
typedef struct { void *ptr; } bron_proof;
#define BRON_ERROR_PROOF_MANAGER(x) ((x).ptr == NULL)
#define BRON_ERROR_PROOF(x) ((x).ptr == NULL)
/* The proof of the last unsatisfiable check; the error handle, with no
 * message, when there is none. Free it with bron_destroy_proof_manager. */
BRON_API bron_proof_manager bron_get_proof_manager(bron_env e);
/* Frees the manager and every node it made; a null handle does nothing. */
BRON_API void bron_destroy_proof_manager(bron_proof_manager pm);
/* The root node. */
BRON_API bron_proof bron_get_proof(bron_proof_manager pm);
/* A node's id, unique within its manager. */
BRON_API size_t bron_proof_id(bron_proof p);
/* 1 for a term leaf, else 0. */
BRON_API int bron_proof_is_term(bron_proof p);
/* The leaf's term; the error term for an inner node. */
BRON_API bron_term bron_proof_get_term(bron_proof p);
/* The rule name of an inner node (owned by the manager); null for a leaf. */
BRON_API const char *bron_proof_get_name(bron_proof p);
/* The number of children, 0 for a leaf. */
BRON_API size_t bron_proof_get_arity(bron_proof p);
/* Child i, or the error proof when i is not below the arity. */
BRON_API bron_proof bron_proof_get_child(bron_proof p, size_t i);

/* --- external SAT engine -------------------------------------------------------------- */
/* The callback handle an external engine receives through set_callback. */
typedef struct { void *ptr; } bron_dpll_callback;
#define BRON_ERROR_DPLL_CALLBACK(x) ((x).ptr == NULL)
/* A caller's SAT engine: every function receives the record's own address
 * first. Variables and literals are DIMACS numbers (variable 1 up, negative
 * for a negated literal), lists end with 0. The record is the caller's and
 * must outlive the environment. */
typedef struct bron_external_dpll_engine bron_external_dpll_engine;
struct bron_external_dpll_engine {
    /* Makes the next variable: its number, 0 to tell none, negative on failure. */
    int (*new_var)(bron_external_dpll_engine *self, int decision, int frozen);
    /* 0 on success for this and the other int-answering functions below. */
    int (*set_decision_var)(bron_external_dpll_engine *self, int var, int flag);
    /* A frozen variable must never be eliminated. */
    int (*set_frozen)(bron_external_dpll_engine *self, int var, int flag);
    /* Adds the clause; in_callback: called from inside one of the engine's callbacks. */
    int (*add_clause)(bron_external_dpll_engine *self, int *lits, int ghost, int in_callback);
    /* 1 sat; 0 unsat with *out at the failed assumptions (the engine's memory); -1 unknown. */
    int (*solve)(bron_external_dpll_engine *self, int *assumptions, int **out);
    /* After sat: 1 true, 0 false, anything else undefined. */
    int (*model_value)(bron_external_dpll_engine *self, int var);
    /* A literal the theories imply, to be assigned. */
    int (*enqueue_assignment)(bron_external_dpll_engine *self, int lit);
    /* Drops every clause that mentions the variable. */
    int (*remove_clauses_containing)(bron_external_dpll_engine *self, int var);
    /* Forget every variable and clause: the solver around the engine was rebuilt. */
    int (*reset)(bron_external_dpll_engine *self);
    /* The handle through which the engine reports its search. */
    int (*set_callback)(bron_external_dpll_engine *self, bron_dpll_callback cb);
};
/* Replaces the environment's SAT engine (null: its own again); only while
 * nothing is asserted. */
BRON_API int bron_set_external_dpll_engine(bron_env e, bron_external_dpll_engine *engine);
/* The engine's reports, from inside its solve. Propagation ended without a
 * conflict, or (model_found) every variable is assigned: *out_status 0 for a
 * theory conflict, whose clause is *out_lits; -1 when clauses, implied
 * literals or variables were handed to the engine and the search must go on
 * (*out_lits empty); 1 when all is well. The list stays valid until the next
 * of these calls or a reason request. */
BRON_API int bron_dpll_callback_no_conflict_after_bcp(bron_dpll_callback cb, int *out_status, int **out_lits);
BRON_API int bron_dpll_callback_model_found(bron_dpll_callback cb, int *out_status, int **out_lits);
/* The engine assigned lit. */
BRON_API int bron_dpll_callback_notify_assignment(bron_dpll_callback cb, int lit);
/* The engine opened a decision level. */
BRON_API int bron_dpll_callback_notify_new_level(bron_dpll_callback cb);
/* The engine went back to level. */
BRON_API int bron_dpll_callback_notify_backtrack(bron_dpll_callback cb, int level);
/* The clause that explains an implied literal (the literal first); -1 when
 * the theories give none. */
BRON_API int bron_dpll_callback_ask_theory_reason(bron_dpll_callback cb, int lit, int **out_reason);

/* --- SMT-LIB text ------------------------------------------------------------ */
/* The conjunction of the SMT-LIB v2 terms of the text. */
BRON_API bron_term bron_from_string(bron_env e, const char *text);
/* The conjunction of the assertions of an SMT-LIB v2 script. */
BRON_API bron_term bron_from_smtlib2(bron_env e, const char *text);
/* The same, read from f to its end. */
BRON_API bron_term bron_from_smtlib2_file(bron_env e, FILE *f);
/* The formula as an SMT-LIB v2 script. */
BRON_API char *bron_to_smtlib2(bron_env e, bron_term formula);
/* The same with a logic (null for none); use_defs non-zero writes shared
 * subterms as definitions, zero as let bindings. */
BRON_API char *bron_to_smtlib2_ext(bron_env e, bron_term formula, const char *logic, int use_defs);
/* The script written to f: 0, or -1 when the print or the write fails. */
BRON_API int bron_to_smtlib2_file(bron_env e, bron_term formula, FILE *f);
BRON_API int bron_to_smtlib2_ext_file(bron_env e, bron_term formula, const char *logic, int use_defs, FILE *f);
/* The term alone as SMT-LIB v2 text. */
BRON_API char *bron_to_smtlib2_term(bron_env e, bron_term t);
/* The formula of an SMT-LIB v1 benchmark, conjoined with its assumptions. */
BRON_API bron_term bron_from_smtlib1(bron_env e, const char *text);
BRON_API bron_term bron_from_smtlib1_file(bron_env e, FILE *f);
/* The formula as an SMT-LIB v1 benchmark. */
BRON_API char *bron_to_smtlib1(bron_env e, bron_term formula);
/* The benchmark written to f: 0, or 1 (not -1) when the print or the write fails. */
BRON_API int bron_to_smtlib1_file(bron_env e, bron_term formula, FILE *f);
/* The terms a script names with :named, in the order named: n entries of
 * names and terms; the arrays and every name are the caller's (bron_free). */
BRON_API int bron_named_list_from_smtlib2(bron_env e, const char *text, size_t *n, char ***names,
                                          bron_term **terms);
BRON_API int bron_named_list_from_smtlib2_file(bron_env e, FILE *f, size_t *n, char ***names, bron_term **terms);
/* Every annotation of a script: n terms and 2n strings, keyword (without its
 * colon) then value per entry; the arrays and every string are the caller's. */
BRON_API int bron_annotated_list_from_smtlib2(bron_env e, const char *text, size_t *n, bron_term **terms,
                                              char ***annotations);
BRON_API int bron_annotated_list_from_smtlib2_file(bron_env e, FILE *f, size_t *n, bron_term **terms,
                                                   char ***annotations);
/* The n terms as an SMT-LIB v2 script, each named by names[i]. */
BRON_API char *bron_named_list_to_smtlib2(bron_env e, size_t n, const char **names, bron_term *terms);
BRON_API int bron_named_list_to_smtlib2_file(bron_env e, size_t n, const char **names, bron_term *terms, FILE *f);
/* The n terms as an SMT-LIB v2 script, term i annotated with the keyword
 * annotations[2i] (without its colon) and the value annotations[2i+1]. */
BRON_API char *bron_annotated_list_to_smtlib2(bron_env e, size_t n, bron_term *terms, const char **annotations);
BRON_API int bron_annotated_list_to_smtlib2_file(bron_env e, size_t n, bron_term *terms, const char **annotations,
                                                 FILE *f);

#ifdef __cplusplus
}
#endif

#endif
