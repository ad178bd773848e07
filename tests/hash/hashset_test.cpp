/*
 * Checks the string set, which shares the hash's buckets and hash code but stores only keys and
 * puts a fixed marker where a value would be. The fixed cases read bucket fields and byte counts
 * directly to pin down growth, deletion and list order. The random part runs each operation on the
 * library's set, on a simulation of its buckets and on a std::set. After every step the three must
 * agree, bucket by bucket for the simulation and in size for the std::set.
 */
#include <vexocore/error.h>
#include <vexocore/hash.h>
#include <vexocore/list.h>

#include "support/fault.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// The address 1 stands in the value field of a live or deleted bucket. It is not a string and may
// only be compared, never read through.
const char *const kMarker = reinterpret_cast<const char *>(std::uintptr_t{1});

// Owns the set through its handle, which add may point at a new block. has accepts only an exact 1
// as yes.
struct Set {
    SzHashSet *s;
    explicit Set(int size = 0) : s(VLIBCSzHashSetAlloc(size)) {}
    ~Set() { VLIBCSzHashSetFree(s); }
    int add(const std::string &k) { return VLIBCSzHashSetAdd(&s, k.c_str()); }
    bool has(const std::string &k) const { return VLIBCSzHashSetContains(s, k.c_str()) == 1; }
};

std::vector<std::string> to_list(const SzHashSet *s) {
    SzList *l = VLIBCSzListAlloc(0);
    EXPECT_EQ(VLIBCSzHashSetToList(s, &l), 0);
    std::vector<std::string> v;
    for (int i = 0; i < l->nItem; ++i)
        v.emplace_back(l->pszItem[i]);
    VLIBCSzListFree(l);
    return v;
}

TEST(SzHashSet, AddingTwiceKeepsOneKeyAndMarksTheBucket) {
    Set set;
    ASSERT_NE(set.s, nullptr);
    EXPECT_EQ(set.s->nBucket, 31);
    EXPECT_EQ(set.s->cbData, 512);
    EXPECT_EQ(set.add("alpha"), 0);
    EXPECT_EQ(set.add("alpha"), 0);
    EXPECT_EQ(VLIBCSzHashSetItemNum(set.s), 1);
    const int b = VLIBCSzHashSetLookDict(set.s, "alpha");
    ASSERT_GE(b, 0);
    EXPECT_STREQ(set.s->rgBucket[b].pszKey, "alpha");
    EXPECT_EQ(set.s->rgBucket[b].pszValue, kMarker);
    // Only the key is stored: six bytes.
    EXPECT_EQ(set.s->cbFree, 512 - 6);
    EXPECT_TRUE(set.has("alpha"));
    EXPECT_FALSE(set.has("beta"));
    EXPECT_EQ(VLIBCSzHashSetContains(nullptr, "alpha"), 0);
    EXPECT_EQ(VLIBCSzHashSetContains(set.s, nullptr), 0);
}

TEST(SzHashSet, TheTwentyFifthKeyRebuildsWith119Buckets) {
    Set set;
    for (int i = 0; i < 24; ++i)
        ASSERT_EQ(set.add("k" + std::to_string(i)), 0);
    EXPECT_EQ(set.s->nBucket, 31);
    ASSERT_EQ(set.add("k24"), 0);
    EXPECT_EQ(set.s->nBucket, 119);
    for (int i = 0; i < 25; ++i)
        EXPECT_TRUE(set.has("k" + std::to_string(i))) << i;
    EXPECT_EQ(VLIBCSzHashSetItemNum(set.s), 25);
}

