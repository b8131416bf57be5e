// The C interface's types, declarations and term construction:
// thin forwarders to the environment's term manager, run in the handler so
// that a type error or bad numeral text comes back as the error handle.
#include <cctype>

#include "api/c_api_frame.h"
#include "foundation/qnumber.h"

using namespace bron;
using namespace bron::capi;

namespace {

// Takes a plain function pointer, to which a lambda without captures converts; types that need a
// width or other arguments go through make_type instead.
bron_type type_result(bron_env e, DataType const* (*get)(TermManager&))
{
    return with_env(e, bron_type{nullptr}, [&](Environment&, TermManager& tm) { return type_handle(get(tm)); });
}

// The common path of the term builders below. Operands are resolved inside build, so an exception
// from an operand check and one from the builder both end in the same null handle.
template <typename F>
bron_term make(bron_env e, F&& build)
{
    return with_env(e, bron_term{nullptr}, [&](Environment&, TermManager& tm) { return term_handle(build(tm)); });
}

// The counterpart of make for types, accepting lambdas that capture the caller's arguments.
template <typename F>
bron_type make_type(bron_env e, F&& build)
{
    return with_env(e, bron_type{nullptr}, [&](Environment&, TermManager& tm) { return type_handle(build(tm)); });
}

// An operand of the builder op; one of another environment is refused
// before the builder reads its type.
Term_ const* arg(TermManager const& tm, bron_term t, char const* op) { return tm.own_operand(term_of(t), op); }

// The arguments of an application of d: as many as its arity.
std::vector<Term_ const*> args_of(Symbol const* d, bron_term const* args)
{
    // The C array carries no length, so the caller must supply at least as many handles as the
    // arity: for arity 2, args[0] and args[1]. An array that is too short cannot be noticed here.
    return terms_of(args, d->get_arity());
}

// A bit-vector numeral in base 2 or 16; other bases are refused.
// The number a numeral text writes; no digits at all is refused, where the
// number reader would give 0.
QNumber numeral(char const* num_rep)
{
    std::string text = text_of(num_rep);
    // These two texts are the forms without digits that are caught here; other malformed text is
    // left to the number reader.
    if (text.empty() || text == "-") {
        throw Exception("not a numeral: \"") << text << "\"";
    }
    return QNumber::from_str(text);
}

// Reads unsigned digit text: "101" in base 2 gives 5 and "ff" in base 16 gives 255. Signs, spaces
// and prefixes such as 0x are refused, because each character must be a digit of the base.
QNumber bv_digits(std::string const& text, std::size_t base)
{
    // This test must come before the digit loop, which treats every base other than 2 as
    // hexadecimal.
    if (base != 2 && base != 16) {
        throw Exception("unsupported base for number: ") << base;
    }
    // Starting from false for an empty text makes it fail like a bad digit, although the loop
    // never runs.
    bool ok = !text.empty();
    for (char ch : text) {
        // isxdigit is undefined for negative values other than EOF, and a plain char above 127 may
        // be negative, hence the cast.
        unsigned char c = static_cast<unsigned char>(ch);
        ok = ok && (base == 2 ? (c == '0' || c == '1') : std::isxdigit(c) != 0);
    }
    if (!ok) {
        throw Exception("bad value for number in base ") << base << ": " << text;
    }
    // GMP's own parser skips white space and takes a minus sign, so the loop above is what keeps
    // the accepted form strict. The size of the value is not compared with a bit width here.
    mpz_class value(text, static_cast<int>(base));
    return QNumber(mpq_class(value));
}

// A pure test on a type: 0 for a null handle or environment, or a type of
// another environment.
template <typename F>
int test_type(bron_env e, bron_type t, F&& test)
{
    CEnv* rec = static_cast<CEnv*>(e.ptr);
    DataType const* type = static_cast<DataType const*>(t.ptr);
    // The order counts: the environment and type are tested for null before the universe is asked.
    // Ownership must hold before the test runs, as several tests compare the type's address with
    // one of this manager's own types.
    if (!rec || !type || !rec->env->get_manager()->get_type_universe()->owns(type)) {
        return 0;
    }
    return test(*rec->env->get_manager(), type) ? 1 : 0;
}

} // namespace

