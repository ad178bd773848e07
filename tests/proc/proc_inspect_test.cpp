// Process inspection, in the sandbox: its own pid namespace holds only this
// test's processes, so a listing shows exactly what the test started.
#include <vexocore/error.h>
#include <vexocore/proc.h>

#include "proc_test_util.hpp"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace {

// Starts argv (argv[0] is the path) and returns its pid; the test reaps it.
pid_t start(std::vector<const char *> argv) {
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], const_cast<char *const *>(argv.data()));
        _exit(127);
    }
    return pid;
}

// Waits until pid has executed its program (its command line shows text).
void wait_exec(pid_t pid, const char *text) {
    for (int i = 0; i < 2000 && VLIBCProcCmdlineHasStr(pid, 0, text) != 1; ++i)
        usleep(10000);
}

// A child that has ended under the name `name` and is left unreaped.
pid_t zombie(const char *name) {
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_NAME, name);
        _exit(0);
    }
    for (int i = 0; i < 500; ++i) {
        ProcInfo *info = nullptr;
        if (VLIBCProcGetByPid(pid, &info) == 0 && info->chState == 'Z') {
            VLIBCProcFree(info);
            break;
        }
        VLIBCProcFree(info);
        usleep(10000);
    }
    return pid;
}

int reap(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST(ProcGetByPid, OwnStatusByKeys) {
    ProcInfo *info = nullptr;
    ASSERT_EQ(VLIBCProcGetByPid(getpid(), &info), 0);
    char comm[32] = "";
    std::ifstream("/proc/self/comm").getline(comm, sizeof comm);
    EXPECT_EQ(info->pid, getpid());
    EXPECT_STREQ(info->szName, comm);
    EXPECT_LE(std::strlen(info->szName), 15u);
    EXPECT_EQ(info->ppid, getppid());
    EXPECT_EQ(info->chState, 'R');
    EXPECT_EQ(info->uid, static_cast<int>(getuid()));
    EXPECT_EQ(info->euid, static_cast<int>(geteuid()));
    EXPECT_EQ(info->gid, static_cast<int>(getgid()));
    EXPECT_EQ(info->egid, static_cast<int>(getegid()));
    VLIBCProcFree(info);
    VLIBCProcFree(nullptr);

    pid_t z = zombie("vexo-zombie");
    ASSERT_EQ(VLIBCProcGetByPid(z, &info), 0);
    EXPECT_EQ(info->chState, 'Z');
    EXPECT_STREQ(info->szName, "vexo-zombie");
    EXPECT_EQ(info->ppid, getpid());
    VLIBCProcFree(info);
    reap(z);
}

TEST(ProcGetByPid, Failures) {
    ProcInfo *info = nullptr;
    struct Case {
        int pid;
        ProcInfo **out;
        int code;
    } cases[] = {
        {0, &info, ERR_BAD_PARAMETERS},
        {-3, &info, ERR_BAD_PARAMETERS},
        {getpid(), nullptr, ERR_BAD_PARAMETERS},
        {4194304 + 7, &info, ERR_OPEN_FAILED}, // above any pid the kernel gives
    };
    for (const Case &c : cases) {
        EXPECT_EQ(VLIBCProcGetByPid(c.pid, c.out), -1) << c.pid;
        EXPECT_EQ(VLIBCErrGet(), c.code) << c.pid;
        EXPECT_STREQ(VLIBCErrorGetFile(), "proc_get_by_pid");
    }
    EXPECT_EQ(info, nullptr);
}

TEST(ProcCmdlineHasStr, ComparesArgvZeroOnly) {
    pid_t pid = start({"/bin/sleep", "5"});
    wait_exec(pid, "sleep");
    struct Case {
        int exact;
        const char *text;
        int want;
    } cases[] = {
        {0, "sleep", 1}, {0, "bin/sl", 1}, {1, "/bin/sleep", 1},
        {1, "sleep", 0}, {0, "5", 0},      {0, "", 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VLIBCProcCmdlineHasStr(pid, c.exact, c.text), c.want) << c.text << c.exact;
    kill(pid, SIGKILL);
    reap(pid);

    EXPECT_EQ(VLIBCProcCmdlineHasStr(getpid(), 0, nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBCProcCmdlineHasStr(4194311, 0, "x"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    // A zombie's command line is empty: no match, no code.
    pid_t z = zombie("vexo-z2");
    VLIBCErrSet(0x1234);
    EXPECT_EQ(VLIBCProcCmdlineHasStr(z, 0, ""), 0);
    EXPECT_EQ(VLIBCErrGet(), 0x1234);
    reap(z);
}

TEST(Ps, CountsEveryMatchAndFillsUpToTheCapacity) {
    std::vector<pid_t> kids;
    for (int i = 0; i < 5; ++i)
        kids.push_back(start({"/bin/sleep", "7.25"}));
    for (pid_t k : kids)
        wait_exec(k, "sleep");
    int pids[3] = {-7, -7, -7};
    EXPECT_EQ(VLIBCPs("sleep 7\\.25$", pids, 2), 5);
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(std::find(kids.begin(), kids.end(), pids[i]), kids.end()) << pids[i];
    EXPECT_EQ(pids[2], -7);
    // The pid leads the line; the full command line follows.
    EXPECT_EQ(VLIBCPs(("^" + std::to_string(kids[3]) + " /bin/sleep 7.25$").c_str(), pids, 3), 1);
    EXPECT_EQ(pids[0], kids[3]);
    EXPECT_EQ(VLIBCPs("no such process anywhere", pids, 3), 0);
    EXPECT_EQ(VLIBCIsProcAlive("sleep 7\\.25"), 1);
    EXPECT_EQ(VLIBCIsProcAlive("sleep 7\\.26"), 0);
    EXPECT_EQ(VLIBCBlProcessIsAlive("sleep 7.25"), 1);
    EXPECT_EQ(VLIBCBlProcessIsAlive("sleep 7.26"), 0);
    for (pid_t k : kids) {
        kill(k, SIGKILL);
        reap(k);
    }
    EXPECT_EQ(VLIBCPs("sleep 7\\.25", pids, 3), 0);
}

TEST(Ps, NamelessProcessesAreListedByNameInBrackets) {
    pid_t z = zombie("vexo-nameless");
    int pids[2] = {};
    EXPECT_EQ(VLIBCPs("^[0-9]* \\[vexo-nameless\\]$", pids, 2), 1);
    EXPECT_EQ(pids[0], z);
    reap(z);
}

TEST(Ps, BadArguments) {
    int pids[1];
    EXPECT_EQ(VLIBCPs(nullptr, pids, 1), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBCPs("x", nullptr, 1), -1);
    EXPECT_EQ(VLIBCPs("a\\{1", pids, 1), -1); // no regular expression
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBCIsProcAlive(nullptr), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBCKill(nullptr, 0), -1);
    EXPECT_EQ(VLIBCBlProcessIsAlive(nullptr), 0);
}

TEST(Kill, TermThenKillOrKillTwice) {
    vexotest::TempDir dir;
    std::string stubborn = dir.file("stubborn");
    std::string ready = dir.file("ready");
    // An ignored SIGTERM stays ignored across exec; the shell is gone before
    // the search, so no child of its own (holding its line until its exec)
    // matches too.
    proctest::write_script(stubborn, "trap '' TERM; touch " + ready + "; exec /bin/sleep 9.5\n");
    pid_t soft = start({"/bin/sleep", "8.5"});
    pid_t hard = start({"/bin/sh", stubborn.c_str()});
    wait_exec(soft, "sleep");
    ASSERT_TRUE(proctest::wait_for(ready)); // the trap is set
    wait_exec(hard, "sleep");

    EXPECT_EQ(VLIBCKill("sleep 8\\.5", 0), 1);
    int status = reap(soft);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    // SIGTERM is ignored: the second pass, 100 ms later, kills it.
    EXPECT_EQ(VLIBCKill("sleep 9\\.5", 0), 1);
    status = reap(hard);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    pid_t forced = start({"/bin/sleep", "8.5"});
    wait_exec(forced, "sleep");
    EXPECT_EQ(VLIBCKill("sleep 8\\.5", 1), 1);
    status = reap(forced);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_EQ(VLIBCKill("sleep 8\\.5", 1), 0);
}

TEST(ProcAlive, ExistingEvenIfNotOurs) {
    EXPECT_EQ(VLIBCProcAlive(getpid()), 1);
    EXPECT_EQ(VLIBCProcAlive(4194311), 0);
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user";
    pid_t pid = fork();
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        // pid 1 of the sandbox belongs to root: not ours to signal, alive.
        _exit(VLIBCProcAlive(1) == 1 && VLIBCProcAliveByPidFile("/nonexistent") == 0 ? 0 : 1);
    }
    EXPECT_EQ(reap(pid), 0);
}

TEST(ModuleIsLoad, EntriesOfSysModule) {
    EXPECT_EQ(VLIBCGetProcessName(), nullptr);
    EXPECT_EQ(VLIBCModuleIsLoad("vexo_no_such_module"), 0);
    for (const char *bad : {static_cast<const char *>(nullptr), "", "a/b", "../module"}) {
        EXPECT_EQ(VLIBCModuleIsLoad(bad), -1);
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    }
    // The sandbox's own /sys/module, with a module and a file in it.
    if (mount("vexo", "/sys/module", "tmpfs", 0, nullptr) != 0)
        GTEST_SKIP() << "cannot mount over /sys/module";
    ASSERT_EQ(mkdir("/sys/module/vexo_mod", 0755), 0);
    vexotest::write_file("/sys/module/vexo_file", "");
    EXPECT_EQ(VLIBCModuleIsLoad("vexo_mod"), 1);
    EXPECT_EQ(VLIBCModuleIsLoad("vexo_file"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_NOT_A_DIRECTORY);
    EXPECT_EQ(VLIBCModuleIsLoad(std::string(5000, 'm').c_str()), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_STAT_FAILED);
}

} // namespace
