#include "sem/sem_impl.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace vlibc::sem {
namespace {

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
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            errno = EINVAL;
            return -1;
        }
        return fd;
    }
}

} // namespace

CriticalSection::CriticalSection() noexcept {
    int fd = open_control();
    if (fd >= 0) {
        int rc;
        do
            rc = ::flock(fd, LOCK_EX);
        while (rc != 0 && errno == EINTR);
        if (rc == 0) {
            fd_ = fd;
            return;
        }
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
