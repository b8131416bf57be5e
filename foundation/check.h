#ifndef BRON_FOUNDATION_CHECK_H
#define BRON_FOUNDATION_CHECK_H

// Internal invariants. The Debug and sanitizer builds (the ones the tests run
// in) define BRON_CHECKED and stop at the first broken invariant; a release
// build compiles the checks away, condition and all.

namespace bron {

// Prints the failed condition with its place on standard error and aborts.
[[noreturn]] void check_failed(char const* condition, char const* file, int line);

// Whether this build checks its invariants.
constexpr bool checked_build =
#if BRON_CHECKED
    true;
#else
    false;
#endif

} // namespace bron

#if BRON_CHECKED
#define BRON_ASSERT(condition) ((condition) ? (void)0 : ::bron::check_failed(#condition, __FILE__, __LINE__))
#else
// Still compiled, so a check cannot rot, but on a branch never taken (a
// sizeof would refuse the lambdas some checks hold).
#define BRON_ASSERT(condition) (false ? (void)(condition) : (void)0)
#endif

#endif
