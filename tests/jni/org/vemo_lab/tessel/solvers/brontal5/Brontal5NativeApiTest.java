package org.vemo_lab.tessel.solvers.brontal5;

import static org.vemo_lab.tessel.solvers.brontal5.Brontal5NativeApi.*;

import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Random;
import java.util.Set;

/**
 * Drives libbrontal5j through Brontal5NativeApi in one JVM: argument checks of
 * every native method, each family, callbacks, and solving with the models
 * checked. Argument: the library's path. Ends with "N passed, N failed".
 */
public final class Brontal5NativeApiTest {
    private static int passed;
    private static int failed;

    private interface Case {
        void run() throws Exception;
    }

    private static void check(boolean ok, String what) {
        if (!ok) {
            throw new AssertionError(what);
        }
    }

    private static void equal(Object expected, Object actual, String what) {
        if (expected == null ? actual != null : !expected.equals(actual)) {
            throw new AssertionError(what + ": expected <" + expected + "> but was <" + actual + ">");
        }
    }

    /** Runs body and answers the exception it must raise, of class cls. */
    private static <T extends Throwable> T raises(Class<T> cls, Case body) throws Exception {
        try {
            body.run();
        } catch (Throwable t) {
            Throwable cause = t instanceof InvocationTargetException ? t.getCause() : t;
            if (cls.isInstance(cause)) {
                return cls.cast(cause);
            }
            throw new AssertionError("expected " + cls.getSimpleName() + " but got " + cause, cause);
        }
        throw new AssertionError("expected " + cls.getSimpleName() + ", nothing raised");
    }

    private static void raisesMessage(Class<? extends Throwable> cls, String message, Case body) throws Exception {
        equal(message, raises(cls, body).getMessage(), "message");
    }

    private static void test(String name, Case body) {
        try {
            body.run();
            passed++;
        } catch (Throwable t) {
            failed++;
            System.out.println("FAILED " + name + ": " + t);
            t.printStackTrace(System.out);
        }
    }

    /** The methods only the Linux library (version 5.5) implements. */
    private static final Set<String> LINUX_ONLY =
        Set.of("bron_make_divide", "bron_make_int_number", "bron_make_bv_int_number", "bron_term_is_divide");

    private static boolean linuxBuild() {
        return bron_get_version().contains(" version 5.5.");
    }

    /** The native methods the loaded library implements. */
    private static List<Method> natives() {
        boolean linux = linuxBuild();
        List<Method> out = new ArrayList<>();
        for (Method m : Brontal5NativeApi.class.getDeclaredMethods()) {
            if (Modifier.isNative(m.getModifiers()) && (linux || !LINUX_ONLY.contains(m.getName()))) {
                out.add(m);
            }
        }
        return out;
    }

    /** Arguments for m: every handle is h except the one at position zeroAt; lists hold list. */
    private static Object[] arguments(Method m, long h, int zeroAt, long[] list) {
        Class<?>[] types = m.getParameterTypes();
        Object[] args = new Object[types.length];
        for (int i = 0; i < types.length; i++) {
            Class<?> t = types[i];
            if (t == long.class) {
                args[i] = i == zeroAt ? 0L : h;
            } else if (t == int.class) {
                args[i] = list.length;
            } else if (t == String.class) {
                args[i] = "1";
            } else if (t == long[].class) {
                args[i] = list.clone();
            } else if (t == int[].class) {
                args[i] = new int[list.length];
            } else if (t == NamedTermsWrapper.class) {
                args[i] = new NamedTermsWrapper(list.clone(), list.length == 0 ? new String[0] : new String[] {"n"});
            } else {
                args[i] = null;
            }
        }
        return args;
    }

    // A fresh environment over a default configuration.
    private static long newEnv() {
        long cfg = bron_create_config();
        long env = bron_create_env(cfg);
        bron_destroy_config(cfg);
        return env;
    }

    private static long boolConst(long env, String name) {
        return bron_make_constant(env, bron_declare_function(env, name, bron_get_bool_type(env)));
    }

    /** (and n (|f n| |c n|)) over the declarations read into env, found by their names. */
    private static long sameFormula(long env, String n) {
        long c = bron_make_constant(env, bron_find_decl(env, "c " + n));
        return bron_make_and(env, bron_make_constant(env, bron_find_decl(env, n)),
                             bron_make_uf(env, bron_find_decl(env, "f " + n), new long[] {c}));
    }

    private static void argumentChecks() {
        test("every native method is declared once and static", () -> {
            Set<String> names = new HashSet<>();
            for (Method m : natives()) {
                check(Modifier.isStatic(m.getModifiers()), m.getName() + " static");
                check(names.add(m.getName()), m.getName() + " declared once");
            }
            equal(linuxBuild() ? 242 : 238, names.size(), "native methods");
        });
        test("a 0 in every handle position raises Null passed to Brontal", () -> {
            long env = newEnv();
            try {
                for (Method m : natives()) {
                    Class<?>[] types = m.getParameterTypes();
                    for (int i = 0; i < types.length; i++) {
                        if (types[i] != long.class) {
                            continue;
                        }
                        Object[] args = arguments(m, env, i, new long[0]);
                        if (m.getName().equals("bron_free_termination_test")) {
                            raisesMessage(NullPointerException.class, "TerminationTest may not be null",
                                          () -> m.invoke(null, args));
                        } else {
                            String where = m.getName() + " argument " + i;
                            equal("Null passed to Brontal",
                                  raises(IllegalArgumentException.class, () -> m.invoke(null, args)).getMessage(),
                                  where);
                        }
                    }
                }
            } finally {
                bron_destroy_env(env);
            }
        });
        test("a 0 inside a handle list, a null string or a null array raises Null passed to Brontal", () -> {
            long env = newEnv();
            try {
                for (Method m : natives()) {
                    List<Class<?>> types = List.of(m.getParameterTypes());
                    boolean lists = types.contains(long[].class) || types.contains(NamedTermsWrapper.class);
                    if (lists && !m.getName().equals("bron_model_iterator_next")) {
                        Object[] args = arguments(m, env, -1, new long[] {0L});
                        raisesMessage(IllegalArgumentException.class, "Null passed to Brontal",
                                      () -> m.invoke(null, args));
                    }
                    for (int i = 0; i < types.size(); i++) {
                        Class<?> t = types.get(i);
                        if (t == String.class || t == long[].class || t == int[].class) {
                            Object[] args = arguments(m, env, -1, new long[0]);
                            args[i] = null;
                            raisesMessage(IllegalArgumentException.class, "Null passed to Brontal",
                                          () -> m.invoke(null, args));
                        }
                    }
                }
            } finally {
                bron_destroy_env(env);
            }
        });
    }

