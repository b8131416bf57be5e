#ifndef BRON_FOUNDATION_TERMINATION_TEST_H
#define BRON_FOUNDATION_TERMINATION_TEST_H

#include "foundation/exception.h"

namespace bron {

// The caller's stop test. Long-running work polls it by calling it; a test
// that wants the work to stop throws `terminated` (its answer is ignored).
class TerminationTest {
public:
    BRON_NESTED_ERROR(terminated);

    virtual ~TerminationTest() = default;
    virtual int operator()() const = 0;
};

} // namespace bron

#endif
