// The events through which an external SAT engine reports its search back:
// trail changes are mirrored on the hook, and the theories are checked after
// propagation and on a full model.
#ifndef BRON_DPLL_DPLL_CALLBACK_EVENTS_H
#define BRON_DPLL_DPLL_CALLBACK_EVENTS_H

#include <vector>

#include "dpll/clause.h"

namespace bron {

class ExternalDpllEngineHook;

namespace dpll {

// The callback sink of an ExternalDpllEngineHook. Clauses are written as
// DIMACS numbers followed by 0. An event left by an exception leaves the
// hook outside any callback.
class DpllCallbackEvents {
public:
    // The answers of no_conflict_ater_bcp and model_found.
    enum { CONFLICT = 0, CONTINUE = 1, OK = 2 };

    // Events for hook (not owned).
    explicit DpllCallbackEvents(ExternalDpllEngineHook* hook) : hook(hook) {}
    // Propagation ended without a Boolean conflict: the cheap theory check.
    int no_conflict_ater_bcp(std::vector<int>& out);
    // The engine has a full Boolean model: the complete theory check.
    int model_found(std::vector<int>& out);
    // The engine assigned the literal of number lit.
    void inform_hook_of_assignment(int lit);
    // The engine opened a decision level.
    void inform_hook_of_new_level();
    // The engine went back to level.
    void inform_hook_of_backtrack(int level);
    // The theory's reason for the implied literal of number lit; false when
    // the theory gives none (out is then empty).
    bool ask_hook_for_theory_reason(int lit, std::vector<int>& out);

private:
    // Writes the clause as numbers and a final 0.
    static void write_clause(Clause const& c, std::vector<int>& out);

    ExternalDpllEngineHook* hook;
};

} // namespace dpll
} // namespace bron

#endif
