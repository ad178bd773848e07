/*
 * Counts the live keys and, when a list is given, pushes them in bucket order; a failed push ends
 * the walk with -1.
 */
#include "hash/hash_impl.hpp"

int VLIBCSzHashEnumKey(const SzHash *hash, SzList **list) {
    if (!hash)
        return -1;
    if (hash->nPair == 0)
        return 0;
    const SzHashBucket *b = vlibc::hash::buckets(hash);
    int count = 0;
    for (int i = 0; i < hash->nBucket; ++i) {
        if (!b[i].pszKey)
            continue;
        ++count;
        if (list && VLIBCSzListPush(list, b[i].pszKey) < 0)
            return -1;
    }
    return count;
}
