// Tableau maintenance. Columns are lazily-pruned sets; substitutions touch
// only the rows in the substituted variable's column and reuse two scratch
// vectors, so a pivot allocates nothing per row.
#include "theories/la/tableau.h"

#include <algorithm>
#include <sstream>

namespace bron {
namespace la {

Tableau::Tableau(int debug_level) : debug_level_(debug_level) {}

void Tableau::add_equation(const Equation& e, bool add_now, Restored* unelim)
{
    equations_.push_back(e);
    if (add_now) {
        do_add_equation(equations_.back(), unelim);
    }
}

void Tableau::do_add_equation(Equation& e, Restored* unelim)
{
    if (initialized_) {
        solve_over_nonbasic(e, unelim);
    }
    add_row(e.basic_var(), e);
}

// Brings back the eliminated variables of e and substitutes the basic ones.
void Tableau::solve_over_nonbasic(Equation& e, Restored* unelim)
{
    const int b = e.basic_var();
    std::vector<int> vars;
    for (const Equation::VarCoeff& t : e) {
        if (t.var != b && is_eliminated(t.var)) {
            vars.push_back(t.var);
        }
    }
    // Most recently eliminated first: each comes back over variables already back.
    std::sort(vars.begin(), vars.end(), [this](int a, int c) { return elim_index_[c] < elim_index_[a]; });
    for (int u : vars) {
        uneliminate(u, unelim);
    }
    // Only now: what came back may have made basic a variable of e.
    vars.clear();
    for (const Equation::VarCoeff& t : e) {
        if (t.var != b && is_basic(t.var)) {
            vars.push_back(t.var);
        }
    }
    for (int d : vars) {
        e.substitute_var(d, *get_row(d), nullptr);
    }
}

void Tableau::add_row(int b, Equation& e)
{
    rows_[b] = &e;
    for (const Equation::VarCoeff& t : e) {
        if (t.var > 0 && t.var != b) {
            cols_[t.var].insert(b);
        }
    }
}

void Tableau::drop_from_col(int v, int b)
{
    auto it = cols_.find(v);
    if (it == cols_.end()) {
        return;
    }
    it->second.erase(b);
    if (it->second.empty()) {
        cols_.erase(v);
    }
}

Equation* Tableau::remove_row(int b)
{
    Equation* row = rows_[b];
    for (const Equation::VarCoeff& t : *row) {
        if (t.var > 0 && t.var != b) {
            drop_from_col(t.var, b);
        }
    }
    rows_.erase(b);
    return row;
}

void Tableau::substitute_var(int x, const Equation& e)
{
    auto cx = cols_.find(x);
    if (cx == cols_.end()) {
        return;
    }
    const VarSet col = cx->second; // the column of x is erased below; copy its keys
    for (const Equation::VarCoeff& t : e) {
        if (t.var > 0 && t.var != x) {
            cols_[t.var].insert(col);
        }
    }
    for (int r : col) {
        removed_scratch_.clear();
        coeff_scratch_.clear();
        rows_[r]->substitute_var(x, e, &removed_scratch_, coeff_scratch_);
        for (int q : removed_scratch_) {
            drop_from_col(q, r);
        }
    }
    coeff_scratch_.clear();
    cols_.erase(x);
}

void Tableau::pivot(int leaving, int entering)
{
    Equation* row = remove_row(leaving);
    row->change_basic_var(entering);
    substitute_var(entering, *row);
    add_row(entering, *row);
}

void Tableau::build_initial_matrix()
{
    int m = -1;
    for (const Equation& e : equations_) {
        m = std::max(m, e.basic_var());
    }
    rows_.reserve(static_cast<size_t>(m + 1));
    for (Equation& e : equations_) {
        do_add_equation(e, nullptr);
    }
}

bool Tableau::check()
{
    if (!initialized_) {
        build_initial_matrix();
        initialized_ = true;
    }
    return true;
}

int Tableau::shortest_row(int x)
{
    const VarSet& col = cols_[x];
    int best = -1;
    size_t best_size = 0;
    for (int r : col) {
        size_t n = rows_.at(r)->size();
        if (best < 0 || n < best_size) {
            best = r;
            best_size = n;
        }
    }
    return best;
}

void Tableau::erase_dead_cols()
{
    std::vector<int> dead;
    for (const auto& c : cols_) {
        if (c.second.empty()) {
            dead.push_back(c.first);
        }
    }
    for (int v : dead) {
        cols_.erase(v);
    }
}

void Tableau::eliminate_variables(const VarSet& vars)
{
    eliminated_.reserve(std::max<size_t>(eliminated_.capacity(), vars.size()));
    for (int x : vars) {
        if (!is_basic(x)) {
            int r = shortest_row(x);
            if (r <= 0) {
                continue;
            }
            pivot(r, x);
        }
        elim_index_[x] = eliminated_.size();
        Equation* row = remove_row(x);
        eliminated_.emplace_back(x, row);
        if (elim_integral_) {
            for (const Equation::VarCoeff& t : *row) {
                if (!t.coeff.is_integral()) {
                    elim_integral_ = false;
                    break;
                }
            }
        }
    }
    erase_dead_cols();
}

// Elimination turned each row it removed over the variables eliminated after:
// a chain x1 <= x2 <= ... comes back as x1 = s1 + s2 + ... + xn, and a few
// such rows made every pivot quadratic in the chain. An equation that names a
// variable new to the rows (the slack the elimination pivoted out, typically)
// comes back as that variable's row instead, as sparse as it was told.
void Tableau::uneliminate(int x, Restored* unelim)
{
    Equation* e = eliminated_[elim_index_[x]].second;
    elim_index_.erase(x);
    solve_over_nonbasic(*e, unelim);
    // A unit coefficient keeps x integral over integral values.
    for (const Equation::VarCoeff& t : *e) {
        if (t.var > 0 && t.var != x && (t.coeff == 1L || t.coeff == -1L) && !is_basic(t.var) &&
            get_col(t.var).empty()) {
            e->change_basic_var(t.var);
            break;
        }
    }
    add_row(e->basic_var(), *e);
    if (unelim != nullptr) {
        unelim->emplace_back(x, e->basic_var());
    }
}

Equation* Tableau::get_eliminated_equation(int x) const
{
    return eliminated_[elim_index_.find(x)->second].second;
}

void Tableau::remove_variable(int x)
{
    Equation* detached = nullptr;
    if (is_basic(x)) {
        detached = remove_row(x);
    } else if (!is_eliminated(x)) {
        int r = shortest_row(x);
        if (r >= 1) {
            pivot(r, x);
            detached = remove_row(x);
        }
    }
    erase_dead_cols();
    if (detached != nullptr) {
        for (auto it = equations_.begin(); it != equations_.end(); ++it) {
            if (&*it == detached) {
                equations_.erase(it);
                break;
            }
        }
    }
}

const VarSet& Tableau::get_col(int x) const
{
    auto it = cols_.find(x);
    return it == cols_.end() ? empty_col_ : it->second;
}

std::vector<int> Tableau::get_all_variables() const
{
    std::vector<int> vars;
    vars.reserve(cols_.size() + rows_.count());
    for (auto it = rows_.begin(); it != rows_.end(); ++it) {
        vars.push_back((*it).first);
    }
    for (const auto& c : cols_) {
        vars.push_back(c.first);
    }
    return vars;
}

uint64_t Tableau::get_num_variables() const { return cols_.size() + rows_.count(); }

std::string Tableau::to_str() const
{
    std::ostringstream out;
    out << "ROWS:\n";
    for (auto it = rows_.begin(); it != rows_.end(); ++it) {
        out << "s: " << (*it).first << " <--> ";
        if ((*it).second == nullptr) {
            out << " NULL! ";
        } else {
            out << (*it).second->to_str(false);
        }
        out << "\n";
    }
    out << "\nCOLS:\n";
    return out.str();
}

} // namespace la
} // namespace bron
