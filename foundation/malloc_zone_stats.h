#ifndef BRON_FOUNDATION_MALLOC_ZONE_STATS_H
#define BRON_FOUNDATION_MALLOC_ZONE_STATS_H

// The macOS build's memory figures come from the allocator's zone and heap
// statistics. This is our own small stand-in for that allocator interface,
// answering the figures from what the process can read on this system.

#include <cstddef>

namespace bron {
namespace mallocstats {

// Statistics summed over every allocator zone.
struct ZoneStatistics {
    unsigned blocks_in_use;        // not tracked here: 0
    std::size_t bytes_in_use;      // bytes handed out and not freed
    std::size_t max_bytes_in_use;  // the high-water mark of bytes in use
    std::size_t bytes_reserved;    // bytes the allocator took from the system
};

// Statistics of the whole allocator heap.
struct HeapStatistics {
    std::size_t bytes_total;  // total size of the heap
    std::size_t bytes_used;
    std::size_t bytes_free;
};

void all_zone_statistics(ZoneStatistics* stats);
HeapStatistics heap_statistics();

} // namespace mallocstats
} // namespace bron

#endif