extern "C" {

// --- types ------------------------------------------------------------------

bron_type bron_get_bool_type(bron_env e)
{
    return type_result(e, [](TermManager& tm) { return tm.get_bool_type(); });
}

bron_type bron_get_rational_type(bron_env e)
{
    return type_result(e, [](TermManager& tm) { return tm.get_rational_type(); });
}

bron_type bron_get_integer_type(bron_env e)
{
    return type_result(e, [](TermManager& tm) { return tm.get_integer_type(); });
}

bron_type bron_get_bv_type(bron_env e, size_t width)
{
    return make_type(e, [&](TermManager& tm) { return tm.get_bv_type(width); });
}

bron_type bron_get_array_type(bron_env e, bron_type index, bron_type element)
{
    // Index and element are both resolved against this environment's manager before the array type
    // is built from them.
    return make_type(e, [&](TermManager& tm) { return tm.get_array_type(type_of(tm, index), type_of(tm, element)); });
}

bron_type bron_get_fp_roundingmode_type(bron_env e)
{
    return type_result(e, [](TermManager& tm) { return tm.get_fprounding_type(); });
}

bron_type bron_get_fp_type(bron_env e, size_t exp_w, size_t mant_w)
{
    return make_type(e, [&](TermManager& tm) { return tm.get_fp_type(exp_w, mant_w); });
}

bron_type bron_get_simple_type(bron_env e, const char* name)
{
    return make_type(e, [&](TermManager& tm) { return tm.get_simple_type(text_of(name), false); });
}

bron_type bron_get_function_type(bron_env e, const bron_type* params, size_t n, bron_type ret)
{
    return make_type(e, [&](TermManager& tm) {
        // The count is tested before the pointer, so a call with n equal to 0 and a null array
        // reports the missing parameter type. Both tests must precede the loop, which reads
        // params[i].
        if (n == 0) {
            throw Exception("a function type needs at least one parameter type");
        }
        if (!params) {
            throw Exception("null type array");
        }
        std::vector<DataType const*> ps;
        for (size_t i = 0; i < n; ++i) {
            ps.push_back(type_of(tm, params[i]));
        }
        return tm.get_function_type(ps, type_of(tm, ret));
    });
}

int bron_is_bool_type(bron_env e, bron_type t)
{
    // Compares addresses, so it relies on the manager returning the same object each time it is
    // asked for the Boolean type. The rational, integer and rounding mode tests work the same way.
    return test_type(e, t, [](TermManager& tm, DataType const* ty) { return ty == tm.get_bool_type(); });
}

int bron_is_rational_type(bron_env e, bron_type t)
{
    return test_type(e, t, [](TermManager& tm, DataType const* ty) { return ty == tm.get_rational_type(); });
}

int bron_is_integer_type(bron_env e, bron_type t)
{
    return test_type(e, t, [](TermManager& tm, DataType const* ty) { return ty == tm.get_integer_type(); });
}

// Both out pointers are optional. They are written when the answer is 1 and left untouched when it
// is 0, so a caller must look at the result before reading them.
int bron_is_array_type(bron_env e, bron_type t, bron_type* out_index, bron_type* out_element)
{
    return test_type(e, t, [&](TermManager& tm, DataType const* ty) {
        DataType const* index = nullptr;
        DataType const* element = nullptr;
        if (!tm.is_array_type(ty, &index, &element)) {
            return false;
        }
        if (out_index) {
            *out_index = type_handle(index);
        }
        if (out_element) {
            *out_element = type_handle(element);
        }
        return true;
    });
}

int bron_is_bv_type(bron_env e, bron_type t, size_t* out_width)
{
    return test_type(e, t, [&](TermManager& tm, DataType const* ty) {
        // The width goes into a local first, so the caller's variable changes only after the type
        // has proved to be a bit-vector type.
        std::size_t width = 0;
        if (!tm.is_bv_type(ty, &width)) {
            return false;
        }
        if (out_width) {
            *out_width = width;
        }
        return true;
    });
}

int bron_is_fp_roundingmode_type(bron_env e, bron_type t)
{
    return test_type(e, t, [](TermManager& tm, DataType const* ty) { return ty == tm.get_fprounding_type(); });
}

int bron_is_fp_type(bron_env e, bron_type t, size_t* out_exp_w, size_t* out_mant_w)
{
    return test_type(e, t, [&](TermManager& tm, DataType const* ty) {
        // Both widths come from one format record filled by the manager; either out pointer may be
        // null when the caller wants just the other width.
        IEEEFloat::format format;
        if (!tm.is_fp_type(ty, &format)) {
            return false;
        }
        if (out_exp_w) {
            *out_exp_w = format.exp_width;
        }
        if (out_mant_w) {
            *out_mant_w = format.mant_width;
        }
        return true;
    });
}

// Compares addresses and never looks inside the types, so it needs no environment and cannot fail.
// Two null handles count as equal.
int bron_type_equals(bron_type t1, bron_type t2) { return t1.ptr == t2.ptr ? 1 : 0; }

char* bron_type_repr(bron_type t)
{
    // There is no environment to run in, so guarded takes the place of with_env and the type is
    // not tested for ownership. A failure gives a null string.
    return guarded(nullptr, static_cast<char*>(nullptr), [&]() { return copy_string(type_of(t)->to_str()); });
}

// --- declarations -----------------------------------------------------------

bron_decl bron_declare_function(bron_env e, const char* name, bron_type type)
{
    return with_env(e, bron_decl{nullptr}, [&](Environment& env, TermManager& tm) {
        return decl_handle(env.declare_function(text_of(name), type_of(tm, type)));
    });
}

bron_decl bron_find_decl(bron_env e, const char* name)
{
    // Null arguments are answered before the lookup, because rec is dereferenced and name is
    // passed on as it stands.
    CEnv* rec = static_cast<CEnv*>(e.ptr);
    if (!rec || !name) {
        return bron_decl{nullptr};
    }
    try {
        return decl_handle(rec->env->get_symbol(name));
    } catch (...) {
        // Swallowing everything keeps C++ exceptions from crossing into a C caller. The caller
        // gets the same null handle as for a null argument and cannot tell the two apart.
        return bron_decl{nullptr};
    }
}

// --- term construction -------------------------------------------------------

bron_term bron_make_true(bron_env e)
{
    return make(e, [](TermManager& tm) { return tm.make_true(); });
}

bron_term bron_make_false(bron_env e)
{
    return make(e, [](TermManager& tm) { return tm.make_false(); });
}

// The macros below stamp out one C function per manager method. #method passes the method's name
// to arg as the operation, so a refused operand is reported under the manager's name:
// bron_make_bv_plus speaks of make_bv_add.
#define BRON_C_UNARY(cname, method)                                                                    \
    bron_term cname(bron_env e, bron_term t)                                                           \
    {                                                                                                  \
        return make(e, [&](TermManager& tm) { return tm.method(arg(tm, t, #method)); });               \
    }
// C++ does not fix the order in which the two arg calls are evaluated, so when both operands are
// bad, which one is reported is not determined.
#define BRON_C_BINARY(cname, method)                                                                   \
    bron_term cname(bron_env e, bron_term t1, bron_term t2)                                            \
    {                                                                                                  \
        return make(e, [&](TermManager& tm) {                                                          \
            return tm.method(arg(tm, t1, #method), arg(tm, t2, #method));                              \
        });                                                                                            \
    }
// The rounding mode is an ordinary term operand, not an enum, so it passes the same ownership
// check as the numbers and comes first in both the C function and the method.
#define BRON_C_ROUNDED_BINARY(cname, method)                                                           \
    bron_term cname(bron_env e, bron_term rm, bron_term t1, bron_term t2)                              \
    {                                                                                                  \
        return make(e, [&](TermManager& tm) {                                                          \
            return tm.method(arg(tm, rm, #method), arg(tm, t1, #method), arg(tm, t2, #method));        \
        });                                                                                            \
    }
#define BRON_C_ROUNDED_UNARY(cname, method)                                                            \
    bron_term cname(bron_env e, bron_term rm, bron_term t)                                             \
    {                                                                                                  \
        return make(e, [&](TermManager& tm) {                                                          \
            return tm.method(arg(tm, rm, #method), arg(tm, t, #method));                               \
        });                                                                                            \
    }
// The amount is a plain number and needs no ownership check: bron_make_bv_zext(e, 8, t) calls
// make_bv_zero_extend(8, t).
#define BRON_C_INDEXED(cname, method)                                                                  \
    bron_term cname(bron_env e, size_t amount, bron_term t)                                            \
    {                                                                                                  \
        return make(e, [&](TermManager& tm) { return tm.method(amount, arg(tm, t, #method)); });       \
    }
#define BRON_C_NULLARY(cname, method)                                                                  \
    bron_term cname(bron_env e)                                                                        \
    {                                                                                                  \
        return make(e, [&](TermManager& tm) { return tm.method(); });                                  \
    }
// For floating-point constants that depend on the format alone. With no term operands there is
// nothing to check for ownership, and the widths go to the manager as given.
#define BRON_C_FORMAT(cname, method)                                                                   \
    bron_term cname(bron_env e, size_t exp_w, size_t mant_w)                                           \
    {                                                                                                  \
        return make(e, [&](TermManager& tm) { return tm.method(exp_w, mant_w); });                     \
    }
// For conversions into a target format: the two widths describe the result, not t, and they
// precede the rounding mode and the operand.
#define BRON_C_FORMAT_ROUNDED(cname, method)                                                           \
    bron_term cname(bron_env e, size_t exp_w, size_t mant_w, bron_term rm, bron_term t)                \
    {                                                                                                  \
        return make(e, [&](TermManager& tm) {                                                          \
            return tm.method(exp_w, mant_w, arg(tm, rm, #method), arg(tm, t, #method));                \
        });                                                                                            \
    }

// Of the arithmetic comparisons only leq is offered here; the others follow from it. x >= y is
// leq(y, x), and x < y is the negation of leq(y, x).
BRON_C_BINARY(bron_make_iff, make_iff)
BRON_C_BINARY(bron_make_or, make_or)
BRON_C_BINARY(bron_make_and, make_and)
BRON_C_UNARY(bron_make_not, make_not)
BRON_C_BINARY(bron_make_equal, make_equal)
BRON_C_BINARY(bron_make_leq, make_leq)
BRON_C_BINARY(bron_make_plus, make_plus)
BRON_C_BINARY(bron_make_times, make_times)
BRON_C_UNARY(bron_make_floor, make_floor)

bron_term bron_make_eq(bron_env e, bron_term t1, bron_term t2)
{
    return make(e, [&](TermManager& tm) {
        // Both operands must pass arg before the next step, which reads the symbol and type of the
        // first one directly.
        Term_ const* a = arg(tm, t1, "make_eq");
        Term_ const* b = arg(tm, t2, "make_eq");
        // The first operand's type alone picks the builder: two Boolean terms p and q go to
        // make_iff, an integer x and the number 3 to make_equal. Whether the second operand fits
        // is left to the chosen builder.
        if (a->get_symbol()->get_output_type() == tm.get_bool_type()) {
            return tm.make_iff(a, b);
        }
        return tm.make_equal(a, b);
    });
}

bron_term bron_make_int_modular_congruence(bron_env e, mpz_t modulus, bron_term t1, bron_term t2)
{
    return make(e, [&](TermManager& tm) {
        // An mpz_t parameter is really a pointer, since the type is an array of one element, so a
        // C caller can pass null and the test is meaningful.
        if (!modulus) {
            throw Exception("null modulus");
        }
        // The modulus is copied, so the caller keeps its own mpz_t and may clear it afterwards.
        // The braces matter: with parentheses the line could be parsed as the declaration of a
        // function.
        QNumber m{mpq_class(mpz_class(modulus))};
        char const* op = "make_int_modular_congruence";
        return tm.make_int_modular_congruence(m, arg(tm, t1, op), arg(tm, t2, op));
    });
}

bron_term bron_make_number(bron_env e, const char* num_rep)
{
    return make(e, [&](TermManager& tm) { return tm.make_number(numeral(num_rep)); });
}

bron_term bron_make_term_ite(bron_env e, bron_term c, bron_term t_then, bron_term t_else)
{
    return make(e, [&](TermManager& tm) {
        char const* op = "make_term_ite";
        return tm.make_term_ite(arg(tm, c, op), arg(tm, t_then, op), arg(tm, t_else, op));
    });
}

bron_term bron_make_constant(bron_env e, bron_decl d)
{
    return make(e, [&](TermManager& tm) { return tm.make_constant(decl_of(tm, d)); });
}

bron_term bron_make_uf(bron_env e, bron_decl d, const bron_term* args)
{
    return make(e, [&](TermManager& tm) {
        // The declaration must be resolved first, since its arity decides how many entries of args
        // are read. bron_make_term below depends on the same order.
        Symbol const* s = decl_of(tm, d);
        return tm.make_uninterpreted_function(s, args_of(s, args));
    });
}

bron_term bron_make_term(bron_env e, bron_decl d, const bron_term* args)
{
    return make(e, [&](TermManager& tm) {
        Symbol const* s = decl_of(tm, d);
        return tm.make_term(s, args_of(s, args));
    });
}

bron_term bron_make_copy_from(bron_env e, bron_term t, bron_env src)
{
    return make(e, [&](TermManager& tm) {
        // The term belongs to the source environment, so it is resolved against that manager and
        // not tm; arg would refuse it as foreign. The whole step runs in the handler of e, which
        // therefore also covers a bad source handle or term.
        TermManager* from = env_of(src)->env->get_manager();
        return tm.copy_term(from, term_of(*from, t));
    });
}

BRON_C_BINARY(bron_make_array_read, make_array_read)

bron_term bron_make_array_write(bron_env e, bron_term arr, bron_term index, bron_term value)
{
    return make(e, [&](TermManager& tm) {
        char const* op = "make_array_write";
        return tm.make_array_write(arg(tm, arr, op), arg(tm, index, op), arg(tm, value, op));
    });
}

bron_term bron_make_array_const(bron_env e, bron_type arrtype, bron_term value)
{
    return make(e, [&](TermManager& tm) {
        return tm.make_array_const(type_of(tm, arrtype), arg(tm, value, "make_array_const"));
    });
}

bron_term bron_make_bv_number(bron_env e, const char* num_rep, size_t width, size_t base)
{
    return make(e, [&](TermManager& tm) {
        // Base 10 takes a different path from the others. numeral lets a leading minus through,
        // while bv_digits accepts bare digits only. "255" in base 10, "ff" in base 16 and
        // "11111111" in base 2 all give 255.
        QNumber value = base == 10 ? numeral(num_rep) : bv_digits(text_of(num_rep), base);
        return tm.make_bv_number(value, width);
    });
}

BRON_C_BINARY(bron_make_bv_concat, make_bv_concat)

bron_term bron_make_bv_extract(bron_env e, size_t msb, size_t lsb, bron_term t)
{
    // The high bit comes before the low bit. Neither is compared with the other or with the width
    // of t here; only t is checked, for ownership.
    return make(e, [&](TermManager& tm) { return tm.make_bv_extract(msb, lsb, arg(tm, t, "make_bv_extract")); });
}

// C names and manager names part ways in places: plus is add, minus is sub, times is mul, uleq is
// ule and sleq is sle. As only less-than forms exist, a greater-than is written by swapping the
// operands.
BRON_C_BINARY(bron_make_bv_or, make_bv_or)
BRON_C_BINARY(bron_make_bv_xor, make_bv_xor)
BRON_C_BINARY(bron_make_bv_and, make_bv_and)
BRON_C_UNARY(bron_make_bv_not, make_bv_not)
BRON_C_BINARY(bron_make_bv_lshl, make_bv_lshl)
BRON_C_BINARY(bron_make_bv_lshr, make_bv_lshr)
BRON_C_BINARY(bron_make_bv_ashr, make_bv_ashr)
BRON_C_BINARY(bron_make_bv_plus, make_bv_add)
BRON_C_BINARY(bron_make_bv_minus, make_bv_sub)
BRON_C_UNARY(bron_make_bv_neg, make_bv_neg)
BRON_C_BINARY(bron_make_bv_times, make_bv_mul)
BRON_C_BINARY(bron_make_bv_udiv, make_bv_udiv)
BRON_C_BINARY(bron_make_bv_urem, make_bv_urem)
BRON_C_BINARY(bron_make_bv_sdiv, make_bv_sdiv)
BRON_C_BINARY(bron_make_bv_srem, make_bv_srem)
BRON_C_BINARY(bron_make_bv_ult, make_bv_ult)
BRON_C_BINARY(bron_make_bv_uleq, make_bv_ule)
BRON_C_BINARY(bron_make_bv_slt, make_bv_slt)
BRON_C_BINARY(bron_make_bv_sleq, make_bv_sle)
BRON_C_BINARY(bron_make_bv_comp, make_bv_comp)
BRON_C_INDEXED(bron_make_bv_rol, make_bv_rotate_left)
BRON_C_INDEXED(bron_make_bv_ror, make_bv_rotate_right)
BRON_C_INDEXED(bron_make_bv_zext, make_bv_zero_extend)
BRON_C_INDEXED(bron_make_bv_sext, make_bv_sign_extend)

BRON_C_NULLARY(bron_make_fp_roundingmode_nearest_even, make_fprounding_even)
BRON_C_NULLARY(bron_make_fp_roundingmode_zero, make_fprounding_zero)
BRON_C_NULLARY(bron_make_fp_roundingmode_plus_inf, make_fprounding_plus_inf)
BRON_C_NULLARY(bron_make_fp_roundingmode_minus_inf, make_fprounding_minus_inf)
BRON_C_BINARY(bron_make_fp_equal, make_fp_equal)
BRON_C_BINARY(bron_make_fp_lt, make_fp_lt)
BRON_C_BINARY(bron_make_fp_leq, make_fp_le)
BRON_C_UNARY(bron_make_fp_neg, make_fp_neg)
BRON_C_ROUNDED_BINARY(bron_make_fp_plus, make_fp_add)
BRON_C_ROUNDED_BINARY(bron_make_fp_minus, make_fp_sub)
BRON_C_ROUNDED_BINARY(bron_make_fp_times, make_fp_mul)
BRON_C_ROUNDED_BINARY(bron_make_fp_div, make_fp_div)
BRON_C_ROUNDED_UNARY(bron_make_fp_sqrt, make_fp_sqrt)
BRON_C_BINARY(bron_make_fp_min, make_fp_min)
BRON_C_BINARY(bron_make_fp_max, make_fp_max)
BRON_C_ROUNDED_UNARY(bron_make_fp_round_to_int, make_fp_round_to_int)
BRON_C_UNARY(bron_make_fp_abs, make_fp_abs)
BRON_C_FORMAT_ROUNDED(bron_make_fp_cast, make_fp_cast)
BRON_C_FORMAT_ROUNDED(bron_make_fp_from_sbv, make_fp_from_sbv)
BRON_C_FORMAT_ROUNDED(bron_make_fp_from_ubv, make_fp_from_ubv)
BRON_C_UNARY(bron_make_fp_as_ieeebv, make_fp_as_ieeebv)
BRON_C_UNARY(bron_make_fp_isnan, make_fp_isnan)
BRON_C_UNARY(bron_make_fp_isinf, make_fp_isinf)
BRON_C_UNARY(bron_make_fp_iszero, make_fp_iszero)
BRON_C_UNARY(bron_make_fp_issubnormal, make_fp_issubnormal)
BRON_C_UNARY(bron_make_fp_isnormal, make_fp_isnormal)
BRON_C_UNARY(bron_make_fp_isneg, make_fp_isneg)
BRON_C_UNARY(bron_make_fp_ispos, make_fp_ispos)
BRON_C_FORMAT(bron_make_fp_plus_inf, make_fp_plus_inf)
BRON_C_FORMAT(bron_make_fp_minus_inf, make_fp_minus_inf)
BRON_C_FORMAT(bron_make_fp_nan, make_fp_nan)

bron_term bron_make_fp_to_bv(bron_env e, size_t width, bron_term rm, bron_term t)
{
    return make(e, [&](TermManager& tm) {
        // The rounding mode is needed because a value such as 2.5 has no exact integer: it becomes
        // 2 or 3 depending on the mode.
        return tm.make_fp_to_bv(width, arg(tm, rm, "make_fp_to_bv"), arg(tm, t, "make_fp_to_bv"));
    });
}

// Takes no rounding mode, unlike bron_make_fp_from_sbv and bron_make_fp_from_ubv, which have the
// same width arguments.
bron_term bron_make_fp_from_ieeebv(bron_env e, size_t exp_w, size_t mant_w, bron_term t)
{
    return make(e, [&](TermManager& tm) {
        return tm.make_fp_from_ieeebv(exp_w, mant_w, arg(tm, t, "make_fp_from_ieeebv"));
    });
}

bron_term bron_make_fp_rat_number(bron_env e, const char* num_rep, size_t exp_w, size_t mant_w, bron_term rm)
{
    return make(e, [&](TermManager& tm) {
        // A rational need not fit the format exactly; one tenth has no finite binary form, so the
        // result depends on the rounding mode.
        return tm.make_fp_rat_number(numeral(num_rep), exp_w, mant_w, arg(tm, rm, "make_fp_rat_number"));
    });
}

bron_term bron_make_fp_bits_number(bron_env e, const char* bits_rep, size_t exp_w, size_t mant_w)
{
    return make(e, [&](TermManager& tm) {
        // The bit pattern is read as one decimal number, not as a string of binary digits: "101"
        // means one hundred and one, not five. The single precision pattern of 1.0, 0x3f800000, is
        // written "1065353216".
        return tm.make_fp_bits_number(numeral(bits_rep), exp_w, mant_w);
    });
}

#if BRON_LINUX_BUILD

// This function and those down to bron_term_is_divide exist only in builds where BRON_LINUX_BUILD
// is nonzero, so callers elsewhere cannot link against them.
bron_term bron_make_divide(bron_env e, bron_term t1, bron_term t2)
{
    return make(e, [&](TermManager& tm) {
        return tm.make_divide(arg(tm, t1, "make_divide"), arg(tm, t2, "make_divide"));
    });
}

bron_term bron_make_int_number(bron_env e, int value)
{
    // Widening int to long loses nothing, negative values included, and since no text is parsed
    // the checks in numeral do not apply.
    return make(e, [&](TermManager& tm) { return tm.make_number(QNumber(static_cast<long>(value))); });
}

bron_term bron_make_number_from_mpq(bron_env e, mpq_t value)
{
    return make(e, [&](TermManager& tm) {
        if (!value) {
            throw Exception("null number");
        }
        // Must come before canonicalize, which divides by the common factor and cannot handle a
        // zero denominator.
        if (mpz_sgn(mpq_denref(value)) == 0) {
            throw Exception("zero denominator");
        }
        mpq_class q(value);
        // GMP expects rationals in lowest terms with a positive denominator, and a C caller may
        // have set the parts by hand: 6/4 becomes 3/2 and 2/-4 becomes -1/2. The work is done on
        // the copy q, so the caller's number is unchanged.
        q.canonicalize();
        return tm.make_number(QNumber(q));
    });
}

bron_term bron_make_bv_int_number(bron_env e, int value, size_t width)
{
    // A negative value is passed on with its sign; bringing it into the given width is left to
    // make_bv_number.
    return make(e, [&](TermManager& tm) { return tm.make_bv_number(QNumber(static_cast<long>(value)), width); });
}

bron_term bron_make_bv_number_from_mpz(bron_env e, mpz_t value, size_t width)
{
    return make(e, [&](TermManager& tm) {
        if (!value) {
            throw Exception("null number");
        }
        // The integer is copied and then widened to a rational with denominator 1, the form
        // QNumber is built from here.
        return tm.make_bv_number(QNumber(mpq_class(mpz_class(value))), width);
    });
}

int bron_term_is_divide(bron_env e, bron_term t)
{
    // Looks at the outermost symbol only: x / y answers 1 when built with the division symbol, but
    // a sum that contains it answers 0.
    return test_term(e, t, [](TermManager& tm, Term_ const* x) { return x->get_symbol() == tm.get_rat_divide_symbol(); });
}

#endif

// These conversions stand after the conditional block and so are present in every build. int_to_bv
// uses the indexed form, with its plain number ahead of the term.
BRON_C_INDEXED(bron_make_int_to_bv, make_int_to_bv)
BRON_C_UNARY(bron_make_int_from_ubv, make_int_from_ubv)
BRON_C_UNARY(bron_make_int_from_sbv, make_int_from_sbv)

} // extern "C"
