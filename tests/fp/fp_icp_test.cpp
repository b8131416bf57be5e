// The propagation engine and the projections on the cases that show each rule.

#include "simplify/std_term_simplifier.h"
#include "terms/symbol_tag.h"
#include "terms/term_manager.h"
#include "theories/fp/fp_icp.h"
#include "theories/fp/fp_packed.h"
#include "tests/fp/fp_test_value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace bron;
using namespace bron::fp;

namespace {

// The same 11 exponent and 52 fraction bits that var() gives its terms, so a term and the interval
// put() stores for it agree in format.
const IEEEFloat::format F64(11, 52);
const double INF = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

// A double value of format f; NaN, infinities and signed zeros included.
IEEEFloat val(double d, const IEEEFloat::format& f = F64) { return fp_test_value(d, f); }

// An interval by its ends; EMPTY marks the canonical empty interval.
struct I {
    // The ends are doubles only to keep the tables readable; put() converts them. NaN counts as
    // the lowest value, below -inf, so a NaN lower end means NaN is still possible: dropping it
    // from [NaN, 5] leaves [-INF, 5]. The two zeros are neighbours with -0 first, so [-0, +0]
    // holds two values and removing -0 from [-0, 3] gives [+0, 3].
    double lo, hi;
};
// Runs from NaN, the lowest value, to +inf, so it covers the whole format; the tables use it for
// an argument or result about which nothing is known yet.
const I WHOLE{NaN, INF};
// The lower end is the smallest positive subnormal, one step above the upper end +0, so the ends
// are crossed.
const I EMPTY{std::ldexp(1.0, -1074), 0.0};
// run() recognizes this marker by its two numbers, so a table row cannot use [1, -1] as a real
// expected result.
const I NONE{1, -1}; // no expectation: the projection returns null and changes nothing

// Expected ends include NaN, so NaN must match NaN here; a plain == on doubles would refuse that,
// and would also take -0 for +0, which the tables keep apart.
bool same(const IEEEFloat& a, double d) { return packed_eq(a, val(d)); }

std::string show(const FpValueInterval& iv) { return "[" + iv.lo().to_str() + ", " + iv.hi().to_str() + "]"; }

// Holds one engine and the element it works on. googletest builds a new fixture for each test, so
// deductions and rounding values from one test do not reach the next. Projection tests fill el
// with put() and let run() call a single projection; engine tests call check_sat() and then
// inspect the queue or the working intervals.
class IcpTest : public ::testing::Test {
protected:
    // Members are constructed in declaration order. The domain and the terms are built from tm,
    // and the engine takes logger and dom, so each of these has to stay above the members that use
    // it.
    TermManager tm;
    std::ostringstream log_text;
    Logger logger;
    FpIntervalDomain dom{&tm};
    FpIcp icp{&logger, dom, true, 1};
    FpValueElement el;
    const Term_* a = var("a");
    const Term_* b = var("b");
    // A rounding-mode constant with no value, standing for an unknown mode until a test gives it
    // one through set_rounding_value().
    const Term_* r = tm.make_constant(tm.make_symbol("r", tm.get_fprounding_type()));

    IcpTest()
    {
        // Logging goes to a string because ChainLimitDropsTheFourthDeduction searches it for a
        // message of the FPACDCL section.
        logger.out = &log_text;
        logger.enable_section("FPACDCL");
        logger.verbosity = 3;
    }

    const Term_* var(const char* name) { return tm.make_constant(tm.make_symbol(name, tm.get_fp_type(11, 52))); }

    // Maps the mode numbers of the tables to terms: 0 to 3 are the fixed modes nearest-even,
    // toward zero, up and down; another number, 4 in the tables, gives the unknown mode r.
    const Term_* rm(int m)
    {
        switch (m) {
        case 0: return tm.make_fprounding_even();
        case 1: return tm.make_fprounding_zero();
        case 2: return tm.make_fprounding_plus_inf();
        case 3: return tm.make_fprounding_minus_inf();
        default: return r;
        }
    }

    // Replaces whatever el holds for t with a new interval, so nothing of an earlier one remains.
    // The ends are stored as given, without a check that they are in order.
    void put(const Term_* t, I iv)
    {
        FpValueInterval& v = el[t];
        v = FpValueInterval();
        v.init(F64);
        v.lo() = val(iv.lo);
        v.hi() = val(iv.hi);
    }

