// Damage found after the open: the call that meets it fails with its own
// code and the file stays; verify names the page, salvage copies the rest.
// And the open that never removes a file.
#include "bdb/bdb_support.hpp"

#include <cstring>
#include <string>

namespace {

using vexotest::Db;

constexpr int kRecords = 5000;

std::string key(int i) {
    return "key" + std::to_string(100000 + i);
}

class BdbDamage : public ::testing::Test {
  protected:
    void SetUp() override {
        Db db(path_);
        ASSERT_NE(db.h, nullptr);
        for (int i = 0; i < kRecords; ++i)
            ASSERT_EQ(db.set(key(i), "value of " + key(i)), 0);
    }
    // Garbles the index of page pg (4096-byte pages: the scratch file
    // system's block size).
    void garble(size_t pg) {
        std::string bytes = vexotest::read_file(path_);
        ASSERT_GT(bytes.size(), (pg + 1) * 4096);
        for (size_t i = 20; i < 80; ++i)
            bytes[pg * 4096 + i] = '\xff';
        vexotest::write_file(path_, bytes);
    }
    vexotest::TempDir dir_;
    std::string path_ = dir_.file("d.db");
};

TEST_F(BdbDamage, ASoundFileVerifiesAndSalvagesWhole) {
    char fault[128];
    EXPECT_EQ(VLIBCBdbVerify(path_.c_str(), fault, sizeof fault), 0) << fault;
    EXPECT_EQ(VLIBCBdbSalvage(path_.c_str(), dir_.file("copy.db").c_str()), kRecords);
    Db copy(dir_.file("copy.db"), O_RDONLY);
    EXPECT_EQ(copy.walk(0).size(), static_cast<size_t>(kRecords));
    EXPECT_EQ(copy.get(key(4321)), "value of " + key(4321));
}

TEST_F(BdbDamage, ADamagedLeafFailsTheCallsThatReachItAndIsKept) {
    garble(3);
    Db db(path_, O_RDWR);
    ASSERT_NE(db.h, nullptr) << VLIBCErrGet(); // the meta page and the root are sound
    int failed_gets = 0, failed_sets = 0;
    for (int i = 0; i < kRecords; i += 7) {
        const std::string got = db.get(key(i));
        if (got != "value of " + key(i)) {
            EXPECT_EQ(got, "<error " + std::to_string(ERR_BDB_GET_FAILED) + ">");
            ++failed_gets;
            EXPECT_EQ(db.set(key(i), "new"), -1);
            EXPECT_EQ(VLIBCErrGet(), ERR_BDB_PUT_FAILED);
            ++failed_sets;
            EXPECT_EQ(VLIBCBdbDelete(db.h, key(i).data(), key(i).size()), -1);
            EXPECT_EQ(VLIBCErrGet(), ERR_BDB_DEL_FAILED);
        }
    }
    EXPECT_GT(failed_gets, 0);
    EXPECT_LT(failed_gets, kRecords / 7 / 2);
    int end = 0;
    db.walk(0, &end);
    EXPECT_EQ(end, ERR_BDB_GET_FAILED);
    db.close();
    EXPECT_TRUE(vexotest::path_exists(path_));

    char fault[128];
    EXPECT_EQ(VLIBCBdbVerify(path_.c_str(), fault, sizeof fault), 1);
    EXPECT_EQ(std::string(fault).rfind("page 3: ", 0), 0u) << fault;
    const int n = VLIBCBdbSalvage(path_.c_str(), dir_.file("copy.db").c_str());
    EXPECT_GT(n, kRecords / 2);
    EXPECT_LT(n, kRecords);
    char again[128];
    EXPECT_EQ(VLIBCBdbVerify(dir_.file("copy.db").c_str(), again, sizeof again), 0) << again;
}

TEST_F(BdbDamage, OpenKeepNeverRemovesAndOpenRemovesOnlyWhatItChecked) {
    const std::string text = dir_.file("text");
    vexotest::write_file(text, "hostname=nas\n");
    EXPECT_EQ(VLIBCBdbOpenKeep(text.c_str(), O_RDWR, 0), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_BDB_FORMAT);
    EXPECT_EQ(vexotest::read_file(text), "hostname=nas\n");
    char fault[128];
    EXPECT_EQ(VLIBCBdbVerify(text.c_str(), fault, sizeof fault), 1);
    EXPECT_EQ(std::string(fault).rfind("not a database file: ", 0), 0u) << fault;
    EXPECT_EQ(VLIBCBdbOpen(text.c_str(), O_RDWR, 0), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_BDB_FORMAT);
    EXPECT_FALSE(vexotest::path_exists(text));
    // A damaged meta page of a database of the other byte order is not a
    // database either; its byte-swapped magic alone is one.
    std::string bytes = vexotest::read_file(path_);
    std::string swapped = bytes;
    for (int i = 0; i < 4; ++i)
        swapped[static_cast<size_t>(i)] = bytes[static_cast<size_t>(3 - i)];
    vexotest::write_file(text, swapped.substr(0, 4) + std::string(20, '\0'));
    EXPECT_EQ(VLIBCBdbOpenKeep(text.c_str(), O_RDONLY, 0), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_BDB_FORMAT);
    EXPECT_TRUE(vexotest::path_exists(text));
}

} // namespace
