/*
 * Folds floating-point operations, and conversions between floating-point, bit-vector and integer
 * terms, when their operands are constants; otherwise the term is built with do_make_term. The
 * widths come from the operator's symbol, or from the operand's type for comparisons. Operands are
 * mostly read as bit patterns into an IEEEFloat, computed on, and written back as a numeral of the
 * result's format. Operators with a rounding mode take it as args[0], and folding needs it to be a
 * known constant. A cast to the same format and some nested integer conversions are rewritten
 * without constant operands.
 */
#include "foundation/bvnumber.h"
#include "foundation/ieee_float.h"
#include "simplify/termsimpl.h"
#include "terms/term_manager.h"

namespace bron {
namespace termsimpl {

namespace {

// The rounding mode a constant stands for; false for any other term.
bool rounding_of(TermManager* m, const Term_* rm, IEEEFloat::rounding_mode* mode)
{
    // The casts tie each constant to a position in IEEEFloat's rounding_mode enumeration, so the
    // two must stay in step. mode is not written when the result is false.
    const Symbol* s = rm->get_symbol();
    if (m->is_fprounding_even(s)) {
        *mode = IEEEFloat::rounding_mode(0);
    } else if (m->is_fprounding_zero(s)) {
        *mode = IEEEFloat::rounding_mode(1);
    } else if (m->is_fprounding_plus_inf(s)) {
        *mode = IEEEFloat::rounding_mode(2);
    } else if (m->is_fprounding_minus_inf(s)) {
        *mode = IEEEFloat::rounding_mode(3);
    } else {
        return false;
    }
    return true;
}

// A numeral whose value fits `bits` bits (a bit pattern or a bit-vector).
// Anything else, possible only with type checking off, is not folded.
inline bool fitting_numeral(TermManager* m, const Term_* t, unsigned long bits, QNumber* v)
{
    // The order matters: is_number fills v before the range tests read it. For 16 bits, 65535
    // passes and 65536 does not. v may have been written even when the result is false, so callers
    // use it only on success.
    return t->get_arity() == 0 && m->is_number(t->get_symbol(), v) && v->is_integral() && v->sign() >= 0 &&
           v->less_than_pow2(bits);
}

// The mantissa width leaves out the hidden bit, so a pattern takes e + s + 1 bits with the sign: 8
// + 23 + 1 = 32 for single precision.
inline IEEEFloat::format fmt(unsigned long e, unsigned long s)
{
    IEEEFloat::format f;
    f.exp_width = e;
    f.mant_width = s;
    return f;
}

// The value of a floating-point numeral of format (e, s).
inline bool fp_value(TermManager* m, const Term_* t, unsigned long e, unsigned long s, IEEEFloat* x)
{
    // x is assigned only on success, so a failed read leaves the caller's object as it was.
    QNumber bits;
    if (!fitting_numeral(m, t, e + s + 1, &bits)) {
        return false;
    }
    *x = IEEEFloat::from_bits(bits, fmt(e, s));
    return true;
}

inline const Term_* truth(TermManager* m, bool b)
{
    return b ? m->make_true() : m->make_false();
}

inline const Term_* fp_term(TermManager* m, const IEEEFloat& x, unsigned long e, unsigned long s)
{
    // x must already be in format (e, s), as its raw bits are taken without conversion.
    return m->make_fp_bits_number(x.get_bits(), e, s);
}

// Folds an arithmetic operation over constants; null when it cannot.
const Term_* fp_eval_bin_op(SymbolTag::tag op, TermManager* m, unsigned long e, unsigned long s,
                            const Term_* rounding, const Term_* a, const Term_* b)
{
    // A rounding mode that is a variable blocks folding even when the operands are constants,
    // because the result may depend on it.
    IEEEFloat::rounding_mode mode;
    if (!rounding_of(m, rounding, &mode)) {
        return nullptr;
    }
    IEEEFloat x;
    IEEEFloat y;
    // b is null for square root and round-to-integer; y then stays unset and those cases do not
    // read it.
    if (!fp_value(m, a, e, s, &x) || (b != nullptr && !fp_value(m, b, e, s, &y))) {
        return nullptr;
    }
    // The operations below take no mode argument, so the mode has to be stored in the left operand
    // before they run.
    x.set_rounding_mode(mode);
    switch (op) {
    case SymbolTag::FP_ADD:
        x += y;
        break;
    case SymbolTag::FP_SUB:
        x -= y;
        break;
    case SymbolTag::FP_MUL:
        x *= y;
        break;
    case SymbolTag::FP_DIV:
        x /= y;
        break;
    case SymbolTag::FP_SQRT:
        x.sqrt();
        break;
    case SymbolTag::FP_ROUND_TO_INT:
        x = round(x);
        break;
    default:
        // A null result tells arith to build the term unchanged.
        return nullptr;
    }
    return fp_term(m, x, e, s);
}

inline void order(std::vector<const Term_*>& args, std::size_t i, std::size_t j)
{
    // Positions are passed in because arithmetic terms keep their rounding mode at 0, which must
    // not be swapped with an operand.
    if (args[i]->get_id() > args[j]->get_id()) {
        std::swap(args[i], args[j]);
    }
}

// The format of an operand of a comparison, read from its type.
inline bool operand_format(TermManager* m, const Term_* t, unsigned long* e, unsigned long* s)
{
    IEEEFloat::format f;
    // Fails for a term that is not floating-point, which leaves the comparison unfolded.
    if (!m->is_fp_type(t->get_symbol()->get_output_type(), &f)) {
        return false;
    }
    *e = f.exp_width;
    *s = f.mant_width;
    return true;
}

using FpRecogniser = bool (TermManager::*)(const Symbol*, unsigned long*, unsigned long*) const;

// Shared body of the arithmetic operators: args[0] is the rounding mode and the operands follow.
// recognise is the manager's test for the operator, which also reports its widths. Folding is
// tried first; if it fails, a commutative operator has its operands sorted, so that fp.add(rm, x,
// y) and fp.add(rm, y, x) share one term. commutative therefore requires three arguments.
const Term_* arith(SymbolTag::tag op, FpRecogniser recognise, bool commutative, TermManager* m, const Symbol* s,
                   std::vector<const Term_*>& args)
{
    unsigned long e = 0;
    unsigned long sw = 0;
    if ((m->*recognise)(s, &e, &sw)) {
        const Term_* r = fp_eval_bin_op(op, m, e, sw, args[0], args[1], args.size() > 2 ? args[2] : nullptr);
        if (r != nullptr) {
            return r;
        }
    }
    if (commutative) {
        order(args, 1, 2);
    }
    return m->do_make_term(s, args);
}

// A classification predicate over a constant.
template <typename Test>
const Term_* classify(FpRecogniser recognise, TermManager* m, const Symbol* s, std::vector<const Term_*>& args,
                      Test test)
{
    // The recogniser must run before fp_value, since it supplies the widths used to decode the
    // operand.
    unsigned long e = 0;
    unsigned long sw = 0;
    IEEEFloat x;
    if (!(m->*recognise)(s, &e, &sw) || !fp_value(m, args[0], e, sw, &x)) {
        return m->do_make_term(s, args);
    }
    return truth(m, test(x));
}

// A comparison of two constants, the format read from the first operand.
template <typename Compare>
const Term_* compare(TermManager* m, const Symbol* s, std::vector<const Term_*>& args, bool commutative,
                     Compare cmp)
{
    unsigned long e = 0;
    unsigned long sw = 0;
    IEEEFloat x;
    IEEEFloat y;
    // The second operand is decoded with the first one's format, and a numeral too large for it
    // stops the folding. Only numerals are folded: x == x is not turned into true, because x could
    // be a NaN.
    if (operand_format(m, args[0], &e, &sw) && fp_value(m, args[0], e, sw, &x) && fp_value(m, args[1], e, sw, &y)) {
        return truth(m, cmp(x, y));
    }
    if (commutative) {
        // Strict and non-strict order comparisons must keep their sides, so only equality asks for
        // sorting.
        order(args, 0, 1);
    }
    return m->do_make_term(s, args);
}

// Picks argument 0 or 1 of fp.min (max = false) or fp.max; -1 leaves it.
int choose_min_max(TermManager* m, const Term_* a, const Term_* b, unsigned long e, unsigned long sw, bool max)
{
    // Works on patterns first and values second. The result is an argument position, so the caller
    // can return that term itself without building a new numeral.
    QNumber ba;
    QNumber bb;
    if (!fitting_numeral(m, a, e + sw + 1, &ba) || !fitting_numeral(m, b, e + sw + 1, &bb)) {
        return -1;
    }
    // Identical patterns need no decoding; this also settles two NaNs with the same bits.
    if (ba == bb) {
        return 0;
    }
    IEEEFloat x = IEEEFloat::from_bits(ba, fmt(e, sw));
    IEEEFloat y = IEEEFloat::from_bits(bb, fmt(e, sw));
    // Comparisons with a NaN are false, so NaNs are tested separately and the other operand wins.
    // fp.min(1, NaN) gives 0, the position of 1, and fp.min(NaN, 1) reaches the next test and
    // gives 1. Two NaNs with different patterns give 0.
    if ((max ? y < x : x < y) || y.is_nan()) {
        return 0;
    }
    if ((max ? x < y : y < x) || x.is_nan()) {
        return 1;
    }
    // Zeros of opposite signs: either may be the answer.
    return -1;
}

} // namespace

const Term_* FpAddSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    return arith(SymbolTag::FP_ADD, &TermManager::is_fp_add, true, m, s, args);
}

const Term_* FpSubSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    // The operands stay in place, since x - y and y - x differ.
    return arith(SymbolTag::FP_SUB, &TermManager::is_fp_sub, false, m, s, args);
}