    // Runs p on fresh intervals; checks the returned term and the target's interval.
    void run(const char* what, FpIcp::Proj p, const FpIcp::ProjData& d, const Term_* target, I expect)
    {
        // The engine must be pointed at el before current() is asked for anything, and again for
        // each case, since the table loops refill el between calls.
        icp.set_element(&el);
        // A copy, not a reference: the projection is about to change the interval, and the NONE
        // branch needs the old ends to show that nothing moved.
        const FpValueInterval before = icp.current(target);
        // The return value is part of the contract under test: the narrowed term, or null if the
        // projection had nothing to add.
        const Term_* got = (icp.*p)(d);
        const FpValueInterval& after = icp.current(target);
        // The numeric comparison is enough to spot the marker. If an expected end is NaN the test
        // is false, so such rows go on to the exact check at the end.
        if (expect.lo == NONE.lo && expect.hi == NONE.hi) {
            EXPECT_EQ(got, nullptr) << what;
            EXPECT_TRUE(packed_eq(after.lo(), before.lo()) && packed_eq(after.hi(), before.hi())) << what;
            return;
        }
        EXPECT_EQ(got, target) << what;
        // Rows with EMPTY accept any crossed interval, whatever its ends. A row that cares where
        // the ends landed writes them out, as {INF, -INF} does for an infinity test on [-5, 5],
        // and reaches the exact check below.
        if (expect.lo == EMPTY.lo && expect.hi == EMPTY.hi) {
            EXPECT_TRUE(after.empty()) << what << ": " << show(after); // emptied or crossed
            return;
        }
        EXPECT_TRUE(same(after.lo(), expect.lo) && same(after.hi(), expect.hi)) << what << ": " << show(after);
    }
};

// ---- arithmetic ------------------------------------------------------------------------

struct ArithCase {
    const char* what;
    FpIcp::Proj proj;
    int target; // 0 x, 1 a, 2 b
    // x is what was known of the result before the call. A projection intersects with it, so [3,
    // 3] against an x of [4, 10] ends up empty.
    I a, b, x;
    // A number for rm(), where 4 selects the unknown mode.
    int rm;
    I expect;
};

TEST_F(IcpTest, ArithmeticProjections)
{
    // Distances between neighbouring doubles at the points the table uses: 2^-54 just below 0.5,
    // 2^-53 just above it and 2^-52 just above 1. s is the smallest positive subnormal.
    const double p54 = std::ldexp(1.0, -54), p53 = std::ldexp(1.0, -53), p52 = std::ldexp(1.0, -52),
                 p51 = std::ldexp(1.0, -51), s = std::ldexp(1.0, -1074);
    // Inverse rows must keep each operand that rounds to the given result. With b = 0.5 and x = 1
    // under nearest-even, a = 0.5 - 2^-54 gives the sum 1 - 2^-54, a tie that goes to 1, and a =
    // 0.5 + 2^-53 gives 1 + 2^-53, also a tie that goes to 1; hence both ends lie one step outside
    // 0.5. With an unknown mode, 1 + 2^-60 may round down to 1 or up to 1 + 2^-52, so the direct
    // result spans both.
    const ArithCase cases[] = {
        {"add [1,2]+[3,4]", &FpIcp::proj_add_direct, 0, {1, 2}, {3, 4}, WHOLE, 0, {4, 6}},
#if BRON_LINUX_BUILD
        {"add mixed sign, finite", &FpIcp::proj_add_direct, 0, {-1, 2}, {3, 4}, WHOLE, 0, {2, 6}},
#else
        {"add mixed sign keeps NaN", &FpIcp::proj_add_direct, 0, {-1, 2}, {3, 4}, WHOLE, 0, {NaN, 6}},
#endif
        {"add inf + -inf", &FpIcp::proj_add_direct, 0, {INF, INF}, {-INF, -INF}, WHOLE, 0, {NaN, NaN}},
        {"add inf + -inf outside x", &FpIcp::proj_add_direct, 0, {INF, INF}, {-INF, -INF}, {0, 5}, 0, EMPTY},
        {"add finite single drops NaN", &FpIcp::proj_add_direct, 0, {1, 1}, {-INF, 5}, WHOLE, 0, {-INF, 6}},
        {"add unknown mode",
         &FpIcp::proj_add_direct,
         0,
         {1, 1},
         {std::ldexp(1.0, -60), std::ldexp(1.0, -60)},
         WHOLE,
         4,
         {1, 1 + p52}},
        {"add NaN only", &FpIcp::proj_add_direct, 0, {NaN, NaN}, {1, 2}, WHOLE, 0, {NaN, NaN}},
        // Narrowing never widens: a NaN result leaves a NaN-free sum nothing.
        {"add NaN only, sum NaN-free", &FpIcp::proj_add_direct, 0, {NaN, NaN}, {1, 2}, {3, 4}, 0, EMPTY},
        {"add exact RTZ", &FpIcp::proj_add_direct, 0, {1, 1}, {2, 2}, {0, 10}, 1, {3, 3}},
        {"add exact outside", &FpIcp::proj_add_direct, 0, {1, 1}, {2, 2}, {4, 10}, 1, EMPTY},
        {"add inv zero rules", &FpIcp::proj_add_inv1, 1, WHOLE, {-0.0, 0.0}, {0.0, 0.0}, 0, {-0.0, 0.0}},
        {"add inv1 strict", &FpIcp::proj_add_inv1, 1, WHOLE, {0.5, 0.5}, {1, 1}, 0, {0.5 - p54, 0.5 + p53}},
        {"add inv2 strict", &FpIcp::proj_add_inv2, 2, {0.5, 0.5}, WHOLE, {1, 1}, 0, {0.5 - p54, 0.5 + p53}},
        {"sub inv2", &FpIcp::proj_sub_inv2, 2, {3, 3}, WHOLE, {1, 1}, 0, {2 - p51, 2 + p51}},
        {"sub inf - inf keeps NaN", &FpIcp::proj_sub_direct, 0, {1, INF}, {1, INF}, WHOLE, 0, NONE},
        {"sub drops NaN", &FpIcp::proj_sub_direct, 0, {1, INF}, {-INF, -1}, WHOLE, 0, {2, INF}},
#if BRON_LINUX_BUILD
        {"sub inf - finite", &FpIcp::proj_sub_direct, 0, {2, 3}, {INF, INF}, WHOLE, 0, {-INF, -INF}},
#else
        {"sub inf - finite range", &FpIcp::proj_sub_direct, 0, {2, 3}, {INF, INF}, WHOLE, 0, {NaN, -INF}},
#endif
        {"mul [2,3]*[1,4]", &FpIcp::proj_mul_direct, 0, {2, 3}, {1, 4}, WHOLE, 0, {2, 12}},
        {"mul keeps NaN", &FpIcp::proj_mul_direct, 0, {2, 3}, {-1, 4}, WHOLE, 0, {NaN, 12}},
        {"mul inf * pos", &FpIcp::proj_mul_direct, 0, {INF, INF}, {2, 3}, WHOLE, 0, {INF, INF}},
        {"mul -inf * +0", &FpIcp::proj_mul_direct, 0, {-INF, -INF}, {0.0, 0.0}, WHOLE, 0, {NaN, NaN}},
        {"mul inf * [-0,5]", &FpIcp::proj_mul_direct, 0, {INF, INF}, {-0.0, 5}, WHOLE, 0, NONE},
        {"mul [-1,inf] * +0", &FpIcp::proj_mul_direct, 0, {-1, INF}, {0.0, 0.0}, WHOLE, 0, NONE}, // was below -0
        {"div [-1,inf]/inf", &FpIcp::proj_div_direct, 0, {-1, INF}, {INF, INF}, WHOLE, 0, NONE},
        {"mul 5 * -0", &FpIcp::proj_mul_direct, 0, {5, 5}, {-0.0, -0.0}, WHOLE, 0, {-0.0, -0.0}},
        {"div [1,2]/[4,8]", &FpIcp::proj_div_direct, 0, {1, 2}, {4, 8}, WHOLE, 0, {0.125, 0.5}},
        {"div 3/+0", &FpIcp::proj_div_direct, 0, {3, 3}, {0.0, 0.0}, WHOLE, 0, {INF, INF}},
        {"div [+0,3]/+0", &FpIcp::proj_div_direct, 0, {0.0, 3}, {0.0, 0.0}, WHOLE, 0, NONE},
        {"div [-0,+0]/+0", &FpIcp::proj_div_direct, 0, {-0.0, 0.0}, {0.0, 0.0}, WHOLE, 0, {NaN, NaN}},
        {"div [1,2]/-inf", &FpIcp::proj_div_direct, 0, {1, 2}, {-INF, -INF}, WHOLE, 0, {-0.0, -0.0}},
        // inf / inf is NaN, a corner that bounds nothing (with [-1,inf] it hid +0).
        {"div [1,inf]/inf", &FpIcp::proj_div_direct, 0, {1, INF}, {INF, INF}, WHOLE, 0, NONE},
        {"div inf/[2,3]", &FpIcp::proj_div_direct, 0, {INF, INF}, {2, 3}, WHOLE, 0, {INF, INF}},
        {"div inf/[2,inf]", &FpIcp::proj_div_direct, 0, {INF, INF}, {2, INF}, WHOLE, 0, NONE},
        {"div +0/[-3,-2]", &FpIcp::proj_div_direct, 0, {0.0, 0.0}, {-3, -2}, WHOLE, 0, {-0.0, -0.0}},
        {"div by [-1,1]", &FpIcp::proj_div_direct, 0, {1, 2}, {-1, 1}, WHOLE, 0, NONE},
        {"mul inv1", &FpIcp::proj_mul_inv1, 1, WHOLE, {2, 2}, {6, 6}, 0, {3, 3}},
        {"mul inv1 gate", &FpIcp::proj_mul_inv1, 1, WHOLE, {-1, 1}, {6, 6}, 0, NONE},
        {"div inv1", &FpIcp::proj_div_inv1, 1, WHOLE, {4, 4}, {0.5, 0.5}, 0, {2, 2}},
        {"div inv2", &FpIcp::proj_div_inv2, 2, {1, 1}, WHOLE, {0.5, 0.5}, 0, {2 - p51, 2 + p51}},
        // A product underflows to zero: a zero result keeps the smallest subnormal.
        {"mul inv1 underflow", &FpIcp::proj_mul_inv1, 1, WHOLE, {0.5, 0.5}, {0.0, 0.0}, 0, {0.0, s}},
        // An infinite factor bounds nothing of the other one.
        {"mul inv2 by inf", &FpIcp::proj_mul_inv2, 2, {INF, INF}, {1.5, 1.5}, {3.5, INF}, 0, NONE},
    };
    using Make = const Term_* (TermManager::*)(const Term_*, const Term_*, const Term_*);
    for (const ArithCase& c : cases) {
        const std::string name = icp.proj_name(c.proj);
        Make make = name.find("add") == 4   ? &TermManager::make_fp_add
                    : name.find("sub") == 5 ? &TermManager::make_fp_sub
                    : name.find("mul") == 5 ? &TermManager::make_fp_mul
                                            : &TermManager::make_fp_div;
        const Term_* x = (tm.*make)(rm(c.rm), a, b);
        // Cases share a and b, so intervals of the previous row have to go before the new ones are
        // stored.
        el.clear();
        put(a, c.a);
        put(b, c.b);
        put(x, c.x);
        // Indexed by the target field, so the order x, a, b here has to match the numbering in
        // ArithCase.
        const Term_* targets[] = {x, a, b};
        run(c.what, c.proj, FpIcp::ProjData{x, a, b, rm(c.rm)}, targets[c.target], c.expect);
    }
}

TEST_F(IcpTest, ThetaRound)
{
    // With up set, the first row yields the double just below the exact 0.5; with it clear, the
    // second yields the one just above. These are the two ends an inverse projection needs. In the
    // row that expects 2^-1074, the step past 0 / 0.5 = 0 is needed because 2^-1074 * 0.5 is a tie
    // that rounds to zero under nearest-even, so that factor is still possible.
    struct Case {
        FpIcp::operation op;
        bool up;
        double a, b;
        double expect;
        bool first = true;
    } cases[] = {
        {FpIcp::OP_SUB, true, 1.0, 0.5, 0.5 - std::ldexp(1.0, -54)},
        {FpIcp::OP_SUB, false, 1.0, 0.5, 0.5 + std::ldexp(1.0, -53)},
        {FpIcp::OP_SUB, true, 0.0, 3, -3}, // zero operand of a sum: directed rounding only
        {FpIcp::OP_DIV, true, 0.0, 0.5, 0.0}, // -0 / 0.5 is exact, one step up
        {FpIcp::OP_DIV, false, 0.0, 0.5, std::ldexp(1.0, -1074)}, // a product may underflow to zero
        {FpIcp::OP_DIV, false, -1, INF, -0.0, false}, // an infinity that cannot move takes no step
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(same(icp.theta_round(c.op, c.up, val(c.a), val(c.b), c.first), c.expect))
            << c.op << " " << c.up << " " << c.a << " " << c.b;
    }
}

TEST_F(IcpTest, CheckSetSpecial)
{
    struct Case {
        // Three outcomes of forcing a value to be -0: [-0, +0] shrinks to the single value, [-0,
        // -0] already is that value and reports no change, and [+0, 1] does not contain it and
        // becomes empty.
        I in;
        bool changes;
        I expect;
    } cases[] = {{{-0.0, 0.0}, true, {-0.0, -0.0}}, {{-0.0, -0.0}, false, {-0.0, -0.0}}, {{0.0, 1}, true, EMPTY}};
    for (const auto& c : cases) {
        el.clear();
        put(a, c.in);
        icp.set_element(&el);
        EXPECT_EQ(icp.check_set_special(a, FpIcp::SV_MINUS_ZERO), c.changes ? a : nullptr);
        // Compares exact ends even for the empty result, so a conflict here has to produce the
        // canonical empty interval and not merely crossed ends.
        EXPECT_TRUE(same(icp.current(a).lo(), c.expect.lo) && same(icp.current(a).hi(), c.expect.hi));
    }
    // Looks at the state the last row left behind, so the row that ends in a conflict has to stay
    // last.
    EXPECT_TRUE(icp.current(a).empty());
}

// ---- comparisons, negation, conversion ---------------------------------------------------

struct PairCase {
    const char* what;
    FpIcp::Proj proj;
    bool second; // the target is the second argument
    I x, y;
    I expect;
};

TEST_F(IcpTest, ComparisonProjections)
{
    const double s = std::ldexp(1.0, -1074);
    // The comparisons differ on zeros and NaN. fp.lt and fp.eq treat both zeros as equal, so x < y
    // with y at most -0 or +0 bounds x by -2^-1074, and fp.eq with +0 leaves [-0, +0]. Plain =
    // tells the zeros apart and lets NaN equal NaN. A disequality can only cut a value that lies
    // at an end: excluding +0 from [-0, 3] changes nothing, while from [+0, 3] it gives [2^-1074,
    // 3].
    const PairCase cases[] = {
        {"x<y, y NaN", &FpIcp::proj_lt_arg1, false, WHOLE, {NaN, NaN}, EMPTY},
        {"x<y, x NaN", &FpIcp::proj_lt_arg1, false, {NaN, NaN}, WHOLE, NONE},
        {"x<y, x NaN, arg2", &FpIcp::proj_lt_arg2, true, {NaN, NaN}, WHOLE, EMPTY},
        {"x<y, U(y)=+0", &FpIcp::proj_lt_arg1, false, {-5, 5}, {-1, 0.0}, {-5, -s}},
        {"x<y, U(y)=-0", &FpIcp::proj_lt_arg1, false, {-5, 5}, {-1, -0.0}, {-5, -s}},
        {"x<=y, U(y)=-0", &FpIcp::proj_le_arg1, false, {-5, 5}, {-1, -0.0}, {-5, 0.0}},
        {"x<y drops NaN", &FpIcp::proj_lt_arg1, false, {NaN, 5}, {1, 10}, {-INF, 5}},
        {"!(x<y) NaN possible", &FpIcp::proj_lt_neg_arg1, false, {NaN, 5}, {1, 10}, NONE},
        {"!(x<y) raises x", &FpIcp::proj_lt_neg_arg1, false, {-5, 5}, {0.0, 10}, {-0.0, 5}},
        {"!(x<=y) raises x", &FpIcp::proj_le_neg_arg1, false, {-5, 5}, {1, 10}, {1 + std::ldexp(1.0, -52), 5}},
        {"x=y, y NaN", &FpIcp::proj_eq_arg1, false, {NaN, 2}, {NaN, NaN}, {NaN, NaN}},
        {"x=y, y NaN, x NaN-free", &FpIcp::proj_eq_arg1, false, {1, 2}, {NaN, NaN}, EMPTY},
        {"x=y, x NaN", &FpIcp::proj_eq_arg1, false, {NaN, NaN}, {1, 2}, EMPTY},
        {"x=y intersects", &FpIcp::proj_eq_arg2, true, {1, 3}, WHOLE, {1, 3}},
        {"x!=y, +0 vs -0", &FpIcp::proj_eq_neg_arg1, false, {-0.0, 3}, {0.0, 0.0}, NONE},
        {"x!=y, +0", &FpIcp::proj_eq_neg_arg1, false, {0.0, 3}, {0.0, 0.0}, {s, 3}},
        {"x!=y, -0", &FpIcp::proj_eq_neg_arg1, false, {-0.0, 3}, {-0.0, -0.0}, {0.0, 3}},
        {"x!=y, equal single",
         &FpIcp::proj_eq_neg_arg1,
         false,
         {2, 2},
         {2, 2},
         {2 + std::ldexp(1.0, -51), 2 - std::ldexp(1.0, -52)}},
        {"fp.eq with +0", &FpIcp::proj_fpeq_arg1, false, WHOLE, {0.0, 0.0}, {-0.0, 0.0}},
        {"!fp.eq with +0", &FpIcp::proj_fpeq_neg_arg1, false, {0.0, 3}, {0.0, 0.0}, {s, 3}},
        {"!fp.eq NaN possible", &FpIcp::proj_fpeq_neg_arg1, false, {NaN, 3}, {0.0, 0.0}, NONE},
    };
    for (const PairCase& c : cases) {
        const Term_* x = var("cx");
        const Term_* y = var("cy");
        el.clear();
        put(x, c.x);
        put(y, c.y);
        // A comparison has no result term or rounding mode to narrow, so those two slots stay null
        // and only the arguments are passed.
        run(c.what, c.proj, FpIcp::ProjData{nullptr, x, y, nullptr}, c.second ? y : x, c.expect);
    }
}

TEST_F(IcpTest, NegationAndConversion)
{
    const Term_* x = var("nx");
    const Term_* t = tm.make_fp_neg(x);
    const FpIcp::ProjData d{t, x, nullptr, nullptr};
    // Negation swaps the ends: x in [1, 2] gives t in [-2, -1]. If x may be NaN, so may t, and
    // [NaN, 2] also reaches down to -inf, whose negation is +inf; t then spans the whole format
    // and nothing is learned.
    const PairCase cases[] = {
        {"t=-x", &FpIcp::proj_neg_direct, false, {1, 2}, WHOLE, {-2, -1}},
        {"t=-x, x may be NaN", &FpIcp::proj_neg_direct, false, {NaN, 2}, WHOLE, NONE},
        {"t=-x conflict", &FpIcp::proj_neg_direct, false, {3, 3}, {-5, -4}, EMPTY},
        {"t=-x single", &FpIcp::proj_neg_direct, false, {3, 3}, {-5, 0.0}, {-3, -3}},
        {"x=-t", &FpIcp::proj_neg_inv, true, WHOLE, {1, 2}, {-2, -1}},
    };
    for (const PairCase& c : cases) {
        el.clear();
        put(x, c.x);
        put(t, c.y);
        // Here the fields are used differently from the comparison table: y is the interval of the
        // result t, and second selects the operand x, as needed for the inverse projection.
        run(c.what, c.proj, d, c.second ? x : t, c.expect);
    }
    // A narrowing conversion under an unknown mode rounds each end outwards.
    const Term_* c32 = tm.make_fp_cast(8, 23, r, x);
    el.clear();
    // 0.1 is not exact in the narrower format, so rounding down and rounding up give two different
    // neighbours.
    put(x, {0.1, 0.1});
    icp.set_element(&el);
    EXPECT_EQ(icp.proj_cast_direct(FpIcp::ProjData{c32, x, nullptr, r}), c32);
    const FpValueInterval& iv = icp.current(c32);
    // Crossed or equal ends would mean that one rounding direction had been assumed for r.
    EXPECT_TRUE(packed_lt(iv.lo(), iv.hi()));
    // The interval just deduced has to be consistent with its own operand, so the conflict check
    // returns null.
    EXPECT_EQ(icp.check_cast_conflict(c32, FpIcp::ProjData{c32, x, nullptr, r}, true), nullptr);
}

// ---- classification ------------------------------------------------------------------------

TEST_F(IcpTest, ClassificationProjections)
{
    // s and S are the smallest and largest positive subnormals, N the smallest positive normal
    // value and M the largest finite one; S and N are neighbours.
    const double s = std::ldexp(1.0, -1074), S = std::ldexp(1.0, -1022) - s, N = std::ldexp(1.0, -1022),
                 M = std::numeric_limits<double>::max();
    // A test moves each end inwards to the nearest value of its class. If the class has no member
    // in the interval, the ends pass each other: for isnormal on [-0, +0] the lower end rises to N
    // and the upper falls to -N. Such rows state the crossed ends, so they are compared exactly.
    // An interval cannot show a gap, so isinf on the whole format gives [-INF, INF], which only
    // drops NaN.
    const struct {
        const char* what;
        FpIcp::Proj proj;
        I in;
        I expect;
    } cases[] = {
        {"isnan whole", &FpIcp::proj_isnan, WHOLE, {NaN, NaN}},
        {"isnan NaN", &FpIcp::proj_isnan, {NaN, NaN}, NONE},
        {"isnan no NaN", &FpIcp::proj_isnan, {-INF, INF}, EMPTY},
        {"!isnan", &FpIcp::proj_isnan_neg, {NaN, 5}, {-INF, 5}},
        {"!isnan NaN", &FpIcp::proj_isnan_neg, {NaN, NaN}, EMPTY},
        {"isinf low", &FpIcp::proj_isinf, {-INF, 7}, {-INF, -INF}},
        {"isinf high", &FpIcp::proj_isinf, {3, INF}, {INF, INF}},
        {"isinf none", &FpIcp::proj_isinf, {-5, 5}, {INF, -INF}},
        {"isinf whole", &FpIcp::proj_isinf, WHOLE, {-INF, INF}},
        {"!isinf", &FpIcp::proj_isinf_neg, {-INF, INF}, {-M, M}},
        {"!isinf NaN", &FpIcp::proj_isinf_neg, WHOLE, NONE},
        {"iszero", &FpIcp::proj_iszero, {-3, 2}, {-0.0, 0.0}},
        {"!iszero", &FpIcp::proj_iszero_neg, {-0.0, 5}, {s, 5}},
        {"!iszero zeros", &FpIcp::proj_iszero_neg, {-0.0, 0.0}, {s, -s}},
        {"issubnormal", &FpIcp::proj_issubnormal, {0.0, 1}, {s, S}},
        {"!issubnormal at -S", &FpIcp::proj_issubnormal_neg, {-S, 1}, NONE},
        {"isnormal zeros", &FpIcp::proj_isnormal, {-0.0, 0.0}, {N, -N}},
        {"!isnormal [1,2]", &FpIcp::proj_isnormal_neg, {1, 2}, {INF, S}},
        {"!isnormal -inf", &FpIcp::proj_isnormal_neg, {-INF, -INF}, {-INF, -INF}},
        {"isneg", &FpIcp::proj_isneg, WHOLE, {-INF, -0.0}},
        {"isneg positive", &FpIcp::proj_isneg, {0.0, 3}, EMPTY},
        {"isneg NaN", &FpIcp::proj_isneg, {NaN, NaN}, EMPTY},
        {"!isneg", &FpIcp::proj_isneg_neg, {-2, 3}, {0.0, 3}},
        {"!isneg maybe NaN", &FpIcp::proj_isneg_neg, {NaN, 3}, NONE},
        {"!isneg -0", &FpIcp::proj_isneg_neg, {-0.0, -0.0}, EMPTY},
        {"ispos", &FpIcp::proj_ispos, {NaN, 3}, {0.0, 3}},
        {"ispos positive", &FpIcp::proj_ispos, {0.0, 3}, NONE},
        {"!ispos", &FpIcp::proj_ispos_neg, {-2, 3}, {-2, -0.0}},
        {"!ispos +0", &FpIcp::proj_ispos_neg, {0.0, 0.0}, EMPTY},
    };
    for (const auto& c : cases) {
        el.clear();
        put(a, c.in);
        // The classified term goes in as the first argument and is also the target; there is no
        // separate result term.
        run(c.what, c.proj, FpIcp::ProjData{nullptr, a, nullptr, nullptr}, a, c.expect);
    }
}

// ---- the engine ------------------------------------------------------------------------------

std::vector<std::string> queue_names(const FpIcp& icp)
{
    std::vector<std::string> out;
    for (const FpIcp::ProjConstr* c : icp.get_queue()) {
        // proj_name() gives an empty string for proj_isnan, so a queue with that classification
        // test cannot be read by name.
        out.push_back(icp.proj_name(c->proj));
    }
    return out;
}

TEST_F(IcpTest, QueueOrderOfALiteral)
{
    const Term_* x = var("x");
    const Term_* y = var("y");
    const Term_* z = var("z");
    const Term_* atom = tm.make_fp_lt(x, tm.make_fp_add(rm(0), y, z));
    // The flag of TheoryLit means negated: false asserts x < y + z and true asserts that it does
    // not hold.
    FpTLitConstraint pos(TheoryLit(atom, false)), neg(TheoryLit(atom, true));
    // The sum has to be bounded before the comparison can use it, and the comparison may tighten
    // the sum before the inverse additions pass that on to y and z.
    const std::vector<std::string> pos_queue{"proj_add_direct", "proj_lt_arg", "proj_lt_arg", "proj_add_inv",
                                             "proj_add_inv"};
    const std::vector<std::string> neg_queue{"proj_add_direct", "proj_add_inv", "proj_add_inv", "proj_lt_neg_arg",
                                             "proj_lt_neg_arg", "proj_add_inv", "proj_add_inv"};
    // Cuts the argument number off the names that would otherwise make the comparison depend on an
    // unspecified order.
    auto trimmed = [&]() {
        std::vector<std::string> q = queue_names(icp);
        for (std::string& n : q) {
            // Constraints that share a term (the two inverse projections of one
            // operation, the two of one predicate) have no fixed order.
            for (const char* prefix : {"proj_add_inv", "proj_lt_arg", "proj_lt_neg_arg"}) {
                if (n.compare(0, std::string(prefix).size(), prefix) == 0) {
                    n = prefix;
                }
            }
        }
        return q;
    };
    // The third argument limits the number of rounds, with 0 for no limit. The fourth selects
    // single mode, which stops at the first narrowing of a leaf; it is off here so that the queue
    // can be read in full.
    icp.check_sat(el, pos, 1, false);
    EXPECT_EQ(trimmed(), pos_queue);
    icp.check_sat(el, pos, 1, false); // checked again: nothing new
    EXPECT_EQ(trimmed(), pos_queue);
    // Uses new variables, so the queue expected next comes from this literal alone.
    const Term_* atom2 = tm.make_fp_lt(var("x2"), tm.make_fp_add(rm(0), var("y2"), var("z2")));
    icp.check_sat(el, FpTLitConstraint(TheoryLit(atom2, true)), 1, false);
    EXPECT_EQ(trimmed(), neg_queue);
    (void)neg;
}

TEST_F(IcpTest, UnsupportedAndOpaqueTerms)
{
    const Term_* x = var("x");
    const Term_* p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    try {
        // A Boolean constant is not a predicate the engine can turn into projections, so building
        // its constraints has to throw.
        icp.check_sat(el, FpTLitConstraint(TheoryLit(p, false)), 1, false);
        FAIL() << "no error";
    } catch (const Exception& e) {
        // The number is taken from the symbol's tag, so the test does not depend on the numbering
        // of the tags.
        EXPECT_EQ(std::string(e.what()), "unsupported operation: " + std::to_string(unsigned(tm.get_tag(p->get_symbol()))));
    }
    // A square root is looked through; it only folds a single-valued operand.
    const Term_* atom = tm.make_fp_lt(tm.make_fp_sqrt(rm(0), x), var("y"));
    // Uses the same engine right after the exception, so this also checks that a rejected literal
    // does not block later ones.
    icp.check_sat(el, FpTLitConstraint(TheoryLit(atom, false)), 1, false);
    std::vector<std::string> names = queue_names(icp);
    // Has to stop the test on a wrong size, because the lines below index the first name and sort
    // from the second on.
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "proj_fold_direct");
    // The two projections of one predicate have no fixed order.
    std::sort(names.begin() + 1, names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"proj_fold_direct", "proj_lt_arg1", "proj_lt_arg2"}));
}

