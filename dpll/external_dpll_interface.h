// What a caller-supplied SAT engine implements so that it can take the
// built-in search's place. Variables and literals cross in DIMACS form:
// variable v is v + 1, a negated literal is negative, and lists end with 0.
#ifndef BRON_DPLL_EXTERNAL_DPLL_INTERFACE_H
#define BRON_DPLL_EXTERNAL_DPLL_INTERFACE_H

#include <vector>

namespace bron {
namespace dpll {

class DpllCallbackEvents;

// An external SAT engine, driven by ExternalDpllEngineHook.
class ExternalDpllInterface {
public:
    virtual ~ExternalDpllInterface() = default;
    // Adds the 0-terminated clause (ghost: the clause is a ghost-relevant
    // lemma; in_callback: the hook is inside one of the engine's callbacks);
    // false when the engine refused it.
    virtual bool add_clause(std::vector<int>& clause, bool ghost, bool in_callback) = 0;
    // Solves under the 0-terminated assumptions; false for unsat, with the
    // responsible assumptions in failed. An unknown answer throws.
    virtual bool solve(std::vector<int>& assumptions, std::vector<int>& failed) = 0;
    // After a satisfiable answer: 1 true, -1 false, anything else unknown.
    virtual int model_value(int var) = 0;
    // Lets var be branched on or not.
    virtual void set_decision_var(int var, bool flag) = 0;
    // A frozen variable must never be eliminated.
    virtual void set_frozen(int var, bool frozen) = 0;
    // Makes the next variable; its number (0 when the engine tells none,
    // negative on failure).
    virtual int new_var(bool decision, bool frozen) = 0;
    // A literal the theories imply, for the engine to assign.
    virtual void enqueue_assignment(int lit) = 0;
    // Drops every clause that mentions var.
    virtual void remove_clauses_containing(int var) = 0;
    // The solver around the engine was rebuilt.
    virtual void reset_interface() = 0;
    // The engine's current search state no longer fits its clauses.
    virtual void fiver_reset() {}
    // Where the engine reports its search events (not owned).
    virtual void set_callback_sink(DpllCallbackEvents* sink) = 0;
};

} // namespace dpll
} // namespace bron

#endif
