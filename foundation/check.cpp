// Reports a broken internal invariant; an abort gives the debugger and the
// sanitizers the stack at the fault.
#include "foundation/check.h"

#include <cstdio>
#include <cstdlib>

namespace bron {

void check_failed(char const* condition, char const* file, int line)
{
    std::fprintf(stderr, "%s:%d: internal check failed: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

} // namespace bron
