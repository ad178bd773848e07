// Files of this library read by the db library's own dump tool, and files of
// the other byte order read by this library.
#include "bdb/bdb_support.hpp"

#include "bdb/libdb1.hpp"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using vexotest::Db;

// Encodes s with VLIBCDBTEncode into a buffer of the same length. Scrambling is its own inverse,
// so one call serves both ways: the dump test turns stored values back into plain ones, and the
// big-endian test prepares values for a raw put.
std::string unscramble(const std::string &s) {
    std::string out(s.size(), '\0');
    DBT d{const_cast<char *>(s.data()), s.size()};
    size_t n = out.size();
    EXPECT_EQ(VLIBCDBTEncode(&d, out.data(), &n), 0);
    return out;
}

TEST(BdbOracle, TheDumpToolReadsEveryFileWithKeysPlainAndValuesScrambled) {
    if (vexotest::run_shell("command -v db_dump185 >/dev/null") != 0)
        GTEST_SKIP() << "db_dump185 (libdb1-compat) is not installed";
    vexotest::TempDir dir;
    for (int dup : {0, 1}) {
        SCOPED_TRACE(dup);
        const std::string path = dir.file("o" + std::to_string(dup) + ".db");
        std::vector<std::pair<std::string, std::string>> want;
        {
            // The inner scope closes the database before the dump tool opens the file.
            Db db(path, O_RDWR | O_CREAT, dup);
            ASSERT_NE(db.h, nullptr);
            for (int i = 0; i < 300; ++i) {
                // Counting from 1000 keeps the numbers at four digits, so insertion order is also
                // key order, which the comparison by index below needs.
                std::string k = "key" + std::to_string(1000 + i);
                // Lengths cycle through 1 to 90 and the fill byte wraps at 256: i = 299 gives 30
                // bytes of value 43, before the two-byte suffix.
                std::string v(static_cast<size_t>(1 + i % 90), static_cast<char>(i));
                v += "\\\n";
                ASSERT_EQ(db.set(k, v), 0);
                want.emplace_back(k, v);
            }
            ASSERT_EQ(VLIBCBdbConfSyncTimeSet(db.h, 7), 0);
            int seven = 7;
            // The sync time is an ordinary record in the file. '#' sorts before 'k', so it comes
            // first, and its value is the int's four bytes in host order.
            want.insert(want.begin(),
                        {"#VEXO@SYNC@TIME", std::string(reinterpret_cast<char *>(&seven), 4)});
        }
        int status = 0;
        auto got = vexotest::dump185(path, &status);
        EXPECT_EQ(status, 0);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, want[i].first);
            EXPECT_NE(got[i].second, want[i].second);
            EXPECT_EQ(unscramble(got[i].second), want[i].second) << want[i].first;
        }
    }
}

TEST(BdbOracle, ABigEndianFileIsRead) {
    vexotest::TempDir dir;
    const std::string path = dir.file("be.db");
    BTREEINFO info{};
    // 4321 is db(3)'s notation for big-endian order.
    info.lorder = 4321;
    DB *raw = dbopen(path.c_str(), O_RDWR | O_CREAT, 0644, DB_BTREE, &info);
    ASSERT_NE(raw, nullptr);
    std::vector<std::string> keys;
    for (int i = 0; i < 500; ++i) {
        // A raw put bypasses this library, so the value must be scrambled beforehand; the key is
        // stored plain.
        std::string k = "user" + std::to_string(10000 + i), v = unscramble("value of " + k);
        DBT dk{k.data(), k.size()}, dv{v.data(), v.size()};
        ASSERT_EQ(raw->put(raw, &dk, &dv, 0), 0);
        keys.push_back(k);
    }
    ASSERT_EQ(raw->close(raw), 0);
    const std::string file = vexotest::read_file(path);
    ASSERT_GE(file.size(), 4u);
    // The explicit length is needed because the literal starts with a zero byte.
    EXPECT_EQ(file.substr(0, 4), std::string("\x00\x05\x31\x62", 4)); // the magic, big-endian

    Db db(path, O_RDWR);
    ASSERT_NE(db.h, nullptr);
    EXPECT_EQ(db.get("user10321"), "value of user10321");
    auto all = db.walk(0);
    ASSERT_EQ(all.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(all[i].second, "value of " + keys[i]);
    // Written to in its own byte order.
    ASSERT_EQ(db.set("user10321", "changed"), 0);
    // Closed first, so that the reopened handle and the check of the magic see the change in the
    // file.
    db.close();
    Db again(path, O_RDONLY);
    EXPECT_EQ(again.get("user10321"), "changed");
    EXPECT_EQ(vexotest::read_file(path).substr(0, 4), std::string("\x00\x05\x31\x62", 4));
}

} // namespace
