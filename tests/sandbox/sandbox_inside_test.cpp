// Runs inside vexo-sandbox (as every SANDBOX test does) and checks the root
// that the library's tests rely on: the fixed system directories exist and
// are writable, /tmp is fresh and open to every user, and the IPC namespace
// starts empty.
#include "support/test_support.hpp"

#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

using vexotest::read_file;
using vexotest::write_file;

TEST(SandboxRoot, SystemDirectoriesExistAndAreWritable) {
    for (const char *dir :
         {"/etc", "/etc.defaults", "/usr/vexo/etc", "/usr/vexo/bin", "/tmp/lock"}) {
        struct stat st;
        ASSERT_EQ(stat(dir, &st), 0) << dir;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << dir;
        std::string probe = std::string(dir) + "/sandbox_inside_test.probe";
        write_file(probe, "x=1\n");
        EXPECT_EQ(read_file(probe), "x=1\n") << dir;
        EXPECT_EQ(unlink(probe.c_str()), 0) << dir;
    }
}

TEST(SandboxRoot, TmpIsFreshAndSticky) {
    struct stat st;
    ASSERT_EQ(stat("/tmp", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 01777u);
    ASSERT_EQ(stat("/dev/shm", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 01777u);
    // The host's /tmp holds other programs' files; a fresh one holds only
    // the lock directory, and the entries on the way to TMPDIR and to the
    // project tree when those lie below /tmp.
    std::set<std::string> expected = {"lock"};
    const char *tmpdir = std::getenv("TMPDIR");
    for (const char *path : {tmpdir, VEXO_SOURCE_DIR, VEXO_BUILD_DIR}) {
        if (path && std::strncmp(path, "/tmp/", 5) == 0) {
            std::string below = path + 5;
            expected.insert(below.substr(0, below.find('/')));
        }
    }
    std::string listing;
    vexotest::run_shell("ls -A /tmp", &listing);
    std::set<std::string> seen;
    for (size_t b = 0, e; (e = listing.find('\n', b)) != std::string::npos; b = e + 1)
        seen.insert(listing.substr(b, e - b));
    seen.insert("lock"); // made on demand by the library, so it may be missing
    EXPECT_EQ(seen, expected);
}

TEST(SandboxRoot, IpcNamespaceStartsEmpty) {
    EXPECT_LT(shmget(888, 0, 0), 0);
    int id = shmget(888, 4096, IPC_CREAT | IPC_EXCL | 0600);
    ASSERT_GE(id, 0);
    EXPECT_EQ(shmctl(id, IPC_RMID, nullptr), 0);
}

TEST(SandboxRoot, ProcIsThePidNamespacesOwn) {
    EXPECT_LT(getpid(), 100);
    std::string cmdline = read_file("/proc/1/cmdline");
    EXPECT_NE(cmdline.find("vexo-sandbox"), std::string::npos) << cmdline;
    EXPECT_FALSE(read_file("/proc/self/maps").empty());
}

} // namespace
