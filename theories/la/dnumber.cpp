// Delta-rational records: pooled in the macOS build, one heap block each on Linux.
#include "theories/la/dnumber.h"

#include <ostream>
#include <sstream>

namespace bron {
namespace la {

// Built in this order: the pool before the infinities that take records from it.
#if BRON_MACOS_BUILD
ObjectPool<DNumber::num_repr, false> DNumber::pool(16384, 1.0f, 0);
#endif
const DNumber DNumber::minus_inf(DNumber::InfTag(), false);
const DNumber DNumber::plus_inf(DNumber::InfTag(), true);
// The count starts at 2, so the in-place updates below, which require a count under 2, do not
// write to the shared zero.
DNumber::num_repr DNumber::zero{QNumber(), QNumber(), 2};

DNumber::DNumber(InfTag, bool plus)
{
    // The low bit of the word marks an infinity; record alignment leaves that bit free. The
    // record's first part tells the two apart, 1 for plus and 0 for minus.
    repr_ = fresh(QNumber(plus ? 1L : 0L), QNumber()) | 1;
}

uintptr_t DNumber::fresh(const QNumber& r, const QNumber& d)
{
#if BRON_MACOS_BUILD
    num_repr* p = pool.alloc();
    try {
        p->r = r;
        p->d = d;
    } catch (...) {
        // Copying a number can throw, so the record goes back to the pool before the exception
        // travels on.
        pool.free(p);
        throw;
    }
#else
    num_repr* p = new num_repr{r, d, 1};
#endif
    return reinterpret_cast<uintptr_t>(p);
}

void DNumber::free_rec(num_repr* p)
{
#if BRON_MACOS_BUILD
    pool.free(p);
#else
    delete p;
#endif
}

// An infinite left side absorbs whatever is added, even the opposite infinity: +INF plus -INF
// stays +INF.
DNumber& DNumber::operator+=(const DNumber& o)
{
    if (is_inf()) {
        return *this;
    }
    if (o.is_inf()) {
        return *this = o;
    }
    num_repr* p = rec();
    // A record nobody else shares is updated in place; a shared one is replaced, so other holders
    // keep their value.
    if (p->count < 2) {
        p->r += o.r();
        p->d += o.d();
        return *this;
    }
    // The sum is built before the old record is released, since o may refer to the same record.
    uintptr_t n = fresh(p->r + o.r(), p->d + o.d());
    release();
    repr_ = n;
    return *this;
}

// Adds o times k without building the product as a separate value when both sides are finite. An
// infinite o goes through scaled(), so it stays infinite even for k = 0.
DNumber& DNumber::add_scaled(const DNumber& o, const QNumber& k)
{
    if (is_inf()) {
        return *this;
    }
    if (o.is_inf()) {
        return *this = o.scaled(k);
    }
    num_repr* p = rec();
    if (p->count < 2) {
        p->r.self_addmul(o.r(), k);
        if (!o.d().is_zero()) {
            p->d.self_addmul(o.d(), k);
        }
        return *this;
    }
    // self_addmul changes its target, so the shared record's parts are copied first.
    QNumber r = p->r;
    QNumber d = p->d;
    r.self_addmul(o.r(), k);
    if (!o.d().is_zero()) {
        d.self_addmul(o.d(), k);
    }
    uintptr_t n = fresh(r, d);
    release();
    repr_ = n;
    return *this;
}

DNumber DNumber::operator+(const DNumber& o) const
{
    if (is_inf()) {
        return *this;
    }
    if (o.is_inf()) {
        return o;
    }
    return DNumber(r() + o.r(), d() + o.d());
}

DNumber DNumber::operator-(const DNumber& o) const
{
    if (is_inf()) {
        return *this;
    }
    if (o.is_inf()) {
        // x - (+inf) is -inf and x - (-inf) is +inf.
        return o.is_plus_inf() ? minus_inf : plus_inf;
    }
    return DNumber(r() - o.r(), d() - o.d());
}

DNumber DNumber::scaled(const QNumber& k) const
{
    if (is_inf()) {
        // A negative factor flips the infinity; zero keeps it (no value to give).
        if (k.sign() < 0) {
            return is_plus_inf() ? minus_inf : plus_inf;
        }
        return *this;
    }
    return DNumber(r() * k, d() * k);
}

// Meant for finite values. The infinitesimal matters only when the rational part is integral:
// <3,-1> gives 2, <3,1> gives 3, and <5/2,-1> gives 2.
QNumber DNumber::floor() const
{
    const QNumber& rv = r();
    if (!rv.is_integral()) {
        return rv.floor();
    }
    if (d().sign() < 0) {
        return rv - 1L;
    }
    return rv;
}

std::string DNumber::to_str() const
{
    if (is_inf()) {
        return is_plus_inf() ? "+INF" : "-INF";
    }
    std::ostringstream out;
    out << "<" << r() << "," << d() << ">";
    return out.str();
}

// Compares the rational parts first and the infinitesimal parts on a tie, so <3,-1> is below
// <3,0>. Both arguments must be finite or both infinite; full_cmp handles a mix.
int cmp(const DNumber& a, const DNumber& b)
{
    if (a.word() == b.word()) {
        return 0;
    }
    const DNumber::num_repr* x = a.rec();
    const DNumber::num_repr* y = b.rec();
    if (x->r < y->r) {
        return -1;
    }
    if (!(x->r == y->r)) {
        return 1;
    }
    if (x->d < y->d) {
        return -1;
    }
    if (!(x->d == y->d)) {
        return 1;
    }
    return 0;
}

int full_cmp(const DNumber& a, const DNumber& b)
{
    bool ia = a.is_inf(), ib = b.is_inf();
    if (ia == ib) {
        // For two infinities the marker records decide, 0 for minus being below 1 for plus.
        return cmp(a, b);
    }
    if (ia) {
        return a.is_minus_inf() ? -1 : 1;
    }
    return b.is_minus_inf() ? 1 : -1;
}

std::ostream& operator<<(std::ostream& out, const DNumber& x)
{
    return out << x.to_str();
}

} // namespace la
} // namespace bron
