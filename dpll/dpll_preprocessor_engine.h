#ifndef BRON_DPLL_DPLL_PREPROCESSOR_ENGINE_H
#define BRON_DPLL_DPLL_PREPROCESSOR_ENGINE_H

// How the preprocessor's files read the engine: it works on the engine's own
// state (assignment, levels, clause lists), so it reads it in place.

#include "dpll/dpll_solver.h"

namespace bron {
namespace pp_engine {

// The number of variables.
inline int nvars(DpllSolver const& s) { return s.next_var(); }
// The value of v.
inline lbool value(DpllSolver const& s, int v) { return s.value(v); }
// 0 true, 1 false, 2/3 unassigned
inline int tv(DpllSolver const& s, dpll::Lit l) { return s.tv(l); }
// Whether l is true.
inline bool is_true(DpllSolver const& s, dpll::Lit l) { return s.is_true(l); }
// Whether l is false.
inline bool is_false(DpllSolver const& s, dpll::Lit l) { return s.is_false(l); }
// The level v was assigned at.
inline int level(DpllSolver const& s, int v) { return s.level(v); }
// The clause that implied v.
inline dpll::Clause* reason(DpllSolver const& s, int v) { return s.reason(v); }
// The engine's decision level.
inline int decision_level(DpllSolver const& s) { return s.decision_level(); }
// The number of open backtrack points.
inline int num_bt_points(DpllSolver const& s) { return static_cast<int>(s.backtrack_labels().size()); }

} // namespace pp_engine
} // namespace bron

// One log line through the engine's log stream and prefix.
#define PP_LOG(eng, lvl, expr)                 \
    do {                                       \
        if ((eng).log_on(lvl)) {               \
            (eng).log_begin() << expr;         \
            (eng).log_end();                   \
        }                                      \
    } while (0)

#endif
