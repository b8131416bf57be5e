/*
 * Folds bit-vector applications whose operands are numerals into a numeral or a truth value. Other
 * applications are built again as they stand, apart from rotations, whose amount is reduced even
 * for an operand that is not a numeral. Values are plain integers from 0 to 2^w - 1, and signed
 * operations interpret the top bit themselves or pass the width to a BVNumber helper. Most
 * functors hand a recogniser and a fold to fold1 or fold2, which check the symbol and the operands
 * first; those with more than one symbol parameter make the same checks themselves.
 */
#include "foundation/bvnumber.h"
#include "simplify/termsimpl.h"
#include "terms/term_manager.h"

namespace bron {
namespace termsimpl {

namespace {

// The value of a numeral operand of width w. A numeral that does not fit w
// bits (possible only when type checking was off) is not folded, so no
// result ever leaves its width.
inline bool bv_value(TermManager* m, const Term_* t, unsigned long w, QNumber* v)
{
    // The order matters: is_number fills *v, and the later tests read it. At width 4 the values 0
    // to 15 pass.
    return t->get_arity() == 0 && m->is_number(t->get_symbol(), v) && v->is_integral() && v->sign() >= 0 &&
           v->less_than_pow2(w);
}

// Needs w of at least 1. At width 4 the bit is set for 8 to 15, which stand for -8 to -1.
inline bool sign_bit(const QNumber& v, unsigned long w)
{
    return v.test_bit(w - 1);
}

inline const Term_* truth(TermManager* m, bool b)
{
    return b ? m->make_true() : m->make_false();
}

// Shape of the common two-operand functors.
template <typename Recognise, typename Fold>
const Term_* fold2(TermManager* m, const Symbol* s, std::vector<const Term_*>& args, Recognise recognise, Fold fold)
{
    // The width comes from the symbol, and both operands must fit it. recognise has to run first
    // because bv_value uses the width it stores.
    unsigned long w = 0;
    QNumber a;
    QNumber b;
    if (!recognise(s, &w) || !bv_value(m, args[0], w, &a) || !bv_value(m, args[1], w, &b)) {
        return m->do_make_term(s, args);
    }
    const Term_* r = fold(w, a, b);
    // A fold returns null to decline, as the divisions do for a zero divisor, and the application
    // is then kept.
    return r != nullptr ? r : m->do_make_term(s, args);
}

// The one-operand form. Its fold has no way to decline and must return a term.
template <typename Recognise, typename Fold>
const Term_* fold1(TermManager* m, const Symbol* s, std::vector<const Term_*>& args, Recognise recognise, Fold fold)
{
    unsigned long w = 0;
    QNumber a;
    if (!recognise(s, &w) || !bv_value(m, args[0], w, &a)) {
        return m->do_make_term(s, args);
    }
    return fold(w, a);
}

// Wraps a one-width recogniser of the manager in a lambda. It captures the name m, so it can be
// used only where m is the manager.
#define BRON_BV_RECOGNISER(name) [m](const Symbol* sym, unsigned long* w) { return m->name(sym, w); }

// a rotated left by k < w places, at width w.
QNumber rotate_left(const QNumber& a, unsigned long k, unsigned long w)
{
    // The bits pushed out at the top come back at the bottom. At width 4, 9 (1001) rotated by 1
    // gives hi = 0010 after the trim and lo = 0001, together 3 (0011).
    if (k == 0) {
        return a;
    }
    QNumber hi;
    QNumber lo;
    BVNumber::bit_left_shift(a, k, &hi);
    // The shift leaves bits above the width, and these are the ones that lo brings back.
    BVNumber::trim(hi, w);
    BVNumber::bit_right_shift(a, w - k, &lo);
    QNumber r;
    BVNumber::bit_or(hi, lo, &r);
    return r;
}

} // namespace

// The first operand is the high part, and the operands may differ in width, so each is checked
// against its own.
const Term_* BVConcatSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    unsigned long w1 = 0;
    unsigned long w2 = 0;
    QNumber a;
    QNumber b;
    if (!m->is_bv_concat(s, &w1, &w2) || !bv_value(m, args[0], w1, &a) || !bv_value(m, args[1], w2, &b)) {
        return m->do_make_term(s, args);
    }
    QNumber r;
    // The shift clears the low w2 bits and b fits in them, so the addition cannot carry. With a =
    // 2, b = 5 and w2 = 3 the result is 2 * 8 + 5 = 21.
    BVNumber::bit_left_shift(a, w2, &r);
    r += b;
    return m->make_bv_number(r, w1 + w2);
}

const Term_* BVSelectSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    unsigned long msb = 0;
    unsigned long lsb = 0;
    unsigned long w = 0;
    QNumber a;
    // The symbol maker does not check its range; an empty or too wide one is not folded.
    if (!m->is_bv_extract(s, &msb, &lsb, &w) || msb < lsb || msb >= w || !bv_value(m, args[0], w, &a)) {
        return m->do_make_term(s, args);
    }
    // Both ends of the range are included. Bits 3 to 1 of 22 (10110) are 22 >> 1 = 11 (1011),
    // trimmed to three bits: 3 (011).
    QNumber r;
    BVNumber::bit_right_shift(a, lsb, &r);
    BVNumber::trim(r, msb - lsb + 1);
    return m->make_bv_number(r, msb - lsb + 1);
}

