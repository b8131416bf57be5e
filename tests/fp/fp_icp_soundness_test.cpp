// Soundness of every projection by enumeration on tiny formats: no value
// tuple that satisfies the constraint may leave the intervals.

#include "terms/term_manager.h"
#include "theories/fp/fp_icp.h"
#include "theories/fp/fp_packed.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace bron;
using namespace bron::fp;

namespace {

// The position is the mode number used throughout: in the result tables, in the modes lists and in
// the first four entries of the rms arrays. Reordering it means reordering those too.
const IEEEFloat::rounding_mode all_modes[] = {IEEEFloat::ROUND_EVEN, IEEEFloat::ROUND_ZERO, IEEEFloat::ROUND_PLUS_INF,
                                              IEEEFloat::ROUND_MINUS_INF};

// Every value of a tiny format in the packed order, NaN once, with memoised
// operation results by index.
struct Universe {
    // Index 0 is NaN, 1 is -inf, then the negatives rise to -0, followed by +0 and the positives
    // up to +inf at n() - 1. Format (2, 2) has 27 values, with -0 at 13 and +0 at 14. An interval
    // of the domain thus becomes a plain range of indices.
    IEEEFloat::format f;
    std::vector<IEEEFloat> vals;
    // From a bit pattern to its index in vals.
    std::vector<int> by_bits;
    // Results by operation and mode, then by i * n() + j; -1 marks one not computed yet.
    std::vector<int> table[4][4];

    explicit Universe(const IEEEFloat::format& fmt) : f(fmt)
    {
        const long width = static_cast<long>(f.exp_width + f.mant_width);
        const long sign = 1L << width;
        // The largest magnitude that is not NaN, which is infinity: exponent bits all ones and
        // mantissa zero. For (2, 2) that is 16 - 4 = 12, binary 1100.
        const long mags = sign - (1L << f.mant_width);
        // Zero is the index of NaN, so the patterns that the two loops below never reach already
        // map to it.
        by_bits.assign(static_cast<std::size_t>(2 * sign), 0);
        IEEEFloat nan(f, IEEEFloat::ROUND_EVEN);
        nan.self_nan();
        vals.push_back(nan);
        // Downwards, because a larger magnitude with the sign set is a smaller value: -inf comes
        // first and -0 last.
        for (long m = mags; m >= 0; --m) {
            by_bits[static_cast<std::size_t>(sign | m)] = static_cast<int>(vals.size());
            vals.push_back(IEEEFloat::from_bits(QNumber(sign | m), f));
        }
        // Starts again at magnitude 0, so +0 gets an index of its own right after -0.
        for (long m = 0; m <= mags; ++m) {
            by_bits[static_cast<std::size_t>(m)] = static_cast<int>(vals.size());
            vals.push_back(IEEEFloat::from_bits(QNumber(m), f));
        }
        for (auto& row : table) {
            for (auto& t : row) {
                t.assign(vals.size() * vals.size(), -1);
            }
        }
    }

    int n() const { return static_cast<int>(vals.size()); }

    int idx(const IEEEFloat& v) const
    {
        // NaN is caught before its bits are read, so the result does not depend on which of the
        // NaN patterns a value carries.
        return v.is_nan() ? 0 : by_bits[static_cast<std::size_t>(v.get_bits().to_long())];
    }

