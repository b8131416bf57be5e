// The product model check: in a nested environment over the same terms,
// every product is a fresh constant, and for each product one factor takes a
// fixed value so that the product is linear in the other. A model of that
// linear problem is a model of the products too. The fixed value is the
// factor's model value or one of a few simple rationals near it (zero, its
// continued-fraction convergents): the linear model often sits next to a
// rational point without reaching it exactly, or a constant the assignment
// bounds the factor by. When that fails, each violated square is left free in
// turn: a rational square in that nested model gives its factor two more
// values, its roots, and its factors' values there. The assignment's literals
// bind the nested problem, except inequalities that only lemmas name: those
// clauses are valid whatever the inequality's value.
#include "theories/na/na_solver_interface.h"

#if BRON_LINUX_BUILD

#include <algorithm>
#include <functional>
#include <numeric>

#include "foundation/system_utils.h"
#include "preprocess/model_check.h"
#include "preprocess/model_store.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "terms/term_output.h"
#include "theory/atom_polarity.h"
#include "theory/nested_solver.h"

namespace bron {

Term_ const* NaSolverInterface::make_product_var(Term_ const* p)
{
    // A caller's symbol of that name is never taken for the product's.
    std::string name = ".{na-fmul}" + std::to_string(p->get_id());
    return term_manager->make_constant(fresh_symbols.declare(term_manager, name, p->get_symbol()->get_output_type()));
}

std::vector<QNumber> NaSolverInterface::fixed_values(QNumber const& value, bool integer)
{
    std::vector<QNumber> out{value};
    auto add = [&](QNumber const& c) {
        if ((!integer || c.is_integral()) && std::find(out.begin(), out.end(), c) == out.end()) {
            out.push_back(c);
        }
    };
    add(QNumber(0));
    if (!value.is_integral()) {
        for (unsigned order = 1; order <= 3; ++order) {
            add(na::approximate_rational(approx_cache, value, order));
        }
        add(value.floor() + QNumber(1));
    }
    return out;
}

bool NaSolverInterface::is_lemma_inequality(TheoryLit lit) const
{
    Term_ const* atom = lit.atom();
    if (term_manager->get_tag(atom->get_symbol()) != SymbolTag::LEQ) {
        return false;
    }
    return polarity_checker != nullptr && !polarity_checker->is_input_atom(atom);
}

bool NaSolverInterface::is_unneeded_disequality(TheoryLit lit) const
{
    Term_ const* atom = lit.atom();
    return lit.is_negated() && term_manager->get_tag(atom->get_symbol()) == SymbolTag::EQ &&
           polarity_checker != nullptr && polarity_checker->polarity(atom) == 2;
}

namespace {

// The non-negative rational whose square is q, when there is one.
bool rational_root(QNumber const& q, QNumber& root)
{
    if (q.sign() < 0) {
        return false;
    }
    mpz_class n = q.get_num_mpz();
    mpz_class d = q.get_den_mpz();
    if (mpz_perfect_square_p(n.get_mpz_t()) == 0 || mpz_perfect_square_p(d.get_mpz_t()) == 0) {
        return false;
    }
    mpz_sqrt(n.get_mpz_t(), n.get_mpz_t());
    mpz_sqrt(d.get_mpz_t(), d.get_mpz_t());
    root = QNumber(n, d);
    return true;
}

// Whether f holds a quotient by a term that is no number. Such a quotient is
// not linear, and the nested context has no reasoning that keeps its value
// right: its value may be free there, and a nested model that uses that is no
// model of the quotient.
bool has_quotient_by_term(TermManager* tm, Term_ const* f, hsh::HashSet<Term_ const*>& seen)
{
    std::vector<Term_ const*> todo{f};
    while (!todo.empty()) {
        Term_ const* t = todo.back();
        todo.pop_back();
        if (!seen.insert(t).second) {
            continue;
        }
        if (t->get_symbol() == tm->get_rat_divide_symbol() && t->get_arity() == 2 &&
            !tm->is_number(t->get_child(1)->get_symbol(), nullptr)) {
            return true;
        }
        for (std::size_t i = 0; i < t->get_arity(); ++i) {
            todo.push_back(t->get_child(i));
        }
    }
    return false;
}

// Whether f is a*x + b for numerals a and b, and then its x.
bool linear_in_one(TermManager* tm, Term_ const* f, Term_ const*& x, QNumber& a, QNumber& b)
{
    if (f->get_symbol() != tm->get_int_plus_symbol() && f->get_symbol() != tm->get_rat_plus_symbol()) {
        return false;
    }
    x = nullptr;
    b = QNumber(0);
    for (std::size_t i = 0; i < f->get_arity(); ++i) {
        Term_ const* u = f->get_child(i);
        QNumber c;
        if (tm->is_number(u->get_symbol(), &c)) {
            b += c;
            continue;
        }
        if (x != nullptr) {
            return false;
        }
        x = u;
        a = QNumber(1);
        Symbol const* s = u->get_symbol();
        if ((s == tm->get_int_times_symbol() || s == tm->get_rat_times_symbol()) && u->get_arity() == 2) {
            for (int k = 0; k < 2; ++k) {
                if (tm->is_number(u->get_child(k)->get_symbol(), &c)) {
                    x = u->get_child(1 - k);
                    a = c;
                    break;
                }
            }
        }
    }
    return x != nullptr;
}

} // namespace

int NaSolverInterface::budgeted_check(NestedSolver* env, std::uint64_t at_least, std::uint64_t* spent)
{
    // The value search's checks: once one spends its budget, the rest of
    // the search is not run.
    if (env != nested_env) {
        if (relaxed_spent) {
            return -1;
        }
        NestedSolver::Budget budget;
        budget.conflicts = relaxed_conflicts;
        const int r = env->check(budget);
        relaxed_spent = env->budget_spent();
        return r;
    }
    NestedSolver::Budget budget;
    budget.conflicts = std::max(nested_conflicts, at_least);
    const int r = env->check(budget);
    if (r != -1) {
        nested_conflicts = nested_conflicts_start;
    } else if (env->budget_spent()) {
        nested_conflicts *= 2;
        if (spent != nullptr) {
            *spent = budget.conflicts;
        }
    }
    return r;
}

std::vector<QNumber> const& NaSolverInterface::simple_rationals()
{
    // p/q in lowest terms with |p| <= 4 and 1 <= q <= 4.
    static std::vector<QNumber> const list = [] {
        std::vector<QNumber> out{QNumber(0)};
        for (long q = 1; q <= 4; ++q) {
            for (long p = 1; p <= 4; ++p) {
                if (std::gcd(p, q) == 1) {
                    out.emplace_back(p, q);
                    out.emplace_back(-p, q);
                }
            }
        }
        return out;
    }();
    return list;
}

bool NaSolverInterface::add_factor_values(NestedSolver* env, hsh::HashMap<Term_ const*, std::vector<QNumber>>& extra)
{
    bool added = false;
    for (auto const& entry : factor_products) {
        Term_ const* w = env->get_model_value(entry.first);
        QNumber q;
        if (w == nullptr || !term_manager->is_number(w->get_symbol(), &q)) {
            continue;
        }
        std::vector<QNumber>& list = extra[entry.first];
        if (std::find(list.begin(), list.end(), q) == list.end()) {
            list.push_back(q);
            added = true;
        }
    }
    return added;
}

bool NaSolverInterface::check_sat()
{
    ScopeTimer timer(sat_check_time);
    ++num_sat_checks;
    if (nested_env != nullptr) {
        nested_env->set_termination_test(termination_test);
    } else {
        nested_env = new NestedSolver(NestedSolver::NA_PRODUCT_MODEL, term_manager, termination_test);
    }
    std::vector<FactorValues> values;
    for (auto const& entry : products) {
        Term_ const* p = entry.first;
        FactorValues f{p, QNumber(), QNumber()};
        // A factor over a product (a quotient by one) has no value from its
        // factors; its linear value is still a candidate to fix it to, as any
        // other value: a nested model is a model whatever values it tried.
        auto value_of = [this](Term_ const* x, QNumber& out) {
            return evaluate(x, out, true) || evaluate(x, out, false);
        };
        if (!value_of(p->get_child(0), f.a) || !value_of(p->get_child(1), f.b)) {
            Logger& l = log(2);
            if (l.is_active()) {
                l << "check_sat: failure to get model value for [" << p->get_id() << "] " << outterm{term_manager, p};
            }
            l << endlog;
            nested_env->reset();
            return false;
        }
        values.push_back(f);
    }
    // Besides the values near the model, a factor may take the constants the
    // assignment bounds it by (x <= k, k <= x, x = k): planted points often
    // sit on a bound. The normaliser states a bound on a factor a*x + b (the
    // sign of a divisor k - x) as one on x, which bounds the factor all the
    // same; and an integer off a bound k is one past it (a divisor of 1 or
    // -1 makes every quotient by it an integer).
    struct Offset {
        Term_ const* factor;
        QNumber a, b;
    };
    hsh::HashMap<Term_ const*, std::vector<Offset>> offsets;
    for (auto const& entry : factor_products) {
        offsets[entry.first].push_back(Offset{entry.first, QNumber(1), QNumber(0)});
        Offset o{entry.first, QNumber(), QNumber()};
        Term_ const* x = nullptr;
        if (linear_in_one(term_manager, entry.first, x, o.a, o.b)) {
            offsets[x].push_back(o);
        }
    }
    hsh::HashMap<Term_ const*, std::vector<QNumber>> extra;
    for (TheoryLit lit : trail) {
        Term_ const* atom = lit.atom();
        SymbolTag::tag tag = term_manager->get_tag(atom->get_symbol());
        if (atom->get_arity() != 2 || (tag != SymbolTag::LEQ && (tag != SymbolTag::EQ || lit.is_negated()))) {
            continue;
        }
        for (int side = 0; side < 2; ++side) {
            QNumber k;
            Term_ const* x = atom->get_child(side);
            auto found = offsets.find(x);
            if (found == offsets.end() || !term_manager->is_number(atom->get_child(1 - side)->get_symbol(), &k)) {
                continue;
            }
            if (lit.is_negated() && x->get_symbol()->get_output_type() == term_manager->get_integer_type()) {
                k += QNumber(side == 0 ? 1 : -1);
            }
            for (Offset const& o : found->second) {
                extra[o.factor].push_back(o.a * k + o.b);
            }
        }
    }
    // The factor values at the last point the value search found: its
    // phase hints lead the search toward that point. Those of the points
    // given up stay: part of such a point often holds.
    for (auto const& entry : point_values) {
        extra[entry.first].push_back(entry.second);
    }
    for (auto const& point : failed_points) {
        for (auto const& entry : point) {
            extra[entry.first].push_back(entry.second);
        }
    }
    // The value search's last point first, with only its values to choose
    // from: the search may have reached it while the full lists leave the
    // nested check too many choices to find it within its budget.
    bool ok = false;
    if (!point_values.empty()) {
        hsh::HashMap<Term_ const*, QNumber> point(point_values.begin(), point_values.end());
        std::vector<FactorValues> at_point = values;
        for (FactorValues& f : at_point) {
            auto x = point.find(f.p->get_child(0));
            auto y = point.find(f.p->get_child(1));
            f.a = x != point.end() ? x->second : f.a;
            f.b = y != point.end() ? y->second : f.b;
        }
        ok = nested_check(nested_env, at_point, nullptr, {}, true) == 1;
        if (!ok && ++point_misses >= point_miss_limit) {
            // The search keeps deciding against the point: a clause beyond
            // level 0, which the value search does not see, rules it out.
            // The next search looks elsewhere, and at once.
            // Only the latest few: each costs a clause in every search.
            if (failed_points.size() >= failed_points_kept) {
                failed_points.erase(failed_points.begin());
            }
            failed_points.push_back(point_values);
            point_values.clear();
            relaxed_wait = 0;
        }
    }
    ok = ok || find_model(nested_env, values, extra);
    if (!ok) {
        search_values = std::move(values);
        search_extra = std::move(extra);
    }
    log(2) << "check_sat: " << (ok ? "ok!" : "fail") << endlog;
    return ok;
}

bool NaSolverInterface::find_model(NestedSolver* env, std::vector<FactorValues> const& values,
                                   hsh::HashMap<Term_ const*, std::vector<QNumber>>& extra, std::size_t bound,
                                   std::size_t eq_bound, std::vector<TheoryLit>* hints)
{
    if (nested_check(env, values, nullptr, extra, false, bound, eq_bound, hints) == 1) {
        return true;
    }
    // A square whose factor sits next to an irrational root: left free (but
    // not negative) while the other products keep their factor values, a few
    // nested models may give it a rational square, whose roots are then tried.
    // The factors' values in that model are tried as well: a factor that the
    // linear part fixes there (x*y = k with y fixed) is then the square's
    // rational root. A square the model has right is left free too: x*x
    // right at an x off every rational point that the other products allow
    // keeps x fixed to the wrong values, while free, the linear part gives x.
    // From here on a factor that is a square of its own (x*x in (x*x)*y) also
    // takes the squares of x's values.
    bool more = false;
    bool square_factor = false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        Term_ const* p = values[i].p;
        for (int side = 0; side < 2; ++side) {
            Term_ const* f = p->get_child(side);
            square_factor = square_factor || (f->get_arity() == 2 && f->get_child(0) == f->get_child(1) &&
                                              products.find(f) != products.end());
        }
        if (p->get_child(0) != p->get_child(1)) {
            continue;
        }
        Term_ const* v = make_product_var(p);
        int r = nested_check(env, values, p, extra, true, bound, eq_bound, nullptr);
        if (r == 1) {
            more = add_factor_values(env, extra) || more;
        }
        for (int tries = 0; r == 1 && tries < 4; ++tries) {
            Term_ const* w = env->get_model_value(v);
            QNumber q;
            QNumber root;
            if (w == nullptr || !term_manager->is_number(w->get_symbol(), &q)) {
                break;
            }
            if (rational_root(q, root)) {
                extra[p->get_child(0)].push_back(root);
                extra[p->get_child(0)].push_back(QNumber(0) - root);
                more = true;
                break;
            }
            env->assert_formula(term_manager->make_not(term_manager->make_equal(v, w)));
            r = budgeted_check(env);
        }
    }
    return (more || square_factor) && nested_check(env, values, nullptr, extra, true, bound, eq_bound, hints) == 1;
}

