/*
 * Forks and then prepares the child step by step as the option bits ask. Without the detach bit
 * the parent gets the child's pid; with it a second fork follows, and the parent gets 1 or -1
 * instead. The process that is to carry on gets 0 in both cases.
 */
#include <vexocore/file.h>
#include <vexocore/proc.h>

#include "internal/vlibc.hpp"
#include "proc/proc_impl.hpp"

#include <cerrno>
#include <cstdio>

int VLIBCProcForkEx(int iOptions) {
    using namespace vlibc::proc;
    std::fflush(nullptr); // buffered output must not be written twice
    pid_t pid = ::fork();
    if (pid < 0) {
        VLIBC_ERR(ERR_FORK_FAILED);
        return -1;
    }
    if (pid > 0) {
        if (!(iOptions & PROC_FORK_DETACH))
            return pid;
        int status = 0;
        // The intermediate child exits with 0 once the second fork worked and 255 if it failed, so
        // the exit byte decides between 1 and -1.
        if (wait_child(pid, &status) == pid)
            return (status & 0xFF00) == 0 ? 1 : -1;
        return errno == ECHILD ? 1 : -1;
    }

    if (iOptions & PROC_FORK_PATH_ONLY_ENV)
        reduce_env_to_path();
    if (iOptions & (PROC_FORK_CLOSE_FDS | PROC_FORK_CLOSE_LOCKS))
        VLIBCFileCloseLock();
    if (iOptions & PROC_FORK_NULL_STDIO)
        null_stdio();
    // Descriptors 0 to 2 are kept. Where close_range fails, they are closed one by one up to the
    // open-file limit.
    if (iOptions & PROC_FORK_CLOSE_FDS && ::close_range(3, ~0U, 0) != 0) {
        long max = ::sysconf(_SC_OPEN_MAX);
        for (long fd = 3; fd < max; ++fd)
            ::close(static_cast<int>(fd));
    }
    // The intermediate child leaves by _exit, so the caller's exit handlers do not run in it, and
    // the orphaned grandchild is not the caller's to reap.
    if (iOptions & PROC_FORK_DETACH) {
        pid_t grandchild = ::fork();
        if (grandchild < 0) {
            int err = errno;
            VLIBC_LOG(LOG_ERR, "Failed to fork(). errno=[%d/%m]", err);
            ::_exit(255);
        }
        if (grandchild > 0)
            ::_exit(0);
        ::usleep(1);
    }
    // setsid fails for a process group leader; a freshly forked process is none.
    if (iOptions & PROC_FORK_NEW_SESSION)
        ::setsid();
    if (iOptions & PROC_FORK_CHDIR_ROOT) {
        [[maybe_unused]] int ignored = ::chdir("/");
    }
    return 0;
}
