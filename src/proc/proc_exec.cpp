/*
 * Runs a program detached from the caller's streams, session and directory, with PATH as its whole
 * environment, and waits for its exit status.
 */
#include <vexocore/proc.h>

#include "internal/vlibc.hpp"
#include "platform/platform_spawn.hpp"
#include "proc/proc_impl.hpp"

#include <cerrno>

int VLIBCExec(const char *szPath, const char *szArg1, const char *szArg2, const char *szArg3,
              const char *szArg4) {
    using namespace vlibc::proc;
    ArgVector args(szPath, szArg1, szArg2, szArg3, szArg4);
    PathOnlyEnv env;
    vlibc::platform::SpawnSetup setup;
    setup.null_stdio = setup.close_locks = setup.new_session = setup.chdir_root = true;
    setup.envp = env.get();

    int result = -1;
    {
        // Made before the spawn, so that even a child that ends at once leaves a status to wait
        // for.
        SigchldGuard guard;
        pid_t pid;
        int err = vlibc::platform::spawn(&pid, szPath, args.v, setup);
        if (err == 0) {
            int status = 0;
            // An exit(3) gives 3 and death by a signal -1. ECHILD means the status is already
            // gone, which is taken as success.
            if (wait_child(pid, &status) == pid)
                result = decode_status(status);
            else if (errno == ECHILD)
                result = 0;
        } else if (vlibc::platform::spawn_exec_failed(err)) {
            result = 255; // what the child's exit(-1) after a failed exec gives
        }
    }
    if (result == -1)
        VLIBC_ERR(ERR_OP_FAILURE);
    return result;
}
