// Random small problems under random push/pop/check, against exact
// Fourier-Motzkin elimination; every model and every conflict proof is checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "theories/la/simplex.h"

namespace bron {
namespace la {
namespace {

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

void add_to(Lin& into, const Lin& from, const QNumber& k)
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
Lin expand(const Problem& p, const Lin& lin)
{
    Lin out;
    for (auto& t : lin) {
        auto s = p.slacks.find(t.first);
        add_to(out, s == p.slacks.end() ? Lin{{t.first, QNumber(1L)}} : s->second, t.second);
    }
    return out;
}

// The side of a constraint as sum + K <= 0 with a delta-rational K.
void side(const Told& t, bool lower_side, Lin& lin, DNumber& k)
{
    lin = Lin{{t.var, QNumber(lower_side ? -1L : 1L)}};
    k = lower_side ? t.bound : t.bound * QNumber(-1L);
}

bool fourier_motzkin(std::vector<Ineq> sys, int vars)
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

bool feasible(const Problem& p, const std::vector<int>& active)
{
    std::vector<Ineq> sys;
    for (int id : active) {
        const Told& t = p.told.at(id);
        for (bool lower_side : {true, false}) {
            bool applies = t.kind == RangeConstraint::EQUAL_BOUND ||
                           (t.kind == RangeConstraint::LOWER_BOUND) == lower_side;
            if (!applies) {
                continue;
            }
            Lin lin;
            DNumber k;
            side(t, lower_side, lin, k);
            sys.push_back(Ineq{expand(p, lin), k.r(), k.d().sign() > 0});
        }
    }
    return fourier_motzkin(sys, p.originals);
}

// The proof as a weighted sum of its hypotheses.
void sum_proof(const Problem& p, const proof::Proof* pr, const QNumber& w, Lin& lin, DNumber& k,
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

void check_conflict(const Problem& p, Solver& s, const std::vector<int>& active)
{
    for (int id : s.conflict_) {
        ASSERT_NE(std::find(active.begin(), active.end(), id), active.end()) << "inactive id " << id;
    }
    Lin lin;
    DNumber k;
    std::vector<int> used;
    sum_proof(p, s.conflict_proof_, QNumber(1L), lin, k, used);
    EXPECT_TRUE(expand(p, lin).empty());
    EXPECT_GT(k, DNumber()) << "0 <= " << (k * QNumber(-1L)) << " is no contradiction";
    for (int id : used) {
        EXPECT_NE(std::find(s.conflict_.begin(), s.conflict_.end(), id), s.conflict_.end());
    }
    EXPECT_FALSE(feasible(p, active));
}

void check_model(const Problem& p, Solver& s, const std::vector<int>& active)
{
    // Eliminated variables follow from their defining equations (acyclic: a few rounds settle them).
    const int vars = p.originals + static_cast<int>(p.slacks.size());
    Values val;
    for (int v = 1; v <= vars; ++v) {
        val[v] = s.cur_beta_[v];
    }
    for (int round = 0; round < vars; ++round) {
        for (int v = 1; v <= vars; ++v) {
            if (s.tableau_.is_eliminated(v)) {
                val[v] = s.eval_equation(*s.tableau_.get_eliminated_equation(v), val, true);
            }
        }
    }
    for (auto& sl : p.slacks) {
        DNumber sum;
        for (auto& t : sl.second) {
            sum += val[t.first] * t.second;
        }
        EXPECT_EQ(sum, val[sl.first]) << "row of x" << sl.first;
    }
    for (int id : active) {
        const Told& t = p.told.at(id);
        const DNumber& v = val[t.var];
        if (t.kind != RangeConstraint::UPPER_BOUND) {
            EXPECT_GE(v, t.bound) << "constraint " << id;
        }
        if (t.kind != RangeConstraint::LOWER_BOUND) {
            EXPECT_LE(v, t.bound) << "constraint " << id;
        }
    }
    EXPECT_TRUE(feasible(p, active));
}

TEST(SimplexRandom, AgreesWithFourierMotzkin)
{
    std::mt19937 rng(20261213);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int sat = 0, unsat = 0;
    for (int trial = 0; trial < 300; ++trial) {
        Problem p;
        p.originals = pick(1, 3);
        const int slacks = pick(0, 5 - p.originals < 2 ? 5 - p.originals : 2);
        Solver s(true, 0);
        s.pivoting_greedy_threshold_ = static_cast<uint64_t>(pick(0, 3));
        for (int j = 0; j < slacks; ++j) {
            const int sv = p.originals + 1 + j;
            Lin def;
            Equation e;
            for (int v = 1; v <= p.originals; ++v) {
                long c = pick(-3, 3);
                if (c != 0) {
                    def[v] = QNumber(c);
                    e.add_var(QNumber(c), v);
                }
            }
            e.add_var(QNumber(-1L), sv);
            e.set_basic_word(sv);
            p.slacks[sv] = def;
            s.tell_equation(1000 + j, e);
        }
        const int vars = p.originals + slacks;
        int n = pick(2, 8);
        auto tell_new = [&](int id) {
            int kind = pick(1, 6);
            kind = kind >= 4 ? (kind == 4 ? RangeConstraint::LOWER_BOUND : RangeConstraint::UPPER_BOUND) : kind;
            int d = kind == RangeConstraint::EQUAL_BOUND ? 0 : pick(0, 1) * (kind == RangeConstraint::LOWER_BOUND ? 1 : -1);
            Told t{pick(1, vars), kind, DNumber(pick(-4, 4), d)};
            p.told[id] = t;
            s.do_tell_bound(id, t.var, t.bound, t.kind);
        };
        std::vector<int> active;
        for (int id = 1; id <= n; ++id) {
            tell_new(id);
        }
        size_t committed = 0; // pushes covered by the last successful check
        bool pending = false;
        for (int step = 0; step < 30; ++step) {
            int op = pick(0, 9);
            if (pending || (op < 3 && !active.empty())) {
                s.pop_constraint();
                active.pop_back();
                committed = std::min(committed, active.size());
                if (active.size() <= committed) {
                    pending = false;
                }
            } else if (op == 9 && n < 10) {
                tell_new(++n); // after initialisation: may bring an eliminated variable back
            } else if (op < 7) {
                int id = pick(1, n);
                if (std::find(active.begin(), active.end(), id) != active.end()) {
                    continue;
                }
                active.push_back(id);
                if (!s.push_constraint(id)) {
                    check_conflict(p, s, active);
                    pending = true;
                    ++unsat;
                }
            } else {
                if (s.check(false)) {
                    check_model(p, s, active);
                    committed = active.size();
                    ++sat;
                } else {
                    check_conflict(p, s, active);
                    pending = true;
                    ++unsat;
                }
            }
            if (HasFailure()) {
                FAIL() << "trial " << trial << " step " << step;
            }
        }
    }
    EXPECT_GT(sat, 100);
    EXPECT_GT(unsat, 50);
}

} // namespace
} // namespace la
} // namespace bron
