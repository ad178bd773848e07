/*
 * Gives a string's home bucket among nBucket, or 0xFFFFFFFF for a null string or zero buckets.
 */
#include "hash/hash_impl.hpp"

unsigned int VLIBCRadixHashCode(const char *string, int nBucket) {
    if (!string || nBucket == 0)
        return 0xFFFFFFFFu;
    return vlibc::hash::radix_sum(string, std::strlen(string)) % static_cast<unsigned int>(nBucket);
}
