// Stand-ins for the C API functions the C interface does not have yet: each
// answers its error value and, where it takes an environment, leaves the
// reason as that environment's last error message.
#include "lib/native/source/libbrontal5j/pending_c_api.h"

#include "api/c_api_frame.h"

using namespace bron::capi;

namespace bron {
namespace pending {

namespace {

// Fails on e with the text that the C interface lacks what.
template <typename R>
R missing(bron_env e, R err, const char* what)
{
    return with_env(e, err, [&](Environment&, TermManager&) -> R {
        throw Exception(std::string(what) + " are not available in the C interface of this build");
    });
}

} // namespace

bron_term bron_from_smtlib1(bron_env e, const char*) { return missing(e, bron_term{nullptr}, "SMT-LIB v1 readers"); }

char* bron_to_smtlib1(bron_env e, bron_term)
{
    return missing(e, static_cast<char*>(nullptr), "SMT-LIB v1 printers");
}

int bron_named_list_from_smtlib2(bron_env e, const char*, std::size_t*, char***, bron_term**)
{
    return missing(e, -1, "named term lists");
}

char* bron_named_list_to_smtlib2(bron_env e, std::size_t, const char**, bron_term*)
{
    return missing(e, static_cast<char*>(nullptr), "named term lists");
}

} // namespace pending
} // namespace bron