TEST(SzHashSet, AFullDataAreaGrowsByTheAverageKeySize) {
    // Ten keys of 49 characters use 500 bytes: 12 are left.
    Set set;
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(set.add(std::string(48, 'a' + static_cast<char>(i)) + "z"), 0);
    ASSERT_EQ(set.s->cbFree, 12);
    ASSERT_EQ(set.add(std::string(20, 'q')), 0);
    EXPECT_EQ(set.s->nBucket, 31);
    // The 21 bytes needed do not fit into 12. The new area has room for 31 keys at the average of
    // 500 / 10 = 50 bytes, plus the new key: 1571 bytes. The hash instead adds such room to its
    // old size.
    EXPECT_EQ(set.s->cbData, 31 * 50 + 21);
    EXPECT_EQ(VLIBCSzHashSetItemNum(set.s), 11);

    // Exactly the key's bytes left is not room enough: 506 used, 6 free.
    Set exact;
    for (int i = 0; i < 11; ++i)
        ASSERT_EQ(exact.add(std::string(45, 'a' + static_cast<char>(i))), 0);
    ASSERT_EQ(exact.s->cbFree, 6);
    ASSERT_EQ(exact.add("fifth"), 0);
    EXPECT_EQ(exact.s->cbData, 31 * 46 + 6); // 46 bytes a key so far
    // The eleven old keys take 506 bytes and "fifth" takes 6, together 512.
    EXPECT_EQ(exact.s->cbFree, 31 * 46 + 6 - 512);
}

TEST(SzHashSet, RemoveLeavesADeletedBucketAndRemoveAllLeavesNone) {
    Set set;
    ASSERT_EQ(set.add("gone"), 0);
    const int b = VLIBCSzHashSetLookDict(set.s, "gone");
    // Removing an absent key counts as success and changes nothing.
    EXPECT_EQ(VLIBCSzHashSetRemove(set.s, "absent"), 0);
    EXPECT_EQ(VLIBCSzHashSetItemNum(set.s), 1);
    EXPECT_EQ(VLIBCSzHashSetRemove(set.s, "gone"), 0);
    EXPECT_FALSE(set.has("gone"));
    EXPECT_EQ(VLIBCSzHashSetItemNum(set.s), 0);
    EXPECT_EQ(set.s->rgBucket[b].pszKey, nullptr);
    EXPECT_EQ(set.s->rgBucket[b].pszValue, kMarker);
    // A deleted home bucket is not reused for the key...
    EXPECT_NE(VLIBCSzHashSetLookDict(set.s, "gone"), b);
    // ...but after emptying, every bucket is empty and the key goes home.
    VLIBCSzHashSetRemoveAll(set.s);
    // This differs from VLIBCHashRemoveAll, which leaves its buckets deleted: here the markers go
    // too, so probing starts afresh.
    for (int i = 0; i < set.s->nBucket; ++i)
        ASSERT_EQ(set.s->rgBucket[i].pszValue, nullptr) << i;
    EXPECT_EQ(set.s->cbFree, set.s->cbData);
    ASSERT_EQ(set.add("gone"), 0);
    EXPECT_EQ(VLIBCSzHashSetLookDict(set.s, "gone"), b);
    VLIBCSzHashSetRemoveAll(nullptr);
}

TEST(SzHashSet, ToListAppendsInBucketOrderAndReturnsZero) {
    Set set;
    for (const char *k : {"abcd", "a", "abc"}) // buckets 5, 2 and 29
        ASSERT_EQ(set.add(k), 0);
    SzList *l = VLIBCSzListAlloc(0);
    ASSERT_EQ(VLIBCSzListPush(&l, "first"), 0);
    // The result is zero, not the number of keys as with VLIBCSzHashEnumKey, and what the list
    // already held stays in front.
    EXPECT_EQ(VLIBCSzHashSetToList(set.s, &l), 0);
    ASSERT_EQ(l->nItem, 4);
    EXPECT_STREQ(l->pszItem[1], "a");
    EXPECT_STREQ(l->pszItem[2], "abcd");
    EXPECT_STREQ(l->pszItem[3], "abc");
    VLIBCSzListFree(l);
}