    private static void families() {
        test("configurations and environments", () -> {
            String version = bron_get_version();
            check(version != null && !version.isEmpty(), "version text");
            long cfg = bron_create_config();
            equal(0, bron_set_option(cfg, "model_generation", "true"), "known option");
            equal(-1, bron_set_option(cfg, "no_such_option", "1"), "unknown option answers the status alone");
            long env = bron_create_env(cfg);
            long shared = bron_create_shared_env(cfg, env);
            bron_destroy_config(cfg);
            long p = boolConst(env, "p");
            equal(p, bron_make_constant(shared, bron_find_decl(shared, "p")), "shared manager");
            bron_destroy_env(shared);
            bron_destroy_env(env);
        });
        test("types and the Java-side type accessors", () -> {
            long env = newEnv();
            long bool = bron_get_bool_type(env);
            long bv32 = bron_get_bv_type(env, 32);
            long integer = bron_get_integer_type(env);
            long arr = bron_get_array_type(env, bv32, integer);
            long fp = bron_get_fp_type(env, 8, 24);
            equal(32, bron_get_bv_type_size(env, bv32), "width");
            equal(bv32, bron_get_array_index_type(env, arr), "index type");
            equal(integer, bron_get_array_element_type(env, arr), "element type");
            equal(8, bron_get_fp_type_exp_width(env, fp), "exponent width");
            equal(24, bron_get_fp_type_mant_width(env, fp), "mantissa width");
            equal(1, bron_is_bv_type(env, bv32), "bv predicate");
            equal(0, bron_is_bv_type(env, bool), "bv predicate on bool");
            equal(1, bron_type_equals(bool, bron_get_bool_type(env)), "type equality");
            equal("Bool", bron_type_repr(bool), "type text");
            // -1 reaches the C API as the largest width, which it refuses.
            IllegalArgumentException huge = raises(IllegalArgumentException.class, () -> bron_get_bv_type(env, -1));
            equal(bron_last_error_message(env), huge.getMessage(), "huge width carries the last error");
            raisesMessage(IllegalArgumentException.class, "Cannot get size of non-bv term",
                          () -> bron_get_bv_type_size(env, bool));
            raisesMessage(IllegalArgumentException.class, "Cannot get index type of non-array type",
                          () -> bron_get_array_index_type(env, bv32));
            raisesMessage(IllegalArgumentException.class, "Cannot get element type of non-array type",
                          () -> bron_get_array_element_type(env, bv32));
            raisesMessage(IllegalArgumentException.class, "Cannot get exponent width of non-fp term",
                          () -> bron_get_fp_type_exp_width(env, bool));
            raisesMessage(IllegalArgumentException.class, "Cannot get mantissa width of non-fp term",
                          () -> bron_get_fp_type_mant_width(env, bv32));
            raisesMessage(IllegalArgumentException.class, "Count out of range of the array passed to Brontal",
                          () -> bron_get_function_type(env, new long[] {bool}, 2, bool));
            raisesMessage(IllegalArgumentException.class, "Count out of range of the array passed to Brontal",
                          () -> bron_get_function_type(env, new long[] {bool}, -1, bool));
            long fn = bron_get_function_type(env, new long[] {bv32, integer, bool}, 2, bool);
            long f = bron_declare_function(env, "f", fn);
            equal(2, bron_decl_get_arity(f), "arity follows the count, not the array");
            bron_destroy_env(env);
        });
        test("term construction, queries and their failures", () -> {
            long env = newEnv();
            long p = boolConst(env, "p");
            long q = boolConst(env, "q");
            long and = bron_make_and(env, p, q);
            equal(1, bron_term_is_and(env, and), "and");
            equal(0, bron_term_is_or(env, and), "not or");
            equal(2, bron_term_arity(and), "arity");
            check(bron_term_get_arg(and, 0) == p || bron_term_get_arg(and, 1) == p, "argument");
            raisesMessage(IllegalArgumentException.class, "Brontal returned null", () -> bron_term_get_arg(and, 2));
            check(bron_term_repr(and).contains("p"), "term text");
            equal("p", bron_decl_get_name(bron_term_get_decl(p)), "declaration name");
            long x = bron_make_constant(env, bron_declare_function(env, "x", bron_get_integer_type(env)));
            IllegalArgumentException sort = raises(IllegalArgumentException.class, () -> bron_make_and(env, p, x));
            equal(bron_last_error_message(env), sort.getMessage(), "wrong sort carries the last error");
            long s = bron_get_simple_type(env, "S");
            long g = bron_declare_function(env, "g", bron_get_function_type(env, new long[] {s, s}, 2, s));
            long a = bron_make_constant(env, bron_declare_function(env, "a", s));
            long ga = bron_make_uf(env, g, new long[] {a, a});
            equal(1, bron_term_is_uf(env, ga), "application");
            equal(ga, bron_make_term(env, g, new long[] {a, a}), "make_term is the same application");
            raisesMessage(IllegalArgumentException.class, "Argument count passed to Brontal differs from the arity",
                          () -> bron_make_uf(env, g, new long[] {a}));
            raisesMessage(IllegalArgumentException.class, "Argument count passed to Brontal differs from the arity",
                          () -> bron_make_term(env, g, new long[] {a, a, a}));
            long b = bron_make_constant(env, bron_declare_function(env, "b", s));
            long gb = bron_apply_substitution(env, ga, 1, new long[] {a}, new long[] {b});
            equal(bron_make_uf(env, g, new long[] {b, b}), gb, "substitution");
            raisesMessage(IllegalArgumentException.class, "Count out of range of the array passed to Brontal",
                          () -> bron_apply_substitution(env, ga, 2, new long[] {a, a}, new long[] {b}));
            long y = bron_make_constant(env, bron_declare_function(env, "y", bron_get_integer_type(env)));
            long congr = bron_make_int_modular_congruence(env, "7", x, y);
            check(congr != 0, "congruence");
            raisesMessage(IllegalArgumentException.class, "Modulus passed to Brontal is not a decimal integer",
                          () -> bron_make_int_modular_congruence(env, "7x", x, y));
            equal(1, bron_term_is_number(env, bron_make_number(env, "3/4")), "numeral");
            raises(IllegalArgumentException.class, () -> bron_make_number(env, "3/x"));
            long bv = bron_make_bv_number(env, "1010", 4, 2);
            equal(1, bron_term_is_bv_extract(env, bron_make_bv_extract(env, 2, 1, bron_make_constant(env,
                      bron_declare_function(env, "v", bron_get_bv_type(env, 4))))), "extract predicate");
            check(bv != 0, "bit-vector numeral");
            equal(1, bron_term_is_true(env, bron_make_true(env)), "true");
            bron_destroy_env(env);
        });
        test("terms of another environment are refused with the last error", () -> {
            long env = newEnv();
            long other = newEnv();
            long p = boolConst(env, "p");
            equal(1, bron_solve(other), "empty problem");
            Case[] calls = {
                () -> bron_assert_formula(other, p),
                () -> bron_get_model_value(other, p),
                () -> bron_to_smtlib2(other, p),
                () -> bron_to_smtlib2_term(other, p),
                () -> bron_to_smtlib1(other, p),
            };
            for (Case c : calls) {
                raisesMessage(IllegalArgumentException.class, "term p belongs to another environment", c);
            }
            equal(-1, bron_solve_with_assumptions(other, new long[] {p}, 1), "assumption of another environment");
            equal("term p belongs to another environment", bron_last_error_message(other), "its error");
            raisesMessage(IllegalArgumentException.class, "type S belongs to another environment",
                          () -> bron_declare_function(other, "x", bron_get_simple_type(env, "S")));
            raisesMessage(IllegalArgumentException.class, "declaration p belongs to another environment",
                          () -> bron_make_constant(other, bron_term_get_decl(p)));
            long q = boolConst(other, "q");
            Case[] more = {
                () -> bron_apply_substitution(other, p, 1, new long[] {p}, new long[] {q}),
                () -> bron_apply_substitution(other, q, 1, new long[] {q}, new long[] {p}),
                () -> bron_make_copy_from(other, p, other),
            };
            for (Case c : more) {
                raisesMessage(IllegalArgumentException.class, "term p belongs to another environment", c);
            }
            raisesMessage(IllegalArgumentException.class,
                          "type error. term p belongs to another environment. (make_bv_not)",
                          () -> bron_make_bv_not(other, p));
            equal(-1, bron_all_sat(other, new long[] {p}, 1, model -> {}), "all-SAT atom of another environment");
            equal("term p belongs to another environment", bron_last_error_message(other), "its error");
            long cfg = bron_create_config();
            bron_set_option(cfg, "model_generation", "true");
            long modelled = bron_create_env(cfg);
            bron_destroy_config(cfg);
            equal(1, bron_solve(modelled), "empty problem with models");
            long model = bron_get_model(modelled);
            raisesMessage(IllegalArgumentException.class, "Brontal returned null", () -> bron_model_eval(model, p));
            bron_destroy_model(model);
            bron_destroy_env(modelled);
            bron_destroy_env(other);
            bron_destroy_env(env);
        });
        test("names with characters outside the BMP come back unchanged", () -> {
            long env = newEnv();
            String name = "caf\u00e9_\ud83d\ude00_\u4e2d";
            long d = bron_declare_function(env, name, bron_get_bool_type(env));
            equal(name, bron_decl_get_name(d), "name");
            equal(d, bron_find_decl(env, name), "found by name");
            bron_destroy_env(env);
        });
        test("Java text reaches the library as UTF-8, and text it cannot hold is refused", () -> {
            long env = newEnv();
            // The library holds the character's four UTF-8 bytes, which the v1
            // printer spells out one by one, not the JVM's six-byte form.
            long smile = bron_make_constant(env, bron_declare_function(env, "s\ud83d\ude00", bron_get_bool_type(env)));
            String v1 = bron_to_smtlib1(env, smile);
            check(v1.contains("s_h-16__h-97__h-104__h-128_"), "UTF-8 bytes of the name: " + v1);
            check(!v1.contains("_h-19_"), "no surrogate halves: " + v1);
            long p = boolConst(env, "p");
            String[][] refused = {
                {"a\u0000b", "NUL character in a string passed to Brontal"},
                {"\u0000", "NUL character in a string passed to Brontal"},
                {"x\ud83d", "Unpaired surrogate in a string passed to Brontal"},
                {"\ude00x", "Unpaired surrogate in a string passed to Brontal"},
                {"\ud83d\ud83d\ude00", "Unpaired surrogate in a string passed to Brontal"},
                // Halves for bytes that spell a character, or a byte below 0x80,
                // stand for no text the library hands out.
                {"\udcc3\udca9", "Unpaired surrogate in a string passed to Brontal"},
                {"a\udc41", "Unpaired surrogate in a string passed to Brontal"},
            };
            for (String[] r : refused) {
                String text = r[0];
                raisesMessage(IllegalArgumentException.class, r[1],
                              () -> bron_declare_function(env, text, bron_get_bool_type(env)));
                raisesMessage(IllegalArgumentException.class, r[1], () -> bron_find_decl(env, text));
                raisesMessage(IllegalArgumentException.class, r[1],
                              () -> bron_from_smtlib2(env, "(declare-fun |" + text + "| () Bool)"));
                raisesMessage(IllegalArgumentException.class, r[1], () -> bron_named_list_to_smtlib2(env,
                              new NamedTermsWrapper(new long[] {p, p}, new String[] {"ok", text})));
                long cfg = bron_create_config();
                raisesMessage(IllegalArgumentException.class, r[1], () -> bron_set_option(cfg, "verbosity", text));
                bron_destroy_config(cfg);
            }
            raises(IllegalArgumentException.class, () -> bron_find_decl(env, "a"));
            NamedTermsWrapper named = new NamedTermsWrapper(new long[] {p}, new String[] {"n\ud83d\ude00"});
            NamedTermsWrapper back = bron_named_list_from_smtlib2(env, bron_named_list_to_smtlib2(env, named));
            equal("n\ud83d\ude00", back.names[0], "named list name");
            bron_destroy_env(env);
        });
        test("names, sorts, scripts and messages the library hands out come back as the same bytes", () -> {
            // Each name, and how the v1 printer spells its bytes one by one: a
            // half U+DC80 to U+DCFF is a byte that is no UTF-8.
            String[][] names = {
                {"s\ud83d\ude00", "s_h-16__h-97__h-104__h-128_"},
                {"a b", "a_h32_b"},
                {"x|y", "x_h124_y"},
                {"|x|", "__h124_x_h124_"},
                {"a\\|b", "a_h92__h124_b"},
                {"l\nm", "l_h10_m"},
                {"\u00e9t\u00e9", "__h-61__h-87_t_h-61__h-87_"},
                {"caf\udce9", "caf_h-23_"},
                {"\udcff", "__h-1_"},
                {"\udcc0\udc80", "__h-64__h-128_"},
                {"\udced\udca0\udcbd", "__h-19__h-96__h-67_"},
                {"\udce2\udc82\u00ac", "__h-30__h-126__h-62__h-84_"},
            };
            for (String[] row : names) {
                String n = row[0];
                String where = "name " + n.chars().mapToObj(c -> String.format("%04x", c)).toList();
                long env = newEnv();
                long d = bron_declare_function(env, n, bron_get_bool_type(env));
                String given = bron_decl_get_name(d);
                equal(n, given, where);
                equal(d, bron_find_decl(env, given), where + " found by the name given");
                long t = bron_make_constant(env, d);
                check(bron_to_smtlib1(env, t).contains(":extrapreds ((" + row[1] + "))"), where + " bytes");
                equal(t, bron_from_string(env, bron_to_smtlib2_term(env, t)), where + " printed term");
                raisesMessage(IllegalArgumentException.class, "A symbol with name `" + n + "' already exists, with type: Bool",
                              () -> bron_from_smtlib2(env, "(declare-fun " + bron_to_smtlib2_term(env, t) + " () Int)"));
                long sort = bron_get_simple_type(env, "S " + n);
                equal(sort, bron_get_simple_type(env, bron_type_repr(sort)), where + " sort");
                long f = bron_declare_function(env, "f " + n, bron_get_function_type(env, new long[] {sort}, 1,
                                                                                        bron_get_bool_type(env)));
                long c = bron_make_constant(env, bron_declare_function(env, "c " + n, sort));
                long formula = bron_make_and(env, t, bron_make_uf(env, f, new long[] {c}));
                String script = bron_to_smtlib2(env, formula);
                long fresh = newEnv();
                long read = bron_from_smtlib2(fresh, script);
                equal(sameFormula(fresh, n), read, where + " script read back");
                NamedTermsWrapper named = new NamedTermsWrapper(new long[] {formula}, new String[] {"n " + n});
                long other = newEnv();
                NamedTermsWrapper back = bron_named_list_from_smtlib2(other, bron_named_list_to_smtlib2(env, named));
                equal("n " + n, back.names[0], where + " named list");
                equal(sameFormula(other, n), back.terms[0], where + " named term");
                bron_destroy_env(other);
                bron_destroy_env(fresh);
                bron_destroy_env(env);
            }
            // The reader names a character it cannot take whole.
            long env = newEnv();
            for (String c : new String[] {"\u00e9", "\u4e2d", "\ud83d\ude00"}) {
                raisesMessage(IllegalArgumentException.class, "unrecognized text: " + c,
                              () -> bron_from_smtlib2(env, "(declare-fun caf" + c + " () Bool)"));
            }
            bron_destroy_env(env);
        });
        test("backtrack points, assertions and term lists", () -> {
            long env = newEnv();
            long p = boolConst(env, "p");
            long q = boolConst(env, "q");
            raises(IllegalArgumentException.class, () -> bron_pop_backtrack_point(env));
            bron_assert_formula(env, p);
            bron_push_backtrack_point(env);
            bron_assert_formula(env, bron_make_not(env, p));
            equal(0, bron_solve(env), "unsat under the point");
            long[] asserted = bron_get_asserted_formulas(env);
            equal(2, asserted.length, "asserted formulas");
            equal(p, asserted[0], "first assertion");
            bron_pop_backtrack_point(env);
            equal(1, bron_solve(env), "sat after pop");
            equal(0, bron_solve_with_assumptions(env, new long[] {bron_make_not(env, p), q}, 1), "assumption");
            equal(1, bron_solve_with_assumptions(env, new long[] {q, bron_make_not(env, p)}, 1), "count used");
            raisesMessage(IllegalArgumentException.class, "Count out of range of the array passed to Brontal",
                          () -> bron_solve_with_assumptions(env, new long[] {q}, 5));
            raises(IllegalArgumentException.class, () -> bron_assert_formula(env,
                   bron_make_constant(env, bron_declare_function(env, "i", bron_get_integer_type(env)))));
            IllegalArgumentException core = raises(IllegalArgumentException.class, () -> bron_get_unsat_core(env));
            equal(bron_last_error_message(env), core.getMessage(), "core failure carries the last error");
            bron_get_theory_lemmas(env);
            bron_reset_env(env);
            equal(0, bron_get_asserted_formulas(env).length, "reset");
            equal(-1, bron_create_itp_group(env), "interpolation off: the error value, no exception");
            raises(IllegalArgumentException.class, () -> bron_set_itp_group(env, 1));
            raises(IllegalArgumentException.class, () -> bron_get_interpolant(env, new int[] {1}, 1));
            raisesMessage(IllegalArgumentException.class, "Count out of range of the array passed to Brontal",
                          () -> bron_get_interpolant(env, new int[] {1}, 2));
            bron_destroy_env(env);
        });
        test("SMT-LIB text", () -> {
            long env = newEnv();
            long f = bron_from_smtlib2(env, "(declare-fun p () Bool)(declare-fun q () Bool)(assert (and p (not q)))");
            equal(1, bron_term_is_and(env, f), "read");
            IllegalArgumentException bad = raises(IllegalArgumentException.class,
                                                  () -> bron_from_smtlib2(env, "(assert (and p"));
            equal(bron_last_error_message(env), bad.getMessage(), "reader failure carries the last error");
            for (Case c : new Case[] {() -> bron_to_smtlib2(env, f), () -> bron_to_smtlib2_term(env, f),
                                      () -> bron_to_smtlib1(env, f), () -> bron_from_smtlib1(env, "(benchmark b)")}) {
                try {
                    c.run();
                } catch (IllegalArgumentException e) {
                    equal(bron_last_error_message(env), e.getMessage(), "text failure carries the last error");
                }
            }
            bron_destroy_env(env);
        });
        test("models: failures carry the last error", () -> {
            long env = newEnv();
            bron_assert_formula(env, boolConst(env, "p"));
            equal(1, bron_solve(env), "sat");
            for (Case c : new Case[] {() -> bron_get_model(env), () -> bron_create_model_iterator(env)}) {
                try {
                    c.run();
                } catch (IllegalArgumentException e) {
                    equal(bron_last_error_message(env), e.getMessage(), "model failure carries the last error");
                }
            }
            bron_destroy_env(env);
        });
        test("model iterator walks a model when there is one", () -> {
            long cfg = bron_create_config();
            bron_set_option(cfg, "model_generation", "true");
            long env = bron_create_env(cfg);
            bron_destroy_config(cfg);
            long p = boolConst(env, "p");
            bron_assert_formula(env, p);
            equal(1, bron_solve(env), "sat");
            long it;
            try {
                it = bron_create_model_iterator(env);
            } catch (IllegalArgumentException e) {
                bron_destroy_env(env);
                return; // no model store in this build yet
            }
            long[] term = {-1};
            long[] value = {-1};
            int entries = 0;
            while (bron_model_iterator_has_next(it) != 0) {
                equal(0, bron_model_iterator_next(it, term, value), "entry");
                entries++;
            }
            check(bron_model_iterator_next(it, term, value) != 0, "end");
            check(entries >= 1, "one entry at least");
            bron_destroy_model_iterator(it);
            bron_destroy_env(env);
        });
        test("model iterator keeps its entry when an out array is empty", () -> {
            long cfg = bron_create_config();
            bron_set_option(cfg, "model_generation", "true");
            long env = bron_create_env(cfg);
            bron_destroy_config(cfg);
            long x = bron_make_constant(env, bron_declare_function(env, "x", bron_get_bv_type(env, 4)));
            long y = bron_make_constant(env, bron_declare_function(env, "y", bron_get_bv_type(env, 4)));
            bron_assert_formula(env, bron_make_bv_ult(env, x, y));
            equal(1, bron_solve(env), "sat");
            List<Long> expected = new ArrayList<>();
            long whole = bron_create_model_iterator(env);
            long[] term = {0};
            long[] value = {0};
            while (bron_model_iterator_next(whole, term, value) == 0) {
                expected.add(term[0]);
            }
            bron_destroy_model_iterator(whole);
            equal(2, expected.size(), "entries");
            long it = bron_create_model_iterator(env);
            List<Long> seen = new ArrayList<>();
            while (bron_model_iterator_has_next(it) != 0) {
                raises(ArrayIndexOutOfBoundsException.class, () -> bron_model_iterator_next(it, new long[0], value));
                raises(ArrayIndexOutOfBoundsException.class, () -> bron_model_iterator_next(it, term, new long[0]));
                equal(0, bron_model_iterator_next(it, term, value), "entry after the refusals");
                seen.add(term[0]);
                equal(bron_get_model_value(env, term[0]), value[0], "its value");
            }
            equal(expected, seen, "every entry, in order");
            bron_destroy_model_iterator(it);
            bron_destroy_env(env);
        });
        test("named term lists", () -> {
            long env = newEnv();
            long p = boolConst(env, "p");
            long q = boolConst(env, "q");
            raisesMessage(IllegalArgumentException.class,
                          "Invalid NamedTermsWrapper instance - should have same length in both arrays!",
                          () -> bron_named_list_to_smtlib2(env, new NamedTermsWrapper(new long[] {p, q},
                                                                                       new String[] {"a", "b", "c"})));
            raisesMessage(IllegalArgumentException.class, "Could not get the field 'terms'!",
                          () -> bron_named_list_to_smtlib2(env, new NamedTermsWrapper(null, new String[0])));
            raisesMessage(IllegalArgumentException.class, "Null passed to Brontal",
                          () -> bron_named_list_to_smtlib2(env, new NamedTermsWrapper(new long[] {p, q},
                                                                                       new String[] {"a", null})));
            String text = null;
            try {
                text = bron_named_list_to_smtlib2(env, new NamedTermsWrapper(new long[] {p, q}, new String[] {"a", "b"}));
            } catch (IllegalArgumentException e) {
                equal(bron_last_error_message(env), e.getMessage(), "list failure carries the last error");
            }
            if (text != null) {
                NamedTermsWrapper back = bron_named_list_from_smtlib2(env, text);
                equal(2, back.terms.length, "terms");
                equal("a", back.names[0], "first name");
                equal(p, back.terms[0], "first term");
            }
            raises(IllegalArgumentException.class, () -> bron_named_list_from_smtlib2(env, "(assert"));
            bron_destroy_env(env);
        });
        test("named term lists longer than a native frame's default room for references", () -> {
            long env = newEnv();
            int n = 300;
            long[] terms = new long[n];
            String[] names = new String[n];
            for (int i = 0; i < n; i++) {
                terms[i] = boolConst(env, "c" + i);
                names[i] = "n" + i;
            }
            NamedTermsWrapper back =
                bron_named_list_from_smtlib2(env, bron_named_list_to_smtlib2(env, new NamedTermsWrapper(terms, names)));
            equal(n, back.terms.length, "terms");
            for (int i = 0; i < n; i++) {
                equal(names[i], back.names[i], "name " + i);
                equal(terms[i], back.terms[i], "term " + i);
            }
            bron_destroy_env(env);
        });
    }

