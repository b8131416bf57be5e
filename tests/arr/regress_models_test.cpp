// The models of the satisfiable array regression scripts, checked in both
// array modes of the build: the example program that runs them checks
// answers only.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "random_array_scripts.h"

namespace bron {
namespace {

TEST(ArrRegressModels, EverySatScriptHasAModelOfItsAssertions)
{
#if BRON_MACOS_BUILD
    char const* build = "macos";
#else
    char const* build = "linux";
#endif
    int files = 0;
    for (std::string const& f : test::regress_model_faults(build, files)) {
        ADD_FAILURE() << f;
    }
    EXPECT_GT(files, 3);
}

} // namespace
} // namespace bron
