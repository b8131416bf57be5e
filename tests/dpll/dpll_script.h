#ifndef BRON_TESTS_DPLL_SCRIPT_H
#define BRON_TESTS_DPLL_SCRIPT_H

// Runs sequences of engine operations as a caller would (new variables,
// clauses, backtrack points, checks under assumptions, bounded checks and
// All-SAT) and checks every answer against brute force over the clauses
// that are live at that moment.
//
// Script form, operations separated by ';' (variables are 1-based and
// counted by the script, label variables left out):
//   v            new variable (proxied by a Boolean constant)
//   a 1 -2       add the clause (x1 or not x2)
//   p / o        push / pop a backtrack point
//   s -3 2       solve under the assumptions not x3 and x2 (none: plain solve)
//   l C P D -3   solve_limited with conflict, propagation and decision bounds
//   x 1 2        All-SAT over x1 and x2

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"
#include "terms/term_manager.h"

namespace bron {
namespace testutil {

class Script {
public:
    typedef std::vector<std::vector<int>> Cnf;

    explicit Script(std::function<void(Configuration&)> const& options)
    {
        if (options) {
            options(conf_);
        }
        s_.reset(new DpllSolver(&conf_.dpll, &terms_));
        frames_.emplace_back();
    }

    DpllSolver& engine() { return *s_; }
    // The operations run so far, as a script.
    std::string const& trace() const { return trace_; }
    int vars() const { return static_cast<int>(evar_.size()); }
    int points() const { return static_cast<int>(frames_.size()) - 1; }

    // Runs one operation; answers an empty string, or what went wrong.
    std::string step(std::string const& op)
    {
        trace_ += op + ";";
        std::istringstream in(op);
        std::string code;
        in >> code;
        std::vector<long long> args;
        for (long long d; in >> d;) {
            args.push_back(d);
        }
        if (code == "v") {
            new_var();
            return "";
        }
        if (code == "a") {
            return add(std::vector<int>(args.begin(), args.end()));
        }
        if (code == "p") {
            s_->push_backtrack_point();
            frames_.push_back(Frame{Cnf(), evar_.size()});
            return "";
        }
        if (code == "o") {
            if (frames_.size() < 2) {
                return "pop without a point";
            }
            s_->pop_backtrack_point();
            evar_.resize(frames_.back().vars);
            frames_.pop_back();
            return "";
        }
        if (code == "s") {
            return solve(std::vector<int>(args.begin(), args.end()), nullptr);
        }
        if (code == "l") {
            if (args.size() < 3) {
                return "l needs three bounds";
            }
            unsigned long long b[3] = {static_cast<unsigned long long>(args[0]),
                                       static_cast<unsigned long long>(args[1]),
                                       static_cast<unsigned long long>(args[2])};
            return solve(std::vector<int>(args.begin() + 3, args.end()), b);
        }
        if (code == "x") {
            return allsat(std::vector<int>(args.begin(), args.end()));
        }
        return "unknown operation " + code;
    }

    // Runs a whole script; stops at the first wrong answer.
    std::string run(std::string const& script)
    {
        std::istringstream in(script);
        std::string op;
        while (std::getline(in, op, ';')) {
            if (op.find_first_not_of(' ') == std::string::npos) {
                continue;
            }
            std::string err = step(op);
            if (!err.empty()) {
                return err + " (after " + trace_ + ")";
            }
        }
        return "";
    }

    // Number of models checked so far and of answers checked.
    long answers() const { return answers_; }

private:
    struct Frame {
        Cnf clauses;
        std::size_t vars;
    };

    struct Hook : AllSatModelFoundHook {
        mutable std::vector<std::vector<TheoryLit>> models;
        bool operator()(std::vector<TheoryLit> const& m) const override
        {
            models.push_back(m);
            return true;
        }
    };

    void new_var()
    {
        Term_ const* t = terms_.make_constant(
            terms_.make_symbol("x" + std::to_string(names_++), terms_.get_bool_type()));
        int v = -1;
        s_->make_proxy(t, &v);
        evar_.push_back(v);
        term_user_[t] = static_cast<int>(evar_.size());
    }

    dpll::Lit lit(int d) const
    {
        int u = d > 0 ? d : -d;
        return dpll::mk_lit(evar_[static_cast<std::size_t>(u - 1)], d < 0);
    }

    bool valid(int d) const { return d != 0 && (d > 0 ? d : -d) <= vars(); }

    std::string add(std::vector<int> const& c)
    {
        std::vector<dpll::Lit> lits;
        for (int d : c) {
            if (!valid(d)) {
                return "bad literal";
            }
            lits.push_back(lit(d));
        }
        frames_.back().clauses.push_back(c);
        s_->add_clause_inplace(lits, false, true);
        return "";
    }

    Cnf live() const
    {
        Cnf out;
        for (Frame const& f : frames_) {
            out.insert(out.end(), f.clauses.begin(), f.clauses.end());
        }
        return out;
    }

    static bool sat_bits(std::vector<int> const& c, std::uint32_t bits)
    {
        for (int d : c) {
            int u = (d > 0 ? d : -d) - 1;
            if ((((bits >> u) & 1) != 0) == (d > 0)) {
                return true;
            }
        }
        return false;
    }

    static bool sat_all(Cnf const& f, std::uint32_t bits)
    {
        for (auto const& c : f) {
            if (!sat_bits(c, bits)) {
                return false;
            }
        }
        return true;
    }

