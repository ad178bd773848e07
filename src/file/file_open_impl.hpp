// The one way in which the line editors, VLIBCFileTouch and the fixed-name
// copies open a file that they write in place or create.
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlibc::file {

// Opens path with flags (O_WRONLY, O_RDWR, O_APPEND, O_CREAT, O_EXCL, ...),
// never following a final symbolic link, never blocking (a FIFO without a
// reader fails at once), close-on-exec, and keeps the descriptor only when
// it is a regular file.  Returns the descriptor, or -1 with errno set
// (ELOOP for a link, EISDIR for a directory, EINVAL for anything else that
// is not a regular file).
inline int open_regular(const char *path, int flags, mode_t mode = 0666) {
    int fd = ::open(path, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

} // namespace vlibc::file
