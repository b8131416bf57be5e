// Every operator encoded from numerals and folded by the private manager
// must give IEEEFloat's pattern: operand pairs of tiny formats in every
// rounding mode, random operands of the usual ones.
#include <random>

#include <gmpxx.h>

#include "fp/fp_enc_fixture.h"

namespace bron {
namespace test {
namespace {

// Checks the encoder against IEEEFloat: build pairs the term of an operator with the pattern
// IEEEFloat computes for the same operands, and check folds the term and compares the two. Casts
// and integer conversions have no Op and make the same comparison in their own tests. The order of
// the enumerators matters, since op <= RTI picks out the operators that take a rounding mode and
// op <= SUB the additions. The random generators have constant seeds, so a failing operand turns
// up again on the next run.
enum Op { ADD, SUB, MUL, DIV, SQRT, RTI, NEG, ABS, MIN, MAX, LT, LE, FEQ, EQ, NUM_OPS };
// Indexed by Op, so the entries must follow the order of the enumerators.
const char* const op_names[] = {"add", "sub", "mul", "div", "sqrt", "rti", "neg",
                                "abs", "min", "max", "lt",  "le",  "feq", "eq"};

class FpEncIeeeTest : public FpEncFixture {
protected:
    // The term of op over numerals, and IEEEFloat's answer for it.
    const Term_* build(Op op, int rm, const IEEEFloat& x, const IEEEFloat& y, QNumber* expect)
    {
        const Term_* r = rm_term(rm);
        const Term_* a = fp_num(x);
        const Term_* b = fp_num(y);
        // The rounding mode travels inside the value: the compound operators, sqrt and round below
        // work on v and take it from there. v is a copy, so x keeps its own mode.
        IEEEFloat v = with_mode(x, rm);
        switch (op) {
        case ADD:
            *expect = bits_of(v += y);
            return fpm.make_fp_add(r, a, b);
        case SUB:
            *expect = bits_of(v -= y);
            return fpm.make_fp_sub(r, a, b);
        case MUL:
            *expect = bits_of(v *= y);
            return fpm.make_fp_mul(r, a, b);
        case DIV:
            *expect = bits_of(v /= y);
            return fpm.make_fp_div(r, a, b);
        case SQRT:
            *expect = bits_of(v.sqrt());
            return fpm.make_fp_sqrt(r, a);
        case RTI:
            *expect = bits_of(round(v));
            return fpm.make_fp_round_to_int(r, a);
        case NEG:
            // Negating a NaN may change its sign bit; bits_of then restores the canonical pattern,
            // which the encoder is expected to give as well.
            v.self_neg();
            *expect = bits_of(v);
            return fpm.make_fp_neg(a);
        case ABS:
            v.set_sign(false);
            *expect = bits_of(v);
            return fpm.make_fp_abs(a);
        case MIN:
        case MAX: {
            // Mode 1 of the option: +0 for the pair of zeros.
            int c = ieee_cmp(x, y);
            // The NaN tests come first, so c does not matter when an operand is NaN; with two NaNs
            // the pick is y, still a NaN. For max(1, 2), c < 0 is true and op == MIN false, so
            // they differ and y = 2 is taken.
            IEEEFloat pick = x.is_nan() ? y : y.is_nan() ? x : c == 0 ? x : ((c < 0) == (op == MIN)) ? x : y;
            // Zeros of opposite sign compare equal, so the pick above would be x with whatever
            // sign it has. These tests leave minmax_zero_mode at its default, which this
            // expectation takes to be 1.
            if (x.is_zero() && y.is_zero() && x.get_sign() != y.get_sign()) {
                pick.self_zero(false);
            }
            *expect = bits_of(pick);
            return op == MIN ? fpm.make_fp_min(a, b) : fpm.make_fp_max(a, b);
        }
        case LT:
            *expect = QNumber(long(x < y));
            return fpm.make_fp_lt(a, b);
        case LE:
            *expect = QNumber(long(x <= y));
            return fpm.make_fp_le(a, b);
        // This is IEEE equality: +0 equals -0, and a NaN does not equal itself.
        case FEQ:
            *expect = QNumber(long(x == y));
            return fpm.make_fp_equal(a, b);
        // This is EQ, identity of values. Comparing canonical patterns makes NaN equal to NaN and
        // keeps +0 apart from -0, the reverse of FEQ on both points.
        default:
            *expect = QNumber(long(bits_of(x) == bits_of(y)));
            return fpm.make_equal(a, b);
        }
    }
    // Checks op on every given pair (unary ones on x only); counts failures.
    int check(Op op, const std::vector<IEEEFloat>& xs, const std::vector<IEEEFloat>& ys)
    {
        int failures = 0;
        bool unary = op == SQRT || op == RTI || op == NEG || op == ABS;
        // Relies on ADD through RTI being the first enumerators. The others ignore the mode, so
        // one pass with rm 0 is enough for them.
        bool rounded = op <= RTI;
        for (int rm = 0; rm < (rounded ? 4 : 1); ++rm) {
            for (std::size_t i = 0; i < xs.size(); ++i) {
                // A unary operator runs the inner loop once, with x standing in as y, because
                // build makes a numeral of both operands in any case. ys is not read then.
                for (std::size_t j = 0; j < (unary ? 1 : ys.size()); ++j) {
                    const IEEEFloat& y = unary ? xs[i] : ys[j];
                    QNumber expect, got;
                    const Term_* t = build(op, rm, xs[i], y, &expect);
                    bool ok = folded(t, &got);
                    // The count goes up just when the comparison fails, because && skips the
                    // increment otherwise. Messages stop after five in one call, while the
                    // returned count still covers the rest.
                    if ((!ok || !(got == expect)) && ++failures <= 5) {
                        ADD_FAILURE() << op_names[op] << " rm " << rm << " (" << xs[i].get_format().exp_width
                                      << "," << xs[i].get_format().mant_width << ") " << xs[i].to_str() << " , "
                                      << y.to_str() << ": expected " << expect << " got "
                                      << (ok ? got.to_str() : std::string("no numeral"));
                    }
                }
            }
        }
        return failures;
    }
};

// e is the exponent width and s the stored mantissa width, in the order IEEEFloat::format takes
// them.
struct TinyFormat {
    unsigned e, s;
    std::size_t pairs; // sampled operand pairs per binary operator
};

TEST_F(FpEncIeeeTest, TinyFormatsEveryOperatorAndMode)
{
    // A fixed sample of operand pairs (every pair: the bench's exhaustive
    // check, too slow for the sanitizers); every unary case.
    for (TinyFormat tf : {TinyFormat{2, 1, 80}, TinyFormat{2, 2, 80}, TinyFormat{3, 2, 80}, TinyFormat{3, 4, 60},
                          TinyFormat{5, 2, 60}}) {
        IEEEFloat::format f(tf.e, tf.s);
        std::vector<IEEEFloat> all = all_values(f);
        for (int op = 0; op < NUM_OPS; ++op) {
            bool unary = op == SQRT || op == RTI || op == NEG || op == ABS;
            if (unary) {
                // The whole list goes in at once: check runs each value once per mode and does not
                // form pairs here.
                EXPECT_EQ(0, check(Op(op), all, all)) << op_names[op];
                continue;
            }
            // The seed depends on format and operator alone, so adding an operator or format does
            // not shift the samples of the others.
            std::mt19937 rng(tf.e * 100 + tf.s + op);
            for (std::size_t k = 0; k < tf.pairs; ++k) {
                // One-element vectors make check try exactly this pair; longer ones would be
                // combined as a full cross product.
                std::vector<IEEEFloat> xs(1, all[rng() % all.size()]);
                std::vector<IEEEFloat> ys(1, all[rng() % all.size()]);
                if (check(Op(op), xs, ys) != 0) {
                    break;
                }
            }
        }
        // Drops the cached encodings of this format, which the next one has no use for.
        fresh_encoder();
    }
}

// A random value of f: mostly random patterns, now and then a special one.
IEEEFloat random_value(std::mt19937_64& rng, const IEEEFloat::format& f)
{
    std::size_t n = 1 + f.exp_width + f.mant_width;
    mpz_class bits = 0;
    // Each draw supplies 32 bits. A 64-bit double takes two rounds; a 16-bit format takes one, and
    // the mask below cuts off the surplus.
    for (std::size_t k = 0; k < n; k += 32) {
        bits = (bits << 32) + mpz_class(static_cast<unsigned long>(rng() & 0xffffffffu));
    }
    bits &= (mpz_class(1) << n) - 1;
    IEEEFloat v = IEEEFloat::from_bits(QNumber(bits, mpz_class(1)), f);
    // Four of the sixteen outcomes force a special value, since random patterns of a wide format
    // would almost never hit a zero or an infinity. The other twelve keep the random pattern.
    switch (rng() % 16) {
    case 0:
        v.self_zero(rng() & 1);
        break;
    case 1:
        v.self_inf(rng() & 1);
        break;
    case 2:
        v = IEEEFloat::max_value(f);
        break;
    case 3:
        // Subnormal: exponent field 0.
        v = IEEEFloat::from_bits(QNumber(bits & ((mpz_class(1) << f.mant_width) - 1), mpz_class(1)), f);
        break;
    default:
        break;
    }
    if (v.is_nan()) {
        v.self_nan();
    }
    return v;
}

TEST_F(FpEncIeeeTest, UsualFormatsRandomOperands)
{
    std::mt19937_64 rng(7);
    for (IEEEFloat::format f : {IEEEFloat::format(5, 10), IEEEFloat::format(8, 7), IEEEFloat::format(8, 23),
                                IEEEFloat::format(11, 52)}) {
        for (int op = 0; op < NUM_OPS; ++op) {
            int failures = 0;
            // Stops at the first failing pair; check has by then tried it in all modes that apply.
            for (int k = 0; k < 12 && failures == 0; ++k) {
                std::vector<IEEEFloat> xs(1, random_value(rng, f));
                std::vector<IEEEFloat> ys(1, random_value(rng, f));
                // Operands close in exponent make additions cancel.
                if (k % 3 == 0 && op <= SUB && xs[0].is_normal()) {
                    ys[0] = xs[0];
                    ys[0].next_representable(true);
                    ys[0].self_neg();
                }
                failures = check(Op(op), xs, ys);
            }
        }
        fresh_encoder();
    }
}

TEST_F(FpEncIeeeTest, CastsAmongAllFormats)
{
    // Narrowing, widening (also where subnormals stay subnormal) and the
    // same format, each with every mode.
    const IEEEFloat::format formats[] = {{2, 1}, {2, 2}, {3, 2}, {3, 4}, {5, 2}, {5, 10}, {8, 7}, {8, 23}, {11, 52}};
    std::mt19937_64 rng(11);
    for (const IEEEFloat::format& from : formats) {
        for (const IEEEFloat::format& to : formats) {
            int failures = 0;
            // The limit is tested between values, not between modes, so one bad value can still
            // report all four modes.
            for (int k = 0; k < 10 && failures < 3; ++k) {
                IEEEFloat x = random_value(rng, from);
                for (int rm = 0; rm < 4; ++rm) {
                    // set_format rounds to the target format in the mode stored in v, so the mode
                    // has to be set first.
                    IEEEFloat v = with_mode(x, rm);
                    v.set_format(to);
                    QNumber got;
                    const Term_* t = fpm.make_fp_cast(to.exp_width, to.mant_width, rm_term(rm), fp_num(x));
                    bool ok = folded(t, &got);
                    if (!ok || !(got == bits_of(v))) {
                        ++failures;
                        ADD_FAILURE() << "cast (" << from.exp_width << "," << from.mant_width << ") -> ("
                                      << to.exp_width << "," << to.mant_width << ") rm " << rm << " of "
                                      << x.to_str() << ": expected " << bits_of(v) << " got "
                                      << (ok ? got.to_str() : std::string("no numeral"));
                    }
                }
            }
        }
    }
}

TEST_F(FpEncIeeeTest, ConversionsFromBitVectors)
{
    // Every value of widths 1 to 9 into small formats (overflow without a
    // rounding step included: a byte into (2,10)), random 64-bit values into
    // the usual ones.
    const IEEEFloat::format small[] = {{2, 1}, {2, 2}, {3, 2}, {2, 10}, {5, 10}};
    const IEEEFloat::format usual[] = {{3, 4}, {5, 10}, {8, 23}, {11, 52}};
    std::mt19937_64 rng(5);
    // u is the w-bit pattern read as unsigned. The result is false at the first mismatch, which
    // lets the callers leave their loop instead of repeating similar messages.
    auto run = [&](std::size_t w, const mpz_class& u, const IEEEFloat::format& f) {
        // The two's complement reading of the same bits: for w = 8, u = 200 is at least 128 and
        // becomes 200 - 256 = -56; for w = 1, u = 1 becomes -1. The explicit mpz_class gives both
        // branches one type, as GMP's subtraction yields an expression object.
        mpz_class sv = u >= (mpz_class(1) << (w - 1)) ? mpz_class(u - (mpz_class(1) << w)) : u;
        for (int is_signed = 0; is_signed < 2; ++is_signed) {
            for (int rm = 0; rm < 4; ++rm) {
                IEEEFloat v = IEEEFloat::from_number(QNumber(is_signed ? sv : u, mpz_class(1)), f,
                                                     IEEEFloat::rounding_mode(rm));
                // Both readings share this numeral; whether the top bit counts as a sign is
                // decided by the conversion operator alone.
                const Term_* b = fpm.make_bv_number(QNumber(u, mpz_class(1)), w);
                const Term_* t = is_signed ? fpm.make_fp_from_sbv(f.exp_width, f.mant_width, rm_term(rm), b)
                                           : fpm.make_fp_from_ubv(f.exp_width, f.mant_width, rm_term(rm), b);
                QNumber got;
                bool ok = folded(t, &got);
                if (!ok || !(got == bits_of(v))) {
                    ADD_FAILURE() << (is_signed ? "sbv" : "ubv") << w << " " << u << " -> (" << f.exp_width
                                  << "," << f.mant_width << ") rm " << rm << ": expected " << bits_of(v) << " got "
                                  << (ok ? got.to_str() : std::string("no numeral"));
                    return false;
                }
            }
        }
        return true;
    };
    for (const IEEEFloat::format& f : small) {
        for (std::size_t w = 1; w <= 9; ++w) {
            // Widths up to 6 run through each pattern, wider ones take steps of 7: for a byte 0,
            // 7, and so on to 252.
            for (long u = 0; u < (1L << w); u += (w > 6 ? 7 : 1)) {
                if (!run(w, mpz_class(u), f)) {
                    break;
                }
            }
        }
    }
    for (const IEEEFloat::format& f : usual) {
        for (int k = 0; k < 20; ++k) {
            // The random shift by 0 to 63 spreads the magnitudes. Unshifted draws would nearly all
            // be close to 2^64, and small integers that convert exactly would hardly occur.
            mpz_class u = mpz_class(static_cast<unsigned long>(rng() >> (rng() % 64)));
            if (!run(64, u, f)) {
                break;
            }
        }
    }
}

TEST_F(FpEncIeeeTest, FromIeeeBitPatternTakesTheCanonicalNan)
{
    // The result is a fresh variable tied to the pattern by a side
    // constraint: the expected value satisfies it and no other does.
    IEEEFloat::format f(3, 2);
    for (long p = 0; p < 64; ++p) {
        IEEEFloat v = IEEEFloat::from_bits(QNumber(p), f);
        const Term_* t = fpm.make_fp_from_ieeebv(3, 2, fpm.make_bv_number(QNumber(p), 6));
        std::vector<const Term_*> side;
        const Term_* r = enc->get_bv_encoding(t, &side);
        // Checking the count first keeps the indexing of side below within bounds.
        ASSERT_EQ(2u, side.size());
        for (long q = 0; q < 64; ++q) {
            const Term_* all = bvm.make_and(side[0], side[1]);
            const Term_* sat = bvm.substitute(all, {r}, {bvm.make_bv_number(QNumber(q), 6)});
            // Format (3,2) has six NaN patterns: exponent field 7, mantissa 1 to 3, either sign.
            // For those six values of p the same q must be accepted; for the others q equals p.
            EXPECT_EQ(q == bits_of(v).to_long() ? bvm.make_true() : bvm.make_false(), sat) << p << " " << q;
        }
    }
}

} // namespace
} // namespace test
} // namespace bron
