// Floating-point terms as bit-vector terms of a second, private manager:
// IEEE-754 interchange layout, one canonical NaN, exact rounding. The FP
// solvers that bit-blast hand every atom and interface term to one encoder.
#ifndef BRON_THEORIES_FP_FP_ENCODER_H
#define BRON_THEORIES_FP_FP_ENCODER_H

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/configuration.h"
#include "foundation/exception.h"
#include "foundation/hashtable.h"
#include "foundation/ieee_float.h"
#include "foundation/logger.h"
#include "foundation/termination_test.h"
#include "terms/symbol_tag.h"
#include "terms/term.h"
#include "terms/term_manager.h"

namespace bron {
namespace fp {

class FpBvEncoder {
public:
    BRON_NESTED_ERROR(error);

    // The comparison built by enc_fp_comparison.
    enum FpComp { FP_LT = 0, FP_LE = 1, FP_EQUAL = 2 };

    // Encodes terms of fp_manager into terms of bv_manager; config may be null.
    FpBvEncoder(TermManager* fp_manager, TermManager* bv_manager, Configuration::Theory::Fp* config);
    ~FpBvEncoder();
    FpBvEncoder(const FpBvEncoder&) = delete;
    FpBvEncoder& operator=(const FpBvEncoder&) = delete;

    // Uses the given logger (not owned) from now on.
    void set_logger(Logger* logger);
    // Stores the test; encoding one term is short and never polls it.
    void set_termination_test(TerminationTest const* test) { termination_test = test; }
    // Switches the naming of intermediates (debug_track_term) on or off.
    void set_debug_flag(bool on) { debug_flag = on; }

    // The encoding of t; side receives exactly the side constraints this call made.
    const Term_* get_bv_encoding(const Term_* t, std::vector<const Term_*>* side);
    // The cached encoding of t, or null.
    const Term_* get_cached(const Term_* t) const;
    // The cached encoding of t, or for a numeral its bit pattern (a numeral
    // met only as an argument of an application is never encoded); else null.
    const Term_* get_cached_or_numeral(const Term_* t);
    // Drops cache entries newest first, down to and including the newest entry of t.
    void retract_upto(const Term_* t);
    // The length of the cache's trail, for retract_to.
    std::size_t trail_mark() const { return trail.size(); }
    // Drops cache entries newest first until the trail has `mark` entries.
    void retract_to(std::size_t mark);
    // The bit-vector input terms given fresh variables since the last call; false when none.
    bool get_new_bv_terms(std::vector<const Term_*>& out);
    // Checked builds stop unless `encoded` (of bv) is the floating-point
    // numeral `numeral` (of fp) round-tripped through IEEEFloat: a bit-vector
    // numeral of width 1 + e + s with the same pattern, the one canonical NaN
    // for a NaN (bit equality is SMT-LIB equality only so).
    static void check_constant(TermManager* fp, const Term_* numeral, TermManager* bv, const Term_* encoded);

private:
    typedef const Term_* (FpBvEncoder::*Handler)(const Term_*);
    typedef IEEEFloat::format Format;

    // Driver and leaves.
    void encode_one(const Term_* u);
    const Term_* encode_constant(const Term_* u);
    const Term_* encode_number(const Term_* u);
    const Term_* encode_bv_constant(const Term_* u);
    const Term_* encode_rounding(const Term_* u);
    const Term_* fresh_constant(const char* prefix, int& counter, const DataType* type);
    const Term_* enc_make_term_ite(const Term_* c, const Term_* a, const Term_* b);
    const Term_* enc_make_term_cond(const std::vector<const Term_*>& conds, const std::vector<const Term_*>& values);
    void debug_track_term(const Term_* x, const char* name);
    const Term_* arg(const Term_* t, std::size_t i) const;
    Format format_of(const Term_* t) const;

    // Binary digits of n, at least 1.
    static std::size_t digits(std::size_t n);
    // Exponent width of products and quotients.
    static std::size_t work_exp_width(const Format& f);

    // Word-level builders over the BV manager.
    std::size_t width(const Term_* t) const;
    const Term_* num(const QNumber& v, std::size_t w);
    const Term_* num(long v, std::size_t w) { return num(QNumber(v), w); }
    const Term_* ext(std::size_t msb, std::size_t lsb, const Term_* t);
    const Term_* cat(const Term_* hi, const Term_* lo);
    const Term_* zext(const Term_* t, std::size_t k);
    const Term_* sext(const Term_* t, std::size_t k);
    const Term_* resize(const Term_* t, std::size_t w);
    const Term_* bnot(const Term_* t);
    const Term_* band(const Term_* a, const Term_* b);
    const Term_* bor(const Term_* a, const Term_* b);
    const Term_* add(const Term_* a, const Term_* b);
    const Term_* sub(const Term_* a, const Term_* b);
    const Term_* eqb(const Term_* a, const Term_* b);
    const Term_* is_zero_bits(const Term_* t);
    const Term_* bit(const Term_* b);
    const Term_* to_bit(const Term_* c);
    const Term_* mux(const Term_* c, const Term_* a, const Term_* b);
    const Term_* by_mode(const Term_* rm, const Term_* v0, const Term_* v1, const Term_* v2, const Term_* v3);
    const Term_* nan_bits(const Format& f);

