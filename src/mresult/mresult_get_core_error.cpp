/*
 * Gives the record's own array, not a copy; null when there are no items.
 */
#include "mresult/mresult_impl.hpp"

int *VLIBCMResultCoreErrorsGet(MResult *pMResult) {
    if (VLIBC_MRESULT_FAILS(pMResult))
        return nullptr;
    return pMResult->nItems ? pMResult->rgCoreErr : nullptr;
}
