// The C API functions the JNI binding calls that the C interface does not
// have yet (SMT-LIB v1 text, named term lists). Each keeps the C API's name,
// arguments and error values, and fails with its error value (and, where it
// takes an environment, a message) until the C interface provides it; then
// the binding calls the real one instead.
#ifndef BRON_JNI_PENDING_C_API_H
#define BRON_JNI_PENDING_C_API_H

#include <cstddef>

#include "api/brontal.h"

namespace bron {
namespace pending {

// The formula of an SMT-LIB v1 benchmark.
bron_term bron_from_smtlib1(bron_env e, const char* text);
// The formula as an SMT-LIB v1 benchmark.
char* bron_to_smtlib1(bron_env e, bron_term formula);
// The :named terms of a script: 0 with n names and n terms handed out, or -1.
int bron_named_list_from_smtlib2(bron_env e, const char* text, std::size_t* n, char*** names, bron_term** terms);
// The named terms as an SMT-LIB v2 script, null on failure.
char* bron_named_list_to_smtlib2(bron_env e, std::size_t n, const char** names, bron_term* terms);

} // namespace pending
} // namespace bron

#endif
