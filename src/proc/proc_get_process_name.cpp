/*
 * Returns null in every case, so callers must be ready for that.
 */
#include <vexocore/proc.h>

char *VLIBCGetProcessName(void) {
    return nullptr;
}