const Term_* FpMulSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    return arith(SymbolTag::FP_MUL, &TermManager::is_fp_mul, true, m, s, args);
}

const Term_* FpDivSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    return arith(SymbolTag::FP_DIV, &TermManager::is_fp_div, false, m, s, args);
}

const Term_* FpSqrtSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    // Has just a rounding mode and one operand, so arith passes null for the second operand.
    return arith(SymbolTag::FP_SQRT, &TermManager::is_fp_sqrt, false, m, s, args);
}

const Term_* FpRoundToIntSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    return arith(SymbolTag::FP_ROUND_TO_INT, &TermManager::is_fp_round_to_int, false, m, s, args);
}

const Term_* FpNegSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    unsigned long e = 0;
    unsigned long sw = 0;
    IEEEFloat x;
    if (!m->is_fp_neg(s, &e, &sw) || !fp_value(m, args[0], e, sw, &x)) {
        return m->do_make_term(s, args);
    }
    // A NaN is returned as the same term, keeping its bit pattern, instead of having its sign
    // changed.
    if (x.is_nan()) {
        return args[0];
    }
    x.self_neg();
    return fp_term(m, x, e, sw);
}

const Term_* FpAbsSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    unsigned long e = 0;
    unsigned long sw = 0;
    IEEEFloat x;
    if (!m->is_fp_abs(s, &e, &sw) || !fp_value(m, args[0], e, sw, &x)) {
        return m->do_make_term(s, args);
    }
    // As in FpNegSimpl, a NaN keeps its pattern; for other values, clearing the sign is enough, so
    // -0 becomes +0.
    if (x.is_nan()) {
        return args[0];
    }
    x.set_sign(false);
    return fp_term(m, x, e, sw);
}

