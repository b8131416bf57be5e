// Interval values of the floating-point interval search. Bounds are compared
// in the packed order on bit patterns only; a level is a push on one stack, so
// undoing it is a pop and never a recomputation.

#include "theories/fp/fp_interval.h"

#include "terms/term_manager.h"
#include "theories/fp/fp_packed.h"

#include <sstream>
#include <utility>

namespace bron {
namespace fp {

// Builds, tests, recycles and prints intervals, and picks points at which they can be split. An
// interval gets its first level from an init overload; FpBoundsTrail then pushes tighter ends onto
// lower or upper with a matching info entry, and the top of each stack is the current end. eval
// reads those tops, so it needs an initialised interval. pick_mid_avg works on values and hands
// NaN ends to pick_mid_packed, which works on bit patterns.
void FpValueInterval::init(IEEEFloat lo, IEEEFloat hi)
{
    lower.push_back(std::move(lo));
    upper.push_back(std::move(hi));
    // Both ends share one info entry, so lower and upper together hold one element more than info.
    // FpBoundsTrail does not log this level as a change, so its pop leaves it in place.
    info.push_back(INFO_UPPER);
}

// NaN is the lower end because the packed order puts it below -inf; raising that end is what rules
// NaN out.
void FpValueInterval::init(const IEEEFloat::format& f)
{
    IEEEFloat nan(f, IEEEFloat::ROUND_EVEN);
    nan.self_nan();
    IEEEFloat inf(f, IEEEFloat::ROUND_EVEN);
    inf.self_inf(false);
    init(std::move(nan), std::move(inf));
}

void FpValueInterval::init(TermManager* tm, const Term_* t)
{
    const Symbol* s = t->get_symbol();
    IEEEFloat::format f;
    if (!tm->is_fp_type(s->get_output_type(), &f)) {
        f = IEEEFloat::format();
    }
    QNumber bits;
    if (tm->is_number(s, &bits)) {
        IEEEFloat v = IEEEFloat::from_bits(bits, f);
        init(v, v);
        return;
    }
    init(f);
}

// For the interval [1, 3], t >= 4 gives 1, t >= 2 gives 2 and t >= 1 gives 0. Upper bounds mirror
// this: t <= 0 gives 1 and t <= 3 gives 0.
int FpValueInterval::eval(const FpBoundElement& e) const
{
    const IEEEFloat& v = e.value;
    if (e.is_lower()) {
        if (packed_lt(hi(), v)) {
            return 1;
        }
        return packed_lt(lo(), v) ? 2 : 0;
    }
    if (packed_lt(v, lo())) {
        return 1;
    }
    return packed_lt(v, hi()) ? 2 : 0;
}

// An interval without levels is not empty in this sense, although it prints as "[EMPTY]"; one with
// crossed ends prints those ends.
bool FpValueInterval::empty() const { return initialised() && packed_lt(hi(), lo()); }

// The range [-0, +0] is no singleton, since the two zeros have different patterns.
bool FpValueInterval::singleton() const { return initialised() && packed_eq(lo(), hi()); }

std::string FpValueInterval::to_str() const
{
    std::ostringstream out;
    out << *this;
    return out.str();
}

std::ostream& operator<<(std::ostream& out, const FpValueInterval& v)
{
    if (!v.initialised()) {
        return out << "[EMPTY]";
    }
    return out << "[" << v.lo().to_str() << ":" << v.hi().to_str() << "]" << v.info.size();
}

void clear_keeping_stacks(hsh::HashMap<const Term_*, FpValueInterval>& m, std::vector<FpValueInterval>& spare)
{
    if (m.empty()) {
        return;
    }
    for (auto& entry : m) {
        FpValueInterval& iv = entry.second;
        // Clearing a vector keeps its capacity, which is what makes the stacks worth saving.
        iv.lower.clear();
        iv.upper.clear();
        iv.info.clear();
        spare.push_back(std::move(iv));
    }
    m.clear();
}

FpValueInterval& entry_on_spare(hsh::HashMap<const Term_*, FpValueInterval>& m, const Term_* t,
                                std::vector<FpValueInterval>& spare)
{
    const std::size_t before = m.size();
    FpValueInterval& iv = m[t];
    // A grown map means that t was new. The spare stacks are empty, so a new entry still has to be
    // given its first level by init.
    if (m.size() != before && !spare.empty()) {
        iv = std::move(spare.back());
        spare.pop_back();
    }
    return iv;
}

std::string FpValueElement::to_str() const
{
    std::ostringstream out;
    out << *this;
    return out.str();
}

std::ostream& operator<<(std::ostream& out, const FpValueElement& v)
{
    for (const auto& entry : v) {
        out << entry.first->to_shallow_str() << "{" << entry.first->get_id() << "} := " << entry.second << "\n";
    }
    return out;
}

std::ostream& FpBoundElement::print(std::ostream& out) const
{
    out << "MI(";
    if (term() == nullptr) {
        out << "<NULL>";
    } else {
        out << term()->to_shallow_str();
    }
    return out << (is_lower() ? " >= " : " <= ") << value.to_str() << ")";
}

std::string FpBoundElement::to_str() const
{
    std::ostringstream out;
    print(out);
    return out.str();
}

std::string FpConstraint::to_str() const
{
    std::ostringstream out;
    print(out);
    return out.str();
}

std::ostream& FpBoundsConstraint::print(std::ostream& out) const
{
    out << "C[";
    for (const FpBoundElement& e : *this) {
        out << " ";
        e.print(out);
    }
    return out << " ]";
}

std::ostream& FpTLitConstraint::print(std::ostream& out) const
{
    out << "C[ ";
    if (lit.is_negated()) {
        out << "!";
    }
    return out << lit.atom()->to_str() << "{" << lit.atom()->get_id() << "}"
               << " ]";
}

namespace utils {

namespace {

mpz_class pattern(const IEEEFloat& v)
{
    if (v.is_nan()) {
        // Every NaN stands for the canonical one, whose sign bit is set.
        IEEEFloat n(v.get_format(), IEEEFloat::ROUND_EVEN);
        n.self_nan();
        return n.get_bits().get_num_mpz();
    }
    return v.get_bits().get_num_mpz();
}

IEEEFloat plus_zero(const IEEEFloat::format& f)
{
    IEEEFloat z(f, IEEEFloat::ROUND_EVEN);
    z.self_zero(false);
    return z;
}

} // namespace

// Patterns are sign and magnitude, so the halving is done on magnitudes with the sign bit cleared.
// The walk starts at the lower operand and goes up in the packed order.
IEEEFloat pick_mid_packed(const IEEEFloat& a, const IEEEFloat& b)
{
    const IEEEFloat::format& f = a.get_format();
    const bool below = packed_lt(b, a);
    const std::size_t sign_bit = f.exp_width + f.mant_width;
    mpz_class pa = pattern(a), pb = pattern(b);
    const bool na = mpz_tstbit(pa.get_mpz_t(), sign_bit) != 0;
    const bool nb = mpz_tstbit(pb.get_mpz_t(), sign_bit) != 0;
    mpz_class ma = pa, mb = pb;
    mpz_clrbit(ma.get_mpz_t(), sign_bit);
    mpz_clrbit(mb.get_mpz_t(), sign_bit);
    if (na != nb && ma == mb) {
        return plus_zero(f);
    }
    mpz_class r;
    if (na == nb) {
        const mpz_class& mn = ma < mb ? ma : mb;
        const mpz_class& mx = ma < mb ? mb : ma;
        mpz_class u = (mx - mn) / 2;
        if (below) {
            r = pb;
        } else {
            r = pa;
            // For neighbours the half distance is 0, and the result would be a itself. One step
            // gives b instead: patterns 4 and 5 yield 5.
            if (u == 0) {
                u = 1;
            }
        }
        // Going up among negative values means a smaller magnitude: from 9 towards 5 the result is
        // 7.
        if (na) {
            r -= u;
        } else {
            r += u;
        }
    } else {
        // Opposite signs: walk up from the negative operand by half the
        // packed distance; crossing -0 lands on +0 and then the positives.
        mpz_class u = (ma + mb) / 2;
        // The same step off a, for -0 and the smallest positive value or its mirror pair.
        if (u == 0 && na) {
            u = 1;
        }
        // With magnitudes 7 below zero and 3 above, u is 5 and the result is -2 in pattern steps.
        // With 2 below and 7 above, u is 4: two steps reach -0, the third +0 and the fourth
        // pattern 1, hence the extra -1.
        const mpz_class& mneg = na ? ma : mb;
        if (u <= mneg) {
            r = mneg - u;
            mpz_setbit(r.get_mpz_t(), sign_bit);
        } else {
            r = u - mneg - 1;
        }
    }
    return IEEEFloat::from_bits(QNumber(r, mpz_class(1)), f);
}

IEEEFloat pick_mid_avg(IEEEFloat a, IEEEFloat b)
{
    if (a.is_nan() || b.is_nan()) {
        return pick_mid_packed(a, b);
    }
    // With the larger value in a, a lone infinity in a must be +inf and one in b must be -inf,
    // which fixes the sign of the finite replacements below.
    if (a < b) {
        std::swap(a, b);
    }
    const IEEEFloat::format f = a.get_format();
    if (a.is_inf() && b.is_inf()) {
        return plus_zero(f);
    }
    if (a.is_inf()) {
        a = IEEEFloat::max_value(f);
    }
    a.set_rounding_mode(IEEEFloat::ROUND_MINUS_INF);
    if (b.is_inf()) {
        b = IEEEFloat::max_value(f);
        b.self_neg();
    }
    a -= b;
    if (a.is_inf()) {
        return plus_zero(f);
    }
    // Computes b + (a - b) / 2: for 3 and 1 the steps are 2, 1 and 2.
    a /= IEEEFloat::from_number(QNumber(2), f, IEEEFloat::ROUND_EVEN);
    a += b;
    return a;
}

} // namespace utils

} // namespace fp
} // namespace bron
