#ifndef BRON_TESTS_THEORY_COMBINATION_TEST_UTIL_H
#define BRON_TESTS_THEORY_COMBINATION_TEST_UTIL_H

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"
#include "foundation/hashtable.h"
#include "foundation/qnumber.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/euf/euf_solver_interface.h"
#include "theory/theory_manager.h"
#include "theory/theory_solver.h"
#include "theory/theory_solver_factory.h"

namespace bron {
namespace testutil {

// A small decision procedure for the order of the integers over uninterpreted
// integer terms: atoms a <= b and a = b, any term not built from its own
// atoms counted as a variable. Its model gives every class of mutually
// bounded terms its own value, in topological order, so its models separate
// whatever they can: what theory combination has to reconcile with EUF.
struct OrderSolver : TheorySolver {
    explicit OrderSolver(TermManager* tm) : TheorySolver(tm) {}

    const char* get_name() const override { return "order"; }
    bool is_leq(Term_ const* t) const { return t->get_symbol() == term_manager->get_int_leq_symbol(); }
    bool is_int_eq(Term_ const* t) const
    {
        return term_manager->is_equality(t->get_symbol()) &&
               t->get_child(0)->get_symbol()->get_output_type() == term_manager->get_integer_type();
    }
    std::pair<bool, bool> tell_atom(Term_ const* atom) override
    {
        if (!is_leq(atom) && !is_int_eq(atom)) {
            return {false, false};
        }
        index_of(atom->get_child(0));
        index_of(atom->get_child(1));
        return {true, true};
    }
    bool is_alien(Term_ const* t) override
    {
        // Every order atom is its own, alien parts and all; an equality only
        // when both sides are.
        if (is_leq(t)) {
            return false;
        }
        if (is_int_eq(t)) {
            return is_alien(t->get_child(0)) || is_alien(t->get_child(1));
        }
        Symbol const* s = t->get_symbol();
        return s->get_output_type() != term_manager->get_integer_type() ||
               !(term_manager->is_constant(s) || term_manager->is_number(s, nullptr));
    }
    // Keeps the terms: a term no atom holds any more only widens the model.
    void retract_atom(Term_ const*) override {}
    void new_decision_level() override { marks.push_back(asserted.size()); }
    void cancel_until(int level) override
    {
        if (static_cast<std::size_t>(level) < marks.size()) {
            asserted.resize(marks[level]);
            marks.resize(level);
        }
    }
    bool assume(TheoryLit l) override
    {
        asserted.push_back(l);
        return true;
    }
    bool check(bool) override { return solve(); }
    void get_conflict(std::vector<TheoryLit>& out) override { out.insert(out.end(), asserted.begin(), asserted.end()); }
    void build_model() override { solve(); }
    void build_abstract_model() override { solve(); }
    int equal_in_model(Term_ const* a, Term_ const* b) override
    {
        if (a == b) {
            return 0;
        }
        auto ia = index.find(a);
        auto ib = index.find(b);
        if (ia == index.end() || ib == index.end()) {
            return 2;
        }
        return value[ia->second] == value[ib->second] ? 0 : 1;
    }
    Term_ const* get_model_value(Term_ const* t) override
    {
        auto it = index.find(t);
        return it == index.end() ? nullptr : term_manager->make_number(QNumber(static_cast<long>(value[it->second])));
    }
    void notify_interface_term(Term_ const* t) override { notified.push_back(t); }
    bool made_for_itself(Term_ const* t) override { return own.count(t) != 0; }
    void retract_interface_term(Term_ const* t) override { retracted.push_back(t); }

