/*
 * Exercises CPU time, local time and memory figures against the real operating system, since no
 * clock or allocator is faked here. The first two tests run on both kinds of build;
 * BRON_MACOS_BUILD then picks either one allocator test or the group that reads procfs. In that
 * group the parsers first run on temporary files with known text, and the live figures are then
 * checked against the same parsers and the page size. The local time test changes the process-wide
 * TZ variable and has to put it back for the tests that follow.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/system_utils.h"

#include <chrono>

namespace bron {
namespace {

TEST(SystemUtils, CpuTimeGrowsWithWork)
{
    const double before = get_cpu_time_sec();
    // A clock that never advances fails the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The volatile sink keeps the compiler from dropping the loop as dead work, and the unsigned
    // square may wrap without harm.
    volatile unsigned long sink = 0;
    double now = before;
    for (unsigned long i = 0; now - before < 0.02 && std::chrono::steady_clock::now() < deadline; ++i) {
        sink = sink + i * i;
        // The CPU clock is sampled once in 100000 rounds, starting with round 0, while the
        // deadline is checked in each round.
        if (i % 100000 == 0) {
            now = get_cpu_time_sec();
        }
    }
    // If the loop ended at the deadline instead, the CPU time is still short of 0.02 and this
    // fails.
    EXPECT_GE(get_cpu_time_sec() - before, 0.02);
    EXPECT_GE(before, 0.0);
}

TEST(SystemUtils, LocalTimeOfTheEpoch)
{
    const char* old = std::getenv("TZ");
    // The text is copied because setenv may invalidate what getenv returned. Later, old is
    // compared with null and not read, so an unset TZ and an empty TZ are told apart.
    const std::string saved = old != nullptr ? old : "";
    const time_t zero = 0;

    // Zones on and west of Greenwich.
    const std::pair<const char*, const char*> cases[] = {{"UTC0", "Thu Jan  1 00:00:00 1970"},
                                                         {"EST5", "Wed Dec 31 19:00:00 1969"}};
    for (const auto& c : cases) {
        setenv("TZ", c.first, 1);
        // Makes the C library read the new TZ; without it a conversion could keep using the
        // previous zone.
        tzset();
        const struct tm local = get_local_time(&zero);
        char text[64];
        // EST5 means five hours behind UTC, so second 0 falls at 19:00 on the last day of 1969.
        // The expected text has the form that %c takes in the C locale.
        std::strftime(text, sizeof text, "%c", &local);
        EXPECT_STREQ(c.second, text) << c.first;
    }

    if (old != nullptr) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

#if BRON_MACOS_BUILD

#if defined(__SANITIZE_ADDRESS__)
#define BRON_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRON_UNDER_ASAN 1
#endif
#endif

TEST(SystemUtils, AllocatorFiguresAreSane)
{
    // Both figures are read ahead of the skip, so the calls still run under AddressSanitizer and
    // the skip message can show their results.
    const std::uint64_t reserved = get_mem_allocated_bytes();
    const std::uint64_t used = get_mem_used_bytes();
#ifdef BRON_UNDER_ASAN
    // AddressSanitizer's allocator replaces the zones and reports zeros.
    GTEST_SKIP() << "allocator figures under AddressSanitizer: " << reserved << ", " << used;
#endif
    EXPECT_GT(reserved, 0u);
    EXPECT_GT(used, 0u);
    EXPECT_EQ(reserved, get_total_system_memory_bytes());

    const std::size_t big = 16u << 20;
    char* block = static_cast<char*>(std::malloc(big));
    ASSERT_NE(nullptr, block);
    // Writing to the 16 MiB block makes its pages really used, not just reserved.
    std::memset(block, 1, big);
    EXPECT_GE(get_mem_allocated_bytes(), reserved + big);
    EXPECT_GE(get_mem_used_bytes(), big);
    std::free(block);
    // A high-water mark does not fall back.
    EXPECT_GE(get_mem_used_bytes(), big);
}

#else

// Owns a file holding the given text and unlinks it on destruction, so the path is valid as long
// as the object lives.
struct TempFile {
    explicit TempFile(const std::string& text)
    {
        char name[] = "/tmp/bron_procXXXXXX";
        const int fd = mkstemp(name);
        // Copied after mkstemp, which replaces the X characters in place with the name it chose.
        path = name;
        if (fd >= 0) {
            EXPECT_EQ(static_cast<ssize_t>(text.size()), write(fd, text.data(), text.size()));
            close(fd);
        }
    }
    ~TempFile() { unlink(path.c_str()); }
    std::string path;
};

TEST(ProcMemory, StatmFields)
{
    TempFile statm("100 40 10 5 0 30 0\n");
    // The fields count from 0, so 5 gives 30. An index outside the line, such as -3, 7 or 40,
    // falls back to field 0 and gives 100.
    const struct {
        int n;
        std::int64_t expected;
    } cases[] = {{0, 100}, {1, 40}, {2, 10}, {3, 5}, {5, 30}, {-3, 100}, {7, 100}, {40, 100}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, procfs::read_statm_field(statm.path.c_str(), c.n)) << c.n;
    }
    // Page counts beyond 32 bits stay whole.
    TempFile big("5368709120 3 0 1\n");
    EXPECT_EQ(5368709120LL, procfs::read_statm_field(big.path.c_str(), 0));

    // A file that can't be opened and an empty one both read as 0.
    EXPECT_EQ(0, procfs::read_statm_field("/nonexistent/statm", 1));
    TempFile empty("");
    EXPECT_EQ(0, procfs::read_statm_field(empty.path.c_str(), 0));
}

TEST(ProcMemory, MemTotal)
{
    // The kB figure is scaled to bytes: 4194304 * 1024 is 4294967296, which no longer fits in 32
    // bits. MemTotal counts on the first line alone, so the third text gives 0.
    const struct {
        const char* text;
        std::uint64_t expected;
    } cases[] = {
        {"MemTotal:        4194304 kB\nMemFree:  1 kB\n", 4294967296ull},
        {"MemTotal:       16777216 kB\n", 17179869184ull},
        {"MemFree:         1000 kB\nMemTotal:  2000 kB\n", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        TempFile f(c.text);
        EXPECT_EQ(c.expected, procfs::read_mem_total(f.path.c_str())) << c.text;
    }
    EXPECT_EQ(0u, procfs::read_mem_total("/nonexistent/meminfo"));
}

std::size_t open_descriptors()
{
    // The count includes the dot entries and the descriptor opendir itself holds, so it is useful
    // for comparing two calls, not as an absolute number.
    std::size_t n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (d != nullptr && readdir(d) != nullptr) {
        ++n;
    }
    if (d != nullptr) {
        closedir(d);
    }
    return n;
}

TEST(ProcMemory, OwnProcessFigures)
{
    const std::uint64_t page = static_cast<std::uint64_t>(getpagesize());
    const std::uint64_t used = get_mem_used_bytes();
    EXPECT_GT(used, 0u);
    EXPECT_EQ(0u, used % page);
    EXPECT_GT(get_statm_size(), 0);
    EXPECT_EQ(get_statm_size(), get_statm_field(0));
    EXPECT_GT(get_mem_allocated_bytes(), 0u);
    EXPECT_EQ(0u, get_mem_allocated_bytes() % page);
    EXPECT_EQ(procfs::read_mem_total("/proc/meminfo"), get_total_system_memory_bytes());
    EXPECT_GT(get_total_system_memory_bytes(), 100u << 20);

    // A descriptor left open by either getter would raise the second count by at least 50.
    const std::size_t before = open_descriptors();
    for (int i = 0; i < 50; ++i) {
        get_total_system_memory_bytes();
        get_mem_allocated_bytes();
    }
    EXPECT_EQ(before, open_descriptors());
}

#endif

} // namespace
} // namespace bron
