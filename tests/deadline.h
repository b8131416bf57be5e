// A termination test that stops a search past its time budget, for random
// tests whose scripts may run long: a stopped script counts as undecided.
#pragma once

#include <chrono>

#include "foundation/exception.h"
#include "foundation/termination_test.h"

namespace bron {
namespace test {

/// Throws `terminated` once the given number of seconds has passed.
class Deadline : public TerminationTest {
public:
    explicit Deadline(double seconds)
        : end(std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                     std::chrono::duration<double>(seconds)))
    {
    }
    int operator()() const override
    {
        if (std::chrono::steady_clock::now() > end) {
            throw terminated("time budget spent");
        }
        return 0;
    }

    /// When the budget is spent; a test may move it.
    std::chrono::steady_clock::time_point end;
};

} // namespace test
} // namespace bron
