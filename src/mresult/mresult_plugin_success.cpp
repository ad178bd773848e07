/*
 * Any fPluginErr other than 1 is success; a null record gives 0.
 */
#include "mresult/mresult_impl.hpp"

int VLIBCMResultPluginSuccess(MResult *pMResult) {
    if (VLIBC_MRESULT_FAILS(pMResult))
        return 0;
    return pMResult->fPluginErr != 1 ? 1 : 0;
}
