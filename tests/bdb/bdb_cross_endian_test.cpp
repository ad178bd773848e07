// Databases written on a little-endian (x86-64) and on a big-endian (s390x)
// machine, committed as fixtures (fixtures/write_fixture.cpp), read on
// every target.  The db library reads either byte order, so plain records
// read the same from both; packed lists and markers are in the byte order
// of the machine that wrote them.
#include "bdb/bdb_support.hpp"
#include "bdb/fixtures/cross_endian_fixture.hpp"

#include <vexocore/list.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using vexotest::Db;

struct Fixture {
    const char *name;
    bool own_order; // written in this machine's byte order
};

const Fixture kFixtures[] = {
    {"written-on-x86-64.db", std::endian::native == std::endian::little},
    {"written-on-s390x.db", std::endian::native == std::endian::big},
};

// A scratch copy: an open that finds a file malformed removes it.
std::string copy_of(const vexotest::TempDir &dir, const Fixture &f) {
    const std::string path = dir.file(f.name);
    vexotest::write_file(
        path, vexotest::read_file(std::string(VEXO_SOURCE_DIR "/tests/bdb/fixtures/") + f.name));
    return path;
}

TEST(BdbCrossEndian, PlainRecordsReadTheSameInEitherByteOrder) {
    vexotest::TempDir dir;
    for (const Fixture &f : kFixtures) {
        Db db(copy_of(dir, f), O_RDONLY);
        ASSERT_NE(db.h, nullptr) << f.name << ": " << VLIBCErrGet();
        ASSERT_EQ(VLIBCBdbCursorSetType(db.h, BDB_CURSOR_FIRST), 0);
        EXPECT_EQ(db.walk(1), crossfixture::plain()) << f.name;
        for (const auto &[key, value] : crossfixture::plain())
            EXPECT_EQ(db.get(key), value) << f.name;
    }
}

// A list of the other byte order fails validation (its nSize word cannot
// equal the record's length) and is never read as some other list.
TEST(BdbCrossEndian, PackedListOfTheOtherByteOrderIsRefused) {
    vexotest::TempDir dir;
    for (const Fixture &f : kFixtures) {
        Db db(copy_of(dir, f), O_RDONLY);
        ASSERT_NE(db.h, nullptr) << f.name;
        VLIBCErrSet(0);
        SzList *list = VLIBCListDBGet(db.h, crossfixture::kListKey);
        if (f.own_order) {
            ASSERT_NE(list, nullptr) << f.name << ": " << VLIBCErrGet();
            EXPECT_EQ(std::vector<std::string>(list->pszItem, list->pszItem + list->nItem),
                      crossfixture::list_items());
        } else {
            EXPECT_EQ(list, nullptr) << f.name;
            EXPECT_EQ(VLIBCErrGet(), ERR_BDB_FORMAT) << f.name;
        }
        VLIBCSzListFree(list);
    }
}

// A marker of the other byte order reads as the byte-swapped int: the sync
// time 1700000000 (0x6553F100, 2023-11-14) as 15815525 (0x00F15365, in July
// 1970), the flag 1 as 16777216.  The rebuild rule then asks for a rebuild.
TEST(BdbCrossEndian, MarkerOfTheOtherByteOrderReadsAsAnotherTime) {
    vexotest::TempDir dir;
    for (const Fixture &f : kFixtures) {
        Db db(copy_of(dir, f), O_RDONLY);
        ASSERT_NE(db.h, nullptr) << f.name;
        void *v = nullptr;
        ASSERT_EQ(VLIBCBdbConfSyncTimeGet(db.h, &v), 0) << f.name;
        int time = 0;
        std::memcpy(&time, v, sizeof time);
        VLIBCBdbFree(v);
        EXPECT_EQ(time, f.own_order ? crossfixture::kSyncTime : 15815525) << f.name;
        EXPECT_EQ(VLIBCBdbDeprecatedGet(db.h), f.own_order ? crossfixture::kDeprecated : 16777216)
            << f.name;
        EXPECT_EQ(VLIBCBdbIsNeedToRebuild(db.h, crossfixture::kSyncTime), f.own_order ? 0 : 1)
            << f.name;
    }
}

} // namespace
