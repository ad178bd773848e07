/*
 * Makes the single zero-filled block that holds a hash: header, bucket array, then data area. The
 * zeros matter, since a bucket with null key and null value is an empty one, which ends a probe
 * run.
 */
#include "hash/hash_impl.hpp"

#include "internal/vlibc.hpp"

#include <cstdlib>

namespace vlibc::hash {

SzHash *allocate(int nBucket, int size, const char *source) noexcept {
    if (nBucket < 1) {
        VLIBC_ERR_AS(ERR_BAD_PARAMETERS, source);
        return nullptr;
    }
    // A negative data size asks for more than any machine has.
    const std::size_t bytes = kHeader + sizeof(SzHashBucket) * static_cast<std::size_t>(nBucket) +
                              static_cast<std::size_t>(size);
    auto *h = size < 0 ? nullptr : static_cast<SzHash *>(std::calloc(1, bytes));
    if (!h) {
        VLIBC_ERR_AS(ERR_OUT_OF_MEMORY, source);
        return nullptr;
    }
    h->cbData = size;
    h->cbFree = size;
    h->nBucket = nBucket;
    h->nPair = 0;
    // Strings are stored from here upwards while cbFree counts down from cbData.
    h->pNextFree = data_start(h);
    return h;
}

} // namespace vlibc::hash

SzHash *VLIBCIHashAllocator(int nBucket, int size) {
    return vlibc::hash::allocate(nBucket, size, VLIBC_SOURCE);
}

SzHash *VLIBCSzHashAlloc(int size) {
    return VLIBCIHashAllocator(31, size < 512 ? 512 : size);
}
