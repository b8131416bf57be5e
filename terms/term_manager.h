/*
 * Declares the factory through which an environment gets its types, symbols and terms, which live
 * in a universe, a signature and a bank held by one manager. A request typically goes from
 * parameters to a type, from the type to a symbol, and from the symbol and its arguments to a
 * term. Operators that depend on a width, a format or a pair of types form families: a forward map
 * leads from the parameters to the symbol, and outside the array operators a reverse map leads
 * back. Macro lists name the families and declare these maps. Pointers belong to one manager, so
 * terms of another have to be copied in.
 */
#ifndef BRON_TERMS_TERM_MANAGER_H
#define BRON_TERMS_TERM_MANAGER_H

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/exception.h"
#include "foundation/hashtable.h"
#include "foundation/bvnumber.h"
#include "foundation/ieee_float.h"
#include "foundation/qnumber.h"
#include "terms/data_type.h"
#include "terms/signature.h"
#include "terms/symbol.h"
#include "terms/symbol_tag.h"
#include "terms/term.h"
#include "terms/term_bank.h"
#include "terms/term_simplifier.h"

// The parametric operator families, in member order. Each family has a
// reverse map (symbol -> parameters) followed by a forward cache.
#define BRON_TM_BV_INDEX2_FAMILIES(X) X(bv_concat, params) X(bv_extract, params)
// Each entry becomes two members through the declaring macros at the end of the class: X(bv_not,
// widths) gives bv_not_widths, from symbol to width, and bv_not_symbol_cache, from width to
// symbol. The second argument is just the suffix of the reverse map's name.
#define BRON_TM_BV_WIDTH_FAMILIES(X)                                                            \
    X(bv_not, widths) X(bv_and, widths) X(bv_or, widths) X(bv_xor, widths) X(bv_ult, widths)    \
    X(bv_slt, widths) X(bv_ule, widths) X(bv_sle, widths) X(bv_comp, widths) X(bv_neg, widths) \
    X(bv_add, widths) X(bv_sub, widths) X(bv_mul, widths) X(bv_udiv, widths)                   \
    X(bv_sdiv, widths) X(bv_urem, widths) X(bv_srem, widths) X(bv_lshl, widths)                \
    X(bv_lshr, widths) X(bv_ashr, widths)
// Keyed by BVIndex1, since these operators carry an amount besides the operand width: a rotation
// by 1 and one by 2 over 8 bits are two symbols.
#define BRON_TM_BV_INDEX1_FAMILIES(X)                                                   \
    X(bv_rotate_left, params) X(bv_rotate_right, params) X(bv_zero_extend, params)       \
    X(bv_sign_extend, params)
// One argument per entry, because array operators get no reverse map: is_array_symbol is given a
// tag to go by instead.
#define BRON_TM_ARRAY_FAMILIES(X) X(array_read) X(array_write) X(array_const)
#define BRON_TM_FP_FORMAT_FAMILIES(X)                                                            \
    X(fp_equal, formats) X(fp_lt, formats) X(fp_le, formats) X(fp_neg, formats)                  \
    X(fp_add, formats) X(fp_sub, formats) X(fp_mul, formats) X(fp_div, formats)                  \
    X(fp_sqrt, formats) X(fp_abs, formats) X(fp_min, formats) X(fp_max, formats)                 \
    X(fp_isnan, formats) X(fp_isinf, formats) X(fp_iszero, formats) X(fp_issubnormal, formats)   \
    X(fp_isnormal, formats) X(fp_isneg, formats) X(fp_ispos, formats)
#define BRON_TM_FP_CAST_FAMILIES(X) X(fp_cast, params)
#define BRON_TM_FP_ROUND_FAMILIES(X) X(fp_round_to_int, params)
// These share the four-number key FPFormatCast, including the two ieeebv conversions, whose
// symbols are asked for with a format alone.
#define BRON_TM_FP_CONV_FAMILIES(X)                                                     \
    X(fp_to_bv, params) X(fp_from_ubv, params) X(fp_from_sbv, params)                    \
    X(fp_as_ieeebv, params) X(fp_from_ieeebv, params)
// Keyed by the width of the bit-vector side; the integer side has no parameter.
#define BRON_TM_INT_BV_FAMILIES(X) X(int_to_bv, widths) X(int_from_sbv, widths) X(int_from_ubv, widths)

namespace bron {

// The factory and owner of all terms, symbols and types of an environment.
class TermManager {
public:
    // The exception type thrown for refused requests. It takes a message and can also be extended
    // with <<, as the modulus check does.
    BRON_NESTED_ERROR(error);

    // The largest sorts the manager makes. Sort widths come from outside
    // input, and every later stage works on numbers of 2^width (bit-vector
    // values and domain sizes) or scales with 2^exponent-width (IEEE values as
    // exact numbers), so a width past these would exhaust memory or run for
    // hours instead of failing. 2^24 bits covers every bit-vector seen in
    // practice; an exponent of 24 bits (values up to 2^(2^23)) and a
    // significand of 2^22 bits are far above binary256 (19, 236) and well
    // inside what the IEEE float arithmetic handles.
    static constexpr std::size_t MAX_BV_WIDTH = std::size_t(1) << 24;
    // Both limits are inclusive, since check_fp_format refuses only values above them. The largest
    // format packs into 24 + 4194304 + 1 = 4194329 bits, well under the 16777216 allowed for a
    // bit-vector.
    static constexpr std::size_t MAX_FP_EXPONENT_WIDTH = 24;
    static constexpr std::size_t MAX_FP_MANTISSA_WIDTH = std::size_t(1) << 22;
    // The packed pattern of every floating-point sort is a bit-vector sort.
    static_assert(MAX_FP_EXPONENT_WIDTH + MAX_FP_MANTISSA_WIDTH + 1 <= MAX_BV_WIDTH,
                  "a floating-point sort must fit in a bit-vector sort");