    private static void callbacks() {
        test("all-SAT callback that throws on the second model", () -> {
            long env = newEnv();
            long p = boolConst(env, "p");
            long q = boolConst(env, "q");
            bron_assert_formula(env, bron_make_or(env, p, q));
            int[] calls = {0};
            int[] result = {0};
            RuntimeException thrown = raises(RuntimeException.class, () -> {
                result[0] = bron_all_sat(env, new long[] {p, q}, 2, model -> {
                    if (++calls[0] == 2) {
                        throw new IllegalStateException("stop here");
                    }
                });
            });
            equal("stop here", thrown.getMessage(), "the callback's exception reaches the caller");
            equal(2, calls[0], "callback calls");
            equal("AllSat hook returned false, aborting", bron_last_error_message(env), "last error");
            equal(3, bron_all_sat(env, new long[] {p, q}, 2, model -> {}), "models after a stopped run");
            raisesMessage(IllegalArgumentException.class, "Null passed to Brontal",
                          () -> bron_all_sat(env, new long[] {p}, 1, null));
            bron_destroy_env(env);
        });
        test("termination test", () -> {
            long env = newEnv();
            bron_assert_formula(env, bron_make_or(env, boolConst(env, "p"), boolConst(env, "q")));
            raisesMessage(NullPointerException.class, "TerminationTest may not be null",
                          () -> bron_set_termination_test(env, null));
            int[] polls = {0};
            long stop = bron_set_termination_test(env, () -> ++polls[0] > 0);
            equal(-1, bron_solve(env), "stopped check answers unknown");
            check(polls[0] > 0, "polled");
            long fails = bron_set_termination_test(env, () -> {
                throw new IllegalStateException("from the test");
            });
            bron_free_termination_test(stop);
            int[] answer = {0};
            RuntimeException thrown = raises(RuntimeException.class, () -> answer[0] = bron_solve(env));
            equal("from the test", thrown.getMessage(), "the test's exception reaches the caller");
            long go = bron_set_termination_test(env, () -> false);
            bron_free_termination_test(fails);
            equal(1, bron_solve(env), "a test that never stops");
            bron_destroy_env(env);
            bron_free_termination_test(go);
        });
        test("termination test polled from another Java thread's check", () -> {
            long env = newEnv();
            bron_assert_formula(env, bron_make_or(env, boolConst(env, "p"), boolConst(env, "q")));
            Thread installer = Thread.currentThread();
            boolean[] onSolver = {true};
            long t = bron_set_termination_test(env, () -> {
                onSolver[0] &= Thread.currentThread() != installer;
                return false;
            });
            int[] answer = {0};
            Thread other = new Thread(() -> answer[0] = bron_solve(env));
            other.start();
            other.join();
            equal(1, answer[0], "solved on the other thread");
            check(onSolver[0], "polled on the solving thread");
            bron_destroy_env(env);
            bron_free_termination_test(t);
        });
    }