TEST(SzHashSet, NullArgumentsAreRefusedWithTheirFilesName) {
    SzHashSet *none = nullptr;
    SzList *list = nullptr;
    const struct {
        const char *file;
        std::function<int()> call;
    } cases[] = {
        {"hashset_add", [] { return VLIBCSzHashSetAdd(nullptr, "k"); }},
        {"hashset_add", [&] { return VLIBCSzHashSetAdd(&none, "k"); }},
        {"hashset_remove", [] { return VLIBCSzHashSetRemove(nullptr, "k"); }},
        {"hashset_item_num", [] { return VLIBCSzHashSetItemNum(nullptr); }},
        {"hashset_to_list", [&] { return VLIBCSzHashSetToList(nullptr, &list); }},
    };
    for (const auto &c : cases) {
        VLIBCErrSet(0);
        EXPECT_EQ(c.call(), -1) << c.file;
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS) << c.file;
        // The error names the source file of the function called, so a call that passed the null
        // on to another function would show here.
        EXPECT_STREQ(VLIBCErrorGetFile(), c.file);
    }
    Set set;
    EXPECT_EQ(VLIBCSzHashSetAdd(&set.s, nullptr), -1);
    EXPECT_EQ(VLIBCSzHashSetRemove(set.s, nullptr), -1);
    EXPECT_EQ(VLIBCSzHashSetToList(set.s, &list), -1);
    EXPECT_EQ(VLIBCSzHashSetLookDict(nullptr, "k"), -1);
}

TEST(SzHashSetReliability, AFailedRebuildLeavesTheSetIntactInItsHandle) {
    Set set;
    for (int i = 0; i < 24; ++i)
        ASSERT_EQ(set.add("k" + std::to_string(i)), 0);
    SzHashSet *before = set.s;
    {
        vexotest::FailAlloc fail(1);
        VLIBCErrSet(0);
        EXPECT_EQ(set.add("k24"), -1);
        EXPECT_TRUE(fail.fired());
    }
    EXPECT_EQ(VLIBCErrGet(), ERR_OUT_OF_MEMORY);
    EXPECT_STREQ(VLIBCErrorGetFile(), "hashset_allocator");
    // The handle still holds the old block, so the caller loses no keys and can simply add again.
    EXPECT_EQ(set.s, before);
    EXPECT_EQ(VLIBCSzHashSetItemNum(set.s), 24);
    for (int i = 0; i < 24; ++i)
        EXPECT_TRUE(set.has("k" + std::to_string(i)));
    EXPECT_EQ(set.add("k24"), 0);
}

TEST(SzHashSet, AKeyReadFromTheSetCanBeAddedThroughARebuild) {
    Set set;
    for (int i = 0; i < 24; ++i)
        ASSERT_EQ(set.add("key number " + std::to_string(i)), 0);
    // The key lives in the old block, which the rebuild replaces.
    const char *inside = set.s->rgBucket[VLIBCSzHashSetLookDict(set.s, "key number 7")].pszKey;
    // Room is checked before the key is looked up, so even a key already present causes the
    // rebuild at 24 keys. The count stays 24 while the buckets grow to 119.
    ASSERT_EQ(VLIBCSzHashSetAdd(&set.s, inside), 0);
    EXPECT_EQ(set.s->nBucket, 119);
    EXPECT_EQ(VLIBCSzHashSetItemNum(set.s), 24);
}

