/*
 * Deletes a key and returns its value, still in the block. The value pointer left in the bucket
 * marks it deleted, so probe runs continue past it.
 */
#include "hash/hash_impl.hpp"

char *VLIBCSzHashRemoveKey(SzHash *hash, const char *key) {
    if (!hash || !key)
        return nullptr;
    const int i = vlibc::hash::get_look(hash, vlibc::hash::Key(key));
    if (i < 0)
        return nullptr;
    SzHashBucket &b = vlibc::hash::buckets(hash)[i];
    b.pszKey = nullptr;
    // The pair's data bytes are not returned to cbFree.
    --hash->nPair;
    return b.pszValue;
}
