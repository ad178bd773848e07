// Lists packed into database records: the 32-bit record layout on this host,
// the check of records read back, and the upper-cased keys.
#include <vexocore/bdb.h>
#include <vexocore/error.h>
#include <vexocore/list.h>

#include "support/fault.hpp"
#include "support/test_support.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>

namespace {

// Copies the bytes out instead of casting the pointer, so off need not be aligned. Nothing checks
// the range: off + 4 must lie within the record.
std::uint32_t at32(const void *rec, int off) {
    std::uint32_t v;
    std::memcpy(&v, static_cast<const char *>(rec) + off, 4);
    return v;
}
// Overwrites four bytes in the host's byte order and never extends rec, which must already reach
// off + 4.
void put32(std::string &rec, int off, std::uint32_t v) {
    std::memcpy(&rec[off], &v, 4);
}

// Copies each string, so the result stays valid after the list is freed; get() relies on that. A
// blank slot comes out as "", and l must not be null.
std::vector<std::string> items(const SzList *l) {
    std::vector<std::string> v;
    for (int i = 0; i < l->nItem; ++i)
        v.emplace_back(l->pszItem[i]);
    return v;
}

// A record as the appliance writes it: nSize bytes, strings downward from the
// end, offsets after the 24-byte header.
std::string record(int nSize, const std::vector<std::string> &strings, int fMode = 0) {
    // The zero fill matters: the gap between offsets and strings is compared byte for byte with a
    // packed record.
    std::string r(static_cast<size_t>(nSize), '\0');
    int end = nSize, n = static_cast<int>(strings.size());
    for (int i = 0; i < n; ++i) {
        // For 512 bytes and {"a", "bc"}, end goes 512, 510, 507: each string takes its length plus
        // a NUL. Nothing checks for room, so 24 + 4 * n plus the string bytes must not exceed
        // nSize.
        end -= static_cast<int>(strings[i].size()) + 1;
        std::memcpy(&r[end], strings[i].c_str(), strings[i].size() + 1);
        put32(r, 24 + 4 * i, static_cast<std::uint32_t>(end));
    }
    put32(r, 0, nSize);
    put32(r, 4, n);
    put32(r, 8, end - 24 - 4 * n);
    put32(r, 12, fMode);
    put32(r, 16, end);
    // The last byte is the NUL of the first string, or zero fill when there are no strings, so it
    // can double as the shared empty string.
    put32(r, 20, nSize - 1);
    return r;
}

TEST(ListDbPack, RecordHasTheThirtyTwoBitLayout) {
    SzList *l = VLIBCSzListAlloc(512);
    ASSERT_GE(VLIBCSzListPush(&l, "a"), 0);
    ASSERT_GE(VLIBCSzListPush(&l, "bc"), 0);
    // The size passed must be the list's own nSize; another value is refused. The record is
    // released with free(), an unpacked list with VLIBCSzListFree().
    void *rec = VLIBCListDBPack(l, l->nSize);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(at32(rec, 0), 512u);
    EXPECT_EQ(at32(rec, 4), 2u);
    EXPECT_EQ(at32(rec, 8), 507u - 24 - 8); // the record's own gap
    EXPECT_EQ(at32(rec, 12), 0u);
    EXPECT_EQ(at32(rec, 16), 507u);
    EXPECT_EQ(at32(rec, 20), 511u);
    EXPECT_EQ(at32(rec, 24), 510u);
    EXPECT_EQ(at32(rec, 28), 507u);
    EXPECT_EQ(std::string(static_cast<char *>(rec) + 507, 5), std::string("bc\0a\0", 5));
    // The two offsets end at 24 + 2 * 4 = 32 and the strings start at 507, which leaves 475 bytes
    // that must be zero.
    EXPECT_EQ(std::string(static_cast<char *>(rec) + 32, 475), std::string(475, '\0'));
    // Ties record() to the real packer, so that later tests can trust records built by hand.
    EXPECT_EQ(record(512, {"a", "bc"}), std::string(static_cast<char *>(rec), 512));

    SzList *u = VLIBCListDBUnpack(rec, 512);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(items(u), (std::vector<std::string>{"a", "bc"}));
    EXPECT_EQ(u->nSize, 512);
    EXPECT_EQ(u->fMode, 0);
    // The list's header and slots are wider than the record's on this host.
    EXPECT_EQ(u->nFree, l->nFree);
    EXPECT_EQ(u->pszEmpty, reinterpret_cast<char *>(u) + 511);
    // Each push adds 28 string bytes, 2800 in all, which is too much for 2048 but fits 4096
    // together with the slots. Growing may replace the block, hence &u, and the older items must
    // still be readable afterwards.
    for (int i = 0; i < 100; ++i)
        ASSERT_GE(VLIBCSzListPush(&u, "more items to grow the list"), 0);
    EXPECT_EQ(u->nSize, 4096);
    EXPECT_EQ(std::string(u->pszItem[1]), "bc");
    std::free(rec);
    VLIBCSzListFree(u);
    VLIBCSzListFree(l);
}

TEST(ListDbPack, BlankSlotsAndSortModesSurvive) {
    SzList *l = VLIBCSzListAlloc(512);
    // Inserting at index 2 of an empty list leaves slots 0 and 1 blank. Both are packed as 511,
    // the offset of the shared empty string.
    ASSERT_EQ(VLIBCSzListInsert(&l, 2, "x"), 2);
    void *rec = VLIBCListDBPack(l, l->nSize);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(at32(rec, 24), 511u);
    EXPECT_EQ(at32(rec, 28), 511u);
    SzList *u = VLIBCListDBUnpack(rec, 512);
    ASSERT_NE(u, nullptr);
    // Compares pointers, not text: a blank slot must come back as pszEmpty itself, not as some
    // other empty string.
    EXPECT_EQ(u->pszItem[0], u->pszEmpty);
    EXPECT_EQ(u->pszItem[1], u->pszEmpty);
    EXPECT_STREQ(u->pszItem[2], "x");
    std::free(rec);
    VLIBCSzListFree(u);
    VLIBCSzListFree(l);

    // Built by hand with fMode 1. The "b" pushed later has to land between "a" and "c", which
    // shows that the mode came through unpacking.
    std::string sorted = record(512, {"a", "c"}, 1);
    u = VLIBCListDBUnpack(sorted.data(), 512);
    ASSERT_NE(u, nullptr);
    ASSERT_GE(VLIBCSzListPush(&u, "b"), 0);
    EXPECT_EQ(items(u), (std::vector<std::string>{"a", "b", "c"}));
    VLIBCSzListFree(u);
}

TEST(ListDbPack, ARecordThatFillsItsSizeUnpacksIntoALargerBlock) {
    std::vector<std::string> strings;
    for (int i = 0; i < 80; ++i)
        strings.push_back(std::string(1, static_cast<char>('A' + i % 26)));
    std::string rec = record(512, strings); // 24 + 320 + 160 bytes of 512
    // With 8-byte pointers the 80 slots take 640 bytes and the strings 160, so 512 cannot hold the
    // list and the next doubling, 1024, can.
    SzList *u = VLIBCListDBUnpack(rec.data(), 512);
    ASSERT_NE(u, nullptr);
    // Where pointers are 32 bits wide the list's layout is the record's, and
    // the record fits its own size.
    EXPECT_EQ(u->nSize, sizeof(char *) == 4 ? 512 : 1024);
    EXPECT_EQ(items(u), strings);
    // Free space runs from just past the last used slot up to EndofFree, measured in the list's
    // own layout rather than the record's.
    EXPECT_EQ(u->nFree, u->EndofFree - reinterpret_cast<char *>(&u->pszItem[80]));
    ASSERT_GE(VLIBCSzListPush(&u, "next"), 0);
    EXPECT_STREQ(u->pszItem[80], "next");
    // And back: the repacked record holds the same items.
    void *again = VLIBCListDBPack(u, u->nSize);
    SzList *v = VLIBCListDBUnpack(again, u->nSize);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(items(v), items(u));
    std::free(again);
    VLIBCSzListFree(v);
    VLIBCSzListFree(u);
}

TEST(ListDbPack, DamagedRecordsAreRefused) {
    // Here "a" lies at 62 and "bc" at 59, so EndofFree is 59, the offsets end at 32 and pszEmpty
    // is 63. The cases sit just past these limits: 9 items would need 24 + 36 = 60 bytes, one more
    // than 59.
    const std::string good = record(64, {"a", "bc"});
    struct Case {
        const char *name;
        int off; // -1: cut the record
        std::uint32_t value;
    } cases[] = {
        {"nSize larger", 0, 65},
        {"nSize smaller", 0, 63},
        {"nItem negative", 4, ~0u},
        {"nItem past EndofFree", 4, 9},
        {"fMode 2", 12, 2},
        {"EndofFree below the offsets", 16, 31},
        {"EndofFree at the end", 16, 64},
        {"EndofFree past the end", 16, 0x7FFFFFFF},
        {"pszEmpty not the last byte", 20, 62},
        {"item below EndofFree", 24, 58},
        {"item past the end", 28, 64},
        {"item far away", 28, 0xFFFFFFF0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string r = good;
        put32(r, c.off, c.value);
        // Every case expects the same code, so without this reset a code left by the previous case
        // would let a silent refusal pass.
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCListDBUnpack(r.data(), 64), nullptr);
        EXPECT_EQ(VLIBCErrGet(), ERR_BDB_FORMAT);
    }
    // Two items sharing their bytes: growing the list would copy both.
    std::string shared = good;
    // Both slots now hold 59, an offset that is valid for either item alone.
    put32(shared, 24, at32(shared.data(), 28));
    EXPECT_EQ(VLIBCListDBUnpack(shared.data(), 64), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_BDB_FORMAT);
    std::string unterminated = good;
    // Byte 63 is both the terminator of "a" and the shared empty string.
    unterminated[63] = 'x';
    EXPECT_EQ(VLIBCListDBUnpack(unterminated.data(), 64), nullptr);
    EXPECT_EQ(VLIBCListDBUnpack(good.data(), 20), nullptr); // shorter than a header
    EXPECT_EQ(VLIBCErrGet(), ERR_BDB_FORMAT);
    EXPECT_EQ(VLIBCListDBUnpack(nullptr, 64), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBCListDBUnpack(good.data(), 0), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    SzList *l = VLIBCSzListAlloc(512);
    EXPECT_EQ(VLIBCListDBPack(nullptr, 512), nullptr);
    EXPECT_EQ(VLIBCListDBPack(l, 0), nullptr);
    EXPECT_EQ(VLIBCListDBPack(l, 1024), nullptr); // not the block's size
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    VLIBCSzListFree(l);
    // The untouched record must still unpack, which shows that the refusals above come from the
    // altered bytes.
    SzList *ok = VLIBCListDBUnpack(good.data(), 64);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(items(ok), (std::vector<std::string>{"a", "bc"}));
    VLIBCSzListFree(ok);
}

class ListDb : public ::testing::Test {
  protected:
    void SetUp() override {
        h_ = VLIBCBdbOpen(dir_.file("l.db").c_str(), O_RDWR | O_CREAT, 0);
        ASSERT_NE(h_, nullptr);
    }
    void TearDown() override { VLIBCBdbClose(h_); }
    // The caller frees the list. Each push gets the address of l because growing may replace the
    // block.
    static SzList *list_of(std::initializer_list<const char *> strings) {
        SzList *l = VLIBCSzListAlloc(0);
        for (const char *s : strings)
            VLIBCSzListPush(&l, s);
        return l;
    }
    // The items stored under key, or {"<null 0xCODE>"}.
    std::vector<std::string> get(const char *key, int prefix = 1) {
        // On failure the error code is printed in decimal, so a missing key reads as "<null
        // 8192>".
        SzList *l = VLIBCListDBGet1(h_, key, prefix);
        if (!l)
            return {"<null " + std::to_string(VLIBCErrGet()) + ">"};
        auto v = items(l);
        VLIBCSzListFree(l);
        return v;
    }
    // Goes below the list functions and uses key byte for byte, so the caller supplies the
    // upper-casing, any '#' and the trailing NUL.
    bool raw_exists(const std::string &key) {
        void *buf = nullptr;
        size_t size = 0;
        int r = VLIBCBdbGet(h_, key.data(), key.size(), &buf, &size);
        std::free(buf);
        return r == 0;
    }
    vexotest::TempDir dir_;
    BdbHandle *h_ = nullptr;
};

TEST_F(ListDb, KeysAreUpperCasedWithAndWithoutThePrefix) {
    SzList *l = list_of({"alice", "bob"});
    ASSERT_EQ(VLIBCListDBSet(h_, "Users", l), 0);
    // The length 7 counts the NUL that is stored as part of the key.
    EXPECT_TRUE(raw_exists(std::string("#USERS", 7)));
    EXPECT_EQ(get("USERS"), (std::vector<std::string>{"alice", "bob"}));
    // Without the prefix the key is plain "USERS", a different record that has not been stored
    // yet.
    EXPECT_EQ(get("users", 0), std::vector<std::string>{"<null 8192>"});
    ASSERT_EQ(VLIBCListDBSet1(h_, "users", l, 0), 0);
    EXPECT_TRUE(raw_exists(std::string("USERS", 6)));
    EXPECT_EQ(get("never"), std::vector<std::string>{"<null 8192>"});
    EXPECT_EQ(VLIBCListDBSet(nullptr, "k", l), -1);
    EXPECT_EQ(VLIBCListDBSet(h_, nullptr, l), -1);
    EXPECT_EQ(VLIBCListDBSet(h_, "k", nullptr), -1);
    EXPECT_EQ(VLIBCListDBGet(nullptr, "k"), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    VLIBCSzListFree(l);
}

// Upper-casing lengthens these keys in bytes; each must still address a
// record of its own, under its upper-cased form.
TEST_F(ListDb, KeysThatGrowWhenUpperCasedKeepTheirOwnRecord) {
    // The first three keys grow from 2 bytes to 3, 3 and 6. The last stays at 7 bytes but gains a
    // character.
    struct Case {
        const char *key, *upper;
    } cases[] = {
        {"\xC9\x90", "\xE2\xB1\xAF"},             // U+0250 -> U+2C6F
        {"\xC5\x89", "\xCA\xBCN"},                // U+0149 -> U+02BC N
        {"\xCE\x90", "\xCE\x99\xCC\x88\xCC\x81"}, // U+0390 -> 6 bytes
        {"stra\xC3\x9F"
         "e",
         "STRASSE"},
    };
    for (const auto &c : cases) {
        // The value is the key itself, and all keys are stored before any is read, so two keys
        // sharing a record would show up as a wrong value.
        SzList *l = list_of({c.key});
        ASSERT_EQ(VLIBCListDBSet(h_, c.key, l), 0) << c.upper;
        VLIBCSzListFree(l);
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.upper);
        EXPECT_TRUE(raw_exists("#" + std::string(c.upper) + '\0'));
        EXPECT_EQ(get(c.key), std::vector<std::string>{c.key});
        EXPECT_EQ(get(c.upper), std::vector<std::string>{c.key});
    }
    // This is the key an empty name would give; it must not appear as a by-product of a failed
    // conversion.
    EXPECT_FALSE(raw_exists(std::string("#", 2)));
}

TEST_F(ListDb, ADamagedStoredRecordIsRefused) {
    std::string r = record(64, {"a"});
    // Offset 70 lies outside the 64-byte record. It is stored directly because the packer would
    // not produce it.
    put32(r, 24, 70);
    ASSERT_EQ(VLIBCBdbSet(h_, "#BAD", 5, r.data(), r.size()), 0);
    EXPECT_EQ(get("bad"), std::vector<std::string>{"<null 45312>"});
}

// Every allocation of a store and of a read failed in turn: each failure is
// reported with a code, and the stored list is never lost or half written.
TEST_F(ListDb, EachFailedAllocationIsReported) {
    SzList *l = list_of({"alice", "bob"});
    ASSERT_EQ(VLIBCListDBSet(h_, "users", l), 0);
    SzList *other = list_of({"carol"});
    // Each round fails a later allocation. The loop ends at the first nth the store never reaches;
    // 200 is only an upper bound.
    for (int nth = 1; nth < 200; ++nth) {
        SCOPED_TRACE(nth);
        int r;
        bool fired;
        VLIBCErrSet(0);
        {
            // The inner scope ends the injection before get() and the checks allocate memory of
            // their own, so fired() has to be read inside it.
            vexotest::FailAlloc fail(nth);
            r = VLIBCListDBSet(h_, "users", nth % 2 ? other : l);
            fired = fail.fired();
        }
        if (!fired) {
            EXPECT_EQ(r, 0);
            break;
        }
        EXPECT_EQ(r, -1);
        EXPECT_NE(VLIBCErrGet(), 0);
        const auto now = get("users");
        // A failure may come before or after the new record is written, so either complete list is
        // accepted, but not a mixture or a missing record.
        EXPECT_TRUE(now == std::vector<std::string>({"alice", "bob"}) ||
                    now == std::vector<std::string>{"carol"});
        // Puts the first list back so that every round starts from the same stored state.
        ASSERT_EQ(VLIBCListDBSet(h_, "users", l), 0);
    }
    // The store that went through may have been the other list.
    ASSERT_EQ(VLIBCListDBSet(h_, "users", l), 0);
    for (int nth = 1; nth < 200; ++nth) {
        SCOPED_TRACE(nth);
        SzList *got;
        bool fired;
        VLIBCErrSet(0);
        {
            vexotest::FailAlloc fail(nth);
            got = VLIBCListDBGet(h_, "users");
            fired = fail.fired();
        }
        if (!fired) {
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(items(got), (std::vector<std::string>{"alice", "bob"}));
            VLIBCSzListFree(got);
            break;
        }
        // A failed read hands back no partial list, so there is nothing to free in this branch.
        EXPECT_EQ(got, nullptr);
        EXPECT_NE(VLIBCErrGet(), 0);
    }
    VLIBCSzListFree(other);
    VLIBCSzListFree(l);
}

} // namespace
