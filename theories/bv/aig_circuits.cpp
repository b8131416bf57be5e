// Gate compositions and word comparators over an and-inverter graph.

#include "theories/bv/aig_circuits.h"

namespace bron {
namespace bv {

namespace {

inline unsigned long no(unsigned long a) { return AigManager::aig_not(a); }

// The comparator recurrence from the least significant bit, seeded with w:
// w = ite(x[i] = y[i], w, y[i]).
unsigned long ripple(AigManager& m, std::vector<unsigned long> const& x, std::vector<unsigned long> const& y,
                     unsigned long w)
{
    // A higher bit overrides what lower bits decided, so the topmost differing bit wins and equal
    // words hand back the seed. For x = 1 and y = 2 with seed false: bit 0 differs and w becomes
    // y[0] = 0, then bit 1 differs and w becomes y[1] = 1, so 1 < 2 holds. The loop runs over the
    // width of x, so y must be at least as long.
    for (std::size_t i = 0; i < x.size(); ++i) {
        unsigned long q = aig_iff(m, x[i], y[i]);
        unsigned long g = m.aig_and(q, w);
        unsigned long h = m.aig_and(no(q), y[i]);
        w = no(m.aig_and(no(g), no(h)));
    }
    return w;
}

} // namespace

unsigned long aig_or(AigManager& m, unsigned long a, unsigned long b) { return no(m.aig_and(no(a), no(b))); }

// p holds when both inputs are 1 and q when both are 0; the result is true when neither holds.
unsigned long aig_xor(AigManager& m, unsigned long a, unsigned long b)
{
    unsigned long p = m.aig_and(a, b);
    unsigned long q = m.aig_and(no(a), no(b));
    return m.aig_and(no(p), no(q));
}

unsigned long aig_iff(AigManager& m, unsigned long a, unsigned long b) { return no(aig_xor(m, a, b)); }

unsigned long aig_ite(AigManager& m, unsigned long s, unsigned long t, unsigned long e)
{
    unsigned long p = m.aig_and(s, t);
    unsigned long q = m.aig_and(no(s), e);
    return no(m.aig_and(no(p), no(q)));
}

void aig_word_and(AigManager& m, std::vector<unsigned long>& out, std::vector<unsigned long> const& x,
                  std::vector<unsigned long> const& y)
{
    for (std::size_t i = 0; i < x.size(); ++i) {
        out[i] = m.aig_and(x[i], y[i]);
    }
}

unsigned long aig_word_equal(AigManager& m, std::vector<unsigned long> const& x, std::vector<unsigned long> const& y)
{
    // Starting from true makes two empty words equal.
    unsigned long r = m.aig_true();
    for (std::size_t i = 0; i < x.size(); ++i) {
        r = m.aig_and(r, aig_iff(m, x[i], y[i]));
    }
    return r;
}

unsigned long aig_word_ult(AigManager& m, std::vector<unsigned long> const& x, std::vector<unsigned long> const& y)
{
    // The seed is the answer for equal words: false makes the comparison strict.
    return ripple(m, x, y, m.aig_false());
}

unsigned long aig_word_ule(AigManager& m, std::vector<unsigned long> const& x, std::vector<unsigned long> const& y)
{
    // Seeding with true accepts equal words, the sole difference from aig_word_ult.
    return ripple(m, x, y, m.aig_true());
}

} // namespace bv
} // namespace bron
