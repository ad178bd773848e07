#include "internal/flock_wait.hpp"
#include "sem/sem_impl.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace vlibc::sem {
namespace {

// How long open and close wait for the control file's lock.
constexpr int kWait = 10;

// Opens the control file read-only, creating it when missing, but never
// through a symbolic link and never waiting on a FIFO: anyone may plant a
// name in /tmp, and a root caller would otherwise create or lock the file
// it points at.  An existing file is opened without O_CREAT, which the
// kernel refuses for another user's file in a sticky directory where
// protected_regular is set.
int open_control() noexcept {
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    for (;;) {
        int fd = ::open(kControlFile, kFlags);
        if (fd < 0 && errno == ENOENT)
            fd = ::open(kControlFile, kFlags | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && errno == EEXIST)
            continue; // made by another process meanwhile
        if (fd < 0)
            return -1;
        // A file someone else made could be held, or swapped, by them at
        // will: only root's or the caller's own is trusted.
        struct stat st;
        int err = 0;
        if (::fstat(fd, &st) != 0)
            err = errno;
        else if (S_ISDIR(st.st_mode))
            err = EISDIR;
        else if (!S_ISREG(st.st_mode))
            err = EINVAL;
        else if (st.st_uid != 0 && st.st_uid != ::geteuid())
            err = EPERM;
        if (err) {
            ::close(fd);
            errno = err;
            return -1;
        }
        return fd;
    }
}

} // namespace

CriticalSection::CriticalSection() noexcept {
    int fd = open_control();
    // Everyone may open the file (0666) and so hold its lock: the wait
    // has a bound.
    if (fd >= 0 && flock_within(fd, kWait)) {
        fd_ = fd;
        return;
    }
    int saved = errno;
    syslog(LOG_ERR, "enter critical section fail: %m");
    if (fd >= 0)
        ::close(fd);
    errno = saved;
}

CriticalSection::~CriticalSection() {
    if (fd_ < 0)
        return;
    int saved = errno;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    errno = saved;
}

bool refused(int handle) noexcept {
    if (handle >= 0)
        return false;
    errno = EINVAL;
    return true;
}

} // namespace vlibc::sem
