// Output files named from outside, opened so that a link or a foreign file
// under that name is refused rather than written through.
#include "foundation/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if BRON_LINUX_BUILD
#include <sys/syscall.h>
#endif

namespace bron {

namespace {

// The file's status. The Linux library must load on C libraries older than
// the one it is built on, whose fstat entry point is newer than the oldest
// symbols it may bind; on x86-64 the kernel's stat record is the C library's.
int file_status(int fd, struct stat* st)
{
#if BRON_LINUX_BUILD
    return static_cast<int>(::syscall(SYS_fstat, fd, st));
#else
    return ::fstat(fd, st);
#endif
}

} // namespace

int open_private_for_writing(const char* name)
{
    if (name == nullptr) {
        return -1;
    }
    int fd = ::open(name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return -1;
    }
    struct stat st;
    if (file_status(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1 ||
        ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

private_file_ostream::private_file_ostream(const char* name) : std::ostream(nullptr), file(nullptr), buf(nullptr)
{
    int fd = open_private_for_writing(name);
    if (fd >= 0) {
        file = ::fdopen(fd, "w");
        if (file == nullptr) {
            ::close(fd);
        }
    }
    if (file != nullptr) {
        buf = new file_outbuf(file);
        rdbuf(buf);
    } else {
        setstate(std::ios::badbit);
    }
}

private_file_ostream::~private_file_ostream()
{
    if (buf != nullptr) {
        buf->pubsync();
        rdbuf(nullptr);
        delete buf;
    }
    if (file != nullptr) {
        std::fclose(file);
    }
}

} // namespace bron
