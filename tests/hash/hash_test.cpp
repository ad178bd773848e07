/*
 * Checks the string hash both through its functions and by reading the block they work on: a
 * header, the buckets, then a data area that holds the strings. A store may rebuild that block
 * elsewhere, so the tests pass the handle by address and read fields through it again after each
 * store. Exact bucket numbers and byte counts are expected, which pins down hashing, probing and
 * growth. Error tests plant a sentinel code first to see whether a call touched the error state.
 * The last part runs random operations beside a model of the buckets.
 */
#include <vexocore/error.h>
#include <vexocore/hash.h>
#include <vexocore/list.h>

#include "support/container_model.hpp"
#include "support/fault.hpp"
#include "support/test_support.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// The bytes in front of the first bucket. Together with the bucket count this gives the start of
// the data area and the size of a whole block.
constexpr std::size_t kHeader = offsetof(SzHash, rgBucket);

// The data area starts right behind the last bucket, so the result holds only until a rebuild
// changes the block or its bucket count.
char *data_start(SzHash *h) {
    return reinterpret_cast<char *>(h) + kHeader + sizeof(SzHashBucket) * h->nBucket;
}

// Owns one hash and frees whichever block the handle holds at the end. set passes the address of h
// because a store may replace the block; a pointer taken from the hash before a set may be stale
// after it.
struct Hash {
    SzHash *h;
    explicit Hash(int size = 0) : h(VLIBCSzHashAlloc(size)) {}
    ~Hash() { VLIBCSzHashFree(h); }
    SzHash **p() { return &h; }
    SzHash *operator->() { return h; }
    int set(const std::string &k, const std::string &v) {
        return VLIBCSzHashSetValue(&h, k.c_str(), v.c_str());
    }
    // Copies the value out, so the result outlives a later rebuild. An absent key gives nullopt,
    // which stays distinct from a stored empty string.
    std::optional<std::string> get(const std::string &k) const {
        const char *v = VLIBCSzHashGetValue(h, k.c_str());
        return v ? std::optional<std::string>(v) : std::nullopt;
    }
};

// Returns the keys in bucket order and checks on the way that the reported count equals nPair.
std::vector<std::string> enum_keys(const SzHash *h) {
    SzList *l = VLIBCSzListAlloc(0);
    EXPECT_EQ(VLIBCSzHashEnumKey(h, &l), h->nPair);
    std::vector<std::string> v;
    for (int i = 0; i < l->nItem; ++i)
        v.emplace_back(l->pszItem[i]);
    VLIBCSzListFree(l);
    return v;
}

// Two keys of the form kN that share their home bucket among n buckets.
std::pair<std::string, std::string> colliding(int n) {
    // Maps a home bucket to the first key seen there. With n buckets the search ends after n + 1
    // keys at the latest, since by then two must share one.
    std::map<unsigned, std::string> seen;
    for (int i = 0;; ++i) {
        std::string k = "k" + std::to_string(i);
        auto [it, fresh] = seen.emplace(VLIBCRadixHashCode(k.c_str(), n), k);
        if (!fresh)
            return {it->second, k};
    }
}

// A code the tests expect from no call, so finding it afterwards shows that the call left the
// error state alone.
void set_sentinel_error() {
    VLIBCErrSetEx(0x7700, "sentinel", 1);
}

