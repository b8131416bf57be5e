// Every call of the C interface that takes a term, type, declaration or model
// handle, given one made by another environment: the call gives its error
// value (with the text naming the stranger where the call stores one), and
// the same call with a handle of an environment sharing the term manager is
// served as usual.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "api/brontal.h"

namespace {

// The handles the calls are fed, all made in one environment.
struct Handles {
    // Plain copies of handles: the struct owns nothing and frees nothing, so its contents are
    // usable only while the environment that made them exists. The field named sort holds a type
    // declared by name, unlike the built-in types beside it.
    bron_type bool_type, int_type, bv_type, fp_type, arr_type, sort;
    // The three declarations are kept because some calls take a declaration rather than a term:
    // p_decl is a Boolean constant, c_decl a constant of the named type, and f_decl a function
    // from one integer to an integer.
    bron_decl p_decl, c_decl, f_decl;
    // The pairs p and q, x and y, r and r2, v and w, fp and g each share a type, so a two-operand
    // call can be given two different but well-typed terms. The rest are single samples: a
    // rounding mode, an array, a function application, a numeral, a congruence and a conjunction.
    bron_term p, q, x, y, r, r2, v, w, fp, g, rm, arr, s, fx, num, cong, conj;
};

// Builds one full set of handles in e. The suffix is added to each declared name, so an empty
// suffix gives "p" and "S" while "_n" gives "p_n" and "S_n". Two sets made under one term manager
// thus keep separate symbols.
Handles make_handles(bron_env e, std::string const& suffix)
{
    // The braces zero all fields first, so no handle holds a random value before it is assigned.
    Handles h{};
    // Returns a temporary string. Its c_str() pointer stays valid until the end of the full
    // expression, which covers the call it is passed to; storing that pointer for a later line
    // would leave it dangling.
    auto name = [&](char const* base) { return std::string(base) + suffix; };
    h.bool_type = bron_get_bool_type(e);
    h.int_type = bron_get_integer_type(e);
    // Width 8 is relied on further down: the conversion from an IEEE bit pattern uses exponent 3
    // and significand 4, and 1 sign bit + 3 + 4 = 8. Changing the width here means changing those
    // calls too.
    h.bv_type = bron_get_bv_type(e, 8);
    // Exponent 8 and significand 23, with the sign bit, make the 32-bit single format. The
    // conversions to floating point in the tables use the same pair, and the cast goes to 11 and
    // 52, the double format.
    h.fp_type = bron_get_fp_type(e, 8, 23);
    h.arr_type = bron_get_array_type(e, h.int_type, h.int_type);
    h.sort = bron_get_simple_type(e, name("S").c_str());
    h.p_decl = bron_declare_function(e, name("p").c_str(), h.bool_type);
    h.c_decl = bron_declare_function(e, name("c").c_str(), h.sort);
    // The parameter list is passed as a pointer and a count, so the address of the single field
    // int_type serves as an array of length 1.
    h.f_decl = bron_declare_function(e, name("f").c_str(), bron_get_function_type(e, &h.int_type, 1, h.int_type));
    h.p = bron_make_constant(e, h.p_decl);
    h.q = bron_make_constant(e, bron_declare_function(e, name("q").c_str(), h.bool_type));
    h.x = bron_make_constant(e, bron_declare_function(e, name("x").c_str(), h.int_type));
    h.y = bron_make_constant(e, bron_declare_function(e, name("y").c_str(), h.int_type));
    h.r = bron_make_constant(e, bron_declare_function(e, name("r").c_str(), bron_get_rational_type(e)));
    h.r2 = bron_make_constant(e, bron_declare_function(e, name("r2").c_str(), bron_get_rational_type(e)));
    h.v = bron_make_constant(e, bron_declare_function(e, name("v").c_str(), h.bv_type));
    h.w = bron_make_constant(e, bron_declare_function(e, name("w").c_str(), h.bv_type));
    h.fp = bron_make_constant(e, bron_declare_function(e, name("fp").c_str(), h.fp_type));
    h.g = bron_make_constant(e, bron_declare_function(e, name("g").c_str(), h.fp_type));
    h.rm = bron_make_fp_roundingmode_nearest_even(e);
    h.arr = bron_make_constant(e, bron_declare_function(e, name("a").c_str(), h.arr_type));
    h.s = bron_make_constant(e, h.c_decl);
    // f takes one argument, so the address of x serves as the whole argument array. The constant x
    // must already be made at this point.
    h.fx = bron_make_uf(e, h.f_decl, &h.x);
    h.num = bron_make_number(e, "7");
    // The GMP integer needs an init before use and a clear afterwards. The term built here says
    // that x and y are congruent modulo 3, which holds for example for 7 and 1.
    mpz_t m;
    mpz_init_set_ui(m, 3);
    h.cong = bron_make_int_modular_congruence(e, m, h.x, h.y);
    mpz_clear(m);
    // The conjunction is later asserted by the fixture, walked by the visit call and evaluated in
    // the model snapshot, so it needs to stay satisfiable.
    h.conj = bron_make_and(e, h.p, h.q);
    // A broken handle would make a later call fail for the wrong reason and look like a refusal,
    // so the terms are checked where they are built. EXPECT is used because the fatal ASSERT forms
    // compile only in functions returning void.
    for (bron_term t : {h.p, h.q, h.x, h.y, h.r, h.v, h.w, h.fp, h.g, h.rm, h.arr, h.s, h.fx, h.num, h.cong, h.conj}) {
        EXPECT_FALSE(BRON_ERROR_TERM(t)) << bron_last_error_message(e);
    }
    return h;
}

// True when a printer gave no text, which is its error value. Text from a printer that succeeded
// is released here, so the table entries can use a printer's result directly without leaking it.
bool freed_text(char* text)
{
    bron_free(text);
    return text == nullptr;
}

// Callback for the all-SAT call. It ignores the model it is handed and gives the same answer each
// time, so the call's return value is the only thing under test.
int keep_going(bron_term*, int, void*) { return 1; }
// Counterpart of keep_going for the diversifying call, which hands over an iterator instead of an
// array of terms.
int keep_diversifying(bron_model_iterator, void*) { return 1; }
// Callback for the term walk. It answers 0 at each step and uses no user data, which is why the
// walk is started with a null pointer.
int descend(bron_env, bron_term, int, void*) { return 0; }

// Whether a call to f with a fresh temporary file fails as checked by failed.
bool file_call(std::function<bool(FILE*)> const& failed)
{
    // A file from tmpfile is removed by the C library when it is closed, so nothing is left on
    // disk between entries.
    FILE* f = std::tmpfile();
    // The result is saved before the close, because the printer under test must run while the
    // stream is still open.
    bool out = failed(f);
    std::fclose(f);
    return out;
}

// A call on env `e` with `m` made there and `o` made elsewhere; true when it gave its error value.
struct Call {
    // Shown through SCOPED_TRACE when a check fails. Since all entries run in one loop, this text
    // is what tells which one went wrong.
    char const* what;
    // One function serves two tests: with a stranger in o it must return true, with a neighbour in
    // o it must return false. An entry therefore has to be a correct call in all respects but the
    // origin of o.
    std::function<bool(bron_env e, Handles const& m, Handles const& o)> refused;
};

// Lists the calls that report a refusal through the environment's last error message. Each entry
// turns the error value of its call into a bool: an error term, type or declaration, a nonzero
// status, -1, an unknown result or a null text.
std::vector<Call> storing_calls()
{
    using H = Handles const&;
    // Entries that use this helper capture it by copy. They run after this function has returned,
    // so a capture by reference would dangle.
    auto err = [](bron_term t) { return BRON_ERROR_TERM(t); };
    // Static storage lets the lambdas name the array without capturing it and keeps it alive after
    // the function returns. It has one element, matching the count of 1 passed with it.
    static char const* names[] = {"n"};
    // Two strings accompany a list of one term, a key and its value. The array is static for the
    // same reason as names.
    static char const* annotations[] = {"k", "v"};
    // Apart from the collection at the end, an entry passes just one foreign handle, in varying
    // positions, and takes any other operand from m. Order matters, since the entries run one
    // after another on the same environment. With a neighbour the assert entry really adds p_n, so
    // the solving entries after it work on p, q and p_n together, which is still satisfiable.
    return {
        // types and declarations
        {"array type", [](bron_env e, H m, H o) { return BRON_ERROR_TYPE(bron_get_array_type(e, o.sort, m.sort)); }},
        {"function type",
         [](bron_env e, H m, H o) { return BRON_ERROR_TYPE(bron_get_function_type(e, &o.sort, 1, m.sort)); }},
        {"declare", [](bron_env e, H, H o) { return BRON_ERROR_DECL(bron_declare_function(e, "fresh", o.sort)); }},
        // Boolean and arithmetic terms
        {"iff", [=](bron_env e, H m, H o) { return err(bron_make_iff(e, o.p, m.p)); }},
        {"or", [=](bron_env e, H m, H o) { return err(bron_make_or(e, m.p, o.p)); }},
        {"and", [=](bron_env e, H m, H o) { return err(bron_make_and(e, o.p, m.p)); }},
        {"not", [=](bron_env e, H, H o) { return err(bron_make_not(e, o.p)); }},
        {"equal", [=](bron_env e, H m, H o) { return err(bron_make_equal(e, m.x, o.x)); }},
        {"eq", [=](bron_env e, H m, H o) { return err(bron_make_eq(e, o.x, m.x)); }},
        {"leq", [=](bron_env e, H m, H o) { return err(bron_make_leq(e, o.x, m.x)); }},
        {"plus", [=](bron_env e, H m, H o) { return err(bron_make_plus(e, m.x, o.x)); }},
        {"times", [=](bron_env e, H m, H o) { return err(bron_make_times(e, o.num, m.x)); }},
        {"congruence",
         [=](bron_env e, H m, H o) {
             // The modulus is a local GMP integer, so the outcome is stored in out and the integer
             // cleared before returning. Returning the call's result directly would skip the
             // clear.
             mpz_t k;
             mpz_init_set_ui(k, 2);
             bool out = err(bron_make_int_modular_congruence(e, k, o.x, m.x));
             mpz_clear(k);
             return out;
         }},
        {"floor", [=](bron_env e, H, H o) { return err(bron_make_floor(e, o.r)); }},
#if BRON_LINUX_BUILD
        {"divide", [=](bron_env e, H m, H o) { return err(bron_make_divide(e, o.r, m.r)); }},
#endif
        {"ite condition", [=](bron_env e, H m, H o) { return err(bron_make_term_ite(e, o.p, m.x, m.y)); }},
        {"ite branch", [=](bron_env e, H m, H o) { return err(bron_make_term_ite(e, m.p, m.x, o.x)); }},
        {"constant", [=](bron_env e, H, H o) { return err(bron_make_constant(e, o.c_decl)); }},
        {"uf symbol", [=](bron_env e, H m, H o) { return err(bron_make_uf(e, o.f_decl, &m.x)); }},
        {"uf argument", [=](bron_env e, H m, H o) { return err(bron_make_uf(e, m.f_decl, &o.x)); }},
        {"term symbol", [=](bron_env e, H m, H o) { return err(bron_make_term(e, o.f_decl, &m.x)); }},
        {"term argument", [=](bron_env e, H m, H o) { return err(bron_make_term(e, m.f_decl, &o.x)); }},
        // A copy reads the term in the source named, which did not make it.
        {"copy from", [=](bron_env e, H, H o) { return err(bron_make_copy_from(e, o.p, e)); }},
        // arrays
        {"read", [=](bron_env e, H m, H o) { return err(bron_make_array_read(e, o.arr, m.x)); }},
        {"write", [=](bron_env e, H m, H o) { return err(bron_make_array_write(e, m.arr, m.x, o.x)); }},
        {"const type", [=](bron_env e, H m, H o) { return err(bron_make_array_const(e, o.arr_type, m.x)); }},
        {"const value", [=](bron_env e, H m, H o) { return err(bron_make_array_const(e, m.arr_type, o.x)); }},
        // bit-vectors
        {"concat", [=](bron_env e, H m, H o) { return err(bron_make_bv_concat(e, o.v, m.v)); }},
        {"extract", [=](bron_env e, H, H o) { return err(bron_make_bv_extract(e, 3, 0, o.v)); }},
        {"bvor", [=](bron_env e, H m, H o) { return err(bron_make_bv_or(e, m.v, o.v)); }},
        {"bvxor", [=](bron_env e, H m, H o) { return err(bron_make_bv_xor(e, o.v, m.v)); }},
        {"bvand", [=](bron_env e, H m, H o) { return err(bron_make_bv_and(e, o.v, m.v)); }},
        {"bvnot", [=](bron_env e, H, H o) { return err(bron_make_bv_not(e, o.v)); }},
        {"bvshl", [=](bron_env e, H m, H o) { return err(bron_make_bv_lshl(e, o.v, m.v)); }},
        {"bvlshr", [=](bron_env e, H m, H o) { return err(bron_make_bv_lshr(e, o.v, m.v)); }},
        {"bvashr", [=](bron_env e, H m, H o) { return err(bron_make_bv_ashr(e, o.v, m.v)); }},
        {"bvadd", [=](bron_env e, H m, H o) { return err(bron_make_bv_plus(e, o.v, m.v)); }},
        {"bvsub", [=](bron_env e, H m, H o) { return err(bron_make_bv_minus(e, o.v, m.v)); }},
        {"bvneg", [=](bron_env e, H, H o) { return err(bron_make_bv_neg(e, o.v)); }},
        {"bvmul", [=](bron_env e, H m, H o) { return err(bron_make_bv_times(e, o.v, m.v)); }},
        {"bvudiv", [=](bron_env e, H m, H o) { return err(bron_make_bv_udiv(e, o.v, m.v)); }},
        {"bvurem", [=](bron_env e, H m, H o) { return err(bron_make_bv_urem(e, o.v, m.v)); }},
        {"bvsdiv", [=](bron_env e, H m, H o) { return err(bron_make_bv_sdiv(e, o.v, m.v)); }},
        {"bvsrem", [=](bron_env e, H m, H o) { return err(bron_make_bv_srem(e, o.v, m.v)); }},
        {"bvult", [=](bron_env e, H m, H o) { return err(bron_make_bv_ult(e, o.v, m.v)); }},
        {"bvule", [=](bron_env e, H m, H o) { return err(bron_make_bv_uleq(e, o.v, m.v)); }},
        {"bvslt", [=](bron_env e, H m, H o) { return err(bron_make_bv_slt(e, o.v, m.v)); }},
        {"bvsle", [=](bron_env e, H m, H o) { return err(bron_make_bv_sleq(e, o.v, m.v)); }},
        {"bvcomp", [=](bron_env e, H m, H o) { return err(bron_make_bv_comp(e, o.v, m.v)); }},
        {"rotate left", [=](bron_env e, H, H o) { return err(bron_make_bv_rol(e, 1, o.v)); }},
        {"rotate right", [=](bron_env e, H, H o) { return err(bron_make_bv_ror(e, 1, o.v)); }},
        {"zero extend", [=](bron_env e, H, H o) { return err(bron_make_bv_zext(e, 1, o.v)); }},
        {"sign extend", [=](bron_env e, H, H o) { return err(bron_make_bv_sext(e, 1, o.v)); }},
        {"int to bv", [=](bron_env e, H, H o) { return err(bron_make_int_to_bv(e, 8, o.x)); }},
        {"int from ubv", [=](bron_env e, H, H o) { return err(bron_make_int_from_ubv(e, o.v)); }},
        {"int from sbv", [=](bron_env e, H, H o) { return err(bron_make_int_from_sbv(e, o.v)); }},
        // floating point
        {"fp.eq", [=](bron_env e, H m, H o) { return err(bron_make_fp_equal(e, o.fp, m.fp)); }},
        {"fp.lt", [=](bron_env e, H m, H o) { return err(bron_make_fp_lt(e, o.fp, m.fp)); }},
        {"fp.leq", [=](bron_env e, H m, H o) { return err(bron_make_fp_leq(e, o.fp, m.fp)); }},
        {"fp.neg", [=](bron_env e, H, H o) { return err(bron_make_fp_neg(e, o.fp)); }},
        {"fp.add mode", [=](bron_env e, H m, H o) { return err(bron_make_fp_plus(e, o.rm, m.fp, m.fp)); }},
        {"fp.sub", [=](bron_env e, H m, H o) { return err(bron_make_fp_minus(e, m.rm, o.fp, m.fp)); }},
        {"fp.mul", [=](bron_env e, H m, H o) { return err(bron_make_fp_times(e, m.rm, m.fp, o.fp)); }},
        {"fp.div", [=](bron_env e, H m, H o) { return err(bron_make_fp_div(e, m.rm, o.fp, m.fp)); }},
        {"fp.sqrt", [=](bron_env e, H m, H o) { return err(bron_make_fp_sqrt(e, m.rm, o.fp)); }},
        {"fp.min", [=](bron_env e, H m, H o) { return err(bron_make_fp_min(e, o.fp, m.fp)); }},
        {"fp.max", [=](bron_env e, H m, H o) { return err(bron_make_fp_max(e, o.fp, m.fp)); }},
        {"fp.roundToIntegral", [=](bron_env e, H m, H o) { return err(bron_make_fp_round_to_int(e, o.rm, m.fp)); }},
        {"fp.abs", [=](bron_env e, H, H o) { return err(bron_make_fp_abs(e, o.fp)); }},
        {"fp cast", [=](bron_env e, H m, H o) { return err(bron_make_fp_cast(e, 11, 52, m.rm, o.fp)); }},
        {"fp to bv", [=](bron_env e, H m, H o) { return err(bron_make_fp_to_bv(e, 8, m.rm, o.fp)); }},
        {"fp from sbv", [=](bron_env e, H m, H o) { return err(bron_make_fp_from_sbv(e, 8, 23, m.rm, o.v)); }},
        {"fp from ubv", [=](bron_env e, H m, H o) { return err(bron_make_fp_from_ubv(e, 8, 23, o.rm, m.v)); }},
        {"fp as ieee bv", [=](bron_env e, H, H o) { return err(bron_make_fp_as_ieeebv(e, o.fp)); }},
        {"fp from ieee bv", [=](bron_env e, H, H o) { return err(bron_make_fp_from_ieeebv(e, 3, 4, o.v)); }},
        {"fp.isNaN", [=](bron_env e, H, H o) { return err(bron_make_fp_isnan(e, o.fp)); }},
        {"fp.isInfinite", [=](bron_env e, H, H o) { return err(bron_make_fp_isinf(e, o.fp)); }},
        {"fp.isZero", [=](bron_env e, H, H o) { return err(bron_make_fp_iszero(e, o.fp)); }},
        {"fp.isSubnormal", [=](bron_env e, H, H o) { return err(bron_make_fp_issubnormal(e, o.fp)); }},
        {"fp.isNormal", [=](bron_env e, H, H o) { return err(bron_make_fp_isnormal(e, o.fp)); }},
        {"fp.isNegative", [=](bron_env e, H, H o) { return err(bron_make_fp_isneg(e, o.fp)); }},
        {"fp.isPositive", [=](bron_env e, H, H o) { return err(bron_make_fp_ispos(e, o.fp)); }},
        {"fp rational", [=](bron_env e, H, H o) { return err(bron_make_fp_rat_number(e, "1/3", 8, 23, o.rm)); }},
        // queries, walks and substitution
        {"congruence test",
         [](bron_env e, H, H o) { return bron_term_is_int_modular_congruence(e, o.cong, nullptr) == -1; }},
        {"visit", [](bron_env e, H, H o) { return bron_visit_term(e, o.conj, descend, nullptr) != 0; }},
        {"substitution root",
         [=](bron_env e, H m, H o) { return err(bron_apply_substitution(e, o.p, 1, &m.p, &m.q)); }},
        {"substitution key",
         [=](bron_env e, H m, H o) { return err(bron_apply_substitution(e, m.conj, 1, &o.p, &m.q)); }},
        {"substitution value",
         [=](bron_env e, H m, H o) { return err(bron_apply_substitution(e, m.conj, 1, &m.p, &o.q)); }},
        // solving and models (the value first, while the model lasts)
        {"model value", [=](bron_env e, H, H o) { return err(bron_get_model_value(e, o.p)); }},
        {"assert", [](bron_env e, H, H o) { return bron_assert_formula(e, o.p) != 0; }},
        {"preferred phase", [](bron_env e, H, H o) { return bron_add_preferred_for_branching(e, o.p, 1) != 0; }},
        {"assumption", [](bron_env e, H, H o) { return bron_solve_with_assumptions(e, &o.p, 1) == BRON_UNKNOWN; }},
        {"all-SAT atom", [](bron_env e, H, H o) { return bron_all_sat(e, &o.p, 1, keep_going, nullptr) == -1; }},
        {"diversifier",
         [](bron_env e, H, H o) { return bron_solve_diversify(e, &o.p, 1, keep_diversifying, nullptr) == -1; }},
        // printers
        {"smtlib2", [](bron_env e, H, H o) { return freed_text(bron_to_smtlib2(e, o.p)); }},
        {"smtlib2 ext", [](bron_env e, H, H o) { return freed_text(bron_to_smtlib2_ext(e, o.p, "QF_UF", 1)); }},
        {"smtlib2 term", [](bron_env e, H, H o) { return freed_text(bron_to_smtlib2_term(e, o.p)); }},
        {"smtlib1", [](bron_env e, H, H o) { return freed_text(bron_to_smtlib1(e, o.p)); }},
        {"smtlib2 file",
         [](bron_env e, H, H o) { return file_call([&](FILE* f) { return bron_to_smtlib2_file(e, o.p, f) != 0; }); }},
        {"smtlib2 ext file",
         [](bron_env e, H, H o) {
             // Passes no logic name and a flag of 0, where the text form above passes "QF_UF" and
             // 1, so both ways of giving these arguments are exercised.
             return file_call([&](FILE* f) { return bron_to_smtlib2_ext_file(e, o.p, nullptr, 0, f) != 0; });
         }},
        {"smtlib1 file",
         [](bron_env e, H, H o) { return file_call([&](FILE* f) { return bron_to_smtlib1_file(e, o.p, f) != 0; }); }},
        {"named list",
         [](bron_env e, H m, H o) {
             // The count passed is 1, so the foreign term has to stand first to be looked at.
             // Raising the count would also need a second entry in names.
             bron_term terms[] = {o.p, m.p};
             return freed_text(bron_named_list_to_smtlib2(e, 1, names, terms));
         }},
        {"named list file",
         [](bron_env e, H, H o) {
             // The inner lambda refers to this local array, which is fine because file_call runs
             // it before returning.
             bron_term terms[] = {o.p};
             return file_call([&](FILE* f) { return bron_named_list_to_smtlib2_file(e, 1, names, terms, f) != 0; });
         }},
        {"annotated list",
         [](bron_env e, H, H o) {
             bron_term terms[] = {o.p};
             return freed_text(bron_annotated_list_to_smtlib2(e, 1, terms, annotations));
         }},
        {"annotated list file",
         [](bron_env e, H, H o) {
             bron_term terms[] = {o.p};
             return file_call(
                 [&](FILE* f) { return bron_annotated_list_to_smtlib2_file(e, 1, terms, annotations, f) != 0; });
         }},
        // Last: a collection that ran would free the environment's own terms.
        {"kept by a collection",
         [](bron_env e, H m, H o) {
             // The collection takes a single flat array, so the handles of both sets are gathered
             // into one vector.
             std::vector<bron_term> keep;
             for (Handles const* h : {&m, &o}) {
                 // Adds 16 terms per set, 32 in all, with the environment's own first. The foreign
                 // ones start at position 17, so a check of only the leading entries would not
                 // notice them. The own terms are listed because with a neighbour the collection
                 // does go ahead.
                 keep.insert(keep.end(), {h->p, h->q, h->x, h->y, h->r, h->v, h->w, h->fp, h->g, h->rm, h->arr, h->s,
                                          h->fx, h->num, h->cong, h->conj});
             }
             return bron_gc_env(e, keep.data(), keep.size()) != 0;
         }},
    };
}

// A pure test on env `e` of a term (type, declaration) of the shape it
// recognises, made in `maker` from `h`; true when recognised.
struct Probe {
    // Names the probe in the trace of a failed check, as in Call.
    char const* what;
    // Building and testing are split over two environments: maker creates the term or type, or it
    // is taken ready-made from h, and e is then asked about it. Both h and maker must stand for
    // the same environment.
    std::function<bool(bron_env e, bron_env maker, Handles const& h)> recognised;
};

// Pairs each recogniser with a term or type of the matching shape. The small adapters below cover
// the common signatures, and entries with output parameters or other result values are written out
// by hand.
std::vector<Probe> probes()
{
    using H = Handles const&;
    using Make = std::function<bron_term(bron_env, H)>;
    // Joins a recogniser and a builder into one probe. The result must be exactly 1, so a negative
    // error value does not count as recognised. Both are captured by copy, because the probe
    // outlives this function.
    auto on = [](int (*test)(bron_env, bron_term), Make make) {
        return [=](bron_env e, bron_env maker, H h) { return test(e, make(maker, h)) == 1; };
    };
    // Operands are named by pointers to members of Handles and looked up only when the probe runs.
    // The same probe can therefore build its term from theirs or from neighbour.
    auto binary = [](bron_term (*build)(bron_env, bron_term, bron_term), bron_term Handles::*a, bron_term Handles::*b) {
        return Make([=](bron_env m, H h) { return build(m, h.*a, h.*b); });
    };
    // One-operand form of binary.
    auto unary = [](bron_term (*build)(bron_env, bron_term), bron_term Handles::*a) {
        return Make([=](bron_env m, H h) { return build(m, h.*a); });
    };
    // For operations with a rounding mode and two operands. The operands are fixed to rm, fp and
    // g, so only the builder varies.
    auto rounded = [](bron_term (*build)(bron_env, bron_term, bron_term, bron_term)) {
        return Make([=](bron_env m, H h) { return build(m, h.rm, h.fp, h.g); });
    };
    // For operations with a numeric amount, fixed at 2. On the 8-bit v that widens to 10 bits or
    // rotates by two places; an amount of 0 or a rotation by 8 would equal v itself and need not
    // keep its shape. The null pointer stands for the amount, which is not wanted back.
    auto amount = [](int (*test)(bron_env, bron_term, size_t*), bron_term (*build)(bron_env, size_t, bron_term)) {
        return [=](bron_env e, bron_env maker, H h) { return test(e, build(maker, 2, h.v), nullptr) == 1; };
    };
    using T = Handles;
    // The two operands of an operator are different terms on purpose to be kept: a bitwise and of
    // v with itself, for instance, equals v, and a builder that simplifies it would leave nothing
    // for the recogniser to find.
    return {
        {"true", on(bron_term_is_true, [](bron_env m, H) { return bron_make_true(m); })},
        {"false", on(bron_term_is_false, [](bron_env m, H) { return bron_make_false(m); })},
        {"boolean constant", on(bron_term_is_boolean_constant, [](bron_env, H h) { return h.p; })},
        {"atom", on(bron_term_is_atom, [](bron_env, H h) { return h.p; })},
        {"number", on(bron_term_is_number, [](bron_env, H h) { return h.num; })},
        {"and", on(bron_term_is_and, [](bron_env, H h) { return h.conj; })},
        {"or", on(bron_term_is_or, binary(bron_make_or, &T::p, &T::q))},
        {"not", on(bron_term_is_not, unary(bron_make_not, &T::p))},
        {"iff", on(bron_term_is_iff, binary(bron_make_iff, &T::p, &T::q))},
        {"ite", on(bron_term_is_term_ite, [](bron_env m, H h) { return bron_make_term_ite(m, h.p, h.x, h.y); })},
        {"constant", on(bron_term_is_constant, [](bron_env, H h) { return h.x; })},
        {"uf", on(bron_term_is_uf, [](bron_env, H h) { return h.fx; })},
        {"equal", on(bron_term_is_equal, binary(bron_make_equal, &T::x, &T::y))},
        {"leq", on(bron_term_is_leq, binary(bron_make_leq, &T::x, &T::y))},
        {"plus", on(bron_term_is_plus, binary(bron_make_plus, &T::x, &T::y))},
        {"times", on(bron_term_is_times, binary(bron_make_times, &T::num, &T::x))},
        {"floor", on(bron_term_is_floor, unary(bron_make_floor, &T::r))},
#if BRON_LINUX_BUILD
        {"divide", on(bron_term_is_divide, binary(bron_make_divide, &T::r, &T::r2))},
#endif
        {"read", on(bron_term_is_array_read, binary(bron_make_array_read, &T::arr, &T::x))},
        {"write",
         on(bron_term_is_array_write, [](bron_env m, H h) { return bron_make_array_write(m, h.arr, h.x, h.y); })},
        {"const",
         on(bron_term_is_array_const, [](bron_env m, H h) { return bron_make_array_const(m, h.arr_type, h.x); })},
        {"concat", on(bron_term_is_bv_concat, binary(bron_make_bv_concat, &T::v, &T::w))},
        {"bvor", on(bron_term_is_bv_or, binary(bron_make_bv_or, &T::v, &T::w))},
        {"bvxor", on(bron_term_is_bv_xor, binary(bron_make_bv_xor, &T::v, &T::w))},
        {"bvand", on(bron_term_is_bv_and, binary(bron_make_bv_and, &T::v, &T::w))},
        {"bvnot", on(bron_term_is_bv_not, unary(bron_make_bv_not, &T::v))},
        {"bvadd", on(bron_term_is_bv_plus, binary(bron_make_bv_plus, &T::v, &T::w))},
        {"bvmul", on(bron_term_is_bv_times, binary(bron_make_bv_times, &T::v, &T::w))},
        {"bvneg", on(bron_term_is_bv_neg, unary(bron_make_bv_neg, &T::v))},
        {"bvudiv", on(bron_term_is_bv_udiv, binary(bron_make_bv_udiv, &T::v, &T::w))},
        {"bvurem", on(bron_term_is_bv_urem, binary(bron_make_bv_urem, &T::v, &T::w))},
        {"bvsdiv", on(bron_term_is_bv_sdiv, binary(bron_make_bv_sdiv, &T::v, &T::w))},
        {"bvsrem", on(bron_term_is_bv_srem, binary(bron_make_bv_srem, &T::v, &T::w))},
        {"bvult", on(bron_term_is_bv_ult, binary(bron_make_bv_ult, &T::v, &T::w))},
        {"bvslt", on(bron_term_is_bv_slt, binary(bron_make_bv_slt, &T::v, &T::w))},
        {"bvshl", on(bron_term_is_bv_lshl, binary(bron_make_bv_lshl, &T::v, &T::w))},
        {"bvlshr", on(bron_term_is_bv_lshr, binary(bron_make_bv_lshr, &T::v, &T::w))},
        {"bvashr", on(bron_term_is_bv_ashr, binary(bron_make_bv_ashr, &T::v, &T::w))},
        {"bvcomp", on(bron_term_is_bv_comp, binary(bron_make_bv_comp, &T::v, &T::w))},
        {"extract",
         [](bron_env e, bron_env m, H h) {
             // Bits 3 down to 1 give a slice of 3 bits out of 8, a proper part of v, so the term
             // cannot be reduced to v itself. The null pointers skip the two bounds.
             return bron_term_is_bv_extract(e, bron_make_bv_extract(m, 3, 1, h.v), nullptr, nullptr) == 1;
         }},
        {"zero extend", amount(bron_term_is_bv_zext, bron_make_bv_zext)},
        {"sign extend", amount(bron_term_is_bv_sext, bron_make_bv_sext)},
        {"rotate left", amount(bron_term_is_bv_rol, bron_make_bv_rol)},
        {"rotate right", amount(bron_term_is_bv_ror, bron_make_bv_ror)},
        {"int to bv", on(bron_term_is_int_to_bv, [](bron_env m, H h) { return bron_make_int_to_bv(m, 8, h.x); })},
        {"int from ubv", on(bron_term_is_int_from_ubv, unary(bron_make_int_from_ubv, &T::v))},
        {"int from sbv", on(bron_term_is_int_from_sbv, unary(bron_make_int_from_sbv, &T::v))},
        {"RNE", on(bron_term_is_fp_roundingmode_nearest_even,
                   [](bron_env m, H) { return bron_make_fp_roundingmode_nearest_even(m); })},
        {"RTZ", on(bron_term_is_fp_roundingmode_zero, [](bron_env m, H) { return bron_make_fp_roundingmode_zero(m); })},
        {"RTP", on(bron_term_is_fp_roundingmode_plus_inf,
                   [](bron_env m, H) { return bron_make_fp_roundingmode_plus_inf(m); })},
        {"RTN", on(bron_term_is_fp_roundingmode_minus_inf,
                   [](bron_env m, H) { return bron_make_fp_roundingmode_minus_inf(m); })},
        {"fp.eq", on(bron_term_is_fp_equal, binary(bron_make_fp_equal, &T::fp, &T::g))},
        {"fp.lt", on(bron_term_is_fp_lt, binary(bron_make_fp_lt, &T::fp, &T::g))},
        {"fp.leq", on(bron_term_is_fp_leq, binary(bron_make_fp_leq, &T::fp, &T::g))},
        {"fp.neg", on(bron_term_is_fp_neg, unary(bron_make_fp_neg, &T::fp))},
        {"fp.add", on(bron_term_is_fp_plus, rounded(bron_make_fp_plus))},
        {"fp.sub", on(bron_term_is_fp_minus, rounded(bron_make_fp_minus))},
        {"fp.mul", on(bron_term_is_fp_times, rounded(bron_make_fp_times))},
        {"fp.div", on(bron_term_is_fp_div, rounded(bron_make_fp_div))},
        {"fp.sqrt", on(bron_term_is_fp_sqrt, binary(bron_make_fp_sqrt, &T::rm, &T::fp))},
        {"fp.abs", on(bron_term_is_fp_abs, unary(bron_make_fp_abs, &T::fp))},
        {"fp.min", on(bron_term_is_fp_min, binary(bron_make_fp_min, &T::fp, &T::g))},
        {"fp.max", on(bron_term_is_fp_max, binary(bron_make_fp_max, &T::fp, &T::g))},
        {"fp.roundToIntegral", on(bron_term_is_fp_round_to_int, binary(bron_make_fp_round_to_int, &T::rm, &T::fp))},
        {"fp cast", on(bron_term_is_fp_cast, [](bron_env m, H h) { return bron_make_fp_cast(m, 11, 52, h.rm, h.fp); })},
        {"fp to bv", on(bron_term_is_fp_to_bv, [](bron_env m, H h) { return bron_make_fp_to_bv(m, 8, h.rm, h.fp); })},
        {"fp from sbv",
         on(bron_term_is_fp_from_sbv, [](bron_env m, H h) { return bron_make_fp_from_sbv(m, 8, 23, h.rm, h.v); })},
        {"fp from ubv",
         on(bron_term_is_fp_from_ubv, [](bron_env m, H h) { return bron_make_fp_from_ubv(m, 8, 23, h.rm, h.v); })},
        {"fp as ieee bv", on(bron_term_is_fp_as_ieeebv, unary(bron_make_fp_as_ieeebv, &T::fp))},
        {"fp from ieee bv",
         on(bron_term_is_fp_from_ieeebv, [](bron_env m, H h) { return bron_make_fp_from_ieeebv(m, 3, 4, h.v); })},
        {"fp.isNaN", on(bron_term_is_fp_isnan, unary(bron_make_fp_isnan, &T::fp))},
        {"fp.isInfinite", on(bron_term_is_fp_isinf, unary(bron_make_fp_isinf, &T::fp))},
        {"fp.isZero", on(bron_term_is_fp_iszero, unary(bron_make_fp_iszero, &T::fp))},
        {"fp.isSubnormal", on(bron_term_is_fp_issubnormal, unary(bron_make_fp_issubnormal, &T::fp))},
        {"fp.isNormal", on(bron_term_is_fp_isnormal, unary(bron_make_fp_isnormal, &T::fp))},
        {"fp.isNegative", on(bron_term_is_fp_isneg, unary(bron_make_fp_isneg, &T::fp))},
        {"fp.isPositive", on(bron_term_is_fp_ispos, unary(bron_make_fp_ispos, &T::fp))},
        {"numeral value",
         [](bron_env e, bron_env, H h) {
             // The GMP rational must be initialised before the call writes to it and cleared on
             // the way out. Here success is a status of 0, not 1 as with the recognisers.
             mpq_t q;
             mpq_init(q);
             bool out = bron_term_to_number(e, h.num, q) == 0;
             mpq_clear(q);
             return out;
         }},
        {"tag",
         [](bron_env e, bron_env, H h) { return bron_decl_get_tag(e, bron_term_get_decl(h.conj)) == BRON_TAG_AND; }},
        {"bool type", [](bron_env e, bron_env, H h) { return bron_is_bool_type(e, h.bool_type) == 1; }},
        {"int type", [](bron_env e, bron_env, H h) { return bron_is_integer_type(e, h.int_type) == 1; }},
        {"real type",
         [](bron_env e, bron_env m, H) { return bron_is_rational_type(e, bron_get_rational_type(m)) == 1; }},
        {"bv type", [](bron_env e, bron_env, H h) { return bron_is_bv_type(e, h.bv_type, nullptr) == 1; }},
        {"fp type", [](bron_env e, bron_env, H h) { return bron_is_fp_type(e, h.fp_type, nullptr, nullptr) == 1; }},
        {"array type",
         [](bron_env e, bron_env, H h) { return bron_is_array_type(e, h.arr_type, nullptr, nullptr) == 1; }},
        {"rounding mode type",
         [](bron_env e, bron_env m, H) {
             // Handles has no field for this type, so it is fetched from the maker when the probe
             // runs.
             return bron_is_fp_roundingmode_type(e, bron_get_fp_roundingmode_type(m)) == 1;
         }},
    };
}

// Sets up three environments: here receives the calls, there has a term manager of its own, and
// shared uses the manager of here. The tests differ only in which of the other two supplies the
// handles.
class ForeignHandles : public ::testing::Test {
protected:
    // The order is fixed: the option goes into the configuration before any environment is made
    // from it, here must exist before shared can be created from it, and the handles come before
    // the assertion that uses them.
    void SetUp() override
    {
        cfg = bron_create_config();
        bron_set_option(cfg, "model_generation", "true");
        here = bron_create_env(cfg);
        there = bron_create_env(cfg);
        shared = bron_create_shared_env(cfg, here);
        // mine and theirs use the same empty suffix, so both contain a "p" of the same type. Only
        // the origin tells them apart, and a comparison by name would not catch the stranger.
        mine = make_handles(here, "");
        theirs = make_handles(there, "");
        neighbour = make_handles(shared, "_n");
        // A failed ASSERT in SetUp skips the test body, while TearDown still runs and releases the
        // environments.
        ASSERT_EQ(0, bron_assert_formula(here, mine.conj));
        // This solve gives here the model that the model value entry and the snapshot test read.
        // The formula is p and q, so both are true in it.
        ASSERT_EQ(BRON_SAT, bron_solve(here)) << bron_last_error_message(here);
        // Nothing has been asserted in shared, so its empty problem is satisfiable.
        ASSERT_EQ(BRON_SAT, bron_solve(shared)) << bron_last_error_message(shared);
    }
    void TearDown() override
    {
        // Destroys in the reverse order of creation, so that here, whose manager shared uses,
        // outlives shared, and the configuration goes last.
        bron_destroy_env(shared);
        bron_destroy_env(there);
        bron_destroy_env(here);
        bron_destroy_config(cfg);
    }

