// Injected failures (strace --inject) of the calls that start a child, make
// the self-pipe, get the registry segment and write a pid file: each is
// reported as documented and leaves the caller's SIGCHLD action and
// descriptors as they were.  In the sandbox (the registry's fixed key).
#include <vexocore/error.h>
#include <vexocore/proc.h>

#include "support/test_support.hpp"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>

namespace {

using vexotest::run_shell;

int open_fds() {
    int n = 0;
    DIR *d = opendir("/proc/self/fd");
    while (struct dirent *e = readdir(d))
        n += e->d_name[0] != '.';
    closedir(d);
    return n;
}

void handler(int) {}

// Run as this binary's whole work when VEXO_FAULT_CHILD is set, under
// strace failing every clone: every starter reports the failure, and the
// SIGCHLD action and descriptors come back as they were.  Exits 0, or the
// line of the first check that failed.
#define CHECK(cond)                                                                                \
    do {                                                                                           \
        if (!(cond))                                                                               \
            _exit(__LINE__ % 200 + 1);                                                             \
    } while (0)

[[noreturn]] void no_child_can_start() {
    struct sigaction mine {
    }, after{};
    mine.sa_handler = &handler;
    mine.sa_flags = SA_NOCLDWAIT | SA_RESTART;
    CHECK(sigaction(SIGCHLD, &mine, nullptr) == 0);
    int fds = open_fds();
    char *argv[] = {const_cast<char *>("/bin/true"), nullptr};
    CHECK(VLIBCExec("/bin/true", nullptr, nullptr, nullptr, nullptr) == -1);
    CHECK(VLIBCErrGet() == ERR_OP_FAILURE);
    CHECK(VLIBCExecv("/bin/true", argv, 1) == -1);
    CHECK(VLIBCExecv("/bin/true", argv, 0) == -1);
    CHECK(VLIBCBackgroundExec("/bin/true", nullptr, nullptr, nullptr, nullptr) == -1);
    CHECK(VLIBCErrGet() == ERR_OP_FAILURE);
    VLIBCErrSet(0);
    CHECK(VLIBCTimedExec(5, "/bin/true", nullptr) == -1);
    CHECK(VLIBCErrGet() == ERR_OP_FAILURE);
    CHECK(VLIBCTimedExecWithEnv(5, "/bin/true", nullptr) == -1);
    CHECK(sigaction(SIGCHLD, nullptr, &after) == 0);
    CHECK(after.sa_handler == &handler);
    CHECK((after.sa_flags & (SA_NOCLDWAIT | SA_RESTART)) == (SA_NOCLDWAIT | SA_RESTART));
    CHECK(open_fds() == fds);
    _exit(0);
}

[[maybe_unused]] const bool kChildMode = [] {
    if (std::getenv("VEXO_FAULT_CHILD"))
        no_child_can_start();
    return false;
}();

std::string cli(const std::string &args) {
    return std::string(VEXO_CLI) + " " + args;
}

// Runs command under strace, failing the calls named with errno (without
// the leak check of a sanitizer build, which cannot run under a tracer).
int injected(const std::string &calls, const std::string &err, const std::string &command,
             std::string *out = nullptr) {
    return run_shell("strace -f -o /dev/null -qq -e trace=" + calls + " -e inject=" + calls +
                         ":error=" + err + " env ASAN_OPTIONS=detect_leaks=0 " + command + " 2>&1",
                     out);
}

TEST(FaultReliability, NoChildCanStart) {
    VEXO_SKIP_UNDER_EMULATOR(vexotest::kEmulatorClones);
    std::string self = "/proc/" + std::to_string(getpid()) + "/exe";
    char path[4096] = "";
    ASSERT_GT(readlink(self.c_str(), path, sizeof path - 1), 0);
    EXPECT_EQ(
        injected("clone,clone3,fork,vfork", "EAGAIN", std::string("VEXO_FAULT_CHILD=1 ") + path),
        0);
}

TEST(FaultReliability, ToolReportsEachFailure) {
    struct Case {
        const char *calls, *err, *args;
        int status;
        const char *message;
    } cases[] = {
        {"clone,clone3", "EAGAIN", "exec -- true", 125, "/true: Resource temporarily unavailable"},
        {"pipe2", "EMFILE", "exec -t 5 -- true", 125, "exec: pipe: Too many open files"},
        {"shmget", "ENOMEM", "op run share -- true", 125, "ERR_OUT_OF_MEMORY)"},
        {"shmat", "ENOMEM", "op run share -- true", 125, "ERR_OUT_OF_MEMORY)"},
        {"flock", "EIO", "op run share -- true", 125, "ERR_OPEN_FAILED)"},
        {"write", "EIO:when=1", "pidfile create /tmp/p.pid -- true", 125,
         "cannot write the pid file: Input/output error"},
    };
    bool passed_over = false;
    for (const Case &c : cases) {
        if (!std::strncmp(c.calls, "clone", 5) && vexotest::emulator()) {
            passed_over = true;
            continue;
        }
        std::string out;
        EXPECT_EQ(injected(c.calls, c.err, cli(c.args), &out), c.status) << c.calls;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.calls << ": " << out;
    }
    // Nothing was registered by the failed runs.
    std::string out;
    EXPECT_EQ(run_shell(cli("op list"), &out), 0);
    EXPECT_EQ(out, "");
    if (passed_over)
        VEXO_SKIP_UNDER_EMULATOR(std::string("the failed clone: ") + vexotest::kEmulatorClones);
}

} // namespace