    // Amount and operand width of a rotate or extend.
    struct BVIndex1 {
        std::size_t first;
        std::size_t second;
        bool operator==(const BVIndex1& o) const { return first == o.first && second == o.second; }
        struct Hash {
            std::uint64_t operator()(const BVIndex1& k) const
            {
                // Puts the amount into the upper 32 bits: amount 3 and width 8 give 3 * 2^32 + 8.
                // As long as both fit into 32 bits, no two keys share a value.
                return (static_cast<std::uint64_t>(k.first) << 32) + k.second;
            }
        };
    };
    // Concat: both widths and their sum; extract: msb, lsb, operand width.
    struct BVIndex2 {
        std::size_t first;
        std::size_t second;
        std::size_t third;
        bool operator==(const BVIndex2& o) const
        {
            return first == o.first && second == o.second && third == o.third;
        }
        struct Hash {
            std::uint64_t operator()(const BVIndex2& k) const
            {
                // The fields start at bits 40, 20 and 0, so msb 7, lsb 0 and width 8 give 7 * 2^40
                // + 8. From 2^20 on, a field reaches into the next one: (0, 1, 0) and (0, 0,
                // 1048576) hash alike, and operator== tells them apart.
                return (static_cast<std::uint64_t>(k.first) << 40) +
                       (static_cast<std::uint64_t>(k.second) << 20) + k.third;
            }
        };
    };
    // Index and element type of an array operator.
    struct ArrIndex {
        const DataType* first;
        const DataType* second;
        // Types are compared by address, as elsewhere in the manager.
        bool operator==(const ArrIndex& o) const { return first == o.first && second == o.second; }
        struct Hash {
            std::uint64_t operator()(const ArrIndex& k) const
            {
                // XOR ignores the order and gives 0 when both types are the same, so (Int, Real)
                // and (Real, Int) share a value. The ordered comparison in operator== keeps them
                // distinct keys.
                return reinterpret_cast<std::uintptr_t>(k.first) ^
                       reinterpret_cast<std::uintptr_t>(k.second);
            }
        };
    };
    // Four widths: two formats, or a format and a bit-vector width.
    struct FPFormatCast {
        // What each number means depends on the family, so the code that fills a key and the code
        // that reads it back must agree on the order.
        std::size_t first;
        std::size_t second;
        std::size_t third;
        std::size_t fourth;
        bool operator==(const FPFormatCast& o) const
        {
            return first == o.first && second == o.second && third == o.third &&
                   fourth == o.fourth;
        }
        struct Hash {
            std::uint64_t operator()(const FPFormatCast& k) const
            {
                // Packs each pair into 64 bits and adds the two: 8, 23, 11, 52 gives 19 * 2^32 +
                // 75. The sum is the same with the pairs swapped, so casts in opposite directions
                // share a value and rely on operator==.
                return ((static_cast<std::uint64_t>(k.first) << 32) | k.second) +
                       ((static_cast<std::uint64_t>(k.third) << 32) | k.fourth);
            }
        };
    };
    // The numeral cache is keyed by pointers to numbers, compared by value.
    struct NumberCache_hash_eq {
        // One struct serves as hash and as equality, told apart by the number of arguments. Both
        // look through the pointer, so equal numbers at different addresses find the same entry,
        // and a key's number must live unchanged as long as its entry.
        std::uint64_t operator()(const QNumber* q) const { return Hasher<QNumber>()(*q); }
        bool operator()(const QNumber* a, const QNumber* b) const { return *a == *b; }
    };

    TermManager();
    // Virtual because make_term is: an object of a class that overrides it may be deleted through
    // a TermManager pointer.
    virtual ~TermManager();
    // A copy would share the universe, signature and bank through raw pointers, and its maps would
    // lead to the other manager's symbols.
    TermManager(const TermManager&) = delete;
    TermManager& operator=(const TermManager&) = delete;

    // Construction.
    virtual const Term_* make_term(const Symbol* s, const std::vector<const Term_*>& args);
    // Not virtual, so an override of make_term can call it and get the same behaviour in every
    // class.
    const Term_* do_make_term(const Symbol* s, const std::vector<const Term_*>& args);
    void typecheck(const Symbol* s, const std::vector<const Term_*>& args);
    void typecheck(const Term_* t, const DataType* expected, const char* op) const;
    // t itself, or the type error of an operand of op that another manager made.
    const Term_* own_operand(const Term_* t, const char* op) const;
    const Term_* make_and(const Term_* a, const Term_* b);
    const Term_* make_or(const Term_* a, const Term_* b);
    const Term_* make_not(const Term_* a);
    const Term_* make_iff(const Term_* a, const Term_* b);
    const Term_* make_leq(const Term_* a, const Term_* b);
    const Term_* make_plus(const Term_* a, const Term_* b);
    const Term_* make_times(const Term_* a, const Term_* b);
    const Term_* make_floor(const Term_* a);
#if BRON_LINUX_BUILD
    // The rational quotient a / b, whatever the types of a and b; a divisor 0 is a valid term.
    const Term_* make_divide(const Term_* a, const Term_* b);
#endif
    const Term_* make_equal(const Term_* a, const Term_* b);
    const Term_* make_term_ite(const Term_* cond, const Term_* then_term, const Term_* else_term);
    // The modulus is part of the symbol and not an argument of the term, so it must be a known
    // number, whole and above zero.
    const Term_* make_int_modular_congruence(const QNumber& modulus, const Term_* a, const Term_* b);
    const Term_* make_constant(const Symbol* s);
    const Term_* make_uninterpreted_function(const Symbol* s, const std::vector<const Term_*>& args);
    const Term_* make_number(const QNumber& value);
    const Term_* make_fresh_variable(const DataType* type);
    std::string to_shallow_str_literal(const Term_* t) const;
    // Hands out the term made in the constructor. Since equal terms are one node, comparing a
    // term's address with this one is a full test for the term true.
    const Term_* make_true() const { return true_term; }
    const Term_* make_false() const { return false_term; }

    // Types.
    const DataType* get_bool_type() const { return bool_type; }
    const DataType* get_rational_type() const { return rat_type; }
    const DataType* get_integer_type() const { return int_type; }
    const DataType* get_bv_type(std::size_t w);
    // The type that stands for the number w inside a bit-vector type, not a bit-vector type
    // itself. It accepts 0, which get_bv_type refuses.
    const DataType* get_type_from_width(std::size_t w);
    // Takes the inner width type and throws for others; for a whole bit-vector type use
    // is_bv_type, which takes it apart first.
    std::size_t get_width_from_type(const DataType* w) const;
    // The widths may not exceed the two limits above, whatever the switches say; the minimum of 2
    // for each is dropped while typecheck_enabled is off.
    const DataType* get_fp_type(std::size_t e, std::size_t m);
    const DataType* get_fprounding_type() const { return fprounding_type; }
    const DataType* get_array_type(const DataType* index, const DataType* element);
    // Arguments may not be functions nor, while bool_args_forbidden is on, Bool; the result may be
    // Bool but not a function.
    const DataType* get_function_type(const std::vector<const DataType*>& args, const DataType* result);
    const DataType* get_compound_type(const std::vector<const DataType*>& components);
    // With lookup_only set, an unknown name gives null and nothing is declared. Otherwise it is
    // declared on the spot, unless it holds a NUL character, which throws.
    const DataType* get_simple_type(const std::string& name, bool lookup_only);
    // The sort standing for the position-th parameter of a sort definition: no
    // name reaches it, so it never meets a sort a text or a caller declares.
    const DataType* get_parameter_type(std::size_t position);
    bool is_function_type(const DataType* t, std::vector<const DataType*>* args_out,
                          const DataType** result_out) const;
    bool is_subtype(const DataType* a, const DataType* b) const;
    // Returns one of the two arguments, the one the other is a subtype of, and throws for
    // unrelated types instead of returning null.
    const DataType* get_supertype(const DataType* a, const DataType* b) const;
    // The return value alone doesn't say whether size_out was written: for a floating-point type
    // the answer is false and the size is still set.
    bool is_finite_domain_type(const DataType* t, QNumber* size_out) const;
    bool is_bv_type(const DataType* t, std::size_t* width_out) const;
    bool is_fp_type(const DataType* t, IEEEFloat::format* format_out) const;