const Term_* FpMinSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    unsigned long e = 0;
    unsigned long sw = 0;
    // When the symbol is not recognised or the choice is open, pick is -1 and the term is built.
    // fp.min(-0, +0) therefore remains a term, with its arguments in their given order.
    int pick = m->is_fp_min(s, &e, &sw) ? choose_min_max(m, args[0], args[1], e, sw, false) : -1;
    return pick < 0 ? m->do_make_term(s, args) : args[pick];
}

const Term_* FpMaxSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    unsigned long e = 0;
    unsigned long sw = 0;
    // Differs from FpMinSimpl only in the last flag, which reverses the comparisons in
    // choose_min_max.
    int pick = m->is_fp_max(s, &e, &sw) ? choose_min_max(m, args[0], args[1], e, sw, true) : -1;
    return pick < 0 ? m->do_make_term(s, args) : args[pick];
}

const Term_* FpCastSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    unsigned long e1 = 0;
    unsigned long s1 = 0;
    unsigned long e2 = 0;
    unsigned long s2 = 0;
    if (!m->is_fp_cast(s, &e1, &s1, &e2, &s2)) {
        return m->do_make_term(s, args);
    }
    // Source and target formats agree, so nothing can be rounded. The operand is returned even if
    // it and the rounding mode are not constants.
    if (e1 == e2 && s1 == s2) {
        return args[1];
    }
    IEEEFloat::rounding_mode mode;
    IEEEFloat x;
    if (!rounding_of(m, args[0], &mode) || !fp_value(m, args[1], e1, s1, &x)) {
        return m->do_make_term(s, args);
    }
    // Must precede set_format, because changing to a narrower format can round and set_format
    // receives no mode.
    x.set_rounding_mode(mode);
    x.set_format(fmt(e2, s2));
    return fp_term(m, x, e2, s2);
}

