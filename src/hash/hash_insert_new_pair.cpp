#include "hash/hash_impl.hpp"

#include "internal/vlibc.hpp"

#include <climits>
#include <cstdint>
#include <cstdlib>

namespace vlibc::hash {
namespace {

bool overlaps(const char *s, std::size_t len, const char *area, std::int64_t area_len) {
    const auto a = reinterpret_cast<std::uintptr_t>(area);
    const auto p = reinterpret_cast<std::uintptr_t>(s);
    return p < a + static_cast<std::uintptr_t>(area_len) && a <= p + len;
}

} // namespace

SzHash *insert_new_keep(SzHash *h, const Key &key, const char *value, int *bucket) noexcept {
    const std::size_t vlen = std::strlen(value);
    const std::int64_t needed = static_cast<std::int64_t>(key.len + vlen) + 2;
    if (needed > INT_MAX) {
        VLIBC_ERR_AS(ERR_OUT_OF_MEMORY, vlibc::hash::kAllocatorSource);
        return nullptr;
    }
    SzHash *n = check_space_keep(h, needed);
    if (!n)
        return nullptr;
    if (n != h)
        *bucket = set_look(n, key);
    // Only a hash of fewer than four buckets can be left without a place.
    if (*bucket < 0 || *bucket >= n->nBucket) {
        if (n != h)
            VLIBCSzHashFree(n);
        VLIBC_ERR_AS(ERR_BAD_PARAMETERS, vlibc::hash::kAllocatorSource);
        return nullptr;
    }
    // A key or value that the caller read from this hash may lie in the
    // bytes the pair is about to be stored in (a value handed out before
    // VLIBCHashRemoveAll, which keeps it readable): it is staged first.
    const char *k = key.s;
    UniqueMalloc<char> staged;
    if (n == h && (overlaps(k, key.len, n->pNextFree, needed) ||
                   overlaps(value, vlen, n->pNextFree, needed))) {
        staged.reset(static_cast<char *>(std::malloc(static_cast<std::size_t>(needed))));
        if (!staged) {
            VLIBC_ERR_AS(ERR_OUT_OF_MEMORY, "hash_allocator");
            return nullptr;
        }
        std::memcpy(staged.get(), k, key.len + 1);
        std::memcpy(staged.get() + key.len + 1, value, vlen + 1);
        k = staged.get();
        value = staged.get() + key.len + 1;
    }
    insert_pair(n, k, key.len, value, vlen, *bucket);
    return n;
}

} // namespace vlibc::hash

SzHash *VLIBCInsertNewPair(SzHash *hash, const char *key, const char *value, int *bucket) {
    SzHash *n = vlibc::hash::insert_new_keep(hash, vlibc::hash::Key(key), value, bucket);
    if (n && n != hash)
        VLIBCSzHashFree(hash);
    return n;
}
