// Projections of the classification predicates. A true classification keeps
// the one or two ranges of the class, a false one cuts the class away where
// it lies at an end; every bound value is built fresh for the call.

#include "theories/fp/fp_icp.h"

#include "theories/fp/fp_icp_classes.h"

namespace bron {
namespace fp {

using namespace icp;

namespace {

// The landmark values of one format.
struct Landmarks {
    // In packed order these run ninf, nM, nN, nS, ns, nzero, pzero, s, S, N, M, pinf. M is the
    // largest finite value, N the smallest positive normal, S the largest and s the smallest
    // positive subnormal; a leading n marks the negative twin. The projections compare interval
    // ends against this chain.
    IEEEFloat pzero, nzero, pinf, ninf, M, nM, S, nS, s, ns, N, nN;

    // Only the zeros and infinities are constructed in format f; the others take it by assignment
    // in the body. Order matters there: M steps down from pinf, s steps up from pzero, and S needs
    // N built first.
    explicit Landmarks(const IEEEFloat::format& f)
        : pzero(f, IEEEFloat::ROUND_EVEN),
          nzero(f, IEEEFloat::ROUND_EVEN),
          pinf(f, IEEEFloat::ROUND_EVEN),
          ninf(f, IEEEFloat::ROUND_EVEN)
    {
        pzero.self_zero(false);
        nzero.self_zero(true);
        pinf.self_inf(false);
        ninf.self_inf(true);
        M = pinf;
        M.packed_next(false);
        nM = negated(M);
        s = pzero;
        s.packed_next(true);
        ns = negated(s);
        // The pattern 2^mant_width sets the lowest exponent bit above an all-zero fraction. With a
        // width of 23 that is 0x00800000, and the pattern one below it, 0x007fffff, is S.
        N = IEEEFloat::from_bits(pattern_pow2(f.mant_width), f);
        S = N;
        S.packed_next(false);
        nS = negated(S);
        nN = negated(N);
    }

