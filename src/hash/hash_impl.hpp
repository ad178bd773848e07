// Private helpers of the string-hash family.  The lookups and the hash
// function are inline because every set and get runs them; the exported
// functions of the family are thin wrappers over these.
#pragma once

#include <vexocore/hash.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vlibc::hash {

// Failures of the growth and insertion steps are reported as the allocator's
// (hash_allocator.cpp), whichever exported function ran them.
inline constexpr char kAllocatorSource[] = "hash_allocator";

inline constexpr std::size_t kHeader = offsetof(SzHash, rgBucket);

// The value of every live and deleted bucket of a string set (SzHashSet):
// not a string, and never read as one.
inline char *set_marker() noexcept {
    return reinterpret_cast<char *>(std::uintptr_t{1});
}
inline bool is_set_marker(const char *value) noexcept {
    return value == set_marker();
}

inline SzHashBucket *buckets(SzHash *h) noexcept {
    return reinterpret_cast<SzHashBucket *>(reinterpret_cast<char *>(h) + kHeader);
}
inline const SzHashBucket *buckets(const SzHash *h) noexcept {
    return reinterpret_cast<const SzHashBucket *>(reinterpret_cast<const char *>(h) + kHeader);
}
inline char *data_start(SzHash *h) noexcept {
    return reinterpret_cast<char *>(buckets(h) + h->nBucket);
}
inline std::uint32_t load_be32(const char *p) noexcept {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap32(v);
    return v;
}

// The sum of the string's big-endian 4-byte groups (the last one padded at
// its low end), before the modulo; n is the string's length.
inline std::uint32_t radix_sum(const char *s, std::size_t n) noexcept {
    std::uint32_t sum = 0;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4)
        sum += load_be32(s + i);
    std::uint32_t tail = 0;
    switch (n - i) {
    case 3:
        tail |= std::uint32_t{static_cast<unsigned char>(s[i + 2])} << 8;
        [[fallthrough]];
    case 2:
        tail |= std::uint32_t{static_cast<unsigned char>(s[i + 1])} << 16;
        [[fallthrough]];
    case 1:
        tail |= std::uint32_t{static_cast<unsigned char>(s[i])} << 24;
        break;
    default:
        break;
    }
    return sum + tail;
}

// A key with its length and hash sum, computed once per call.
struct Key {
    const char *s;
    std::size_t len;
    std::uint32_t sum;
    explicit Key(const char *k) noexcept : s(k), len(std::strlen(k)), sum(radix_sum(k, len)) {}
    int home(const SzHash *h) const noexcept {
        return static_cast<int>(sum % static_cast<std::uint32_t>(h->nBucket));
    }
};

// Whether the stored key equals k.  Keys met on a probe run usually share
// their first bytes ("key_1", "key_2", ...), so the byte just past k's
// length and k's last byte are tested before the whole key; both lie in the
// block (every stored key is followed by at least its value) when stored is
// more than k.len bytes before end, the end of the data area.
inline bool same(const char *stored, const Key &k, const char *end) noexcept {
    if (stored[0] != k.s[0])
        return false;
    if (k.len == 0)
        return true;
    if (end - stored <= static_cast<std::ptrdiff_t>(k.len))
        return std::strcmp(stored, k.s) == 0;
    return stored[k.len] == '\0' && stored[k.len - 1] == k.s[k.len - 1] &&
           std::memcmp(stored, k.s, k.len) == 0;
}

inline const char *data_end(const SzHash *h) noexcept {
    return reinterpret_cast<const char *>(buckets(h) + h->nBucket) + h->cbData;
}

// Long probe runs read one key string per bucket from all over the data
// area; once a run gets long, the keys a few buckets ahead start loading
// early.  (Prefetching a null key is harmless.)
inline constexpr int kAhead = 16;
inline void prefetch_ahead(const SzHashBucket *b, int i, int n, int probes) noexcept {
    if (probes >= 2) {
        const int j = i + kAhead < n ? i + kAhead : (i + kAhead) % n;
        __builtin_prefetch(b[j].pszKey);
    }
}

// The live bucket holding the key, or -1.
inline int get_look(const SzHash *h, const Key &k) noexcept {
    const SzHashBucket *b = buckets(h);
    const int n = h->nBucket;
    const int home = k.home(h);
    const char *end = data_end(h);
    int i = home, probes = 0;
    do {
        prefetch_ahead(b, i, n, probes++);
        if (b[i].pszKey) {
            if (same(b[i].pszKey, k, end))
                return i;
        } else if (!b[i].pszValue) {
            return -1;
        }
        if (++i == n)
            i = 0;
    } while (i != home);
    return -1;
}

// The live bucket holding the key, else where it goes: an empty home bucket,
// or else the first bucket without a key after the home bucket, up to the
// first empty one (a deleted home bucket is never reused for a new key), or
// -1.
inline int set_look(const SzHash *h, const Key &k) noexcept {
    const SzHashBucket *b = buckets(h);
    const int n = h->nBucket;
    const int home = k.home(h);
    const char *end = data_end(h);
    if (b[home].pszKey ? same(b[home].pszKey, k, end) : !b[home].pszValue)
        return home;
    int remembered = -1, probes = 1;
    int i = home + 1 == n ? 0 : home + 1;
    for (; i != home; i = i + 1 == n ? 0 : i + 1) {
        prefetch_ahead(b, i, n, probes++);
        if (b[i].pszKey) {
            if (same(b[i].pszKey, k, end))
                return i;
            continue;
        }
        if (remembered < 0)
            remembered = i;
        if (!b[i].pszValue)
            return remembered;
    }
    return remembered;
}

// Stores the pair at bucket i; the caller has made the room.
inline void insert_pair(SzHash *h, const char *key, std::size_t klen, const char *value,
                        std::size_t vlen, int i) noexcept {
    SzHashBucket &b = buckets(h)[i];
    std::memmove(h->pNextFree, key, klen + 1);
    b.pszKey = h->pNextFree;
    h->pNextFree += klen + 1;
    ++h->nPair;
    // A set's marker is kept as it is; it takes no room.
    if (is_set_marker(value)) {
        b.pszValue = set_marker();
        h->cbFree -= static_cast<int>(klen + 1);
        return;
    }
    std::memmove(h->pNextFree, value, vlen + 1);
    b.pszValue = h->pNextFree;
    h->pNextFree += vlen + 1;
    h->cbFree -= static_cast<int>(klen + 1 + vlen + 1);
}

// The length of a stored value; a set's marker has none.
inline std::size_t value_length(const char *value) noexcept {
    return is_set_marker(value) ? 0 : std::strlen(value);
}

// A new zero-filled block of nBucket buckets and a data area of size bytes,
// or null with the error reported as coming from source.
SzHash *allocate(int nBucket, int size, const char *source) noexcept;

// The steps below return h, a rebuilt hash (h then kept: the caller frees it
// once the key and value it was given, which may lie in h, are stored), or
// null with the error set.
SzHash *resize_keep(const SzHash *h, int nBucket, int size) noexcept;
SzHash *check_space_keep(const SzHash *h, std::int64_t needed) noexcept;
SzHash *insert_new_keep(SzHash *h, const Key &key, const char *value, int *bucket) noexcept;
SzHash *update_keep(SzHash *h, const Key &key, const char *value, int *bucket) noexcept;

} // namespace vlibc::hash