    // A random formula over n Boolean variables, kept as text for Java evaluation.
    private static final class Formula {
        final String op;
        final int var;
        final Formula[] kids;

        Formula(String op, int var, Formula... kids) {
            this.op = op;
            this.var = var;
            this.kids = kids;
        }

        boolean eval(boolean[] a) {
            switch (op) {
            case "var": return a[var];
            case "not": return !kids[0].eval(a);
            case "and": return kids[0].eval(a) && kids[1].eval(a);
            case "or": return kids[0].eval(a) || kids[1].eval(a);
            default: return kids[0].eval(a) == kids[1].eval(a);
            }
        }

        long build(long env, long[] vars) {
            switch (op) {
            case "var": return vars[var];
            case "not": return bron_make_not(env, kids[0].build(env, vars));
            case "and": return bron_make_and(env, kids[0].build(env, vars), kids[1].build(env, vars));
            case "or": return bron_make_or(env, kids[0].build(env, vars), kids[1].build(env, vars));
            default: return bron_make_iff(env, kids[0].build(env, vars), kids[1].build(env, vars));
            }
        }

        static Formula random(Random r, int n, int depth) {
            if (depth == 0 || r.nextInt(4) == 0) {
                return new Formula("var", r.nextInt(n));
            }
            String op = new String[] {"not", "and", "or", "iff"}[r.nextInt(4)];
            if (op.equals("not")) {
                return new Formula(op, 0, random(r, n, depth - 1));
            }
            return new Formula(op, 0, random(r, n, depth - 1), random(r, n, depth - 1));
        }
    }

