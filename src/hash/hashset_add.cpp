#include "hash/hashset_impl.hpp"

#include <climits>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace vlibc;

// A copy of s with nBucket buckets and a data area of size bytes, its live
// keys stored in bucket order; s itself is left as it is.
SzHashSet *rebuild(const SzHashSet *s, std::int64_t nBucket, std::int64_t size) noexcept {
    if (nBucket > INT_MAX || size > INT_MAX) {
        VLIBC_ERR_AS(ERR_OUT_OF_MEMORY, hashset::kAllocatorSource);
        return nullptr;
    }
    SzHashSet *n = VLIBCSzHashSetAllocator(static_cast<int>(nBucket), static_cast<int>(size));
    if (!n)
        return nullptr;
    const SzHashBucket *b = hash::buckets(s);
    for (int i = 0; i < s->nBucket; ++i) {
        if (!b[i].pszKey)
            continue;
        const hash::Key k(b[i].pszKey);
        hashset::store_key(n, k.s, k.len, hash::set_look(n, k));
    }
    return n;
}

// s, or a rebuilt copy with room for one more key of needed bytes; null
// with the error set when the rebuild cannot be made.
SzHashSet *make_room(SzHashSet *s, std::int64_t needed) noexcept {
    // Single precision, as the bucket order of every set depends on it.
    const bool grow =
        static_cast<float>(s->nBucket - s->nPair) / static_cast<float>(s->nBucket) < 0.25f;
    if (!grow && s->cbFree > needed)
        return s;
    const std::int64_t nBucket = grow ? std::int64_t{s->nBucket} * 4 - 5 : s->nBucket;
    const std::int64_t avg =
        s->nPair == 0 ? needed
                      : static_cast<std::int64_t>(static_cast<float>(s->cbData - s->cbFree) /
                                                  static_cast<float>(s->nPair));
    const std::int64_t size = std::max(nBucket * avg + needed, std::int64_t{s->cbData});
    return rebuild(s, nBucket, size);
}

} // namespace

int VLIBCSzHashSetLookDict(const SzHashSet *set, const char *key) {
    if (!set || !key)
        return -1;
    return hash::set_look(set, hash::Key(key));
}

int VLIBCSzHashSetContains(const SzHashSet *set, const char *key) {
    if (!set || !key)
        return 0;
    const int b = hash::get_look(set, hash::Key(key));
    return b >= 0 ? 1 : 0;
}

int VLIBCSzHashSetAdd(SzHashSet **set, const char *key) {
    if (!set || !*set || !key) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    const hash::Key k(key);
    SzHashSet *s = make_room(*set, static_cast<std::int64_t>(k.len) + 1);
    if (!s)
        return -1;
    // The old block is freed only once the key, which may lie in it, is in.
    const int b = hash::set_look(s, k);
    if (b < 0) {
        // Only a set of fewer than four buckets can be left without a place.
        if (s != *set)
            VLIBCSzHashSetFree(s);
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    if (!hash::buckets(s)[b].pszKey)
        hashset::store_key(s, k.s, k.len, b);
    if (s != *set) {
        VLIBCSzHashSetFree(*set);
        *set = s;
    }
    return 0;
}
