/*
 * Returns a key's live bucket, or -1 when there is none or an argument is null.
 */
#include "hash/hash_impl.hpp"

int VLIBCGetLookDict(const SzHash *hash, const char *key) {
    if (!hash || !key)
        return -1;
    return vlibc::hash::get_look(hash, vlibc::hash::Key(key));
}
