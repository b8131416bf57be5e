/*
 * Answers the process's memory figures from two sources: mallinfo2 for the bytes in use, reserved
 * and free, and the VmHWM line of /proc/self/status for the peak. The three getters at the end
 * pick single figures out of these. Nothing is cached, so each call reads the sources again.
 */
#include "foundation/malloc_zone_stats.h"

#if BRON_MACOS_BUILD

#include <malloc.h>

#include <cstdio>
#include <cstring>

#include "foundation/system_utils.h"

namespace bron {
namespace mallocstats {

namespace {

// The C library's own view of its heap.
struct HeapFigures {
    std::size_t in_use;
    std::size_t reserved;
    std::size_t free;
};

HeapFigures read_heap()
{
    const struct mallinfo2 mi = mallinfo2();
    HeapFigures h;
    // Blocks served by mmap are not part of the arena figures, so hblkhd joins both sums: 3 MB
    // used in arenas and 1 MB mapped make 4 MB in use.
    h.in_use = mi.uordblks + mi.hblkhd;
    h.reserved = mi.arena + mi.hblkhd;
    h.free = mi.fordblks;
    return h;
}

// The peak resident size of the process in bytes, 0 when unreadable. The
// allocator keeps no peak of its own here; the process's peak memory bounds it.
std::size_t peak_resident_bytes()
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) {
        return 0;
    }
    char line[256];
    std::size_t kb = 0;
    while (std::fgets(line, sizeof line, f) != nullptr) {
        unsigned long long v = 0;
        if (std::sscanf(line, "VmHWM: %llu kB", &v) == 1) {
            kb = static_cast<std::size_t>(v);
            break;
        }
    }
    std::fclose(f);
    return kb * 1024;
}

} // namespace

void all_zone_statistics(ZoneStatistics* stats)
{
    if (stats == nullptr) {
        return;
    }
    const HeapFigures h = read_heap();
    const std::size_t peak = peak_resident_bytes();
    stats->blocks_in_use = 0;
    stats->bytes_in_use = h.in_use;
    // The peak is never given below the current use, so an unreadable peak of 0 falls back to the
    // bytes in use.
    stats->max_bytes_in_use = peak > h.in_use ? peak : h.in_use;
    stats->bytes_reserved = h.reserved;
}

HeapStatistics heap_statistics()
{
    const HeapFigures h = read_heap();
    HeapStatistics s;
    s.bytes_total = h.reserved;
    s.bytes_used = h.in_use;
    s.bytes_free = h.free;
    return s;
}

} // namespace mallocstats

// Yields the high-water figure, not the bytes in use now.
std::uint64_t get_mem_used_bytes()
{
    mallocstats::ZoneStatistics stats;
    std::memset(&stats, 0, sizeof stats);
    mallocstats::all_zone_statistics(&stats);
    return stats.max_bytes_in_use;
}

std::uint64_t get_mem_allocated_bytes()
{
    mallocstats::ZoneStatistics stats;
    std::memset(&stats, 0, sizeof stats);
    mallocstats::all_zone_statistics(&stats);
    return stats.bytes_reserved;
}

std::uint64_t get_total_system_memory_bytes()
{
    return mallocstats::heap_statistics().bytes_total;
}

} // namespace bron

#endif
