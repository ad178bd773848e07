// Hostile database files: every byte of the meta page, the root and a leaf
// page flipped in turn, each file opened, read, walked and written in a child
// process.  An open may fail or find records; the child never dies.
#include "bdb/bdb_support.hpp"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr size_t kPage = 4096; // the db library's page here: st_blksize of the scratch file system

// Opens the file, reads a few keys and walks it both ways; what it finds
// does not matter, only that it ends.
void exercise(const std::string &path) {
    BdbHandle *h = VLIBCBdbOpen(path.c_str(), O_RDWR, 0);
    if (!h)
        return;
    void *k = nullptr, *v = nullptr;
    size_t ks = 0, vs = 0;
    for (const char *key : {"key100", "key150", "#m", "zzz"})
        if (VLIBCBdbGet(h, key, std::strlen(key), &v, &vs) != 0)
            vs = v ? vs : 0;
    for (int type : {BDB_CURSOR_NEXT, BDB_CURSOR_LAST}) {
        VLIBCBdbCursorSetType(h, type);
        for (int i = 0; i < 1000 && VLIBCBdbCursorGet(h, 1, &k, &ks, &v, &vs) == 0; ++i)
            VLIBCBdbCursorSetType(h, type == BDB_CURSOR_LAST ? BDB_CURSOR_PREV : BDB_CURSOR_NEXT);
    }
    VLIBCBdbSet(h, "new", 3, "value", 5);
    std::free(k);
    std::free(v);
    VLIBCBdbClose(h);
}

TEST(BdbHostileFile, NoFlippedByteKillsTheCaller) {
    vexotest::TempDir dir;
    const std::string good = dir.file("good.db");
    {
        vexotest::Db db(good);
        ASSERT_NE(db.h, nullptr);
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(db.set("key" + std::to_string(100 + i), std::string(20, 'a' + i % 26)), 0);
        ASSERT_EQ(db.set("#m", "marker"), 0);
    }
    const std::string original = vexotest::read_file(good);
    ASSERT_GE(original.size(), 3 * kPage); // meta page, root, leaves
    const std::string path = dir.file("hostile.db");
    // The meta page, the root, then the first leaf (page 2 after the root's
    // split).
    for (size_t page : {size_t{0}, size_t{1}, size_t{2}}) {
        // Children take batches of offsets, so that forks stay few.
        for (size_t start = 0; start < kPage; start += 256) {
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                for (size_t off = page * kPage + start; off < page * kPage + start + 256; ++off) {
                    std::string bytes = original;
                    bytes[off] = static_cast<char>(bytes[off] ^ 0xFF);
                    FILE *f = std::fopen(path.c_str(), "w");
                    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
                        _exit(2);
                    std::fclose(f);
                    exercise(path);
                }
                _exit(0);
            }
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "page " << page << " offsets " << start << " to " << start + 255 << ": status "
                << status;
        }
    }
}

} // namespace
