// How a theory manager gets its floating-point solver: the front with its
// back end, and the FP/BV combination wired to both fronts when the flags
// ask for one.
#ifndef BRON_THEORIES_FP_FP_FRONT_REGISTRATION_H
#define BRON_THEORIES_FP_FP_FRONT_REGISTRATION_H

#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"
#include "terms/term_manager.h"
#include "theory/theory_solver.h"

namespace bron {

// The floating-point front of config's mode (owned by the caller). When the
// bit-vector, floating-point and combination flags are all on, the front also
// owns an FP/BV combination given to it and to bv_solver (the bit-vector
// solver made before it, null or not a listener when there is none), which
// shares bits only with the eager bit-vector solver and mode 1. Null when
// this build has no back end for the mode.
TheorySolver* make_fp_front(Configuration::Theory* config, TermManager* manager, DpllSolver* dpll,
                            TheorySolver* bv_solver);

} // namespace bron

#endif