// A set block reaches the hash's own rebuild through the hash functions; the
// marker must be carried over as a marker, never read as a string.
TEST(SzHashSet, TheHashRebuildCarriesMarkersOver) {
    Set set;
    ASSERT_EQ(set.add("x"), 0);
    ASSERT_EQ(set.add("y"), 0);
    SzHashSet *copy = VLIBCVLIBIReSizeHash(set.s, 119, 1024);
    ASSERT_NE(copy, nullptr);
    // The handle takes the new block, so that has() searches it and the destructor frees it.
    set.s = copy;
    EXPECT_EQ(copy->nBucket, 119);
    EXPECT_TRUE(set.has("x"));
    EXPECT_TRUE(set.has("y"));
    EXPECT_EQ(copy->rgBucket[VLIBCSzHashSetLookDict(copy, "x")].pszValue, kMarker);
    const int b = VLIBCSetLookDict(copy, "z");
    EXPECT_EQ(VLIBCInsertPair(copy, "z", kMarker, b), 0);
    EXPECT_TRUE(set.has("z"));
    EXPECT_EQ(copy->rgBucket[b].pszValue, kMarker);
    // A value stored over a marker goes to the data area.
    EXPECT_GE(VLIBCSzHashSetValue(&set.s, "x", ""), 0);
    EXPECT_STREQ(VLIBCSzHashGetValue(set.s, "x"), "");
}

// ---- model-based random sequences -------------------------------------------

// A plain simulation of the set's buckets, probing and growth rule, checked
// against the library after every step, with std::set as the meaning.
struct ModelSet {
    // Three states: no key and no mark is empty, a key with a mark is live, a mark without a key
    // is deleted.
    struct Bucket {
        std::optional<std::string> key;
        bool marked = false; // live or deleted
    };
    std::vector<Bucket> b = std::vector<Bucket>(31);
    int cbData = 512, used = 0, nPair = 0;

    // Uses the library's own hash code, so the simulation checks placement and growth but not the
    // code itself.
    static unsigned code(const std::string &s, size_t n) {
        return VLIBCRadixHashCode(s.c_str(), static_cast<int>(n));
    }
    // Finds the bucket of k or, if k is absent, the one it would be stored in. A deleted home
    // bucket is passed over, but a deleted one further on can be taken. With home 5 deleted, 6
    // holding another key, 7 deleted and 8 empty, an absent key gets 7. The result is -1 when
    // every bucket after home holds another key.
    int place(const std::string &k) const {
        const size_t n = b.size(), h = code(k, n);
        if (!b[h].marked || b[h].key == k)
            return static_cast<int>(h);
        int first = -1;
        for (size_t i = 1; i < n; ++i) {
            const size_t at = (h + i) % n;
            if (b[at].key == k)
                return static_cast<int>(at);
            if (!b[at].key && first < 0)
                first = static_cast<int>(at);
            // An empty bucket ends the search, since k would have been stored here at the latest.
            // first is set by now, if only to this bucket.
            if (!b[at].marked)
                return first;
        }
        return first;
    }
    void add(const std::string &k) {
        const long needed = static_cast<long>(k.size()) + 1;
        const int n = static_cast<int>(b.size());
        // Of 119 buckets, 89 keys leave 30 free, 0.252, and the next add stays; 90 keys leave 29,
        // 0.244, and it grows to 471.
        const bool grow = static_cast<float>(n - nPair) / static_cast<float>(n) < 0.25f;
        if (grow || cbData - used <= needed) {
            const int buckets = grow ? 4 * n - 5 : n;
            // used still counts the bytes of removed keys, so after removals the average is higher
            // than the live keys alone would give. The fraction is dropped.
            const long avg = nPair ? static_cast<long>(static_cast<float>(used) / nPair) : needed;
            std::vector<Bucket> old = std::move(b);
            b.assign(static_cast<size_t>(buckets), Bucket{});
            // The data area never shrinks, even when the average asks for less.
            cbData = std::max(static_cast<int>(buckets * avg + needed), cbData);
            used = 0;
            // Only live keys move, in old bucket order, which decides where colliding keys end up.
            // Deleted marks vanish, and the bytes of removed keys are free again.
            for (const Bucket &x : old)
                if (x.key) {
                    b[static_cast<size_t>(place(*x.key))] = x;
                    used += static_cast<int>(x.key->size()) + 1;
                }
        }
        // The place is looked up after the rebuild, which moves buckets. At least a quarter of
        // them hold no key by now, so the result is not -1.
        Bucket &at = b[static_cast<size_t>(place(k))];
        if (!at.key) {
            at = Bucket{k, true};
            used += static_cast<int>(needed);
            ++nPair;
        }
    }
};

