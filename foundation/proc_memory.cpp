// Memory figures of the Linux build, read from the process file system.
#include "foundation/system_utils.h"

#if BRON_LINUX_BUILD

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bron {

namespace procfs {

std::int64_t read_statm_field(const char* path, int n)
{
    const int fd = open(path, O_RDONLY | O_NOATIME);
    if (fd < 0) {
        return 0;
    }
    char text[1024];
    // One byte stays free for the terminating zero.
    const ssize_t len = read(fd, text, sizeof text - 1);
    close(fd);
    if (len <= 0) {
        return 0;
    }
    text[len] = '\0';
    const char* field = text;
    if (n > 0) {
        int blanks = 0;
        for (const char* p = text; *p != '\0'; ++p) {
            if (*p == ' ' && ++blanks == n) {
                field = p + 1;
                break;
            }
        }
    }
    // Kept in 64 bits: a process under an address sanitizer maps more than
    // 2^31 pages.
    return static_cast<std::int64_t>(std::strtoll(field, nullptr, 10));
}

std::uint64_t read_mem_total(const char* path)
{
    // Read without the scanf family: its C99 forms need a newer C library
    // than the one the Linux build is made for.
    const int fd = open(path, O_RDONLY);
    if (fd < 0) {
        return 0;
    }
    char text[256];
    const ssize_t len = read(fd, text, sizeof text - 1);
    close(fd);
    static const char key[] = "MemTotal:";
    if (len < static_cast<ssize_t>(sizeof key - 1) || std::strncmp(text, key, sizeof key - 1) != 0) {
        return 0;
    }
    text[len] = '\0';
    char* end = nullptr;
    const long long kb = std::strtoll(text + sizeof key - 1, &end, 10);
    if (end == text + sizeof key - 1 || kb < 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(kb) * 1024u;
}

} // namespace procfs

namespace {

std::int64_t own_statm_field(int n)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(getpid()));
    return procfs::read_statm_field(path, n);
}

std::uint64_t non_negative(std::int64_t v)
{
    return v < 0 ? 0 : static_cast<std::uint64_t>(v);
}

} // namespace

std::int64_t get_statm_field(int n)
{
    return own_statm_field(n);
}

std::int64_t get_statm_size()
{
    return own_statm_field(0);
}

std::uint64_t get_mem_used_bytes()
{
    static const std::int64_t page_size = getpagesize();
    return non_negative(get_statm_field(1) * page_size);
}

std::uint64_t get_mem_allocated_bytes()
{
    const std::int64_t shared = get_statm_field(2);
    const std::int64_t text = get_statm_field(3);
    const std::int64_t size = get_statm_size();
    return non_negative(static_cast<std::int64_t>(getpagesize()) * (size - (shared + text)));
}

std::uint64_t get_total_system_memory_bytes()
{
    return procfs::read_mem_total("/proc/meminfo");
}

} // namespace bron

#endif
