#include "foundation/version.h"

#include <gmp.h>

#include <sstream>

#include "brontal_revision.h"

namespace bron {

namespace {

#ifdef BRON_MACOS_BUILD
const char* const version_and_revision = "5.4.1 (" BRONTAL_REVISION ")";
#else
const char* const version_and_revision = "5.5.0 (" BRONTAL_REVISION ")";
#endif

void write_compiler(std::ostream& out)
{
#if defined(__clang__)
    out << "clang " << __clang_major__ << "." << __clang_minor__;
#  ifndef BRON_MACOS_BUILD
    out << "." << __clang_patchlevel__;
#  endif
#elif defined(__GNUC__)
    out << "gcc " << __GNUC__ << "." << __GNUC_MINOR__;
#  ifndef BRON_MACOS_BUILD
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
    out << program_name() << " version " << version_and_revision << " (" << __DATE__ << " " << __TIME__
        << ", gmp " << __GNU_MP_VERSION << "." << __GNU_MP_VERSION_MINOR << "."
        << __GNU_MP_VERSION_PATCHLEVEL << ", ";
    write_compiler(out);
    out << ", 64-bit";
#ifndef BRON_MACOS_BUILD
    out << ", reentrant";
#endif
    out << ")";
    return out.str();
}

} // namespace bron
