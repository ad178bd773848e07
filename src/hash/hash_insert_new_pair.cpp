#include "hash/hash_impl.hpp"

#include "internal/vlibc.hpp"

#include <climits>

namespace vlibc::hash {

SzHash *insert_new_keep(SzHash *h, const Key &key, const char *value, int *bucket) noexcept {
    const std::size_t vlen = std::strlen(value);
    const std::int64_t needed = static_cast<std::int64_t>(key.len + vlen) + 2;
    if (needed > INT_MAX) {
        VLIBC_ERR_AS(ERR_OUT_OF_MEMORY, vlibc::hash::kAllocatorSource);
        return nullptr;
    }
    SzHash *n = check_space_keep(h, needed);
    if (!n)
        return nullptr;
    if (n != h)
        *bucket = set_look(n, key);
    // Only a hash of fewer than four buckets can be left without a place.
    if (*bucket < 0 || *bucket >= n->nBucket) {
        if (n != h)
            VLIBCSzHashFree(n);
        VLIBC_ERR_AS(ERR_BAD_PARAMETERS, vlibc::hash::kAllocatorSource);
        return nullptr;
    }
    insert_pair(n, key.s, key.len, value, vlen, *bucket);
    return n;
}

} // namespace vlibc::hash

SzHash *VLIBCInsertNewPair(SzHash *hash, const char *key, const char *value, int *bucket) {
    SzHash *n = vlibc::hash::insert_new_keep(hash, vlibc::hash::Key(key), value, bucket);
    if (n && n != hash)
        VLIBCSzHashFree(hash);
    return n;
}