    // Computes a result once and keeps its index, since the trials over one universe meet the same
    // pairs again and again. The operation serves as an index, so its values must run from 0 to 3
    // in the order add, sub, mul, div, as the tables in check_arith also assume.
    int op(FpIcp::operation o, int m, int i, int j)
    {
        // A reference, so the assignment below fills the table.
        int& r = table[o][m][static_cast<std::size_t>(i * n() + j)];
        if (r < 0) {
            // Works on a copy: the mode and the result must not spill into vals, which the other
            // entries are computed from.
            IEEEFloat v(vals[static_cast<std::size_t>(i)]);
            v.set_rounding_mode(all_modes[m]);
            const IEEEFloat& w = vals[static_cast<std::size_t>(j)];
            switch (o) {
            case FpIcp::OP_ADD: v += w; break;
            case FpIcp::OP_SUB: v -= w; break;
            case FpIcp::OP_MUL: v *= w; break;
            case FpIcp::OP_DIV: v /= w; break;
            }
            r = idx(v);
        }
        return r;
    }
};

// An index range [lo, hi] of a universe; empty when hi < lo.
struct Range {
    // Both ends belong to the range. When hi < lo, has() is false for any index, so an interval
    // that a projection has emptied counts as having lost each solution.
    int lo, hi;
    bool has(int i) const { return lo <= i && i <= hi; }
    int size() const { return hi < lo ? 0 : hi - lo + 1; }
};

// A random range; a narrow one spans at most 12 values, which keeps the
// enumeration of the larger formats fast.
Range random_range(std::mt19937& rng, int n, bool narrow)
{
    // Every branch returns lo <= hi within 0 to n - 1, which put() relies on when it looks up both
    // ends.
    std::uniform_int_distribution<int> pick(0, n - 1);
    if (narrow) {
        const int v = pick(rng);
        // Adds 0 to 11 to the start and clamps at +inf.
        return {v, std::min(n - 1, v + static_cast<int>(rng() % 12))};
    }
    // Cases 4 and 6 fall to the default, so two arbitrary ends are twice as likely as any one of
    // the special shapes.
    switch (rng() % 7) {
    case 0: return {0, n - 1}; // the whole format
    // The remainder lies in 0 to n - 2, so the lower end is at least 1 and NaN stays out.
    case 5: return {1 + pick(rng) % (n - 1), n - 1}; // up to +inf, no NaN
    case 1: {
        const int v = pick(rng);
        return {v, v};
    }
    case 2: {
        const int v = pick(rng); // a few values around a point
        // One to four values, fewer at the upper end of the format.
        const int w = std::min(n - 1, v + static_cast<int>(rng() % 4));
        return {v, w};
    }
    // Starting at index 0 makes NaN the lower bound, below -inf.
    case 3: return {0, pick(rng)}; // NaN possible
    default: {
        int a = pick(rng), b = pick(rng);
        return {std::min(a, b), std::max(a, b)};
    }
    }
}

// The common scheme of the tests: put() writes index ranges into the element as intervals, one
// projection runs on it, get() reads the result back as indices, and an enumeration looks for a
// solution that fell out. Intervals left too wide pass, as soundness is the only thing tested.
class SoundnessTest : public ::testing::Test {
protected:
    // Members are built in this order, and dom takes tm while icp takes logger and dom, so those
    // have to come first.
    TermManager tm;
    Logger logger;
    FpIntervalDomain dom{&tm};
    FpIcp icp{&logger, dom, true, 1};
    FpValueElement el;
    // A fixed seed, and a new fixture for each test, so a failing trial turns up again on the next
    // run whichever tests run with it.
    std::mt19937 rng{7};

    const Term_* var(const std::string& name, const IEEEFloat::format& f)
    {
        return tm.make_constant(tm.make_symbol(name, tm.get_fp_type(f.exp_width, f.mant_width)));
    }

    // Needs a non-empty range, since both ends are looked up in vals. Whatever interval the term
    // had before is replaced.
    void put(const Term_* t, const Universe& u, Range r)
    {
        FpValueInterval& iv = el[t];
        // Reset first, so nothing of an earlier interval remains, then given the format before the
        // bounds are set.
        iv = FpValueInterval();
        iv.init(u.f);
        iv.lo() = u.vals[static_cast<std::size_t>(r.lo)];
        iv.hi() = u.vals[static_cast<std::size_t>(r.hi)];
    }