    /** The models of all-SAT over vars, each as a bit mask, checked to be literals of distinct variables. */
    private static Set<Integer> allSatMasks(long env, long[] vars, int[] count) {
        Set<Integer> masks = new HashSet<>();
        count[0] = bron_all_sat(env, vars, vars.length, model -> {
            equal(vars.length, model.length, "one literal per important variable");
            int mask = 0;
            for (long lit : model) {
                boolean negated = bron_term_is_not(env, lit) == 1;
                long atom = negated ? bron_term_get_arg(lit, 0) : lit;
                int i = indexOf(vars, atom);
                check(i >= 0, "literal of an important variable");
                if (!negated) {
                    mask |= 1 << i;
                }
            }
            check(masks.add(mask), "models are distinct");
        });
        return masks;
    }

    private static int indexOf(long[] vars, long atom) {
        for (int i = 0; i < vars.length; i++) {
            if (vars[i] == atom) {
                return i;
            }
        }
        return -1;
    }

    private static void solving() {
        test("random Boolean formulas: answers and all-SAT models against brute force", () -> {
            Random r = new Random(5);
            for (int round = 0; round < 40; round++) {
                int n = 1 + r.nextInt(4);
                Formula f = Formula.random(r, n, 4);
                Set<Integer> expected = new HashSet<>();
                boolean[] a = new boolean[n];
                for (int mask = 0; mask < (1 << n); mask++) {
                    for (int i = 0; i < n; i++) {
                        a[i] = (mask >> i & 1) == 1;
                    }
                    if (f.eval(a)) {
                        expected.add(mask);
                    }
                }
                long env = newEnv();
                long[] vars = new long[n];
                for (int i = 0; i < n; i++) {
                    vars[i] = boolConst(env, "v" + i);
                }
                bron_assert_formula(env, f.build(env, vars));
                equal(expected.isEmpty() ? 0 : 1, bron_solve(env), "answer of round " + round);
                int[] count = {0};
                Set<Integer> got = allSatMasks(env, vars, count);
                equal(expected, got, "models of round " + round);
                equal(expected.size(), count[0], "model count of round " + round);
                bron_destroy_env(env);
            }
        });
        test("QF_UF: answers and the Boolean models congruence allows", () -> {
            long env = newEnv();
            long f = bron_from_smtlib2(env, "(set-logic QF_UF)(declare-sort U 0)(declare-fun a () U)"
                                            + "(declare-fun b () U)(declare-fun f (U) U)"
                                            + "(declare-fun e () Bool)(declare-fun g () Bool)"
                                            + "(assert (= e (= a b)))(assert (= g (= (f a) (f b))))");
            bron_assert_formula(env, f);
            equal(1, bron_solve(env), "sat");
            long[] vars = {bron_make_constant(env, bron_find_decl(env, "e")),
                           bron_make_constant(env, bron_find_decl(env, "g"))};
            int[] count = {0};
            equal(Set.of(0, 2, 3), allSatMasks(env, vars, count), "a = b without f(a) = f(b) is no model");
            bron_assert_formula(env, bron_from_smtlib2(env, "(assert (and (= a b) (not (= (f a) (f b)))))"));
            equal(0, bron_solve(env), "congruence conflict");
            bron_destroy_env(env);
        });
    }

