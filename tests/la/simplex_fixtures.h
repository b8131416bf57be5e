// Small builders shared by the simplex tests.
#ifndef BRON_TESTS_LA_SIMPLEX_FIXTURES_H
#define BRON_TESTS_LA_SIMPLEX_FIXTURES_H

#include <set>
#include <utility>
#include <vector>

#include "theories/la/simplex.h"

namespace bron {
namespace la {
namespace fixtures {

inline QNumber q(long n, long d = 1) { return QNumber(n, d); }

// slack = sum(terms), written sum - slack = 0 with the slack as basic variable.
inline Equation defn(int slack, const std::vector<std::pair<long, int>>& terms)
{
    Equation e;
    for (auto& t : terms) {
        e.add_var(q(t.first), t.second);
    }
    e.add_var(q(-1), slack);
    e.set_basic_word(slack);
    return e;
}

// An integer test naming its integer variables.
struct IntSet {
    std::set<int> vars;
    bool operator()(int v) const { return vars.count(v) != 0; }
};

} // namespace fixtures
} // namespace la
} // namespace bron

#endif
