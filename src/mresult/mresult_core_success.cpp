/*
 * Demands at least one item and all codes zero; an empty record is no success.
 */
#include "mresult/mresult_impl.hpp"

int VLIBCMResultCoreSuccess(MResult *pMResult) {
    if (VLIBC_MRESULT_FAILS(pMResult) || pMResult->nItems == 0)
        return 0;
    for (unsigned i = 0; i < pMResult->nItems; ++i)
        if (pMResult->rgCoreErr[i] != 0)
            return 0;
    return 1;
}
