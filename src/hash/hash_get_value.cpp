/*
 * Returns a key's value as a pointer into the hash's block, valid only while that block lives.
 */
#include "hash/hash_impl.hpp"

char *VLIBCSzHashGetValue(const SzHash *hash, const char *key) {
    if (!hash || !key)
        return nullptr;
    const int i = vlibc::hash::get_look(hash, vlibc::hash::Key(key));
    return i < 0 ? nullptr : vlibc::hash::buckets(hash)[i].pszValue;
}
