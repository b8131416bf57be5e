#ifndef BRON_FOUNDATION_VERSION_H
#define BRON_FOUNDATION_VERSION_H

#include <string>

namespace bron {

// "Brontal5"
std::string program_name();
// The full version line: version, revision, build date, GMP, compiler, attributes.
std::string program_version();

} // namespace bron

#endif