const Term_* FpEqSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    // Compares values through IEEEFloat's operator, not patterns or term identity, which is what
    // separates this from GenericEqSimpl.
    return compare(m, s, args, true, [](const IEEEFloat& x, const IEEEFloat& y) { return x == y; });
}

const Term_* FpLtSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    return compare(m, s, args, false, [](const IEEEFloat& x, const IEEEFloat& y) { return x < y; });
}

const Term_* FpLeSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    // Not rewritten as the negation of a swapped less-than: with a NaN operand both comparisons
    // are false.
    return compare(m, s, args, false, [](const IEEEFloat& x, const IEEEFloat& y) { return x <= y; });
}

// Folds only when symbol, rounding mode and operand are all known and the operand is finite. A
// finite value is rounded to an integer and then encoded as a bit-vector numeral.
const Term_* FpToBvSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    unsigned long e = 0;
    unsigned long sw = 0;
    unsigned long w = 0;
    IEEEFloat::rounding_mode mode;
    IEEEFloat x;
    if (!m->is_fp_to_bv(s, &e, &sw, &w) || !rounding_of(m, args[0], &mode) || !fp_value(m, args[1], e, sw, &x)) {
        return m->do_make_term(s, args);
    }
    // A NaN or an infinity has no integer value; the solvers decide it.
    if (x.is_nan() || x.is_inf()) {
        return m->do_make_term(s, args);
    }
    // to_integer is given only the width, so the mode has to be set on x beforehand.
    x.set_rounding_mode(mode);
    QNumber k = x.to_integer(w);
    QNumber r;
    // Bit-vector numerals are non-negative, so a negative integer needs its two's complement: -1
    // at width 8 becomes 255.
    BVNumber::twos_complement(k, w, &r);
    BVNumber::trim(r, w);
    return m->make_bv_number(r, w);
}

namespace {

// Shared by the signed and unsigned conversions, which differ in the recogniser and in how the top
// bit is read. The numeral is first turned into an integer and then rounded into the target
// format, as a wide integer may need more precision than the mantissa has.
const Term_* from_bv(TermManager* m, const Symbol* s, std::vector<const Term_*>& args, bool is_signed)
{
    unsigned long w = 0;
    unsigned long e = 0;
    unsigned long sw = 0;
    bool ok = is_signed ? m->is_fp_from_sbv(s, &w, &e, &sw) : m->is_fp_from_ubv(s, &w, &e, &sw);
    IEEEFloat::rounding_mode mode;
    QNumber k;
    // Width 0 is refused because w - 1 below would wrap around.
    if (!ok || w == 0 || !rounding_of(m, args[0], &mode) || !fitting_numeral(m, args[1], w, &k)) {
        return m->do_make_term(s, args);
    }
    // A set top bit means a negative number. The 8-bit pattern 255 stands for 255 - 256 = -1.
    if (is_signed && k.test_bit(w - 1)) {
        QNumber p;
        BVNumber::pow2(w, &p);
        k -= p;
    }
    return fp_term(m, IEEEFloat::from_number(k, fmt(e, sw), mode), e, sw);
}

} // namespace

const Term_* FpFromSBvSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    return from_bv(m, s, args, true);
}

const Term_* FpFromUBvSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    return from_bv(m, s, args, false);
}

// The numeral already stores the pattern, so it is reused as a bit-vector number of e + sw + 1
// bits. No IEEEFloat is involved, and a NaN keeps its exact bits.
const Term_* FpAsIEEEBvSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    unsigned long e = 0;
    unsigned long sw = 0;
    QNumber bits;
    if (!m->is_fp_as_ieeebv(s, &e, &sw) || !fitting_numeral(m, args[0], e + sw + 1, &bits)) {
        return m->do_make_term(s, args);
    }
    return m->make_bv_number(bits, e + sw + 1);
}

// The reverse of FpAsIEEEBvSimpl. The bit-vector is reinterpreted, not converted as a number, so
// no rounding mode takes part.
const Term_* FpFromIEEEBvSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    unsigned long e = 0;
    unsigned long sw = 0;
    QNumber bits;
    if (!m->is_fp_from_ieeebv(s, &e, &sw) || !fitting_numeral(m, args[0], e + sw + 1, &bits)) {
        return m->do_make_term(s, args);
    }
    return m->make_fp_bits_number(bits, e, sw);
}

