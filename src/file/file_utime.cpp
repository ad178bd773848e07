#include "internal/target_open.hpp"
#include "internal/vlibc.hpp"
#include "platform/platform_ext_stat.hpp"

#include <vexocore/file.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// A refused permission and a missing system call both count as not supported.
int code_of(int err) {
    return err == EPERM || err == EACCES || err == ENOSYS ? ERR_NOT_SUPPORTED : ERR_SYS_UNKNOWN;
}

// The writers' rule for the name: a link there is followed only in a
// directory where nobody but root and the caller can have put it.  Elsewhere
// a link is refused (ELOOP) unless its own times are asked for, and the
// times are set with AT_SYMLINK_NOFOLLOW, so that a link swapped in after
// the check is not followed either.  Returns the utimensat flags, or -1.
int link_rule(const vlibc::TargetDir &dir, bool follow) {
    if (dir.trust() == vlibc::DirTrust::kTrusted)
        return follow ? 0 : AT_SYMLINK_NOFOLLOW;
    struct stat st;
    if (follow && ::fstatat(dir.fd(), dir.name(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode)) {
        errno = ELOOP;
        return -1;
    }
    return AT_SYMLINK_NOFOLLOW;
}

} // namespace

int VLIBCFileUTime(const char *szFilePath, int flags, const FileTimes *pTime) {
    if (VLIBC_ARG_FAILS(szFilePath, "((void *)0) != szFilePath") ||
        ((flags & FILE_UTIME_CRTIME) && VLIBC_ARG_FAILS(pTime, "((void *)0) != pTime")))
        return -1;
    if (!(flags & (FILE_UTIME_AMTIME | FILE_UTIME_CRTIME)))
        return 0;
    vlibc::TargetDir dir;
    const int at_flags = dir.open(szFilePath) ? link_rule(dir, !(flags & FILE_UTIME_NOFOLLOW)) : -1;
    if (at_flags < 0) {
        int err = errno;
        VLIBC_ERR(code_of(err));
        if (flags & FILE_UTIME_LOG) {
            errno = err;
            VLIBC_LOG(LOG_ERR, "refusing [%s], err: %m", szFilePath);
        }
        return -1;
    }
    if (flags & FILE_UTIME_AMTIME) {
        struct timespec times[2];
        if (pTime) {
            times[0] = pTime->tsAccess;
            times[1] = pTime->tsModify;
        }
        if (::utimensat(dir.fd(), dir.name(), pTime ? times : nullptr, at_flags) != 0) {
            int err = errno;
            VLIBC_ERR(code_of(err));
            if (flags & FILE_UTIME_LOG) {
                errno = err;
                VLIBC_LOG(LOG_ERR, "failed to __NR_utimensat [%s], err: %m", szFilePath);
            }
            return -1;
        }
    }
    if (flags & FILE_UTIME_CRTIME) {
        if (vlibc::platform::vexo_utime(szFilePath, &pTime->tsCreate) < 0) {
            int err = errno;
            VLIBC_ERR(code_of(err));
            if (flags & FILE_UTIME_LOG) {
                errno = err;
                VLIBC_LOG(LOG_ERR, "failed to VEXOUtime [%s], err: %m", szFilePath);
            }
            return -1;
        }
    }
    return 0;
}
