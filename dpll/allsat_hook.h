#ifndef BRON_DPLL_ALLSAT_HOOK_H
#define BRON_DPLL_ALLSAT_HOOK_H

#include <vector>

#include "theory/theory_lit.h"

namespace bron {

// Receives the models of an All-SAT enumeration; may also hand clauses in.
class AllSatModelFoundHook {
public:
    virtual ~AllSatModelFoundHook() = default;
    // One model; false asks the engine to stop.
    virtual bool operator()(std::vector<TheoryLit> const& model) const = 0;
    virtual bool has_new_clauses() const { return false; }
    virtual void get_new_clause(std::vector<TheoryLit>& /*out*/) const {}
};

} // namespace bron

#endif
