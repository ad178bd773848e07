// Named locks against a second local user (uid 65534), programs that outlive
// their starter, callers that ask for what they cannot have, and a /tmp
// cleaner.  In the sandbox, as root: every test gets its own /tmp/lock.
#include <vexocore/error.h>
#include <vexocore/file.h>

#include "support/test_support.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using vexotest::run_shell;
using vexotest::shell_quote;

constexpr char kVexoinfo[] = "/tmp/lock/lock_vexoinfo";

int as_attacker(const std::string &cmd, std::string *out = nullptr) {
    return run_shell("setpriv --reuid=65534 --regid=65534 --clear-groups sh -c " + shell_quote(cmd),
                     out);
}

bool free_for_others(const char *path) {
    return run_shell("flock -n -x " + shell_quote(path) + " true") == 0;
}

// Runs fn in a child process and returns its exit status, or -1 when it has
// not ended within the time given (it is then killed).
int in_child(const std::function<int()> &fn, int seconds) {
    pid_t pid = fork();
    if (pid == 0)
        _exit(fn());
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return -1;
        }
        usleep(10000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class LockHostile : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root and a second user";
    }
};

// A lock directory made first by another user: root moves it aside and locks
// in a fresh one of its own, so that the squatter can no longer rename a
// held lock file away and let a second process take the same lock.
TEST_F(LockHostile, SquattedDirectoryIsMovedAsideByRoot) {
    for (const char *mode : {"0777", "0755", "1777"}) {
        ASSERT_EQ(run_shell("rm -rf /tmp/lock /tmp/lock.*"), 0);
        ASSERT_EQ(as_attacker(std::string("mkdir -m ") + mode + " /tmp/lock"), 0);
        ASSERT_EQ(VLIBCFileLock(0x806, 0), 0) << mode;
        struct stat st {};
        ASSERT_EQ(lstat("/tmp/lock", &st), 0);
        EXPECT_EQ(st.st_uid, 0u) << mode;
        EXPECT_EQ(st.st_mode & 07777, 0755u) << mode;
        std::string aside;
        EXPECT_EQ(run_shell("stat -c %u /tmp/lock.untrusted.*", &aside), 0) << mode;
        EXPECT_EQ(aside, "65534\n") << mode;

        EXPECT_NE(as_attacker("mv /tmp/lock/lock_vexoinfo /tmp/lock/gone 2>/dev/null"), 0);
        EXPECT_EQ(in_child(
                      [] {
                          VLIBCFileCloseLock(); // a process of its own
                          return VLIBCFileLock(0x806, 0) == -1 ? 0 : 1;
                      },
                      5),
                  0)
            << mode << ": a second holder";
        EXPECT_EQ(VLIBCFileUnlock(0x800), 0);
    }
}

// An unprivileged caller cannot move anything aside: it refuses a directory
// that others may write or that another user owns, and says why.
TEST_F(LockHostile, UntrustedDirectoryRefusedToUnprivilegedCallers) {
    const std::string lock = std::string(VEXO_CLI) + " lock vexoinfo -- true 2>&1";
    struct Case {
        const char *make;
        int status;
    } cases[] = {
        {"mkdir -m 0777 /tmp/lock", 125}, // the tool failed before the program ran
        {"mkdir -m 0755 /tmp/lock && chown 1234 /tmp/lock", 125},
        {"mkdir -m 0755 /tmp/lock && chown 65534 /tmp/lock", 0}, // the caller's own
        {"mkdir -m 0755 /tmp/lock", 0},                          // root's, files made by root
    };
    for (const Case &c : cases) {
        ASSERT_EQ(run_shell(std::string("rm -rf /tmp/lock && ") + c.make), 0);
        if (c.status == 0 && !std::strstr(c.make, "chown")) {
            ASSERT_EQ(VLIBCILockCheckDir(), 0);
        }
        std::string out;
        EXPECT_EQ(as_attacker(lock, &out), c.status) << c.make << ": " << out;
        if (c.status) {
            EXPECT_NE(out.find("ERR_CREATE_FAILED"), std::string::npos) << out;
        }
        EXPECT_EQ(run_shell("ls /tmp | grep -c untrusted >/dev/null"), 1) << c.make;
    }
}

// A program started while a lock is held, which lives on in the background,
// does not keep the lock once its starter is gone (an exit closes the lock
// file without an unlock, as a child's VLIBCFileCloseLock does).
TEST_F(LockHostile, BackgroundProgramsDoNotKeepTheLock) {
    ASSERT_EQ(in_child(
                  [] {
                      VLIBCFileCloseLock();
                      if (VLIBCFileLock(0x806, 0) != 0)
                          return 1;
                      return std::system("sleep 6 </dev/null >/dev/null 2>&1 & echo $! "
                                         ">/tmp/bg.pid");
                  },
                  5),
              0);
    EXPECT_TRUE(free_for_others(kVexoinfo));
    run_shell("kill $(cat /tmp/bg.pid)");
}

// A shared lock is never counted in as exclusive (see file_lock_test), and
// an operation other than shared or exclusive, blocking or not, takes
// nothing: 0x808 would pass LOCK_UN to flock and report a lock not held.
TEST_F(LockHostile, BadOperationsTakeNothing) {
    for (int word : {0x800, 0x803, 0x804, 0x807, 0x808, 0x80C, 0x80F}) {
        VLIBCErrSet(0);
        EXPECT_EQ(VLIBCFileLock(word, 0), -1) << std::hex << word;
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS) << std::hex << word;
        EXPECT_EQ(rgslckList[0].fp, nullptr);
        EXPECT_EQ(rgslckList[0].cRef, 0);
    }
    EXPECT_EQ(VLIBCFileLock(0x8, 0), 0); // no lock bits: nothing to refuse
    EXPECT_EQ(VLIBCFileLock(0x0, 0), 0);
}

// A waiter whose lock file is removed (a /tmp cleaner) makes it again and
// gets the lock, instead of waiting for ever for a file that is gone.
TEST_F(LockHostile, LockFileRemovedDuringAWait) {
    for (const char *clean : {"rm -f /tmp/lock/lock_vexoinfo", "rm -rf /tmp/lock"}) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t holder = fork();
        if (holder == 0) {
            VLIBCFileCloseLock();
            if (VLIBCFileLock(0x806, 0) != 0)
                _exit(1);
            (void)!write(ready[1], "x", 1);
            pause();
            _exit(0);
        }
        char c;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
        close(ready[1]);
        int got = in_child(
            [&] {
                pid_t cleaner = fork();
                if (cleaner == 0) {
                    usleep(300000);
                    _exit(run_shell(clean));
                }
                VLIBCFileCloseLock();
                return VLIBCFileLock(0x806, -1) == 0 ? 0 : 1;
            },
            5);
        EXPECT_EQ(got, 0) << clean;
        EXPECT_TRUE(vexotest::path_exists(kVexoinfo)) << clean;
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }
}

} // namespace
