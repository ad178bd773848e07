// Files and segments planted by another user before the library comes:
// links, FIFOs and foreign files in /tmp, and foreign SysV segments.  Each
// is refused at once; nothing hangs, nothing outside is written or signalled.
// In the sandbox, as root (to be the victim and to play the other user).
#include <vexocore/error.h>
#include <vexocore/proc.h>

#include "support/test_support.hpp"

#include <chrono>
#include <csignal>
#include <functional>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using vexotest::read_file;
using vexotest::write_file;

constexpr uid_t kOther = 65534;

// Runs fn as the other user, in a child.
void as_other(const std::function<void()> &fn) {
    pid_t pid = fork();
    if (pid == 0) {
        if (setgid(kOther) != 0 || setuid(kOther) != 0)
            _exit(2);
        fn();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_EQ(status, 0);
}

// Runs fn in a child with a 3-second alarm and returns its exit status
// (128 + SIGALRM if it hung) and how long it took.
int within_limit(const std::function<int()> &fn, double *took) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        alarm(3);
        _exit(fn());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    *took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class Squat : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root to play two users";
        write_file(victim_, "precious\n");
        unlink("/tmp/procreg.lock");
    }
    void TearDown() override { unlink("/tmp/procreg.lock"); }
    // Plants, as the other user, `kind` at path: "link" (to the victim),
    // "fifo", or "file" (a regular file of the other user, holding "1\n").
    void plant(const std::string &path, const std::string &kind) {
        as_other([&] {
            if (kind == "link")
                _exit(symlink(victim_.c_str(), path.c_str()) == 0 ? 0 : 3);
            if (kind == "fifo")
                _exit(mkfifo(path.c_str(), 0666) == 0 ? 0 : 3);
            FILE *f = fopen(path.c_str(), "w");
            _exit(f && fputs("1\n", f) >= 0 && fclose(f) == 0 ? 0 : 3);
        });
    }
    std::string victim_ = "/etc/vexo-victim";
};

const char *const kKinds[] = {"link", "fifo", "file"};

TEST_F(Squat, RegistryLockFileIsRefused) {
    for (const char *kind : kKinds) {
        unlink("/tmp/procreg.lock");
        plant("/tmp/procreg.lock", kind);
        double took = 0;
        int r = within_limit(
            [] {
                int conflicts[1], n = 1;
                int got = VLIBCOperationRegister(11, 0, conflicts, &n, 2000);
                return got == -1 && VLIBCErrGet() == ERR_OPEN_FAILED ? 0 : 1;
            },
            &took);
        EXPECT_EQ(r, 0) << kind;
        EXPECT_LT(took, 1.0) << kind;
        EXPECT_EQ(read_file(victim_), "precious\n") << kind;
    }
    EXPECT_EQ(shmget(888, 0, 0), -1); // no segment was made under a refused lock
}

TEST_F(Squat, PidAndLockFilesAreRefused) {
    for (const char *kind : kKinds) {
        std::string path = std::string("/tmp/squat-") + kind;
        plant(path, kind);
        double took = 0;
        int r = within_limit(
            [&] {
                int budget = 0;
                if (VLIBCProcPidFileCreate(path.c_str()) != -1)
                    return 1;
                if (VLIBCReadPidFile(path.c_str()) != -1)
                    return 2;
                // A planted "1" never makes root signal the init process.
                if (VLIBCProcSignalByPidFile(path.c_str(), SIGTERM) != -1 ||
                    VLIBCErrGet() != ERR_OPEN_FAILED)
                    return 3;
                if (VLIBCProcAliveByPidFile(path.c_str()) != 0)
                    return 4;
                if (VLIBCGetExclusiveFileLock(path.c_str(), &budget) != -1 ||
                    VLIBCErrGet() != ERR_OPEN_FAILED)
                    return 5;
                return 0;
            },
            &took);
        EXPECT_EQ(r, 0) << kind;
        EXPECT_LT(took, 1.0) << kind;
        EXPECT_EQ(read_file(victim_), "precious\n") << kind;
        struct stat st {};
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kOther) << kind; // left as it was found
    }
}

TEST_F(Squat, OwnFilesStillWork) {
    // The same paths made by root, or by the caller, are used as before.
    ASSERT_EQ(VLIBCProcPidFileCreate("/tmp/own.pid"), 0);
    EXPECT_EQ(VLIBCReadPidFile("/tmp/own.pid"), getpid());
    as_other([] {
        if (VLIBCProcPidFileCreate("/tmp/other.pid") != 0 ||
            VLIBCReadPidFile("/tmp/other.pid") != getpid())
            _exit(4);
        // Root's own pid file may be read by anybody.
        if (VLIBCReadPidFile("/tmp/own.pid") <= 0)
            _exit(5);
    });
}

TEST_F(Squat, ForeignRegistrySegmentIsRefused) {
    struct Case {
        bool other_user;
        int mode;
    } cases[] = {{true, 0600}, {true, 0666}, {false, 0666}, {false, 0620}};
    bool passed_over = false;
    for (const Case &c : cases) {
        // The library sees the mode the emulator reports.
        if (c.mode != 0600 && vexotest::emulator()) {
            passed_over = true;
            continue;
        }
        auto make = [&] { _exit(shmget(888, 132, IPC_CREAT | IPC_EXCL | c.mode) >= 0 ? 0 : 3); };
        if (c.other_user) {
            as_other(make);
        } else {
            int id = shmget(888, 132, IPC_CREAT | IPC_EXCL | c.mode);
            ASSERT_GE(id, 0);
        }
        int conflicts[1], n = 1;
        EXPECT_EQ(VLIBCOperationRegister(11, 0, conflicts, &n, 0), -1) << c.mode;
        EXPECT_EQ(VLIBCErrGet(), ERR_OUT_OF_MEMORY) << c.mode;
        OpEntry e[1];
        EXPECT_EQ(VLIBCOperationList(e, 1), -1);
        shmctl(shmget(888, 0, 0), IPC_RMID, nullptr);
    }
    int conflicts[1], n = 1;
    EXPECT_EQ(VLIBCOperationRegister(11, 0, conflicts, &n, 0), 0); // a fresh one of its own
    if (passed_over)
        VEXO_SKIP_UNDER_EMULATOR(std::string("the segments that others may write: ") +
                                 vexotest::kEmulatorIpcMode);
}

} // namespace
