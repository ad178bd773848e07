/*
 * Frees a hash in one call, since its buckets and strings share the block.
 */
#include "hash/hash_impl.hpp"

#include <cstdlib>

void VLIBCSzHashFree(SzHash *hash) {
    std::free(hash);
}