// A key is summed in groups of four bytes, first byte highest, and the 32-bit sum is reduced by
// the bucket count. "a" counts as 0x61000000, which is 97 x 2^24. Divided by 31, 97 leaves 4 and
// 2^24 leaves 16; their product 64 leaves 2, the first value in the table. A null string or a
// count of zero gives 0xFFFFFFFF.
TEST(SzHashRadix, PublishedValuesAndBigEndianGroups) {
    const struct {
        const char *s;
        int n;
        unsigned want;
    } cases[] = {
        {"a", 31, 2},
        {"abc", 31, 29},
        {"abcd", 31, 5},
        {"abcde", 31, 9},
        {"a", 119, 97},
        {"", 31, 0},
        {"", 7, 0},
        {"\xFF\xFF\xFF\xFF", 31, 3},      // 0xFFFFFFFF: the bytes read unsigned
        {"\x80", 31, 2},                  // 0x80000000: a short group sits high
        {"\xFF\xFF\xFF\xFF\x01", 31, 15}, // the sum wraps: 0x00FFFFFF
        {"ab", 1000000007, 0x61620000u % 1000000007u},
        {nullptr, 31, 0xFFFFFFFFu},
        {"a", 0, 0xFFFFFFFFu},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VLIBCRadixHashCode(c.s, c.n), c.want) << (c.s ? c.s : "(null)") << " " << c.n;
}

TEST(SzHashAlloc, ThirtyOneBucketsAndAZeroedDataArea) {
    for (int asked : {0, -3, 511, 512, 2000}) {
        Hash hash(asked);
        ASSERT_NE(hash.h, nullptr);
        // Requests below 512 bytes, zero and negative ones included, are raised to 512; larger
        // ones are taken as they are.
        const int size = asked < 512 ? 512 : asked;
        EXPECT_EQ(hash->nBucket, 31);
        EXPECT_EQ(hash->cbData, size);
        EXPECT_EQ(hash->cbFree, size);
        EXPECT_EQ(hash->nPair, 0);
        EXPECT_EQ(hash->pNextFree, data_start(hash.h));
        for (int i = 0; i < 31; ++i)
            EXPECT_TRUE(!hash->rgBucket[i].pszKey && !hash->rgBucket[i].pszValue);
        EXPECT_EQ(std::string(data_start(hash.h), size), std::string(size, '\0'));
    }
}

TEST(SzHashSet, PairsAreStoredKeyThenValueUpward) {
    Hash hash;
    const int b = hash.set("key", "value");
    EXPECT_EQ(b, static_cast<int>(VLIBCRadixHashCode("key", 31)));
    EXPECT_EQ(hash->rgBucket[b].pszKey, data_start(hash.h));
    // "key" takes 4 bytes with its terminator, so the value starts at offset 4; "value" takes 6
    // more, which puts the next free byte at 10.
    EXPECT_EQ(hash->rgBucket[b].pszValue, data_start(hash.h) + 4);
    EXPECT_EQ(hash->pNextFree, data_start(hash.h) + 10);
    EXPECT_EQ(hash->cbFree, 512 - 10);
    EXPECT_EQ(hash->nPair, 1);
}

TEST(SzHashSet, ReplacingReusesShorterValuesInPlace) {
    Hash hash;
    const int b = hash.set("key", "long-value");
    const int free_before = hash->cbFree;
    char *where = hash->rgBucket[b].pszValue;
    EXPECT_EQ(hash.set("key", "short"), b);
    EXPECT_EQ(hash->nPair, 1);
    // The shorter value is written over the old one, and the bytes it no longer needs are not
    // given back to cbFree.
    EXPECT_EQ(hash->cbFree, free_before);
    EXPECT_EQ(hash->rgBucket[b].pszValue, where);
    EXPECT_EQ(hash.set("key", "a-much-longer-value"), b);
    // The longer value does not fit the old place and takes 20 new bytes, 19 characters and the
    // terminator. The key is not stored again.
    EXPECT_EQ(hash->cbFree, free_before - 20);
    EXPECT_EQ(hash.get("key"), "a-much-longer-value");
}

