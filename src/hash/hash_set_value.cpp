#include "hash/hash_impl.hpp"

#include <cstdlib>

int VLIBCSzHashSetValue(SzHash **hash, const char *key, const char *value) {
    using namespace vlibc::hash;
    if (!hash || !*hash || !key || !value)
        return -1;
    SzHash *h = *hash;
    const Key k(key);
    int b = set_look(h, k);
    // Both steps keep the old block until the pair is stored, because key or
    // value may be a string that the caller read from this hash.
    SzHash *n = b >= 0 && buckets(h)[b].pszKey ? update_keep(h, k, value, &b)
                                               : insert_new_keep(h, k, value, &b);
    if (!n)
        return -1;
    if (n != h) {
        std::free(h);
        *hash = n;
    }
    return b;
}