TEST_F(IcpTest, OperationsWithoutIntervalProjectionsFoldSingleValues)
{
    // Folding goes through the simplifiers, as the solver's term manager has them.
    StdTermSimplifier simplifier(&tm);
    // Clears the simplifier pointer when the test ends, on an early exit too. The guard is
    // declared after simplifier and so is destroyed before it, which means tm, a member of the
    // fixture, never keeps a pointer to a dead local object.
    struct Attach {
        TermManager& tm;
        ~Attach() { tm.simplifier = nullptr; }
    } attach{tm};
    tm.simplifier = &simplifier;
    enum Op { SQRT, RTI, ABS, MIN, MAX };
    struct Case {
        const char* what;
        Op op;
        I a, b, x;
        int rm;
        I expect;
    };
    // Folding needs a single value for each operand and a known mode. The result is then
    // intersected with x: |-2| = 2 narrows the whole format to [2, 2], empties [3, 5] and leaves
    // [2, 2] as it was, which counts as no change. NaN is a single value as well, so min(NaN, 3)
    // folds to 3.
    const Case cases[] = {
        {"abs -2", ABS, {-2, -2}, WHOLE, WHOLE, 0, {2, 2}},
        {"abs -0", ABS, {-0.0, -0.0}, WHOLE, WHOLE, 0, {0.0, 0.0}},
        {"abs NaN", ABS, {NaN, NaN}, WHOLE, WHOLE, 0, {NaN, NaN}},
        {"abs of a range", ABS, {-2, 3}, WHOLE, WHOLE, 0, NONE},
        {"abs outside x", ABS, {-2, -2}, WHOLE, {3, 5}, 0, EMPTY},
        {"abs, x already the value", ABS, {-2, -2}, WHOLE, {2, 2}, 0, NONE},
        {"sqrt 4", SQRT, {4, 4}, WHOLE, WHOLE, 0, {2, 2}},
        {"sqrt -1", SQRT, {-1, -1}, WHOLE, WHOLE, 2, {NaN, NaN}},
        {"sqrt unknown mode", SQRT, {4, 4}, WHOLE, WHOLE, 4, NONE},
        {"rti RNE 2.5", RTI, {2.5, 2.5}, WHOLE, WHOLE, 0, {2, 2}},
        {"rti RTZ -2.5", RTI, {-2.5, -2.5}, WHOLE, WHOLE, 1, {-2, -2}},
        {"rti RTP 2.5", RTI, {2.5, 2.5}, WHOLE, WHOLE, 2, {3, 3}},
        {"rti RTN -0.5", RTI, {-0.5, -0.5}, WHOLE, WHOLE, 3, {-1, -1}},
        {"rti RTZ -0.5 keeps the sign", RTI, {-0.5, -0.5}, WHOLE, WHOLE, 1, {-0.0, -0.0}},
        {"min 1 3", MIN, {1, 1}, {3, 3}, WHOLE, 0, {1, 1}},
        {"max 1 3", MAX, {1, 1}, {3, 3}, WHOLE, 0, {3, 3}},
        {"min NaN 3", MIN, {NaN, NaN}, {3, 3}, WHOLE, 0, {3, 3}},
        {"max of a range", MAX, {1, 1}, {3, 4}, WHOLE, 0, NONE},
        // Either zero may be the answer: nothing to narrow to.
        {"max +0 -0", MAX, {0.0, 0.0}, {-0.0, -0.0}, WHOLE, 0, NONE},
    };
    for (const Case& c : cases) {
        const Term_* x = nullptr;
        // Starts out as a unary operation without rounding; the switch adds the second operand or
        // the mode where the operation has one.
        FpIcp::ProjData d{nullptr, a, nullptr, nullptr};
        switch (c.op) {
        case SQRT: x = tm.make_fp_sqrt(rm(c.rm), a); d.rm = rm(c.rm); break;
        case RTI: x = tm.make_fp_round_to_int(rm(c.rm), a); d.rm = rm(c.rm); break;
        case ABS: x = tm.make_fp_abs(a); break;
        case MIN: x = tm.make_fp_min(a, b); d.arg2 = b; break;
        case MAX: x = tm.make_fp_max(a, b); d.arg2 = b; break;
        }
        // Can only be set now, because the result term is built inside the switch.
        d.res = x;
        el.clear();
        put(a, c.a);
        put(b, c.b);
        put(x, c.x);
        run(c.what, &FpIcp::proj_fold_direct, d, x, c.expect);
    }
    // A rounding-mode term with a known value folds under that value.
    const Term_* x = tm.make_fp_round_to_int(r, a);
    // Done after the table, because the row with an unknown mode relies on r having no value. With
    // r set to round up, 2.5 goes to 3.
    icp.set_rounding_value(r, IEEEFloat::ROUND_PLUS_INF);
    el.clear();
    put(a, {2.5, 2.5});
    put(x, WHOLE);
    run("rti r = RTP 2.5", &FpIcp::proj_fold_direct, FpIcp::ProjData{x, a, nullptr, r}, x, {3, 3});
}