    // Symbols.
    const Symbol* add_interpreted_symbol(const char* name, const DataType* type, SymbolTag::tag tag);
    // A caller's symbol: the one declared before under the name with that type,
    // else declared now, after moving a symbol the system made for itself off the name.
    const Symbol* make_symbol(const std::string& name, const DataType* type);
    // A symbol the system makes for itself, under the first free name of name, name_0, name_1, ...
    const Symbol* make_unique_symbol(const std::string& name, const DataType* type);
    // The system's own symbol of that name and type when there is one, else make_unique_symbol.
    const Symbol* make_system_symbol(const std::string& name, const DataType* type);
    // The system's own function of that name and type, one per manager: every
    // call gives the same symbol, also after a caller's declaration of the name
    // moved it off, so terms built at different times keep one meaning.
    const Symbol* make_system_function(const std::string& name, const DataType* type);
    // Whether s is the function that make_system_function gives for name.
    bool is_system_function(const Symbol* s, const std::string& name) const
    {
        // Asks for the name the function was requested under, not its present one, so a function
        // moved from f to f_0 still answers to f. The lookup creates nothing.
        auto it = system_function_cache.find(name);
        return it != system_function_cache.end() && it->second == s;
    }
    // Whether the system made s for itself (make_unique_symbol, fresh variables).
    bool is_system_symbol(const Symbol* s) const { return system_symbols.find(s) != system_symbols.end(); }
    // Throws for Bool, whose equality is the iff symbol. Another type gets its symbol at the first
    // request and the same one from then on.
    const Symbol* make_equality_symbol(const DataType* type);
    // The symbol takes a Bool condition and two branches of the given type, and gives that type
    // back. Bool as the branch type throws.
    const Symbol* make_term_ite_symbol(const DataType* type);
    const Symbol* make_int_modular_congruence_symbol(const QNumber& m);
    // type_out may be null when just the answer is wanted; the same holds for the outputs of
    // is_int_modular_congruence and is_number.
    bool is_term_ite(const Symbol* s, const DataType** type_out) const;
    bool is_int_modular_congruence(const Symbol* s, QNumber* m_out) const;
    bool is_interpreted(const Symbol* s) const;
    bool is_uninterpreted_function(const Symbol* s) const;
    // Leaves out what is_interpreted or is_variable accepts, so a walk that collects constants
    // skips numerals and the manager's own variables.
    bool is_constant(const Symbol* s) const;
    bool is_variable(const Symbol* s) const;
    bool is_equality(const Symbol* s) const;
    bool is_number(const Symbol* s, QNumber* value_out) const;
    // Gives the operation without its type: +_rat and +_int both have the tag PLUS. A symbol
    // without a registered tag gives UNKNOWN.
    SymbolTag::tag get_tag(const Symbol* s) const;
    bool is_fprounding_even(const Symbol* s) const { return s == fprounding_even_symbol; }
    bool is_fprounding_zero(const Symbol* s) const { return s == fprounding_zero_symbol; }
    bool is_fprounding_plus_inf(const Symbol* s) const { return s == fprounding_plus_inf_symbol; }
    bool is_fprounding_minus_inf(const Symbol* s) const { return s == fprounding_minus_inf_symbol; }
    /// The mode a rounding-mode constant stands for; false for any other symbol.
    bool fprounding_mode_of(const Symbol* s, IEEEFloat::rounding_mode* mode_out) const;
    // Finds system symbols as well as callers' ones; get_user_symbol filters them. Interpreted
    // names have to be given with their backquotes.
    const Symbol* get_symbol(const std::string& name) const { return signature->get_symbol(name.c_str()); }
    // The symbol a caller declared under the name: null when none, also when
    // the name belongs to a symbol the system made for itself.
    const Symbol* get_user_symbol(const std::string& name) const
    {
        const Symbol* s = get_symbol(name);
        return s == nullptr || is_system_symbol(s) ? nullptr : s;
    }

    // The standard symbols.
    const Symbol* get_true_symbol() const { return true_symbol; }
    const Symbol* get_false_symbol() const { return false_symbol; }
    const Symbol* get_and_symbol() const { return and_symbol; }
    const Symbol* get_or_symbol() const { return or_symbol; }
    const Symbol* get_not_symbol() const { return not_symbol; }
    const Symbol* get_iff_symbol() const { return iff_symbol; }
    // Real and Int have separate symbols, since a symbol has one fixed type. Code that treats both
    // alike can go by get_tag.
    const Symbol* get_rat_eq_symbol() const { return rat_eq_symbol; }
    const Symbol* get_rat_leq_symbol() const { return rat_leq_symbol; }
    const Symbol* get_rat_plus_symbol() const { return rat_plus_symbol; }
    const Symbol* get_rat_times_symbol() const { return rat_times_symbol; }
#if BRON_LINUX_BUILD
    // Declared only when BRON_LINUX_BUILD is set, so a use needs the same condition around it.
    const Symbol* get_rat_divide_symbol() const { return rat_divide_symbol; }
#endif
    const Symbol* get_int_eq_symbol() const { return int_eq_symbol; }
    const Symbol* get_int_leq_symbol() const { return int_leq_symbol; }
    const Symbol* get_int_plus_symbol() const { return int_plus_symbol; }
    const Symbol* get_int_times_symbol() const { return int_times_symbol; }
    // The one standard symbol that leads from Real to Int.
    const Symbol* get_floor_symbol() const { return floor_symbol; }
    const Symbol* get_fprounding_even() const { return fprounding_even_symbol; }
    const Symbol* get_fprounding_zero() const { return fprounding_zero_symbol; }
    const Symbol* get_fprounding_plus_inf() const { return fprounding_plus_inf_symbol; }
    const Symbol* get_fprounding_minus_inf() const { return fprounding_minus_inf_symbol; }

