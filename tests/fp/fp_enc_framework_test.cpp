// The encoder object: fresh names and their side constraints, the cache and
// trail, the rollback of a failed call, the min/max modes, and the values
// that IEEE-754 singles out, each folded from numerals.
#include <string>

#include "foundation/check.h"

#include "fp/fp_enc_fixture.h"

namespace bron {
namespace test {
namespace {

// Builds terms in fpm, has the encoder turn them into terms of bvm and inspects the result in two
// ways. Names, cache and side constraints are read off directly after encode, while folded_hex
// asks that the result collapse to a numeral and gives its pattern. The encoder carries counters,
// cache and trail from one encode to the next, so the order of calls within a test decides which
// names and constraints are expected. fresh_encoder starts that state again, but bvm keeps the
// symbols declared in it.
class FpEncFrameworkTest : public FpEncFixture {
protected:
    const Term_* var(const std::string& name, const DataType* type)
    {
        return fpm.make_constant(fpm.make_symbol(name, type));
    }
    const Term_* encode(const Term_* t, std::vector<const Term_*>* side = nullptr)
    {
        // Without a caller's vector the constraints land in scratch and are dropped on return.
        // Encoding the same term again does not bring them back, since a cached term yields none.
        std::vector<const Term_*> scratch;
        return enc->get_bv_encoding(t, side == nullptr ? &scratch : side);
    }
    std::string name_of(const Term_* bv_term) { return bv_term->get_symbol()->get_name(); }
    const Term_* value(const IEEEFloat::format& f, long num, long den = 1)
    {
        // num/den need not be representable: -3/10 is rounded to the nearest value of f here,
        // before the encoder sees it.
        return fp_num(IEEEFloat::from_number(QNumber(num, den), f, IEEEFloat::ROUND_EVEN));
    }
    // The folded bits of t as an unsigned number.
    std::string folded_hex(const Term_* t)
    {
        QNumber v;
        if (!folded(t, &v)) {
            return "no numeral";
        }
        // A pattern is an integer, so the numerator holds it whole. The text has no leading zeros:
        // +0 gives "0" and a true predicate "1".
        return v.get_num_mpz().get_str(16);
    }
    // Exponent width and stored mantissa width; the sign comes on top, so this one has 1 + 8 + 23
    // = 32 bits.
    const IEEEFloat::format single{8, 23};
    const IEEEFloat::format dbl{11, 52};
};

// Floats and bit-vectors draw from one counter, hence f1, bv2, f3, while rounding modes count on
// their own from r1. The expected names hold for this order of encode calls.
TEST_F(FpEncFrameworkTest, FreshNamesCountersAndNanConstraint)
{
    const Term_* x = var("x", fpm.get_fp_type(8, 23));
    const Term_* b = var("b", fpm.get_bv_type(8));
    const Term_* y = var("y", fpm.get_fp_type(8, 23));
    const Term_* r = var("r", fpm.get_fprounding_type());
    std::vector<const Term_*> side;
    const Term_* ex = encode(x, &side);
    EXPECT_EQ(".fp.f1", name_of(ex));
    ASSERT_EQ(1u, side.size());
    EXPECT_EQ(".fp.bv2", name_of(encode(b, &side)));
    // The vector still held x's constraint: a successful call replaces the contents instead of
    // appending, and b brings no constraint.
    EXPECT_TRUE(side.empty());
    EXPECT_EQ(".fp.f3", name_of(encode(y)));
    EXPECT_EQ(".fp.r1", name_of(encode(r)));
    // Selections on a symbolic mode become constants of their own.
    EXPECT_EQ(nullptr, bvm.get_symbol(".fp.i1"));
    encode(fpm.make_fp_add(r, x, y), &side);
    EXPECT_NE(nullptr, bvm.get_symbol(".fp.i1"));
    for (int k = 0; k < 4; ++k) {
        // A constant mode becomes a two-bit number equal to rm_term's k: even 0, zero 1, plus
        // infinity 2, minus infinity 3.
        EXPECT_EQ(bvm.make_bv_number(QNumber(long(k)), 2), encode(rm_term(k)));
    }
    // Among the NaNs only 0xff800001 is allowed.
    struct Case {
        unsigned long bits;
        bool allowed;
    } cases[] = {{0xff800001ul, true}, {0x7fc00000ul, false}, {0xff800002ul, false}, {0x3f800000ul, true},
                 {0x7f800000ul, true}};
    std::vector<const Term_*> first;
    // The old encoder has x cached and would return no constraint for it, leaving first[0] below
    // without an element.
    fresh_encoder();
    const Term_* v = encode(x, &first);
    for (const Case& c : cases) {
        // With a concrete pattern in place of the variable the simplifier decides the constraint.
        // 0x7fc00000 has exponent field 255 and a nonzero mantissa, so it is a NaN and is
        // rejected; 0x7f800000 has mantissa 0, is an infinity and passes.
        const Term_* sat = bvm.substitute(first[0], {v}, {bvm.make_bv_number(QNumber(long(c.bits)), 32)});
        EXPECT_EQ(c.allowed ? bvm.make_true() : bvm.make_false(), sat) << std::hex << c.bits;
    }
}

TEST_F(FpEncFrameworkTest, LeavesAndDeclaredNames)
{
    // Occupies the first name the encoder would pick, so that it has to fall back on the suffix
    // _0.
    bvm.make_symbol(".fp.f1", bvm.get_bv_type(16));
    const DataType* half = fpm.get_fp_type(5, 10);
    const Term_* x = var("x", half);
    const Symbol* f = fpm.make_symbol("f", fpm.get_function_type({half}, half));
    const Term_* fx = fpm.make_uninterpreted_function(f, {x});
    EXPECT_EQ(".fp.f1_0", name_of(encode(fx)));
    // An application of f is a leaf: it gets a variable of its own and its argument is not
    // encoded.
    EXPECT_EQ(nullptr, enc->get_cached(x));
    // x serves as a marker: when there is nothing to report, the vector must stay as it was.
    std::vector<const Term_*> out{x};
    EXPECT_FALSE(enc->get_new_bv_terms(out));
    ASSERT_EQ(1u, out.size());
    const Term_* b = var("b", fpm.get_bv_type(9));
    encode(fpm.make_fp_from_sbv(5, 10, rm_term(0), b));
    // b is a bit-vector leaf met for the first time. It is handed out once: this call replaces the
    // marker with b, and the next one finds nothing new.
    EXPECT_TRUE(enc->get_new_bv_terms(out));
    EXPECT_EQ(std::vector<const Term_*>{b}, out);
    EXPECT_FALSE(enc->get_new_bv_terms(out));
}

TEST_F(FpEncFrameworkTest, CacheTrailAndRetraction)
{
    const Term_* x = var("x", fpm.get_fp_type(3, 4));
    const Term_* y = var("y", fpm.get_fp_type(3, 4));
    const Term_* atom = fpm.make_fp_lt(x, y);
    std::vector<const Term_*> side;
    const Term_* first = encode(atom, &side);
    // One NaN rule each for x and y; the comparison itself adds none.
    EXPECT_EQ(2u, side.size());
    EXPECT_EQ(first, encode(atom, &side));
    EXPECT_TRUE(side.empty());
    // The second call put the atom on the trail once more: only that goes.
    enc->retract_upto(atom);
    EXPECT_EQ(nullptr, enc->get_cached(atom));
    EXPECT_NE(nullptr, enc->get_cached(x));
    // The entry from the first call is still on the trail. Retracting to it also takes x and y,
    // which were encoded for its sake.
    enc->retract_upto(atom);
    EXPECT_EQ(nullptr, enc->get_cached(x));
    EXPECT_EQ(nullptr, enc->get_cached(y));
    // Re-encoding makes new variables; retracting a term never met empties the trail.
    encode(atom);
    // Retraction does not rewind the counter. The first round used 1 and 2, this one uses 3 and 4,
    // and x is numbered after y.
    EXPECT_EQ(".fp.f4", name_of(enc->get_cached(x)));
    enc->retract_upto(var("z", fpm.get_fp_type(3, 4)));
    EXPECT_EQ(nullptr, enc->get_cached(atom));
    EXPECT_EQ(nullptr, enc->get_cached(x));
    // No call here encoded this mode, yet it has an encoding after the trail was emptied: constant
    // rounding modes do not depend on the trail.
    EXPECT_NE(nullptr, enc->get_cached(rm_term(2)));
}

TEST_F(FpEncFrameworkTest, FailedCallRollsTheCacheBack)
{
    // Encoding fp.min throws on this mode. The encoder holds a pointer to the options, so the
    // later change to 1 reaches it without fresh_encoder.
    conf.theory.fp.minmax_zero_mode = 5;
    const Term_* x = var("x", fpm.get_fp_type(3, 4));
    const Term_* b = var("b", fpm.get_bv_type(4));
    const Term_* u = fpm.make_fp_from_ubv(3, 4, rm_term(0), b);
    std::vector<const Term_*> side{x};
    try {
        encode(fpm.make_fp_min(x, u), &side);
        FAIL() << "no error";
    } catch (const fp::FpBvEncoder::error& e) {
        EXPECT_STREQ("unknown semantics for fp.min/fp.max", e.what());
    }
    EXPECT_EQ(std::vector<const Term_*>{x}, side);
    // If x stayed cached, a later call would reuse its variable without the NaN rule, because the
    // failed call never delivered that constraint.
    EXPECT_EQ(nullptr, enc->get_cached(x));
    EXPECT_EQ(nullptr, enc->get_cached(u));
    std::vector<const Term_*> out;
    EXPECT_FALSE(enc->get_new_bv_terms(out));
    // Encoded again, the fresh variable comes with its NaN rule.
    conf.theory.fp.minmax_zero_mode = 1;
    encode(fpm.make_fp_min(x, u), &side);
    const Term_* v = enc->get_cached(x);
    bool has_rule = false;
    for (const Term_* c : side) {
        // 0x79 is 0 111 1001 in format (3,4): exponent all ones and mantissa 9, a NaN other than
        // the canonical one. Just one constraint has to become false under it, so the loop
        // searches for that one instead of relying on its position.
        has_rule = has_rule || bvm.substitute(c, {v}, {bvm.make_bv_number(QNumber(0x79L), 8)}) == bvm.make_false();
    }
    EXPECT_TRUE(has_rule);
    EXPECT_TRUE(enc->get_new_bv_terms(out));
}

// Mode 1 gives +0 in both columns and mode 2 the first operand in both. Modes 0 and 3 give -0 for
// this min and +0 for this max.
TEST_F(FpEncFrameworkTest, MinMaxOfTwoZerosByMode)
{
    const Term_* pz = fp_num(IEEEFloat(single, IEEEFloat::ROUND_EVEN));
    const Term_* nz = fpm.make_fp_bits_number(QNumber(0x80000000L), 8, 23);
    struct Case {
        int mode;
        const char* min_pn; // fp.min(+0, -0)
        const char* max_np; // fp.max(-0, +0)
    } cases[] = {{0, "80000000", "0"}, {1, "0", "0"}, {2, "0", "80000000"}, {3, "80000000", "0"}};
    for (const Case& c : cases) {
        conf.theory.fp.minmax_zero_mode = c.mode;
        // Each round builds the same min and max terms, and a kept cache would answer with the
        // encoding made under the previous mode.
        fresh_encoder();
        EXPECT_EQ(c.min_pn, folded_hex(fpm.make_fp_min(pz, nz))) << c.mode;
        EXPECT_EQ(c.max_np, folded_hex(fpm.make_fp_max(nz, pz))) << c.mode;
    }
    // Mode 4: a fresh value, constrained to be a zero.
    conf.theory.fp.minmax_zero_mode = 4;
    fresh_encoder();
    std::vector<const Term_*> side;
    const Term_* r = encode(fpm.make_fp_min(pz, nz), &side);
    // A value is possible when all constraints hold together. 0xff800001 shows why: it satisfies
    // the NaN rule and is ruled out by the demand for a zero.
    const Term_* all = bvm.make_true();
    for (const Term_* c : side) {
        all = bvm.make_and(all, c);
    }
    struct Pick {
        long bits;
        bool allowed;
    } picks[] = {{0, true}, {0x80000000L, true}, {0x3f800000L, false}, {0xff800001L, false}};
    for (const Pick& p : picks) {
        EXPECT_EQ(p.allowed ? bvm.make_true() : bvm.make_false(),
                  bvm.substitute(all, {r}, {bvm.make_bv_number(QNumber(p.bits), 32)}))
            << std::hex << p.bits;
    }
    // NaN against a number, and two NaNs.
    conf.theory.fp.minmax_zero_mode = 1;
    fresh_encoder();
    const Term_* nan = fpm.make_fp_nan(8, 23);
    const Term_* one = value(single, 1);
    EXPECT_EQ("3f800000", folded_hex(fpm.make_fp_min(nan, one)));
    EXPECT_EQ("3f800000", folded_hex(fpm.make_fp_max(one, nan)));
    EXPECT_EQ("ff800001", folded_hex(fpm.make_fp_min(nan, nan)));
}

TEST_F(FpEncFrameworkTest, SingledOutValues)
{
    const Term_* pz = value(single, 0);
    // This is a negation term, not a numeral, so the cases built on it pass through the encoding
    // of fp.neg too.
    const Term_* nz = fpm.make_fp_neg(pz);
    const Term_* nan = fpm.make_fp_nan(8, 23);
    // Far above the single range, which ends just below 2^128, so the casts below must overflow:
    // to infinity in nearest, to the largest finite value toward zero.
    const Term_* big_double = fp_num(IEEEFloat::from_number(QNumber(mpz_class(1) << 200, mpz_class(1)), dbl,
                                                            IEEEFloat::ROUND_EVEN));
    // Pattern 3 with exponent field 0 is the subnormal 3 * 2^-149 = 1.5 * 2^-148. As a double it
    // is normal: exponent field 1023 - 148 = 875 = 0x36b, mantissa starting with 8, which gives
    // 36b8000000000000.
    const Term_* tiny_single = fpm.make_fp_bits_number(QNumber(3L), 8, 23);
    struct Case {
        const char* what;
        const Term_* term;
        // Written as folded_hex prints it. For the byte 255 into (2,10), whose finite values end
        // below 4, infinity is 3 << 10 = c00 and the largest finite pattern is one less, bff.
        const char* hex;
    } cases[] = {
        {"+0 + -0 nearest", fpm.make_fp_add(rm_term(0), pz, nz), "0"},
        {"+0 + -0 zero", fpm.make_fp_add(rm_term(1), pz, nz), "0"},
        {"+0 + -0 up", fpm.make_fp_add(rm_term(2), pz, nz), "0"},
        {"+0 + -0 down", fpm.make_fp_add(rm_term(3), pz, nz), "80000000"},
        {"1 - 1 down", fpm.make_fp_sub(rm_term(3), value(single, 1), value(single, 1)), "80000000"},
        {"-0 - +0", fpm.make_fp_sub(rm_term(2), nz, pz), "80000000"},
        {"2.5 to integral", fpm.make_fp_round_to_int(rm_term(0), value(single, 5, 2)), "40000000"},
        {"3.5 to integral", fpm.make_fp_round_to_int(rm_term(0), value(single, 7, 2)), "40800000"},
        {"-2.5 to integral", fpm.make_fp_round_to_int(rm_term(0), value(single, -5, 2)), "c0000000"},
        {"0.5 to integral", fpm.make_fp_round_to_int(rm_term(0), value(single, 1, 2)), "0"},
        {"0.75 to integral", fpm.make_fp_round_to_int(rm_term(0), value(single, 3, 4)), "3f800000"},
        {"-0.3 toward zero", fpm.make_fp_round_to_int(rm_term(1), value(single, -3, 10)), "80000000"},
        {"-0.3 down", fpm.make_fp_round_to_int(rm_term(3), value(single, -3, 10)), "bf800000"},
        {"0.3 up", fpm.make_fp_round_to_int(rm_term(2), value(single, 3, 10)), "3f800000"},
        {"2^200 to single nearest", fpm.make_fp_cast(8, 23, rm_term(0), big_double), "7f800000"},
        {"2^200 to single toward zero", fpm.make_fp_cast(8, 23, rm_term(1), big_double), "7f7fffff"},
        {"subnormal single to double", fpm.make_fp_cast(11, 52, rm_term(0), tiny_single), "36b8000000000000"},
        {"double NaN to single", fpm.make_fp_cast(8, 23, rm_term(0), fpm.make_fp_nan(11, 52)), "ff800001"},
        {"byte into (2,10) nearest",
         fpm.make_fp_from_ubv(2, 10, rm_term(0), fpm.make_bv_number(QNumber(255L), 8)), "c00"},
        {"byte into (2,10) toward zero",
         fpm.make_fp_from_ubv(2, 10, rm_term(1), fpm.make_bv_number(QNumber(255L), 8)), "bff"},
        {"most negative byte", fpm.make_fp_from_sbv(8, 23, rm_term(0), fpm.make_bv_number(QNumber(128L), 8)),
         "c3000000"},
        {"sqrt -0", fpm.make_fp_sqrt(rm_term(0), nz), "80000000"},
        {"sqrt -1", fpm.make_fp_sqrt(rm_term(0), value(single, -1)), "ff800001"},
        {"neg NaN", fpm.make_fp_neg(nan), "ff800001"},
        {"abs -0", fpm.make_fp_abs(nz), "0"},
        {"0 / 0", fpm.make_fp_div(rm_term(0), pz, pz), "ff800001"},
        {"-1 / +0", fpm.make_fp_div(rm_term(0), value(single, -1), pz), "ff800000"},
        {"fp.lt(-2, -1)", fpm.make_fp_lt(value(single, -2), value(single, -1)), "1"},
        {"fp.lt(-0, +0)", fpm.make_fp_lt(nz, pz), "0"},
        {"fp.leq(-0, +0)", fpm.make_fp_le(nz, pz), "1"},
        {"fp.eq(+0, -0)", fpm.make_fp_equal(pz, nz), "1"},
        {"= +0 -0", fpm.make_equal(pz, nz), "0"},
        {"fp.eq(NaN, NaN)", fpm.make_fp_equal(nan, nan), "0"},
        {"= NaN NaN", fpm.make_equal(nan, nan), "1"},
        {"isnegative NaN", fpm.make_fp_isneg(nan), "0"},
        {"ispositive NaN", fpm.make_fp_ispos(nan), "0"},
        {"isnegative -0", fpm.make_fp_isneg(nz), "1"},
        {"issubnormal tiny", fpm.make_fp_issubnormal(tiny_single), "1"},
        {"isnormal tiny", fpm.make_fp_isnormal(tiny_single), "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.hex, folded_hex(c.term)) << c.what;
    }
}

// Every numeral of a small format encodes to its own pattern, which the
// checked build verifies through IEEEFloat; a wrong encoding stops it.
TEST_F(FpEncFrameworkTest, EncodedConstantsRoundTrip)
{
    const IEEEFloat::format f{3, 2};
    for (const IEEEFloat& v : all_values(f)) {
        QNumber bits;
        ASSERT_TRUE(folded(fp_num(v), &bits)) << v.to_str();
        // all_values has already replaced NaNs by the canonical one, so the plain pattern can be
        // compared without bits_of.
        EXPECT_EQ(v.get_bits(), bits) << v.to_str();
    }
    // The death tests below need check_constant to abort, which it does in a checked build alone.
    if (!checked_build) {
        GTEST_SKIP() << "the invariant checks are compiled out";
    }
    const Term_* one = value(single, 1);
    const Term_* nan = fpm.make_fp_nan(8, 23);
    const Term_* right = encode(one);
    fp::FpBvEncoder::check_constant(&fpm, one, &bvm, right);
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // Another value, another width, a NaN that is not the canonical one.
    EXPECT_DEATH(fp::FpBvEncoder::check_constant(&fpm, one, &bvm, bvm.make_bv_number(QNumber(0x3f800001L), 32)),
                 "round_trips");
    // The value is right and the width is 33 instead of 32, so this isolates the width check.
    EXPECT_DEATH(fp::FpBvEncoder::check_constant(&fpm, one, &bvm, bvm.make_bv_number(QNumber(0x3f800000L), 33)),
                 "round_trips");
    EXPECT_DEATH(fp::FpBvEncoder::check_constant(&fpm, nan, &bvm, bvm.make_bv_number(QNumber(0x7f800001L), 32)),
                 "round_trips");
}

TEST_F(FpEncFrameworkTest, DebugNamesTieIntermediates)
{
    const Term_* x = var("x", fpm.get_fp_type(3, 4));
    std::vector<const Term_*> side;
    encode(fpm.make_fp_isnormal(x), &side);
    EXPECT_EQ(1u, side.size());
    enc->set_debug_flag(true);
    // The abs makes a new term; isnormal(x) is already cached and would not be encoded again with
    // the flag on. x comes from the cache, so its NaN rule is not among the five constraints.
    encode(fpm.make_fp_isnormal(fpm.make_fp_abs(x)), &side);
    EXPECT_NE(nullptr, bvm.get_symbol("isnormal_result"));
    EXPECT_EQ(5u, side.size());
}

} // namespace
} // namespace test
} // namespace bron
