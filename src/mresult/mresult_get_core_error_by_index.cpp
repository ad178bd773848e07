/*
 * The code goes out through pRet; the return value tells only whether the checks passed, so a
 * nonzero code still returns 0.
 */
#include "mresult/mresult_impl.hpp"

int VLIBCMResultGetCoreErrorByIndex(MResult *pMResult, unsigned int idx, int *pRet) {
    if (VLIBC_MRESULT_FAILS(pMResult) ||
        VLIBC_ARG_FAILS(idx < pMResult->nItems, "idx < pMResult->nItems") ||
        VLIBC_ARG_FAILS(nullptr != pRet, "NULL != pRet"))
        return -1;
    *pRet = pMResult->rgCoreErr[idx];
    return 0;
}
