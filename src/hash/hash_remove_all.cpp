/*
 * Drops all pairs in place; used buckets keep their value pointers and so count as deleted, not
 * empty.
 */
#include "hash/hash_impl.hpp"

void VLIBCHashRemoveAll(SzHash *hash) {
    if (!hash)
        return;
    SzHashBucket *b = vlibc::hash::buckets(hash);
    for (int i = 0; i < hash->nBucket; ++i)
        b[i].pszKey = nullptr;
    hash->nPair = 0;
    hash->cbFree = hash->cbData;
    // Old values stay readable only until new pairs overwrite them.
    hash->pNextFree = vlibc::hash::data_start(hash);
}
