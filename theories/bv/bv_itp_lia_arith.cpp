// The integer encodings of the bit-vector operators that compute: sums,
// products, divisions, remainders, shifts and bitwise operators. A constant
// operand keeps them linear (floor, congruence, wrap counters); otherwise the
// result is a fresh variable whose bit-level definition goes to the
// definition list. Wrapped results are bounded to the vector's range, so the
// counters take exactly one value.
#include "foundation/bvnumber.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/bv/bv_itp_lia_encoder.h"

namespace bron {
namespace bv {
namespace lazy {

// Redirects the encoder's constraints to the definition list for the life of a scope. Helpers
// called meanwhile need no extra argument, and the destructor puts the former list back on every
// exit, early returns included.
class BvLiaEncoder::InDefinitions {
public:
    explicit InDefinitions(BvLiaEncoder* e) : enc(e), saved(e->current) { e->current = &e->definitions; }
    ~InDefinitions() { enc->current = saved; }
    InDefinitions(InDefinitions const&) = delete;
    InDefinitions& operator=(InDefinitions const&) = delete;

private:
    BvLiaEncoder* enc;
    std::vector<Term_ const*>* saved;
};

namespace {

QNumber power2(std::size_t n)
{
    QNumber q;
    BVNumber::pow2(n, &q);
    return q;
}

} // namespace

// Flattens a tree of additions and subtractions into signed summands and wraps once for the whole
// tree, which needs one counter instead of one per operator. The leaves must already be encoded,
// since their integers are read from the cache.
Term_ const* BvLiaEncoder::encode_bv_plus(Term_ const* t)
{
    const std::size_t w = get_width(t);
    std::vector<std::pair<Term_ const*, bool>> stack{{t, true}};
    std::vector<std::pair<Term_ const*, bool>> summands;
    while (!stack.empty()) {
        auto top = stack.back();
        stack.pop_back();
        const SymbolTag::tag tag = src->get_tag(top.first->get_symbol());
        if (tag == SymbolTag::BV_ADD || tag == SymbolTag::BV_SUB) {
            // Subtraction flips the sign of its right operand only, and flips it again on nesting:
            // a - (b - c) yields a and c positive, b negative.
            stack.push_back({top.first->get_child(0), top.second});
            stack.push_back({top.first->get_child(1), tag == SymbolTag::BV_ADD ? top.second : !top.second});
        } else {
            summands.push_back(top);
        }
    }
    // The counter is the floor of the sum over 2^w: a difference can take it below zero.
    long pos = 0;
    // Each summand lies in 0 .. 2^w - 1, so the sum is above -neg * 2^w and below pos * 2^w, and
    // its floor lies in -neg .. pos - 1. For w = 8, 200 + 100 = 300 takes counter 1 and result 44;
    // 5 - 10 = -5 takes counter -1 and result 251.
    long neg = 0;
    Term_ const* s = num(0);
    for (auto const& u : summands) {
        if (u.second) {
            ++pos;
            s = dst->make_plus(s, get(u.first));
        } else {
            ++neg;
            s = dst->make_plus(s, dst->make_times(num(-1), get(u.first)));
        }
    }
    Term_ const* sigma = get_fresh_var(true);
    push_sigma_constr(sigma, QNumber(-neg), QNumber(pos > 0 ? pos - 1 : 0));
    Term_ const* e = dst->make_plus(s, dst->make_times(num(power2(w).neg()), sigma));
    // The range leaves one possible value for the counter. The expression itself is then the
    // encoding, with no separate result variable.
    push_range(e, w);
    return put(t, e);
}

Term_ const* BvLiaEncoder::encode_bv_times(Term_ const* t, bool defs)
{
    const std::size_t w = get_width(t);
    Term_ const* x = t->get_child(0);
    Term_ const* y = t->get_child(1);
    Term_ const* ex = get(x);
    Term_ const* ey = get(y);
    QNumber k;
    Term_ const* u = nullptr;
    // The encoded operands are tested, not the source terms, so an operand that only became a
    // number during encoding also takes the linear path.
    if (ex->get_arity() == 0 && dst->is_number(ex->get_symbol(), &k)) {
        u = ey;
    } else if (ey->get_arity() == 0 && dst->is_number(ey->get_symbol(), &k)) {
        u = ex;
    }
    if (u != nullptr) {
        // Zero needs its own case: the counter's range would be 0 .. -1, which is empty and would
        // make the encoding contradictory.
        if (k.is_zero()) {
            return put(t, num(0));
        }
        if (k.is_one()) {
            return put(t, u);
        }
        Term_ const* sigma = get_fresh_var(true);
        // k * x is at most k * (2^w - 1), hence below k * 2^w, so the counter stays at or below k
        // - 1. For w = 4, 3 * 7 = 21 takes counter 1 and leaves 5.
        push_sigma_constr(sigma, k - 1);
        Term_ const* e = dst->make_plus(dst->make_times(ex, ey), dst->make_times(num(power2(w).neg()), sigma));
        push_range(e, w);
        return put(t, e);
    }
    // Two unknown factors are not linear. The result is a variable known only to lie in range,
    // made before the definitions scope so that this range stays in the main encoding.
    Term_ const* v = lia_variable(t, w - 1, 0);
    if (!defs) {
        return put(t, v);
    }
    InDefinitions in_defs(this);
    Term_ const* acc = num(0);
    // Shift-and-add: p is y when bit i of x is set and 0 otherwise, so the sum of 2^i * p is the
    // full product. Linear, because each p is chosen by a case split rather than by multiplying.
    for (std::size_t i = 0; i < w; ++i) {
        Term_ const* p = get_fresh_var(true);
        bitblast(x);
        Term_ const* b = dst->make_equal(num(1), lia_variable(x, i, i));
        push_constr(dst->make_or(dst->make_not(b), dst->make_equal(p, ey)));
        push_constr(dst->make_or(b, dst->make_equal(p, num(0))));
        acc = dst->make_plus(acc, dst->make_times(num(power2(i)), p));
    }
    // x * y < 2^w * (2^w - 1): the counter reaches 2^w - 2.
    Term_ const* sigma = get_fresh_var(true);
    // For w = 4 the largest product is 15 * 15 = 225 = 14 * 16 + 1, so 14 is the highest counter
    // needed.
    push_sigma_constr(sigma, power2(w) - 2);
    push_constr(dst->make_equal(v, dst->make_plus(acc, dst->make_times(num(power2(w).neg()), sigma))));
    return put(t, v);
}

// Returns the exact product of a and b without wrapping; the division below depends on that. It
// splits a into w fresh bits, so a must fit in w bits, while b may be any integer expression.
Term_ const* BvLiaEncoder::do_encode_bv_times(Term_ const* a, Term_ const* b, std::size_t w)
{
    std::vector<Term_ const*> bits;
    Term_ const* s = num(0);
    for (std::size_t i = 0; i < w; ++i) {
        bits.push_back(get_fresh_range_var(QNumber(1)));
        s = dst->make_plus(s, dst->make_times(num(power2(i)), bits.back()));
    }
    // Fixes the fresh bits as the binary digits of a, and thereby also confines a to 0 .. 2^w - 1.
    push_constr(dst->make_equal(a, s));
    Term_ const* r = num(0);
    for (std::size_t i = 0; i < w; ++i) {
        Term_ const* p = get_fresh_var(true);
        Term_ const* one = dst->make_equal(bits[i], num(1));
        push_constr(dst->make_or(dst->make_not(one), dst->make_equal(p, b)));
        push_constr(dst->make_or(one, dst->make_equal(p, num(0))));
        r = dst->make_plus(r, dst->make_times(num(power2(i)), p));
    }
    return r;
}

// States a = b * q + r with 0 <= r < b, which determines both results: a = 13 and b = 4 give q = 3
// and r = 1. Constraints for a nonzero divisor carry "or zero", those for a zero divisor "or not
// zero", so just one set is active.
void BvLiaEncoder::do_encode_bv_udiv_rem(Term_ const* a, Term_ const* b, std::size_t w, Term_ const** quot,
                                         Term_ const** rem)
{
    Term_ const* q = get_fresh_var(true);
    // The divisor is the factor split into bits, which suits it because it is known to fit in w
    // bits, while q starts out as an unbounded integer.
    Term_ const* p = do_encode_bv_times(b, q, w);
    Term_ const* r = get_fresh_var(true);
    // A zero divisor gives the quotient all ones and the remainder a.
    Term_ const* zero = dst->make_equal(b, num(0));
    // No lower bound on q is needed: a negative q would make b * q + r negative, while a is not.
    // Under a zero divisor the bits of b are all 0, so the product is 0 and limits nothing.
    push_constr(dst->make_or(zero, dst->make_leq(q, a)));
    push_constr(dst->make_or(zero, dst->make_equal(a, dst->make_plus(p, r))));
    push_constr(dst->make_or(
        zero, dst->make_and(dst->make_leq(num(0), r), dst->make_leq(r, dst->make_plus(b, num(-1))))));
    push_constr(dst->make_or(dst->make_not(zero), dst->make_equal(q, num(power2(w) - 1))));
    push_constr(dst->make_or(dst->make_not(zero), dst->make_equal(r, a)));
    if (quot != nullptr) {
        *quot = q;
    }
    if (rem != nullptr) {
        *rem = r;
    }
}

// Correct only for a > 0: for a = 0 it gives 2^w, one past the range. Callers must rule zero out
// or go through neg_equal.
Term_ const* BvLiaEncoder::do_get_bv_neg(Term_ const* a, std::size_t w)
{
    return dst->make_plus(dst->make_times(num(-1), a), pow2(w));
}

// States v = -a modulo 2^w. For w = 4, a = 3 gives v = 13; for a = 0 the first case would need v =
// 16, so the second supplies v = 0.
Term_ const* BvLiaEncoder::neg_equal(Term_ const* v, Term_ const* a, std::size_t w)
{
    return dst->make_or(dst->make_equal(v, do_get_bv_neg(a, w)),
                        dst->make_and(dst->make_equal(v, num(0)), dst->make_equal(a, num(0))));
}

// Four clauses fix r to a when c holds and to b when it does not, in both directions.
void BvLiaEncoder::add_ite_constr(Term_ const* r, Term_ const* c, Term_ const* a, Term_ const* b)
{
    auto clause = [&](Term_ const* x, Term_ const* y, Term_ const* z) {
        push_constr(dst->make_or(dst->make_or(x, y), z));
    };
    clause(dst->make_not(c), dst->make_not(a), r);
    clause(dst->make_not(c), a, dst->make_not(r));
    clause(c, dst->make_not(b), r);
    clause(c, b, dst->make_not(r));
}

namespace {

// The magnitude of a w-bit constant read as signed, and whether it is negative.
QNumber magnitude(QNumber const& k, std::size_t w, bool* negative)
{
    *negative = k.test_bit(w - 1);
    // For w = 4 the constant 13 reads as -3 and gives magnitude 3; the least value, 8, reads as -8
    // and gives 8, which still fits unsigned.
    return *negative ? power2(w) - k : k;
}

} // namespace

// Yields a variable equal to the absolute value of u, where s says that u is negative. A set sign
// bit means u >= 2^(w-1), so zero never reaches the negation and do_get_bv_neg stays in range.
Term_ const* BvLiaEncoder::magnitude_var(Term_ const* u, Term_ const* s, std::size_t w)
{
    Term_ const* a = get_fresh_range_var(power2(w) - 1);
    push_constr(dst->make_or(dst->make_not(s), dst->make_equal(a, do_get_bv_neg(get(u), w))));
    push_constr(dst->make_or(s, dst->make_equal(a, get(u))));
    return a;
}

void BvLiaEncoder::push_by_signs(Term_ const* v, Term_ const* r, Term_ const* sx, Term_ const* sy, bool rem,
                                 std::size_t w)
{
    // Exactly one of the four sign combinations holds. A quotient is negated when the signs
    // differ, a remainder when the dividend is negative, whatever the divisor's sign.
    for (int c = 0; c < 4; ++c) {
        const bool x_neg = (c & 1) != 0;
        const bool y_neg = (c & 2) != 0;
        Term_ const* signs = dst->make_and(x_neg ? sx : dst->make_not(sx), y_neg ? sy : dst->make_not(sy));
        const bool negate = rem ? x_neg : x_neg != y_neg;
        push_constr(dst->make_or(dst->make_not(signs), negate ? neg_equal(v, r, w) : dst->make_equal(v, r)));
    }
}

// Chooses among three forms: a floor for an unsigned constant divisor, a floor over magnitudes for
// a signed constant one, and otherwise a plain variable whose meaning is added only when defs is
// set.
Term_ const* BvLiaEncoder::encode_bv_div(Term_ const* t, bool defs)
{
    const std::size_t w = get_width(t);
    Term_ const* x = t->get_child(0);
    Term_ const* y = t->get_child(1);
    const bool is_signed = src->get_tag(t->get_symbol()) == SymbolTag::BV_SDIV;
    QNumber k;
    const bool constant = numeral_value(y, &k);
    // Must precede the constant cases, which would invert k. The result is left as a variable
    // bounded only by its range.
    if (constant && k.is_zero()) {
        return put(t, lia_variable(t, w - 1, 0));
    }
    if (!is_signed && constant) {
        // The quotient never exceeds x, so no wrap counter or result variable is needed: 13 / 4
        // becomes floor(13 / 4) = 3.
        return put(t, dst->make_floor(dst->make_times(num(k.inv()), get(x))));
    }
    Term_ const* v = lia_variable(t, w - 1, 0);
    if (!is_signed) {
        if (defs) {
            InDefinitions in_defs(this);
            Term_ const* q = nullptr;
            do_encode_bv_udiv_rem(get(x), get(y), w, &q, nullptr);
            push_constr(dst->make_equal(v, q));
        }
        return put(t, v);
    }
    Term_ const* sx = get_sign_bit(x);
    if (constant) {
        // Signed division truncates toward zero, so it divides magnitudes and fixes the sign
        // afterwards. For w = 4, x = 9 (that is -7) and divisor 2 give magnitude 7, quotient 3 and
        // result 16 - 3 = 13, that is -3. A floor of the signed value would give -4.
        Term_ const* a = magnitude_var(x, sx, w);
        bool negative = false;
        QNumber m = magnitude(k, w, &negative);
        Term_ const* q = dst->make_floor(dst->make_times(num(m.inv()), a));
        // The divisor's sign is known here, so one split on x is enough: equal signs keep the
        // quotient, different signs negate it.
        if (negative) {
            push_constr(dst->make_or(dst->make_not(sx), dst->make_equal(v, q)));
            push_constr(dst->make_or(sx, neg_equal(v, q, w)));
        } else {
            push_constr(dst->make_or(dst->make_not(sx), neg_equal(v, q, w)));
            push_constr(dst->make_or(sx, dst->make_equal(v, q)));
        }
        return put(t, v);
    }
    if (!defs) {
        return put(t, v);
    }
    // Opened before the divisor's sign and the two magnitudes are made, so that their supporting
    // constraints travel with the definition they serve.
    InDefinitions in_defs(this);
    Term_ const* sy = get_sign_bit(y);
    Term_ const* a = magnitude_var(x, sx, w);
    Term_ const* b = magnitude_var(y, sy, w);
    Term_ const* q = nullptr;
    do_encode_bv_udiv_rem(a, b, w, &q, nullptr);
    push_by_signs(v, q, sx, sy, false, w);
    return put(t, v);
}

Term_ const* BvLiaEncoder::encode_bv_rem(Term_ const* t, bool defs)
{
    const std::size_t w = get_width(t);
    Term_ const* x = t->get_child(0);
    Term_ const* y = t->get_child(1);
    const bool is_signed = src->get_tag(t->get_symbol()) == SymbolTag::BV_SREM;
    QNumber k;
    const bool constant = numeral_value(y, &k);
    Term_ const* v = lia_variable(t, w - 1, 0);
    // A congruence modulo zero and the bound k - 1 would be meaningless, so the remainder keeps
    // only its range.
    if (constant && k.is_zero()) {
        return put(t, v);
    }
    if (!is_signed) {
        if (constant) {
            // The congruence, the bound below k and the variable's own lower bound of 0 leave one
            // value: for x = 13 and k = 4 only 1 fits.
            push_constr(dst->make_int_modular_congruence(k, v, get(x)));
            push_constr(dst->make_leq(v, num(k - 1)));
        } else if (defs) {
            InDefinitions in_defs(this);
            Term_ const* r = nullptr;
            do_encode_bv_udiv_rem(get(x), get(y), w, nullptr, &r);
            push_constr(dst->make_equal(v, r));
        }
        return put(t, v);
    }
    Term_ const* sx = get_sign_bit(x);
    if (constant) {
        bool negative = false;
        QNumber m = magnitude(k, w, &negative);
        // Works on magnitudes like the signed division, but the result takes the dividend's sign
        // and the divisor's is ignored. For w = 4, x = 9 (-7) and divisor 2 give magnitude 7, z =
        // 1 and v = 15, that is -1.
        Term_ const* a = magnitude_var(x, sx, w);
        Term_ const* z = get_fresh_range_var(power2(w) - 1);
        push_constr(dst->make_int_modular_congruence(m, z, a));
        push_constr(dst->make_leq(z, num(m - 1)));
        push_constr(dst->make_or(dst->make_not(sx), neg_equal(v, z, w)));
        push_constr(dst->make_or(sx, dst->make_equal(v, z)));
        return put(t, v);
    }
    if (!defs) {
        return put(t, v);
    }
    InDefinitions in_defs(this);
    Term_ const* sy = get_sign_bit(y);
    Term_ const* a = magnitude_var(x, sx, w);
    Term_ const* b = magnitude_var(y, sy, w);
    Term_ const* r = nullptr;
    do_encode_bv_udiv_rem(a, b, w, nullptr, &r);
    push_by_signs(v, r, sx, sy, true, w);
    return put(t, v);
}

Term_ const* BvLiaEncoder::encode_bv_shift(Term_ const* t, bool defs)
{
    const std::size_t w = get_width(t);
    Term_ const* x = t->get_child(0);
    Term_ const* y = t->get_child(1);
    const SymbolTag::tag tag = src->get_tag(t->get_symbol());
    QNumber k;
    if (numeral_value(y, &k)) {
        // Amounts of w or more all act alike, so they are folded into one case before the
        // conversion; the size test keeps a huge amount from being converted to long.
        const bool big = !k.is_small() || k.cmp(static_cast<long>(w)) >= 0;
        const std::size_t n = big ? w : static_cast<std::size_t>(k.to_long());
        if (tag == SymbolTag::BV_LSHL) {
            if (big) {
                return put(t, num(0));
            }
            if (n == 0) {
                return put(t, get(x));
            }
            // The bits shifted out above the top are dropped: a wrap counter.
            Term_ const* sigma = get_fresh_var(true);
            // 2^n * x is below 2^n * 2^w, so the counter stays below 2^n. For w = 4, x = 13 and n
            // = 2, 52 = 3 * 16 + 4 takes counter 3 and leaves 4.
            push_sigma_constr(sigma, power2(n) - 1);
            Term_ const* e = dst->make_plus(dst->make_times(num(power2(n)), get(x)),
                                            dst->make_times(num(power2(w).neg()), sigma));
            push_range(e, w);
            return put(t, e);
        }
        if (tag == SymbolTag::BV_LSHR) {
            return put(t, big ? num(0) : dst->make_floor(dst->make_times(num(power2(n).inv()), get(x))));
        }
        Term_ const* v = lia_variable(t, w - 1, 0);
        Term_ const* sx = get_sign_bit(x);
        if (big) {
            // An arithmetic shift by the whole width or more leaves copies of the sign: all ones
            // for a negative x, zero otherwise.
            push_constr(dst->make_or(dst->make_not(sx), dst->make_equal(v, num(power2(w) - 1))));
            push_constr(dst->make_or(sx, dst->make_equal(v, num(0))));
        } else {
            // K has just the top n bits set, the copies of the sign that move in. For w = 4, n = 1
            // and x = 10, K = 16 - 8 = 8 and the floor is 5, giving 13 (1010 becomes 1101).
            Term_ const* K = num(power2(w) - power2(w - n));
            Term_ const* q = dst->make_floor(dst->make_times(num(power2(n).inv()), get(x)));
            push_constr(dst->make_or(dst->make_not(sx), dst->make_equal(v, dst->make_plus(K, q))));
            push_constr(dst->make_or(sx, dst->make_equal(v, q)));
        }
        return put(t, v);
    }
    if (!defs) {
        return put(t, lia_variable(t, w - 1, 0));
    }
    // An unknown amount is handled in w stages over Boolean bits: stage g shifts by 2^g when bit g
    // of y is set and copies otherwise. X holds the bits after the latest stage.
    InDefinitions in_defs(this);
    Term_ const* v = lia_variable(t, w - 1, 0);
    bitblast(x);
    bitblast(y);
    std::vector<Term_ const*> X;
    std::vector<Term_ const*> Y;
    for (std::size_t i = 0; i < w; ++i) {
        X.push_back(get_bit(x, i));
        Y.push_back(get_bit(y, i));
    }
    // Taken before the stages overwrite X, so every stage fills with the original sign.
    Term_ const* fill = tag == SymbolTag::BV_ASHR ? X[w - 1] : dst->make_false();
    bool saturated = false;
    for (std::size_t g = 0; g < w; ++g) {
        // Once 2^g reaches w, a set bit in y pushes every bit out. For w = 4, stages 0 and 1 move
        // by 1 and 2, stages 2 and 3 replace all by the fill. The test on 63 comes first so that
        // the shift of a 64-bit one cannot overflow.
        if (g >= 63 || (std::size_t(1) << g) >= w) {
            saturated = true;
        }
        const std::size_t d = saturated ? w : (std::size_t(1) << g);
        if (tag == SymbolTag::BV_LSHL) {
            // X is updated in place, so the order matters: a left shift reads lower positions and
            // must run from the top down, or it would pick up bits this stage already replaced.
            // The right shift reads higher positions and runs upward.
            for (std::size_t j = w; j-- > 0;) {
                Term_ const* a = !saturated && j >= d ? X[j - d] : fill;
                Term_ const* n = get_fresh_bool_var();
                add_ite_constr(n, Y[g], a, X[j]);
                X[j] = n;
            }
        } else {
            for (std::size_t j = 0; j < w; ++j) {
                Term_ const* a = !saturated && j + d < w ? X[j + d] : fill;
                Term_ const* n = get_fresh_bool_var();
                add_ite_constr(n, Y[g], a, X[j]);
                X[j] = n;
            }
        }
    }
    bitblast(t);
    for (std::size_t i = 0; i < w; ++i) {
        // Ties the final stage to the result's own bits, which the decomposition just above links
        // to its integer.
        push_constr(dst->make_iff(dst->make_equal(num(1), lia_variable(t, i, i)), X[i]));
    }
    return put(t, v);
}

// The three bitwise operators share their shape; op picks the cell (0 and, 1 or, 2 xor).
Term_ const* BvLiaEncoder::bitwise(Term_ const* t, bool defs, int op)
{
    const std::size_t w = get_width(t);
    Term_ const* x = t->get_child(0);
    Term_ const* y = t->get_child(1);
    std::vector<BvChunk> runs;
    Term_ const* o = nullptr;
    // A failed attempt leaves the runs untouched, so the second operand can be tried with the same
    // vector. Both operators' sides are interchangeable, so either may be the constant.
    if (get_bv_number_chunks(x, runs)) {
        o = y;
    } else if (get_bv_number_chunks(y, runs)) {
        o = x;
    }
    if (o != nullptr) {
        Term_ const* whole = num(0);
        Term_ const* res = num(0);
        // Each run of equal bits in the constant treats the other operand's slice as a whole, so
        // no single bits are needed. With the constant 15 at width 8, "and" keeps the low slice
        // and drops the high one.
        for (auto const& run : runs) {
            const std::size_t f = run.first;
            const std::size_t l = run.length;
            Term_ const* P = lia_variable(o, f + l - 1, f);
            Term_ const* piece = dst->make_times(pow2(f), P);
            whole = dst->make_plus(whole, piece);
            if (op == 0) {
                res = run.value ? dst->make_plus(res, piece) : res;
            } else if (op == 1) {
                // A run of ones turns the slice into all ones whatever the operand holds; a run of
                // zeros keeps it.
                res = dst->make_plus(res, run.value ? dst->make_times(pow2(f), num(power2(l) - 1)) : piece);
            } else {
                // Complement of an l-bit slice: for l = 4 a slice of 5 becomes 15 - 5 = 10, with
                // no wrap possible.
                Term_ const* flipped = dst->make_plus(num(power2(l) - 1), dst->make_times(num(-1), P));
                res = dst->make_plus(res, run.value ? dst->make_times(pow2(f), flipped) : piece);
            }
        }
        // Without this the slices would be variables unrelated to the operand's integer.
        push_constr(dst->make_equal(get(o), whole));
        return res;
    }
    // Made outside the definitions scope, so the range holds even when the bit-by-bit meaning is
    // not asserted.
    Term_ const* v = lia_variable(t, w - 1, 0);
    if (!defs) {
        return v;
    }
    InDefinitions in_defs(this);
    // All three vectors are decomposed first; otherwise the single-bit variables in the loop would
    // say nothing about the integers of x, y and t.
    bitblast(x);
    bitblast(y);
    bitblast(t);
    for (std::size_t i = 0; i < w; ++i) {
        Term_ const* xi = dst->make_equal(num(1), lia_variable(x, i, i));
        Term_ const* yi = dst->make_equal(num(1), lia_variable(y, i, i));
        Term_ const* ti = dst->make_equal(lia_variable(t, i, i), num(1));
        Term_ const* cell = op == 0   ? dst->make_and(xi, yi)
                            : op == 1 ? dst->make_or(xi, yi)
                                      : dst->make_not(dst->make_iff(xi, yi));
        push_constr(dst->make_iff(cell, ti));
    }
    return v;
}

Term_ const* BvLiaEncoder::encode_bv_and(Term_ const* t, bool defs)
{
    return put(t, bitwise(t, defs, 0));
}

Term_ const* BvLiaEncoder::encode_bv_or(Term_ const* t, bool defs)
{
    return put(t, bitwise(t, defs, 1));
}

Term_ const* BvLiaEncoder::encode_bv_xor(Term_ const* t, bool defs)
{
    return put(t, bitwise(t, defs, 2));
}

} // namespace lazy
} // namespace bv
} // namespace bron