    bron_config cfg{nullptr};
    bron_env here{nullptr};
    bron_env there{nullptr};
    bron_env shared{nullptr};
    // Made in here, and passed as m, the native operands of each call.
    Handles mine{};
    // Made in there, the handles to be refused.
    Handles theirs{};
    // Made in shared with the suffix "_n": a different environment but the same manager, so these
    // are to be accepted by here.
    Handles neighbour{};
};

TEST_F(ForeignHandles, CallsWithAnEnvironmentRefuseThemAndSayWhy)
{
    for (Call const& call : storing_calls()) {
        SCOPED_TRACE(call.what);
        // EXPECT lets the loop carry on after a failure, so one run reports all the entries that
        // misbehave.
        EXPECT_TRUE(call.refused(here, mine, theirs));
        // The error value alone could come from an ill-typed or otherwise wrong call. Looking for
        // this phrase ties the refusal to the foreign handle, and the phrase must be changed here
        // if the library's wording changes.
        EXPECT_NE(std::string(bron_last_error_message(here)).find("belongs to another environment"), std::string::npos)
            << bron_last_error_message(here);
    }
}

// Control for the test above: the same table with only the last argument swapped. It shows that
// the entries are valid calls and that the refusals there come from the manager and not from the
// environment being a different one.
TEST_F(ForeignHandles, AnEnvironmentSharingTheManagerIsNoStranger)
{
    for (Call const& call : storing_calls()) {
        SCOPED_TRACE(call.what);
        // The calls take effect this time, so assertions and terms build up in here from entry to
        // entry, and the order of the table counts.
        EXPECT_FALSE(call.refused(here, mine, neighbour)) << bron_last_error_message(here);
    }
}

TEST_F(ForeignHandles, PureTestsRecogniseOnlyTheirOwn)
{
    for (Probe const& probe : probes()) {
        SCOPED_TRACE(probe.what);
        // A pure test stores no message, so only its answer is checked: a foreign term of the
        // right shape is simply not recognised.
        EXPECT_FALSE(probe.recognised(here, there, theirs));
        // Guards against an empty success of the line above. If a probe built the wrong shape, it
        // would be false for everyone; being true for the neighbour shows that the shape is right.
        EXPECT_TRUE(probe.recognised(here, shared, neighbour));
    }
}

// A snapshot evaluates the terms of its own manager only.
TEST_F(ForeignHandles, ModelSnapshotsRefuseThem)
{
    // Taken from the model left by the solve in SetUp, so nothing may be asserted or solved in
    // between.
    bron_model model = bron_get_model(here);
    // Fatal on purpose, since the evaluations below need a valid snapshot. On failure the test
    // ends before the destroy call.
    ASSERT_FALSE(BRON_ERROR_MODEL(model)) << bron_last_error_message(here);
    EXPECT_TRUE(BRON_ERROR_TERM(bron_model_eval(model, theirs.p)));
    // A compound term is tried as well as a plain constant, so both kinds of foreign input are
    // covered.
    EXPECT_TRUE(BRON_ERROR_TERM(bron_model_eval(model, theirs.conj)));
    // p_n does not occur in the asserted formula, so its value is left open and only the absence
    // of an error is checked.
    EXPECT_FALSE(BRON_ERROR_TERM(bron_model_eval(model, neighbour.p)));
    // The asserted conjunction must evaluate to true. Comparing the ptr fields relies on the
    // manager giving the same pointer for the constant true each time.
    EXPECT_EQ(bron_model_eval(model, mine.conj).ptr, bron_make_true(here).ptr);
    // The snapshot is released by hand while here still exists, as TearDown knows nothing about
    // it.
    bron_destroy_model(model);
}

} // namespace
