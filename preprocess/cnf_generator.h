#ifndef BRON_PREPROCESS_CNF_GENERATOR_H
#define BRON_PREPROCESS_CNF_GENERATOR_H

#include "foundation/exception.h"
#include "foundation/termination_test.h"

namespace bron {

class Term_;

// Turns asserted formulas into clauses of the SAT side, following the
// environment's backtrack points.
class CNFGenerator {
public:
    BRON_NESTED_ERROR(error);

    virtual ~CNFGenerator() = default;
    // Converts one formula (neither `true` nor `false`) and hands its clauses on.
    virtual void operator()(Term_ const* formula) = 0;
    // Opens a backtrack level.
    virtual void push_backtrack_point() = 0;
    // Forgets what was converted since the last open level.
    virtual void pop_backtrack_point() = 0;
    // Sets the test polled during long conversions (not owned; null for none).
    virtual void set_termination_test(TerminationTest const* t) { termination_test = t; }

protected:
    TerminationTest const* termination_test = nullptr;
};

} // namespace bron

#endif