// Computes 2^w - 1 - a, which flips each bit and cannot go below zero. At width 4, 5 (0101) gives
// 10 (1010).
const Term_* BVNotSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    return fold1(m, s, args, BRON_BV_RECOGNISER(is_bv_not), [m](unsigned long w, const QNumber& a) {
        QNumber r;
        BVNumber::pow2(w, &r);
        r -= 1;
        r -= a;
        return m->make_bv_number(r, w);
    });
}

// Neither this nor the or and xor below need a trim, since no bit can appear above the operands'
// width.
const Term_* BVAndSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    return fold2(m, s, args, BRON_BV_RECOGNISER(is_bv_and), [m](unsigned long w, const QNumber& a, const QNumber& b) {
        QNumber r;
        BVNumber::bit_and(a, b, &r);
        return m->make_bv_number(r, w);
    });
}

const Term_* BVOrSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    return fold2(m, s, args, BRON_BV_RECOGNISER(is_bv_or), [m](unsigned long w, const QNumber& a, const QNumber& b) {
        QNumber r;
        BVNumber::bit_or(a, b, &r);
        return m->make_bv_number(r, w);
    });
}

const Term_* BVXorSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    return fold2(m, s, args, BRON_BV_RECOGNISER(is_bv_xor), [m](unsigned long w, const QNumber& a, const QNumber& b) {
        QNumber r;
        BVNumber::bit_xor(a, b, &r);
        return m->make_bv_number(r, w);
    });
}

// The stored values are unsigned already, so plain numeric order is the answer and the fold
// ignores the width.
const Term_* BVUltSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    return fold2(m, s, args, BRON_BV_RECOGNISER(is_bv_ult),
                 [m](unsigned long, const QNumber& a, const QNumber& b) { return truth(m, a < b); });
}

// With different sign bits the operand whose bit is set is the smaller one, so sa is the answer.
// With equal sign bits the unsigned order agrees with the signed one. At width 4, 15 stands for -1
// and is below 1.
const Term_* BVSltSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    return fold2(m, s, args, BRON_BV_RECOGNISER(is_bv_slt), [m](unsigned long w, const QNumber& a, const QNumber& b) {
        bool sa = sign_bit(a, w);
        return truth(m, sa != sign_bit(b, w) ? sa : a < b);
    });
}

const Term_* BVUleSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    return fold2(m, s, args, BRON_BV_RECOGNISER(is_bv_ule),
                 [m](unsigned long, const QNumber& a, const QNumber& b) { return truth(m, a <= b); });
}

// Differs from the strict form only for equal operands, which always have equal sign bits and so
// reach the <= test.
const Term_* BVSleSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    return fold2(m, s, args, BRON_BV_RECOGNISER(is_bv_sle), [m](unsigned long w, const QNumber& a, const QNumber& b) {
        bool sa = sign_bit(a, w);
        return truth(m, sa != sign_bit(b, w) ? sa : a <= b);
    });
}

