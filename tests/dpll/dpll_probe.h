#ifndef BRON_TESTS_DPLL_DPLL_PROBE_H
#define BRON_TESTS_DPLL_DPLL_PROBE_H

#include <vector>

#include "dpll/dpll_preprocessor.h"
#include "dpll/dpll_solver.h"

namespace bron {

// The one way tests reach past the engine's interface: set up states the
// public calls cannot make directly and read the model in place.
class DpllProbe {
public:
    // The engine's model, writable so a test can extend a chosen assignment.
    static std::vector<lbool>& model(DpllSolver& s) { return s.model_; }
    // The learnt-clause list, so a test can hand over clauses made by hand.
    static std::vector<dpll::Clause*>& learnts(DpllSolver& s) { return s.learnts_; }
    // The engine's preprocessor (present when preprocessing is on).
    static DpllPreprocessor& preprocessor(DpllSolver& s) { return *s.preprocessor_; }
    // A backtrack point as the engine makes it: a frozen label variable
    // decided true on a level of its own. Returns the label variable.
    static int open_point(DpllSolver& s)
    {
        int v = s.new_var();
        s.preprocessor_->set_frozen(v, true);
        s.btpoint_labels_.push_back(dpll::mk_lit(v));
        s.btpoint_vars_.insert(v);
        s.new_decision_level();
        s.unchecked_enqueue(dpll::mk_lit(v), nullptr);
        s.preprocessor_->push_backtrack_point();
        return v;
    }
};

} // namespace bron

#endif