    // Bit-vector operators.
    const Term_* make_bv_number(const QNumber& value, std::size_t w);
    // The two maps must be those of one family, such as bv_not_widths and bv_not_symbol_cache: the
    // reverse map is what a test for that family goes by, and the forward one serves the next
    // request.
    const Symbol* make_bv_symbol(const char* name, SymbolTag::tag tag, std::size_t w, std::size_t arity,
                                 hsh::HashMap<const Symbol*, std::size_t>& reverse,
                                 hsh::HashMap<std::size_t, const Symbol*, hsh::hash<std::size_t>>& forward,
                                 const DataType* result);
    // For families with an amount, which stands before the width. Both are plain sizes, so a
    // swapped call compiles.
    const Symbol* make_bv_symbol(const char* name, SymbolTag::tag tag, std::size_t amount, std::size_t w,
                                 std::size_t arity, hsh::HashMap<const Symbol*, BVIndex1>& reverse,
                                 hsh::HashMap<BVIndex1, const Symbol*, BVIndex1::Hash>& forward,
                                 const DataType* result);
    // The reverse map passed in says which family is asked about, and its value type picks the
    // overload. The three outputs follow BVIndex2: for a concat of 8 and 4 bits the widths and
    // their sum, 8, 4 and 12.
    bool is_bv_symbol(const Symbol* s, const hsh::HashMap<const Symbol*, BVIndex2>& reverse, std::size_t* a,
                      std::size_t* b, std::size_t* c) const;
    bool is_bv_symbol(const Symbol* s, const hsh::HashMap<const Symbol*, BVIndex1>& reverse, std::size_t* amount,
                      std::size_t* w) const;
    bool is_bv_symbol(const Symbol* s, const hsh::HashMap<const Symbol*, std::size_t>& reverse, std::size_t* w) const;
    const Symbol* make_bv_concat_symbol(std::size_t w1, std::size_t w2);
    // Three plain sizes in the order msb, lsb, operand width; the compiler can't catch a mix-up.
    const Symbol* make_bv_extract_symbol(std::size_t msb, std::size_t lsb, std::size_t w);
    const Term_* make_bv_concat(const Term_* t1, const Term_* t2);
    const Term_* make_bv_extract(std::size_t msb, std::size_t lsb, const Term_* t);
    bool is_bv_concat(const Symbol* s, std::size_t* w1, std::size_t* w2) const;
    bool is_bv_extract(const Symbol* s, std::size_t* msb, std::size_t* lsb, std::size_t* w) const;
    // One symbol per operator and width, because a symbol's type is fixed: negating 8 bits and
    // negating 16 bits are different symbols with their own entries in the maps.
    const Symbol* make_bv_not_symbol(std::size_t w);
    const Symbol* make_bv_neg_symbol(std::size_t w);
    const Symbol* make_bv_and_symbol(std::size_t w);
    const Symbol* make_bv_or_symbol(std::size_t w);
    const Symbol* make_bv_xor_symbol(std::size_t w);
    // Less-than and less-or-equal exist in an unsigned and a signed form. No family has
    // greater-than, so callers swap the operands: a > b is b < a.
    const Symbol* make_bv_ult_symbol(std::size_t w);
    const Symbol* make_bv_slt_symbol(std::size_t w);
    const Symbol* make_bv_ule_symbol(std::size_t w);
    const Symbol* make_bv_sle_symbol(std::size_t w);
    const Symbol* make_bv_comp_symbol(std::size_t w);
    const Symbol* make_bv_add_symbol(std::size_t w);
    const Symbol* make_bv_sub_symbol(std::size_t w);
    const Symbol* make_bv_mul_symbol(std::size_t w);
    const Symbol* make_bv_udiv_symbol(std::size_t w);
    const Symbol* make_bv_sdiv_symbol(std::size_t w);
    const Symbol* make_bv_urem_symbol(std::size_t w);
    const Symbol* make_bv_srem_symbol(std::size_t w);
    const Symbol* make_bv_lshl_symbol(std::size_t w);
    const Symbol* make_bv_lshr_symbol(std::size_t w);
    const Symbol* make_bv_ashr_symbol(std::size_t w);
    // These take no width: it has to come from the types of the operands.
    const Term_* make_bv_not(const Term_* t);
    const Term_* make_bv_neg(const Term_* t);
    const Term_* make_bv_and(const Term_* t1, const Term_* t2);
    const Term_* make_bv_or(const Term_* t1, const Term_* t2);
    const Term_* make_bv_xor(const Term_* t1, const Term_* t2);
    const Term_* make_bv_ult(const Term_* t1, const Term_* t2);
    const Term_* make_bv_slt(const Term_* t1, const Term_* t2);
    const Term_* make_bv_ule(const Term_* t1, const Term_* t2);
    const Term_* make_bv_sle(const Term_* t1, const Term_* t2);
    const Term_* make_bv_comp(const Term_* t1, const Term_* t2);
    const Term_* make_bv_add(const Term_* t1, const Term_* t2);
    const Term_* make_bv_sub(const Term_* t1, const Term_* t2);
    const Term_* make_bv_mul(const Term_* t1, const Term_* t2);
    const Term_* make_bv_udiv(const Term_* t1, const Term_* t2);
    const Term_* make_bv_sdiv(const Term_* t1, const Term_* t2);
    const Term_* make_bv_urem(const Term_* t1, const Term_* t2);
    const Term_* make_bv_srem(const Term_* t1, const Term_* t2);
    const Term_* make_bv_lshl(const Term_* t1, const Term_* t2);
    const Term_* make_bv_lshr(const Term_* t1, const Term_* t2);
    const Term_* make_bv_ashr(const Term_* t1, const Term_* t2);
    // These go by the symbol alone and give back the width it was made for, so the caller need not
    // take its type apart.
    bool is_bv_not(const Symbol* s, std::size_t* w) const;
    bool is_bv_neg(const Symbol* s, std::size_t* w) const;
    bool is_bv_and(const Symbol* s, std::size_t* w) const;
    bool is_bv_or(const Symbol* s, std::size_t* w) const;
    bool is_bv_xor(const Symbol* s, std::size_t* w) const;
    bool is_bv_ult(const Symbol* s, std::size_t* w) const;
    bool is_bv_slt(const Symbol* s, std::size_t* w) const;
    bool is_bv_ule(const Symbol* s, std::size_t* w) const;
    bool is_bv_sle(const Symbol* s, std::size_t* w) const;
    bool is_bv_comp(const Symbol* s, std::size_t* w) const;
    bool is_bv_add(const Symbol* s, std::size_t* w) const;
    bool is_bv_sub(const Symbol* s, std::size_t* w) const;
    bool is_bv_mul(const Symbol* s, std::size_t* w) const;
    bool is_bv_udiv(const Symbol* s, std::size_t* w) const;
    bool is_bv_sdiv(const Symbol* s, std::size_t* w) const;
    bool is_bv_urem(const Symbol* s, std::size_t* w) const;
    bool is_bv_srem(const Symbol* s, std::size_t* w) const;
    bool is_bv_lshl(const Symbol* s, std::size_t* w) const;
    bool is_bv_lshr(const Symbol* s, std::size_t* w) const;
    bool is_bv_ashr(const Symbol* s, std::size_t* w) const;
    const Symbol* make_bv_rotate_left_symbol(std::size_t amount, std::size_t w);
    // The amount is fixed in the symbol and is not a term, so a rotation by a variable amount
    // cannot be written with this operator.
    const Term_* make_bv_rotate_left(std::size_t amount, const Term_* t);
    bool is_bv_rotate_left(const Symbol* s, std::size_t* amount, std::size_t* w) const;
    const Symbol* make_bv_rotate_right_symbol(std::size_t amount, std::size_t w);
    const Term_* make_bv_rotate_right(std::size_t amount, const Term_* t);
    bool is_bv_rotate_right(const Symbol* s, std::size_t* amount, std::size_t* w) const;
    // w is the width of the operand, before the extension.
    const Symbol* make_bv_zero_extend_symbol(std::size_t amount, std::size_t w);
    const Term_* make_bv_zero_extend(std::size_t amount, const Term_* t);
    bool is_bv_zero_extend(const Symbol* s, std::size_t* amount, std::size_t* w) const;
    const Symbol* make_bv_sign_extend_symbol(std::size_t amount, std::size_t w);
    const Term_* make_bv_sign_extend(std::size_t amount, const Term_* t);
    bool is_bv_sign_extend(const Symbol* s, std::size_t* amount, std::size_t* w) const;

