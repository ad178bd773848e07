/*
 * Runs a program in a child that the tool waits for, or in place of the tool, and looks programs
 * up in PATH. run_program_as forks, learns through a pipe whether the preparation failed, then
 * waits while the handlers pass signals on to the pid in g_child. That variable is global, so it
 * serves one child at a time, and it changes only while the forwarded signals and SIGALRM are
 * blocked. The child's own failures to execute come back as its exit status, not through the pipe.
 */
#include "run_program.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vexocli {
namespace {

constexpr int kForwarded[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
// Shared with the signal handlers, hence the type that a handler may access.
volatile sig_atomic_t g_child = 0;
volatile sig_atomic_t g_timed_out = 0;

bool runnable(const std::string &path) {
    struct stat st {};
    // The file type is checked too, because access grants X_OK on directories that can be
    // searched.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

void forward(int sig) {
    // kill with pid 0 would signal the tool's whole process group.
    if (g_child > 0)
        ::kill(static_cast<pid_t>(g_child), sig);
}

// The time limit: the program is ended here, in the handler, so that no
// wait can miss it.
void expire(int) {
    if (g_child > 0) {
        g_timed_out = 1;
        ::kill(static_cast<pid_t>(g_child), SIGTERM);
        ::kill(static_cast<pid_t>(g_child), SIGKILL);
    }
}

} // namespace

int run_program(const Call &call, char **command, const std::function<int()> &prepare,
                int *prepare_err) {
    RunSetup setup;
    setup.prepare = prepare;
    setup.prepare_err = prepare_err;
    return run_program_as(call, command, setup);
}

int run_program_as(const Call &call, char **command, const RunSetup &setup) {
    // The child reports a failed preparation through a pipe that its exec
    // closes: nothing read means the program runs.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return call.error(std::string(call.entry().name) + ": pipe: " + std::strerror(errno));
    sigset_t block, old;
    sigemptyset(&block);
    for (int sig : kForwarded)
        sigaddset(&block, sig);
    sigaddset(&block, SIGALRM);
    // Blocked before the fork: a signal that arrives before g_child and the handlers are set stays
    // pending instead of ending the wrapper alone.
    sigprocmask(SIG_BLOCK, &block, &old);
    pid_t pid = ::fork();
    if (pid < 0) {
        int err = errno;
        sigprocmask(SIG_SETMASK, &old, nullptr);
        ::close(report[0]);
        ::close(report[1]);
        return call.error(std::string(call.entry().name) + ": cannot start " + command[0] + ": " +
                          std::strerror(err));
    }
    if (pid == 0) {
        // The signal mask survives exec, so the program would otherwise start with these signals
        // blocked.
        sigprocmask(SIG_SETMASK, &old, nullptr);
        ::close(report[0]);
        if (setup.prepare) {
            int err = setup.prepare();
            if (err != 0) {
                // The parent reports the error; the child prints it only when the pipe fails.
                // _exit leaves the stdio buffers copied from the parent unflushed.
                if (::write(report[1], &err, sizeof err) != static_cast<ssize_t>(sizeof err))
                    std::fprintf(stderr, "vexocore: %s: %s\n", call.entry().name,
                                 std::strerror(err));
                _exit(kExitToolFailed);
            }
        }
        // command[0] is then only the name that the program sees and messages show.
        if (setup.path) {
            ::execv(setup.path, command);
            int err = errno;
            std::fprintf(stderr, "vexocore: %s: %s: %s\n", call.entry().name, command[0],
                         std::strerror(err));
            _exit(err == ENOENT ? kExitNotFound : kExitCannotRun);
        }
        _exit(exec_program(call, command));
    }
    ::close(report[1]);
    g_child = pid;
    g_timed_out = 0;
    if (setup.child)
        *setup.child = pid;
    struct sigaction sa {};
    // Installed without SA_RESTART, so a signal can interrupt the read and the waitid below; their
    // loops retry on EINTR.
    sa.sa_handler = forward;
    sigemptyset(&sa.sa_mask);
    for (int sig : kForwarded)
        sigaction(sig, &sa, nullptr);
    if (setup.time_limit) {
        sa.sa_handler = expire;
        sigaction(SIGALRM, &sa, nullptr);
        struct itimerval limit {};
        // it_interval stays zero, so the timer fires once. The time that prepare takes in the
        // child counts towards the limit.
        limit.it_value.tv_sec = static_cast<time_t>(setup.time_limit);
        setitimer(ITIMER_REAL, &limit, nullptr);
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    // The read returns 0 once no write end is open, which is why the parent closed its own copy
    // above; with it open, this would never end.
    int err = 0;
    ssize_t n;
    do
        n = ::read(report[0], &err, sizeof err);
    while (n < 0 && errno == EINTR);
    ::close(report[0]);
    // Waited for without reaping: until the handlers can no longer see the
    // pid, it stays the ended child's, never another process's.
    siginfo_t info{};
    int waited;
    do
        waited = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    while (waited < 0 && errno == EINTR);
    // Saved now, as the calls that follow may change errno.
    const int wait_err = errno;
    sigprocmask(SIG_BLOCK, &block, nullptr);
    // A signal held from here on finds 0 when it is delivered later, and its handler does nothing.
    g_child = 0;
    if (setup.time_limit) {
        struct itimerval off {};
        setitimer(ITIMER_REAL, &off, nullptr);
    }
    int status = 0;
    if (waited == 0) { // reaped with the signals held, so none reaches a reused pid
        pid_t reaped;
        do
            reaped = ::waitpid(pid, &status, 0);
        while (reaped < 0 && errno == EINTR);
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    if (waited < 0)
        return call.error(std::string(call.entry().name) + ": waitid: " + std::strerror(wait_err));
    if (setup.timed_out)
        *setup.timed_out = g_timed_out != 0;
    // A full int means that prepare failed. The child's exit status is then dropped, and the
    // caller gets -1 and the errno value.
    if (n == static_cast<ssize_t>(sizeof err)) {
        if (setup.prepare_err)
            *setup.prepare_err = err;
        return -1;
    }
    // A program ended by SIGTERM (15) gives 143.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

int exec_program(const Call &call, char **command) {
    ::execvp(command[0], command);
    int err = errno;
    std::fprintf(stderr, "vexocore: %s: %s: %s\n", call.entry().name, command[0],
                 std::strerror(err));
    return err == ENOENT ? kExitNotFound : kExitCannotRun;
}

std::string find_program(const Call &call, const char *name, int *status) {
    std::string found;
    if (std::strchr(name, '/')) {
        found = name;
    } else {
        const char *path = std::getenv("PATH");
        std::string_view dirs = path ? path : "/usr/bin:/bin";
        // With <=, an empty last entry counts too: "/bin:" yields "/bin", then "", which stands
        // for the current directory. An empty PATH is one such entry.
        for (std::size_t at = 0; at <= dirs.size() && found.empty();) {
            std::size_t end = dirs.find(':', at);
            if (end == dirs.npos)
                end = dirs.size();
            std::string dir(dirs.substr(at, end - at));
            std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
            // The first runnable file wins; one that cannot be run is passed over and the search
            // goes on.
            if (runnable(candidate))
                found = candidate;
            at = end + 1;
        }
    }
    struct stat st {};
    if (found.empty() || ::stat(found.c_str(), &st) != 0) {
        std::fprintf(stderr, "vexocore: %s: %s: %s\n", call.entry().name, name,
                     std::strerror(ENOENT));
        *status = kExitNotFound;
        return "";
    }
    // A name with '/' skipped the search, so it is tested here for the first time; a directory
    // ends here as well.
    if (!runnable(found)) {
        std::fprintf(stderr, "vexocore: %s: %s: %s\n", call.entry().name, name,
                     std::strerror(EACCES));
        *status = kExitCannotRun;
        return "";
    }
    return found;
}

} // namespace vexocli
