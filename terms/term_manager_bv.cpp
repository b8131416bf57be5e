/*
 * Provides the bit-vector operators, with one symbol for each operator and combination of widths
 * or amounts. Tables of macro rows generate a symbol maker, a term builder and a recogniser for
 * the regular families, while concatenation, extraction and numerals are written out. A term
 * builder reads the width from its operand, obtains the symbol and calls apply_to. Symbol makers
 * keep two maps in step: a forward cache from parameters to symbol, and a reverse map from symbol
 * to parameters, which the recognisers consult.
 */
#include "terms/term_manager.h"

namespace bron {

// The one-width families: name, base name, tag, result (0: operand type,
// 1: Bool, 2: BV(1)), and the noun of the operand's type error.
#define BRON_TM_BV_UNARY(X)                             \
    X(bv_not, "bvnot", BV_NOT, 0, "bit-vector")         \
    X(bv_neg, "bvneg", BV_NEG, 0, "bit-vector")
// A new row also needs its tag in SymbolTag, the members named after the family with _widths and
// _symbol_cache appended, and declarations for the three generated methods.
#define BRON_TM_BV_BINARY(X)                            \
    X(bv_and, "bvand", BV_AND, 0, "bit vector")         \
    X(bv_or, "bvor", BV_OR, 0, "bit vector")            \
    X(bv_xor, "bvxor", BV_XOR, 0, "bit vector")         \
    X(bv_ult, "bvult", BV_ULT, 1, "bit vector")         \
    X(bv_slt, "bvslt", BV_SLT, 1, "bit vector")         \
    X(bv_ule, "bvule", BV_ULE, 1, "bit vector")         \
    X(bv_sle, "bvsle", BV_SLE, 1, "bit vector")         \
    X(bv_comp, "bvcomp", BV_COMP, 2, "bit vector")      \
    X(bv_add, "bvadd", BV_ADD, 0, "bit vector")         \
    X(bv_sub, "bvsub", BV_SUB, 0, "bit vector")         \
    X(bv_mul, "bvmul", BV_MUL, 0, "bit vector")         \
    X(bv_udiv, "bvudiv", BV_UDIV, 0, "bit vector")      \
    X(bv_sdiv, "bvsdiv", BV_SDIV, 0, "bit vector")      \
    X(bv_urem, "bvurem", BV_UREM, 0, "bit vector")      \
    X(bv_srem, "bvsrem", BV_SREM, 0, "bit vector")      \
    X(bv_lshl, "bvlshl", BV_LSHL, 0, "bit vector")      \
    X(bv_lshr, "bvlshr", BV_LSHR, 0, "bit vector")      \
    X(bv_ashr, "bvashr", BV_ASHR, 0, "bit vector")
// Rotations and extensions: name, base name, tag, whether the result widens.
#define BRON_TM_BV_AMOUNT(X)                                    \
    X(bv_rotate_left, "bvrol", BV_ROL, false)                   \
    X(bv_rotate_right, "bvror", BV_ROR, false)                  \
    X(bv_zero_extend, "bvzext", BV_ZEXT, true)                  \
    X(bv_sign_extend, "bvsext", BV_SEXT, true)

namespace {

// The width of a result that grows by `extra` bits; a sum that wraps around
// would give a narrower type than the operand's.
std::size_t widened(std::size_t w, std::size_t extra)
{
    // Written as a subtraction because w + extra could itself wrap before being compared. With w =
    // 8, the largest extra accepted is SIZE_MAX - 8.
    if (extra > SIZE_MAX - w) {
        throw TermManager::error("bit-vector width too large: " + std::to_string(w) + " + " +
                                 std::to_string(extra));
    }
    return w + extra;
}

// An extraction takes bits msb down to lsb: msb below lsb would give a
// result width of msb - lsb + 1 wrapped around.
void check_extract_not_empty(std::size_t msb, std::size_t lsb)
{
    // Equal bounds are allowed and select a single bit: [3:3] has width 3 - 3 + 1 = 1.
    if (msb < lsb) {
        throw TermManager::error("bv extraction of an empty range: [" + std::to_string(msb) + ":" +
                                 std::to_string(lsb) + "]");
    }
}

} // namespace

// Fetches the width that selects the symbol, or throws if the operand is no bit vector. The tail
// finishes the error sentence and must bring its own leading space.
std::size_t TermManager::bv_operand_width(const Term_* t, const char* tail) const
{
    std::size_t w;
    if (!is_bv_type(t->get_symbol()->get_output_type(), &w)) {
        throw error("type error. term " + t->to_shallow_str() + tail);
    }
    return w;
}

// Declares the symbol named in name_stream: `arity` operands of BV(w), and
// the result type (BV(w) when null).
const Symbol* TermManager::declare_bv_family_symbol(SymbolTag::tag tag, std::size_t w, std::size_t arity,
                                                    const DataType* result)
{
    std::string text = name_stream.str();
    const DataType* t = get_bv_type(w);
    // The buffer is laid out as a function type: application marker, operands, result. An 8-bit
    // comparison gives marker, BV(8), BV(8), Bool. The buffer is a shared member, so it is cleared
    // first.
    type_buffer.clear();
    type_buffer.push_back(type_universe->get_application_type());
    type_buffer.insert(type_buffer.end(), arity, t);
    type_buffer.push_back(result != nullptr ? result : t);
    const DataType* ft = type_universe->make_type(type_buffer);
    return add_interpreted_symbol(text.c_str(), ft, tag);
}

// Serves the families described by one width. The name joins base and width, as in bvadd_32, and a
// null result stands for the operand type.
const Symbol* TermManager::make_bv_symbol(const char* name, SymbolTag::tag tag, std::size_t w, std::size_t arity,
                                          hsh::HashMap<const Symbol*, std::size_t>& reverse,
                                          hsh::HashMap<std::size_t, const Symbol*, hsh::hash<std::size_t>>& forward,
                                          const DataType* result)
{
    auto it = forward.find(w);
    if (it != forward.end()) {
        return it->second;
    }
    name_stream.str("");
    name_stream << name << "_" << w;
    const Symbol* s = declare_bv_family_symbol(tag, w, arity, result);
    // Both maps must be filled: without the reverse entry the recogniser would deny the symbol,
    // and without the forward entry the next request would declare it again.
    reverse[s] = w;
    forward[w] = s;
    return s;
}

// The same scheme for families with an amount besides the width. Amount comes before width in the
// key and in the name, so rotating 8 bits left by 3 is bvrol_3_8.
const Symbol* TermManager::make_bv_symbol(const char* name, SymbolTag::tag tag, std::size_t amount, std::size_t w,
                                          std::size_t arity, hsh::HashMap<const Symbol*, BVIndex1>& reverse,
                                          hsh::HashMap<BVIndex1, const Symbol*, BVIndex1::Hash>& forward,
                                          const DataType* result)
{
    // The amount is kept as given and not reduced by the width: rotating 8 bits by 1 and by 9
    // yields two different symbols.
    BVIndex1 key{amount, w};
    auto it = forward.find(key);
    if (it != forward.end()) {
        return it->second;
    }
    name_stream.str("");
    name_stream << name << "_" << amount << "_" << w;
    const Symbol* s = declare_bv_family_symbol(tag, w, arity, result);
    reverse[s] = key;
    forward[key] = s;
    return s;
}

// The reverse map alone decides membership, so neither name nor type is inspected. Each output may
// be null, and none is written when the symbol is not found.
bool TermManager::is_bv_symbol(const Symbol* s, const hsh::HashMap<const Symbol*, BVIndex2>& reverse, std::size_t* a,
                               std::size_t* b, std::size_t* c) const
{
    auto it = reverse.find(s);
    if (it == reverse.end()) {
        return false;
    }
    if (a != nullptr) {
        *a = it->second.first;
    }
    if (b != nullptr) {
        *b = it->second.second;
    }
    if (c != nullptr) {
        *c = it->second.third;
    }
    return true;
}

// Overloads are chosen by the value type of the reverse map; this one reads amount and width, in
// the order in which the symbol maker stored them.
bool TermManager::is_bv_symbol(const Symbol* s, const hsh::HashMap<const Symbol*, BVIndex1>& reverse,
                               std::size_t* amount, std::size_t* w) const
{
    auto it = reverse.find(s);
    if (it == reverse.end()) {
        return false;
    }
    if (amount != nullptr) {
        *amount = it->second.first;
    }
    if (w != nullptr) {
        *w = it->second.second;
    }
    return true;
}

// The one-width overload, also used for the conversions between integers and bit vectors.
bool TermManager::is_bv_symbol(const Symbol* s, const hsh::HashMap<const Symbol*, std::size_t>& reverse,
                               std::size_t* w) const
{
    auto it = reverse.find(s);
    if (it == reverse.end()) {
        return false;
    }
    if (w != nullptr) {
        *w = it->second;
    }
    return true;
}

// Translates the result column of the tables. Code 0 becomes null, which declare_bv_family_symbol
// replaces with the operand type; bvcomp has code 2 and so yields a one-bit vector whatever its
// operands' width.
#define BRON_TM_BV_RESULT(res, w) ((res) == 1 ? bool_type : (res) == 2 ? get_bv_type(1) : nullptr)

// Pastes the family name into three methods and two member names. The width is read before the
// symbol is requested, so an operand of the wrong type fails before anything is declared.
#define BRON_TM_DEFINE_UNARY(fam, base, TAG, res, noun)                                         \
    const Symbol* TermManager::make_##fam##_symbol(std::size_t w)                               \
    {                                                                                           \
        return make_bv_symbol(base, SymbolTag::TAG, w, 1, fam##_widths, fam##_symbol_cache,      \
                              BRON_TM_BV_RESULT(res, w));                                       \
    }                                                                                           \
    const Term_* TermManager::make_##fam(const Term_* t)                                        \
    {                                                                                           \
        std::size_t w = bv_operand_width(t, " is not a " noun);                                 \
        return apply_to(make_##fam##_symbol(w), {t}, "make_" #fam);                             \
    }                                                                                           \
    bool TermManager::is_##fam(const Symbol* s, std::size_t* w) const                           \
    {                                                                                           \
        return is_bv_symbol(s, fam##_widths, w);                                                \
    }
// The width comes from the first operand alone. A second operand of another width is caught by the
// type check in make_term, since the symbol's signature demands BV(w) on both sides.
#define BRON_TM_DEFINE_BINARY(fam, base, TAG, res, noun)                                        \
    const Symbol* TermManager::make_##fam##_symbol(std::size_t w)                               \
    {                                                                                           \
        return make_bv_symbol(base, SymbolTag::TAG, w, 2, fam##_widths, fam##_symbol_cache,      \
                              BRON_TM_BV_RESULT(res, w));                                       \
    }                                                                                           \
    const Term_* TermManager::make_##fam(const Term_* t1, const Term_* t2)                      \
    {                                                                                           \
        std::size_t w = bv_operand_width(t1, " is not a " noun);                                \
        return apply_to(make_##fam##_symbol(w), {t1, t2}, "make_" #fam);                        \
    }                                                                                           \
    bool TermManager::is_##fam(const Symbol* s, std::size_t* w) const                           \
    {                                                                                           \
        return is_bv_symbol(s, fam##_widths, w);                                                \
    }
// Rotations keep the operand's type and pass null; extensions compute the wider one, so extending
// 8 bits by 24 gives BV(32). The result type is formed before the cache lookup, so an overflowing
// width is rejected on each call. Amounts use the _params map where the other families have
// _widths.
#define BRON_TM_DEFINE_AMOUNT(fam, base, TAG, widens)                                               \
    const Symbol* TermManager::make_##fam##_symbol(std::size_t amount, std::size_t w)               \
    {                                                                                               \
        const DataType* result = widens ? get_bv_type(widened(w, amount)) : nullptr;               \
        return make_bv_symbol(base, SymbolTag::TAG, amount, w, 1, fam##_params, fam##_symbol_cache,  \
                              result);                                                              \
    }                                                                                               \
    const Term_* TermManager::make_##fam(std::size_t amount, const Term_* t)                        \
    {                                                                                               \
        std::size_t w = bv_operand_width(t, " is not a bit-vector");                                \
        return apply_to(make_##fam##_symbol(amount, w), {t}, "make_" #fam);                         \
    }                                                                                               \
    bool TermManager::is_##fam(const Symbol* s, std::size_t* amount, std::size_t* w) const          \
    {                                                                                               \
        return is_bv_symbol(s, fam##_params, amount, w);                                            \
    }

// Expands each row into its method definitions. The three tables need different templates because
// their methods take different parameters.
BRON_TM_BV_UNARY(BRON_TM_DEFINE_UNARY)
BRON_TM_BV_BINARY(BRON_TM_DEFINE_BINARY)
BRON_TM_BV_AMOUNT(BRON_TM_DEFINE_AMOUNT)

const Symbol* TermManager::make_bv_concat_symbol(std::size_t w1, std::size_t w2)
{
    // The sum is checked here, before it is used, so the plain w1 + w2 below can't wrap. Joining 8
    // and 24 bits gives the key 8, 24, 32.
    BVIndex2 key{w1, w2, widened(w1, w2)};
    auto it = bv_concat_symbol_cache.find(key);
    if (it != bv_concat_symbol_cache.end()) {
        return it->second;
    }
    const DataType* t1 = get_bv_type(w1);
    const DataType* t2 = get_bv_type(w2);
    const DataType* t = get_bv_type(w1 + w2);
    // The operands may have different widths, which the shared family helper can't express, so the
    // signature is put together here.
    const DataType* ft = intern_function_type({t1, t2, t});
    name_stream.str("");
    name_stream << "bvconcat_" << w1 << "_" << w2;
    std::string text = name_stream.str();
    const Symbol* s = add_interpreted_symbol(text.c_str(), ft, SymbolTag::BV_CONCAT);
    bv_concat_params[s] = key;
    bv_concat_symbol_cache[key] = s;
    return s;
}

// The width of the operand is part of the key: bits 7 to 4 of an 8-bit and of a 16-bit vector need
// separate symbols, as their argument types differ. The caller must ensure that msb is below w;
// only the order of the bounds is tested here.
const Symbol* TermManager::make_bv_extract_symbol(std::size_t msb, std::size_t lsb, std::size_t w)
{
    BVIndex2 key{msb, lsb, w};
    auto it = bv_extract_symbol_cache.find(key);
    if (it != bv_extract_symbol_cache.end()) {
        return it->second;
    }
    // May come after the lookup, because an empty range throws here and so never enters the cache.
    check_extract_not_empty(msb, lsb);
    const DataType* t = get_bv_type(w);
    // Both ends are included: bits 7 down to 4 make 7 - 4 + 1 = 4 bits.
    const DataType* r = get_bv_type(msb - lsb + 1);
    const DataType* ft = intern_function_type({t, r});
    name_stream.str("");
    name_stream << "bvextract_" << msb << "_" << lsb << "_" << w;
    std::string text = name_stream.str();
    const Symbol* s = add_interpreted_symbol(text.c_str(), ft, SymbolTag::BV_EXTRACT);
    bv_extract_params[s] = key;
    bv_extract_symbol_cache[key] = s;
    return s;
}

const Term_* TermManager::make_bv_concat(const Term_* t1, const Term_* t2)
{
    // Both widths are needed, and each operand is tested on its own so that the error names the
    // one at fault.
    std::size_t w1 = bv_operand_width(t1, " is not a bit vector");
    std::size_t w2 = bv_operand_width(t2, " is not a bit vector");
    return apply_to(make_bv_concat_symbol(w1, w2), {t1, t2}, "make_bv_concat");
}

const Term_* TermManager::make_bv_extract(std::size_t msb, std::size_t lsb, const Term_* t)
{
    check_extract_not_empty(msb, lsb);
    std::size_t w = bv_operand_width(t, " is not a bit-vector");
    // Bits are counted from 0, so the highest bit of an 8-bit operand is 7 and msb = 8 is refused.
    // As lsb is at most msb here, it is in range too.
    if (msb >= w) {
        throw error("range too large in bv extraction. arg has width " + std::to_string(w) + ", but range is [" +
                    std::to_string(msb) + ":" + std::to_string(lsb) + "]");
    }
    return apply_to(make_bv_extract_symbol(msb, lsb, w), {t}, "make_bv_extract");
}

bool TermManager::is_bv_concat(const Symbol* s, std::size_t* w1, std::size_t* w2) const
{
    // The third stored number is the sum of the two widths, which a caller can work out, so it is
    // not handed out.
    return is_bv_symbol(s, bv_concat_params, w1, w2, nullptr);
}

bool TermManager::is_bv_extract(const Symbol* s, std::size_t* msb, std::size_t* lsb, std::size_t* w) const
{
    return is_bv_symbol(s, bv_extract_params, msb, lsb, w);
}

// Makes the constant for a value between 0 and 2^w - 1. Negative numbers are refused and not
// converted to two's complement; a caller who wants that must do it beforehand.
const Term_* TermManager::make_bv_number(const QNumber& value, std::size_t w)
{
    // Checked whatever the type-checking switch says: a numeral with a
    // negative, fractional or too wide value would be a wrong constant.
    if (!value.is_integral()) {
        throw error("can't make a bv number from a fractional number: " + value.to_str());
    }
    if (value.sign() < 0) {
        throw error("can't make a bv number from a negative number: " + value.to_str());
    }
    // Compares the bits needed with the bits available: 255 needs 8 and fits in 8, 256 needs 9 and
    // does not.
    if (value.bit_length() > w) {
        throw error("the number " + value.to_str() + " doesn't fit in " + std::to_string(w) + " bits");
    }
    name_stream.str("");
    // The width belongs to the name, so the value 5 is 5_8 in eight bits and 5_16 in sixteen, two
    // symbols of different types.
    name_stream << value << "_" << w;
    std::string name = name_stream.str();
    const Symbol* s = signature->get_symbol(name.c_str());
    const DataType* t = get_bv_type(w);
    if (s == nullptr) {
        s = signature->add_symbol(name.c_str(), t);
        numeral_values[s] = value;
    } else if (s->get_type() != t) {
        throw error("a symbol for " + name + " already exists, but it has the wrong type: " + s->get_type()->to_str());
    }
    return term_bank->make_term(s, nullptr);
}

} // namespace bron
