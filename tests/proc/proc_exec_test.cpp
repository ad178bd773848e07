// Command execution: argument vectors, exit statuses, the child's set-up
// and the SIGCHLD guard.  In the sandbox: the children's lock descriptors
// are checked on the real /tmp/lock.
#include <vexocore/error.h>
#include <vexocore/file.h>
#include <vexocore/proc.h>

#include "proc_test_util.hpp"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>

namespace {

using proctest::has_line;
using vexotest::read_file;
using vexotest::TempDir;

// Fixture giving each test its own directory and a probe script there. The script writes its
// arguments, environment, directory, session and descriptors to out_, and the tests judge the
// child by that text.
class Exec : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set in the test process as a marker: a child that inherits the environment shows it, and
        // one given a reduced environment does not.
        setenv("VEXO_PROBE", "kept", 1);
        script_ = dir_.file("probe");
        out_ = dir_.file("out");
        proctest::write_script(script_, proctest::probe_body(out_));
    }
    // Polls for the file because a detached child is not there to be waited for. EXPECT is used
    // since ASSERT cannot return from a function that yields a value.
    std::string result() {
        EXPECT_TRUE(proctest::wait_for(out_));
        return read_file(out_);
    }
    TempDir dir_;
    std::string script_, out_;
};

TEST_F(Exec, ArgumentsUpToTheFirstNull) {
    struct Case {
        const char *a[4];
        const char *args; // after argv[0], which is the path
    } cases[] = {
        {{nullptr, "b", "c", "d"}, "argc=0\n"},
        {{"a", nullptr, "c", "d"}, "argc=1\narg=a\n"},
        {{"a", "b c", "", "d"}, "argc=4\narg=a\narg=b c\narg=\narg=d\n"},
    };
    // A null ends the list wherever it stands, so with a null first "b", "c" and "d" are dropped.
    // An empty string does not end it: the third case still counts four arguments.
    for (const Case &c : cases) {
        // Without this, result() would find the previous round's file at once and compare stale
        // output.
        unlink(out_.c_str());
        EXPECT_EQ(VLIBCExec(script_.c_str(), c.a[0], c.a[1], c.a[2], c.a[3]), 0);
        std::string got = result();
        std::string args = got.substr(0, got.find("env:"));
        std::string want = c.args;
        // The path line goes right after the count line: "argc=1\narg=a\n" becomes "argc=1", then
        // "arg=" with the script's path, then "arg=a". The count leaves out argv[0].
        want.insert(want.find('\n') + 1, "arg=" + script_ + "\n");
        EXPECT_EQ(args, want);
    }
}

TEST_F(Exec, DetachedChildSetUp) {
    // The lock is taken first so that the parent has a lock file open at the moment the child is
    // made.
    ASSERT_EQ(VLIBCFileLock(0x806, 0), 0);
    ASSERT_EQ(VLIBCExec(script_.c_str(), nullptr, nullptr, nullptr, nullptr), 0);
    std::string got = result();
    // Only PATH in the environment, "/" as directory, a session of its own,
    // /dev/null on 0 to 2, and no lock file open.
    EXPECT_EQ(got.find("env:VEXO_PROBE"), std::string::npos) << got;
    EXPECT_TRUE(has_line(got, std::string("env:PATH=") + getenv("PATH"))) << got;
    EXPECT_TRUE(has_line(got, "cwd=/")) << got;
    // Skips the five characters of " pid=" and keeps the text up to the line end. A session
    // leader's session id equals its pid, so one number must appear in both places.
    std::string pid = got.substr(got.find(" pid=") + 5);
    pid = pid.substr(0, pid.find('\n'));
    EXPECT_TRUE(has_line(got, "sid=" + pid + " pid=" + pid)) << got;
    for (const char *fd : {"fd0=/dev/null", "fd1=/dev/null", "fd2=/dev/null"})
        EXPECT_TRUE(has_line(got, fd)) << got;
    EXPECT_EQ(got.find("/tmp/lock/"), std::string::npos) << got;
    // The child closed its copy without unlocking: the lock is still ours.
    EXPECT_NE(vexotest::run_shell("flock -n -x /tmp/lock/lock_vexoinfo true"), 0);
    VLIBCFileUnlock(0x800);
}

