/*
 * Allocates and frees string sets, which use the hash's block layout; VLIBCSzHashSetAlloc() gives
 * 31 buckets and at least 512 data bytes.
 */
#include "hash/hashset_impl.hpp"

#include <cstdlib>

SzHashSet *VLIBCSzHashSetAllocator(int nBucket, int size) {
    return vlibc::hash::allocate(nBucket, size, VLIBC_SOURCE);
}

SzHashSet *VLIBCSzHashSetAlloc(int size) {
    return VLIBCSzHashSetAllocator(31, size < 512 ? 512 : size);
}

void VLIBCSzHashSetFree(SzHashSet *set) {
    std::free(set);
}
