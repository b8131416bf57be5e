// Linear equations over the integers, solved by variable elimination with
// fresh variables: the smallest coefficient is taken first, a coefficient -1
// gives a definition at once, any other splits the equation into a definition
// with a fresh variable and a new equation of smaller coefficients. The gcd
// test is the only way infeasibility shows. Every caller equation carries a
// label variable, so a derived equation tells which caller equations it
// combines: the unsat proof.
#ifndef BRON_THEORIES_LAZ_DIOPHANTINE_SYSTEM_H
#define BRON_THEORIES_LAZ_DIOPHANTINE_SYSTEM_H

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "foundation/hashtable.h"
#include "foundation/termination_test.h"
#include "theories/laz/fresh_vars.h"
#include "theories/laz/laz_equation.h"

namespace bron {
namespace laz {

class DiophantineSystem {
public:
    // One entry of the elimination queue.
    struct HeapElem {
        QNumber coeff;
        int var;
        int eq_id;
        // Smaller absolute coefficient, then variable, then equation id comes first.
        bool operator<(const HeapElem& o) const;
    };

    // An empty system; incremental systems solve as equations arrive and can pop them.
    DiophantineSystem(FreshVarProvider* provider, bool incremental);
    DiophantineSystem(const DiophantineSystem&) = delete;
    DiophantineSystem& operator=(const DiophantineSystem&) = delete;

    // Installs the test polled by the elimination loop.
    void set_termination_test(const TerminationTest* test) { termination_test = test; }
    // Empties the system (an incremental one its stack too) and gives its
    // fresh variables back.
    void reset();
    // Whether one of its fresh variables is numbered v or above.
    bool holds_fresh_from(int v) const;
    // Number of equations held.
    unsigned size() const { return static_cast<unsigned>(equations.size()); }
    // Adds e under id >= 1; false when the system is now known infeasible.
    bool add_equation(int id, const Equation& e);
    // Runs the elimination; false when infeasible.
    bool check();
    // Whether id is held.
    bool has_equation(int id) const { return equations.count(id) != 0; }
    // Incremental: the last caller equation still held, 0 when none.
    int get_last_added_equation() const;
    // Incremental: removes the last caller equation and all made after it.
    void pop_equation();
    // Appends the ids (and multipliers) of the caller equations the conflict combines.
    void get_unsat_proof(std::vector<int>* ids, std::vector<QNumber>* coeffs) const;
    // Whether v is a fresh variable of this system.
    bool is_artificial_var(int v) const { return v > 0 && artificial_vars.count(v) != 0; }
    // Whether v was eliminated.
    bool has_substitution(int v) const { return substituted_vars.count(v) != 0; }
    // e over non-eliminated variables divided by their gcd; label terms go to ids/coeffs.
    bool apply_substitution(const Equation& e, Equation* out, std::vector<int>* ids, QNumber* gcd,
                            std::vector<QNumber>* coeffs);
    // Snapshot of the definitions and fresh variables for the model queries.
    void build_model();
    // Whether v was a fresh variable of this system at the last build_model().
    bool was_artificial_in_model(int v) const { return v > 0 && model_artificial_vars.count(v) != 0; }
    // Adds v's value as a form over non-eliminated variables to out; false when v was not eliminated.
    bool get_model_value(int v, Equation* out) const;
    // Rewrites e over non-eliminated variables; whether anything changed.
    bool apply_model(la::Equation& e) const;
    // Debug text of the whole system.
    std::ostream& dump_tableau(std::ostream& out) const;
    // The same on standard output.
    void dump_tableau() const;

    // out := e with every eliminated variable substituted; whether anything was.
    bool do_apply_substitution(const Equation& e, Equation* out) const;
    // The gcd test.
    static bool infeasible(const Equation& e);
    // The elimination loop.
    bool do_check();
    // Queues every equation's best variable.
    void init_var_queue();
    // Queues e's best variable.
    void push_var(const Equation& e, int id);
    // Takes the top of the queue.
    HeapElem pop_var();
    // Splits E on x (the elimination step); fresh gets the new variable or 0.
    Equation decompose(int x, Equation& e, int* fresh);
    // Eliminates x everywhere by def; false on an infeasible equation.
    bool substitute(int x, int id, const Equation& def);

    FreshVarProvider* provider;
    std::vector<int> fresh_trail;
    hsh::HashSet<int> artificial_vars;
    hsh::HashMap<int, Equation> equations;
    hsh::HashMap<int, int> substituted_vars;
    hsh::HashMap<int, int> substituted_eqs;
    std::vector<HeapElem> var_queue;
    bool satisfiable = true;
    Equation conflict_equation;
    bool incremental;
    std::vector<int> equations_stack;
    std::size_t last_added_pos = 0;
    hsh::HashMap<int, Equation> model_equations;
    hsh::HashSet<int> model_artificial_vars;
    const TerminationTest* termination_test = nullptr;

private:
    // Substitutes from table until no variable of it is left in e; whether any was.
    static bool substitute_all(Equation& e, const hsh::HashMap<int, int>* vars,
                               const hsh::HashMap<int, Equation>& table);
    // Removes equation j and the definition it holds.
    void drop_equation(int j);
};

} // namespace laz
} // namespace bron

#endif
