/*
 * Creates and frees the record. A new one has no items, and its codes stay uninitialised until
 * something writes them.
 */
#include "mresult/mresult_impl.hpp"

#include <cstdlib>

MResult *VLIBCMResultAlloc(void) {
    auto *r = static_cast<MResult *>(std::malloc(vlibc::mresult::kFirstSize));
    if (!r) {
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    r->nItems = 0;
    r->cbSize = vlibc::mresult::kFirstSize;
    r->fPluginErr = 0;
    return r;
}

void VLIBCMResultFree(MResult *pMResult) {
    std::free(pMResult);
}
