#include "mresult/mresult_impl.hpp"

#include <cstdint>
#include <cstdlib>

MResult *VLIBCMResultInit(MResult *pMResult, unsigned int count, int code) {
    using namespace vlibc::mresult;
    if (VLIBC_MRESULT_FAILS(pMResult))
        return nullptr;
    // Computed wide: in 32 bits a huge count wraps to a small size and the
    // codes would be written far past the block.
    const std::uint64_t need = kInitHeader + 4 * std::uint64_t{count};
    if (need > static_cast<std::uint64_t>(pMResult->cbSize)) {
        if (need > UINT32_MAX) {
            std::free(pMResult);
            VLIBC_ERR(ERR_OUT_OF_MEMORY);
            return nullptr;
        }
        pMResult = VLIBCMResultExpand(pMResult, static_cast<unsigned>(need));
        if (!pMResult)
            return nullptr;
    }
    pMResult->fPluginErr = 0;
    pMResult->nItems = count;
    for (unsigned i = 0; i < count; ++i)
        pMResult->rgCoreErr[i] = code;
    return pMResult;
}