    // Array operators.
    const Symbol* make_array_read_symbol(const DataType* index, const DataType* element);
    const Symbol* make_array_write_symbol(const DataType* index, const DataType* element);
    const Symbol* make_array_const_symbol(const DataType* index, const DataType* element);
    const Term_* make_array_read(const Term_* a, const Term_* i);
    const Term_* make_array_write(const Term_* a, const Term_* i, const Term_* v);
    // Needs the whole array type, since v shows the element type but not the index type.
    const Term_* make_array_const(const DataType* array, const Term_* v);
    bool is_array_read(const Symbol* s, const DataType** index, const DataType** element) const;
    bool is_array_write(const Symbol* s, const DataType** index, const DataType** element) const;
    bool is_array_const(const Symbol* s, const DataType** index, const DataType** element) const;
    bool is_array_type(const DataType* t, const DataType** index, const DataType** element) const;

    // Floating-point and conversion operators.
    const Symbol* make_fprounding_even_symbol() const { return fprounding_even_symbol; }
    // Creates nothing: the four symbols exist since construction, which is why these methods can
    // be const.
    const Symbol* make_fprounding_zero_symbol() const { return fprounding_zero_symbol; }
    const Symbol* make_fprounding_plus_inf_symbol() const { return fprounding_plus_inf_symbol; }
    const Symbol* make_fprounding_minus_inf_symbol() const { return fprounding_minus_inf_symbol; }
    const Term_* make_fprounding_even();
    const Term_* make_fprounding_zero();
    const Term_* make_fprounding_plus_inf();
    const Term_* make_fprounding_minus_inf();
    /// The rounding-mode constant of a mode.
    const Term_* make_fprounding(IEEEFloat::rounding_mode mode);
    // e and s together are the format that keys the family's maps, so the first request for a new
    // format adds a symbol.
    const Symbol* make_fp_equal_symbol(std::size_t e, std::size_t s);
    const Symbol* make_fp_lt_symbol(std::size_t e, std::size_t s);
    const Symbol* make_fp_le_symbol(std::size_t e, std::size_t s);
    const Symbol* make_fp_neg_symbol(std::size_t e, std::size_t s);
    const Symbol* make_fp_add_symbol(std::size_t e, std::size_t s);
    const Symbol* make_fp_sub_symbol(std::size_t e, std::size_t s);
    const Symbol* make_fp_mul_symbol(std::size_t e, std::size_t s);
    const Symbol* make_fp_div_symbol(std::size_t e, std::size_t s);
    const Symbol* make_fp_sqrt_symbol(std::size_t e, std::size_t s);
    const Symbol* make_fp_abs_symbol(std::size_t e, std::size_t s);
    const Symbol* make_fp_min_symbol(std::size_t e, std::size_t s);
    const Symbol* make_fp_max_symbol(std::size_t e, std::size_t s);
    const Symbol* make_fp_round_to_int_symbol(std::size_t e, std::size_t s);
    const Symbol* make_fp_as_ieeebv_symbol(std::size_t e, std::size_t s);
    const Symbol* make_fp_isnan_symbol(std::size_t e, std::size_t s);
    const Symbol* make_fp_isinf_symbol(std::size_t e, std::size_t s);
    const Symbol* make_fp_iszero_symbol(std::size_t e, std::size_t s);
    const Symbol* make_fp_issubnormal_symbol(std::size_t e, std::size_t s);
    const Symbol* make_fp_isnormal_symbol(std::size_t e, std::size_t s);
    const Symbol* make_fp_isneg_symbol(std::size_t e, std::size_t s);
    const Symbol* make_fp_ispos_symbol(std::size_t e, std::size_t s);
    const Symbol* make_fp_from_ieeebv_symbol(std::size_t e, std::size_t s);
    // Two formats side by side, with one symbol per ordered pair: (8, 23, 11, 52) and (11, 52, 8,
    // 23) are different symbols.
    const Symbol* make_fp_cast_symbol(std::size_t e1, std::size_t s1, std::size_t e2, std::size_t s2);
    const Symbol* make_fp_from_sbv_symbol(std::size_t w, std::size_t e, std::size_t s);
    const Symbol* make_fp_from_ubv_symbol(std::size_t w, std::size_t e, std::size_t s);
    // The width is last here but first in the two methods above that convert from a bit-vector.
    // Mixing the orders up compiles, as the arguments are all sizes.
    const Symbol* make_fp_to_bv_symbol(std::size_t e, std::size_t s, std::size_t w);
    const Symbol* make_int_to_bv_symbol(std::size_t w);
    const Symbol* make_int_from_sbv_symbol(std::size_t w);
    const Symbol* make_int_from_ubv_symbol(std::size_t w);
    // A symbol family of its own, separate from the equality that make_equality_symbol gives for
    // the same type.
    const Term_* make_fp_equal(const Term_* a, const Term_* b);
    const Term_* make_fp_lt(const Term_* a, const Term_* b);
    const Term_* make_fp_le(const Term_* a, const Term_* b);
    const Term_* make_fp_min(const Term_* a, const Term_* b);
    const Term_* make_fp_max(const Term_* a, const Term_* b);
    // Operations whose exact result may not fit the format take the rounding-mode term first.
    // Minimum, maximum, negation and absolute value pick or alter an operand without rounding and
    // take none.
    const Term_* make_fp_add(const Term_* rm, const Term_* a, const Term_* b);
    const Term_* make_fp_sub(const Term_* rm, const Term_* a, const Term_* b);
    const Term_* make_fp_mul(const Term_* rm, const Term_* a, const Term_* b);
    const Term_* make_fp_div(const Term_* rm, const Term_* a, const Term_* b);
    const Term_* make_fp_sqrt(const Term_* rm, const Term_* a);
    const Term_* make_fp_round_to_int(const Term_* rm, const Term_* a);
    const Term_* make_fp_neg(const Term_* a);
    const Term_* make_fp_abs(const Term_* a);
    const Term_* make_fp_as_ieeebv(const Term_* a);
    const Term_* make_fp_isnan(const Term_* a);
    const Term_* make_fp_isinf(const Term_* a);
    const Term_* make_fp_iszero(const Term_* a);
    const Term_* make_fp_issubnormal(const Term_* a);
    const Term_* make_fp_isnormal(const Term_* a);
    const Term_* make_fp_isneg(const Term_* a);
    const Term_* make_fp_ispos(const Term_* a);
    // e and s describe the format to convert to; the present one comes with the type of a.
    const Term_* make_fp_cast(std::size_t e, std::size_t s, const Term_* rm, const Term_* a);
    const Term_* make_fp_to_bv(std::size_t w, const Term_* rm, const Term_* a);
    const Term_* make_fp_from_sbv(std::size_t e, std::size_t s, const Term_* rm, const Term_* v);
    const Term_* make_fp_from_ubv(std::size_t e, std::size_t s, const Term_* rm, const Term_* v);
    // No rounding mode, unlike the conversions from numbers: the bits of v are taken as a packed
    // pattern, which for format (8, 23) has 1 + 8 + 23 = 32 bits.
    const Term_* make_fp_from_ieeebv(std::size_t e, std::size_t s, const Term_* v);
    const Term_* make_int_from_sbv(const Term_* v);
    const Term_* make_int_from_ubv(const Term_* v);
    // The width must be given, because the type Int carries none; the way back reads it from the
    // operand.
    const Term_* make_int_to_bv(std::size_t w, const Term_* n);
    bool is_fp_equal(const Symbol* sym, std::size_t* e, std::size_t* s) const;
    bool is_fp_lt(const Symbol* sym, std::size_t* e, std::size_t* s) const;
    bool is_fp_le(const Symbol* sym, std::size_t* e, std::size_t* s) const;
    bool is_fp_neg(const Symbol* sym, std::size_t* e, std::size_t* s) const;
    bool is_fp_add(const Symbol* sym, std::size_t* e, std::size_t* s) const;
    bool is_fp_sub(const Symbol* sym, std::size_t* e, std::size_t* s) const;
    bool is_fp_mul(const Symbol* sym, std::size_t* e, std::size_t* s) const;
    bool is_fp_div(const Symbol* sym, std::size_t* e, std::size_t* s) const;
    bool is_fp_sqrt(const Symbol* sym, std::size_t* e, std::size_t* s) const;
    bool is_fp_abs(const Symbol* sym, std::size_t* e, std::size_t* s) const;
    bool is_fp_min(const Symbol* sym, std::size_t* e, std::size_t* s) const;
    bool is_fp_max(const Symbol* sym, std::size_t* e, std::size_t* s) const;
    bool is_fp_round_to_int(const Symbol* sym, std::size_t* e, std::size_t* s) const;
    bool is_fp_as_ieeebv(const Symbol* sym, std::size_t* e, std::size_t* s) const;
    bool is_fp_isnan(const Symbol* sym, std::size_t* e, std::size_t* s) const;
    bool is_fp_isinf(const Symbol* sym, std::size_t* e, std::size_t* s) const;
    bool is_fp_iszero(const Symbol* sym, std::size_t* e, std::size_t* s) const;
    bool is_fp_issubnormal(const Symbol* sym, std::size_t* e, std::size_t* s) const;
    bool is_fp_isnormal(const Symbol* sym, std::size_t* e, std::size_t* s) const;
    bool is_fp_isneg(const Symbol* sym, std::size_t* e, std::size_t* s) const;
    bool is_fp_ispos(const Symbol* sym, std::size_t* e, std::size_t* s) const;
    bool is_fp_from_ieeebv(const Symbol* sym, std::size_t* e, std::size_t* s) const;
    bool is_fp_cast(const Symbol* sym, std::size_t* e1, std::size_t* s1, std::size_t* e2, std::size_t* s2) const;
    bool is_fp_from_sbv(const Symbol* sym, std::size_t* w, std::size_t* e, std::size_t* s) const;
    bool is_fp_from_ubv(const Symbol* sym, std::size_t* w, std::size_t* e, std::size_t* s) const;
    bool is_fp_to_bv(const Symbol* sym, std::size_t* e, std::size_t* s, std::size_t* w) const;
    bool is_int_to_bv(const Symbol* s, std::size_t* w) const;
    bool is_int_from_sbv(const Symbol* s, std::size_t* w) const;
    bool is_int_from_ubv(const Symbol* s, std::size_t* w) const;
    const Term_* make_fp_bits_number(const QNumber& bits, std::size_t e, std::size_t s);
    // Takes a rounding mode because a rational such as 1/3 has no exact binary value.
    const Term_* make_fp_rat_number(const QNumber& value, std::size_t e, std::size_t s, const Term_* rm);
    const Term_* make_fp_plus_inf(std::size_t e, std::size_t s);
    const Term_* make_fp_minus_inf(std::size_t e, std::size_t s);
    const Term_* make_fp_nan(std::size_t e, std::size_t s);

