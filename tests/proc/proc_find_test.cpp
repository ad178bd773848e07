// Finding processes on the machine itself, outside the sandbox (whose pid
// namespace shows no kernel thread): only searches, nothing is signalled.
#include <vexocore/error.h>
#include <vexocore/proc.h>

#include "support/test_support.hpp"

#include <algorithm>
#include <csignal>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The kernel threads of this machine, as (pid, name), or none when this
// pid namespace shows none.
std::vector<std::pair<int, std::string>> kernel_threads() {
    std::vector<std::pair<int, std::string>> out;
    if (!vexotest::path_exists("/proc/2/task/2/children") ||
        vexotest::read_file("/proc/2/comm") != "kthreadd\n")
        return out;
    out.emplace_back(2, "kthreadd");
    std::istringstream in(vexotest::read_file("/proc/2/task/2/children"));
    for (int pid; in >> pid && out.size() < 25;) {
        std::string name;
        if (vexotest::run_shell("cat /proc/" + std::to_string(pid) + "/comm 2>/dev/null", &name) ==
                0 &&
            !name.empty()) {
            name.pop_back();
            out.emplace_back(pid, name);
        }
    }
    return out;
}

// name as a basic regular expression that matches it alone.
std::string literal(const std::string &name) {
    std::string re;
    for (char c : name) {
        if (std::string(".[]*^$\\").find(c) != std::string::npos)
            re += '\\';
        re += c;
    }
    return re;
}

TEST(ProcFind, KernelThreadsAreListedByNameAndNeverToSignal) {
    auto threads = kernel_threads();
    if (threads.empty())
        GTEST_SKIP() << "no kernel threads in this pid namespace";
    for (const auto &[pid, name] : threads) {
        // The listing shows each as "PID [name]", as before.
        int pids[2] = {};
        std::string line = "^" + std::to_string(pid) + " \\[" + literal(name) + "\\]$";
        EXPECT_EQ(VLIBCPs(line.c_str(), pids, 2), 1) << line;
        EXPECT_EQ(pids[0], pid) << line;
    }
    int pids[8];
    EXPECT_EQ(VLIBCProcFind("kthreadd", PROC_FIND_NAME, -1, pids, 8), 1);
    EXPECT_EQ(pids[0], 2);
    EXPECT_EQ(VLIBCProcFind("kthreadd", PROC_FIND_NAME | PROC_FIND_SIGNALLABLE, -1, pids, 8), 0);
    // The whole name, not a part of it.
    EXPECT_EQ(VLIBCProcFind("kthread", PROC_FIND_NAME, -1, pids, 8), 0);
}

TEST(ProcFind, OwnProcessByCommandLineAndUser) {
    int pids[64];
    // The command line of this test names it; the pid is no part of it.
    int n = VLIBCProcFind("proc_find_test", 0, -1, pids, 64);
    EXPECT_GE(n, 1);
    EXPECT_NE(std::find(pids, pids + std::min(n, 64), getpid()), pids + std::min(n, 64));
    EXPECT_EQ(VLIBCProcFind(("^" + std::to_string(getpid()) + " ").c_str(), 0, -1, pids, 64), 0);
    EXPECT_EQ(VLIBCProcFind("proc_find_test", 0, static_cast<int>(geteuid()) + 1, pids, 64), 0);
    // To signal: not this process, but a copy of it (other processes of the
    // machine may show the name too, and come and go meanwhile).
    const pid_t copy = fork();
    ASSERT_GE(copy, 0);
    if (copy == 0) {
        pause();
        _exit(0);
    }
    n = VLIBCProcFind("proc_find_test", PROC_FIND_SIGNALLABLE, -1, pids, 64);
    kill(copy, SIGKILL);
    waitpid(copy, nullptr, 0);
    EXPECT_GE(n, 1);
    int *end = pids + std::min(n, 64);
    EXPECT_EQ(std::find(pids, end, getpid()), end);
    EXPECT_NE(std::find(pids, end, copy), end);
    EXPECT_EQ(VLIBCProcFind(nullptr, 0, -1, pids, 64), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBCProcFind("a\\{1", 0, -1, pids, 64), -1);
    EXPECT_EQ(VLIBCProcFind("x", 0, -1, nullptr, 1), -1);
}

} // namespace
