#include "mresult/mresult_impl.hpp"

#include <vexocore/string.h>

#include <cstdint>
#include <cstdlib>

MResult *VLIBCMResultExpand(MResult *pMResult, unsigned int needed) {
    if (VLIBC_MRESULT_FAILS(pMResult))
        return nullptr;
    // Rounded down to a multiple of 8, plus 8; a size past 32 bits is a
    // growth that cannot be had, and, as any failed growth, frees the record.
    const std::uint64_t size = (std::uint64_t{needed} & ~std::uint64_t{7}) + 8;
    void *grown = size > UINT32_MAX ? (std::free(pMResult), nullptr)
                                    : reallocf(pMResult, static_cast<std::size_t>(size));
    if (!grown) {
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    return static_cast<MResult *>(grown);
}
