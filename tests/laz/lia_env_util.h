// Integer problems through a whole environment: one made under option
// settings, and the points of a box to enumerate.
#ifndef BRON_TESTS_LAZ_LIA_ENV_UTIL_H
#define BRON_TESTS_LAZ_LIA_ENV_UTIL_H

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "api/environment.h"
#include "foundation/configuration_setter.h"

namespace bron {
namespace laz_test {

using Settings = std::vector<std::pair<const char*, const char*>>;

// An environment with models on, under the settings.
inline std::unique_ptr<Environment> make_env(const Settings& options)
{
    ConfigurationSetter setter;
    setter.initialize_options();
    EXPECT_TRUE(setter.set_option("model_generation", "true", 0));
    for (auto const& o : options) {
        EXPECT_TRUE(setter.set_option(o.first, o.second, 0)) << o.first;
    }
    Configuration base;
    Configuration conf;
    setter.update_config_copy(base, &conf);
    return std::unique_ptr<Environment>(new Environment(conf));
}

// The next point of [-box, box]^n after point, counting up from the first
// coordinate; false once every point has come.
inline bool next_point(std::vector<long>& point, long box)
{
    std::size_t i = 0;
    while (i < point.size() && point[i] == box) {
        point[i++] = -box;
    }
    if (i == point.size()) {
        return false;
    }
    ++point[i];
    return true;
}

} // namespace laz_test
} // namespace bron

#endif
