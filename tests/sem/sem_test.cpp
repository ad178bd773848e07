// The control semaphore: its life cycle over processes, the lock between
// processes, refused handles and the control file.  In the sandbox: each
// test has an IPC namespace and a /tmp of its own.
#include <vexocore/sem.h>

#include "sem/sem_support.hpp"
#include "support/test_support.hpp"

#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/ipc.h>
#include <sys/stat.h>
#include <syslog.h>

namespace {

using semtest::fork_child;
using semtest::fork_holder;
using semtest::Signal;
using semtest::value;
using semtest::wait_for;

constexpr key_t kKey = 0x5e3a;

// In a fresh IPC namespace the first set gets the identifier 0, which is a
// handle like any other: it is counted, locked and removed.
TEST(SemOpen, FirstOpenMakesAFreeLockCountedOnceAndLastCloseRemovesIt) {
    int h = VLIBCSemOpen(kKey);
    ASSERT_EQ(h, 0) << "the first set of a fresh namespace";
    // Semaphore 0 is the lock, 1 when free and 0 when held; semaphore 1 counts the open handles.
    EXPECT_EQ(value(h, 0), 1) << "lock free";
    EXPECT_EQ(value(h, 1), 1) << "one open handle";

    // The child keeps its handle open between the two signals, so the parent reads the count while
    // it is certainly 2.
    Signal opened, go;
    pid_t child = fork_child([&] {
        int c = VLIBCSemOpen(kKey);
        opened.post();
        go.wait();
        VLIBCSemClose(c);
        // h is the parent's value, copied by the fork; a different handle shows up as exit status
        // 1.
        return c == h ? 0 : 1;
    });
    ASSERT_TRUE(opened.wait());
    EXPECT_EQ(value(h, 1), 2);
    EXPECT_EQ(value(h, 0), 1) << "a later open leaves the lock alone";
    go.post();
    EXPECT_EQ(wait_for(child), 0) << "same handle in the other process";
    // Read only after the child has been reaped, so its close has already been counted down.
    EXPECT_EQ(value(h, 1), 1);

    // A later open of a set in use does not initialise it again.
    ASSERT_EQ(VLIBCSemLock(h), 0);
    // Opened while the lock is held: setting the values again would turn semaphore 0 from 0 back
    // to 1 and free a held lock.
    int again = VLIBCSemOpen(kKey);
    EXPECT_EQ(again, h);
    EXPECT_EQ(value(h, 0), 0) << "still held";
    EXPECT_EQ(VLIBCSemUnlock(h), 0);
    // Balances the second open. The count drops from 2 to 1, so the set lives on until the next
    // close.
    VLIBCSemClose(again);

    VLIBCSemClose(h);
    // Without IPC_CREAT semget only looks the key up, so the check cannot itself make the set it
    // is looking for.
    EXPECT_EQ(semget(kKey, 2, 0), -1) << "removed by the last close";
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(VLIBCSemLock(h), -1);
}

TEST(SemLock, TryLockSeesAHolderInAnotherProcessUntilItDies) {
    int h = VLIBCSemOpen(kKey);
    ASSERT_GE(h, 0);
    Signal held;
    pid_t holder = fork_holder(h, held);
    ASSERT_TRUE(held.wait());
    errno = 0;
    EXPECT_EQ(VLIBCSemTryLock(h), -1);
    EXPECT_EQ(errno, EAGAIN);
    kill(holder, SIGKILL);
    EXPECT_EQ(wait_for(holder), 128 + SIGKILL);
    EXPECT_EQ(VLIBCSemTryLock(h), 0) << "the kernel undid the dead holder's lock";
    EXPECT_EQ(VLIBCSemTryLock(h), -1) << "not recursive";
    EXPECT_EQ(VLIBCSemUnlock(h), 0);
    EXPECT_EQ(VLIBCSemLock(h), 0);
    EXPECT_EQ(VLIBCSemUnlock(h), 0);
    VLIBCSemClose(h);
}

TEST(SemLock, NegativeHandlesAreRefusedWithoutTouchingASet) {
    int h = VLIBCSemOpen(kKey);
    // Handle 0 matters here: a refused handle that was mapped to 0 by mistake would hit this very
    // set.
    ASSERT_EQ(h, 0);
    for (int bad : {-1, INT_MIN}) {
        for (auto fn : {VLIBCSemLock, VLIBCSemTryLock, VLIBCSemUnlock}) {
            errno = 0;
            EXPECT_EQ(fn(bad), -1) << bad;
            EXPECT_EQ(errno, EINVAL) << bad;
        }
        // Close returns no status, so its effect is judged by the open count after the loop.
        VLIBCSemClose(bad);
    }
    // A stray lock would leave 0 here and a stray unlock 2.
    EXPECT_EQ(value(h, 0), 1);
    EXPECT_EQ(value(h, 1), 1) << "a negative close counts nothing down";
    VLIBCSemClose(h);
}

TEST(SemLock, RemovedSetGivesTheKernelsError) {
    int h = VLIBCSemOpen(kKey);
    ASSERT_GE(h, 0);
    VLIBCSemClose(h);
    // h is now a stale identifier. The kernel may report it as unknown (EINVAL) or as removed
    // (EIDRM), and either is accepted.
    for (auto fn : {VLIBCSemLock, VLIBCSemTryLock, VLIBCSemUnlock}) {
        errno = 0;
        EXPECT_EQ(fn(h), -1);
        EXPECT_TRUE(errno == EINVAL || errno == EIDRM) << errno;
    }
}

// Whatever is planted at the control file's name, nothing but a regular
// file is used, no file is made elsewhere and nothing waits.
TEST(SemControl, RefusesAnythingButARegularFile) {
    const struct {
        const char *what, *plant;
    } cases[] = {
        {"dangling link", "ln -s /etc/planted /tmp/sem_control"},
        {"link to a file", "touch /etc/planted && ln -s /etc/planted /tmp/sem_control"},
        {"FIFO", "mkfifo /tmp/sem_control"},
        {"directory", "mkdir /tmp/sem_control"},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(
            vexotest::run_shell("rm -rf /tmp/sem_control /etc/planted && " + std::string(c.plant)),
            0);
        int h = 0;
        std::string log = vexotest::capture_syslog([&] { h = VLIBCSemOpen(kKey); });
        EXPECT_EQ(h, -1) << c.what;
        EXPECT_NE(log.find("enter critical section fail: "), std::string::npos) << c.what << log;
        if (std::string(c.what) == "directory") {
            EXPECT_NE(log.find("fail: Is a directory"), std::string::npos) << log;
        }
        EXPECT_EQ(semget(kKey, 2, 0), -1) << c.what << ": no set made";
        struct stat st;
        if (lstat("/etc/planted", &st) == 0)
            EXPECT_EQ(st.st_size, 0) << c.what;
        else
            EXPECT_EQ(errno, ENOENT) << c.what << ": the link's target was not made";
    }
    ASSERT_EQ(vexotest::run_shell("rm -rf /tmp/sem_control /etc/planted"), 0);
    int h = VLIBCSemOpen(kKey);
    EXPECT_GE(h, 0);
    struct stat st;
    ASSERT_EQ(lstat("/tmp/sem_control", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    VLIBCSemClose(h);
    EXPECT_EQ(lstat("/tmp/sem_control", &st), 0) << "never removed";
}

// An unreadable control file, for a caller who is not root.
TEST(SemControl, UnreadableControlFileFailsTheOpenWithALogLine) {
    // Mode 0 does not stop root, which is why the open below runs as another user.
    ASSERT_EQ(vexotest::run_shell("rm -f /tmp/sem_control && touch /tmp/sem_control && chmod 0 "
                                  "/tmp/sem_control"),
              0);
    Signal out;
    // The identity is changed in a child only, since the parent could not take its own back.
    pid_t child = fork_child([&] {
        // The group goes first: once the user is no longer root, setgid would be refused.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            return 77;
        int h = 0;
        std::string log = vexotest::capture_syslog([&] { h = VLIBCSemOpen(kKey); });
        if (h != -1)
            return 1;
        return log.find("enter critical section fail: Permission denied") != std::string::npos ? 0
                                                                                               : 2;
    });
    // 77 means the user could not be changed, 1 that the open succeeded, 2 that the log line was
    // missing.
    int status = wait_for(child);
    if (status == 77)
        GTEST_SKIP() << "no other user to run as here";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(semget(kKey, 2, 0), -1) << "no set made";
}

// A control file that another user made is theirs to hold or swap: refused,
// with the cause in the log line, and no set is made.
TEST(SemHostile, ControlFileOfAnotherUserIsRefused) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root and a second user";
    ASSERT_EQ(vexotest::run_shell("rm -rf /tmp/sem_control"), 0);
    ASSERT_EQ(vexotest::as_attacker("umask 0 && touch /tmp/sem_control"), 0);
    int h = 0;
    std::string log = vexotest::capture_syslog([&] { h = VLIBCSemOpen(kKey); });
    EXPECT_EQ(h, -1);
    EXPECT_EQ(errno, EPERM);
    EXPECT_NE(log.find("enter critical section fail: Operation not permitted"), std::string::npos)
        << log;
    EXPECT_EQ(semget(kKey, 2, 0), -1) << "no set made";
    ASSERT_EQ(vexotest::run_shell("rm -f /tmp/sem_control"), 0);
}

// Everyone may open the control file (0666) and hold its lock: an open or
// close by root then gives up after the bound, with ETIMEDOUT, and works
// again once the holder lets go.
TEST(SemHostile, HeldControlFileEndsWithinTheBound) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root and a second user";
    ASSERT_EQ(vexotest::run_shell("rm -rf /tmp/sem_control"), 0);
    int h = VLIBCSemOpen(kKey);
    ASSERT_GE(h, 0);
    Signal held;
    pid_t holder = fork_child([&] {
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
            return 1;
        int fd = open("/tmp/sem_control", O_RDONLY);
        if (fd < 0 || flock(fd, LOCK_EX) != 0)
            return 2;
        held.post();
        alarm(60);
        pause();
        return 0;
    });
    ASSERT_TRUE(held.wait());
    const time_t start = time(nullptr);
    int h2 = 0;
    std::string log = vexotest::capture_syslog([&] { h2 = VLIBCSemOpen(kKey); });
    const int err = errno;
    const time_t waited = time(nullptr) - start;
    EXPECT_EQ(h2, -1);
    EXPECT_EQ(err, ETIMEDOUT);
    EXPECT_GE(waited, 9);
    EXPECT_LE(waited, 12);
    EXPECT_NE(log.find("enter critical section fail: Connection timed out"), std::string::npos)
        << log;
    EXPECT_EQ(value(h, 1), 1) << "counted once";
    kill(holder, SIGKILL);
    wait_for(holder);
    VLIBCSemClose(h);
    EXPECT_EQ(semget(kKey, 2, 0), -1) << "removed by the last close";
}

// Another user of the 0666 set can set its count to 0: a close then neither
// waits in semop nor keeps the control file locked, and says so.
TEST(SemHostile, CloseAtACountOfZeroDoesNotBlock) {
    ASSERT_EQ(vexotest::run_shell("rm -rf /tmp/sem_control"), 0);
    int h = VLIBCSemOpen(kKey);
    ASSERT_GE(h, 0);
    ASSERT_EQ(semctl(h, 1, SETVAL, 0), 0);
    alarm(5);
    std::string log = vexotest::capture_syslog([&] { VLIBCSemClose(h); });
    alarm(0);
    EXPECT_NE(log.find("closed with no open handle counted"), std::string::npos) << log;
    // The critical section was left: another open goes through at once.
    alarm(5);
    int h2 = VLIBCSemOpen(kKey);
    alarm(0);
    EXPECT_EQ(h2, h);
    EXPECT_EQ(value(h, 1), 1);
    VLIBCSemClose(h2);
}

} // namespace
