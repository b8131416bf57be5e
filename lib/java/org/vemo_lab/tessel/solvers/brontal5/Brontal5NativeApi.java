package org.vemo_lab.tessel.solvers.brontal5;

/**
 * The Java side of libbrontal5j: one static native method per C API function
 * it reaches. Handles (configurations, environments, types, declarations,
 * terms, models, iterators) are the native pointers in a long; 0 never is
 * one. A failure raises IllegalArgumentException with the solver's message.
 * Strings reach the solver as UTF-8; one with a NUL or an unpaired surrogate
 * is refused, except that a byte of solver text that is no UTF-8 comes out as
 * the surrogate U+DC00 plus the byte, and goes back in as that byte.
 * The library is loaded by the host (System.load or System.loadLibrary).
 */
public final class Brontal5NativeApi {
    private Brontal5NativeApi() {}

    /** Receives each model of bron_all_sat as its literals; throwing stops the enumeration. */
    public interface AllSatModelCallback {
        void callback(long[] model);
    }

    /** Polled during long work; true, or an exception, stops it with the answer unknown. */
    public interface TerminationTest {
        boolean shouldTerminate();
    }

    /** Terms and their names: names[i] names terms[i]. */
    public static final class NamedTermsWrapper {
        public final long[] terms;
        public final String[] names;

        public NamedTermsWrapper(long[] terms, String[] names) {
            this.terms = terms;
            this.names = names;
        }
    }

