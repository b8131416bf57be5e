/*
 * Provides the floating-point operators, their conversions to and from bit vectors and integers,
 * the rounding modes and the floating-point numerals. A format is a pair of exponent width e and
 * fraction width s, with the sign bit counted separately, so a whole pattern has e + s + 1 bits.
 * Term builders read the format or width from an operand, fetch the matching symbol and call
 * apply_to. Symbol makers fill a forward cache and a reverse map together, and the recognisers
 * read the latter. Numerals take another path: they are reduced to a bit pattern, from which
 * make_fp_bits_number makes a constant.
 */
#include "terms/term_manager.h"

namespace bron {

// Gives the format that selects an operator's symbol. It is called before any symbol is requested,
// so an operand of another type throws without declaring anything.
IEEEFloat::format TermManager::fp_operand_format(const Term_* t) const
{
    IEEEFloat::format f;
    if (!is_fp_type(t->get_symbol()->get_output_type(), &f)) {
        throw error("type error. term " + t->to_shallow_str() + " is not a FP");
    }
    return f;
}

// Declares the symbol without looking in the cache, so the caller must have searched it first. The
// last type in sig is the result; e and s only supply the name and the key.
const Symbol* TermManager::make_fp_family_symbol(
    const char* name, SymbolTag::tag tag, std::initializer_list<const DataType*> sig,
    hsh::HashMap<IEEEFloat::format, const Symbol*, Hasher<IEEEFloat::format>>& forward,
    hsh::HashMap<const Symbol*, IEEEFloat::format>& reverse, std::size_t e, std::size_t s)
{
    IEEEFloat::format key(e, s);
    const DataType* ft = intern_function_type(sig);
    name_stream.str("");
    name_stream << name << "_" << e << "_" << s;
    std::string text = name_stream.str();
    const Symbol* sym = add_interpreted_symbol(text.c_str(), ft, tag);
    // The reverse entry serves the recogniser, the forward one the next request for the same
    // format, so the two have to be written together.
    reverse[sym] = key;
    forward[key] = sym;
    return sym;
}

// shape: 1 gives a Bool result, 2 a leading rounding-mode argument, 4 one
// floating-point operand instead of two.
const Symbol* TermManager::make_fp_symbol(const char* name, SymbolTag::tag tag, int shape,
                                          hsh::HashMap<IEEEFloat::format, const Symbol*, Hasher<IEEEFloat::format>>& forward,
                                          hsh::HashMap<const Symbol*, IEEEFloat::format>& reverse, std::size_t e,
                                          std::size_t s)
{
    auto it = forward.find(IEEEFloat::format(e, s));
    if (it != forward.end()) {
        return it->second;
    }
    const DataType* t = get_fp_type(e, s);
    // Bit 1 of the shape concerns the result alone and bits 2 and 4 the operands, so they are
    // decoded separately. Shape 1, a comparison, gives (FP, FP) -> Bool.
    const DataType* result = (shape & 1) ? bool_type : t;
    // The mask 6 keeps the two operand bits. Shape 2 | 4 = 6, used for the square root, reaches
    // the default case: rounding mode and one operand.
    switch (shape & 6) {
    case 0: return make_fp_family_symbol(name, tag, {t, t, result}, forward, reverse, e, s);
    case 2: return make_fp_family_symbol(name, tag, {fprounding_type, t, t, result}, forward, reverse, e, s);
    case 4: return make_fp_family_symbol(name, tag, {t, result}, forward, reverse, e, s);
    default: return make_fp_family_symbol(name, tag, {fprounding_type, t, result}, forward, reverse, e, s);
    }
}

const Symbol* TermManager::make_fp_is_symbol(const char* name, SymbolTag::tag tag,
                                             hsh::HashMap<IEEEFloat::format, const Symbol*, Hasher<IEEEFloat::format>>& forward,
                                             hsh::HashMap<const Symbol*, IEEEFloat::format>& reverse, std::size_t e,
                                             std::size_t s)
{
    // 1 | 4 is a Bool result with one operand: 5 & 1 selects Bool, and 5 & 6 = 4 selects the third
    // signature.
    return make_fp_symbol(name, tag, 1 | 4, forward, reverse, e, s);
}

// A symbol belongs to the family exactly when its reverse map holds it. Null outputs are skipped,
// and on false none is written.
bool TermManager::is_fp_symbol(const hsh::HashMap<const Symbol*, IEEEFloat::format>& reverse, const Symbol* sym,
                               std::size_t* e, std::size_t* s)
{
    auto it = reverse.find(sym);
    if (it == reverse.end()) {
        return false;
    }
    if (e != nullptr) {
        *e = it->second.exp_width;
    }
    if (s != nullptr) {
        *s = it->second.mant_width;
    }
    return true;
}

// Shared by the conversions, whose key has four numbers: two for the source, then two for the
// target. Like make_fp_family_symbol it doesn't search the cache, so the caller must have done so.
const Symbol* TermManager::make_fp_cast_family_symbol(const FPFormatCast& key, SymbolTag::tag tag,
                                                      std::initializer_list<const DataType*> sig,
                                                      hsh::HashMap<FPFormatCast, const Symbol*, FPFormatCast::Hash>& forward,
                                                      hsh::HashMap<const Symbol*, FPFormatCast>& reverse)
{
    // The caller has written the name into name_stream.
    std::string text = name_stream.str();
    const DataType* ft = intern_function_type(sig);
    const Symbol* sym = add_interpreted_symbol(text.c_str(), ft, tag);
    reverse[sym] = key;
    forward[key] = sym;
    return sym;
}

// Two-operand families.
#define BRON_TM_FP_TWO(X)                                    \
    X(fp_equal, "fpeq", FP_EQ, 1)                            \
    X(fp_lt, "fplt", FP_LT, 1)                               \
    X(fp_le, "fple", FP_LE, 1)                               \
    X(fp_add, "fpadd", FP_ADD, 2)                            \
    X(fp_sub, "fpsub", FP_SUB, 2)                            \
    X(fp_mul, "fpmul", FP_MUL, 2)                            \
    X(fp_div, "fpdiv", FP_DIV, 2)                            \
    X(fp_min, "fpmin", FP_MIN, 0)                            \
    X(fp_max, "fpmax", FP_MAX, 0)
// These tests share one signature, so the rows need no shape column.
#define BRON_TM_FP_IS(X)                                     \
    X(fp_isnan, "fpisnan", FP_ISNAN)                         \
    X(fp_isinf, "fpisinf", FP_ISINF)                         \
    X(fp_iszero, "fpiszero", FP_ISZERO)                      \
    X(fp_issubnormal, "fpissubnormal", FP_ISSUBNORMAL)       \
    X(fp_isnormal, "fpisnormal", FP_ISNORMAL)                \
    X(fp_isneg, "fpisneg", FP_ISNEG)                         \
    X(fp_ispos, "fpispos", FP_ISPOS)
// Generates only the symbol maker and the recogniser. The term builders follow from separate
// macros, because some of these operators take a rounding mode as an extra first parameter and
// others do not.
#define BRON_TM_DEFINE_FP_TWO(fam, base, TAG, shape)                                                            \
    const Symbol* TermManager::make_##fam##_symbol(std::size_t e, std::size_t s)                                \
    {                                                                                                           \
        return make_fp_symbol(base, SymbolTag::TAG, shape, fam##_symbol_cache, fam##_formats, e, s);            \
    }                                                                                                           \
    bool TermManager::is_##fam(const Symbol* sym, std::size_t* e, std::size_t* s) const                        \
    {                                                                                                           \
        return is_fp_symbol(fam##_formats, sym, e, s);                                                          \
    }
// All members of this group take a single operand, so the term builder can be generated here as
// well.
#define BRON_TM_DEFINE_FP_IS(fam, base, TAG)                                                                    \
    const Symbol* TermManager::make_##fam##_symbol(std::size_t e, std::size_t s)                                \
    {                                                                                                           \
        return make_fp_is_symbol(base, SymbolTag::TAG, fam##_symbol_cache, fam##_formats, e, s);                \
    }                                                                                                           \
    bool TermManager::is_##fam(const Symbol* sym, std::size_t* e, std::size_t* s) const                        \
    {                                                                                                           \
        return is_fp_symbol(fam##_formats, sym, e, s);                                                          \
    }                                                                                                           \
    const Term_* TermManager::make_##fam(const Term_* a)                                                        \
    {                                                                                                           \
        IEEEFloat::format f = fp_operand_format(a);                                                             \
        return apply_to(make_##fam##_symbol(f.exp_width, f.mant_width), {a}, "make_" #fam);                     \
    }
// A row added to the two-operand table also needs a line in one of the two lists of term builders
// below, chosen by whether its shape includes the rounding mode.
BRON_TM_FP_TWO(BRON_TM_DEFINE_FP_TWO)
BRON_TM_FP_IS(BRON_TM_DEFINE_FP_IS)

#define BRON_TM_DEFINE_FP_BINARY(fam)                                                                           \
    const Term_* TermManager::make_##fam(const Term_* a, const Term_* b)                                        \
    {                                                                                                           \
        IEEEFloat::format f = fp_operand_format(a);                                                             \
        return apply_to(make_##fam##_symbol(f.exp_width, f.mant_width), {a, b}, "make_" #fam);                  \
    }
#define BRON_TM_DEFINE_FP_ROUNDED(fam)                                                                          \
    const Term_* TermManager::make_##fam(const Term_* rm, const Term_* a, const Term_* b)                       \
    {                                                                                                           \
        IEEEFloat::format f = fp_operand_format(a);                                                             \
        return apply_to(make_##fam##_symbol(f.exp_width, f.mant_width), {rm, a, b}, "make_" #fam);              \
    }
BRON_TM_DEFINE_FP_BINARY(fp_equal)
BRON_TM_DEFINE_FP_BINARY(fp_lt)
BRON_TM_DEFINE_FP_BINARY(fp_le)
BRON_TM_DEFINE_FP_BINARY(fp_min)
BRON_TM_DEFINE_FP_BINARY(fp_max)
BRON_TM_DEFINE_FP_ROUNDED(fp_add)
BRON_TM_DEFINE_FP_ROUNDED(fp_sub)
BRON_TM_DEFINE_FP_ROUNDED(fp_mul)
BRON_TM_DEFINE_FP_ROUNDED(fp_div)

// One-operand families whose symbols are built here: (rounding mode,) FP -> FP.
#define BRON_TM_FP_ONE(X)                                            \
    X(fp_neg, "fpneg", FP_NEG, false, fp_neg_formats)                \
    X(fp_abs, "fpabs", FP_ABS, false, fp_abs_formats)                \
    X(fp_sqrt, "fpsqrt", FP_SQRT, true, fp_sqrt_formats)             \
    X(fp_round_to_int, "fproundtoint", FP_ROUND_TO_INT, true, fp_round_to_int_params)
#define BRON_TM_DEFINE_FP_ONE(fam, base, TAG, rounded, reverse)                                                 \
    const Symbol* TermManager::make_##fam##_symbol(std::size_t e, std::size_t s)                                \
    {                                                                                                           \
        return make_fp_symbol(base, SymbolTag::TAG, (rounded) ? 2 | 4 : 4, fam##_symbol_cache, reverse, e, s);  \
    }                                                                                                           \
    bool TermManager::is_##fam(const Symbol* sym, std::size_t* e, std::size_t* s) const                        \
    {                                                                                                           \
        return is_fp_symbol(reverse, sym, e, s);                                                                \
    }
BRON_TM_FP_ONE(BRON_TM_DEFINE_FP_ONE)

const Term_* TermManager::make_fp_neg(const Term_* a)
{
    // Negation takes no rounding mode: changing the sign of a value is exact, and its shape is a
    // plain 4.
    IEEEFloat::format f = fp_operand_format(a);
    return apply_to(make_fp_neg_symbol(f.exp_width, f.mant_width), {a}, "make_fp_neg");
}

const Term_* TermManager::make_fp_abs(const Term_* a)
{
    IEEEFloat::format f = fp_operand_format(a);
    return apply_to(make_fp_abs_symbol(f.exp_width, f.mant_width), {a}, "make_fp_abs");
}

const Term_* TermManager::make_fp_sqrt(const Term_* rm, const Term_* a)
{
    // The format is read from a, not from rm. The rounding mode is left to the type check and may
    // be any term of the rounding type, not just one of the four constants.
    IEEEFloat::format f = fp_operand_format(a);
    return apply_to(make_fp_sqrt_symbol(f.exp_width, f.mant_width), {rm, a}, "make_fp_sqrt");
}

const Term_* TermManager::make_fp_round_to_int(const Term_* rm, const Term_* a)
{
    // The result stays a floating-point value of the operand's format; it doesn't become a term of
    // Int type.
    IEEEFloat::format f = fp_operand_format(a);
    return apply_to(make_fp_round_to_int_symbol(f.exp_width, f.mant_width), {rm, a}, "make_fp_round_to_int");
}

const Symbol* TermManager::make_fp_cast_symbol(std::size_t e1, std::size_t s1, std::size_t e2, std::size_t s2)
{
    // Source format first, target second, so the two directions between a pair of formats are
    // different keys.
    FPFormatCast key{e1, s1, e2, s2};
    auto it = fp_cast_symbol_cache.find(key);
    if (it != fp_cast_symbol_cache.end()) {
        return it->second;
    }
    const DataType* from = get_fp_type(e1, s1);
    const DataType* to = get_fp_type(e2, s2);
    name_stream.str("");
    // A cast from format 8, 23 to format 11, 52 is named fpcast__8_23_11_52. The numbers appear in
    // the same order as in the key.
    name_stream << "fpcast__" << e1 << "_" << s1 << "_" << e2 << "_" << s2;
    return make_fp_cast_family_symbol(key, SymbolTag::FP_CAST, {fprounding_type, from, to}, fp_cast_symbol_cache,
                                      fp_cast_params);
}

// Shared by the two conversions from bit vectors, which differ in name, tag and maps but have the
// same signature: rounding mode, BV(w), result format.
const Symbol* TermManager::make_fp_from_bv_symbol(const char* name, SymbolTag::tag tag, std::size_t w,
                                                  std::size_t e, std::size_t s,
                                                  hsh::HashMap<FPFormatCast, const Symbol*, FPFormatCast::Hash>& forward,
                                                  hsh::HashMap<const Symbol*, FPFormatCast>& reverse)
{
    // A bit vector has one width where a format has two, so the first source number is a constant
    // 0 and w takes the second. The recognisers depend on this placement.
    FPFormatCast key{0, w, e, s};
    auto it = forward.find(key);
    if (it != forward.end()) {
        return it->second;
    }
    const DataType* bv = get_bv_type(w);
    const DataType* fp = get_fp_type(e, s);
    name_stream.str("");
    // The base names passed in end with an underscore, so converting 32 bits to format 8, 23 gives
    // fpfromsbv__32_8_23.
    name_stream << name << "_" << w << "_" << e << "_" << s;
    return make_fp_cast_family_symbol(key, tag, {fprounding_type, bv, fp}, forward, reverse);
}

const Symbol* TermManager::make_fp_from_sbv_symbol(std::size_t w, std::size_t e, std::size_t s)
{
    // The signed and unsigned variants produce equal keys for equal widths, so each needs maps of
    // its own; with shared ones the first declared would be returned for both.
    return make_fp_from_bv_symbol("fpfromsbv_", SymbolTag::FP_FROM_SBV, w, e, s, fp_from_sbv_symbol_cache,
                                  fp_from_sbv_params);
}

const Symbol* TermManager::make_fp_from_ubv_symbol(std::size_t w, std::size_t e, std::size_t s)
{
    return make_fp_from_bv_symbol("fpfromubv_", SymbolTag::FP_FROM_UBV, w, e, s, fp_from_ubv_symbol_cache,
                                  fp_from_ubv_params);
}

const Symbol* TermManager::make_fp_to_bv_symbol(std::size_t e, std::size_t s, std::size_t w)
{
    // The mirror image of the key for the other direction: the format is the source, and the
    // target is written as 0, w.
    FPFormatCast key{e, s, 0, w};
    auto it = fp_to_bv_symbol_cache.find(key);
    if (it != fp_to_bv_symbol_cache.end()) {
        return it->second;
    }
    const DataType* fp = get_fp_type(e, s);
    const DataType* bv = get_bv_type(w);
    name_stream.str("");
    name_stream << "fptobv__" << e << "_" << s << "_" << w;
    return make_fp_cast_family_symbol(key, SymbolTag::FP_TO_BV, {fprounding_type, fp, bv}, fp_to_bv_symbol_cache,
                                      fp_to_bv_params);
}

const Symbol* TermManager::make_fp_as_ieeebv_symbol(std::size_t e, std::size_t s)
{
    // Done before e + s + 1 is formed, since the key below already uses that sum.
    check_fp_format(e, s);
    // The width covers the whole pattern: for format 8, 23 it is 8 + 23 + 1 = 32, the extra one
    // being the sign bit. It follows from the format, which is why the caller doesn't pass it.
    FPFormatCast key{e, s, 0, e + s + 1};
    auto it = fp_as_ieeebv_symbol_cache.find(key);
    if (it != fp_as_ieeebv_symbol_cache.end()) {
        return it->second;
    }
    const DataType* fp = get_fp_type(e, s);
    const DataType* bv = get_bv_type(e + s + 1);
    name_stream.str("");
    name_stream << "fpasbv__" << e << "_" << s << "_" << e + s + 1;
    // The signature has no rounding mode, unlike that of make_fp_to_bv_symbol.
    return make_fp_cast_family_symbol(key, SymbolTag::FP_AS_IEEEBV, {fp, bv}, fp_as_ieeebv_symbol_cache,
                                      fp_as_ieeebv_params);
}

const Symbol* TermManager::make_fp_from_ieeebv_symbol(std::size_t e, std::size_t s)
{
    // As in the opposite conversion, the format is examined before the sum of its widths is used.
    check_fp_format(e, s);
    // The pattern width is the source here, so it stands in the second place and the format in the
    // last two. For format 8, 23 the key is 0, 32, 8, 23.
    FPFormatCast key{0, e + s + 1, e, s};
    auto it = fp_from_ieeebv_symbol_cache.find(key);
    if (it != fp_from_ieeebv_symbol_cache.end()) {
        return it->second;
    }
    const DataType* bv = get_bv_type(e + s + 1);
    const DataType* fp = get_fp_type(e, s);
    name_stream.str("");
    name_stream << "fpfromieeebv__" << e + s + 1 << "_" << e << "_" << s;
    return make_fp_cast_family_symbol(key, SymbolTag::FP_FROM_IEEEBV, {bv, fp}, fp_from_ieeebv_symbol_cache,
                                      fp_from_ieeebv_params);
}

// Spelled out because the bit-vector helper gives its operands type BV(w), whereas here the
// operand is an Int and the width describes the result.
const Symbol* TermManager::make_int_to_bv_symbol(std::size_t w)
{
    auto it = int_to_bv_symbol_cache.find(w);
    if (it != int_to_bv_symbol_cache.end()) {
        return it->second;
    }
    const DataType* bv = get_bv_type(w);
    const DataType* ft = intern_function_type({int_type, bv});
    name_stream.str("");
    name_stream << "int2bv_" << w;
    std::string text = name_stream.str();
    const Symbol* sym = add_interpreted_symbol(text.c_str(), ft, SymbolTag::INT_TO_BV);
    int_to_bv_widths[sym] = w;
    int_to_bv_symbol_cache[w] = sym;
    return sym;
}

const Symbol* TermManager::make_int_from_sbv_symbol(std::size_t w)
{
    // This direction fits the helper: one operand of BV(w), with int_type replacing the default
    // result. The width 8 gives the name sbv2int_8.
    return make_bv_symbol("sbv2int", SymbolTag::INT_FROM_SBV, w, 1, int_from_sbv_widths, int_from_sbv_symbol_cache,
                          int_type);
}

const Symbol* TermManager::make_int_from_ubv_symbol(std::size_t w)
{
    return make_bv_symbol("ubv2int", SymbolTag::INT_FROM_UBV, w, 1, int_from_ubv_widths, int_from_ubv_symbol_cache,
                          int_type);
}

const Term_* TermManager::make_fp_cast(std::size_t e, std::size_t s, const Term_* rm, const Term_* a)
{
    // The parameters e and s are the target format, while the source format comes from a. A cast
    // to the format it already has still gets a symbol and a term.
    IEEEFloat::format f = fp_operand_format(a);
    return apply_to(make_fp_cast_symbol(f.exp_width, f.mant_width, e, s), {rm, a}, "make_fp_cast");
}

const Term_* TermManager::make_fp_to_bv(std::size_t w, const Term_* rm, const Term_* a)
{
    IEEEFloat::format f = fp_operand_format(a);
    // The format is taken from the operand, but the result width has to come from the caller,
    // since nothing in the operands determines it.
    return apply_to(make_fp_to_bv_symbol(f.exp_width, f.mant_width, w), {rm, a}, "make_fp_to_bv");
}

const Term_* TermManager::make_fp_as_ieeebv(const Term_* a)
{
    IEEEFloat::format f = fp_operand_format(a);
    return apply_to(make_fp_as_ieeebv_symbol(f.exp_width, f.mant_width), {a}, "make_fp_as_ieeebv");
}

const Term_* TermManager::make_fp_from_sbv(std::size_t e, std::size_t s, const Term_* rm, const Term_* v)
{
    // Only the width is read from v; the caller chooses the format of the result.
    std::size_t w = bv_operand_width(v, " is not a BV");
    return apply_to(make_fp_from_sbv_symbol(w, e, s), {rm, v}, "make_fp_from_sbv");
}

const Term_* TermManager::make_fp_from_ubv(std::size_t e, std::size_t s, const Term_* rm, const Term_* v)
{
    std::size_t w = bv_operand_width(v, " is not a BV");
    return apply_to(make_fp_from_ubv_symbol(w, e, s), {rm, v}, "make_fp_from_ubv");
}

const Term_* TermManager::make_fp_from_ieeebv(std::size_t e, std::size_t s, const Term_* v)
{
    // Comes first because the sum of the two widths is needed for the comparison that follows.
    check_fp_format(e, s);
    std::size_t w = 0;
    // The width is compared here because the symbol is chosen from e and s alone, and this test
    // also holds when type checking is switched off. Format 8, 23 accepts 32 bits and nothing
    // else. If v is no bit vector, the comparison isn't reached.
    if (!is_bv_type(v->get_symbol()->get_output_type(), &w) || w != e + s + 1) {
        throw error("type error. term " + v->to_shallow_str() + " is not of the correct BV type");
    }
    return apply_to(make_fp_from_ieeebv_symbol(e, s), {v}, "make_fp_from_ieeebv");
}

const Term_* TermManager::make_int_from_sbv(const Term_* v)
{
    std::size_t w = bv_operand_width(v, " is not a bit vector");
    return apply_to(make_int_from_sbv_symbol(w), {v}, "make_int_fromsbv");
}

const Term_* TermManager::make_int_from_ubv(const Term_* v)
{
    std::size_t w = bv_operand_width(v, " is not a bit vector");
    return apply_to(make_int_from_ubv_symbol(w), {v}, "make_int_fromubv");
}

const Term_* TermManager::make_int_to_bv(std::size_t w, const Term_* n)
{
    // The width selects the symbol, so n is not inspected here; whether it is an Int is left to
    // the type check.
    return apply_to(make_int_to_bv_symbol(w), {n}, "make_int_to_bv");
}

namespace {

// Each pair in outs names a destination and the position, 0 to 3, of the number it wants from the
// key. This lets the recognisers below share one routine although their keys are laid out
// differently.
bool read_cast_key(const hsh::HashMap<const Symbol*, TermManager::FPFormatCast>& reverse, const Symbol* sym,
                   std::initializer_list<std::pair<std::size_t*, int>> outs)
{
    auto it = reverse.find(sym);
    if (it == reverse.end()) {
        return false;
    }
    // Copied into an array so that a number can be selected by its position.
    const std::size_t fields[] = {it->second.first, it->second.second, it->second.third, it->second.fourth};
    for (const auto& o : outs) {
        if (o.first != nullptr) {
            *o.first = fields[o.second];
        }
    }
    return true;
}

} // namespace

bool TermManager::is_fp_cast(const Symbol* sym, std::size_t* e1, std::size_t* s1, std::size_t* e2,
                             std::size_t* s2) const
{
    // A cast uses all four positions: source format in 0 and 1, target in 2 and 3.
    return read_cast_key(fp_cast_params, sym, {{e1, 0}, {s1, 1}, {e2, 2}, {s2, 3}});
}

bool TermManager::is_fp_from_sbv(const Symbol* sym, std::size_t* w, std::size_t* e, std::size_t* s) const
{
    // Position 0 is the constant 0 and is passed over. From the key 0, 32, 8, 23 this reports w =
    // 32, e = 8 and s = 23.
    return read_cast_key(fp_from_sbv_params, sym, {{w, 1}, {e, 2}, {s, 3}});
}

bool TermManager::is_fp_from_ubv(const Symbol* sym, std::size_t* w, std::size_t* e, std::size_t* s) const
{
    return read_cast_key(fp_from_ubv_params, sym, {{w, 1}, {e, 2}, {s, 3}});
}

bool TermManager::is_fp_to_bv(const Symbol* sym, std::size_t* e, std::size_t* s, std::size_t* w) const
{
    // Here the unused place is position 2, as the bit vector is the target; the width is read from
    // 3.
    return read_cast_key(fp_to_bv_params, sym, {{e, 0}, {s, 1}, {w, 3}});
}

bool TermManager::is_fp_as_ieeebv(const Symbol* sym, std::size_t* e, std::size_t* s) const
{
    // The pattern width is not reported because it is e + s + 1.
    return read_cast_key(fp_as_ieeebv_params, sym, {{e, 0}, {s, 1}});
}

bool TermManager::is_fp_from_ieeebv(const Symbol* sym, std::size_t* e, std::size_t* s) const
{
    // The format is the target in this conversion, so it is read from positions 2 and 3.
    return read_cast_key(fp_from_ieeebv_params, sym, {{e, 2}, {s, 3}});
}

bool TermManager::is_int_to_bv(const Symbol* s, std::size_t* w) const
{
    return is_bv_symbol(s, int_to_bv_widths, w);
}

bool TermManager::is_int_from_sbv(const Symbol* s, std::size_t* w) const
{
    return is_bv_symbol(s, int_from_sbv_widths, w);
}

bool TermManager::is_int_from_ubv(const Symbol* s, std::size_t* w) const
{
    return is_bv_symbol(s, int_from_ubv_widths, w);
}

const Term_* TermManager::make_fprounding_even()
{
    // The four modes are constants, built like other nullary terms with an empty operand list.
    // They go through make_term, so the simplifier gets to see them too.
    return apply_to(fprounding_even_symbol, {}, "make_constant");
}

const Term_* TermManager::make_fprounding_zero()
{
    return apply_to(fprounding_zero_symbol, {}, "make_constant");
}

const Term_* TermManager::make_fprounding_plus_inf()
{
    return apply_to(fprounding_plus_inf_symbol, {}, "make_constant");
}

const Term_* TermManager::make_fprounding_minus_inf()
{
    return apply_to(fprounding_minus_inf_symbol, {}, "make_constant");
}

const Term_* TermManager::make_fprounding(IEEEFloat::rounding_mode mode)
{
    switch (mode) {
    case IEEEFloat::ROUND_EVEN: return make_fprounding_even();
    case IEEEFloat::ROUND_ZERO: return make_fprounding_zero();
    case IEEEFloat::ROUND_PLUS_INF: return make_fprounding_plus_inf();
    // Leaves the switch for the return below it, which also gives the function a result if mode
    // holds none of the listed values.
    case IEEEFloat::ROUND_MINUS_INF: break;
    }
    return make_fprounding_minus_inf();
}

bool TermManager::fprounding_mode_of(const Symbol* s, IEEEFloat::rounding_mode* mode_out) const
{
    // The position in this array is converted to the enumeration below, so the order must match
    // the numeric values of the rounding modes. mode_out must not be null.
    const Symbol* const constants[] = {fprounding_even_symbol, fprounding_zero_symbol, fprounding_plus_inf_symbol,
                                       fprounding_minus_inf_symbol};
    for (int k = 0; k < 4; ++k) {
        if (s == constants[k]) {
            *mode_out = IEEEFloat::rounding_mode(k);
            return true;
        }
    }
    // Reached for other symbols, including a variable of the rounding type, whose value is not
    // known.
    return false;
}

// Makes a numeral from the bits of the value: sign, exponent and fraction read as one non-negative
// integer. For format 8, 23 the number 1.0 is passed as 1065353216.
const Term_* TermManager::make_fp_bits_number(const QNumber& bits, std::size_t e, std::size_t s)
{
    // Checked whatever the type-checking switch says, like bit-vector numerals.
    if (!bits.is_integral()) {
        throw error("can't make a FP number from a fractional number: " + bits.to_str());
    }
    if (bits.sign() < 0) {
        throw error("can't make a FP number from a negative number: " + bits.to_str());
    }
    const DataType* t = get_fp_type(e, s);
    // The full pattern width, here used as the limit: format 8, 23 admits patterns of up to 32
    // bits.
    std::size_t n = e + s + 1;
    if (bits.bit_length() > n) {
        throw error("the number " + bits.to_str() + " doesn't fit in " + std::to_string(n) + " bits");
    }
    IEEEFloat::format f(e, s);
    bool nan_pattern;
    try {
        // The pattern is decoded only to learn whether it is a NaN.
        nan_pattern = IEEEFloat::from_bits(bits, f).is_nan();
    } catch (const Exception& e) {
        // Turns a failure of the decoder into the manager's own error type with the same text.
        // Inside this handler e is the exception and hides the exponent width.
        throw error(e.what());
    }
    QNumber pattern = bits;
    if (nan_pattern) {
        // SMT-LIB has one NaN per format: every NaN pattern is that one value.
        IEEEFloat nan(f, IEEEFloat::ROUND_EVEN);
        // The rounding mode given to the constructor has no influence on the outcome. In format 8,
        // 23 the patterns 0x7FC00001 and 0xFFC00000 are both replaced by the one chosen here.
        nan.self_nan();
        pattern = nan.get_bits();
    }
    name_stream.str("");
    // Uses the normalised pattern and not the argument, so that all NaNs of a format get one name
    // and one term. The format is part of the name: 1.0 becomes 1065353216_8_23.
    name_stream << pattern << "_" << e << "_" << s;
    std::string name = name_stream.str();
    const Symbol* sym = signature->get_symbol(name.c_str());
    if (sym == nullptr) {
        sym = signature->add_symbol(name.c_str(), t);
        // What is recorded is the bit pattern, not the number it denotes; a reader of
        // numeral_values has to decode it with the format.
        numeral_values[sym] = pattern;
    } else if (sym->get_type() != t) {
        throw error("a symbol for " + name + " already exists, but it has the wrong type: " + sym->get_type()->to_str());
    }
    return term_bank->make_term(sym, nullptr);
}

// Rounds a rational number to the format when the term is built, and then continues with its bits.
// The result is a constant in which the rounding mode no longer appears.
const Term_* TermManager::make_fp_rat_number(const QNumber& value, std::size_t e, std::size_t s, const Term_* rm)
{
    IEEEFloat::rounding_mode mode;
    // Rounding happens now, so the mode must be one of the four constants. A term whose mode isn't
    // known yet can't be used.
    if (!fprounding_mode_of(rm->get_symbol(), &mode)) {
        throw error("unsupported rounding mode: " + rm->to_shallow_str());
    }
    // The returned type is not needed; the call is made for its own handling of the format, before
    // that format reaches IEEEFloat. The infinity and NaN builders below do the same.
    get_fp_type(e, s);
    QNumber pattern = IEEEFloat::from_number(value, IEEEFloat::format(e, s), mode).get_bits();
    return make_fp_bits_number(pattern, e, s);
}

namespace {

// Yields the bits of a special value: which = 0 asks for NaN, a positive number for plus infinity
// and a negative one for minus infinity.
QNumber special_pattern(std::size_t e, std::size_t s, int which)
{
    IEEEFloat v(IEEEFloat::format(e, s), IEEEFloat::ROUND_EVEN);
    if (which == 0) {
        v.self_nan();
    } else {
        // The argument is the sign, true for negative.
        v.self_inf(which < 0);
    }
    return v.get_bits();
}

} // namespace

const Term_* TermManager::make_fp_plus_inf(std::size_t e, std::size_t s)
{
    get_fp_type(e, s);
    // For format 8, 23 the pattern is 0x7F800000, the exponent all ones and the fraction zero.
    // Passing it through make_fp_bits_number gives the same term as writing those bits directly.
    return make_fp_bits_number(special_pattern(e, s, 1), e, s);
}

const Term_* TermManager::make_fp_minus_inf(std::size_t e, std::size_t s)
{
    get_fp_type(e, s);
    // Differs from plus infinity in the sign bit only: 0xFF800000 for format 8, 23.
    return make_fp_bits_number(special_pattern(e, s, -1), e, s);
}

const Term_* TermManager::make_fp_nan(std::size_t e, std::size_t s)
{
    get_fp_type(e, s);
    // The pattern comes from the same self_nan call that normalises NaN bits, so this is also the
    // term returned for any other NaN pattern of the format.
    return make_fp_bits_number(special_pattern(e, s, 0), e, s);
}

} // namespace bron
