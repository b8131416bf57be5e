// The array front and its lazy-axiom engine read the same option section and
// log at the same levels; the base keeps those once for both.
#ifndef BRON_THEORIES_ARR_MACOS_ARR_SOLVER_BASE_H
#define BRON_THEORIES_ARR_MACOS_ARR_SOLVER_BASE_H

#if BRON_MACOS_BUILD

#include "foundation/configuration.h"

namespace bron {
namespace arr {

// The option section and the five message levels of the array solver.
class ArrSolverBase {
public:
    // Keeps the section (not owned, read at each use) and the levels.
    ArrSolverBase(Configuration::Theory::Arr* config, int l1, int l2, int l3, int l4, int l5)
        : config(config), log_level_1(l1), log_level_2(l2), log_level_3(l3), log_level_4(l4), log_level_5(l5)
    {
    }
    // Forgets the section.
    virtual ~ArrSolverBase() { config = nullptr; }
    ArrSolverBase(ArrSolverBase const&) = delete;
    ArrSolverBase& operator=(ArrSolverBase const&) = delete;

protected:
    Configuration::Theory::Arr* config;
    int log_level_1;
    int log_level_2;
    int log_level_3;
    int log_level_4;
    int log_level_5;
};

} // namespace arr
} // namespace bron

#endif

#endif