TEST(SzHashGrowth, TheTwentyFifthPairRebuildsWith119Buckets) {
    Hash hash;
    std::map<std::string, std::string> want;
    // A rebuild comes when less than a quarter of the buckets is free before a store. With 23
    // pairs 8 of 31 are free, 0.258, so the 24th pair still fits; with 24 only 7 are free, 0.226,
    // and the next store rebuilds to 4 x 31 - 5 = 119 buckets.
    for (int i = 0; i < 24; ++i) {
        want["k" + std::to_string(i)] = "v" + std::to_string(i);
        ASSERT_GE(hash.set("k" + std::to_string(i), "v" + std::to_string(i)), 0);
    }
    EXPECT_EQ(hash->nBucket, 31);
    SzHash *before = hash.h;
    const int used = hash->cbData - hash->cbFree;
    ASSERT_GE(hash.set("k24", "v24"), 0);
    want["k24"] = "v24";
    EXPECT_NE(hash.h, before);
    EXPECT_EQ(hash->nBucket, 119);
    EXPECT_EQ(hash->cbData, 512) << "the data area had the room";
    // "k24" and "v24" take 4 bytes each.
    EXPECT_EQ(hash->cbFree, 512 - used - 8);
    EXPECT_EQ(hash->nPair, 25);
    for (const auto &[k, v] : want)
        EXPECT_EQ(hash.get(k), v) << k;
    // The bucket counts run 31, 119, 471, 1879.
    for (int i = 25; hash->nBucket == 119 || hash->nBucket == 471; ++i)
        ASSERT_GE(hash.set("k" + std::to_string(i), "v"), 0);
    EXPECT_EQ(hash->nBucket, 1879);
    // With 353 pairs 118 of 471 buckets are free, 0.2505, and one more pair fits; with 354 only
    // 117 are free, 0.248, so the 355th causes the rebuild.
    EXPECT_EQ(hash->nPair, 355) << "354 pairs fit in 471 buckets";
}

TEST(SzHashGrowth, AFullDataAreaGrowsByTheFreeBucketsAtTheAveragePairSize) {
    Hash hash;
    // The key takes 2 bytes and the value 506, together 508 of the 512.
    ASSERT_GE(hash.set("k", std::string(505, 'v')), 0); // leaves 4 bytes
    ASSERT_EQ(hash->cbFree, 4);
    SzHash *before = hash.h;
    ASSERT_GE(hash.set("a", "b"), 0); // needs exactly 4
    EXPECT_NE(hash.h, before) << "rebuilt before the pair is stored";
    EXPECT_EQ(hash->nBucket, 31);
    // The old 512 bytes, then 30 free buckets at 512 bytes each, then the 4 bytes needed: 15876.
    // The average is the whole data area divided by the one pair, not the 508 bytes in use.
    EXPECT_EQ(hash->cbData, 512 + 30 * 512 + 4);
    EXPECT_EQ(hash->cbFree, hash->cbData - 508 - 4);

    Hash roomy;
    ASSERT_GE(roomy.set("k", std::string(504, 'v')), 0); // leaves 5 bytes
    before = roomy.h;
    // Five bytes are free and four are needed. The one to spare is what avoids the rebuild,
    // because a store wants more room than it uses.
    ASSERT_GE(roomy.set("a", "b"), 0);
    EXPECT_EQ(roomy.h, before);
    EXPECT_EQ(roomy->cbFree, 1);

    // An empty hash averages by the bytes needed; a longer value grows too.
    Hash big;
    const std::string huge(1000, 'h');
    ASSERT_GE(big.set("x", huge), 0);
    // The pair needs 2 + 1001 = 1003 bytes, and all 31 buckets are free.
    EXPECT_EQ(big->cbData, 512 + 31 * 1003 + 1003);
    EXPECT_EQ(big.get("x"), huge);
}

