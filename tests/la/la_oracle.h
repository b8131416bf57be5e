// Exact oracle for small simplex problems: Fourier-Motzkin elimination over
// the original variables (disequalities by trying both strict halves), and a
// checker that sums a conflict proof's weighted hypotheses.
#ifndef BRON_TESTS_LA_LA_ORACLE_H
#define BRON_TESTS_LA_LA_ORACLE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "tests/la/simplex_probe.h"
#include "theories/la/simplex.h"

namespace bron {
namespace la {
namespace oracle {

using Lin = std::map<int, QNumber>; // variable -> coefficient

// sum(coeffs) + c (< or <=) 0.
struct Ineq {
    Lin coeffs;
    QNumber c;
    bool strict;
};

struct Told {
    int var;
    int kind;
    DNumber bound;
};

struct Problem {
    int originals = 0;
    std::map<int, Lin> slacks; // slack -> its definition over the originals
    std::map<int, Told> told;  // constraint id -> told bound
};

inline void add_to(Lin& into, const Lin& from, const QNumber& k)
{
    for (auto& t : from) {
        QNumber& c = into[t.first];
        c += t.second * k;
        if (c.is_zero()) {
            into.erase(t.first);
        }
    }
}

// Slacks replaced by their definitions.
inline Lin expand(const Problem& p, const Lin& lin)
{
    Lin out;
    for (auto& t : lin) {
        auto s = p.slacks.find(t.first);
        add_to(out, s == p.slacks.end() ? Lin{{t.first, QNumber(1L)}} : s->second, t.second);
    }
    return out;
}

// The side of a constraint as sum + K <= 0 with a delta-rational K.
inline void side(const Told& t, bool lower_side, Lin& lin, DNumber& k)
{
    lin = Lin{{t.var, QNumber(lower_side ? -1L : 1L)}};
    k = lower_side ? t.bound : t.bound * QNumber(-1L);
    if (t.kind == RangeConstraint::DISEQ_BOUND) {
        k += DNumber(0, 1); // the halves of a disequality are strict
    }
}

inline bool fourier_motzkin(std::vector<Ineq> sys, int vars)
{
    for (int v = 1; v <= vars; ++v) {
        std::vector<Ineq> pos, neg, next;
        for (Ineq& i : sys) {
            auto it = i.coeffs.find(v);
            if (it == i.coeffs.end()) {
                next.push_back(i);
            } else {
                (it->second.sign() > 0 ? pos : neg).push_back(i);
            }
        }
        for (Ineq& a : pos) {
            for (Ineq& b : neg) {
                QNumber ka = b.coeffs[v].neg(), kb = a.coeffs[v];
                Ineq r{Lin(), a.c * ka + b.c * kb, a.strict || b.strict};
                add_to(r.coeffs, a.coeffs, ka);
                add_to(r.coeffs, b.coeffs, kb);
                next.push_back(r);
            }
        }
        sys.swap(next);
    }
    for (Ineq& i : sys) {
        int s = i.c.sign();
        if (s > 0 || (s == 0 && i.strict)) {
            return false;
        }
    }
    return true;
}

inline bool feasible(const Problem& p, const std::vector<int>& active)
{
    std::vector<Ineq> sys;
    std::vector<int> diseqs;
    auto add_side = [&](std::vector<Ineq>& into, const Told& t, bool lower_side) {
        Lin lin;
        DNumber k;
        side(t, lower_side, lin, k);
        into.push_back(Ineq{expand(p, lin), k.r(), k.d().sign() > 0});
    };
    for (int id : active) {
        const Told& t = p.told.at(id);
        if (t.kind == RangeConstraint::DISEQ_BOUND) {
            diseqs.push_back(id);
            continue;
        }
        for (bool lower_side : {true, false}) {
            bool applies = t.kind == RangeConstraint::EQUAL_BOUND ||
                           (t.kind == RangeConstraint::LOWER_BOUND) == lower_side;
            if (applies) {
                add_side(sys, t, lower_side);
            }
        }
    }
    // A disequality holds on one of its two strict halves: try every choice.
    for (unsigned choice = 0; choice < (1u << diseqs.size()); ++choice) {
        std::vector<Ineq> with = sys;
        for (size_t i = 0; i < diseqs.size(); ++i) {
            add_side(with, p.told.at(diseqs[i]), ((choice >> i) & 1) != 0);
        }
        if (fourier_motzkin(with, p.originals)) {
            return true;
        }
    }
    return false;
}

// The proof as a weighted sum of its hypotheses.
inline void sum_proof(const Problem& p, const proof::Proof* pr, const QNumber& w, Lin& lin, DNumber& k,
               std::vector<int>& used)
{
    if (auto h = dynamic_cast<const LaHyp*>(pr)) {
        const Told& t = p.told.at(h->constraint);
        bool lower_side = h->side == 0 ? t.kind == RangeConstraint::LOWER_BOUND : h->side > 0;
        Lin l;
        DNumber kk;
        side(t, lower_side, l, kk);
        add_to(lin, l, w);
        k += kk * w;
        used.push_back(h->constraint);
        return;
    }
    auto c = dynamic_cast<const LaComb*>(pr);
    ASSERT_NE(c, nullptr);
    sum_proof(p, c->premise1, c->coeff1 ? w * *c->coeff1 : w, lin, k, used);
    sum_proof(p, c->premise2, c->coeff2 ? w * *c->coeff2 : w, lin, k, used);
}

// A refutation: its hypotheses sum to a false constant comparison and are all named by conflict.
inline void check_refutation(const Problem& p, const proof::Proof* pr, const std::vector<int>& conflict)
{
    if (auto n = dynamic_cast<const LaNeq*>(pr)) {
        EXPECT_NE(std::find(conflict.begin(), conflict.end(), n->constraint), conflict.end());
        check_refutation(p, n->lt_proof, conflict);
        check_refutation(p, n->gt_proof, conflict);
        return;
    }
    Lin lin;
    DNumber k;
    std::vector<int> used;
    sum_proof(p, pr, QNumber(1L), lin, k, used);
    EXPECT_TRUE(expand(p, lin).empty());
    EXPECT_GT(k, DNumber()) << "0 <= " << (k * QNumber(-1L)) << " is no contradiction";
    for (int id : used) {
        EXPECT_NE(std::find(conflict.begin(), conflict.end(), id), conflict.end());
    }
}

inline void check_conflict(const Problem& p, Solver& s, const std::vector<int>& active)
{
    for (int id : s.conflict_) {
        ASSERT_NE(std::find(active.begin(), active.end(), id), active.end()) << "inactive id " << id;
    }
    if (s.proof_generation_) {
        check_refutation(p, SimplexProbe::conflict_proof(s), s.conflict_);
    }
    EXPECT_FALSE(feasible(p, active));
}

} // namespace oracle
} // namespace la
} // namespace bron

#endif
