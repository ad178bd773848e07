/*
 * Returns the live pair count, or -1 for a null hash.
 */
#include "hash/hash_impl.hpp"

int VLIBCSzHashGetLength(const SzHash *hash) {
    return hash ? hash->nPair : -1;
}