TEST(SzHashRemove, LeavesADeletedBucketThatProbesPassOver) {
    // With 31 buckets these are k7 and k10, both at home in bucket 24. A therefore goes to 24, B
    // to 25, and A to 26 when it is stored again.
    auto [a, b] = colliding(31);
    Hash hash;
    const int ba = hash.set(a, "A");
    const int bb = hash.set(b, "B");
    EXPECT_EQ(bb, (ba + 1) % 31) << "the next free bucket after the home bucket";
    const int free_before = hash->cbFree;
    char *value = VLIBCSzHashRemoveKey(hash.h, a.c_str());
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "A");
    EXPECT_EQ(hash->rgBucket[ba].pszKey, nullptr);
    // A null key with a value still set marks a deleted bucket; an empty one has both null. A
    // lookup stops at an empty bucket, so clearing the value here would make B unreachable.
    EXPECT_EQ(hash->rgBucket[ba].pszValue, value) << "deleted, not empty";
    EXPECT_EQ(hash->nPair, 1);
    EXPECT_EQ(hash->cbFree, free_before);
    EXPECT_EQ(hash.get(a), std::nullopt);
    EXPECT_EQ(hash.get(b), "B") << "found past the deleted bucket";
    EXPECT_EQ(VLIBCSzHashRemoveKey(hash.h, a.c_str()), nullptr);

    // Stored again, A skips its deleted home bucket.
    const int again = hash.set(a, "A2");
    EXPECT_EQ(again, (ba + 2) % 31);
    EXPECT_EQ(enum_keys(hash.h), (std::vector<std::string>{b, a}));
}

TEST(SzHashRemoveAll, DeletesEveryPairAndReusesTheDataArea) {
    Hash hash;
    for (int i = 0; i < 10; ++i)
        hash.set("k" + std::to_string(i), "v");
    SzHash *before = hash.h;
    VLIBCHashRemoveAll(hash.h);
    EXPECT_EQ(hash.h, before);
    EXPECT_EQ(hash->nPair, 0);
    EXPECT_EQ(hash->cbFree, hash->cbData);
    EXPECT_EQ(hash->pNextFree, data_start(hash.h));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(hash.get("k" + std::to_string(i)), std::nullopt);
    int deleted = 0;
    // Emptying the hash turns live buckets into deleted ones. Only the data area starts afresh, so
    // the next pair overwrites the old strings from the beginning.
    for (int i = 0; i < hash->nBucket; ++i)
        deleted += !hash->rgBucket[i].pszKey && hash->rgBucket[i].pszValue;
    EXPECT_EQ(deleted, 10);
    const int b = hash.set("new", "pair");
    EXPECT_EQ(hash->rgBucket[b].pszKey, data_start(hash.h));
    VLIBCHashRemoveAll(nullptr);
}

