// Random small problems with strict bounds and disequalities, deduction on or
// off, proofs on or off: conflicts refute, implications are valid on a fresh
// simplex, mutation keeps what must hold, rational models satisfy everything.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "tests/la/la_oracle.h"
#include "tests/la/simplex_fixtures.h"
#include "tests/la/simplex_probe.h"
#include "theories/la/model_mutation.h"

namespace bron {
namespace la {
namespace {

using namespace oracle;
using fixtures::IntSet;

// Writes the row in the form tell_equation takes, sum(terms) - slack = 0, so a slack x4 defined as
// 2 x1 - 3 x2 becomes 2 x1 - 3 x2 - x4 = 0 with x4 basic. The slack must be a key of p.slacks,
// since at() throws otherwise. An empty definition leaves -slack = 0, which fixes the slack at
// zero.
Equation slack_equation(const Problem& p, int slack)
{
    Equation e;
    for (auto& t : p.slacks.at(slack)) {
        e.add_var(t.second, t.first);
    }
    e.add_var(QNumber(-1L), slack);
    e.set_basic_word(slack);
    return e;
}

// The negation of a told constraint.
Told negation(const Told& t)
{
    switch (t.kind) {
    case RangeConstraint::LOWER_BOUND:
        // Strictness lives in the delta part: not (x >= 3) is x <= 3 - delta, and not (x > 3),
        // stored as 3 + delta, is x <= 3 + 0 delta. The upper case below mirrors this with + 1, so
        // negating twice gives back the first bound.
        return Told{t.var, RangeConstraint::UPPER_BOUND, DNumber(t.bound.r(), t.bound.d() - QNumber(1L))};
    case RangeConstraint::UPPER_BOUND:
        return Told{t.var, RangeConstraint::LOWER_BOUND, DNumber(t.bound.r(), t.bound.d() + QNumber(1L))};
    case RangeConstraint::EQUAL_BOUND:
        return Told{t.var, RangeConstraint::DISEQ_BOUND, t.bound};
    default:
        return Told{t.var, RangeConstraint::EQUAL_BOUND, t.bound};
    }
}

// Whether value satisfies t, delta read as a positive infinitesimal.
bool holds(const Told& t, const DNumber& v)
{
    switch (t.kind) {
    case RangeConstraint::LOWER_BOUND:
        return v >= t.bound;
    case RangeConstraint::UPPER_BOUND:
        return v <= t.bound;
    case RangeConstraint::EQUAL_BOUND:
        return v == t.bound;
    default:
        return v != t.bound;
    }
}

// Takes each live implication e with its reason R and shows that R together with not e is
// contradictory, once on a new solver and once by the oracle. It has to run while active still
// equals the solver's stack, because reasons are looked up in active.
void check_implications(const Problem& p, Solver& s, const std::vector<int>& active)
{
    for (uint64_t i = 0; i < s.impl_count_; ++i) {
        const int e = s.implications_[i].first;
        const std::vector<int>& reason = s.implications_[i].second.reason;
        // The reason with the negated constraint has no model, on a fresh simplex.
        Solver fresh(false, 0);
        // The new solver gets the slack rows alone and none of the asserted constraints, so a
        // reason that leaves out a bound it needs shows up as satisfiable.
        for (auto& sl : p.slacks) {
            fresh.tell_equation(1000 + sl.first, slack_equation(p, sl.first));
        }
        Problem with = p;
        // The ids told by the test run from 1 to at most 9, so 999 cannot clash with one of them.
        with.told[999] = negation(p.told.at(e));
        std::vector<int> ids = reason;
        ids.push_back(999);
        bool ok = true;
        for (int id : ids) {
            EXPECT_NE(std::find(active.begin(), active.end(), id) != active.end() || id == 999, false)
                << "reason " << id << " of " << e << " is not asserted";
            const Told& t = with.told.at(id);
            // Telling every bound comes before the first push below, the same order as in the main
            // test.
            fresh.do_tell_bound(id, t.var, t.bound, t.kind);
        }
        // The refutation may come from a push or from the final check. Once ok is false the short
        // circuit stops further pushes and skips the check, so the solver is not driven on from a
        // conflict.
        for (int id : ids) {
            ok = ok && fresh.push_constraint(id);
        }
        ok = ok && fresh.check(false);
        EXPECT_FALSE(ok) << "constraint " << e << " does not follow from its reason";
        EXPECT_FALSE(feasible(with, ids));
        // Proofs are matched to implications by position, which the constraint comparison below
        // confirms.
        if (s.proof_generation_ && i < SimplexProbe::impl_proofs(s).size()) {
            LaCombImp* imp = SimplexProbe::impl_proofs(s)[i].second;
            EXPECT_EQ(imp->constraint, e);
            LaHyp* neg = new LaHyp();
            neg->constraint = 999;
            // A negated bound is a plain hypothesis with side 0. Negating an equality or a
            // disequality gives side 1, and for those the proof is not run through
            // check_refutation; the two feasibility tests above still cover them.
            neg->side = with.told[999].kind == RangeConstraint::LOWER_BOUND ||
                                with.told[999].kind == RangeConstraint::UPPER_BOUND
                            ? 0
                            : 1;
            // The recorded implication keeps its own reference to the premise, so another one is
            // taken for the combination built on the stack.
            imp->premise->retain();
            LaComb both(nullptr, imp->premise, nullptr, neg, 0, 0, 0);
            if (neg->side == 0) {
                check_refutation(with, &both, ids);
            }
        }
    }
}

// Values of all variables: abstract ones, eliminated variables through their equations.
std::vector<DNumber> abstract_values(Solver& s, int vars)
{
    // One slot more than there are variables, so that a variable's number is its index; slot 0
    // stays unused.
    std::vector<DNumber> out(static_cast<size_t>(vars + 1));
    for (int v = 1; v <= vars; ++v) {
        // A variable for which the solver reports no value counts as zero, and the row checks in
        // the callers then hold that choice to account.
        if (!s.get_abstract_value(v, &out[static_cast<size_t>(v)])) {
            out[static_cast<size_t>(v)] = DNumber();
        }
    }
    return out;
}

// Rows are compared exactly, delta part included. Disequalities are passed over because mutation
// may put a variable on an excluded value; callers that need them satisfied test them separately.
void check_rows_and_bounds(const Problem& p, const std::vector<DNumber>& val, const std::vector<int>& active,
                           const char* when)
{
    for (auto& sl : p.slacks) {
        DNumber sum;
        for (auto& t : sl.second) {
            sum += val[static_cast<size_t>(t.first)] * t.second;
        }
        EXPECT_EQ(sum, val[static_cast<size_t>(sl.first)]) << "row of x" << sl.first << " " << when;
    }
    for (int id : active) {
        const Told& t = p.told.at(id);
        if (t.kind != RangeConstraint::DISEQ_BOUND) {
            EXPECT_TRUE(holds(t, val[static_cast<size_t>(t.var)])) << "constraint " << id << " " << when;
        }
    }
}

// Must follow a successful check. Interface and integer variables are drawn independently and from
// slacks as well as originals, so basic and eliminated variables can be in either set. Values may
// move, but the rows, the asserted bounds and the stored bounds have to survive.
void check_mutation(const Problem& p, Solver& s, const std::vector<int>& active, std::mt19937& rng)
{
    const int vars = p.originals + static_cast<int>(p.slacks.size());
    IntSet ints;
    s.interface_vars_ = VarSet();
    for (int v = 1; v <= vars; ++v) {
        if (rng() % 2 == 0) {
            s.interface_vars_.insert(v);
        }
        if (rng() % 3 == 0) {
            ints.vars.insert(v);
        }
    }
    const std::vector<DNumber> before = abstract_values(s, vars);
    // Bounds are kept as text to get a snapshot that the solver cannot change underneath.
    std::vector<std::string> bounds;
    for (int v = 1; v <= vars; ++v) {
        bounds.push_back(SimplexProbe::var_bounds(s)[v].to_str());
    }
    s.do_model_mutation(ints);
    const std::vector<DNumber> after = abstract_values(s, vars);
    check_rows_and_bounds(p, after, active, "after mutation");
    for (int v = 1; v <= vars; ++v) {
        EXPECT_EQ(SimplexProbe::var_bounds(s)[v].to_str(), bounds[static_cast<size_t>(v - 1)]);
        // The moved values have to be committed: the saved assignment must agree with the current
        // one, and no variable may be left marked as changed.
        EXPECT_EQ(SimplexProbe::saved_beta(s)[v], SimplexProbe::cur_beta(s)[v]);
        // A variable is held to integrality if it was integral before. One that started at 1/2 or
        // at 1 + delta may stay so, since mutation preserves integers and does not search for
        // them.
        const DNumber& b = before[static_cast<size_t>(v)];
        const DNumber& a = after[static_cast<size_t>(v)];
        // Integrality is kept in the rows; an eliminated variable is in none.
        if (ints(v) && !s.tableau_.is_eliminated(v) && b.d().is_zero() && b.r().is_integral()) {
            EXPECT_TRUE(a.d().is_zero() && a.r().is_integral()) << "integer x" << v << " became " << a;
        }
    }
    EXPECT_TRUE(SimplexProbe::changed_vars(s).empty());
}

// Build the rational model, then test it against the rows, the bounds, the disequalities and up to
// two random equations of the form x_a - x_b + c with c from -1 to 1.
void check_model(const Problem& p, Solver& s, const std::vector<int>& active, std::mt19937& rng)
{
    const int vars = p.originals + static_cast<int>(p.slacks.size());
    // Equations the model must not make zero unless they already are.
    std::vector<Equation> eqs;
    for (int k = 0; k < 2 && vars >= 2; ++k) {
        Equation e;
        const int a = 1 + static_cast<int>(rng() % static_cast<unsigned>(vars));
        const int b = 1 + static_cast<int>(rng() % static_cast<unsigned>(vars));
        e.add_var(QNumber(1L), a);
        e.add_var(QNumber(-1L), b);
        if (rng() % 2 == 0) {
            e.add_const(QNumber(static_cast<long>(rng() % 3) - 1));
        }
        eqs.push_back(e);
    }
    // Both sets of values are read after this call. An equation that is nonzero with delta
    // symbolic can vanish for an unlucky number: x1 = delta and x2 = 1 differ, but a delta of 1
    // would make them equal. Passing eqs lets the solver avoid such a choice.
    s.build_model(eqs);
    const std::vector<DNumber> delta_model = abstract_values(s, vars);
    std::vector<DNumber> model(static_cast<size_t>(vars + 1));
    for (int v = 1; v <= vars; ++v) {
        QNumber m;
        if (s.get_value(v, &m)) {
            model[static_cast<size_t>(v)] = DNumber(m);
        }
    }
    // Model values carry no delta, so a strict bound x > 0, stored as 0 + delta, rejects 0 and
    // accepts 1/2.
    check_rows_and_bounds(p, model, active, "in the model");
    for (int id : active) {
        const Told& t = p.told.at(id);
        if (t.kind == RangeConstraint::DISEQ_BOUND) {
            EXPECT_NE(model[static_cast<size_t>(t.var)], t.bound) << "disequality " << id;
        }
    }
    for (const Equation& e : eqs) {
        // Evaluate first with delta kept symbolic; an equation that is zero there is exempt, as no
        // value of delta could separate it.
        DNumber delta_value = e.constant() != nullptr ? DNumber(*e.constant()) : DNumber();
        for (const Equation::VarCoeff& t : e) {
            delta_value += delta_model[static_cast<size_t>(t.var)] * t.coeff;
        }
        if (delta_value == DNumber()) {
            continue; // zero already in the delta-rational model
        }
        QNumber sum = e.constant() != nullptr ? *e.constant() : QNumber();
        for (const Equation::VarCoeff& t : e) {
            sum += t.coeff * model[static_cast<size_t>(t.var)].r();
        }
        EXPECT_FALSE(sum.is_zero()) << "equation " << e.to_str(true) << " collapsed";
    }
}

// Drives the solver through random pushes, pops and checks while active mirrors its constraint
// stack. The fixed seed repeats the same trials with a given standard library, so a reported trial
// and step can be reached again.
TEST(SimplexExtrasRandom, ConflictsImplicationsMutationAndModels)
{
    std::mt19937 rng(38);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int sat = 0, unsat = 0, implications = 0, neq = 0;
    for (int trial = 0; trial < 300; ++trial) {
        Problem p;
        p.originals = pick(1, 3);
        const int slacks = pick(0, std::min(2, 5 - p.originals));
        Solver s(pick(0, 1) == 1, 0);
        s.deduction_level_ = pick(0, 1) * 2;
        s.pivoting_greedy_threshold_ = static_cast<uint64_t>(pick(0, 3));
        for (int j = 0; j < slacks; ++j) {
            const int sv = p.originals + 1 + j;
            Lin def;
            for (int v = 1; v <= p.originals; ++v) {
                long c = pick(-3, 3);
                if (c != 0) {
                    def[v] = QNumber(c);
                }
            }
            p.slacks[sv] = def;
            s.tell_equation(1000 + j, slack_equation(p, sv));
        }
        const int vars = p.originals + slacks;
        const int n = pick(3, 9);
        for (int id = 1; id <= n; ++id) {
            // The draw runs from 1 to 6 and everything above 4 becomes 4, so about half of the
            // constraints are disequalities.
            const int kind = std::min(pick(1, 6), 4); // disequalities more often
            int d = 0;
            if (kind == RangeConstraint::LOWER_BOUND || kind == RangeConstraint::UPPER_BOUND) {
                // A strict lower bound lies just above its number and a strict upper bound just
                // below it: x > 0 is (0, 1) and x < 0 is (0, -1). Equalities and disequalities
                // keep delta 0.
                d = pick(0, 1) * (kind == RangeConstraint::LOWER_BOUND ? 1 : -1);
            }
            Told t{pick(1, vars), kind, DNumber(pick(-1, 1), d)};
            p.told[id] = t;
            s.do_tell_bound(id, t.var, t.bound, t.kind);
        }
        std::vector<int> active;
        // committed is the stack height at the last successful check, lowered when pops go below
        // it. pending means a conflict is still on the stack and forces pops down to that height:
        // with committed 2 and a conflict at height 4, two pops follow and then normal steps
        // resume.
        size_t committed = 0;
        bool pending = false;
        for (int step = 0; step < 25; ++step) {
            const int op = pick(0, 9);
            if (pending || (op < 3 && !active.empty())) {
                s.pop_constraint();
                active.pop_back();
                committed = std::min(committed, active.size());
                pending = active.size() > committed && pending;
            } else if (op < 7) {
                const int id = pick(1, n);
                if (std::find(active.begin(), active.end(), id) != active.end()) {
                    continue;
                }
                // Recorded before the push, because a constraint whose push fails still occupies
                // the stack and needs its own pop.
                active.push_back(id);
                if (!s.push_constraint(id)) {
                    check_conflict(p, s, active);
                    pending = true;
                    ++unsat;
                }
            } else if (s.check(false)) {
                ++sat;
                committed = active.size();
                implications += static_cast<int>(s.impl_count_);
                // The order matters: implications are compared with the state the check left,
                // mutation may then land on an excluded value, the disequality search moves off
                // it, and the rational model is built last from the result.
                check_implications(p, s, active);
                check_mutation(p, s, active, rng);
                s.adjust_model_for_disequalities();
                std::vector<DNumber> val = abstract_values(s, vars);
                check_rows_and_bounds(p, val, active, "after the disequality search");
                for (int id : active) {
                    const Told& t = p.told.at(id);
                    if (t.kind == RangeConstraint::DISEQ_BOUND) {
                        EXPECT_NE(val[static_cast<size_t>(t.var)], t.bound) << "disequality " << id;
                    }
                }
                check_model(p, s, active, rng);
            } else {
                check_conflict(p, s, active);
                // A conflict of check that involves a disequality must have a LaNeq at the root of
                // its proof when proofs are on. The break counts such a conflict once, however
                // many disequalities it names.
                for (int id : s.conflict_) {
                    if (p.told.at(id).kind == RangeConstraint::DISEQ_BOUND) {
                        ++neq;
                        EXPECT_TRUE(!s.proof_generation_ || dynamic_cast<LaNeq*>(SimplexProbe::conflict_proof(s)) != nullptr);
                        break;
                    }
                }
                pending = true;
                ++unsat;
            }
            // Stop at the first bad step, since later ones would work on a state already known to
            // be wrong.
            if (HasFailure()) {
                FAIL() << "trial " << trial << " step " << step;
            }
        }
    }
    // These floors keep the test from passing emptily, for instance if a change made nearly every
    // run end in a conflict or switched implications off.
    EXPECT_GT(sat, 200);
    EXPECT_GT(unsat, 100);
    EXPECT_GT(implications, 50);
    EXPECT_GT(neq, 5);
}

} // namespace
} // namespace la
} // namespace bron
