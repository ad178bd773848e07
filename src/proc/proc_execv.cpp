#include <vexocore/proc.h>

#include "platform/platform_spawn.hpp"
#include "proc/proc_impl.hpp"

int VLIBCExecv(const char *szPath, char *const argv[], int fWait) {
    using namespace vlibc::proc;
    vlibc::platform::SpawnSetup setup;
    setup.null_stdio = setup.close_locks = true;

    SigchldGuard guard;
    pid_t pid;
    int err = vlibc::platform::spawn(&pid, szPath, argv, setup);
    if (err != 0) {
        // A program that cannot be executed leaves no child: without the
        // wait that is the 0 of a started child, with it the -1 of an abort.
        return vlibc::platform::spawn_exec_failed(err) && !fWait ? 0 : -1;
    }
    if (!fWait)
        return 0;
    int status = 0;
    return wait_child(pid, &status) == pid ? decode_status(status) : -1;
}
