// A full file system during writes and at close: the failure is reported,
// never success, and a file left damaged is removed by the next open.  Runs
// in the sandbox, which may mount a small tmpfs.
#include "bdb/bdb_support.hpp"

#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace {

class BdbFullDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        if (mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=128k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here";
        mounted_ = true;
    }
    void TearDown() override {
        if (mounted_)
            umount(dir_.path().c_str());
    }
    // Fills the file system up to about room bytes.
    void fill(size_t room) {
        std::string filler(128 * 1024 - room, 'f');
        FILE *f = std::fopen(dir_.file("filler").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fwrite(filler.data(), 1, filler.size(), f);
        std::fclose(f);
    }
    // What an open after the failure finds: the records that reached the
    // file, or a removed malformed file; never a crash.
    void reopen_is_sound() {
        BdbHandle *h = VLIBCBdbOpen(path_.c_str(), O_RDONLY, 0);
        if (!h) {
            EXPECT_TRUE(VLIBCErrGet() == ERR_BDB_FORMAT || VLIBCErrGet() == ERR_FILE_NOT_FOUND)
                << VLIBCErrGet();
            if (VLIBCErrGet() == ERR_BDB_FORMAT) {
                EXPECT_FALSE(vexotest::path_exists(path_));
            }
            return;
        }
        vexotest::Db db;
        db.h = h;
        int end = 0;
        db.walk(0, &end);
        EXPECT_NE(end, 0);
    }
    vexotest::TempDir dir_;
    std::string path_ = dir_.file("full.db");
    bool mounted_ = false;
};

TEST_F(BdbFullDisk, WritesThatRunOutOfSpaceFail) {
    vexotest::Db db(path_);
    ASSERT_NE(db.h, nullptr);
    const std::string value(200, 'v');
    int failed = 0, code = 0;
    for (int i = 0; i < 5000 && !failed; ++i)
        if (db.set("key" + std::to_string(i), value) != 0) {
            failed = i;
            code = VLIBCErrGet();
        }
    ASSERT_GT(failed, 0) << "128 KiB took every record";
    EXPECT_EQ(code, ERR_NOT_ENOUGH_SPACE);
    VLIBCErrSet(0);
    db.close();
    reopen_is_sound();
}

TEST_F(BdbFullDisk, ACloseThatCannotWriteItsPagesSetsTheCode) {
    fill(1024); // less than one page left
    vexotest::Db db(path_);
    ASSERT_NE(db.h, nullptr);
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(db.set("key" + std::to_string(i), "value"), 0); // cached so far
    VLIBCErrSet(0);
    ASSERT_EQ(VLIBCBdbClose(db.h), 0); // the handle is released whatever happens
    db.h = nullptr;
    EXPECT_EQ(VLIBCErrGet(), ERR_NOT_ENOUGH_SPACE);
    // The failed close does not keep the file open.
    std::string fds;
    vexotest::run_shell("ls -l /proc/" + std::to_string(getpid()) + "/fd", &fds);
    EXPECT_EQ(fds.find("full.db"), std::string::npos) << fds;
    reopen_is_sound();
}

} // namespace
