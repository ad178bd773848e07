/*
 * Gives 1 when at least one process matches the pattern, and 0 otherwise, also on a null pattern
 * or a failed listing.
 */
#include <vexocore/proc.h>

#include "internal/vlibc.hpp"

int VLIBCIsProcAlive(const char *szPattern) {
    if (!szPattern) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return 0;
    }
    int pids[256];
    return VLIBCPs(szPattern, pids, 256) > 0 ? 1 : 0;
}