const Term_* FpIsNaNSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    return classify(&TermManager::is_fp_isnan, m, s, args, [](const IEEEFloat& x) { return x.is_nan(); });
}

const Term_* FpIsInfSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    return classify(&TermManager::is_fp_isinf, m, s, args, [](const IEEEFloat& x) { return x.is_inf(); });
}

const Term_* FpIsZeroSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    return classify(&TermManager::is_fp_iszero, m, s, args, [](const IEEEFloat& x) { return x.is_zero(); });
}

const Term_* FpIsSubnormalSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    // Zeros have a predicate of their own in FpIsZeroSimpl.
    return classify(&TermManager::is_fp_issubnormal, m, s, args,
                    [](const IEEEFloat& x) { return x.is_subnormal(); });
}

const Term_* FpIsNormalSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    return classify(&TermManager::is_fp_isnormal, m, s, args, [](const IEEEFloat& x) { return x.is_normal(); });
}

const Term_* FpIsNegSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    // A NaN is neither negative nor positive, so this and FpIsPosSimpl are both false for it and
    // must not be treated as each other's negation. Zeros go by their sign: -0 counts as negative.
    return classify(&TermManager::is_fp_isneg, m, s, args,
                    [](const IEEEFloat& x) { return !x.is_nan() && x.get_sign(); });
}

const Term_* FpIsPosSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    return classify(&TermManager::is_fp_ispos, m, s, args,
                    [](const IEEEFloat& x) { return !x.is_nan() && !x.get_sign(); });
}

// Folds an integer constant, and also cancels a nested conversion from a bit-vector that is no
// wider than the result. Fractions, and nested bit-vectors wider than w, are left as terms.
const Term_* IntToBvSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    unsigned long w = 0;
    if (!m->is_int_to_bv(s, &w)) {
        return m->do_make_term(s, args);
    }
    const Term_* n = args[0];
    QNumber v;
    if (n->get_arity() == 0 && m->is_number(n->get_symbol(), &v)) {
        if (!v.is_integral()) {
            return m->do_make_term(s, args);
        }
        // The magnitude is reduced to w bits first and negated within that width afterwards. For
        // -3 at width 4 this gives 3 and then 16 - 3 = 13.
        QNumber r = abs(v);
        BVNumber::trim(r, w);
        if (v.sign() < 0) {
            QNumber neg;
            BVNumber::neg(w, r, &neg);
            r = neg;
        }
        return m->make_bv_number(r, w);
    }
    unsigned long w2 = 0;
    const Symbol* ns = n->get_symbol();
    // The integer came from a signed bit-vector of w2 bits, so copying its sign bit upwards keeps
    // the value: from 8 to 32 bits the extension is 24. At equal widths the original bit-vector is
    // returned.
    if (m->is_int_from_sbv(ns, &w2) && w2 <= w) {
        return w2 == w ? n->get_child(0) : m->make_bv_sign_extend(w - w2, n->get_child(0));
    }
    // An unsigned source is never negative, so the new upper bits are zeros.
    if (m->is_int_from_ubv(ns, &w2) && w2 <= w) {
        return w2 == w ? n->get_child(0) : m->make_bv_zero_extend(w - w2, n->get_child(0));
    }
    return m->do_make_term(s, args);
}

const Term_* IntFromSBvSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    unsigned long w = 0;
    QNumber v;
    // The width test guards the w - 1 in the sign check below.
    if (!m->is_int_from_sbv(s, &w) || w == 0 || !fitting_numeral(m, args[0], w, &v)) {
        return m->do_make_term(s, args);
    }
    // Subtracting 2^w gives the negative value: at width 4, 13 becomes 13 - 16 = -3, while 5 stays
    // 5.
    if (v.test_bit(w - 1)) {
        QNumber p;
        BVNumber::pow2(w, &p);
        v -= p;
    }
    return m->make_number(v);
}

const Term_* IntFromUBvSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    unsigned long w = 0;
    QNumber v;
    // No sign bit is read here, so no separate test for width 0 is needed. The numeral's value is
    // already the integer wanted, and only its sort changes.
    if (!m->is_int_from_ubv(s, &w) || !fitting_numeral(m, args[0], w, &v)) {
        return m->do_make_term(s, args);
    }
    return m->make_number(v);
}

} // namespace termsimpl
} // namespace bron