// The result is a bit-vector of width 1, not a truth value, so it cannot go through truth.
const Term_* BVCompSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    return fold2(m, s, args, BRON_BV_RECOGNISER(is_bv_comp), [m](unsigned long, const QNumber& a, const QNumber& b) {
        return m->make_bv_number(QNumber(a == b ? 1 : 0), 1);
    });
}

// Negation is modulo 2^w, so the helper needs the width: at width 4 the negation of 3 is 13.
const Term_* BVNegSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    return fold1(m, s, args, BRON_BV_RECOGNISER(is_bv_neg), [m](unsigned long w, const QNumber& a) {
        QNumber r;
        BVNumber::neg(w, a, &r);
        return m->make_bv_number(r, w);
    });
}

// The sum can need one bit more than w, and the trim drops it: 9 + 10 = 19 becomes 3 at width 4.
const Term_* BVAddSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    return fold2(m, s, args, BRON_BV_RECOGNISER(is_bv_add), [m](unsigned long w, const QNumber& a, const QNumber& b) {
        QNumber r = a + b;
        BVNumber::trim(r, w);
        return m->make_bv_number(r, w);
    });
}

// The difference can be negative, so it is brought back into range as a two's complement value
// instead of being trimmed: 2 - 5 = -3 becomes 13 at width 4.
const Term_* BVSubSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    return fold2(m, s, args, BRON_BV_RECOGNISER(is_bv_sub), [m](unsigned long w, const QNumber& a, const QNumber& b) {
        QNumber r;
        BVNumber::twos_complement(a - b, w, &r);
        return m->make_bv_number(r, w);
    });
}

// The full product can need twice the width, so w is passed to the helper along with the operands.
const Term_* BVMulSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    return fold2(m, s, args, BRON_BV_RECOGNISER(is_bv_mul), [m](unsigned long w, const QNumber& a, const QNumber& b) {
        QNumber r;
        BVNumber::mul(w, a, b, &r);
        return m->make_bv_number(r, w);
    });
}

// Division and remainder by zero are left to the rewrite rules and solvers.
const Term_* BVUdivSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    // The lambda states its return type because one path returns nullptr and the other a term,
    // which could not be deduced together. The quotient is never above a, so it fits the width.
    return fold2(m, s, args, BRON_BV_RECOGNISER(is_bv_udiv),
                 [m](unsigned long w, const QNumber& a, const QNumber& b) -> const Term_* {
                     if (b.is_zero()) {
                         return nullptr;
                     }
                     QNumber q;
                     QNumber r;
                     a.divmod(b, q, r);
                     return m->make_bv_number(q, w);
                 });
}

// The operands are passed as unsigned values, and the helper needs w to find their sign bits.
const Term_* BVSdivSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    return fold2(m, s, args, BRON_BV_RECOGNISER(is_bv_sdiv),
                 [m](unsigned long w, const QNumber& a, const QNumber& b) -> const Term_* {
                     if (b.is_zero()) {
                         return nullptr;
                     }
                     QNumber r;
                     BVNumber::sdiv(w, a, b, &r);
                     return m->make_bv_number(r, w);
                 });
}

// Uses the same division as the quotient but keeps the remainder, which is below b and so fits the
// width: 13 by 5 leaves 3.
const Term_* BVUremSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    return fold2(m, s, args, BRON_BV_RECOGNISER(is_bv_urem),
                 [m](unsigned long w, const QNumber& a, const QNumber& b) -> const Term_* {
                     if (b.is_zero()) {
                         return nullptr;
                     }
                     QNumber q;
                     QNumber r;
                     a.divmod(b, q, r);
                     return m->make_bv_number(r, w);
                 });
}

// Declines a zero divisor as the signed division does, and also leaves the reading of signs to the
// helper.
const Term_* BVSremSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    return fold2(m, s, args, BRON_BV_RECOGNISER(is_bv_srem),
                 [m](unsigned long w, const QNumber& a, const QNumber& b) -> const Term_* {
                     if (b.is_zero()) {
                         return nullptr;
                     }
                     QNumber r;
                     BVNumber::srem(w, a, b, &r);
                     return m->make_bv_number(r, w);
                 });
}

