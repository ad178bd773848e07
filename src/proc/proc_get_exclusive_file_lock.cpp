#include <vexocore/proc.h>

#include "internal/vlibc.hpp"
#include "proc/proc_impl.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

int VLIBCGetExclusiveFileLock(const char *szPath, int *piBudgetMs) {
    if (!szPath || !piBudgetMs || *piBudgetMs < 0) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    for (;;) {
        int fd = vlibc::proc::open_lock_file(szPath);
        if (fd < 0) {
            VLIBC_ERR(ERR_OPEN_FAILED);
            return -1;
        }
        // flock belongs to the open description: a second descriptor of this
        // process is excluded too, as record locks would not do.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return fd;
        int err = errno;
        ::close(fd);
        if (err != EWOULDBLOCK) {
            VLIBC_ERR(ERR_OPEN_FAILED);
            return -1;
        }
        ::usleep(200000);
        *piBudgetMs -= 200;
        if (*piBudgetMs < 0) {
            VLIBC_ERR(ERR_LOCK_FAILED);
            return -2;
        }
    }
}