    // Substitution and copying.
    const Term_* substitute(const Term_* t, const std::vector<const Term_*>& from,
                            const std::vector<const Term_*>& to,
                            hsh::HashMap<const Term_*, const Term_*>& cache, std::vector<bool>& marks);
    const Term_* substitute(const Term_* t, hsh::HashMap<const Term_*, const Term_*>& cache,
                            std::vector<bool>& marks, bool check);
    const Term_* substitute(const Term_* t, const std::vector<const Term_*>& from,
                            const std::vector<const Term_*>& to);
    const Term_* copy_term_with_subst(const TermManager* src, const Term_* t,
                                      const hsh::HashMap<const Term_*, const Term_*>& subst);
    // A term of src can't be used directly: its node, symbol and id belong to the bank and
    // signature of src, and the same id may mean another term in this manager.
    const Term_* copy_term(const TermManager* src, const Term_* t);
    void copy_terms(const TermManager* src, const std::vector<const Term_*>& terms,
                    std::vector<const Term_*>& out, bool use_manager_marks);
    void copy_symbols(const TermManager* src, const std::vector<const Symbol*>& symbols,
                      std::vector<const Symbol*>& out);
    void copy_types(const TermManager* src, const std::vector<const DataType*>& types,
                    std::vector<const DataType*>& out);

