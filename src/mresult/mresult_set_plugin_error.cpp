/*
 * Stores 1, the value the plugin success test compares with; Init resets it.
 */
#include "mresult/mresult_impl.hpp"

int VLIBCMResultSetPluginError(MResult *pMResult) {
    if (VLIBC_MRESULT_FAILS(pMResult))
        return -1;
    pMResult->fPluginErr = 1;
    return 0;
}
