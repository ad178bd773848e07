// Pid files and the exclusive lock with its time budget.
#include <vexocore/error.h>
#include <vexocore/proc.h>

#include "support/test_support.hpp"

#include <chrono>
#include <ios>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using vexotest::read_file;
using vexotest::TempDir;
using vexotest::write_file;
using Clock = std::chrono::steady_clock;

// The clock is the steady one, so a change of the system time cannot disturb the measured waits.
double seconds_since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// A pid that has just ended (and been reaped).
pid_t dead_pid() {
    // The child must be reaped: until then it is a zombie, and signal 0 to its pid would still
    // succeed.
    pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

TEST(PidFile, WriteThenRead) {
    TempDir dir;
    std::string path = dir.file("d.pid");
    // The umask belongs to the whole process, so it is put back right after the call.
    mode_t old = umask(027);
    EXPECT_EQ(VLIBCProcPidFileCreate(path.c_str()), 0);
    umask(old);
    EXPECT_EQ(read_file(path), std::to_string(getpid()) + "\n");
    struct stat st {};
    stat(path.c_str(), &st);
    // The umask takes bits away from 0644: without 027 that leaves 0640. The next test clears the
    // umask and sees the full 0644.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(VLIBCReadPidFile(path.c_str()), getpid());
    // A second write truncates the first.
    write_file(path, "123456789012\n");
    // The old content is longer than a pid line, so digits left over from it would show.
    EXPECT_EQ(VLIBCProcPidFileCreate(path.c_str()), 0);
    EXPECT_EQ(read_file(path), std::to_string(getpid()) + "\n");
    EXPECT_EQ(VLIBCProcPidFileCreate(nullptr), -1);
    EXPECT_EQ(VLIBCProcPidFileCreate(dir.file("no/such/dir").c_str()), -1);
}

// Readers signal the pid they read: a file that group or others may write,
// or one with a second name, is not believed.  A new pid file is never one,
// whatever the umask.
TEST(PidFile, OnlyAFileNobodyElseMayWriteIsRead) {
    TempDir dir;
    std::string path = dir.file("d.pid");
    mode_t old = umask(0);
    EXPECT_EQ(VLIBCProcPidFileCreate(path.c_str()), 0);
    umask(old);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(VLIBCReadPidFile(path.c_str()), getpid());
    for (mode_t mode : {0664, 0646}) {
        chmod(path.c_str(), mode);
        EXPECT_EQ(VLIBCReadPidFile(path.c_str()), -1) << std::oct << mode;
        // Signal 0 only checks that the process can be signalled. The pid in the file is a live
        // one, so the -1 comes from refusing the file.
        EXPECT_EQ(VLIBCProcSignalByPidFile(path.c_str(), 0), -1) << std::oct << mode;
    }
    chmod(path.c_str(), 0644);
    // A hard link raises the link count to 2, which is enough for refusal. Removing the second
    // name makes the same file readable again.
    ASSERT_EQ(link(path.c_str(), dir.file("second").c_str()), 0);
    EXPECT_EQ(VLIBCReadPidFile(path.c_str()), -1);
    unlink(dir.file("second").c_str());
    EXPECT_EQ(VLIBCReadPidFile(path.c_str()), getpid());
}

TEST(PidFile, ReadCases) {
    TempDir dir;
    struct Case {
        const char *content;
        int want;
    } cases[] = {{"", 0}, {"abc\n", 0}, {"42", 42}, {"  77\n", 77}, {"123 456\n", 123}};
    // Leading blanks are skipped and reading stops at the first character that is no digit, so
    // "123 456" gives 123. Content without a number gives 0, not -1, and callers must not pass
    // that on to kill, where 0 means the whole process group.
    for (const Case &c : cases) {
        write_file(dir.file("p"), c.content);
        EXPECT_EQ(VLIBCReadPidFile(dir.file("p").c_str()), c.want) << c.content;
    }
    EXPECT_EQ(VLIBCReadPidFile(dir.file("missing").c_str()), -1);
    EXPECT_EQ(VLIBCReadPidFile(nullptr), -1);
}

TEST(PidFile, SignalAndAlive) {
    TempDir dir;
    std::string self = dir.file("self"), dead = dir.file("dead"), empty = dir.file("empty");
    ASSERT_EQ(VLIBCProcPidFileCreate(self.c_str()), 0);
    write_file(dead, std::to_string(dead_pid()) + "\n");
    write_file(empty, "");
    EXPECT_EQ(VLIBCProcSignalByPidFile(self.c_str(), 0), 0);
    EXPECT_EQ(VLIBCProcAliveByPidFile(self.c_str()), 1);
    EXPECT_EQ(VLIBCProcAliveByPidFile(dead.c_str()), 0);
    struct Case {
        const char *path;
        int sig;
        int code;
    } cases[] = {
        {nullptr, 0, ERR_BAD_PARAMETERS},         {self.c_str(), -1, ERR_BAD_PARAMETERS},
        {"/nonexistent/pid", 0, ERR_OPEN_FAILED}, {empty.c_str(), 0, ERR_OPEN_FAILED},
        {dead.c_str(), 0, ERR_SYS_UNKNOWN},
    };
    // An empty file gives the same code as one that cannot be opened, since it holds no pid. For
    // the ended process the file is fine and the signal itself fails, hence the different code.
    for (const Case &c : cases) {
        EXPECT_EQ(VLIBCProcSignalByPidFile(c.path, c.sig), -1) << (c.path ? c.path : "null");
        EXPECT_EQ(VLIBCErrGet(), c.code) << (c.path ? c.path : "null");
    }
}

TEST(ExclusiveLock, ExcludesASecondDescriptorOfTheSameProcess) {
    TempDir dir;
    std::string path = dir.file("lock");
    int budget = 0;
    // A budget of 0 still allows an attempt, and a free lock costs nothing from it.
    int fd = VLIBCGetExclusiveFileLock(path.c_str(), &budget);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(budget, 0);
    auto start = Clock::now();
    // Locks owned by the process, as fcntl's classic record locks are, would let this second call
    // succeed.
    EXPECT_EQ(VLIBCGetExclusiveFileLock(path.c_str(), &budget), -2);
    EXPECT_EQ(VLIBCErrGet(), ERR_LOCK_FAILED);
    // A failed attempt costs 200 ms, and the call gives up once the budget is below zero: 0 goes
    // to -200 after one wait.
    EXPECT_EQ(budget, -200);
    EXPECT_GE(seconds_since(start), 0.2);
    EXPECT_EQ(VLIBCReleaseExclusiveFileLock(fd), 0);
    // The budget is left at -200, and a negative one would be refused as a bad parameter.
    budget = 0;
    start = Clock::now();
    fd = VLIBCGetExclusiveFileLock(path.c_str(), &budget);
    EXPECT_GE(fd, 0);
    EXPECT_LT(seconds_since(start), 0.1);
    EXPECT_EQ(budget, 0);
    VLIBCReleaseExclusiveFileLock(fd);
    EXPECT_TRUE(vexotest::path_exists(path)); // never removed
}

TEST(ExclusiveLock, BudgetSharedWithAnotherProcessHolder) {
    TempDir dir;
    std::string path = dir.file("lock");
    int ready[2];
    // The pipe tells the parent when the child really holds the lock; without it the parent might
    // get there first.
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    if (holder == 0) {
        int b = 0;
        int fd = VLIBCGetExclusiveFileLock(path.c_str(), &b);
        char c = fd >= 0 ? 'y' : 'n';
        [[maybe_unused]] ssize_t n = write(ready[1], &c, 1);
        // The lock is held for 1.2 s and is released by the exit, which closes the descriptor.
        usleep(1200000);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    int budget = 400;
    auto start = Clock::now();
    // 400 goes to 200, 0 and -200, which makes three waits and at least 0.6 s. The upper limit of
    // 1.0 s keeps the end of the call clear of the holder's exit.
    EXPECT_EQ(VLIBCGetExclusiveFileLock(path.c_str(), &budget), -2);
    double took = seconds_since(start);
    EXPECT_EQ(budget, -200);
    EXPECT_GE(took, 0.6);
    EXPECT_LT(took, 1.0);
    // The holder ends at 1.2 s: a budget that reaches past it gets the lock.
    budget = 1000;
    // About 0.6 s of the holder's time is left, so the lock comes free with part of the 1000 ms
    // unspent.
    int fd = VLIBCGetExclusiveFileLock(path.c_str(), &budget);
    EXPECT_GE(fd, 0);
    EXPECT_GE(budget, 0);
    VLIBCReleaseExclusiveFileLock(fd);
    waitpid(holder, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
}

TEST(ExclusiveLock, BadArgumentsAndUnopenable) {
    int budget = 0, negative = -1;
    struct Case {
        const char *path;
        int *budget;
        int code;
    } cases[] = {
        {nullptr, &budget, ERR_BAD_PARAMETERS},
        {"/tmp/x", nullptr, ERR_BAD_PARAMETERS},
        {"/tmp/x", &negative, ERR_BAD_PARAMETERS},
        {"/nonexistent/dir/lock", &budget, ERR_OPEN_FAILED},
    };
    // Bad arguments and a file that cannot be opened give -1, which callers can tell from the -2
    // of a lock that stayed taken.
    for (const Case &c : cases) {
        EXPECT_EQ(VLIBCGetExclusiveFileLock(c.path, c.budget), -1);
        EXPECT_EQ(VLIBCErrGet(), c.code);
    }
}

} // namespace