    // An encoded operand taken apart (1-bit flags, unbiased e-bit exponent,
    // significand with its hidden bit).
    struct Unpacked {
        const Term_* sign;
        const Term_* exp;
        const Term_* mant;
        const Term_* nan;
        const Term_* inf;
        const Term_* zero;
    };

    // Unpacking, normalisation, rounding and packing.
    Unpacked unpack(const Term_* x, const Format& f);
    const Term_* sign_of(const Term_* x, const Format& f);
    const Term_* mant_of(const Term_* x, const Format& f);
    const Term_* zero_of(const Term_* x, const Format& f);
    const Term_* enc_get_exponent(const Term_* x, const Format& f, bool unbiased);
    const Term_* enc_is_nan(const Term_* x, const Format& f);
    const Term_* enc_is_inf(const Term_* x, const Format& f);
    void enc_normalization_shift(const Format& f, const Term_*& exp, const Term_*& mant, std::size_t limit,
                                 bool extend);
    void enc_normalization_shift_const(const Term_*& exp, const Term_*& mant, std::size_t limit);
    void enc_normalization_shift_linear(const Term_*& exp, const Term_*& mant, std::size_t limit);
    void enc_normalization_shift_log(const Term_*& exp, const Term_*& mant);
    void enc_denormalization_shift(const Format& f, const Term_*& exp, const Term_*& mant);
    void enc_round_mantissa(const Term_* rm, const Format& f, const Term_* sign, const Term_*& exp,
                            const Term_*& mant, const Term_*& corr, bool extend);
    void enc_round_exponent(const Format& f, const Term_* nan, const Term_* mant, const Term_*& exp,
                            const Term_*& inf, const Term_*& corr);
    const Term_* enc_pack_and_bias(const Format& f, const Term_* nan, const Term_* inf, const Term_* sign,
                                   const Term_* exp, const Term_* mant, const Term_* corr);
    const Term_* enc_do_rounding(const Term_* rm, const Format& f, const Term_* nan, const Term_* inf,
                                 const Term_* sign, const Term_* exp, const Term_* mant, std::size_t limit,
                                 bool extend);

    // Arithmetic.
    const Term_* encode_add(const Term_* t);
    const Term_* encode_sub(const Term_* t);
    const Term_* enc_add_sub(const Term_* t, bool is_sub);
    const Term_* enc_add_sub_res_zero_sign(const Term_* rm, const Format& f, bool is_sub, const Term_* x,
                                           const Term_* y);
    const Term_* encode_mul(const Term_* t);
    const Term_* encode_div(const Term_* t);
    const Term_* encode_sqrt(const Term_* t);

    // Comparisons, classification, sign operations, min and max.
    const Term_* encode_equality(const Term_* t);
    const Term_* encode_fp_equal(const Term_* t);
    const Term_* encode_lt(const Term_* t);
    const Term_* encode_le(const Term_* t);
    const Term_* enc_fp_comparison(const Term_* t, FpComp cmp);
    const Term_* encode_isnan(const Term_* t);
    const Term_* encode_isinf(const Term_* t);
    const Term_* encode_iszero(const Term_* t);
    const Term_* encode_issubnormal(const Term_* t);
    const Term_* encode_isnormal(const Term_* t);
    const Term_* encode_isneg(const Term_* t);
    const Term_* encode_ispos(const Term_* t);
    const Term_* encode_neg(const Term_* t);
    const Term_* encode_abs(const Term_* t);
    const Term_* encode_min(const Term_* t);
    const Term_* encode_max(const Term_* t);
    const Term_* enc_min_max(const Term_* t, bool is_max);
    const Term_* order_bit(const Term_* a, const Term_* b);

    // Conversions.
    const Term_* encode_cast(const Term_* t);
    const Term_* encode_round_to_int(const Term_* t);
    const Term_* encode_from_sbv(const Term_* t);
    const Term_* encode_from_ubv(const Term_* t);
    const Term_* enc_from_bv(const Term_* t, bool is_signed);
    const Term_* encode_from_ieeebv(const Term_* t);

    TermManager* fp_manager;
    TermManager* bv_manager;
    Logger* logger;
    bool owns_logger;
    bool debug_flag;
    TerminationTest const* termination_test;
    Configuration::Theory::Fp* config;
    hsh::HashMap<SymbolTag::tag, Handler> handlers;
    const Term_* rounding_constants[4];
    hsh::HashMap<const Term_*, const Term_*> cache;
    std::vector<const Term_*> side_constraints;
    hsh::HashMap<const Term_*, const Term_*> ite_cache;
    std::vector<const Term_*> work_stack;
    std::vector<const Term_*> trail;
    std::ostringstream name_buffer;
    int rounding_counter;
    int constant_counter;
    int ite_counter;
    std::vector<const Term_*> new_bv_terms;
};

} // namespace fp
} // namespace bron

#endif
