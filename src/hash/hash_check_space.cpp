/*
 * Makes room for a pair about to be stored, returning the hash itself or a larger rebuilt one.
 * check_space_keep() leaves the old block alive, while VLIBCICheckSpace() frees it after a
 * rebuild.
 */
#include "hash/hash_impl.hpp"

#include "internal/vlibc.hpp"

#include <climits>
#include <cstdlib>

namespace vlibc::hash {

SzHash *check_space_keep(const SzHash *h, std::int64_t needed) noexcept {
    // The arithmetic is single precision where the file order depends on it:
    // the load test decides the bucket count, the average the data size.
    const bool grow =
        static_cast<float>(h->nBucket - h->nPair) / static_cast<float>(h->nBucket) < 0.25f;
    // With 31 buckets, 23 pairs leave 8/31, about 0.26, and the count stays; 24 pairs leave 7/31,
    // about 0.23, and it becomes 31 * 4 - 5 = 119.
    const std::int64_t buckets = grow ? std::int64_t{h->nBucket} * 4 - 5 : h->nBucket;
    std::int64_t size = h->cbData;
    if (h->cbFree <= needed) {
        const std::int64_t avg = h->nPair == 0
                                     ? needed
                                     : static_cast<std::int64_t>(static_cast<float>(h->cbData) /
                                                                 static_cast<float>(h->nPair));
        // Each free bucket gets an average share: 512 bytes, 31 buckets and 10 pairs give avg 51
        // and a size of 512 + 21 * 51 + needed.
        size = h->cbData + std::int64_t{h->nBucket - h->nPair} * avg + needed;
    } else if (!grow) {
        return const_cast<SzHash *>(h);
    }
    if (buckets > INT_MAX || size > INT_MAX) {
        VLIBC_ERR_AS(ERR_OUT_OF_MEMORY, vlibc::hash::kAllocatorSource);
        return nullptr;
    }
    return resize_keep(h, static_cast<int>(buckets), static_cast<int>(size));
}

} // namespace vlibc::hash

SzHash *VLIBCICheckSpace(SzHash *hash, int needed) {
    SzHash *n = vlibc::hash::check_space_keep(hash, needed);
    if (n && n != hash)
        VLIBCSzHashFree(hash);
    return n;
}