// An ASSERT leaves only this function, so the caller has to ask for a fatal failure itself before
// it goes on.
void expect_same(const SzHashSet *s, const ModelSet &m, const std::set<std::string> &meaning,
                 int step) {
    ASSERT_EQ(s->nBucket, static_cast<int>(m.b.size())) << "step " << step;
    ASSERT_EQ(s->nPair, m.nPair) << "step " << step;
    ASSERT_EQ(s->nPair, static_cast<int>(meaning.size())) << "step " << step;
    ASSERT_EQ(s->cbData, m.cbData) << "step " << step;
    ASSERT_EQ(s->cbFree, m.cbData - m.used) << "step " << step;
    for (int i = 0; i < s->nBucket; ++i) {
        const SzHashBucket &x = s->rgBucket[i];
        const ModelSet::Bucket &y = m.b[static_cast<size_t>(i)];
        ASSERT_EQ(x.pszKey != nullptr, y.key.has_value()) << "step " << step << " bucket " << i;
        ASSERT_EQ(x.pszValue, y.marked ? kMarker : nullptr) << "step " << step << " bucket " << i;
        if (y.key) {
            ASSERT_EQ(std::string(x.pszKey), *y.key) << "step " << step << " bucket " << i;
        }
    }
}

void run_model(unsigned seed, int steps, int key_space) {
    std::mt19937 rng(seed);
    Set set;
    ModelSet m;
    std::set<std::string> meaning;
    for (int step = 0; step < steps; ++step) {
        // Keys start with "key_" or with up to 39 letters, so their lengths vary and the average
        // key size keeps changing.
        const std::string k =
            (rng() % 2 ? "key_" : std::string(rng() % 40, 's')) + std::to_string(rng() % key_space);
        switch (rng() % 10) {
        case 0:
        case 1:
        case 2:
        case 3:
            ASSERT_EQ(set.add(k), 0) << "step " << step;
            m.add(k);
            meaning.insert(k);
            break;
        case 4:
        case 5:
            ASSERT_EQ(set.has(k), meaning.count(k) == 1) << "step " << step;
            break;
        case 6:
        case 7: {
            ASSERT_EQ(VLIBCSzHashSetRemove(set.s, k.c_str()), 0) << "step " << step;
            // For an absent key place gives a free bucket or -1, so both must be ruled out. The
            // mark stays and used is not lowered, which leaves the bucket deleted and its bytes
            // taken until a rebuild or an emptying.
            const int at = m.place(k);
            if (at >= 0 && m.b[static_cast<size_t>(at)].key == k) {
                m.b[static_cast<size_t>(at)].key.reset();
                --m.nPair;
            }
            meaning.erase(k);
            break;
        }
        case 8: {
            std::vector<std::string> want;
            for (const auto &x : m.b)
                if (x.key)
                    want.push_back(*x.key);
            ASSERT_EQ(to_list(set.s), want) << "step " << step;
            break;
        }
        case 9:
            if (rng() % 10 == 0) {
                VLIBCSzHashSetRemoveAll(set.s);
                // Buckets become empty rather than deleted, while their number and cbData stay as
                // they have grown.
                for (auto &x : m.b)
                    x = ModelSet::Bucket{};
                m.nPair = 0;
                m.used = 0;
                meaning.clear();
            }
            break;
        }
        expect_same(set.s, m, meaning, step);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST(SzHashSetReliability, RandomOperationsMatchStdSetAndASimulationOfTheBuckets) {
    run_model(1, 4000, 40);   // stays small: many deletions and reuses
    run_model(2, 4000, 400);  // grows through several rebuilds
    run_model(3, 2000, 5000); // mostly fresh keys
}

} // namespace