TEST_F(Exec, ExitStatuses) {
    std::string self_kill = dir_.file("kill");
    // $$ is the shell's own pid, so the script dies by a signal and has no exit status to hand
    // back.
    proctest::write_script(self_kill, "kill -9 $$\n");
    std::string three = dir_.file("three");
    proctest::write_script(three, "exit 3\n");
    // An arbitrary marker: if it is still there afterwards, the call left the error code alone. A
    // non-zero exit is a result, while death by signal is reported as -1 with a code.
    VLIBCErrSet(0x1234);
    EXPECT_EQ(VLIBCExec(three.c_str(), nullptr, nullptr, nullptr, nullptr), 3);
    EXPECT_EQ(VLIBCErrGet(), 0x1234); // sets no code
    EXPECT_EQ(VLIBCExec(self_kill.c_str(), nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OP_FAILURE);
    EXPECT_STREQ(VLIBCErrorGetFile(), "proc_exec");
    // A program that cannot be executed: 255, and no code either.
    VEXO_SKIP_UNDER_EMULATOR(vexotest::kEmulatorSpawnsByFork);
    VLIBCErrSet(0x1234);
    EXPECT_EQ(VLIBCExec("/nonexistent/prog", "a", nullptr, nullptr, nullptr), 255);
    // A directory exists but cannot be executed, and gives the same 255 as a missing path.
    EXPECT_EQ(VLIBCExec(dir_.path().c_str(), nullptr, nullptr, nullptr, nullptr), 255);
    EXPECT_EQ(VLIBCErrGet(), 0x1234);
}

TEST_F(Exec, NoCldWaitCallerStillGetsTheStatusAndKeepsTheFlag) {
    std::string seven = dir_.file("seven");
    proctest::write_script(seven, "exit 7\n");
    struct sigaction sa {
    }, old{}, after{};
    sa.sa_handler = SIG_DFL;
    // With this flag the kernel discards the status of ended children and a plain waitpid would
    // fail with ECHILD. Getting 7 back shows that the flag does not stand during the wait.
    sa.sa_flags = SA_NOCLDWAIT;
    ASSERT_EQ(sigaction(SIGCHLD, &sa, &old), 0);
    EXPECT_EQ(VLIBCExec(seven.c_str(), nullptr, nullptr, nullptr, nullptr), 7);
    char *argv[] = {const_cast<char *>(seven.c_str()), nullptr};
    EXPECT_EQ(VLIBCExecv(seven.c_str(), argv, 1), 7);
    // One call puts the old action back and fetches the one in force until now, so `after` shows
    // what the two calls left behind.
    sigaction(SIGCHLD, &old, &after);
    EXPECT_TRUE(after.sa_flags & SA_NOCLDWAIT);
}

TEST_F(Exec, ExecvKeepsEnvironmentAndDirectory) {
    // A directory other than "/" is needed to tell an inherited one from a reset one. It belongs
    // to the whole process, so the test returns to "/" at its end.
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    char *argv[] = {const_cast<char *>("zeroth"), const_cast<char *>("x"), nullptr};
    EXPECT_EQ(VLIBCExecv(script_.c_str(), argv, 1), 0);
    std::string got = result();
    EXPECT_TRUE(has_line(got, "arg=x")) << got;
    EXPECT_TRUE(has_line(got, "env:VEXO_PROBE=kept")) << got;
    EXPECT_TRUE(has_line(got, "cwd=" + dir_.path())) << got;
    EXPECT_TRUE(has_line(got, "fd1=/dev/null")) << got;
    // argv[0] is the caller's, not the path.
    std::string cmd = "tr '\\0' ' ' < /proc/$$/cmdline > " + out_ + ".0";
    // For a script with an interpreter line the kernel passes the path in place of argv[0], so
    // "zeroth" can only be observed by running the shell itself.
    char *sh[] = {const_cast<char *>("zeroth"), const_cast<char *>("-c"), cmd.data(), nullptr};
    EXPECT_EQ(VLIBCExecv("/bin/sh", sh, 1), 0);
    // Every argument in cmdline ends with a NUL, which tr turns into a blank, hence the trailing
    // one. The call waited for the shell, so the file can be read without polling.
    EXPECT_EQ(read_file(out_ + ".0"), "zeroth -c " + cmd + " ");
    ASSERT_EQ(chdir("/"), 0);
}

TEST_F(Exec, ExecvWithoutWaitLeavesTheChildToTheCaller) {
    std::string slow = dir_.file("slow");
    proctest::write_script(slow, "sleep 0.2; exit 5\n");
    char *argv[] = {const_cast<char *>(slow.c_str()), nullptr};
    // 0 here means only that the child was started: its status 5 is not in the result and must be
    // collected by the caller.
    EXPECT_EQ(VLIBCExecv(slow.c_str(), argv, 0), 0);
    int status = 0;
    pid_t got = waitpid(-1, &status, 0);
    EXPECT_GT(got, 0);
    EXPECT_EQ(WEXITSTATUS(status), 5);
    // A program that cannot run: -1 with the wait, 0 without, no code.
    VEXO_SKIP_UNDER_EMULATOR(vexotest::kEmulatorSpawnsByFork);
    char *missing[] = {const_cast<char *>("/nonexistent"), nullptr};
    VLIBCErrSet(0x1234);
    EXPECT_EQ(VLIBCExecv("/nonexistent", missing, 1), -1);
    EXPECT_EQ(VLIBCExecv("/nonexistent", missing, 0), 0);
    EXPECT_EQ(VLIBCErrGet(), 0x1234);
}

TEST_F(Exec, BackgroundExecReturnsThePidOfANewSession) {
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    pid_t pid = VLIBCBackgroundExec(script_.c_str(), "bg", nullptr, nullptr, nullptr);
    ASSERT_GT(pid, 0);
    int status = 0;
    // Unlike the detached case, this child is a direct one, so its pid can be waited for. Once it
    // has ended, its output is complete.
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    std::string got = result();
    EXPECT_TRUE(has_line(got, "sid=" + std::to_string(pid) + " pid=" + std::to_string(pid))) << got;
    EXPECT_TRUE(has_line(got, "env:VEXO_PROBE=kept")) << got;
    EXPECT_TRUE(has_line(got, "cwd=" + dir_.path())) << got;
    EXPECT_TRUE(has_line(got, "fd0=/dev/null")) << got;
    ASSERT_EQ(chdir("/"), 0);
    VEXO_SKIP_UNDER_EMULATOR(vexotest::kEmulatorSpawnsByFork);
    // No wait is involved here, yet a program that cannot run is reported, with a code, where
    // VLIBCExecv without the wait returns 0.
    EXPECT_EQ(VLIBCBackgroundExec("/nonexistent", nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OP_FAILURE);
}

TEST_F(Exec, NullDeviceFillsAClosedDescriptorZero) {
    // Done in a forked child so that the test runner keeps its own standard input.
    pid_t pid = fork();
    if (pid == 0) {
        // open returns the lowest free number, so the null device itself can land on 0. Set-up
        // that copies it to 0, 1 and 2 and then closes the original unconditionally would leave 0
        // closed.
        close(0);
        // _exit skips destructors and the test framework's shutdown, which belong to the parent.
        _exit(VLIBCExec(script_.c_str(), nullptr, nullptr, nullptr, nullptr) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(status, 0);
    std::string got = result();
    for (const char *fd : {"fd0=/dev/null", "fd1=/dev/null", "fd2=/dev/null"})
        EXPECT_TRUE(has_line(got, fd)) << got;
}

TEST(System, NullRunsNothingElseTheRawStatus) {
    EXPECT_EQ(VLIBCSystem(nullptr), 0);
    // The wait status holds the exit code in its second byte, so exit 3 gives 768 here where
    // VLIBCExec gives 3.
    EXPECT_EQ(VLIBCSystem("exit 3"), 3 << 8);
}

TEST_F(Exec, ForkExDetachRunsTheGrandchildWithTheOptions) {
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    // Taken before the fork, because the grandchild has to compare its parent with the original
    // caller.
    pid_t me = getpid();
    int r = VLIBCProcForkEx(PROC_FORK_DETACH | PROC_FORK_NEW_SESSION | PROC_FORK_CHDIR_ROOT |
                            PROC_FORK_PATH_ONLY_ENV | PROC_FORK_NULL_STDIO);
    // Zero is returned in the grandchild, and the caller gets 1 instead of a pid because the
    // grandchild is not its to wait for.
    if (r == 0) {
        char cwd[64] = "";
        char *got_cwd = getcwd(cwd, sizeof cwd);
        std::string text = "ppid_is_caller=" + std::to_string(getppid() == me) +
                           "\nsid_is_self=" + std::to_string(getsid(0) == getpid()) +
                           "\ncwd=" + (got_cwd ? got_cwd : "") +
                           "\nprobe_env=" + (getenv("VEXO_PROBE") ? "yes" : "no") +
                           "\nstdout_null=" + std::to_string(isatty(1) == 0) + "\n";
        vexotest::write_file(out_ + ".part", text);
        // result() waits for out_, so the text is written under another name and renamed: the file
        // appears complete or not at all.
        rename((out_ + ".part").c_str(), out_.c_str());
        _exit(0);
    }
    EXPECT_EQ(r, 1);
    std::string got = result();
    EXPECT_EQ(got, "ppid_is_caller=0\nsid_is_self=1\ncwd=/\nprobe_env=no\nstdout_null=1\n");
    ASSERT_EQ(chdir("/"), 0);
}

TEST(ProcForkEx, ClosesDescriptorsAndLocksWithoutUnlocking) {
    ASSERT_EQ(VLIBCFileLock(0x806, 0), 0);
    int fd = open("/dev/null", O_RDONLY);
    // Gives a copy numbered 900 or above, far beyond the others, so closing must not stop at the
    // first unused number.
    int high = fcntl(fd, F_DUPFD, 900);
    // Read before the fork, since the child's list entry is expected to be null afterwards.
    int lock_fd = fileno(rgslckList[0].fp);
    pid_t pid = VLIBCProcForkEx(PROC_FORK_CLOSE_FDS);
    if (pid == 0) {
        bool closed = fcntl(fd, F_GETFD) < 0 && fcntl(high, F_GETFD) < 0 &&
                      fcntl(lock_fd, F_GETFD) < 0 && rgslckList[0].fp == nullptr;
        // Descriptor 2 has to survive the closing, while the plain, the high and the lock
        // descriptor must all be gone.
        _exit(closed && fcntl(2, F_GETFD) >= 0 ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    int status = -1;
    waitpid(pid, &status, 0);
    EXPECT_EQ(status, 0);
    EXPECT_GE(fcntl(high, F_GETFD), 0); // the caller's are untouched
    EXPECT_NE(vexotest::run_shell("flock -n -x /tmp/lock/lock_vexoinfo true"), 0);
    close(fd);
    close(high);
    VLIBCFileUnlock(0x800);
}

TEST(ProcFork, ChildOnNullDeviceParentGetsPid) {
    pid_t pid = VLIBCProcFork();
    if (pid == 0) {
        char target[64] = "";
        // readlink adds no terminator; the zeroed buffer and the byte held back supply it.
        ssize_t n = readlink("/proc/self/fd/1", target, sizeof target - 1);
        _exit(n > 0 && std::strcmp(target, "/dev/null") == 0 ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(status, 0);
}

// The intermediate child is reaped by pid: a caller's other child that has
// already ended keeps its status for the caller.
TEST(ProcForkChildNoWait, LeavesOtherChildrenAlone) {
    pid_t other = fork();
    if (other == 0)
        _exit(7);
    // Once `other` has ended (left unreaped) it is first in line for waitpid(-1).
    siginfo_t info{};
    // WNOWAIT blocks until the child has ended but leaves its status to be collected later.
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(other), &info, WEXITED | WNOWAIT), 0);
    int r = VLIBCProcForkChildNoWait();
    if (r == 0)
        _exit(0);
    EXPECT_EQ(r, 1);
    int status = 0;
    // A wait for just any child inside the call would have taken this status, and waitpid would
    // fail here.
    EXPECT_EQ(waitpid(other, &status, 0), other);
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST(EncShParam, BackslashBeforeEveryByte) {
    struct Case {
        const char *src;
        int size;
        int result;
        const char *dst;
    } cases[] = {
        {"ab", 5, 0, "\\a\\b"},
        {"ab", 4, -1, "\\a"},
        {"ab", 2, -1, ""},
        {"", 1, 0, ""},
        {"'; $(x)", 15, 0, "\\'\\;\\ \\$\\(\\x\\)"},
    };
    // Each byte needs two places and the terminator one: "ab" needs 5. With 4 only one pair fits,
    // with 2 none. The result is then -1, but dst is still terminated and no pair is split.
    for (const Case &c : cases) {
        char dst[32];
        // The filler makes a missing terminator show up in the string comparison.
        std::memset(dst, 'X', sizeof dst);
        EXPECT_EQ(VLIBCEncShParam(c.src, dst, c.size), c.result) << c.src << " " << c.size;
        EXPECT_STREQ(dst, c.dst) << c.src << " " << c.size;
    }
    char dst[4];
    EXPECT_EQ(VLIBCEncShParam(nullptr, dst, 4), -1);
    EXPECT_EQ(VLIBCEncShParam("a", nullptr, 4), -1);
}

} // namespace
