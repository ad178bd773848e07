#include "proc/proc_impl.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlibc::proc {

// The one place where pid and lock files are opened, so that a shared
// hardened open can take its place whole.
int open_guarded(const char *path, int flags, mode_t mode) {
    constexpr int kSafe = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    int fd = -1;
    // A file removed between the two opens is made again: a few rounds.
    for (int round = 0; fd < 0 && round < 3; ++round) {
        if (flags & O_CREAT) {
            // A new file is made here and now; O_EXCL never follows a link.
            fd = ::open(path, (flags & ~O_TRUNC) | O_EXCL | kSafe, mode);
            if (fd >= 0 || errno != EEXIST)
                return fd;
        }
        // An existing file: refused unless it is what it should be, before
        // any truncation (O_TRUNC waits for the check).
        fd = ::open(path, (flags & ~(O_CREAT | O_EXCL | O_TRUNC)) | kSafe);
        if (fd < 0 && (errno != ENOENT || !(flags & O_CREAT)))
            return -1;
    }
    if (fd < 0)
        return -1;
    struct stat st {};
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = EINVAL;
    else if (st.st_uid != 0 && st.st_uid != ::geteuid())
        err = EPERM;
    else if ((flags & O_TRUNC) && ::ftruncate(fd, 0) != 0)
        err = errno;
    if (err) {
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

} // namespace vlibc::proc