    /** A random term or formula over b0..b2 (Bool) and x0..x2 (Int), as text and as its value under an assignment. */
    private static final class Expr {
        final String text;
        final java.util.function.ToIntFunction<int[]> value;

        Expr(String text, java.util.function.ToIntFunction<int[]> value) {
            this.text = text;
            this.value = value;
        }

        static final int BOOLS = 3;
        static final int INTS = 3;
        static final int LO = -1;
        static final int HI = 2;

        static String num(int v) {
            return v < 0 ? "(- " + -v + ")" : Integer.toString(v);
        }

        static Expr term(Random r, int depth) {
            int k = depth == 0 ? r.nextInt(2) : r.nextInt(6);
            if (k == 0) {
                int i = r.nextInt(INTS);
                return new Expr("x" + i, a -> a[BOOLS + i]);
            }
            if (k == 1) {
                int c = r.nextInt(6) - 2;
                return new Expr(num(c), a -> c);
            }
            if (k == 5) {
                Expr c = formula(r, 0);
                Expr t = term(r, depth - 1);
                Expr e = term(r, depth - 1);
                return new Expr("(ite " + c.text + " " + t.text + " " + e.text + ")",
                                a -> c.value.applyAsInt(a) != 0 ? t.value.applyAsInt(a) : e.value.applyAsInt(a));
            }
            if (k == 4) {
                int c = r.nextInt(5) - 2;
                Expr t = term(r, depth - 1);
                return new Expr("(* " + num(c) + " " + t.text + ")", a -> c * t.value.applyAsInt(a));
            }
            Expr x = term(r, depth - 1);
            Expr y = term(r, depth - 1);
            String op = k == 2 ? "+" : "-";
            return new Expr("(" + op + " " + x.text + " " + y.text + ")", a -> {
                int u = x.value.applyAsInt(a);
                int v = y.value.applyAsInt(a);
                return k == 2 ? u + v : u - v;
            });
        }

