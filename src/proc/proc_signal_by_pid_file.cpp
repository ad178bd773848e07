/*
 * Sends a signal to the process named in a pid file, read by VLIBCReadPidFile.
 */
#include <vexocore/proc.h>

#include "internal/vlibc.hpp"

#include <signal.h>

int VLIBCProcSignalByPidFile(const char *szPath, int iSignal) {
    if (!szPath || iSignal < 0) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    int pid = VLIBCReadPidFile(szPath);
    // An unreadable file gives -1 and one without a number 0; kill would take either as many
    // processes.
    if (pid <= 0) {
        VLIBC_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    if (::kill(pid, iSignal) != 0) {
        VLIBC_ERR(ERR_SYS_UNKNOWN);
        return -1;
    }
    return 0;
}
