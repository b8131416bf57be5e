// The encodings that need no rounding: equality, the IEEE comparisons, the
// classification predicates, negation, absolute value, and fp.min/fp.max
// with the configurable answer for +0 against -0.
#include "theories/fp/fp_encoder.h"

namespace bron {
namespace fp {

namespace {

// The format of an operator of the same-format families.
IEEEFloat::format operator_format(TermManager* m, const Term_* t)
{
    // The first predicate that matches ends the chain and leaves its widths in e and s; the truth
    // value itself is not used. An operator that gets its format here must have its predicate in
    // the chain.
    const Symbol* sym = t->get_symbol();
    std::size_t e = 0, s = 0;
    m->is_fp_equal(sym, &e, &s) || m->is_fp_lt(sym, &e, &s) || m->is_fp_le(sym, &e, &s) ||
        m->is_fp_neg(sym, &e, &s) || m->is_fp_abs(sym, &e, &s) || m->is_fp_min(sym, &e, &s) ||
        m->is_fp_max(sym, &e, &s) || m->is_fp_isnan(sym, &e, &s) || m->is_fp_isinf(sym, &e, &s) ||
        m->is_fp_iszero(sym, &e, &s) || m->is_fp_issubnormal(sym, &e, &s) || m->is_fp_isnormal(sym, &e, &s) ||
        m->is_fp_isneg(sym, &e, &s) || m->is_fp_ispos(sym, &e, &s);
    return IEEEFloat::format(e, s);
}

} // namespace

const Term_* FpBvEncoder::encode_equality(const Term_* t)
{
    // This is identity of bit patterns, not IEEE equality: +0 and -0 differ, and NaN equals NaN
    // provided that both carry the canonical pattern.
    return bv_manager->make_equal(arg(t, 0), arg(t, 1));
}

const Term_* FpBvEncoder::encode_fp_equal(const Term_* t) { return enc_fp_comparison(t, FP_EQUAL); }
const Term_* FpBvEncoder::encode_lt(const Term_* t) { return enc_fp_comparison(t, FP_LT); }
const Term_* FpBvEncoder::encode_le(const Term_* t) { return enc_fp_comparison(t, FP_LE); }

// Builds all three comparisons from bit patterns. Any NaN makes the result false, and the two
// zeros count as equal whatever their signs.
const Term_* FpBvEncoder::enc_fp_comparison(const Term_* t, FpComp cmp)
{
    Format f = operator_format(fp_manager, t);
    const Term_* x = arg(t, 0);
    const Term_* y = arg(t, 1);
    TermManager* m = bv_manager;
    const Term_* nan_any = bit(bor(enc_is_nan(x, f), enc_is_nan(y, f)));
    const Term_* both_zero = bit(band(zero_of(x, f), zero_of(y, f)));
    const Term_* sx = sign_of(x, f);
    const Term_* sy = sign_of(y, f);
    const Term_* same = m->make_equal(x, y);
    if (cmp == FP_EQUAL) {
        return m->make_and(m->make_or(same, both_zero), m->make_not(nan_any));
    }
    const Term_* xneg = bit(sx);
    const Term_* diff = m->make_not(m->make_equal(sx, sy));
    const Term_* ult = m->make_bv_ult(x, y);
    const Term_* bothneg = bit(band(sx, sy));
    // For equal signs the unsigned order of the patterns is the order of the magnitudes, which
    // runs backwards for negative numbers; mag is therefore ult, inverted when both are negative.
    // For -2 and -1, ult is false because -2 has the larger pattern, so mag is true.
    const Term_* mag = m->make_not(m->make_iff(ult, bothneg));
    // With different signs x is the smaller one exactly when it is negative; otherwise mag
    // decides. On equal operands u is true for two negatives and false for two positives, and it
    // also tells -0 from +0. Both results below correct for this: less-or-equal adds the equal
    // cases, less-than removes them.
    const Term_* u = m->make_and(m->make_or(m->make_not(diff), xneg), m->make_or(diff, mag));
    if (cmp == FP_LE) {
        return m->make_and(m->make_not(nan_any), m->make_or(u, m->make_or(both_zero, same)));
    }
    return m->make_and(u, m->make_and(m->make_not(same), m->make_and(m->make_not(both_zero), m->make_not(nan_any))));
}

const Term_* FpBvEncoder::encode_isnan(const Term_* t)
{
    return bit(enc_is_nan(arg(t, 0), operator_format(fp_manager, t)));
}

const Term_* FpBvEncoder::encode_isinf(const Term_* t)
{
    return bit(enc_is_inf(arg(t, 0), operator_format(fp_manager, t)));
}

const Term_* FpBvEncoder::encode_iszero(const Term_* t)
{
    return bit(zero_of(arg(t, 0), operator_format(fp_manager, t)));
}

const Term_* FpBvEncoder::encode_issubnormal(const Term_* t)
{
    Format f = operator_format(fp_manager, t);
    const Term_* x = arg(t, 0);
    // Zeros share the all-zero exponent field with the subnormals and have to be excluded.
    return bit(band(is_zero_bits(enc_get_exponent(x, f, false)), bnot(zero_of(x, f))));
}

const Term_* FpBvEncoder::encode_isnormal(const Term_* t)
{
    Format f = operator_format(fp_manager, t);
    const Term_* x = arg(t, 0);
    debug_track_term(x, "isnormal_input");
    const Term_* field = enc_get_exponent(x, f, false);
    debug_track_term(field, "isnormal_exp");
    const Term_* nonzero = bnot(is_zero_bits(field));
    // The highest field value is kept for infinities and NaN. With 8 exponent bits the normal
    // numbers are those with fields 1 to 254.
    const Term_* special = eqb(field, num(f.max_exponent(), f.exp_width));
    debug_track_term(nonzero, "isnormal_exp_nonzero");
    debug_track_term(special, "isnormal_exp_special");
    const Term_* b = band(nonzero, bnot(special));
    debug_track_term(b, "isnormal_result");
    return bit(b);
}

const Term_* FpBvEncoder::encode_isneg(const Term_* t)
{
    Format f = operator_format(fp_manager, t);
    const Term_* x = arg(t, 0);
    // The NaN test is needed because the canonical NaN has its sign bit set. Zeros are classified
    // by sign, so -0 is negative here and +0 is positive in encode_ispos.
    return bit(band(bnot(enc_is_nan(x, f)), sign_of(x, f)));
}

const Term_* FpBvEncoder::encode_ispos(const Term_* t)
{
    Format f = operator_format(fp_manager, t);
    const Term_* x = arg(t, 0);
    return bit(band(bnot(enc_is_nan(x, f)), bnot(sign_of(x, f))));
}

// NaN keeps the sign 1 of the canonical pattern.
const Term_* FpBvEncoder::encode_neg(const Term_* t)
{
    Format f = operator_format(fp_manager, t);
    const Term_* x = arg(t, 0);
    return cat(bor(enc_is_nan(x, f), bnot(sign_of(x, f))), ext(f.exp_width + f.mant_width - 1, 0, x));
}

const Term_* FpBvEncoder::encode_abs(const Term_* t)
{
    Format f = operator_format(fp_manager, t);
    const Term_* x = arg(t, 0);
    // The sign bit becomes 0 except for NaN, which keeps its 1 and so stays in canonical form.
    return cat(enc_is_nan(x, f), ext(f.exp_width + f.mant_width - 1, 0, x));
}

const Term_* FpBvEncoder::encode_min(const Term_* t) { return enc_min_max(t, false); }
const Term_* FpBvEncoder::encode_max(const Term_* t) { return enc_min_max(t, true); }

// fp.lt(a, b) as a bit; the FP manager may already have decided the atom.
const Term_* FpBvEncoder::order_bit(const Term_* a, const Term_* b)
{
    // Going through the FP manager gives the same term as an fp.lt atom over these operands, so a
    // cached encoding is reused. Otherwise the comparison is built on the spot, from operands that
    // enc_min_max has already read through arg.
    const Term_* lt = fp_manager->make_fp_lt(a, b);
    const Term_* c;
    if (const Term_* cached = get_cached(lt)) {
        c = cached;
    } else if (lt->get_symbol() == fp_manager->get_true_symbol()) {
        c = bv_manager->make_true();
    } else if (lt->get_symbol() == fp_manager->get_false_symbol()) {
        c = bv_manager->make_false();
    } else {
        c = enc_fp_comparison(lt, FP_LT);
    }
    return to_bit(c);
}

// The result is x for identical patterns, then whichever operand is ordered first or stands
// against a NaN. Two canonical NaNs are identical and give NaN.
const Term_* FpBvEncoder::enc_min_max(const Term_* t, bool is_max)
{
    Format f = operator_format(fp_manager, t);
    const Term_* x = arg(t, 0);
    const Term_* y = arg(t, 1);
    const Term_* nx = enc_is_nan(x, f);
    const Term_* ny = enc_is_nan(y, f);
    const Term_* lt_xy = order_bit(t->get_child(0), t->get_child(1));
    const Term_* lt_yx = order_bit(t->get_child(1), t->get_child(0));
    // A NaN operand makes both order bits false, so the test on the other operand decides: if only
    // y is NaN, x is taken, and the reverse for take_y.
    const Term_* take_x = is_max ? bor(lt_yx, ny) : bor(lt_xy, ny);
    const Term_* take_y = is_max ? bor(lt_xy, nx) : bor(lt_yx, nx);
    const Term_* eq = eqb(x, y);
    // Without a configuration mode 0 applies.
    unsigned mode = config == nullptr ? 0u : unsigned(config->minmax_zero_mode);
    const Term_* sx = sign_of(x, f);
    const Term_* z;
    switch (mode) {
    case 0:
        // Reached with zeros of opposite sign, so the sign of x tells which is which: max yields
        // +0 and min yields -0.
        z = is_max ? mux(sx, y, x) : mux(sx, x, y);
        break;
    case 1:
        // Yields +0 for both min and max.
        z = mux(sx, y, x);
        break;
    case 2:
        z = x;
        break;
    case 3:
        z = y;
        break;
    case 4:
        // Unspecified, but a zero: only +0 and -0 reach this case.
        z = encode_constant(t);
        // The bits of z are otherwise unconstrained, so this has to be asserted along with the
        // encoding, or the solver could choose a nonzero result for the two zeros.
        side_constraints.push_back(bv_manager->make_equal(zero_of(z, f), num(1, 1)));
        break;
    default:
        throw error("unknown semantics for fp.min/fp.max");
    }
    // The order of the tests matters: z may be used only after equality, both orders and NaN have
    // been ruled out.
    return mux(eq, x, mux(take_x, x, mux(take_y, y, z)));
}

} // namespace fp
} // namespace bron