bool NaSolverInterface::search_relaxed_point(std::vector<FactorValues> const& values,
                                             hsh::HashMap<Term_ const*, std::vector<QNumber>> const& extra)
{
    if (level_marks.empty()) {
        return false;
    }
    // Real problems only: with integer products (and the div and mod
    // definitions that come with them) a model of the nested problem read
    // without its search's literals failed its own model check.
    for (FactorValues const& f : values) {
        if (f.p->get_symbol()->get_output_type() != term_manager->get_rational_type()) {
            return false;
        }
    }
    // With level 0 unchanged since earlier searches, each later one waits
    // one check longer: the candidate values move with the linear
    // model, but each search costs a whole nested check.
    LevelMark const& top = level_marks.front();
    if (top.trail_size != relaxed_failed_at.trail_size || top.eq_trail_size != relaxed_failed_at.eq_trail_size) {
        relaxed_failures = 0;
        relaxed_wait = 0;
    } else if (relaxed_wait > 0) {
        --relaxed_wait;
        return false;
    }
    // A context of its own: checks after this one in the product model's
    // context (its models read again and again) stay as cheap as before.
    if (relaxed_env != nullptr) {
        relaxed_env->set_termination_test(termination_test);
    } else {
        relaxed_env = new NestedSolver(NestedSolver::NA_PRODUCT_MODEL, term_manager, termination_test);
    }
    // Easy problems have simple rational points far from where the lemmas
    // have led the linear model: here a factor may also take the rationals
    // of small height.
    hsh::HashMap<Term_ const*, std::vector<QNumber>> wide = extra;
    for (auto const& entry : factor_products) {
        std::vector<QNumber>& list = wide[entry.first];
        list.insert(list.end(), simple_rationals().begin(), simple_rationals().end());
    }
    std::size_t before = phase_hints.size();
    int found = 0;
    relaxed_spent = false;
    try {
        found = find_model(relaxed_env, values, wide, level_marks.front().trail_size,
                           level_marks.front().eq_trail_size, &phase_hints)
                    ? 1
                    : 0;
        if (found == 1) {
            point_misses = 0;
            point_values.clear();
            hsh::HashMap<Term_ const*, std::vector<QNumber>> point;
            add_factor_values(relaxed_env, point);
            for (auto const& entry : point) {
                point_values.emplace_back(entry.first, entry.second.front());
            }
        }
    } catch (ModelStore::error const&) {
        // Hints are only advice: a nested model that cannot be read gives none.
        found = 0;
    }
    // A spent budget doubles for the next search.
    if (relaxed_spent) {
        found = 0;
        relaxed_conflicts *= 2;
    } else {
        relaxed_conflicts = relaxed_conflicts_start;
    }
    // A point found acts only through hints and its values: should the
    // search not reach it, the next search waits as after a failure.
    relaxed_failed_at = level_marks.front();
    relaxed_wait = ++relaxed_failures;
    if (found != 1) {
        phase_hints.resize(before);
        return false;
    }
    return true;
}

