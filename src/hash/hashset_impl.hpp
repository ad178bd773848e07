// Private helpers of the string hash set.  A set is an SzHash block whose
// live and deleted buckets hold the marker 1 in place of a value, so the
// hash's walks (which test pszValue only against null) serve it unchanged;
// storing and rebuilding are the set's own, since a marker is no string.
#pragma once

#include "hash/hash_impl.hpp"
#include "internal/vlibc.hpp"

namespace vlibc::hashset {

// Where a failed rebuild is reported from, whichever function grew the set.
inline constexpr const char *kAllocatorSource = "hashset_allocator";

// Stores a copy of the key at bucket i; the caller has made the room.
inline void store_key(SzHashSet *s, const char *key, std::size_t len, int i) noexcept {
    SzHashBucket &b = hash::buckets(s)[i];
    std::memmove(s->pNextFree, key, len + 1);
    b.pszKey = s->pNextFree;
    b.pszValue = hash::set_marker();
    s->pNextFree += len + 1;
    s->cbFree -= static_cast<int>(len + 1);
    ++s->nPair;
}

} // namespace vlibc::hashset