        static Expr atom(Random r) {
            int k = r.nextInt(4);
            if (k == 0) {
                int i = r.nextInt(BOOLS);
                return new Expr("b" + i, a -> a[i]);
            }
            Expr x = term(r, 2);
            Expr y = term(r, 2);
            String op = new String[] {"<=", "<", "="}[k - 1];
            return new Expr("(" + op + " " + x.text + " " + y.text + ")", a -> {
                int u = x.value.applyAsInt(a);
                int v = y.value.applyAsInt(a);
                return (k == 1 ? u <= v : k == 2 ? u < v : u == v) ? 1 : 0;
            });
        }

        static Expr formula(Random r, int depth) {
            int k = depth == 0 ? 0 : r.nextInt(6);
            if (k == 0) {
                return atom(r);
            }
            if (k == 1) {
                Expr f = formula(r, depth - 1);
                return new Expr("(not " + f.text + ")", a -> 1 - f.value.applyAsInt(a));
            }
            Expr f = formula(r, depth - 1);
            Expr g = formula(r, depth - 1);
            String op = new String[] {"and", "or", "=>", "="}[k - 2];
            return new Expr("(" + op + " " + f.text + " " + g.text + ")", a -> {
                boolean u = f.value.applyAsInt(a) != 0;
                boolean v = g.value.applyAsInt(a) != 0;
                return (k == 2 ? u && v : k == 3 ? u || v : k == 4 ? !u || v : u == v) ? 1 : 0;
            });
        }

        /** Whether some assignment in the domain makes every formula true. */
        static boolean satisfiable(List<Expr> formulas) {
            int n = BOOLS + INTS;
            int[] a = new int[n];
            int size = HI - LO + 1;
            int total = (1 << BOOLS) * (int) Math.pow(size, INTS);
            for (int code = 0; code < total; code++) {
                int c = code;
                for (int i = 0; i < BOOLS; i++) {
                    a[i] = c & 1;
                    c >>= 1;
                }
                for (int i = 0; i < INTS; i++) {
                    a[BOOLS + i] = LO + c % size;
                    c /= size;
                }
                boolean all = true;
                for (Expr f : formulas) {
                    all = all && f.value.applyAsInt(a) != 0;
                }
                if (all) {
                    return true;
                }
            }
            return false;
        }
    }

    /** An integer or Boolean model value read from its text. */
    private static int modelValue(long env, long t) {
        long v = bron_get_model_value(env, t);
        String s = bron_to_smtlib2_term(env, v);
        if (s.equals("true") || s.equals("false")) {
            return s.equals("true") ? 1 : 0;
        }
        return s.startsWith("(- ") ? -Integer.parseInt(s.substring(3, s.length() - 1)) : Integer.parseInt(s);
    }

