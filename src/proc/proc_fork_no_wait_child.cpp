#include <vexocore/proc.h>

#include "internal/vlibc.hpp"
#include "proc/proc_impl.hpp"

#include <cerrno>
#include <sys/wait.h>

int VLIBCProcForkChildNoWait(void) {
    pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid > 0) {
        // Only the intermediate child: waiting for any child could take the
        // status of another child of the caller.
        int status;
        vlibc::proc::wait_child(pid, &status);
        return 1;
    }
    pid_t grandchild = ::fork();
    if (grandchild < 0) {
        int err = errno;
        VLIBC_LOG(LOG_ERR, "Failed to fork(). errno=[%d/%m]", err);
        std::exit(255);
    }
    if (grandchild > 0)
        std::exit(0);
    vlibc::proc::null_stdio();
    ::sleep(1); // until the init process has taken this process over
    return 0;
}
