// Sparse simplex tableau: rows in solved form (basic = sum over non-basic),
// a column per non-basic variable naming the rows it occurs in, pivoting, and
// the elimination of unconstrained variables before the search.
#ifndef BRON_THEORIES_LA_TABLEAU_H
#define BRON_THEORIES_LA_TABLEAU_H

#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "foundation/hashtable.h"
#include "theories/la/equation.h"
#include "theories/la/var_containers.h"

namespace bron {
namespace la {

class Tableau {
public:
    // Variables brought back from elimination, each with the basic variable of
    // its equation's row (itself, or a variable new to the rows).
    using Restored = std::vector<std::pair<int, int>>;

    // An empty tableau, not yet initialised.
    explicit Tableau(int debug_level);
    Tableau(const Tableau&) = delete;
    Tableau& operator=(const Tableau&) = delete;

    // Stores a copy of e (basic variable set); adds it as a row at once when add_now.
    void add_equation(const Equation& e, bool add_now, Restored* unelim);
    // Makes e the row of its basic variable, in solved form once initialised.
    void do_add_equation(Equation& e, Restored* unelim);
    // Sets the row of b to e and enters b in its columns, without substitution.
    void add_row(int b, Equation& e);
    // Detaches the row of b and returns it.
    Equation* remove_row(int b);
    // Replaces x in every row by the expression e gives for it.
    void substitute_var(int x, const Equation& e);
    // Makes entering basic in the row of leaving.
    void pivot(int leaving, int entering);
    // Builds the initial matrix once; always true.
    bool check();
    // Builds the rows from the stored equations without setting initialised.
    void build_initial_matrix();
    // Eliminates the given variables from the rows.
    void eliminate_variables(const VarSet& vars);
    // Brings an eliminated x back; unelim lists what came back, innermost first.
    void uneliminate(int x, Restored* unelim);
    // The defining equation of an eliminated x.
    Equation* get_eliminated_equation(int x) const;
    // Removes x and the one equation that defines it.
    void remove_variable(int x);
    // Basic variables ascending, then the column keys.
    std::vector<int> get_all_variables() const;
    // Number of basic variables and column keys.
    uint64_t get_num_variables() const;
    // Printed rows.
    std::string to_str() const;
    // No checks are made; always true.
    bool assert_valid() const { return true; }

    // Whether x has a row.
    bool is_basic(int x) const { return rows_.contains(x); }
    // The row of a basic x.
    Equation* get_row(int x) const { return rows_.at(x); }
    // The rows x occurs in (an empty set when none).
    const VarSet& get_col(int x) const;
    // Whether x is currently eliminated.
    bool is_eliminated(int x) const { return elim_index_.find(x) != elim_index_.end(); }
    // Every elimination in order, also of variables that came back since.
    const std::vector<std::pair<int, Equation*>>& eliminated() const { return eliminated_; }
    // The rows, keyed by basic variable.
    const VarMap<Equation*, true, true>& rows() const { return rows_; }
    // Whether every eliminated equation had integral coefficients.
    bool elim_integral() const { return elim_integral_; }
    // Whether check() has run.
    bool initialized() const { return initialized_; }

private:
    void solve_over_nonbasic(Equation& e, Restored* unelim);
    void drop_from_col(int v, int b);
    void erase_dead_cols();
    int shortest_row(int x);

    int debug_level_;
    VarMap<Equation*, true, true> rows_;
    hsh::HashMap<int, VarSet> cols_;
    std::vector<std::pair<int, Equation*>> eliminated_;
    hsh::HashMap<int, uint64_t> elim_index_;
    bool elim_integral_ = true;
    std::list<Equation> equations_;
    bool initialized_ = false;
    std::vector<int> removed_scratch_;
    std::vector<Equation::VarCoeff> coeff_scratch_;
    VarSet empty_col_;
};

} // namespace la
} // namespace bron

#endif
