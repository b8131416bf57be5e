// The memcpy every part of the library calls. The Linux library is linked
// with --wrap=memcpy so that it binds the oldest x86-64 memcpy and loads on
// C libraries older than the one it was built on.
#include <cstddef>
#include <cstring>

#include <jni.h>

#if BRON_LINUX_BUILD
__asm__(".symver memcpy, memcpy@GLIBC_2.2.5");

extern "C" void* __wrap_memcpy(void* dest, const void* src, std::size_t n) { return memcpy(dest, src, n); }

// The standard library's reference counts ask the C library whether the
// process is single-threaded, through a symbol of a recent version. The
// library answers for itself, never single-threaded (the JVM never is), so it
// needs no such version; the symbol stays local to the library.
extern "C" {
char __libc_single_threaded = 0;
}
#else
extern "C" void* __memcpy_chk(void* dest, const void* src, std::size_t n, std::size_t dest_len);

// Nothing calls it here; kept for the libraries linked against the Linux one's names.
extern "C" JNIEXPORT void* __wrap_memcpy(void* dest, const void* src, std::size_t n)
{
    return __memcpy_chk(dest, src, n, static_cast<std::size_t>(-1));
}
#endif
