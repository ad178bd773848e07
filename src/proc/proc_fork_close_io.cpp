#include <vexocore/proc.h>

#include "internal/vlibc.hpp"
#include "proc/proc_impl.hpp"

pid_t VLIBCProcFork(void) {
    pid_t pid = ::fork();
    if (pid < 0) {
        syslog(LOG_ERR, "%s:%d fork error, errno=%m", VLIBC_SOURCE, __LINE__);
        return -1;
    }
    if (pid == 0)
        vlibc::proc::null_stdio();
    return pid;
}
