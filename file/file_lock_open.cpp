#include "file/file_lock_impl.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlibc::lock {

std::FILE *open_lock_stream(const char *path) {
    // O_NONBLOCK only matters for the FIFO that a squatter may plant: a lock
    // file is never read, so leaving it set on a regular file changes nothing.
    int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        ::close(fd);
        errno = EINVAL;
        return nullptr;
    }
    std::FILE *fp = ::fdopen(fd, "r");
    if (!fp) {
        int saved = errno;
        ::close(fd);
        errno = saved;
    }
    return fp;
}

} // namespace vlibc::lock