TEST_F(IcpTest, ChainLimitDropsTheFourthDeduction)
{
    const Term_* x = var("x");
    const Term_* y = var("y");
    FpTLitConstraint lt(TheoryLit(tm.make_fp_lt(x, y), false));
    // With a limit of 2, three deductions in a row on the same term still pass and the fourth is
    // refused.
    icp.set_single_propoagation_limit(2);
    put(x, {-INF, INF});
    for (int i = 0; i < 4; ++i) {
        // Lowering the upper end of y by 1 each time, from 10 to 7, gives x < y a tighter bound to
        // offer in each pass, so a missing deduction can only come from the limit.
        put(y, {0, 10.0 - i});
        EXPECT_TRUE(icp.check_sat(el, lt, 1, true));
        // The working intervals hold the terms narrowed by the last check, so the absence of x
        // means that its deduction was dropped.
        const bool x_deduced = icp.get_working().count(x) != 0;
        EXPECT_EQ(x_deduced, i < 3) << i;
        if (x_deduced) {
            // check_sat() leaves el as it was, so the test stores the new bound itself; without
            // this the upper end of x in el would stay at +inf.
            el[x].hi() = icp.get_working().find(x)->second.hi(); // the deduction joins the trail
        }
    }
    EXPECT_NE(log_text.str().find("FPACDCL - Not deducing x because detected chain of size 3 (limit is 2)"),
              std::string::npos)
        << log_text.str();
}

