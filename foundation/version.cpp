/*
 * Builds the program's version line from values fixed at compile time; the preprocessor picks the
 * version number, the compiler's patch level and the reentrant mark by platform.
 */
#include "foundation/version.h"

#include <gmp.h>

#include <sstream>

#include "brontal_revision.h"

// Code that differs per deliverable tests `#if BRON_LINUX_BUILD` or `#if BRON_MACOS_BUILD`
// (never #ifdef): the build defines exactly one of them to 1, so one always holds.
#if BRON_LINUX_BUILD && BRON_MACOS_BUILD
#error "both BRON_LINUX_BUILD and BRON_MACOS_BUILD are defined"
#elif !BRON_LINUX_BUILD && !BRON_MACOS_BUILD
#error "one of BRON_LINUX_BUILD and BRON_MACOS_BUILD must be defined to 1"
#endif

namespace bron {

namespace {

#if BRON_MACOS_BUILD
const char* const version_and_revision = "5.4.1 (" BRONTAL_REVISION ")";
#else
const char* const version_and_revision = "5.5.0 (" BRONTAL_REVISION ")";
#endif

// clang also defines __GNUC__, so it has to be tested first or it would be reported as gcc.
void write_compiler(std::ostream& out)
{
#if defined(__clang__)
    out << "clang " << __clang_major__ << "." << __clang_minor__;
#  if BRON_LINUX_BUILD
    out << "." << __clang_patchlevel__;
#  endif
#elif defined(__GNUC__)
    out << "gcc " << __GNUC__ << "." << __GNUC_MINOR__;
#  if BRON_LINUX_BUILD
    out << "." << __GNUC_PATCHLEVEL__;
#  endif
#else
    out << "unknown 0.0";
#endif
}

} // namespace

std::string program_name()
{
    return "Brontal5";
}

std::string program_version()
{
    std::ostringstream out;
    // Date and time are those of compiling this source, so they stay old until it is compiled
    // again. The GMP figures come from its header, not from the library loaded at run time.
    out << program_name() << " version " << version_and_revision << " (" << __DATE__ << " " << __TIME__
        << ", gmp " << __GNU_MP_VERSION << "." << __GNU_MP_VERSION_MINOR << "."
        << __GNU_MP_VERSION_PATCHLEVEL << ", ";
    write_compiler(out);
    out << ", 64-bit";
#if BRON_LINUX_BUILD
    out << ", reentrant";
#endif
    out << ")";
    return out.str();
}

} // namespace bron
