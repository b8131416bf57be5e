// Interval values, bound elements, the domain and the bounds trail.

#include "terms/term_manager.h"
#include "theories/fp/fp_interval.h"
#include "theories/fp/fp_interval_domain.h"
#include "theories/fp/fp_interval_proof.h"
#include "theories/fp/fp_packed.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace bron;
using namespace bron::fp;

namespace {

// The widths are exponent and stored fraction, without the sign and the hidden bit: 1 + 8 + 23 =
// 32 bits.
const IEEEFloat::format F32(8, 23);
const IEEEFloat::format F64(11, 52);

// The double becomes an exact rational first, so the one rounding step is from_number's, to
// nearest even. A rational zero has no sign, so -0 has to come from special() or self_zero(true).
IEEEFloat num(double d, const IEEEFloat::format& f = F32)
{
    return IEEEFloat::from_number(QNumber(mpq_class(d)), f, IEEEFloat::ROUND_EVEN);
}

// Codes for which: 0 NaN, 1 +inf, 2 -inf, 3 +0, and -0 for the rest (the tests pass 4).
IEEEFloat special(const IEEEFloat::format& f, int which)
{
    IEEEFloat v(f, IEEEFloat::ROUND_EVEN);
    switch (which) {
    case 0: v.self_nan(); break;
    case 1: v.self_inf(false); break;
    case 2: v.self_inf(true); break;
    case 3: v.self_zero(false); break;
    default: v.self_zero(true); break;
    }
    return v;
}

// Takes raw bits, not a numeric value: pattern(1, F32) is the smallest positive subnormal, not
// 1.0.
IEEEFloat pattern(std::uint64_t bits, const IEEEFloat::format& f)
{
    return IEEEFloat::from_bits(QNumber(static_cast<long>(bits)), f);
}

// Every value of a tiny format, NaN once, in the packed order.
std::vector<IEEEFloat> packed_values(const IEEEFloat::format& f)
{
    // The magnitude bits of infinity: exponent all ones, fraction zero. For format (2, 2) this is
    // 16 - 4 = 12, binary 1100; larger magnitudes are NaN patterns and are left out.
    const std::uint64_t mags = (std::uint64_t(1) << (f.exp_width + f.mant_width)) - (std::uint64_t(1) << f.mant_width);
    const std::uint64_t sign = std::uint64_t(1) << (f.exp_width + f.mant_width);
    std::vector<IEEEFloat> out{special(f, 0)};
    // Testing m before decrementing it visits mags down to 0 and stops without relying on a
    // negative value, which an unsigned counter cannot hold. Format (2, 2) gets 13 negative values
    // here, 13 more below, and the NaN: 27 in all.
    for (std::uint64_t m = mags + 1; m-- > 0;) {
        out.push_back(pattern(sign | m, f)); // -inf down to -0
    }
    for (std::uint64_t m = 0; m <= mags; ++m) {
        out.push_back(pattern(m, f)); // +0 up to +inf
    }
    return out;
}

// The index in packed_values is the oracle: for each pair of positions, packed_lt must agree with
// i < j and packed_le with i <= j. This checks a strict total order, with NaN lowest and the two
// zeros distinct.
TEST(FpPackedOrder, RanksEveryValueOfTinyFormats)
{
    for (const IEEEFloat::format f : {IEEEFloat::format(2, 2), IEEEFloat::format(3, 2)}) {
        std::vector<IEEEFloat> vals = packed_values(f);
        for (std::size_t i = 0; i < vals.size(); ++i) {
            for (std::size_t j = 0; j < vals.size(); ++j) {
                EXPECT_EQ(packed_lt(vals[i], vals[j]), i < j) << vals[i].to_str() << " " << vals[j].to_str();
                EXPECT_EQ(packed_le(vals[i], vals[j]), i <= j);
            }
        }
    }
}

TEST(FpPackedOrder, NativeWordsAgreeWithPatterns)
{
    // -0 below +0, NaN below -inf, identical patterns equal, in both native formats.
    for (const IEEEFloat::format f : {F32, F64}) {
        EXPECT_TRUE(packed_lt(special(f, 4), special(f, 3)));
        EXPECT_TRUE(packed_lt(special(f, 0), special(f, 2)));
        EXPECT_TRUE(packed_le(special(f, 3), special(f, 3)));
        // IEEE comparison calls the two zeros equal; the packed order must not, or an interval
        // could not tell [-0, +0] from a single value.
        EXPECT_FALSE(packed_eq(special(f, 3), special(f, 4)));
        // Among negatives the larger magnitude is the lower value, so comparing the raw words as
        // unsigned numbers would get this pair backwards.
        EXPECT_TRUE(packed_lt(num(-2.0, f), num(-1.0, f)));
        EXPECT_TRUE(packed_lt(num(1.0, f), num(1.5, f)));
        EXPECT_TRUE(packed_lt(num(1.5, f), special(f, 1)));
    }
}

class FpIntervalTest : public ::testing::Test {
protected:
    TermManager tm;
    const Term_* var(const char* name, std::size_t e = 8, std::size_t s = 23)
    {
        return tm.make_constant(tm.make_symbol(name, tm.get_fp_type(e, s)));
    }
};

TEST_F(FpIntervalTest, FreshIntervalIsTheWholeFormat)
{
    const Term_* x = var("x");
    FpValueInterval iv;
    // Before init the interval prints as EMPTY although empty() answers false, so the text must
    // not be taken for the result of empty().
    EXPECT_EQ(iv.to_str(), "[EMPTY]");
    EXPECT_FALSE(iv.empty());
    EXPECT_FALSE(iv.singleton());
    iv.init(&tm, x);
    // NaN is the least value of the packed order, so a lower end of NaN and an upper end of +inf
    // cover the whole format.
    EXPECT_TRUE(iv.lo().is_nan());
    EXPECT_TRUE(iv.hi().is_inf() && !iv.hi().get_sign());
    EXPECT_EQ(iv.info.size(), 1u);
    EXPECT_EQ(iv.to_str(), "[" + special(F32, 0).to_str() + ":" + special(F32, 1).to_str() + "]1");
    // The expected codes of eval are 0 when the bound holds on the whole interval, 1 when it holds
    // nowhere on it, and 2 when it is undecided.
    struct Case {
        bool lower;
        IEEEFloat v;
        int expect;
    } cases[] = {
        {false, special(F32, 1), 0}, // t <= +inf
        {true, special(F32, 2), 2}, // t >= -inf: NaN lies below
        {false, special(F32, 0), 2}, // t <= NaN
        {true, special(F32, 0), 0}, // t >= NaN
    };
    for (const Case& c : cases) {
        EXPECT_EQ(iv.eval(FpBoundElement(c.lower, x, c.v)), c.expect) << c.v.to_str();
    }
}

TEST_F(FpIntervalTest, EvalOnANarrowInterval)
{
    const Term_* x = var("x");
    FpValueInterval iv;
    // Initialised from a format, with no term; lo() and hi() return references, so the ends are
    // then overwritten in place to get [1, 2].
    iv.init(F32);
    iv.lo() = num(1.0);
    iv.hi() = num(2.0);
    // The ends are inclusive. On [1, 2], x >= 2 is undecided because the end 2 itself satisfies
    // it, while x >= 3 fails everywhere and gives 1.
    struct Case {
        bool lower;
        double v;
        int expect;
    } cases[] = {{true, 1.0, 0},  {true, 0.5, 0},  {true, 1.5, 2},  {true, 2.0, 2},  {true, 3.0, 1},
                 {false, 2.0, 0}, {false, 3.0, 0}, {false, 1.5, 2}, {false, 1.0, 2}, {false, 0.5, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(iv.eval(FpBoundElement(c.lower, x, num(c.v))), c.expect) << c.lower << " " << c.v;
    }
}

TEST_F(FpIntervalTest, NumeralAndNonFloatInit)
{
    // 0x3f800000 is the single-precision pattern of 1.0. A numeral's interval starts with both
    // ends at its value instead of spanning the format.
    const Term_* one = tm.make_fp_bits_number(QNumber(0x3f800000L), 8, 23);
    FpValueInterval iv;
    iv.init(&tm, one);
    EXPECT_TRUE(iv.singleton());
    EXPECT_TRUE(packed_eq(iv.lo(), num(1.0)));
    EXPECT_EQ(iv.info.size(), 1u);
    FpValueInterval b;
    // A term that is not a float, here an integer, is accepted by init and leaves ends of the
    // format (0, 0).
    b.init(&tm, tm.make_constant(tm.make_symbol("i", tm.get_integer_type())));
    EXPECT_EQ(b.lo().get_format(), IEEEFloat::format(0, 0));
}

TEST_F(FpIntervalTest, EmptyAndSingleton)
{
    FpValueInterval iv;
    iv.init(F32);
    iv.lo() = num(0.0);
    // num(0.0) yields +0, so the sign is set afterwards to make the lower end -0.
    iv.lo().self_zero(true);
    iv.hi() = num(0.0);
    EXPECT_FALSE(iv.empty());
    EXPECT_FALSE(iv.singleton()); // [-0, +0]
    iv.lo().self_nan();
    iv.hi().self_nan();
    // The ends are compared in the packed order, where NaN equals itself; with IEEE equality [NaN,
    // NaN] would not count as one value.
    EXPECT_TRUE(iv.singleton()); // [NaN, NaN]
    // Pattern 1 is the value just above +0, so the lower end exceeds the upper by a single step,
    // the tightest way for an interval to be empty.
    iv.lo() = pattern(1, F32);
    iv.hi() = special(F32, 3);
    EXPECT_TRUE(iv.empty()); // [s, +0]
}

TEST_F(FpIntervalTest, PrintedForms)
{
    const Term_* x = var("x");
    FpBoundElement lower(true, x, num(1.0));
    EXPECT_EQ(lower.to_str(), "MI(x >= " + num(1.0).to_str() + ")");
    // A bound without a term must still print, with a placeholder for the term.
    FpBoundElement null_upper(false, nullptr, num(2.0));
    EXPECT_EQ(null_upper.to_str(), "MI(<NULL> <= " + num(2.0).to_str() + ")");
    FpBoundsConstraint none;
    EXPECT_EQ(none.to_str(), "C[ ]");
    FpBoundsConstraint two;
    two.push_back(lower);
    two.push_back(null_upper);
    EXPECT_EQ(two.to_str(), "C[ " + lower.to_str() + " " + null_upper.to_str() + " ]");
    const Term_* atom = tm.make_fp_lt(x, var("y"));
    // The second argument of TheoryLit is the negation flag; it shows as the leading exclamation
    // mark.
    FpTLitConstraint neg(TheoryLit(atom, true));
    EXPECT_EQ(neg.to_str(), "C[ !" + atom->to_str() + "{" + std::to_string(atom->get_id()) + "} ]");
    FpValueElement el;
    EXPECT_EQ(el.to_str(), "");
    // Indexing by x creates the entry, which init then fills; the element printed as an empty
    // string while it had none.
    el[x].init(F32);
    EXPECT_EQ(el.to_str(), "x{" + std::to_string(x->get_id()) + "} := " + el[x].to_str() + "\n");
}

TEST(FpPickMid, Cases)
{
    // The split counts representable values, not distance. Within one binade the two agree, so 1
    // and 2 give 1.5. Equal arguments do not return themselves but the next value up: 1.0 gives 1
    // + 2^-23.
    struct Case {
        double a, b, expect;
    } packed[] = {{1.0, 2.0, 1.5},
                  {2.0, 1.0, 1.5},
                  {-2.0, -1.0, -1.5},
                  {-1.0, 1.0, 0.0},
                  {1.0, 1.0, 1.0 + 1.0 / (1 << 23)}};
    for (const Case& c : packed) {
        EXPECT_TRUE(packed_eq(utils::pick_mid_packed(num(c.a), num(c.b)), num(c.expect))) << c.a << " " << c.b;
    }
    // Equal arguments step one pattern up, and the pattern after +inf is a NaN.
    EXPECT_TRUE(utils::pick_mid_packed(special(F32, 1), special(F32, 1)).is_nan());
    // The average is arithmetic: (1 + 4) / 2 = 2.5, where the halfway bit pattern between 1 and 4
    // would be 2.0. Swapping the arguments must not change it.
    EXPECT_TRUE(packed_eq(utils::pick_mid_avg(num(1.0), num(4.0)), num(2.5)));
    EXPECT_TRUE(packed_eq(utils::pick_mid_avg(num(4.0), num(1.0)), num(2.5)));
    EXPECT_TRUE(packed_eq(utils::pick_mid_avg(special(F32, 2), special(F32, 1)), special(F32, 3)));
    // x and +inf: the average with the largest finite value, rounded down.
    IEEEFloat m = IEEEFloat::max_value(F32);
    // The expected value is computed as (max - 2) / 2 + 2. The mode is set before the first
    // operation because the three steps may round, and the comparison below is exact to the bit.
    IEEEFloat expect = m;
    expect.set_rounding_mode(IEEEFloat::ROUND_MINUS_INF);
    expect -= num(2.0);
    expect /= num(2.0);
    expect += num(2.0);
    EXPECT_TRUE(packed_eq(utils::pick_mid_avg(num(2.0), special(F32, 1)), expect));
    // With a NaN argument there is no average, and pick_mid_avg must give the same answer as the
    // packed split.
    EXPECT_TRUE(
        packed_eq(utils::pick_mid_avg(special(F32, 0), num(3.0)), utils::pick_mid_packed(special(F32, 0), num(3.0))));
}

TEST(FpPickMid, PackedSplitLiesBetweenByEnumeration)
{
    for (const IEEEFloat::format f : {IEEEFloat::format(2, 2), IEEEFloat::format(3, 2)}) {
        std::vector<IEEEFloat> vals = packed_values(f);
        for (std::size_t i = 0; i < vals.size(); ++i) {
            for (std::size_t j = 0; j < vals.size(); ++j) {
                // Equal arguments are skipped: the split then steps up by one value and so lies
                // outside [a, b], as Cases checks for 1.0.
                if (i == j) {
                    continue;
                }
                const IEEEFloat r = utils::pick_mid_packed(vals[i], vals[j]);
                // The values are passed to pick_mid_packed in their original order, since the
                // result may depend on it; lo and hi are sorted here just for the checks.
                const IEEEFloat& lo = i < j ? vals[i] : vals[j];
                const IEEEFloat& hi = i < j ? vals[j] : vals[i];
                // With b below a the split may be b itself (or +0 for the zeros);
                // otherwise it moves off a.
                if (j < i) {
                    EXPECT_TRUE(packed_le(lo, r) && packed_le(r, hi)) << lo.to_str() << " " << hi.to_str();
                } else {
                    // The upper end is allowed as a result because neighbouring values have
                    // nothing strictly between them.
                    EXPECT_TRUE(packed_lt(lo, r) && packed_le(r, hi))
                        << vals[i].to_str() << " " << vals[j].to_str() << " -> " << r.to_str();
                }
                // NaN is excluded because the checks on the average use the IEEE order, in which
                // it has no place.
                if (!vals[i].is_nan() && !vals[j].is_nan()) {
                    const IEEEFloat avg = utils::pick_mid_avg(vals[i], vals[j]);
                    // As i and j differ, two infinities here are -inf and +inf; their average, +0,
                    // is checked in Cases.
                    if (!(vals[i].is_inf() && vals[j].is_inf())) {
                        EXPECT_TRUE(ieee_cmp(lo, avg) <= 0 && ieee_cmp(avg, hi) <= 0)
                            << lo.to_str() << " " << hi.to_str() << " " << avg.to_str();
                    }
                }
            }
        }
    }
}

// Records what remove_redundant reports.
class RecordingProofManager : public FpIntervalProofManager {
public:
    RecordingProofManager(TermManager* tm, FpIntervalDomain* d) : FpIntervalProofManager(tm, d) { }
    std::vector<std::string> drops;
    // The dropped bound comes first and the one kept in its place second. Text is stored, so the
    // record does not depend on the elements staying unchanged.
    void notify_redundant(const FpBoundElement& dropped, const FpBoundElement& kept) override
    {
        drops.push_back(dropped.to_str() + " for " + kept.to_str());
    }
};

class FpDomainTest : public FpIntervalTest {
protected:
    // The domain keeps to the manager of the base fixture, which is constructed before it and
    // destroyed after it.
    FpIntervalDomain dom{&tm};
    const Term_* x = var("x");
    const Term_* y = var("y");
    // The elements are allocated by the domain; tests hand them back with release or leave them to
    // it, and do not delete them.
    const FpBoundElement* ge(const Term_* t, double v) { return dom.new_FpBoundElement(true, t, num(v)); }
    const FpBoundElement* le(const Term_* t, double v) { return dom.new_FpBoundElement(false, t, num(v)); }
};

TEST_F(FpDomainTest, Entailment)
{
    // leq(a, b) asks whether a implies b: x >= 3 implies x >= 1, but not the reverse. Bounds on
    // different terms or in opposite directions are unrelated, bottom implies any bound tried, and
    // top is implied.
    struct Case {
        const FpBoundElement* a;
        const FpBoundElement* b;
        bool expect;
    } cases[] = {
        {ge(x, 3), ge(x, 1), true},         {ge(x, 1), ge(x, 3), false},     {le(x, 1), le(x, 3), true},
        {le(x, 3), le(x, 1), false},        {ge(x, 1), ge(y, 1), false},     {ge(x, 1), le(x, 1), false},
        {dom.get_bottom(), ge(x, 1), true}, {le(y, 2), dom.get_top(), true}, {ge(x, 1), ge(x, 1), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dom.leq(c.a, c.b), c.expect) << c.a->to_str() << " " << c.b->to_str();
    }
}

// The bounds form a clause, so among bounds on one term and side the weakest absorbs the others: x
// >= 1 or x >= 3 is just x >= 1, and x <= 5 gives way to x <= 7. The survivors keep their order,
// positions 0, 3 and 4.
TEST_F(FpDomainTest, RemoveRedundantKeepsTheWeakest)
{
    std::vector<const FpBoundElement*> v{ge(x, 1), ge(x, 3), le(x, 5), le(y, 2), le(x, 7)};
    std::vector<const FpBoundElement*> expect{v[0], v[3], v[4]};
    // The copy keeps pointers to the dropped bounds. They must stay readable after the reduction,
    // since they are printed below and reduced a second time.
    std::vector<const FpBoundElement*> w = v;
    RecordingProofManager pm(&tm, &dom);
    dom.remove_redundant(v, &pm);
    EXPECT_EQ(v, expect);
    ASSERT_EQ(pm.drops.size(), 2u);
    EXPECT_EQ(pm.drops[0], w[1]->to_str() + " for " + w[0]->to_str());
    EXPECT_EQ(pm.drops[1], w[2]->to_str() + " for " + w[4]->to_str());
    // A null proof manager is allowed and must lead to the same result, just without reports.
    dom.remove_redundant(w, nullptr);
    EXPECT_EQ(w, expect);
}

TEST_F(FpDomainTest, RemoveRedundantKeepsOneOfEqualBounds)
{
    // The second x >= 1 is reported as dropped, so it must leave the clause.
    std::vector<const FpBoundElement*> v{ge(x, 1), ge(x, 1), le(y, 2)};
    // Taken before the reduction, which shortens v; the first of the two equal bounds is the one
    // expected to stay.
    std::vector<const FpBoundElement*> expect{v[0], v[2]};
    RecordingProofManager pm(&tm, &dom);
    dom.remove_redundant(v, &pm);
    EXPECT_EQ(v, expect);
    EXPECT_EQ(pm.drops.size(), 1u);
    // get_constraint hands over a new object that the caller must free. Its elements are held by
    // value, as the next lines index them directly.
    std::unique_ptr<FpBoundsConstraint> c(dom.get_constraint(v));
    ASSERT_EQ(c->size(), 2u);
    EXPECT_EQ((*c)[0].to_str(), v[0]->to_str());
}

TEST_F(FpDomainTest, ElementsAreRecycled)
{
    const FpBoundElement* a = ge(x, 1);
    // After this a must not be read as a bound: the next allocation reuses its storage, so only
    // the address is compared and the text is that of the new element.
    dom.release(a);
    const FpBoundElement* b = le(y, 2);
    EXPECT_EQ(a, b);
    EXPECT_EQ(b->to_str(), "MI(y <= " + num(2).to_str() + ")");
    dom.release(dom.get_top()); // constants are never released
    // Had the release of top put it on the free list, this allocation would return it and
    // overwrite a shared constant.
    EXPECT_NE(le(x, 3), dom.get_top());
    // Many elements span several chunks; non-native values must not leak.
    const Term_* z = var("z", 3, 4);
    // None of these is released by the test, so the domain's destructor has to dispose of them.
    for (int i = 0; i < 1100; ++i) {
        dom.new_FpBoundElement(true, z, IEEEFloat::max_value(IEEEFloat::format(3, 4)));
    }
}

TEST_F(FpDomainTest, TrailPushAndPop)
{
    FpBoundsTrail trail(dom);
    trail.push(ge(x, 1));
    // The reference is held across the pushes and pops that follow, so they must leave the entry
    // of x in place. Its info has two records: the one from init and the one for x >= 1.
    const FpValueInterval& iv = trail.values.find(x)->second;
    EXPECT_EQ(iv.info.size(), 2u);
    EXPECT_TRUE(packed_eq(iv.lo(), num(1)));
    trail.push(ge(x, 0.5)); // not tighter: no level
    EXPECT_EQ(iv.info.size(), 2u);
    EXPECT_EQ(trail.changes.size(), 1u);
    // The push that tightened nothing still set a mark, so it needs its own pop; that pop must not
    // undo x >= 1.
    trail.pop();
    EXPECT_EQ(iv.info.size(), 2u);
    trail.push(le(x, 0.5)); // below lo: conflict
    EXPECT_EQ(trail.conflict_term, x);
    // The conflicting bound is recorded like any other, so a single pop both clears the conflict
    // and restores the upper end to +inf.
    EXPECT_EQ(iv.info.size(), 3u);
    trail.pop();
    EXPECT_EQ(trail.conflict_term, nullptr);
    EXPECT_EQ(iv.info.size(), 2u);
    EXPECT_TRUE(iv.hi().is_inf());
    trail.pop();
    EXPECT_EQ(iv.info.size(), 1u);
    EXPECT_TRUE(iv.lo().is_nan());
    EXPECT_TRUE(trail.elements.empty() && trail.marks.empty() && trail.changes.empty());
}

TEST_F(FpDomainTest, NumeralStartsAsItsValueAndDumpLeavesItOut)
{
    FpBoundsTrail trail(dom);
    const Term_* one = tm.make_fp_bits_number(QNumber(0x3f800000L), 8, 23);
    // The numeral enters as [1, 1], and 1 <= 2 tightens nothing, so it stays a singleton.
    trail.push(dom.new_FpBoundElement(false, one, num(2)));
    EXPECT_TRUE(trail.values.find(one)->second.singleton());
    trail.push(le(x, 3));
    std::ostringstream leaves, all;
    // With true the numeral is omitted from the dump; with false both entries appear, and the
    // checks search for substrings so that their order is left open.
    trail.debug_dump(leaves, true);
    trail.debug_dump(all, false);
    const std::string xline = " x := " + trail.values.find(x)->second.to_str() + "\n";
    EXPECT_EQ(leaves.str(), "BEGIN VALUE DOMAIN\n" + xline + "END VALUE DOMAIN\n");
    EXPECT_NE(all.str().find(one->to_shallow_str() + " := "), std::string::npos);
    EXPECT_NE(all.str().find(xline), std::string::npos);
}

} // namespace
