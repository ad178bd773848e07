/*
 * Rebuilds a hash at a new size by copying its live pairs into a fresh block, which leaves behind
 * the bytes of removed ones. resize_keep() keeps the old block; the exported function frees it on
 * success.
 */
#include "hash/hash_impl.hpp"

#include <cstdlib>

namespace vlibc::hash {

SzHash *resize_keep(const SzHash *h, int nBucket, int size) noexcept {
    SzHash *n = VLIBCIHashAllocator(nBucket, size);
    if (n)
        VLIBCCopyHash(h, n);
    return n;
}

} // namespace vlibc::hash

SzHash *VLIBCVLIBIReSizeHash(SzHash *hash, int nBucket, int size) {
    SzHash *n = vlibc::hash::resize_keep(hash, nBucket, size);
    if (n)
        VLIBCSzHashFree(hash);
    return n;
}
