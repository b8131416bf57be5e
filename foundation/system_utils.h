#ifndef BRON_FOUNDATION_SYSTEM_UTILS_H
#define BRON_FOUNDATION_SYSTEM_UTILS_H

#include <cstdint>
#include <ctime>

namespace bron {

// CPU seconds used by the process so far, user plus system.
double get_cpu_time_sec();

// Memory figures of the process and of the machine, in bytes. Nothing in the
// library depends on them; they are for reports.
std::uint64_t get_mem_used_bytes();
std::uint64_t get_mem_allocated_bytes();
std::uint64_t get_total_system_memory_bytes();

// The broken-down local time of *when.
struct tm get_local_time(const time_t* when);

#if BRON_LINUX_BUILD
// Field n (from 0) of the process's own statm file, in pages; 0 when it cannot be read.
std::int64_t get_statm_field(int n);
// Field 0 of the statm file: the total program size in pages.
std::int64_t get_statm_size();

namespace procfs {
// Field n of a statm-style file (blank-separated numbers); field 0 when n is
// 0 or less or beyond the last blank; 0 when the file cannot be read.
std::int64_t read_statm_field(const char* path, int n);
// The MemTotal figure of a meminfo-style file in bytes; 0 when the file
// cannot be read or does not start with that line.
std::uint64_t read_mem_total(const char* path);
} // namespace procfs
#endif

} // namespace bron

#endif
