/*
 * Forks with the child's standard streams on the null device; the parent gets the pid and has to
 * reap the child.
 */
#include <vexocore/proc.h>

#include "internal/vlibc.hpp"
#include "proc/proc_impl.hpp"

pid_t VLIBCProcFork(void) {
    pid_t pid = ::fork();
    if (pid < 0) {
        VLIBC_LOG(LOG_ERR, "fork error, errno=%m");
        return -1;
    }
    if (pid == 0)
        vlibc::proc::null_stdio();
    return pid;
}