    std::size_t index_of(Term_ const* t)
    {
        auto it = index.find(t);
        if (it != index.end()) {
            return it->second;
        }
        index[t] = terms.size();
        terms.push_back(t);
        return terms.size() - 1;
    }
    // Consistency of the asserted literals by closure of the bounds (0 none,
    // 1 a <= b, 2 a < b); on success, the model.
    bool solve()
    {
        std::size_t n = terms.size();
        std::vector<std::vector<int>> r(n, std::vector<int>(n, 0));
        std::vector<std::pair<std::size_t, std::size_t>> diseqs;
        for (TheoryLit l : asserted) {
            std::size_t a = index_of(l.atom()->get_child(0));
            std::size_t b = index_of(l.atom()->get_child(1));
            if (is_leq(l.atom())) {
                if (l.is_negated()) {
                    r[b][a] = 2;
                } else {
                    r[a][b] = std::max(r[a][b], 1);
                }
            } else if (l.is_negated()) {
                diseqs.emplace_back(a, b);
            } else {
                r[a][b] = std::max(r[a][b], 1);
                r[b][a] = std::max(r[b][a], 1);
            }
        }
        for (std::size_t k = 0; k < n; ++k) {
            for (std::size_t i = 0; i < n; ++i) {
                for (std::size_t j = 0; j < n; ++j) {
                    if (r[i][k] != 0 && r[k][j] != 0) {
                        r[i][j] = std::max(r[i][j], std::max(r[i][k], r[k][j]));
                    }
                }
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (r[i][i] == 2) {
                return false;
            }
        }
        for (auto const& d : diseqs) {
            if (d.first == d.second || (r[d.first][d.second] != 0 && r[d.second][d.first] != 0)) {
                return false;
            }
        }
        // Classes in topological order, each its own value.
        value.assign(n, -1);
        int next = 0;
        for (std::size_t placed = 0; placed < n;) {
            for (std::size_t i = 0; i < n; ++i) {
                if (value[i] != -1) {
                    continue;
                }
                bool minimal = true;
                for (std::size_t j = 0; j < n && minimal; ++j) {
                    minimal = value[j] != -1 || j == i || r[j][i] == 0 || r[i][j] != 0;
                }
                if (!minimal) {
                    continue;
                }
                for (std::size_t j = 0; j < n; ++j) {
                    if (value[j] == -1 && (j == i || (r[i][j] != 0 && r[j][i] != 0))) {
                        value[j] = next;
                        ++placed;
                    }
                }
                ++next;
                break;
            }
        }
        return true;
    }

    hsh::HashMap<Term_ const*, std::size_t> index;
    std::vector<Term_ const*> terms;
    std::vector<int> value;
    std::vector<TheoryLit> asserted;
    std::vector<std::size_t> marks;
    std::vector<Term_ const*> notified;
    std::vector<Term_ const*> retracted;
    // Terms it claims to have made for itself.
    hsh::HashSet<Term_ const*> own;
};

// Polarities given per atom (0 for an atom not listed).
struct PolarityOf : AtomPolarity {
    int polarity(Term_ const* atom) const override
    {
        auto it = given.find(atom);
        return it == given.end() ? 0 : it->second;
    }
    void add_literal(Term_ const*, bool) override {}
    hsh::HashMap<Term_ const*, int> given;
};

// The program's EUF solver and an OrderSolver in the arithmetic slot; every
// other theory is off.
struct CombinationFactory : TheorySolverFactory {
    TheorySolver* make_solver(TheoryKind kind, TheorySolverContext const& ctx) const override
    {
        if (kind == TheoryKind::EUF) {
            euf = static_cast<EufSolverInterface*>(default_theory_solver_factory().make_solver(kind, ctx));
            return euf;
        }
        if (kind == TheoryKind::LA) {
            order = new OrderSolver(ctx.term_manager);
            return order;
        }
        return nullptr;
    }
    TheoryLemmaSource* make_cardinality_checker(TheorySolver* e, std::vector<TheorySolver*> const& others) const override
    {
        return default_theory_solver_factory().make_cardinality_checker(e, others);
    }
    mutable EufSolverInterface* euf = nullptr;
    mutable OrderSolver* order = nullptr;
};

// A term manager, an engine and a manager over EUF and the order solver, with
// the manager's log lines of one level captured.
struct CombinationFixture {
    CombinationFixture()
    {
        conf.theory.bv.enabled = conf.theory.fp.enabled = conf.theory.arr.enabled = false;
#if BRON_LINUX_BUILD
        conf.theory.na.enabled = false;
#endif
        conf.theory.eq_propagation = false;
        f = tm.make_symbol("f", tm.get_function_type({tm.get_integer_type()}, tm.get_integer_type()));
    }
    void build(int log_level = -1)
    {
        engine.reset(new DpllSolver(&conf.dpll, &tm));
        mgr.reset(new TheoryManager(&conf.theory, &tm, engine.get(), factory));
        engine->set_theory_manager(mgr.get());
        if (log_level >= 0) {
            log.out = &text;
            log.verbosity = log_level;
            log.enable_section("TMANAGER");
            log.enable_section("CARDINALITY");
            mgr->set_logger(&log);
        }
    }
    Term_ const* c(std::string const& name) { return tm.make_constant(tm.make_symbol(name, tm.get_integer_type())); }
    Term_ const* F(Term_ const* a) { return tm.make_uninterpreted_function(f, {a}); }
    Term_ const* leq(Term_ const* a, Term_ const* b) { return tm.make_leq(a, b); }
    Term_ const* eq(Term_ const* a, Term_ const* b) { return tm.make_equal(a, b); }
    int var(Term_ const* atom)
    {
        int v = -1;
        engine->make_proxy(atom, &v);
        return v;
    }
    bool has_line(std::string const& line) const
    {
        std::istringstream in(text.str());
        std::string l;
        while (std::getline(in, l)) {
            if (l == line) {
                return true;
            }
        }
        return false;
    }

    Configuration conf;
    TermManager tm;
    Symbol const* f;
    CombinationFactory factory;
    std::unique_ptr<DpllSolver> engine;
    std::unique_ptr<TheoryManager> mgr;
    std::ostringstream text;
    Logger log;
};

} // namespace testutil
} // namespace bron

#endif