// The shift amount is an operand of the same width, so it may be w or more. It is passed on whole,
// and the helper gets w with it.
const Term_* BVLslSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    return fold2(m, s, args, BRON_BV_RECOGNISER(is_bv_lshl), [m](unsigned long w, const QNumber& a, const QNumber& b) {
        QNumber r;
        BVNumber::lshl(w, a, b, &r);
        return m->make_bv_number(r, w);
    });
}

const Term_* BVLsrSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    return fold2(m, s, args, BRON_BV_RECOGNISER(is_bv_lshr), [m](unsigned long w, const QNumber& a, const QNumber& b) {
        QNumber r;
        BVNumber::lshr(w, a, b, &r);
        return m->make_bv_number(r, w);
    });
}

// Unlike the logical shift, this one depends on the sign bit of a, whose place follows from w.
const Term_* BVAsrSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    return fold2(m, s, args, BRON_BV_RECOGNISER(is_bv_ashr), [m](unsigned long w, const QNumber& a, const QNumber& b) {
        QNumber r;
        BVNumber::ashr(w, a, b, &r);
        return m->make_bv_number(r, w);
    });
}

// Rotations by any amount are reduced modulo the width first, also of a term
// that is not a numeral, so an amount read from a file costs one step.
const Term_* BVRolSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    unsigned long amount = 0;
    unsigned long w = 0;
    QNumber a;
    // A zero width is refused before any use of amount % w.
    if (!m->is_bv_rotate_left(s, &amount, &w) || w == 0) {
        return m->do_make_term(s, args);
    }
    if (!bv_value(m, args[0], w, &a)) {
        // Even without a numeral the amount is reduced: a rotation by 9 at width 4 is built as one
        // by 1. An amount already below w keeps its application.
        return amount < w ? m->do_make_term(s, args) : m->make_bv_rotate_left(amount % w, args[0]);
    }
    return m->make_bv_number(rotate_left(a, amount % w, w), w);
}

const Term_* BVRorSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    unsigned long amount = 0;
    unsigned long w = 0;
    QNumber a;
    if (!m->is_bv_rotate_right(s, &amount, &w) || w == 0) {
        return m->do_make_term(s, args);
    }
    if (!bv_value(m, args[0], w, &a)) {
        return amount < w ? m->do_make_term(s, args) : m->make_bv_rotate_right(amount % w, args[0]);
    }
    unsigned long k = amount % w;
    // Rotating right by k is rotating left by w - k. For k = 0 that would be w, outside the range
    // rotate_left takes, so 0 is passed instead.
    return m->make_bv_number(rotate_left(a, k == 0 ? 0 : w - k, w), w);
}

// The value stays the same and only the width grows, because the added high bits are zero.
const Term_* BVZextSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    unsigned long amount = 0;
    unsigned long w = 0;
    QNumber a;
    if (!m->is_bv_zero_extend(s, &amount, &w) || !bv_value(m, args[0], w, &a)) {
        return m->do_make_term(s, args);
    }
    return m->make_bv_number(a, amount + w);
}

const Term_* BVSextSimpl::operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args)
{
    unsigned long amount = 0;
    unsigned long w = 0;
    QNumber a;
    if (!m->is_bv_sign_extend(s, &amount, &w) || !bv_value(m, args[0], w, &a)) {
        return m->do_make_term(s, args);
    }
    // With no added bits, or with the sign bit clear, the extension leaves the value as it is.
    if (amount == 0 || !sign_bit(a, w)) {
        return m->make_bv_number(a, amount + w);
    }
    // The high part of all ones, above the operand.
    QNumber r;
    // Builds amount ones and shifts them above the operand. For 9 (1001) at width 4 extended by 2,
    // r is 3, hi is 3 * 16 = 48, and adding 9 gives 57 (111001) at width 6.
    BVNumber::pow2(amount, &r);
    r -= 1;
    QNumber hi;
    BVNumber::bit_left_shift(r, w, &hi);
    hi += a;
    return m->make_bv_number(hi, amount + w);
}

#undef BRON_BV_RECOGNISER

} // namespace termsimpl
} // namespace bron