    // Forwarders (env: an environment handle).
    public static native long bron_get_bool_type(long env);
    public static native long bron_get_rational_type(long env);
    public static native long bron_get_integer_type(long env);
    public static native long bron_get_fp_roundingmode_type(long env);
    public static native long bron_make_true(long env);
    public static native long bron_make_false(long env);
    public static native long bron_make_fp_roundingmode_nearest_even(long env);
    public static native long bron_make_fp_roundingmode_zero(long env);
    public static native long bron_make_fp_roundingmode_plus_inf(long env);
    public static native long bron_make_fp_roundingmode_minus_inf(long env);
    public static native long bron_get_model(long env);
    public static native long bron_create_model_iterator(long env);
    public static native long bron_get_bv_type(long env, int width);
    public static native long bron_get_fp_type(long env, int expW, int mantW);
    public static native long bron_make_fp_plus_inf(long env, int expW, int mantW);
    public static native long bron_make_fp_minus_inf(long env, int expW, int mantW);
    public static native long bron_make_fp_nan(long env, int expW, int mantW);
    public static native long bron_make_not(long env, long t);
    public static native long bron_make_floor(long env, long t);
    public static native long bron_make_constant(long env, long d);
    public static native long bron_make_int_from_ubv(long env, long t);
    public static native long bron_make_int_from_sbv(long env, long t);
    public static native long bron_make_bv_not(long env, long t);
    public static native long bron_make_bv_neg(long env, long t);
    public static native long bron_make_fp_neg(long env, long t);
    public static native long bron_make_fp_abs(long env, long t);
    public static native long bron_make_fp_isnan(long env, long t);
    public static native long bron_make_fp_isinf(long env, long t);
    public static native long bron_make_fp_iszero(long env, long t);
    public static native long bron_make_fp_issubnormal(long env, long t);
    public static native long bron_make_fp_isnormal(long env, long t);
    public static native long bron_make_fp_isneg(long env, long t);
    public static native long bron_make_fp_ispos(long env, long t);
    public static native long bron_make_fp_as_ieeebv(long env, long t);
    public static native long bron_get_model_value(long env, long t);
    public static native long bron_get_array_type(long env, long index, long element);
    public static native long bron_make_iff(long env, long t1, long t2);
    public static native long bron_make_or(long env, long t1, long t2);
    public static native long bron_make_and(long env, long t1, long t2);
    public static native long bron_make_equal(long env, long t1, long t2);
    public static native long bron_make_eq(long env, long t1, long t2);
    public static native long bron_make_leq(long env, long t1, long t2);
    public static native long bron_make_plus(long env, long t1, long t2);
    public static native long bron_make_times(long env, long t1, long t2);
    public static native long bron_make_array_read(long env, long arr, long index);
    public static native long bron_make_array_const(long env, long arrtype, long value);
    public static native long bron_make_bv_concat(long env, long t1, long t2);
    public static native long bron_make_bv_or(long env, long t1, long t2);
    public static native long bron_make_bv_xor(long env, long t1, long t2);
    public static native long bron_make_bv_and(long env, long t1, long t2);
    public static native long bron_make_bv_lshl(long env, long t1, long t2);
    public static native long bron_make_bv_lshr(long env, long t1, long t2);
    public static native long bron_make_bv_ashr(long env, long t1, long t2);
    public static native long bron_make_bv_plus(long env, long t1, long t2);
    public static native long bron_make_bv_minus(long env, long t1, long t2);
    public static native long bron_make_bv_times(long env, long t1, long t2);
    public static native long bron_make_bv_udiv(long env, long t1, long t2);
    public static native long bron_make_bv_urem(long env, long t1, long t2);
    public static native long bron_make_bv_sdiv(long env, long t1, long t2);
    public static native long bron_make_bv_srem(long env, long t1, long t2);
    public static native long bron_make_bv_ult(long env, long t1, long t2);
    public static native long bron_make_bv_uleq(long env, long t1, long t2);
    public static native long bron_make_bv_slt(long env, long t1, long t2);
    public static native long bron_make_bv_sleq(long env, long t1, long t2);
    public static native long bron_make_bv_comp(long env, long t1, long t2);
    public static native long bron_make_fp_sqrt(long env, long rm, long t);
    public static native long bron_make_fp_equal(long env, long t1, long t2);
    public static native long bron_make_fp_lt(long env, long t1, long t2);
    public static native long bron_make_fp_leq(long env, long t1, long t2);
    public static native long bron_make_fp_max(long env, long t1, long t2);
    public static native long bron_make_fp_min(long env, long t1, long t2);
    public static native long bron_make_fp_round_to_int(long env, long rm, long t);
    public static native long bron_make_copy_from(long env, long t, long src);
    public static native long bron_make_term_ite(long env, long c, long tThen, long tElse);
    public static native long bron_make_array_write(long env, long arr, long index, long value);
    public static native long bron_make_fp_plus(long env, long rm, long t1, long t2);
    public static native long bron_make_fp_minus(long env, long rm, long t1, long t2);
    public static native long bron_make_fp_times(long env, long rm, long t1, long t2);
    public static native long bron_make_fp_div(long env, long rm, long t1, long t2);
    public static native long bron_make_int_to_bv(long env, int width, long t);
    public static native long bron_make_bv_rol(long env, int amount, long t);
    public static native long bron_make_bv_ror(long env, int amount, long t);
    public static native long bron_make_bv_sext(long env, int amount, long t);
    public static native long bron_make_bv_zext(long env, int amount, long t);
    public static native long bron_make_bv_extract(long env, int msb, int lsb, long t);
    public static native long bron_make_fp_from_ieeebv(long env, int expW, int mantW, long t);
    public static native long bron_make_fp_to_bv(long env, int width, long rm, long t);
    public static native long bron_make_fp_cast(long env, int expW, int mantW, long rm, long t);
    public static native long bron_make_fp_from_sbv(long env, int expW, int mantW, long rm, long t);
    public static native long bron_make_fp_from_ubv(long env, int expW, int mantW, long rm, long t);
    public static native long bron_get_simple_type(long env, String name);
    public static native long bron_make_number(long env, String numRep);
    public static native long bron_find_decl(long env, String name);
    public static native long bron_from_string(long env, String text);
    public static native long bron_from_smtlib1(long env, String text);
    public static native long bron_from_smtlib2(long env, String text);
    public static native long bron_declare_function(long env, String name, long type);
    public static native long bron_make_bv_number(long env, String numRep, int width, int base);
    public static native long bron_make_fp_bits_number(long env, String bitsRep, int expW, int mantW);
    public static native long bron_make_fp_rat_number(long env, String numRep, int expW, int mantW, long rm);
    public static native long bron_create_config();
    public static native long bron_create_env(long cfg);
    public static native long bron_term_get_type(long t);
    public static native long bron_term_get_decl(long t);
    public static native long bron_decl_get_return_type(long d);
    public static native long bron_model_create_iterator(long m);
    public static native long bron_create_shared_env(long cfg, long sibling);
    public static native long bron_model_eval(long m, long t);
    public static native long bron_term_get_arg(long t, int i);
    public static native long bron_decl_get_arg_type(long d, int i);
    public static native int bron_is_bool_type(long env, long t);
    public static native int bron_is_rational_type(long env, long t);
    public static native int bron_is_integer_type(long env, long t);
    public static native int bron_is_bv_type(long env, long t);
    public static native int bron_is_array_type(long env, long t);
    public static native int bron_is_fp_type(long env, long t);
    public static native int bron_is_fp_roundingmode_type(long env, long t);
    public static native int bron_type_equals(long t1, long t2);
    public static native int bron_decl_get_tag(long env, long d);
    public static native int bron_term_is_true(long env, long t);
    public static native int bron_term_is_false(long env, long t);
    public static native int bron_term_is_boolean_constant(long env, long t);
    public static native int bron_term_is_atom(long env, long t);
    public static native int bron_term_is_number(long env, long t);
    public static native int bron_term_is_and(long env, long t);
    public static native int bron_term_is_or(long env, long t);
    public static native int bron_term_is_not(long env, long t);
    public static native int bron_term_is_iff(long env, long t);
    public static native int bron_term_is_term_ite(long env, long t);
    public static native int bron_term_is_constant(long env, long t);
    public static native int bron_term_is_uf(long env, long t);
    public static native int bron_term_is_equal(long env, long t);
    public static native int bron_term_is_leq(long env, long t);
    public static native int bron_term_is_plus(long env, long t);
    public static native int bron_term_is_times(long env, long t);
    public static native int bron_term_is_floor(long env, long t);
    public static native int bron_term_is_array_read(long env, long t);
    public static native int bron_term_is_array_write(long env, long t);
    public static native int bron_term_is_array_const(long env, long t);
    public static native int bron_term_is_int_to_bv(long env, long t);
    public static native int bron_term_is_int_from_ubv(long env, long t);
    public static native int bron_term_is_int_from_sbv(long env, long t);
    public static native int bron_term_is_bv_concat(long env, long t);
    public static native int bron_term_is_bv_extract(long env, long t);
    public static native int bron_term_is_bv_or(long env, long t);
    public static native int bron_term_is_bv_xor(long env, long t);
    public static native int bron_term_is_bv_and(long env, long t);
    public static native int bron_term_is_bv_not(long env, long t);
    public static native int bron_term_is_bv_plus(long env, long t);
    public static native int bron_term_is_bv_minus(long env, long t);
    public static native int bron_term_is_bv_times(long env, long t);
    public static native int bron_term_is_bv_neg(long env, long t);
    public static native int bron_term_is_bv_udiv(long env, long t);
    public static native int bron_term_is_bv_urem(long env, long t);
    public static native int bron_term_is_bv_sdiv(long env, long t);
    public static native int bron_term_is_bv_srem(long env, long t);
    public static native int bron_term_is_bv_ult(long env, long t);
    public static native int bron_term_is_bv_uleq(long env, long t);
    public static native int bron_term_is_bv_slt(long env, long t);
    public static native int bron_term_is_bv_sleq(long env, long t);
    public static native int bron_term_is_bv_lshl(long env, long t);
    public static native int bron_term_is_bv_lshr(long env, long t);
    public static native int bron_term_is_bv_ashr(long env, long t);
    public static native int bron_term_is_bv_zext(long env, long t);
    public static native int bron_term_is_bv_sext(long env, long t);
    public static native int bron_term_is_bv_rol(long env, long t);
    public static native int bron_term_is_bv_ror(long env, long t);
    public static native int bron_term_is_bv_comp(long env, long t);
    public static native int bron_term_is_fp_equal(long env, long t);
    public static native int bron_term_is_fp_lt(long env, long t);
    public static native int bron_term_is_fp_leq(long env, long t);
    public static native int bron_term_is_fp_neg(long env, long t);
    public static native int bron_term_is_fp_plus(long env, long t);
    public static native int bron_term_is_fp_minus(long env, long t);
    public static native int bron_term_is_fp_times(long env, long t);
    public static native int bron_term_is_fp_div(long env, long t);
    public static native int bron_term_is_fp_cast(long env, long t);
    public static native int bron_term_is_fp_to_bv(long env, long t);
    public static native int bron_term_is_fp_isnan(long env, long t);
    public static native int bron_term_is_fp_isinf(long env, long t);
    public static native int bron_term_is_fp_iszero(long env, long t);
    public static native int bron_term_is_fp_issubnormal(long env, long t);
    public static native int bron_term_is_fp_roundingmode_nearest_even(long env, long t);
    public static native int bron_term_is_fp_roundingmode_zero(long env, long t);
    public static native int bron_term_is_fp_roundingmode_plus_inf(long env, long t);
    public static native int bron_term_is_fp_roundingmode_minus_inf(long env, long t);
    public static native int bron_term_is_fp_from_sbv(long env, long t);
    public static native int bron_term_is_fp_from_ubv(long env, long t);
    public static native int bron_term_is_fp_as_ieeebv(long env, long t);
    public static native int bron_term_is_fp_from_ieeebv(long env, long t);
    public static native int bron_term_id(long t);
    public static native int bron_term_arity(long t);
    public static native int bron_decl_id(long d);
    public static native int bron_decl_get_arity(long d);
    public static native int bron_solve(long env);
    public static native int bron_model_iterator_has_next(long it);
    public static native int bron_create_itp_group(long env);
    public static native int bron_set_option(long cfg, String option, String value);
    public static native void bron_push_backtrack_point(long env);
    public static native void bron_pop_backtrack_point(long env);
    public static native void bron_assert_formula(long env, long formula);
    public static native void bron_set_itp_group(long env, int group);
    public static native void bron_destroy_config(long cfg);
    public static native void bron_destroy_env(long env);
    public static native void bron_destroy_model(long m);
    public static native void bron_destroy_model_iterator(long it);
    public static native void bron_reset_env(long env);
    public static native String bron_type_repr(long t);
    public static native String bron_decl_get_name(long d);
    public static native String bron_decl_repr(long d);
    public static native String bron_term_repr(long t);
    public static native String bron_to_smtlib1(long env, long formula);
    public static native String bron_to_smtlib2(long env, long formula);
    public static native String bron_to_smtlib2_term(long env, long t);
    public static native String bron_get_version();
    public static native String bron_last_error_message(long env);

