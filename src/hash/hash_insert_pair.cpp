/*
 * Stores a pair at the given bucket; the caller must have found the bucket and made the room.
 */
#include "hash/hash_impl.hpp"

int VLIBCInsertPair(SzHash *hash, const char *key, const char *value, int bucket) {
    vlibc::hash::insert_pair(hash, key, std::strlen(key), value, vlibc::hash::value_length(value),
                             bucket);
    return 0;
}