    // Lifetime.
    void gc(const std::vector<const Term_*>& terms, const std::vector<const Symbol*>& symbols,
            const std::vector<const DataType*>& types);
    void free_symbol(const Symbol* s);
    void free_type(const DataType* t);
    const Term_* debug_get_term(std::uint64_t id) const;

    // The shared marks (two bits per term id) that walks over this manager's
    // terms borrow; every walk leaves them clear. One walk uses them at a
    // time: a walk nested in another brings marks of its own.
    std::vector<bool>& get_scratch_marks() { return scratch_marks; }
    // Sets just the flag. The simplifier pointer is separate and starts as null.
    void set_simplification(bool on) { simplification_enabled = on; }

    // Read-only access: make_term and remove_unseen of the bank are not const, so terms can't be
    // added or dropped this way.
    const TermBank* get_term_bank() const { return term_bank; }
    const Signature* get_signature() const { return signature; }
    const TypeUniverse* get_type_universe() const { return type_universe; }

    // Switches that components save, change and restore around their work.
    bool typecheck_enabled;
    bool simplification_enabled;
    // Read at the moment a type is built, so types made with Bool arguments while it was off stay
    // in use after it is switched on again.
    bool bool_args_forbidden;
    TermSimplifier* simplifier;

private:
    class TermCopyCallback;
    class MarksLease;


    void initialize_standard_signature();
    const Term_* apply_to(const Symbol* s, std::initializer_list<const Term_*> args, const char* op);
    const DataType* intern_function_type(std::initializer_list<const DataType*> components);
    static void check_user_symbol_name(const std::string& name);
    std::string free_name_like(const std::string& name);
    void move_system_symbol_off(const std::string& name);
    // Appends to name_stream without emptying it, so the caller can write a prefix such as =_
    // first.
    void write_type_abbrev(const DataType* t);
    bool is_builtin_simple_type(const DataType* t) const;
    std::size_t bv_operand_width(const Term_* t, const char* tail) const;
    void check_fp_format(std::size_t e, std::size_t m) const;
    IEEEFloat::format fp_operand_format(const Term_* t) const;
    // The forward map comes first here, the reverse map first in make_bv_symbol. Their types
    // differ, so a swap doesn't compile.
    const Symbol* make_fp_symbol(const char* name, SymbolTag::tag tag, int shape,
                                 hsh::HashMap<IEEEFloat::format, const Symbol*, Hasher<IEEEFloat::format>>& forward,
                                 hsh::HashMap<const Symbol*, IEEEFloat::format>& reverse, std::size_t e, std::size_t s);
    const Symbol* make_fp_is_symbol(const char* name, SymbolTag::tag tag,
                                    hsh::HashMap<IEEEFloat::format, const Symbol*, Hasher<IEEEFloat::format>>& forward,
                                    hsh::HashMap<const Symbol*, IEEEFloat::format>& reverse, std::size_t e, std::size_t s);
    const Symbol* make_fp_family_symbol(const char* name, SymbolTag::tag tag, std::initializer_list<const DataType*> sig,
                                        hsh::HashMap<IEEEFloat::format, const Symbol*, Hasher<IEEEFloat::format>>& forward,
                                        hsh::HashMap<const Symbol*, IEEEFloat::format>& reverse, std::size_t e,
                                        std::size_t s);
    const Symbol* make_fp_cast_family_symbol(const FPFormatCast& key, SymbolTag::tag tag,
                                             std::initializer_list<const DataType*> sig,
                                             hsh::HashMap<FPFormatCast, const Symbol*, FPFormatCast::Hash>& forward,
                                             hsh::HashMap<const Symbol*, FPFormatCast>& reverse);
    const Symbol* make_fp_from_bv_symbol(const char* name, SymbolTag::tag tag, std::size_t w, std::size_t e,
                                         std::size_t s,
                                         hsh::HashMap<FPFormatCast, const Symbol*, FPFormatCast::Hash>& forward,
                                         hsh::HashMap<const Symbol*, FPFormatCast>& reverse);
    const Symbol* declare_bv_family_symbol(SymbolTag::tag tag, std::size_t w, std::size_t arity,
                                           const DataType* result);
    static bool is_fp_symbol(const hsh::HashMap<const Symbol*, IEEEFloat::format>& reverse, const Symbol* sym,
                             std::size_t* e, std::size_t* s);
    const Symbol* make_array_symbol(const DataType* index, const DataType* element, const char* base,
                                    SymbolTag::tag tag,
                                    hsh::HashMap<ArrIndex, const Symbol*, ArrIndex::Hash>& cache);
    bool is_array_symbol(const Symbol* sym, SymbolTag::tag tag, const DataType** index,
                         const DataType** element) const;
    // members and cache must belong together: equality_symbols with equality_symbol_cache, or the
    // two ite ones. The set answers is_equality and is_term_ite, and the cache serves repeated
    // requests.
    const Symbol* make_typed_family_symbol(const DataType* type, const char* prefix, const char* bool_error,
                                           hsh::HashSet<const Symbol*>& members,
                                           hsh::HashMap<const DataType*, const Symbol*>& cache, SymbolTag::tag tag);

