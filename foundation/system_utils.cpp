/*
 * Asks the system for the process's CPU time and for local calendar time; a null time pointer
 * yields a tm with all fields zero.
 */
#include "foundation/system_utils.h"

#include <sys/resource.h>

#include <cstring>

namespace bron {

double get_cpu_time_sec()
{
    struct rusage usage;
    std::memset(&usage, 0, sizeof usage);
    getrusage(RUSAGE_SELF, &usage);
    // 2 s and 500000 microseconds count as 2.5.
    return (static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1000000.0) +
           (static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) / 1000000.0);
}

struct tm get_local_time(const time_t* when)
{
    struct tm result;
    std::memset(&result, 0, sizeof result);
    if (when != nullptr) {
        localtime_r(when, &result);
    }
    return result;
}

} // namespace bron
