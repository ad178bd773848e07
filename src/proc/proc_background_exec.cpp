/*
 * Starts a program with null standard streams in a session of its own and returns its pid without
 * waiting for it.
 */
#include <vexocore/proc.h>

#include "internal/vlibc.hpp"
#include "platform/platform_spawn.hpp"
#include "proc/proc_impl.hpp"

pid_t VLIBCBackgroundExec(const char *szPath, const char *szArg1, const char *szArg2,
                          const char *szArg3, const char *szArg4) {
    // The vector ends at the first null argument, so a szArg3 after a null szArg2 is not passed.
    vlibc::proc::ArgVector args(szPath, szArg1, szArg2, szArg3, szArg4);
    vlibc::platform::SpawnSetup setup;
    setup.null_stdio = setup.close_locks = setup.new_session = true;
    pid_t pid;
    if (vlibc::platform::spawn(&pid, szPath, args.v, setup) != 0) {
        VLIBC_ERR(ERR_OP_FAILURE);
        return -1;
    }
    return pid;
}
