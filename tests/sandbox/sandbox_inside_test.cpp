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
    // The host's /tmp holds other programs' files; a fresh one holds
    // only the lock directory (and TMPDIR when that lies below /tmp).
    std::string expected;
    if (const char *tmpdir = std::getenv("TMPDIR");
        tmpdir && std::strncmp(tmpdir, "/tmp/", 5) == 0) {
        std::string below = tmpdir + 5;
        expected = below.substr(0, below.find('/')) + "\n";
    }
    std::string listing;
    vexotest::run_shell("ls -A /tmp | grep -vx lock", &listing);
    EXPECT_EQ(listing, expected);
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
