// Linear constraints to simplex bounds. A constraint over one variable with
// coefficient 1 or -1 bounds that variable; any other polynomial gets a slack
// variable with its defining equation, shared by every constraint over the
// same polynomial or its negation, so x - y <= 3 and y - x < 1 bound one slack.
#ifndef BRON_THEORIES_LA_CONSTRAINT_MAPPER_H
#define BRON_THEORIES_LA_CONSTRAINT_MAPPER_H

#include <cstdint>
#include <vector>

#include "foundation/hashtable.h"
#include "theories/la/equation.h"
#include "theories/la/linear_term.h"

namespace bron {
namespace la {

class LinearTermMapper;
class Solver;

class ConstraintMapper {
public:
    // Hash and equality of polynomials by their coefficient lists only.
    struct Equation_hash_eq {
        uint64_t operator()(const Equation* e) const;
        bool operator()(const Equation* a, const Equation* b) const;
    };

    // Empty tables over the term mapper m, whose counter also numbers the slacks.
    explicit ConstraintMapper(LinearTermMapper* m);
    ConstraintMapper(const ConstraintMapper&) = delete;
    ConstraintMapper& operator=(const ConstraintMapper&) = delete;
    // Deletes the slack polynomials.
    ~ConstraintMapper();

    // With proof logging, equalities and disequalities always get a slack of their own sign.
    void set_proof_logging(bool on) { proof_logging = on; }
    // Tells constraint id to s; false, changing nothing, when s already knows id.
    bool tell_constraint(Solver* s, int id, LinearTerm& t, bool is_int);
    // The same with is_int = constraint_is_int(t).
    bool tell_constraint(Solver* s, int id, LinearTerm& t) { return tell_constraint(s, id, t, constraint_is_int(t)); }
    // Whether both sides of t's atom have the integer type.
    bool constraint_is_int(const LinearTerm& t) const;
    // The bounded variable of id: a slack s, -s for the negated polynomial of s, 0 for its only variable.
    int map_constraint(int id, LinearTerm& t);
    // Undoes id (and the slack it created); s may be null to drop only the mappings.
    void retract_constraint(Solver* s, int id);
    // The polynomial of a slack.
    Equation* get_equation(int slack) { return slack_equations.find(slack)->second; }
    // The definition id of a slack.
    int get_constraint(int slack) { return slack_def_constraint.find(slack)->second; }
    // Whether v is a slack.
    bool is_equation_var(int v) const { return slack_equations.count(v) != 0; }
    // Every variable of a mapped polynomial, sorted.
    const std::vector<int>& get_all_vars() const { return all_vars; }
    // Every slack, in table order.
    std::vector<int> get_all_equation_vars() const;
    // Adds v to all_vars at its sorted place.
    void insert_var(int v);
    // Drops the entries of all_vars from v upward.
    void remove_vars_upto(int v);
    // The same, returning at once when nothing is that high.
    void free_vars_upto(int v);
    // Forgets every slack (all_vars and next_def_id stay).
    void clear_cache();

private:
    // Whether s holds id as an equation or a bound.
    static bool knows(Solver* s, int id);

    LinearTermMapper* term_mapper;
    hsh::HashMap<int, int> slack_def_constraint;
    hsh::HashMap<int, int> constraint_slack;
    hsh::HashMap<int, Equation*> slack_equations;
    hsh::HashMap<const Equation*, int, Equation_hash_eq, Equation_hash_eq> polynomial_slacks;
    int next_def_id = -1;
    bool proof_logging = false;
    std::vector<int> all_vars;
};

} // namespace la
} // namespace bron

#endif
