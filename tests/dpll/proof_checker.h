#ifndef BRON_TESTS_DPLL_PROOF_CHECKER_H
#define BRON_TESTS_DPLL_PROOF_CHECKER_H

// Checks an UNSAT proof of the engine by replaying it: every leaf must be a
// clause the caller accepts (an input clause, a theory clause, an assumption)
// and every chain step must resolve on its pivot; the root must be empty.

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "dpll/dpll_proof.h"
#include "dpll/dpll_test_util.h"

namespace bron {
namespace testutil {

struct ProofChecker {
    typedef std::vector<dpll::Lit> Lits;
    // Acceptance of each kind of leaf, given its literals sorted and without repeats.
    std::function<bool(Lits const&)> input_ok;
    std::function<bool(Lits const&)> theory_ok;
    std::function<bool(Lits const&)> assumption_ok;
    // The first fault found, empty while the proof is sound.
    std::string fault;

    // Whether p derives the empty clause.
    bool refutes(bron::proof::Proof const* p)
    {
        memo_.clear();
        fault.clear();
        Lits const* root = derive(p);
        if (root != nullptr && !root->empty()) {
            fault = "the root derives " + show(*root) + ", not the empty clause";
        }
        return fault.empty();
    }

private:
    std::unordered_map<bron::proof::Proof const*, Lits> memo_;

    static Lits normal(dpll::Clause const* c)
    {
        Lits v(c->begin(), c->end());
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return v;
    }
    static std::string show(Lits const& v)
    {
        std::ostringstream o;
        o << "(" << dpll::outlits{v} << ")";
        return o.str();
    }
    Lits const* fail(std::string const& why)
    {
        if (fault.empty()) {
            fault = why;
        }
        return nullptr;
    }
    Lits const* leaf(bron::proof::Proof const* p, Lits v, std::function<bool(Lits const&)> const& ok,
                     char const* kind)
    {
        if (!ok || !ok(v)) {
            return fail(std::string("the ") + kind + " leaf " + show(v) + " is not accepted");
        }
        return &(memo_[p] = std::move(v));
    }

    Lits const* derive(bron::proof::Proof const* p)
    {
        namespace dp = dpll::proof;
        if (p == nullptr) {
            return fail("a missing proof node");
        }
        auto known = memo_.find(p);
        if (known != memo_.end()) {
            return &known->second;
        }
        if (auto a = dynamic_cast<dp::AssumptionHyp const*>(p)) {
            return leaf(p, normal(a->clause), assumption_ok, "assumption");
        }
        if (auto h = dynamic_cast<dp::ClauseHyp const*>(p)) {
            return leaf(p, normal(h->clause), input_ok, "input");
        }
        if (auto t = dynamic_cast<dp::TheoryLemma const*>(p)) {
            return leaf(p, normal(t->clause), theory_ok, "theory");
        }
        auto chain = dynamic_cast<dp::BooleanResolutionChain const*>(p);
        if (chain == nullptr) {
            return fail("a proof node of unknown kind");
        }
        Lits const* first = derive(chain->first);
        if (first == nullptr) {
            return nullptr;
        }
        Lits cur = *first;
        for (auto const& step : chain->chain) {
            Lits const* premise = derive(step.second);
            if (premise == nullptr) {
                return nullptr;
            }
            int pivot = dpll::var(step.first);
            auto on = [pivot](Lits const& c, int sign) {
                return std::find(c.begin(), c.end(), dpll::mk_lit(pivot, sign != 0)) != c.end();
            };
            int s = on(cur, 0) && on(*premise, 1) ? 0 : on(cur, 1) && on(*premise, 0) ? 1 : -1;
            if (s < 0) {
                return fail("a step of " + show(cur) + " with " + show(*premise) + " does not resolve on " +
                            std::to_string(pivot));
            }
            Lits next;
            for (dpll::Lit l : cur) {
                if (l != dpll::mk_lit(pivot, s != 0)) {
                    next.push_back(l);
                }
            }
            for (dpll::Lit l : *premise) {
                if (l != dpll::mk_lit(pivot, s == 0)) {
                    next.push_back(l);
                }
            }
            std::sort(next.begin(), next.end());
            next.erase(std::unique(next.begin(), next.end()), next.end());
            cur.swap(next);
        }
        return &(memo_[p] = std::move(cur));
    }
};

// The fault in a refutation over variables 0..vars-1, empty when it is sound.
// Leaves are the input clauses (plus the guard literal of an open backtrack
// point, a variable beyond the problem's), clauses the theory clauses imply,
// and the assumptions or backtrack-point labels.
inline std::string refutation_fault(bron::proof::Proof const* root, int vars, Cnf const& input, Cnf const& theory,
                                    std::vector<dpll::Lit> const& assumptions)
{
    typedef std::vector<dpll::Lit> Lits;
    auto problem_part = [vars](Lits const& c) {
        Lits r;
        for (dpll::Lit l : c) {
            if (dpll::var(l) < vars) {
                r.push_back(l);
            }
        }
        return r;
    };
    ProofChecker check;
    check.input_ok = [&](Lits const& c) {
        Lits p = problem_part(c);
        return std::any_of(input.begin(), input.end(), [&](Lits d) {
            std::sort(d.begin(), d.end());
            d.erase(std::unique(d.begin(), d.end()), d.end());
            return d == p;
        });
    };
    check.theory_ok = [&](Lits const& c) {
        Lits refuting;
        for (dpll::Lit l : problem_part(c)) {
            refuting.push_back(dpll::neg(l));
        }
        return !brute_force_sat(vars, theory, refuting);
    };
    check.assumption_ok = [&](Lits const& c) {
        return c.size() == 1 && (dpll::var(c[0]) >= vars ||
                                 std::find(assumptions.begin(), assumptions.end(), c[0]) != assumptions.end());
    };
    check.refutes(root);
    return check.fault;
}

} // namespace testutil
} // namespace bron

#endif
