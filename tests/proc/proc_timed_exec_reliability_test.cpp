// Timed execution under stress, in the sandbox (its own pid namespace, so
// that "no process left" can be checked over all of /proc): time-outs kill
// and reap, other children do not end the wait, the caller's SIGCHLD action
// and descriptors come back unchanged.
#include <vexocore/error.h>
#include <vexocore/proc.h>

#include "proc_test_util.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <sys/wait.h>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

int open_fds() {
    int n = 0;
    DIR *d = opendir("/proc/self/fd");
    while (struct dirent *e = readdir(d))
        n += e->d_name[0] != '.';
    closedir(d);
    return n;
}

// Processes other than this one whose command line holds text.
int processes_holding(const std::string &text) {
    int pids[64];
    std::string pattern = text;
    int n = VLIBCPs(pattern.c_str(), pids, 64);
    int others = 0;
    for (int i = 0; i < n && i < 64; ++i)
        others += pids[i] != getpid();
    return others;
}

TEST(TimedExecReliability, ProgramExitingAtOnceDoesNotWaitOutTheLimit) {
    for (auto fn : {&VLIBCTimedExec, &VLIBCTimedExecWithEnv}) {
        auto start = Clock::now();
        EXPECT_EQ(fn(30, "/bin/true", nullptr), 0);
        EXPECT_EQ(fn(30, "/bin/false", nullptr), 1);
        EXPECT_LT(seconds_since(start), 1.0);
    }
}

TEST(TimedExecReliability, TimeOutKillsAndReapsWithinTheWindow) {
    for (auto fn : {&VLIBCTimedExec, &VLIBCTimedExecWithEnv}) {
        VLIBCErrSet(0);
        auto start = Clock::now();
        EXPECT_EQ(fn(1, "/bin/sleep", "10", nullptr), 0);
        double took = seconds_since(start);
        EXPECT_EQ(VLIBCErrGet(), ERR_TIMER_EXPIRED);
        EXPECT_GE(took, 1.0);
        EXPECT_LE(took, 1.3);
        EXPECT_EQ(processes_holding("^[0-9]* /bin/sleep 10"), 0);
        // No zombie either: this process has no child left at all.
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }
}

// A byte in the self-pipe says only that some child ended: the timed wait
// goes on for its own child, and the other child's status is left to us.
TEST(TimedExecReliability, AnotherChildEndingDoesNotEndTheLimit) {
    pid_t other = fork();
    if (other == 0) {
        usleep(200000);
        _exit(9);
    }
    auto start = Clock::now();
    EXPECT_EQ(VLIBCTimedExec(1, "/bin/sleep", "10", nullptr), 0);
    double took = seconds_since(start);
    EXPECT_EQ(VLIBCErrGet(), ERR_TIMER_EXPIRED);
    EXPECT_GE(took, 1.0);
    EXPECT_LE(took, 1.3);
    int status = 0;
    EXPECT_EQ(waitpid(other, &status, 0), other);
    EXPECT_EQ(WEXITSTATUS(status), 9);
}

int g_caught = 0;
void caller_handler(int) {
    ++g_caught;
}

TEST(TimedExecReliability, CallersSigchldActionComesBackUnchanged) {
    struct sigaction mine {
    }, old{}, after{};
    mine.sa_handler = &caller_handler;
    sigemptyset(&mine.sa_mask);
    sigaddset(&mine.sa_mask, SIGUSR1);
    mine.sa_flags = SA_RESTART | SA_NOCLDWAIT;
    ASSERT_EQ(sigaction(SIGCHLD, &mine, &old), 0);
    EXPECT_EQ(VLIBCTimedExec(5, "/bin/true", nullptr), 0);
    EXPECT_EQ(VLIBCTimedExecWithEnv(1, "/bin/sleep", "5", nullptr), 0);
    ASSERT_EQ(sigaction(SIGCHLD, &old, &after), 0);
    EXPECT_EQ(after.sa_handler, &caller_handler);
    EXPECT_EQ(after.sa_flags & (SA_RESTART | SA_NOCLDWAIT | SA_SIGINFO), SA_RESTART | SA_NOCLDWAIT);
    EXPECT_TRUE(sigismember(&after.sa_mask, SIGUSR1));
    EXPECT_EQ(g_caught, 0); // the library's own handler took the children's signals
}

// A caller that blocks SIGCHLD still has a quick program's status at once.
TEST(TimedExecReliability, BlockedSigchldDoesNotWaitOutTheLimit) {
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGCHLD);
    ASSERT_EQ(sigprocmask(SIG_BLOCK, &block, &old), 0);
    auto start = Clock::now();
    EXPECT_EQ(VLIBCTimedExec(10, "/bin/false", nullptr), 1);
    EXPECT_LT(seconds_since(start), 1.0);
    sigset_t now;
    sigprocmask(SIG_SETMASK, &old, &now);
    EXPECT_TRUE(sigismember(&now, SIGCHLD)); // still blocked for the caller
}

TEST(TimedExecReliability, NoDescriptorLeftAfterAThousandCalls) {
    int before = open_fds();
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(VLIBCTimedExec(5, "/bin/true", nullptr), 0) << i;
    EXPECT_EQ(open_fds(), before);
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

} // namespace
