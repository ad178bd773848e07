/*
 * Sets a path's access and modification times, its creation time, or both, as the flags ask. The
 * steps run in that order and the first failure ends the call, so a failed creation step leaves
 * the new access and modification times in place.
 */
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

} // namespace

int VLIBCFileUTime(const char *szFilePath, int flags, const FileTimes *pTime) {
    if (VLIBC_ARG_FAILS(szFilePath, "((void *)0) != szFilePath") ||
        ((flags & FILE_UTIME_CRTIME) && VLIBC_ARG_FAILS(pTime, "((void *)0) != pTime")))
        return -1;
    if (flags & FILE_UTIME_AMTIME) {
        struct timespec times[2];
        // Without pTime, utimensat gets a null pointer and sets both times to the current time.
        if (pTime) {
            times[0] = pTime->tsAccess;
            times[1] = pTime->tsModify;
        }
        if (::utimensat(AT_FDCWD, szFilePath, pTime ? times : nullptr,
                        (flags & FILE_UTIME_NOFOLLOW) ? AT_SYMLINK_NOFOLLOW : 0) != 0) {
            int err = errno;
            VLIBC_ERR(code_of(err));
            if (flags & FILE_UTIME_LOG) {
                // %m prints errno, which the error report in between may have changed, so the
                // saved value is put back.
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
