/*
 * Overwrites an existing code; idx must be below nItems, so the record never grows here.
 */
#include "mresult/mresult_impl.hpp"

int VLIBCMResultSetCoreError(MResult *pMResult, unsigned int idx, int code) {
    if (VLIBC_MRESULT_FAILS(pMResult) ||
        VLIBC_ARG_FAILS(idx < pMResult->nItems, "idx < pMResult->nItems"))
        return -1;
    pMResult->rgCoreErr[idx] = code;
    return 0;
}