int NaSolverInterface::nested_check(NestedSolver* env, std::vector<FactorValues> const& values,
                                    Term_ const* free_square,
                                    hsh::HashMap<Term_ const*, std::vector<QNumber>> const& extra, bool squares,
                                    std::size_t bound, std::size_t eq_bound, std::vector<TheoryLit>* hints)
{
    std::vector<Term_ const*> from;
    std::vector<Term_ const*> to;
    std::vector<Term_ const*> formulas;
    // The values a factor may be fixed to. With squares, a factor that is a
    // square of its own also takes the squares of its factor's values: fixed
    // to c, x makes x*x exactly c*c, which no value near x*x's model value
    // need be.
    hsh::HashMap<Term_ const*, FactorValues const*> by_product;
    for (FactorValues const& f : values) {
        by_product[f.p] = &f;
    }
    hsh::HashMap<Term_ const*, std::vector<QNumber>> lists;
    std::function<std::vector<QNumber> const&(Term_ const*, QNumber const&)> candidates_of =
        [&](Term_ const* fixed, QNumber const& value) -> std::vector<QNumber> const& {
        auto known = lists.find(fixed);
        if (known != lists.end()) {
            return known->second;
        }
        const bool integer = fixed->get_symbol()->get_output_type() == term_manager->get_integer_type();
        std::vector<QNumber> out = fixed_values(value, integer);
        auto add = [&](QNumber const& c) {
            if ((!integer || c.is_integral()) && std::find(out.begin(), out.end(), c) == out.end()) {
                out.push_back(c);
            }
        };
        auto found = extra.find(fixed);
        if (found != extra.end()) {
            for (QNumber const& c : found->second) {
                add(c);
            }
        }
        auto square = by_product.find(fixed);
        if (squares && square != by_product.end() && fixed->get_child(0) == fixed->get_child(1)) {
            for (QNumber const& c : candidates_of(fixed->get_child(0), square->second->a)) {
                add(c * c);
            }
        }
        return lists[fixed] = std::move(out);
    };
    for (FactorValues const& f : values) {
        Term_ const* p = f.p;
        from.push_back(p);
        to.push_back(make_product_var(p));
        Term_ const* x = p->get_child(0);
        Term_ const* y = p->get_child(1);
        Term_ const* v = to.back();
        if (p == free_square) {
            formulas.push_back(term_manager->make_leq(term_manager->make_number(QNumber(0)), v));
            continue;
        }
        Term_ const* choices = term_manager->make_false();
        // x = A and v = A*y, or y = B and v = B*x; a square's two lists are one.
        for (int side = 0; side < (x == y ? 1 : 2); ++side) {
            Term_ const* fixed = side == 0 ? x : y;
            Term_ const* other = side == 0 ? y : x;
            for (QNumber const& c : candidates_of(fixed, side == 0 ? f.a : f.b)) {
                Term_ const* C = term_manager->make_number(c);
                choices = term_manager->make_or(
                    choices, term_manager->make_and(term_manager->make_equal(fixed, C),
                                                    term_manager->make_equal(v, term_manager->make_times(C, other))));
            }
        }
        formulas.push_back(choices);
    }
    hsh::HashMap<Term_ const*, Term_ const*> cache;
    std::vector<bool> marks;
    hsh::HashSet<Term_ const*> seen;
    bool nonlinear = false;
    // The assignment's part is the same for every check at one trail: the
    // context keeps it asserted, and the choices of values go on top.
    std::vector<Term_ const*> asserted;
    auto put = [&](Term_ const* f) {
        Term_ const* g = term_manager->substitute(f, from, to, cache, marks);
        nonlinear = nonlinear || has_quotient_by_term(term_manager, g, seen);
        asserted.push_back(g);
    };
    std::size_t hard = std::min<std::size_t>(bound, trail.size());
    for (std::size_t i = 0; i < hard; ++i) {
        TheoryLit lit = trail[i];
        // The search decides a lemma's inequalities too, often on the side
        // away from the simple rational points; only the input's bind.
        if (is_lemma_inequality(lit) || is_unneeded_disequality(lit)) {
            continue;
        }
        put(lit.is_negated() ? term_manager->make_not(lit.atom()) : lit.atom());
    }
    // The equalities other solvers derived at the same levels.
    std::size_t hard_eqs = std::min<std::size_t>(eq_bound, eq_trail.size());
    for (std::size_t i = 0; i < hard_eqs; ++i) {
        put(term_manager->make_equal(eq_trail[i]->first, eq_trail[i]->second));
    }
    // A quotient's definition by its divisor times itself: the search may
    // have decided it above the bound, and the nested context's own
    // definition goes through a product of its own, which it leaves free.
    Term_ const* zero = term_manager->make_number(QNumber(0));
    for (FactorValues const& f : values) {
        for (int side = 0; side < 2; ++side) {
            Term_ const* q = f.p->get_child(side);
            Term_ const* divisor = f.p->get_child(1 - side);
            if (q->get_symbol() == term_manager->get_rat_divide_symbol() && q->get_arity() == 2 &&
                q->get_child(1) == divisor) {
                put(term_manager->make_or(term_manager->make_equal(divisor, zero),
                                          term_manager->make_equal(f.p, q->get_child(0))));
            }
        }
    }
    if (env == relaxed_env) {
        for (auto const& point : failed_points) {
            Term_ const* away = term_manager->make_false();
            for (auto const& entry : point) {
                away = term_manager->make_or(
                    away, term_manager->make_not(
                              term_manager->make_equal(entry.first, term_manager->make_number(entry.second))));
            }
            put(away);
        }
    }
    const std::size_t base_size = asserted.size();
    for (Term_ const* f : formulas) {
        put(f);
    }
    // A problem met before: unsatisfiable, it is so again (and counts as an
    // answer for the budget); spent, it gets twice that budget, or the same
    // problem would spend the same budget each time the search comes back.
    std::vector<std::uint64_t> key{env == relaxed_env ? 1u : 0u};
    for (Term_ const* f : asserted) {
        key.push_back(f->get_id());
    }
    std::uint64_t at_least = 0;
    auto met = nested_memo.find(key);
    if (met != nested_memo.end()) {
        if (met->second == 0) {
            if (env == nested_env) {
                nested_conflicts = nested_conflicts_start;
            }
            return 0;
        }
        at_least = 2 * met->second;
    }
    env->reset_to_base(std::vector<Term_ const*>(asserted.begin(), asserted.begin() + base_size));
    for (std::size_t i = base_size; i < asserted.size(); ++i) {
        env->assert_formula(asserted[i]);
    }
    // With a quotient by a term the nested model is taken only when an
    // evaluation of its own finds every formula true.
    env->set_self_check_models(!nonlinear);
    std::uint64_t spent = 0;
    int r = budgeted_check(env, at_least, &spent);
    if (r != 1 && (r == 0 || spent != 0)) {
        if (nested_memo.size() >= nested_memo_limit) {
            nested_memo.clear();
        }
        nested_memo[std::move(key)] = r == 0 ? 0 : spent;
    }
    if (r == 1 && nonlinear) {
        ModelCheck check(term_manager, [env](Term_ const* t) { return env->get_model_value(t); });
        if (!check.falsified(asserted).empty()) {
            return 0;
        }
    }
    if (r != 1 || hints == nullptr) {
        return r;
    }
    Term_ const* truth = term_manager->make_true();
    Term_ const* falsity = term_manager->make_false();
    for (std::size_t i = hard; i < trail.size(); ++i) {
        Term_ const* atom = trail[i].atom();
        // Lemma atoms too: a lemma's equality (x = 2) binds the nested
        // check, and decided off the point it shuts the point out.
        Term_ const* v = env->get_model_value(term_manager->substitute(atom, from, to, cache, marks));
        if (v == truth || v == falsity) {
            hints->push_back(TheoryLit(atom, v == falsity));
        }
    }
    return r;
}

} // namespace bron

#endif
