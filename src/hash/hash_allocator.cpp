#include "hash/hash_impl.hpp"

#include "internal/vlibc.hpp"

#include <cstdlib>

SzHash *VLIBCIHashAllocator(int nBucket, int size) {
    using namespace vlibc::hash;
    if (nBucket < 1) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return nullptr;
    }
    // A negative data size asks for more than any machine has.
    const std::size_t bytes = kHeader + sizeof(SzHashBucket) * static_cast<std::size_t>(nBucket) +
                              static_cast<std::size_t>(size);
    auto *h = size < 0 ? nullptr : static_cast<SzHash *>(std::calloc(1, bytes));
    if (!h) {
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    h->cbData = size;
    h->cbFree = size;
    h->nBucket = nBucket;
    h->nPair = 0;
    h->pNextFree = data_start(h);
    return h;
}

SzHash *VLIBCSzHashAlloc(int size) {
    return VLIBCIHashAllocator(31, size < 512 ? 512 : size);
}
