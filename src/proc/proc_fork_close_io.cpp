#include <vexocore/proc.h>

#include "internal/vlibc.hpp"
#include "proc/proc_impl.hpp"

pid_t VLIBCProcFork(void) {
    pid_t pid;
    {
        // Not while another thread runs a timed execution, whose SIGCHLD
        // handler and pipe the child would inherit.
        vlibc::proc::SigchldTurn turn;
        pid = ::fork();
    }
    if (pid < 0) {
        VLIBC_LOG(LOG_ERR, "fork error, errno=%m");
        return -1;
    }
    if (pid == 0)
        vlibc::proc::null_stdio();
    return pid;
}