    // Lists, numbers and out-values.
    public static native long bron_make_int_modular_congruence(long env, String modulus, long t1, long t2);
    public static native long bron_get_function_type(long env, long[] params, int count, long ret);
    public static native long bron_make_uf(long env, long decl, long[] args);
    public static native long bron_make_term(long env, long decl, long[] args);
    public static native long bron_apply_substitution(long env, long term, int count, long[] toSubst, long[] values);
    public static native long bron_get_interpolant(long env, int[] groupsOfA, int count);
    public static native int bron_solve_with_assumptions(long env, long[] assumptions, int count);

    // Linux build only: division terms and integer numerals (the macOS library lacks them).
    public static native long bron_make_divide(long env, long t1, long t2);
    public static native long bron_make_int_number(long env, int value);
    /** A width below 1 raises IllegalArgumentException. */
    public static native long bron_make_bv_int_number(long env, int value, int width);
    public static native int bron_term_is_divide(long env, long t);

    // Type accessors (-1 and IllegalArgumentException for a type of another kind).
    public static native int bron_get_bv_type_size(long env, long type);
    public static native long bron_get_array_index_type(long env, long type);
    public static native long bron_get_array_element_type(long env, long type);
    public static native int bron_get_fp_type_exp_width(long env, long type);
    public static native int bron_get_fp_type_mant_width(long env, long type);

    // Term lists.
    public static native long[] bron_get_theory_lemmas(long env);
    public static native long[] bron_get_unsat_assumptions(long env);
    public static native long[] bron_get_unsat_core(long env);
    public static native long[] bron_get_asserted_formulas(long env);

    // Callbacks and Java objects.
    public static native int bron_all_sat(long env, long[] important, int count, AllSatModelCallback callback);
    /** The returned handle is released with bron_free_termination_test once no environment holds the test. */
    public static native long bron_set_termination_test(long env, TerminationTest test);
    public static native void bron_free_termination_test(long handle);
    /** 0 with the next entry in term[0] and value[0]; non-zero at the end. */
    public static native int bron_model_iterator_next(long iterator, long[] term, long[] value);
    public static native NamedTermsWrapper bron_named_list_from_smtlib2(long env, String text);
    public static native String bron_named_list_to_smtlib2(long env, NamedTermsWrapper list);
}