    Range get(const Term_* t, const Universe& u)
    {
        // Read through the icp and not from el, as this is where the projection's result is to be
        // seen.
        const FpValueInterval& iv = icp.current(t);
        return {u.idx(iv.lo()), u.idx(iv.hi())};
    }

    std::string show(const Universe& u, Range r)
    {
        // Tested before the lookup, so an emptied range is printed as such and not as two crossed
        // bounds.
        if (r.hi < r.lo) {
            return "[empty]";
        }
        return "[" + u.vals[static_cast<std::size_t>(r.lo)].to_str() + ", " +
               u.vals[static_cast<std::size_t>(r.hi)].to_str() + "]";
    }

    // With self, both operands are one term: x op x. Given fixed ranges
    // (a, b, x), those are the trials instead of random ones.
    void check_arith(FpIcp::operation op, const IEEEFloat::format& f, int trials, bool self = false,
                     const std::vector<std::array<Range, 3>>& fixed = {});
};

// Each trial picks a mode and three ranges and runs the three projections of the operation one by
// one on them. All pairs of operand values are then enumerated under the possible modes. A pair
// whose result lies in the range of x is a solution, and its three values must still be in the
// narrowed ranges.
void SoundnessTest::check_arith(FpIcp::operation op, const IEEEFloat::format& f, int trials, bool self,
                                const std::vector<std::array<Range, 3>>& fixed)
{
    // Callers with fixed ranges may therefore pass any count, such as 0.
    if (!fixed.empty()) {
        trials = static_cast<int>(fixed.size());
    }
    Universe u(f);
    // Keeps the variables of different formats apart, as the term manager is shared by the calls
    // within a test: "a22" and "a34" have different types.
    const std::string tag = std::to_string(f.exp_width) + std::to_string(f.mant_width);
    const Term_* a = var("a" + tag, f);
    const Term_* b = self ? a : var("b" + tag, f);
    // A mode variable without a value. The projection cannot know the mode, so it has to keep the
    // solutions of all four.
    const Term_* unknown = tm.make_constant(tm.make_symbol("r" + tag, tm.get_fprounding_type()));
    const Term_* recorded = tm.make_constant(tm.make_symbol("q" + tag, tm.get_fprounding_type()));
    // A mode variable whose value the icp has been told. It must be treated like the constant, so
    // the enumeration uses that one mode alone.
    icp.set_rounding_value(recorded, IEEEFloat::ROUND_ZERO);
    // The first four follow all_modes, so the index doubles as the mode number; 4 is the unknown
    // mode and 5 the recorded one.
    const Term_* rms[] = {tm.make_fprounding_even(),
                          tm.make_fprounding_zero(),
                          tm.make_fprounding_plus_inf(),
                          tm.make_fprounding_minus_inf(),
                          unknown,
                          recorded};
    using Make = const Term_* (TermManager::*)(const Term_*, const Term_*, const Term_*);
    const Make makes[] = {&TermManager::make_fp_add, &TermManager::make_fp_sub, &TermManager::make_fp_mul,
                          &TermManager::make_fp_div};
    // Rows in the order of the operations, like makes; both are indexed by op.
    const FpIcp::Proj projs[4][3] = {
        {&FpIcp::proj_add_direct, &FpIcp::proj_add_inv1, &FpIcp::proj_add_inv2},
        {&FpIcp::proj_sub_direct, &FpIcp::proj_sub_inv1, &FpIcp::proj_sub_inv2},
        {&FpIcp::proj_mul_direct, &FpIcp::proj_mul_inv1, &FpIcp::proj_mul_inv2},
        {&FpIcp::proj_div_direct, &FpIcp::proj_div_inv1, &FpIcp::proj_div_inv2},
    };
    for (int trial = 0; trial < trials; ++trial) {
        const int which_rm = static_cast<int>(rng() % 6);
        std::vector<int> modes;
        if (which_rm < 4) {
            modes.push_back(which_rm);
        } else if (which_rm == 4) {
            // Whichever mode the variable turns out to have, its solutions must survive.
            modes = {0, 1, 2, 3};
        } else {
            // Mode 1 is ROUND_ZERO in all_modes, the value recorded above; the two have to change
            // together.
            modes.push_back(1);
        }
        const Term_* x = (tm.*makes[op])(rms[which_rm], a, b);
        // The result term comes first, then the operands and the rounding mode.
        const FpIcp::ProjData d{x, a, b, rms[which_rm]};
        // Of the formats used here this is true for (3, 4), with 227 values. Full ranges would
        // cost up to 227 * 227 * 4 = 206116 checks for a projection, narrow ones at most 12 * 12 *
        // 4 = 576.
        const bool narrow = u.n() > 100;
        const std::size_t k = static_cast<std::size_t>(trial);
        const Range ra = fixed.empty() ? random_range(rng, u.n(), narrow) : fixed[k][0];
        // One term has one interval. With self the second put() writes to the same entry, so the
        // two ranges must agree.
        const Range rb = self ? ra : fixed.empty() ? random_range(rng, u.n(), narrow) : fixed[k][1];
        // The result range is not enumerated, so a wide one costs nothing. One trial in four gets
        // it even for large formats, since a narrow range seldom meets the results of two narrow
        // operands.
        const Range rx = fixed.empty() ? random_range(rng, u.n(), narrow && rng() % 4 != 0) : fixed[k][2];
        for (FpIcp::Proj p : projs[op]) {
            // Back to the original ranges before each projection. Otherwise a value lost by one
            // would be blamed on the next, and the cuts of the first would hide what the others
            // do.
            el.clear();
            put(a, u, ra);
            put(b, u, rb);
            put(x, u, rx);
            icp.set_element(&el);
            (icp.*p)(d);
            const Range na = get(a, u), nb = get(b, u), nx = get(x, u);
            for (int i = ra.lo; i <= ra.hi; ++i) {
                for (int j = rb.lo; j <= rb.hi; ++j) {
                    // With x op x both operands take the same value, so the diagonal alone holds
                    // solutions; the projection is free to drop the rest.
                    if (self && j != i) {
                        continue;
                    }
                    for (int m : modes) {
                        const int r = u.op(op, m, i, j);
                        // Not a solution to begin with, as the result was outside the range of x;
                        // losing this pair is fine.
                        if (!rx.has(r)) {
                            continue;
                        }
                        // All three terms are checked whichever one the projection is meant to
                        // narrow, so a cut on the wrong term is caught too.
                        if (!na.has(i) || !nb.has(j) || !nx.has(r)) {
                            ADD_FAILURE()
                                << icp.proj_name(p) << " mode " << m << " rm " << which_rm << ": a " << show(u, ra)
                                << " b " << show(u, rb) << " x " << show(u, rx) << " lost a=" << u.vals[i].to_str()
                                << " b=" << u.vals[j].to_str() << " x=" << u.vals[r].to_str() << "; now a "
                                << show(u, na) << " b " << show(u, nb) << " x " << show(u, nx);
                            // One report is enough, as a bad projection usually loses many tuples.
                            // This leaves the current call; the caller goes on with its next case.
                            return;
                        }
                    }
                }
            }
        }
    }
}

struct ArithCase {
    FpIcp::operation op;
    IEEEFloat::format f;
    int trials;
};

TEST_F(SoundnessTest, ArithmeticKeepsEverySolution)
{
    // Trials shrink as the formats grow: (2, 2), (3, 2) and (3, 4) have 27, 59 and 227 values, and
    // the pairs to enumerate grow with the square.
    const ArithCase cases[] = {
        {FpIcp::OP_ADD, {2, 2}, 600}, {FpIcp::OP_SUB, {2, 2}, 600}, {FpIcp::OP_MUL, {2, 2}, 600},
        {FpIcp::OP_DIV, {2, 2}, 600}, {FpIcp::OP_ADD, {3, 2}, 150}, {FpIcp::OP_SUB, {3, 2}, 150},
        {FpIcp::OP_MUL, {3, 2}, 150}, {FpIcp::OP_DIV, {3, 2}, 150}, {FpIcp::OP_ADD, {3, 4}, 40},
        {FpIcp::OP_SUB, {3, 4}, 40},  {FpIcp::OP_MUL, {3, 4}, 40},  {FpIcp::OP_DIV, {3, 4}, 40},
    };
    for (const ArithCase& c : cases) {
        check_arith(c.op, c.f, c.trials);
    }
    // One operand twice: x - x is a zero, x * x no negative, x / x one.
    for (const ArithCase& c : cases) {
        check_arith(c.op, c.f, c.trials, true);
    }
}

// A zero factor, or an infinite divisor, next to an operand running up to
// +inf: the corner inf * 0 (inf / inf) is NaN while the finite values give
// zeros of either sign, which the other corners do not bound.
TEST_F(SoundnessTest, NanCornerBoundsNothing)
{
    // Small enough to name the corners by index: 51 values, with -0 at 25 and +0 at 26.
    const IEEEFloat::format f{2, 3};
    Universe u(f);
    IEEEFloat zero(f, IEEEFloat::ROUND_EVEN);
    zero.self_zero(false);
    // The smallest normal number of this format is 1, eight steps of 1/8 from zero, so -1 is at 25
    // - 8 = 17.
    const int n = u.n(), pzero = u.idx(zero), mzero = pzero - 1, mone = mzero - 8;
    // Triples for a, b and x. In the first, a runs from -1 to +inf and b is +0: inf * 0 is NaN,
    // yet 1 * 0 = +0 lies in the range of x, so a = 1 must stay. The third runs from -inf up to
    // 3/8, and the last has the zero as first factor.
    const std::vector<std::array<Range, 3>> mul = {
        {Range{mone, n - 1}, Range{pzero, pzero}, Range{pzero, n - 1}},
        {Range{mone, n - 1}, Range{mzero, mzero}, Range{pzero, n - 1}},
        {Range{1, pzero + 3}, Range{pzero, pzero}, Range{pzero, n - 1}},
        {Range{pzero, pzero}, Range{mone, n - 1}, Range{pzero, pzero}},
    };
    // The same with divisors +inf and -inf. In the last triple -inf / +inf is NaN, but -1 / +inf =
    // -0 is the upper end of the range of x, so a = -1 must stay.
    const std::vector<std::array<Range, 3>> div = {
        {Range{mone, n - 1}, Range{n - 1, n - 1}, Range{pzero, n - 1}},
        {Range{mone, n - 1}, Range{1, 1}, Range{pzero, n - 1}},
        {Range{1, pzero + 3}, Range{n - 1, n - 1}, Range{1, mzero}},
    };
    for (int rep = 0; rep < 6; ++rep) { // the rounding mode is drawn per trial
        check_arith(FpIcp::OP_MUL, f, 0, false, mul);
        check_arith(FpIcp::OP_DIV, f, 0, false, div);
    }
}

// x R y for the comparison literals: 0 structural =, 1 fp.eq, 2 <, 3 <=.
bool relation(const Universe& u, int rel, int i, int j)
{
    // Equality of indices is structural equality: NaN has a single index and equals itself, while
    // -0 and +0 have two and differ. fp.eq below says the opposite in both cases.
    if (rel == 0) {
        return i == j;
    }
    const int c = ieee_cmp(u.vals[static_cast<std::size_t>(i)], u.vals[static_cast<std::size_t>(j)]);
    // Names the results -1 and 0 exactly instead of testing c <= 0, so that the outcome for NaN
    // cannot slip in as less or equal.
    switch (rel) {
    case 1: return c == 0;
    case 2: return c == -1;
    default: return c == -1 || c == 0;
    }
}

TEST_F(SoundnessTest, ComparisonsKeepEverySolution)
{
    // Indexed by relation as numbered in relation(), then by sign: 0 for the literal that holds, 1
    // for the negated one.
    const FpIcp::Proj projs[4][2][2] = {
        {{&FpIcp::proj_eq_arg1, &FpIcp::proj_eq_arg2}, {&FpIcp::proj_eq_neg_arg1, &FpIcp::proj_eq_neg_arg2}},
        {{&FpIcp::proj_fpeq_arg1, &FpIcp::proj_fpeq_arg2}, {&FpIcp::proj_fpeq_neg_arg1, &FpIcp::proj_fpeq_neg_arg2}},
        {{&FpIcp::proj_lt_arg1, &FpIcp::proj_lt_arg2}, {&FpIcp::proj_lt_neg_arg1, &FpIcp::proj_lt_neg_arg2}},
        {{&FpIcp::proj_le_arg1, &FpIcp::proj_le_arg2}, {&FpIcp::proj_le_neg_arg1, &FpIcp::proj_le_neg_arg2}},
    };
    for (const IEEEFloat::format f : {IEEEFloat::format(2, 2), IEEEFloat::format(3, 2), IEEEFloat::format(3, 4)}) {
        Universe u(f);
        const std::string tag = std::to_string(f.exp_width) + std::to_string(f.mant_width);
        const Term_* x = var("x" + tag, f);
        const Term_* y = var("y" + tag, f);
        // Truth of a relation by pair of indices, filled on demand. The type is explicitly signed
        // because plain char may be unsigned, and -1 would then not be below 0.
        std::vector<signed char> rel_table[4];
        for (auto& t : rel_table) {
            t.assign(static_cast<std::size_t>(u.n() * u.n()), -1);
        }
        // A comparison has no result term of its own and no rounding mode.
        const FpIcp::ProjData d{nullptr, x, y, nullptr};
        const bool narrow = u.n() > 100;
        for (int trial = 0; trial < 200; ++trial) {
            const Range rx = random_range(rng, u.n(), narrow), ry = random_range(rng, u.n(), narrow);
            for (int rel = 0; rel < 4; ++rel) {
                for (int sign = 0; sign < 2; ++sign) {
                    for (FpIcp::Proj p : projs[rel][sign]) {
                        el.clear();
                        put(x, u, rx);
                        put(y, u, ry);
                        icp.set_element(&el);
                        (icp.*p)(d);
                        const Range nx = get(x, u), ny = get(y, u);
                        for (int i = rx.lo; i <= rx.hi; ++i) {
                            for (int j = ry.lo; j <= ry.hi; ++j) {
                                signed char& r = rel_table[rel][static_cast<std::size_t>(i * u.n() + j)];
                                if (r < 0) {
                                    r = relation(u, rel, i, j) ? 1 : 0;
                                }
                                // The left part selects the pairs that satisfy the literal with
                                // this sign. NaN < 1 is false, so the pair solves the negated
                                // literal: a projection for not (x < y) that treated it as y <= x
                                // would lose NaN and fail here.
                                if ((r == 1) == (sign == 0) && (!nx.has(i) || !ny.has(j))) {
                                    ADD_FAILURE() << icp.proj_name(p) << ": x " << show(u, rx) << " y " << show(u, ry)
                                                  << " lost " << u.vals[i].to_str() << " " << u.vals[j].to_str()
                                                  << "; now x " << show(u, nx) << " y " << show(u, ny);
                                    // Ends the whole test, remaining formats included.
                                    return;
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST_F(SoundnessTest, NegationKeepsEverySolution)
{
    for (const IEEEFloat::format f : {IEEEFloat::format(2, 2), IEEEFloat::format(3, 2), IEEEFloat::format(3, 4)}) {
        Universe u(f);
        const std::string tag = std::to_string(f.exp_width) + std::to_string(f.mant_width);
        const Term_* x = var("n" + tag, f);
        const Term_* t = tm.make_fp_neg(x);
        const FpIcp::ProjData d{t, x, nullptr, nullptr};
        for (int trial = 0; trial < 800; ++trial) {
            // Full ranges even for the largest format: with a single operand there are at most 227
            // values to go through.
            const Range rx = random_range(rng, u.n(), false), rt = random_range(rng, u.n(), false);
            for (FpIcp::Proj p : {&FpIcp::proj_neg_direct, &FpIcp::proj_neg_inv}) {
                el.clear();
                put(x, u, rx);
                put(t, u, rt);
                icp.set_element(&el);
                (icp.*p)(d);
                const Range nx = get(x, u), nt = get(t, u);
                for (int i = rx.lo; i <= rx.hi; ++i) {
                    // NaN stays at 0, as n() - 0 would lie past the end. In (2, 2), with 27
                    // values, -inf at 1 goes to 26 and -0 at 13 to +0 at 14.
                    const int r = i == 0 ? 0 : u.n() - i; // the mirror in the packed order
                    if (rt.has(r) && (!nx.has(i) || !nt.has(r))) {
                        ADD_FAILURE() << icp.proj_name(p) << ": x " << show(u, rx) << " t " << show(u, rt) << " lost "
                                      << u.vals[i].to_str();
                        return;
                    }
                }
            }
        }
    }
}

TEST_F(SoundnessTest, ConversionKeepsEverySolution)
{
    // Source, then target. The pairs widen and narrow both fields, and then change the exponent
    // alone in either direction, so overflow to infinity is met without a change of mantissa.
    const IEEEFloat::format pairs[][2] = {{{2, 2}, {3, 4}}, {{3, 4}, {2, 2}}, {{3, 2}, {2, 2}}, {{2, 2}, {3, 2}}};
    const Term_* unknown = tm.make_constant(tm.make_symbol("rc", tm.get_fprounding_type()));
    const Term_* rms[] = {tm.make_fprounding_even(), tm.make_fprounding_zero(), tm.make_fprounding_plus_inf(),
                          tm.make_fprounding_minus_inf(), unknown};
    for (const auto& pr : pairs) {
        // Two universes with separate numbering: x and rx are to be read in from, t and rt in to.
        Universe from(pr[0]), to(pr[1]);
        const std::string tag = std::to_string(pr[0].exp_width) + std::to_string(pr[0].mant_width) +
                                std::to_string(pr[1].exp_width) + std::to_string(pr[1].mant_width);
        const Term_* x = var("c" + tag, pr[0]);
        // Target index by mode and source index. With one operand the full table is small, so it
        // is computed up front.
        std::vector<int> cast[4];
        for (int m = 0; m < 4; ++m) {
            for (const IEEEFloat& v : from.vals) {
                IEEEFloat w(v);
                // Has to come before set_format, which is the step that rounds.
                w.set_rounding_mode(all_modes[m]);
                w.set_format(pr[1]);
                cast[m].push_back(to.idx(w));
            }
        }
        for (int trial = 0; trial < 400; ++trial) {
            // 0 to 3 are the constant modes and 4 the unknown one; the recorded mode is left to
            // the arithmetic tests.
            const int which_rm = static_cast<int>(rng() % 5);
            const Term_* t = tm.make_fp_cast(pr[1].exp_width, pr[1].mant_width, rms[which_rm], x);
            const FpIcp::ProjData d{t, x, nullptr, rms[which_rm]};
            const Range rx = random_range(rng, from.n(), false), rt = random_range(rng, to.n(), false);
            for (FpIcp::Proj p : {&FpIcp::proj_cast_direct, &FpIcp::proj_cast_inv}) {
                el.clear();
                put(x, from, rx);
                put(t, to, rt);
                icp.set_element(&el);
                (icp.*p)(d);
                const Range nx = get(x, from), nt = get(t, to);
                for (int i = rx.lo; i <= rx.hi; ++i) {
                    for (int m = 0; m < 4; ++m) {
                        // A constant mode rounds one way, so the results of the other modes are no
                        // solutions; the unknown mode goes through all four.
                        if (which_rm < 4 && m != which_rm) {
                            continue;
                        }
                        const int r = cast[m][static_cast<std::size_t>(i)];
                        // Several source values may round to one target value, so the inverse
                        // projection has to keep the whole group and not just the exact preimage.
                        if (rt.has(r) && (!nx.has(i) || !nt.has(r))) {
                            ADD_FAILURE()
                                << icp.proj_name(p) << " mode " << m << ": x " << show(from, rx) << " t "
                                << show(to, rt) << " lost " << from.vals[i].to_str() << " -> " << to.vals[r].to_str()
                                << "; now x " << show(from, nx) << " t " << show(to, nt);
                            return;
                        }
                    }
                }
            }
        }
    }
}

TEST_F(SoundnessTest, ClassificationKeepsEverySolution)
{
    using Test = bool (IEEEFloat::*)() const;
    // Same order as the rows of projs below, since k indexes both.
    const Test tests[] = {&IEEEFloat::is_nan, &IEEEFloat::is_inf, &IEEEFloat::is_zero, &IEEEFloat::is_subnormal,
                          &IEEEFloat::is_normal};
    // The second column is for the negated test, as picked by sign.
    const FpIcp::Proj projs[5][2] = {
        {&FpIcp::proj_isnan, &FpIcp::proj_isnan_neg},       {&FpIcp::proj_isinf, &FpIcp::proj_isinf_neg},
        {&FpIcp::proj_iszero, &FpIcp::proj_iszero_neg},     {&FpIcp::proj_issubnormal, &FpIcp::proj_issubnormal_neg},
        {&FpIcp::proj_isnormal, &FpIcp::proj_isnormal_neg},
    };
    for (const IEEEFloat::format f : {IEEEFloat::format(2, 2), IEEEFloat::format(3, 2), IEEEFloat::format(3, 4)}) {
        Universe u(f);
        const Term_* x = var("k" + std::to_string(f.exp_width) + std::to_string(f.mant_width), f);
        const FpIcp::ProjData d{nullptr, x, nullptr, nullptr};
        // Whether class k holds for the value at an index, computed once per format.
        std::vector<bool> holds[5];
        for (int k = 0; k < 5; ++k) {
            for (const IEEEFloat& v : u.vals) {
                holds[k].push_back((v.*tests[k])());
            }
        }
        // Every interval of the smallest format, the others in steps.
        const int step = u.n() > 100 ? 9 : (u.n() > 30 ? 2 : 1);
        // No random draws here. The steps 1, 2 and 9 for 27, 59 and 227 values give 378, 465 and
        // 351 intervals, about the same work for each format.
        for (int lo = 0; lo < u.n(); lo += step) {
            for (int hi = lo; hi < u.n(); hi += step) {
                for (int k = 0; k < 5; ++k) {
                    for (int sign = 0; sign < 2; ++sign) {
                        el.clear();
                        put(x, u, {lo, hi});
                        icp.set_element(&el);
                        (icp.*projs[k][sign])(d);
                        const Range nx = get(x, u);
                        for (int i = lo; i <= hi; ++i) {
                            // With sign 0 the members of the class must survive, with sign 1 all
                            // the others, NaN among them for the four classes other than is_nan.
                            // An interval without such values may be emptied.
                            if (holds[k][static_cast<std::size_t>(i)] == (sign == 0) && !nx.has(i)) {
                                ADD_FAILURE() << "class " << k << " sign " << sign << ": x " << show(u, {lo, hi})
                                              << " lost " << u.vals[i].to_str() << "; now " << show(u, nx);
                                return;
                            }
                        }
                    }
                }
            }
        }
    }
}

} // namespace
