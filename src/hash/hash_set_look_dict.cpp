/*
 * Returns a key's live bucket or the place for a new one, or -1.
 */
#include "hash/hash_impl.hpp"

int VLIBCSetLookDict(const SzHash *hash, const char *key) {
    if (!hash || !key)
        return -1;
    return vlibc::hash::set_look(hash, vlibc::hash::Key(key));
}
