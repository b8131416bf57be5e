// Incremental Diophantine elimination. The queue is a binary heap with lazy
// deletion: a changed equation gets a new entry and stale ones are noticed
// when taken, so nothing is searched when an equation changes.
#include "theories/laz/diophantine_system.h"

#include <algorithm>
#include <iostream>

namespace bron {
namespace laz {

// Solves integer equations by taking the queued variable with the smallest coefficient, turning
// its equation into a definition and substituting that into the equations still open. add_equation
// stores an equation with its label, do_check drains the queue, and decompose and substitute do
// one step of it. Definitions stay in equations, while substituted_vars and substituted_eqs map
// variable to id and back and must change together. In incremental mode equations_stack and
// fresh_trail record what each caller equation brought in, so that pop_equation can undo it. Model
// queries read the copy taken by build_model, which must run before them.
bool DiophantineSystem::HeapElem::operator<(const HeapElem& o) const
{
    const QNumber a = abs(coeff);
    const QNumber b = abs(o.coeff);
    if (a != b) {
        // The standard heap functions keep the largest element on top, so the order is turned
        // round: of coefficients 2 and -5 the entry with -5 counts as smaller, and 2 is taken
        // first.
        return b < a;
    }
    if (var != o.var) {
        return var > o.var;
    }
    return eq_id > o.eq_id;
}

DiophantineSystem::DiophantineSystem(FreshVarProvider* provider, bool incremental)
    : provider(provider), incremental(incremental)
{
}

void DiophantineSystem::reset()
{
    satisfiable = true;
    conflict_equation = Equation();
    equations.clear();
    var_queue.clear();
    substituted_vars.clear();
    substituted_eqs.clear();
    // Variables go back newest first. Entries that are not positive are the markers add_equation
    // leaves between equations. The model snapshot is not touched, so model queries still answer
    // after a reset.
    for (auto it = fresh_trail.rbegin(); it != fresh_trail.rend(); ++it) {
        if (*it > 0) {
            provider->free_var(*it);
        }
    }
    fresh_trail.clear();
    artificial_vars.clear();
    equations_stack.clear();
    last_added_pos = 0;
}

bool DiophantineSystem::holds_fresh_from(int v) const
{
    return std::any_of(fresh_trail.begin(), fresh_trail.end(), [v](int f) { return f > 0 && f >= v; });
}

bool DiophantineSystem::infeasible(const Equation& e)
{
    QNumber g;
    for (const Equation::VarCoeff& t : e) {
        // Labels have negative numbers and stay out of the gcd, since they only record where an
        // equation came from. For 2x + 4y + 1 = 0 the gcd is 2 and 1/2 is not integral, so it is
        // infeasible; with constant 6 it passes.
        if (t.var >= 0 && !t.coeff.is_zero()) {
            g = g.is_zero() ? abs(t.coeff) : gcd(g, t.coeff);
        }
    }
    const QNumber* k = e.constant();
    // Without variables the equation holds only if its constant is zero, and a missing constant
    // counts as zero.
    if (g.is_zero()) {
        return k != nullptr && !k->is_zero();
    }
    return k != nullptr && !(k->get_num() / g).is_integral();
}

void DiophantineSystem::push_var(const Equation& e, int id)
{
    const Equation::VarCoeff* best = nullptr;
    for (const Equation::VarCoeff& t : e) {
        // The comparison is strict, so among coefficients of equal size the first in the
        // equation's order wins. An equation of labels and a constant alone queues nothing.
        if (t.var >= 0 && !t.coeff.is_zero() && (best == nullptr || abs(t.coeff) < abs(best->coeff))) {
            best = &t;
        }
    }
    if (best != nullptr) {
        var_queue.push_back(HeapElem{best->coeff, best->var, id});
        std::push_heap(var_queue.begin(), var_queue.end());
    }
}

DiophantineSystem::HeapElem DiophantineSystem::pop_var()
{
    // The queue must not be empty here; do_check tests that before the call.
    std::pop_heap(var_queue.begin(), var_queue.end());
    HeapElem top = var_queue.back();
    var_queue.pop_back();
    return top;
}

void DiophantineSystem::init_var_queue()
{
    // Equations that already serve as definitions are queued too, and do_check discards them
    // through substituted_eqs. The single make_heap at the end also puts any entries already in
    // the vector in order.
    for (auto const& kv : equations) {
        const Equation::VarCoeff* best = nullptr;
        for (const Equation::VarCoeff& t : kv.second) {
            if (t.var >= 0 && !t.coeff.is_zero() && (best == nullptr || abs(t.coeff) < abs(best->coeff))) {
                best = &t;
            }
        }
        if (best != nullptr) {
            var_queue.push_back(HeapElem{best->coeff, best->var, kv.first});
        }
    }
    std::make_heap(var_queue.begin(), var_queue.end());
}

bool DiophantineSystem::do_apply_substitution(const Equation& e, Equation* out) const
{
    *out = e;
    return substitute_all(*out, &substituted_vars, equations);
}

// With vars given, a variable leads to an equation id and that to the table; with null, the table
// itself is keyed by variable, as the model snapshot is. A definition mentions no variable
// eliminated before it, so each replacement only leads on to later definitions and the loop ends.
bool DiophantineSystem::substitute_all(Equation& e, const hsh::HashMap<int, int>* vars,
                                       const hsh::HashMap<int, Equation>& table)
{
    bool changed = false;
    for (;;) {
        const Equation* def = nullptr;
        int x = 0;
        for (const Equation::VarCoeff& t : e) {
            if (t.coeff.is_zero()) {
                continue;
            }
            if (vars != nullptr) {
                auto s = vars->find(t.var);
                if (s != vars->end()) {
                    // The lookup is not checked: each id in substituted_vars must still be in the
                    // table, which is why drop_equation removes both together.
                    def = &table.find(s->second)->second;
                }
            } else {
                auto s = table.find(t.var);
                if (s != table.end()) {
                    def = &s->second;
                }
            }
            if (def != nullptr) {
                x = t.var;
                break;
            }
        }
        if (def == nullptr) {
            return changed;
        }
        // The substitution changes the terms being walked, so the scan has been left by now and
        // starts afresh from the first term.
        e.substitute_var(x, *def);
        changed = true;
    }
}

bool DiophantineSystem::add_equation(int id, const Equation& e)
{
    Equation& stored = equations[id];
    if (incremental) {
        // The new equation must not mention eliminated variables, because the loop will not
        // substitute them again. The labels of the definitions used come along with them.
        do_apply_substitution(e, &stored);
    } else {
        stored = e;
    }
    stored.add_var(QNumber(1L), -id);
    // Stack and trail are written before the gcd test, so pop_equation can also take back an
    // equation that turns out infeasible. The negative id in the trail marks where this equation's
    // fresh variables begin.
    if (incremental) {
        last_added_pos = equations_stack.size();
        equations_stack.push_back(id);
        fresh_trail.push_back(-id);
    }
    satisfiable = !infeasible(stored);
    if (!satisfiable) {
        conflict_equation = stored;
        return false;
    }
    if (!incremental) {
        return true;
    }
    push_var(stored, id);
    satisfiable = do_check();
    return satisfiable;
}

bool DiophantineSystem::check()
{
    // An incremental system queues its equations as they are added, so this only finishes what an
    // interrupted run left in the queue.
    if (!incremental) {
        init_var_queue();
    }
    return do_check();
}

bool DiophantineSystem::do_check()
{
    bool conflict = false;
    while (!var_queue.empty()) {
        if (termination_test != nullptr) {
            (*termination_test)();
        }
        const HeapElem top = pop_var();
        // Stale entries are dropped here: the variable or the equation has been used for a
        // definition since the entry was queued.
        if (substituted_vars.count(top.var) != 0 || substituted_eqs.count(top.eq_id) != 0) {
            continue;
        }
        auto found = equations.find(top.eq_id);
        if (found == equations.end()) {
            continue;
        }
        Equation& e = found->second;
        // An earlier substitution may have cancelled the variable. If its coefficient merely
        // changed the entry still serves, since decompose reads the current coefficient and the
        // queued one only sets the order.
        if (e.coeff(top.var).is_zero()) {
            continue;
        }
        int fresh = 0;
        Equation d = decompose(top.var, e, &fresh);
        if (fresh != 0) {
            // The new equation is filed under the negated number of its fresh variable, which
            // keeps it apart from caller ids. It needs no gcd test: its coefficients have the same
            // gcd as those of the equation it was split from.
            Equation& stored = equations[-fresh];
            stored = d;
            push_var(stored, -fresh);
            if (incremental) {
                equations_stack.push_back(-fresh);
            }
        }
        // The equation is looked up again because the insertion above may have moved the table's
        // entries.
        if (!substitute(top.var, top.eq_id, equations.find(top.eq_id)->second)) {
            var_queue.clear();
            conflict = true;
        }
    }
    satisfiable = !conflict;
    return satisfiable;
}

Equation DiophantineSystem::decompose(int x, Equation& e, int* fresh)
{
    const QNumber c = e.coeff(x);
    // With coefficient -1 the equation already reads as a definition: -x + y + 2 = 0 says x = y +
    // 2. Definitions are kept in this form, with -1 on their own variable.
    if (c == -1L) {
        *fresh = 0;
        return Equation();
    }
    // Dividing by the negated coefficient gives x exactly -1. For -3x + 5y + 7 = 0 the divisor is
    // 3, and the whole parts give -x + y + 2 while 2/3 y + 1/3 is left over.
    const QNumber m = c.neg();
    Equation whole;
    Equation d;
    for (const Equation::VarCoeff& t : e) {
        if (t.coeff.is_zero()) {
            continue;
        }
        QNumber a = t.coeff / m;
        const QNumber i = a.self_decompose();
        whole.add_var(i, t.var);
        d.add_var(a, t.var);
    }
    if (e.constant() != nullptr) {
        QNumber q = *e.constant() / m;
        const QNumber i = q.self_decompose();
        if (!i.is_zero()) {
            whole.add_const(i);
        }
        if (!q.is_zero()) {
            d.add_const(q);
        }
    }
    const bool has_var = std::any_of(d.begin(), d.end(), [](const Equation::VarCoeff& t) { return t.var >= 0; });
    if (has_var) {
        // The fresh variable stands for the left-over part. In the example e becomes -x + y + 2 +
        // f and the returned equation is 2y + 1 - 3f, whose other coefficients are now below 3.
        const int f = provider->new_var();
        fresh_trail.push_back(f);
        if (f > 0) {
            artificial_vars.insert(f);
        }
        *fresh = f;
        whole.add_var(QNumber(1L), f);
        d.add_var(QNumber(-1L), f);
        d.mult(m);
        static_cast<la::Equation&>(e) = whole;
        return d;
    }
    // Only label fractions are left here, and they go back so that the proof multipliers stay
    // exact. No constant needs returning: the divisor divides every coefficient, and an equation
    // that passed the gcd test then has a constant it divides too.
    for (const Equation::VarCoeff& t : d) {
        whole.add_var(t.coeff, t.var);
    }
    static_cast<la::Equation&>(e) = whole;
    *fresh = 0;
    return Equation();
}

bool DiophantineSystem::substitute(int x, int id, const Equation& def)
{
    // Both maps are filled before the loop, so the defining equation is skipped and def stays
    // unchanged while it is used. Older definitions are skipped as well and may still mention x,
    // which is why substitute_all repeats.
    substituted_vars[x] = id;
    substituted_eqs[id] = x;
    for (auto& kv : equations) {
        const int j = kv.first;
        Equation& f = kv.second;
        if (substituted_eqs.count(j) != 0 || f.coeff(x).is_zero()) {
            continue;
        }
        f.substitute_var(x, def);
        if (infeasible(f)) {
            conflict_equation = f;
            return false;
        }
        push_var(f, j);
    }
    return true;
}

void DiophantineSystem::get_unsat_proof(std::vector<int>* ids, std::vector<QNumber>* coeffs) const
{
    for (const Equation::VarCoeff& t : conflict_equation) {
        // A label's coefficient is the multiplier with which that caller equation entered the
        // conflict.
        if (t.var < 0 && !t.coeff.is_zero()) {
            ids->push_back(-t.var);
            if (coeffs != nullptr) {
                coeffs->push_back(t.coeff);
            }
        }
    }
}

bool DiophantineSystem::apply_substitution(const Equation& e, Equation* out, std::vector<int>* ids, QNumber* gcd_out,
                                           std::vector<QNumber>* coeffs)
{
    Equation t;
    const bool changed = do_apply_substitution(e, &t);
    // ids is emptied here, but coeffs and out are only added to, so the caller must pass them
    // empty.
    ids->clear();
    QNumber g;
    for (const Equation::VarCoeff& vc : t) {
        if (vc.coeff.is_zero()) {
            continue;
        }
        if (vc.var < 0) {
            ids->push_back(-vc.var);
            if (coeffs != nullptr) {
                coeffs->push_back(vc.coeff);
            }
        } else {
            g = g.is_zero() ? abs(vc.coeff) : gcd(g, vc.coeff);
            out->add_var(vc.coeff, vc.var);
        }
    }
    if (gcd_out != nullptr) {
        *gcd_out = g;
    }
    if (t.constant() != nullptr) {
        out->add_const(*t.constant());
    }
    // The constant is divided along but has no part in the gcd: 2x + 4y - 7 becomes x + 2y - 7/2,
    // and the caller can round the fraction. With no variable left g is zero and nothing is
    // divided.
    if (!g.is_zero()) {
        out->mult(g.inv());
    }
    return changed;
}

void DiophantineSystem::drop_equation(int j)
{
    equations.erase(j);
    auto s = substituted_eqs.find(j);
    if (s != substituted_eqs.end()) {
        substituted_vars.erase(s->second);
        substituted_eqs.erase(j);
    }
}

int DiophantineSystem::get_last_added_equation() const
{
    return last_added_pos < equations_stack.size() ? equations_stack[last_added_pos] : 0;
}

void DiophantineSystem::pop_equation()
{
    // The stack must not be empty. With stack 1, -7, 2, -8 and trail -1, 7, -2, 8 this removes
    // equations -8 and 2 and frees variable 8. Once the queue has been drained, older equations
    // that have variables are definitions, which substitute skips, so they need no repair.
    const int k = equations_stack[last_added_pos];
    while (equations_stack.back() != k) {
        drop_equation(equations_stack.back());
        equations_stack.pop_back();
    }
    while (!fresh_trail.empty()) {
        const int f = fresh_trail.back();
        fresh_trail.pop_back();
        if (f <= 0) {
            break;
        }
        artificial_vars.erase(f);
        provider->free_var(f);
    }
    drop_equation(k);
    equations_stack.pop_back();
    last_added_pos = 0;
    // The previous caller equation is the nearest positive id below; negative ids belong to
    // equations made by decompose.
    for (std::size_t i = equations_stack.size(); i > 0; --i) {
        if (equations_stack[i - 1] >= 1) {
            last_added_pos = i - 1;
            break;
        }
    }
    if (!var_queue.empty()) {
        // Left over by an interruption: entries of removed equations must not
        // reach an equation that later takes the same id.
        var_queue.erase(std::remove_if(var_queue.begin(), var_queue.end(),
                                       [this](const HeapElem& h) { return equations.count(h.eq_id) == 0; }),
                        var_queue.end());
        // Removing entries from the middle breaks the heap order, so it is built anew.
        std::make_heap(var_queue.begin(), var_queue.end());
    }
}

void DiophantineSystem::build_model()
{
    model_equations.clear();
    // The copy is keyed by variable instead of equation id, the form substitute_all expects when
    // it gets no variable map.
    for (auto const& kv : substituted_vars) {
        model_equations[kv.first] = equations.find(kv.second)->second;
    }
    // The model is read after backtracking has popped equations and freed
    // their fresh variables, which must still read as integers then.
    model_artificial_vars = artificial_vars;
}

bool DiophantineSystem::get_model_value(int v, Equation* out) const
{
    auto found = model_equations.find(v);
    if (found == model_equations.end()) {
        return false;
    }
    Equation t = found->second;
    // Adding v cancels the -1 it has in its own definition: -v + y + 2 becomes y + 2, which is its
    // value. Variables eliminated later are then replaced in turn.
    t.add_var(QNumber(1L), v);
    substitute_all(t, nullptr, model_equations);
    for (const Equation::VarCoeff& vc : t) {
        if (vc.var >= 0 && !vc.coeff.is_zero()) {
            out->add_var(vc.coeff, vc.var);
        }
    }
    if (t.constant() != nullptr) {
        out->add_const(*t.constant());
    }
    return true;
}

bool DiophantineSystem::apply_model(la::Equation& e) const
{
    Equation t(e);
    const bool changed = substitute_all(t, nullptr, model_equations);
    // e is rebuilt even when nothing was substituted, without zero terms and labels.
    e = la::Equation();
    for (const Equation::VarCoeff& vc : t) {
        if (vc.var >= 0 && !vc.coeff.is_zero()) {
            e.add_var(vc.coeff, vc.var);
        }
    }
    if (t.constant() != nullptr) {
        e.add_const(*t.constant());
    }
    return changed;
}

std::ostream& DiophantineSystem::dump_tableau(std::ostream& out) const
{
    out << "BEGIN DIOPHANTINE TABLEAU\n";
    out << "equations:\n";
    for (auto const& kv : equations) {
        out << kv.first << " : " << kv.second.to_str() << "\n";
    }
    out << "\nsubstituted_vars:\n";
    for (auto const& kv : substituted_vars) {
        out << kv.first << " : " << kv.second << "\n";
    }
    out << "\nsubstituted_eqs:\n";
    for (auto const& kv : substituted_eqs) {
        out << kv.first << " : " << kv.second << "\n";
    }
    out << "\nvar_queue:\n";
    // Entries appear in the order of the heap's array, not in the order they will be taken, and
    // stale ones are shown too.
    for (const HeapElem& h : var_queue) {
        out << "var: " << h.var << ", coeff: " << h.coeff << ", eq_id: " << h.eq_id << "\n";
    }
    out << "\nequations_stack:\n";
    for (int id : equations_stack) {
        out << id << "\n";
    }
    out << "END DIOPHANTINE TABLEAU" << std::endl;
    return out;
}

void DiophantineSystem::dump_tableau() const { dump_tableau(std::cout); }

} // namespace laz
} // namespace bron
