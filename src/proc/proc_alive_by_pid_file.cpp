/*
 * Passes signal 0 to VLIBCProcSignalByPidFile and turns its result 0 into 1, others into 0.
 */
#include <vexocore/proc.h>

int VLIBCProcAliveByPidFile(const char *szPath) {
    return VLIBCProcSignalByPidFile(szPath, 0) == 0 ? 1 : 0;
}