TEST_F(IcpTest, ProductUnderflowingToZeroIsNoConflict)
{
    // fp.eq(fp.mul(RNE, a, 0.5), +0) with 0 < a: a = s gives s * 0.5 = +0 under RNE.
    const double s = std::ldexp(1.0, -1074);
    const Term_* half = tm.make_fp_bits_number(val(0.5).get_bits(), 11, 52);
    const Term_* zero = tm.make_fp_bits_number(val(0.0).get_bits(), 11, 52);
    FpTLitConstraint c(TheoryLit(tm.make_fp_equal(tm.make_fp_mul(rm(0), a, half), zero), false));
    put(a, {s, INF});
    // If the inverse product took 0 / 0.5 = 0 as the upper end of a without a step, it would cross
    // the lower end s and report a conflict for a formula that has a solution.
    EXPECT_TRUE(icp.check_sat(el, c, 0, false));
    EXPECT_TRUE(same(icp.current(a).lo(), s));
}

TEST_F(IcpTest, SingleModeStopsOnlyAtALeaf)
{
    // The direct addition narrows the operation term first; only the
    // comparison's narrowing of the leaf x stops the round.
    const Term_* x = var("x");
    const Term_* sum = tm.make_fp_add(rm(0), a, b);
    FpTLitConstraint c(TheoryLit(tm.make_fp_lt(x, sum), false));
    put(a, {1, 2});
    put(b, {3, 4});
    // Single mode is on, yet the narrowing of the sum to [4, 6] must not end the round, because
    // the sum is not a leaf.
    EXPECT_TRUE(icp.check_sat(el, c, 1, true));
    EXPECT_EQ(icp.get_working().count(sum), 1u);
    // Stopping early leaves nothing queued, unlike the full round in QueueOrderOfALiteral.
    EXPECT_TRUE(icp.get_queue().empty());
    // The largest double below 6, as x < sum is strict and doubles between 4 and 8 are 2^-50
    // apart.
    EXPECT_TRUE(same(icp.current(x).hi(), 6 - std::ldexp(1.0, -50)));
}

