/*
 * Replaces the value of a key already stored: in place when the new string is no longer than the
 * current one, otherwise at the end of the data area, perhaps in a rebuilt hash. On entry *bucket
 * must be the key's live bucket.
 */
#include "hash/hash_impl.hpp"

#include "internal/vlibc.hpp"

#include <climits>

namespace vlibc::hash {

SzHash *update_keep(SzHash *h, const Key &key, const char *value, int *bucket) noexcept {
    char *current = buckets(h)[*bucket].pszValue;
    const std::size_t vlen = std::strlen(value);
    // A string set's marker is no room for a value: the value goes to the
    // data area.
    if (!is_set_marker(current) && vlen <= std::strlen(current)) {
        // The current length is the limit, not the first one: after "abcdef" becomes "ab", setting
        // "abc" takes new room.
        std::memmove(current, value, vlen + 1);
        return h;
    }
    if (vlen >= INT_MAX) {
        VLIBC_ERR_AS(ERR_OUT_OF_MEMORY, vlibc::hash::kAllocatorSource);
        return nullptr;
    }
    SzHash *n = check_space_keep(h, static_cast<std::int64_t>(vlen) + 1);
    if (!n)
        return nullptr;
    // A rebuild places the pairs anew, so the old bucket number no longer holds.
    if (n != h)
        *bucket = set_look(n, key);
    std::memmove(n->pNextFree, value, vlen + 1);
    buckets(n)[*bucket].pszValue = n->pNextFree;
    n->pNextFree += vlen + 1;
    // Only the value's bytes are charged; the key is already stored and counted in nPair.
    n->cbFree -= static_cast<int>(vlen + 1);
    return n;
}

} // namespace vlibc::hash

SzHash *VLIBCVLIBIUpdateValue(SzHash *hash, const char *key, const char *value, int *bucket) {
    SzHash *n = vlibc::hash::update_keep(hash, vlibc::hash::Key(key), value, bucket);
    if (n && n != hash)
        VLIBCSzHashFree(hash);
    return n;
}
