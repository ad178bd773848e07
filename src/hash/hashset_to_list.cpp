/*
 * Pushes a set's live keys onto an existing list in bucket order; a failed push ends the walk with
 * -1.
 */
#include "hash/hashset_impl.hpp"

int VLIBCSzHashSetToList(const SzHashSet *set, SzList **list) {
    if (!set || !list || !*list) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    const SzHashBucket *b = vlibc::hash::buckets(set);
    // The nPair test spares an empty set the walk over its buckets.
    for (int i = 0; i < set->nBucket && set->nPair > 0; ++i)
        if (b[i].pszKey && VLIBCSzListPush(list, b[i].pszKey) < 0)
            return -1;
    return 0;
}
