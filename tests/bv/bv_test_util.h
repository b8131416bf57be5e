#ifndef BRON_TESTS_BV_BV_TEST_UTIL_H
#define BRON_TESTS_BV_BV_TEST_UTIL_H

#include <cstdlib>
#include <set>
#include <vector>

#include "terms/term_manager.h"
#include "theories/bv/clause_sink.h"

namespace bron {
namespace bvtest {

using bv::BvLit;

// Keeps every clause as given (after the sink's folding rules) and numbers
// fresh variables from 2; proxies come from a table when one is set.
struct RecordingSink : bv::ClauseSink {
    std::vector<std::vector<BvLit>> clauses;
    BvLit next = 2;
    bool proxies = false;
    std::vector<std::pair<Term_ const*, BvLit>> proxy_of;

    BvLit new_atom() override { return next++; }
    bool get_proxy(Term_ const* t, BvLit* out) override
    {
        if (!proxies) {
            return false;
        }
        for (auto& p : proxy_of) {
            if (p.first == t) {
                *out = p.second;
                return true;
            }
        }
        *out = new_atom();
        proxy_of.emplace_back(t, *out);
        return true;
    }
    void add_clause() override
    {
        std::vector<BvLit> kept;
        bool satisfied = false;
        for (BvLit b : clause) {
            if (b == bv::l_true) {
                satisfied = true;
            } else if (b != bv::l_false) {
                kept.push_back(b);
            }
        }
        if (!satisfied) {
            for (BvLit l : kept) {
                std::size_t const v = static_cast<std::size_t>(std::abs(l));
                if (occ.size() <= v) {
                    occ.resize(v + 1);
                }
                occ[v].push_back(clauses.size());
            }
            if (kept.size() <= 1) {
                units.push_back(clauses.size());
            }
            clauses.push_back(kept);
        }
        clause.clear();
    }

    // Per variable, the clauses it occurs in; the clauses of at most one literal.
    std::vector<std::vector<std::size_t>> occ;
    std::vector<std::size_t> units;
};

// The value of a literal under an assignment indexed by variable literal.
inline bool value_of(BvLit l, std::vector<bool> const& a)
{
    if (l == bv::l_true) {
        return true;
    }
    if (l == bv::l_false) {
        return false;
    }
    bool v = a[static_cast<std::size_t>(std::abs(l))];
    return l < 0 ? !v : v;
}

inline bool satisfies(std::vector<std::vector<BvLit>> const& clauses, std::vector<bool> const& a)
{
    for (auto const& c : clauses) {
        bool sat = false;
        for (BvLit l : c) {
            if (value_of(l, a)) {
                sat = true;
                break;
            }
        }
        if (!sat) {
            return false;
        }
    }
    return true;
}

// With the inputs fixed as in `fixed` (variables below first_aux), the values
// that `out` takes over every satisfying completion of the other variables.
inline std::set<bool> forced_values(std::vector<std::vector<BvLit>> const& clauses, std::vector<bool> fixed,
                                    BvLit first_aux, BvLit end, BvLit out)
{
    std::set<bool> seen;
    fixed.resize(static_cast<std::size_t>(end), false);
    int const k = end - first_aux;
    for (long m = 0; m < (1L << k); ++m) {
        for (int i = 0; i < k; ++i) {
            fixed[static_cast<std::size_t>(first_aux + i)] = ((m >> i) & 1) != 0;
        }
        if (satisfies(clauses, fixed)) {
            seen.insert(value_of(out, fixed));
        }
    }
    return seen;
}

// Unit propagation to a fixpoint from the assigned variables and the unit
// clauses; val is indexed by variable literal (0 unknown, 1 true, -1 false).
// False on a conflict.
inline bool propagate(RecordingSink const& sink, std::vector<int>& val)
{
    auto value = [&](BvLit l) {
        int v = val[static_cast<std::size_t>(std::abs(l))];
        return l < 0 ? -v : v;
    };
    std::vector<std::size_t> queue;
    // Visits one clause: false on a conflict; a unit clause assigns its literal.
    auto visit = [&](std::vector<BvLit> const& c) {
        BvLit open = 0;
        int unknown = 0;
        for (BvLit l : c) {
            int const v = value(l);
            if (v > 0) {
                return true;
            }
            if (v == 0) {
                open = l;
                ++unknown;
            }
        }
        if (unknown == 0) {
            return false;
        }
        if (unknown == 1) {
            val[static_cast<std::size_t>(std::abs(open))] = open < 0 ? -1 : 1;
            queue.push_back(static_cast<std::size_t>(std::abs(open)));
        }
        return true;
    };
    for (std::size_t v = 0; v < val.size(); ++v) {
        if (val[v] != 0) {
            queue.push_back(v);
        }
    }
    for (std::size_t i : sink.units) {
        if (!visit(sink.clauses[i])) {
            return false;
        }
    }
    while (!queue.empty()) {
        std::size_t const v = queue.back();
        queue.pop_back();
        if (v >= sink.occ.size()) {
            continue;
        }
        for (std::size_t i : sink.occ[v]) {
            if (!visit(sink.clauses[i])) {
                return false;
            }
        }
    }
    return true;
}

// The value of a literal under a propagated assignment: 1, -1, or 0 unknown.
inline int lit_value(BvLit l, std::vector<int> const& val)
{
    if (l == bv::l_true || l == bv::l_false) {
        return l;
    }
    int v = val[static_cast<std::size_t>(std::abs(l))];
    return l < 0 ? -v : v;
}

} // namespace bvtest
} // namespace bron

#endif