    // Builds 2^k by setting bit k of a big integer that starts at zero, so wide formats do not
    // overflow a machine word.
    static QNumber pattern_pow2(std::uint64_t k)
    {
        mpz_class p;
        mpz_setbit(p.get_mpz_t(), k);
        return QNumber(p, mpz_class(1));
    }
};

// Matches both signs of zero, so an end at -0 and one at +0 are cut alike.
bool is_zero_end(const IEEEFloat& v) { return v.is_zero(); }

} // namespace

const Term_* FpIcp::proj_isnan(const ProjData& d)
{
    const Term_* x = d.arg1;
    switch (nan_status(current(x))) {
    case NS_UNINIT: set_nan(x, true); return x;
    case NS_EMPTY: set_empty(x); return x;
    case NS_ONLY_NAN: return nullptr;
    case NS_MAYBE_NAN: set_nan(x, true); return x;
    // A NaN-free interval has no value for which the predicate holds, so x becomes empty.
    default: set_empty(x); return x;
    }
}

const Term_* FpIcp::proj_isnan_neg(const ProjData& d)
{
    const Term_* x = d.arg1;
    switch (nan_status(current(x))) {
    case NS_UNINIT: set_nan(x, false); return x;
    case NS_EMPTY: return nullptr;
    // NaN was the only value left and is now ruled out, which is a conflict.
    case NS_ONLY_NAN: set_empty(x); return x;
    case NS_MAYBE_NAN: set_nan(x, false); return x;
    default: return nullptr;
    }
}

namespace {

// The NaN step of a true classification other than NaN: 0 go on, 1 go on
// with a change, 2 stop (x emptied).
int true_nan_step(FpIcp& icp, const Term_* x)
{
    // An uninitialised x counts as changed. An empty x falls to the default and gets 0, so callers
    // still run their bound tests on it.
    switch (nan_status(icp.current(x))) {
    case NS_UNINIT:
    case NS_MAYBE_NAN: icp.set_nan(x, false); return 1;
    case NS_ONLY_NAN: icp.set_empty(x); return 2;
    default: return 0;
    }
}

// Whether a false classification other than NaN may narrow: x is empty or NaN-free.
bool false_gate(FpIcp& icp, const Term_* x)
{
    // NaN satisfies all of these false classifications and sits at the lower end of the packed
    // order, so raising the lower bound of an interval that may hold NaN would lose a valid value.
    const NanStatus s = nan_status(icp.current(x));
    return s == NS_EMPTY || s == NS_FREE;
}

} // namespace

const Term_* FpIcp::proj_isinf(const ProjData& d)
{
    const Term_* x = d.arg1;
    const int n = true_nan_step(*this, x);
    if (n == 2) {
        return x;
    }
    bool changed = n == 1;
    // The format is read after the NaN step, which has by then dealt with an uninitialised x or a
    // NaN lower end.
    const Landmarks k(current(x).lo().get_format());
    if (packed_lt(current(x).lo(), k.ninf)) {
        set_lower(x, k.ninf);
        changed = true;
    }
    if (packed_lt(k.pinf, current(x).hi())) {
        set_upper(x, k.pinf);
        changed = true;
    }
    // An upper end below +inf leaves only -inf in the class: [-inf, 5] becomes [-inf, -inf]. The
    // equality test keeps an end already at -inf from being reported as a change.
    if (packed_lt(current(x).hi(), k.pinf) && !packed_eq(current(x).hi(), k.ninf)) {
        set_upper(x, k.ninf);
        changed = true;
    }
    // The mirror case: [3, +inf] becomes [+inf, +inf]. With both infinities as ends nothing moves,
    // since one interval cannot leave out the finite middle.
    if (packed_lt(k.ninf, current(x).lo()) && !packed_eq(current(x).lo(), k.pinf)) {
        set_lower(x, k.pinf);
        changed = true;
    }
    return changed ? x : nullptr;
}

const Term_* FpIcp::proj_isinf_neg(const ProjData& d)
{
    const Term_* x = d.arg1;
    if (!false_gate(*this, x)) {
        return nullptr;
    }
    bool changed = false;
    const Landmarks k(current(x).lo().get_format());
    // Only infinite ends move, to the nearest finite value: [-inf, 5] becomes [-M, 5].
    if (packed_lt(current(x).lo(), k.nM)) {
        set_lower(x, k.nM);
        changed = true;
    }
    if (packed_lt(k.M, current(x).hi())) {
        set_upper(x, k.M);
        changed = true;
    }
    return changed ? x : nullptr;
}

const Term_* FpIcp::proj_iszero(const ProjData& d)
{
    const Term_* x = d.arg1;
    const int n = true_nan_step(*this, x);
    if (n == 2) {
        return x;
    }
    bool changed = n == 1;
    const Landmarks k(current(x).lo().get_format());
    // Both zeros stay in, so [-5, 3] becomes [-0, +0].
    if (packed_lt(current(x).lo(), k.nzero)) {
        set_lower(x, k.nzero);
        changed = true;
    }
    if (packed_lt(k.pzero, current(x).hi())) {
        set_upper(x, k.pzero);
        changed = true;
    }
    return changed ? x : nullptr;
}

const Term_* FpIcp::proj_iszero_neg(const ProjData& d)
{
    const Term_* x = d.arg1;
    if (!false_gate(*this, x)) {
        return nullptr;
    }
    bool changed = false;
    const Landmarks k(current(x).lo().get_format());
    // A zero can be cut only at an end: [-0, 4] becomes [s, 4] and [-3, +0] becomes [-3, ns],
    // while [-1, 1] keeps its inner zeros.
    if (is_zero_end(current(x).lo())) {
        set_lower(x, k.s);
        changed = true;
    }
    if (is_zero_end(current(x).hi())) {
        set_upper(x, k.ns);
        changed = true;
    }
    return changed ? x : nullptr;
}

const Term_* FpIcp::proj_issubnormal(const ProjData& d)
{
    const Term_* x = d.arg1;
    const int n = true_nan_step(*this, x);
    if (n == 2) {
        return x;
    }
    bool changed = n == 1;
    const Landmarks k(current(x).lo().get_format());
    if (packed_lt(current(x).lo(), k.nS)) {
        set_lower(x, k.nS);
        changed = true;
    }
    if (packed_lt(k.S, current(x).hi())) {
        set_upper(x, k.S);
        changed = true;
    }
    // After the clamp to [nS, S], an end may still be a zero, which is not subnormal. [-0, M] is
    // first cut to [-0, S] and then to [s, S].
    if (is_zero_end(current(x).lo())) {
        set_lower(x, k.s);
        changed = true;
    }
    if (is_zero_end(current(x).hi())) {
        set_upper(x, k.ns);
        changed = true;
    }
    return changed ? x : nullptr;
}

const Term_* FpIcp::proj_issubnormal_neg(const ProjData& d)
{
    const Term_* x = d.arg1;
    if (!false_gate(*this, x)) {
        return nullptr;
    }
    bool changed = false;
    const Landmarks k(current(x).lo().get_format());
    if (packed_lt(k.nS, current(x).lo())) {
        // Zeros are outside the class, so a lower end such as ns moves only as far as -0.
        if (packed_lt(current(x).lo(), k.nzero)) {
            set_lower(x, k.nzero);
            changed = true;
        }
        // Everything between +0 and N is subnormal, so a lower end of s jumps to N.
        if (packed_lt(k.pzero, current(x).lo()) && packed_lt(current(x).lo(), k.N)) {
            set_lower(x, k.N);
            changed = true;
        }
    }
    if (packed_lt(current(x).hi(), k.S)) {
        // The negative mirror: an upper end of ns drops to nN, past the whole negative subnormal
        // range.
        if (packed_lt(current(x).hi(), k.nzero) && packed_lt(k.nN, current(x).hi())) {
            set_upper(x, k.nN);
            changed = true;
        }
        if (packed_lt(k.pzero, current(x).hi())) {
            set_upper(x, k.pzero);
            changed = true;
        }
    }
    return changed ? x : nullptr;
}

const Term_* FpIcp::proj_isnormal(const ProjData& d)
{
    const Term_* x = d.arg1;
    const int n = true_nan_step(*this, x);
    if (n == 2) {
        return x;
    }
    bool changed = n == 1;
    const Landmarks k(current(x).lo().get_format());
    {
        // Taken as a copy, so the tests work on the end as it was before any set_lower.
        const IEEEFloat l = current(x).lo();
        if (!l.get_sign()) {
            if (packed_lt(l, k.N)) {
                set_lower(x, k.N);
                changed = true;
            }
        } else if (packed_lt(l, k.nM)) {
            set_lower(x, k.nM);
            // A negative end above nN is a subnormal or -0, so the next normal upwards is N: [ns,
            // 5] becomes [N, 5].
            changed = true;
        } else if (packed_lt(k.nN, l)) {
            set_lower(x, k.N);
            changed = true;
        }
    }
    {
        const IEEEFloat u = current(x).hi();
        if (!u.get_sign()) {
            if (packed_lt(k.M, u)) {
                set_upper(x, k.M);
                // An upper end that is +0 or a positive subnormal has no normal below it until nN:
                // [-4, +0] becomes [-4, nN].
                changed = true;
            } else if (packed_lt(u, k.N)) {
                set_upper(x, k.nN);
                changed = true;
            }
        } else if (packed_lt(k.nN, u)) {
            set_upper(x, k.nN);
            changed = true;
        }
    }
    return changed ? x : nullptr;
}

const Term_* FpIcp::proj_isnormal_neg(const ProjData& d)
{
    const Term_* x = d.arg1;
    if (!false_gate(*this, x)) {
        return nullptr;
    }
    bool changed = false;
    const Landmarks k(current(x).lo().get_format());
    // Values strictly between -inf and nS are all normal, so such a lower end moves up to nS. An
    // end at -inf is not normal and stays.
    if (packed_lt(k.ninf, current(x).lo()) && packed_lt(current(x).lo(), k.nS)) {
        set_lower(x, k.nS);
        changed = true;
    }
    if (packed_lt(current(x).hi(), k.nS)) {
        set_upper(x, k.ninf);
        changed = true;
    }
    // The same for the upper end, where +inf stays: [-5, 7] ends as [nS, S].
    if (packed_lt(current(x).hi(), k.pinf) && packed_lt(k.S, current(x).hi())) {
        set_upper(x, k.S);
        changed = true;
    }
    if (packed_lt(k.S, current(x).lo())) {
        set_lower(x, k.pinf);
        changed = true;
    }
    return changed ? x : nullptr;
}

namespace {

// A sign class keeps the half of the packed order on one side of the zeros:
// x <= -0 (negative) or x >= +0 (positive); NaN is in neither.
const Term_* keep_sign_half(FpIcp& icp, const Term_* x, bool negative)
{
    // At most one bound moves: for the negative half [-3, 4] becomes [-3, -0], for the positive
    // half [+0, 4]. Null means x already lies within the half.
    const Landmarks k(icp.current(x).lo().get_format());
    if (negative && packed_lt(k.nzero, icp.current(x).hi())) {
        icp.set_upper(x, k.nzero);
        return x;
    }
    if (!negative && packed_lt(icp.current(x).lo(), k.pzero)) {
        icp.set_lower(x, k.pzero);
        return x;
    }
    return nullptr;
}

// The projection of a true sign class.
const Term_* true_sign(FpIcp& icp, const Term_* x, bool negative)
{
    const int n = true_nan_step(icp, x);
    if (n == 2) {
        return x;
    }
    const Term_* r = keep_sign_half(icp, x, negative);
    // Dropping NaN alone also counts as a change, even when no bound moved.
    return r != nullptr || n == 1 ? x : nullptr;
}

// The projection of a false sign class: NaN or the other half.
const Term_* false_sign(FpIcp& icp, const Term_* x, bool negative)
{
    // With NaN excluded by the gate, not negative means positive and the reverse, so the opposite
    // half is kept.
    return false_gate(icp, x) ? keep_sign_half(icp, x, !negative) : nullptr;
}

} // namespace

const Term_* FpIcp::proj_isneg(const ProjData& d) { return true_sign(*this, d.arg1, true); }

const Term_* FpIcp::proj_isneg_neg(const ProjData& d) { return false_sign(*this, d.arg1, true); }

const Term_* FpIcp::proj_ispos(const ProjData& d) { return true_sign(*this, d.arg1, false); }

const Term_* FpIcp::proj_ispos_neg(const ProjData& d) { return false_sign(*this, d.arg1, false); }

} // namespace fp
} // namespace bron
