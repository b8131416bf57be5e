/*
 * Matches the whole version line, build details included, against a pattern for the platform.
 */
#include <gtest/gtest.h>

#include <regex>

#include "foundation/version.h"

TEST(Version, LineHasItsParts)
{
    const std::string line = bron::program_version();
#if BRON_MACOS_BUILD
    // The day may be padded with a space. This pattern has a two-part compiler version and no
    // reentrant mark, unlike the other one.
    const std::regex pattern(
        R"(Brontal5 version 5\.4\.1 \([0-9a-f]{12}\) \([A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}, gmp [0-9]+\.[0-9]+\.[0-9]+, [a-z]+ [0-9]+\.[0-9]+, 64-bit\))");
#else
    const std::regex pattern(
        R"(Brontal5 version 5\.5\.0 \([0-9a-f]{12}\) \([A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}, gmp [0-9]+\.[0-9]+\.[0-9]+, [a-z]+ [0-9]+\.[0-9]+\.[0-9]+, 64-bit, reentrant\))");
#endif
    EXPECT_TRUE(std::regex_match(line, pattern)) << line;
    EXPECT_EQ("Brontal5", bron::program_name());
}
