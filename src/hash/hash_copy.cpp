/*
 * Inserts the live pairs of one hash into another in bucket order; the target must already have
 * buckets and data room for them.
 */
#include "hash/hash_impl.hpp"

int VLIBCCopyHash(const SzHash *from, SzHash *to) {
    using namespace vlibc::hash;
    const SzHashBucket *b = buckets(from);
    for (int i = 0; i < from->nBucket; ++i) {
        if (!b[i].pszKey)
            continue;
        const Key k(b[i].pszKey);
        insert_pair(to, k.s, k.len, b[i].pszValue, value_length(b[i].pszValue), set_look(to, k));
    }
    return 0;
}