TEST_F(IcpTest, UnlimitedRoundsEndWhenNothingMoves)
{
    // The false normal test stores -inf again on [-inf, -inf]: no change, so the rounds end.
    FpTLitConstraint c(TheoryLit(tm.make_fp_isnormal(a), true));
    put(a, {-INF, -INF});
    // For this input the projection returns the term although its ends stay the same, as the row
    // "!isnormal -inf" expects. With no round limit, the engine therefore has to compare the ends
    // itself; trusting the return value would keep it going forever.
    EXPECT_TRUE(icp.check_sat(el, c, 0, false));
    // The exact number of attempts does not matter, only that it stays small.
    EXPECT_LT(icp.stats_ptr->attempts, 10u);
}

TEST_F(IcpTest, BoundClauses)
{
    // Never stored in el, so the engine has no interval for it.
    const Term_* u = var("unknown_to_element");
    auto clause = [&](std::vector<FpBoundElement> es) {
        FpBoundsConstraint c;
        c.insert(c.end(), es.begin(), es.end());
        return c;
    };
    put(a, {1, 2});
    put(b, {1, 2});
    struct Case {
        const char* what;
        FpBoundsConstraint c;
        bool sat;
        bool narrows_a;
        bool unit;
    } cases[] = {
        {"empty", clause({}), false, false, false},
        {"all false", clause({{true, a, val(3)}, {false, b, val(0.5)}}), false, false, false},
        {"unknown term", clause({{false, b, val(0.5)}, {true, u, val(3)}}), true, false, false},
        {"two open", clause({{true, a, val(1.5)}, {true, b, val(1.5)}}), true, false, false},
        {"one open", clause({{true, a, val(1.5)}, {false, b, val(0.5)}}), true, true, true},
        {"holds", clause({{true, a, val(0.5)}}), true, false, false},
    };
    for (Case& c : cases) {
        EXPECT_EQ(icp.check_sat(el, c.c, 1, false), c.sat) << c.what;
        // One loop covers both entry points: a clause that is unit has to be the one that narrows
        // a.
        EXPECT_EQ(icp.get_working().count(a) != 0, c.narrows_a) << c.what;
        EXPECT_EQ(icp.is_unit(el, c.c), c.unit) << c.what;
    }
    // A single literal counts as unit whatever the intervals say, even though a in [1, 2] cannot
    // be NaN.
    EXPECT_TRUE(icp.is_unit(el, FpTLitConstraint(TheoryLit(tm.make_fp_isnan(a), false))));
}

TEST_F(IcpTest, ProjectionNames)
{
    EXPECT_EQ(icp.proj_name(&FpIcp::proj_add_direct), "proj_add_direct");
    EXPECT_EQ(icp.proj_name(&FpIcp::proj_le_neg_arg2), "proj_le_neg_arg2");
    // Classification tests such as this one have no name to report, and asking for it gives an
    // empty string rather than an error.
    EXPECT_EQ(icp.proj_name(&FpIcp::proj_isnan), "");
}

} // namespace