    // Every full assignment of the variables satisfying f, as bit sets.
    std::vector<std::uint32_t> models_of(Cnf const& f) const
    {
        std::vector<std::uint32_t> out;
        for (std::uint32_t bits = 0; bits < (1u << vars()); ++bits) {
            if (sat_all(f, bits)) {
                out.push_back(bits);
            }
        }
        return out;
    }

    bool brute_sat(Cnf const& f) const
    {
        for (std::uint32_t bits = 0; bits < (1u << vars()); ++bits) {
            if (sat_all(f, bits)) {
                return true;
            }
        }
        return false;
    }

    std::string solve(std::vector<int> const& assumed, unsigned long long const* bounds)
    {
        std::vector<dpll::Lit> as;
        Cnf with = live();
        for (int d : assumed) {
            if (!valid(d)) {
                return "bad assumption";
            }
            as.push_back(lit(d));
            with.push_back({d});
        }
        lbool r;
        if (bounds != nullptr) {
            r = s_->solve_limited(as, bounds[0], bounds[1], bounds[2]);
        } else {
            r = s_->solve(as) ? l_True : l_False;
        }
        ++answers_;
        if (r == l_Undef) {
            return bounds != nullptr ? "" : "undecided answer";
        }
        bool expect = brute_sat(with);
        if ((r == l_True) != expect) {
            return std::string("answered ") + (r == l_True ? "sat" : "unsat");
        }
        if (r == l_True) {
            // The model, minimised or not, makes every live clause and
            // every assumption true.
            std::vector<lbool> const& m = s_->model();
            for (auto const& c : with) {
                bool ok = false;
                for (int d : c) {
                    // A tautology holds without its variable.
                    ok = ok || std::find(c.begin(), c.end(), -d) != c.end();
                    dpll::Lit l = lit(d);
                    ok = ok || (static_cast<std::size_t>(dpll::var(l)) < m.size() &&
                                m[dpll::var(l)] == dpll::sign(l));
                }
                if (!ok) {
                    return "model falsifies a clause";
                }
            }
            return "";
        }
        // The final conflict negates assumptions and refutes the formula.
        Cnf refuted = live();
        for (dpll::Lit l : s_->final_conflict()) {
            int d = 0;
            for (int k = 0; k < static_cast<int>(as.size()); ++k) {
                if (as[static_cast<std::size_t>(k)] == dpll::neg(l)) {
                    d = assumed[static_cast<std::size_t>(k)];
                }
            }
            if (d == 0) {
                return "final conflict holds a literal that negates no assumption";
            }
            refuted.push_back({d});
        }
        if (brute_sat(refuted)) {
            return "final conflict does not refute the formula";
        }
        return "";
    }

    std::string allsat(std::vector<int> const& important)
    {
        std::vector<int> ev;
        // No variables named: the engine takes every variable with a term.
        std::uint32_t mask = important.empty() ? (1u << vars()) - 1 : 0;
        for (int d : important) {
            if (d <= 0 || d > vars()) {
                return "bad All-SAT variable";
            }
            ev.push_back(evar_[static_cast<std::size_t>(d - 1)]);
            mask |= 1u << (d - 1);
        }
        Hook hook;
        int n = s_->allsat(&hook, ev);
        ++answers_;
        if (n < 0 || static_cast<std::size_t>(n) != hook.models.size()) {
            return "All-SAT count " + std::to_string(n) + " for " + std::to_string(hook.models.size()) + " models";
        }
        std::set<std::uint32_t> expect;
        for (std::uint32_t bits : models_of(live())) {
            expect.insert(bits & mask);
        }
        // Each reported cube (value bits, care bits) covers only projections
        // of models, and together they cover them all.
        std::set<std::uint32_t> covered;
        bool minimised = conf_.dpll.allsat_minimize_model;
        for (auto const& m : hook.models) {
            std::uint32_t val = 0;
            std::uint32_t care = 0;
            std::vector<int> block;
            for (TheoryLit const& t : m) {
                auto it = term_user_.find(t.atom());
                if (it == term_user_.end() || ((mask >> (it->second - 1)) & 1) == 0) {
                    return "All-SAT model holds a variable outside the set";
                }
                int u = it->second;
                care |= 1u << (u - 1);
                if (!t.is_negated()) {
                    val |= 1u << (u - 1);
                }
                block.push_back(t.is_negated() ? u : -u);
            }
            if (!minimised && care != mask) {
                return "All-SAT model leaves a variable out";
            }
            for (std::uint32_t p : expect) {
                if ((p & care) == val) {
                    if (!minimised && covered.count(p) != 0) {
                        return "All-SAT model reported twice";
                    }
                    covered.insert(p);
                }
            }
            // The cube must be all projections: count its completions.
            std::uint32_t free = mask & ~care;
            for (std::uint32_t sub = free;; sub = (sub - 1) & free) {
                if (expect.count(val | sub) == 0) {
                    return "All-SAT model is not a model";
                }
                if (sub == 0) {
                    break;
                }
            }
            frames_.back().clauses.push_back(block);
        }
        if (covered != expect) {
            return "All-SAT found " + std::to_string(covered.size()) + " of " + std::to_string(expect.size()) +
                   " models";
        }
        return "";
    }

    Configuration conf_;
    TermManager terms_;
    std::unique_ptr<DpllSolver> s_;
    std::vector<int> evar_;
    std::vector<Frame> frames_;
    std::unordered_map<Term_ const*, int> term_user_;
    int names_ = 0;
    long answers_ = 0;
    std::string trace_;
};

} // namespace testutil
} // namespace bron

#endif