    TypeUniverse* type_universe;
    Signature* signature;
    TermBank* term_bank;
    // Set by initialize_standard_signature and not by the constructor's initializer list, so the
    // type members hold no usable value before it runs.
    const DataType* bool_type;
    const DataType* rat_type;
    const DataType* int_type;
    // Not a sort by itself but the first component of the array types; bv_type and fp_type play
    // the same part for theirs.
    const DataType* array_type;
    const DataType* bv_type;
    const DataType* fprounding_type;
    const DataType* fp_type;
    // This map and the next are filled together and must stay inverse: the first gives one type
    // per width, the second lets is_bv_type read a width without parsing a name.
    hsh::HashMap<std::size_t, const DataType*> width_types;
    hsh::HashMap<const DataType*, std::size_t> type_widths;
    hsh::HashMap<IEEEFloat::format, const DataType*, Hasher<IEEEFloat::format>> format_types;
    hsh::HashMap<const DataType*, IEEEFloat::format> type_formats;
    // Holds the sorts made by name through get_simple_type. The built-in ones are not entered at
    // set-up, so looking up Int finds nothing unless that name was declared.
    hsh::HashMap<std::string, const DataType*> simple_types;
    hsh::HashMap<std::size_t, const DataType*> parameter_types;
    // The keys are symbol addresses, as in the reverse maps of the families. An entry that
    // outlived its symbol would answer for whatever symbol took over the address.
    hsh::HashMap<const Symbol*, SymbolTag::tag> symbol_tags;
    const Symbol* true_symbol;
    const Symbol* false_symbol;
    const Symbol* and_symbol;
    const Symbol* or_symbol;
    const Symbol* not_symbol;
    const Symbol* iff_symbol;
    const Symbol* rat_eq_symbol;
    const Symbol* rat_leq_symbol;
    const Symbol* rat_plus_symbol;
    const Symbol* rat_times_symbol;
#if BRON_LINUX_BUILD
    const Symbol* rat_divide_symbol;
#endif
    const Symbol* int_eq_symbol;
    const Symbol* int_leq_symbol;
    const Symbol* int_plus_symbol;
    const Symbol* int_times_symbol;
    const Symbol* floor_symbol;
    // Held as bare pointers, so a collection that dropped these two nodes would leave make_true
    // and make_false with dangling ones.
    const Term_* true_term;
    const Term_* false_term;
    // Symbols the system made for itself: a caller's declaration of one's name moves it off.
    hsh::HashSet<const Symbol*> system_symbols;
    // One entry per requested name; a request with another type replaces it.
    hsh::HashMap<std::string, const Symbol*> system_function_cache;
    hsh::HashSet<const Symbol*> equality_symbols;
    hsh::HashMap<const DataType*, const Symbol*> equality_symbol_cache;
    hsh::HashSet<const Symbol*> ite_symbols;
    hsh::HashMap<const DataType*, const Symbol*> ite_symbol_cache;
    // A numeral's name has no mark of its own, so this map is what separates numerals from
    // constants.
    hsh::HashMap<const Symbol*, QNumber> numeral_values;
    hsh::HashMap<const QNumber*, const Term_*, NumberCache_hash_eq, NumberCache_hash_eq> number_cache;
    hsh::HashMap<QNumber, const Symbol*, Hasher<QNumber>> congruence_symbol_cache;
    hsh::HashMap<const Symbol*, QNumber> congruence_moduli;

// For bv_concat this declares bv_concat_params, from symbol to BVIndex2, and
// bv_concat_symbol_cache, from BVIndex2 to symbol. K is the parameter type and H its hash.
#define BRON_TM_DECLARE_FAMILY(name, rev, K, H)         \
    hsh::HashMap<const Symbol*, K> name##_##rev;        \
    hsh::HashMap<K, const Symbol*, H> name##_symbol_cache;
#define BRON_TM_DECLARE_INDEX2(name, rev) BRON_TM_DECLARE_FAMILY(name, rev, BVIndex2, BVIndex2::Hash)
#define BRON_TM_DECLARE_WIDTH(name, rev) \
    BRON_TM_DECLARE_FAMILY(name, rev, std::size_t, hsh::hash<std::size_t>)
#define BRON_TM_DECLARE_INDEX1(name, rev) BRON_TM_DECLARE_FAMILY(name, rev, BVIndex1, BVIndex1::Hash)
#define BRON_TM_DECLARE_ARRAY(name) hsh::HashMap<ArrIndex, const Symbol*, ArrIndex::Hash> name##_symbol_cache;
#define BRON_TM_DECLARE_FORMAT(name, rev) \
    BRON_TM_DECLARE_FAMILY(name, rev, IEEEFloat::format, Hasher<IEEEFloat::format>)
#define BRON_TM_DECLARE_CAST(name, rev) \
    BRON_TM_DECLARE_FAMILY(name, rev, FPFormatCast, FPFormatCast::Hash)

    // Expands the lists into members. A new operator needs just an entry in the list whose key
    // type fits, and gets its maps here.
    BRON_TM_BV_INDEX2_FAMILIES(BRON_TM_DECLARE_INDEX2)
    BRON_TM_BV_WIDTH_FAMILIES(BRON_TM_DECLARE_WIDTH)
    BRON_TM_BV_INDEX1_FAMILIES(BRON_TM_DECLARE_INDEX1)
    BRON_TM_ARRAY_FAMILIES(BRON_TM_DECLARE_ARRAY)
    const Symbol* fprounding_even_symbol;
    const Symbol* fprounding_zero_symbol;
    const Symbol* fprounding_plus_inf_symbol;
    const Symbol* fprounding_minus_inf_symbol;
    BRON_TM_FP_FORMAT_FAMILIES(BRON_TM_DECLARE_FORMAT)
    BRON_TM_FP_CAST_FAMILIES(BRON_TM_DECLARE_CAST)
    BRON_TM_FP_ROUND_FAMILIES(BRON_TM_DECLARE_FORMAT)
    BRON_TM_FP_CONV_FAMILIES(BRON_TM_DECLARE_CAST)
    BRON_TM_INT_BV_FAMILIES(BRON_TM_DECLARE_WIDTH)

#undef BRON_TM_DECLARE_FAMILY
#undef BRON_TM_DECLARE_INDEX2
#undef BRON_TM_DECLARE_WIDTH
#undef BRON_TM_DECLARE_INDEX1
#undef BRON_TM_DECLARE_ARRAY
#undef BRON_TM_DECLARE_FORMAT
#undef BRON_TM_DECLARE_CAST

    std::vector<const DataType*> type_buffer;
    std::vector<const Term_*> arg_buffer;
    // Not owned: the pointer must lead to text that outlives its use, such as a string literal.
    const char* op_name;
    // Shared by the methods that build names. A call to another such method replaces the text, so
    // a name still needed has to be copied out first.
    std::ostringstream name_stream;
    std::uint32_t fresh_var_counter;
    std::vector<bool> scratch_marks;
    // The marks of the walks running now, innermost last.
    std::vector<const std::vector<bool>*> marks_in_use;
};

} // namespace bron

#endif