TEST(SzHashEnumKey, CountsAndPushesInBucketOrder) {
    Hash hash;
    set_sentinel_error();
    // Without a list the call only counts.
    EXPECT_EQ(VLIBCSzHashEnumKey(hash.h, nullptr), 0);
    for (const char *k : {"abcd", "a", "abcde", "abc"}) // buckets 5, 2, 9, 29
        hash.set(k, "v");
    EXPECT_EQ(VLIBCSzHashEnumKey(hash.h, nullptr), 4);
    SzList *l = VLIBCSzListAlloc(0);
    ASSERT_EQ(VLIBCSzListPush(&l, "already"), 0);
    EXPECT_EQ(VLIBCSzHashEnumKey(hash.h, &l), 4);
    ASSERT_EQ(l->nItem, 5);
    EXPECT_STREQ(l->pszItem[1], "a");
    EXPECT_STREQ(l->pszItem[2], "abcd");
    EXPECT_STREQ(l->pszItem[3], "abcde");
    EXPECT_STREQ(l->pszItem[4], "abc");
    VLIBCSzListFree(l);
    EXPECT_EQ(VLIBCErrGet(), 0x7700);

    SzList *none = nullptr;
    // The handle is valid but holds no list. Unlike the calls above, this one does set the error,
    // through the failed push.
    EXPECT_EQ(VLIBCSzHashEnumKey(hash.h, &none), -1) << "the push fails";
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

// The enumeration order is the bucket order, which stored hashes and callers
// see: the same inserts give the same order on every byte order and word
// size (the order below is committed, not computed).  The keys have every
// length modulo 4 and bytes above 0x7F (char is signed on x86, unsigned on
// s390x); removals leave deleted buckets that later probes pass over, and
// the hash grows twice on the way.
TEST(SzHashEnumKey, BucketOrderIsTheSameOnEveryTarget) {
    // 7919 and 1000 share no factor, so the number alone keeps the keys distinct for i below 1000.
    // The suffix byte would wrap to zero at i = 128, but the suffix is empty there, so no key is
    // cut short by a NUL.
    auto key = [](int i) {
        return "key" + std::to_string(i * 7919 % 1000) + std::string(i % 4, char(0x80 + i));
    };
    Hash hash;
    std::map<std::string, int> index;
    for (int i = 0; i < 40; ++i) {
        ASSERT_GE(hash.set(key(i), "v"), 0);
        index[key(i)] = i;
        // Removes the keys of i = 3, 10, 17, 24 and 31, which is why these five numbers are absent
        // from the order below and it has 125 entries.
        if (i % 7 == 6) {
            ASSERT_NE(VLIBCSzHashRemoveKey(hash.h, key(i - 3).c_str()), nullptr);
        }
    }
    for (int i = 40; i < 130; ++i) {
        ASSERT_GE(hash.set(key(i), "v"), 0);
        index[key(i)] = i;
    }
    EXPECT_EQ(hash->nBucket, 471);
    std::vector<int> order;
    // at() throws for a key that was never inserted, so a damaged key cannot pass as a number.
    for (const std::string &k : enum_keys(hash.h))
        order.push_back(index.at(k));
    EXPECT_EQ(
        order,
        (std::vector<int>{
            11,  35,  74,  52, 19,  12,  40,  66,  9,   128, 28,  29,  116, 16,  127, 86,  84,  93,
            18,  72,  69,  42, 95,  60,  113, 106, 119, 73,  48,  79,  38,  103, 62,  123, 5,   49,
            104, 4,   58,  87, 129, 25,  82,  71,  92,  61,  45,  1,   80,  89,  14,  36,  55,  109,
            65,  85,  102, 39, 34,  126, 63,  23,  124, 47,  122, 112, 7,   98,  54,  21,  100, 78,
            68,  111, 15,  41, 56,  105, 44,  6,   81,  30,  32,  125, 107, 101, 118, 0,   88,  50,
            91,  115, 76,  75, 99,  64,  70,  59,  57,  13,  83,  94,  120, 20,  2,   37,  33,  43,
            26,  77,  121, 67, 108, 8,   90,  97,  53,  22,  27,  96,  110, 114, 51,  46,  117}));
}

TEST(SzHashArguments, NullsGiveFailureValuesAndOnlyPairNumSetsAnError) {
    Hash hash;
    hash.set("k", "v");
    SzHash *null_hash = nullptr;
    // Calls that report failure by their result alone. Pointer results are reduced to 1 or 0 so
    // that one table can hold them all.
    const struct {
        const char *what;
        std::function<long()> call;
        long result;
    } quiet[] = {
        {"set null handle", [&] { return long{VLIBCSzHashSetValue(nullptr, "k", "v")}; }, -1},
        {"set null hash", [&] { return long{VLIBCSzHashSetValue(&null_hash, "k", "v")}; }, -1},
        {"set null key", [&] { return long{VLIBCSzHashSetValue(hash.p(), nullptr, "v")}; }, -1},
        {"set null value", [&] { return long{VLIBCSzHashSetValue(hash.p(), "k", nullptr)}; }, -1},
        {"get null hash", [&] { return VLIBCSzHashGetValue(nullptr, "k") ? 1L : 0L; }, 0},
        {"get null key", [&] { return VLIBCSzHashGetValue(hash.h, nullptr) ? 1L : 0L; }, 0},
        {"get absent", [&] { return VLIBCSzHashGetValue(hash.h, "zz") ? 1L : 0L; }, 0},
        {"remove null hash", [&] { return VLIBCSzHashRemoveKey(nullptr, "k") ? 1L : 0L; }, 0},
        {"remove null key", [&] { return VLIBCSzHashRemoveKey(hash.h, nullptr) ? 1L : 0L; }, 0},
        {"enum null hash", [&] { return long{VLIBCSzHashEnumKey(nullptr, nullptr)}; }, -1},
        {"length null hash", [&] { return long{VLIBCSzHashGetLength(nullptr)}; }, -1},
        {"look up null key", [&] { return long{VLIBCGetLookDict(hash.h, nullptr)}; }, -1},
        {"place null key", [&] { return long{VLIBCSetLookDict(hash.h, nullptr)}; }, -1},
    };
    for (const auto &c : quiet) {
        set_sentinel_error();
        EXPECT_EQ(c.call(), c.result) << c.what;
        EXPECT_EQ(VLIBCErrGet(), 0x7700) << c.what;
    }
    EXPECT_EQ(hash.get("k"), "v");
    EXPECT_EQ(VLIBCSzHashGetLength(hash.h), 1);
    EXPECT_EQ(VLIBCSzHashPairNum(hash.h), 1);
    set_sentinel_error();
    EXPECT_EQ(VLIBCSzHashPairNum(nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_STREQ(VLIBCErrorGetFile(), "hash_pair_num");
}

// The growth steps refuse a place that is no bucket, and a rebuild that
// would leave fewer than one bucket, with ERR_BAD_PARAMETERS.
TEST(SzHashGrowth, NoBucketIsABadParameter) {
    Hash hash;
    // A bucket of -1 is what a failed search gives. The insert must refuse it before it takes any
    // data bytes, as the unchanged cbFree shows.
    int bucket = -1;
    set_sentinel_error();
    EXPECT_EQ(VLIBCInsertNewPair(hash.h, "k", "v", &bucket), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(hash->nPair, 0);
    EXPECT_EQ(hash->cbFree, 512);

    SzHash *one = VLIBCIHashAllocator(1, 64);
    ASSERT_NE(one, nullptr);
    // Every key is at home in the only bucket, 0. That leaves no bucket free, so the second store
    // wants to grow and arrives at 4 x 1 - 5 = -1 buckets.
    ASSERT_EQ(VLIBCSzHashSetValue(&one, "a", "1"), 0);
    set_sentinel_error();
    EXPECT_EQ(VLIBCSzHashSetValue(&one, "b", "2"), -1) << "4 x 1 - 5 buckets";
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_STREQ(VLIBCSzHashGetValue(one, "a"), "1");
    VLIBCSzHashFree(one);
}

TEST(SzHashAliasing, KeysAndValuesReadFromTheHashMayBeStoredAcrossRebuilds) {
    Hash hash;
    hash.set("seed", std::string(300, 's'));
    // Every call may rebuild the hash and free the block its arguments lie in.
    for (int i = 0; i < 60; ++i) {
        const std::string k = "copy" + std::to_string(i);
        // The value argument points into the very block that this call may replace, so the store
        // has to copy it before the old block goes away.
        ASSERT_GE(VLIBCSzHashSetValue(hash.p(), k.c_str(), VLIBCSzHashGetValue(hash.h, "seed")), 0);
    }
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(hash.get("copy" + std::to_string(i)), std::string(300, 's'));
    // A key taken from a bucket, given a longer value.
    const int b = VLIBCGetLookDict(hash.h, "copy7");
    ASSERT_GE(
        VLIBCSzHashSetValue(hash.p(), hash->rgBucket[b].pszKey, std::string(5000, 'L').c_str()), 0);
    EXPECT_EQ(hash.get("copy7"), std::string(5000, 'L'));
}

TEST(SzHashReliability, FailedRebuildLeavesTheHashIntact) {
    Hash hash;
    for (int i = 0; i < 24; ++i)
        hash.set("k" + std::to_string(i), "v" + std::to_string(i));
    SzHash *before = hash.h;
    // A byte copy of the whole block: header, 31 buckets and 512 data bytes. It is compared at the
    // same address later, so changed bucket pointers would show as well.
    const std::string old(reinterpret_cast<char *>(hash.h),
                          kHeader + 31 * sizeof(SzHashBucket) + 512);
    {
        // Makes the next allocation fail for as long as the scope lasts. fired() confirms that the
        // store really tried to allocate and was not refused for another reason.
        vexotest::FailAlloc fail(1);
        set_sentinel_error();
        EXPECT_EQ(hash.set("k24", "v24"), -1);
        EXPECT_TRUE(fail.fired());
    }
    EXPECT_EQ(VLIBCErrGet(), ERR_OUT_OF_MEMORY);
    EXPECT_STREQ(VLIBCErrorGetFile(), "hash_allocator");
    EXPECT_EQ(hash.h, before);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(hash.h), old.size()), old)
        << "not a byte changed";
    EXPECT_EQ(hash.get("k24"), std::nullopt);

    // The same for a value that outgrows the data area.
    const std::string longer(600, 'x');
    {
        vexotest::FailAlloc fail(1);
        EXPECT_EQ(VLIBCSzHashSetValue(hash.p(), "k3", longer.c_str()), -1);
    }
    EXPECT_EQ(hash.get("k3"), "v3");
    {
        vexotest::FailAlloc fail(1);
        EXPECT_EQ(VLIBCSzHashAlloc(0), nullptr);
    }
    EXPECT_EQ(VLIBCErrGet(), ERR_OUT_OF_MEMORY);
    // The same store succeeds once memory is available, so the failure left nothing that blocks a
    // retry.
    ASSERT_GE(hash.set("k24", "v24"), 0);
    EXPECT_EQ(hash->nBucket, 119);
}

// ---- model-based random sequences -------------------------------------------

void run_model(unsigned seed, int steps, int key_space) {
    // The seed and step in the failure message locate a failing operation. The model methods
    // return an empty string while library and model agree, and otherwise a text that says what
    // differs.
    std::mt19937 rng(seed);
    Hash hash;
    vexotest::model::HashModel m(hash.h);
    for (int step = 0; step < steps; ++step) {
        const std::string k = (rng() % 2 ? "key_" : "share") + std::to_string(rng() % key_space);
        // Two values in three are shorter than 12 bytes and the rest shorter than 200, so
        // replacements meet both old values that are long enough and ones that are too short.
        std::string v(rng() % 3 ? rng() % 12 : rng() % 200, 'v');
        std::string fault;
        switch (rng() % 10) {
        case 0:
        case 1:
        case 2:
        case 3:
            fault = m.set(hash.p(), k, v);
            break;
        case 4:
        case 5:
            fault = m.get(hash.h, k);
            break;
        case 6:
        case 7:
            fault = m.remove(hash.h, k);
            break;
        case 8:
            fault = m.enum_keys(hash.h);
            break;
        case 9:
            // Emptying happens in about one step of a hundred; more often would keep the hash from
            // filling up.
            if (rng() % 10 == 0)
                m.remove_all(hash.h);
            break;
        }
        // The full comparison runs only when the operation itself agreed, so the first difference
        // is the one reported.
        if (fault.empty())
            fault = m.check(hash.h);
        ASSERT_EQ(fault, "") << "seed " << seed << " step " << step;
    }
}

TEST(SzHashReliability, RandomOperationsMatchASimulationOfTheBuckets) {
    run_model(1, 4000, 40);   // stays small: many deletions and reuses
    run_model(2, 4000, 400);  // grows through several rebuilds
    run_model(3, 2000, 5000); // mostly fresh keys
}

} // namespace
