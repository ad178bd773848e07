/*
 * Turns an operation id into its table name, with "" for ids outside 0 to 38.
 */
#include <vexocore/proc.h>

const char *VLIBCOperationGetName(int iOpId) {
    return iOpId >= 0 && iOpId <= 38 ? grgIDMap[iOpId].pszName : "";
}
