/*
 * Frees a ProcInfo that VLIBCProcGetByPid allocated with calloc; null is allowed.
 */
#include <vexocore/proc.h>

#include <cstdlib>

void VLIBCProcFree(ProcInfo *pInfo) {
    std::free(pInfo);
}