    private static void incremental() {
        test("random incremental scripts: answers against brute force, models, unsat assumptions, refusals", () -> {
            long seed = Long.parseLong(System.getProperty("bron.jni.seed", "11"));
            int scripts = Integer.parseInt(System.getProperty("bron.jni.scripts", "12"));
            Random r = new Random(seed);
            int[] answers = new int[2];
            int refusals = 0;
            for (int script = 0; script < scripts; script++) {
                long cfg = bron_create_config();
                bron_set_option(cfg, "model_generation", "true");
                bron_set_option(cfg, "preprocessor.toplevel_propagation", r.nextBoolean() ? "true" : "false");
                bron_set_option(cfg, "theory.la.split_rat_eq", r.nextBoolean() ? "true" : "false");
                long env = bron_create_env(cfg);
                bron_destroy_config(cfg);
                try {
                    StringBuilder decls = new StringBuilder();
                    for (int i = 0; i < Expr.BOOLS; i++) {
                        decls.append("(declare-fun b").append(i).append(" () Bool)");
                    }
                    for (int i = 0; i < Expr.INTS; i++) {
                        decls.append("(declare-fun x").append(i).append(" () Int)");
                    }
                    for (int i = 0; i < Expr.INTS; i++) {
                        decls.append("(assert (and (<= ").append(Expr.num(Expr.LO)).append(" x").append(i)
                             .append(") (<= x").append(i).append(" ").append(Expr.HI).append(")))");
                    }
                    bron_assert_formula(env, bron_from_smtlib2(env, decls.toString()));
                    long[] vars = new long[Expr.BOOLS + Expr.INTS];
                    for (int i = 0; i < vars.length; i++) {
                        vars[i] = bron_from_string(env, i < Expr.BOOLS ? "b" + i : "x" + (i - Expr.BOOLS));
                    }
                    List<List<Expr>> frames = new ArrayList<>();
                    frames.add(new ArrayList<>());
                    String where = "seed " + seed + " script " + script;
                    for (int step = 0; step < 24; step++) {
                        int k = r.nextInt(10);
                        if (k < 4) {
                            Expr f = Expr.formula(r, 2);
                            bron_assert_formula(env, bron_from_string(env, f.text));
                            frames.get(frames.size() - 1).add(f);
                        } else if (k == 4) {
                            bron_push_backtrack_point(env);
                            frames.add(new ArrayList<>());
                        } else if (k == 5) {
                            if (frames.size() > 1) {
                                bron_pop_backtrack_point(env);
                                frames.remove(frames.size() - 1);
                            } else {
                                // A pop at level 0 and ill-typed input: exceptions, and the environment goes on.
                                raises(IllegalArgumentException.class, () -> bron_pop_backtrack_point(env));
                                raises(IllegalArgumentException.class, () -> bron_from_string(env, "(+ b0 x0)"));
                                raises(IllegalArgumentException.class, () -> bron_from_string(env, "(<= x0"));
                                refusals += 3;
                            }
                        } else {
                            List<Expr> live = new ArrayList<>();
                            frames.forEach(live::addAll);
                            List<Expr> assumed = new ArrayList<>();
                            List<Long> handles = new ArrayList<>();
                            for (int n = k < 8 ? 0 : 1 + r.nextInt(3); n > 0; n--) {
                                Expr a = Expr.atom(r);
                                long t = bron_from_string(env, a.text);
                                long atom = bron_term_is_not(env, t) == 1 ? bron_term_get_arg(t, 0) : t;
                                if (bron_term_is_atom(env, atom) != 1) {
                                    continue;
                                }
                                if (r.nextBoolean()) {
                                    Expr b = a;
                                    a = new Expr("(not " + b.text + ")", x -> 1 - b.value.applyAsInt(x));
                                    t = bron_make_not(env, t);
                                }
                                assumed.add(a);
                                handles.add(t);
                                if (r.nextInt(4) == 0) {
                                    assumed.add(a);
                                    handles.add(t);
                                }
                            }
                            long[] list = handles.stream().mapToLong(Long::longValue).toArray();
                            int got = list.length == 0 ? bron_solve(env)
                                                       : bron_solve_with_assumptions(env, list, list.length);
                            List<Expr> all = new ArrayList<>(live);
                            all.addAll(assumed);
                            equal(Expr.satisfiable(all) ? 1 : 0, got, "answer, " + where + " step " + step);
                            answers[got]++;
                            if (got == 1) {
                                int[] model = new int[vars.length];
                                for (int i = 0; i < vars.length; i++) {
                                    model[i] = modelValue(env, vars[i]);
                                }
                                for (Expr f : all) {
                                    check(f.value.applyAsInt(model) == 1,
                                          "the model falsifies " + f.text + ", " + where);
                                }
                            } else if (list.length > 0) {
                                List<Expr> core = new ArrayList<>(live);
                                for (long u : bron_get_unsat_assumptions(env)) {
                                    int i = handles.indexOf(u);
                                    check(i >= 0, "an unsat assumption that was not assumed, " + where);
                                    core.add(assumed.get(i));
                                }
                                check(!Expr.satisfiable(core), "the unsat assumptions are satisfiable, " + where);
                            }
                        }
                    }
                } finally {
                    bron_destroy_env(env);
                }
            }
            check(answers[0] > 0 && answers[1] > 0 && refusals > 0, "sat and unsat answers and refusals were met");
            if (System.getProperty("bron.jni.scripts") != null) {
                System.out.println(answers[1] + " sat, " + answers[0] + " unsat, " + refusals + " refusals");
            }
        });
    }

    private static void divisions() {
        test("division terms and integer numerals", () -> {
            long env = newEnv();
            try {
                long integer = bron_get_integer_type(env);
                long x = bron_make_constant(env, bron_declare_function(env, "x", integer));
                long y = bron_make_constant(env, bron_declare_function(env, "y", integer));
                long xy = bron_make_divide(env, x, y);
                equal(1, bron_term_is_divide(env, xy), "x / y is a division");
                equal(1, bron_is_rational_type(env, bron_term_get_type(xy)), "an Int quotient is a Real");
                check(bron_make_leq(env, xy, bron_make_int_number(env, 1)) != 0, "x / y <= 1");
                equal(1, bron_term_is_divide(env, bron_make_divide(env, x, bron_make_int_number(env, 0))), "x / 0");
                equal(0, bron_term_is_divide(env, bron_make_divide(env, x, bron_make_int_number(env, 2))), "x / 2");
                equal(0, bron_term_is_divide(env, bron_make_times(env, x, y)), "a product");
                equal(0, bron_term_is_divide(env, x), "a constant");
                equal(0, bron_term_is_divide(env, bron_make_int_number(env, 3)), "a numeral");
                String text = raises(IllegalArgumentException.class,
                                     () -> bron_make_divide(env, bron_make_true(env), x)).getMessage();
                check(text.startsWith("type error. term ") && text.endsWith(" was expected. (make_divide)"), text);

                equal(bron_make_number(env, "-4"), bron_make_int_number(env, -4), "int numeral");
                equal(bron_make_number(env, "-2147483648"), bron_make_int_number(env, Integer.MIN_VALUE), "MIN_VALUE");
                equal(bron_make_bv_number(env, "255", 8, 10), bron_make_bv_int_number(env, 255, 8), "255 in 8 bits");
                raisesMessage(IllegalArgumentException.class, "the number 256 doesn't fit in 8 bits",
                              () -> bron_make_bv_int_number(env, 256, 8));
                raisesMessage(IllegalArgumentException.class, "can't make a bv number from a negative number: -1",
                              () -> bron_make_bv_int_number(env, -1, 8));
                for (int width : new int[] {0, -1, Integer.MIN_VALUE}) {
                    raisesMessage(IllegalArgumentException.class, "invalid bit-vector width: " + width,
                                  () -> bron_make_bv_int_number(env, 0, width));
                }
            } finally {
                bron_destroy_env(env);
            }
        });
    }

    public static void main(String[] args) {
        System.load(args[0]);
        argumentChecks();
        families();
        if (linuxBuild()) {
            divisions();
        }
        callbacks();
        solving();
        incremental();
        System.out.println(passed + " passed, " + failed + " failed");
        System.exit(failed == 0 ? 0 : 1);
    }
}
